// A text-like channel: the header with search, threads, pins and the member count; the strip of
// the channel's threads; the timeline with the typing line and the composer below it; the pins,
// search and thread panels over the body; and the confirmation that guards every outside link.
import { useCallback, useEffect, useMemo, useRef, useState, type DragEvent } from 'react';
import type { ChannelRecord, ServerRecord } from '../../api/types';
import { useTranslation } from '../../i18n';
import { hasChannelPermission, hasPermission } from '../../permissions';
import { joinChannel, leaveChannel } from '../../realtime/chatHub';
import { typingStarters, useAnnouncementStore } from '../../stores/announcementStore';
import { useAuthStore } from '../../stores/authStore';
import { useConnectionStore, type TypingEntry } from '../../stores/connectionStore';
import { addComposerFiles } from '../../stores/draftStore';
import { useServerStore } from '../../stores/serverStore';
import { useThreadStore } from '../../stores/threadStore';
import { IconButton, useRovingFocus } from '../ui';
import { Composer } from '../composer/Composer';
import { loadChannelThreads } from '../threads/threadActions';
import { ThreadIcon } from '../threads/ThreadIcon';
import { ThreadPanel } from '../threads/ThreadPanel';
import { ThreadStrip, useChannelThreads } from '../threads/ThreadStrip';
import { ChatIcon } from './Icons';
import { PinsPanel, SearchPanel } from './Panels';
import { useSidePanelStore } from '../../stores/sidePanelStore';
import { useShallow } from 'zustand/react/shallow';
import { Timeline } from './Timeline';
import { TIMELINE_ROVING } from './messageKeys';
import { typingText } from './typingText';
import './chat.css';

export interface ChannelViewProps {
  channel: ChannelRecord;
  /** Shown under the name when the channel has no topic. */
  focusText?: string;
  memberCount?: number;
}

/** What the signed-in user may do with the messages of a channel. */
export function channelMessageFlags(server: ServerRecord | null, channel: ChannelRecord, userId: string | null) {
  const list = Array.isArray(channel.currentUserPermissions)
    ? channel.currentUserPermissions
    : server?.currentUserPermissions;
  return {
    canManageMessages:
      hasPermission(list, 'ManageMessages') || hasPermission(server?.currentUserPermissions, 'ManageMessages'),
    canReact: hasChannelPermission(server, channel, 'AddReactions', userId),
    canManageReactions: hasChannelPermission(server, channel, 'ManageReactions', userId),
  };
}

const NO_TYPING: TypingEntry[] = [];

/** Only drags that carry files count as attachments. */
function carriesFiles(event: DragEvent): boolean {
  return Array.from(event.dataTransfer?.types ?? []).includes('Files');
}

/**
 * Hands the people who start typing in the line on screen to the window's announcer, once each:
 * repeats while they go on typing, and whoever was typing when the line appeared, stay silent.
 */
