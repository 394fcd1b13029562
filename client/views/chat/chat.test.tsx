// View tests of the timeline against the local service: paging keeps the position (with a measured
// fake for the layout happy-dom does not do), a refused delete keeps the message, reactions follow
// the permission gates, and every link waits for the confirmation.
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChannelMessage, ChannelRecord, ReadStateSnapshot, ServerRecord } from '../../api/types';
import { useMemberMenuStore } from '../members/memberMenuStore';
import { useAuthStore } from '../../stores/authStore';
import { receiveNewMessage, useMessageStore } from '../../stores/messageStore';
import { useReadStateStore } from '../../stores/readStateStore';
import { usePendingLinkStore } from '../../transfers';
import { clearToasts, resetStores, toastLines } from '../../test/storeHelpers';
import { shownRow } from '../../test/virtualList';
import { findChannel, seedOlderMessages, signInToLounge, useTestService } from '../../test/serviceSession';
import { ExternalLinkDialog } from './ExternalLinkDialog';
import { SearchPanel } from './Panels';
import { MessageContent } from './MessageContent';
import { Timeline } from './Timeline';
import { ReactionTray } from './Reactions';
import { loadRealEmojiCatalog } from '../../test/emojiCatalog';
import { setConversationReactionSink } from './reactions';
import type { ReactionRecord } from '../../api/types';

// The service runs in this process on a shared machine: answers can take a few seconds.
configure({ asyncUtilTimeout: 8000 });
vi.setConfig({ testTimeout: 30_000 });

const svc = useTestService();
let token: string;
let lounge: ServerRecord;
let channels: ChannelRecord[];

const ALL_FLAGS = { canManageMessages: true, canReact: true, canManageReactions: true };

const channelNamed = (name: string) => findChannel(channels, name);

function rows(): HTMLElement[] {
  return Array.from(document.querySelectorAll<HTMLElement>('.message-row'));
}

beforeEach(async () => {
  ({ token, lounge, channels } = await signInToLounge(svc));
});

afterEach(() => {
  cleanup();
  resetStores(useMessageStore, useReadStateStore, usePendingLinkStore);
  clearToasts();
  vi.restoreAllMocks();
});

describe('timeline', () => {
  it('pages older messages in front of the loaded ones on "Load more"', async () => {
    const random = channelNamed('random');
    // From several people: the service limits how fast one person may post.
    const writers: string[] = [];
    for (const name of ['mert', 'ayse', 'john', 'emma', 'oliver']) {
      writers.push(await svc.tokenOf(name));
    }
    for (let index = 0; index < 70; index++) {
      await svc.call(
        'POST',
        `/api/channels/${random.id}/messages`,
        { content: `filler ${index}`, replyToMessageId: null, attachments: [] },
        writers[index % writers.length],
      );
    }
    render(<Timeline channelId={random.id} serverId={lounge.id} {...ALL_FLAGS} />);
    await waitFor(() => expect(rows()).toHaveLength(50));
    const firstLoaded = rows()[0].dataset.messageId;
    const loaded = rows().map((row) => row.dataset.messageId);

    // Where the rows stay on screen meanwhile needs a real layout: the browser tests check it.
    fireEvent.click(screen.getByRole('button', { name: 'Load more' }));
    await waitFor(() => expect(rows().length).toBeGreaterThan(50));
    const after = rows().map((row) => row.dataset.messageId);
    expect(after.slice(after.length - 50)).toEqual(loaded);
    expect(after.indexOf(firstLoaded)).toBe(after.length - 50);
    expect(new Set(after).size).toBe(after.length);
  });

  it('groups messages under their author and dates, and shows the unread divider before the first unread one', async () => {
    const general = channelNamed('general');
    const answer = await svc.call('GET', `/api/channels/${general.id}/read-state`, undefined, token);
    useReadStateStore.getState().applySnapshot({ ...(answer.data as ReadStateSnapshot), channelId: general.id });
    render(<Timeline channelId={general.id} serverId={lounge.id} {...ALL_FLAGS} />);
    await waitFor(() => expect(rows().length).toBeGreaterThan(10));
    expect(document.querySelectorAll('.timeline-day-divider').length).toBeGreaterThan(0);
    expect(rows()[0].classList.contains('has-header')).toBe(true);
    const unread = document.querySelectorAll('.message-row.is-unread-recent');
    expect(unread.length).toBeGreaterThan(0);
    const divider = document.querySelector('.timeline-unread-divider');
    expect(divider?.textContent).toBe('New');
    expect(divider?.parentElement?.querySelector('.message-row')).toBe(unread[0]);
  });

  it('a channel that could not be loaded says so and loads again on Retry', async () => {
    const rules = channelNamed('rules');
    await svc.call('POST', '/__test/failures', {
      method: 'GET',
      path: `/api/channels/${rules.id}/messages`,
      status: 500,
      code: 'common.internal_error',
      message: 'down',
    });
    render(<Timeline channelId={rules.id} serverId={lounge.id} {...ALL_FLAGS} />);
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('Messages could not be loaded.');
    expect(screen.queryByText('There is no trace in this channel yet')).toBeNull();
    await svc.call('DELETE', '/__test/failures');
    fireEvent.click(within(alert).getByRole('button', { name: 'Retry' }));
    await waitFor(() => expect(rows().length).toBeGreaterThan(0));
  });

  it('a delete the service refuses keeps the message and says why', async () => {
    const general = channelNamed('general');
    render(<Timeline channelId={general.id} serverId={lounge.id} {...ALL_FLAGS} />);
    const row = await shownRow('Yes, Friday at 20:00.');
    fireEvent.mouseEnter(row);
    const messageId = row.dataset.messageId!;
    await svc.call('POST', '/__test/failures', {
      method: 'DELETE',
      path: `/api/channels/${general.id}/messages/${messageId}`,
      status: 403,
      code: 'messages.operation_forbidden',
      message: 'no',
    });

    fireEvent.click(within(row).getByRole('button', { name: 'Delete' }));
    const dialog = await screen.findByRole('alertdialog');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(toastLines()).toEqual(['error: You do not have permission for this action.']));
    expect(document.querySelector(`[data-message-id="${messageId}"]`)).not.toBeNull();
    expect(useMessageStore.getState().messages[general.id].some((message) => message.id === messageId)).toBe(true);
    expect(screen.getByRole('alertdialog')).toBeTruthy();

    // Without the failure the same action removes it.
    await svc.call('DELETE', '/__test/failures');
    fireEvent.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(document.querySelector(`[data-message-id="${messageId}"]`)).toBeNull());
  });
});

