// The member list's progressive rendering and directory paging over a large server.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { serverApi } from '../../api';
import type { MemberRecord } from '../../api/types';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { useServerStore } from '../../stores/serverStore';
import { memberRecord, serverRecord } from '../../test/records';
import { MemberColumn } from './MemberColumn';

const ROW_PX = 40;
const VIEW_PX = 600;

function person(index: number, status = 'online'): MemberRecord {
  const number = String(index).padStart(4, '0');
  return memberRecord(`u${number}`, { displayName: `Person ${number}`, status });
}

const server = (id: string) => serverRecord(id, { memberCount: 0 });

const rows = () => document.querySelectorAll('.member-card').length;

/** The list's scroll box as a browser lays it out: one row is 40 pixels, the box 600. */
function layOut() {
  const proto = HTMLElement.prototype;
  const measured = (name: 'clientHeight' | 'scrollHeight', value: (element: HTMLElement) => number) => {
    const original =
      Object.getOwnPropertyDescriptor(proto, name) ?? Object.getOwnPropertyDescriptor(Element.prototype, name);
    vi.spyOn(proto, name, 'get').mockImplementation(function (this: HTMLElement) {
      return this.classList.contains('member-column__scroll') ? value(this) : (original?.get?.call(this) ?? 0);
    });
  };
  measured('clientHeight', () => VIEW_PX);
  measured('scrollHeight', (element) => element.querySelectorAll('.member-card').length * ROW_PX);
}

const scroller = () => document.querySelector('.member-column__scroll') as HTMLElement;

function scrollToEnd() {
  const element = scroller();
  element.scrollTop = element.scrollHeight - VIEW_PX - 100;
  fireEvent.scroll(element);
}

beforeEach(() => {
  usePreferencesStore.getState().setLocalePreference('en');
  const store = useServerStore.getState();
  store.reset();
  store.setServers([server('big'), server('small')]);
  store.setActiveServer('big');
  store.setMemberDirectoryPage('big', {
    members: Array.from({ length: 500 }, (_, index) => person(index)),
    nextCursor: 'page-2',
  });
  store.setMemberDirectoryPage('small', { members: [person(1), person(2, 'offline')], nextCursor: null });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('member list rendering', () => {
  it('renders 120, adds 80 per scroll to the end, and asks for the next page only once everything loaded shows', async () => {
    const nextPage = vi
      .spyOn(serverApi, 'getMemberDirectoryPage')
      .mockResolvedValue({ members: [person(500), person(501)], nextCursor: null });
    layOut();
    render(<MemberColumn serverId="big" />);
    expect(rows()).toBe(120);
    expect(screen.getByRole('button', { name: 'Show more people' })).toBeTruthy();
    // Titles carry no count while the directory is not complete.
    expect(document.querySelector('.member-group__title')?.textContent).toBe('Online');

    const seen: number[] = [];
    for (let step = 0; step < 5; step += 1) {
      scrollToEnd();
      seen.push(rows());
    }
    expect(seen).toEqual([200, 280, 360, 440, 500]);
    expect(nextPage).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Load more people' })).toBeTruthy();

    scrollToEnd();
    expect(nextPage).toHaveBeenCalledTimes(1);
    expect(nextPage.mock.calls[0][1]).toMatchObject({ cursor: 'page-2' });
    // A second scroll while the page loads sends nothing more.
    scrollToEnd();
    expect(nextPage).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(useServerStore.getState().memberDirectory.big).toHaveLength(502));
    scrollToEnd();
    expect(rows()).toBe(502);
    expect(document.querySelector('.member-group__title')?.textContent).toBe('Online — 502');
    expect(screen.queryByRole('button', { name: /people/ })).toBeNull();
  }, 30_000);

  it('starts again at 120 on another server and never renders more than the list holds', () => {
    layOut();
    const { rerender } = render(<MemberColumn serverId="big" />);
    scrollToEnd();
    expect(rows()).toBe(200);
    rerender(<MemberColumn serverId="small" />);
    expect(rows()).toBe(2);
    expect(document.querySelector('.member-card.is-offline')).toBeTruthy();
    rerender(<MemberColumn serverId="big" />);
    expect(rows()).toBe(120);
    act(() => useServerStore.getState().setMemberDirectoryPage('big', { members: [person(7)], nextCursor: null }));
    expect(rows()).toBe(1);
  });

  it('shows a custom status in place of the status name, but none for someone offline', () => {
    useServerStore.getState().setMemberDirectoryPage('small', {
      members: [
        memberRecord('u1', {
          displayName: 'Focused',
          status: 'dnd',
          customStatusEmoji: '🎧',
          customStatusText: 'Deep work',
        }),
        memberRecord('u2', {
          displayName: 'Away',
          status: 'offline',
          customStatusEmoji: '🌙',
          customStatusText: 'Gone',
        }),
      ],
      nextCursor: null,
    });
    render(<MemberColumn serverId="small" />);
    const statuses = Array.from(document.querySelectorAll('.member-card__status'), (element) => element.textContent);
    expect(statuses).toEqual(['🎧 Deep work', 'Offline']);
  });
});
