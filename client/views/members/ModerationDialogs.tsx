// The moderation dialogs of the member menu: timeout, ban, kick and nickname. Each sends one
// request; while it runs every button is disabled and the dialog cannot be dismissed. A failure
// keeps the dialog open with the service's explanation as a toast.
import { useRef, useState, type FormEvent, type ReactNode } from 'react';
import type { MemberRecord } from '../../api/types';
import { serverApi } from '../../api';
import { useTranslation } from '../../i18n';
import { getMemberLabel } from '../../permissions';
import { describeApiError } from '../../session/describeApiError';
import { toast } from '../../stores/toastStore';
import { ConfirmDialog, Dialog, DialogActions, RadioButton, TextAreaField, TextField } from '../ui';
import { defaultCustomEnd, TIMEOUT_PRESETS, timeoutRequest, type TimeoutPreset } from './memberMenu';

export type ModerationDialogKind = 'timeout' | 'ban' | 'kick' | 'nickname';

export interface ModerationDialogProps {
  serverId: string;
  member: MemberRecord;
  onClose: () => void;
  /** Reports whether a request is running, so the owner leaves a busy dialog alone. */
  onBusyChange?: (busy: boolean) => void;
  /** Reloads the server after a change (or a refusal), so the view matches the service. */
  reload: () => Promise<void> | void;
  /** Runs before the success toast of a timeout, with the end time it stores. */
  onTimeoutApplied?: (untilUtc: string) => void;
}

function useBusy(onBusyChange?: (busy: boolean) => void) {
  const [busy, setBusyState] = useState(false);
  const running = useRef(false);
  const run = async (task: () => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setBusyState(true);
    onBusyChange?.(true);
    try {
      await task();
    } finally {
      running.current = false;
      setBusyState(false);
      onBusyChange?.(false);
    }
  };
  return { busy, run };
}

/**
 * Sends one moderation request. A refusal shows the service's reason and reloads the server (what
 * was refused may have changed meanwhile); a success is announced, closes the dialog and reloads.
 */
async function sendModeration(
  { onClose, reload }: Pick<ModerationDialogProps, 'onClose' | 'reload'>,
  request: () => Promise<unknown>,
  failureKey: string,
  announce: () => void,
): Promise<void> {
  try {
    await request();
  } catch (failure) {
    toast.error(describeApiError(failure, failureKey));
    await reload();
    return;
  }
  announce();
  onClose();
  await reload();
}

/** The optional reason a moderator gives, kept with the action. */
function ReasonField({
  label,
  placeholder,
  value,
  disabled,
  onChange,
}: {
  label: string;
  placeholder: string;
  value: string;
  disabled: boolean;
  onChange: (value: string) => void;
}) {
  return (
    <TextAreaField
      label={label}
      inputClassName="moderation-dialog__reason"
      rows={3}
      maxLength={500}
      value={value}
      disabled={disabled}
      placeholder={placeholder}
      onChange={(event) => onChange(event.target.value)}
    />
  );
}

function MemberLine({ member }: { member: MemberRecord }) {
  return (
    <p className="moderation-dialog__member">
      <strong>{getMemberLabel(member)}</strong> <span>@{member.username}</span>
    </p>
  );
}