describe('message actions', () => {
  it('editing an own message: Escape keeps it, Enter saves the new text and marks it edited', async () => {
    const general = channelNamed('general');
    render(<Timeline channelId={general.id} serverId={lounge.id} {...ALL_FLAGS} />);
    const row = await shownRow('Yes, Friday at 20:00.');
    fireEvent.mouseEnter(row);
    fireEvent.click(within(row).getByRole('button', { name: 'Edit' }));
    const box = within(row).getByRole('textbox', { name: 'Edit' }) as HTMLTextAreaElement;
    expect(box.value).toBe('Yes, Friday at 20:00.');
    fireEvent.change(box, { target: { value: 'Changed my mind' } });
    fireEvent.keyDown(box, { key: 'Escape' });
    expect(within(row).queryByRole('textbox')).toBeNull();
    expect(within(row).getByText('Yes, Friday at 20:00.')).toBeTruthy();

    fireEvent.click(within(row).getByRole('button', { name: 'Edit' }));
    const again = within(row).getByRole('textbox', { name: 'Edit' });
    fireEvent.change(again, { target: { value: '  Yes, Saturday at 20:00.  ' } });
    fireEvent.keyDown(again, { key: 'Enter' });
    await waitFor(() =>
      expect(row.querySelector('.message-row__content')?.textContent).toBe('Yes, Saturday at 20:00.(Edited)'),
    );
    expect(within(row).getByRole('button', { name: '(Edited)' })).toBeTruthy();
    const log = await svc.requests();
    expect(log.filter((entry) => entry.method === 'PATCH').map((entry) => entry.body)).toEqual([
      { content: 'Yes, Saturday at 20:00.' },
    ]);
  });

  it('a click on a reply preview highlights the replied message', async () => {
    const general = channelNamed('general');
    render(<Timeline channelId={general.id} serverId={lounge.id} {...ALL_FLAGS} />);
    const row = await shownRow('Yes, Friday at 20:00.');
    const question = await shownRow('Is the stage event still on for Friday?', {
      selector: '.message-row__content span',
    });
    expect(question.classList.contains('is-highlighted')).toBe(false);
    fireEvent.click(row.querySelector('.message-reply-preview')!);
    await waitFor(() => expect(question.classList.contains('is-highlighted')).toBe(true));
  });

  it('a right click on a message offers the same actions in a menu', async () => {
    const general = channelNamed('general');
    render(<Timeline channelId={general.id} serverId={lounge.id} {...{ ...ALL_FLAGS, canManageMessages: false }} />);
    const question = await shownRow('Is the stage event still on for Friday?', {
      selector: '.message-row__content span',
    });
    fireEvent.contextMenu(question.querySelector('.message-row__content')!);
    const menu = await screen.findByRole('menu');
    expect(
      within(menu)
        .getAllByRole('menuitem')
        .map((item) => item.textContent),
    ).toEqual(['Reply', 'Add reaction', 'Copy text', 'Forward', 'Mark unread from here', 'Report']);
    fireEvent.click(within(menu).getByRole('menuitem', { name: 'Reply' }));
    expect(useMessageStore.getState().replyTargets[general.id]?.id).toBe(question.dataset.messageId);
  });

  it("a right click on the author opens the author's member menu, not the message's", async () => {
    const general = channelNamed('general');
    render(<Timeline channelId={general.id} serverId={lounge.id} {...ALL_FLAGS} />);
    const question = await shownRow('Is the stage event still on for Friday?', {
      selector: '.message-row__content span',
    });
    const author =
      question.querySelector<HTMLElement>('.message-row__author') ??
      question.querySelector<HTMLElement>('.message-row__avatar')!;
    fireEvent.contextMenu(author, { clientX: 120, clientY: 200 });
    const menu = useMemberMenuStore.getState().menu;
    expect(menu).toMatchObject({ serverId: lounge.id, variant: 'message-author', x: 120, y: 200 });
    expect(menu?.userId).toBeTruthy();
    expect(screen.queryByRole('menu')).toBeNull();
    act(() => useMemberMenuStore.getState().closeMemberMenu());
  });

  it('a jump highlights a loaded message in place, and reads the context around one further back', async () => {
    const general = channelNamed('general');
    seedOlderMessages(svc, general.id, 60, (n) => `Far back ${n}`);
    const page = (await svc.call('GET', `/api/channels/${general.id}/messages?limit=50`, undefined, token)).data as {
      messages: ChannelMessage[];
    };
    const loaded = page.messages[0];
    render(<Timeline channelId={general.id} serverId={lounge.id} {...ALL_FLAGS} />);
    await waitFor(() => expect(rows().length).toBeGreaterThan(10));
    const contextReads = async () =>
      (await svc.requests()).filter(
        (entry) => entry.path.startsWith(`/api/channels/${general.id}/messages/`) && entry.path.endsWith('/context'),
      );

    act(() =>
      useMessageStore.getState().queueJumpTarget({ channelId: general.id, messageId: loaded.id, source: 'reply' }),
    );
    await waitFor(() =>
      expect(document.querySelector(`.message-row.is-highlighted[data-message-id="${loaded.id}"]`)).not.toBeNull(),
    );
    expect(await contextReads()).toEqual([]);
    expect(useMessageStore.getState().messages[general.id][0].id).toBe(loaded.id);

    const farId = (svc.service.context.world.roomMessages(general.id) as { id: string }[])[0].id;
    act(() => useMessageStore.getState().queueJumpTarget({ channelId: general.id, messageId: farId, source: 'reply' }));
    await waitFor(() =>
      expect(document.querySelector(`.message-row.is-highlighted[data-message-id="${farId}"]`)).not.toBeNull(),
    );
    expect((await contextReads()).map((entry) => entry.path)).toEqual([
      `/api/channels/${general.id}/messages/${farId}/context`,
    ]);
    // The context ends before the newest messages: the way back to them is offered.
    expect(useMessageStore.getState().hasNewer[general.id]).toBe(true);
    expect(screen.getByRole('button', { name: /Jump to present/ })).toBeTruthy();
  });
});

