// Creating a poll: a question, two to eight options, single or multiple choice and a duration.
import { useState } from 'react';
import { messageApi, pollMessageBody } from '../../api/messages';
import { useTranslation } from '../../i18n';
import { describeApiError } from '../../session';
import { error as errorToast } from '../../stores/toastStore';
import { Button, cutWhole, Dialog, IconButton, TextField } from '../ui';
import {
  emptyPollForm,
  POLL_DURATIONS,
  POLL_MAX_OPTIONS,
  POLL_MIN_OPTIONS,
  POLL_OPTION_MAX,
  POLL_QUESTION_MAX,
  pollDraftFrom,
  pollProblem,
  type PollForm,
} from './poll';

export interface PollDialogProps {
  open: boolean;
  channelId: string;
  onClose: () => void;
  /** After the poll was created. */
  onSent?: () => void;
  /** Refuses sending (slow mode, a send in flight) with the reason shown by the caller. */
  canSend?: () => boolean;
}

export function PollDialog({ open, channelId, onClose, onSent, canSend }: PollDialogProps) {
  const { t, locale } = useTranslation();
  const [form, setForm] = useState<PollForm>(emptyPollForm);
  const [busy, setBusy] = useState(false);
  const problem = pollProblem(form, locale);

  const close = () => {
    if (busy) return;
    setForm(emptyPollForm());
    onClose();
  };

  const submit = async () => {
    if (busy || problem !== null) return;
    if (canSend && !canSend()) return;
    setBusy(true);
    try {
      await messageApi.send(channelId, pollMessageBody(pollDraftFrom(form)));
      setForm(emptyPollForm());
      onSent?.();
      onClose();
    } catch (failure) {
      errorToast(describeApiError(failure, 'chat.poll.createFailed'));
    } finally {
      setBusy(false);
    }
  };

  const setOption = (index: number, text: string) =>
    setForm((f) => ({ ...f, options: f.options.map((o, i) => (i === index ? cutWhole(text, POLL_OPTION_MAX) : o)) }));

  return (
    <Dialog
      open={open}
      onClose={close}
      locked={busy}
      className="poll-dialog"
      kicker={t('chat.poll.composer.kicker')}
      title={t('chat.poll.composer.title')}
      description={t('chat.poll.composer.subtitle')}
      footer={
        <Button
          variant="primary"
          busy={busy}
          busyLabel={t('chat.poll.composer.creating')}
          disabled={problem !== null}
          onClick={() => void submit()}
        >
          {t('chat.poll.composer.create')}
        </Button>
      }
    >
      <form
        className="poll-dialog__form"
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <TextField
          label={t('chat.poll.composer.questionLabel')}
          value={form.question}
          maxLength={POLL_QUESTION_MAX}
          showCounter
          counterValue={form.question.trim().length}
          placeholder={t('chat.poll.composer.questionPlaceholder')}
          onChange={(event) => setForm((f) => ({ ...f, question: cutWhole(event.target.value, POLL_QUESTION_MAX) }))}
          autoFocus
        />
        <fieldset className="poll-dialog__options">
          <legend className="ui-field__label poll-dialog__legend">{t('chat.poll.composer.optionsLabel')}</legend>
          {form.options.map((option, index) => (
            <div className="poll-dialog__option" key={index}>
              <input
                className="ui-field__input"
                value={option}
                maxLength={POLL_OPTION_MAX}
                placeholder={t('chat.poll.composer.optionPlaceholder', { index: index + 1 })}
                aria-label={t('chat.poll.composer.optionPlaceholder', { index: index + 1 })}
                onChange={(event) => setOption(index, event.target.value)}
              />
              <IconButton
                label={t('chat.poll.composer.removeOption')}
                disabled={form.options.length <= POLL_MIN_OPTIONS}
                onClick={() =>
                  setForm((f) =>
                    f.options.length <= POLL_MIN_OPTIONS
                      ? f
                      : { ...f, options: f.options.filter((_, i) => i !== index) },
                  )
                }
              >
                ✕
              </IconButton>
            </div>
          ))}
          <Button
            size="s"
            variant="ghost"
            disabled={form.options.length >= POLL_MAX_OPTIONS}
            onClick={() =>
              setForm((f) => (f.options.length >= POLL_MAX_OPTIONS ? f : { ...f, options: [...f.options, ''] }))
            }
          >
            {t('chat.poll.composer.addOption')}
          </Button>
          {problem === 'duplicates' ? (
            <p className="poll-dialog__problem" role="alert">
              {t('chat.poll.composer.duplicateOptions')}
            </p>
          ) : null}
        </fieldset>
        <label className="poll-dialog__check">
          <input
            type="checkbox"
            checked={form.multipleChoice}
            onChange={(event) => setForm((f) => ({ ...f, multipleChoice: event.target.checked }))}
          />
          {t('chat.poll.composer.multipleChoice')}
        </label>
        <label className="poll-dialog__field">
          <span className="ui-field__label">{t('chat.poll.composer.durationLabel')}</span>
          <select
            className="ui-field__input"
            value={form.durationHours === null ? 'none' : String(form.durationHours)}
            onChange={(event) => {
              const choice = POLL_DURATIONS.find(
                (d) => (d.hours === null ? 'none' : String(d.hours)) === event.target.value,
              );
              if (choice) setForm((f) => ({ ...f, durationHours: choice.hours }));
            }}
          >
            {POLL_DURATIONS.map((d) => (
              <option key={d.key} value={d.hours === null ? 'none' : String(d.hours)}>
                {t(d.key)}
              </option>
            ))}
          </select>
        </label>
      </form>
    </Dialog>
  );
}
