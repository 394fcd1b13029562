// The member popout, the profile panel and the member menu, opened from member lists, messages,
// voice rows and the user panel.
import { MemberMenuLayer } from './MemberMenu';
import { useMemberMenuStore } from './memberMenuStore';
import { MemberPopoutHost } from './MemberPopout';
import { ProfilePanelHost } from './ProfilePanel';
import './members.css';

export function MemberOverlays() {
  return (
    <>
      <MemberPopoutHost />
      <ProfilePanelHost />
      <MemberMenuHost />
    </>
  );
}

function MemberMenuHost() {
  const menu = useMemberMenuStore((state) => state.menu);
  const close = useMemberMenuStore((state) => state.closeMemberMenu);
  if (!menu) return null;
  return (
    <MemberMenuLayer
      key={`${menu.variant}:${menu.serverId}:${menu.userId}:${menu.x}:${menu.y}`}
      serverId={menu.serverId}
      variant={menu.variant}
      request={menu}
      onClose={close}
    />
  );
}
