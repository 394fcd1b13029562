// The suggestion lists above the text: mentions (members, then roles) and slash commands.
import { useTranslation } from '../../i18n';
import { Avatar, type PresenceDot } from '../ui';
import type { MentionSuggestion } from './mentionModel';
import { commandUsage, type ComposerCommand } from './slashCommands';

const PRESENCE: readonly string[] = ['online', 'idle', 'dnd', 'invisible', 'offline'];

export function MentionSuggestionList({
  id,
  items,
  activeIndex,
  onPick,
}: {
  id: string;
  items: readonly MentionSuggestion[];
  activeIndex: number;
  onPick: (item: MentionSuggestion) => void;
}) {
  const { t } = useTranslation();
  const users = items.filter((i) => i.kind === 'user');
  const roles = items.filter((i) => i.kind === 'role');
  const row = (item: MentionSuggestion, index: number) => (
    <li
      key={`${item.kind}:${item.id}`}
      id={`${id}-${index}`}
      role="option"
      aria-selected={index === activeIndex}
      className={`composer-suggestion${index === activeIndex ? ' is-active' : ''}`}
      onMouseDown={(event) => {
        event.preventDefault();
        onPick(item);
      }}
    >
      {item.kind === 'user' ? (
        <>
          <Avatar
            name={item.label}
            imageUrl={item.avatarUrl}
            size={24}
            status={PRESENCE.includes(item.status) ? (item.status as PresenceDot) : null}
          />
          <span className="composer-suggestion__label" style={item.colorHex ? { color: item.colorHex } : undefined}>
            {item.label}
          </span>
          <span className="composer-suggestion__secondary">@{item.username}</span>
        </>
      ) : (
        <>
          <span
            className="composer-suggestion__role-dot"
            aria-hidden="true"
            style={{ background: item.colorHex ?? 'var(--text-muted, #8a8f98)' }}
          />
          <span className="composer-suggestion__label" style={item.colorHex ? { color: item.colorHex } : undefined}>
            @{item.label}
          </span>
          <span className="composer-suggestion__secondary">{t('mentions.roleTypeLabel')}</span>
        </>
      )}
    </li>
  );
  return (
    <div className="composer-suggestions mention-suggestions">
      <ul id={id} role="listbox" aria-label={t('mentions.section.users')}>
        {users.length > 0 ? (
          <li className="composer-suggestions__section" role="presentation">
            {t('mentions.section.users')}
          </li>
        ) : null}
        {users.map((item) => row(item, items.indexOf(item)))}
        {roles.length > 0 ? (
          <li className="composer-suggestions__section" role="presentation">
            {t('mentions.section.roles')}
          </li>
        ) : null}
        {roles.map((item) => row(item, items.indexOf(item)))}
      </ul>
    </div>
  );
}

export function CommandSuggestionList({
  id,
  items,
  activeIndex,
  onPick,
}: {
  id: string;
  items: readonly ComposerCommand[];
  activeIndex: number;
  onPick: (command: ComposerCommand) => void;
}) {
  const { t } = useTranslation();
  return (
    <div className="composer-suggestions command-suggestions">
      <div className="composer-suggestions__title">{t('chat.slashSuggestions.title')}</div>
      <ul id={id} role="listbox" aria-label={t('chat.slashSuggestions.aria')}>
        {items.map((command, index) => (
          <li
            key={command.id}
            id={`${id}-${index}`}
            role="option"
            aria-selected={index === activeIndex}
            className={`composer-suggestion composer-suggestion--command${index === activeIndex ? ' is-active' : ''}`}
            onMouseDown={(event) => {
              event.preventDefault();
              onPick(command);
            }}
          >
            <Avatar
              name={command.botDisplayName || command.name}
              imageUrl={command.botAvatarUrl ?? null}
              size={28}
              shape="squircle"
            />
            <span className="composer-suggestion__command">
              <span className="composer-suggestion__label">/{command.name}</span>
              <span className="composer-suggestion__secondary">{command.botDisplayName}</span>
              <span className="composer-suggestion__usage">{commandUsage(command)}</span>
              {command.description ? (
                <span className="composer-suggestion__description">{command.description}</span>
              ) : null}
            </span>
          </li>
        ))}
      </ul>
    </div>
  );
}
