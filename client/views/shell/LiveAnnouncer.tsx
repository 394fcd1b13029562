// The window's one polite live region for assistive technology: it reads out new messages from
// others in the timeline on screen, people who start typing there and changes of the chat
// connection, each once. The typing line shows who is typing on screen but is no live region itself. The connection
// banner shows the same changes on screen but is no live region itself, so nothing is read twice.
import { useEffect, useRef } from 'react';
import { typingText } from '../chat/typingText';
import { useTranslation } from '../../i18n';
import { connectionChange, useAnnouncementStore, type Announcement } from '../../stores/announcementStore';
import { useConnectionStore } from '../../stores/connectionStore';

function useConnectionAnnouncements(): void {
  useEffect(
    () =>
      useConnectionStore.subscribe((state, previous) => {
        const change = connectionChange(previous.status, state.status, previous.hasConnectedOnce);
        if (change) useAnnouncementStore.getState().announceConnection(change);
      }),
    [],
  );
}

export function LiveAnnouncer() {
  const { t } = useTranslation();
  const current = useAnnouncementStore((state) => state.current);
  const region = useRef<HTMLDivElement>(null);
  useConnectionAnnouncements();

  const text = (announcement: Announcement): string => {
    if (announcement.kind === 'message')
      return t('a11y.newMessage', { author: announcement.author, content: announcement.content });
    if (announcement.kind === 'typing') return typingText(announcement.names, t);
    if (announcement.status === 'connecting') return t('connection.reconnectingTitle');
    return announcement.status === 'lost' ? t('connection.disconnectedTitle') : t('connection.restored');
  };

  // Written as one text change per announcement, so a screen reader reads each exactly once.
  useEffect(() => {
    if (region.current) region.current.textContent = current ? text(current) : '';
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [current?.id]);

  return (
    <div ref={region} className="live-announcer visually-hidden" role="status" aria-live="polite" aria-atomic="true" />
  );
}