export function TimeoutDialog({
  serverId,
  member,
  onClose,
  onBusyChange,
  reload,
  onTimeoutApplied,
}: ModerationDialogProps) {
  const { t } = useTranslation();
  const { busy, run } = useBusy(onBusyChange);
  const [preset, setPreset] = useState<TimeoutPreset>('60');
  const [customEnd, setCustomEnd] = useState(() => defaultCustomEnd());
  const [reason, setReason] = useState('');

  const choose = (value: TimeoutPreset) => {
    // A custom time already entered is kept; an empty one starts again an hour from now.
    if (value === 'custom' && customEnd.trim() === '') setCustomEnd(defaultCustomEnd());
    setPreset(value);
  };

  const apply = () =>
    run(async () => {
      const request = timeoutRequest(preset, customEnd);
      if (!request) {
        toast.error(t('moderation.dialog.timeoutInvalid'));
        return;
      }
      await sendModeration(
        { onClose, reload },
        () => serverApi.applyMemberTimeout(serverId, member.userId, { ...request, reason }),
        'moderation.timeoutApplyFailed',
        () => {
          onTimeoutApplied?.(request.untilUtc ?? new Date(Date.now() + request.durationMinutes * 60_000).toISOString());
          toast.success(t('moderation.toast.timeoutApplied', { name: getMemberLabel(member) }));
        },
      );
    });

  return (
    <Dialog
      open
      onClose={onClose}
      locked={busy}
      kicker={t('moderation.dialog.kicker')}
      title={t('moderation.dialog.timeoutTitle')}
      description={t('moderation.dialog.timeoutBody')}
      className="moderation-dialog moderation-dialog--timeout"
      footer={
        <DialogActions
          onCancel={onClose}
          onConfirm={() => void apply()}
          confirmLabel={t('moderation.menu.timeoutApply')}
          busyLabel={t('moderation.dialog.timeoutBusy')}
          busy={busy}
          danger
        />
      }
    >
      <MemberLine member={member} />
      <div className="moderation-dialog__presets" role="radiogroup" aria-label={t('moderation.dialog.timeoutTitle')}>
        {TIMEOUT_PRESETS.map((entry) => (
          <RadioButton
            key={entry.value}
            checked={preset === entry.value}
            selectedClass="is-selected"
            className="chip moderation-dialog__preset"
            disabled={busy}
            onClick={() => choose(entry.value)}
          >
            {t(entry.labelKey)}
          </RadioButton>
        ))}
      </div>
      {preset === 'custom' ? (
        <TextField
          type="datetime-local"
          label={t('moderation.dialog.timeoutCustomEnd')}
          value={customEnd}
          disabled={busy}
          onChange={(event) => setCustomEnd(event.target.value)}
        />
      ) : null}
      <ReasonField
        label={t('moderation.dialog.reason')}
        placeholder={t('moderation.dialog.timeoutReasonPlaceholder')}
        value={reason}
        disabled={busy}
        onChange={setReason}
      />
    </Dialog>
  );
}

/** The texts of the ban and kick confirmations. */
const REMOVAL_TEXTS = {
  ban: {
    titleKey: 'moderation.dialog.banTitle',
    bodyKey: 'moderation.dialog.banBody',
    confirmKey: 'moderation.menu.ban',
    busyKey: 'moderation.dialog.banBusy',
  },
  kick: {
    titleKey: 'moderation.dialog.kickTitle',
    bodyKey: 'moderation.dialog.kickBody',
    confirmKey: 'moderation.menu.kick',
    busyKey: 'moderation.dialog.kickBusy',
  },
} as const;

/** A confirmation that removes the member from the server (ban or kick). */
function RemovalDialog({
  kind,
  member,
  busy,
  onConfirm,
  onClose,
  children,
}: {
  kind: keyof typeof REMOVAL_TEXTS;
  member: MemberRecord;
  busy: boolean;
  onConfirm: () => void;
  onClose: () => void;
  children?: ReactNode;
}) {
  const { t } = useTranslation();
  const texts = REMOVAL_TEXTS[kind];
  return (
    <ConfirmDialog
      open
      danger
      busy={busy}
      kicker={t('moderation.dialog.kicker')}
      title={t(texts.titleKey)}
      description={t(texts.bodyKey)}
      confirmLabel={t(texts.confirmKey)}
      busyLabel={t(texts.busyKey)}
      onConfirm={onConfirm}
      onCancel={onClose}
      className={`moderation-dialog moderation-dialog--${kind}`}
    >
      <MemberLine member={member} />
      {children}
    </ConfirmDialog>
  );
}

