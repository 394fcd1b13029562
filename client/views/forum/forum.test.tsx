import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { ChannelRecord, ForumTag, ServerRecord } from '../../api/types';
import { useForumRevisionStore } from '../../stores/forumRevisionStore';
import { useThreadStore } from '../../stores/threadStore';
import { clearToasts, resetStores } from '../../test/storeHelpers';
import { findChannel, showServer, signInToLounge, useTestService } from '../../test/serviceSession';
import { toggleTag } from './forumModel';
import { ForumView } from './ForumView';

vi.mock('../../realtime/chatHub', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  ...(await import('../../test/chatHubStub')).hubGroups,
}));

const svc = useTestService({ resetEachTest: false });
let token: string;
let lounge: ServerRecord;
let ideas: ChannelRecord;
const tags: ForumTag[] = [];

beforeAll(async () => {
  let channels: ChannelRecord[];
  ({ token, lounge, channels } = await signInToLounge(svc));
  ideas = findChannel(channels, 'ideas');
  showServer(lounge, channels);
  for (const [name, emoji] of [
    ['Bug', '🐞'],
    ['Feature', null],
    ['Design', '🎨'],
    ['Audio', null],
    ['Video', null],
    ['Docs', null],
  ] as const) {
    const { data } = await svc.call('POST', `/api/channels/${ideas.id}/forum/tags`, { name, emoji }, token);
    tags.push(data as ForumTag);
  }
  await svc.call(
    'PATCH',
    `/api/channels/${ideas.id}/forum/settings`,
    { requireTagOnPost: true, guidelines: 'One idea per post.' },
    token,
  );
});

afterEach(() => {
  cleanup();
  resetStores(useThreadStore, useForumRevisionStore);
  clearToasts();
});

it.each([
  ['ticks a new tag', ['a'], 'b', ['a', 'b']],
  ['unticks a ticked tag', ['a', 'b'], 'a', ['b']],
  ['ignores a sixth tag', ['a', 'b', 'c', 'd', 'e'], 'f', ['a', 'b', 'c', 'd', 'e']],
  ['unticks even at the limit', ['a', 'b', 'c', 'd', 'e'], 'c', ['a', 'b', 'd', 'e']],
])('toggleTag %s', (_label, selected, tag, expected) => {
  expect(toggleTag(selected, tag)).toEqual(expected);
});

describe('forum view', () => {
  it('needs a title, content and a tag; holds at most five tags; creates the post and opens it', async () => {
    render(<ForumView channel={ideas} />);
    await screen.findByText('One idea per post.');
    fireEvent.click(screen.getByRole('button', { name: 'New post' }));

    const form = screen.getByRole('form', { name: 'New post' });
    const create = within(form).getByRole('button', { name: 'Open post' }) as HTMLButtonElement;
    const title = within(form).getByRole('textbox', { name: 'Post title' });
    const content = within(form).getByRole('textbox', { name: 'What do you want to discuss?' });
    expect(within(form).getByText('Pick at least one tag for this forum.')).toBeTruthy();

    fireEvent.change(title, { target: { value: 'Dark mode for the lobby' } });
    fireEvent.change(content, { target: { value: 'It would be easier on the eyes at night.' } });
    expect(create.disabled).toBe(true);

    const chips = within(within(form).getByRole('group', { name: 'Tags (up to 5)' })).getAllByRole('button');
    for (const chip of chips) fireEvent.click(chip);
    const pressed = chips.filter((chip) => chip.getAttribute('aria-pressed') === 'true');
    expect(pressed).toHaveLength(5);
    expect(chips[5].getAttribute('aria-pressed')).toBe('false');
    expect(within(form).queryByText('Pick at least one tag for this forum.')).toBeNull();
    expect(create.disabled).toBe(false);

    for (const [field, blank] of [
      [content, '   '],
      [title, ' \n '],
    ] as const) {
      const kept = (field as HTMLInputElement).value;
      fireEvent.change(field, { target: { value: blank } });
      expect(create.disabled).toBe(true);
      fireEvent.change(field, { target: { value: kept } });
      expect(create.disabled).toBe(false);
    }
    fireEvent.change(content, { target: { value: '  It would be easier on the eyes at night.  ' } });
    fireEvent.click(create);

    await waitFor(() => expect(screen.queryByRole('form', { name: 'New post' })).toBeNull());
    const card = document.querySelector('.forum-post-card')!;
    expect(card.textContent).toContain('Dark mode for the lobby');
    expect(card.textContent).toContain('It would be easier on the eyes at night.');
    expect(card.textContent).toContain('🐞 Bug');
    expect(card.textContent).toContain('#Feature');
    const threadId = card.getAttribute('data-thread-id');
    expect(useThreadStore.getState().activeThreadId).toBe(threadId);
    expect(await screen.findByRole('heading', { name: 'Dark mode for the lobby' })).toBeTruthy();

    // The hub's announcement of the same post reloads the list but keeps the post open.
    useForumRevisionStore.getState().bumpChannel(ideas.id);
    await waitFor(() => expect(document.querySelectorAll('.forum-post-card')).toHaveLength(1));
    expect(useThreadStore.getState().activeThreadId).toBe(threadId);
  });

  it('filters by tag, and reloads when another member posts', async () => {
    const mert = await svc.signIn('mert');
    await svc.signIn('deniz');
    const design = tags.find((tag) => tag.name === 'Design')!;
    await svc.call(
      'POST',
      `/api/channels/${ideas.id}/forum/posts`,
      { name: 'Softer icons', content: 'Rounder corners.', tagIds: [design.id] },
      mert,
    );
    render(<ForumView channel={ideas} />);
    await screen.findByText('Softer icons');

    fireEvent.click(
      within(screen.getByRole('group', { name: 'Filter posts by tag' })).getByRole('button', { name: '🐞 Bug' }),
    );
    await waitFor(() => expect(screen.queryByText('Softer icons')).toBeNull());
    fireEvent.click(
      within(screen.getByRole('group', { name: 'Filter posts by tag' })).getByRole('button', { name: 'All' }),
    );
    await screen.findByText('Softer icons');

    await svc.call(
      'POST',
      `/api/channels/${ideas.id}/forum/posts`,
      { name: 'Keyboard shortcuts list', content: 'A cheat sheet.', tagIds: [design.id] },
      mert,
    );
    expect(screen.queryByText('Keyboard shortcuts list')).toBeNull();
    useForumRevisionStore.getState().bumpChannel(ideas.id);
    await screen.findByText('Keyboard shortcuts list');

    // A post deleted from its panel leaves the list at once.
    fireEvent.click(screen.getByText('Softer icons'));
    await screen.findByRole('heading', { name: 'Softer icons' });
    fireEvent.click(await screen.findByRole('button', { name: 'Delete thread' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(screen.queryByText('Softer icons')).toBeNull());
    expect(screen.getByText('Keyboard shortcuts list')).toBeTruthy();
  });
});
