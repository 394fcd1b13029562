// Pieces the channel timeline and the conversation timeline share: the day divider, the bar that
// loads older messages, and the bar back to the newest messages.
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
 * Shown while the reader is away from the newest messages and newer ones exist: a click brings the
 * newest messages (the caller decides how: scrolling down, or loading them first).
 */
export function NewMessagesBar({ onClick }: { onClick: () => void }) {
  const { t } = useTranslation();
  return (
    <button type="button" className="timeline-new-bar" onClick={onClick}>
      <span>{t('chat.timeline.newMessagesBar')}</span>
      <strong>{t('chat.timeline.jumpToPresent')} ↓</strong>
    </button>
  );
}
