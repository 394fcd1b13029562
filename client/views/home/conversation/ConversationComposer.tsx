// The composer of a direct or group conversation: a plain text area (attachments, GIFs and emoji
// are not offered here, their buttons stay disabled), the preview of the first link, typing
// notifications, and sending with Enter. The first message to a person without a conversation
// creates it.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from '../../../i18n';
import { sendConversationTyping } from '../../../realtime/chatHub';
import { createTypingThrottle } from '../../../realtime/typing';
import { describeApiError } from '../../../session/describeApiError';
import { useAuthStore } from '../../../stores/authStore';
import { useConversationStore } from '../../../stores/conversationStore';
import { useDraftStore } from '../../../stores/draftStore';
import { error as errorToast } from '../../../stores/toastStore';
import type { DirectContact } from '../../../stores/workspaceStore';
import { LinkPreviewCard } from '../../chat/Attachments';
import { lastOwnMessage, useEditRequestStore } from '../../chat/messageScope';
import { PlusIcon, SmileIcon } from '../../composer/Composer';
import { useLinkPreview } from '../../composer/useLinkPreview';
import '../../composer/composer.css';
import { Button, IconButton } from '../../ui';
import { sendConversationMessage } from './conversationActions';

export interface ConversationComposerProps {
  conversationId: string | null;
  contact: DirectContact | null;
  placeholder: string;
}

/** Where a composer's unsent text is kept: per conversation, or per person for a draft. */
export function draftKeyOf(conversationId: string | null, contact: DirectContact | null): string | null {
  if (conversationId) return `conversation:${conversationId}`;
  return contact ? `contact:${contact.userId}` : null;
}

export function ConversationComposer({ conversationId, contact, placeholder }: ConversationComposerProps) {
  const { t, locale } = useTranslation();
  const [value, setValue] = useState('');
  const [sending, setSending] = useState(false);
  const sendingRef = useRef(false);
  const valueRef = useRef('');
  const area = useRef<HTMLTextAreaElement>(null);
  const preview = useLinkPreview(value);
  const draftKey = draftKeyOf(conversationId, contact);

  const setText = useCallback((text: string) => {
    valueRef.current = text;
    setValue(text);
  }, []);

  // Each conversation (or draft contact) keeps its own unsent text.
  useEffect(() => {
    setText(draftKey ? (useDraftStore.getState().drafts[draftKey] ?? '') : '');
    preview.clear();
    // Only when the target changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [draftKey]);

  useLayoutEffect(() => {
    const element = area.current;
    if (!element) return;
    element.style.height = 'auto';
    if (element.scrollHeight > 0) element.style.height = `${element.scrollHeight}px`;
  }, [value]);

  const typing = useMemo(
    () =>
      createTypingThrottle(() => {
        if (conversationId) sendConversationTyping(conversationId);
      }),
    [conversationId],
  );

  const keepDraft = (text: string) => {
    if (!draftKey) return;
    if (text === '') useDraftStore.getState().clearDraft(draftKey);
    else useDraftStore.getState().setDraft(draftKey, text);
  };

  const send = async () => {
    const content = valueRef.current.trim();
    if (content === '' || sendingRef.current || (!conversationId && !contact)) return;
    const linkPreview = preview.resolved;
    const suppressLinkPreview = preview.suppressed;
    const key = draftKey;
    sendingRef.current = true;
    setSending(true);
    setText('');
    keepDraft('');
    preview.clear();
    try {
      await sendConversationMessage({ conversationId, contact }, content, { linkPreview, suppressLinkPreview });
    } catch (failure) {
      // The text comes back unless the user has typed something new meanwhile.
      if (valueRef.current === '') {
        setText(content);
        if (key) useDraftStore.getState().setDraft(key, content);
      }
      errorToast(describeApiError(failure, 'chat.sendFailed'));
    } finally {
      sendingRef.current = false;
      setSending(false);
      area.current?.focus();
    }
  };

  const shown = preview.shown;
  return (
    <div className="composer conversation-composer" lang={locale}>
      {shown ? (
        <div className="is-composer-preview">
          <LinkPreviewCard
            preview={
              shown.loading
                ? { url: shown.url, title: null, description: null, siteName: null, imageUrl: null }
                : shown.preview
            }
            loading={shown.loading}
            onDismiss={() => preview.dismiss(shown.url)}
          />
        </div>
      ) : null}
      <div className="composer__box">
        <IconButton label={t('chat.attachFile')} disabled>
          <PlusIcon />
        </IconButton>
        <textarea
          ref={area}
          className="composer__input"
          rows={1}
          value={value}
          placeholder={placeholder}
          aria-label={placeholder}
          onChange={(event) => {
            const text = event.target.value;
            setText(text);
            keepDraft(text);
            if (text.trim() !== '') typing();
          }}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && !event.shiftKey && !event.nativeEvent.isComposing) {
              event.preventDefault();
              void send();
            } else if (event.key === 'ArrowUp' && valueRef.current === '' && conversationId) {
              // An empty composer hands ArrowUp to the user's last message, which opens its editor.
              const own = lastOwnMessage(
                useConversationStore.getState().messages[conversationId] ?? [],
                useAuthStore.getState().user?.id ?? null,
              );
              if (own) {
                event.preventDefault();
                useEditRequestStore.getState().request(own.id);
              }
            }
          }}
        />
        <div className="composer__tools">
          <IconButton label={t('chat.addGif')} className="composer__gif-button" disabled>
            <span className="composer__gif-label">{t('chat.gif.shortLabel')}</span>
          </IconButton>
          <IconButton label={t('chat.emoji')} disabled>
            <SmileIcon />
          </IconButton>
          <Button
            variant="primary"
            size="s"
            className="composer__send"
            disabled={value.trim() === ''}
            busy={sending}
            busyLabel={t('chat.sending')}
            onClick={() => void send()}
          >
            {t('chat.send')}
          </Button>
        </div>
      </div>
    </div>
  );
}
