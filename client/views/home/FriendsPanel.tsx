// The home workspace's right column: the group quick action, the selected person with the servers
// the user shares with them, the user search with its friend actions, incoming and outgoing
// requests, the friends with message, invite and block actions, blocked users, and safety notes.
import { useMemo, useState, type ReactNode } from 'react';
import { useShallow } from 'zustand/react/shallow';
import type { BlockedEntry, FriendEntry, FriendRequestEntry, ServerRecord } from '../../api/types';
import { foldForSearch, formatDate, formatNumber, useTranslation } from '../../i18n';
import { hasServerPermission } from '../../permissions';
import { useAuthStore } from '../../stores/authStore';
import { useConversationStore } from '../../stores/conversationStore';
import {
  changeUserSearch,
  USER_SEARCH_MIN_CHARS,
  useFriendsStore,
  type UserSearchEntry,
} from '../../stores/friendsStore';
import { useServerStore } from '../../stores/serverStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { Avatar, Button, ConfirmDialog, ContextMenu, IconButton, type MenuEntry } from '../ui';
import { normalizeStatus } from '../../presence/status';
import { inviteToServer, openDirectMessage, type DirectPerson } from '../shell/navigation';
import { contactOf, personName, sharedServersOf, sortFriends, type Contact } from './contacts';
import {
  acceptFriendRequest,
  cancelFriendRequest,
  rejectFriendRequest,
  removeFriend,
  sendFriendRequest,
  setBlocked,
  useFriendActionBusy,
  type FriendActionKind,
} from './friendActions';
import { useHomeDialogs } from './homeDialogs';
import { HomeSearchInput, PersonList } from './homeParts';

