// Deleting or leaving a server from the sidebar's server menu. Deleting asks for the server's name
// (compared after trimming); after success the server leaves the store and the hub group.
import { useRef, useState } from 'react';
import { serverApi } from '../../api/servers';
import type { ServerRecord } from '../../api/types';
import { useTranslation } from '../../i18n';
import { leaveServer } from '../../realtime/chatHub';
import { describeApiError } from '../../session/describeApiError';
import { useServerStore } from '../../stores/serverStore';
import { error as errorToast, success as successToast } from '../../stores/toastStore';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { TextField } from '../ui/TextField';

export interface ServerManageDialogProps {
  server: ServerRecord;
  mode: 'delete' | 'leave';
  /** Runs before the request (leaving a voice room of the server). */
  beforeRemove?: (server: ServerRecord) => Promise<void> | void;
  /** Runs after the server was removed from the store. */
  onRemoved: (server: ServerRecord) => void;
  onClose: () => void;
}

/** Whether the typed confirmation names the server (surrounding spaces do not count). */
export function confirmsServerName(typed: string, serverName: string): boolean {
  return typed.trim() === serverName.trim() && typed.trim() !== '';
}

export function ServerManageDialog({ server, mode, beforeRemove, onRemoved, onClose }: ServerManageDialogProps) {
  const { t } = useTranslation();
  const [typed, setTyped] = useState('');
  const [busy, setBusy] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const ready = mode === 'leave' || confirmsServerName(typed, server.name);

  const confirm = async () => {
    if (!ready || busy) return;
    setBusy(true);
    try {
      await beforeRemove?.(server);
      if (mode === 'delete') await serverApi.delete(server.id);
      else await serverApi.leave(server.id);
    } catch (failure) {
      errorToast(describeApiError(failure, mode === 'delete' ? 'serverManage.error.delete' : 'serverManage.error.leave'));
      setBusy(false);
      return;
    }
    void leaveServer(server.id).catch(() => {});
    useServerStore.getState().removeServer(server.id);
    successToast(t(mode === 'delete' ? 'serverManage.success.delete' : 'serverManage.success.leave'));
    onRemoved(server);
    onClose();
  };

  return (
    <ConfirmDialog
      open
      danger
      busy={busy}
      kicker={t('serverManage.kicker')}
      title={t(mode === 'delete' ? 'serverManage.title.delete' : 'serverManage.title.leave')}
      description={t(mode === 'delete' ? 'serverManage.body.delete' : 'serverManage.body.leave')}
      confirmLabel={t(mode === 'delete' ? 'serverManage.action.delete' : 'serverManage.action.leave')}
      confirmDisabled={!ready}
      onConfirm={() => void confirm()}
      onCancel={onClose}
      initialFocus={mode === 'delete' ? field : undefined}
      className="server-manage-dialog"
    >
      <p className="server-manage-dialog__name">{server.name}</p>
      <p className="server-manage-dialog__detail">{t(mode === 'delete' ? 'serverManage.detail.delete' : 'serverManage.detail.leave')}</p>
      {mode === 'delete' ? (
        <TextField
          ref={field}
          label={t('serverManage.confirmLabel')}
          hint={t('serverManage.confirmHint')}
          value={typed}
          disabled={busy}
          onChange={(event) => setTyped(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              void confirm();
            }
          }}
          name="server-name"
          autoComplete="off"
        />
      ) : null}
    </ConfirmDialog>
  );
}
