// The server tab: the mention preference in the active server, applied at once and restored when
// the service refuses it.
import { useState } from 'react';
import { serverApi } from '../../api';
import { useTranslation } from '../../i18n';
import { describeApiError } from '../../session/describeApiError';
import { useServerStore } from '../../stores/serverStore';
import { toast } from '../../stores/toastStore';
import { SwitchRow, TabHeader } from './parts';
import type { ActiveMembership } from './ProfileTab';

export function ServerTab({ membership }: { membership: ActiveMembership }) {
  const { t } = useTranslation();
  const [busy, setBusy] = useState(false);
  const { serverId, member } = membership;
  const enabled = member.mentionsEnabled !== false;

  const toggle = async () => {
    if (busy) return;
    const previous = enabled;
    const next = !previous;
    const store = useServerStore.getState();
    store.updateMemberMentionsEnabled(serverId, member.userId, next);
    setBusy(true);
    try {
      const answer = await serverApi.updateOwnMentionPreference(serverId, next);
      const applied = typeof answer?.mentionsEnabled === 'boolean' ? answer.mentionsEnabled : next;
      useServerStore.getState().updateMemberMentionsEnabled(serverId, member.userId, applied);
    } catch (failure) {
      useServerStore.getState().updateMemberMentionsEnabled(serverId, member.userId, previous);
      toast.error(describeApiError(failure, 'settings.toast.serverMentionsFailed'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="settings-tab">
      <TabHeader
        kicker={t('settings.server.kicker')}
        title={membership.serverName}
        subtitle={t('settings.server.mentionsSubtitle')}
      />
      <div className="ui-card settings-section">
        <SwitchRow
          label={t('settings.server.mentionsTitle')}
          checked={enabled}
          disabled={busy}
          onToggle={() => void toggle()}
        />
      </div>
    </div>
  );
}
