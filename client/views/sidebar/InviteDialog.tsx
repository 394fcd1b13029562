// The quick invite dialog: creates an invite when it opens (and again when the permanent toggle
// changes), shows the code, its expiry and the shareable link, and copies either to the clipboard.
import { useEffect, useState } from 'react';
import { friendsApi } from '../../api/people';
import { serverApi } from '../../api/servers';
import type { FriendEntry, InviteRecord, ServerRecord } from '../../api/types';
import { formatDateTime, useTranslation } from '../../i18n';
import { describeApiError } from '../../session/describeApiError';
import { buildInviteLink } from '../../session/inviteLinks';
import { useServerStore } from '../../stores/serverStore';
import { Avatar } from '../ui/Avatar';
import { Button } from '../ui/Button';
import { useCopied } from '../ui/clipboard';
import { Dialog } from '../ui/Dialog';

const EXPIRY_FORMAT: Intl.DateTimeFormatOptions = {
  day: 'numeric',
  month: 'short',
  hour: '2-digit',
  minute: '2-digit',
};

export interface InviteDialogProps {
  server: ServerRecord;
  canCreate: boolean;
  canManage: boolean;
  /** Sends the server's invite to a friend in a direct message; rejects when it fails. */
  onSendToFriend?: (friend: FriendEntry) => Promise<void>;
  onClose: () => void;
}

export function InviteDialog({ server, canCreate, canManage, onSendToFriend, onClose }: InviteDialogProps) {
  const { t, locale } = useTranslation();
  const [permanent, setPermanent] = useState(false);
  const [invite, setInvite] = useState<InviteRecord | null>(null);
  const [preparing, setPreparing] = useState(canCreate);
  const [failure, setFailure] = useState<string | null>(null);
  const [copyFailure, setCopyFailure] = useState(false);
  const [copied, copyWithFeedback] = useCopied(() => setCopyFailure(true));
  const allowPermanent = canCreate && canManage;

  useEffect(() => {
    if (!canCreate) return;
    let live = true;
    setPreparing(true);
    setFailure(null);
    setInvite(null);
    serverApi.createInvite(server.id, { isUnlimited: allowPermanent && permanent }).then(
      (answer) => {
        if (!live) return;
        setInvite(answer);
        setPreparing(false);
      },
      (error) => {
        if (!live) return;
        setFailure(describeApiError(error, 'invite.error.prepareFailed'));
        setPreparing(false);
      },
    );
    return () => {
      live = false;
    };
  }, [server.id, canCreate, allowPermanent, permanent]);

  const link = invite ? buildInviteLink(invite.code, locale) : null;
  const unlimitedExpiry = !invite?.expiresAt;
  const unlimitedUses = invite ? invite.maxUses === null || invite.maxUses === undefined || invite.maxUses <= 0 : true;

  const copy = async (what: 'link' | 'code') => {
    const text = what === 'link' ? link : invite?.code;
    if (!text) return;
    if (await copyWithFeedback(what, text)) setCopyFailure(false);
  };

  return (
    <Dialog
      open
      onClose={onClose}
      // Escape and a press outside still close it while the invite is prepared, so a request
      // that never settles cannot hold the window.
      className="sidebar-dialog invite-dialog"
      kicker={t('inviteModal.kicker')}
      title={t('channelSidebar.serverMenu.invite')}
      description={!canCreate ? undefined : canManage ? t('inviteModal.manageBody') : t('inviteModal.createOnlyBody')}
      footer={
        <Button variant="secondary" onClick={onClose} disabled={preparing} data-action="close">
          {t('inviteModal.closeWindow')}
        </Button>
      }
    >
      {!canCreate ? (
        <p className="invite-dialog__note">{t('inviteModal.noPermission')}</p>
      ) : (
        <div className="invite-dialog__content" lang={locale}>
          {allowPermanent ? (
            <label className="invite-dialog__toggle">
              <input
                type="checkbox"
                checked={permanent}
                disabled={preparing}
                onChange={(event) => setPermanent(event.target.checked)}
                name="permanent"
              />
              <span>
                <strong>{t('inviteModal.toggleTitle')}</strong>
                <span>{t('inviteModal.toggleBody')}</span>
              </span>
            </label>
          ) : null}
          {failure ? (
            <p className="invite-dialog__error" role="alert">
              {failure}
            </p>
          ) : (
            <>
              <div className="invite-dialog__field">
                <span className="ui-field__label">{t('inviteModal.codeLabel')}</span>
                <code className="invite-dialog__code" data-invite-code={invite?.code ?? ''}>
                  {invite ? invite.code : t('inviteModal.preparingCode')}
                </code>
              </div>
              {invite ? (
                <>
                  <p className="invite-dialog__expiry">
                    {unlimitedExpiry
                      ? t('inviteModal.expiryUnlimited')
                      : t('inviteModal.expiryAt', { value: formatDateTime(invite.expiresAt!, EXPIRY_FORMAT, locale) })}
                  </p>
                  <div className="invite-dialog__chips">
                    <span className="ui-tag invite-chip">
                      {t(unlimitedExpiry ? 'inviteModal.chipUnlimited' : 'inviteModal.chip24h')}
                    </span>
                    <span className="ui-tag invite-chip">
                      {unlimitedUses
                        ? t('inviteModal.unlimitedUses')
                        : t('inviteModal.maxUses', { count: invite.maxUses ?? 0 })}
                    </span>
                  </div>
                </>
              ) : (
                <p className="invite-dialog__expiry">{t('inviteModal.preparingBody')}</p>
              )}
              <div className="invite-dialog__field">
                <span className="ui-field__label">{t('inviteModal.linkLabel')}</span>
                <input
                  className="invite-dialog__link ui-field__input"
                  readOnly
                  value={link ?? t('inviteModal.preparingLink')}
                  onFocus={(event) => event.target.select()}
                  name="invite-link"
                />
              </div>
              <div className="invite-dialog__actions">
                <Button variant="primary" disabled={!link} onClick={() => void copy('link')} data-action="copy-link">
                  {copied === 'link' ? t('serverSettings.invites.copied') : t('serverSettings.invites.copyLink')}
                </Button>
                <Button
                  variant="secondary"
                  disabled={!invite}
                  onClick={() => void copy('code')}
                  data-action="copy-code"
                >
                  {copied === 'code' ? t('serverSettings.invites.copied') : t('serverSettings.invites.copyCode')}
                </Button>
              </div>
              {copyFailure ? (
                <p className="invite-dialog__error" role="alert">
                  {t('channelSidebar.invite.copyFailed')}
                </p>
              ) : null}
            </>
          )}
          {onSendToFriend ? <FriendInvites serverId={server.id} onSend={onSendToFriend} onSent={onClose} /> : null}
        </div>
      )}
    </Dialog>
  );
}

