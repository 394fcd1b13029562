// The dialog that picks friends for a group: an optional name, the people with checkboxes and the
// number chosen. Used to create a group and, by the conversation view, to add people to one.
import { useMemo, useState, type FormEvent } from 'react';
import type { FriendEntry } from '../../api/types';
import { compareText, useTranslation } from '../../i18n';
import { useServerStore } from '../../stores/serverStore';
import { Avatar, Dialog, DialogActions, TextField } from '../ui';
import { personName, sharedServerLabel, sharedServersOf } from './contacts';
import { normalizeStatus } from '../../presence/status';

export const GROUP_NAME_MAX = 64;

export interface GroupPickerDialogProps {
  open: boolean;
  title: string;
  description?: string;
  confirmLabel: string;
  /** The people that can be picked (friends, or friends not yet in the group). */
  candidates: readonly FriendEntry[];
  initialName?: string;
  /** Sends the picked ids and the trimmed name (null when empty); rejects to keep the dialog open. */
  onSubmit(memberUserIds: string[], name: string | null): Promise<unknown>;
  onClose(): void;
}

export function GroupPickerDialog({ open, ...rest }: GroupPickerDialogProps) {
  // Mounted only while open, so every opening starts with an empty choice.
  return open ? <GroupPickerBody {...rest} /> : null;
}

function GroupPickerBody({
  title,
  description,
  confirmLabel,
  candidates,
  initialName = '',
  onSubmit,
  onClose,
}: Omit<GroupPickerDialogProps, 'open'>) {
  const { t, locale } = useTranslation();
  const [name, setName] = useState(initialName);
  const [picked, setPicked] = useState<ReadonlySet<string>>(new Set());
  const [submitting, setSubmitting] = useState(false);
  const servers = useServerStore((state) => state.servers);
  const members = useServerStore((state) => state.members);
  const directory = useServerStore((state) => state.memberDirectory);
  const people = useMemo(
    () => [...candidates].sort((a, b) => compareText(personName(a), personName(b), locale)),
    [candidates, locale],
  );

  const toggle = (userId: string) =>
    setPicked((current) => {
      const next = new Set(current);
      if (next.has(userId)) next.delete(userId);
      else next.add(userId);
      return next;
    });

  const chosen = people.filter((person) => picked.has(person.userId)).map((person) => person.userId);

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (submitting || chosen.length === 0) return;
    setSubmitting(true);
    try {
      await onSubmit(chosen, name.trim() || null);
      onClose();
    } catch {
      // The caller showed why; the dialog stays open with the choice.
      setSubmitting(false);
    }
  };

  return (
    <Dialog
      open
      onClose={onClose}
      locked={submitting}
      kicker={t('social.groupPicker.kicker')}
      title={title}
      description={description}
      className="group-picker"
      footer={
        <DialogActions
          onCancel={onClose}
          onConfirm={() => void submit()}
          confirmLabel={confirmLabel}
          busyLabel={t('social.groupPicker.saving')}
          busy={submitting}
          confirmDisabled={chosen.length === 0}
        />
      }
    >
      <form className="group-picker__form" onSubmit={(event) => void submit(event)}>
        <TextField
          label={t('social.groupPicker.nameTitle')}
          hint={t('social.groupPicker.optionalKicker')}
          placeholder={t('social.groupPicker.namePlaceholder')}
          value={name}
          maxLength={GROUP_NAME_MAX}
          showCounter
          disabled={submitting}
          onChange={(event) => setName(event.target.value)}
        />
        <div className="group-picker__people-head">
          <span className="ui-field__label">{t('social.groupPicker.peopleTitle')}</span>
          <span className="group-picker__count" aria-live="polite">
            {t('social.groupPicker.selectedCount', { count: chosen.length })}
          </span>
        </div>
        {people.length === 0 ? (
          <p className="home-empty-line">{t('social.groupPicker.empty')}</p>
        ) : (
          <ul className="group-picker__people">
            {people.map((person) => {
              const label = sharedServerLabel(sharedServersOf(person.userId, servers, members, directory));
              return (
                <li key={person.userId}>
                  <label className={`group-picker__person${picked.has(person.userId) ? ' is-picked' : ''}`}>
                    <input
                      type="checkbox"
                      checked={picked.has(person.userId)}
                      disabled={submitting}
                      onChange={() => toggle(person.userId)}
                    />
                    <Avatar
                      name={personName(person)}
                      imageUrl={person.avatarUrl}
                      size={32}
                      status={normalizeStatus(person.status)}
                    />
                    <span className="person-text">
                      <span className="person-text__name">{personName(person)}</span>
                      <span className="person-text__line">
                        @{person.username} · {label}
                      </span>
                    </span>
                  </label>
                </li>
              );
            })}
          </ul>
        )}
      </form>
    </Dialog>
  );
}
