// The root layout of the window: the title bar, while signed in the connection banner, the main
// area (the workspace, or the sign-in view while signed out) and the toast stack. It also
// installs the window-wide suppression of the reload and developer-tool keys and of the native
// context menu outside text fields.
import { lazy, Suspense, useEffect, type ReactNode } from 'react';
import { installGlobalSuppression } from './globalKeys';
import { LiveAnnouncer } from './LiveAnnouncer';
import { TitleBar } from './TitleBar';
import { ToastStack } from './ToastStack';

// The banner restarts the chat hub, which belongs to the signed-in layer: it loads with that layer.
const ConnectionBanner = lazy(() =>
  import('./ConnectionBanner').then((module) => ({ default: module.ConnectionBanner })),
);

export function AppShell({
  signedIn,
  children,
  overlays,
}: {
  signedIn: boolean;
  children: ReactNode;
  overlays?: ReactNode;
}) {
  useEffect(() => installGlobalSuppression(), []);
  return (
    <div className="app-shell">
      <TitleBar />
      {signedIn ? (
        <Suspense fallback={null}>
          <ConnectionBanner />
        </Suspense>
      ) : null}
      <div className={signedIn ? 'app-stage' : 'login-stage'}>{children}</div>
      {overlays}
      <ToastStack />
      {signedIn ? <LiveAnnouncer /> : null}
    </div>
  );
}
