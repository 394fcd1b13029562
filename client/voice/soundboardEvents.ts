// The chat hub's soundboard event: a clip played into a voice channel is heard in the user's live
// channel only (the playback module is loaded on first use), and the last clip played there is
// remembered with who played it, for the soundboard panel.
import { create } from 'zustand';
import { payloadId, registerHubEventFamily, type HubEventHandler } from '../realtime/events';
import { registerSignOutReset } from '../stores/authStore';
import { useVoiceStore } from '../stores/voiceStore';

export interface SoundboardPlay {
  channelId: string;
  /** Who played it, when the service says. */
  userId: string | null;
  soundId: string | null;
  url: string;
  /** Counts up with every play, so the same clip played twice is a new entry. */
  serial: number;
}

interface SoundboardActivityState {
  lastPlayed: SoundboardPlay | null;
  recordPlay(play: Omit<SoundboardPlay, 'serial'>): void;
  reset(): void;
}

export const useSoundboardActivityStore = create<SoundboardActivityState>()((set, get) => ({
  lastPlayed: null,
  recordPlay: (play) => set({ lastPlayed: { ...play, serial: (get().lastPlayed?.serial ?? 0) + 1 } }),
  reset: () => set(get().lastPlayed === null ? {} : { lastPlayed: null }),
}));

const liveIn = (channelId: string) => {
  const voice = useVoiceStore.getState();
  return voice.activeScope === 'channel' && voice.activeChannelId === channelId;
};

export const soundboardEventHandlers: Record<string, HubEventHandler> = {
  SoundboardPlayed(payload) {
    const channelId = payloadId(payload, 'channelId');
    const url = typeof payload.url === 'string' ? payload.url : '';
    if (channelId === null || !liveIn(channelId)) return;
    useSoundboardActivityStore
      .getState()
      .recordPlay({ channelId, userId: payloadId(payload, 'userId'), soundId: payloadId(payload, 'soundId'), url });
    if (!url) return;
    import('./soundboard')
      .then(({ playSoundboardClip }) => {
        // The user may have left the channel while the module loaded.
        if (liveIn(channelId)) playSoundboardClip(url);
      })
      .catch((error: unknown) => console.warn('[voice] the soundboard could not be loaded', error));
  },
};

// What was played in a room is forgotten when the user leaves it.
useVoiceStore.subscribe((state, previous) => {
  if (state.activeChannelId !== previous.activeChannelId) useSoundboardActivityStore.getState().reset();
});

registerHubEventFamily('soundboard', soundboardEventHandlers);
registerSignOutReset('soundboardActivity', () => useSoundboardActivityStore.getState().reset());
