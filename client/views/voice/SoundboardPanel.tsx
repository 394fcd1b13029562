// The soundboard panel of the live voice channel (loaded on demand): the shown server's clips as
// buttons. A click asks the service to play the clip into the channel; everyone there, the user
// included, hears it when the service's push arrives. One play call at a time: the buttons are
// off until it answers. The last clip played here is shown with who played it.
import { useEffect, useRef, useState } from 'react';
import { soundApi } from '../../api';
import type { Sound } from '../../api/types';
import { useTranslation } from '../../i18n';
import { describeApiError } from '../../session/describeApiError';
import { useServerStore } from '../../stores/serverStore';
import { toast } from '../../stores/toastStore';
import { useVoiceStore } from '../../stores/voiceStore';
import { useSoundboardActivityStore, type SoundboardPlay } from '../../voice/soundboardEvents';

export interface SoundboardPanelProps {
  channelId: string;
  serverId: string | null;
}

const NO_CLIPS: Sound[] = [];

export default function SoundboardPanel({ channelId, serverId }: SoundboardPanelProps) {
  const { t } = useTranslation();
  const [loaded, setLoaded] = useState<{ serverId: string; clips: Sound[] } | null>(null);
  const [busy, setBusy] = useState(false);
  // Set at once on a click, before React renders the disabled buttons: a double click plays once.
  const busyRef = useRef(false);

  // Clip playback (a chunk of its own, like this panel) is fetched now, so the first clip plays at once.
  useEffect(() => {
    import('../../voice/soundboard').catch(() => undefined);
  }, []);

  useEffect(() => {
    if (!serverId) return;
    let current = true;
    soundApi
      .list(serverId)
      .then((clips) => {
        // An answer for a server that is no longer shown is dropped.
        if (current) setLoaded({ serverId, clips: [...clips].sort((a, b) => a.name.localeCompare(b.name)) });
      })
      .catch((error: unknown) => {
        if (current) toast.error(describeApiError(error, 'soundboard.error.loadFailed'));
      });
    return () => {
      current = false;
    };
  }, [serverId]);

  const clips = serverId && loaded?.serverId === serverId ? loaded.clips : NO_CLIPS;
  const lastPlayed = useSoundboardActivityStore((s) => (s.lastPlayed?.channelId === channelId ? s.lastPlayed : null));

  const play = async (clip: Sound) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    try {
      await soundApi.play(channelId, clip.id);
    } catch (error) {
      toast.error(describeApiError(error, 'soundboard.error.playFailed'));
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  if (clips.length === 0) return null;
  return (
    <section
      className="soundboard-panel voice-view__card"
      aria-label={t('soundboard.title')}
      data-busy={busy || undefined}
    >
      <h3>{t('soundboard.title')}</h3>
      <div className="soundboard-panel__clips">
        {clips.map((clip) => (
          <button
            key={clip.id}
            type="button"
            className="ui-button ui-button--secondary ui-button--small soundboard-panel__clip"
            data-sound-id={clip.id}
            disabled={busy}
            onClick={() => void play(clip)}
          >
            {clip.name}
          </button>
        ))}
      </div>
      {lastPlayed ? <LastPlayed key={lastPlayed.serial} play={lastPlayed} clips={clips} serverId={serverId} /> : null}
    </section>
  );
}

function LastPlayed({ play, clips, serverId }: { play: SoundboardPlay; clips: Sound[]; serverId: string | null }) {
  const { t } = useTranslation();
  const participantName = useVoiceStore(
    (s) => s.participants.find((p) => p.userId === play.userId)?.displayName ?? null,
  );
  const memberName = useServerStore((s) =>
    serverId ? s.members[serverId]?.find((m) => m.userId === play.userId) : undefined,
  );
  const clip = clips.find((entry) => entry.id === play.soundId) ?? clips.find((entry) => entry.url === play.url);
  const name = participantName ?? memberName?.nickname ?? memberName?.displayName ?? null;
  if (!play.userId || !name || !clip) return null;
  return (
    <p className="soundboard-panel__played" role="status" data-user-id={play.userId}>
      {t('soundboard.playedBy', { name, clip: clip.name })}
    </p>
  );
}
