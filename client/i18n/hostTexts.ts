// The desktop host's texts (the tray menu, its tooltip, the messages of its commands) in the
// interface language: the client hands the host the wording of its dictionaries at start and
// whenever the language changes, and reads the host's messages back as dictionary keys.
import { invokeHost, isDesktopHost } from '../host/bridge';
import { HOST_TEXT_KEYS, type HostTextKey } from '../host/bridgeTypes';
import { usePreferencesStore, type Language } from '../stores/preferencesStore';
import { currentLocale } from './locale';
import { loadLanguage, translateIn } from './translate';
import type { TranslationParams } from './types';

const LANGUAGES: readonly Language[] = ['en', 'tr'];

/** The dictionary key of a host text. */
export const hostTextKey = (key: HostTextKey): string => `host.${key}`;

/** Leaves every `{placeholder}` standing, so the host fills it in itself. */
const KEEP_PLACEHOLDERS: TranslationParams = new Proxy({}, { get: (_, name) => `{${String(name)}}` });

/** A host text in one language with its `{placeholders}` unfilled. */
const rawText = (language: Language, key: HostTextKey): string =>
  translateIn(language, hostTextKey(key), KEEP_PLACEHOLDERS);

/** Every host text in one language, by the host's key. */
export function hostTexts(language: Language): Record<HostTextKey, string> {
  return Object.fromEntries(HOST_TEXT_KEYS.map((key) => [key, rawText(language, key)])) as Record<HostTextKey, string>;
}

/** Hands the host its texts in `language`; a failure is logged and the host keeps what it has. */
export async function sendHostTexts(language: Language = currentLocale()): Promise<void> {
  if (!isDesktopHost()) return;
  try {
    // At start the language's texts may still be on their way (the page loads them before its
    // first paint, after this module has run): hand over words, never keys.
    await loadLanguage(language);
    await invokeHost('set_host_texts', { language, texts: hostTexts(language) });
  } catch (reason) {
    console.warn('[app] handing the host its texts failed', reason);
  }
}

/** The text of a key as it stands in one language with its one `{placeholder}` read back, if `message` is it. */
function readBack(message: string, text: string): TranslationParams | null {
  const open = text.indexOf('{');
  const close = text.indexOf('}', open);
  if (open < 0 || close < 0) return message === text ? {} : null;
  const before = text.slice(0, open);
  const after = text.slice(close + 1);
  if (message.length < before.length + after.length || !message.startsWith(before) || !message.endsWith(after))
    return null;
  return { [text.slice(open + 1, close)]: message.slice(before.length, message.length - after.length) };
}

/**
 * Which of `keys` a message of the host is, in either language (the host words its messages in
 * the texts it was handed, or in its Turkish working texts before that), with its parameters.
 */
export function matchHostText(
  message: unknown,
  keys: readonly HostTextKey[],
): { key: HostTextKey; params: TranslationParams } | null {
  if (typeof message !== 'string') return null;
  for (const key of keys) {
    for (const language of LANGUAGES) {
      const params = readBack(message, rawText(language, key));
      if (params) return { key, params };
    }
  }
  return null;
}

let running: (() => void) | null = null;

/**
 * Sends the texts now and again whenever the interface language changes (the preference, or the
 * system language it follows). Once per page; returns the stop (for tests).
 */
export function startHostTexts(): () => void {
  if (running) return running;
  if (!isDesktopHost()) return () => {};
  let sent = currentLocale();
  void sendHostTexts(sent);
  const resend = () => {
    const language = currentLocale();
    if (language === sent) return;
    sent = language;
    void sendHostTexts(language);
  };
  const unsubscribe = usePreferencesStore.subscribe((state, previous) => {
    if (state.localePreference !== previous.localePreference) resend();
  });
  window.addEventListener('languagechange', resend);
  const stop = () => {
    unsubscribe();
    window.removeEventListener('languagechange', resend);
    running = null;
  };
  running = stop;
  return stop;
}
