// The home workspace's centre: the open direct or group conversation, or the draft of a direct
// message to a person who has no conversation with the user yet; without either, a prompt to
// choose one.
import { useTranslation } from '../../i18n';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { ConversationView } from './conversation/ConversationView';

export function HomeCentre() {
  const { t } = useTranslation();
  const selectedConversationId = useWorkspaceStore((state) => state.selectedConversationId);
  const contact = useWorkspaceStore((state) => state.selectedDirectContact);
  const conversationId = selectedConversationId ?? contact?.directConversationId ?? null;

  if (!conversationId && !contact) {
    return (
      <section className="channel-centre is-home">
        <div className="empty-panel">
          <span className="ui-kicker empty-panel__kicker">{t('social.conversationCenter.kicker')}</span>
          <h2 className="empty-panel__title">{t('social.conversationCenter.title')}</h2>
          <p className="empty-panel__body">{t('social.conversationCenter.subtitle')}</p>
        </div>
      </section>
    );
  }
  return <ConversationView conversationId={conversationId} contact={contact} />;
}
