// The global message search: a query, a scope (everywhere, this server, this channel, direct
// messages), the service's hits with their place, author, date and excerpt, and opening a hit.
import { useEffect, useMemo, useRef, useState } from 'react';
import { searchApi } from '../../api';
import type { SearchResult, SearchScope } from '../../api/types';
import { formatDate, useTranslation } from '../../i18n';
import { describeApiError } from '../../session/describeApiError';
import { getMemberLabel } from '../../permissions';
import { useAuthStore } from '../../stores/authStore';
import { useConversationStore } from '../../stores/conversationStore';
import { isTextLikeChannel, useServerStore } from '../../stores/serverStore';
import { toast } from '../../stores/toastStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { decodeMentions } from '../chat/content';
import { Button, Highlighted } from '../ui';
import { hitTarget, openSearchHit } from './openTargets';
import { OverlayQueryInput, SearchOverlay, useListHighlight, useRowInView } from './Overlay';

/** The shortest query (after trimming) that is sent to the service. */
export const SEARCH_MIN_CHARS = 3;
/** Quiet time after the last change of query or scope before the search runs. */
export const SEARCH_DEBOUNCE_MS = 300;

const SCOPES: SearchScope[] = ['all', 'server', 'channel', 'dm'];

interface Results {
  /** The request these results answer (query, scope and place), so a newer one can replace them. */
  key: string;
  hits: SearchResult[];
  nextCursor: string | null;
}

