import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import type { ChannelMessage, ChannelRecord } from '../../api/types';
import { useServerStore } from '../../stores/serverStore';
import { ForwardDialog } from './MessageDialogs';
import { clearToasts, toastTexts } from '../../test/storeHelpers';

afterEach(() => {
  cleanup();
  useServerStore.getState().reset();
  clearToasts();
});

it('a sixth ticked channel is refused with the limit and changes nothing', () => {
  const channels: ChannelRecord[] = Array.from({ length: 7 }, (_, index) => ({
    id: `c${index}`,
    serverId: 's',
    name: `room-${index}`,
    type: 'text',
    topic: null,
    categoryId: null,
    position: index,
    slowmodeSeconds: 0,
    effectivePermissions: ['ViewChannel', 'SendMessages'],
  }));
  useServerStore.getState().setServers([
    {
      id: 's',
      name: 'S',
      iconUrl: null,
      backgroundUrl: null,
      ownerId: 'o',
      vanityCode: null,
      memberCount: 1,
      currentUserPermissions: [],
    },
  ]);
  useServerStore.getState().setChannels('s', channels);
  const message = { id: 'm', channelId: 'c0', content: 'hi' } as ChannelMessage;
  render(<ForwardDialog message={message} onClose={() => {}} />);

  const boxes = screen.getAllByRole('checkbox') as HTMLInputElement[];
  expect(boxes).toHaveLength(6);
  boxes.forEach((box) => fireEvent.click(box));
  expect(boxes.map((box) => box.checked)).toEqual([true, true, true, true, true, false]);
  expect(toastTexts()).toEqual(['You can pick at most 5 channels.']);
  expect(screen.getByRole('button', { name: 'Forward (5)' })).toBeTruthy();
});
