// What a message carries besides its text: attachments (audio, images, files), the link preview as
// a card or as the image itself, the sticker, and the full-window media viewer.
import { useEffect, useState } from 'react';
import { messageApi } from '../../api';
import type { Attachment, LinkPreview } from '../../api/types';
import { formatByteSize, useTranslation } from '../../i18n';
import { mediaFileName, requestLinkOpen, saveButtonLabelKey, saveWithToasts } from '../../transfers';
import { Button, ContextMenu, Dialog } from '../ui';
import { ChatIcon } from './Icons';

type SizedAttachment = Attachment & { sizeBytes?: number; size?: number };

function sizeOf(attachment: SizedAttachment): number {
  return attachment.sizeBytes ?? attachment.size ?? 0;
}

/** A fresh access address of an attachment; the stored address when the refresh fails. */
export function useFreshAttachmentUrl(
  channelId: string,
  messageId: string,
  attachment: Attachment,
  enabled = true,
): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (!enabled) return;
    let live = true;
    messageApi.getAttachmentAccessUrl(channelId, messageId, attachment.id).then(
      (answer) => live && typeof answer?.url === 'string' && answer.url !== '' && setUrl(answer.url),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [channelId, messageId, attachment.id, enabled]);
  return url;
}

async function freshUrl(channelId: string, messageId: string, attachment: Attachment): Promise<string> {
  const answer = await messageApi.getAttachmentAccessUrl(channelId, messageId, attachment.id);
  return answer.url;
}

export interface ViewerItem {
  kind: 'attachment' | 'media';
  url: string;
  fileName: string;
  sizeBytes: number | null;
  /** Resolves the address to save from. */
  save: () => Promise<string> | string;
  /** Attachments load a fresh address first. */
  attachment?: { channelId: string; messageId: string; attachment: Attachment };
}

interface SaveMenu {
  x: number;
  y: number;
  save: () => void;
}

export function AttachmentList({
  channelId,
  messageId,
  attachments,
  onView,
}: {
  channelId: string;
  messageId: string;
  attachments: Attachment[];
  onView: (item: ViewerItem) => void;
}) {
  const { t } = useTranslation();
  const [saving, setSaving] = useState<ReadonlySet<string>>(new Set());
  const [menu, setMenu] = useState<SaveMenu | null>(null);

  const save = async (attachment: Attachment) => {
    if (saving.has(attachment.id)) return;
    setSaving((ids) => new Set(ids).add(attachment.id));
    try {
      await saveWithToasts(() => freshUrl(channelId, messageId, attachment), attachment.fileName);
    } finally {
      setSaving((ids) => {
        const next = new Set(ids);
        next.delete(attachment.id);
        return next;
      });
    }
  };

  return (
    <div className="message-attachments">
      {attachments.map((raw) => {
        const attachment = raw as SizedAttachment;
        if (attachment.contentType?.startsWith('audio/')) {
          return (
            <div key={attachment.id} className="message-attachment is-audio">
              <span className="message-attachment__name">{attachment.fileName}</span>
              <audio controls preload="metadata" src={attachment.url} />
            </div>
          );
        }
        if (attachment.isImage) {
          return (
            <ImageThumb
              key={attachment.id}
              channelId={channelId}
              messageId={messageId}
              attachment={attachment}
              onOpen={() =>
                onView({
                  kind: 'attachment',
                  url: attachment.url,
                  fileName: attachment.fileName,
                  sizeBytes: sizeOf(attachment),
                  save: () => freshUrl(channelId, messageId, attachment),
                  attachment: { channelId, messageId, attachment },
                })
              }
              onMenu={(x, y) => setMenu({ x, y, save: () => void save(attachment) })}
            />
          );
        }
        const busy = saving.has(attachment.id);
        return (
          <div key={attachment.id} className="message-attachment is-file">
            <span className="message-attachment__icon">
              <ChatIcon name="file" size={26} />
            </span>
            <span className="message-attachment__meta">
              <span className="message-attachment__name">{attachment.fileName}</span>
              <span className="message-attachment__size">{formatByteSize(sizeOf(attachment))}</span>
            </span>
            <Button size="s" busy={busy} busyLabel={t('chat.savingFile')} onClick={() => void save(attachment)}>
              {t(saveButtonLabelKey())}
            </Button>
          </div>
        );
      })}
      {menu ? (
        <ContextMenu
          x={menu.x}
          y={menu.y}
          label={t('chat.saveImage')}
          onClose={() => setMenu(null)}
          entries={[{ id: 'save', label: t('chat.saveImage'), onSelect: menu.save }]}
        />
      ) : null}
    </div>
  );
}

function ImageThumb({
  channelId,
  messageId,
  attachment,
  onOpen,
  onMenu,
}: {
  channelId: string;
  messageId: string;
  attachment: SizedAttachment;
  onOpen: () => void;
  onMenu: (x: number, y: number) => void;
}) {
  const fresh = useFreshAttachmentUrl(channelId, messageId, attachment);
  return (
    <button
      type="button"
      className="message-attachment is-image"
      onClick={onOpen}
      onContextMenu={(event) => {
        event.preventDefault();
        onMenu(event.clientX, event.clientY);
      }}
    >
      <img src={fresh ?? attachment.url} alt={attachment.fileName} loading="lazy" draggable={false} />
      <span className="message-attachment__caption">
        {/* The picture's text alternative already says the name; the caption shows it once more on screen. */}
        <span className="message-attachment__name" aria-hidden="true">
          {attachment.fileName}
        </span>
        <span className="message-attachment__size">{formatByteSize(sizeOf(attachment))}</span>
      </span>
    </button>
  );
}

