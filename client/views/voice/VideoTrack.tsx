// A video element playing one media track: attached when shown, detached and removed when the
// track changes or the element goes. Muted for the user's own tracks.
import { useEffect, useRef } from 'react';
import type { MediaTrackHandle } from '../../stores/voiceStore';
import type { MediaTrack } from '../../voice/media';

export function VideoTrack({
  track,
  muted,
  className,
  onDoubleClick,
}: {
  track: MediaTrackHandle;
  muted: boolean;
  className?: string;
  onDoubleClick?: () => void;
}) {
  const host = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const target = host.current;
    const media = track as MediaTrack | null;
    if (!target || !media || typeof media.attach !== 'function') return;
    const video = document.createElement('video');
    video.autoplay = true;
    video.playsInline = true;
    video.muted = muted;
    media.attach(video);
    target.replaceChildren(video);
    return () => {
      try {
        media.detach(video);
      } catch {
        // The track may already be gone with its room.
      }
      video.remove();
    };
  }, [track, muted]);
  return <div ref={host} className={className} onDoubleClick={onDoubleClick} />;
}
