// The reaction tray under a message: pills with counts, the add button, the emoji picker (with the
// server's custom emoji), and the dialog listing who reacted (with the removal controls).
import { useEffect, useMemo, useRef, useState, type RefObject } from 'react';
import type { ReactionRecord } from '../../api/types';
import { formatNumber, useTranslation } from '../../i18n';
import { describeApiError } from '../../session/describeApiError';
import { useAuthStore } from '../../stores/authStore';
import { error as errorToast } from '../../stores/toastStore';
import { Avatar, Button, Dialog } from '../ui';
import { EmojiPicker, type PickerCustomSection } from '../emoji/EmojiPicker';
import {
  applyReaction,
  clearAllReactions,
  emojiSourceKey,
  keyOf,
  loadCustomEmoji,
  loadReactionDetails,
  pickedFromReaction,
  QUICK_EMOJI,
  removeUserReaction,
  targetOf,
  type EmojiSource,
  type PickedEmoji,
  type PickerEmoji,
  type ReactionScope,
} from './reactions';
import { ChatIcon } from './Icons';
import { detailsGates, trayGates } from './timelineModel';

export interface ReactionTrayProps {
  scope: ReactionScope;
  messageId: string;
  reactions: readonly ReactionRecord[];
  canReact: boolean;
  canManageReactions?: boolean;
  emojiSource: EmojiSource;
  showInlineAddButtonWhenEmpty?: boolean;
  pickerOpen: boolean;
  onPickerOpenChange: (open: boolean) => void;
}

function emojiLabel(reaction: ReactionRecord): string {
  if (reaction.kind === 'custom') return reaction.customEmoji?.name || 'emoji';
  return reaction.unicodeEmoji ?? reaction.key;
}

function EmojiGlyph({ reaction }: { reaction: ReactionRecord }) {
  if (reaction.kind === 'custom' && reaction.customEmoji?.imageUrl) {
    return <img className="reaction-emoji-image" src={reaction.customEmoji.imageUrl} alt="" draggable={false} />;
  }
  return <span className="reaction-emoji">{reaction.unicodeEmoji ?? reaction.key}</span>;
}

export function ReactionTray({
  scope,
  messageId,
  reactions,
  canReact,
  canManageReactions = false,
  emojiSource,
  showInlineAddButtonWhenEmpty = true,
  pickerOpen,
  onPickerOpenChange,
}: ReactionTrayProps) {
  const { t } = useTranslation();
  const [busyKeys, setBusyKeys] = useState<ReadonlySet<string>>(new Set());
  const [detailsKey, setDetailsKey] = useState<string | null | undefined>(undefined);
  const gates = trayGates(reactions, canReact, showInlineAddButtonWhenEmpty);
  const anchorRef = useRef<HTMLDivElement>(null);

  const toggle = async (emoji: PickedEmoji) => {
    const key = keyOf(emoji);
    if (!key || busyKeys.has(key)) return;
    const existing = reactions.find(
      (reaction) =>
        reaction.key === key ||
        (reaction.kind === 'custom' && reaction.customEmoji?.id === key) ||
        reaction.unicodeEmoji === key,
    );
    const removing = existing?.reactedByCurrentUser === true;
    setBusyKeys((keys) => new Set(keys).add(key));
    try {
      await applyReaction(scope, messageId, reactions, emoji, removing);
    } catch (failure) {
      errorToast(describeApiError(failure, 'chat.reactionApplyFailed'));
    } finally {
      setBusyKeys((keys) => {
        const next = new Set(keys);
        next.delete(key);
        return next;
      });
    }
  };

  const selected = detailsKey ? (reactions.find((reaction) => reaction.key === detailsKey) ?? null) : null;

  return (
    <div className="reaction-anchor" ref={anchorRef}>
      {gates.showTray ? (
        <div className="reaction-tray" role="group">
          {gates.visible.map((reaction) => {
            const label = emojiLabel(reaction);
            const busy = busyKeys.has(
              reaction.kind === 'custom'
                ? (reaction.customEmoji?.id ?? reaction.key)
                : (reaction.unicodeEmoji ?? reaction.key),
            );
            return (
              <span
                className={['reaction-pill-group', reaction.reactedByCurrentUser ? 'is-current-user' : '']
                  .filter(Boolean)
                  .join(' ')}
                key={reaction.key}
              >
                <button
                  type="button"
                  className={['reaction-pill', reaction.reactedByCurrentUser ? 'is-current-user' : '']
                    .filter(Boolean)
                    .join(' ')}
                  aria-pressed={reaction.reactedByCurrentUser}
                  aria-label={t('chat.reaction.pillLabel', { emoji: label, count: formatNumber(reaction.count) })}
                  title={label}
                  disabled={!canReact || busy}
                  onClick={() => void toggle(pickedFromReaction(reaction))}
                >
                  <EmojiGlyph reaction={reaction} />
                  <span className="reaction-count">{reaction.count}</span>
                </button>
                <button
                  type="button"
                  className="reaction-details-button"
                  title={t('chat.reaction.detailsTitle')}
                  aria-label={t('chat.reaction.detailsLabel', { emoji: label })}
                  onClick={() => setDetailsKey(reaction.key)}
                >
                  <ChatIcon name="details" size={14} />
                </button>
              </span>
            );
          })}
          {gates.showAddButton ? (
            <button
              type="button"
              className={['reaction-add', pickerOpen ? 'is-active' : ''].filter(Boolean).join(' ')}
              aria-label={t('chat.action.react')}
              title={t('chat.action.react')}
              aria-expanded={pickerOpen}
              onClick={() => onPickerOpenChange(!pickerOpen)}
            >
              <ChatIcon name="react" size={16} />
              <span aria-hidden="true">+</span>
            </button>
          ) : null}
        </div>
      ) : null}
      {pickerOpen ? (
        <ReactionPicker
          source={emojiSource}
          anchor={anchorRef}
          onPick={(emoji) => {
            onPickerOpenChange(false);
            void toggle(emoji);
          }}
          onClose={() => onPickerOpenChange(false)}
        />
      ) : null}
      <ReactionDetailsDialog
        open={detailsKey !== undefined}
        scope={scope}
        messageId={messageId}
        reaction={selected}
        canManageReactions={canManageReactions}
        onRemoveOwn={async () => {
          if (!selected) return;
          await toggle(pickedFromReaction(selected));
        }}
        onClose={() => setDetailsKey(undefined)}
      />
    </div>
  );
}

