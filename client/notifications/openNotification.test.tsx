// Opening a clicked native notification's place against the local service: a server not loaded
// yet, a channel that is gone, a conversation and one that cannot be fetched; and the click
// reaching the opening through the handler the signed-in workspace registers.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render } from '@testing-library/react';
import { installTestHost } from '../host/testHost';
import { useConversationStore } from '../stores/conversationStore';
import { useMessageStore } from '../stores/messageStore';
import { useServerStore } from '../stores/serverStore';
import { useToastStore } from '../stores/toastStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { clearHubCalls, hubGroups as hub } from '../test/chatHubStub';
import { clearToasts, resetStores } from '../test/storeHelpers';
import { useTestService } from '../test/serviceSession';
import { NotificationLauncher } from '../views/notifications/NotificationLauncher';
import { resetNativeNotificationsForTests, setUpNativeNotifications } from './nativeNotifications';
import { openNativeNotificationTarget } from './openNotification';

vi.mock('../realtime/chatHub', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  ...(await import('../test/chatHubStub')).hubGroups,
}));

vi.setConfig({ testTimeout: 20000 });

interface Seed {
  lounge: string;
  general: string;
  mentionMessage: string;
  direct: string;
}

const svc = useTestService();
let seed: Seed;

beforeEach(async () => {
  resetStores(useServerStore, useWorkspaceStore, useMessageStore, useConversationStore);
  clearToasts();
  clearHubCalls();
  const token = await svc.signIn('deniz');
  const { data } = await svc.call('GET', '/api/notifications', undefined, token);
  const mention = (data as Array<Record<string, string>>).find((entry) => entry.type === 'user_tagged')!;
  const conversations = (await svc.call('GET', '/api/conversations', undefined, token)).data as Array<{
    id: string;
    type: string;
  }>;
  seed = {
    lounge: mention.serverId,
    general: mention.channelId,
    mentionMessage: mention.messageId,
    direct: conversations.find((entry) => entry.type === 'direct')!.id,
  };
  useWorkspaceStore.getState().setActiveWorkspace('friends');
});

afterEach(() => {
  cleanup();
  resetNativeNotificationsForTests();
  delete window.corvane;
});

const click = (fields: Record<string, string | null>) => ({
  notificationId: 'n',
  friendshipId: null,
  serverId: null,
  channelId: null,
  messageId: null,
  conversationId: null,
  conversationMessageId: null,
  ...fields,
});

describe('opening a native notification', () => {
  it('reloads a server list that lacks the server, opens the server and channel, and queues the jump', async () => {
    expect(useServerStore.getState().servers).toEqual([]);
    await openNativeNotificationTarget(
      click({ serverId: seed.lounge, channelId: seed.general, messageId: seed.mentionMessage }),
    );
    const servers = useServerStore.getState();
    expect(servers.servers.map((server) => server.id)).toContain(seed.lounge);
    expect(servers.activeServerId).toBe(seed.lounge);
    expect(servers.activeChannelId).toBe(seed.general);
    expect(servers.activeTextChannelId).toBe(seed.general);
    expect(hub.joinServer).toHaveBeenCalledWith(seed.lounge);
    expect(useWorkspaceStore.getState().activeWorkspace).toBe('server');
    expect(useMessageStore.getState().pendingJumpTarget).toEqual({
      serverId: seed.lounge,
      channelId: seed.general,
      messageId: seed.mentionMessage,
      source: 'notification',
    });
  });

  it('a channel that is gone opens the first text-like channel without a jump', async () => {
    await openNativeNotificationTarget(click({ serverId: seed.lounge, channelId: 'gone', messageId: 'gone-message' }));
    const servers = useServerStore.getState();
    const first = servers.channels[seed.lounge]!.find(
      (channel) => channel.type === 'text' || channel.type === 'announcement',
    )!;
    expect(servers.activeChannelId).toBe(first.id);
    expect(useMessageStore.getState()).toMatchObject({ pendingJumpTarget: null, jumpLoading: false });
  });

  it('a server the user is not in leaves no jump behind', async () => {
    await openNativeNotificationTarget(click({ serverId: 'not-a-member', channelId: 'c', messageId: 'm' }));
    expect(useServerStore.getState().activeServerId).toBeNull();
    expect(useMessageStore.getState()).toMatchObject({ pendingJumpTarget: null, jumpLoading: false });
  });

  it('opens a conversation after fetching it, and says so when it cannot be fetched', async () => {
    useWorkspaceStore.getState().setActiveWorkspace('server');
    await openNativeNotificationTarget(click({ conversationId: seed.direct }));
    expect(useWorkspaceStore.getState()).toMatchObject({
      activeWorkspace: 'friends',
      selectedConversationId: seed.direct,
    });
    expect(useConversationStore.getState().summaries[seed.direct]).toBeTruthy();

    await openNativeNotificationTarget(click({ conversationId: 'missing-conversation' }));
    expect(useWorkspaceStore.getState().selectedConversationId).toBe(seed.direct);
    const toasts = useToastStore.getState().toasts;
    expect(toasts).toHaveLength(1);
    expect(toasts[0].type).toBe('error');
  });

  it('a click on a native notification reaches the opening while the workspace is mounted', async () => {
    const host = installTestHost({
      'window.isFocused': () => false,
      'window.isVisible': () => false,
      'window.isMinimized': () => false,
      'window.show': () => null,
      'window.setFocus': () => null,
      'window.requestUserAttention': () => null,
      'notification.registerActionTypes': () => null,
    });
    await setUpNativeNotifications();
    render(<NotificationLauncher />);
    host.emit('notification://action', {
      actionId: 'open-notification',
      notification: {
        id: 1,
        title: 't',
        body: 'b',
        extra: { kind: 'notification', notificationId: 'n', conversationId: seed.direct },
        actionTypeId: null,
      },
    });
    await vi.waitFor(() => expect(useWorkspaceStore.getState().selectedConversationId).toBe(seed.direct));
    expect(host.callsOf('window.show')).toHaveLength(1);
  });
});
