// The composer against the local service: mentions and commands as sent, attachment limits and
// uploads, failures that keep the text, slow mode, the muted states, polls, link previews, drafts,
// typing, and the microphone released when the view goes away.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { forgetGifConfig } from '../../api';
import type { ChannelMessage, ChannelRecord, ServerRecord } from '../../api/types';
import { useDraftStore } from '../../stores/draftStore';
import { useMessageStore } from '../../stores/messageStore';
import { loadServer, useServerStore } from '../../stores/serverStore';
import { clearToasts, resetStores, toastLines } from '../../test/storeHelpers';
import { findChannel, useTestService, type LoggedRequest } from '../../test/serviceSession';
import { Composer } from './Composer';
import { useEditRequestStore } from '../chat/messageScope';
import { fakeMicrophone, FakeRecorder } from './testFakes';
import { loadRealEmojiCatalog } from '../../test/emojiCatalog';

const hub = vi.hoisted(() => ({ sendTyping: vi.fn() }));
vi.mock('../../realtime/chatHub', async (importOriginal) => ({ ...(await importOriginal<object>()), ...hub }));

const svc = useTestService();
let ownerToken: string;
let lounge: ServerRecord;
let channels: ChannelRecord[];

const channelNamed = (name: string) => findChannel(channels, name);

async function requests(method: string, suffix: string): Promise<LoggedRequest[]> {
  return (await svc.requests()).filter((entry) => entry.method === method && entry.path.endsWith(suffix));
}

async function sentMessages(channelId: string): Promise<LoggedRequest[]> {
  return (await requests('POST', `/channels/${channelId}/messages`)).filter((r) => r.status === 201);
}

