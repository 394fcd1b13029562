// The notification bell under the server rail and the notification center it opens. While it is
// mounted (the signed-in workspace) it also receives clicks on native notifications and listens to
// the hub's notification events.
import { useEffect, useState } from 'react';
import { registerNotificationClickHandler } from '../../notifications/nativeNotifications';
import { openNativeNotificationTarget } from '../../notifications/openNotification';
import '../../realtime/notificationEvents';
import { useNotificationStore } from '../../stores/notificationStore';
import { useTranslation } from '../../i18n';
import { Badge, withBadgeCount } from '../ui';
import { NotificationCenter } from './NotificationCenter';
import './notifications.css';

export function NotificationLauncher() {
  const { t } = useTranslation();
  const unreadCount = useNotificationStore((state) => state.unreadCount);
  const [open, setOpen] = useState(false);
  const launcherLabel = t('notifications.launcher.open');

  useEffect(() => registerNotificationClickHandler((data) => openNativeNotificationTarget(data)), []);

  const filled = unreadCount > 0;
  return (
    <div className="notification-launcher">
      <button
        type="button"
        className={`notification-launcher__button${filled ? ' is-unread' : ''}${open ? ' is-open' : ''}`}
        aria-label={withBadgeCount(launcherLabel, unreadCount, t)}
        title={launcherLabel}
        aria-haspopup="dialog"
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
      >
        <svg viewBox="0 0 24 24" aria-hidden="true" className={filled ? 'is-filled' : undefined}>
          <path d="M6 16V11a6 6 0 0 1 12 0v5l1.5 2h-15z" />
          <path d="M10 20.5a2 2 0 0 0 4 0" />
        </svg>
        <Badge count={unreadCount} className="notification-launcher__badge" />
      </button>
      {open ? <NotificationCenter onClose={() => setOpen(false)} /> : null}
    </div>
  );
}
