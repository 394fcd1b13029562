// The dialogs opened from a message's actions: delete confirmation, report, forward and the
// edit history.
import { useEffect, useMemo, useState } from 'react';
import { FORWARD_TARGET_LIMIT, messageApi } from '../../api';
import type { ChannelMessage, ChannelRecord, ServerRecord } from '../../api/types';
import { formatTime, useTranslation } from '../../i18n';
import { canForwardTo } from '../../permissions';
import { describeApiError } from '../../session/describeApiError';
import { useServerStore } from '../../stores/serverStore';
import { error as errorToast, info as infoToast, success as successToast } from '../../stores/toastStore';
import { Button, ConfirmDialog, Dialog, DialogActions } from '../ui';
import {
  deleteScopedMessage,
  reportScopedMessage,
  scopeOfMessage,
  type MessageScope,
  type TimelineMessage,
} from './messageScope';

/**
 * Deletes a message after the user confirmed. The message leaves the store only once the service
 * agreed; a refusal keeps it and says why.
 */
export async function deleteMessageInScope(scope: MessageScope, messageId: string): Promise<boolean> {
  try {
    await deleteScopedMessage(scope, messageId);
  } catch (failure) {
    errorToast(describeApiError(failure, 'chat.deleteFailed'));
    return false;
  }
  return true;
}

export function deleteChannelMessage(channelId: string, messageId: string): Promise<boolean> {
  return deleteMessageInScope({ kind: 'channel', channelId, serverId: null }, messageId);
}

