// The home workspace's columns: the conversation list in the side column, the open conversation
// (or the chosen friend or draft contact) in the centre, and the friends and contact panel on the
// right.
import { useShallow } from 'zustand/react/shallow';
// The friends and conversation hub events live with the views that show them.
import '../../realtime/socialEvents';
import { useTranslation } from '../../i18n';
import { useAuthStore } from '../../stores/authStore';
import { sortConversations, useConversationStore } from '../../stores/conversationStore';
import { useFriendsStore } from '../../stores/friendsStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { Avatar } from '../ui';
import { presenceDot } from '../members/presence';

/** The conversations, newest first; the full list view replaces this with its own. */
export function ConversationList() {
  const { t } = useTranslation();
  const conversations = useConversationStore(useShallow((state) => Object.values(state.summaries)));
  const selected = useWorkspaceStore((state) => state.selectedConversationId);
  const select = useWorkspaceStore((state) => state.setSelectedConversationId);
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const sorted = sortConversations(conversations);
  return (
    <nav className="conversation-list" aria-label={t('serverSidebar.homeAria')}>
      <ul>
        {sorted.map((conversation) => {
          const others = conversation.members.filter((member) => member.userId !== userId);
          const name = conversation.name || others.map((member) => member.displayName || member.username).join(', ') || '—';
          return (
            <li key={conversation.id}>
              <button
                type="button"
                className={`conversation-list__item${selected === conversation.id ? ' is-active' : ''}`}
                aria-current={selected === conversation.id ? 'true' : undefined}
                onClick={() => select(conversation.id)}
              >
                <Avatar name={name} imageUrl={conversation.type === 'direct' ? others[0]?.avatarUrl : null} size={32} />
                <span className="conversation-list__name">{name}</span>
              </button>
            </li>
          );
        })}
      </ul>
    </nav>
  );
}

export function FriendsColumn() {
  const { t } = useTranslation();
  const friends = useFriendsStore((state) => state.friends);
  return (
    <aside className="member-column">
      <ul className="member-column__list">
        {friends.map((friend) => (
          <li key={friend.userId} className="member-column__row">
            <Avatar name={friend.displayName || friend.username} imageUrl={friend.avatarUrl} size={32} status={presenceDot(friend.status)} statusLabel={t(`presence.${presenceDot(friend.status)}`)} />
            <span>{friend.displayName || friend.username}</span>
          </li>
        ))}
      </ul>
    </aside>
  );
}

