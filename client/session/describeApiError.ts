// Turns a failed request into the sentence shown to the user, in the interface language.
import { hasTranslation, t, type TranslationParams } from '../i18n';
import { isApiError } from './http';

export const DEFAULT_ERROR_KEY = 'errors.common.unexpected';
export const NETWORK_ERROR_KEY = 'errors.common.network';

function placeholderValues(metadata: Record<string, unknown> | undefined): TranslationParams {
  const params: TranslationParams = {};
  if (!metadata) return params;
  for (const [name, value] of Object.entries(metadata)) {
    if (typeof value === 'number') params[name] = value;
    else if (typeof value === 'string') params[name] = value;
    else if (value === null || value === undefined) params[name] = String(value);
    else {
      try {
        params[name] = typeof value === 'object' ? JSON.stringify(value) : String(value);
      } catch {
        params[name] = String(value);
      }
    }
  }
  return params;
}

/**
 * The text for a failure: the service's coded message when the dictionary knows the code; the
 * network text when no answer came; otherwise the caller's fallback key (which names the action).
 */
export function describeApiError(
  error: unknown,
  fallbackKey: string = DEFAULT_ERROR_KEY,
  params?: TranslationParams,
): string {
  if (isApiError(error)) {
    const code = error.code;
    if (code) {
      const key = `errors.api.${code}`;
      if (hasTranslation(key)) return t(key, placeholderValues(error.body?.metadata));
    }
    if (error.kind === 'network') return t(NETWORK_ERROR_KEY);
  }
  return t(fallbackKey, params);
}
