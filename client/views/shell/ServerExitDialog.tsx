// Confirms deleting or leaving a server. Deleting asks for the server's exact name (compared
// after trimming; Enter confirms and Escape cancels in that field). After a failure the dialog
// stays open.
import { useRef, useState } from 'react';
import type { ServerRecord } from '../../api/types';
import { useTranslation } from '../../i18n';
import { ConfirmDialog, TextField } from '../ui';
import { exitServer, type ServerExit } from './navigation';

/** Whether the typed text names the server (surrounding spaces do not count). */
export function namesServer(typed: string, serverName: string): boolean {
  const text = typed.trim();
  return text !== '' && text === serverName.trim();
}

export interface ServerExitDialogProps {
  server: ServerRecord;
  mode: ServerExit;
  /** After success: the rail opens the first remaining server; the sidebar goes home. */
  afterwards?: 'first-server' | 'home';
  onClose: () => void;
}

export function ServerExitDialog({ server, mode, afterwards = 'first-server', onClose }: ServerExitDialogProps) {
  const { t } = useTranslation();
  const [typed, setTyped] = useState('');
  const [busy, setBusy] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const ready = mode === 'leave' || namesServer(typed, server.name);

  const confirm = async () => {
    if (!ready || busy) return;
    setBusy(true);
    try {
      await exitServer(server, mode, afterwards);
    } catch {
      // exitServer showed the reason; the dialog stays for another try.
      setBusy(false);
      return;
    }
    onClose();
  };

  return (
    <ConfirmDialog
      open
      danger
      busy={busy}
      className="server-exit-dialog"
      kicker={t('serverManage.kicker')}
      title={t(mode === 'delete' ? 'serverManage.title.delete' : 'serverManage.title.leave')}
      description={t(mode === 'delete' ? 'serverManage.body.delete' : 'serverManage.body.leave')}
      confirmLabel={t(mode === 'delete' ? 'serverManage.action.delete' : 'serverManage.action.leave')}
      busyLabel={t(mode === 'delete' ? 'common.deleting' : 'common.processing')}
      confirmDisabled={!ready}
      onConfirm={() => void confirm()}
      onCancel={onClose}
      initialFocus={mode === 'delete' ? field : undefined}
    >
      <p className="server-exit-dialog__name">{server.name}</p>
      <p className="server-exit-dialog__detail">
        {t(mode === 'delete' ? 'serverManage.detail.delete' : 'serverManage.detail.leave')}
      </p>
      {mode === 'delete' ? (
        <TextField
          ref={field}
          label={t('serverManage.confirmLabel')}
          hint={t('serverManage.confirmHint')}
          value={typed}
          autoComplete="off"
          spellCheck={false}
          disabled={busy}
          onChange={(event) => setTyped(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              void confirm();
            }
          }}
        />
      ) : null}
    </ConfirmDialog>
  );
}
