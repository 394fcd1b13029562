// The member popout and the profile panel, opened from member lists, messages and the user panel.
import { MemberPopoutHost } from './MemberPopout';
import { ProfilePanelHost } from './ProfilePanel';
import './members.css';

export function MemberOverlays() {
  return (
    <>
      <MemberPopoutHost />
      <ProfilePanelHost />
    </>
  );
}
