import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { installFetch, json } from '../../session/testFetch';
import { reloadStoredSession } from '../../session/tokenStorage';
import { createAuthStore, normalizeUser, useAuthStore } from '../../stores/authStore';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { createLoginForm } from './loginForm';
import { LoginView } from './LoginView';
import { HandoffPrompt } from '../shell/HandoffPrompt';

const TERMS = {
  slug: 'terms',
  version: '3',
  title: 'Terms of Service',
  summary: 'The rules.',
  eyebrow: 'Legal',
  updatedAt: '2026-01-05',
  requiredForRegistration: true,
  sections: [{ title: 'Using the service', paragraphs: ['Be kind.'], bullets: ['No spam'] }],
};

beforeEach(() => {
  reloadStoredSession();
  usePreferencesStore.getState().setLocalePreference('en');
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('the sign-in page', () => {
  it('register mode: lower-cases the username, stops a bad name in the form, and lists and opens the agreements', async () => {
    const { requests } = installFetch((request) =>
      request.path === '/legal/catalog' ? json({ documents: [TERMS] }) : json({}, 500),
    );
    const form = createLoginForm(createAuthStore());
    render(<LoginView form={form} />);
    fireEvent.click(screen.getByRole('button', { name: 'Register' }));
    const terms = await screen.findByRole('checkbox', { name: /Terms of Service/ });

    const username = screen.getByLabelText('Username') as HTMLInputElement;
    fireEvent.change(username, { target: { value: 'Alex..Smith' } });
    expect(username.value).toBe('alex..smith');
    expect(username.title).toBe('Use lowercase English letters, numbers, and .-_ only.');
    fireEvent.change(screen.getByLabelText('Email'), { target: { value: 'alex@example.com' } });
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'password1' } });
    fireEvent.click(terms);
    expect((terms as HTMLInputElement).checked).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Create account' }));
    expect(await screen.findByRole('alert')).toHaveProperty(
      'textContent',
      'Use lowercase English letters, numbers, and .-_ only.',
    );
    expect(requests.map((request) => request.path)).toEqual(['/legal/catalog']);

    fireEvent.click(screen.getByRole('button', { name: 'Open text' }));
    const reader = await screen.findByRole('dialog');
    expect(reader.textContent).toContain('Be kind.');
    expect(reader.textContent).toContain('Version: 3');
    fireEvent.mouseDown(reader.parentElement!);
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });
});

describe('the hand-off confirmation', () => {
  it('asks before a hand-off replaces the signed-in account, and keeps it when told to', async () => {
    useAuthStore.setState({
      user: normalizeUser({ id: 'u1', username: 'ada', displayName: 'Ada' }),
      isAuthenticated: true,
      pendingHandoff: null,
    });
    render(<HandoffPrompt />);
    expect(screen.queryByRole('alertdialog')).toBeNull();

    act(() => useAuthStore.setState({ pendingHandoff: { code: 'h1', invite: null } }));
    const prompt = await screen.findByRole('alertdialog');
    expect(prompt.textContent).toContain('(Ada)');
    fireEvent.click(screen.getByRole('button', { name: 'Keep current account' }));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(useAuthStore.getState()).toMatchObject({ pendingHandoff: null, isAuthenticated: true });
    useAuthStore.setState({ user: null, isAuthenticated: false });
  });
});