function textBox(): HTMLTextAreaElement {
  return screen.getByRole('textbox', { name: /^Send a message to #/ }) as HTMLTextAreaElement;
}

function type(value: string) {
  const box = textBox();
  fireEvent.change(box, { target: { value } });
  box.setSelectionRange(value.length, value.length);
  fireEvent.select(box);
}

function press(key: string, init: Partial<KeyboardEventInit> = {}) {
  fireEvent.keyDown(textBox(), { key, ...init });
}

async function openAs(username: string): Promise<void> {
  await svc.signIn(username);
  await loadServer(lounge.id);
}

beforeEach(async () => {
  ownerToken = await svc.signIn('deniz');
  lounge = await svc.serverNamed(ownerToken, 'Corvane Lounge');
  await loadServer(lounge.id);
  channels = useServerStore.getState().channels[lounge.id]!;
  await svc.call('DELETE', '/__test/requests');
});

afterEach(() => {
  cleanup();
  resetStores(useDraftStore, useMessageStore, useServerStore);
  clearToasts();
  hub.sendTyping.mockClear();
  vi.useRealTimers();
  restoreMedia?.();
  restoreMedia = null;
});

let restoreMedia: (() => void) | null = null;

describe('writing and sending', () => {
  it('sends a picked mention as its token; an "@" inside a word opens nothing', async () => {
    const general = channelNamed('general');
    render(<Composer channelId={general.id} serverId={lounge.id} />);
    type('mail me at a@me');
    expect(screen.queryByRole('listbox')).toBeNull();

    type('hi @me');
    const list = await screen.findByRole('listbox');
    const labels = () =>
      Array.from(list.querySelectorAll('.composer-suggestion__label')).map((label) => label.textContent);
    expect(labels()).toEqual(['Mert Kaya', '@Member']);
    press('ArrowDown');
    press('ArrowDown');
    press('ArrowUp');
    // Down, down (wrapping to the top), up (wrapping to the bottom).
    expect(within(list).getAllByRole('option')[1]!.getAttribute('aria-selected')).toBe('true');
    press('ArrowUp');
    press('Enter');
    expect(textBox().value).toBe('hi @Mert Kaya ');
    expect(screen.queryByRole('listbox')).toBeNull();

    type('hi @Mert Kaya  welcome');
    const sendButton = screen.getByRole('button', { name: 'Send' });
    sendButton.focus();
    fireEvent.click(sendButton);
    await waitFor(async () => expect(await sentMessages(general.id)).toHaveLength(1));
    const mert = useServerStore.getState().members[lounge.id]!.find((m) => m.username === 'mert')!;
    expect((await sentMessages(general.id))[0]!.body).toMatchObject({
      content: `hi <@${mert.userId}>  welcome`,
      replyToMessageId: null,
      attachments: [],
    });
    await waitFor(() => expect(textBox().value).toBe(''));
    await waitFor(() => expect(document.activeElement).toBe(textBox()));
  });

  it('editing inside a mention sends it as plain text', async () => {
    const general = channelNamed('general');
    render(<Composer channelId={general.id} serverId={lounge.id} />);
    type('@mer');
    await screen.findByRole('listbox');
    press('Tab');
    expect(textBox().value).toBe('@Mert Kaya ');
    type('@Mert Kya ');
    press('Enter');
    await waitFor(async () => expect(await sentMessages(general.id)).toHaveLength(1));
    expect((await sentMessages(general.id))[0]!.body!.content).toBe('@Mert Kya');
  });

  it('Shift+Enter does not send; a blank text with no files sends nothing', async () => {
    const general = channelNamed('general');
    render(<Composer channelId={general.id} serverId={lounge.id} />);
    type('   ');
    press('Enter');
    type('line');
    press('Enter', { shiftKey: true });
    await new Promise((r) => setTimeout(r, 50));
    expect(await requests('POST', `/channels/${general.id}/messages`)).toHaveLength(0);
  });

  it('a failed send keeps the text with its mentions shown as labels and says why', async () => {
    const general = channelNamed('general');
    await svc.call('POST', '/__test/failures', {
      method: 'POST',
      path: `/api/channels/${general.id}/messages`,
      status: 500,
      count: 1,
    });
    render(<Composer channelId={general.id} serverId={lounge.id} />);
    type('ping @mer');
    await screen.findByRole('listbox');
    press('Enter');
    press('Enter');
    await waitFor(() => expect(toastLines()).toContain('error: The message could not be sent'));
    expect(textBox().value).toBe('ping @Mert Kaya ');
    // The restored mention is still a mention.
    press('Enter');
    await waitFor(async () => expect(await sentMessages(general.id)).toHaveLength(1));
    expect(String((await sentMessages(general.id))[0]!.body!.content)).toMatch(/^ping <@[0-9a-f-]{36}>$/);
  });

  it('sends a reply and clears the target; Escape clears it too', async () => {
    const general = channelNamed('general');
    const page = (await svc.call('GET', `/api/channels/${general.id}/messages?limit=5`, undefined, ownerToken))
      .data as { messages: ChannelMessage[] };
    const target = page.messages.at(-1)!;
    act(() => useMessageStore.getState().setReplyTarget(general.id, target));
    render(<Composer channelId={general.id} serverId={lounge.id} />);
    expect(screen.getByText('Replying')).toBeTruthy();
    expect(screen.getByText(target.authorDisplayName)).toBeTruthy();
    type('agreed');
    press('Enter');
    await waitFor(async () => expect(await sentMessages(general.id)).toHaveLength(1));
    expect((await sentMessages(general.id))[0]!.body).toMatchObject({ replyToMessageId: target.id });
    await waitFor(() => expect(screen.queryByText('Replying')).toBeNull());

    act(() => useMessageStore.getState().setReplyTarget(general.id, target));
    press('Escape');
    expect(useMessageStore.getState().replyTargets[general.id] ?? null).toBeNull();
  });

  it('ArrowUp in the empty composer asks to edit the last own message; with text it only moves the caret', async () => {
    const general = channelNamed('general');
    const page = (await svc.call('GET', `/api/channels/${general.id}/messages?limit=50`, undefined, ownerToken))
      .data as { messages: ChannelMessage[] };
    act(() => useMessageStore.getState().setMessages(general.id, page.messages, false, null));
    const own = page.messages.filter((message) => message.authorUsername === 'deniz').at(-1)!;
    act(() => useEditRequestStore.getState().request(null));
    render(<Composer channelId={general.id} serverId={lounge.id} />);
    type('draft');
    press('ArrowUp');
    expect(useEditRequestStore.getState().messageId).toBeNull();
    type('');
    press('ArrowUp');
    expect(useEditRequestStore.getState().messageId).toBe(own.id);
  });

  it('sends typing at most once per 2000 ms while the text is not empty', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    const general = channelNamed('general');
    render(<Composer channelId={general.id} serverId={lounge.id} />);
    type('h');
    type('he');
    type('hel');
    expect(hub.sendTyping).toHaveBeenCalledTimes(1);
    expect(hub.sendTyping).toHaveBeenCalledWith(general.id);
    vi.setSystemTime(Date.now() + 2001);
    type('hell');
    type('');
    expect(hub.sendTyping).toHaveBeenCalledTimes(2);
  });

  it('keeps a draft per channel', async () => {
    const general = channelNamed('general');
    const random = channelNamed('random');
    const view = render(<Composer channelId={general.id} serverId={lounge.id} />);
    type('half a thought');
    view.rerender(<Composer channelId={random.id} serverId={lounge.id} />);
    await waitFor(() => expect(textBox().value).toBe(''));
    type('other');
    view.rerender(<Composer channelId={general.id} serverId={lounge.id} />);
    await waitFor(() => expect(textBox().value).toBe('half a thought'));
    expect(useDraftStore.getState().drafts[random.id]).toBe('other');
  });
});

describe('slash commands', () => {
  it('refuses an ambiguous name, runs a command picked from the list by its id, and refuses it with a reply', async () => {
    const general = channelNamed('general');
    act(() =>
      useServerStore.getState().setCommands(lounge.id, [
        { id: 'cmd-a', name: 'roll', description: 'Roll a die', botDisplayName: 'Dice Bot' },
        { id: 'cmd-b', name: 'roll', description: 'Roll again', botDisplayName: 'Other Bot' },
      ]),
    );
    render(<Composer channelId={general.id} serverId={lounge.id} />);
    type('/roll 6');
    press('Enter');
    expect(toastLines()).toContain(
      'error: This command is registered by more than one bot. Pick a bot from the list and try again.',
    );

    type('/ro');
    const list = await screen.findByRole('listbox', { name: 'Command suggestions' });
    expect(within(list).getAllByRole('option')).toHaveLength(2);
    press('ArrowDown');
    press('Enter');
    expect(textBox().value).toBe('/roll ');
    expect(screen.getByText('Other Bot', { selector: '.composer__command-bot' })).toBeTruthy();
    type('/roll 20');
    press('Enter');
    await waitFor(async () =>
      expect(await requests('POST', `/channels/${general.id}/interactions/commands`)).toHaveLength(1),
    );
    expect((await requests('POST', `/channels/${general.id}/interactions/commands`))[0]!.body).toEqual({
      commandId: 'cmd-b',
      rawInput: '/roll 20',
    });
    expect(await sentMessages(general.id)).toHaveLength(0);

    const page = (await svc.call('GET', `/api/channels/${general.id}/messages?limit=1`, undefined, ownerToken))
      .data as { messages: ChannelMessage[] };
    act(() => useMessageStore.getState().setReplyTarget(general.id, page.messages[0]!));
    type('/ro');
    press('Enter');
    press('Enter');
    expect(toastLines()).toContain(
      'error: Slash commands cannot currently be used together with attachments or replies.',
    );
  });
});

describe('attachments', () => {
  function file(name: string, bytes: number, type = 'text/plain'): File {
    return new File([new Uint8Array(bytes)], name, { type });
  }
  function pick(files: File[]) {
    const input = document.querySelector<HTMLInputElement>('[data-testid="composer-file-input"]')!;
    Object.defineProperty(input, 'files', { value: files, configurable: true });
    fireEvent.change(input);
  }
  function rows(): string[] {
    return Array.from(document.querySelectorAll('.composer-attachment')).map(
      (row) => row.querySelector('.composer-attachment__name')!.textContent!,
    );
  }

  it('refuses an empty file, one over 25 MB and a sixth, in one toast in the interface language, and adds the rest', async () => {
    const general = channelNamed('general');
    render(<Composer channelId={general.id} serverId={lounge.id} />);
    pick([
      file('a.txt', 3),
      file('empty.txt', 0),
      file('big.bin', 26_214_401),
      file('b.txt', 3),
      file('exact.bin', 26_214_400),
    ]);
    expect(rows()).toEqual(['a.txt', 'b.txt', 'exact.bin']);
    expect(toastLines()).toEqual(['error: 2 files could not be added. The limit is 25 MB per file.']);
    pick([file('c.txt', 1), file('d.txt', 1), file('sixth.txt', 1)]);
    expect(rows()).toEqual(['a.txt', 'b.txt', 'exact.bin', 'c.txt', 'd.txt']);
    expect(toastLines().at(-1)).toBe('error: A file could not be added. The limit is 25 MB per file.');
    fireEvent.click(screen.getByRole('button', { name: 'Add to message' }));
    expect((screen.getByRole('menuitem', { name: 'Upload file' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('menuitem', { name: 'Create poll' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('a pasted file joins the attachments; at five the paste is left to the text area', async () => {
    const general = channelNamed('general');
    render(<Composer channelId={general.id} serverId={lounge.id} />);
    const paste = (files: File[]) => {
      const event = new Event('paste', { bubbles: true, cancelable: true });
      Object.defineProperty(event, 'clipboardData', { value: { files, getData: () => '' } });
      act(() => {
        textBox().dispatchEvent(event);
      });
      return event.defaultPrevented;
    };
    expect(paste([file('shot.png', 10, 'image/png')])).toBe(true);
    expect(rows()).toEqual(['shot.png']);
    pick([file('b', 1), file('c', 1), file('d', 1), file('e', 1)]);
    expect(paste([file('sixth.png', 10, 'image/png')])).toBe(false);
    expect(rows()).toHaveLength(5);
  });

  it('uploads each file to storage and sends the keys; a refused upload marks the file, keeps the text and the uploaded keys', async () => {
    const general = channelNamed('general');
    render(<Composer channelId={general.id} serverId={lounge.id} />);
    pick([file('notes.txt', 12), file('photo.png', 20, '')]);
    type('two files');
    await svc.call('POST', '/__test/failures', {
      method: 'POST',
      path: `/api/channels/${general.id}/messages/attachments/upload-session`,
      status: 503,
      count: 1,
      code: 'messages.attachment_storage_unavailable',
      message: 'x',
    });
    // The first session is refused: nothing is sent.
    press('Enter');
    await waitFor(() => expect(toastLines()).toContain('error: The file could not be uploaded'));
    expect(textBox().value).toBe('two files');
    expect(document.querySelector('.composer-attachment.is-error')).toBeTruthy();
    expect(await sentMessages(general.id)).toHaveLength(0);

    press('Enter');
    await waitFor(async () => expect(await sentMessages(general.id)).toHaveLength(1));
    const sessions = await requests('POST', `/channels/${general.id}/messages/attachments/upload-session`);
    expect(sessions.filter((s) => s.status === 201 || s.status === 200).map((s) => s.body)).toEqual([
      { fileName: 'notes.txt', contentType: 'text/plain', size: 12 },
      { fileName: 'photo.png', contentType: 'image/png', size: 20 },
    ]);
    const body = (await sentMessages(general.id))[0]!.body!;
    expect((body.attachments as { fileName: string }[]).map((a) => a.fileName)).toEqual(['notes.txt', 'photo.png']);
    await waitFor(() => expect(rows()).toEqual([]));
  });
});

describe('who may write', () => {
  it('slow mode counts down after a send and refuses until it ends; the service refusal starts it too', async () => {
    const general = channelNamed('general');
    await svc.call(
      'PATCH',
      `/api/servers/${lounge.id}/channels/${general.id}`,
      { name: 'general', topic: 'Anything goes', slowmodeSeconds: 30 },
      ownerToken,
    );
    await openAs('john');
    render(<Composer channelId={general.id} serverId={lounge.id} />);
    expect(screen.getByText('Slow mode: one message every 30 seconds')).toBeTruthy();
    type('first');
    press('Enter');
    await screen.findByText(/^Slow mode is on\. You can send again in (30|29) seconds\.$/);
    expect((screen.getByRole('button', { name: 'Send' }) as HTMLButtonElement).disabled).toBe(true);
    type('second');
    press('Enter');
    await new Promise((r) => setTimeout(r, 50));
    expect(await requests('POST', `/channels/${general.id}/messages`)).toHaveLength(1);

    // A new view of the same user (the wait forgotten) learns it from the service's answer.
    cleanup();
    useDraftStore.getState().reset();
    render(<Composer channelId={general.id} serverId={lounge.id} />);
    type('third');
    press('Enter');
    await waitFor(() =>
      expect(toastLines().some((m) => m.startsWith('error: Slowmode is on. Try again in'))).toBe(true),
    );
    expect(screen.getByText(/^Slow mode is on\. You can send again in \d+ seconds\.$/)).toBeTruthy();
    expect(textBox().value).toBe('third');
  });

  it.each([
    ['text-muted', 'You are muted in this server and cannot send messages.'],
    ['timed out', /^You are timed out until .+ and cannot send messages\.$/],
    ['without the right to send', 'You do not have permission to send messages in this channel.'],
  ])('a %s member sees why instead of the text box', async (state, note) => {
    await openAs('john');
    const me = useServerStore.getState().members[lounge.id]!.find((m) => m.username === 'john')!;
    let channelId = channelNamed('general').id;
    act(() => {
      if (state === 'text-muted') useServerStore.getState().updateMemberTextMute(lounge.id, me.userId, true);
      if (state === 'timed out')
        useServerStore
          .getState()
          .updateMemberTimeout(lounge.id, me.userId, new Date(Date.now() + 600_000).toISOString());
    });
    if (state === 'without the right to send')
      channelId = useServerStore.getState().channels[lounge.id]!.find((c) => c.name === 'announcements')!.id;
    render(<Composer channelId={channelId} serverId={lounge.id} />);
    expect(screen.getByText(note)).toBeTruthy();
    expect(screen.queryByRole('textbox')).toBeNull();
  });
});

describe('polls and previews', () => {
  it('creates a poll with trimmed options and refuses options equal once trimmed', async () => {
    const general = channelNamed('general');
    render(<Composer channelId={general.id} serverId={lounge.id} />);
    fireEvent.click(screen.getByRole('button', { name: 'Add to message' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Create poll' }));
    const dialog = await screen.findByRole('dialog');
    fireEvent.change(within(dialog).getByLabelText('Question'), { target: { value: '  Lunch?  ' } });
    fireEvent.change(within(dialog).getByLabelText('Option 1'), { target: { value: 'Yes' } });
    fireEvent.change(within(dialog).getByLabelText('Option 2'), { target: { value: ' yes ' } });
    const create = within(dialog).getByRole('button', { name: 'Create poll' }) as HTMLButtonElement;
    expect(create.disabled).toBe(true);
    expect(within(dialog).getByText('Each option must be different.')).toBeTruthy();
    fireEvent.change(within(dialog).getByLabelText('Option 2'), { target: { value: ' No ' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Add option' }));
    fireEvent.click(create);
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect((await sentMessages(general.id))[0]!.body).toMatchObject({
      content: '',
      poll: { question: 'Lunch?', options: ['Yes', 'No'], multipleChoice: false, durationHours: 24 },
    });
  });

  it('shows a preview of the first link after a pause, sends it, and a dismissed one is suppressed', async () => {
    const general = channelNamed('general');
    render(<Composer channelId={general.id} serverId={lounge.id} />);
    type('look https://example.com/ now');
    await waitFor(() =>
      expect(document.querySelector('.is-composer-preview')?.textContent).toContain('Example Domain'),
    );
    press('Enter');
    await waitFor(async () => expect(await sentMessages(general.id)).toHaveLength(1));
    expect((await sentMessages(general.id))[0]!.body).toMatchObject({
      linkPreview: { url: 'https://example.com/', title: 'Example Domain' },
    });

    await waitFor(() => expect(textBox().value).toBe(''));
    type('again https://example.com/');
    await waitFor(() =>
      expect(document.querySelector('.is-composer-preview')?.textContent).toContain('Example Domain'),
    );
    fireEvent.click(screen.getByRole('button', { name: 'Hide link preview' }));
    expect(document.querySelector('.is-composer-preview')).toBeNull();
    type('again https://example.com/ !');
    await new Promise((r) => setTimeout(r, 450));
    expect(document.querySelector('.is-composer-preview')).toBeNull();
    press('Enter');
    await waitFor(async () => expect(await sentMessages(general.id)).toHaveLength(2));
    const second = (await sentMessages(general.id))[1]!.body!;
    expect(second.suppressLinkPreview).toBe(true);
    expect(second.linkPreview).toBeUndefined();
  });
});

describe('voice messages', () => {
  function stubMicrophone() {
    const mic = fakeMicrophone();
    const recorders: FakeRecorder[] = [];
    const scope = globalThis as { MediaRecorder?: unknown };
    const previousRecorder = scope.MediaRecorder;
    const previousDevices = Object.getOwnPropertyDescriptor(navigator, 'mediaDevices');
    Object.defineProperty(navigator, 'mediaDevices', {
      value: { getUserMedia: vi.fn(async () => mic.stream) },
      configurable: true,
    });
    restoreMedia = () => {
      scope.MediaRecorder = previousRecorder;
      if (previousDevices) Object.defineProperty(navigator, 'mediaDevices', previousDevices);
      else delete (navigator as { mediaDevices?: unknown }).mediaDevices;
    };
    class StubRecorder extends FakeRecorder {
      static isTypeSupported = (type: string) => type === 'audio/webm;codecs=opus';
      constructor(_stream: MediaStream, options: { mimeType: string }) {
        super(options.mimeType);
        recorders.push(this);
      }
    }
    scope.MediaRecorder = StubRecorder;
    return { mic, recorders };
  }

  it.each([
    ['closing the view', (view: ReturnType<typeof render>) => view.unmount()],
    [
      'changing the channel',
      (view: ReturnType<typeof render>) =>
        view.rerender(<Composer channelId={channelNamed('random').id} serverId={lounge.id} />),
    ],
  ])('%s releases the microphone and attaches nothing', async (_name, leave) => {
    const { mic } = stubMicrophone();
    const general = channelNamed('general');
    const view = render(<Composer channelId={general.id} serverId={lounge.id} />);
    fireEvent.click(screen.getByRole('button', { name: 'Record voice message' }));
    await screen.findByRole('button', { name: 'Stop recording' });
    leave(view);
    expect(mic.stops.count).toBe(1);
    await new Promise((r) => setTimeout(r, 20));
    expect(useDraftStore.getState().attachments[general.id] ?? []).toHaveLength(0);
  });

  it('stop attaches the recording and releases the microphone; cancel discards it', async () => {
    const { mic } = stubMicrophone();
    const general = channelNamed('general');
    render(<Composer channelId={general.id} serverId={lounge.id} />);
    fireEvent.click(screen.getByRole('button', { name: 'Record voice message' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Stop recording' }));
    expect(mic.stops.count).toBe(1);
    await waitFor(() =>
      expect(document.querySelector('.composer-attachment__name')?.textContent).toMatch(/^voice-\d+\.webm$/),
    );

    fireEvent.click(screen.getByRole('button', { name: 'Record voice message' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Discard recording' }));
    expect(mic.stops.count).toBe(2);
    await new Promise((r) => setTimeout(r, 20));
    expect(document.querySelectorAll('.composer-attachment')).toHaveLength(1);
  });
});

describe('tool buttons', () => {
  async function addSticker(name: string): Promise<string> {
    const bytes = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
    const session = (
      await svc.call(
        'POST',
        `/api/servers/${lounge.id}/stickers/upload-session`,
        { fileName: `${name}.png`, contentType: 'image/png', size: bytes.length },
        ownerToken,
      )
    ).data as { uploadUrl: string; fields: Record<string, string>; objectKey: string };
    const form = new FormData();
    for (const [field, value] of Object.entries(session.fields)) form.append(field, value);
    form.append('file', new Blob([bytes], { type: 'image/png' }), `${name}.png`);
    const stored = await fetch(session.uploadUrl.replace(/^http:\/\/127\.0\.0\.1:\d+/, svc.service.url), {
      method: 'POST',
      body: form,
    });
    expect(stored.ok).toBe(true);
    const sticker = (
      await svc.call('POST', `/api/servers/${lounge.id}/stickers`, { objectKey: session.objectKey, name }, ownerToken)
    ).data as { id: string };
    return sticker.id;
  }

  it('the sticker picker says when the server has none, and a picked sticker is sent with the reply target', async () => {
    const general = channelNamed('general');
    const view = render(<Composer channelId={general.id} serverId={lounge.id} />);
    fireEvent.click(screen.getByRole('button', { name: 'Stickers' }));
    await screen.findByText('No stickers on this server yet.');
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByText('No stickers on this server yet.')).toBeNull();
    view.unmount();

    const stickerId = await addSticker('wave');
    const page = (await svc.call('GET', `/api/channels/${general.id}/messages?limit=1`, undefined, ownerToken))
      .data as { messages: ChannelMessage[] };
    act(() => useMessageStore.getState().setReplyTarget(general.id, page.messages[0]!));
    render(<Composer channelId={general.id} serverId={lounge.id} />);
    fireEvent.click(screen.getByRole('button', { name: 'Stickers' }));
    fireEvent.click(await screen.findByRole('button', { name: 'wave' }));
    await waitFor(async () => expect(await sentMessages(general.id)).toHaveLength(1));
    expect((await sentMessages(general.id))[0]!.body).toEqual({
      content: '',
      replyToMessageId: page.messages[0]!.id,
      attachments: [],
      stickerId,
    });
    await waitFor(() => expect(useMessageStore.getState().replyTargets[general.id] ?? null).toBeNull());
  });

  it('without a GIF provider the GIF button only says so', async () => {
    // The local service normally hands out its own provider; answer as a service without one.
    forgetGifConfig();
    await svc.call('POST', '/__test/failures', { method: 'GET', path: '/api/gifs/config', status: 204, count: 1 });
    const general = channelNamed('general');
    render(<Composer channelId={general.id} serverId={lounge.id} />);
    fireEvent.click(screen.getByRole('button', { name: 'Add GIF' }));
    await waitFor(() => expect(toastLines()).toContain('info: GIF picker coming soon.'));
    expect(document.querySelector('.gif-picker')).toBeNull();
  });

  it('an emoji goes in at the caret and the caret follows it', async () => {
    const general = channelNamed('general');
    render(<Composer channelId={general.id} serverId={lounge.id} />);
    type('see you');
    const box = textBox();
    box.focus();
    box.setSelectionRange(3, 3);
    loadRealEmojiCatalog();
    fireEvent.click(screen.getByRole('button', { name: 'Emoji' }));
    const picker = screen.getByRole('dialog', { name: 'Emoji' });
    expect(document.activeElement).toBe(within(picker).getByRole('searchbox'));
    fireEvent.click(within(picker).getByRole('button', { name: 'party popper' }));
    expect(textBox().value).toBe('see🎉 you');
    await waitFor(() => expect(textBox().selectionStart).toBe(3 + '🎉'.length));
    expect(document.activeElement).toBe(textBox());
    expect(document.querySelector('.emoji-picker')).toBeNull();
  });
});
