// Message text with mention pills, broadcast pills and links. A link never navigates by itself:
// a click asks for the external-link confirmation.
import { useMemo, useState, type MouseEvent, type ReactNode, type SyntheticEvent } from 'react';
import { useTranslation } from '../../i18n';
import { getMemberColor, getMemberLabel } from '../../permissions';
import { anchorRectOf, usePopoutStore } from '../../stores/popoutStore';
import { useServerStore } from '../../stores/serverStore';
import { requestLinkOpen } from '../../transfers';
import type { MemberRecord, RoleRecord } from '../../api/types';
import type { ContentSegment } from './content';
import { parseFormatted, type InlineNode } from './formatting';
import { isEmojiOnly } from '../ui/emoji';

const EMPTY_MEMBERS: MemberRecord[] = [];
const EMPTY_ROLES: RoleRecord[] = [];

/** Members and roles of the server a message belongs to (none outside a server). */
export function useMentionDirectory(serverId: string | null) {
  const members = useServerStore((state) => (serverId ? (state.members[serverId] ?? EMPTY_MEMBERS) : EMPTY_MEMBERS));
  const roles = useServerStore((state) => (serverId ? (state.roles[serverId] ?? EMPTY_ROLES) : EMPTY_ROLES));
  return { members, roles };
}

/** Up to this many emoji alone make a message of large emoji. */
const EMOJI_ONLY_MAX = 27;

/**
 * `mentions` false (conversations) leaves mention tokens as the text they are; links and
 * broadcast pills still apply. Formatting (formatting.ts) is rendered as elements, never as markup.
 */
export function MessageContent({
  content,
  serverId,
  mentions = true,
}: {
  content: string;
  serverId: string | null;
  mentions?: boolean;
}) {
  // A message of nothing but a few emoji shows them large.
  if (isEmojiOnly(content, EMOJI_ONLY_MAX)) return <span className="message-emoji-only">{content.trim()}</span>;
  return <FormattedContent content={content} serverId={serverId} mentions={mentions} />;
}

function FormattedContent({
  content,
  serverId,
  mentions,
}: {
  content: string;
  serverId: string | null;
  mentions: boolean;
}) {
  const blocks = useMemo(() => parseFormatted(content), [content]);
  const context: InlineContext = { serverId, mentions };
  return (
    <>
      {blocks.map((block, index) => {
        if (block.kind === 'codeblock') {
          return (
            <pre key={index} className="message-codeblock" data-language={block.language || undefined}>
              <code>{block.text}</code>
            </pre>
          );
        }
        if (block.kind === 'quote') {
          return (
            <blockquote key={index} className="message-quote">
              <InlineNodes nodes={block.children} context={context} />
            </blockquote>
          );
        }
        return <InlineNodes key={index} nodes={block.children} context={context} />;
      })}
    </>
  );
}

type InlineContext = { serverId: string | null; mentions: boolean };

function InlineNodes({ nodes, context }: { nodes: InlineNode[]; context: InlineContext }) {
  return (
    <>
      {nodes.map((node, index) => (
        <InlineNodeView key={index} node={node} context={context} />
      ))}
    </>
  );
}

function InlineNodeView({ node, context }: { node: InlineNode; context: InlineContext }) {
  switch (node.kind) {
    case 'text':
      return <span>{node.text}</span>;
    case 'code':
      return <code className="message-inline-code">{node.text}</code>;
    case 'strong':
    case 'em':
    case 'strongEm':
    case 'strike': {
      const inner = <InlineNodes nodes={node.children} context={context} />;
      if (node.kind === 'strong') return <strong>{inner}</strong>;
      if (node.kind === 'em') return <em>{inner}</em>;
      if (node.kind === 'strike') return <s>{inner}</s>;
      return (
        <strong>
          <em>{inner}</em>
        </strong>
      );
    }
    case 'spoiler':
      return (
        <Spoiler>
          <InlineNodes nodes={node.children} context={context} />
        </Spoiler>
      );
    default:
      return <SegmentView segment={node} context={context} />;
  }
}

/** Hidden text that shows once clicked (or Enter/Space); a click on it never opens what it hides. */
function Spoiler({ children }: { children: ReactNode }) {
  const { t } = useTranslation();
  const [revealed, setRevealed] = useState(false);
  if (revealed) return <span className="message-spoiler is-revealed">{children}</span>;
  const reveal = (event: SyntheticEvent) => {
    event.preventDefault();
    event.stopPropagation();
    setRevealed(true);
  };
  return (
    <span
      className="message-spoiler"
      role="button"
      tabIndex={0}
      aria-label={t('chat.spoiler.reveal')}
      title={t('chat.spoiler.reveal')}
      onClickCapture={reveal}
      onKeyDown={(event) => {
        if (event.key === 'Enter' || event.key === ' ') reveal(event);
      }}
    >
      <span className="message-spoiler__content" aria-hidden="true" inert>
        {children}
      </span>
    </span>
  );
}

function SegmentView({ segment, context }: { segment: ContentSegment; context: InlineContext }) {
  const { t } = useTranslation();
  const { serverId, mentions } = context;
  const { members, roles } = useMentionDirectory(serverId);
  const openPopout = usePopoutStore((state) => state.openPopout);
  switch (segment.kind) {
    case 'text':
      return <span>{segment.text}</span>;
    case 'broadcast':
      return <span className="message-mention-pill is-broadcast">{segment.text}</span>;
    case 'link':
      return (
        <a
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
      if (!mentions) return <span>{`<@&${segment.roleId}>`}</span>;
      const role = serverId ? roles.find((candidate) => candidate.id === segment.roleId) : undefined;
      return (
        <span className="message-mention-pill is-role" style={role?.colorHex ? { color: role.colorHex } : undefined}>
          @{role?.name ?? t('mentions.roleFallback')}
        </span>
      );
    }
    case 'user': {
      if (!mentions) return <span>{`<@${segment.userId}>`}</span>;
      const member = serverId ? members.find((candidate) => candidate.userId === segment.userId) : undefined;
      const label = member ? getMemberLabel(member) : t('mentions.labelFallback');
      const color = member ? getMemberColor(member, roles) : null;
      if (!serverId) return <span className="message-mention-pill is-role">@{label}</span>;
      return (
        <button
          type="button"
          className="message-mention-pill"
          style={color ? { color } : undefined}
          onClick={(event) =>
            openPopout({
              serverId,
              userId: segment.userId,
              anchorRect: anchorRectOf(event.currentTarget),
              source: 'message-mention',
            })
          }
        >
          @{label}
        </button>
      );
    }
  }
}
