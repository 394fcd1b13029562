// The notification center panel: the header with the unread total and "Mark as read", then the
// notifications newest first. Opening an item closes the panel, marks it read and opens its place;
// each unread item can also be marked read on its own. Focus stays inside while it is open.
import { useEffect, useId, useMemo, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import type { NotificationItem } from '../../api/types';
import { formatRelativeTime, useTranslation } from '../../i18n';
import {
  markAllNotificationsRead,
  markNotificationRead,
  openNotificationTarget,
} from '../../notifications/openNotification';
import { useNotificationStore } from '../../stores/notificationStore';
import { getMemberLabel } from '../../permissions';
import { useAuthStore } from '../../stores/authStore';
import { useFriendsStore } from '../../stores/friendsStore';
import { useServerStore } from '../../stores/serverStore';
import { decodeMentions } from '../chat/content';
import { Avatar, Button, IconButton, useModalFocus } from '../ui';
import { avatarName, headline, kindLabel, placeLabel, preview } from './present';

export interface NotificationCenterProps {
  onClose: () => void;
}

/** Relative times are redrawn once a minute while the panel is open. */
function useMinuteClock(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 60_000);
    return () => clearInterval(timer);
  }, []);
  return now;
}

export function NotificationCenter({ onClose }: NotificationCenterProps) {
  const { t, locale } = useTranslation();
  const notifications = useNotificationStore((state) => state.notifications);
  const unreadCount = useNotificationStore((state) => state.unreadCount);
  const servers = useServerStore((state) => state.servers);
  const channels = useServerStore((state) => state.channels);
  const members = useServerStore((state) => state.members);
  const roles = useServerStore((state) => state.roles);
  const me = useAuthStore((state) => state.user);
  const friends = useFriendsStore((state) => state.friends);
  const friendIds = useMemo(() => new Set(friends.map((friend) => friend.userId)), [friends]);
  const now = useMinuteClock();
  // Mention tokens in previews read as "@name": the user, a loaded member or role, else a placeholder.
  const readable = (item: NotificationItem) =>
    decodeMentions(
      preview(item, t),
      (userId) => {
        if (me && userId === me.id) return me.displayName || me.username;
        const member = item.serverId ? members[item.serverId]?.find((entry) => entry.userId === userId) : undefined;
        return member ? getMemberLabel(member) : t('mentions.labelFallback');
      },
      (roleId) =>
        (item.serverId ? roles[item.serverId]?.find((role) => role.id === roleId)?.name : undefined) ??
        t('mentions.roleFallback'),
    );
  const panel = useRef<HTMLDivElement>(null);
  const titleId = useId();
  useModalFocus(panel, true, onClose);

  const open = (item: NotificationItem) => {
    onClose();
    markNotificationRead(item.id);
    void openNotificationTarget(item).catch((failure: unknown) =>
      console.warn('[app] opening a notification failed', failure),
    );
  };

  return createPortal(
    <div
      className="notification-center-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div ref={panel} className="notification-center" role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <div className="notification-center__header">
          <div className="notification-center__top">
            <h2 id={titleId} className="notification-center__title">
              {t('notifications.center.title')}
              {unreadCount > 0 ? (
                <span className="notification-center__count">
                  {t('notifications.center.unreadCount', { count: unreadCount })}
                </span>
              ) : null}
            </h2>
            <IconButton
              label={t('notifications.center.closeAria')}
              className="notification-center__close"
              onClick={onClose}
            >
              <svg viewBox="0 0 24 24" aria-hidden="true">
                <path d="M6 6l12 12M18 6L6 18" />
              </svg>
            </IconButton>
          </div>
          <div className="notification-center__bottom">
            <p className="notification-center__subtitle">
              {t(unreadCount > 0 ? 'notifications.center.subtitleUnread' : 'notifications.center.subtitleEmpty')}
            </p>
            <Button
              size="s"
              variant="ghost"
              className="notification-center__mark-all"
              disabled={notifications.length === 0 || unreadCount === 0}
              onClick={markAllNotificationsRead}
            >
              {t('notifications.center.markAllRead')}
            </Button>
          </div>
        </div>
        {notifications.length === 0 ? (
          <div className="notification-center__empty">
            <h3 className="notification-center__empty-title">{t('notifications.center.emptyTitle')}</h3>
            <p className="notification-center__empty-body">{t('notifications.center.emptyBody')}</p>
          </div>
        ) : (
          <ul className="notification-center__list" aria-label={t('notifications.center.aria')}>
            {notifications.map((item) => (
              <li key={item.id} className={`notification-item${item.isRead ? '' : ' is-unread'}`}>
                <button type="button" className="notification-item__open" onClick={() => open(item)}>
                  <Avatar name={avatarName(item)} imageUrl={item.actorAvatarUrl} size={36} />
                  <span className="notification-item__body">
                    <span className="notification-item__meta">
                      <span className={`notification-item__kind is-${item.type}`}>{kindLabel(item, t)}</span>
                      <time className="notification-item__time" dateTime={item.createdAt}>
                        {formatRelativeTime(item.createdAt, locale, now)}
                      </time>
                    </span>
                    <span className="notification-item__headline">{headline(item, t, friendIds)}</span>
                    <span className="notification-item__preview">{readable(item)}</span>
                    {placeLabel(item, servers, channels, t) ? (
                      <span className="notification-item__place">{placeLabel(item, servers, channels, t)}</span>
                    ) : null}
                  </span>
                </button>
                {item.isRead ? null : (
                  <IconButton
                    label={t('notifications.item.markRead')}
                    className="notification-item__mark"
                    onClick={() => markNotificationRead(item.id)}
                  >
                    <span className="notification-item__dot" aria-hidden="true" />
                  </IconButton>
                )}
              </li>
            ))}
          </ul>
        )}
      </div>
    </div>,
    document.body,
  );
}
