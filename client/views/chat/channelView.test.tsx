import { cleanup, createEvent, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, expect, it, vi } from 'vitest';
import type { ChannelRecord } from '../../api/types';
import { useAuthStore } from '../../stores/authStore';
import { useConnectionStore } from '../../stores/connectionStore';
import { useDraftStore } from '../../stores/draftStore';
import { useMessageStore } from '../../stores/messageStore';
import { hubGroups as hub } from '../../test/chatHubStub';
import { findChannel, showServer, signInToLounge, useTestService } from '../../test/serviceSession';
import { ChannelView, TypingLine } from './ChannelView';

// The hub connection has its own tests; here only the group joins are watched.
vi.mock('../../realtime/chatHub', async (importOriginal) => ({ ...(await importOriginal<object>()), ...(await import('../../test/chatHubStub')).hubGroups }));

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
  expect(useDraftStore.getState().attachments[general.id]?.map((attachment) => attachment.file.name)).toEqual(['notes.txt']);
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
    useConnectionStore.getState().setTyping('room', { userId, username: name.toLowerCase(), displayName: name, channelId: 'room' });
  }
  const { container } = render(<TypingLine channelId="room" />);
  expect(container.querySelector('.typing-line')!.textContent).toBe(text);
});
