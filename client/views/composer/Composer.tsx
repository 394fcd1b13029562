// The message composer under a channel's or thread's timeline: text with mention and command
// suggestions, a reply target, up to five attachments, a preview of the first link, polls,
// stickers, GIFs, voice messages, typing notifications, slow mode and the muted states.
import { useCallback, useEffect, useId, useLayoutEffect, useMemo, useRef, useState, type ClipboardEvent } from 'react';
import './composer.css';
import { useShallow } from 'zustand/react/shallow';
import { getGifConfig } from '../../api/direct';
import {
  gifMessageBody,
  messageApi,
  stickerMessageBody,
  textMessageBody,
  type SendMessageBody,
} from '../../api/messages';
import type { ChannelMessage, GifProviderConfig, Sticker } from '../../api/types';
import { formatByteSize, formatTime, useTranslation } from '../../i18n';
import { canManageChannelMessages, hasChannelPermission } from '../../permissions';
import { createTypingThrottle } from '../../realtime/typing';
import { sendTyping } from '../../realtime/chatHub';
import { apiErrorCode, describeApiError, isApiError } from '../../session';
import { useAuthStore } from '../../stores/authStore';
import { addComposerFiles, MAX_ATTACHMENTS, useDraftStore, type PendingAttachment } from '../../stores/draftStore';
import { useMessageStore } from '../../stores/messageStore';
import { lastOwnMessage, useEditRequestStore } from '../chat/messageScope';
import { useServerStore } from '../../stores/serverStore';
import { useThreadStore } from '../../stores/threadStore';
import { error as errorToast, info as infoToast } from '../../stores/toastStore';
import { cutText } from '../chat/content';
import { LinkPreviewCard } from '../chat/Attachments';
import { Button, IconButton } from '../ui';
import { uploadPendingAttachments } from './attachmentsUpload';
import type { GifResult } from './gif';
import { decodeMentions, labelsFrom } from './mentionModel';
import { EmojiPopover, GifPicker, StickerPicker } from './Pickers';
import { PollDialog } from './PollDialog';
import { commandUsage } from './slashCommands';
import { CommandSuggestionList, MentionSuggestionList } from './Suggestions';
import { usePopoverDismiss } from './usePopover';
import { useMentionEditor } from './useMentionEditor';
import { useLinkPreview } from './useLinkPreview';
import { VoiceRecorder } from './voiceRecorder';

export interface ComposerProps {
  channelId: string;
  serverId: string;
  threadId?: string;
}

export { firstAddress, LINK_PREVIEW_DELAY_MS } from './useLinkPreview';
const REPLY_PREVIEW_MAX = 80;

type OpenPanel = 'menu' | 'gif' | 'sticker' | 'emoji' | null;

