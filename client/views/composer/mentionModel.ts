// The text model of a message being written: the visible text shows every mention as "@label",
// spans remember which range stands for which user or role, and sending turns each span back into
// its token ("<@id>" for users, "<@&id>" for roles).
import { compareText, toLocaleLowerCase, type Language } from '../../i18n';
import { getMemberLabel } from '../../permissions';
import type { MemberRecord, RoleRecord } from '../../api/types';

export type MentionType = 'user' | 'role';

export interface MentionSpan {
  id: string;
  type: MentionType;
  label: string;
  start: number;
  end: number;
}

export interface MentionDraft {
  value: string;
  mentions: MentionSpan[];
}

export const USER_SUGGESTION_LIMIT = 8;
export const ROLE_SUGGESTION_LIMIT_EMPTY = 8;
export const ROLE_SUGGESTION_LIMIT = 5;

const TOKEN = /<@(&?)([A-Za-z0-9_-]+)>/g;

export interface MentionLabels {
  member(id: string): string | null;
  role(id: string): string | null;
  /** Shown for a user no longer known ("mention"). */
  userFallback: string;
  /** Shown for a role no longer known ("role"). */
  roleFallback: string;
}

/** Labels from a server's member and role lists. */
export function labelsFrom(
  members: readonly MemberRecord[],
  roles: readonly RoleRecord[],
  userFallback: string,
  roleFallback: string,
): MentionLabels {
  return {
    member: (id) => {
      const member = members.find((m) => m.userId === id);
      return member ? getMemberLabel(member) : null;
    },
    role: (id) => roles.find((r) => r.id === id)?.name ?? null,
    userFallback,
    roleFallback,
  };
}

/** Text with tokens to the visible text with one span per token. */
export function decodeMentions(content: string, labels: MentionLabels): MentionDraft {
  const mentions: MentionSpan[] = [];
  let value = '';
  let last = 0;
  for (const match of content.matchAll(TOKEN)) {
    const index = match.index ?? 0;
    value += content.slice(last, index);
    const isRole = match[1] === '&';
    const id = match[2]!;
    const label =
      (isRole ? labels.role(id) : labels.member(id)) ?? (isRole ? labels.roleFallback : labels.userFallback);
    const start = value.length;
    value += '@' + label;
    mentions.push({ id, type: isRole ? 'role' : 'user', label, start, end: value.length });
    last = index + match[0].length;
  }
  value += content.slice(last);
  return { value, mentions };
}

/**
 * Carries the spans over a text change: spans before the changed range stay, spans after it move
 * by the change in length, spans touching it are dropped (editing inside a mention makes it text).
 */
export function shiftMentions(previous: string, next: string, mentions: readonly MentionSpan[]): MentionSpan[] {
  if (previous === next || mentions.length === 0) return mentions as MentionSpan[];
  const shorter = Math.min(previous.length, next.length);
  let prefix = 0;
  while (prefix < shorter && previous[prefix] === next[prefix]) prefix++;
  let suffix = 0;
  while (suffix < shorter - prefix && previous[previous.length - 1 - suffix] === next[next.length - 1 - suffix])
    suffix++;
  const changedEnd = previous.length - suffix;
  const delta = next.length - previous.length;
  const kept: MentionSpan[] = [];
  for (const span of mentions) {
    if (span.end <= prefix) kept.push(span);
    else if (span.start >= changedEnd) kept.push({ ...span, start: span.start + delta, end: span.end + delta });
  }
  return kept;
}

/** Spans back to tokens; a span that overlaps an earlier one or runs past the end is skipped. */
export function encodeMentions(value: string, mentions: readonly MentionSpan[]): string {
  const ordered = mentions.slice().sort((a, b) => a.start - b.start);
  let out = '';
  let cursor = 0;
  for (const span of ordered) {
    if (span.start < cursor || span.end > value.length || span.start >= span.end) continue;
    out += value.slice(cursor, span.start) + (span.type === 'role' ? `<@&${span.id}>` : `<@${span.id}>`);
    cursor = span.end;
  }
  return out + value.slice(cursor);
}

export interface MentionQuery {
  /** Position of the "@". */
  start: number;
  query: string;
}

/**
 * The mention being typed before the caret: "@" at the start or after whitespace, "(", "[" or "{",
 * followed by anything but whitespace and "@". None for a hidden caret (-1).
 */