/** Friends who are not in the server yet, each with a button that sends them the invite. */
function FriendInvites({
  serverId,
  onSend,
  onSent,
}: {
  serverId: string;
  onSend: (friend: FriendEntry) => Promise<void>;
  onSent: () => void;
}) {
  const { t } = useTranslation();
  const members = useServerStore((s) => s.members[serverId]);
  const [friends, setFriends] = useState<FriendEntry[] | null>(null);
  const [failed, setFailed] = useState(false);
  const [sending, setSending] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    friendsApi.getOverview().then(
      (overview) => {
        if (live) setFriends(Array.isArray(overview?.friends) ? overview.friends : []);
      },
      () => {
        if (live) setFailed(true);
      },
    );
    return () => {
      live = false;
    };
  }, []);

  const memberIds = new Set((members ?? []).map((member) => member.userId));
  const candidates = (friends ?? []).filter((friend) => !memberIds.has(friend.userId));

  const send = async (friend: FriendEntry) => {
    if (sending) return;
    setSending(friend.userId);
    try {
      await onSend(friend);
      onSent();
    } catch {
      // The workspace reported the failure; another try is possible.
      setSending(null);
    }
  };

  return (
    <section className="invite-friends" aria-label={t('channelSidebar.invite.sendTitle')}>
      <h3 className="ui-field__label">{t('channelSidebar.invite.sendTitle')}</h3>
      {failed ? (
        <p className="invite-dialog__error">{t('channelSidebar.invite.friendsLoadFailed')}</p>
      ) : friends === null ? (
        <p className="invite-friends__note">{t('common.loading')}</p>
      ) : candidates.length === 0 ? (
        <p className="invite-friends__note">{t('channelSidebar.invite.noFriends')}</p>
      ) : (
        <ul className="invite-friends__list">
          {candidates.map((friend) => (
            <li key={friend.userId} className="invite-friends__item">
              <Avatar name={friend.displayName || friend.username} imageUrl={friend.avatarUrl} size={28} />
              <span className="invite-friends__name">{friend.displayName || friend.username}</span>
              <Button
                size="s"
                variant="secondary"
                busy={sending === friend.userId}
                busyLabel={t('channelSidebar.invite.sending')}
                disabled={sending !== null && sending !== friend.userId}
                onClick={() => void send(friend)}
                data-friend={friend.username}
              >
                {t('channelSidebar.invite.send')}
              </Button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
