// An invite that came from outside the app (a desktop link or the start address) is shown first:
// the server, who invited, the member count and the invite's state, and it is joined only when
// the user accepts. Any web page can open a desktop link, so nobody joins a server silently.
import { useState } from 'react';
import { create } from 'zustand';
import { useTranslation } from '../../i18n';
import { registerSignOutReset } from '../../stores/authStore';
import { useServerStore } from '../../stores/serverStore';
import { InviteSummary, useInviteLookup } from '../home/conversation/InviteCard';
import { inviteState } from '../home/conversation/conversationModel';
import { Button, Dialog } from '../ui';
import { joinInvite } from './navigation';

interface InvitePromptState {
  /** The invite code waiting for the user's answer (one at a time: the latest wins). */
  code: string | null;
  ask(code: string): void;
  dismiss(): void;
}

export const useInvitePrompt = create<InvitePromptState>()((set) => ({
  code: null,
  ask: (code) => {
    const trimmed = code.trim();
    if (trimmed !== '') set({ code: trimmed });
  },
  dismiss: () => set((state) => (state.code === null ? state : { code: null })),
}));

registerSignOutReset('invitePrompt', () => useInvitePrompt.getState().dismiss());

/** Asks about an invite from outside instead of joining it. */
export function askToJoinInvite(code: string): void {
  useInvitePrompt.getState().ask(code);
}

export function InvitePrompt() {
  const code = useInvitePrompt((state) => state.code);
  if (code === null) return null;
  return <InvitePromptDialog key={code} code={code} />;
}

function InvitePromptDialog({ code }: { code: string }) {
  const { t } = useTranslation();
  const lookup = useInviteLookup(code);
  const [joining, setJoining] = useState(false);
  const serverId = lookup.status === 'ready' ? lookup.invite.serverId : null;
  const isMember = useServerStore((state) =>
    serverId ? state.servers.some((server) => server.id === serverId) : false,
  );
  const dismiss = useInvitePrompt((state) => state.dismiss);

  const state = lookup.status === 'ready' ? inviteState(lookup.invite) : null;
  const usable = isMember || state === 'temporary' || state === 'permanent';
  const accept = async () => {
    if (joining || !usable) return;
    setJoining(true);
    try {
      if (await joinInvite(code)) dismiss();
    } finally {
      setJoining(false);
    }
  };

  return (
    <Dialog
      open
      onClose={dismiss}
      locked={joining}
      size="s"
      className="invite-prompt"
      title={t('app.invitePrompt.title')}
      footer={
        <>
          <Button variant="ghost" disabled={joining} onClick={dismiss}>
            {t('app.invitePrompt.dismiss')}
          </Button>
          {lookup.status === 'missing' ? null : (
            <Button
              variant="primary"
              data-action="join-invite"
              disabled={!usable}
              busy={joining}
              busyLabel={t('social.inviteCard.opening')}
              onClick={() => void accept()}
            >
              {t(isMember ? 'app.invitePrompt.open' : 'app.invitePrompt.join')}
            </Button>
          )}
        </>
      }
    >
      {lookup.status === 'ready' ? (
        <div className={`invite-card__body invite-prompt__body is-${state}`}>
          <InviteSummary invite={lookup.invite} withInviter />
        </div>
      ) : (
        <p className="invite-prompt__note" role={lookup.status === 'missing' ? 'alert' : 'status'}>
          {t(lookup.status === 'loading' ? 'social.inviteCard.loading' : 'social.inviteCard.unavailable')}
        </p>
      )}
      {isMember ? <p className="invite-prompt__note">{t('app.invitePrompt.alreadyMember')}</p> : null}
    </Dialog>
  );
}
