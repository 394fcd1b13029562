// Stand-ins for the chat hub's group calls, for view tests that open servers and channels without
// a live connection: each resolves at once and records its calls. A test file replaces the hub
// module with them:
//   vi.mock('../../realtime/chatHub', async (importOriginal) => ({ ...(await importOriginal<object>()), ...(await import('../../test/chatHubStub')).hubGroups }));
import { vi } from 'vitest';

export const hubGroups = {
  joinServer: vi.fn(async (_serverId: string) => {}),
  leaveServer: vi.fn(async (_serverId: string) => {}),
  joinChannel: vi.fn(async (_channelId: string) => {}),
  leaveChannel: vi.fn(async (_channelId: string) => {}),
};

/** Forgets the calls recorded so far. */
export function clearHubCalls(): void {
  for (const fn of Object.values(hubGroups)) fn.mockClear();
}
