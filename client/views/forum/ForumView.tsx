// A forum channel: its posts as cards (newest activity first) with a tag filter, the forum's
// guidelines, the new-post form, and the thread panel of the post that is open. The list reloads
// when the filter changes and whenever the hub announces a new post in this forum.
import { useEffect, useId, useMemo, useRef, useState } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { forumApi, THREAD_PAGE_SIZE } from '../../api';
import type { ChannelRecord, ForumPost, ForumPostList } from '../../api/types';
import { formatRelativeTime, useTranslation } from '../../i18n';
import { getMemberLabel } from '../../permissions';
import { describeApiError } from '../../session/describeApiError';
import { useForumRevisionStore } from '../../stores/forumRevisionStore';
import { useServerStore } from '../../stores/serverStore';
import { useThreadStore, type ThreadItem } from '../../stores/threadStore';
import { error as errorToast } from '../../stores/toastStore';
import { Button } from '../ui';
import { ThreadPanel } from '../threads/ThreadPanel';
import {
  canCreatePost,
  needsTag,
  POST_TITLE_LIMIT,
  postExcerpt,
  postTagLabel,
  postTime,
  prependPost,
  tagLabel,
  tagsOfPost,
  toggleTag,
  type PostDraft,
} from './forumModel';
import '../chat/chat.css';
import './forum.css';

export interface ForumViewProps {
  channel: ChannelRecord;
  memberCount?: number;
}

const EMPTY_DRAFT: PostDraft = { title: '', content: '', tagIds: [] };

