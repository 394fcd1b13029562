// The keyboard of the message list: the messages of the open timeline form one tab stop moved by
// the arrow keys (the newest message holds it first; Tab then enters that message's own controls),
// and a focused message runs its actions with single keys. The menu key (or Shift+F10) opens the message's menu with every action.
import type { RovingOptions } from '../ui/roving';

export const TIMELINE_ROVING: RovingOptions = {
  items: ':scope > .timeline .message-row',
  start: 'last',
  innerStops: true,
};

/** The single keys of a focused message and the actions they run, in the order the help lists them. */
export const MESSAGE_KEYS: readonly { key: string; action: string; label: string }[] = [
  { key: 'R', action: 'reply', label: 'chat.action.reply' },
  { key: '+', action: 'react', label: 'chat.action.react' },
  { key: 'E', action: 'edit', label: 'chat.action.edit' },
  { key: 'T', action: 'thread', label: 'threads.start' },
  { key: 'F', action: 'forward', label: 'chat.action.forward' },
  { key: 'P', action: 'pin', label: 'chat.action.pin' },
  { key: 'U', action: 'unread', label: 'notificationPrefs.markUnread' },
  { key: 'Delete', action: 'delete', label: 'chat.action.delete' },
];

/** The action a key press on a focused message asks for, when the message offers it. */
export function messageActionFor(
  event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'altKey' | 'metaKey'>,
  offered: readonly string[],
): string | null {
  if (event.ctrlKey || event.altKey || event.metaKey) return null;
  const key = event.key.length === 1 ? event.key.toUpperCase() : event.key;
  const entry = MESSAGE_KEYS.find((candidate) => candidate.key === key || (candidate.key === '+' && key === '='));
  return entry && offered.includes(entry.action) ? entry.action : null;
}
