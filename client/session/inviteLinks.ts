// Shareable invite links and the codes taken from them.
import { currentLocale } from '../i18n';
import { webOrigin } from './serviceSettings';

/** Letters, digits, `-` and `_`: the only characters an invite or template code may hold. */
const CODE_PATTERN = /^[A-Za-z0-9_-]{1,64}$/;

/** True when the text is a well-formed invite (or template) code. */
export function isValidInviteCode(code: string): boolean {
  return CODE_PATTERN.test(code);
}

/** Conversation messages that carry a server invite: "corvane-invite:" and the code. */
export const INVITE_PREFIX = 'corvane-invite:';

/** The invite code a message carries, or null (also for the prefix followed by nothing). */
export function inviteCodeOf(content: string | null | undefined): string | null {
  const trimmed = (content ?? '').trim();
  if (!trimmed.startsWith(INVITE_PREFIX)) return null;
  const code = trimmed.slice(INVITE_PREFIX.length).trim();
  return code === '' ? null : code;
}

/** The shareable link of an invite: webOrigin/<interface locale>/invite/<code>. */
export function buildInviteLink(code: string, locale: string = currentLocale()): string {
  return `${webOrigin}/${encodeURIComponent(locale)}/invite/${encodeURIComponent(code)}`;
}

/**
 * The invite code in a text the user pasted: after `invite/` (any letter case) up to the next
 * `/`, `?` or `#`; otherwise the whole text, trimmed. Returns null when what is found is not a
 * well-formed code, so that nothing is ever sent for it.
 */
export function extractInviteCode(text: string): string | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  const marker = trimmed.toLowerCase().indexOf('invite/');
  let code = trimmed;
  if (marker !== -1) {
    const rest = trimmed.slice(marker + 'invite/'.length);
    const end = rest.search(/[/?#]/);
    code = end === -1 ? rest : rest.slice(0, end);
  }
  return isValidInviteCode(code) ? code : null;
}
