// Browsing the public server directory: a search field and category chips, browsed 300 ms after
// the last change; each card can join its server through the entry's invite code.
import { useEffect, useRef, useState } from 'react';
import { directoryApi, inviteApi, serverApi } from '../../api';
import type { DirectoryEntry } from '../../api/types';
import { hasTranslation, useTranslation } from '../../i18n';
import { describeApiError } from '../../session/describeApiError';
import { useServerStore } from '../../stores/serverStore';
import { toast } from '../../stores/toastStore';
import { Avatar, Button, Dialog } from '../ui';
import { isServerRecord, openJoinedServer } from './navigation';

export const DIRECTORY_DEBOUNCE_MS = 300;

/** The fields of a directory card, read defensively from the service's entry. */
export function directoryCard(entry: DirectoryEntry) {
  const text = (value: unknown) => (typeof value === 'string' ? value : '');
  return {
    serverId: entry.serverId,
    name: text(entry.name) || text(entry.serverName),
    description: text(entry.description),
    iconUrl: text(entry.iconUrl) || text(entry.serverIconUrl) || null,
    memberCount: typeof entry.memberCount === 'number' ? entry.memberCount : 0,
    tags: Array.isArray(entry.tags) ? entry.tags.filter((tag): tag is string => typeof tag === 'string') : [],
    joinInviteCode: text(entry.joinInviteCode),
    isMember: entry.isMember === true,
  };
}

export function DiscoveryDialog({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation();
  const [query, setQuery] = useState('');
  const [category, setCategory] = useState('');
  const [entries, setEntries] = useState<DirectoryEntry[]>([]);
  const [categories, setCategories] = useState<string[]>([]);
  const [loading, setLoading] = useState(true);
  const [joining, setJoining] = useState<string | null>(null);
  const memberServerIds = useServerStore((state) => state.servers);
  const searchField = useRef<HTMLInputElement>(null);
  const request = useRef(0);

  useEffect(() => {
    const own = ++request.current;
    setLoading(true);
    const timer = setTimeout(() => {
      directoryApi.browse({ category: category || null, q: query }).then(
        (result) => {
          if (request.current !== own) return;
          setEntries(Array.isArray(result?.entries) ? result.entries : []);
          setCategories(Array.isArray(result?.categories) ? result.categories : []);
          setLoading(false);
        },
        (failure) => {
          if (request.current !== own) return;
          setLoading(false);
          toast.error(describeApiError(failure, 'discover.error.loadFailed'));
        },
      );
    }, DIRECTORY_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [query, category]);

  const join = async (card: ReturnType<typeof directoryCard>) => {
    if (joining !== null || !card.joinInviteCode) return;
    setJoining(card.serverId);
    let server;
    try {
      server = await inviteApi.join(card.joinInviteCode);
      if (!isServerRecord(server)) throw new Error('the join answer holds no server');
    } catch (failure) {
      toast.error(describeApiError(failure, 'discover.error.joinFailed'));
      setJoining(null);
      return;
    }
    try {
      const servers: unknown = await serverApi.getAll();
      if (Array.isArray(servers)) useServerStore.getState().setServers(servers.filter(isServerRecord));
    } catch {
      // The joined server is stored on its own below.
    }
    onClose();
    await openJoinedServer(server);
  };

  const categoryLabel = (value: string) =>
    hasTranslation(`discover.category.${value}`) ? t(`discover.category.${value}`) : value;

  return (
    <Dialog
      open
      onClose={onClose}
      size="l"
      className="discovery-dialog"
      kicker={t('discover.kicker')}
      title={t('discover.title')}
      description={t('discover.subtitle')}
      initialFocus={searchField}
    >
      <input
        ref={searchField}
        className="ui-field__input discovery-dialog__search"
        type="search"
        aria-label={t('common.search')}
        placeholder={t('discover.searchPlaceholder')}
        value={query}
        onChange={(event) => setQuery(event.target.value)}
      />
      <div className="chip-group" role="group" aria-label={t('discover.kicker')}>
        {['', ...categories].map((value) => (
          <button
            key={value || 'all'}
            type="button"
            className={`chip${category === value ? ' is-active' : ''}`}
            aria-pressed={category === value}
            onClick={() => setCategory(value)}
          >
            {value === '' ? t('discover.category.all') : categoryLabel(value)}
          </button>
        ))}
      </div>
      <div className="discovery-dialog__results" aria-busy={loading}>
        {loading ? (
          <p className="discovery-dialog__status">{t('common.loading')}</p>
        ) : entries.length === 0 ? (
          <p className="discovery-dialog__status">{t('discover.empty')}</p>
        ) : (
          <ul className="discovery-grid">
            {entries.map((entry) => {
              const card = directoryCard(entry);
              const member = card.isMember || memberServerIds.some((server) => server.id === card.serverId);
              return (
                <li key={card.serverId} className="discovery-card">
                  <div className="discovery-card__head">
                    <Avatar name={card.name} imageUrl={card.iconUrl} size={44} shape="squircle" initialWords={2} />
                    <div className="discovery-card__title">
                      <strong>{card.name}</strong>
                      <span>{t('discover.memberCount', { count: card.memberCount })}</span>
                    </div>
                  </div>
                  {card.description ? <p className="discovery-card__description">{card.description}</p> : null}
                  {card.tags.length > 0 ? (
                    <div className="discovery-card__tags">
                      {card.tags.map((tag) => (
                        <span key={tag}>#{tag}</span>
                      ))}
                    </div>
                  ) : null}
                  <Button
                    size="s"
                    variant={member ? 'secondary' : 'primary'}
                    disabled={member || !card.joinInviteCode || (joining !== null && joining !== card.serverId)}
                    busy={joining === card.serverId}
                    busyLabel={t('common.processing')}
                    onClick={() => void join(card)}
                  >
                    {member ? t('discover.alreadyMember') : t('discover.join')}
                  </Button>
                </li>
              );
            })}
          </ul>
        )}
      </div>
    </Dialog>
  );
}
