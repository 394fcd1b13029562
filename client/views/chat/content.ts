// Message text as segments: plain text, user and role mentions, web links and @everyone/@here.
// Mention tokens are "<@" + user id + ">" and "<@&" + role id + ">" with a 36-character id.
import { inviteCodeOf } from '../../session/inviteLinks';

export type ContentSegment =
  | { kind: 'text'; text: string }
  | { kind: 'user'; userId: string }
  | { kind: 'role'; roleId: string }
  | { kind: 'link'; url: string }
  | { kind: 'broadcast'; text: string };

const MENTION = /<@(&?)([0-9a-fA-F-]{36})>/g;
const ADDRESS = /\bhttps?:\/\/[^\s<]+/gi;
const BROADCAST = /(?<![\w@])@(everyone|here)(?!\w)/gi;
// The same tokens matched at one position (the caller checks what stands before it).
export const MENTION_AT = /<@(&?)([0-9a-fA-F-]{36})>/y;
export const ADDRESS_AT = /https?:\/\/[^\s<]+/iy;
export const BROADCAST_AT = /@(everyone|here)(?!\w)/iy;

/** An address found in running text without the punctuation that ends the sentence around it. */
export function trimAddress(raw: string): string {
  let text = raw;
  for (;;) {
    const before = text;
    text = text.replace(/[.,!?;:]+$/, '');
    while (text.endsWith(')')) {
      const opens = text.split('(').length - 1;
      const closes = text.split(')').length - 1;
      if (closes <= opens) break;
      text = text.slice(0, -1);
    }
    if (text === before) return text;
  }
}

export function isWebAddress(text: string): boolean {
  try {
    const url = new URL(text);
    return (url.protocol === 'http:' || url.protocol === 'https:') && url.hostname !== '';
  } catch {
    return false;
  }
}

function pushText(out: ContentSegment[], text: string): void {
  if (text === '') return;
  const last = out[out.length - 1];
  if (last && last.kind === 'text') out[out.length - 1] = { kind: 'text', text: last.text + text };
  else out.push({ kind: 'text', text });
}

function splitBroadcasts(out: ContentSegment[], text: string): void {
  let at = 0;
  for (const match of text.matchAll(BROADCAST)) {
    pushText(out, text.slice(at, match.index));
    out.push({ kind: 'broadcast', text: match[0] });
    at = match.index + match[0].length;
  }
  pushText(out, text.slice(at));
}

function splitLinks(out: ContentSegment[], text: string): void {
  let at = 0;
  for (const match of text.matchAll(ADDRESS)) {
    const trimmed = trimAddress(match[0]);
    if (!isWebAddress(trimmed)) continue;
    splitBroadcasts(out, text.slice(at, match.index));
    out.push({ kind: 'link', url: trimmed });
    at = match.index + trimmed.length;
  }
  splitBroadcasts(out, text.slice(at));
}

export function parseContent(content: string): ContentSegment[] {
  const out: ContentSegment[] = [];
  let at = 0;
  for (const match of content.matchAll(MENTION)) {
    splitLinks(out, content.slice(at, match.index));
    out.push(match[1] === '&' ? { kind: 'role', roleId: match[2] } : { kind: 'user', userId: match[2] });
    at = match.index + match[0].length;
  }
  splitLinks(out, content.slice(at));
  return out;
}

/** Content with mentions as "@label", for one-line previews. */
export function decodeMentions(
  content: string,
  userLabel: (userId: string) => string,
  roleLabel: (roleId: string) => string,
): string {
  return content.replace(
    MENTION,
    (_all, role: string, id: string) => '@' + (role === '&' ? roleLabel(id) : userLabel(id)),
  );
}

/** Whitespace collapsed and cut to `max` characters. */
export function cutText(text: string, max: number): string {
  const flat = text.replace(/\s+/g, ' ').trim();
  return flat.length > max ? flat.slice(0, max) : flat;
}

/** A conversation message as a reply quote or list line: invites by their label, else the text. */
export function replyPreviewOf(content: string | null | undefined, inviteLabel: string): string {
  return inviteCodeOf(content) !== null ? inviteLabel : (content ?? '');
}
