// The private-note field of the popout and the profile panel.
import { useId } from 'react';
import { useTranslation } from '../../i18n';
import { NOTE_MAX_LENGTH, type MemberNote } from './useMemberNote';

export interface NoteFieldProps {
  note: MemberNote;
  /** Key prefix of the texts: `members.popout` or `profile.section`. */
  keys: 'members.popout' | 'profile.section';
  title: string;
}

export function NoteField({ note, keys, title }: NoteFieldProps) {
  const { t } = useTranslation();
  const id = useId();
  return (
    <div className="member-note">
      <label className="ui-section-label member-popout__section-title" htmlFor={id}>
        {title}
      </label>
      <textarea
        id={id}
        className="member-note__field"
        rows={2}
        maxLength={NOTE_MAX_LENGTH}
        value={note.value}
        placeholder={note.loading ? t(`${keys}.noteLoading`) : t(`${keys}.notePlaceholder`)}
        onChange={(event) => note.setValue(event.target.value)}
        onBlur={() => void note.save()}
      />
      <div className="member-note__meta">
        <span>{t(`${keys}.noteVisibleOnlyToYou`)}</span>
        <span aria-live="polite">
          {note.saving ? t(`${keys}.noteSaving`) : `${note.value.length}/${NOTE_MAX_LENGTH}`}
        </span>
      </div>
    </div>
  );
}