function textOf(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** The place of a hit: the conversation's name, or "{server} / #{channel}". */
export function hitLocation(hit: SearchResult, t: Translate): string {
  if (hit.kind === 'conversation') return textOf(hit.conversationName).trim() || t('search.directMessage');
  return `${textOf(hit.serverName)} / #${textOf(hit.channelName)}`;
}

type Translate = (key: string) => string;

/**
 * Turns the mention tokens of channel excerpts into "@name": the member of the hit's server, else
 * the same person known from another loaded server, a conversation or the signed-in user. Excerpts
 * of conversations keep their text, as the conversation view shows it.
 */
function useExcerptText(t: Translate): (hit: SearchResult) => string {
  const members = useServerStore((state) => state.members);
  const roles = useServerStore((state) => state.roles);
  const summaries = useConversationStore((state) => state.summaries);
  const me = useAuthStore((state) => state.user);
  return useMemo(() => {
    const known = new Map<string, string>();
    if (me?.id) known.set(me.id, me.displayName || me.username);
    for (const summary of Object.values(summaries)) {
      for (const member of summary.members ?? [])
        if (!known.has(member.userId)) known.set(member.userId, member.displayName || member.username);
    }
    for (const list of Object.values(members))
      for (const member of list) known.set(member.userId, getMemberLabel(member));
    return (hit: SearchResult) => {
      const excerpt = textOf(hit.excerpt);
      if (hit.kind === 'conversation') return excerpt;
      const serverId = textOf(hit.serverId);
      const own = members[serverId] ?? [];
      return decodeMentions(
        excerpt,
        (userId) => {
          const member = own.find((entry) => entry.userId === userId);
          return member ? getMemberLabel(member) : (known.get(userId) ?? t('mentions.labelFallback'));
        },
        (roleId) => (roles[serverId] ?? []).find((role) => role.id === roleId)?.name ?? t('mentions.roleFallback'),
      );
    };
  }, [members, roles, summaries, me, t]);
}

/** The places the scopes can narrow to right now: the open server and its open text channel. */
function useScopePlaces() {
  const inServer = useWorkspaceStore((state) => state.activeWorkspace === 'server');
  const serverId = useServerStore((state) => state.activeServerId);
  const channelId = useServerStore((state) => {
    if (state.activeServerId === null || state.activeChannelId === null) return null;
    const channel = state.channels[state.activeServerId]?.find((entry) => entry.id === state.activeChannelId);
    return channel && isTextLikeChannel(channel) ? channel.id : null;
  });
  return { serverId: inServer ? serverId : null, channelId: inServer && serverId ? channelId : null };
}

export function MessageSearch({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation();
  const places = useScopePlaces();
  const excerptOf = useExcerptText(t);
  const [query, setQuery] = useState('');
  const [chosenScope, setScope] = useState<SearchScope>('all');
  const [results, setResults] = useState<Results | null>(null);
  const [loading, setLoading] = useState(false);
  const [loadingMore, setLoadingMore] = useState(false);
  const sequence = useRef(0);
  const list = useRef<HTMLUListElement>(null);

  const offered = SCOPES.filter((scope) =>
    scope === 'server' ? places.serverId !== null : scope === 'channel' ? places.channelId !== null : true,
  );
  const scope: SearchScope = offered.includes(chosenScope) ? chosenScope : 'all';
  const trimmed = query.trim();
  const requestKey = `${scope}\u0000${places.serverId ?? ''}\u0000${places.channelId ?? ''}\u0000${trimmed}`;

  useEffect(() => {
    const request = ++sequence.current;
    if (trimmed.length < SEARCH_MIN_CHARS) {
      setResults(null);
      setLoading(false);
      setLoadingMore(false);
      return;
    }
    setLoading(true);
    setLoadingMore(false);
    const timer = setTimeout(() => {
      searchApi.search({ q: trimmed, scope, serverId: places.serverId, channelId: places.channelId }).then(
        (answer) => {
          if (request !== sequence.current) return;
          setResults({
            key: requestKey,
            hits: Array.isArray(answer?.results) ? answer.results : [],
            nextCursor: answer?.nextCursor ?? null,
          });
          setLoading(false);
        },
        (failure: unknown) => {
          if (request !== sequence.current) return;
          setResults({ key: requestKey, hits: [], nextCursor: null });
          setLoading(false);
          toast.error(describeApiError(failure, 'search.error.failed'));
        },
      );
    }, SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
    // The request key changes exactly when one of the others does.
  }, [requestKey, trimmed, scope, places.serverId, places.channelId]);

  const loadMore = () => {
    if (!results?.nextCursor || loadingMore) return;
    const request = sequence.current;
    const shown = results;
    setLoadingMore(true);
    searchApi
      .search({ q: trimmed, scope, serverId: places.serverId, channelId: places.channelId, cursor: shown.nextCursor })
      .then(
        (answer) => {
          if (request !== sequence.current) return;
          const known = new Set(shown.hits.map((hit) => hit.messageId));
          const added = (Array.isArray(answer?.results) ? answer.results : []).filter(
            (hit) => !known.has(hit.messageId),
          );
          setResults({ key: shown.key, hits: [...shown.hits, ...added], nextCursor: answer?.nextCursor ?? null });
          setLoadingMore(false);
        },
        (failure: unknown) => {
          if (request !== sequence.current) return;
          setLoadingMore(false);
          toast.error(describeApiError(failure, 'search.error.failed'));
        },
      );
  };

  const hits = useMemo(() => (results && results.key === requestKey ? results.hits : []), [results, requestKey]);
  const open = (index: number) => {
    const hit = hits[index];
    const target = hit ? hitTarget(hit) : null;
    if (!target) return;
    onClose();
    void openSearchHit(target);
  };
  const { highlight, setHighlight, onKeyDown } = useListHighlight(hits.length, open);
  useRowInView(list, highlight);

  const showResults = !loading && results !== null && results.key === requestKey;

  return (
    <SearchOverlay label={t('search.placeholder')} className="message-search" onClose={onClose}>
      <OverlayQueryInput
        type="search"
        label={t('search.placeholder')}
        value={query}
        onQueryChange={(next) => {
          setQuery(next);
          setHighlight(0);
        }}
        onKeyDown={onKeyDown}
      />
      <div className="message-search__scopes" role="group" aria-label={t('common.search')}>
        {offered.map((option) => (
          <button
            key={option}
            type="button"
            className={['chip', 'message-search__scope', option === scope ? 'is-active' : ''].filter(Boolean).join(' ')}
            aria-pressed={option === scope}
            onClick={() => {
              setScope(option);
              setHighlight(0);
            }}
          >
            {t(`search.scope.${option}`)}
          </button>
        ))}
      </div>
      <p className="message-search__hint">{t('search.tokenHint')}</p>
      {loading ? (
        <p className="search-panel__status" role="status">
          {t('common.loading')}
        </p>
      ) : null}
      {showResults && hits.length === 0 ? <p className="search-panel__status">{t('search.empty')}</p> : null}
      {showResults && hits.length > 0 ? (
        <ul ref={list} className="search-panel__list message-search__results" aria-label={t('search.placeholder')}>
          {hits.map((hit, index) => {
            const openable = hitTarget(hit) !== null;
            return (
              <li key={`${hit.messageId}:${index}`} data-row-index={index} data-message-id={hit.messageId}>
                <button
                  type="button"
                  tabIndex={-1}
                  className={['message-search__hit', index === highlight ? 'is-active' : ''].filter(Boolean).join(' ')}
                  disabled={!openable}
                  onMouseMove={() => {
                    if (index !== highlight) setHighlight(index);
                  }}
                  onMouseDown={(event) => event.preventDefault()}
                  onClick={() => open(index)}
                >
                  <span className="message-search__meta">
                    <span className="message-search__location">{hitLocation(hit, t)}</span>
                    <span className="message-search__author">{textOf(hit.authorDisplayName)}</span>
                    <time className="message-search__date" dateTime={textOf(hit.createdAt)}>
                      {formatDate(textOf(hit.createdAt))}
                    </time>
                  </span>
                  <span className="message-search__excerpt">
                    <Highlighted text={excerptOf(hit)} query={trimmed} />
                  </span>
                </button>
              </li>
            );
          })}
        </ul>
      ) : null}
      {showResults && results?.nextCursor ? (
        <div className="message-search__more">
          <Button size="s" busy={loadingMore} busyLabel={t('common.loading')} onClick={loadMore}>
            {t('common.loadMore')}
          </Button>
        </div>
      ) : null}
    </SearchOverlay>
  );
}
