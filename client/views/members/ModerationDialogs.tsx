// The moderation dialogs of the member menu: timeout, ban, kick and nickname. Each sends one
// request; while it runs every button is disabled and the dialog cannot be dismissed. A failure
// keeps the dialog open with the service's explanation as a toast.
import { useId, useRef, useState, type FormEvent } from 'react';
import type { MemberRecord } from '../../api/types';
import { serverApi } from '../../api';
import { useTranslation } from '../../i18n';
import { getMemberLabel } from '../../permissions';
import { describeApiError } from '../../session/describeApiError';
import { toast } from '../../stores/toastStore';
import { Button, ConfirmDialog, Dialog, TextField } from '../ui';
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

function MemberLine({ member }: { member: MemberRecord }) {
  return (
    <p className="moderation-dialog__member">
      <strong>{getMemberLabel(member)}</strong> <span>@{member.username}</span>
    </p>
  );
}

export function TimeoutDialog({ serverId, member, onClose, onBusyChange, reload, onTimeoutApplied }: ModerationDialogProps) {
  const { t } = useTranslation();
  const { busy, run } = useBusy(onBusyChange);
  const [preset, setPreset] = useState<TimeoutPreset>('60');
  const [customEnd, setCustomEnd] = useState(() => defaultCustomEnd());
  const [reason, setReason] = useState('');
  const reasonId = useId();
  const customId = useId();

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
      try {
        await serverApi.applyMemberTimeout(serverId, member.userId, { ...request, reason });
      } catch (failure) {
        toast.error(describeApiError(failure, 'moderation.timeoutApplyFailed'));
        await reload();
        return;
      }
      onTimeoutApplied?.(request.untilUtc ?? new Date(Date.now() + request.durationMinutes * 60_000).toISOString());
      toast.success(t('moderation.toast.timeoutApplied', { name: getMemberLabel(member) }));
      onClose();
      await reload();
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
        <>
          <Button variant="ghost" onClick={onClose} disabled={busy}>
            {t('common.cancel')}
          </Button>
          <Button variant="danger" onClick={() => void apply()} busy={busy} busyLabel={t('moderation.dialog.timeoutBusy')}>
            {t('moderation.menu.timeoutApply')}
          </Button>
        </>
      }
    >
      <MemberLine member={member} />
      <div className="moderation-dialog__presets" role="radiogroup" aria-label={t('moderation.dialog.timeoutTitle')}>
        {TIMEOUT_PRESETS.map((entry) => (
          <button
            key={entry.value}
            type="button"
            role="radio"
            aria-checked={preset === entry.value}
            className={['moderation-dialog__preset', preset === entry.value ? 'is-selected' : ''].filter(Boolean).join(' ')}
            disabled={busy}
            onClick={() => choose(entry.value)}
          >
            {t(entry.labelKey)}
          </button>
        ))}
      </div>
      {preset === 'custom' ? (
        <div className="ui-field">
          <label className="ui-field__label" htmlFor={customId}>
            {t('moderation.dialog.timeoutCustomEnd')}
          </label>
          <input
            id={customId}
            type="datetime-local"
            className="ui-field__input"
            value={customEnd}
            disabled={busy}
            onChange={(event) => setCustomEnd(event.target.value)}
          />
        </div>
      ) : null}
      <div className="ui-field">
        <label className="ui-field__label" htmlFor={reasonId}>
          {t('moderation.dialog.reason')}
        </label>
        <textarea
          id={reasonId}
          className="ui-field__input moderation-dialog__reason"
          rows={3}
          maxLength={500}
          value={reason}
          disabled={busy}
          placeholder={t('moderation.dialog.timeoutReasonPlaceholder')}
          onChange={(event) => setReason(event.target.value)}
        />
      </div>
    </Dialog>
  );
}

export function BanDialog({ serverId, member, onClose, onBusyChange, reload }: ModerationDialogProps) {
  const { t } = useTranslation();
  const { busy, run } = useBusy(onBusyChange);
  const [reason, setReason] = useState('');
  const reasonId = useId();
  const confirm = () =>
    run(async () => {
      try {
        await serverApi.applyMemberBan(serverId, member.userId, reason);
      } catch (failure) {
        toast.error(describeApiError(failure, 'moderation.banApplyFailed'));
        await reload();
        return;
      }
      toast.success(t('moderation.toast.banApplied', { name: getMemberLabel(member) }));
      onClose();
      await reload();
    });
  return (
    <ConfirmDialog
      open
      danger
      busy={busy}
      kicker={t('moderation.dialog.kicker')}
      title={t('moderation.dialog.banTitle')}
      description={t('moderation.dialog.banBody')}
      confirmLabel={t('moderation.menu.ban')}
      busyLabel={t('moderation.dialog.banBusy')}
      onConfirm={() => void confirm()}
      onCancel={onClose}
      className="moderation-dialog moderation-dialog--ban"
    >
      <MemberLine member={member} />
      <div className="ui-field">
        <label className="ui-field__label" htmlFor={reasonId}>
          {t('moderation.dialog.banReason')}
        </label>
        <textarea
          id={reasonId}
          className="ui-field__input moderation-dialog__reason"
          rows={3}
          maxLength={500}
          value={reason}
          disabled={busy}
          placeholder={t('moderation.dialog.banReasonPlaceholder')}
          onChange={(event) => setReason(event.target.value)}
        />
      </div>
    </ConfirmDialog>
  );
}

export function KickDialog({ serverId, member, onClose, onBusyChange, reload }: ModerationDialogProps) {
  const { t } = useTranslation();
  const { busy, run } = useBusy(onBusyChange);
  const confirm = () =>
    run(async () => {
      try {
        await serverApi.kickMember(serverId, member.userId);
      } catch (failure) {
        toast.error(describeApiError(failure, 'moderation.memberKickFailed'));
        await reload();
        return;
      }
      toast.success(t('moderation.toast.kickSuccess', { name: getMemberLabel(member) }));
      onClose();
      await reload();
    });
  return (
    <ConfirmDialog
      open
      danger
      busy={busy}
      kicker={t('moderation.dialog.kicker')}
      title={t('moderation.dialog.kickTitle')}
      description={t('moderation.dialog.kickBody')}
      confirmLabel={t('moderation.menu.kick')}
      busyLabel={t('moderation.dialog.kickBusy')}
      onConfirm={() => void confirm()}
      onCancel={onClose}
      className="moderation-dialog moderation-dialog--kick"
    >
      <MemberLine member={member} />
    </ConfirmDialog>
  );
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
      toast.success(t(value ? 'moderation.toast.nicknameSaved' : 'moderation.toast.nicknameCleared', { name: member.displayName }));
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
        <>
          <Button variant="ghost" onClick={onClose} disabled={busy}>
            {t('common.cancel')}
          </Button>
          <Button variant="primary" onClick={() => save()} busy={busy} busyLabel={t('common.saving')}>
            {t('common.save')}
          </Button>
        </>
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
