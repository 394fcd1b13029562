// The security tab: the account's signed-in devices, revoking one of them or all the others.
// The list is loaded each time the tab opens.
import { useCallback, useEffect, useRef, useState } from 'react';
import { authApi } from '../../api';
import type { DeviceSession } from '../../api/types';
import { formatDateTime, useTranslation } from '../../i18n';
import { describeApiError } from '../../session/describeApiError';
import { toast } from '../../stores/toastStore';
import { Button } from '../ui';
import { TabHeader } from './parts';

type SessionList =
  { state: 'loading' } | { state: 'failed'; message: string } | { state: 'loaded'; sessions: DeviceSession[] };

/** The row's detail line: address, last seen time and whether it is this device. */
function sessionDetails(
  session: DeviceSession,
  t: (key: string, params?: Record<string, string | number>) => string,
): string {
  let line = session.ipAddress || '—';
  if (session.lastSeenAt) {
    const seen = formatDateTime(session.lastSeenAt);
    if (seen !== '' && seen !== session.lastSeenAt) line += ` · ${t('settings.security.lastSeen', { date: seen })}`;
  }
  if (session.isCurrent) line += ` · ${t('settings.security.thisDevice')}`;
  return line;
}

export function SecurityTab() {
  const { t } = useTranslation();
  const [list, setList] = useState<SessionList>({ state: 'loading' });
  const [revokingId, setRevokingId] = useState<string | null>(null);
  const [revokingOthers, setRevokingOthers] = useState(false);
  const mounted = useRef(true);

  const load = useCallback(async () => {
    try {
      const answer = await authApi.getSessions();
      if (mounted.current) setList({ state: 'loaded', sessions: Array.isArray(answer) ? answer : [] });
    } catch (failure) {
      if (mounted.current)
        setList({ state: 'failed', message: describeApiError(failure, 'settings.security.loadFailed') });
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    void load();
    return () => {
      mounted.current = false;
    };
  }, [load]);

  const revoke = async (session: DeviceSession) => {
    if (revokingId !== null) return;
    setRevokingId(session.id);
    try {
      await authApi.revokeSession(session.id);
      toast.success(t('settings.security.revokeSuccess'));
      await load();
    } catch (failure) {
      toast.error(describeApiError(failure, 'settings.security.revokeFailed'));
    } finally {
      if (mounted.current) setRevokingId(null);
    }
  };

  const revokeOthers = async () => {
    if (revokingOthers) return;
    setRevokingOthers(true);
    try {
      await authApi.revokeOtherSessions();
      toast.success(t('settings.security.revokeOthersSuccess'));
      await load();
    } catch (failure) {
      toast.error(describeApiError(failure, 'settings.security.revokeFailed'));
    } finally {
      if (mounted.current) setRevokingOthers(false);
    }
  };

  const canRevokeOthers = list.state === 'loaded' && list.sessions.length > 1;

  return (
    <div className="settings-tab">
      <TabHeader
        kicker={t('settings.security.kicker')}
        title={t('settings.security.title')}
        subtitle={t('settings.security.subtitle')}
      />
      <section className="ui-card settings-section" aria-label={t('settings.security.sessionsTitle')}>
        <div className="settings-section__head">
          <div className="settings-section__titles">
            <h3 className="settings-section__title">{t('settings.security.sessionsTitle')}</h3>
            <p className="settings-section__subtitle">{t('settings.security.sessionsSubtitle')}</p>
          </div>
          <Button
            variant="danger"
            size="s"
            busy={revokingOthers}
            busyLabel={t('settings.security.revokingOthers')}
            disabled={!canRevokeOthers}
            onClick={() => void revokeOthers()}
          >
            {t('settings.security.revokeOthers')}
          </Button>
        </div>
        {list.state === 'loading' ? <p className="settings-empty">{t('common.loading')}</p> : null}
        {list.state === 'failed' ? (
          <p className="form-error" role="alert">
            {list.message}
          </p>
        ) : null}
        {list.state === 'loaded' && list.sessions.length === 0 ? (
          <p className="settings-empty">{t('settings.security.empty')}</p>
        ) : null}
        {list.state === 'loaded' && list.sessions.length > 0 ? (
          <ul className="settings-card-list">
            {list.sessions.map((session) => (
              <li
                key={session.id}
                className={`settings-session${session.isCurrent ? ' is-current' : ''}`}
                data-current={session.isCurrent || undefined}
              >
                <div className="settings-session__text">
                  <span className="settings-session__device">
                    {session.deviceLabel || session.userAgent || t('settings.security.unknownDevice')}
                  </span>
                  <span className="settings-session__meta">{sessionDetails(session, t)}</span>
                </div>
                {session.isCurrent ? null : (
                  <Button
                    size="s"
                    busy={revokingId === session.id}
                    busyLabel={t('settings.security.revoking')}
                    disabled={revokingId !== null && revokingId !== session.id}
                    onClick={() => void revoke(session)}
                  >
                    {t('settings.security.revoke')}
                  </Button>
                )}
              </li>
            ))}
          </ul>
        ) : null}
      </section>
    </div>
  );
}
