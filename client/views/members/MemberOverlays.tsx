// The member popout and the profile panel, opened from member lists, messages and the user panel.
export function MemberOverlays() {
  return null;
}
