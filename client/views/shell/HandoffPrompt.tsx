// Asks before a hand-off link that arrived while signed in replaces the current account: any web
// page can open a desktop link, so accounts never swap silently.
import { useState } from 'react';
import { useAuthStore } from '../../stores/authStore';
import { useTranslation } from '../../i18n';
import { ConfirmDialog } from '../ui/ConfirmDialog';

export function HandoffPrompt() {
  const { t } = useTranslation();
  const pending = useAuthStore((state) => state.pendingHandoff);
  const name = useAuthStore((state) => state.user?.displayName || state.user?.username || '');
  const [busy, setBusy] = useState(false);
  if (!pending) return null;
  const confirm = async () => {
    setBusy(true);
    try {
      await useAuthStore.getState().confirmHandoff();
    } finally {
      setBusy(false);
    }
  };
  return (
    <ConfirmDialog
      open
      className="handoff-prompt"
      title={t('app.handoff.title')}
      description={t('app.handoff.body', { name })}
      confirmLabel={t('app.handoff.confirm')}
      cancelLabel={t('app.handoff.dismiss')}
      busy={busy}
      onConfirm={() => void confirm()}
      onCancel={() => useAuthStore.getState().dismissHandoff()}
    />
  );
}
