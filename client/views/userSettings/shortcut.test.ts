// Push-to-talk shortcut capture and display: which presses make a shortcut, in which order the
// modifiers are written, which presses are refused and why, and how shortcuts read on a Mac.
import { describe, expect, it } from 'vitest';
import { captureShortcut, formatShortcut } from './shortcut';

const press = (key: string, mods: Partial<Record<'metaKey' | 'ctrlKey' | 'altKey' | 'shiftKey', boolean>> = {}) => ({
  key,
  metaKey: false,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe('captureShortcut', () => {
  it.each([
    [press('v', { altKey: true, shiftKey: true }), 'Alt+Shift+V'],
    [press(' ', { ctrlKey: true }), 'CommandOrControl+Space'],
    [press('k', { metaKey: true, ctrlKey: true }), 'CommandOrControl+K'],
    [press('K', { shiftKey: true, altKey: true, ctrlKey: true }), 'CommandOrControl+Alt+Shift+K'],
    [press('7'), '7'],
    [press('F12', { altKey: true }), 'Alt+F12'],
    [press('ArrowUp', { shiftKey: true }), 'Shift+Up'],
    [press('PageDown'), 'PageDown'],
    [press('Escape', { ctrlKey: true }), 'CommandOrControl+Escape'],
  ])('%o gives %s', (keyPress, shortcut) => {
    expect(captureShortcut(keyPress)).toEqual({ shortcut });
  });

  it.each([
    // Letters and digits come from the physical key: the same key in a Turkish F, a Cyrillic or a French layout.
    [{ ...press('ğ', { altKey: true, shiftKey: true }), code: 'KeyV' }, 'Alt+Shift+V'],
    [{ ...press('м', { ctrlKey: true }), code: 'KeyV' }, 'CommandOrControl+V'],
    [{ ...press('&', { altKey: true }), code: 'Digit1' }, 'Alt+1'],
    [{ ...press(' '), code: 'Space' }, 'Space'],
  ])('the physical key of %o gives %s', (keyPress, shortcut) => {
    expect(captureShortcut(keyPress)).toEqual({ shortcut });
  });

  it.each([
    [press('Escape'), 'pushToTalk.captureCancelled'],
    [press('Shift', { shiftKey: true }), 'pushToTalk.primaryKeyRequired'],
    [press('Control', { ctrlKey: true }), 'pushToTalk.primaryKeyRequired'],
    [press('Meta', { metaKey: true }), 'pushToTalk.primaryKeyRequired'],
    [press(';', { ctrlKey: true }), 'pushToTalk.unsupportedKey'],
    [press('ş'), 'pushToTalk.unsupportedKey'],
    [press('F25'), 'pushToTalk.unsupportedKey'],
    [press('CapsLock'), 'pushToTalk.unsupportedKey'],
  ])('%o is refused with %s', (keyPress, messageKey) => {
    expect(captureShortcut(keyPress)).toEqual({ shortcut: null, messageKey });
  });
});

describe('formatShortcut', () => {
  it.each([
    ['Alt+Shift+V', true, 'Option + Shift + V'],
    ['Alt+Shift+V', false, 'Alt + Shift + V'],
    ['CommandOrControl+Space', true, 'Cmd + Space'],
    ['CommandOrControl+Space', false, 'Ctrl + Space'],
    ['  ', false, null],
    [null, true, null],
  ] as const)('%s on a Mac %s reads %s', (shortcut, mac, text) => {
    expect(formatShortcut(shortcut, mac)).toBe(text);
  });
});