describe('message parts', () => {
  it('a poll shows its mode and shares, and a vote goes out once with the options locked meanwhile', async () => {
    const general = channelNamed('general');
    const mert = await svc.tokenOf('mert');
    const poll = (
      await svc.call(
        'POST',
        `/api/channels/${general.id}/messages`,
        {
          content: '',
          replyToMessageId: null,
          attachments: [],
          poll: { question: 'Pizza or pasta?', options: ['Pizza', 'Pasta'], multipleChoice: false, durationHours: 24 },
        },
        mert,
      )
    ).data as ChannelMessage;
    render(<Timeline channelId={general.id} serverId={lounge.id} {...ALL_FLAGS} />);
    const row = await shownRow('Pizza or pasta?');
    expect(within(row).getByText('Single choice')).toBeTruthy();
    expect(within(row).getByText('0 voters')).toBeTruthy();
    const pizza = within(row).getByRole('button', { name: /Pizza/ }) as HTMLButtonElement;
    expect(pizza.textContent).toContain('0 · 0%');
    fireEvent.click(pizza);
    expect(
      within(row)
        .getAllByRole('button', { name: /Pizza|Pasta/ })
        .every((button) => (button as HTMLButtonElement).disabled),
    ).toBe(true);
    fireEvent.click(pizza);
    await waitFor(() => expect(pizza.disabled).toBe(false));
    const log = await svc.requests();
    const votes = log.filter((entry) => entry.path === `/api/channels/${general.id}/messages/${poll.id}/poll/votes`);
    expect(votes.map((entry) => entry.body)).toEqual([{ optionId: poll.poll!.options[0].id }]);
  });

  it('an image attachment opens in the viewer and is saved from a fresh address', async () => {
    const general = channelNamed('general');
    const clicked: HTMLAnchorElement[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this);
    });
    render(<Timeline channelId={general.id} serverId={lounge.id} {...ALL_FLAGS} />);
    const row = await shownRow('corvane-pixel.png');
    const thumb = within(row).getByText('corvane-pixel.png').closest('button')!;
    expect(thumb).toBe(within(row).getByRole('button', { name: 'corvane-pixel.png 70 B' }));
    fireEvent.click(thumb);
    const viewer = await screen.findByRole('dialog', { name: 'corvane-pixel.png' });
    fireEvent.click(within(viewer).getByRole('button', { name: 'Download' }));
    await waitFor(() => expect(toastLines()).toEqual(['success: Download started']));
    expect(clicked[0].download).toBe('corvane-pixel.png');
    const log = await svc.requests();
    expect(log.filter((entry) => entry.path.endsWith('/access-url')).length).toBeGreaterThanOrEqual(2);
    fireEvent.click(within(viewer).getByRole('button', { name: 'Close preview' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('pinning marks the message and says so; a second report of the same message is an information', async () => {
    const general = channelNamed('general');
    render(<Timeline channelId={general.id} serverId={lounge.id} {...ALL_FLAGS} />);
    const row = await shownRow('Is the stage event still on for Friday?', { selector: '.message-row__content span' });
    fireEvent.mouseEnter(row);
    fireEvent.click(within(row).getByRole('button', { name: 'Pin' }));
    await waitFor(() => expect(within(row).getByText('Pinned')).toBeTruthy());
    expect(toastLines()).toEqual(['success: Message pinned']);
    expect(within(row).getByRole('button', { name: 'Unpin' })).toBeTruthy();

    for (const expected of ['success: Message reported', 'info: You already reported this message']) {
      clearToasts();
      fireEvent.click(within(row).getByRole('button', { name: 'Report' }));
      const dialog = await screen.findByRole('dialog', { name: 'Report message' });
      fireEvent.change(within(dialog).getByRole('textbox'), { target: { value: '  spam  ' } });
      fireEvent.click(within(dialog).getByRole('button', { name: 'Send report' }));
      await waitFor(() => expect(toastLines()).toEqual([expected]));
      expect(screen.queryByRole('dialog')).toBeNull();
    }
  });
});

describe('more of the timeline', () => {
  it('a forwarded message carries its banner and a GIF shows as the image without its address', async () => {
    const general = channelNamed('general');
    const random = channelNamed('random');
    const untitled = 'https://media.test/gifs/dance.gif?size=small';
    await svc.call(
      'POST',
      `/api/channels/${random.id}/messages`,
      {
        content: untitled,
        replyToMessageId: null,
        attachments: [],
        linkPreview: { url: untitled, imageUrl: untitled, title: null, description: null, siteName: 'KLIPY' },
      },
      token,
    );
    const source = (
      await svc.call(
        'POST',
        `/api/channels/${general.id}/messages`,
        { content: 'Worth sharing', replyToMessageId: null, attachments: [] },
        token,
      )
    ).data as ChannelMessage;
    await svc.call(
      'POST',
      `/api/channels/${general.id}/messages/${source.id}/forward`,
      { targetChannelIds: [random.id] },
      token,
    );
    const gifUrl = 'https://media.test/party.gif';
    await svc.call(
      'POST',
      `/api/channels/${random.id}/messages`,
      {
        content: gifUrl,
        replyToMessageId: null,
        attachments: [],
        linkPreview: { url: gifUrl, imageUrl: gifUrl, title: 'Party', description: null, siteName: 'KLIPY' },
      },
      token,
    );
    render(<Timeline channelId={random.id} serverId={lounge.id} {...ALL_FLAGS} />);
    const banner = await screen.findByText('↪ Forwarded from #general by Deniz Yılmaz');
    expect(banner.closest('.message-row')!.textContent).toContain('Worth sharing');
    // A GIF without a title is named by its file name.
    expect(await screen.findByRole('button', { name: 'dance.gif' })).toBeTruthy();
    const embed = await screen.findByRole('img', { name: 'Party' });
    const gifRow = embed.closest<HTMLElement>('.message-row')!;
    expect(gifRow.querySelector('.message-row__content')).toBeNull();
    expect(gifRow.querySelector('.link-preview-card')).toBeNull();
  });

  it('reading at the end is reported once for the newest message', async () => {
    const general = channelNamed('general');
    await svc.call('DELETE', '/__test/requests');
    render(<Timeline channelId={general.id} serverId={lounge.id} {...ALL_FLAGS} />);
    await waitFor(() => expect(rows().length).toBeGreaterThan(10));
    const newest = rows()[rows().length - 1].dataset.messageId;
    await waitFor(async () => {
      const log = await svc.requests();
      expect(
        log
          .filter((entry) => entry.method === 'PUT' && entry.path === `/api/channels/${general.id}/read-state`)
          .map((entry) => entry.body),
      ).toEqual([{ lastReadMessageId: newest }]);
    });
  });

  it('a message that arrives while the window is in the background stays unread until the user is back', async () => {
    const general = channelNamed('general');
    const me = useAuthStore.getState().user!.id;
    render(<Timeline channelId={general.id} serverId={lounge.id} {...ALL_FLAGS} />);
    await waitFor(() => expect(rows().length).toBeGreaterThan(10));
    fireEvent.scroll(document.querySelector('.timeline-scroller')!);
    const readReports = async () =>
      (await svc.requests())
        .filter((entry) => entry.method === 'PUT' && entry.path === `/api/channels/${general.id}/read-state`)
        .map((entry) => entry.body);
    await waitFor(async () => expect((await readReports()).length).toBeGreaterThan(0));
    await svc.call('DELETE', '/__test/requests');

    const away = vi.spyOn(document, 'hasFocus').mockReturnValue(false);
    act(() => void window.dispatchEvent(new Event('blur')));
    const sent = (
      await svc.call(
        'POST',
        `/api/channels/${general.id}/messages`,
        { content: 'While you were away' },
        await svc.tokenOf('mert'),
      )
    ).data as ChannelMessage;
    act(() => void receiveNewMessage(sent, me));
    await screen.findByText('While you were away');
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(useReadStateStore.getState().counts[general.id]).toBe(1);
    expect(await readReports()).toEqual([]);

    away.mockRestore();
    act(() => void window.dispatchEvent(new Event('focus')));
    await waitFor(async () => expect(await readReports()).toEqual([{ lastReadMessageId: sent.id }]));
    await waitFor(() => expect(useReadStateStore.getState().counts[general.id]).toBe(0));
  });

  it('search asks for three characters, lists results and jumps to the chosen one', async () => {
    const general = channelNamed('general');
    const closed: string[] = [];
    const { rerender } = render(
      <SearchPanel
        channelId={general.id}
        serverId={lounge.id}
        query="Fr"
        authorId={null}
        onAuthorChange={() => {}}
        onClose={() => closed.push('closed')}
      />,
    );
    expect(screen.getByText('Type at least 3 characters.')).toBeTruthy();
    rerender(
      <SearchPanel
        channelId={general.id}
        serverId={lounge.id}
        query=" Friday "
        authorId={null}
        onAuthorChange={() => {}}
        onClose={() => closed.push('closed')}
      />,
    );
    await screen.findByText('Yes, Friday at 20:00.');
    const hit = screen.getByText('Yes, Friday at 20:00.').closest('button')!;
    fireEvent.click(hit);
    expect(closed).toEqual(['closed']);
    const target = useMessageStore.getState().pendingJumpTarget;
    expect(target?.channelId).toBe(general.id);
    expect(target?.source).toBe('reply');
    const log = await svc.requests();
    expect(log.filter((entry) => entry.path.endsWith('/messages/search')).map((entry) => entry.query.q)).toEqual([
      'Friday',
    ]);
  });
});

describe('reactions', () => {
  beforeEach(loadRealEmojiCatalog);

  async function renderGeneral(flags: typeof ALL_FLAGS) {
    const general = channelNamed('general');
    render(<Timeline channelId={general.id} serverId={lounge.id} {...flags} />);
    const row = await shownRow('Yes, Friday at 20:00.');
    return { general, row, messageId: row.dataset.messageId! };
  }

  it('without the right to react the pills are disabled and nothing can be added', async () => {
    const { row } = await renderGeneral({ canManageMessages: false, canReact: false, canManageReactions: false });
    const pill = within(row).getByRole('button', { name: 'Reacted with 🎉, 2 people' }) as HTMLButtonElement;
    expect(pill.disabled).toBe(true);
    expect(within(row).queryByRole('button', { name: 'Add reaction' })).toBeNull();
  });

  it('a pill click adds the reaction, the picker adds another, and a moderator clears them all', async () => {
    const { general, row, messageId } = await renderGeneral(ALL_FLAGS);
    fireEvent.click(within(row).getByRole('button', { name: 'Reacted with 🎉, 2 people' }));
    await waitFor(() =>
      expect(
        within(row).getByRole('button', { name: 'Reacted with 🎉, 3 people' }).classList.contains('is-current-user'),
      ).toBe(true),
    );

    const picker = within(row).getAllByRole('button', { name: 'Add reaction' });
    fireEvent.click(picker[picker.length - 1]);
    // The picker floats above the timeline; a search finds the emoji by its name.
    const emojiPicker = await screen.findByRole('dialog', { name: 'Pick a reaction' });
    fireEvent.change(within(emojiPicker).getByRole('searchbox', { name: 'Search emoji' }), {
      target: { value: 'rocket' },
    });
    fireEvent.click(await within(emojiPicker).findByRole('button', { name: 'React with rocket' }));
    await waitFor(() => expect(within(row).getByRole('button', { name: 'Reacted with 🚀, 1 person' })).toBeTruthy());
    expect(screen.queryByRole('dialog', { name: 'Pick a reaction' })).toBeNull();

    fireEvent.click(within(row).getByRole('button', { name: 'Show the 🎉 reactions' }));
    const dialog = await screen.findByRole('dialog');
    await waitFor(() => expect(within(dialog).getByText('@john')).toBeTruthy());
    expect(within(dialog).getAllByRole('button', { name: 'Remove' }).length).toBe(3);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Clear all reactions' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(within(row).queryByRole('button', { name: /Reacted with/ })).toBeNull();
    const stored = useMessageStore
      .getState()
      .messages[general.id].find((message: ChannelMessage) => message.id === messageId)!;
    expect(stored.reactions).toEqual([]);
  });

  it('a member without the moderation right sees only their own removal', async () => {
    const { row } = await renderGeneral({ canManageMessages: false, canReact: true, canManageReactions: false });
    fireEvent.click(within(row).getByRole('button', { name: 'Show the 🎉 reactions' }));
    const dialog = await screen.findByRole('dialog');
    await waitFor(() => expect(within(dialog).getByText('@emma')).toBeTruthy());
    expect(within(dialog).queryByRole('button', { name: 'Clear all reactions' })).toBeNull();
    expect(within(dialog).queryByRole('button', { name: 'Remove' })).toBeNull();
  });
});

describe('reactions in a conversation', () => {
  it('adds and clears through the conversation family, stores through its sink, and offers no removal of others', async () => {
    const conversations = (await svc.call('GET', '/api/conversations', undefined, token)).data as {
      id: string;
      type: string;
    }[];
    const direct = conversations.find((conversation) => conversation.type === 'direct')!;
    const sent = (await svc.call('POST', `/api/conversations/${direct.id}/messages`, { content: 'hello there' }, token))
      .data as { id: string };
    await svc.call(
      'PUT',
      `/api/conversations/${direct.id}/messages/${sent.id}/reactions/me`,
      { unicodeEmoji: '👍' },
      await svc.tokenOf('mert'),
    );
    let stored: ReactionRecord[] = [
      { key: '👍', kind: 'unicode', unicodeEmoji: '👍', count: 1, reactedByCurrentUser: false },
    ];
    setConversationReactionSink((conversationId, messageId, reactions) => {
      if (conversationId === direct.id && messageId === sent.id) stored = reactions;
    });
    try {
      const tray = (picker = false) => (
        <ReactionTray
          scope={{ kind: 'conversation', conversationId: direct.id }}
          messageId={sent.id}
          reactions={stored}
          canReact
          canManageReactions
          emojiSource={null}
          pickerOpen={picker}
          onPickerOpenChange={() => {}}
        />
      );
      const { rerender } = render(tray());
      fireEvent.click(screen.getByRole('button', { name: 'Reacted with 👍, 1 person' }));
      await waitFor(() =>
        expect(stored.map((reaction) => [reaction.key, reaction.count, reaction.reactedByCurrentUser])).toEqual([
          ['👍', 2, true],
        ]),
      );
      rerender(tray());

      fireEvent.click(screen.getByRole('button', { name: 'Show the 👍 reactions' }));
      const dialog = await screen.findByRole('dialog');
      await waitFor(() => expect(within(dialog).getByText('@mert')).toBeTruthy());
      // Only the user's own row can be removed here.
      expect(within(dialog).getAllByRole('button', { name: 'Remove' })).toHaveLength(1);
      fireEvent.click(within(dialog).getByRole('button', { name: 'Clear all reactions' }));
      await waitFor(() => expect(stored).toEqual([]));

      rerender(tray(true));
      expect(screen.queryByText('Server emojis')).toBeNull();
    } finally {
      setConversationReactionSink(null);
    }
  });
});

describe('emoji-only messages', () => {
  it.each([
    ['🎉', true],
    [' 🎉 👍🏽 🇹🇷 ', true],
    ['party 🎉', false],
    ['🎉'.repeat(28), false],
  ])('"%s" shows as large emoji: %s', (content, large) => {
    const { container } = render(<MessageContent content={content} serverId={null} />);
    expect(container.querySelector('.message-emoji-only') !== null).toBe(large);
    cleanup();
  });
});

describe('formatted messages', () => {
  it('renders marks as elements and a spoiler hides its link until a first click reveals it', () => {
    const { container } = render(
      <>
        <MessageContent content={'**bold** <i>x</i>\n> quote\n||see https://example.com/secret||'} serverId={null} />
        <ExternalLinkDialog />
      </>,
    );
    expect(container.querySelector('strong')?.textContent).toBe('bold');
    expect(container.querySelector('i')).toBeNull();
    expect(container.textContent).toContain('<i>x</i>');
    expect(container.querySelector('blockquote.message-quote')?.textContent).toBe('quote');
    const spoiler = screen.getByRole('button', { name: 'Spoiler: click to reveal' });
    fireEvent.click(spoiler.querySelector('a')!);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(container.querySelector('.message-spoiler.is-revealed')).not.toBeNull();
    fireEvent.click(screen.getByRole('link', { name: 'https://example.com/secret' }));
    expect(screen.getByRole('dialog', { name: 'You are leaving Corvane' })).toBeTruthy();
    cleanup();
  });
});

describe('external links', () => {
  function renderLink() {
    render(
      <>
        <MessageContent content="read https://www.example.com/guide." serverId={null} />
        <ExternalLinkDialog />
      </>,
    );
    return screen.getByRole('link', { name: 'https://www.example.com/guide' });
  }

  it('a click only asks; confirming opens a tab cut off from the page and closes the dialog', async () => {
    const before = window.location.href;
    const tab = { opener: window } as unknown as Window;
    const open = vi.spyOn(window, 'open').mockReturnValue(tab);
    fireEvent.click(renderLink());
    const dialog = screen.getByRole('dialog', { name: 'You are leaving Corvane' });
    expect(within(dialog).getByText('example.com')).toBeTruthy();
    expect(open).not.toHaveBeenCalled();
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Open link' })));
    expect(open).toHaveBeenCalledWith('https://www.example.com/guide', '_blank');
    expect(tab.opener).toBeNull();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(toastLines()).toEqual([]);
    expect(window.location.href).toBe(before);
  });

  it('a blocked tab keeps the dialog with the error; Cancel dismisses it', async () => {
    vi.spyOn(window, 'open').mockReturnValue(null);
    fireEvent.click(renderLink());
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Open link' })));
    expect(toastLines()).toEqual(['error: The link could not be opened.']);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
