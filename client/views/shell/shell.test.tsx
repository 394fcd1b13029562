// The shell's rules that need no service: keys, context menu, invite codes, badges, the centre
// view choice, onboarding choices, the delete confirmation, the banner and the toast stack.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ChannelRecord, ConversationSummary } from '../../api/types';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { useConnectionStore } from '../../stores/connectionStore';
import { TOAST_LIFETIME_MS, toast } from '../../stores/toastStore';
import { centreViewFor, focusText } from './ChannelCentre';
import { ConnectionBanner } from './ConnectionBanner';
import { extractInviteCode } from './CreateJoinDialog';
import {
  allowsNativeContextMenu,
  installSignedInShortcuts,
  isSuppressedKey,
  shortcutFor,
  useShellOverlays,
} from './globalKeys';
import { toggleOption, type OnboardingQuestion } from './OnboardingDialog';
import { fittedConversationSelection } from './shellData';
import { namesServer } from './ServerExitDialog';
import { isServerRecord } from './navigation';
import { homeBadgeCount } from './ServerRail';
import { ShortcutsDialog } from './ShortcutsDialog';
import { ToastStack } from './ToastStack';
import { clearToasts } from '../../test/storeHelpers';

const hub = vi.hoisted(() => ({ restartSignalR: vi.fn(async () => {}) }));
vi.mock('../../realtime/chatHub', async (importOriginal) => ({ ...(await importOriginal<object>()), ...hub }));

usePreferencesStore.getState().setLocalePreference('en');

afterEach(() => {
  cleanup();
  useConnectionStore.getState().reset();
  clearToasts();
  vi.useRealTimers();
});

const key = (init: Partial<KeyboardEventInit> & { key: string }) => new KeyboardEvent('keydown', { code: '', ...init });

describe('window keys', () => {
  it.each([
    ['F5', key({ key: 'F5' }), true],
    ['F12', key({ key: 'F12' }), true],
    ['Ctrl+R', key({ key: 'r', code: 'KeyR', ctrlKey: true }), true],
    ['Cmd+R', key({ key: 'r', code: 'KeyR', metaKey: true }), true],
    ['Ctrl+U', key({ key: 'u', code: 'KeyU', ctrlKey: true }), true],
    ['Ctrl+Shift+I', key({ key: 'I', code: 'KeyI', ctrlKey: true, shiftKey: true }), true],
    ['Ctrl+Shift+J', key({ key: 'J', code: 'KeyJ', ctrlKey: true, shiftKey: true }), true],
    ['Cmd+Option+I', key({ key: 'ˆ', code: 'KeyI', metaKey: true, altKey: true }), true],
    ['Ctrl+Shift+R is not a plain reload', key({ key: 'R', code: 'KeyR', ctrlKey: true, shiftKey: true }), false],
    ['plain r', key({ key: 'r', code: 'KeyR' }), false],
    ['Ctrl+C', key({ key: 'c', code: 'KeyC', ctrlKey: true }), false],
  ])('%s suppressed: %s', (_name, event, suppressed) => {
    expect(isSuppressedKey(event)).toBe(suppressed);
  });

  it.each([
    [key({ key: 'k', code: 'KeyK', ctrlKey: true }), 'quick-switcher'],
    [key({ key: 'k', code: 'KeyK', metaKey: true }), 'quick-switcher'],
    [key({ key: 'F', code: 'KeyF', ctrlKey: true, shiftKey: true }), 'search'],
    [key({ key: 'f', code: 'KeyF', ctrlKey: true }), null],
    [key({ key: 'k', code: 'KeyK' }), null],
    [key({ key: '/', code: 'Slash', ctrlKey: true }), 'shortcuts'],
    [key({ key: '/', code: 'Digit7', ctrlKey: true, shiftKey: true }), 'shortcuts'],
    [key({ key: '/', code: 'Slash' }), null],
  ])('shortcut %#', (event, action) => {
    expect(shortcutFor(event)).toBe(action);
  });

  it('toggles the overlays while signed in and closes them with Escape; nothing after sign-out', () => {
    const remove = installSignedInShortcuts();
    window.dispatchEvent(key({ key: 'k', code: 'KeyK', ctrlKey: true }));
    expect(useShellOverlays.getState()).toMatchObject({ quickSwitcherOpen: true, searchOpen: false });
    window.dispatchEvent(key({ key: 'F', code: 'KeyF', ctrlKey: true, shiftKey: true }));
    expect(useShellOverlays.getState()).toMatchObject({ quickSwitcherOpen: false, searchOpen: true });
    window.dispatchEvent(key({ key: 'Escape' }));
    expect(useShellOverlays.getState()).toMatchObject({ quickSwitcherOpen: false, searchOpen: false });
    remove();
    window.dispatchEvent(key({ key: 'k', code: 'KeyK', ctrlKey: true }));
    expect(useShellOverlays.getState().quickSwitcherOpen).toBe(false);
  });

  it('lets the native context menu open only on text fields and editable content', () => {
    document.body.innerHTML = `
      <input id="text" type="text"><input id="check" type="checkbox"><textarea id="area"></textarea>
      <div contenteditable="true"><span id="editable">x</span></div><button id="button">b</button><p id="para">p</p>`;
    const at = (id: string) => document.getElementById(id);
    expect(allowsNativeContextMenu(at('text'))).toBe(true);
    expect(allowsNativeContextMenu(at('area'))).toBe(true);
    expect(allowsNativeContextMenu(at('editable'))).toBe(true);
    expect(allowsNativeContextMenu(at('check'))).toBe(false);
    expect(allowsNativeContextMenu(at('button'))).toBe(false);
    expect(allowsNativeContextMenu(at('para'))).toBe(false);
    document.body.innerHTML = '';
  });
});

