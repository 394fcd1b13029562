// A small count badge: hidden at zero (or below), "99+" above 99.
export function badgeText(count: number, cap = 99): string | null {
  if (!Number.isFinite(count) || count <= 0) return null;
  const whole = Math.floor(count);
  return whole > cap ? `${cap}+` : String(whole);
}

/**
 * A control's name together with the count its badge shows ("12 unread, Home"): the visible number
 * opens the name, as speech-input users say what they see.
 */
export function withBadgeCount(
  label: string,
  count: number,
  t: (key: string, params: Record<string, string>) => string,
): string {
  const text = badgeText(count);
  return text === null ? label : t('a11y.withUnread', { count: text, label });
}

export interface BadgeProps {
  count: number;
  tone?: 'accent' | 'danger' | 'muted';
  className?: string;
  /** The accessible text of the badge; the visible number alone is read otherwise. */
  label?: string;
}

export function Badge({ count, tone = 'danger', className, label }: BadgeProps) {
  const text = badgeText(count);
  if (text === null) return null;
  return (
    <span className={['ui-badge', `ui-badge--${tone}`, className ?? ''].filter(Boolean).join(' ')} aria-label={label}>
      {text}
    </span>
  );
}