const REQUEST_DATE: Intl.DateTimeFormatOptions = { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' };

function Section({
  kicker,
  title,
  count,
  children,
  className,
}: {
  kicker?: string;
  title: string;
  count?: string;
  children: ReactNode;
  className?: string;
}) {
  return (
    <section className={`home-section${className ? ` ${className}` : ''}`} aria-label={title}>
      <header className="home-section__head">
        {kicker ? <span className="ui-kicker home-kicker">{kicker}</span> : null}
        <h3 className="home-section__title">{title}</h3>
        {count ? <span className="home-section__count">{count}</span> : null}
      </header>
      {children}
    </section>
  );
}

/** A person with their presence dot, name and a second line, and the actions on the right. */
function PersonRow({
  person,
  line,
  children,
  onOpen,
}: {
  person: { userId: string; username: string; displayName: string; avatarUrl: string | null; status?: string | null };
  line: ReactNode;
  children?: ReactNode;
  onOpen?: () => void;
}) {
  const status = person.status === undefined ? null : normalizeStatus(person.status);
  const identity = (
    <>
      <Avatar name={personName(person)} imageUrl={person.avatarUrl} size={32} status={status} />
      <span className="person-text">
        <span className="person-text__name">{personName(person)}</span>
        <span className="person-text__line">{line}</span>
      </span>
    </>
  );
  return (
    <li className="person-row" data-user-id={person.userId}>
      {onOpen ? (
        <button type="button" className="person-row__identity is-clickable" onClick={onOpen}>
          {identity}
        </button>
      ) : (
        <span className="person-row__identity">{identity}</span>
      )}
      {children ? <span className="person-row__actions">{children}</span> : null}
    </li>
  );
}

function PresenceLine({ status, prefix }: { status: string | null | undefined; prefix?: string }) {
  const { t } = useTranslation();
  const shown = normalizeStatus(status);
  return (
    <>
      {prefix ? `${prefix} · ` : ''}
      <span className={`presence-label is-${shown}`}>{t(`presence.${shown}`)}</span>
    </>
  );
}

function useBusy(userId: string): FriendActionKind | undefined {
  return useFriendActionBusy((state) => state.busy[userId]);
}

// ---- search --------------------------------------------------------------------------------

function SearchResultActions({ result }: { result: UserSearchEntry }) {
  const { t } = useTranslation();
  const busy = useBusy(result.userId);
  const friend = useFriendsStore((state) => state.friends.find((entry) => entry.userId === result.userId));
  switch (result.relationshipState) {
    case 'friends': {
      const hasConversation = Boolean(friend?.directConversationId);
      return (
        <Button size="s" variant="primary" onClick={() => openDirectMessage(friend ?? result)}>
          {t(hasConversation ? 'social.actions.open' : 'social.actions.startMessage')}
        </Button>
      );
    }
    case 'blocked':
      return <span className="ui-tag home-chip is-danger">{t('social.state.blocked')}</span>;
    case 'incoming':
      return result.friendshipId ? (
        <>
          <Button
            size="s"
            variant="primary"
            busy={busy === 'accept'}
            busyLabel={t('social.actions.accepting')}
            disabled={busy !== undefined}
            onClick={() => void acceptFriendRequest(result.friendshipId!, result)}
          >
            {t('social.actions.accept')}
          </Button>
          <Button
            size="s"
            variant="ghost"
            busy={busy === 'reject'}
            busyLabel={t('social.actions.rejecting')}
            disabled={busy !== undefined}
            onClick={() => void rejectFriendRequest(result.friendshipId!, result.userId)}
          >
            {t('social.actions.reject')}
          </Button>
        </>
      ) : null;
    case 'outgoing':
      return result.friendshipId ? (
        <Button
          size="s"
          variant="ghost"
          busy={busy === 'cancel'}
          busyLabel={t('social.actions.cancelling')}
          disabled={busy !== undefined}
          onClick={() => void cancelFriendRequest(result.friendshipId!, result.userId)}
        >
          {t('social.actions.cancelRequest')}
        </Button>
      ) : null;
    default:
      return (
        <Button
          size="s"
          variant="primary"
          busy={busy === 'send'}
          busyLabel={t('social.actions.sendingRequest')}
          disabled={busy !== undefined}
          onClick={() => void sendFriendRequest(result.userId)}
        >
          {t('social.actions.sendRequest')}
        </Button>
      );
  }
}

function UserSearch() {
  const { t } = useTranslation();
  const query = useFriendsStore((state) => state.searchQuery);
  const results = useFriendsStore((state) => state.searchResults);
  const loading = useFriendsStore((state) => state.searchLoading);
  const tooShort = query.trim().length < USER_SEARCH_MIN_CHARS;
  let body: ReactNode;
  if (tooShort) body = <p className="home-empty-line">{t('social.search.minChars')}</p>;
  // While a search runs the previous results stay, so the list does not flicker after each action.
  else if (loading && results.length === 0)
    body = (
      <p className="home-empty-line" role="status">
        {t('social.search.loading')}
      </p>
    );
  else if (results.length === 0) body = <p className="home-empty-line">{t('social.search.noResults')}</p>;
  else
    body = (
      <ul className="person-list user-search__results">
        {results.map((result) => (
          <PersonRow
            key={result.userId}
            person={result}
            line={<PresenceLine status={result.status} prefix={`@${result.username}`} />}
          >
            <SearchResultActions result={result} />
          </PersonRow>
        ))}
      </ul>
    );
  return (
    <Section
      kicker={t('social.conversationPanel.findUserKicker')}
      title={t('social.conversationPanel.findUserTitle')}
      className="user-search"
    >
      <HomeSearchInput
        placeholder={t('social.search.placeholder')}
        label={t('social.search.aria')}
        value={query}
        maxLength={100}
        onChange={changeUserSearch}
      />
      {body}
    </Section>
  );
}

// ---- requests --------------------------------------------------------------------------------

function IncomingRow({ request }: { request: FriendRequestEntry }) {
  const { t } = useTranslation();
  const busy = useBusy(request.user.userId);
  return (
    <PersonRow
      person={request.user}
      line={<PresenceLine status={request.user.status} prefix={formatDate(request.createdAt, REQUEST_DATE)} />}
    >
      <Button
        size="s"
        variant="primary"
        busy={busy === 'accept'}
        busyLabel={t('social.actions.accepting')}
        disabled={busy !== undefined}
        onClick={() => void acceptFriendRequest(request.friendshipId, request.user)}
      >
        {t('social.actions.accept')}
      </Button>
      <Button
        size="s"
        variant="ghost"
        busy={busy === 'reject'}
        busyLabel={t('social.actions.rejecting')}
        disabled={busy !== undefined}
        onClick={() => void rejectFriendRequest(request.friendshipId, request.user.userId)}
      >
        {t('social.actions.reject')}
      </Button>
    </PersonRow>
  );
}

function OutgoingRow({ request }: { request: FriendRequestEntry }) {
  const { t } = useTranslation();
  const busy = useBusy(request.user.userId);
  return (
    <PersonRow person={request.user} line={<span className="ui-tag home-chip">{t('social.state.pending')}</span>}>
      <Button
        size="s"
        variant="ghost"
        busy={busy === 'cancel'}
        busyLabel={t('social.actions.cancelling')}
        disabled={busy !== undefined}
        onClick={() => void cancelFriendRequest(request.friendshipId, request.user.userId)}
      >
        {t('social.actions.cancelRequest')}
      </Button>
    </PersonRow>
  );
}

// ---- friends and blocked users ----------------------------------------------------------------

function invitableServers(servers: readonly ServerRecord[], userId: string | null): ServerRecord[] {
  return servers.filter((server) => hasServerPermission(server, 'CreateInvites', userId));
}

function FriendRow({
  friend,
  onMenu,
}: {
  friend: FriendEntry;
  onMenu(friend: FriendEntry, x: number, y: number): void;
}) {
  const { t } = useTranslation();
  const busy = useBusy(friend.userId);
  return (
    <PersonRow person={friend} line={<PresenceLine status={friend.status} />} onOpen={() => openDirectMessage(friend)}>
      <Button size="s" variant="ghost" onClick={() => openDirectMessage(friend)}>
        {t('social.actions.message')}
      </Button>
      <IconButton
        label={t('social.panel.moreActions', { name: personName(friend) })}
        className="person-row__more"
        disabled={busy !== undefined}
        onClick={(event) => {
          const rect = event.currentTarget.getBoundingClientRect();
          onMenu(friend, rect.left, rect.bottom + 4);
        }}
      >
        <svg viewBox="0 0 24 24" width="16" height="16" aria-hidden="true">
          <circle cx="5" cy="12" r="2" fill="currentColor" />
          <circle cx="12" cy="12" r="2" fill="currentColor" />
          <circle cx="19" cy="12" r="2" fill="currentColor" />
        </svg>
      </IconButton>
    </PersonRow>
  );
}

/**
 * Removing a friend asks first: the dialog names the person, and the removal runs (with its busy
 * label) only on confirmation. Returns the function that asks and the dialog to render.
 */
function useRemoveFriendConfirm(): [
  (person: { userId: string; displayName: string; username: string }) => void,
  ReactNode,
] {
  const { t } = useTranslation();
  const [asking, setAsking] = useState<{ userId: string; name: string } | null>(null);
  const busy = useBusy(asking?.userId ?? '');
  const dialog = (
    <ConfirmDialog
      open={asking !== null}
      danger
      title={t('social.removeFriend.title', { name: asking?.name ?? '' })}
      description={t('social.removeFriend.body')}
      confirmLabel={t('social.actions.removeFriend')}
      busyLabel={t('social.actions.removingFriend')}
      busy={busy === 'remove'}
      onCancel={() => setAsking(null)}
      onConfirm={() => {
        if (!asking) return;
        void removeFriend(asking.userId).finally(() => setAsking(null));
      }}
    />
  );
  return [(person) => setAsking({ userId: person.userId, name: person.displayName || person.username }), dialog];
}

function FriendsList() {
  const { t, locale } = useTranslation();
  const friends = useFriendsStore((state) => state.friends);
  const servers = useServerStore((state) => state.servers);
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const [filter, setFilter] = useState('');
  const [menu, setMenu] = useState<{ friend: FriendEntry; x: number; y: number } | null>(null);
  const [askRemove, removeDialog] = useRemoveFriendConfirm();
  // eslint-disable-next-line react-hooks/exhaustive-deps -- sorted again when the language (and its collation) changes
  const sorted = useMemo(() => sortFriends(friends), [friends, locale]);
  const needle = foldForSearch(filter.trim());
  const shown =
    needle === ''
      ? sorted
      : sorted.filter((friend) => foldForSearch(`${friend.displayName} ${friend.username}`).includes(needle));
  const online = friends.filter((friend) => normalizeStatus(friend.status) !== 'offline').length;

  const menuEntries = (friend: FriendEntry): MenuEntry[] => {
    const targets = invitableServers(servers, userId);
    return [
      {
        id: 'invite',
        label: t('social.panel.inviteMenuLabel'),
        disabled: targets.length === 0,
        hint: targets.length === 0 ? t('social.panel.inviteNoServers') : undefined,
        submenu:
          targets.length === 0
            ? undefined
            : targets.map((server) => ({
                id: `invite-${server.id}`,
                label: server.name,
                onSelect: () => void inviteToServer(friend, server).catch(() => undefined),
              })),
      },
      { id: 'block', label: t('social.actions.block'), danger: true, onSelect: () => void setBlocked(friend, true) },
      { id: 'remove', label: t('social.actions.removeFriend'), danger: true, onSelect: () => askRemove(friend) },
    ];
  };

  return (
    <Section
      kicker={t('social.friendsSidebar.kicker')}
      title={t('social.panel.friendsTitle')}
      count={
        friends.length > 0
          ? t('social.friendsSidebar.subtitle', { count: friends.length, onlineCount: online })
          : t('social.friendsSidebar.emptySubtitle')
      }
      className="friends-list"
    >
      {friends.length > 0 ? (
        <HomeSearchInput
          placeholder={t('social.friendsSidebar.searchPlaceholder')}
          label={t('social.friendsSidebar.searchAria')}
          value={filter}
          onChange={setFilter}
        />
      ) : null}
      {friends.length === 0 ? (
        <p className="home-empty-line">{t('social.friendsSidebar.noFriendsBody')}</p>
      ) : shown.length === 0 ? (
        <p className="home-empty-line">{t('social.friendsSidebar.noResultsBody')}</p>
      ) : (
        <ul className="person-list">
          {shown.map((friend) => (
            <FriendRow key={friend.userId} friend={friend} onMenu={(entry, x, y) => setMenu({ friend: entry, x, y })} />
          ))}
        </ul>
      )}
      {menu ? (
        <ContextMenu
          x={menu.x}
          y={menu.y}
          label={personName(menu.friend)}
          entries={menuEntries(menu.friend)}
          onClose={() => setMenu(null)}
        />
      ) : null}
      {removeDialog}
    </Section>
  );
}

function BlockedRow({ entry }: { entry: BlockedEntry }) {
  const { t } = useTranslation();
  const busy = useBusy(entry.userId);
  return (
    <PersonRow person={entry} line={`@${entry.username}`}>
      <Button
        size="s"
        variant="ghost"
        busy={busy === 'unblock'}
        busyLabel={t('social.actions.unblocking')}
        disabled={busy !== undefined}
        onClick={() => void setBlocked(entry, false)}
      >
        {t('social.actions.unblock')}
      </Button>
    </PersonRow>
  );
}

// ---- the selected person ----------------------------------------------------------------------

/** The person the home workspace is about: the draft contact, a chosen friend, or the other side of the open direct conversation. */
function useSelectedPerson(): DirectPerson | null {
  const draft = useWorkspaceStore((state) => state.selectedDirectContact);
  const friendId = useWorkspaceStore((state) => state.selectedFriendId);
  const conversationId = useWorkspaceStore((state) => state.selectedConversationId);
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const conversation = useConversationStore((state) => (conversationId ? state.summaries[conversationId] : undefined));
  const friend = useFriendsStore((state) =>
    friendId ? state.friends.find((entry) => entry.userId === friendId) : undefined,
  );
  if (draft) return draft;
  if (friend) return friend;
  if (!conversation || conversation.type !== 'direct') return null;
  const other = conversation.members.find((member) => member.userId !== userId);
  return other ? { ...other, directConversationId: conversation.id } : null;
}

function SelectedPerson({ person }: { person: DirectPerson }) {
  const { t } = useTranslation();
  const friend = useFriendsStore((state) => state.friends.find((entry) => entry.userId === person.userId));
  const isBlocked = useFriendsStore((state) => state.blockedUsers.some((entry) => entry.userId === person.userId));
  const { servers, members, directory } = useServerStore(
    useShallow((state) => ({ servers: state.servers, members: state.members, directory: state.memberDirectory })),
  );
  const busy = useBusy(person.userId);
  const [askRemove, removeDialog] = useRemoveFriendConfirm();
  const contact: Contact = contactOf(person, friend, sharedServersOf(person.userId, servers, members, directory));
  return (
    <Section
      kicker={t('social.conversationPanel.selectedKicker')}
      title={personName(contact)}
      className="selected-person"
    >
      <ul className="person-list">
        <PersonRow person={contact} line={<PresenceLine status={contact.status} prefix={`@${contact.username}`} />} />
      </ul>
      {contact.friendsSince ? (
        <p className="home-note">{t('social.friendsCenter.friendSince', { date: formatDate(contact.friendsSince) })}</p>
      ) : null}
      <h4 className="ui-section-label home-subtitle">{t('social.conversationPanel.sharedServersTitle')}</h4>
      {contact.sharedServers.length === 0 ? (
        <p className="home-empty-line">
          {t(
            contact.isFriend
              ? 'social.conversationPanel.noSharedServerFriend'
              : 'social.conversationPanel.noSharedServerUser',
          )}
        </p>
      ) : (
        <ul className="shared-servers">
          {contact.sharedServers.map((server) => (
            <li key={server.id} className="shared-servers__item">
              <Avatar name={server.name} imageUrl={server.iconUrl} size={28} shape="squircle" initialWords={2} />
              <span className="person-text">
                <span className="person-text__name">{server.name}</span>
                <span className="person-text__line">
                  {t('social.conversationPanel.sharedServerMembers', { count: formatNumber(server.memberCount) })}
                </span>
              </span>
            </li>
          ))}
        </ul>
      )}
      <div className="selected-person__actions">
        {contact.isFriend ? (
          <Button
            size="s"
            variant="danger"
            busy={busy === 'remove'}
            busyLabel={t('social.actions.removingFriend')}
            disabled={busy !== undefined}
            onClick={() => askRemove(contact)}
          >
            {t('social.actions.removeFriend')}
          </Button>
        ) : null}
        <Button
          size="s"
          variant="ghost"
          busy={busy === 'block' || busy === 'unblock'}
          busyLabel={t(isBlocked ? 'social.actions.unblocking' : 'social.actions.blocking')}
          disabled={busy !== undefined}
          onClick={() => void setBlocked(contact, !isBlocked)}
        >
          {t(isBlocked ? 'social.actions.unblock' : 'social.actions.block')}
        </Button>
      </div>
      {removeDialog}
    </Section>
  );
}

// ---- the panel ----------------------------------------------------------------------------------

export function FriendsPanel() {
  const { t } = useTranslation();
  const incoming = useFriendsStore((state) => state.incomingRequests);
  const outgoing = useFriendsStore((state) => state.outgoingRequests);
  const blocked = useFriendsStore((state) => state.blockedUsers);
  const openGroupDialog = useHomeDialogs((state) => state.openGroupDialog);
  const selected = useSelectedPerson();
  return (
    <aside className="friends-panel" aria-label={t('social.conversationPanel.title')}>
      <header className="home-head">
        <div className="home-head__text">
          <span className="ui-kicker home-kicker">{t('social.conversationPanel.kicker')}</span>
          <h2 className="home-head__title">{t('social.conversationPanel.title')}</h2>
        </div>
      </header>
      <div className="friends-panel__scroll">
        <section className="ui-card home-card quick-action">
          <span className="ui-kicker home-kicker">{t('social.conversationPanel.quickActionKicker')}</span>
          <h3 className="home-section__title">{t('social.conversationPanel.newGroupTitle')}</h3>
          <p className="home-note">{t('social.conversationPanel.newGroupBody')}</p>
          <Button size="s" variant="primary" onClick={openGroupDialog}>
            {t('social.actions.createGroup')}
          </Button>
        </section>
        {selected ? <SelectedPerson key={selected.userId} person={selected} /> : null}
        <UserSearch />
        <Section
          kicker={t('social.conversationPanel.incomingKicker')}
          title={t('social.panel.incomingTitle')}
          count={t('social.conversationPanel.incomingCount', { count: incoming.length })}
          className="incoming-requests"
        >
          <PersonList
            items={incoming}
            empty={t('social.panel.incomingEmpty')}
            renderItem={(request) => <IncomingRow key={request.friendshipId} request={request} />}
          />
        </Section>
        <Section
          kicker={t('social.conversationPanel.outgoingKicker')}
          title={t('social.panel.outgoingTitle')}
          count={t('social.conversationPanel.outgoingCount', { count: outgoing.length })}
          className="outgoing-requests"
        >
          <PersonList
            items={outgoing}
            empty={t('social.panel.outgoingEmpty')}
            renderItem={(request) => <OutgoingRow key={request.friendshipId} request={request} />}
          />
        </Section>
        <FriendsList />
        <Section title={t('social.panel.blockedTitle')} className="blocked-users">
          <PersonList
            items={blocked}
            empty={t('social.panel.blockedEmpty')}
            renderItem={(entry) => <BlockedRow key={entry.userId} entry={entry} />}
          />
        </Section>
        <section className="ui-card home-card safety-notes">
          <span className="ui-kicker home-kicker">{t('social.conversationPanel.safetyKicker')}</span>
          <h3 className="home-section__title">{t('social.conversationPanel.safetyTitle')}</h3>
          <p className="home-note">
            <strong>{t('social.conversationPanel.safetyPrivacyLabel')}</strong>{' '}
            {t('social.conversationPanel.safetyPrivacyBody')}
          </p>
          <p className="home-note">
            <strong>{t('social.conversationPanel.safetyModerationLabel')}</strong>{' '}
            {t('social.conversationPanel.safetyModerationBody')}
          </p>
        </section>
      </div>
    </aside>
  );
}
