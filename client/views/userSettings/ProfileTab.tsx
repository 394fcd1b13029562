// The profile tab: the profile card and avatar, the public profile fields, the nickname in the
// active server, direct messages from non-friends, and the blocked users.
import { useEffect, useRef, useState, type ChangeEvent } from 'react';
import { serverApi, userApi } from '../../api';
import type { BlockedEntry, MemberRecord } from '../../api/types';
import { formatDate, useTranslation } from '../../i18n';
import { describeApiError } from '../../session/describeApiError';
import type { UserRecord } from '../../session/types';
import { useAuthStore } from '../../stores/authStore';
import { useFriendsStore } from '../../stores/friendsStore';
import { useServerStore } from '../../stores/serverStore';
import { toast } from '../../stores/toastStore';
import { describeUploadFailure, uploadWithSession } from '../../transfers';
import { updateBlockedUser } from '../shell/navigation';
import { Avatar, Button, TextAreaField, TextField } from '../ui';
import { SettingsSection, SwitchRow, TabHeader } from './parts';

export const DISPLAY_NAME_MAX = 64;
export const PRONOUNS_MAX = 32;
export const ABOUT_ME_MAX = 1000;
export const NICKNAME_MAX = 32;
export const AVATAR_TYPES = 'image/png,image/jpeg,image/webp';

/** The active server whose nickname the tab edits, with the user's member record in it. */
export interface ActiveMembership {
  serverId: string;
  serverName: string;
  member: MemberRecord;
}

export function ProfileTab({ user, membership }: { user: UserRecord; membership: ActiveMembership | null }) {
  const { t } = useTranslation();
  return (
    <div className="settings-tab">
      <TabHeader
        kicker={t('settings.profile.kicker')}
        title={t('settings.profile.title')}
        subtitle={t('settings.profile.subtitle')}
      />
      <AvatarSection user={user} />
      <ProfileFields user={user} />
      {membership ? <NicknameSection membership={membership} /> : null}
      <DirectMessagesSection user={user} />
      <BlockedUsersSection />
    </div>
  );
}

/** Applies the profile fields of an answered user record to the signed-in user. */
function applyUserAnswer(answer: UserRecord, fields: readonly (keyof UserRecord)[]) {
  const changes: Partial<UserRecord> = {};
  for (const field of fields)
    if (answer && field in answer) (changes as Record<string, unknown>)[field] = answer[field];
  useAuthStore.getState().updateUser(changes);
}

