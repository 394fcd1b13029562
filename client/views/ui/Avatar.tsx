// A round (or rounded-square) picture of a person or server, with the initials as a fallback
// when there is no image or it fails to load, and an optional presence badge that is named for
// assistive technology and drawn in a shape of its own per status, so colour is never the only cue.
import { useEffect, useState } from 'react';
import { toLocaleUpperCase, useTranslation } from '../../i18n';
import { statusLabelKey } from '../../presence/status';

/** The first letters of the first two words of a name, upper case ("Night Owls" → "NO"). */
export function initialsOf(name: string | null | undefined, maxWords = 2): string {
  const words = (name ?? '').trim().split(/\s+/u).filter(Boolean).slice(0, maxWords);
  const letters = words.map((word) => Array.from(word)[0] ?? '').join('');
  return toLocaleUpperCase(letters) || '?';
}

export type PresenceDot = 'online' | 'idle' | 'dnd' | 'invisible' | 'offline';

export interface AvatarProps {
  name: string;
  imageUrl?: string | null;
  size?: number;
  shape?: 'circle' | 'squircle';
  /** Number of words whose first letter forms the fallback (1 for people, 2 for servers). */
  initialWords?: number;
  /** The presence badge, named for assistive technology by the status's name. */
  status?: PresenceDot | null;
  className?: string;
}

export function Avatar({
  name,
  imageUrl,
  size = 36,
  shape = 'circle',
  initialWords = 1,
  status,
  className,
}: AvatarProps) {
  const { t } = useTranslation();
  const [failed, setFailed] = useState(false);
  useEffect(() => setFailed(false), [imageUrl]);
  const showImage = !!imageUrl && !failed;
  return (
    <span
      className={['ui-avatar', `ui-avatar--${shape}`, className ?? ''].filter(Boolean).join(' ')}
      style={{ width: size, height: size, fontSize: Math.max(10, Math.round(size * 0.38)) }}
    >
      {showImage ? (
        <img src={imageUrl} alt="" draggable={false} onError={() => setFailed(true)} />
      ) : (
        // Drawn by the style sheet from the attribute: the letters are decoration, and a control around
        // the avatar is named by the full name, which does not contain them as a word.
        <span className="ui-avatar__initials" aria-hidden="true" data-initials={initialsOf(name, initialWords)} />
      )}
      {status ? (
        <span className={`ui-avatar__status is-${status}`} role="img" aria-label={t(statusLabelKey(status))} />
      ) : null}
    </span>
  );
}
