import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { translateIn, type TranslationParams } from '../../i18n';
import { useAuthStore } from '../../stores/authStore';
import { useConnectionStore, type ConnectionStatus } from '../../stores/connectionStore';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { useProfileStore } from '../../stores/profileStore';
import { latencySignal, UserPanel } from './UserPanel';

const t = (key: string, params?: TranslationParams) => translateIn('en', key, params);

beforeEach(() => {
  usePreferencesStore.getState().setLocalePreference('en');
  useAuthStore.setState({
    user: { id: 'u1', username: 'ada', displayName: '', email: 'a@example.test', avatarUrl: null, bannerUrl: null, aboutMe: null, pronouns: null, status: 'dnd', isPlatformAdmin: false, allowDirectMessagesFromNonFriends: true },
    isAuthenticated: true,
  });
});

afterEach(() => {
  cleanup();
  useConnectionStore.getState().reset();
  useProfileStore.getState().closeProfile();
});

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
    expect(screen.getByText('Do not disturb')).toBeTruthy();
    // Without a settings window the settings entries are not offered.
    expect(screen.queryByRole('button', { name: 'Settings' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Open profile' }));
    expect(useProfileStore.getState().profile).toEqual({ userId: 'u1', serverId: null });
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(logout).toHaveBeenCalledTimes(1);
  });

  it('offers the settings entries when the workspace hands in the settings window', () => {
    const open = vi.fn();
    render(<UserPanel onOpenUserSettings={open} />);
    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    fireEvent.click(screen.getByRole('button', { name: 'Profile' }));
    expect(open.mock.calls).toEqual([['audio'], ['profile']]);
  });
});
