// Building request paths: every path value is percent-encoded, and codes that come from text,
// links or other users are checked before anything is sent.
import { ApiError } from '../session/http';
import { isValidInviteCode } from '../session/inviteLinks';

export type PathValue = string | number;

function invalidInput(what: string, code?: string): ApiError {
  return new ApiError('invalid-input', 'none', what, undefined, { message: `Request not sent: ${what}`, code });
}

/**
 * A path whose interpolated values are each percent-encoded, so an id can never add a path
 * segment, a query or a fragment. An empty value is refused.
 */
export function apiPath(strings: TemplateStringsArray, ...values: PathValue[]): string {
  let path = strings[0];
  values.forEach((value, index) => {
    const text = String(value);
    if (text === '') throw invalidInput(`an empty path value after "${path}"`);
    path += encodeURIComponent(text) + strings[index + 1];
  });
  return path;
}

/** The invite code itself when it is well formed; otherwise a failure read as an unknown invite. */
export function checkedInviteCode(code: string): string {
  if (!isValidInviteCode(code)) throw invalidInput('the invite code is malformed', 'invites.not_found');
  return code;
}

/** The template code itself when it is well formed; otherwise a failure. */
export function checkedTemplateCode(code: string): string {
  if (!isValidInviteCode(code)) throw invalidInput('the template code is malformed', 'templates.not_found');
  return code;
}
