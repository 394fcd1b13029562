// The custom status editor: an emoji (typed, pasted or picked), a short text and when the status clears itself. Saving
// with both fields blank clears the status; a failure keeps the dialog open.
import { useRef, useState } from 'react';
import { formatDateTime, useTranslation } from '../../i18n';
import {
  CUSTOM_STATUS_EMOJI_MAX,
  CUSTOM_STATUS_TEXT_MAX,
  customStatusExpiresAt,
  EXPIRY_CHOICES,
  removeCustomStatus,
  saveCustomStatus,
  type CustomStatusExpiry,
} from '../../presence';
import { usePresenceStore } from '../../stores/presenceStore';
import { Button } from '../ui/Button';
import { Dialog } from '../ui/Dialog';
import { lastEmoji } from '../ui/emoji';
import { EmojiPicker } from '../emoji/EmojiPicker';
import { RadioButton } from '../ui/RadioButton';
import { TextField } from '../ui/TextField';
import './presence.css';

/** At most `max` characters, counting an emoji written with a surrogate pair as one. */
export function limitCharacters(value: string, max: number): string {
  const characters = Array.from(value);
  return characters.length > max ? characters.slice(0, max).join('') : value;
}

export interface CustomStatusDialogProps {
  open: boolean;
  onClose: () => void;
}

export function CustomStatusDialog({ open, onClose }: CustomStatusDialogProps) {
  if (!open) return null;
  return <CustomStatusEditor onClose={onClose} />;
}

function CustomStatusEditor({ onClose }: { onClose: () => void }) {
  const { t, locale } = useTranslation();
  const currentText = usePresenceStore((state) => state.customStatusText);
  const currentEmoji = usePresenceStore((state) => state.customStatusEmoji);
  const currentExpiresAt = usePresenceStore((state) => state.customStatusExpiresAt);
  const hasStatus = currentText !== null || currentEmoji !== null;
  // A status that clears itself later keeps that time unless the user picks another choice;
  // opening the editor on "Don't clear" would drop the expiry on any save.
  const [keptExpiry] = useState(() =>
    hasStatus && currentExpiresAt !== null && Date.parse(currentExpiresAt) > Date.now() ? currentExpiresAt : null,
  );
  const [emoji, setEmoji] = useState(currentEmoji ?? '');
  const [text, setText] = useState(currentText ?? '');
  const [expiry, setExpiry] = useState<CustomStatusExpiry | 'keep'>(keptExpiry ? 'keep' : 'never');
  const [busy, setBusy] = useState<'save' | 'clear' | null>(null);
  const [pickerOpen, setPickerOpen] = useState(false);
  const pickerButton = useRef<HTMLButtonElement>(null);

  const run = async (kind: 'save' | 'clear') => {
    if (busy) return;
    setBusy(kind);
    try {
      if (kind === 'save')
        await saveCustomStatus({
          text,
          emoji,
          expiresAt: expiry === 'keep' ? keptExpiry : customStatusExpiresAt(expiry, new Date()),
        });
      else await removeCustomStatus();
      onClose();
    } catch {
      // The operation showed its toast; the editor stays open with what was typed.
      setBusy(null);
    }
  };

  return (
    <Dialog
      open
      onClose={onClose}
      title={t('presence.customStatus.title')}
      size="s"
      className="custom-status-dialog"
      locked={busy !== null}
      footer={
        <>
          {hasStatus ? (
            <Button
              variant="ghost"
              className="custom-status-dialog__clear"
              busy={busy === 'clear'}
              busyLabel={t('common.saving')}
              disabled={busy !== null}
              onClick={() => void run('clear')}
            >
              {t('presence.customStatus.clear')}
            </Button>
          ) : null}
          <Button variant="secondary" disabled={busy !== null} onClick={onClose}>
            {t('presence.customStatus.cancel')}
          </Button>
          <Button
            variant="primary"
            busy={busy === 'save'}
            busyLabel={t('common.saving')}
            disabled={busy !== null}
            onClick={() => void run('save')}
          >
            {t('presence.customStatus.save')}
          </Button>
        </>
      }
    >
      <form
        className="custom-status-dialog__form"
        onSubmit={(event) => {
          event.preventDefault();
          void run('save');
        }}
      >
        <div className="custom-status-dialog__fields">
          <TextField
            className="custom-status-dialog__emoji"
            label={t('presence.customStatus.emojiLabel')}
            value={emoji}
            disabled={busy !== null}
            onChange={(event) => setEmoji(lastEmoji(event.target.value, CUSTOM_STATUS_EMOJI_MAX))}
            placeholder={t('presence.customStatus.emojiPlaceholder')}
            autoComplete="off"
          />
          <button
            ref={pickerButton}
            type="button"
            className="custom-status-dialog__pick"
            aria-label={t('presence.customStatus.pickEmoji')}
            title={t('presence.customStatus.pickEmoji')}
            aria-expanded={pickerOpen}
            disabled={busy !== null}
            onClick={() => setPickerOpen((open) => !open)}
          >
            <span aria-hidden="true">{emoji || '🙂'}</span>
          </button>
          {pickerOpen ? (
            <EmojiPicker
              anchor={pickerButton}
              align="start"
              label={t('presence.customStatus.pickEmoji')}
              onClose={() => setPickerOpen(false)}
              onPick={(pick) => {
                if (pick.kind === 'unicode') setEmoji(lastEmoji(pick.emoji, CUSTOM_STATUS_EMOJI_MAX));
                setPickerOpen(false);
              }}
            />
          ) : null}
          <TextField
            className="custom-status-dialog__text"
            label={t('presence.customStatus.textLabel')}
            placeholder={t('presence.customStatus.placeholder')}
            value={text}
            maxLength={CUSTOM_STATUS_TEXT_MAX}
            showCounter
            counterValue={Array.from(text).length}
            disabled={busy !== null}
            onChange={(event) => setText(limitCharacters(event.target.value, CUSTOM_STATUS_TEXT_MAX))}
            autoComplete="off"
            autoFocus
          />
        </div>
        <fieldset className="custom-status-dialog__expiry" disabled={busy !== null}>
          <legend className="ui-field__label">{t('presence.customStatus.expiryLabel')}</legend>
          <div
            className="custom-status-dialog__chips"
            role="radiogroup"
            aria-label={t('presence.customStatus.expiryLabel')}
          >
            {keptExpiry ? (
              <RadioButton
                checked={expiry === 'keep'}
                selectedClass="is-selected"
                className="chip expiry-chip"
                onClick={() => setExpiry('keep')}
              >
                {t('presence.customStatus.expiry.keep', {
                  time: formatDateTime(
                    keptExpiry,
                    { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' },
                    locale,
                  ),
                })}
              </RadioButton>
            ) : null}
            {EXPIRY_CHOICES.map((choice) => (
              <RadioButton
                key={choice}
                checked={expiry === choice}
                selectedClass="is-selected"
                className="chip expiry-chip"
                onClick={() => setExpiry(choice)}
              >
                {t(`presence.customStatus.expiry.${choice}`)}
              </RadioButton>
            ))}
          </div>
        </fieldset>
        {/* Enter in a field saves. */}
        <button type="submit" hidden tabIndex={-1} aria-hidden="true" />
      </form>
    </Dialog>
  );
}
