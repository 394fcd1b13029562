// The quick switcher: type part of a server, channel or conversation name, move with the arrow
// keys and press Enter to go there.
import { useId, useMemo, useRef, useState } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { foldForSearch, useTranslation } from '../../i18n';
import { useAuthStore } from '../../stores/authStore';
import { useConversationStore } from '../../stores/conversationStore';
import { useServerStore } from '../../stores/serverStore';
import { ChannelIcon } from '../shell/ChannelIcon';
import { Avatar, Highlighted } from '../ui';
import { openSwitcherEntry } from './openTargets';
import { OverlayQueryInput, SearchOverlay, useListHighlight, useRowInView } from './Overlay';
import { buildSwitcherEntries, rankSwitcherEntries, type SwitcherEntry } from './switcherEntries';

function EntryIcon({ entry }: { entry: SwitcherEntry }) {
  if (entry.kind === 'server')
    return <Avatar name={entry.name} imageUrl={entry.iconUrl} size={28} shape="squircle" initialWords={2} />;
  if (entry.kind === 'channel')
    return (
      <span className="quick-switcher__glyph">
        <ChannelIcon type={entry.channelType} />
      </span>
    );
  return <Avatar name={entry.name} size={28} />;
}

export function QuickSwitcher({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation();
  const [query, setQuery] = useState('');
  const listId = useId();
  const list = useRef<HTMLUListElement>(null);

  const servers = useServerStore((state) => state.servers);
  const channels = useServerStore((state) => state.channels);
  const conversations = useConversationStore(useShallow((state) => Object.values(state.summaries)));
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);

  const entries = useMemo(
    () => buildSwitcherEntries({ servers, channels, conversations, currentUserId }, t),
    [servers, channels, conversations, currentUserId, t],
  );
  const rows = useMemo(() => rankSwitcherEntries(entries, query, foldForSearch), [entries, query]);

  const open = (index: number) => {
    const entry = rows[index];
    if (!entry) return;
    onClose();
    void openSwitcherEntry(entry);
  };
  const { highlight, setHighlight, onKeyDown } = useListHighlight(rows.length, open);
  useRowInView(list, highlight);

  const kindLabel = (entry: SwitcherEntry) => t(`quickSwitcher.kind.${entry.kind}`);
  const detailOf = (entry: SwitcherEntry) =>
    entry.kind === 'channel' ? entry.serverName : entry.kind === 'conversation' ? entry.detail : null;

  return (
    <SearchOverlay label={t('quickSwitcher.placeholder')} className="quick-switcher" onClose={onClose}>
      <OverlayQueryInput
        role="combobox"
        aria-expanded="true"
        aria-controls={listId}
        aria-autocomplete="list"
        aria-activedescendant={highlight >= 0 ? `${listId}-${highlight}` : undefined}
        label={t('quickSwitcher.placeholder')}
        value={query}
        onQueryChange={(next) => {
          setQuery(next);
          setHighlight(0);
        }}
        onKeyDown={onKeyDown}
      />
      {rows.length === 0 ? (
        <p className="search-panel__status">{t('quickSwitcher.empty')}</p>
      ) : (
        <ul
          ref={list}
          id={listId}
          className="search-panel__list"
          role="listbox"
          aria-label={t('quickSwitcher.placeholder')}
        >
          {rows.map((entry, index) => {
            const detail = detailOf(entry);
            return (
              <li
                key={`${entry.kind}:${entry.id}`}
                id={`${listId}-${index}`}
                role="option"
                aria-selected={index === highlight}
                data-row-index={index}
                data-kind={entry.kind}
                className={['quick-switcher__row', index === highlight ? 'is-active' : ''].filter(Boolean).join(' ')}
                onMouseMove={() => {
                  if (index !== highlight) setHighlight(index);
                }}
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => open(index)}
              >
                <EntryIcon entry={entry} />
                <span className="quick-switcher__text">
                  <span className="quick-switcher__name">
                    <Highlighted text={entry.name} query={query} />
                  </span>
                  {detail ? <span className="quick-switcher__detail">{detail}</span> : null}
                </span>
                <span className="quick-switcher__kind">{kindLabel(entry)}</span>
              </li>
            );
          })}
        </ul>
      )}
      <footer className="search-panel__footer" aria-hidden="true">
        <span>
          <kbd>↑</kbd>
          <kbd>↓</kbd> {t('quickSwitcher.navigate')}
        </span>
        <span>
          <kbd>Enter</kbd> {t('quickSwitcher.open')}
        </span>
        <span>
          <kbd>Esc</kbd> {t('quickSwitcher.close')}
        </span>
      </footer>
    </SearchOverlay>
  );
}
