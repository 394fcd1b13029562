import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, renderHook } from '@testing-library/react';
import { currentLocale, hasTranslation, t, translateIn, useTranslation } from './index';
import { usePreferencesStore } from '../stores/preferencesStore';

afterEach(() => usePreferencesStore.getState().setLocalePreference('system'));

describe('lookup and parameters', () => {
  it.each([
    [
      'errors.api.messages.rate_limited',
      { retryAfterSeconds: 7 },
      'You are sending messages too fast. Try again in 7 seconds.',
      'Çok hızlı mesaj gönderiyorsun. 7 saniye sonra tekrar dene.',
    ],
    ['typing.two', { first: 'Ada', second: 'Can' }, 'Ada and Can are typing...', 'Ada ve Can yazıyor...'],
    [
      'app.page.serverInviteSent',
      { server: 'Kuzey', member: 'Ece' },
      'Kuzey invite was sent to Ece',
      'Kuzey daveti Ece kişisine gönderildi',
    ],
    ['chat.placeholder', {}, 'Send a message to #', '# kanalına mesaj gönder'],
    ['common.membersCount', { count: 1 }, '1 member', '1 üye'],
    ['common.membersCount', { count: 12 }, '12 members', '12 üye'],
  ])('%s with %j', (key, params, en, tr) => {
    expect(translateIn('en', key, params)).toBe(en);
    expect(translateIn('tr', key, params)).toBe(tr);
  });

  it.each([
    ['common.membersCount', '0 members', '0 üye'],
    ['typing.many', '0 people are typing...', '0 kişi yazıyor...'],
    ['notifications.center.unreadCount', '0 unread', '0 okunmamış'],
    ['serverSettings.invites.lifetimeDaysHours', '0d 0h left', '0 g 0 sa kaldı'],
    ['app.updater.metaProgress', '0% completed', '%0 tamamlandı'],
  ])('%s renders a missing number as 0', (key, en, tr) => {
    expect(translateIn('en', key)).toBe(en);
    expect(translateIn('tr', key)).toBe(tr);
  });

  it('renders every missing number as 0 in all counter templates', () => {
    const counters = [
      'common.membersCount',
      'common.peopleCount',
      'app.updater.metaProgress',
      'settings.audio.inputGain',
      'settings.audio.outputGain',
      'settings.audio.roomEffectsVolume',
      'notifications.center.unreadCount',
      'chat.search.resultsCount',
      'chat.pins.count',
      'chat.attachmentCount',
      'chat.replyAttachments',
      'typing.many',
      'chat.reaction.count',
      'social.groupPicker.selectedCount',
      'social.friendsSidebar.subtitle',
      'social.inbox.subtitle',
      'social.inbox.inVoiceCount',
      'serverSettings.bans.activeCount',
      'serverSettings.moderation.activeCount',
      'serverSettings.invites.lifetimeDaysHours',
      'serverSettings.invites.lifetimeHoursMinutes',
      'serverSettings.invites.lifetimeMinutes',
      'inviteModal.maxUses',
      'voice.view.participantsConnected',
      'voice.screenShareView.peopleChip',
      'social.requestsPanel.incomingCount',
      'social.requestsPanel.outgoingCount',
      'social.requestsPanel.sharedServerMembers',
      'social.conversationPanel.incomingCount',
      'social.conversationPanel.outgoingCount',
      'social.conversationPanel.sharedServerMembers',
      'social.friendsCenter.headerSubtitle',
      'social.conversationCenter.groupSubtitle',
    ];
    const withoutZero = counters.flatMap((key) =>
      (['en', 'tr'] as const)
        .map((language) => [language, translateIn(language, key)] as const)
        .filter(([, text]) => !/(^|\D)0(\D|$)/.test(text) || /\{/.test(text))
        .map(([language, text]) => `${language} ${key}: ${text}`),
    );
    expect(withoutZero).toEqual([]);
  });

  it('renders other missing parameters as empty text', () => {
    expect(translateIn('tr', 'channelSidebar.modal.slowmodeSeconds')).toBe(' sn');
    expect(translateIn('en', 'typing.one', { name: null })).toBe(' is typing...');
  });

  it('renders the special templates', () => {
    expect(translateIn('en', 'app.updater.installingTitle')).toBe('Updating Corvane');
    expect(translateIn('en', 'app.updater.installingTitle', { version: '0.2.0' })).toBe('Updating Corvane · v0.2.0');
    expect(translateIn('tr', 'app.updater.installingTitle', { version: '0.2.0' })).toBe(
      'Corvane güncelleniyor · v0.2.0',
    );
    expect(translateIn('en', 'notifications.headline.tag')).toBe('Someone mentioned you');
    expect(translateIn('tr', 'notifications.headline.reply', { actor: ' ' })).toBe('Birisi mesajına yanıt verdi');
    expect(translateIn('tr', 'notifications.headline.friendRequest', { actor: 'Deniz' })).toBe(
      'Deniz sana arkadaşlık isteği gönderdi',
    );
    expect(translateIn('en', 'serverSettings.invites.uses', { used: 3, max: 10 })).toBe('Uses: 3 / 10');
    expect(translateIn('en', 'serverSettings.invites.uses', { used: 3, max: 0 })).toBe('Uses: 3 / unlimited');
    expect(translateIn('tr', 'serverSettings.invites.uses', { used: 3 })).toBe('Kullanım: 3 / sınırsız');
  });

  it('shows a key found nowhere as the key itself', () => {
    expect(translateIn('en', 'chat.noSuchKey')).toBe('chat.noSuchKey');
    expect(hasTranslation('errors.api.messages.no_such_code', 'en')).toBe(false);
    expect(hasTranslation('errors.api.auth.email_taken', 'en')).toBe(true);
  });
});

describe('interface language', () => {
  it('follows the preference, and "system" follows the system language', () => {
    const language = vi.spyOn(navigator, 'language', 'get');
    language.mockReturnValue('en-GB');
    expect(currentLocale()).toBe('en');
    expect(t('errors.common.unexpected')).toBe('An unexpected error occurred.');
    language.mockReturnValue('de-DE');
    expect(currentLocale()).toBe('tr');
    expect(t('errors.common.unexpected')).toBe('Beklenmeyen bir hata oluştu.');
    usePreferencesStore.getState().setLocalePreference('en');
    expect(t('notifications.time.justNow')).toBe('Just now');
  });

  it('useTranslation redraws on a preference change and on a system language change', () => {
    const language = vi.spyOn(navigator, 'language', 'get');
    language.mockReturnValue('fr-FR');
    const { result } = renderHook(() => useTranslation());
    expect(result.current.locale).toBe('tr');
    expect(result.current.t('common.cancel')).toBe('İptal');
    act(() => result.current.setLocalePreference('en'));
    expect(result.current).toMatchObject({ locale: 'en', localePreference: 'en' });
    expect(result.current.t('common.cancel')).toBe('Cancel');
    act(() => result.current.setLocalePreference('system'));
    expect(result.current.locale).toBe('tr');
    language.mockReturnValue('en-US');
    act(() => {
      window.dispatchEvent(new Event('languagechange'));
    });
    expect(result.current.locale).toBe('en');
  });
});

describe('before sign-in', () => {
  it('shows the loaded language until the chosen one is in, never a key, and draws the views again then', async () => {
    vi.resetModules();
    const fresh = await import('./translate');
    const drawn = vi.fn();
    const stop = fresh.subscribeToDictionaries(drawn);
    expect(fresh.translateIn('en', 'login.field.password')).toBe('login.field.password');

    await fresh.loadLanguage('en');
    expect([fresh.translateIn('en', 'login.field.password'), fresh.translateIn('tr', 'login.field.password')]).toEqual([
      'Password',
      'Password',
    ]);
    // Only the families shown before sign-in.
    expect(fresh.hasTranslation('chat.placeholder', 'en')).toBe(false);

    await Promise.all([fresh.loadLanguage('tr'), fresh.loadLanguage('tr')]);
    expect([fresh.translateIn('en', 'login.field.password'), fresh.translateIn('tr', 'login.field.password')]).toEqual([
      'Password',
      'Şifre',
    ]);
    expect(drawn).toHaveBeenCalledTimes(2);

    // Every family in both languages replaces them, and a late share does not undo it.
    await fresh.loadAllDictionaries();
    await fresh.loadLanguage('en');
    expect(fresh.translateIn('tr', 'chat.placeholder', { channel: 'genel' })).toBe('#genel kanalına mesaj gönder');
    stop();
  });

  it('a chosen language whose texts are not in yet becomes the interface language once they are', async () => {
    vi.resetModules();
    const i18n = await import('./index');
    const preferences = await import('../stores/preferencesStore');
    const translate = await import('./translate');
    preferences.usePreferencesStore.getState().setLocalePreference('en');
    await translate.loadLanguage('en');
    const { result } = renderHook(() => i18n.useTranslation());
    expect(result.current.t('login.field.password')).toBe('Password');
    act(() => result.current.setLocalePreference('tr'));
    expect(result.current.locale).toBe('en');
    await vi.waitFor(() => expect(result.current.t('login.field.password')).toBe('Şifre'));
    expect(result.current.locale).toBe('tr');
    preferences.usePreferencesStore.getState().setLocalePreference('system');
  });
});
