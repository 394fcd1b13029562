// The words for who is typing: one name, two names, or how many people.
import type { TranslationApi } from '../../i18n';

export function typingText(names: readonly string[], t: TranslationApi['t']): string {
  if (names.length === 0) return '';
  if (names.length === 1) return t('typing.one', { name: names[0] });
  if (names.length === 2) return t('typing.two', { first: names[0], second: names[1] });
  return t('typing.many', { count: names.length });
}
