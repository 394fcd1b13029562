// The two panels over the channel body: pinned messages and the in-channel search. A click on an
// entry jumps to that message in the timeline.
import { useEffect, useMemo, useRef, useState } from 'react';
import { messageApi } from '../../api';
import type { ChannelMessage, MemberRecord, RoleRecord, SearchHit } from '../../api/types';
import { compareText, formatDate, useTranslation } from '../../i18n';
import { getMemberLabel } from '../../permissions';
import { describeApiError } from '../../session/describeApiError';
import { useMessageStore } from '../../stores/messageStore';
import { useServerStore } from '../../stores/serverStore';
import { error as errorToast } from '../../stores/toastStore';
import { Button, IconButton } from '../ui';
import { decodeMentions } from './content';
import { ChatIcon } from './Icons';

const EMPTY_MEMBERS: MemberRecord[] = [];
const PIN_TIME: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'short', hour: '2-digit', minute: '2-digit' };

type Translate = (key: string, params?: Record<string, string | number>) => string;
/** Message text with mention tokens as "@label". */
type Decode = (content: string) => string;
const asIs: Decode = (content) => content;

/** One line standing for a pinned message. */
export function pinSummary(message: ChannelMessage, t: Translate, decode: Decode = asIs): string {
  const content = decode(message.content ?? '').trim();
  const preview = message.linkPreview;
  if (preview && content === preview.url) {
    if (preview.siteName === 'KLIPY') return preview.title?.trim() || t('chat.gif.shortLabel');
    return preview.title?.trim() || preview.siteName?.trim() || t('chat.linkLabel');
  }
  if (content !== '') return content.length > 160 ? content.slice(0, 157) + '...' : content;
  if (message.attachments?.length) return t('chat.attachmentCount', { count: message.attachments.length });
  return t('chat.contentUnavailable');
}

/** The excerpt of a search hit. */
export function searchExcerpt(hit: SearchHit, t: Translate, decode: Decode = asIs): string {
  if (hit.excerpt && hit.excerpt.trim() !== '') return decode(hit.excerpt);
  const content = decode(hit.message.content ?? '').trim();
  if (content !== '') return content.length > 180 ? content.slice(0, 177) + '...' : content;
  if (hit.message.attachments?.length) return t('chat.attachmentCount', { count: hit.message.attachments.length });
  return t('chat.contentUnavailable');
}

const NO_ROLES: RoleRecord[] = [];

/** Turns mention tokens into "@label" with the server's members and roles. */
function useDecoder(serverId: string | null): Decode {
  const { t } = useTranslation();
  const members = useServerStore((state) => (serverId ? (state.members[serverId] ?? EMPTY_MEMBERS) : EMPTY_MEMBERS));
  const roles = useServerStore((state) => (serverId ? (state.roles[serverId] ?? NO_ROLES) : NO_ROLES));
  return useMemo(
    () => (content: string) =>
      decodeMentions(
        content,
        (id) => {
          const member = members.find((candidate) => candidate.userId === id);
          return member ? getMemberLabel(member) : t('mentions.labelFallback');
        },
        (id) => roles.find((role) => role.id === id)?.name ?? t('mentions.roleFallback'),
      ),
    [members, roles, t],
  );
}

function jumpTo(channelId: string, messageId: string, serverId: string | null) {
  useMessageStore.getState().queueJumpTarget({ serverId, channelId, messageId, source: 'reply' });
}

