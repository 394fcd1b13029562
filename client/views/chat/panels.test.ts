import { describe, expect, it } from 'vitest';
import type { ChannelMessage, ChannelRecord, LinkPreview, ServerRecord } from '../../api/types';
import { t } from '../../i18n';
import { forwardTargets } from './MessageDialogs';
import { pinSummary, searchExcerpt } from './Panels';
import { contentIsPreviewUrl, isMediaEmbed } from './timelineModel';
import { channelMessageRecord, channelRecord, serverRecord } from '../../test/records';

function message(content: string, extra: Partial<ChannelMessage> = {}): ChannelMessage {
  return channelMessageRecord('m', {
    channelId: 'c',
    authorId: 'a',
    authorDisplayName: 'A',
    authorUsername: 'a',
    content,
    createdAt: '2026-01-01T00:00:00Z',
    ...extra,
  });
}

const preview = (url: string, fields: Partial<LinkPreview> = {}): LinkPreview => ({
  url,
  title: null,
  description: null,
  siteName: null,
  imageUrl: null,
  ...fields,
});
const gif = preview('https://media.test/cat.gif', { imageUrl: 'https://media.test/cat.gif', siteName: 'KLIPY' });
const file = {
  id: 'f',
  fileName: 'a.pdf',
  url: 'https://s.test/a.pdf',
  contentType: 'application/pdf',
  isImage: false,
};

describe('summaries', () => {
  it.each([
    [message('https://media.test/cat.gif', { linkPreview: gif }), 'GIF'],
    [message('https://media.test/cat.gif', { linkPreview: { ...gif, title: 'Dancing cat' } }), 'Dancing cat'],
    [message('https://site.test/a', { linkPreview: preview('https://site.test/a', { siteName: 'Site' }) }), 'Site'],
    [message('https://site.test/a', { linkPreview: preview('https://site.test/a') }), 'Link'],
    [message('x'.repeat(160)), 'x'.repeat(160)],
    [message('y'.repeat(161)), 'y'.repeat(157) + '...'],
    [message('', { attachments: [file, file] }), '2 attachment message'],
    [message('  '), 'Content unavailable'],
    [message('hi <@11111111-2222-3333-4444-555555555555>'), 'hi @Deniz'],
  ])('pin %#', (pinned, expected) => {
    expect(pinSummary(pinned, t, (content) => content.replace(/<@[0-9a-f-]{36}>/g, '@Deniz'))).toBe(expected);
  });

  it('search excerpts prefer the service excerpt, then the content cut at 180, then attachments', () => {
    expect(searchExcerpt({ message: message('full'), excerpt: '…match…' }, t)).toBe('…match…');
    expect(searchExcerpt({ message: message('z'.repeat(181)), excerpt: null }, t)).toBe('z'.repeat(177) + '...');
    expect(searchExcerpt({ message: message('', { attachments: [file] }), excerpt: ' ' }, t)).toBe(
      '1 attachment message',
    );
  });

  it('a message that is only its preview address shows the preview; GIFs and direct images as the image', () => {
    expect(contentIsPreviewUrl(message(' https://media.test/cat.gif ', { linkPreview: gif }))).toBe(true);
    expect(contentIsPreviewUrl(message('look https://media.test/cat.gif', { linkPreview: gif }))).toBe(false);
    expect(isMediaEmbed(gif)).toBe(true);
    expect(isMediaEmbed(preview('https://i.test/p.png', { imageUrl: 'https://i.test/p.png' }))).toBe(true);
    expect(isMediaEmbed(preview('https://site.test/a', { imageUrl: 'https://site.test/og.png' }))).toBe(false);
  });
});

describe('forward targets', () => {
  const server = (id: string): ServerRecord => serverRecord(id, { ownerId: 'o' });
  const channel = (
    id: string,
    serverId: string,
    type: ChannelRecord['type'],
    effectivePermissions: string[],
  ): ChannelRecord => channelRecord(id, serverId, { type, effectivePermissions });

  it('offers text channels the user may post in, grouped by server, never the own channel or announcements', () => {
    const groups = forwardTargets(
      [server('s1'), server('s2'), server('s3')],
      {
        s1: [
          channel('own', 's1', 'text', ['ViewChannel', 'SendMessages']),
          channel('news', 's1', 'announcement', ['Administrator']),
          channel('talk', 's1', 'text', ['ViewChannel', 'SendMessages']),
          channel('readonly', 's1', 'text', ['ViewChannel']),
        ],
        s2: [channel('admin', 's2', 'text', ['Administrator']), channel('voice', 's2', 'voice', ['Administrator'])],
        s3: [channel('hidden', 's3', 'text', ['SendMessages'])],
      },
      'own',
    );
    expect(groups.map((group) => [group.server.id, group.channels.map((entry) => entry.id)])).toEqual([
      ['s1', ['talk']],
      ['s2', ['admin']],
    ]);
  });
});
