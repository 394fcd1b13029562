import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, installFetch, json, makeToken, sessionAnswer } from '../../session/testFetch';
import { reloadStoredSession } from '../../session/tokenStorage';
import { createAuthStore } from '../../stores/authStore';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { createLoginForm, isValidEmail, isValidUsername, validateLoginForm, type LoginValues } from './loginForm';

beforeEach(() => {
  reloadStoredSession();
  usePreferencesStore.getState().setLocalePreference('en');
});

afterEach(() => {
  vi.unstubAllGlobals();
});

const TERMS = {
  slug: 'terms',
  version: '2',
  title: 'Terms',
  summary: 'Rules',
  eyebrow: 'Legal',
  updatedAt: '2026-01-01',
  requiredForRegistration: true,
  sections: [],
};
const PRIVACY = { ...TERMS, slug: 'privacy', title: 'Privacy', version: '7' };
const OPTIONAL = { ...TERMS, slug: 'guidelines', requiredForRegistration: false };

describe('the username rule', () => {
  // The rule as written: letters and digits with single separators between them.
  const WRITTEN_RULE = /^[a-z0-9]+([._-]?[a-z0-9]+)*$/;

  it('accepts exactly the names the written rule accepts (every name of up to 5 characters over a small alphabet)', () => {
    const alphabet = ['a', '7', '.', '_', '-', 'A', ' ', 'ş'];
    let names = [''];
    let compared = 0;
    for (let length = 1; length <= 5; length += 1) {
      names = names.flatMap((name) => alphabet.map((char) => name + char));
      for (const name of names) {
        compared += 1;
        if (isValidUsername(name) !== WRITTEN_RULE.test(name)) throw new Error(`disagree on ${JSON.stringify(name)}`);
      }
    }
    expect(compared).toBeGreaterThan(37000);
  });

  it('answers a 50 000-character name that ends in an illegal character (no catastrophic backtracking)', () => {
    expect(isValidUsername('a'.repeat(50_000) + '!')).toBe(false);
    expect(isValidUsername('ab.'.repeat(16_000) + 'x')).toBe(true);
    expect(isValidUsername('ab.'.repeat(16_000))).toBe(false);
  });
});

describe('the form rules', () => {
  const base: LoginValues = {
    username: 'alex.smith',
    displayName: '',
    email: 'alex@example.com',
    identifier: '',
    password: 'password1',
  };

  it.each([
    ['register', {}, null],
    ['register', { username: '' }, 'username'],
    ['register', { username: 'al' }, 'username'],
    ['register', { username: 'a'.repeat(33) }, 'username'],
    ['register', { username: 'alex..smith' }, 'username'],
    ['register', { username: '.alex' }, 'username'],
    ['register', { username: 'alex_' }, 'username'],
    ['register', { username: 'a-b_c.d' }, null],
    ['register', { displayName: 'x'.repeat(65) }, 'displayName'],
    ['register', { displayName: 'x'.repeat(64) }, null],
    ['register', { email: '' }, 'email'],
    ['register', { email: 'alex@example' }, 'email'],
    ['register', { email: 'alex example@x.com' }, 'email'],
    ['register', { password: 'short12' }, 'password'],
    ['login', { identifier: '   ' }, 'identifier'],
    ['login', { identifier: 'alex' }, null],
    ['login', { identifier: 'alex', password: '' }, 'password'],
    ['login', { identifier: 'alex', username: '!!' }, null],
  ] as const)('%s with %j: %s', (mode, change, field) => {
    expect(validateLoginForm(mode, { ...base, ...change })?.field ?? null).toBe(field);
  });

  it.each([
    ['a@b.co', true],
    ['a.b+tag@sub.example.org', true],
    ['@example.com', false],
    ['a@@example.com', false],
    ['a@.example.com', false],
    ['a@example.', false],
    ['a@exa..mple.com', false],
  ])('e-mail %s is %s', (address, valid) => {
    expect(isValidEmail(address)).toBe(valid);
  });
});

