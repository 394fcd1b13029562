// The quick switcher and the global message search, toggled by the signed-in shortcuts
// (Cmd/Ctrl+K and Cmd/Ctrl+Shift+F). Each dialog starts empty every time it opens.
import { useShellOverlays } from '../shell/globalKeys';
import { MessageSearch } from './MessageSearch';
import { QuickSwitcher } from './QuickSwitcher';
import './search.css';

export function SearchHost() {
  const quickSwitcherOpen = useShellOverlays((state) => state.quickSwitcherOpen);
  const searchOpen = useShellOverlays((state) => state.searchOpen);
  const close = useShellOverlays((state) => state.closeOverlays);
  if (quickSwitcherOpen) return <QuickSwitcher onClose={close} />;
  if (searchOpen) return <MessageSearch onClose={close} />;
  return null;
}
