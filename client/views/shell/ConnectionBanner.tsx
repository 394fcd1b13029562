// The chat hub's connection state, while it is not connected after having connected once:
// "Reconnecting" while a connection attempt runs, "Connection lost" otherwise, with a button
// that restarts the hub.
import { useState } from 'react';
import { useTranslation } from '../../i18n';
import { restartSignalR } from '../../realtime/chatHub';
import { useConnectionStore } from '../../stores/connectionStore';
import { Button } from '../ui';

export function ConnectionBanner() {
  const { t } = useTranslation();
  const status = useConnectionStore((state) => state.status);
  const hasConnectedOnce = useConnectionStore((state) => state.hasConnectedOnce);
  const [restarting, setRestarting] = useState(false);

  if (!hasConnectedOnce || status === 'connected') return null;
  const connecting = status === 'connecting';
  const busy = connecting || restarting;

  const restart = async () => {
    if (busy) return;
    setRestarting(true);
    try {
      await restartSignalR();
    } catch (failure) {
      console.warn('[app] reconnecting the chat hub failed', failure);
    } finally {
      setRestarting(false);
    }
  };

  return (
    <div className={`connection-banner ${connecting ? 'is-connecting' : 'is-offline'}`}>
      <span className="connection-banner__tag">{connecting ? 'sync' : 'offline'}</span>
      <div className="connection-banner__text">
        <strong>{connecting ? t('connection.reconnectingTitle') : t('connection.disconnectedTitle')}</strong>
        <span>{connecting ? t('connection.reconnectingBody') : t('connection.disconnectedBody')}</span>
      </div>
      <Button
        size="s"
        variant="secondary"
        className="connection-banner__action"
        disabled={busy}
        onClick={() => void restart()}
      >
        {busy ? t('connection.connecting') : t('connection.reconnect')}
      </Button>
    </div>
  );
}