/** Site label, title and description of a preview card. */
export function previewCardText(
  preview: LinkPreview,
  fallbackSite: string,
): { site: string; title: string; description: string | null } {
  let host: string;
  try {
    host = new URL(preview.url).hostname.replace(/^www\./i, '');
  } catch {
    host = '';
  }
  const site = preview.siteName?.trim() || host || fallbackSite;
  return { site, title: preview.title?.trim() || site, description: preview.description?.trim() || null };
}

export function LinkPreviewCard({
  preview,
  loading = false,
  onDismiss,
}: {
  preview: LinkPreview;
  loading?: boolean;
  onDismiss?: () => void;
}) {
  const { t } = useTranslation();
  const text = previewCardText(preview, t('chat.linkPreview.fallbackSite'));
  const title = loading ? t('chat.linkPreview.loadingTitle') : text.title;
  const description = loading ? t('chat.linkPreview.loadingBody') : text.description;
  return (
    <div className="link-preview-card">
      <button type="button" className="link-preview-card__main" onClick={() => requestLinkOpen(preview.url, title)}>
        <span className="link-preview-card__site user-named">{text.site}</span>
        <span className="link-preview-card__title">{title}</span>
        {description ? <span className="link-preview-card__description">{description}</span> : null}
        <span className="link-preview-card__url">{preview.url}</span>
      </button>
      {preview.imageUrl && !loading ? (
        <img className="link-preview-card__image" src={preview.imageUrl} alt="" loading="lazy" draggable={false} />
      ) : null}
      {onDismiss ? (
        <button
          type="button"
          className="link-preview-card__dismiss"
          aria-label={t('chat.linkPreview.dismiss')}
          title={t('chat.linkPreview.dismiss')}
          onClick={onDismiss}
        >
          <ChatIcon name="close" size={14} />
        </button>
      ) : null}
    </div>
  );
}

export function MediaEmbed({ preview, onView }: { preview: LinkPreview; onView: (item: ViewerItem) => void }) {
  const { t } = useTranslation();
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const imageUrl = preview.imageUrl!;
  const fileName = mediaFileName(imageUrl, preview.title);
  return (
    <>
      <button
        type="button"
        className="message-media-embed"
        onClick={() => onView({ kind: 'media', url: imageUrl, fileName, sizeBytes: null, save: () => imageUrl })}
        onContextMenu={(event) => {
          event.preventDefault();
          setMenu({ x: event.clientX, y: event.clientY });
        }}
      >
        <img src={imageUrl} alt={preview.title?.trim() || fileName} loading="lazy" draggable={false} />
      </button>
      {menu ? (
        <ContextMenu
          x={menu.x}
          y={menu.y}
          label={t('chat.saveImage')}
          onClose={() => setMenu(null)}
          entries={[
            {
              id: 'save',
              label: t('chat.saveImage'),
              onSelect: () => void saveWithToasts(() => imageUrl, fileName, { genericFailure: true }),
            },
          ]}
        />
      ) : null}
    </>
  );
}

export function MediaViewer({ item, onClose }: { item: ViewerItem | null; onClose: () => void }) {
  const { t } = useTranslation();
  const [saving, setSaving] = useState(false);
  const target = item?.attachment;
  const fresh = useFreshAttachmentUrl(
    target?.channelId ?? '',
    target?.messageId ?? '',
    target?.attachment ?? ({ id: '' } as Attachment),
    !!target,
  );

  useEffect(() => {
    if (!item) return;
    const previous = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    return () => {
      document.body.style.overflow = previous;
    };
  }, [item]);

  if (!item) return null;
  const src = item.kind === 'attachment' ? (fresh ?? item.url) : item.url;
  return (
    <Dialog
      open
      onClose={onClose}
      size="l"
      className="media-viewer"
      title={item.fileName}
      description={item.sizeBytes !== null ? formatByteSize(item.sizeBytes) : undefined}
      footer={
        <>
          <Button
            busy={saving}
            busyLabel={t('chat.savingFile')}
            onClick={async () => {
              setSaving(true);
              try {
                await saveWithToasts(item.save, item.fileName, { genericFailure: item.kind === 'media' });
              } finally {
                setSaving(false);
              }
            }}
          >
            {t(saveButtonLabelKey())}
          </Button>
          <Button variant="primary" onClick={onClose}>
            {t('chat.imagePreviewClose')}
          </Button>
        </>
      }
    >
      <div className="media-viewer__stage">
        {src ? (
          <img src={src} alt={item.fileName} draggable={false} />
        ) : (
          <p className="media-viewer__loading">{t('chat.imageLoading')}</p>
        )}
      </div>
    </Dialog>
  );
}
