import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { presenceApi } from '../../api';
import type { PresenceState } from '../../api/types';
import { translateIn, type TranslationParams } from '../../i18n';
import { useAuthStore } from '../../stores/authStore';
import { useConnectionStore, type ConnectionStatus } from '../../stores/connectionStore';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { usePresenceStore } from '../../stores/presenceStore';
import { useProfileStore } from '../../stores/profileStore';
import { deferred } from '../../session/testFetch';
import { userRecord } from '../../test/records';
import { useShellPanels } from '../shell/shellPanels';
import { latencySignal, UserPanel } from './UserPanel';
import { clearToasts, toastTexts } from '../../test/storeHelpers';
import { loadRealEmojiCatalog } from '../../test/emojiCatalog';
import { useEmojiStore } from '../../stores/emojiStore';

const t = (key: string, params?: TranslationParams) => translateIn('en', key, params);

beforeEach(() => {
  usePreferencesStore.getState().setLocalePreference('en');
  useAuthStore.setState({
    user: userRecord('u1', { username: 'ada', displayName: '', email: 'a@example.test', status: 'dnd' }),
    isAuthenticated: true,
  });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  useConnectionStore.getState().reset();
  useProfileStore.getState().closeProfile();
  usePresenceStore.getState().reset();
  useShellPanels.getState().closeUserSettings();
  clearToasts();
});

function presenceState(fields: Partial<PresenceState> = {}): PresenceState {
  return {
    manualStatus: null,
    customStatusText: null,
    customStatusEmoji: null,
    customStatusExpiresAt: null,
    autoIdleMinutes: 10,
    ...fields,
  };
}

const presenceButton = () => document.querySelector<HTMLButtonElement>('.presence-button')!;

describe('hub latency badge', () => {
  const cases: [ConnectionStatus, number | null, number, boolean, string][] = [
    ['disconnected', 40, 0, true, 'Ping • no connection'],
    ['error', null, 0, true, 'Ping • no connection'],
    ['connecting', 40, 0, false, 'Ping • connecting'],
    ['connected', null, 3, false, 'Ping'],
    ['connected', 80, 4, false, 'Ping • 80 ms'],
    ['connected', 81, 3, false, 'Ping • 81 ms'],
    ['connected', 140, 3, false, 'Ping • 140 ms'],
    ['connected', 220, 2, false, 'Ping • 220 ms'],
    ['connected', 221, 1, false, 'Ping • 221 ms'],
  ];
  it.each(cases)('%s at %s ms: %i bars', (status, latency, bars, offline, tooltip) => {
    expect(latencySignal(status, latency, t)).toEqual({ bars, offline, tooltip });
  });
});

describe('user panel', () => {
  it('shows the username when there is no display name, opens the own profile and signs out', () => {
    const logout = vi.fn(async () => {});
    useAuthStore.setState({ logout });
    useConnectionStore.setState({ status: 'connected', latencyMs: 150 });
    render(<UserPanel />);
    expect(screen.getByText('ada')).toBeTruthy();
    expect(screen.getByText('@ada')).toBeTruthy();
    expect(screen.getByRole('img', { name: 'Ping • 150 ms' }).querySelectorAll('.is-lit')).toHaveLength(2);
    fireEvent.click(screen.getByRole('button', { name: 'Open profile' }));
    expect(useProfileStore.getState().profile).toEqual({ userId: 'u1', serverId: null });
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(logout).toHaveBeenCalledTimes(1);
  });

  it('opens user settings on the audio tab from Settings and on the profile tab from Profile and the name', () => {
    render(<UserPanel />);
    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    expect(useShellPanels.getState().userSettings).toEqual({ tab: 'audio' });
    fireEvent.click(screen.getByRole('button', { name: 'Profile' }));
    expect(useShellPanels.getState().userSettings).toEqual({ tab: 'profile' });
    useShellPanels.getState().closeUserSettings();
    fireEvent.click(screen.getByText('@ada'));
    expect(useShellPanels.getState().userSettings).toEqual({ tab: 'profile' });
  });

  it('draws the status dot and label from the own shown presence, and the custom status instead of the label', () => {
    useConnectionStore.setState({ status: 'connected' });
    usePresenceStore.setState({ preference: 'invisible' });
    render(<UserPanel />);
    // The session record says dnd; the user's own choice and the hub decide what they see.
    expect(screen.getByRole('img', { name: 'Invisible' })).toBeTruthy();
    expect(presenceButton().textContent).toContain('Invisible');
    act(() => usePresenceStore.setState({ preference: null, isIdle: true }));
    expect(screen.getByRole('img', { name: 'Away' })).toBeTruthy();
    act(() => useConnectionStore.setState({ status: 'error' }));
    expect(screen.getByRole('img', { name: 'Offline' })).toBeTruthy();
    expect(presenceButton().textContent).toContain('Offline');
    act(() => usePresenceStore.setState({ customStatusText: 'Deep work', customStatusEmoji: '🎧' }));
    expect(presenceButton().textContent).toContain('🎧 Deep work');
    expect(presenceButton().textContent).not.toContain('Offline');
  });
});