describe('small rules', () => {
  it.each([
    ['abc123', 'abc123'],
    ['  abc123  ', 'abc123'],
    ['corvane://invite/XyZ', 'XyZ'],
    ['https://corvane.app/tr/INVITE/Code9?ref=1', 'Code9'],
    ['https://corvane.app/en/invite/code#top', 'code'],
    ['https://corvane.app/en/invite/code/extra', 'code'],
    ['invite/', 'invite/'],
  ])('invite code in %j is %j', (text, code) => {
    expect(extractInviteCode(text)).toBe(code);
  });

  it('home badge adds the notification count and the positive counts of the given channels only', () => {
    expect(homeBadgeCount(0, {}, [])).toBe(0);
    expect(homeBadgeCount(3, { a: 2, b: 0, c: -1, d: 5, thread: 7 }, ['a', 'b', 'c', 'd', 'gone'])).toBe(10);
    expect(homeBadgeCount(-2, { a: 1 }, ['a'])).toBe(1);
  });

  it.each([
    ['delete', 'Corvane Lounge', 'Corvane Lounge', true],
    ['trailing space', 'Corvane Lounge ', 'Corvane Lounge', true],
    ['other case', 'corvane lounge', 'Corvane Lounge', false],
    ['empty', '   ', '', false],
  ])('server name confirmation: %s', (_name, typed, serverName, ok) => {
    expect(namesServer(typed, serverName)).toBe(ok);
  });

  const channel = (id: string, type: ChannelRecord['type'], topic: string | null = null) =>
    ({ id, type, topic, name: id }) as ChannelRecord;

  it.each([
    [
      'a watched share wins',
      { activeChannel: channel('v', 'voice'), activeTextChannel: channel('t', 'text'), watchingShare: true },
      'screen-share',
      'v',
    ],
    ['stage', { activeChannel: channel('s', 'stage'), activeTextChannel: null, watchingShare: false }, 'stage', 's'],
    [
      'voice',
      { activeChannel: channel('v', 'voice'), activeTextChannel: channel('t', 'text'), watchingShare: false },
      'voice',
      'v',
    ],
    ['forum', { activeChannel: channel('f', 'forum'), activeTextChannel: null, watchingShare: false }, 'forum', 'f'],
    [
      'announcement',
      { activeChannel: channel('a', 'announcement'), activeTextChannel: null, watchingShare: false },
      'channel',
      'a',
    ],
    [
      'text channel behind nothing',
      { activeChannel: null, activeTextChannel: channel('t', 'text'), watchingShare: false },
      'channel',
      't',
    ],
    ['nothing', { activeChannel: null, activeTextChannel: null, watchingShare: false }, 'waiting', null],
  ])('centre view: %s', (_name, input, view, id) => {
    const result = centreViewFor(input);
    expect(result.view).toBe(view);
    expect(result.channel?.id ?? null).toBe(id);
  });

  it('focus text is the first text-like topic, else the default', () => {
    expect(
      focusText(
        [channel('v', 'voice', 'voice topic'), channel('t', 'text', '  '), channel('a', 'announcement', 'News')],
        'default',
      ),
    ).toBe('News');
    expect(focusText([channel('f', 'forum', 'posts')], 'default')).toBe('default');
  });

  it('onboarding options: a second click deselects, single-select questions keep one', () => {
    const single: OnboardingQuestion = {
      id: 'q1',
      prompt: '',
      isMultiSelect: false,
      options: ['a', 'b'].map((id) => ({ id, label: id, emoji: null, description: null })),
    };
    const multi: OnboardingQuestion = {
      ...single,
      id: 'q2',
      isMultiSelect: true,
      options: ['c', 'd'].map((id) => ({ id, label: id, emoji: null, description: null })),
    };
    let selected = toggleOption([], single, 'a');
    selected = toggleOption(selected, multi, 'c');
    selected = toggleOption(selected, multi, 'd');
    expect(selected).toEqual(['a', 'c', 'd']);
    selected = toggleOption(selected, single, 'b');
    expect(selected).toEqual(['c', 'd', 'b']);
    expect(toggleOption(selected, multi, 'c')).toEqual(['d', 'b']);
  });
});

