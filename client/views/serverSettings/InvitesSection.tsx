// Invites: creating 24-hour or permanent invites, the latest link to share, and (with the manage
// permission) the invite history with each invite's lifetime, uses and a delete button.
import { useEffect, useState } from 'react';
import { serverApi } from '../../api';
import type { InviteRecord } from '../../api/types';
import { formatDateTime, useTranslation } from '../../i18n';
import { hasServerPermission } from '../../permissions';
import { buildInviteLink } from '../../session/inviteLinks';
import { toast } from '../../stores/toastStore';
import { Button } from '../ui';
import { useCopied } from '../ui/clipboard';
import { inviteLifetime } from './rules';
import { Card, Chip, reportFailure, SectionHeader, textField, useBusy, type SectionContext, Toggle } from './shared';

function creatorName(invite: InviteRecord): string | null {
  return textField(
    invite,
    'creator.displayName',
    'createdByDisplayName',
    'createdBy.displayName',
    'createdBy',
    'creatorDisplayName',
  );
}

export function InvitesSection({ context }: { context: SectionContext }) {
  const { t, locale } = useTranslation();
  const { server, userId } = context;
  const canCreate = hasServerPermission(server, 'CreateInvites', userId);
  const canManage = hasServerPermission(server, 'ManageInvites', userId);
  const [unlimited, setUnlimited] = useState(false);
  const [created, setCreated] = useState<InviteRecord | null>(null);
  const [history, setHistory] = useState<InviteRecord[] | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [, setTick] = useState(0);
  const { run, busy } = useBusy();
  const [copied, copy] = useCopied();

  const loadHistory = async () => {
    try {
      const list = await serverApi.getInvites(server.id);
      setHistory(Array.isArray(list) ? list : []);
      setLoadFailed(false);
    } catch (error) {
      setLoadFailed(true);
      reportFailure(error, 'serverSettings.invitesLoadFailed');
    }
  };

  useEffect(() => {
    if (canManage) void loadHistory();
    // Lifetimes count down while the section is open.
    const timer = window.setInterval(() => setTick((tick) => tick + 1), 30_000);
    return () => window.clearInterval(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [server.id, canManage]);

  const permanent = canCreate && canManage && unlimited;
  const create = () =>
    run('create', async () => {
      try {
        const invite = await serverApi.createInvite(server.id, { isUnlimited: permanent });
        setCreated(invite);
        toast.success(
          t(permanent ? 'serverSettings.invites.createUnlimitedSuccess' : 'serverSettings.invites.create24hSuccess'),
        );
        if (canManage) await loadHistory();
      } catch (error) {
        reportFailure(error, 'serverSettings.inviteCreateFailed');
      }
    });

  const remove = (invite: InviteRecord) =>
    run(`delete-${invite.id}`, async () => {
      try {
        await serverApi.deleteInvite(server.id, invite.id);
        setHistory((current) => (current ?? []).filter((entry) => entry.id !== invite.id));
        setCreated((current) => (current?.id === invite.id ? null : current));
        toast.info(t('serverSettings.invites.deleteSuccess'));
      } catch (error) {
        reportFailure(error, 'serverSettings.inviteDeleteFailed');
      }
    });

  const latest = created ?? history?.[0] ?? null;
  const access = canCreate && canManage ? 'createManage' : canCreate ? 'createOnly' : 'manageOnly';
  const accessBody = canCreate && canManage ? 'createManageBody' : canCreate ? 'createOnlyBody' : 'createNoPermission';
  const lifetimeText = (invite: InviteRecord) => {
    const lifetime = inviteLifetime(invite.expiresAt ?? null);
    return 'params' in lifetime ? t(lifetime.key, lifetime.params) : t(lifetime.key);
  };

  return (
    <div className="ss-section ss-invites">
      <SectionHeader
        kicker={t('serverSettings.header.invitesKicker')}
        title={t('serverSettings.header.invitesTitle')}
        body={t('serverSettings.header.invitesBody')}
      />
      <Card
        title={t('serverSettings.invites.createTitle')}
        body={t(`serverSettings.invites.${accessBody}`)}
        chip={<Chip tone="accent">{t(`serverSettings.invites.access.${access}`)}</Chip>}
      >
        {canCreate && canManage ? (
          <Toggle
            title={t('serverSettings.invites.unlimitedTitle')}
            body={t('serverSettings.invites.unlimitedBody')}
            checked={unlimited}
            onChange={setUnlimited}
          />
        ) : null}
        {!canCreate ? <p className="ss-muted">{t('serverSettings.invites.permissionHint')}</p> : null}
        {canCreate ? (
          <div className="ss-actions">
            <Button
              variant="primary"
              busy={busy('create')}
              busyLabel={t('serverSettings.invites.createBusy')}
              onClick={() => void create()}
            >
              {permanent ? t('serverSettings.invites.createUnlimited') : t('serverSettings.invites.create24h')}
            </Button>
          </div>
        ) : null}
        {latest ? (
          <div className="ss-invite-card" data-invite-code={latest.code}>
            <span className="ss-card__body">{t('serverSettings.invites.latestLabel')}</span>
            <code>{latest.code}</code>
            <code className="ss-invite-card__link">{buildInviteLink(latest.code, locale)}</code>
            <div className="ss-actions">
              <Button size="s" onClick={() => void copy('latest-link', buildInviteLink(latest.code, locale))}>
                {copied === 'latest-link' ? t('serverSettings.invites.copied') : t('serverSettings.invites.copyLink')}
              </Button>
              <Button size="s" onClick={() => void copy('latest-code', latest.code)}>
                {copied === 'latest-code' ? t('serverSettings.invites.copied') : t('serverSettings.invites.copyCode')}
              </Button>
            </div>
          </div>
        ) : null}
      </Card>

      {canManage ? (
        <Card title={t('serverSettings.invites.historyTitle')} body={t('serverSettings.invites.historyBody')}>
          {history === null ? (
            <p className={loadFailed ? 'ss-error' : 'ss-muted'} role={loadFailed ? 'alert' : 'status'}>
              {loadFailed ? t('serverSettings.invitesLoadFailed') : t('serverSettings.invites.loading')}
            </p>
          ) : history.length === 0 ? (
            <p className="ss-muted">{t('serverSettings.invites.empty')}</p>
          ) : (
            <ul className="ui-list ss-list">
              {history.map((invite) => {
                const creator = creatorName(invite);
                const createdAt = textField(invite, 'createdAt');
                return (
                  <li key={invite.id} className="ss-row" data-invite-id={invite.id}>
                    <div className="ss-row__main">
                      <code>{invite.code}</code>
                      <span className="ss-row__meta">
                        {[
                          creator ? t('serverSettings.invites.createdBy', { name: creator }) : null,
                          lifetimeText(invite),
                          t('serverSettings.invites.uses', { used: invite.uses ?? 0, max: invite.maxUses ?? null }),
                          createdAt
                            ? t('serverSettings.invites.createdAt', {
                                value: formatDateTime(createdAt, undefined, locale),
                              })
                            : null,
                        ]
                          .filter(Boolean)
                          .join(' · ')}
                      </span>
                    </div>
                    <Button
                      size="s"
                      variant="ghost"
                      onClick={() => void copy(`link-${invite.id}`, buildInviteLink(invite.code, locale))}
                    >
                      {copied === `link-${invite.id}`
                        ? t('serverSettings.invites.copied')
                        : t('serverSettings.invites.linkShort')}
                    </Button>
                    <Button size="s" variant="ghost" onClick={() => void copy(`code-${invite.id}`, invite.code)}>
                      {copied === `code-${invite.id}`
                        ? t('serverSettings.invites.copied')
                        : t('serverSettings.invites.codeShort')}
                    </Button>
                    <Button
                      size="s"
                      variant="danger"
                      busy={busy(`delete-${invite.id}`)}
                      busyLabel={t('serverSettings.invites.deleteBusy')}
                      onClick={() => void remove(invite)}
                    >
                      {t('serverSettings.invites.delete')}
                    </Button>
                  </li>
                );
              })}
            </ul>
          )}
        </Card>
      ) : null}
    </div>
  );
}
