// The notification bell under the server rail and the notification center it opens.
export function NotificationLauncher() {
  return null;
}
