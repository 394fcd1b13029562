// What the window's one polite live region reads out next: a new message from someone else in the
// open timeline, people who started typing there, or a change of the chat connection. Each announcement has its own number, so the
// same words said twice are read twice and one arrival is read once.
import { create } from 'zustand';
import { heldUpdates } from './heldUpdates';
import type { ChannelMessage } from '../api/types';
import type { ConnectionStatus } from './connectionStore';

export type Announcement =
  | { id: number; kind: 'message'; author: string; content: string }
  | { id: number; kind: 'typing'; names: string[] }
  | { id: number; kind: 'connection'; status: 'connecting' | 'lost' | 'restored' };

export interface AnnouncementState {
  current: Announcement | null;
  announceMessage(author: string, content: string): void;
  announceTyping(names: string[]): void;
  announceConnection(status: 'connecting' | 'lost' | 'restored'): void;
  reset(): void;
}

let next = 1;

export const useAnnouncementStore = create<AnnouncementState>()(
  heldUpdates((set) => ({
    current: null,
    announceMessage: (author, content) => set({ current: { id: next++, kind: 'message', author, content } }),
    announceTyping: (names) =>
      set((state) => (names.length === 0 ? state : { current: { id: next++, kind: 'typing', names } })),
    announceConnection: (status) => set({ current: { id: next++, kind: 'connection', status } }),
    reset: () => set({ current: null }),
  })),
);

type Arrival = Pick<ChannelMessage, 'authorId' | 'authorDisplayName' | 'authorUsername' | 'content'>;

/**
 * A message that arrived from the hub, once added, in `place` (its channel or conversation):
 * announced when it is someone else's and belongs to the timeline on screen (`openPlace`). The
 * backlog and one's own messages are never read out.
 */
export function announceArrival(
  message: Arrival,
  place: string,
  signedInUserId: string | null,
  openPlace: string | null,
): void {
  if (message.authorId === signedInUserId || place !== openPlace) return;
  useAnnouncementStore.getState().announceMessage(message.authorDisplayName || message.authorUsername, message.content);
}

/**
 * The people of `typing` who were not typing before (`previousIds`): a repeat of someone already
 * typing, which the hub sends every few seconds, is no start.
 */
export function typingStarters<T extends { userId: string }>(
  previousIds: ReadonlySet<string>,
  typing: readonly T[],
): T[] {
  return typing.filter((entry) => !previousIds.has(entry.userId));
}

/** The announcement a change of the hub's status calls for, if any (only after a first connection). */
export function connectionChange(
  previous: ConnectionStatus,
  status: ConnectionStatus,
  hasConnectedOnce: boolean,
): 'connecting' | 'lost' | 'restored' | null {
  if (!hasConnectedOnce || previous === status) return null;
  if (status === 'connected')
    return previous === 'connecting' || previous === 'disconnected' || previous === 'error' ? 'restored' : null;
  if (status === 'connecting') return 'connecting';
  return previous === 'disconnected' || previous === 'error' ? null : 'lost';
}
