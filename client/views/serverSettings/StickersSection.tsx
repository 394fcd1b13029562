// Stickers: the server's stickers with a quota of 30; uploading names a sticker after its file,
// a name is saved when its field loses focus, and stickers can be deleted.
import { useEffect, useRef, useState } from 'react';
import { stickerApi } from '../../api';
import type { Sticker } from '../../api/types';
import { compareText, useTranslation } from '../../i18n';
import { toast } from '../../stores/toastStore';
import { uploadWithSession } from '../../transfers';
import { Button, ConfirmDialog } from '../ui';
import { canManageServerMedia, MEDIA_NAME_MAX, mediaNameFromFile, STICKER_QUOTA } from './rules';
import { Card, Chip, reportFailure, SectionHeader, useBusy, type SectionContext } from './shared';

const STICKER_TYPES = ['image/png', 'image/webp', 'image/gif'];

const byName = (a: Sticker, b: Sticker) => compareText(a.name, b.name);

export function StickersSection({ context }: { context: SectionContext }) {
  const { t } = useTranslation();
  const { server } = context;
  const manage = canManageServerMedia(server);
  const [stickers, setStickers] = useState<Sticker[] | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [names, setNames] = useState<Record<string, string>>({});
  const [deleting, setDeleting] = useState<Sticker | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const { run, busy } = useBusy();

  useEffect(() => {
    let live = true;
    stickerApi.list(server.id).then(
      (list) => live && setStickers((Array.isArray(list) ? list : []).slice().sort(byName)),
      (error) => {
        if (!live) return;
        setLoadFailed(true);
        reportFailure(error, 'stickers.error.loadFailed');
      },
    );
    return () => {
      live = false;
    };
  }, [server.id]);

  const count = stickers?.length ?? 0;
  const full = count >= STICKER_QUOTA;

  const upload = (file: File) =>
    run('upload', async () => {
      if ((stickers?.length ?? 0) >= STICKER_QUOTA) return;
      const name = mediaNameFromFile(file.name);
      if (!name) {
        toast.error(t('stickers.error.nameInvalid'));
        return;
      }
      if (!STICKER_TYPES.includes(file.type)) {
        toast.error(t('stickers.error.uploadFailed'));
        return;
      }
      try {
        const { objectKey } = await uploadWithSession(
          () => stickerApi.createUploadSession(server.id, { fileName: file.name, contentType: file.type, size: file.size }),
          file,
        );
        const created = await stickerApi.create(server.id, { objectKey, name });
        setStickers((current) => [...(current ?? []).filter((entry) => entry.id !== created.id), created].sort(byName));
        toast.success(t('stickers.uploaded'));
      } catch (error) {
        reportFailure(error, 'stickers.error.uploadFailed');
      }
    });

  const rename = (sticker: Sticker) => {
    const typed = names[sticker.id];
    if (typed === undefined) return;
    const next = typed.trim();
    if (next === '' || next === sticker.name) {
      setNames(({ [sticker.id]: _dropped, ...rest }) => rest);
      return;
    }
    void run(`rename-${sticker.id}`, async () => {
      try {
        const saved = await stickerApi.update(server.id, sticker.id, next);
        setStickers((current) => (current ?? []).map((entry) => (entry.id === sticker.id ? { ...entry, ...saved } : entry)).sort(byName));
        setNames(({ [sticker.id]: _dropped, ...rest }) => rest);
      } catch (error) {
        reportFailure(error, 'stickers.error.renameFailed');
      }
    });
  };

  const remove = () =>
    run('delete', async () => {
      if (!deleting) return;
      try {
        await stickerApi.delete(server.id, deleting.id);
        setStickers((current) => (current ?? []).filter((entry) => entry.id !== deleting.id));
        setDeleting(null);
      } catch (error) {
        reportFailure(error, 'stickers.error.deleteFailed');
      }
    });

  return (
    <div className="ss-section ss-stickers">
      <SectionHeader kicker={t('serverSettings.header.stickersKicker')} title={t('serverSettings.header.stickersTitle')} body={t('serverSettings.header.stickersBody')} />
      <Card
        title={t('stickers.tabTitle')}
        body={t('stickers.uploadHint')}
        chip={<Chip tone={full ? 'danger' : 'muted'}>{t('stickers.quotaHint', { used: count, total: STICKER_QUOTA })}</Chip>}
      >
        {manage ? (
          <div className="ss-actions">
            <input
              ref={fileInput}
              type="file"
              hidden
              accept={STICKER_TYPES.join(',')}
              data-testid="sticker-file"
              onChange={(event) => {
                const file = event.target.files?.[0];
                event.target.value = '';
                if (file) void upload(file);
              }}
            />
            <Button variant="primary" disabled={full || stickers === null} busy={busy('upload')} busyLabel={t('stickers.uploading')} onClick={() => fileInput.current?.click()}>
              {t('stickers.upload')}
            </Button>
          </div>
        ) : null}
        {stickers === null ? (
          <p className={loadFailed ? 'ss-error' : 'ss-muted'} role={loadFailed ? 'alert' : 'status'}>
            {loadFailed ? t('stickers.error.loadFailed') : t('common.loading')}
          </p>
        ) : stickers.length === 0 ? (
          <p className="ss-muted">{t('stickers.empty')}</p>
        ) : (
          <div className="ss-grid">
            {stickers.map((sticker) => {
              const image = sticker.imageUrl ?? sticker.url ?? null;
              return (
                <div key={sticker.id} className="ss-media-card" data-sticker-id={sticker.id}>
                  {image ? <img src={image} alt={sticker.name} /> : null}
                  {manage ? (
                    <input
                      className="ui-field__input"
                      aria-label={sticker.name}
                      value={names[sticker.id] ?? sticker.name}
                      maxLength={MEDIA_NAME_MAX}
                      disabled={busy(`rename-${sticker.id}`)}
                      onChange={(event) => setNames((current) => ({ ...current, [sticker.id]: event.target.value }))}
                      onBlur={() => rename(sticker)}
                    />
                  ) : (
                    <strong>{sticker.name}</strong>
                  )}
                  {manage ? (
                    <Button size="s" variant="danger" onClick={() => setDeleting(sticker)}>
                      {t('stickers.delete')}
                    </Button>
                  ) : null}
                </div>
              );
            })}
          </div>
        )}
      </Card>
      <ConfirmDialog
        open={deleting !== null}
        title={t('stickers.delete')}
        description={deleting ? t('stickers.deleteConfirm', { name: deleting.name }) : undefined}
        confirmLabel={t('stickers.delete')}
        busyLabel={t('common.deleting')}
        danger
        busy={busy('delete')}
        onConfirm={() => void remove()}
        onCancel={() => setDeleting(null)}
      />
    </div>
  );
}
