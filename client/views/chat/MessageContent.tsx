// Message text with mention pills, broadcast pills and links. A link never navigates by itself:
// a click asks for the external-link confirmation.
import type { MouseEvent } from 'react';
import { useTranslation } from '../../i18n';
import { getMemberColor, getMemberLabel } from '../../permissions';
import { anchorRectOf, usePopoutStore } from '../../stores/popoutStore';
import { useServerStore } from '../../stores/serverStore';
import { requestLinkOpen } from '../../transfers';
import type { MemberRecord, RoleRecord } from '../../api/types';
import { parseContent } from './content';
import { isEmojiOnly } from '../ui/emoji';

const EMPTY_MEMBERS: MemberRecord[] = [];
const EMPTY_ROLES: RoleRecord[] = [];

/** Members and roles of the server a message belongs to (none outside a server). */
export function useMentionDirectory(serverId: string | null) {
  const members = useServerStore((state) => (serverId ? state.members[serverId] ?? EMPTY_MEMBERS : EMPTY_MEMBERS));
  const roles = useServerStore((state) => (serverId ? state.roles[serverId] ?? EMPTY_ROLES : EMPTY_ROLES));
  return { members, roles };
}

/** Up to this many emoji alone make a message of large emoji. */
const EMOJI_ONLY_MAX = 27;

/**
 * `mentions` false (conversations) leaves mention tokens as the text they are; links and
 * broadcast pills still apply.
 */
export function MessageContent({ content, serverId, mentions = true }: { content: string; serverId: string | null; mentions?: boolean }) {
  const { t } = useTranslation();
  const { members, roles } = useMentionDirectory(serverId);
  const openPopout = usePopoutStore((state) => state.openPopout);
  const segments = parseContent(content);

  // A message of nothing but a few emoji shows them large.
  if (isEmojiOnly(content, EMOJI_ONLY_MAX)) return <span className="message-emoji-only">{content.trim()}</span>;

  return (
    <>
      {segments.map((segment, index) => {
        switch (segment.kind) {
          case 'text':
            return <span key={index}>{segment.text}</span>;
          case 'broadcast':
            return (
              <span key={index} className="message-mention-pill is-broadcast">
                {segment.text}
              </span>
            );
          case 'link':
            return (
              <a
                key={index}
                className="message-inline-link"
                href={segment.url}
                rel="noopener noreferrer"
                onClick={(event: MouseEvent) => {
                  event.preventDefault();
                  requestLinkOpen(segment.url, segment.url);
                }}
                onAuxClick={(event: MouseEvent) => event.preventDefault()}
              >
                {segment.url}
              </a>
            );
          case 'role': {
            if (!mentions) return <span key={index}>{`<@&${segment.roleId}>`}</span>;
            const role = serverId ? roles.find((candidate) => candidate.id === segment.roleId) : undefined;
            return (
              <span key={index} className="message-mention-pill is-role" style={role?.colorHex ? { color: role.colorHex } : undefined}>
                @{role?.name ?? t('mentions.roleFallback')}
              </span>
            );
          }
          case 'user': {
            if (!mentions) return <span key={index}>{`<@${segment.userId}>`}</span>;
            const member = serverId ? members.find((candidate) => candidate.userId === segment.userId) : undefined;
            const label = member ? getMemberLabel(member) : t('mentions.labelFallback');
            const color = member ? getMemberColor(member, roles) : null;
            if (!serverId) {
              return (
                <span key={index} className="message-mention-pill is-role">
                  @{label}
                </span>
              );
            }
            return (
              <button
                key={index}
                type="button"
                className="message-mention-pill"
                style={color ? { color } : undefined}
                onClick={(event) => openPopout({ serverId, userId: segment.userId, anchorRect: anchorRectOf(event.currentTarget), source: 'message-mention' })}
              >
                @{label}
              </button>
            );
          }
        }
      })}
    </>
  );
}
