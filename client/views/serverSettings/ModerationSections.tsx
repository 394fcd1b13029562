// Logs: the members under an active timeout and the moderation log. Bans: every ban of the
// server, active ones first in weight, with lifting.
import { useEffect, useMemo, useState } from 'react';
import { serverApi } from '../../api';
import type { BanRecord, MemberRecord, ModerationLogEntry } from '../../api/types';
import { formatDate, formatDateTime, useTranslation } from '../../i18n';
import { getMemberLabel } from '../../permissions';
import { toast } from '../../stores/toastStore';
import { Button } from '../ui';
import { Card, Chip, reportFailure, SectionHeader, textField, useBusy, type SectionContext } from './shared';

const ACTION_KEYS: Record<string, string> = {
  timeout: 'serverSettings.moderation.action.timeout',
  timeout_cleared: 'serverSettings.moderation.action.timeoutCleared',
  ban: 'serverSettings.moderation.action.ban',
  ban_lifted: 'serverSettings.moderation.action.banLifted',
  kick: 'serverSettings.moderation.action.kick',
  mute: 'serverSettings.moderation.action.mute',
};

const LOG_TIME: Intl.DateTimeFormatOptions = { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' };

/** Members whose timeout has not ended yet, soonest end first. */
export function activeTimeouts(members: readonly MemberRecord[], now: number = Date.now()): MemberRecord[] {
  return members
    .filter((member) => member.timedOutUntil && Date.parse(member.timedOutUntil) > now)
    .sort((a, b) => Date.parse(a.timedOutUntil!) - Date.parse(b.timedOutUntil!));
}

export function ModerationSection({ context }: { context: SectionContext }) {
  const { t, locale } = useTranslation();
  const { server, members } = context;
  const [logs, setLogs] = useState<ModerationLogEntry[] | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const { run, busy } = useBusy();
  const timeouts = useMemo(() => activeTimeouts(members), [members]);

  const loadLogs = async () => {
    try {
      const list = await serverApi.getModerationLogs(server.id);
      setLogs(Array.isArray(list) ? list : []);
      setLoadFailed(false);
    } catch (error) {
      setLoadFailed(true);
      reportFailure(error, 'serverSettings.auditLogLoadFailed');
    }
  };

  useEffect(() => {
    void loadLogs();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [server.id]);

  const clearTimeout = (member: MemberRecord) =>
    run(`clear-${member.userId}`, async () => {
      try {
        await serverApi.clearMemberTimeout(server.id, member.userId);
        toast.success(t('serverSettings.moderation.clearTimeoutSuccess'));
        await Promise.all([context.refresh(), loadLogs()]);
      } catch (error) {
        reportFailure(error, 'moderation.timeoutLiftFailed');
      }
    });

  const nameOf = (entry: ModerationLogEntry, role: 'actor' | 'target') => {
    const named = textField(entry, `${role}DisplayName`, `${role}.displayName`, `${role}Name`, `${role}Username`);
    if (named) return named;
    const id = textField(entry, `${role}Id`, `${role}UserId`);
    const member = id ? members.find((candidate) => candidate.userId === id) : undefined;
    return member ? getMemberLabel(member) : (id ?? '?');
  };

  return (
    <div className="ss-section ss-moderation">
      <SectionHeader
        kicker={t('serverSettings.header.moderationKicker')}
        title={t('serverSettings.header.moderationTitle')}
        body={t('serverSettings.header.moderationBody')}
      />
      <Card
        title={t('serverSettings.moderation.activeTitle')}
        body={t('serverSettings.moderation.activeBody')}
        chip={
          <Chip tone={timeouts.length > 0 ? 'accent' : 'muted'}>
            {t('serverSettings.moderation.activeCount', { count: timeouts.length })}
          </Chip>
        }
      >
        {timeouts.length === 0 ? (
          <p className="ss-muted">{t('serverSettings.moderation.activeEmpty')}</p>
        ) : (
          <ul className="ui-list ss-list">
            {timeouts.map((member) => (
              <li key={member.userId} className="ss-row" data-user-id={member.userId}>
                <div className="ss-row__main">
                  <strong className="ss-row__title">{member.displayName}</strong>
                  <span className="ss-row__meta">
                    @{member.username} ·{' '}
                    {t('serverSettings.moderation.expiresAt', {
                      value: formatDateTime(member.timedOutUntil!, undefined, locale),
                    })}
                  </span>
                </div>
                <Button
                  size="s"
                  busy={busy(`clear-${member.userId}`)}
                  busyLabel={t('serverSettings.moderation.clearing')}
                  onClick={() => void clearTimeout(member)}
                >
                  {t('serverSettings.moderation.clearTimeout')}
                </Button>
              </li>
            ))}
          </ul>
        )}
      </Card>
      <Card title={t('serverSettings.moderation.logsTitle')} body={t('serverSettings.moderation.logsBody')}>
        {logs === null ? (
          <p className={loadFailed ? 'ss-error' : 'ss-muted'} role={loadFailed ? 'alert' : 'status'}>
            {loadFailed ? t('serverSettings.auditLogLoadFailed') : t('serverSettings.moderation.logsLoading')}
          </p>
        ) : logs.length === 0 ? (
          <p className="ss-muted">{t('serverSettings.moderation.logsEmpty')}</p>
        ) : (
          <ul className="ui-list ss-list">
            {logs.map((entry) => {
              const action = textField(entry, 'actionType', 'action') ?? '';
              const createdAt = textField(entry, 'createdAt');
              const reason = textField(entry, 'reason');
              return (
                <li key={entry.id} className="ss-row" data-log-id={entry.id}>
                  <div className="ss-row__main">
                    <strong className="ss-row__title">{ACTION_KEYS[action] ? t(ACTION_KEYS[action]) : action}</strong>
                    <span className="ss-row__meta">
                      {nameOf(entry, 'actor')} -&gt; {nameOf(entry, 'target')}
                      {createdAt ? ` · ${formatDate(createdAt, LOG_TIME, locale)}` : ''}
                    </span>
                    {reason ? <span className="ss-row__meta">{reason}</span> : null}
                  </div>
                </li>
              );
            })}
          </ul>
        )}
      </Card>
    </div>
  );
}

type Ban = BanRecord & { username?: string; createdAt?: string };

export function BansSection({ context }: { context: SectionContext }) {
  const { t, locale } = useTranslation();
  const { server } = context;
  const [bans, setBans] = useState<Ban[] | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const { run, busy } = useBusy();

  useEffect(() => {
    let live = true;
    serverApi.getBans(server.id).then(
      (list) => {
        if (live) setBans(Array.isArray(list) ? (list as Ban[]) : []);
      },
      (error) => {
        if (!live) return;
        setLoadFailed(true);
        reportFailure(error, 'serverSettings.bansLoadFailed');
      },
    );
    return () => {
      live = false;
    };
  }, [server.id]);

  const lift = (ban: Ban) =>
    run(`lift-${ban.id}`, async () => {
      try {
        await serverApi.clearMemberBan(server.id, ban.userId);
        const liftedAt = new Date().toISOString();
        setBans((current) =>
          (current ?? []).map((entry) => (entry.id === ban.id ? { ...entry, isActive: false, liftedAt } : entry)),
        );
        toast.success(t('serverSettings.bans.liftSuccess', { name: ban.displayName }));
        void context.refresh();
      } catch (error) {
        reportFailure(error, 'serverSettings.banLiftFailed');
      }
    });

  const active = (bans ?? []).filter((ban) => ban.isActive).length;

  return (
    <div className="ss-section ss-bans">
      <SectionHeader
        kicker={t('serverSettings.header.bansKicker')}
        title={t('serverSettings.header.bansTitle')}
        body={t('serverSettings.header.bansBody')}
      />
      <Card
        title={t('serverSettings.bans.title')}
        body={t('serverSettings.bans.body')}
        chip={
          <Chip tone={active > 0 ? 'danger' : 'muted'}>{t('serverSettings.bans.activeCount', { count: active })}</Chip>
        }
      >
        {bans === null ? (
          <p className={loadFailed ? 'ss-error' : 'ss-muted'} role={loadFailed ? 'alert' : 'status'}>
            {loadFailed ? t('serverSettings.bansLoadFailed') : t('serverSettings.bans.loading')}
          </p>
        ) : bans.length === 0 ? (
          <p className="ss-muted">{t('serverSettings.bans.empty')}</p>
        ) : (
          <ul className="ui-list ss-list">
            {bans.map((ban) => {
              const by = textField(
                ban,
                'createdByDisplayName',
                'createdBy.displayName',
                'createdBy',
                'bannedBy.displayName',
              );
              const details = [
                by ? t('serverSettings.bans.createdBy', { name: by }) : null,
                `${t('serverSettings.bans.status')}: ${ban.isActive ? t('serverSettings.bans.statusActive') : t('serverSettings.bans.statusLifted')}`,
                ban.createdAt
                  ? t('serverSettings.bans.createdAt', { value: formatDateTime(ban.createdAt, undefined, locale) })
                  : null,
                !ban.isActive && ban.liftedAt
                  ? t('serverSettings.bans.liftedAt', { value: formatDateTime(ban.liftedAt, undefined, locale) })
                  : null,
              ].filter(Boolean);
              return (
                <li key={ban.id} className={`ss-row${ban.isActive ? '' : ' is-dimmed'}`} data-ban-id={ban.id}>
                  <div className="ss-row__main">
                    <strong className="ss-row__title">{ban.displayName}</strong>
                    <span className="ss-row__meta">{ban.username ? `@${ban.username}` : ''}</span>
                    <span className="ss-row__meta">{details.join(' · ')}</span>
                    {ban.reason ? (
                      <span className="ss-row__meta">{t('serverSettings.bans.reason', { value: ban.reason })}</span>
                    ) : null}
                  </div>
                  {ban.isActive ? (
                    <Button
                      size="s"
                      busy={busy(`lift-${ban.id}`)}
                      busyLabel={t('serverSettings.bans.lifting')}
                      onClick={() => void lift(ban)}
                    >
                      {t('serverSettings.bans.lift')}
                    </Button>
                  ) : (
                    <Chip>{t('serverSettings.bans.archive')}</Chip>
                  )}
                </li>
              );
            })}
          </ul>
        )}
      </Card>
    </div>
  );
}
