// The full profile panel: a modal with the person's hero, badges, server roles, private note,
// mutual servers and mutual friends. Closing saves the note first.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { userApi } from '../../api';
import type { ProfileSummary, RoleRecord } from '../../api/types';
import { formatDate, formatRelativeTime, useTranslation } from '../../i18n';
import { getMemberLabel, sortRolesByRank } from '../../permissions';
import { describeApiError } from '../../session/describeApiError';
import { useAuthStore } from '../../stores/authStore';
import { useConversationStore } from '../../stores/conversationStore';
import { useFriendsStore } from '../../stores/friendsStore';
import { useProfileStore, type OpenProfile } from '../../stores/profileStore';
import { useServerStore } from '../../stores/serverStore';
import { toast } from '../../stores/toastStore';
import { openDirectConversation } from '../shell/navigation';
import { Avatar, Button, Dialog, IconButton } from '../ui';
import { usePopoutMember } from './MemberPopout';
import { roleColor } from './memberMenu';
import { NoteField } from './NoteField';
import { useOwnShownStatus } from '../../presence/hooks';
import { normalizeStatus } from '../../presence/status';
import { useMemberNote } from './useMemberNote';

const EMPTY_ROLES: RoleRecord[] = [];

type Tab = 'info' | 'servers' | 'friends';

interface MutualServer {
  serverId: string;
  name: string;
  iconUrl: string | null;
  memberCount: number | null;
}

interface MutualFriend {
  userId: string;
  displayName: string;
  username: string;
  avatarUrl: string | null;
}

/** The fields of a profile summary the panel reads, with safe defaults for missing ones. */
export interface ProfileView {
  userId: string;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  status: string;
  isCurrentUser: boolean;
  isBot: boolean;
  isFriend: boolean;
  friendsSince: string | null;
  directConversationId: string | null;
  customStatusEmoji: string | null;
  customStatusText: string | null;
  mutualServers: MutualServer[];
  mutualFriends: MutualFriend[];
}

const text = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);
const list = (value: unknown): Record<string, unknown>[] =>
  Array.isArray(value)
    ? value.filter((entry): entry is Record<string, unknown> => typeof entry === 'object' && entry !== null)
    : [];

export function profileView(
  summary: ProfileSummary,
  fallbackUserId: string,
  currentUserId: string | null,
): ProfileView {
  const userId = text(summary.userId) ?? text(summary.id) ?? fallbackUserId;
  return {
    userId,
    username: text(summary.username) ?? '',
    displayName: text(summary.displayName) ?? '',
    avatarUrl: text(summary.avatarUrl),
    status: text(summary.status) ?? 'offline',
    isCurrentUser: summary.isCurrentUser === true || userId === currentUserId,
    isBot: summary.isBot === true,
    isFriend: summary.isFriend === true || summary.relationshipState === 'friends',
    friendsSince: text(summary.friendsSince),
    directConversationId: text(summary.directConversationId),
    customStatusEmoji: text(summary.customStatusEmoji),
    customStatusText: text(summary.customStatusText),
    mutualServers: list(summary.mutualServers).map((entry) => ({
      serverId: text(entry.serverId) ?? text(entry.id) ?? '',
      name: text(entry.name) ?? '',
      iconUrl: text(entry.iconUrl),
      memberCount: typeof entry.memberCount === 'number' ? entry.memberCount : null,
    })),
    mutualFriends: list(summary.mutualFriends).map((entry) => ({
      userId: text(entry.userId) ?? text(entry.id) ?? '',
      displayName: text(entry.displayName) ?? text(entry.username) ?? '',
      username: text(entry.username) ?? '',
      avatarUrl: text(entry.avatarUrl),
    })),
  };
}

/** Compares names ignoring case and accents ("Deniz" and "deníz" are the same). */
function sameName(a: string, b: string): boolean {
  return a.localeCompare(b, undefined, { sensitivity: 'base' }) === 0;
}

export function ProfilePanelHost() {
  const profile = useProfileStore((state) => state.profile);
  if (!profile) return null;
  return <ProfilePanel key={`${profile.serverId}:${profile.userId}`} open={profile} />;
}