describe('the form', () => {
  it('lower-cases the username as it is typed and carries the e-mail into an empty identifier', () => {
    const form = createLoginForm(createAuthStore());
    form.getState().switchMode();
    form.getState().setField('username', 'Alex.Smith');
    form.getState().setField('email', 'alex@example.com');
    expect(form.getState().username).toBe('alex.smith');
    form.getState().switchMode();
    expect(form.getState().mode).toBe('login');
    expect(form.getState().identifier).toBe('alex@example.com');
  });

  it('a refused submit keeps the values and shows the service text; a correct one signs in', async () => {
    const { requests } = installFetch((request) =>
      (request.body as { password: string }).password === 'right-password'
        ? json(sessionAnswer(makeToken(3600)))
        : json({ code: 'auth.invalid_credentials', message: 'x' }, 401),
    );
    const auth = createAuthStore();
    const form = createLoginForm(auth);
    form.getState().setField('identifier', 'ada');
    form.getState().setField('password', 'wrong-password');
    await form.getState().submit();
    expect(form.getState().formError).toBe('The username or password is incorrect.');
    expect(form.getState().identifier).toBe('ada');
    expect(form.getState().submitting).toBe(false);

    form.getState().setField('password', 'right-password');
    await form.getState().submit();
    expect(form.getState().formError).toBeNull();
    expect(auth.getState().isAuthenticated).toBe(true);
    expect(requests.map((r) => r.body)).toEqual([
      { identifier: 'ada', password: 'wrong-password' },
      { identifier: 'ada', password: 'right-password' },
    ]);
  });

  it('one submit at a time', async () => {
    const answer = deferred<Response>();
    const { requests } = installFetch(() => answer.promise);
    const form = createLoginForm(createAuthStore());
    form.getState().setField('identifier', 'ada');
    form.getState().setField('password', 'password1');
    const first = form.getState().submit();
    await form.getState().submit();
    expect(form.getState().submitting).toBe(true);
    answer.resolve(json(sessionAnswer(makeToken(3600))));
    await first;
    expect(requests).toHaveLength(1);
  });

  it('registration needs every required agreement at its current version and sends them in catalogue order', async () => {
    const { requests } = installFetch((request) =>
      request.path === '/legal/catalog'
        ? json({ documents: [TERMS, OPTIONAL, PRIVACY] })
        : json(sessionAnswer(makeToken(3600)), 201),
    );
    const form = createLoginForm(createAuthStore());
    form.getState().switchMode();
    form.getState().setField('username', 'alex');
    form.getState().setField('displayName', '  ');
    form.getState().setField('email', 'alex@example.com');
    form.getState().setField('password', 'password1');

    await form.getState().submit();
    expect(form.getState().formError).toBe('Please try again while the agreements are loading.');

    await form.getState().loadLegal();
    form.getState().setAccepted('terms', true);
    form.setState({ acceptedVersions: { ...form.getState().acceptedVersions, privacy: '6' } });
    await form.getState().submit();
    expect(form.getState().formError).toBe('You must accept every current agreement to complete registration.');
    expect(requests.filter((r) => r.path === '/auth/register')).toHaveLength(0);

    form.getState().setAccepted('privacy', true);
    await form.getState().submit();
    const sent = requests.filter((r) => r.path === '/auth/register');
    expect(sent).toHaveLength(1);
    expect(sent[0].body).toEqual({
      username: 'alex',
      email: 'alex@example.com',
      password: 'password1',
      acceptedLegalDocuments: [
        { slug: 'terms', version: '2' },
        { slug: 'privacy', version: '7' },
      ],
    });
  });

  it('switching mode forgets accepted versions and drops a catalogue answer that arrives after leaving register mode', async () => {
    const catalogue = deferred<Response>();
    installFetch(() => catalogue.promise);
    const form = createLoginForm(createAuthStore());
    form.getState().switchMode();
    const loading = form.getState().loadLegal();
    expect(form.getState().legalLoading).toBe(true);
    form.getState().switchMode();
    catalogue.resolve(json({ documents: [TERMS] }));
    await loading;
    expect(form.getState().legalDocuments).toEqual([]);
    expect(form.getState().legalLoading).toBe(false);
  });

  it('a catalogue that cannot be loaded shows the legal error', async () => {
    installFetch(() => json({ message: 'down' }, 503));
    const form = createLoginForm(createAuthStore());
    form.getState().switchMode();
    await form.getState().loadLegal();
    expect(form.getState().legalError).toBe('Agreements could not be loaded.');
    expect(form.getState().legalLoading).toBe(false);
  });
});
