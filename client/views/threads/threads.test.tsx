import { act, cleanup, createEvent, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { ChannelMessage, ChannelRecord, ServerRecord } from '../../api/types';
import { useDraftStore } from '../../stores/draftStore';
import { receiveNewMessage, useMessageStore } from '../../stores/messageStore';
import { useReadStateStore } from '../../stores/readStateStore';
import { useThreadStore, type ThreadItem } from '../../stores/threadStore';
import { hubGroups as hub } from '../../test/chatHubStub';
import { clearToasts, resetStores, toastTexts } from '../../test/storeHelpers';
import { findChannel, showServer, signInToLounge, useTestService } from '../../test/serviceSession';
import { ChannelView } from '../chat/ChannelView';
import { StartThreadDialog } from './StartThreadDialog';
import { ThreadPanel } from './ThreadPanel';

// The hub connection has its own tests; here only the group joins are watched.
vi.mock('../../realtime/chatHub', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  ...(await import('../../test/chatHubStub')).hubGroups,
}));

const svc = useTestService({ resetEachTest: false });
// The service answers in-process; on a loaded machine a panel's few round trips can take seconds.
vi.setConfig({ testTimeout: 20_000 });
let token: string;
let lounge: ServerRecord;
let general: ChannelRecord;

beforeAll(async () => {
  let channels: ChannelRecord[];
  ({ token, lounge, channels } = await signInToLounge(svc));
  general = findChannel(channels, 'general');
  showServer(lounge, channels);
});

afterEach(() => {
  cleanup();
  resetStores(useThreadStore, useMessageStore, useDraftStore, useReadStateStore);
  clearToasts();
});

async function post(content: string): Promise<ChannelMessage> {
  const { status, data } = await svc.call('POST', `/api/channels/${general.id}/messages`, { content }, token);
  expect(status).toBe(201);
  return data as ChannelMessage;
}

describe('start a thread', () => {
  it('suggests the message text cut to 100 characters, needs a name, and starts the thread with the chosen archive time', async () => {
    const long = `  ${'Plans for the summer meetup '.repeat(6)}  `;
    const message = await post(long);
    const onClose = vi.fn();
    render(<StartThreadDialog message={message} serverId={lounge.id} onClose={onClose} />);

    const name = screen.getByRole('textbox', { name: 'Thread name' }) as HTMLInputElement;
    expect(name.value).toBe(long.trim().slice(0, 100));
    expect(screen.getByRole('radio', { name: 'Archive after 3 days' }).getAttribute('aria-checked')).toBe('true');

    const start = screen.getByRole('button', { name: 'Start' }) as HTMLButtonElement;
    fireEvent.change(name, { target: { value: '   ' } });
    expect(start.disabled).toBe(true);
    fireEvent.change(name, { target: { value: '  Summer meetup  ' } });
    expect(start.disabled).toBe(false);
    fireEvent.click(screen.getByRole('radio', { name: 'Archive after 1 week' }));
    fireEvent.click(start);

    await waitFor(() => expect(onClose).toHaveBeenCalled());
    const state = useThreadStore.getState();
    const created = state.threadsByChannel[general.id]?.[0];
    expect(created).toMatchObject({ name: 'Summer meetup', rootMessageId: message.id, parentChannelId: general.id });
    expect(state.activeThreadId).toBe(created!.id);
    const stored = (await svc.call('GET', `/api/threads/${created!.id}`, undefined, token)).data as {
      autoArchiveMinutes: number;
    };
    expect(stored.autoArchiveMinutes).toBe(10080);
  });

  it('keeps the dialog open with the service’s reason when the thread cannot be started', async () => {
    const message = await post('Already threaded');
    await svc.call(
      'POST',
      `/api/channels/${general.id}/threads`,
      { name: 'First', rootMessageId: message.id, autoArchiveMinutes: 60 },
      token,
    );
    const onClose = vi.fn();
    render(<StartThreadDialog message={message} serverId={lounge.id} onClose={onClose} />);
    fireEvent.click(screen.getByRole('button', { name: 'Start' }));

    await waitFor(() => expect(toastTexts()).toHaveLength(1));
    expect(onClose).not.toHaveBeenCalled();
    expect(useThreadStore.getState().activeThreadId).toBeNull();
    expect((screen.getByRole('button', { name: 'Start' }) as HTMLButtonElement).disabled).toBe(false);
  });
});

