// The member list of the active server, in the right column: members grouped by hoisted role,
// then online and offline, rendered progressively and paged from the service as the user scrolls.
import {
  memo,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type MouseEvent,
} from 'react';
import type { MemberRecord, RoleRecord } from '../../api/types';
import { formatNumber, useTranslation } from '../../i18n';
import { getMemberColor, getMemberLabel, groupMembersByRole } from '../../permissions';
import { useAuthStore } from '../../stores/authStore';
import { usePopoutStore, anchorRectOf } from '../../stores/popoutStore';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { useServerStore } from '../../stores/serverStore';
import { roleTextStyle } from '../../theme/contrast';
import { Avatar, Button, useRovingFocus } from '../ui';
import { loadMoreMembers } from '../shell/navigation';
import { openMemberMenu, useMemberMenuStore } from './memberMenuStore';
import { roleColor } from './memberMenu';
import { useOwnCustomStatusLine, useOwnShownStatus } from '../../presence/hooks';
import { customStatusLine, normalizeStatus, type ShownStatus } from '../../presence/status';
import './members.css';

/** Members rendered at first, and added whenever the list nears its end. */
export const FIRST_RENDER = 120;
export const RENDER_STEP = 80;
const NEAR_END_PX = 240;
const FILL_SLACK_PX = 48;

const EMPTY_MEMBERS: MemberRecord[] = [];
const EMPTY_ROLES: RoleRecord[] = [];
const EMPTY_MUTES: string[] = [];

export function MemberColumn({ serverId }: { serverId: string }) {
  const { t } = useTranslation();
  const members = useServerStore((state) => state.memberDirectory[serverId] ?? EMPTY_MEMBERS);
  const roles = useServerStore((state) => state.roles[serverId] ?? EMPTY_ROLES);
  const directoryState = useServerStore((state) => state.memberDirectoryState[serverId]);
  const localMutes = usePreferencesStore((state) => state.localMutedUsersByServer[serverId] ?? EMPTY_MUTES);
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const ownStatus = useOwnShownStatus();
  const ownCustomStatus = useOwnCustomStatusLine();
  const [rendered, setRendered] = useState(FIRST_RENDER);
  const scrollRef = useRef<HTMLDivElement>(null);
  const onListKeyDown = useRovingFocus(scrollRef, { items: '.member-card' });

  const loading = directoryState?.loading ?? false;
  const hasMore = Boolean(directoryState?.nextCursor);
  const complete = !hasMore && !loading;
  const shownCount = Math.min(rendered, members.length);

  // Another server starts again from the first members.
  useEffect(() => {
    setRendered(FIRST_RENDER);
    const open = useMemberMenuStore.getState().menu;
    if (open?.variant === 'member-list' && open.serverId !== serverId) useMemberMenuStore.getState().closeMemberMenu();
  }, [serverId]);

  // Others see only online, idle, do-not-disturb or offline; grouping follows what is shown.
  const groups = useMemo(
    () =>
      groupMembersByRole(
        members.map((member) => ({ ...member, status: normalizeStatus(member.status) })),
        roles,
        t,
      ),
    [members, roles, t],
  );
  const visibleGroups = useMemo(() => {
    let left = shownCount;
    const out: { key: string; title: string; total: number; members: MemberRecord[] }[] = [];
    for (const group of groups) {
      if (left <= 0) break;
      const slice = group.members.slice(0, left);
      left -= slice.length;
      out.push({ key: group.key, title: group.title, total: group.members.length, members: slice });
    }
    return out;
  }, [groups, shownCount]);

  /** Shows more of what is loaded, or asks the service for the next page once all of it shows. */
  const showMore = useCallback(() => {
    if (shownCount < members.length) setRendered(shownCount + RENDER_STEP);
    else if (hasMore && !loading) void loadMoreMembers();
  }, [shownCount, members.length, hasMore, loading]);

  const checkEnd = useCallback(() => {
    const element = scrollRef.current;
    if (!element) return;
    const nearEnd = element.scrollHeight - element.scrollTop - element.clientHeight <= NEAR_END_PX;
    const notFilled = element.scrollHeight <= element.clientHeight + FILL_SLACK_PX;
    if (nearEnd || notFilled) showMore();
  }, [showMore]);

  // A list that does not fill its column grows until it does (or nothing more is there).
  useLayoutEffect(() => {
    const element = scrollRef.current;
    if (element && element.scrollHeight <= element.clientHeight + FILL_SLACK_PX) showMore();
  }, [showMore, shownCount]);

  const openPopout = useCallback(
    (member: MemberRecord, element: HTMLElement) =>
      usePopoutStore
        .getState()
        .openPopout({ serverId, userId: member.userId, anchorRect: anchorRectOf(element), source: 'member-list' }),
    [serverId],
  );
  const openMenu = useCallback(
    (member: MemberRecord, event: MouseEvent<HTMLElement>) => {
      event.preventDefault();
      // The keyboard's menu key reports no pointer position: the menu then opens beside the row.
      const fromKeyboard = event.clientX === 0 && event.clientY === 0;
      const rect = event.currentTarget.getBoundingClientRect();
      const x = fromKeyboard ? rect.left + rect.width / 2 : event.clientX;
      const y = fromKeyboard ? rect.top + rect.height / 2 : event.clientY;
      openMemberMenu({ serverId, variant: 'member-list', userId: member.userId, x, y });
    },
    [serverId],
  );

  if (members.length === 0)
    return (
      <aside className="member-column is-placeholder">
        <div className="empty-panel is-compact">
          <h2 className="empty-panel__title">{t('members.placeholder.title')}</h2>
          <p className="empty-panel__body">{t('members.placeholder.body')}</p>
        </div>
      </aside>
    );

  const buttonLabel = loading
    ? t('common.loading')
    : shownCount < members.length
      ? t('members.loadMore.render')
      : t('members.loadMore.fetch');
  const showButton = loading || shownCount < members.length || hasMore;

  return (
    <aside className="member-column" aria-label={t('mentions.section.users')}>
      <div className="member-column__scroll" ref={scrollRef} onScroll={checkEnd} onKeyDown={onListKeyDown}>
        {visibleGroups.map((group) => (
          <section key={group.key} className="member-group" data-group={group.key}>
            <h2 className={`ui-section-label member-group__title${group.key.startsWith('role:') ? ' user-named' : ''}`}>
              {complete ? `${group.title} — ${formatNumber(group.total)}` : group.title}
            </h2>
            <ul className="member-group__list">
              {group.members.map((member) => (
                <MemberRow
                  key={member.userId}
                  member={member}
                  roles={roles}
                  status={member.userId === userId ? ownStatus : normalizeStatus(member.status)}
                  customStatus={
                    member.userId === userId
                      ? ownCustomStatus
                      : customStatusLine(
                          normalizeStatus(member.status),
                          member.customStatusEmoji,
                          member.customStatusText,
                        )
                  }
                  localMuted={localMutes.includes(member.userId)}
                  onOpen={openPopout}
                  onMenu={openMenu}
                />
              ))}
            </ul>
          </section>
        ))}
        {showButton ? (
          <div className="member-column__more">
            <Button size="s" variant="ghost" disabled={loading} onClick={showMore}>
              {buttonLabel}
            </Button>
          </div>
        ) : null}
      </div>
    </aside>
  );
}