export function BanDialog({ serverId, member, onClose, onBusyChange, reload }: ModerationDialogProps) {
  const { t } = useTranslation();
  const { busy, run } = useBusy(onBusyChange);
  const [reason, setReason] = useState('');
  const confirm = () =>
    run(() =>
      sendModeration(
        { onClose, reload },
        () => serverApi.applyMemberBan(serverId, member.userId, reason),
        'moderation.banApplyFailed',
        () => toast.success(t('moderation.toast.banApplied', { name: getMemberLabel(member) })),
      ),
    );
  return (
    <RemovalDialog kind="ban" member={member} busy={busy} onConfirm={() => void confirm()} onClose={onClose}>
      <ReasonField
        label={t('moderation.dialog.banReason')}
        placeholder={t('moderation.dialog.banReasonPlaceholder')}
        value={reason}
        disabled={busy}
        onChange={setReason}
      />
    </RemovalDialog>
  );
}

export function KickDialog({ serverId, member, onClose, onBusyChange, reload }: ModerationDialogProps) {
  const { t } = useTranslation();
  const { busy, run } = useBusy(onBusyChange);
  const confirm = () =>
    run(() =>
      sendModeration(
        { onClose, reload },
        () => serverApi.kickMember(serverId, member.userId),
        'moderation.memberKickFailed',
        () => toast.success(t('moderation.toast.kickSuccess', { name: getMemberLabel(member) })),
      ),
    );
  return <RemovalDialog kind="kick" member={member} busy={busy} onConfirm={() => void confirm()} onClose={onClose} />;
}

export const NICKNAME_MAX_LENGTH = 32;

export function NicknameDialog({ serverId, member, onClose, onBusyChange, reload }: ModerationDialogProps) {
  const { t } = useTranslation();
  const { busy, run } = useBusy(onBusyChange);
  const [nickname, setNickname] = useState(member.nickname ?? '');
  const inputRef = useRef<HTMLInputElement>(null);
  const save = (event?: FormEvent) => {
    event?.preventDefault();
    void run(async () => {
      const value = nickname.trim() || null;
      try {
        await serverApi.setMemberNickname(serverId, member.userId, value);
      } catch (failure) {
        toast.error(describeApiError(failure, 'moderation.nicknameUpdateFailed'));
        return;
      }
      toast.success(
        t(value ? 'moderation.toast.nicknameSaved' : 'moderation.toast.nicknameCleared', { name: member.displayName }),
      );
      onClose();
      await reload();
    });
  };
  return (
    <Dialog
      open
      onClose={onClose}
      locked={busy}
      size="s"
      initialFocus={inputRef}
      kicker={t('moderation.dialog.kicker')}
      title={t('moderation.dialog.nicknameTitle')}
      description={t('moderation.dialog.nicknameBody')}
      className="moderation-dialog moderation-dialog--nickname"
      footer={
        <DialogActions
          onCancel={onClose}
          onConfirm={() => save()}
          confirmLabel={t('common.save')}
          busyLabel={t('common.saving')}
          busy={busy}
        />
      }
    >
      <form onSubmit={save}>
        <TextField
          ref={inputRef}
          label={t('moderation.menu.nickname')}
          value={nickname}
          maxLength={NICKNAME_MAX_LENGTH}
          showCounter
          placeholder={member.displayName}
          disabled={busy}
          onChange={(event) => setNickname(event.target.value)}
        />
      </form>
    </Dialog>
  );
}

export function ModerationDialog(props: ModerationDialogProps & { kind: ModerationDialogKind }) {
  switch (props.kind) {
    case 'timeout':
      return <TimeoutDialog {...props} />;
    case 'ban':
      return <BanDialog {...props} />;
    case 'kick':
      return <KickDialog {...props} />;
    case 'nickname':
      return <NicknameDialog {...props} />;
  }
}