export function findMentionQuery(value: string, caret: number): MentionQuery | null {
  if (caret < 0 || caret > value.length) return null;
  const match = /(^|[\s([{])@([^\s@]*)$/.exec(value.slice(0, caret));
  if (!match) return null;
  const query = match[2]!;
  return { start: caret - query.length - 1, query };
}

export interface UserSuggestion {
  kind: 'user';
  id: string;
  label: string;
  username: string;
  avatarUrl: string | null;
  status: string;
  colorHex: string | null;
}

export interface RoleSuggestion {
  kind: 'role';
  id: string;
  label: string;
  colorHex: string | null;
}

export type MentionSuggestion = UserSuggestion | RoleSuggestion;

export interface SuggestionSource {
  members: readonly MemberRecord[];
  roles: readonly RoleRecord[];
  meId: string | null;
  /** The id of the server's default role, never offered. */
  defaultRoleId?: string | null;
  language: Language;
  memberColor?: (member: MemberRecord) => string | null;
}

function isDefaultRole(role: RoleRecord, source: SuggestionSource): boolean {
  return (
    role.id === source.defaultRoleId ||
    (role as { isSystemDefault?: boolean }).isSystemDefault === true ||
    role.name === '@everyone'
  );
}

/** Users first (only for a non-empty query), then roles, in the order and numbers the list shows. */
export function mentionSuggestions(rawQuery: string, source: SuggestionSource): MentionSuggestion[] {
  const query = toLocaleLowerCase(rawQuery, source.language);
  const starts = (text: string | null | undefined) =>
    !!text && toLocaleLowerCase(text, source.language).startsWith(query);
  const users: UserSuggestion[] =
    query === ''
      ? []
      : source.members
          .filter(
            (m) =>
              m.userId !== source.meId &&
              m.mentionsEnabled !== false &&
              (starts(m.nickname) || starts(m.displayName) || starts(m.username)),
          )
          .map((m) => ({
            kind: 'user' as const,
            id: m.userId,
            label: getMemberLabel(m),
            username: m.username,
            avatarUrl: m.avatarUrl,
            status: m.status,
            colorHex: source.memberColor?.(m) ?? null,
          }))
          .sort((a, b) => compareText(a.label, b.label, source.language))
          .slice(0, USER_SUGGESTION_LIMIT);
  const roles: RoleSuggestion[] = source.roles
    .filter((r) => r.mentionable && !isDefaultRole(r, source) && (query === '' || starts(r.name)))
    .sort((a, b) => b.position - a.position || compareText(a.name, b.name, source.language))
    .slice(0, query === '' ? ROLE_SUGGESTION_LIMIT_EMPTY : ROLE_SUGGESTION_LIMIT)
    .map((r) => ({ kind: 'role' as const, id: r.id, label: r.name, colorHex: r.colorHex }));
  return [...users, ...roles];
}

/** Replaces "@query" with "@label " and records the span; the caret goes after the space. */
export function applyMention(
  draft: MentionDraft,
  at: MentionQuery,
  item: { id: string; kind: MentionType; label: string },
): MentionDraft & { caret: number } {
  const replacedEnd = at.start + 1 + at.query.length;
  const inserted = '@' + item.label;
  const value = draft.value.slice(0, at.start) + inserted + ' ' + draft.value.slice(replacedEnd);
  const carried = shiftMentions(
    draft.value,
    draft.value.slice(0, at.start) + draft.value.slice(replacedEnd),
    draft.mentions,
  ).map((span) =>
    span.start >= at.start
      ? { ...span, start: span.start + inserted.length + 1, end: span.end + inserted.length + 1 }
      : span,
  );
  const span: MentionSpan = {
    id: item.id,
    type: item.kind,
    label: item.label,
    start: at.start,
    end: at.start + inserted.length,
  };
  const mentions = [...carried, span].sort((a, b) => a.start - b.start);
  return { value, mentions, caret: at.start + inserted.length + 1 };
}

/**
 * Wraps the selected text in a formatting mark ("**" bold, "_" italic), or takes the mark away
 * when the selection already stands between two of them. A selection that cuts into a mention
 * grows to the whole mention, so the mention stays one; spans after the change move with it.
 * Without a selection the two marks are inserted with the caret between them.
 */
export function wrapSelection(
  draft: MentionDraft,
  start: number,
  end: number,
  mark: string,
): MentionDraft & { selection: [number, number] } {
  let from = Math.max(0, Math.min(start, end, draft.value.length));
  let to = Math.min(Math.max(start, end), draft.value.length);
  for (const span of draft.mentions) {
    if (span.start < from && span.end > from) from = span.start;
    if (span.start < to && span.end > to) to = span.end;
  }
  const { value } = draft;
  const wrapped =
    from >= mark.length && value.slice(from - mark.length, from) === mark && value.slice(to, to + mark.length) === mark;
  // No span crosses `from` or `to` now: each moves whole, by the marks put in (or taken out) before it.
  const step = wrapped ? -mark.length : mark.length;
  const mentions = draft.mentions.map((span) => {
    const shift = span.start >= to ? 2 * step : span.start >= from ? step : 0;
    return shift === 0 ? span : { ...span, start: span.start + shift, end: span.end + shift };
  });
  const next = wrapped
    ? value.slice(0, from - mark.length) + value.slice(from, to) + value.slice(to + mark.length)
    : value.slice(0, from) + mark + value.slice(from, to) + mark + value.slice(to);
  return { value: next, mentions, selection: [from + step, to + step] };
}
