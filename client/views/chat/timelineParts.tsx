// Pieces the channel timeline and the conversation timeline share: the day divider, the bar that
// loads older messages, and keeping a reader at the end while the content grows.
import { useEffect, type RefObject } from 'react';
import { formatDate, useTranslation } from '../../i18n';
import { Button } from '../ui';

/** "Today", "Yesterday" or the date, for the divider above the first message of a day. */
export function dayLabel(iso: string, t: (key: string) => string): string {
  const date = new Date(iso);
  const today = new Date();
  const startOf = (value: Date) => new Date(value.getFullYear(), value.getMonth(), value.getDate()).getTime();
  const days = Math.round((startOf(today) - startOf(date)) / 86_400_000);
  if (days === 0) return t('chat.timeline.today');
  if (days === 1) return t('chat.timeline.yesterday');
  return formatDate(date, { day: 'numeric', month: 'long', year: 'numeric' });
}

export function DayDivider({ iso }: { iso: string }) {
  const { t } = useTranslation();
  return (
    <div className="timeline-day-divider" role="separator">
      <span>{dayLabel(iso, t)}</span>
    </div>
  );
}

/** Above the loaded messages while older ones exist: "Loading" during a load, else "Load more". */
export function LoadMoreBar({ loading, onLoadMore }: { loading: boolean; onLoadMore: () => void }) {
  const { t } = useTranslation();
  return (
    <div className="timeline-load-more">
      {loading ? (
        <span className="timeline-chip">{t('common.loading')}</span>
      ) : (
        <Button size="s" variant="ghost" onClick={onLoadMore}>
          {t('common.loadMore')}
        </Button>
      )}
    </div>
  );
}

/**
 * Content that grows after it was laid out (images, link previews, an editor) or a viewport that
 * shrinks (a taller composer) would push the newest message out of sight: a reader at the end
 * (`atEnd`) stays at the end. Observes again when `key` changes (another list, a first message).
 */
export function useStayAtEndOnResize(
  scroller: RefObject<HTMLDivElement | null>,
  list: RefObject<HTMLDivElement | null>,
  atEnd: () => boolean,
  key: readonly unknown[],
): void {
  useEffect(() => {
    const element = scroller.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => {
      if (atEnd()) element.scrollTop = element.scrollHeight;
    });
    observer.observe(element);
    if (list.current) observer.observe(list.current);
    return () => observer.disconnect();
    // `atEnd` reads refs and stores at the time of a resize; only `key` restarts the observer.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, key);
}
