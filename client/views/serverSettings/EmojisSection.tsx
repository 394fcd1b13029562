// Emojis: upload a custom emoji, rename and delete the server's own, and list the ones shared from
// other servers as read-only cards.
import { useEffect, useRef, useState } from 'react';
import { serverApi } from '../../api';
import type { CustomEmoji } from '../../api/types';
import { useTranslation } from '../../i18n';
import { toast } from '../../stores/toastStore';
import { uploadWithSession } from '../../transfers';
import { Button, ConfirmDialog, TextField } from '../ui';
import { EMOJI_NAME_MAX } from './rules';
import { Card, Chip, reportFailure, SectionHeader, textField, useBusy, type SectionContext } from './shared';

const EMOJI_TYPES = ['image/png', 'image/gif', 'image/webp'];

type Emoji = CustomEmoji & { isExternal?: boolean; sourceServerName?: string | null };

export function EmojisSection({ context }: { context: SectionContext }) {
  const { t } = useTranslation();
  const { server } = context;
  const [name, setName] = useState('');
  const [file, setFile] = useState<File | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const [emojis, setEmojis] = useState<Emoji[] | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [names, setNames] = useState<Record<string, string>>({});
  const [deleting, setDeleting] = useState<Emoji | null>(null);
  const { run, busy } = useBusy();

  const load = async () => {
    try {
      const list = await serverApi.getEmojis(server.id);
      setEmojis(Array.isArray(list) ? list : []);
      setLoadFailed(false);
    } catch (error) {
      setLoadFailed(true);
      reportFailure(error, 'serverSettings.emojisLoadFailed');
    }
  };
  useEffect(() => {
    void load();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [server.id]);

  const clear = () => {
    setName('');
    setFile(null);
    if (fileInput.current) fileInput.current.value = '';
  };

  const create = () =>
    run('create', async () => {
      if (!file) {
        toast.error(t('serverSettings.emojis.fileRequired'));
        return;
      }
      if (name.trim() === '') {
        toast.error(t('serverSettings.emojis.nameRequired'));
        return;
      }
      if (!EMOJI_TYPES.includes(file.type)) {
        toast.error(t('serverSettings.emojiCreateFailed'));
        return;
      }
      try {
        const { objectKey } = await uploadWithSession(
          () =>
            serverApi.createEmojiUploadSession(server.id, {
              fileName: file.name,
              contentType: file.type,
              size: file.size,
            }),
          file,
        );
        await serverApi.createEmoji(server.id, {
          name: name.trim(),
          objectKey,
          fileName: file.name,
          contentType: file.type,
        });
        toast.success(t('serverSettings.emojis.createSuccess'));
        clear();
        await Promise.all([load(), context.refresh()]);
      } catch (error) {
        reportFailure(error, 'serverSettings.emojiCreateFailed');
      }
    });

  const rename = (emoji: Emoji) =>
    run(`save-${emoji.id}`, async () => {
      const next = (names[emoji.id] ?? emoji.name).trim();
      if (next === '') {
        toast.error(t('serverSettings.emojis.nameEmpty'));
        return;
      }
      try {
        const saved = await serverApi.updateEmoji(server.id, emoji.id, next);
        setEmojis((current) =>
          (current ?? []).map((entry) => (entry.id === emoji.id ? { ...entry, ...saved } : entry)),
        );
        setNames(({ [emoji.id]: _dropped, ...rest }) => rest);
        toast.success(t('serverSettings.emojis.updateSuccess'));
      } catch (error) {
        reportFailure(error, 'serverSettings.emojiUpdateFailed');
      }
    });

  const remove = () =>
    run('delete', async () => {
      if (!deleting) return;
      try {
        await serverApi.deleteEmoji(server.id, deleting.id);
        setEmojis((current) => (current ?? []).filter((entry) => entry.id !== deleting.id));
        setDeleting(null);
        toast.success(t('serverSettings.emojis.deleteSuccess'));
      } catch (error) {
        reportFailure(error, 'serverSettings.emojiDeleteFailed');
      }
    });

  const local = (emojis ?? []).filter((emoji) => !emoji.isExternal);
  const external = (emojis ?? []).filter((emoji) => emoji.isExternal);
  const imageOf = (emoji: Emoji) => emoji.imageUrl ?? emoji.url ?? null;

  return (
    <div className="ss-section ss-emojis">
      <SectionHeader
        kicker={t('serverSettings.header.emojisKicker')}
        title={t('serverSettings.header.emojisTitle')}
        body={t('serverSettings.header.emojisBody')}
      />
      <Card
        title={t('serverSettings.emojis.createTitle')}
        body={t('serverSettings.emojis.createBody')}
        chip={<Chip tone="accent">{t('serverSettings.emojis.createChip')}</Chip>}
      >
        <div className="ss-form">
          <TextField
            label={t('serverSettings.emojis.nameLabel')}
            placeholder={t('serverSettings.emojis.namePlaceholder')}
            value={name}
            maxLength={EMOJI_NAME_MAX}
            onChange={(event) => setName(event.target.value)}
          />
          <div className="ui-field">
            <span className="ui-field__label">{t('serverSettings.emojis.fileLabel')}</span>
            <div className="ss-actions">
              <input
                ref={fileInput}
                type="file"
                hidden
                accept={EMOJI_TYPES.join(',')}
                data-testid="emoji-file"
                onChange={(event) => setFile(event.target.files?.[0] ?? null)}
              />
              <Button size="s" onClick={() => fileInput.current?.click()}>
                {file ? t('serverSettings.emojis.changeFile') : t('serverSettings.emojis.selectFile')}
              </Button>
              <span className="ss-muted">{file ? file.name : t('serverSettings.emojis.noFile')}</span>
            </div>
          </div>
          <div className="ss-actions">
            <Button
              variant="primary"
              busy={busy('create')}
              busyLabel={t('serverSettings.emojis.createBusy')}
              onClick={() => void create()}
            >
              {t('serverSettings.emojis.create')}
            </Button>
            <Button variant="ghost" disabled={busy('create')} onClick={clear}>
              {t('serverSettings.emojis.clear')}
            </Button>
          </div>
        </div>
      </Card>

      <Card
        title={t('serverSettings.emojis.catalogTitle')}
        body={t('serverSettings.emojis.catalogBody')}
        chip={<Chip>{local.length}</Chip>}
      >
        {emojis === null ? (
          <p className={loadFailed ? 'ss-error' : 'ss-muted'} role={loadFailed ? 'alert' : 'status'}>
            {loadFailed ? t('serverSettings.emojisLoadFailed') : t('serverSettings.emojis.loading')}
          </p>
        ) : local.length === 0 ? (
          <p className="ss-muted">{t('serverSettings.emojis.empty')}</p>
        ) : (
          <div className="ss-grid">
            {local.map((emoji) => (
              <div key={emoji.id} className="ss-media-card" data-emoji-id={emoji.id}>
                {imageOf(emoji) ? <img src={imageOf(emoji)!} alt={`:${emoji.name}:`} /> : null}
                <strong>:{emoji.name}:</strong>
                <Chip>
                  {emoji.isAnimated ? t('serverSettings.emojis.animated') : t('serverSettings.emojis.static')}
                </Chip>
                <TextField
                  label={t('serverSettings.emojis.editName')}
                  value={names[emoji.id] ?? emoji.name}
                  maxLength={EMOJI_NAME_MAX}
                  onChange={(event) => setNames((current) => ({ ...current, [emoji.id]: event.target.value }))}
                />
                <div className="ss-actions">
                  <Button
                    size="s"
                    busy={busy(`save-${emoji.id}`)}
                    busyLabel={t('serverSettings.emojis.saveBusy')}
                    onClick={() => void rename(emoji)}
                  >
                    {t('serverSettings.emojis.save')}
                  </Button>
                  <Button size="s" variant="danger" onClick={() => setDeleting(emoji)}>
                    {t('serverSettings.emojis.delete')}
                  </Button>
                </div>
              </div>
            ))}
          </div>
        )}
      </Card>

      {external.length > 0 ? (
        <Card title={t('serverSettings.emojis.externalTitle')} body={t('serverSettings.emojis.externalBody')}>
          <div className="ss-grid">
            {external.map((emoji) => (
              <div key={emoji.id} className="ss-media-card is-external" data-emoji-id={emoji.id}>
                {imageOf(emoji) ? <img src={imageOf(emoji)!} alt={`:${emoji.name}:`} /> : null}
                <strong>:{emoji.name}:</strong>
                <span className="ss-muted">{textField(emoji, 'sourceServerName') ?? ''}</span>
                <Chip>{t('serverSettings.emojis.externalChip')}</Chip>
              </div>
            ))}
          </div>
        </Card>
      ) : null}

      <ConfirmDialog
        open={deleting !== null}
        title={t('serverSettings.emojis.delete')}
        description={deleting ? t('serverSettings.emojis.deleteConfirm', { name: deleting.name }) : undefined}
        confirmLabel={t('serverSettings.emojis.delete')}
        busyLabel={t('serverSettings.emojis.deleteBusy')}
        danger
        busy={busy('delete')}
        onConfirm={() => void remove()}
        onCancel={() => setDeleting(null)}
      />
    </div>
  );
}