/** "m:ss" of a recording's length. */
export function recordingClock(ms: number): string {
  const seconds = Math.floor(Math.max(0, ms) / 1000);
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

/** Draws the view again every `intervalMs` while `active`. */
function useNow(active: boolean, intervalMs = 1000): void {
  const [, setTick] = useState(0);
  useEffect(() => {
    if (!active) return;
    const timer = setInterval(() => setTick((n) => n + 1), intervalMs);
    return () => clearInterval(timer);
  }, [active, intervalMs]);
}

const NO_ATTACHMENTS: PendingAttachment[] = [];

export function Composer({ channelId, serverId, threadId }: ComposerProps) {
  const { t, locale } = useTranslation();
  const target = threadId ?? channelId;
  const meId = useAuthStore((s) => s.user?.id ?? null);
  const { server, channel, me, members, roles } = useServerStore(
    useShallow((s) => ({
      server: s.servers.find((x) => x.id === serverId) ?? null,
      channel: s.channels[serverId]?.find((c) => c.id === channelId) ?? null,
      me: s.members[serverId]?.find((m) => m.userId === meId) ?? null,
      members: s.members[serverId],
      roles: s.roles[serverId],
    })),
  );
  const threadName = useThreadStore((s) =>
    threadId ? (s.threadsByChannel[channelId]?.find((thread) => thread.id === threadId)?.name ?? null) : null,
  );
  const replyTarget = useMessageStore((s) => s.replyTargets[target] ?? null);
  const attachments = useDraftStore((s) => s.attachments[target] ?? NO_ATTACHMENTS);
  const slowmodeUntil = useDraftStore((s) => s.slowmodeUntil[target] ?? 0);

  const [sendCount, setSendCount] = useState(0);
  const sending = sendCount > 0;
  const sendingRef = useRef(0);
  const [panel, setPanel] = useState<OpenPanel>(null);
  const [pollOpen, setPollOpen] = useState(false);
  const [gifConfig, setGifConfig] = useState<GifProviderConfig | null>(null);
  const [recordingMs, setRecordingMs] = useState<number | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const menuButton = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const gifButton = useRef<HTMLButtonElement>(null);
  const stickerButton = useRef<HTMLButtonElement>(null);
  const emojiButton = useRef<HTMLButtonElement>(null);
  const recorderRef = useRef<VoiceRecorder | null>(null);
  const suggestionsId = useId();

  // ---- who may write here ----------------------------------------------------------------------
  const timedOutUntil = me?.timedOutUntil ? Date.parse(me.timedOutUntil) : NaN;
  // Re-render every second while a time-out or a slow-mode wait runs; the times come from the clock.
  useNow((Number.isFinite(timedOutUntil) && timedOutUntil > Date.now()) || slowmodeUntil > Date.now());
  const now = Date.now();
  const timedOut = Number.isFinite(timedOutUntil) && timedOutUntil > now;
  const textMuted = me?.isTextMuted === true;
  // The channel's own list decides; the server record (for the owner rule) may not be loaded yet.
  const noPermission =
    !threadId && channel !== null && !hasChannelPermission(server ?? {}, channel, 'SendMessages', meId);
  const slowmodeSeconds =
    !threadId && channel && channel.slowmodeSeconds > 0 && !canManageChannelMessages(server, channel)
      ? channel.slowmodeSeconds
      : 0;
  const slowmodeLeft = slowmodeUntil > now ? Math.ceil((slowmodeUntil - now) / 1000) : 0;
  const coolingDown = slowmodeLeft > 0;

  // ---- typing -----------------------------------------------------------------------------------
  const typing = useMemo(
    () =>
      createTypingThrottle(() => {
        try {
          sendTyping(target);
        } catch {
          // typing indicators are best effort
        }
      }),
    [target],
  );

  const sendRef = useRef<() => void>(() => {});
  const editor = useMentionEditor({
    serverId,
    slashCommands: true,
    onSubmit: () => sendRef.current(),
    onCancel: () => {
      if (replyTarget) useMessageStore.getState().clearReplyTarget(target);
    },
    onUserChange: (value) => {
      if (value.trim() !== '') typing();
    },
  });
  const { value, encodedValue, resetComposer, resetDraft, textareaRef } = editor;

  // The text area starts one row high and grows with its text (up to the cap in the style sheet).
  useLayoutEffect(() => {
    const area = textareaRef.current;
    if (!area) return;
    area.style.height = 'auto';
    if (area.scrollHeight > 0) area.style.height = `${area.scrollHeight}px`;
  }, [value, textareaRef]);

  // ---- drafts per channel and what is dropped on leaving it -------------------------------------
  const loadedTarget = useRef<string | null>(null);
  useEffect(() => {
    if (loadedTarget.current === target) useDraftStore.getState().setDraft(target, encodedValue);
  }, [encodedValue, target]);
  useEffect(() => {
    loadedTarget.current = target;
    resetComposer(useDraftStore.getState().drafts[target] ?? '');
    clearPreview();
    setPanel(null);
    return () => {
      // Leaving the channel (or closing the composer): the recording, the pending files and the
      // reply target go; the text stays as the channel's draft.
      recorderRef.current?.dispose();
      recorderRef.current = null;
      setRecordingMs(null);
      useDraftStore.getState().clearAttachments(target);
      useMessageStore.getState().clearReplyTarget(target);
    };
    // resetComposer changes with the member list; the draft is loaded once per target
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [target]);

  // ---- link preview -----------------------------------------------------------------------------
  const isCommandText = value.trimStart().startsWith('/');
  const linkPreview = useLinkPreview(value, !isCommandText);
  const { shown: shownPreview, clear: clearPreview } = linkPreview;

  // ---- sending ----------------------------------------------------------------------------------
  const startSlowmode = useCallback(() => {
    if (slowmodeSeconds > 0) useDraftStore.getState().setSlowmodeUntil(target, Date.now() + slowmodeSeconds * 1000);
  }, [slowmodeSeconds, target]);

  /** A refused send in slow mode tells how long to wait: the composer counts it down. */
  const noteSlowmodeRefusal = useCallback(
    (failure: unknown) => {
      if (apiErrorCode(failure) !== 'messages.slowmode_rate_limited' || !isApiError(failure)) return;
      const wait = Number(failure.body?.metadata?.retryAfterSeconds);
      if (Number.isFinite(wait) && wait > 0)
        useDraftStore.getState().setSlowmodeUntil(target, Date.now() + wait * 1000);
    },
    [target],
  );

  const beginSend = useCallback(() => {
    sendingRef.current++;
    setSendCount((n) => n + 1);
  }, []);
  const endSend = useCallback(() => {
    sendingRef.current--;
    setSendCount((n) => n - 1);
  }, []);

  // After a send the text area (disabled while sending) takes the focus back once it is enabled.
  const refocus = useRef(false);
  useEffect(() => {
    if (sending || !refocus.current) return;
    refocus.current = false;
    textareaRef.current?.focus();
  }, [sending, textareaRef]);

  // Choosing a message to reply to (from its actions or the keyboard) moves the focus here to type.
  const replyId = replyTarget?.id ?? null;
  useEffect(() => {
    if (replyId) textareaRef.current?.focus();
  }, [replyId, textareaRef]);

  const blocked = textMuted || timedOut || noPermission;
  const mayStartSend = useCallback(() => sendingRef.current === 0 && !blocked && !coolingDown, [blocked, coolingDown]);

  /** Sends a message that is not the composer's text (a sticker or a GIF). */
  const sendSide = useCallback(
    async (body: SendMessageBody) => {
      if (!mayStartSend()) return;
      beginSend();
      try {
        await messageApi.send(target, body);
        useMessageStore.getState().clearReplyTarget(target);
        startSlowmode();
      } catch (failure) {
        noteSlowmodeRefusal(failure);
        errorToast(describeApiError(failure, 'chat.sendFailed'));
      } finally {
        endSend();
      }
    },
    [mayStartSend, beginSend, endSend, target, startSlowmode, noteSlowmodeRefusal],
  );

  const send = useCallback(async () => {
    if (!mayStartSend()) return;
    const visible = value.trim();
    const files = useDraftStore.getState().attachments[target] ?? [];
    if (visible === '' && files.length === 0) return;
    const reply = useMessageStore.getState().replyTargets[target] ?? null;

    if (value.trimStart().startsWith('/')) {
      if (editor.commandAmbiguous) {
        errorToast(t('chat.command.ambiguous'));
        return;
      }
      const command = editor.resolvedCommand;
      if (command) {
        if (files.length > 0 || reply) {
          errorToast(t('chat.command.attachmentsUnsupported'));
          return;
        }
        beginSend();
        try {
          await messageApi.executeCommand(target, command.id, visible);
          resetDraft();
          useDraftStore.getState().clearDraft(target);
          useMessageStore.getState().clearReplyTarget(target);
          useDraftStore.getState().clearAttachments(target);
        } catch (failure) {
          errorToast(describeApiError(failure, 'chat.sendFailed'));
        } finally {
          endSend();
        }
        return;
      }
    }

    const encoded = encodedValue;
    const resolvedPreview = linkPreview.resolved;
    const suppress = linkPreview.suppressed;
    beginSend();
    try {
      const uploaded = await uploadPendingAttachments(target, target);
      if (!uploaded.ok) {
        resetComposer(encoded);
        errorToast(t('chat.uploadFailed'));
        return;
      }
      await messageApi.send(
        target,
        textMessageBody(encoded.trim(), {
          replyToMessageId: reply?.id ?? null,
          attachments: uploaded.attachments,
          linkPreview: resolvedPreview,
          suppressLinkPreview: suppress,
        }),
      );
      resetDraft();
      useDraftStore.getState().clearDraft(target);
      useMessageStore.getState().clearReplyTarget(target);
      useDraftStore.getState().clearAttachments(target);
      clearPreview();
      startSlowmode();
    } catch (failure) {
      resetComposer(encoded);
      noteSlowmodeRefusal(failure);
      errorToast(describeApiError(failure, 'chat.sendFailed'));
    } finally {
      refocus.current = true;
      endSend();
    }
  }, [
    mayStartSend,
    value,
    target,
    editor.commandAmbiguous,
    editor.resolvedCommand,
    t,
    beginSend,
    endSend,
    resetDraft,
    encodedValue,
    linkPreview.resolved,
    linkPreview.suppressed,
    clearPreview,
    resetComposer,
    startSlowmode,
    noteSlowmodeRefusal,
  ]);
  sendRef.current = () => void send();

  // ---- files --------------------------------------------------------------------------------------
  const canAddMore = attachments.length < MAX_ATTACHMENTS;
  const addFiles = (files: readonly File[]) => {
    if (files.length > 0) addComposerFiles(target, files);
  };
  const onPaste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    const files = Array.from(event.clipboardData?.files ?? []);
    if (files.length === 0 || !canAddMore) return;
    event.preventDefault();
    addFiles(files);
  };

  // ---- voice messages -----------------------------------------------------------------------------
  const startRecording = async () => {
    if (recorderRef.current?.recording) return;
    const recorder = new VoiceRecorder({
      onTick: (ms) => setRecordingMs(ms),
      onFile: (file) => addComposerFiles(target, [file]),
      onEnd: () => {
        if (recorderRef.current === recorder) recorderRef.current = null;
        setRecordingMs(null);
      },
    });
    recorderRef.current = recorder;
    const failure = await recorder.start();
    if (failure) {
      if (recorderRef.current === recorder) recorderRef.current = null;
      setRecordingMs(null);
      errorToast(t(failure === 'unsupported' ? 'chat.voiceMessage.unsupported' : 'chat.voiceMessage.permissionDenied'));
    }
  };

  // ---- GIFs and stickers ----------------------------------------------------------------------
  const openGifs = async () => {
    if (panel === 'gif') {
      setPanel(null);
      return;
    }
    let config: GifProviderConfig | null;
    try {
      config = await getGifConfig();
    } catch {
      config = null;
    }
    if (!config) {
      infoToast(t('chat.gifComingSoon'));
      return;
    }
    setGifConfig(config);
    setPanel('gif');
  };
  const pickGif = (gif: GifResult) => {
    setPanel(null);
    void sendSide(
      gifMessageBody(gif.fullUrl, gif.title || null, useMessageStore.getState().replyTargets[target]?.id ?? null),
    );
  };
  const pickSticker = (sticker: Sticker) => {
    setPanel(null);
    void sendSide(stickerMessageBody(sticker.id, useMessageStore.getState().replyTargets[target]?.id ?? null));
  };
  const closePanel = useCallback(() => setPanel(null), []);
  usePopoverDismiss(panel === 'menu', [menuRef, menuButton], closePanel);

  // ---- reply bar --------------------------------------------------------------------------------
  const replyText = useMemo(
    () => (replyTarget ? replyPreview(replyTarget, members ?? [], roles ?? [], t) : ''),
    [replyTarget, members, roles, t],
  );

  if (blocked) {
    const note = textMuted
      ? t('chat.composer.textMuted')
      : timedOut
        ? t('chat.composer.timedOut', { time: formatTime(new Date(timedOutUntil), undefined, locale) })
        : t('chat.composer.noPermission');
    return (
      <div className="composer composer--blocked" role="status" lang={locale}>
        <p className="composer__blocked-note">{note}</p>
      </div>
    );
  }

  // In a thread panel the composer writes into the thread, so it names the thread, not its parent.
  const channelName = threadName ?? channel?.name ?? '';
  const recording = recordingMs !== null;
  const inputsDisabled = sending;
  const listId = `${suggestionsId}-list`;
  const commandOpen = editor.commandSuggestions.length > 0;
  const mentionOpen = !commandOpen && editor.suggestions.length > 0;
  const canSendNow = !sending && !coolingDown && (value.trim() !== '' || attachments.length > 0);

  return (
    <div
      className={`composer${sending ? ' is-sending' : ''}`}
      lang={locale}
      role="region"
      aria-label={t('a11y.composer')}
    >
      {replyTarget ? (
        <div className="composer__reply">
          <span className="composer__reply-label">{t('chat.replying')}</span>
          <strong className="composer__reply-author">{replyTarget.authorDisplayName}</strong>
          <span className="composer__reply-text">{replyText}</span>
          <IconButton
            label={t('chat.clearReply')}
            className="composer__reply-close"
            onClick={() => useMessageStore.getState().clearReplyTarget(target)}
          >
            ✕
          </IconButton>
        </div>
      ) : null}

      {attachments.length > 0 ? (
        <ul className="composer__attachments" aria-label={t('chat.attachments')}>
          {attachments.map((item) => (
            <li key={item.id} className={`composer-attachment is-${item.status}`}>
              {item.previewUrl ? (
                <img className="composer-attachment__preview" src={item.previewUrl} alt="" />
              ) : (
                <FileIcon audio={item.file.type.startsWith('audio/')} />
              )}
              <span className="composer-attachment__name" title={item.file.name}>
                {item.file.name}
              </span>
              <span className="composer-attachment__meta">
                {formatByteSize(item.file.size)}
                {item.status === 'uploading' ? ` – ${t('chat.attachment.uploading')}` : null}
                {item.status === 'uploaded' ? ` – ${t('chat.attachment.ready')}` : null}
                {item.status === 'error' && item.error ? (
                  <span className="composer-attachment__error">{` – ${item.error}`}</span>
                ) : null}
              </span>
              <IconButton
                label={t('chat.removeAttachment')}
                disabled={inputsDisabled}
                onClick={() => useDraftStore.getState().removeAttachment(target, item.id)}
              >
                ✕
              </IconButton>
            </li>
          ))}
        </ul>
      ) : null}

      {shownPreview ? (
        <div className="is-composer-preview">
          <LinkPreviewCard
            preview={
              shownPreview.loading
                ? { url: shownPreview.url, title: null, description: null, siteName: null, imageUrl: null }
                : shownPreview.preview
            }
            loading={shownPreview.loading}
            onDismiss={() => linkPreview.dismiss(shownPreview.url)}
          />
        </div>
      ) : null}

      {editor.resolvedCommand ? (
        <div className="composer__command-bar">
          <span className="composer__command-bot">{editor.resolvedCommand.botDisplayName}</span>
          <code className="composer__command-usage">{commandUsage(editor.resolvedCommand)}</code>
          {editor.resolvedCommand.description ? (
            <span className="composer__command-description">{editor.resolvedCommand.description}</span>
          ) : null}
        </div>
      ) : null}

      {coolingDown ? (
        <div className="composer__slowmode is-waiting" role="status">
          {t('chat.composer.slowmodeWait', { seconds: slowmodeLeft })}
        </div>
      ) : slowmodeSeconds > 0 ? (
        <div className="composer__slowmode">{t('chat.composer.slowmodeInfo', { seconds: slowmodeSeconds })}</div>
      ) : null}

      <div className="composer__box">
        {commandOpen ? (
          <CommandSuggestionList
            id={listId}
            items={editor.commandSuggestions}
            activeIndex={editor.activeIndex}
            onPick={editor.applyCommandSuggestion}
          />
        ) : null}
        {mentionOpen ? (
          <MentionSuggestionList
            id={listId}
            items={editor.suggestions}
            activeIndex={editor.activeIndex}
            onPick={editor.applySuggestion}
          />
        ) : null}

        <div className="composer__add">
          <IconButton
            ref={menuButton}
            label={t('chat.composer.menuOpen')}
            className="composer__add-button"
            aria-haspopup="menu"
            aria-expanded={panel === 'menu'}
            disabled={inputsDisabled}
            onClick={() => setPanel((p) => (p === 'menu' ? null : 'menu'))}
          >
            <PlusIcon />
          </IconButton>
          {panel === 'menu' ? (
            <div ref={menuRef} className="composer-popover composer__menu" role="menu">
              <button
                type="button"
                role="menuitem"
                className="composer__menu-item"
                disabled={!canAddMore}
                onClick={() => {
                  setPanel(null);
                  fileInput.current?.click();
                }}
              >
                {t('chat.composer.uploadFile')}
              </button>
              <button
                type="button"
                role="menuitem"
                className="composer__menu-item"
                disabled={attachments.length > 0}
                onClick={() => {
                  setPanel(null);
                  setPollOpen(true);
                }}
              >
                {t('chat.poll.composer.openButton')}
              </button>
            </div>
          ) : null}
          <input
            ref={fileInput}
            type="file"
            multiple
            hidden
            data-testid="composer-file-input"
            onChange={(event) => {
              addFiles(Array.from(event.target.files ?? []));
              event.target.value = '';
            }}
          />
        </div>

        <textarea
          ref={textareaRef}
          className="composer__input"
          rows={1}
          value={value}
          disabled={inputsDisabled}
          placeholder={t('chat.placeholder', { channel: channelName })}
          aria-label={t('chat.placeholder', { channel: channelName })}
          aria-autocomplete="list"
          aria-controls={commandOpen || mentionOpen ? listId : undefined}
          aria-activedescendant={commandOpen || mentionOpen ? `${listId}-${editor.activeIndex}` : undefined}
          onChange={editor.handleChange}
          onSelect={editor.handleSelect}
          onKeyDown={(event) => {
            // An empty composer hands ArrowUp to the user's last message here, which opens its editor.
            if (
              event.key === 'ArrowUp' &&
              value === '' &&
              !event.shiftKey &&
              !event.altKey &&
              !event.ctrlKey &&
              !event.metaKey &&
              !commandOpen &&
              !mentionOpen
            ) {
              const own = lastOwnMessage(useMessageStore.getState().messages[target] ?? [], meId);
              if (own) {
                event.preventDefault();
                useEditRequestStore.getState().request(own.id);
                return;
              }
            }
            editor.handleKeyDown(event);
          }}
          onBlur={editor.hideSuggestions}
          onPaste={onPaste}
        />

        <div className="composer__tools">
          {recording ? (
            <span className="composer__recording" role="status">
              <span className="composer__recording-dot" aria-hidden="true" />
              {t('chat.voiceMessage.recording', { time: recordingClock(recordingMs) })}
              <IconButton label={t('chat.voiceMessage.stop')} onClick={() => recorderRef.current?.stop()}>
                <StopIcon />
              </IconButton>
              <IconButton label={t('chat.voiceMessage.cancel')} onClick={() => recorderRef.current?.cancel()}>
                ✕
              </IconButton>
            </span>
          ) : (
            <IconButton
              label={t('chat.voiceMessage.start')}
              disabled={inputsDisabled || !canAddMore}
              onClick={() => void startRecording()}
            >
              <MicIcon />
            </IconButton>
          )}
          <span className="composer__tool-anchor">
            <IconButton
              ref={gifButton}
              label={t('chat.addGif')}
              className="composer__gif-button"
              disabled={inputsDisabled}
              aria-expanded={panel === 'gif'}
              onClick={() => void openGifs()}
            >
              <span className="composer__gif-label">{t('chat.gif.shortLabel')}</span>
            </IconButton>
            {panel === 'gif' && gifConfig ? (
              <GifPicker config={gifConfig} anchor={gifButton} onClose={closePanel} onPick={pickGif} />
            ) : null}
          </span>
          <span className="composer__tool-anchor">
            <IconButton
              ref={stickerButton}
              label={t('stickers.pickerTitle')}
              disabled={inputsDisabled || !serverId}
              aria-expanded={panel === 'sticker'}
              onClick={() => setPanel((p) => (p === 'sticker' ? null : 'sticker'))}
            >
              <StickerIcon />
            </IconButton>
            {panel === 'sticker' ? (
              <StickerPicker serverId={serverId} anchor={stickerButton} onClose={closePanel} onPick={pickSticker} />
            ) : null}
          </span>
          <span className="composer__tool-anchor">
            <IconButton
              ref={emojiButton}
              label={t('chat.emoji')}
              disabled={inputsDisabled}
              aria-expanded={panel === 'emoji'}
              onClick={() => setPanel((p) => (p === 'emoji' ? null : 'emoji'))}
            >
              <SmileIcon />
            </IconButton>
            {panel === 'emoji' ? (
              <EmojiPopover
                anchor={emojiButton}
                onClose={closePanel}
                onPick={(emoji) => {
                  setPanel(null);
                  editor.insertText(emoji);
                }}
              />
            ) : null}
          </span>
          <Button
            variant="primary"
            size="s"
            className="composer__send"
            disabled={!canSendNow}
            busy={sending}
            busyLabel={t('chat.sending')}
            onClick={() => void send()}
          >
            {t('chat.send')}
          </Button>
        </div>
      </div>

      <PollDialog
        open={pollOpen}
        channelId={target}
        onClose={() => setPollOpen(false)}
        onSent={startSlowmode}
        canSend={mayStartSend}
      />
    </div>
  );
}

function replyPreview(
  message: ChannelMessage,
  members: Parameters<typeof labelsFrom>[0],
  roles: Parameters<typeof labelsFrom>[1],
  t: (key: string, params?: Record<string, string | number>) => string,
): string {
  if (message.isDeleted) return t('chat.deletedMessage');
  const text = decodeMentions(
    message.content ?? '',
    labelsFrom(members, roles, t('mentions.labelFallback'), t('mentions.roleFallback')),
  ).value.trim();
  if (text !== '') return cutText(text, REPLY_PREVIEW_MAX);
  const files = message.attachments ?? [];
  if (files.length === 1) return cutText(files[0]!.fileName, REPLY_PREVIEW_MAX);
  return cutText(t('chat.replyAttachments', { count: files.length }), REPLY_PREVIEW_MAX);
}

export function PlusIcon() {
  return (
    <svg width="20" height="20" viewBox="0 0 20 20" aria-hidden="true">
      <path d="M10 4v12M4 10h12" stroke="currentColor" strokeWidth="2" strokeLinecap="round" />
    </svg>
  );
}

function MicIcon() {
  return (
    <svg
      width="20"
      height="20"
      viewBox="0 0 20 20"
      aria-hidden="true"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.7"
      strokeLinecap="round"
    >
      <rect x="7" y="2.5" width="6" height="10" rx="3" />
      <path d="M4.5 9.5a5.5 5.5 0 0 0 11 0M10 15v2.5" />
    </svg>
  );
}

function StopIcon() {
  return (
    <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">
      <rect x="3.5" y="3.5" width="9" height="9" rx="1.5" fill="currentColor" />
    </svg>
  );
}

export function SmileIcon() {
  return (
    <svg
      width="20"
      height="20"
      viewBox="0 0 20 20"
      aria-hidden="true"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.7"
      strokeLinecap="round"
    >
      <circle cx="10" cy="10" r="7.5" />
      <path d="M7 11.8a3.6 3.6 0 0 0 6 0" />
      <circle cx="7.5" cy="8" r=".6" fill="currentColor" />
      <circle cx="12.5" cy="8" r=".6" fill="currentColor" />
    </svg>
  );
}

function StickerIcon() {
  return (
    <svg
      width="20"
      height="20"
      viewBox="0 0 20 20"
      aria-hidden="true"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.7"
      strokeLinejoin="round"
    >
      <path d="M4 3.5h12a.5.5 0 0 1 .5.5v7.5L11.5 16.5H4a.5.5 0 0 1-.5-.5V4a.5.5 0 0 1 .5-.5Z" />
      <path d="M11.5 16.5V12a.5.5 0 0 1 .5-.5h4.5" />
    </svg>
  );
}

function FileIcon({ audio }: { audio: boolean }) {
  return (
    <span className="composer-attachment__icon" aria-hidden="true">
      {audio ? (
        <svg
          width="22"
          height="22"
          viewBox="0 0 20 20"
          fill="none"
          stroke="currentColor"
          strokeWidth="1.6"
          strokeLinecap="round"
        >
          <path d="M4 8v4M7 5v10M10 7v6M13 4v12M16 8v4" />
        </svg>
      ) : (
        <svg
          width="22"
          height="22"
          viewBox="0 0 20 20"
          fill="none"
          stroke="currentColor"
          strokeWidth="1.6"
          strokeLinejoin="round"
        >
          <path d="M5 2.5h6.5L15.5 6.5v11h-10.5Z" />
          <path d="M11.5 2.5v4h4" />
        </svg>
      )}
    </span>
  );
}
