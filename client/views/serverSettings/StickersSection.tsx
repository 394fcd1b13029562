// Stickers: the server's stickers with a quota of 30; uploading names a sticker after its file,
// a name is saved when its field loses focus, and stickers can be deleted.
import { stickerApi } from '../../api';
import type { Sticker } from '../../api/types';
import { useTranslation } from '../../i18n';
import {
  MediaDeleteButton,
  MediaLibraryCard,
  MediaNameField,
  useMediaLibrary,
  type MediaLibraryOptions,
} from './mediaLibrary';
import { canManageServerMedia, STICKER_QUOTA } from './rules';
import { SectionHeader, type SectionContext } from './shared';

const STICKER_TYPES = ['image/png', 'image/webp', 'image/gif'];

const STICKER_TEXTS = {
  titleKey: 'stickers.tabTitle',
  uploadHintKey: 'stickers.uploadHint',
  quotaHintKey: 'stickers.quotaHint',
  uploadKey: 'stickers.upload',
  uploadingKey: 'stickers.uploading',
  uploadedKey: 'stickers.uploaded',
  emptyKey: 'stickers.empty',
  deleteKey: 'stickers.delete',
  deleteConfirmKey: 'stickers.deleteConfirm',
  loadFailedKey: 'stickers.error.loadFailed',
  nameInvalidKey: 'stickers.error.nameInvalid',
  uploadFailedKey: 'stickers.error.uploadFailed',
  renameFailedKey: 'stickers.error.renameFailed',
  deleteFailedKey: 'stickers.error.deleteFailed',
};

export function StickersSection({ context }: { context: SectionContext }) {
  const { t } = useTranslation();
  const { server, userId } = context;
  const manage = canManageServerMedia(server, userId);
  const options: MediaLibraryOptions<Sticker, object> = {
    serverId: server.id,
    api: stickerApi,
    quota: STICKER_QUOTA,
    types: STICKER_TYPES,
    texts: STICKER_TEXTS,
    inspect: async () => ({}),
    create: (serverId, { objectKey, name }) => stickerApi.create(serverId, { objectKey, name }),
  };
  const library = useMediaLibrary(options);

  return (
    <div className="ss-section ss-stickers">
      <SectionHeader
        kicker={t('serverSettings.header.stickersKicker')}
        title={t('serverSettings.header.stickersTitle')}
        body={t('serverSettings.header.stickersBody')}
      />
      <MediaLibraryCard
        library={library}
        options={options}
        manage={manage}
        fileTestId="sticker-file"
        renderItems={(stickers) => (
          <div className="ss-grid">
            {stickers.map((sticker) => {
              const image = sticker.imageUrl ?? sticker.url ?? null;
              return (
                <div key={sticker.id} className="ss-media-card" data-sticker-id={sticker.id}>
                  {image ? <img src={image} alt={sticker.name} /> : null}
                  <MediaNameField library={library} item={sticker} manage={manage} />
                  <MediaDeleteButton library={library} item={sticker} manage={manage} label={t('stickers.delete')} />
                </div>
              );
            })}
          </div>
        )}
      />
    </div>
  );
}
