// Opens server settings (or its notification settings or events) when the shell asks for them,
// and tells the shell when the user closed them.
import { useCallback, useEffect } from 'react';
import type { ServerRecord } from '../../api/types';
import { reloadServerStructure, useServerStore } from '../../stores/serverStore';
import { useShellPanels } from '../shell/shellPanels';
import { EventsDialog } from './EventsDialog';
import { NotificationPrefsDialog } from './NotificationPrefsDialog';
import { ServerSettingsWindow } from './ServerSettingsWindow';

export function ServerSettingsHost() {
  const panel = useShellPanels((state) => state.serverPanel);
  const close = useShellPanels((state) => state.closeServerPanel);
  const server = useServerStore((state) =>
    panel ? (state.servers.find((entry) => entry.id === panel.serverId) ?? null) : null,
  );
  const structureLoaded = useServerStore((state) => (panel ? state.roles[panel.serverId] !== undefined : true));
  const serverId = server?.id ?? null;

  // The server left the list (left, deleted, banned) while a panel was open: close it.
  useEffect(() => {
    if (panel && !server) close();
  }, [panel, server, close]);

  // Settings read the server's roles, members and channels; load them when they are not yet stored.
  useEffect(() => {
    if (panel?.panel === 'settings' && serverId && !structureLoaded) void reloadServerStructure(serverId);
  }, [panel?.panel, serverId, structureLoaded]);

  const refresh = useCallback(() => (serverId ? reloadServerStructure(serverId) : Promise.resolve()), [serverId]);
  const onServerUpdated = useCallback((record: ServerRecord) => useServerStore.getState().updateServer(record), []);

  if (!panel || !server) return null;
  switch (panel.panel) {
    case 'settings':
      return (
        <ServerSettingsWindow server={server} onClose={close} onServerUpdated={onServerUpdated} refresh={refresh} />
      );
    case 'notifications':
      return <NotificationPrefsDialog server={server} onClose={close} />;
    case 'events':
      return <EventsDialog server={server} onClose={close} />;
  }
}
