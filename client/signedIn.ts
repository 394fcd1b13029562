// The signed-in session layer: the chat hub and its event handlers, the voice domain, the presence
// wiring of the hub, every dictionary family beyond the sign-in page's, the resets sign-out runs,
// and the workspace's first load. It is a chunk of its own that the sign-in page does not wait
// for: the root view loads it once the page has painted and starts the first load from it as
// soon as a user is signed in, while the workspace's views are still on their way.
import './realtime/chatHub';
import './voice';
import './presence';
import { loadAllDictionaries } from './i18n/translate';
import { registerSignedInStoreResets } from './views/auth/storeResets';
import { abandonFirstLoad, ensureFirstLoad } from './views/shell/firstLoad';

registerSignedInStoreResets();

export { abandonFirstLoad, ensureFirstLoad };

/** The rest of the dictionaries, ready before any signed-in view renders. */
export const dictionariesReady: Promise<void> = loadAllDictionaries();
