export {
  bringApplicationForward,
  composeNotificationBody,
  composeNotificationTitle,
  normalizeNotificationBody,
  notificationActionsEnabled,
  readNotificationClickData,
  registerNotificationClickHandler,
  setUpNativeNotifications,
  shouldNotify,
  showNativeNotification,
} from './nativeNotifications';
export type { NotificationClickData } from './nativeNotifications';