export function PinsPanel({
  channelId,
  serverId,
  revision,
  onClose,
}: {
  channelId: string;
  serverId: string | null;
  revision: number;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const decode = useDecoder(serverId);
  const [pins, setPins] = useState<ChannelMessage[] | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    setFailure(null);
    messageApi.getPins(channelId).then(
      (list) => live && setPins(list),
      (reason) => live && setFailure(describeApiError(reason, 'chat.pinsLoadFailed')),
    );
    return () => {
      live = false;
    };
  }, [channelId, revision]);

  return (
    <aside className="chat-panel pins-panel" aria-label={t('chat.pins.title')}>
      <header className="chat-panel__header">
        <span className="ui-kicker chat-panel__kicker">{t('chat.pins.kicker')}</span>
        <h3 className="chat-panel__title">{t('chat.pins.panelTitle')}</h3>
        <span className="chat-panel__count">
          {pins ? t('chat.pins.count', { count: pins.length }) : t('common.loading')}
        </span>
        <IconButton label={t('chat.pins.closeAria')} className="chat-panel__close" onClick={onClose}>
          <ChatIcon name="close" />
        </IconButton>
      </header>
      <div className="chat-panel__body">
        {failure ? (
          <div className="chat-note is-error" role="alert">
            <strong>{t('chat.pins.errorTitle')}</strong>
            <span>{failure}</span>
          </div>
        ) : pins === null ? (
          <p className="chat-note">{t('chat.pins.loading')}</p>
        ) : pins.length === 0 ? (
          <p className="chat-note">{t('chat.pins.empty')}</p>
        ) : (
          <ul className="chat-panel__list">
            {pins.map((message) => (
              <li key={message.id}>
                <button
                  type="button"
                  className="chat-panel__entry"
                  onClick={() => {
                    jumpTo(channelId, message.id, serverId);
                    onClose();
                  }}
                >
                  <span className="chat-panel__entry-head">
                    <strong>{message.authorDisplayName}</strong>
                    <time>{formatDate(message.pinnedAt ?? message.createdAt, PIN_TIME)}</time>
                  </span>
                  <span className="chat-panel__entry-text">{pinSummary(message, t, decode)}</span>
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
    </aside>
  );
}

export function SearchPanel({
  channelId,
  serverId,
  query,
  authorId,
  onAuthorChange,
  onClose,
}: {
  channelId: string;
  serverId: string | null;
  query: string;
  authorId: string | null;
  onAuthorChange: (authorId: string | null) => void;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const members = useServerStore((state) => (serverId ? (state.members[serverId] ?? EMPTY_MEMBERS) : EMPTY_MEMBERS));
  const sorted = useMemo(() => members.slice().sort((a, b) => compareText(a.displayName, b.displayName)), [members]);
  const decode = useDecoder(serverId);
  const trimmed = query.trim();
  const [hits, setHits] = useState<SearchHit[] | null>(null);
  const [cursor, setCursor] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [loadingMore, setLoadingMore] = useState(false);
  const sequence = useRef(0);

  useEffect(() => {
    const request = ++sequence.current;
    setHits(null);
    setCursor(null);
    setFailure(null);
    if (trimmed.length < 3) return;
    messageApi.search(channelId, { q: trimmed, authorId }).then(
      (page) => {
        if (request !== sequence.current) return;
        setHits(page.hits);
        setCursor(page.beforeMessageId);
      },
      (reason) => request === sequence.current && setFailure(describeApiError(reason, 'chat.searchLoadFailed')),
    );
  }, [channelId, trimmed, authorId]);

  const loadMore = async () => {
    if (!cursor || loadingMore || !hits) return;
    const request = sequence.current;
    setLoadingMore(true);
    try {
      const page = await messageApi.search(channelId, { q: trimmed, authorId, beforeMessageId: cursor });
      if (request !== sequence.current) return;
      const known = new Set(hits.map((hit) => hit.message.id));
      setHits([...hits, ...page.hits.filter((hit) => !known.has(hit.message.id))]);
      setCursor(page.beforeMessageId);
    } catch (reason) {
      if (request === sequence.current) errorToast(describeApiError(reason, 'chat.searchLoadMoreFailed'));
    } finally {
      setLoadingMore(false);
    }
  };

  return (
    <aside className="chat-panel search-panel" aria-label={t('chat.search.panelTitle')}>
      <header className="chat-panel__header">
        <span className="ui-kicker chat-panel__kicker">{t('chat.search.kicker')}</span>
        <h3 className="chat-panel__title">{t('chat.search.panelTitle')}</h3>
        {hits ? (
          <span className="chat-panel__count">{t('chat.search.resultsCount', { count: hits.length })}</span>
        ) : null}
        <IconButton label={t('chat.search.closeAria')} className="chat-panel__close" onClick={onClose}>
          <ChatIcon name="close" />
        </IconButton>
      </header>
      <label className="chat-field search-panel__author">
        <span className="chat-field__label">{t('chat.search.authorFilter')}</span>
        <select
          className="chat-field__input"
          value={authorId ?? ''}
          onChange={(event) => onAuthorChange(event.target.value || null)}
        >
          <option value="">{t('chat.search.allUsers')}</option>
          {sorted.map((member) => (
            <option key={member.userId} value={member.userId}>
              {getMemberLabel(member)}
            </option>
          ))}
        </select>
      </label>
      <div className="chat-panel__body">
        {trimmed.length < 3 ? (
          <div className="chat-note">
            <span>{t('chat.search.minChars')}</span>
            <span>{t('chat.search.ready')}</span>
          </div>
        ) : failure ? (
          <div className="chat-note is-error" role="alert">
            <strong>{t('chat.search.errorTitle')}</strong>
            <span>{failure}</span>
          </div>
        ) : hits === null ? (
          <p className="chat-note">{t('chat.search.loading')}</p>
        ) : hits.length === 0 ? (
          <p className="chat-note">{t('chat.search.empty')}</p>
        ) : (
          <>
            <ul className="chat-panel__list">
              {hits.map((hit) => (
                <li key={hit.message.id}>
                  <button
                    type="button"
                    className="chat-panel__entry"
                    onClick={() => {
                      jumpTo(channelId, hit.message.id, serverId);
                      onClose();
                    }}
                  >
                    <span className="chat-panel__entry-head">
                      <strong>{hit.message.authorDisplayName}</strong>
                      <time>{formatDate(hit.message.createdAt, PIN_TIME)}</time>
                    </span>
                    <span className="chat-panel__entry-text">{searchExcerpt(hit, t, decode)}</span>
                  </button>
                </li>
              ))}
            </ul>
            {cursor ? (
              <Button
                size="s"
                className="search-panel__more"
                busy={loadingMore}
                busyLabel={t('common.loading')}
                onClick={() => void loadMore()}
              >
                {t('chat.search.loadMore')}
              </Button>
            ) : null}
          </>
        )}
      </div>
    </aside>
  );
}
