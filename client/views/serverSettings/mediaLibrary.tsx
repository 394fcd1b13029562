// A server media library (sound clips, stickers): a list sorted by name with a quota, filled by
// uploading one file at a time (the item is named after its file), each name saved when its field
// loses focus, and items deleted after a confirmation.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import type { UploadSession, UploadSessionRequest } from '../../api/types';
import { compareText, useTranslation } from '../../i18n';
import { toast } from '../../stores/toastStore';
import { uploadWithSession } from '../../transfers';
import { Button, ConfirmDialog } from '../ui';
import { MEDIA_NAME_MAX, mediaNameFromFile } from './rules';
import { Card, Chip, reportFailure, useBusy } from './shared';

export interface MediaItem {
  id: string;
  name: string;
}

/** The dictionary keys of a library's texts. */
export interface MediaLibraryTexts {
  titleKey: string;
  uploadHintKey: string;
  /** Takes `{used}` and `{total}`. */
  quotaHintKey: string;
  uploadKey: string;
  uploadingKey: string;
  uploadedKey: string;
  emptyKey: string;
  deleteKey: string;
  /** Takes `{name}`. */
  deleteConfirmKey: string;
  loadFailedKey: string;
  nameInvalidKey: string;
  uploadFailedKey: string;
  renameFailedKey: string;
  deleteFailedKey: string;
}

export interface MediaLibraryOptions<T extends MediaItem, Extra> {
  serverId: string;
  api: {
    list: (serverId: string) => Promise<T[]>;
    createUploadSession: (serverId: string, file: UploadSessionRequest) => Promise<UploadSession>;
    update: (serverId: string, itemId: string, name: string) => Promise<T>;
    delete: (serverId: string, itemId: string) => Promise<void>;
  };
  /** Creates the item from its uploaded object, with what `inspect` read from the file. */
  create: (serverId: string, item: { objectKey: string; name: string } & Extra) => Promise<T>;
  /** Reads what the item needs from a file of an accepted type before it is uploaded; null refuses
   * the file (having told the user why). */
  inspect: (file: File) => Promise<Extra | null>;
  quota: number;
  /** The accepted content types. */
  types: readonly string[];
  texts: MediaLibraryTexts;
}

const byName = (a: MediaItem, b: MediaItem) => compareText(a.name, b.name);

