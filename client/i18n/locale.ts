// The interface language now: the stored preference, with "system" following the system language.
import { effectiveLanguage, type Language } from '../stores/preferencesStore';

export function currentLocale(): Language {
  return effectiveLanguage();
}
