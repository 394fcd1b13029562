// "Start a thread" on a message: a name (prefilled from the message text, at most 100 characters)
// and how long the thread may stay quiet before it archives itself. Starting stores the thread and
// opens it in the side panel.
import { useId, useMemo, useRef, useState } from 'react';
import type { ChannelMessage } from '../../api/types';
import { useTranslation } from '../../i18n';
import { getMemberLabel } from '../../permissions';
import { describeApiError } from '../../session/describeApiError';
import { error as errorToast } from '../../stores/toastStore';
import { Dialog, DialogActions, RadioButton } from '../ui';
import { decodeMentions } from '../chat/content';
import { useMentionDirectory } from '../chat/MessageContent';
import {
  AUTO_ARCHIVE_CHOICES,
  DEFAULT_AUTO_ARCHIVE,
  startThread,
  suggestedThreadName,
  THREAD_NAME_LIMIT,
  type AutoArchiveMinutes,
} from './threadActions';
import './threads.css';

export interface StartThreadDialogProps {
  message: Pick<ChannelMessage, 'id' | 'channelId' | 'content'>;
  serverId: string | null;
  onClose: () => void;
}

export function StartThreadDialog({ message, serverId, onClose }: StartThreadDialogProps) {
  const { t } = useTranslation();
  const { members, roles } = useMentionDirectory(serverId);
  const initialName = useMemo(
    () =>
      suggestedThreadName(
        decodeMentions(
          message.content ?? '',
          (id) => {
            const member = members.find((candidate) => candidate.userId === id);
            return member ? getMemberLabel(member) : t('mentions.labelFallback');
          },
          (id) => roles.find((role) => role.id === id)?.name ?? t('mentions.roleFallback'),
        ),
      ),
    // The suggestion is taken once, when the dialog opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );
  const [name, setName] = useState(initialName);
  const [minutes, setMinutes] = useState<AutoArchiveMinutes>(DEFAULT_AUTO_ARCHIVE);
  const [busy, setBusy] = useState(false);
  const nameField = useRef<HTMLInputElement>(null);
  const nameId = useId();
  const canStart = name.trim() !== '' && !busy;

  const submit = async () => {
    if (!canStart) return;
    setBusy(true);
    try {
      await startThread(message.channelId, message.id, name, minutes);
      onClose();
    } catch (failure) {
      errorToast(describeApiError(failure, 'threads.error.createFailed'));
      setBusy(false);
    }
  };

  return (
    <Dialog
      open
      onClose={onClose}
      locked={busy}
      size="s"
      className="start-thread-dialog"
      kicker={t('threads.panelKicker')}
      title={t('threads.createTitle')}
      initialFocus={nameField}
      footer={
        <DialogActions
          onCancel={onClose}
          onConfirm={() => void submit()}
          confirmLabel={t('threads.create')}
          busyLabel={t('common.creating')}
          busy={busy}
          cancelVariant="secondary"
          confirmDisabled={!canStart}
        />
      }
    >
      <form
        className="start-thread-form"
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <label className="chat-field" htmlFor={nameId}>
          <span className="chat-field__label">{t('threads.namePlaceholder')}</span>
          <input
            id={nameId}
            ref={nameField}
            className="chat-field__input"
            value={name}
            maxLength={THREAD_NAME_LIMIT}
            placeholder={t('threads.namePlaceholder')}
            onChange={(event) => setName(event.target.value.slice(0, THREAD_NAME_LIMIT))}
          />
        </label>
        <div className="thread-archive-choices" role="radiogroup" aria-label={t('threads.createTitle')}>
          {AUTO_ARCHIVE_CHOICES.map((choice) => (
            <RadioButton
              key={choice}
              checked={minutes === choice}
              selectedClass="is-selected"
              className="chip thread-chip"
              onClick={() => setMinutes(choice)}
            >
              {t(`threads.autoArchive.${choice}`)}
            </RadioButton>
          ))}
        </div>
      </form>
    </Dialog>
  );
}
