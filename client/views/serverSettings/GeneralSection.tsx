// General: the server's avatar and banner, its name and vanity code, and a summary.
import { useEffect, useRef, useState, type ChangeEvent } from 'react';
import { serverApi } from '../../api';
import type { ServerRecord, UploadSession, UploadSessionRequest } from '../../api/types';
import { formatDate, formatNumber, useTranslation } from '../../i18n';
import { hasServerPermission, isServerOwner } from '../../permissions';
import { toast } from '../../stores/toastStore';
import { uploadWithSession } from '../../transfers';
import { Button, TextField } from '../ui';
import { cleanVanityCode, SERVER_NAME_MAX, serverInitials, VANITY_MAX } from './rules';
import { Card, Chip, reportFailure, SectionHeader, useBusy, type SectionContext } from './shared';

const IMAGE_TYPES = ['image/png', 'image/jpeg', 'image/webp'];

type ImageKind = 'icon' | 'background';

const IMAGE_TEXTS: Record<ImageKind, { updated: string; removed: string; uploadFailed: string; removeFailed: string }> =
  {
    icon: {
      updated: 'serverSettings.general.iconUpdated',
      removed: 'serverSettings.general.iconRemoved',
      uploadFailed: 'serverSettings.avatarUploadFailed',
      removeFailed: 'serverSettings.avatarRemoveFailed',
    },
    background: {
      updated: 'serverSettings.general.backgroundUpdated',
      removed: 'serverSettings.general.backgroundRemoved',
      uploadFailed: 'serverSettings.bannerUploadFailed',
      removeFailed: 'serverSettings.bannerRemoveFailed',
    },
  };

