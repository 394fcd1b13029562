// The member popout: a small card beside the clicked name with the person's roles, presence, join
// time and private note. It closes on a press outside, Escape, window resize or any scroll, after
// a pending note save.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { CommandRecord, MemberRecord, RoleRecord } from '../../api/types';
import { formatRelativeTime, useTranslation } from '../../i18n';
import { getMemberLabel, getTopRole, sortRolesByRank } from '../../permissions';
import { useAuthStore } from '../../stores/authStore';
import { usePopoutStore, type Popout } from '../../stores/popoutStore';
import { useProfileStore } from '../../stores/profileStore';
import { useServerStore } from '../../stores/serverStore';
import { Avatar } from '../ui';
import { useMeasuredSize } from '../ui/measure';
import { placePopout, roleColor, type Size } from './memberMenu';
import { NoteField } from './NoteField';
import { useOwnCustomStatusLine, useOwnShownStatus } from '../../presence/hooks';
import { customStatusLine, normalizeStatus } from '../../presence/status';
import { useMemberNote } from './useMemberNote';

const DEFAULT_SIZE: Size = { width: 340, height: 440 };
const SHOWN_ROLES = 4;
const EMPTY_ROLES: RoleRecord[] = [];
const EMPTY_COMMANDS: CommandRecord[] = [];

/** The member record a popout shows: the full member list first, the directory page otherwise. */
export function usePopoutMember(serverId: string | null, userId: string | null): MemberRecord | null {
  return useServerStore((state) => {
    if (!serverId || !userId) return null;
    return (
      state.members[serverId]?.find((member) => member.userId === userId) ??
      state.memberDirectory[serverId]?.find((member) => member.userId === userId) ??
      null
    );
  });
}

export function MemberPopoutHost() {
  const popout = usePopoutStore((state) => state.popout);
  const member = usePopoutMember(popout?.serverId ?? null, popout?.userId ?? null);
  // Shown only while the person is a member of that server.
  if (!popout || !member) return null;
  return <MemberPopout key={`${popout.serverId}:${popout.userId}`} popout={popout} member={member} />;
}

/** The banner: a gradient from the colour of the member's highest role. */
export function popoutBanner(member: MemberRecord, roles: readonly RoleRecord[]): string {
  const color = roleColor(getTopRole(member, roles)?.colorHex, '#2b3d66');
  return `linear-gradient(145deg, ${color} 0%, #111827 55%, #090c14 100%)`;
}

