import { describe, expect, it, beforeEach } from 'vitest';
import { t, translateIn } from './index';
import { usePreferencesStore } from '../stores/preferencesStore';

describe('translation', () => {
  beforeEach(() => usePreferencesStore.getState().setLocalePreference('system'));

  it('fills placeholders in both languages', () => {
    expect(translateIn('en', 'errors.api.messages.rate_limited', { retryAfterSeconds: 7 })).toBe(
      'You are sending messages too fast. Try again in 7 seconds.',
    );
    expect(translateIn('tr', 'errors.api.messages.rate_limited', { retryAfterSeconds: 7 })).toBe(
      'Çok hızlı mesaj gönderiyorsun. 7 saniye sonra tekrar dene.',
    );
  });

  it('follows the language preference and shows unknown keys as themselves', () => {
    usePreferencesStore.getState().setLocalePreference('en');
    expect(t('errors.common.unexpected')).toBe('An unexpected error occurred.');
    usePreferencesStore.getState().setLocalePreference('tr');
    expect(t('errors.common.unexpected')).toBe('Beklenmeyen bir hata oluştu.');
    expect(t('no.such.key')).toBe('no.such.key');
  });
});
