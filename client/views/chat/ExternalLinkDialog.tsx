// The confirmation every outside link passes: where it leads, then Cancel or "Open link". The
// dialog stays open with an error when the link could not be opened.
import { useState } from 'react';
import { useTranslation } from '../../i18n';
import { error as errorToast } from '../../stores/toastStore';
import { openExternalLink, usePendingLinkStore } from '../../transfers';
import { Dialog, DialogActions } from '../ui';

export function ExternalLinkDialog() {
  const { t } = useTranslation();
  const pending = usePendingLinkStore((state) => state.pendingLink);
  const clear = usePendingLinkStore((state) => state.clearPendingLink);
  const [opening, setOpening] = useState(false);

  if (!pending) return null;

  const confirm = async () => {
    if (opening) return;
    setOpening(true);
    try {
      await openExternalLink(pending.url);
      if (usePendingLinkStore.getState().pendingLink === pending) clear();
    } catch (failure) {
      console.warn(
        '[app] opening a link failed:',
        typeof failure === 'string' ? failure : failure instanceof Error ? failure.message : failure,
      );
      errorToast(t('externalLink.error.openFailed'));
    } finally {
      setOpening(false);
    }
  };

  return (
    <Dialog
      open
      onClose={clear}
      locked={opening}
      className="external-link-dialog"
      size="s"
      kicker={t('externalLink.modal.kicker')}
      title={t('externalLink.modal.title')}
      description={t('externalLink.modal.body')}
      footer={
        <DialogActions
          onCancel={clear}
          onConfirm={() => void confirm()}
          confirmLabel={t('externalLink.modal.open')}
          busyLabel={t('externalLink.modal.opening')}
          busy={opening}
          cancelVariant="secondary"
        />
      }
    >
      <div className="external-link-card">
        <strong className="external-link-card__title">
          {pending.title ?? pending.host ?? t('externalLink.modal.defaultTitle')}
        </strong>
        {pending.host ? <span className="external-link-card__host">{pending.host}</span> : null}
        <code className="external-link-card__url">{pending.url}</code>
      </div>
    </Dialog>
  );
}
