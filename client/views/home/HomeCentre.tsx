// The home workspace's centre: the open direct or group conversation, or the draft of a direct
// message to a person who has no conversation with the user yet.
import { useTranslation } from '../../i18n';

export function HomeCentre() {
  const { t } = useTranslation();
  return (
    <section className="channel-centre is-home">
      <div className="empty-panel">
        <span className="empty-panel__kicker">{t('serverSidebar.homeAria')}</span>
        <h2 className="empty-panel__title">Corvane</h2>
      </div>
    </section>
  );
}