export function useMediaLibrary<T extends MediaItem, Extra>(options: MediaLibraryOptions<T, Extra>) {
  const { t } = useTranslation();
  const { serverId, api, texts } = options;
  const [items, setItems] = useState<T[] | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [names, setNames] = useState<Record<string, string>>({});
  const [deleting, setDeleting] = useState<T | null>(null);
  const { run, busy } = useBusy();

  useEffect(() => {
    let live = true;
    api.list(serverId).then(
      (list) => live && setItems((Array.isArray(list) ? list : []).slice().sort(byName)),
      (error) => {
        if (!live) return;
        setLoadFailed(true);
        reportFailure(error, texts.loadFailedKey);
      },
    );
    return () => {
      live = false;
    };
    // The library is loaded once per server; the options object is rebuilt on every render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [serverId]);

  const count = items?.length ?? 0;
  const full = count >= options.quota;
  const dropDraft = (id: string) => setNames(({ [id]: _dropped, ...rest }) => rest);

  const upload = (file: File) =>
    run('upload', async () => {
      if ((items?.length ?? 0) >= options.quota) return;
      const name = mediaNameFromFile(file.name);
      if (!name) {
        toast.error(t(texts.nameInvalidKey));
        return;
      }
      if (!options.types.includes(file.type)) {
        toast.error(t(texts.uploadFailedKey));
        return;
      }
      const extra = await options.inspect(file);
      if (extra === null) return;
      try {
        const { objectKey } = await uploadWithSession(
          () => api.createUploadSession(serverId, { fileName: file.name, contentType: file.type, size: file.size }),
          file,
        );
        const created = await options.create(serverId, { ...extra, objectKey, name });
        setItems((current) => [...(current ?? []).filter((entry) => entry.id !== created.id), created].sort(byName));
        toast.success(t(texts.uploadedKey));
      } catch (error) {
        reportFailure(error, texts.uploadFailedKey);
      }
    });

  /** Saves the typed name of an item; an empty or unchanged one goes back to the saved name. */
  const rename = (item: T) => {
    const typed = names[item.id];
    if (typed === undefined) return;
    const next = typed.trim();
    if (next === '' || next === item.name) {
      dropDraft(item.id);
      return;
    }
    void run(`rename-${item.id}`, async () => {
      try {
        const saved = await api.update(serverId, item.id, next);
        setItems((current) =>
          (current ?? []).map((entry) => (entry.id === item.id ? { ...entry, ...saved } : entry)).sort(byName),
        );
        dropDraft(item.id);
      } catch (error) {
        reportFailure(error, texts.renameFailedKey);
      }
    });
  };

  const remove = () =>
    run('delete', async () => {
      if (!deleting) return;
      try {
        await api.delete(serverId, deleting.id);
        setItems((current) => (current ?? []).filter((entry) => entry.id !== deleting.id));
        setDeleting(null);
      } catch (error) {
        reportFailure(error, texts.deleteFailedKey);
      }
    });

  return {
    items,
    loadFailed,
    count,
    full,
    busy,
    upload,
    deleting,
    setDeleting,
    remove,
    /** The name field's text: what the user typed, or the saved name. */
    draftName: (item: T) => names[item.id] ?? item.name,
    editName: (item: T, text: string) => setNames((current) => ({ ...current, [item.id]: text })),
    rename,
  };
}

export type MediaLibrary<T extends MediaItem> = ReturnType<typeof useMediaLibrary<T, never>>;

/**
 * The library's card: the quota chip, the upload button for managers, the loading, failed and empty
 * states, the items as `renderItems` lays them out, and the delete confirmation.
 */
export function MediaLibraryCard<T extends MediaItem>({
  library,
  options,
  manage,
  fileTestId,
  renderItems,
}: {
  library: MediaLibrary<T>;
  options: Pick<MediaLibraryOptions<T, unknown>, 'quota' | 'types' | 'texts'>;
  manage: boolean;
  fileTestId: string;
  renderItems: (items: T[]) => ReactNode;
}) {
  const { t } = useTranslation();
  const { texts } = options;
  const fileInput = useRef<HTMLInputElement>(null);
  const { items, loadFailed, deleting } = library;
  return (
    <>
      <Card
        title={t(texts.titleKey)}
        body={t(texts.uploadHintKey)}
        chip={
          <Chip tone={library.full ? 'danger' : 'muted'}>
            {t(texts.quotaHintKey, { used: library.count, total: options.quota })}
          </Chip>
        }
      >
        {manage ? (
          <div className="ss-actions">
            <input
              ref={fileInput}
              type="file"
              hidden
              accept={options.types.join(',')}
              data-testid={fileTestId}
              onChange={(event) => {
                const file = event.target.files?.[0];
                event.target.value = '';
                if (file) void library.upload(file);
              }}
            />
            <Button
              variant="primary"
              disabled={library.full || items === null}
              busy={library.busy('upload')}
              busyLabel={t(texts.uploadingKey)}
              onClick={() => fileInput.current?.click()}
            >
              {t(texts.uploadKey)}
            </Button>
          </div>
        ) : null}
        {items === null ? (
          <p className={loadFailed ? 'ss-error' : 'ss-muted'} role={loadFailed ? 'alert' : 'status'}>
            {loadFailed ? t(texts.loadFailedKey) : t('common.loading')}
          </p>
        ) : items.length === 0 ? (
          <p className="ss-muted">{t(texts.emptyKey)}</p>
        ) : (
          renderItems(items)
        )}
      </Card>
      <ConfirmDialog
        open={deleting !== null}
        title={t(texts.deleteKey)}
        description={deleting ? t(texts.deleteConfirmKey, { name: deleting.name }) : undefined}
        confirmLabel={t(texts.deleteKey)}
        busyLabel={t('common.deleting')}
        danger
        busy={library.busy('delete')}
        onConfirm={() => void library.remove()}
        onCancel={() => library.setDeleting(null)}
      />
    </>
  );
}

/** An item's name: a field saved on blur for managers, plain text for everyone else. */
export function MediaNameField<T extends MediaItem>({
  library,
  item,
  manage,
  className,
}: {
  library: MediaLibrary<T>;
  item: T;
  manage: boolean;
  className?: string;
}) {
  if (!manage) return <strong className={className}>{item.name}</strong>;
  return (
    <input
      className="ui-field__input"
      aria-label={item.name}
      value={library.draftName(item)}
      maxLength={MEDIA_NAME_MAX}
      disabled={library.busy(`rename-${item.id}`)}
      onChange={(event) => library.editName(item, event.target.value)}
      onBlur={() => library.rename(item)}
    />
  );
}

/** The delete button of an item, for managers. */
export function MediaDeleteButton<T extends MediaItem>({
  library,
  item,
  manage,
  label,
}: {
  library: MediaLibrary<T>;
  item: T;
  manage: boolean;
  label: string;
}) {
  if (!manage) return null;
  return (
    <Button size="s" variant="danger" onClick={() => library.setDeleting(item)}>
      {label}
    </Button>
  );
}