export function ForumView({ channel, memberCount }: ForumViewProps) {
  const { t, locale } = useTranslation();
  const revision = useForumRevisionStore((state) => state.revisionByChannel[channel.id] ?? 0);
  const serverMembers = useServerStore((state) => state.members[channel.serverId]);
  const serverMemberCount = useServerStore(
    (state) => state.servers.find((server) => server.id === channel.serverId)?.memberCount ?? 0,
  );
  const activeThreadId = useThreadStore((state) => state.activeThreadId);
  const [tagId, setTagId] = useState<string | null>(null);
  const [list, setList] = useState<ForumPostList | null>(null);
  const [loading, setLoading] = useState(true);
  const [composing, setComposing] = useState(false);
  const [draft, setDraft] = useState<PostDraft>(EMPTY_DRAFT);
  const [creating, setCreating] = useState(false);
  const request = useRef(0);
  const shown = useRef<{ channelId: string; tagId: string | null } | null>(null);
  const titleId = useId();
  // Posts whose thread left the store (deleted, or archived) leave the list at once; the ids ever
  // seen in the store tell them from posts the store never held.
  const storedIds = useThreadStore(
    useShallow((state) => (state.threadsByChannel[channel.id] ?? []).map((thread) => thread.id)),
  );
  const seenIds = useRef(new Set<string>());

  useEffect(() => {
    // Opening the forum or changing the filter closes any open post; a reload after a new post
    // (including the echo of the user's own) keeps the post the user is reading.
    const sameView = shown.current?.channelId === channel.id && shown.current.tagId === tagId;
    shown.current = { channelId: channel.id, tagId };
    if (!sameView) useThreadStore.getState().setActiveThread(null);
    const mine = ++request.current;
    setLoading(true);
    forumApi
      .listPosts(channel.id, { archived: false, tagId, limit: THREAD_PAGE_SIZE })
      .then((answer) => {
        if (mine !== request.current) return;
        const posts = Array.isArray(answer?.posts) ? answer.posts : [];
        setList({
          posts,
          availableTags: Array.isArray(answer?.availableTags) ? answer.availableTags : [],
          guidelines: typeof answer?.guidelines === 'string' ? answer.guidelines : null,
          requireTagOnPost: answer?.requireTagOnPost === true,
        });
        if (tagId === null)
          useThreadStore
            .getState()
            .setThreads(channel.id, posts.map((post) => post.thread as ThreadItem).filter(Boolean));
      })
      .catch((failure: unknown) => {
        if (mine === request.current) errorToast(describeApiError(failure, 'forum.error.loadFailed'));
      })
      .finally(() => {
        if (mine === request.current) setLoading(false);
      });
  }, [channel.id, tagId, revision]);

  useEffect(() => {
    setTagId(null);
    setComposing(false);
    setDraft(EMPTY_DRAFT);
  }, [channel.id]);

  const tags = list?.availableTags ?? [];
  const requireTag = list?.requireTagOnPost === true;
  const missingTag = needsTag(draft, requireTag);
  const ready = canCreatePost(draft, requireTag);

  const submit = async () => {
    if (!ready || creating) return;
    setCreating(true);
    try {
      const post = await forumApi.createPost(channel.id, {
        name: draft.title.trim(),
        content: draft.content.trim(),
        tagIds: draft.tagIds,
      });
      setList((current) => (current ? { ...current, posts: prependPost(current.posts, post) } : current));
      if (post.thread) {
        useThreadStore.getState().upsertThread(post.thread as ThreadItem);
        useThreadStore.getState().setActiveThread(post.thread.id);
      }
      setComposing(false);
      setDraft(EMPTY_DRAFT);
    } catch (failure) {
      errorToast(describeApiError(failure, 'forum.error.createFailed'));
    } finally {
      setCreating(false);
    }
  };

  const authorOf = (post: ForumPost): string => {
    if (typeof post.authorDisplayName === 'string' && post.authorDisplayName.trim() !== '')
      return post.authorDisplayName;
    const member = serverMembers?.find((candidate) => candidate.userId === post.authorId);
    return member ? getMemberLabel(member) : '';
  };

  const posts = useMemo(() => {
    for (const id of storedIds) seenIds.current.add(id);
    const stored = new Set(storedIds);
    return (list?.posts ?? []).filter(
      (post) => !post.thread || stored.has(post.thread.id) || !seenIds.current.has(post.thread.id),
    );
  }, [list, storedIds]);
  const members = memberCount ?? serverMemberCount;

  return (
    <section className="forum-view" data-channel-id={channel.id}>
      <header className="channel-view__header forum-view__header">
        <span className="channel-view__symbol" aria-hidden="true">
          ▤
        </span>
        <div className="channel-view__titles">
          <h1 className="channel-view__name">{channel.name}</h1>
          <p className="channel-view__topic">{channel.topic?.trim() || t('forum.subtitle')}</p>
        </div>
        <div className="channel-view__tools">
          <Button
            variant={composing ? 'secondary' : 'primary'}
            size="s"
            aria-expanded={composing}
            onClick={() => setComposing((open) => !open)}
          >
            {t('forum.newPost')}
          </Button>
          <span className="channel-view__members">{t('common.membersCount', { count: members })}</span>
        </div>
      </header>
      <div className="forum-view__body">
        <div className="forum-view__scroller">
          {list?.guidelines?.trim() ? <p className="forum-guidelines">{list.guidelines.trim()}</p> : null}
          {composing ? (
            <form
              className="ui-card forum-new-post"
              aria-labelledby={titleId}
              onSubmit={(event) => {
                event.preventDefault();
                void submit();
              }}
            >
              <h2 id={titleId} className="forum-new-post__title">
                {t('forum.newPost')}
              </h2>
              <input
                className="chat-field__input"
                value={draft.title}
                maxLength={POST_TITLE_LIMIT}
                placeholder={t('forum.titlePlaceholder')}
                aria-label={t('forum.titlePlaceholder')}
                disabled={creating}
                onChange={(event) =>
                  setDraft((current) => ({ ...current, title: event.target.value.slice(0, POST_TITLE_LIMIT) }))
                }
              />
              <textarea
                className="chat-field__input forum-new-post__content"
                value={draft.content}
                rows={4}
                placeholder={t('forum.contentPlaceholder')}
                aria-label={t('forum.contentPlaceholder')}
                disabled={creating}
                onChange={(event) => setDraft((current) => ({ ...current, content: event.target.value }))}
              />
              {tags.length > 0 ? (
                <div className="forum-tags" role="group" aria-label={t('forum.tagsLabel')}>
                  <span className="chat-field__label">{t('forum.tagsLabel')}</span>
                  {tags.map((tag) => {
                    const picked = draft.tagIds.includes(tag.id);
                    return (
                      <button
                        key={tag.id}
                        type="button"
                        className={['chip', 'thread-chip', picked ? 'is-selected' : ''].filter(Boolean).join(' ')}
                        aria-pressed={picked}
                        disabled={creating}
                        onClick={() =>
                          setDraft((current) => ({ ...current, tagIds: toggleTag(current.tagIds, tag.id) }))
                        }
                      >
                        {tagLabel(tag)}
                      </button>
                    );
                  })}
                </div>
              ) : null}
              {missingTag ? <p className="forum-new-post__hint">{t('forum.tagRequiredHint')}</p> : null}
              <div className="forum-new-post__actions">
                <Button
                  onClick={() => {
                    setComposing(false);
                    setDraft(EMPTY_DRAFT);
                  }}
                  disabled={creating}
                >
                  {t('common.cancel')}
                </Button>
                <Button
                  type="submit"
                  variant="primary"
                  disabled={!ready}
                  busy={creating}
                  busyLabel={t('common.creating')}
                >
                  {t('forum.create')}
                </Button>
              </div>
            </form>
          ) : null}
          {tags.length > 0 ? (
            <div className="forum-filter" role="group" aria-label={t('forum.filterLabel')}>
              <button
                type="button"
                className={['chip', 'thread-chip', tagId === null ? 'is-selected' : ''].filter(Boolean).join(' ')}
                aria-pressed={tagId === null}
                onClick={() => setTagId(null)}
              >
                {t('forum.allTags')}
              </button>
              {tags.map((tag) => (
                <button
                  key={tag.id}
                  type="button"
                  className={['chip', 'thread-chip', tagId === tag.id ? 'is-selected' : ''].filter(Boolean).join(' ')}
                  aria-pressed={tagId === tag.id}
                  onClick={() => setTagId(tag.id)}
                >
                  {tagLabel(tag)}
                </button>
              ))}
            </div>
          ) : null}
          {posts.length === 0 ? (
            <p className="forum-empty">{loading ? t('common.loading') : t('forum.empty')}</p>
          ) : (
            <ul className="forum-posts">
              {posts.map((post) => {
                const thread = post.thread;
                const time = postTime(post);
                const author = authorOf(post);
                return (
                  <li key={thread?.id ?? String(post.id)}>
                    <button
                      type="button"
                      className={['forum-post-card', thread?.id === activeThreadId ? 'is-open' : '']
                        .filter(Boolean)
                        .join(' ')}
                      data-thread-id={thread?.id}
                      onClick={() => thread && useThreadStore.getState().setActiveThread(thread.id)}
                    >
                      <span className="forum-post-card__head">
                        <strong className="forum-post-card__name">{thread?.name ?? String(post.name ?? '')}</strong>
                        {time ? <time dateTime={time}>{formatRelativeTime(time, locale)}</time> : null}
                      </span>
                      {postExcerpt(post) ? <span className="forum-post-card__excerpt">{postExcerpt(post)}</span> : null}
                      <span className="forum-post-card__foot">
                        {author ? <span className="forum-post-card__author">{author}</span> : null}
                        <span className="forum-post-card__count">
                          {t('threads.messageCount', { count: thread?.messageCount ?? 0 })}
                        </span>
                        {tagsOfPost(post, tags).map((tag) => (
                          <span key={tag.id} className="ui-tag forum-post-card__tag">
                            {postTagLabel(tag)}
                          </span>
                        ))}
                      </span>
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
        </div>
        {activeThreadId !== null ? (
          <ThreadPanel
            key={activeThreadId}
            threadId={activeThreadId}
            parentChannelId={channel.id}
            serverId={channel.serverId}
          />
        ) : null}
      </div>
    </section>
  );
}