describe('presence menu', () => {
  beforeEach(() => {
    useConnectionStore.setState({ status: 'connected' });
  });

  it('offers automatic and the four statuses with descriptions, then the custom status', () => {
    usePresenceStore.setState({ preference: 'dnd' });
    render(<UserPanel />);
    fireEvent.click(presenceButton());
    const menu = screen.getByRole('menu', { name: 'Change status' });
    const items = Array.from(menu.querySelectorAll('[role^="menuitem"]'));
    expect(items.map((item) => item.textContent)).toEqual([
      'AutomaticFollows your connection and inactivity',
      'Online',
      'Away',
      'Do not disturb',
      'InvisibleNobody can see you online',
      '✎Set a custom status',
    ]);
    expect(items.map((item) => item.getAttribute('aria-checked'))).toEqual([
      'false',
      'false',
      'false',
      'true',
      'false',
      null,
    ]);
    // A second press on the button closes it.
    fireEvent.click(presenceButton());
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('shows "Saving..." while a choice is saved, then the chosen status', async () => {
    const answer = deferred<PresenceState>();
    const setStatus = vi.spyOn(presenceApi, 'setStatus').mockReturnValue(answer.promise);
    render(<UserPanel />);
    fireEvent.click(presenceButton());
    fireEvent.click(screen.getByRole('menuitemradio', { name: 'Do not disturb' }));
    expect(setStatus).toHaveBeenCalledWith('dnd');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(presenceButton().textContent).toContain('Saving...');
    expect(screen.getByRole('img', { name: 'Do not disturb' })).toBeTruthy();
    // Choices wait while one is saved.
    fireEvent.click(presenceButton());
    expect(screen.getByRole('menuitemradio', { name: 'Online' }).hasAttribute('disabled')).toBe(true);
    fireEvent.keyDown(screen.getByRole('menu'), { key: 'Escape' });
    await act(async () => answer.resolve(presenceState({ manualStatus: 'dnd' })));
    expect(presenceButton().textContent).toContain('Do not disturb');
    expect(usePresenceStore.getState().preference).toBe('dnd');
  });

  it('puts the previous status back with a toast when the service refuses', async () => {
    usePresenceStore.setState({ preference: 'idle' });
    vi.spyOn(presenceApi, 'setStatus').mockRejectedValue(new Error('offline'));
    render(<UserPanel />);
    fireEvent.click(presenceButton());
    await act(async () => fireEvent.click(screen.getByRole('menuitemradio', { name: /Automatic/ })));
    expect(usePresenceStore.getState().preference).toBe('idle');
    expect(presenceButton().textContent).toContain('Away');
    expect(toastTexts()).toEqual(['Status could not be updated.']);
  });
});

describe('custom status dialog', () => {
  const openEditor = () => {
    render(<UserPanel />);
    fireEvent.click(presenceButton());
    fireEvent.click(screen.getByRole('menuitem', { name: /custom status/ }));
    return screen.getByRole('dialog', { name: 'Custom status' });
  };

  beforeEach(() => {
    useConnectionStore.setState({ status: 'connected' });
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 11, 16, 14, 5, 0, 0));
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('the emoji picker beside the field fills it in the chosen skin tone, and Escape closes only the picker', async () => {
    loadRealEmojiCatalog();
    useEmojiStore.getState().setSkinTone(2);
    const dialog = openEditor();
    const opener = within(dialog).getByRole('button', { name: 'Choose an emoji' });
    fireEvent.click(opener);
    const picker = screen.getByRole('dialog', { name: 'Choose an emoji' });
    fireEvent.change(within(picker).getByRole('searchbox'), { target: { value: 'waving' } });
    fireEvent.click(within(picker).getByRole('button', { name: 'waving hand' }));
    expect(screen.queryByRole('dialog', { name: 'Choose an emoji' })).toBeNull();
    expect((within(dialog).getByLabelText('Emoji') as HTMLInputElement).value).toBe('👋🏼');
    // A click focuses the button in a browser.
    opener.focus();
    fireEvent.click(opener);
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: 'Choose an emoji' })).toBeNull();
    expect(screen.getByRole('dialog', { name: 'Custom status' })).toBeTruthy();
    expect(document.activeElement).toBe(opener);
    useEmojiStore.getState().setSkinTone(0);
  });

  it('saves trimmed fields with the chosen expiry and closes; the emoji field keeps one emoji and no words', async () => {
    const save = vi.spyOn(presenceApi, 'setCustomStatus').mockImplementation(async (status) =>
      presenceState({
        customStatusText: status.text,
        customStatusEmoji: status.emoji,
        customStatusExpiresAt: status.expiresAt,
      }),
    );
    const dialog = openEditor();
    const chips = within(dialog).getAllByRole('radio');
    expect(chips.map((chip) => [chip.textContent, chip.getAttribute('aria-checked')])).toEqual([
      ["Don't clear", 'true'],
      ['30 minutes', 'false'],
      ['1 hour', 'false'],
      ['4 hours', 'false'],
      ['Today', 'false'],
    ]);
    const emojiField = within(dialog).getByLabelText('Emoji') as HTMLInputElement;
    fireEvent.change(emojiField, { target: { value: 'happy' } });
    expect(emojiField.value).toBe('');
    fireEvent.change(emojiField, { target: { value: '🎧🎧🎧' } });
    expect(emojiField.value).toBe('🎧');
    fireEvent.change(emojiField, { target: { value: '🎧🇹🇷' } });
    expect(emojiField.value).toBe('🇹🇷');
    fireEvent.change(emojiField, { target: { value: ' 🎧 ok' } });
    fireEvent.change(within(dialog).getByLabelText('Status'), { target: { value: '  Deep work  ' } });
    fireEvent.click(within(dialog).getByRole('radio', { name: 'Today' }));
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Save' })));
    expect(save).toHaveBeenCalledWith({
      text: 'Deep work',
      emoji: '🎧',
      expiresAt: new Date(2026, 11, 16, 23, 59, 59, 999).toISOString(),
    });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(presenceButton().textContent).toContain('🎧 Deep work');
  });

  it('cannot be closed while saving, and stays open with what was typed when saving fails', async () => {
    const answer = deferred<PresenceState>();
    vi.spyOn(presenceApi, 'setCustomStatus').mockReturnValue(answer.promise);
    const dialog = openEditor();
    fireEvent.change(within(dialog).getByLabelText('Status'), { target: { value: 'Lunch' } });
    fireEvent.click(within(dialog).getByRole('radio', { name: '30 minutes' }));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save' }));
    expect(within(dialog).getByRole('button', { name: 'Saving...' })).toBeTruthy();
    expect(within(dialog).getByRole('button', { name: 'Cancel' }).hasAttribute('disabled')).toBe(true);
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(screen.getByRole('dialog')).toBeTruthy();
    await act(async () => answer.reject(new Error('refused')));
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect((within(dialog).getByLabelText('Status') as HTMLInputElement).value).toBe('Lunch');
    expect(toastTexts()).toEqual(['The custom status could not be saved.']);
    expect(usePresenceStore.getState().customStatusText).toBeNull();
  });

  it('keeps the expiry of a status that clears itself later unless another choice is picked', async () => {
    const until = new Date(2026, 11, 16, 18, 0, 0, 0).toISOString();
    usePresenceStore.setState({
      customStatusText: 'In a meeting',
      customStatusEmoji: null,
      customStatusExpiresAt: until,
    });
    const save = vi.spyOn(presenceApi, 'setCustomStatus').mockImplementation(async (status) =>
      presenceState({
        customStatusText: status.text,
        customStatusEmoji: status.emoji,
        customStatusExpiresAt: status.expiresAt,
      }),
    );
    const dialog = openEditor();
    const kept = within(dialog).getAllByRole('radio')[0];
    expect(kept.textContent).toMatch(/^Until /);
    expect(kept.getAttribute('aria-checked')).toBe('true');
    fireEvent.change(within(dialog).getByLabelText('Status'), { target: { value: 'In a long meeting' } });
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Save' })));
    expect(save).toHaveBeenCalledWith({ text: 'In a long meeting', emoji: null, expiresAt: until });
  });

  it('clears the custom status when saved blank, and offers clearing when one is set', async () => {
    usePresenceStore.setState({ customStatusText: 'Reading', customStatusEmoji: null });
    const clear = vi.spyOn(presenceApi, 'clearCustomStatus').mockResolvedValue(presenceState());
    const save = vi.spyOn(presenceApi, 'setCustomStatus');
    let dialog = openEditor();
    expect((within(dialog).getByLabelText('Status') as HTMLInputElement).value).toBe('Reading');
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Clear custom status' })));
    expect(clear).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog')).toBeNull();
    cleanup();

    dialog = openEditor();
    expect(within(dialog).queryByRole('button', { name: 'Clear custom status' })).toBeNull();
    fireEvent.change(within(dialog).getByLabelText('Status'), { target: { value: '   ' } });
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Save' })));
    expect(clear).toHaveBeenCalledTimes(2);
    expect(save).not.toHaveBeenCalled();
  });
});