describe('ConnectionBanner', () => {
  it('stays hidden until the hub has connected once, and while connected', () => {
    render(<ConnectionBanner />);
    act(() => useConnectionStore.getState().setStatus('connecting'));
    expect(screen.queryByRole('status')).toBeNull();
    act(() => useConnectionStore.getState().setStatus('connected'));
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('says reconnecting while connecting and offers a reconnect once the connection is lost', async () => {
    render(<ConnectionBanner />);
    act(() => {
      useConnectionStore.getState().setStatus('connected');
      useConnectionStore.getState().setStatus('connecting');
    });
    expect(screen.getByText('Reconnecting')).toBeTruthy();
    expect(screen.getByText('sync')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Connecting...' })).toHaveProperty('disabled', true);

    act(() => useConnectionStore.getState().setStatus('disconnected'));
    expect(screen.getByText('Connection lost')).toBeTruthy();
    expect(screen.getByText('offline')).toBeTruthy();
    let finish!: () => void;
    hub.restartSignalR.mockImplementationOnce(() => new Promise<void>((resolve) => (finish = resolve)));
    fireEvent.click(screen.getByRole('button', { name: 'Reconnect' }));
    expect(hub.restartSignalR).toHaveBeenCalledTimes(1);
    const busy = screen.getByRole('button', { name: 'Connecting...' });
    expect(busy).toHaveProperty('disabled', true);
    fireEvent.click(busy);
    expect(hub.restartSignalR).toHaveBeenCalledTimes(1);
    await act(async () => finish());
    expect(screen.getByRole('button', { name: 'Reconnect' })).toHaveProperty('disabled', false);
  });
});

describe('ToastStack', () => {
  it('lists toasts oldest first with their icons; a click removes only that one; each leaves after its lifetime', () => {
    vi.useFakeTimers();
    render(<ToastStack />);
    act(() => {
      toast.success('saved');
      toast.error('failed');
      toast.info('note');
    });
    const cards = screen.getAllByRole('button');
    expect(cards.map((card) => card.textContent)).toEqual(['OKsaved', '!failed', 'inote']);
    expect(cards.map((card) => card.className)).toEqual([
      'toast-card is-success',
      'toast-card is-error',
      'toast-card is-info',
    ]);
    fireEvent.click(cards[1]);
    expect(screen.getAllByRole('button').map((card) => card.textContent)).toEqual(['OKsaved', 'inote']);
    act(() => vi.advanceTimersByTime(TOAST_LIFETIME_MS));
    expect(screen.queryAllByRole('button')).toEqual([]);
  });
});

describe('home conversation selection', () => {
  const conversation = (id: string, lastMessageAt: string | null, updatedAt: string): ConversationSummary => ({
    id,
    type: 'direct',
    name: null,
    members: [],
    lastMessage: null,
    lastMessageAt,
    updatedAt,
  });
  const list = [
    conversation('old', '2026-01-01T10:00:00Z', '2026-01-01T10:00:00Z'),
    conversation('new', null, '2026-03-01T10:00:00Z'),
    conversation('mid', '2026-02-01T10:00:00Z', '2026-01-01T00:00:00Z'),
  ];
  const none = { selectedConversationId: null, selectedFriendId: null, selectedDirectContact: null };
  const john = {
    userId: 'john',
    username: 'john',
    displayName: 'John',
    avatarUrl: null,
    status: 'online',
    isOwner: false,
  };
  const withJohn: ConversationSummary[] = [
    ...list,
    {
      ...conversation('group', '2026-03-02T10:00:00Z', '2026-03-02T10:00:00Z'),
      type: 'group' as const,
      members: [john],
    },
    { ...conversation('dm', '2026-03-03T10:00:00Z', '2026-03-03T10:00:00Z'), type: 'direct' as const, members: [john] },
  ];

  it.each([
    ['nothing selected takes the newest', list, none, 'new'],
    ['a vanished selection takes the newest', list, { ...none, selectedConversationId: 'gone' }, 'new'],
    ['a listed selection stays', list, { ...none, selectedConversationId: 'old' }, undefined],
    ['no conversations clear the selection', [], { ...none, selectedConversationId: 'old' }, null],
    ['no conversations and nothing selected change nothing', [], none, undefined],
    [
      'a draft with a conversation opens it',
      list,
      { ...none, selectedDirectContact: { userId: 'u9', directConversationId: 'mid' } },
      'mid',
    ],
    [
      'a draft without one stays a draft',
      list,
      { ...none, selectedDirectContact: { userId: 'u9', directConversationId: null } },
      undefined,
    ],
    [
      'a draft opens the direct conversation the other person started',
      withJohn,
      { ...none, selectedDirectContact: { userId: 'john', directConversationId: null } },
      'dm',
    ],
    [
      'a group with that person leaves the draft a draft',
      withJohn.filter((entry) => entry.id !== 'dm'),
      { ...none, selectedDirectContact: { userId: 'john', directConversationId: null } },
      undefined,
    ],
    ['a chosen friend stays', list, { ...none, selectedFriendId: 'u1' }, undefined],
  ])('%s', (_name, conversations: ConversationSummary[], selection, expected) => {
    expect(fittedConversationSelection(conversations, selection)).toBe(expected);
  });
});

describe('server records from the service', () => {
  it.each([
    [{ id: 's1', name: 'Lounge' }, true],
    [{ id: 's1', name: '' }, true],
    [{ id: '', name: 'Lounge' }, false],
    [{ documents: [] }, false],
    [null, false],
    ['s1', false],
  ])('%j is a server record: %s', (value, ok) => {
    expect(isServerRecord(value)).toBe(ok);
  });
});

describe('the shortcuts help', () => {
  afterEach(() => {
    usePreferencesStore.getState().setLocalePreference('en');
    usePreferencesStore.getState().setPushToTalkShortcut('Alt+Shift+V');
  });

  it.each([
    ['en', ['Space', 'Menu'], []],
    ['tr', ['Boşluk', 'Menü'], ['Space', 'Menu']],
  ] as const)(
    'in %s names the worded keys, the push-to-talk one included, in the interface language',
    (language, shown, absent) => {
      usePreferencesStore.getState().setLocalePreference(language);
      usePreferencesStore.getState().setPushToTalkShortcut('Shift+Space');
      render(<ShortcutsDialog onClose={() => {}} />);
      const keys = Array.from(document.querySelectorAll('kbd'), (node) => node.textContent);
      for (const key of shown) expect(keys).toContain(key);
      for (const key of absent) expect(keys).not.toContain(key);
      expect(keys).toContain('Shift');
      // Space appears twice: opening a list item, and the push-to-talk key.
      expect(keys.filter((key) => key === shown[0])).toHaveLength(2);
    },
  );
});
