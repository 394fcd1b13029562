import { beforeEach, describe, expect, it } from 'vitest';
import { useAuthStore } from './authStore';
import { useWorkspaceStore, type DirectContact } from './workspaceStore';
import { usePopoutStore } from './popoutStore';
import { useProfileStore } from './profileStore';

const contact: DirectContact = {
  userId: 'u2',
  username: 'deniz',
  displayName: 'Deniz',
  avatarUrl: null,
  status: 'online',
  directConversationId: null,
};

beforeEach(() => useWorkspaceStore.getState().reset());

describe('useWorkspaceStore', () => {
  it('keeps at most one of the three selections set', () => {
    const store = useWorkspaceStore.getState();
    store.setSelectedFriendId('u1');
    store.setSelectedConversationId('c1');
    expect(useWorkspaceStore.getState()).toMatchObject({
      selectedFriendId: null,
      selectedConversationId: 'c1',
      selectedDirectContact: null,
    });
    store.setSelectedDirectContact(contact);
    expect(useWorkspaceStore.getState()).toMatchObject({
      selectedFriendId: null,
      selectedConversationId: null,
      selectedDirectContact: contact,
    });
    store.setSelectedFriendId('u3');
    expect(useWorkspaceStore.getState()).toMatchObject({
      selectedFriendId: 'u3',
      selectedConversationId: null,
      selectedDirectContact: null,
    });
  });

  it('returns the same state when an operation changes nothing', () => {
    const store = useWorkspaceStore.getState();
    store.setSelectedConversationId('c1');
    const before = useWorkspaceStore.getState();
    store.setSelectedConversationId('c1');
    store.setActiveWorkspace('server');
    store.updateSelectedDirectConversationId('u2', 'c9');
    expect(useWorkspaceStore.getState()).toBe(before);
  });

  it('gives a draft contact its new conversation only when the draft is that user', () => {
    const store = useWorkspaceStore.getState();
    store.setSelectedDirectContact(contact);
    store.updateSelectedDirectConversationId('someone-else', 'c5');
    expect(useWorkspaceStore.getState().selectedConversationId).toBeNull();

    store.updateSelectedDirectConversationId('u2', 'c5');
    const state = useWorkspaceStore.getState();
    expect(state.selectedConversationId).toBe('c5');
    expect(state.selectedDirectContact).toEqual({ ...contact, directConversationId: 'c5' });
    expect(contact.directConversationId).toBeNull();
  });

  it('is reset at sign-out together with the popout and the profile panel', async () => {
    useWorkspaceStore.getState().setActiveWorkspace('friends');
    useWorkspaceStore.getState().setSelectedConversationId('c1');
    usePopoutStore
      .getState()
      .openPopout({ serverId: 's1', userId: 'u1', anchorRect: { x: 1, y: 2, width: 3, height: 4 }, source: 'reply' });
    useProfileStore.getState().openProfile('u1', 's1');
    await useAuthStore.getState().logout();
    expect(useWorkspaceStore.getState()).toMatchObject({ activeWorkspace: 'server', selectedConversationId: null });
    expect(usePopoutStore.getState().popout).toBeNull();
    expect(useProfileStore.getState().profile).toBeNull();
  });
});

describe('usePopoutStore and useProfileStore', () => {
  it('hold one popout and one profile at a time', () => {
    const anchorRect = { x: 0, y: 0, width: 10, height: 10 };
    usePopoutStore.getState().openPopout({ serverId: 's1', userId: 'u1', anchorRect, source: 'member-list' });
    usePopoutStore.getState().openPopout({ serverId: null, userId: 'u2', anchorRect, source: 'message-author' });
    expect(usePopoutStore.getState().popout).toMatchObject({ userId: 'u2', serverId: null, source: 'message-author' });
    usePopoutStore.getState().closePopout();
    expect(usePopoutStore.getState().popout).toBeNull();

    useProfileStore.getState().openProfile('u1');
    expect(useProfileStore.getState().profile).toEqual({ userId: 'u1', serverId: null });
    const before = useProfileStore.getState();
    useProfileStore.getState().openProfile('u1', null);
    expect(useProfileStore.getState()).toBe(before);
    useProfileStore.getState().closeProfile();
    expect(useProfileStore.getState().profile).toBeNull();
  });
});
