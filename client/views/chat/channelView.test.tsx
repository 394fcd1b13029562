import { act, cleanup, createEvent, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, expect, it, vi } from 'vitest';
import type { ChannelRecord } from '../../api/types';
import { useAnnouncementStore } from '../../stores/announcementStore';
import { useAuthStore } from '../../stores/authStore';
import { useConnectionStore } from '../../stores/connectionStore';
import { useDraftStore } from '../../stores/draftStore';
import { useMessageStore } from '../../stores/messageStore';
import { hubGroups as hub } from '../../test/chatHubStub';
import { findChannel, showServer, signInToLounge, useTestService } from '../../test/serviceSession';
import { LiveAnnouncer } from '../shell/LiveAnnouncer';
import { ChannelView, TypingLine } from './ChannelView';

// The hub connection has its own tests; here only the group joins are watched.
vi.mock('../../realtime/chatHub', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  ...(await import('../../test/chatHubStub')).hubGroups,
}));

const svc = useTestService({ resetEachTest: false });
let general: ChannelRecord;

beforeAll(async () => {
  const { lounge, channels } = await signInToLounge(svc);
  general = findChannel(channels, 'general');
  showServer(lounge, channels);
});

afterEach(() => {
  cleanup();
  useMessageStore.getState().reset();
  useDraftStore.getState().reset();
});

function drag(type: 'dragEnter' | 'dragLeave' | 'drop', target: Element, types: string[], files: File[] = []) {
  const event = createEvent[type](target);
  Object.defineProperty(event, 'dataTransfer', { value: { types, files, dropEffect: 'none' } });
  fireEvent(target, event);
}

it('joins the channel group while open and leaves it after', () => {
  const { unmount } = render(<ChannelView channel={general} />);
  expect(hub.joinChannel).toHaveBeenCalledWith(general.id);
  unmount();
  expect(hub.leaveChannel).toHaveBeenCalledWith(general.id);
});

it('file drags show the drop overlay through nested enters and leaves; a drop hands the files to the composer', () => {
  render(<ChannelView channel={general} />);
  const view = document.querySelector('.channel-view')!;
  const inner = document.querySelector('.channel-view__header')!;

  drag('dragEnter', view, ['text/plain']);
  expect(screen.queryByText('Drop files')).toBeNull();

  drag('dragEnter', view, ['Files']);
  drag('dragEnter', inner, ['Files']);
  drag('dragLeave', inner, ['Files']);
  expect(screen.getByText('Drop files')).toBeTruthy();
  drag('dragLeave', view, ['Files']);
  expect(screen.queryByText('Drop files')).toBeNull();

  drag('dragEnter', view, ['Files']);
  const file = new File(['hello'], 'notes.txt', { type: 'text/plain' });
  drag('drop', inner, ['Files'], [file]);
  expect(screen.queryByText('Drop files')).toBeNull();
  expect(useDraftStore.getState().attachments[general.id]?.map((attachment) => attachment.file.name)).toEqual([
    'notes.txt',
  ]);
});

it.each([
  [[], ''],
  [['Mert'], 'Mert is typing...'],
  [['Mert', 'Ayşe'], 'Mert and Ayşe are typing...'],
  [['Mert', 'Ayşe', 'John'], '3 people are typing...'],
  [['Mert', 'Deniz'], 'Mert is typing...'],
])('typing line for %j', (names, text) => {
  const me = useAuthStore.getState().user!;
  useConnectionStore.getState().reset();
  for (const name of names) {
    const userId = name === 'Deniz' ? me.id : `user-${name}`;
    useConnectionStore
      .getState()
      .setTyping('room', { userId, username: name.toLowerCase(), displayName: name, channelId: 'room' });
  }
  const { container } = render(<TypingLine channelId="room" />);
  expect(container.querySelector('.typing-line')!.textContent).toBe(text);
});

it('the window announcer says once who starts typing in the line on screen, not repeats, oneself or who typed before it appeared', async () => {
  const me = useAuthStore.getState().user!;
  const typing = (userId: string, displayName: string) =>
    act(() =>
      useConnectionStore
        .getState()
        .setTyping('room', { userId, username: displayName.toLowerCase(), displayName, channelId: 'room' }),
    );
  useConnectionStore.getState().reset();
  useAnnouncementStore.getState().reset();
  typing('user-emma', 'Emma');
  render(
    <>
      <LiveAnnouncer />
      <TypingLine channelId="room" />
    </>,
  );
  const region = document.querySelector('.live-announcer')!;
  const said: string[] = [];
  new MutationObserver((records) =>
    records.forEach((record) => record.addedNodes.forEach((node) => said.push(node.textContent ?? ''))),
  ).observe(region, { childList: true });
  expect(document.querySelector('.typing-line')!.getAttribute('aria-live')).toBeNull();

  typing('user-mert', 'Mert');
  typing('user-mert', 'Mert');
  typing('user-emma', 'Emma');
  typing(me.id, me.displayName);
  typing('user-ayse', 'Ayşe');
  act(() => useConnectionStore.getState().clearTyping('room', 'user-mert'));
  typing('user-mert', 'Mert');
  await Promise.resolve();
  expect(said).toEqual(['Mert is typing...', 'Ayşe is typing...', 'Mert is typing...']);
});
