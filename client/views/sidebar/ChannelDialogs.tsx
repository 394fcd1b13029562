// Create, settings and delete dialogs for channels and categories. Each dialog runs one request at
// a time, stays open after a failure (with the error toast) and closes after success.
import { useId, useState } from 'react';
import { serverApi } from '../../api/servers';
import type { CategoryRecord, ChannelRecord, ChannelType } from '../../api/types';
import { useTranslation, type TranslationParams } from '../../i18n';
import { describeApiError } from '../../session/describeApiError';
import { error as errorToast } from '../../stores/toastStore';
import { Button } from '../ui/Button';
import { Dialog } from '../ui/Dialog';
import { TextField } from '../ui/TextField';

export const TOPIC_MAX_LENGTH = 120;
export const SLOWMODE_CHOICES = [0, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 21600] as const;
const CHANNEL_TYPES: { value: ChannelType; key: string }[] = [
  { value: 'text', key: 'channelSidebar.modal.typeText' },
  { value: 'voice', key: 'channelSidebar.modal.typeVoice' },
  { value: 'announcement', key: 'channelSidebar.modal.typeAnnouncement' },
  { value: 'forum', key: 'channelSidebar.modal.typeForum' },
  { value: 'stage', key: 'channelSidebar.modal.typeStage' },
];

/** The label of a slow-mode choice. */
export function slowmodeLabel(seconds: number, t: (key: string, params?: TranslationParams) => string): string {
  if (seconds <= 0) return t('channelSidebar.modal.slowmodeOff');
  if (seconds < 60) return t('channelSidebar.modal.slowmodeSeconds', { count: seconds });
  if (seconds < 3600) return t('channelSidebar.modal.slowmodeMinutes', { count: Math.round(seconds / 60) });
  return t('channelSidebar.modal.slowmodeHours', { count: Math.round(seconds / 3600) });
}

// ---- create --------------------------------------------------------------------------------

export interface CreateRequest {
  kind: 'channel' | 'category';
  /** The category the new channel goes into; null for the top level. */
  category: CategoryRecord | null;
}

export interface CreateDialogProps {
  request: CreateRequest;
  /** Creates the item and places it; rejects when the service refuses (the dialog then stays). */
  onCreate: (values: { name: string; type: ChannelType; topic: string }) => Promise<void>;
  onClose: () => void;
}

export function CreateDialog({ request, onCreate, onClose }: CreateDialogProps) {
  const { t, locale } = useTranslation();
  const [name, setName] = useState('');
  const [type, setType] = useState<ChannelType>('text');
  const [topic, setTopic] = useState('');
  const [busy, setBusy] = useState(false);
  const isChannel = request.kind === 'channel';
  const blank = name.trim() === '';

  const submit = async () => {
    if (blank || busy) return;
    setBusy(true);
    try {
      await onCreate({ name: name.trim(), type, topic: topic.trim() });
      onClose();
    } catch {
      setBusy(false);
    }
  };

  const body = !isChannel
    ? t('channelSidebar.modal.createCategoryBody')
    : request.category
      ? t('channelSidebar.modal.createChannelInCategoryBody', { name: request.category.name })
      : t('channelSidebar.modal.createChannelBody');

  return (
    <Dialog
      open
      onClose={onClose}
      locked={busy}
      className="sidebar-dialog sidebar-create-dialog"
      kicker={t(isChannel ? 'channelSidebar.modal.channelKicker' : 'channelSidebar.modal.categoryKicker')}
      title={t(isChannel ? 'channelSidebar.modal.createChannelTitle' : 'channelSidebar.modal.createCategoryTitle')}
      description={body}
      footer={
        <>
          <Button variant="ghost" onClick={onClose} disabled={busy}>
            {t('common.cancel')}
          </Button>
          <Button variant="primary" onClick={() => void submit()} busy={busy} busyLabel={t('common.processing')} disabled={blank} data-action="create">
            {t(isChannel ? 'channelSidebar.modal.createChannelTitle' : 'channelSidebar.modal.createCategoryTitle')}
          </Button>
        </>
      }
    >
      <form
        lang={locale}
        className="sidebar-form"
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <TextField
          label={t('channelSidebar.modal.nameLabel')}
          value={name}
          maxLength={100}
          placeholder={t(isChannel ? 'channelSidebar.modal.channelNamePlaceholder' : 'channelSidebar.modal.categoryNamePlaceholder')}
          onChange={(event) => setName(event.target.value)}
          autoFocus
          disabled={busy}
          name="name"
        />
        {isChannel ? (
          <>
            <label className="sidebar-form__select">
              <span className="ui-field__label">{t('channelSidebar.modal.typeLabel')}</span>
              <select value={type} onChange={(event) => setType(event.target.value as ChannelType)} disabled={busy} name="type">
                {CHANNEL_TYPES.map((option) => (
                  <option key={option.value} value={option.value}>
                    {t(option.key)}
                  </option>
                ))}
              </select>
            </label>
            <TextField
              label={t('channelSidebar.modal.topicLabel')}
              value={topic}
              maxLength={TOPIC_MAX_LENGTH}
              showCounter
              counterValue={topic.trim().length}
              placeholder={t('channelSidebar.modal.topicPlaceholder')}
              onChange={(event) => setTopic(event.target.value)}
              disabled={busy}
              name="topic"
            />
          </>
        ) : null}
        <button type="submit" hidden />
      </form>
    </Dialog>
  );
}

// ---- settings ------------------------------------------------------------------------------

export type EntityTarget = { kind: 'channel'; channel: ChannelRecord } | { kind: 'category'; category: CategoryRecord };

export interface SettingsDialogProps {
  serverId: string;
  target: EntityTarget;
  onSaved: () => void;
  onClose: () => void;
}