export function DeleteMessageDialog({
  message,
  scope,
  onClose,
}: {
  message: TimelineMessage;
  scope?: MessageScope;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const [busy, setBusy] = useState(false);
  return (
    <ConfirmDialog
      open
      danger
      title={t('chat.action.delete')}
      description={t('chat.deleteConfirm')}
      confirmLabel={t('chat.action.delete')}
      busyLabel={t('chat.deleting')}
      busy={busy}
      onCancel={onClose}
      onConfirm={async () => {
        setBusy(true);
        const removed = await deleteMessageInScope(scope ?? scopeOfMessage(message, null), message.id);
        setBusy(false);
        if (removed) onClose();
      }}
    />
  );
}

export const REPORT_REASON_LIMIT = 500;

export function ReportDialog({
  message,
  scope,
  onClose,
}: {
  message: TimelineMessage;
  scope?: MessageScope;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const [reason, setReason] = useState('');
  const [busy, setBusy] = useState(false);
  const submit = async () => {
    if (busy) return;
    setBusy(true);
    try {
      const trimmed = reason.trim();
      const outcome = await reportScopedMessage(
        scope ?? scopeOfMessage(message, null),
        message.id,
        trimmed === '' ? null : trimmed,
      );
      if (outcome === 'already-reported') infoToast(t('chat.reportAlreadySent'));
      else successToast(t('chat.reportSent'));
      onClose();
    } catch (failure) {
      errorToast(describeApiError(failure, 'chat.reportFailed'));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog
      open
      onClose={onClose}
      locked={busy}
      size="s"
      kicker={t('chat.report.kicker')}
      title={t('chat.report.title')}
      description={t('chat.report.body')}
      footer={
        <DialogActions
          onCancel={onClose}
          onConfirm={() => void submit()}
          confirmLabel={t('chat.report.submit')}
          busyLabel={t('chat.report.submitting')}
          busy={busy}
          cancelVariant="secondary"
          danger
        />
      }
    >
      <label className="chat-field">
        <span className="chat-field__label">{t('chat.report.reasonLabel')}</span>
        <textarea
          className="chat-field__input"
          value={reason}
          maxLength={REPORT_REASON_LIMIT}
          placeholder={t('chat.report.placeholder')}
          rows={4}
          onChange={(event) => setReason(event.target.value.slice(0, REPORT_REASON_LIMIT))}
        />
      </label>
    </Dialog>
  );
}

export interface ForwardGroup {
  server: ServerRecord;
  channels: ChannelRecord[];
}

/** Text channels of every loaded server the user may post in, except the message's own. */
export function forwardTargets(
  servers: readonly ServerRecord[],
  channels: Record<string, ChannelRecord[]>,
  ownChannelId: string,
): ForwardGroup[] {
  return servers
    .map((server) => ({
      server,
      channels: (channels[server.id] ?? []).filter(
        (channel) => channel.type === 'text' && channel.id !== ownChannelId && canForwardTo(channel),
      ),
    }))
    .filter((group) => group.channels.length > 0);
}

export function ForwardDialog({ message, onClose }: { message: ChannelMessage; onClose: () => void }) {
  const { t } = useTranslation();
  const servers = useServerStore((state) => state.servers);
  const channels = useServerStore((state) => state.channels);
  const groups = useMemo(
    () => forwardTargets(servers, channels, message.channelId),
    [servers, channels, message.channelId],
  );
  const [picked, setPicked] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);

  const toggle = (channelId: string) => {
    if (picked.includes(channelId)) setPicked(picked.filter((id) => id !== channelId));
    else if (picked.length >= FORWARD_TARGET_LIMIT)
      errorToast(t('chat.forward.maxTargets', { count: FORWARD_TARGET_LIMIT }));
    else setPicked([...picked, channelId]);
  };

  const send = async () => {
    if (busy || picked.length === 0) return;
    setBusy(true);
    try {
      await messageApi.forward(message.channelId, message.id, picked);
      successToast(t('chat.forward.success', { count: picked.length }));
      onClose();
    } catch (failure) {
      errorToast(describeApiError(failure, 'chat.forward.failed'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      open
      onClose={onClose}
      locked={busy}
      kicker={t('chat.forward.kicker')}
      title={t('chat.forward.title')}
      description={t('chat.forward.subtitle', { count: FORWARD_TARGET_LIMIT })}
      footer={
        <DialogActions
          onCancel={onClose}
          onConfirm={() => void send()}
          confirmLabel={t('chat.forward.send', { count: picked.length })}
          busyLabel={t('chat.forward.sending')}
          busy={busy}
          cancelVariant="secondary"
          confirmDisabled={picked.length === 0}
        />
      }
    >
      {groups.length === 0 ? (
        <p className="chat-note">{t('chat.forward.noTargets')}</p>
      ) : (
        <div className="forward-targets">
          {groups.map((group) => (
            <fieldset key={group.server.id} className="forward-targets__group">
              <legend className="user-named">{group.server.name}</legend>
              {group.channels.map((channel) => (
                <label key={channel.id} className="forward-targets__item">
                  <input type="checkbox" checked={picked.includes(channel.id)} onChange={() => toggle(channel.id)} />
                  <span>#{channel.name}</span>
                </label>
              ))}
            </fieldset>
          ))}
        </div>
      )}
    </Dialog>
  );
}

interface Revision {
  id: string;
  capturedAt: string;
  content: string;
}

export function EditHistoryDialog({ message, onClose }: { message: ChannelMessage; onClose: () => void }) {
  const { t } = useTranslation();
  const [revisions, setRevisions] = useState<Revision[] | null>(null);
  const [failed, setFailed] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    messageApi.getRevisions(message.channelId, message.id).then(
      (list) => live && setRevisions(Array.isArray(list) ? (list as unknown as Revision[]) : []),
      (failure) => live && setFailed(describeApiError(failure, 'chat.revisions.loadFailed')),
    );
    return () => {
      live = false;
    };
  }, [message.channelId, message.id]);
  return (
    <Dialog
      open
      onClose={onClose}
      kicker={t('chat.revisions.kicker')}
      title={t('chat.revisions.title')}
      description={t('chat.revisions.subtitle')}
      footer={<Button onClick={onClose}>{t('common.close')}</Button>}
    >
      <div className="revision-list">
        <section className="revision">
          <h4>{t('chat.revisions.current')}</h4>
          <pre>{message.content}</pre>
        </section>
        {failed ? (
          <p className="chat-note is-error" role="alert">
            {failed}
          </p>
        ) : revisions === null ? (
          <p className="chat-note">{t('common.loading')}</p>
        ) : revisions.length === 0 ? (
          <p className="chat-note">{t('chat.revisions.empty')}</p>
        ) : (
          revisions.map((revision) => (
            <section key={revision.id} className="revision">
              <h4>{formatTime(revision.capturedAt, { hour: '2-digit', minute: '2-digit' })}</h4>
              <pre>{revision.content}</pre>
            </section>
          ))
        )}
      </div>
    </Dialog>
  );
}
