// What the signed-in user may do in the sidebar of one server, read from the permission list the
// service sent with the server record.
import type { ServerRecord } from '../../api/types';
import { hasServerPermission, isServerOwner, type ServerPermission } from '../../permissions';
import { canOpenServerSettings } from '../serverSettings/rules';

export interface SidebarRights {
  isOwner: boolean;
  manageServerSettings: boolean;
  manageRoles: boolean;
  createChannels: boolean;
  editChannels: boolean;
  deleteChannels: boolean;
  manageChannelOrder: boolean;
  createInvites: boolean;
  manageInvites: boolean;
  moveMembers: boolean;
  /** At least one section of the server settings window would be shown to the user. */
  openServerSettings: boolean;
}

export function sidebarRights(server: ServerRecord | null | undefined, userId: string | null): SidebarRights {
  const has = (permission: ServerPermission) => hasServerPermission(server ?? null, permission, userId);
  return {
    isOwner: isServerOwner(server, userId),
    manageServerSettings: has('ManageServerSettings'),
    manageRoles: has('ManageRoles'),
    createChannels: has('CreateChannels'),
    editChannels: has('EditChannels'),
    deleteChannels: has('DeleteChannels'),
    manageChannelOrder: has('ManageChannelOrder'),
    createInvites: has('CreateInvites'),
    manageInvites: has('ManageInvites'),
    moveMembers: has('MoveMembers'),
    openServerSettings: canOpenServerSettings(server, userId),
  };
}
