// The root layout of the window: the title bar, while signed in the connection banner, the main
// area (the workspace, or the sign-in view while signed out) and the toast stack. It also
// installs the window-wide suppression of the reload and developer-tool keys and of the native
// context menu outside text fields.
import { useEffect, type ReactNode } from 'react';
import { ConnectionBanner } from './ConnectionBanner';
import { installGlobalSuppression } from './globalKeys';
import { LiveAnnouncer } from './LiveAnnouncer';
import { TitleBar } from './TitleBar';
import { ToastStack } from './ToastStack';

export function AppShell({ signedIn, children, overlays }: { signedIn: boolean; children: ReactNode; overlays?: ReactNode }) {
  useEffect(() => installGlobalSuppression(), []);
  return (
    <div className="app-shell">
      <TitleBar />
      {signedIn ? <ConnectionBanner /> : null}
      <div className={signedIn ? 'app-stage' : 'login-stage'}>{children}</div>
      {overlays}
      <ToastStack />
      {signedIn ? <LiveAnnouncer /> : null}
    </div>
  );
}
