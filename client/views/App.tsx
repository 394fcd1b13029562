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
// The tray menu follows the sign-in state and the presence choice from the first moment.
import { startTrayBridge } from '../presence/trayBridge';
import { startHostTexts } from '../i18n/hostTexts';
import { LoginView } from './auth/LoginView';
import { AppShell } from './shell/AppShell';
import { HandoffPrompt } from './shell/HandoffPrompt';
import { StartScreen } from './StartScreen';
import { StartupUpdateScreen } from './StartupUpdateScreen';
import { useStartupUpdateStore } from '../stores/startupUpdateStore';
import { startStartupUpdateFlow } from '../updates/startupUpdate';

startHostTexts();
startTrayBridge();

// The signed-in session layer (chat hub, voice, the signed-in stores' actions, the rest of the
// dictionaries) and the workspace's views are chunks of their own, so the sign-in page (and a
// start without a session) paints without waiting for them.
let signedInLayer: typeof import('../signedIn') | null = null;
const loadSignedInLayer = () =>
  import('../signedIn').then((layer) => {
    signedInLayer = layer;
    return layer;
  });
const Workspace = lazy(async () => {
  const [module, layer] = await Promise.all([import('./shell/Workspace'), loadSignedInLayer()]);
  await layer.dictionariesReady;
  return { default: module.Workspace };
});

/**
 * Signed in: the first load starts as soon as the session layer is there, while the workspace's
 * views still load. Signed out: the layer loads once the sign-in page has painted and the engine
 * is idle, so that signing in does not wait for it.
 */
function useSignedInLayer(restored: boolean, isAuthenticated: boolean): void {
  useEffect(() => {
    if (!restored) return;
    if (isAuthenticated) {
      void loadSignedInLayer().then(
        (layer) => {
          if (useAuthStore.getState().isAuthenticated) void layer.ensureFirstLoad();
        },
        (failure: unknown) => console.warn('[app] the signed-in layer did not load', failure),
      );
      return;
    }
    // Signed out (perhaps before the workspace ever mounted): the next sign-in loads afresh.
    signedInLayer?.abandonFirstLoad();
    const idle = window.requestIdleCallback ?? ((run: () => void) => window.setTimeout(run, 200));
    const cancel = window.cancelIdleCallback ?? window.clearTimeout;
    const handle = idle(() => void loadSignedInLayer().catch(() => undefined), { timeout: 2000 });
    return () => cancel(handle);
  }, [restored, isAuthenticated]);
}

export function App() {
  useAppearanceSync();
  useDocumentLanguage();
  const [restored, setRestored] = useState(false);
  const isAuthenticated = useAuthStore((state) => state.isAuthenticated);
  const updating = useStartupUpdateStore((state) => state.phase !== 'idle');
  useSignedInLayer(restored, isAuthenticated);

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
