// The member list of the active server, in the right column.
import { useTranslation } from '../../i18n';
import { useServerStore } from '../../stores/serverStore';
import { Avatar } from '../ui';
import { presenceDot } from './presence';

/** The member list of the active server; the full member list view replaces this with its own. */
export function MemberColumn({ serverId }: { serverId: string }) {
  const { t } = useTranslation();
  const members = useServerStore((state) => state.memberDirectory[serverId]);
  if (!members || members.length === 0)
    return (
      <aside className="member-column is-placeholder">
        <div className="empty-panel is-compact">
          <h2 className="empty-panel__title">{t('app.page.memberPlaceholder.title')}</h2>
          <p className="empty-panel__body">{t('app.page.memberPlaceholder.body')}</p>
        </div>
      </aside>
    );
  return (
    <aside className="member-column">
      <ul className="member-column__list">
        {members.map((member) => {
          const name = member.nickname || member.displayName || member.username;
          const dot = presenceDot(member.status);
          return (
            <li key={member.userId} className={`member-column__row is-${dot}`}>
              <Avatar name={name} imageUrl={member.avatarUrl} size={32} status={dot} statusLabel={t(`presence.${dot}`)} />
              <span>{name}</span>
            </li>
          );
        })}
      </ul>
    </aside>
  );
}