function useTypingAnnouncements(
  channelId: string,
  others: readonly TypingEntry[],
  name: (entry: TypingEntry) => string,
): void {
  const seen = useRef<{ channelId: string; ids: Set<string> } | null>(null);
  const ids = others.map((entry) => entry.userId).join(' ');
  useEffect(() => {
    const previous = seen.current?.channelId === channelId ? seen.current.ids : null;
    seen.current = { channelId, ids: new Set(others.map((entry) => entry.userId)) };
    if (previous) useAnnouncementStore.getState().announceTyping(typingStarters(previous, others).map(name));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [channelId, ids]);
}

export function TypingLine({ channelId }: { channelId: string }) {
  const { t } = useTranslation();
  const typing = useConnectionStore((state) => state.typing[channelId] ?? NO_TYPING);
  const me = useAuthStore((state) => state.user?.id ?? null);
  const others = typing.filter((entry) => entry.userId !== me);
  const name = (entry: TypingEntry) => entry.displayName || entry.username;
  const text = typingText(others.map(name), t);
  useTypingAnnouncements(channelId, others, name);
  return (
    <div className="typing-line">
      {text ? (
        <>
          <span className="typing-line__dots" aria-hidden="true">
            <i />
            <i />
            <i />
          </span>
          <span>{text}</span>
        </>
      ) : null}
    </div>
  );
}

export function ChannelView({ channel, focusText, memberCount }: ChannelViewProps) {
  const { t } = useTranslation();
  const server = useServerStore(
    (state) => state.servers.find((candidate) => candidate.id === channel.serverId) ?? null,
  );
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const pinsOpen = useSidePanelStore((state) => state.sidePanel === 'pins');
  const searchOpen = useSidePanelStore((state) => state.sidePanel === 'search');
  const { openSidePanel, closeSidePanel, toggleSidePanel } = useSidePanelStore(
    useShallow((state) => ({
      openSidePanel: state.openSidePanel,
      closeSidePanel: state.closeSidePanel,
      toggleSidePanel: state.toggleSidePanel,
    })),
  );
  const [threadsOpen, setThreadsOpen] = useState(false);
  const threads = useChannelThreads(channel.id);
  const activeThreadId = useThreadStore((state) => state.activeThreadId);
  const activeThreadParent = useThreadStore((state) =>
    state.activeThreadId ? (state.getThread(state.activeThreadId)?.parentChannelId ?? null) : null,
  );
  const [pinsRevision, setPinsRevision] = useState(0);
  const [query, setQuery] = useState('');
  const [authorId, setAuthorId] = useState<string | null>(null);
  const flags = useMemo(() => channelMessageFlags(server, channel, userId), [server, channel, userId]);
  // Nested elements fire enter and leave in pairs: a counter tells when the drag left the view.
  const dragDepth = useRef(0);
  const [dragging, setDragging] = useState(false);
  const onPinChanged = useCallback(() => setPinsRevision((revision) => revision + 1), []);

  useEffect(() => {
    useSidePanelStore.getState().closeSidePanel('pins');
    useSidePanelStore.getState().closeSidePanel('search');
    setThreadsOpen(false);
    setQuery('');
    setAuthorId(null);
    dragDepth.current = 0;
    setDragging(false);
    void joinChannel(channel.id).catch(() => undefined);
    void loadChannelThreads(channel.id);
    return () => {
      void leaveChannel(channel.id).catch(() => undefined);
    };
  }, [channel.id]);

  const bodyRef = useRef<HTMLDivElement>(null);
  const onBodyKeyDown = useRovingFocus(bodyRef, TIMELINE_ROVING);
  const searching = query.trim() !== '' || authorId !== null;
  const clearSearch = useCallback(() => {
    setQuery('');
    setAuthorId(null);
  }, []);
  // The search panel is one of the right-hand panels: it shows while it holds that place, and
  // giving the place to another panel ends the search.
  useEffect(() => {
    if (searching) openSidePanel('search');
    else closeSidePanel('search');
  }, [searching, openSidePanel, closeSidePanel]);
  useEffect(() => {
    if (!searchOpen) clearSearch();
  }, [searchOpen, clearSearch]);
  const members = memberCount ?? server?.memberCount ?? 0;

  return (
    <section
      className="channel-view"
      data-channel-id={channel.id}
      onDragEnter={(event) => {
        if (!carriesFiles(event)) return;
        event.preventDefault();
        dragDepth.current += 1;
        setDragging(true);
      }}
      onDragOver={(event) => {
        if (!carriesFiles(event)) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = 'copy';
      }}
      onDragLeave={(event) => {
        if (!carriesFiles(event)) return;
        dragDepth.current = Math.max(0, dragDepth.current - 1);
        if (dragDepth.current === 0) setDragging(false);
      }}
      onDrop={(event) => {
        if (!carriesFiles(event)) return;
        event.preventDefault();
        dragDepth.current = 0;
        setDragging(false);
        const files = Array.from(event.dataTransfer.files ?? []);
        // Files dropped on the open thread go to the thread's composer (none while it is closed).
        const threadPanel = (event.target as HTMLElement | null)?.closest?.('.thread-panel[data-thread-id]') ?? null;
        const key = threadPanel
          ? threadPanel.querySelector('.composer:not(.composer--blocked)')
            ? threadPanel.getAttribute('data-thread-id')
            : null
          : channel.id;
        if (files.length > 0 && key) addComposerFiles(key, files);
      }}
    >
      <header className="channel-view__header">
        <span className="channel-view__symbol" aria-hidden="true">
          #
        </span>
        <div className="channel-view__titles">
          <h1 className="channel-view__name">{channel.name}</h1>
          <p className="channel-view__topic">{channel.topic?.trim() || focusText || ''}</p>
        </div>
        <div className="channel-view__tools">
          <div className="channel-search">
            <input
              type="search"
              className="channel-search__input"
              value={query}
              placeholder={t('chat.search.placeholder')}
              aria-label={t('chat.search.placeholder')}
              onChange={(event) => setQuery(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === 'Escape' && searching) {
                  event.preventDefault();
                  clearSearch();
                }
              }}
            />
            {query !== '' ? (
              <button
                type="button"
                className="channel-search__clear"
                aria-label={t('chat.search.clear')}
                title={t('chat.search.clear')}
                onClick={clearSearch}
              >
                <ChatIcon name="close" size={14} />
              </button>
            ) : null}
          </div>
          <IconButton
            label={t('threads.listTitle')}
            className="thread-toggle"
            active={threadsOpen}
            aria-pressed={threadsOpen}
            onClick={() => setThreadsOpen((open) => !open)}
          >
            <ThreadIcon />
            {threads.length > 0 ? <span className="thread-toggle__count">{threads.length}</span> : null}
          </IconButton>
          <IconButton
            label={t('chat.pins.title')}
            active={pinsOpen}
            aria-pressed={pinsOpen}
            onClick={() => toggleSidePanel('pins')}
          >
            <ChatIcon name="pin" />
          </IconButton>
          <span className="channel-view__members">{t('common.membersCount', { count: members })}</span>
        </div>
      </header>
      {threadsOpen ? <ThreadStrip channelId={channel.id} /> : null}
      <div className="channel-view__body">
        {/* The panels lie over the timeline only: the composer below them stays in view. */}
        <div className="channel-view__stage" ref={bodyRef} onKeyDown={onBodyKeyDown}>
          <Timeline channelId={channel.id} serverId={channel.serverId} {...flags} onPinChanged={onPinChanged} />
          <TypingLine channelId={channel.id} />
          {pinsOpen ? (
            <PinsPanel
              channelId={channel.id}
              serverId={channel.serverId}
              revision={pinsRevision}
              onClose={() => closeSidePanel('pins')}
            />
          ) : null}
          {searching && searchOpen ? (
            <SearchPanel
              channelId={channel.id}
              serverId={channel.serverId}
              query={query}
              authorId={authorId}
              onAuthorChange={setAuthorId}
              onClose={clearSearch}
            />
          ) : null}
          {activeThreadId !== null && (activeThreadParent === null || activeThreadParent === channel.id) ? (
            <ThreadPanel
              key={activeThreadId}
              threadId={activeThreadId}
              parentChannelId={channel.id}
              serverId={channel.serverId}
            />
          ) : null}
        </div>
        <Composer channelId={channel.id} serverId={channel.serverId} />
      </div>
      {dragging ? (
        <div className="channel-drop-overlay" aria-hidden="true">
          <div className="channel-drop-overlay__card">
            <strong>{t('chat.drop.title')}</strong>
            <span>{t('chat.drop.body')}</span>
          </div>
        </div>
      ) : null}
    </section>
  );
}
