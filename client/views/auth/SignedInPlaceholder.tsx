// Shown while a user is signed in, until the workspace takes this place: who is signed in and the
// way out, plus the confirmation a hand-off link needs before it may replace this account.
import { useState } from 'react';
import { useTranslation } from '../../i18n';
import { useAuthStore } from '../../stores/authStore';
import { authText } from './texts';
import { Button, ConfirmDialog } from '../ui';
import './auth.css';

function HandoffPrompt() {
  const pending = useAuthStore((state) => state.pendingHandoff);
  const name = useAuthStore((state) => state.user?.displayName || state.user?.username || '');
  return (
    <ConfirmDialog
      open={pending !== null}
      className="handoff-prompt"
      title={authText('handoffTitle')}
      description={authText('handoffBody', { name })}
      confirmLabel={authText('handoffConfirm')}
      cancelLabel={authText('handoffDismiss')}
      onConfirm={() => void useAuthStore.getState().confirmHandoff()}
      onCancel={() => useAuthStore.getState().dismissHandoff()}
    />
  );
}

export function SignedInPlaceholder() {
  const { t } = useTranslation();
  const user = useAuthStore((state) => state.user);
  const [leaving, setLeaving] = useState(false);
  const name = user?.displayName || user?.username || '';
  const signOut = async () => {
    if (leaving) return;
    setLeaving(true);
    try {
      await useAuthStore.getState().logout();
    } finally {
      setLeaving(false);
    }
  };
  return (
    <main className="signed-in">
      <section className="signed-in__card" aria-labelledby="signed-in-name">
        <span className="signed-in__avatar" aria-hidden="true">
          {user?.avatarUrl ? <img src={user.avatarUrl} alt="" /> : name.slice(0, 1).toUpperCase()}
        </span>
        <p className="signed-in__label">{authText('signedInAs')}</p>
        <h1 className="signed-in__name" id="signed-in-name">
          {name}
        </h1>
        {user?.username ? <p className="signed-in__username">@{user.username}</p> : null}
        <Button variant="secondary" className="signed-in__signout" onClick={() => void signOut()} busy={leaving} busyLabel={authText('signingOut')}>
          {t('channelSidebar.userPanel.signOut')}
        </Button>
      </section>
      <HandoffPrompt />
    </main>
  );
}
