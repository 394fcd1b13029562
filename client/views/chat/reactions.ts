// Reactions of channel and conversation messages: one set of operations over either REST family,
// storing the result in the matching store.
import { conversationApi, messageApi, serverApi, userApi } from '../../api';
import type { CustomEmoji, ReactionDetails, ReactionRecord, ReactionsAnswer, ReactionTarget } from '../../api/types';
import { registerSignOutReset } from '../../stores/authStore';
import { useConversationStore } from '../../stores/conversationStore';
import { reactionsAfterOwnAction, useMessageStore } from '../../stores/messageStore';

export type ReactionScope =
  { kind: 'channel'; channelId: string; serverId: string | null } | { kind: 'conversation'; conversationId: string };

export type EmojiSource = { kind: 'server'; serverId: string } | { kind: 'global' } | null;

/** What the user picked: a unicode emoji, or a custom emoji with its record for the local count. */
export type PickedEmoji = { unicodeEmoji: string } | { custom: { id: string; name?: string; imageUrl?: string } };

/** The quick set the picker offers, in this order. */
export const QUICK_EMOJI = [
  '😀',
  '😁',
  '😂',
  '🤣',
  '😅',
  '😊',
  '😍',
  '😘',
  '😎',
  '🤩',
  '😏',
  '🤔',
  '😴',
  '😭',
  '😡',
  '🥳',
  '🎉',
  '✨',
  '🔥',
  '💯',
  '👍',
  '👎',
  '🙏',
  '👏',
  '💖',
  '💙',
  '💚',
  '💜',
  '🤍',
  '💔',
  '👀',
  '🫡',
  '🤝',
  '✅',
  '❌',
  '⚡',
  '🌈',
  '☕',
  '🍯',
  '🎮',
  '🧠',
  '🚀',
  '🫶',
  '🤯',
  '😬',
  '😄',
  '😷',
  '🤖',
] as const;

type ConversationReactionSink = (conversationId: string, messageId: string, reactions: ReactionRecord[]) => void;
let conversationSink: ConversationReactionSink | null = null;

/** Where conversation message reactions go instead of the conversation store (tests). */
export function setConversationReactionSink(sink: ConversationReactionSink | null): void {
  conversationSink = sink;
}

export function targetOf(emoji: PickedEmoji): ReactionTarget | null {
  if ('unicodeEmoji' in emoji) return emoji.unicodeEmoji ? { unicodeEmoji: emoji.unicodeEmoji } : null;
  return emoji.custom.id ? { customEmojiId: emoji.custom.id } : null;
}

export function keyOf(emoji: PickedEmoji): string {
  return 'unicodeEmoji' in emoji ? emoji.unicodeEmoji : emoji.custom.id;
}

export function pickedFromReaction(reaction: ReactionRecord): PickedEmoji {
  return reaction.kind === 'custom' && reaction.customEmoji
    ? { custom: reaction.customEmoji }
    : { unicodeEmoji: reaction.unicodeEmoji ?? reaction.key };
}

export function storeReactions(scope: ReactionScope, messageId: string, reactions: ReactionRecord[]): void {
  if (scope.kind === 'channel') useMessageStore.getState().setMessageReactions(scope.channelId, messageId, reactions);
  else if (conversationSink) conversationSink(scope.conversationId, messageId, reactions);
  else useConversationStore.getState().setConversationMessageReactions(scope.conversationId, messageId, reactions);
}

function answerReactions(answer: ReactionsAnswer | null | undefined): ReactionRecord[] | null {
  return answer && Array.isArray(answer.reactions) ? answer.reactions : null;
}

/**
 * Adds or removes the user's reaction and stores the result: the service's list, or, when it
 * answered without one, the list computed from the current one.
 */