interface MemberRowProps {
  member: MemberRecord;
  roles: readonly RoleRecord[];
  status: ShownStatus;
  /** The person's custom status line, shown in place of the status name. */
  customStatus: string | null;
  localMuted: boolean;
  onOpen: (member: MemberRecord, element: HTMLElement) => void;
  onMenu: (member: MemberRecord, event: MouseEvent<HTMLElement>) => void;
}

const MemberRow = memo(function MemberRow({
  member,
  roles,
  status,
  customStatus,
  localMuted,
  onOpen,
  onMenu,
}: MemberRowProps) {
  const { t } = useTranslation();
  const label = getMemberLabel(member);
  const color = roleColor(getMemberColor(member, roles));
  const presenceName = t(`presence.${status}`);
  const statusLine = member.isMuted
    ? t('members.status.serverMuted')
    : localMuted
      ? t('members.status.localMuted')
      : (customStatus ?? presenceName);
  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      onOpen(member, event.currentTarget);
    }
  };
  return (
    <li className="member-group__item">
      <div
        className={['member-card', status === 'offline' ? 'is-offline' : ''].filter(Boolean).join(' ')}
        data-user-id={member.userId}
        role="button"
        tabIndex={0}
        aria-label={[
          label,
          member.isBot ? t('common.botBadge') : null,
          statusLine,
          statusLine === presenceName ? null : presenceName,
        ]
          .filter(Boolean)
          .join(', ')}
        onClick={(event) => onOpen(member, event.currentTarget)}
        onKeyDown={onKeyDown}
        onContextMenu={(event) => onMenu(member, event)}
      >
        <Avatar name={member.displayName || member.username} imageUrl={member.avatarUrl} size={32} status={status} />
        <span className="member-card__text">
          <span className="member-card__name-line">
            <span className="member-card__name" style={color ? roleTextStyle(color) : undefined}>
              {label}
            </span>
            {member.isBot ? <span className="member-card__bot">{t('common.botBadge')}</span> : null}
          </span>{' '}
          <span className="member-card__status">{statusLine}</span>
        </span>
      </div>
    </li>
  );
});