export function SettingsDialog({ serverId, target, onSaved, onClose }: SettingsDialogProps) {
  const { t, locale } = useTranslation();
  const isChannel = target.kind === 'channel';
  const [name, setName] = useState(isChannel ? target.channel.name : target.category.name);
  const [topic, setTopic] = useState(isChannel ? (target.channel.topic ?? '') : '');
  const [slowmode, setSlowmode] = useState(isChannel ? target.channel.slowmodeSeconds ?? 0 : 0);
  const [busy, setBusy] = useState(false);
  const slowmodeId = useId();
  const blank = name.trim() === '';
  const slowmodeChoices: number[] = [...SLOWMODE_CHOICES];
  if (!slowmodeChoices.includes(slowmode)) slowmodeChoices.push(slowmode);

  const save = async () => {
    if (blank || busy) return;
    setBusy(true);
    try {
      if (target.kind === 'channel') {
        await serverApi.updateChannel(serverId, target.channel.id, {
          name,
          topic,
          slowmodeSeconds: target.channel.type === 'text' ? slowmode : undefined,
        });
      } else {
        await serverApi.updateCategory(serverId, target.category.id, name.trim());
      }
      onSaved();
      onClose();
    } catch (failure) {
      errorToast(describeApiError(failure, isChannel ? 'channelSidebar.updateChannelFailed' : 'channelSidebar.updateCategoryFailed'));
      setBusy(false);
    }
  };

  return (
    <Dialog
      open
      onClose={onClose}
      locked={busy}
      className="sidebar-dialog sidebar-settings-dialog"
      kicker={t(isChannel ? 'channelSidebar.modal.channelKicker' : 'channelSidebar.modal.categoryKicker')}
      title={t('common.settings')}
      description={t(isChannel ? 'channelSidebar.modal.editBodyChannel' : 'channelSidebar.modal.editBodyCategory')}
      footer={
        <>
          <Button variant="ghost" onClick={onClose} disabled={busy}>
            {t('common.cancel')}
          </Button>
          <Button variant="primary" onClick={() => void save()} busy={busy} busyLabel={t('common.processing')} disabled={blank} data-action="save">
            {t('common.save')}
          </Button>
        </>
      }
    >
      <form
        lang={locale}
        className="sidebar-form"
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <TextField label={t('channelSidebar.modal.nameLabel')} value={name} maxLength={100} onChange={(event) => setName(event.target.value)} autoFocus disabled={busy} name="name" />
        {target.kind === 'channel' ? (
          <TextField
            label={t('channelSidebar.modal.topicLabel')}
            value={topic}
            maxLength={TOPIC_MAX_LENGTH}
            showCounter
            counterValue={topic.trim().length}
            placeholder={t('channelSidebar.modal.topicPlaceholder')}
            onChange={(event) => setTopic(event.target.value)}
            disabled={busy}
            name="topic"
          />
        ) : null}
        {target.kind === 'channel' && target.channel.type === 'text' ? (
          <div className="sidebar-form__select">
            <label className="ui-field__label" htmlFor={slowmodeId}>
              {t('channelSidebar.modal.slowmodeLabel')}
            </label>
            <select id={slowmodeId} value={slowmode} onChange={(event) => setSlowmode(Number(event.target.value))} disabled={busy} name="slowmode" aria-describedby={`${slowmodeId}-hint`}>
              {slowmodeChoices.map((seconds) => (
                <option key={seconds} value={seconds}>
                  {slowmodeLabel(seconds, t)}
                </option>
              ))}
            </select>
            <span id={`${slowmodeId}-hint`} className="ui-field__hint">
              {t('channelSidebar.modal.slowmodeHint')}
            </span>
          </div>
        ) : null}
        <button type="submit" hidden />
      </form>
    </Dialog>
  );
}

// ---- delete --------------------------------------------------------------------------------

export interface DeleteDialogProps {
  serverId: string;
  target: EntityTarget;
  onDeleted: () => void;
  onClose: () => void;
}

export function DeleteDialog({ serverId, target, onDeleted, onClose }: DeleteDialogProps) {
  const { t } = useTranslation();
  const [busy, setBusy] = useState(false);
  const isChannel = target.kind === 'channel';
  const name = isChannel ? target.channel.name : target.category.name;

  const confirm = async () => {
    if (busy) return;
    setBusy(true);
    try {
      if (target.kind === 'channel') await serverApi.deleteChannel(serverId, target.channel.id);
      else await serverApi.deleteCategory(serverId, target.category.id);
      onDeleted();
      onClose();
    } catch (failure) {
      errorToast(describeApiError(failure, isChannel ? 'channelSidebar.deleteChannelFailed' : 'channelSidebar.deleteCategoryFailed'));
      setBusy(false);
    }
  };

  return (
    <Dialog
      open
      onClose={onClose}
      locked={busy}
      role="alertdialog"
      size="s"
      className="sidebar-dialog sidebar-delete-dialog"
      kicker={t(isChannel ? 'channelSidebar.modal.channelKicker' : 'channelSidebar.modal.categoryKicker')}
      title={t('channelSidebar.modal.deleteTitle', { name })}
      description={t(isChannel ? 'channelSidebar.modal.deleteBodyChannel' : 'channelSidebar.modal.deleteBodyCategory')}
      footer={
        <>
          <Button variant="ghost" onClick={onClose} disabled={busy}>
            {t('common.cancel')}
          </Button>
          <Button variant="danger" onClick={() => void confirm()} busy={busy} busyLabel={t('common.processing')} data-action="delete">
            {t('common.delete')}
          </Button>
        </>
      }
    >
      <p className="sidebar-dialog__warning">{t('channelSidebar.modal.noUndo')}</p>
    </Dialog>
  );
}