export function ReactionPicker({
  source,
  anchor,
  onPick,
  onClose,
}: {
  source: EmojiSource;
  anchor: RefObject<HTMLElement | null>;
  onPick: (emoji: PickedEmoji) => void;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const [custom, setCustom] = useState<PickerEmoji[] | null>(null);
  const sourceKey = emojiSourceKey(source);

  useEffect(() => {
    if (!source) return;
    let live = true;
    setCustom(null);
    loadCustomEmoji(source).then(
      (list) => live && setCustom(list),
      () => live && setCustom([]),
    );
    return () => {
      live = false;
    };
    // The source's key names it; a new object for the same source loads nothing again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [sourceKey]);

  const customSection = useMemo(() => {
    if (!source) return null;
    const section: PickerCustomSection =
      custom === null
        ? { status: 'loading' }
        : custom.length === 0
          ? { status: 'empty' }
          : {
              status: 'ready',
              emoji: custom.map((emoji) => ({
                id: emoji.id,
                name: emoji.name,
                imageUrl: emoji.imageUrl,
                title:
                  emoji.isExternal && emoji.sourceServerName ? `${emoji.name} • ${emoji.sourceServerName}` : emoji.name,
              })),
            };
    return {
      title: t('chat.reactionPicker.customTitle'),
      loadingText: t('chat.reactionPicker.loading'),
      emptyText: t('chat.reactionPicker.empty'),
      section,
    };
  }, [source, custom, t]);

  return (
    <EmojiPicker
      anchor={anchor}
      align="start"
      label={t('chat.reactionPicker.title')}
      itemLabel={(name) => t('chat.reactionPicker.pickEmoji', { emoji: name })}
      starter={QUICK_EMOJI}
      custom={customSection}
      onClose={onClose}
      onPick={(pick) =>
        onPick(
          pick.kind === 'unicode'
            ? { unicodeEmoji: pick.emoji }
            : { custom: { id: pick.emoji.id, name: pick.emoji.name, imageUrl: pick.emoji.imageUrl } },
        )
      }
    />
  );
}

interface DetailsUser {
  userId: string;
  displayName: string;
  username: string;
  avatarUrl: string | null;
  isCurrentUser: boolean;
}

/**
 * The people behind one reaction. The answer lists reactions each with their `users`, or (for a
 * request that names one emoji) the users themselves.
 */
function usersOf(answer: unknown, key: string, currentUserId: string | null): DetailsUser[] {
  const list = (answer as { reactions?: unknown })?.reactions;
  if (!Array.isArray(list)) return [];
  const records = list.filter((item): item is Record<string, unknown> => !!item && typeof item === 'object');
  let users: Record<string, unknown>[];
  if (records.some((item) => Array.isArray(item.users))) {
    const entry = records.find((item) => item.key === key) ?? (records.length === 1 ? records[0] : null);
    users = Array.isArray(entry?.users) ? (entry.users as Record<string, unknown>[]) : [];
  } else {
    users = records.filter((item) => typeof item.userId === 'string');
  }
  return users.map((user) => ({
    userId: String(user.userId),
    displayName: typeof user.displayName === 'string' ? user.displayName : String(user.username ?? ''),
    username: typeof user.username === 'string' ? user.username : '',
    avatarUrl: typeof user.avatarUrl === 'string' ? user.avatarUrl : null,
    isCurrentUser: typeof user.isCurrentUser === 'boolean' ? user.isCurrentUser : user.userId === currentUserId,
  }));
}

function ReactionDetailsDialog({
  open,
  scope,
  messageId,
  reaction,
  canManageReactions,
  onRemoveOwn,
  onClose,
}: {
  open: boolean;
  scope: ReactionScope;
  messageId: string;
  reaction: ReactionRecord | null;
  canManageReactions: boolean;
  onRemoveOwn: () => Promise<void>;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const [users, setUsers] = useState<DetailsUser[] | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [reload, setReload] = useState(0);
  const target = reaction ? targetOf(pickedFromReaction(reaction)) : null;
  const targetKey = target ? JSON.stringify(target) : null;

  useEffect(() => {
    if (!open || !target || !reaction) return;
    let live = true;
    setUsers(null);
    setLoadError(null);
    loadReactionDetails(scope, messageId, target).then(
      (answer) => live && setUsers(usersOf(answer, reaction.key, useAuthStore.getState().user?.id ?? null)),
      (failure) => live && setLoadError(describeApiError(failure, 'chat.reactionUsersLoadFailed')),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, targetKey, messageId, reload]);

  const gates = detailsGates({
    scope: scope.kind,
    canManageReactions,
    reactedByMe: reaction?.reactedByCurrentUser === true,
  });
  const name = reaction ? emojiLabel(reaction) : null;

  const run = async (action: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    try {
      await action();
    } finally {
      setBusy(false);
    }
  };

  const removeUser = (userId: string) =>
    run(async () => {
      if (!target) return;
      try {
        if (await removeUserReaction(scope, messageId, userId, target)) setReload((n) => n + 1);
      } catch (failure) {
        errorToast(describeApiError(failure, 'chat.reactionRemoveFailed'));
      }
    });

  return (
    <Dialog
      open={open}
      onClose={onClose}
      className="reaction-details"
      size="s"
      title={reaction ? name || t('chat.reaction.emojiFallback') : t('chat.reaction.detailsTitle')}
      description={reaction ? t('chat.reaction.count', { count: reaction.count }) : t('chat.reaction.usersTitle')}
      footer={<Button onClick={onClose}>{t('common.close')}</Button>}
    >
      {reaction ? (
        <div className="reaction-details__summary">
          <EmojiGlyph reaction={reaction} />
          <span>{t('chat.reaction.count', { count: reaction.count })}</span>
          <span className="reaction-details__actions">
            {gates.removeOwn ? (
              <Button
                size="s"
                disabled={busy}
                onClick={() =>
                  run(async () => {
                    await onRemoveOwn();
                    setReload((n) => n + 1);
                  })
                }
              >
                {t('chat.reaction.removeOwn')}
              </Button>
            ) : null}
            {gates.clearAll ? (
              <Button
                size="s"
                variant="danger"
                disabled={busy}
                onClick={() =>
                  run(async () => {
                    try {
                      await clearAllReactions(scope, messageId);
                      onClose();
                    } catch (failure) {
                      errorToast(describeApiError(failure, 'chat.reactionsClearFailed'));
                    }
                  })
                }
              >
                {t('chat.reaction.clearAll')}
              </Button>
            ) : null}
          </span>
        </div>
      ) : null}
      <h3 className="reaction-details__users-title">{t('chat.reaction.usersTitle')}</h3>
      {loadError ? (
        <p className="reaction-details__note is-error" role="alert">
          {loadError}
        </p>
      ) : users === null ? (
        <p className="reaction-details__note">{t('chat.reaction.usersLoading')}</p>
      ) : users.length === 0 ? (
        <p className="reaction-details__note">{t('chat.reaction.usersEmpty')}</p>
      ) : (
        <ul className="reaction-details__users">
          {users.map((user) => (
            <li key={user.userId} className="reaction-details__user">
              <Avatar name={user.displayName} imageUrl={user.avatarUrl} size={28} />
              <span className="reaction-details__name">
                <strong>{user.displayName}</strong>
                <span>@{user.username}</span>
              </span>
              {user.isCurrentUser && scope.kind === 'channel' ? (
                <Button size="s" disabled={busy} onClick={() => void removeUser(user.userId)}>
                  {t('chat.reaction.remove')}
                </Button>
              ) : user.isCurrentUser ? (
                <Button size="s" disabled={busy} onClick={() => run(onRemoveOwn).then(() => setReload((n) => n + 1))}>
                  {t('chat.reaction.remove')}
                </Button>
              ) : gates.removeOthers ? (
                <button
                  type="button"
                  className="reaction-details__remove"
                  aria-label={t('chat.reaction.remove')}
                  title={t('chat.reaction.remove')}
                  disabled={busy}
                  onClick={() => void removeUser(user.userId)}
                >
                  <ChatIcon name="close" size={14} />
                </button>
              ) : null}
            </li>
          ))}
        </ul>
      )}
    </Dialog>
  );
}
