// The rules of forum posts that decide what the view may send: at most five tags, a required tag
// where the forum asks for one, and a title and content that are not blank.
import type { ForumPost, ForumTag } from '../../api/types';

export const MAX_POST_TAGS = 5;
export const POST_TITLE_LIMIT = 100;

export interface PostDraft {
  title: string;
  content: string;
  tagIds: string[];
}

/** Ticks or unticks a tag; a tick beyond the limit is ignored (the same list comes back). */
export function toggleTag(selected: readonly string[], tagId: string, limit = MAX_POST_TAGS): string[] {
  if (selected.includes(tagId)) return selected.filter((id) => id !== tagId);
  if (selected.length >= limit) return selected as string[];
  return [...selected, tagId];
}

/** Whether the forum still waits for a tag on this draft. */
export function needsTag(draft: PostDraft, requireTagOnPost: boolean): boolean {
  return requireTagOnPost && draft.tagIds.length === 0;
}

export function canCreatePost(draft: PostDraft, requireTagOnPost: boolean): boolean {
  return draft.title.trim() !== '' && draft.content.trim() !== '' && !needsTag(draft, requireTagOnPost);
}

/** A tag as a filter chip: its emoji, a space and its name, or the name alone. */
export function tagLabel(tag: Pick<ForumTag, 'name' | 'emoji'>): string {
  return tag.emoji ? `${tag.emoji} ${tag.name}` : tag.name;
}

/** A tag on a post card: its emoji and name, or "#" and the name. */
export function postTagLabel(tag: Pick<ForumTag, 'name' | 'emoji'>): string {
  return tag.emoji ? `${tag.emoji} ${tag.name}` : `#${tag.name}`;
}

/** A post's tags, from the post's own tag records or its tag ids looked up in the forum's tags. */
export function tagsOfPost(post: ForumPost, available: readonly ForumTag[]): ForumTag[] {
  if (Array.isArray(post.tags)) return (post.tags as ForumTag[]).filter((tag) => tag && typeof tag.name === 'string');
  const threadTags = (post.thread as { tagIds?: unknown } | undefined)?.tagIds;
  const ids = Array.isArray(post.tagIds)
    ? (post.tagIds as string[])
    : Array.isArray(threadTags)
      ? (threadTags as string[])
      : [];
  return ids.map((id) => available.find((tag) => tag.id === id)).filter((tag): tag is ForumTag => tag !== undefined);
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** The excerpt a card shows: the post's excerpt, else its trimmed content cut to 180 characters. */
export function postExcerpt(post: ForumPost): string {
  const excerpt = text(post.excerpt).trim();
  if (excerpt) return excerpt;
  const flat = text(post.content).replace(/\s+/g, ' ').trim();
  return flat.length > 180 ? `${flat.slice(0, 177)}...` : flat;
}

/** The time a card shows: the thread's last activity, else the post's creation. */
export function postTime(post: ForumPost): string | null {
  return text(post.thread?.lastActivityAt) || text(post.createdAt) || null;
}

/** Puts a post in front of the list, replacing an older copy of it. */
export function prependPost(posts: readonly ForumPost[], post: ForumPost): ForumPost[] {
  return [post, ...posts.filter((candidate) => candidate.thread?.id !== post.thread?.id)];
}