function ProfilePanel({ open }: { open: OpenProfile }) {
  const { t } = useTranslation();
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  const member = usePopoutMember(open.serverId, open.userId);
  const roles = useServerStore((state) => (open.serverId ? state.roles[open.serverId] : undefined) ?? EMPTY_ROLES);
  const ownStatus = useOwnShownStatus();
  const friend = useFriendsStore((state) => state.friends.find((entry) => entry.userId === open.userId) ?? null);
  const [profile, setProfile] = useState<ProfileView | null>(null);
  const [tab, setTab] = useState<Tab>('info');
  const [opening, setOpening] = useState(false);
  const closeButton = useRef<HTMLButtonElement>(null);

  // The profile and the note load together.
  const notePreload = useMemo(() => userApi.getNote(open.userId).catch(() => null), [open.userId]);
  const note = useMemberNote(open.userId, 'profile.toast.noteSaveFailed', notePreload);

  useEffect(() => {
    let live = true;
    userApi
      .getProfileSummary(open.userId)
      .then((summary) => {
        if (live) setProfile(profileView(summary, open.userId, currentUserId));
      })
      .catch((failure) => {
        if (!live) return;
        toast.error(describeApiError(failure, 'profile.toast.loadFailed'));
        useProfileStore.getState().closeProfile();
      });
    return () => {
      live = false;
    };
  }, [open.userId, currentUserId]);

  /** Saves the note, then closes when the panel still shows this person. */
  const close = useCallback(async () => {
    await note.save();
    const current = useProfileStore.getState().profile;
    if (current && current.userId === open.userId && current.serverId === open.serverId)
      useProfileStore.getState().closeProfile();
  }, [note, open.userId, open.serverId]);

  const isSelf = open.userId === currentUserId || profile?.isCurrentUser === true;
  const isBot = profile?.isBot ?? member?.isBot ?? false;
  const status = isSelf ? ownStatus : normalizeStatus(profile?.status ?? member?.status);
  const name =
    profile === null && !member
      ? t('profile.modal.loadingTitle')
      : (member ? getMemberLabel(member) : null) ||
        profile?.displayName ||
        profile?.username ||
        t('profile.modal.userFallback');
  const username = profile?.username || member?.username || '';
  const displayName = profile?.displayName || member?.displayName || '';
  const memberRoles = member
    ? sortRolesByRank(
        roles.filter(
          (role) => member.roleIds.includes(role.id) && !(role as { isSystemDefault?: boolean }).isSystemDefault,
        ),
      )
    : [];
  const heroColor = roleColor(memberRoles.find((role) => role.colorHex)?.colorHex, '#5865f2');

  const message = async () => {
    if (opening || !profile) return;
    setOpening(true);
    try {
      const known =
        profile.directConversationId ??
        friend?.directConversationId ??
        Object.values(useConversationStore.getState().summaries).find(
          (summary) => summary.type === 'direct' && summary.members.some((entry) => entry.userId === open.userId),
        )?.id ??
        null;
      await openDirectConversation(open.userId, known);
      await note.save();
      useProfileStore.getState().closeProfile();
    } catch (failure) {
      toast.error(describeApiError(failure, 'social.directMessageOpenFailed'));
    } finally {
      setOpening(false);
    }
  };

  const badges: string[] = [];
  if (profile) {
    const custom = [profile.customStatusEmoji, profile.customStatusText].filter(Boolean).join(' ');
    badges.push(custom || t(`presence.${status}`));
    if (!isSelf) {
      if (profile.isFriend || friend) {
        const since = profile.friendsSince ?? friend?.friendsSince ?? null;
        badges.push(
          since
            ? t('profile.badge.friendSince', {
                date: formatDate(since, { day: 'numeric', month: 'long', year: 'numeric' }),
              })
            : t('profile.badge.friend'),
        );
      } else badges.push(t('profile.badge.notFriend'));
    }
  }
  if (member?.joinedAt) badges.push(t('profile.badge.inServer', { time: formatRelativeTime(member.joinedAt) }));

  const tabs: { id: Tab; label: string }[] = [
    { id: 'info', label: t('profile.tab.info') },
    { id: 'servers', label: t(isSelf ? 'profile.tab.servers' : 'profile.tab.mutualServers') },
    { id: 'friends', label: t(isSelf ? 'profile.tab.friends' : 'profile.tab.mutualFriends') },
  ];

  return (
    <Dialog
      open
      onClose={() => void close()}
      title={name}
      className="profile-panel"
      size="l"
      initialFocus={closeButton}
    >
      <div
        className="profile-panel__hero"
        style={{ backgroundImage: `linear-gradient(145deg, ${heroColor} 0%, #1b1d3b 48%, #12141d 100%)` }}
      >
        <div className="profile-panel__hero-actions">
          {!isSelf && !isBot && profile ? (
            <Button
              size="s"
              variant="primary"
              busy={opening}
              busyLabel={t('profile.modal.messageOpening')}
              onClick={() => void message()}
            >
              {t('profile.modal.message')}
            </Button>
          ) : null}
          <IconButton
            ref={closeButton}
            label={t('profile.modal.closeAria')}
            className="profile-panel__close"
            onClick={() => void close()}
          >
            ×
          </IconButton>
        </div>
      </div>
      <div className="profile-panel__head">
        <span className="profile-panel__avatar">
          <Avatar
            name={displayName || username || name}
            imageUrl={profile?.avatarUrl ?? member?.avatarUrl ?? null}
            size={88}
            status={status}
          />
        </span>
        <div className="profile-panel__titles">
          <div className="profile-panel__name-line">
            <h2 className="profile-panel__name">{name}</h2>
            {isBot ? <span className="profile-panel__bot">{t('common.botBadge')}</span> : null}
          </div>
          {username ? <span className="profile-panel__username">@{username}</span> : null}
        </div>
      </div>
      <div className="profile-panel__chips">
        {member?.nickname && displayName && !sameName(member.nickname, displayName) ? (
          <span className="ui-tag profile-chip">
            {t('profile.modal.nicknameInServer', { nickname: member.nickname })}
          </span>
        ) : null}
        {profile ? (
          badges.map((badge) => (
            <span key={badge} className="ui-tag profile-chip">
              {badge}
            </span>
          ))
        ) : (
          <span className="ui-tag profile-chip">{t('profile.modal.loadingBadges')}</span>
        )}
      </div>
      <div className="profile-panel__tabs" role="tablist">
        {tabs.map((entry) => (
          <button
            key={entry.id}
            type="button"
            role="tab"
            aria-selected={tab === entry.id}
            className="profile-panel__tab"
            onClick={() => setTab(entry.id)}
          >
            {entry.label}
          </button>
        ))}
      </div>
      <div className="profile-panel__tab-body" role="tabpanel">
        {tab === 'info' ? (
          <>
            {member ? (
              <section className="member-popout__section">
                <h3 className="ui-section-label member-popout__section-title">{t('profile.section.serverRoles')}</h3>
                {memberRoles.length === 0 ? (
                  <p className="member-popout__empty">{t('members.popout.rolesEmpty')}</p>
                ) : (
                  <div className="member-popout__roles">
                    {memberRoles.map((role) => (
                      <span key={role.id} className="member-role-chip">
                        <span
                          className="member-role-chip__dot"
                          style={{ background: roleColor(role.colorHex, '#5c6578') }}
                        />
                        <span className="member-role-chip__name">{role.name}</span>
                      </span>
                    ))}
                  </div>
                )}
              </section>
            ) : null}
            <NoteField note={note} keys="profile.section" title={t('profile.section.note')} />
          </>
        ) : null}
        {tab === 'servers' ? (
          !profile ? (
            <p className="member-popout__empty">{t('profile.section.serversLoading')}</p>
          ) : profile.mutualServers.length === 0 ? (
            <p className="member-popout__empty">
              {t(isSelf ? 'profile.section.serversEmptySelf' : 'profile.section.serversEmptyOther')}
            </p>
          ) : (
            <ul className="profile-panel__list">
              {profile.mutualServers.map((server) => (
                <li key={server.serverId} className="profile-panel__list-item">
                  <Avatar name={server.name} imageUrl={server.iconUrl} size={32} shape="squircle" initialWords={2} />
                  <span className="profile-panel__list-text">
                    <span className="profile-panel__list-name">{server.name}</span>
                    {server.memberCount !== null ? (
                      <span className="profile-panel__list-meta">
                        {t('common.membersCount', { count: server.memberCount })}
                      </span>
                    ) : null}
                  </span>
                </li>
              ))}
            </ul>
          )
        ) : null}
        {tab === 'friends' ? (
          !profile ? (
            <p className="member-popout__empty">{t('profile.section.friendsLoading')}</p>
          ) : profile.mutualFriends.length === 0 ? (
            <p className="member-popout__empty">
              {t(isSelf ? 'profile.section.friendsEmptySelf' : 'profile.section.friendsEmptyOther')}
            </p>
          ) : (
            <ul className="profile-panel__list">
              {profile.mutualFriends.map((person) => (
                <li key={person.userId} className="profile-panel__list-item">
                  <Avatar name={person.displayName || person.username} imageUrl={person.avatarUrl} size={32} />
                  <span className="profile-panel__list-text">
                    <span className="profile-panel__list-name">{person.displayName}</span>
                    <span className="profile-panel__list-meta">@{person.username}</span>
                  </span>
                </li>
              ))}
            </ul>
          )
        ) : null}
      </div>
    </Dialog>
  );
}
