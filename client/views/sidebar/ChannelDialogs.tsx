// Create, settings and delete dialogs for channels and categories. Each dialog runs one request at
// a time, stays open after a failure (with the error toast) and closes after success.
import { useId, useState, type ReactNode } from 'react';
import { serverApi } from '../../api/servers';
import type { CategoryRecord, ChannelRecord, ChannelType } from '../../api/types';
import { useTranslation, type TranslationParams } from '../../i18n';
import { describeApiError } from '../../session/describeApiError';
import { error as errorToast } from '../../stores/toastStore';
import { Dialog } from '../ui/Dialog';
import { DialogActions } from '../ui/DialogActions';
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

/**
 * The frame of the create and settings dialogs: the kicker of the item's kind, Cancel and one
 * action in the footer, and a form that Enter submits.
 */
function ChannelFormDialog({
  isChannel,
  className,
  title,
  description,
  actionLabel,
  action,
  busy,
  blank,
  onSubmit,
  onClose,
  children,
}: {
  isChannel: boolean;
  className: string;
  title: string;
  description: string;
  actionLabel: string;
  action: string;
  busy: boolean;
  /** No name yet: the action stays disabled. */
  blank: boolean;
  onSubmit: () => void;
  onClose: () => void;
  children: ReactNode;
}) {
  const { t, locale } = useTranslation();
  return (
    <Dialog
      open
      onClose={onClose}
      locked={busy}
      className={`sidebar-dialog ${className}`}
      kicker={t(isChannel ? 'channelSidebar.modal.channelKicker' : 'channelSidebar.modal.categoryKicker')}
      title={title}
      description={description}
      footer={
        <DialogActions
          onCancel={onClose}
          onConfirm={onSubmit}
          confirmLabel={actionLabel}
          busy={busy}
          confirmDisabled={blank}
          action={action}
        />
      }
    >
      <form
        lang={locale}
        className="sidebar-form"
        onSubmit={(event) => {
          event.preventDefault();
          onSubmit();
        }}
      >
        {children}
        <button type="submit" hidden />
      </form>
    </Dialog>
  );
}

function TopicField({ value, busy, onChange }: { value: string; busy: boolean; onChange: (value: string) => void }) {
  const { t } = useTranslation();
  return (
    <TextField
      label={t('channelSidebar.modal.topicLabel')}
      value={value}
      maxLength={TOPIC_MAX_LENGTH}
      showCounter
      counterValue={value.trim().length}
      placeholder={t('channelSidebar.modal.topicPlaceholder')}
      onChange={(event) => onChange(event.target.value)}
      disabled={busy}
      name="topic"
    />
  );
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
  const { t } = useTranslation();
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

  const createLabel = t(
    isChannel ? 'channelSidebar.modal.createChannelTitle' : 'channelSidebar.modal.createCategoryTitle',
  );

  return (
    <ChannelFormDialog
      isChannel={isChannel}
      className="sidebar-create-dialog"
      title={createLabel}
      description={body}
      actionLabel={createLabel}
      action="create"
      busy={busy}
      blank={blank}
      onSubmit={() => void submit()}
      onClose={onClose}
    >
      <TextField
        label={t('channelSidebar.modal.nameLabel')}
        value={name}
        maxLength={100}
        placeholder={t(
          isChannel ? 'channelSidebar.modal.channelNamePlaceholder' : 'channelSidebar.modal.categoryNamePlaceholder',
        )}
        onChange={(event) => setName(event.target.value)}
        autoFocus
        disabled={busy}
        name="name"
      />
      {isChannel ? (
        <>
          <label className="sidebar-form__select">
            <span className="ui-field__label">{t('channelSidebar.modal.typeLabel')}</span>
            <select
              value={type}
              onChange={(event) => setType(event.target.value as ChannelType)}
              disabled={busy}
              name="type"
            >
              {CHANNEL_TYPES.map((option) => (
                <option key={option.value} value={option.value}>
                  {t(option.key)}
                </option>
              ))}
            </select>
          </label>
          <TopicField value={topic} busy={busy} onChange={setTopic} />
        </>
      ) : null}
    </ChannelFormDialog>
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
  const { t } = useTranslation();
  const isChannel = target.kind === 'channel';
  const [name, setName] = useState(isChannel ? target.channel.name : target.category.name);
  const [topic, setTopic] = useState(isChannel ? (target.channel.topic ?? '') : '');
  const [slowmode, setSlowmode] = useState(isChannel ? (target.channel.slowmodeSeconds ?? 0) : 0);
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
      errorToast(
        describeApiError(
          failure,
          isChannel ? 'channelSidebar.updateChannelFailed' : 'channelSidebar.updateCategoryFailed',
        ),
      );
      setBusy(false);
    }
  };

  return (
    <ChannelFormDialog
      isChannel={isChannel}
      className="sidebar-settings-dialog"
      title={t('common.settings')}
      description={t(isChannel ? 'channelSidebar.modal.editBodyChannel' : 'channelSidebar.modal.editBodyCategory')}
      actionLabel={t('common.save')}
      action="save"
      busy={busy}
      blank={blank}
      onSubmit={() => void save()}
      onClose={onClose}
    >
      <TextField
        label={t('channelSidebar.modal.nameLabel')}
        value={name}
        maxLength={100}
        onChange={(event) => setName(event.target.value)}
        autoFocus
        disabled={busy}
        name="name"
      />
      {target.kind === 'channel' ? <TopicField value={topic} busy={busy} onChange={setTopic} /> : null}
      {target.kind === 'channel' && target.channel.type === 'text' ? (
        <div className="sidebar-form__select">
          <label className="ui-field__label" htmlFor={slowmodeId}>
            {t('channelSidebar.modal.slowmodeLabel')}
          </label>
          <select
            id={slowmodeId}
            value={slowmode}
            onChange={(event) => setSlowmode(Number(event.target.value))}
            disabled={busy}
            name="slowmode"
            aria-describedby={`${slowmodeId}-hint`}
          >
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
    </ChannelFormDialog>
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
      errorToast(
        describeApiError(
          failure,
          isChannel ? 'channelSidebar.deleteChannelFailed' : 'channelSidebar.deleteCategoryFailed',
        ),
      );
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
        <DialogActions
          onCancel={onClose}
          onConfirm={() => void confirm()}
          confirmLabel={t('common.delete')}
          busy={busy}
          danger
          action="delete"
        />
      }
    >
      <p className="sidebar-dialog__warning">{t('channelSidebar.modal.noUndo')}</p>
    </Dialog>
  );
}
