// Sound clips: the server's soundboard library with a quota of 24 clips of at most 5 seconds;
// uploading names a clip after its file, names are saved when their field loses focus, clips can
// be previewed locally and deleted.
import { soundApi } from '../../api';
import type { Sound } from '../../api/types';
import { formatNumber, useTranslation } from '../../i18n';
import { toast } from '../../stores/toastStore';
import { IconButton } from '../ui';
import { readClipDuration } from './clipDuration';
import {
  MediaDeleteButton,
  MediaLibraryCard,
  MediaNameField,
  useMediaLibrary,
  type MediaLibraryOptions,
} from './mediaLibrary';
import { canManageServerMedia, SOUND_MAX_MS, SOUND_QUOTA } from './rules';
import { SectionHeader, type SectionContext } from './shared';

const SOUND_TYPES = ['audio/mpeg', 'audio/ogg', 'audio/wav', 'audio/webm'];

const SOUND_TEXTS = {
  titleKey: 'sounds.tabTitle',
  uploadHintKey: 'sounds.uploadHint',
  quotaHintKey: 'sounds.quotaHint',
  uploadKey: 'sounds.upload',
  uploadingKey: 'sounds.uploading',
  uploadedKey: 'sounds.uploaded',
  emptyKey: 'sounds.empty',
  deleteKey: 'sounds.delete',
  deleteConfirmKey: 'sounds.deleteConfirm',
  loadFailedKey: 'soundboard.error.loadFailed',
  nameInvalidKey: 'sounds.error.nameInvalid',
  uploadFailedKey: 'sounds.error.uploadFailed',
  renameFailedKey: 'sounds.error.renameFailed',
  deleteFailedKey: 'sounds.error.deleteFailed',
};

export function SoundsSection({ context }: { context: SectionContext }) {
  const { t, locale } = useTranslation();
  const { server, userId } = context;
  const manage = canManageServerMedia(server, userId);
  const options: MediaLibraryOptions<Sound, { durationMs: number }> = {
    serverId: server.id,
    api: soundApi,
    quota: SOUND_QUOTA,
    types: SOUND_TYPES,
    texts: SOUND_TEXTS,
    inspect: async (file) => {
      const durationMs = await readClipDuration(file);
      if (durationMs !== null && durationMs > SOUND_MAX_MS) {
        toast.error(t('sounds.error.tooLong'));
        return null;
      }
      // A length the engine could not read goes to the service as null.
      return { durationMs: durationMs as number };
    },
    create: (serverId, sound) => soundApi.create(serverId, sound),
  };
  const library = useMediaLibrary(options);

  const preview = (sound: Sound) => {
    try {
      const audio = new Audio(sound.url);
      void audio.play().catch(() => toast.error(t('soundboard.error.playFailed')));
    } catch {
      toast.error(t('soundboard.error.playFailed'));
    }
  };

  return (
    <div className="ss-section ss-sounds">
      <SectionHeader
        kicker={t('serverSettings.header.soundsKicker')}
        title={t('serverSettings.header.soundsTitle')}
        body={t('serverSettings.header.soundsBody')}
      />
      <MediaLibraryCard
        library={library}
        options={options}
        manage={manage}
        fileTestId="sound-file"
        renderItems={(sounds) => (
          <ul className="ui-list ss-list">
            {sounds.map((sound) => (
              <li key={sound.id} className="ss-row" data-sound-id={sound.id}>
                <IconButton label={t('sounds.preview', { name: sound.name })} onClick={() => preview(sound)}>
                  <span aria-hidden="true">▶</span>
                </IconButton>
                <div className="ss-row__main">
                  <MediaNameField library={library} item={sound} manage={manage} className="ss-row__title" />
                </div>
                {typeof sound.durationMs === 'number' ? (
                  <span className="ss-row__meta">
                    {formatNumber(
                      sound.durationMs / 1000,
                      { minimumFractionDigits: 1, maximumFractionDigits: 1 },
                      locale,
                    )}{' '}
                    s
                  </span>
                ) : null}
                <MediaDeleteButton library={library} item={sound} manage={manage} label={t('sounds.delete')} />
              </li>
            ))}
          </ul>
        )}
      />
    </div>
  );
}
