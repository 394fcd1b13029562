// Opens user settings on the tab the shell asks for, and closes the shell's request when the
// view closes.
import { useShellPanels } from '../shell/shellPanels';
import { UserSettingsView } from './UserSettingsView';

export function UserSettingsHost() {
  const request = useShellPanels((state) => state.userSettings);
  const close = useShellPanels((state) => state.closeUserSettings);
  if (!request) return null;
  return <UserSettingsView initialTab={request.tab} request={request} onClose={close} />;
}
