// Push-to-talk shortcut capture and display for the audio settings. A shortcut is zero to three
// modifiers (always in the order CommandOrControl, Alt, Shift) and one named key, joined by "+".
export interface ShortcutKeyPress {
  key: string;
  /** The physical key (`KeyV`, `Digit7`): letters and digits are named from it, so a shortcut means the same key in every layout. */
  code?: string;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

/** A captured shortcut, or the dictionary key of the reason there is none. */
export type CaptureResult = { shortcut: string } | { shortcut: null; messageKey: string };

const NAMED_KEYS: Readonly<Record<string, string>> = {
  ' ': 'Space',
  Spacebar: 'Space',
  Space: 'Space',
  ArrowUp: 'Up',
  ArrowDown: 'Down',
  ArrowLeft: 'Left',
  ArrowRight: 'Right',
  Up: 'Up',
  Down: 'Down',
  Left: 'Left',
  Right: 'Right',
  Escape: 'Escape',
  Enter: 'Enter',
  Tab: 'Tab',
  Backspace: 'Backspace',
  Delete: 'Delete',
  Home: 'Home',
  End: 'End',
  PageUp: 'PageUp',
  PageDown: 'PageDown',
};

const MODIFIER_KEYS = new Set(['Control', 'Shift', 'Alt', 'Meta', 'AltGraph', 'OS']);

/** The name a key has inside a shortcut string, or null when it cannot be part of one. */
export function shortcutKeyName(key: string): string | null {
  if (key === ' ') return 'Space';
  if (key.length === 1) {
    if (/^[a-z]$/i.test(key)) return key.toUpperCase();
    if (/^[0-9]$/.test(key)) return key;
    return null;
  }
  const trimmed = key.trim();
  if (/^F([1-9]|1[0-9]|2[0-4])$/i.test(trimmed)) return trimmed.toUpperCase();
  return NAMED_KEYS[trimmed] ?? null;
}

/** A letter or digit named from its physical key, or null for any other key. */
function physicalKeyName(code: string | undefined): string | null {
  const match = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(code ?? '');
  return match ? (match[1] ?? match[2]) : null;
}

/** Turns one key press of capture mode into a shortcut string, or a reason why not. */
export function captureShortcut(press: ShortcutKeyPress): CaptureResult {
  const anyModifier = press.metaKey || press.ctrlKey || press.altKey || press.shiftKey;
  if (press.key === 'Escape' && !anyModifier) return { shortcut: null, messageKey: 'pushToTalk.captureCancelled' };
  if (MODIFIER_KEYS.has(press.key)) return { shortcut: null, messageKey: 'pushToTalk.primaryKeyRequired' };
  const name = physicalKeyName(press.code) ?? shortcutKeyName(press.key);
  if (name === null) return { shortcut: null, messageKey: 'pushToTalk.unsupportedKey' };
  const parts: string[] = [];
  if (press.metaKey || press.ctrlKey) parts.push('CommandOrControl');
  if (press.altKey) parts.push('Alt');
  if (press.shiftKey) parts.push('Shift');
  parts.push(name);
  return { shortcut: parts.join('+') };
}

/** Whether the web view reports a Mac. */
export function isMacPlatform(
  platform: string = typeof navigator === 'undefined' ? '' : (navigator.platform ?? ''),
): boolean {
  return platform.toLowerCase().includes('mac');
}

/** The shortcut as the user reads it: platform names for the modifiers, " + " between parts; null for none. */
export function formatShortcut(shortcut: string | null | undefined, mac: boolean = isMacPlatform()): string | null {
  const value = (shortcut ?? '').trim();
  if (value === '') return null;
  return value
    .split('+')
    .map((part) => {
      if (part === 'CommandOrControl') return mac ? 'Cmd' : 'Ctrl';
      if (part === 'Alt') return mac ? 'Option' : 'Alt';
      return part;
    })
    .join(' + ');
}