function AvatarSection({ user }: { user: UserRecord }) {
  const { t } = useTranslation();
  const [busy, setBusy] = useState(false);
  const picker = useRef<HTMLInputElement>(null);
  const name = user.displayName || user.username;

  const upload = async (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const file = input.files?.[0];
    if (!file || busy) {
      input.value = '';
      return;
    }
    setBusy(true);
    try {
      const { objectKey } = await uploadWithSession(
        () =>
          userApi.createAvatarUploadSession({
            fileName: file.name,
            contentType: file.type || 'application/octet-stream',
            size: file.size,
          }),
        file,
      );
      const answer = await userApi.finalizeAvatarUpload(objectKey);
      applyUserAnswer(answer, ['displayName', 'avatarUrl']);
      toast.success(t('settings.toast.avatarUpdated'));
    } catch (failure) {
      toast.error(describeUploadFailure(failure, 'settings.toast.avatarUpdateFailed'));
    } finally {
      // Emptied so that choosing the same file again fires a change.
      input.value = '';
      setBusy(false);
    }
  };

  const remove = async () => {
    if (busy) return;
    setBusy(true);
    try {
      const answer = await userApi.deleteAvatar();
      applyUserAnswer(answer, ['displayName', 'avatarUrl']);
      toast.success(t('settings.toast.avatarRemoved'));
    } catch (failure) {
      toast.error(describeApiError(failure, 'settings.toast.avatarRemoveFailed'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="settings-profile-card">
      <Avatar name={name} imageUrl={user.avatarUrl} size={72} />
      <div className="settings-profile-card__names">
        <span className="settings-profile-card__name">{name}</span>
        <span className="settings-profile-card__username">@{user.username}</span>
      </div>
      <div className="settings-profile-card__actions">
        <input
          ref={picker}
          type="file"
          accept={AVATAR_TYPES}
          hidden
          data-testid="avatar-picker"
          onChange={(event) => void upload(event)}
        />
        <Button variant="primary" size="s" disabled={busy} onClick={() => picker.current?.click()}>
          {busy ? t('common.loading') : t('settings.profile.uploadAvatar')}
        </Button>
        <Button size="s" disabled={busy || !user.avatarUrl} onClick={() => void remove()}>
          {t('settings.profile.removeAvatar')}
        </Button>
      </div>
    </div>
  );
}

function ProfileFields({ user }: { user: UserRecord }) {
  const { t } = useTranslation();
  const [displayName, setDisplayName] = useState(user.displayName ?? '');
  const [pronouns, setPronouns] = useState(user.pronouns ?? '');
  const [aboutMe, setAboutMe] = useState(user.aboutMe ?? '');
  const [busy, setBusy] = useState(false);

  // Each field follows the signed-in user's value when it changes (a save here, or elsewhere).
  useEffect(() => setDisplayName(user.displayName ?? ''), [user.displayName]);
  useEffect(() => setPronouns(user.pronouns ?? ''), [user.pronouns]);
  useEffect(() => setAboutMe(user.aboutMe ?? ''), [user.aboutMe]);

  const save = async () => {
    const name = displayName.trim();
    if (busy || name === '') return;
    const about = aboutMe.trim();
    const pronounText = pronouns.trim();
    setBusy(true);
    try {
      const answer = await userApi.updateMe({
        displayName: name,
        ...(about === '' ? { clearAboutMe: true } : { aboutMe: about }),
        ...(pronounText === '' ? { clearPronouns: true } : { pronouns: pronounText }),
      });
      applyUserAnswer(answer, ['displayName', 'avatarUrl', 'aboutMe', 'pronouns']);
      toast.success(t('settings.toast.profileUpdated'));
    } catch (failure) {
      toast.error(describeApiError(failure, 'settings.toast.profileUpdateFailed'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <form
      className="ui-card settings-section settings-form"
      aria-label={t('settings.profile.title')}
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
    >
      <TextField
        label={t('settings.profile.displayNameLabel')}
        value={displayName}
        maxLength={DISPLAY_NAME_MAX}
        autoComplete="nickname"
        onChange={(event) => setDisplayName(event.target.value.slice(0, DISPLAY_NAME_MAX))}
      />
      <TextField
        label={t('settings.profile.pronounsLabel')}
        placeholder={t('settings.profile.pronounsPlaceholder')}
        value={pronouns}
        maxLength={PRONOUNS_MAX}
        onChange={(event) => setPronouns(event.target.value.slice(0, PRONOUNS_MAX))}
      />
      <TextAreaField
        label={t('settings.profile.aboutMeLabel')}
        inputClassName="settings-textarea"
        rows={4}
        maxLength={ABOUT_ME_MAX}
        showCounter
        counterTestId="about-me-counter"
        placeholder={t('settings.profile.aboutMePlaceholder')}
        value={aboutMe}
        onChange={(event) => setAboutMe(event.target.value.slice(0, ABOUT_ME_MAX))}
      />
      <div className="settings-form__actions">
        <Button
          type="submit"
          variant="primary"
          busy={busy}
          busyLabel={t('settings.profile.saving')}
          disabled={displayName.trim() === ''}
        >
          {t('settings.profile.save')}
        </Button>
      </div>
    </form>
  );
}

function NicknameSection({ membership }: { membership: ActiveMembership }) {
  const { t } = useTranslation();
  const current = membership.member.nickname ?? '';
  const [draft, setDraft] = useState(current);
  const [busy, setBusy] = useState(false);
  useEffect(() => setDraft(current), [current, membership.serverId]);

  const save = async () => {
    const trimmed = draft.trim();
    if (busy || trimmed === current) return;
    const { serverId } = membership;
    setBusy(true);
    try {
      const answer = await serverApi.setMyNickname(serverId, trimmed === '' ? null : trimmed);
      const store = useServerStore.getState();
      const list = store.members[serverId];
      if (list && answer && typeof answer.userId === 'string') {
        store.setMembers(
          serverId,
          list.map((member) => (member.userId === answer.userId ? answer : member)),
        );
      }
      toast.success(t('settings.profile.nicknameSaved'));
    } catch (failure) {
      toast.error(describeApiError(failure, 'settings.profile.nicknameFailed'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <SettingsSection title={t('settings.profile.nicknameTitle')}>
      <form
        className="settings-inline-form"
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <TextField
          label={t('settings.profile.nicknamePlaceholder')}
          placeholder={t('settings.profile.nicknamePlaceholder')}
          hint={t('settings.profile.nicknameHint', { server: membership.serverName })}
          value={draft}
          maxLength={NICKNAME_MAX}
          onChange={(event) => setDraft(event.target.value.slice(0, NICKNAME_MAX))}
        />
        <Button
          type="submit"
          variant="primary"
          busy={busy}
          busyLabel={t('common.saving')}
          disabled={draft.trim() === current}
        >
          {t('common.save')}
        </Button>
      </form>
    </SettingsSection>
  );
}

function DirectMessagesSection({ user }: { user: UserRecord }) {
  const { t } = useTranslation();
  const [busy, setBusy] = useState(false);
  const allowed = user.allowDirectMessagesFromNonFriends === true;

  const toggle = async () => {
    if (busy) return;
    setBusy(true);
    try {
      const answer = await userApi.updateMe({ allowDirectMessagesFromNonFriends: !allowed });
      const value =
        typeof answer?.allowDirectMessagesFromNonFriends === 'boolean'
          ? answer.allowDirectMessagesFromNonFriends
          : !allowed;
      useAuthStore.getState().updateUser({ allowDirectMessagesFromNonFriends: value });
      toast.success(t(value ? 'settings.toast.directMessagesEnabled' : 'settings.toast.directMessagesDisabled'));
    } catch (failure) {
      toast.error(describeApiError(failure, 'settings.toast.directMessagesFailed'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="ui-card settings-section">
      <SwitchRow
        label={t('settings.profile.directMessagesTitle')}
        description={t('settings.profile.directMessagesSubtitle')}
        checked={allowed}
        disabled={busy}
        onToggle={() => void toggle()}
      />
    </div>
  );
}

/** The block date through the date format, or the raw text when it is not a date. */
function blockedAtText(entry: BlockedEntry): string | null {
  const value = (entry as BlockedEntry & { blockedAt?: unknown }).blockedAt;
  if (typeof value !== 'string' || value === '') return null;
  return formatDate(value);
}

function BlockedUsersSection() {
  const { t } = useTranslation();
  const blocked = useFriendsStore((state) => state.blockedUsers);
  const [busyIds, setBusyIds] = useState<ReadonlySet<string>>(() => new Set());

  const unblock = async (entry: BlockedEntry) => {
    if (busyIds.has(entry.userId)) return;
    setBusyIds((ids) => new Set(ids).add(entry.userId));
    try {
      await updateBlockedUser(entry, false);
    } catch {
      // updateBlockedUser has shown the failure; the card stays.
    } finally {
      setBusyIds((ids) => {
        const next = new Set(ids);
        next.delete(entry.userId);
        return next;
      });
    }
  };

  return (
    <SettingsSection
      title={t('settings.profile.blockedTitle')}
      subtitle={t('settings.profile.blockedSubtitle')}
      aside={<span className="ui-tag settings-chip">{t('common.peopleCount', { count: blocked.length })}</span>}
    >
      {blocked.length === 0 ? (
        <p className="settings-empty">{t('settings.profile.blockedEmpty')}</p>
      ) : (
        <ul className="settings-card-list" aria-label={t('settings.profile.blockedTitle')}>
          {blocked.map((entry) => {
            const name = entry.displayName || entry.username;
            const at = blockedAtText(entry);
            const busy = busyIds.has(entry.userId);
            return (
              <li key={entry.userId} className="settings-person-card">
                <Avatar name={name} imageUrl={entry.avatarUrl} size={36} />
                <div className="settings-person-card__text">
                  <span className="settings-person-card__name">{name}</span>
                  <span className="settings-person-card__meta">@{entry.username}</span>
                  {at ? (
                    <span className="settings-person-card__meta">{t('settings.profile.blockedAt', { value: at })}</span>
                  ) : null}
                </div>
                <Button
                  size="s"
                  busy={busy}
                  busyLabel={t('settings.profile.unblocking')}
                  onClick={() => void unblock(entry)}
                >
                  {t('settings.profile.unblock')}
                </Button>
              </li>
            );
          })}
        </ul>
      )}
    </SettingsSection>
  );
}