export function GeneralSection({ context }: { context: SectionContext }) {
  const { t, locale } = useTranslation();
  const { server, userId } = context;
  const canEdit = hasServerPermission(server, 'ManageServerSettings', userId);
  const owner = isServerOwner(server, userId);
  const [name, setName] = useState(server.name);
  const [vanity, setVanity] = useState(server.vanityCode ?? '');
  const { run, busy } = useBusy();
  const iconInput = useRef<HTMLInputElement>(null);
  const bannerInput = useRef<HTMLInputElement>(null);

  const stored = (answer: ServerRecord) => {
    context.onServerUpdated(answer);
  };

  const upload = (kind: ImageKind) => async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    const texts = IMAGE_TEXTS[kind];
    await run(kind, async () => {
      if (!IMAGE_TYPES.includes(file.type)) {
        toast.error(t(texts.uploadFailed));
        return;
      }
      const request: UploadSessionRequest = { fileName: file.name, contentType: file.type, size: file.size };
      try {
        const session = (): Promise<UploadSession> =>
          kind === 'icon'
            ? serverApi.createIconUploadSession(server.id, request)
            : serverApi.createBackgroundUploadSession(server.id, request);
        const { objectKey } = await uploadWithSession(session, file);
        const answer =
          kind === 'icon'
            ? await serverApi.finalizeIconUpload(server.id, objectKey)
            : await serverApi.finalizeBackgroundUpload(server.id, objectKey);
        stored(answer);
        void context.refresh();
        toast.success(t(texts.updated));
      } catch (error) {
        reportFailure(error, texts.uploadFailed);
      }
    });
  };

  const remove = (kind: ImageKind) =>
    run(`remove-${kind}`, async () => {
      const texts = IMAGE_TEXTS[kind];
      try {
        const answer =
          kind === 'icon' ? await serverApi.deleteIcon(server.id) : await serverApi.deleteBackground(server.id);
        stored(answer);
        void context.refresh();
        toast.success(t(texts.removed));
      } catch (error) {
        reportFailure(error, texts.removeFailed);
      }
    });

  const vanityValue = vanity.trim().toLowerCase();
  const vanityChanged = vanityValue !== (server.vanityCode ?? '');
  const saveVanity = () =>
    run('vanity', async () => {
      try {
        const answer = await serverApi.setVanityCode(server.id, vanityValue === '' ? null : vanityValue);
        stored(answer);
        setVanity(answer.vanityCode ?? '');
        toast.success(t('serverSettings.general.vanitySaveSuccess'));
      } catch (error) {
        reportFailure(error, 'serverSettings.general.vanitySaveFailed');
      }
    });

  const nameValid = name.trim() !== '';
  const { setUnsaved } = context;
  const unsaved = name.trim() !== server.name || vanity.trim() !== (server.vanityCode ?? '');
  useEffect(() => setUnsaved(unsaved), [unsaved, setUnsaved]);
  const save = () =>
    run('save', async () => {
      try {
        const answer = await serverApi.update(server.id, name);
        stored(answer);
        toast.success(t('serverSettings.general.updateSuccess'));
        void context.refresh();
        context.onClose();
      } catch (error) {
        reportFailure(error, 'serverSettings.updateFailed');
      }
    });

  const createdAt = (server as ServerRecord & { createdAt?: string }).createdAt;
  const rich = Boolean(server.iconUrl || server.backgroundUrl);

  return (
    <div className="ss-section ss-general">
      <SectionHeader
        kicker={t('serverSettings.general.headerKicker')}
        title={t('serverSettings.general.title')}
        body={t('serverSettings.general.body')}
      />

      <Card title={t('serverSettings.general.appearanceTitle')} body={t('serverSettings.general.appearanceBody')}>
        <div
          className={`ss-general__banner${server.backgroundUrl ? ' has-image' : ''}`}
          style={
            server.backgroundUrl
              ? {
                  backgroundImage: `linear-gradient(180deg, rgba(6, 8, 12, 0.1), rgba(6, 8, 12, 0.72)), url("${encodeURI(server.backgroundUrl)}")`,
                }
              : undefined
          }
        >
          <span className="ss-general__banner-kicker">{t('serverSettings.general.bannerKicker')}</span>
          <div className="ss-general__identity">
            <span className="ss-general__avatar">
              {server.iconUrl ? (
                <img src={server.iconUrl} alt="" />
              ) : (
                <span aria-hidden="true">{serverInitials(server.name)}</span>
              )}
            </span>
            <div>
              <strong className="ss-general__banner-name">{server.name}</strong>
              <span className="ss-general__banner-body">{t('serverSettings.general.bannerBody')}</span>
            </div>
          </div>
        </div>
        <div className="ss-actions">
          <input
            ref={iconInput}
            type="file"
            accept={IMAGE_TYPES.join(',')}
            hidden
            onChange={upload('icon')}
            data-testid="icon-file"
          />
          <input
            ref={bannerInput}
            type="file"
            accept={IMAGE_TYPES.join(',')}
            hidden
            onChange={upload('background')}
            data-testid="banner-file"
          />
          <Button
            disabled={!canEdit}
            busy={busy('icon')}
            busyLabel={t('serverSettings.general.iconUploading')}
            onClick={() => iconInput.current?.click()}
          >
            {server.iconUrl ? t('serverSettings.general.iconChange') : t('serverSettings.general.iconAdd')}
          </Button>
          <Button
            disabled={!canEdit}
            busy={busy('background')}
            busyLabel={t('serverSettings.general.backgroundUploading')}
            onClick={() => bannerInput.current?.click()}
          >
            {server.backgroundUrl
              ? t('serverSettings.general.backgroundChange')
              : t('serverSettings.general.backgroundAdd')}
          </Button>
          <Button
            variant="ghost"
            disabled={!canEdit || !server.iconUrl}
            busy={busy('remove-icon')}
            onClick={() => void remove('icon')}
          >
            {t('serverSettings.general.removeIcon')}
          </Button>
          <Button
            variant="ghost"
            disabled={!canEdit || !server.backgroundUrl}
            busy={busy('remove-background')}
            onClick={() => void remove('background')}
          >
            {t('serverSettings.general.removeBackground')}
          </Button>
        </div>
      </Card>

      <Card
        title={t('serverSettings.general.identityTitle')}
        body={t('serverSettings.general.identityBody')}
        chip={
          <Chip tone="accent">
            {owner ? t('serverSettings.general.ownerChip') : t('serverSettings.general.adminChip')}
          </Chip>
        }
      >
        <div className="ss-form">
          <TextField
            label={t('serverSettings.general.nameLabel')}
            value={name}
            maxLength={SERVER_NAME_MAX}
            showCounter
            disabled={!canEdit}
            onChange={(event) => setName(event.target.value)}
          />
          <div className="ss-inline">
            <TextField
              className="ss-inline__grow"
              label={t('serverSettings.general.vanityLabel')}
              value={vanity}
              maxLength={VANITY_MAX}
              placeholder="cool-corvane"
              hint={t('serverSettings.general.vanityHint')}
              disabled={!canEdit}
              onChange={(event) => setVanity(cleanVanityCode(event.target.value))}
            />
            <Button
              disabled={!canEdit || !vanityChanged}
              busy={busy('vanity')}
              busyLabel={t('serverSettings.general.vanitySaving')}
              onClick={() => void saveVanity()}
            >
              {t('serverSettings.general.vanitySave')}
            </Button>
          </div>
        </div>
      </Card>

      <Card title={t('serverSettings.general.summaryTitle')} body={t('serverSettings.general.summaryBody')}>
        <dl className="ss-summary">
          <div>
            <dt>{t('serverSettings.general.memberLabel')}</dt>
            <dd>{formatNumber(server.memberCount, undefined, locale)}</dd>
          </div>
          <div>
            <dt>{t('serverSettings.general.ownershipLabel')}</dt>
            <dd>{owner ? t('serverSettings.general.ownershipSelf') : t('serverSettings.general.ownershipOther')}</dd>
          </div>
          <div>
            <dt>{t('serverSettings.general.createdAtLabel')}</dt>
            <dd>
              {createdAt ? formatDate(createdAt, { day: 'numeric', month: 'long', year: 'numeric' }, locale) : '—'}
            </dd>
          </div>
          <div>
            <dt>{t('serverSettings.general.appearanceLabel')}</dt>
            <dd>{rich ? t('serverSettings.general.appearanceRich') : t('serverSettings.general.appearanceDefault')}</dd>
          </div>
        </dl>
      </Card>

      <div className="ss-footer">
        <Button
          variant="primary"
          disabled={!canEdit || !nameValid}
          busy={busy('save')}
          busyLabel={t('serverSettings.general.saveBusy')}
          onClick={() => void save()}
        >
          {t('serverSettings.general.save')}
        </Button>
      </div>
    </div>
  );
}
