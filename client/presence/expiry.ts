// When a custom status clears itself: the choices of the "Clear after" chips and the moment
// each one sends, computed from the moment of saving.

export type CustomStatusExpiry = 'never' | '30m' | '1h' | '4h' | 'today';

export const EXPIRY_CHOICES: readonly CustomStatusExpiry[] = ['never', '30m', '1h', '4h', 'today'];

const MINUTE_MS = 60_000;
const OFFSETS_MINUTES: Readonly<Record<'30m' | '1h' | '4h', number>> = { '30m': 30, '1h': 60, '4h': 240 };

/**
 * The expiry as ISO 8601 UTC text, or null for `never`. `today` is the last millisecond of the
 * local day; when that moment is not after now, an hour from now.
 */
export function customStatusExpiresAt(choice: CustomStatusExpiry, now: Date = new Date()): string | null {
  if (choice === 'never') return null;
  const nowMs = now.getTime();
  if (choice === 'today') {
    const endOfDay = new Date(now.getFullYear(), now.getMonth(), now.getDate(), 23, 59, 59, 999).getTime();
    return new Date(endOfDay > nowMs ? endOfDay : nowMs + 60 * MINUTE_MS).toISOString();
  }
  return new Date(nowMs + OFFSETS_MINUTES[choice] * MINUTE_MS).toISOString();
}