export async function applyReaction(
  scope: ReactionScope,
  messageId: string,
  current: readonly ReactionRecord[],
  emoji: PickedEmoji,
  removing: boolean,
): Promise<void> {
  const target = targetOf(emoji);
  if (!target) return;
  const answer =
    scope.kind === 'channel'
      ? await (removing ? messageApi.removeReaction : messageApi.addReaction)(scope.channelId, messageId, target)
      : await (removing ? conversationApi.removeReaction : conversationApi.addReaction)(
          scope.conversationId,
          messageId,
          target,
        );
  let next = answerReactions(answer);
  if (!next) {
    next = reactionsAfterOwnAction(current, target, !removing);
    if (!removing && 'custom' in emoji) {
      next = next.map((reaction) =>
        reaction.kind === 'custom' && reaction.customEmoji?.id === emoji.custom.id && !reaction.customEmoji.imageUrl
          ? { ...reaction, customEmoji: { ...emoji.custom } }
          : reaction,
      );
    }
  }
  storeReactions(scope, messageId, next);
}

export function loadReactionDetails(
  scope: ReactionScope,
  messageId: string,
  target: ReactionTarget,
): Promise<ReactionDetails> {
  return scope.kind === 'channel'
    ? messageApi.getReactionDetails(scope.channelId, messageId, target)
    : conversationApi.getReactionDetails(scope.conversationId, messageId, target);
}

export async function clearAllReactions(scope: ReactionScope, messageId: string): Promise<void> {
  if (scope.kind === 'channel') await messageApi.clearAllReactions(scope.channelId, messageId);
  else await conversationApi.clearAllReactions(scope.conversationId, messageId);
  storeReactions(scope, messageId, []);
}

/** Removes one user's reaction (channels only; conversations have no such call). */
export async function removeUserReaction(
  scope: ReactionScope,
  messageId: string,
  userId: string,
  target: ReactionTarget,
): Promise<boolean> {
  if (scope.kind !== 'channel') return false;
  const answer = await messageApi.removeUserReaction(scope.channelId, messageId, userId, target);
  const list = answerReactions(answer);
  if (list) storeReactions(scope, messageId, list);
  return true;
}

export interface PickerEmoji {
  id: string;
  name: string;
  imageUrl: string;
  isExternal: boolean;
  sourceServerName: string | null;
}

function toPickerEmoji(raw: CustomEmoji & Record<string, unknown>): PickerEmoji | null {
  const imageUrl = (raw.imageUrl ?? raw.url) as string | undefined;
  if (!raw.id || !imageUrl) return null;
  return {
    id: raw.id,
    name: raw.name ?? '',
    imageUrl,
    isExternal: raw.isExternal === true,
    sourceServerName: typeof raw.sourceServerName === 'string' ? raw.sourceServerName : null,
  };
}

const emojiCache = new Map<string, Promise<PickerEmoji[]>>();

export function emojiSourceKey(source: EmojiSource): string | null {
  if (!source) return null;
  return source.kind === 'server' ? `server:${source.serverId}` : 'global';
}

/** The custom emoji of a source, fetched once per source; a failure is not kept, so it is retried. */
export function loadCustomEmoji(source: Exclude<EmojiSource, null>): Promise<PickerEmoji[]> {
  const key = emojiSourceKey(source)!;
  let pending = emojiCache.get(key);
  if (!pending) {
    const request = source.kind === 'server' ? serverApi.getEmojis(source.serverId) : userApi.getEmojis();
    pending = (request as Promise<unknown>).then((list) =>
      (Array.isArray(list) ? list : [])
        .map((raw) => toPickerEmoji(raw as CustomEmoji & Record<string, unknown>))
        .filter((emoji): emoji is PickerEmoji => emoji !== null),
    );
    pending.catch(() => emojiCache.delete(key));
    emojiCache.set(key, pending);
  }
  return pending;
}

export function forgetCustomEmoji(): void {
  emojiCache.clear();
}

// Another account may see other emoji.
registerSignOutReset('customEmojiCache', forgetCustomEmoji);
