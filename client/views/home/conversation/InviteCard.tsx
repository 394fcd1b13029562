// A server invite sent inside a conversation: the server, its member count and the invite's
// state, with a button that joins it (or opens the server for a member).
import { useEffect, useState } from 'react';
import { inviteApi } from '../../../api';
import { useTranslation } from '../../../i18n';
import { registerSignOutReset } from '../../../stores/authStore';
import { useServerStore } from '../../../stores/serverStore';
import { joinInvite } from '../../shell/navigation';
import { Button } from '../../ui';
import { inviteState, serverInitials, type InviteDetails } from './conversationModel';

export type InviteLookup = { status: 'loading' } | { status: 'missing' } | { status: 'ready'; invite: InviteDetails };

/** Invite details per code for the whole run; a failed lookup is tried again next time. */
const inviteCache = new Map<string, Promise<InviteDetails>>();

function asDetails(answer: Record<string, unknown>): InviteDetails {
  const text = (value: unknown) => (typeof value === 'string' ? value : null);
  const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : null);
  const serverId = text(answer.serverId);
  if (!serverId) throw new Error('The invite answer has no server');
  return {
    serverId,
    serverName: text(answer.serverName) ?? '',
    serverIconUrl: text(answer.serverIconUrl),
    memberCount: count(answer.memberCount) ?? 0,
    inviterName:
      typeof answer.creator === 'object' && answer.creator !== null
        ? text((answer.creator as Record<string, unknown>).displayName)
        : null,
    expiresAt: text(answer.expiresAt),
    maxUses: count(answer.maxUses),
    useCount: count(answer.useCount) ?? 0,
  };
}

export function lookupInvite(code: string): Promise<InviteDetails> {
  let pending = inviteCache.get(code);
  if (!pending) {
    pending = inviteApi.get(code).then((answer) => asDetails(answer as Record<string, unknown>));
    pending.catch(() => inviteCache.delete(code));
    inviteCache.set(code, pending);
  }
  return pending;
}

/** The invite's details for a view, looked up again when the code changes. */
export function useInviteLookup(code: string): InviteLookup {
  const [lookup, setLookup] = useState<InviteLookup>({ status: 'loading' });
  useEffect(() => {
    let live = true;
    setLookup({ status: 'loading' });
    lookupInvite(code).then(
      (invite) => live && setLookup({ status: 'ready', invite }),
      () => live && setLookup({ status: 'missing' }),
    );
    return () => {
      live = false;
    };
  }, [code]);
  return lookup;
}

export function forgetInviteLookups(): void {
  inviteCache.clear();
}

registerSignOutReset('inviteCards', forgetInviteLookups);

export function InviteCard({ code }: { code: string }) {
  const { t } = useTranslation();
  const lookup = useInviteLookup(code);
  const [opening, setOpening] = useState(false);
  const serverId = lookup.status === 'ready' ? lookup.invite.serverId : null;
  const isMember = useServerStore((state) =>
    serverId ? state.servers.some((server) => server.id === serverId) : false,
  );

  if (lookup.status !== 'ready') {
    return (
      <div
        className={`ui-card invite-card is-${lookup.status}`}
        role="group"
        aria-label={t('social.inviteCard.kicker')}
      >
        <span className="ui-section-label invite-card__kicker">{t('social.inviteCard.kicker')}</span>
        <span className="invite-card__note">
          {t(lookup.status === 'loading' ? 'social.inviteCard.loading' : 'social.inviteCard.unavailable')}
        </span>
      </div>
    );
  }

  const { invite } = lookup;
  const state = inviteState(invite);
  const usable = state === 'temporary' || state === 'permanent';
  const open = async () => {
    if (opening || !usable) return;
    setOpening(true);
    try {
      await joinInvite(code);
    } finally {
      setOpening(false);
    }
  };

  return (
    <div className={`ui-card invite-card is-${state}`} role="group" aria-label={t('social.inviteCard.kicker')}>
      <span className="ui-section-label invite-card__kicker">{t('social.inviteCard.kicker')}</span>
      <div className="invite-card__body">
        <InviteSummary invite={invite} />
        <Button
          size="s"
          variant="primary"
          disabled={!usable}
          busy={opening}
          busyLabel={t('social.inviteCard.opening')}
          onClick={() => void open()}
        >
          {t(isMember ? 'social.actions.open' : 'social.actions.join')}
        </Button>
      </div>
    </div>
  );
}

/** The server's icon and name, its member count and the invite's state (and who sent it). */
export function InviteSummary({ invite, withInviter = false }: { invite: InviteDetails; withInviter?: boolean }) {
  const { t } = useTranslation();
  const state = inviteState(invite);
  return (
    <>
      {invite.serverIconUrl ? (
        <img className="invite-card__icon" src={invite.serverIconUrl} alt="" draggable={false} />
      ) : (
        <span className="invite-card__icon is-initials" aria-hidden="true">
          {serverInitials(invite.serverName)}
        </span>
      )}
      <span className="invite-card__text">
        <strong className="invite-card__name">{invite.serverName}</strong>
        {withInviter && invite.inviterName ? (
          <span className="invite-card__inviter">{t('app.invitePrompt.invitedBy', { name: invite.inviterName })}</span>
        ) : null}
        <span className="invite-card__meta">
          {t('common.membersCount', { count: invite.memberCount })} ·{' '}
          <span className="invite-card__state">{t(`social.inviteCard.${state}`)}</span>
        </span>
      </span>
    </>
  );
}
