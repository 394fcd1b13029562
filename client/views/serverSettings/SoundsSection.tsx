// Sound clips: the server's soundboard library with a quota of 24 clips of at most 5 seconds;
// uploading names a clip after its file, names are saved when their field loses focus, clips can
// be previewed locally and deleted.
import { useEffect, useRef, useState } from 'react';
import { soundApi } from '../../api';
import type { Sound } from '../../api/types';
import { compareText, formatNumber, useTranslation } from '../../i18n';
import { toast } from '../../stores/toastStore';
import { uploadWithSession } from '../../transfers';
import { Button, ConfirmDialog, IconButton } from '../ui';
import { readClipDuration } from './clipDuration';
import { canManageServerMedia, MEDIA_NAME_MAX, mediaNameFromFile, SOUND_MAX_MS, SOUND_QUOTA } from './rules';
import { Card, Chip, reportFailure, SectionHeader, useBusy, type SectionContext } from './shared';

const SOUND_TYPES = ['audio/mpeg', 'audio/ogg', 'audio/wav', 'audio/webm'];

const byName = (a: Sound, b: Sound) => compareText(a.name, b.name);

export function SoundsSection({ context }: { context: SectionContext }) {
  const { t, locale } = useTranslation();
  const { server } = context;
  const manage = canManageServerMedia(server);
  const [sounds, setSounds] = useState<Sound[] | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [names, setNames] = useState<Record<string, string>>({});
  const [deleting, setDeleting] = useState<Sound | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const { run, busy } = useBusy();

  useEffect(() => {
    let live = true;
    soundApi.list(server.id).then(
      (list) => live && setSounds((Array.isArray(list) ? list : []).slice().sort(byName)),
      (error) => {
        if (!live) return;
        setLoadFailed(true);
        reportFailure(error, 'soundboard.error.loadFailed');
      },
    );
    return () => {
      live = false;
    };
  }, [server.id]);

  const count = sounds?.length ?? 0;
  const full = count >= SOUND_QUOTA;

  const upload = (file: File) =>
    run('upload', async () => {
      if ((sounds?.length ?? 0) >= SOUND_QUOTA) return;
      const name = mediaNameFromFile(file.name);
      if (!name) {
        toast.error(t('sounds.error.nameInvalid'));
        return;
      }
      if (!SOUND_TYPES.includes(file.type)) {
        toast.error(t('sounds.error.uploadFailed'));
        return;
      }
      const durationMs = await readClipDuration(file);
      if (durationMs !== null && durationMs > SOUND_MAX_MS) {
        toast.error(t('sounds.error.tooLong'));
        return;
      }
      try {
        const { objectKey } = await uploadWithSession(
          () => soundApi.createUploadSession(server.id, { fileName: file.name, contentType: file.type, size: file.size }),
          file,
        );
        // A length the engine could not read goes to the service as null.
        const created = await soundApi.create(server.id, { objectKey, name, durationMs: durationMs as number });
        setSounds((current) => [...(current ?? []).filter((entry) => entry.id !== created.id), created].sort(byName));
        toast.success(t('sounds.uploaded'));
      } catch (error) {
        reportFailure(error, 'sounds.error.uploadFailed');
      }
    });

  const rename = (sound: Sound) => {
    const typed = names[sound.id];
    if (typed === undefined) return;
    const next = typed.trim();
    if (next === '' || next === sound.name) {
      setNames(({ [sound.id]: _dropped, ...rest }) => rest);
      return;
    }
    void run(`rename-${sound.id}`, async () => {
      try {
        const saved = await soundApi.update(server.id, sound.id, next);
        setSounds((current) => (current ?? []).map((entry) => (entry.id === sound.id ? { ...entry, ...saved } : entry)).sort(byName));
        setNames(({ [sound.id]: _dropped, ...rest }) => rest);
      } catch (error) {
        reportFailure(error, 'sounds.error.renameFailed');
      }
    });
  };

  const remove = () =>
    run('delete', async () => {
      if (!deleting) return;
      try {
        await soundApi.delete(server.id, deleting.id);
        setSounds((current) => (current ?? []).filter((entry) => entry.id !== deleting.id));
        setDeleting(null);
      } catch (error) {
        reportFailure(error, 'sounds.error.deleteFailed');
      }
    });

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
      <SectionHeader kicker={t('serverSettings.header.soundsKicker')} title={t('serverSettings.header.soundsTitle')} body={t('serverSettings.header.soundsBody')} />
      <Card
        title={t('sounds.tabTitle')}
        body={t('sounds.uploadHint')}
        chip={<Chip tone={full ? 'danger' : 'muted'}>{t('sounds.quotaHint', { used: count, total: SOUND_QUOTA })}</Chip>}
      >
        {manage ? (
          <div className="ss-actions">
            <input
              ref={fileInput}
              type="file"
              hidden
              accept={SOUND_TYPES.join(',')}
              data-testid="sound-file"
              onChange={(event) => {
                const file = event.target.files?.[0];
                event.target.value = '';
                if (file) void upload(file);
              }}
            />
            <Button variant="primary" disabled={full || sounds === null} busy={busy('upload')} busyLabel={t('sounds.uploading')} onClick={() => fileInput.current?.click()}>
              {t('sounds.upload')}
            </Button>
          </div>
        ) : null}
        {sounds === null ? (
          <p className={loadFailed ? 'ss-error' : 'ss-muted'} role={loadFailed ? 'alert' : 'status'}>
            {loadFailed ? t('soundboard.error.loadFailed') : t('common.loading')}
          </p>
        ) : sounds.length === 0 ? (
          <p className="ss-muted">{t('sounds.empty')}</p>
        ) : (
          <ul className="ss-list">
            {sounds.map((sound) => (
              <li key={sound.id} className="ss-row" data-sound-id={sound.id}>
                <IconButton label={t('sounds.preview', { name: sound.name })} onClick={() => preview(sound)}>
                  <span aria-hidden="true">▶</span>
                </IconButton>
                <div className="ss-row__main">
                  {manage ? (
                    <input
                      className="ui-field__input"
                      aria-label={sound.name}
                      value={names[sound.id] ?? sound.name}
                      maxLength={MEDIA_NAME_MAX}
                      disabled={busy(`rename-${sound.id}`)}
                      onChange={(event) => setNames((current) => ({ ...current, [sound.id]: event.target.value }))}
                      onBlur={() => rename(sound)}
                    />
                  ) : (
                    <strong className="ss-row__title">{sound.name}</strong>
                  )}
                </div>
                {typeof sound.durationMs === 'number' ? (
                  <span className="ss-row__meta">{formatNumber(sound.durationMs / 1000, { minimumFractionDigits: 1, maximumFractionDigits: 1 }, locale)} s</span>
                ) : null}
                {manage ? (
                  <Button size="s" variant="danger" onClick={() => setDeleting(sound)}>
                    {t('sounds.delete')}
                  </Button>
                ) : null}
              </li>
            ))}
          </ul>
        )}
      </Card>
      <ConfirmDialog
        open={deleting !== null}
        title={t('sounds.delete')}
        description={deleting ? t('sounds.deleteConfirm', { name: deleting.name }) : undefined}
        confirmLabel={t('sounds.delete')}
        busyLabel={t('common.deleting')}
        danger
        busy={busy('delete')}
        onConfirm={() => void remove()}
        onCancel={() => setDeleting(null)}
      />
    </div>
  );
}