describe('thread panel', () => {
  async function openPanel(name: string) {
    const thread = (
      await svc.call(
        'POST',
        `/api/channels/${general.id}/threads`,
        { name, rootMessageId: null, autoArchiveMinutes: 1440 },
        token,
      )
    ).data as ThreadItem;
    useThreadStore.getState().setThreads(general.id, [thread]);
    useThreadStore.getState().setActiveThread(thread.id);
    const view = render(<ThreadPanel threadId={thread.id} parentChannelId={general.id} serverId={lounge.id} />);
    await screen.findByRole('heading', { name });
    return { thread, view };
  }

  it('joins the thread’s group, and archiving swaps the composer for the note while the panel stays', async () => {
    const { thread, view } = await openPanel('Release notes');
    expect(hub.joinChannel).toHaveBeenCalledWith(thread.id);
    await waitFor(() =>
      expect(document.querySelector('.thread-panel .composer, .thread-panel textarea')).not.toBeNull(),
    );
    // The composer says it writes into the thread, not into the parent channel.
    expect(screen.getByRole('textbox', { name: 'Send a message to #Release notes' })).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Archive' }));
    await screen.findByText('This thread is archived. Unarchive it before posting.');
    expect(screen.getByText('Archived')).toBeTruthy();
    expect(useThreadStore.getState().threadsByChannel[general.id]).toEqual([]);

    fireEvent.click(screen.getByRole('button', { name: 'Unarchive' }));
    await screen.findByRole('button', { name: 'Archive' });
    expect(screen.queryByText('This thread is archived. Unarchive it before posting.')).toBeNull();
    expect(useThreadStore.getState().threadsByChannel[general.id]?.map((entry) => entry.id)).toEqual([thread.id]);

    view.unmount();
    expect(hub.leaveChannel).toHaveBeenCalledWith(thread.id);
  });

  it('locks for a moderator, and deletes after the confirmation, closing the panel', async () => {
    const { thread } = await openPanel('Moderated');
    fireEvent.click(screen.getByRole('button', { name: 'Lock' }));
    await screen.findByRole('button', { name: 'Unlock' });
    expect(screen.getByText('Locked')).toBeTruthy();
    // A moderator still posts in a locked thread.
    expect(screen.queryByText('This thread is locked.')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Delete thread' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(useThreadStore.getState().activeThreadId).toBeNull());
    expect(useThreadStore.getState().threadsByChannel[general.id]).toEqual([]);
    expect((await svc.call('GET', `/api/threads/${thread.id}`, undefined, token)).status).toBe(404);
  });
});

describe('channel view with threads', () => {
  it('loads the channel’s threads for the toggle and strip, opens one, and takes files dropped on it', async () => {
    const name = `Strip ${Date.now()}`;
    const created = (
      await svc.call(
        'POST',
        `/api/channels/${general.id}/threads`,
        { name, rootMessageId: null, autoArchiveMinutes: 60 },
        token,
      )
    ).data as ThreadItem;
    useThreadStore.getState().setActiveThread('left-over');
    render(<ChannelView channel={general} />);
    expect(useThreadStore.getState().activeThreadId).toBeNull();

    const toggle = screen.getByRole('button', { name: 'Threads' });
    await waitFor(
      () =>
        expect(useThreadStore.getState().threadsByChannel[general.id]?.some((thread) => thread.id === created.id)).toBe(
          true,
        ),
      { timeout: 5000 },
    );
    expect(toggle.querySelector('.thread-toggle__count')?.textContent).toBe(
      String(useThreadStore.getState().threadsByChannel[general.id].length),
    );
    fireEvent.click(toggle);
    fireEvent.click(await screen.findByRole('button', { name: new RegExp(name) }));
    const panel = await waitFor(() => document.querySelector(`.thread-panel[data-thread-id="${created.id}"]`)!, {
      timeout: 5000,
    });
    await waitFor(() => expect(panel.querySelector('.composer')).not.toBeNull(), { timeout: 5000 });

    const drop = createEvent.drop(panel.querySelector('.thread-panel__body')!);
    const file = new File(['notes'], 'notes.txt', { type: 'text/plain' });
    Object.defineProperty(drop, 'dataTransfer', { value: { types: ['Files'], files: [file], dropEffect: 'none' } });
    fireEvent(panel.querySelector('.thread-panel__body')!, drop);
    expect(useDraftStore.getState().attachments[created.id]?.map((attachment) => attachment.file.name)).toEqual([
      'notes.txt',
    ]);
    expect(useDraftStore.getState().attachments[general.id] ?? []).toEqual([]);
  });

  it('closing the thread panel leaves the channel on screen watched at its end: its new messages are not unread', async () => {
    const me = (await svc.call('GET', '/api/users/me', undefined, token)).data as { id: string };
    const thread = (
      await svc.call(
        'POST',
        `/api/channels/${general.id}/threads`,
        { name: `Side ${Date.now()}`, rootMessageId: null, autoArchiveMinutes: 60 },
        token,
      )
    ).data as ThreadItem;
    render(<ChannelView channel={general} />);
    const scroller = (id: string) => document.querySelector<HTMLElement>(`.timeline-scroller[data-channel-id="${id}"]`);
    await waitFor(() => expect(scroller(general.id)?.querySelector('.message-row')).toBeTruthy(), { timeout: 5000 });
    fireEvent.scroll(scroller(general.id)!);

    act(() => {
      useThreadStore.getState().upsertThread(thread);
      useThreadStore.getState().setActiveThread(thread.id);
    });
    await waitFor(() => expect(scroller(thread.id)).not.toBeNull(), { timeout: 5000 });
    fireEvent.scroll(scroller(thread.id)!);
    act(() => useThreadStore.getState().setActiveThread(null));
    await waitFor(() => expect(scroller(thread.id)).toBeNull(), { timeout: 5000 });

    const sent = await svc.call(
      'POST',
      `/api/channels/${general.id}/messages`,
      { content: 'Still watching' },
      await svc.tokenOf('mert'),
    );
    act(() => void receiveNewMessage(sent.data as ChannelMessage, me.id));
    expect(useReadStateStore.getState().counts[general.id] ?? 0).toBe(0);
    expect(useReadStateStore.getState().viewports).toEqual({ [general.id]: true });
  });
});
