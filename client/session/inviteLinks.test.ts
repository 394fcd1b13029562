import { describe, expect, it } from 'vitest';
import { buildInviteLink, extractInviteCode } from './inviteLinks';
import { webOrigin } from './serviceSettings';

describe('invite links', () => {
  it('builds the shareable link from the web origin, the locale and the code', () => {
    expect(buildInviteLink('abc', 'en')).toBe(`${webOrigin}/en/invite/abc`);
  });

  it.each([
    ['a pasted link with a query', 'https://corvane.app/en/INVITE/abc?x=1', 'abc'],
    ['a link with a fragment', 'corvane.app/tr/invite/Zx_9-q#top', 'Zx_9-q'],
    ['a link with a further path part', 'https://corvane.app/invite/abc/extra', 'abc'],
    ['a bare code with spaces around it', '  k3yC0de  ', 'k3yC0de'],
    ['an empty text', '   ', null],
    ['a link whose code is empty', 'https://corvane.app/invite/?x=1', null],
    ['a code that climbs out of its path', 'invite/..%2F..%2Fauth', null],
    ['a code with a slash-free traversal', '../servers', null],
    ['a code with spaces inside', 'abc def', null],
    ['a code with non-ASCII letters', 'davetçi', null],
  ])('%s', (_label, text, expected) => {
    expect(extractInviteCode(text)).toBe(expected);
  });
});