function MemberPopout({ popout, member }: { popout: Popout; member: MemberRecord }) {
  const { t } = useTranslation();
  const ref = useRef<HTMLDivElement>(null);
  const serverId = popout.serverId;
  const roles = useServerStore((state) => (serverId ? state.roles[serverId] : undefined) ?? EMPTY_ROLES);
  const commands = useServerStore((state) => (serverId ? state.commands[serverId] : undefined) ?? EMPTY_COMMANDS);
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const ownStatus = useOwnShownStatus();
  const status = member.userId === userId ? ownStatus : normalizeStatus(member.status);
  const ownCustomStatus = useOwnCustomStatusLine();
  const customStatus =
    member.userId === userId
      ? ownCustomStatus
      : customStatusLine(status, member.customStatusEmoji, member.customStatusText);
  const note = useMemberNote(member.userId, 'members.popout.noteSaveFailed');
  const [viewport, setViewport] = useState<Size>({ width: window.innerWidth, height: window.innerHeight });
  const [allRoles, setAllRoles] = useState(false);

  /** Saves the note, then closes when the popout still shows this person. */
  const close = useCallback(async () => {
    await note.save();
    const current = usePopoutStore.getState().popout;
    if (current && current.userId === popout.userId && current.serverId === popout.serverId)
      usePopoutStore.getState().closePopout();
  }, [note, popout.userId, popout.serverId]);

  const closeRef = useRef(close);
  closeRef.current = close;

  useEffect(() => {
    const inside = (target: EventTarget | null) => target instanceof Node && ref.current?.contains(target);
    const onPointerDown = (event: MouseEvent) => {
      if (!inside(event.target)) void closeRef.current();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      // The popout is the topmost layer: this Escape is spent on it, so the narrow window's
      // member drawer under it stays open.
      event.preventDefault();
      void closeRef.current();
    };
    const onResize = () => {
      setViewport({ width: window.innerWidth, height: window.innerHeight });
      void closeRef.current();
    };
    const onScroll = (event: Event) => {
      if (!inside(event.target)) void closeRef.current();
    };
    document.addEventListener('mousedown', onPointerDown, true);
    document.addEventListener('keydown', onKey);
    window.addEventListener('resize', onResize);
    window.addEventListener('scroll', onScroll, true);
    return () => {
      document.removeEventListener('mousedown', onPointerDown, true);
      document.removeEventListener('keydown', onKey);
      window.removeEventListener('resize', onResize);
      window.removeEventListener('scroll', onScroll, true);
    };
  }, []);

  const size = useMeasuredSize(() => ref.current, DEFAULT_SIZE);

  const openFullProfile = async () => {
    await note.save();
    usePopoutStore.getState().closePopout();
    useProfileStore.getState().openProfile(member.userId, serverId);
  };

  const memberRoles = sortRolesByRank(
    roles.filter(
      (role) => member.roleIds.includes(role.id) && !(role as { isSystemDefault?: boolean }).isSystemDefault,
    ),
  );
  const shownRoles = allRoles ? memberRoles : memberRoles.slice(0, SHOWN_ROLES);
  const position = placePopout(popout.anchorRect, size, viewport);
  const label = getMemberLabel(member);

  return (
    <div
      ref={ref}
      className="member-popout"
      role="dialog"
      aria-label={label}
      data-source={popout.source}
      style={{ left: position.left, top: position.top }}
    >
      <div className="member-popout__banner" style={{ backgroundImage: popoutBanner(member, roles) }} />
      <div className="member-popout__body">
        <button
          type="button"
          className="member-popout__avatar"
          aria-label={t('members.popout.fullProfile')}
          title={t('members.popout.fullProfile')}
          onClick={() => void openFullProfile()}
        >
          <Avatar name={member.displayName || member.username} imageUrl={member.avatarUrl} size={72} status={status} />
        </button>
        <div className="member-popout__identity">
          <div className="member-popout__name-line">
            <h2 className="member-popout__name">{label}</h2>
            {member.isBot ? <span className="member-popout__bot">{t('common.botBadge')}</span> : null}
          </div>
          <span className="member-popout__username">@{member.username}</span>
          {customStatus ? <span className="member-popout__custom-status">{customStatus}</span> : null}
          <span className="member-popout__meta">
            {t(`presence.${status}`)}
            {member.joinedAt ? ` • ${t('members.popout.inServer', { time: formatRelativeTime(member.joinedAt) })}` : ''}
          </span>
        </div>
        <section className="member-popout__section">
          <h3 className="ui-section-label member-popout__section-title">{t('members.popout.roles')}</h3>
          {memberRoles.length === 0 ? (
            <p className="member-popout__empty">{t('members.popout.rolesEmpty')}</p>
          ) : (
            <div className="member-popout__roles">
              {shownRoles.map((role) => (
                <span key={role.id} className="member-role-chip">
                  <span className="member-role-chip__dot" style={{ background: roleColor(role.colorHex, '#5c6578') }} />
                  <span className="member-role-chip__name">{role.name}</span>
                </span>
              ))}
              {!allRoles && memberRoles.length > SHOWN_ROLES ? (
                <button
                  type="button"
                  className="member-popout__more-roles"
                  aria-label={t('members.popout.moreRoles')}
                  title={t('members.popout.moreRoles')}
                  onClick={() => setAllRoles(true)}
                >
                  +{memberRoles.length - SHOWN_ROLES}
                </button>
              ) : null}
            </div>
          )}
        </section>
        {member.isBot ? (
          <section className="member-popout__section">
            <h3 className="ui-section-label member-popout__section-title">{t('members.popout.commands')}</h3>
            <BotCommands
              commands={commands.filter((command) => command.botDisplayName === member.displayName)}
              offline={status === 'offline'}
            />
          </section>
        ) : null}
        <section className="member-popout__section">
          <NoteField note={note} keys="members.popout" title={t('members.popout.note')} />
        </section>
      </div>
    </div>
  );
}

function BotCommands({ commands, offline }: { commands: readonly CommandRecord[]; offline: boolean }) {
  const { t } = useTranslation();
  return (
    <>
      {offline ? <p className="member-popout__empty">{t('members.popout.commandsOfflineHint')}</p> : null}
      {commands.length === 0 ? (
        <p className="member-popout__empty">{t('members.popout.commandsEmpty')}</p>
      ) : (
        <ul className="member-popout__commands">
          {commands.map((command) => (
            <li key={command.id}>
              <code>/{command.name}</code>
              {command.description ? <span> {command.description}</span> : null}
            </li>
          ))}
        </ul>
      )}
    </>
  );
}
