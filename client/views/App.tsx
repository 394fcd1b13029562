// The root view: applies the appearance, restores the session once, takes a hand-off or invite code
// from the start address, and shows the sign-in page or the signed-in placeholder.
import { useEffect, useState } from 'react';
import { useAppearanceSync } from '../theme/appearance';
import { takeStartupLink, useAuthStore } from '../stores/authStore';
import { LoginView } from './auth/LoginView';
import { SignedInPlaceholder } from './auth/SignedInPlaceholder';
import { registerSignedInStoreResets } from './auth/storeResets';
import { StartScreen } from './StartScreen';

registerSignedInStoreResets();

export function App() {
  useAppearanceSync();
  const [restored, setRestored] = useState(false);
  const isAuthenticated = useAuthStore((state) => state.isAuthenticated);

  useEffect(() => {
    const auth = useAuthStore.getState();
    auth.initFromStorage();
    const link = takeStartupLink(window.location, window.history);
    if (link) void auth.receiveSignInLink(link);
    setRestored(true);
  }, []);

  if (!restored) return <StartScreen />;
  return isAuthenticated ? <SignedInPlaceholder /> : <LoginView />;
}
