// The root view: applies the appearance, restores the session once (inside the desktop host from the
// credential store), takes a hand-off or invite code from the start address and from deep links, and
// shows the sign-in page or the signed-in workspace inside the application shell. Inside the host the
// start-up update screen comes first, until no newer release needs installing.
import { lazy, Suspense, useEffect, useState } from 'react';
import { useAppearanceSync } from '../theme/appearance';
import { useDocumentLanguage } from '../i18n';
import { findSignInLink, reportDeepLinkFailure, takeStartupLink, useAuthStore } from '../stores/authStore';
import { installHostCredentialStore } from '../host/credentials';
import { listenDeepLinks } from '../host/deepLinks';
import { setUpNativeNotifications } from '../notifications';
// Presence keeps the tray in step from the first moment, signed in or not.
import '../presence';
import { LoginView } from './auth/LoginView';
import { registerSignedInStoreResets } from './auth/storeResets';
import { AppShell } from './shell/AppShell';
import { HandoffPrompt } from './shell/HandoffPrompt';
import { StartScreen } from './StartScreen';
import { StartupUpdateScreen } from './StartupUpdateScreen';
import { useStartupUpdateStore } from '../stores/startupUpdateStore';
import { startStartupUpdateFlow } from '../updates/startupUpdate';

registerSignedInStoreResets();

// The signed-in workspace is most of the client: it loads in its own chunk, so the sign-in page
// (and a start without a session) paints without waiting for it.
const Workspace = lazy(() => import('./shell/Workspace').then((module) => ({ default: module.Workspace })));

export function App() {
  useAppearanceSync();
  useDocumentLanguage();
  const [restored, setRestored] = useState(false);
  const isAuthenticated = useAuthStore((state) => state.isAuthenticated);
  const updating = useStartupUpdateStore((state) => state.phase !== 'idle');

  // Inside the host a newer release is looked for, and installed, before anything else shows.
  useEffect(() => startStartupUpdateFlow(), []);

  useEffect(() => {
    let active = true;
    let stopDeepLinks: (() => void) | null = null;
    void setUpNativeNotifications();
    void (async () => {
      await installHostCredentialStore();
      if (!active) return;
      const auth = useAuthStore.getState();
      auth.initFromStorage();
      const link = takeStartupLink(window.location, window.history);
      if (link) void auth.receiveSignInLink(link);
      setRestored(true);
      try {
        const stop = await listenDeepLinks((urls) => {
          const found = findSignInLink(urls);
          if (found) void useAuthStore.getState().receiveSignInLink(found);
        });
        if (active) stopDeepLinks = stop;
        else stop();
      } catch (error) {
        if (active) reportDeepLinkFailure(error);
      }
    })();
    return () => {
      active = false;
      stopDeepLinks?.();
    };
  }, []);

  if (updating) {
    return (
      <AppShell signedIn={false}>
        <StartupUpdateScreen />
      </AppShell>
    );
  }
  if (!restored) return <StartScreen />;
  return (
    <AppShell signedIn={isAuthenticated} overlays={isAuthenticated ? <HandoffPrompt /> : null}>
      {isAuthenticated ? (
        <Suspense fallback={<div className="workspace-page is-loading" aria-busy="true" />}>
          <Workspace />
        </Suspense>
      ) : (
        <LoginView />
      )}
    </AppShell>
  );
}
