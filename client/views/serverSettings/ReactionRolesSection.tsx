// Reaction roles: bind an emoji on a message to a role, list the bindings and remove them.
import { useEffect, useMemo, useState } from 'react';
import { serverApi } from '../../api';
import type { ReactionRoleBinding } from '../../api/types';
import { useTranslation } from '../../i18n';
import { sortRolesByRank } from '../../permissions';
import { toast } from '../../stores/toastStore';
import { Button, SelectField, TextField } from '../ui';
import { reactionEmojiKey } from './rules';
import { Card, reportFailure, SectionHeader, useBusy, type SectionContext } from './shared';

export function ReactionRolesSection({ context }: { context: SectionContext }) {
  const { t } = useTranslation();
  const { server, roles, channels } = context;
  const textChannels = useMemo(
    () => channels.filter((channel) => channel.type === 'text').sort((a, b) => a.position - b.position),
    [channels],
  );
  const roleOptions = useMemo(() => sortRolesByRank(roles.filter((role) => !role.isSystemDefault)), [roles]);
  const [channelId, setChannelId] = useState('');
  const [messageId, setMessageId] = useState('');
  const [emoji, setEmoji] = useState('');
  const [roleId, setRoleId] = useState('');
  const [bindings, setBindings] = useState<ReactionRoleBinding[] | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const { run, busy } = useBusy();

  const load = async () => {
    try {
      const list = await serverApi.getReactionRoleBindings(server.id);
      setBindings(Array.isArray(list) ? list : []);
      setLoadFailed(false);
    } catch {
      setLoadFailed(true);
    }
  };
  useEffect(() => {
    void load();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [server.id]);

  const ready = channelId !== '' && messageId.trim() !== '' && emoji.trim() !== '' && roleId !== '';
  const create = () =>
    run('create', async () => {
      try {
        await serverApi.createReactionRoleBinding(server.id, {
          channelId,
          messageId,
          emojiKey: reactionEmojiKey(emoji),
          roleId,
        });
        toast.success(t('reactionRoles.createSuccess'));
        setMessageId('');
        setEmoji('');
        await load();
      } catch (error) {
        reportFailure(error, 'reactionRoles.createFailed');
      }
    });

  const remove = (binding: ReactionRoleBinding) =>
    run(`delete-${binding.id}`, async () => {
      try {
        await serverApi.deleteReactionRoleBinding(server.id, binding.id);
        toast.success(t('reactionRoles.deleteSuccess'));
        await load();
      } catch (error) {
        reportFailure(error, 'reactionRoles.deleteFailed');
      }
    });

  return (
    <div className="ss-section ss-reaction-roles">
      <SectionHeader
        kicker={t('serverSettings.header.reactionRolesKicker')}
        title={t('serverSettings.header.reactionRolesTitle')}
        body={t('serverSettings.header.reactionRolesBody')}
      />
      <Card title={t('reactionRoles.formTitle')} body={t('reactionRoles.formSubtitle')}>
        <div className="ss-form">
          <div className="ss-inline">
            <SelectField
              label={t('reactionRoles.channelLabel')}
              className="ss-inline__grow"
              selectClassName="ss-select"
              value={channelId}
              onChange={(event) => setChannelId(event.target.value)}
            >
              <option value="">{t('reactionRoles.channelPlaceholder')}</option>
              {textChannels.map((channel) => (
                <option key={channel.id} value={channel.id}>
                  #{channel.name}
                </option>
              ))}
            </SelectField>
            <SelectField
              label={t('reactionRoles.roleLabel')}
              className="ss-inline__grow"
              selectClassName="ss-select"
              value={roleId}
              onChange={(event) => setRoleId(event.target.value)}
            >
              <option value="">{t('reactionRoles.rolePlaceholder')}</option>
              {roleOptions.map((role) => (
                <option key={role.id} value={role.id}>
                  {role.name}
                </option>
              ))}
            </SelectField>
          </div>
          <TextField
            label={t('reactionRoles.messageIdLabel')}
            placeholder={t('reactionRoles.messageIdPlaceholder')}
            hint={t('reactionRoles.messageIdHint')}
            value={messageId}
            onChange={(event) => setMessageId(event.target.value)}
          />
          <TextField
            label={t('reactionRoles.emojiLabel')}
            placeholder={t('reactionRoles.emojiPlaceholder')}
            hint={t('reactionRoles.emojiHint')}
            value={emoji}
            onChange={(event) => setEmoji(event.target.value)}
          />
          <div className="ss-actions">
            <Button
              variant="primary"
              disabled={!ready}
              busy={busy('create')}
              busyLabel={t('reactionRoles.creating')}
              onClick={() => void create()}
            >
              {t('reactionRoles.create')}
            </Button>
          </div>
        </div>
      </Card>
      <Card title={t('reactionRoles.listTitle')} body={t('reactionRoles.listSubtitle')}>
        {loadFailed ? (
          <p className="ss-error" role="alert">
            {t('reactionRoles.loadFailed')}
          </p>
        ) : bindings === null ? (
          <p className="ss-muted" role="status">
            {t('common.loading')}
          </p>
        ) : bindings.length === 0 ? (
          <p className="ss-muted">{t('reactionRoles.empty')}</p>
        ) : (
          <ul className="ui-list ss-list">
            {bindings.map((binding) => {
              const channel = channels.find((entry) => entry.id === binding.channelId);
              const role = roles.find((entry) => entry.id === binding.roleId);
              const shown = binding.emojiKey.startsWith('unicode:')
                ? binding.emojiKey.slice('unicode:'.length)
                : t('reactionRoles.customEmojiLabel');
              return (
                <li key={binding.id} className="ss-row" data-binding-id={binding.id}>
                  <span className="ss-reaction-emoji">{shown}</span>
                  <div className="ss-row__main">
                    <strong className="ss-row__title">#{channel?.name ?? binding.channelId}</strong>
                    <span className="ss-row__meta">
                      {t('reactionRoles.rowSummary', {
                        role: role?.name ?? binding.roleId,
                        messageId: binding.messageId.slice(0, 8),
                      })}
                    </span>
                  </div>
                  <Button
                    size="s"
                    variant="ghost"
                    busy={busy(`delete-${binding.id}`)}
                    busyLabel={t('reactionRoles.deleting')}
                    onClick={() => void remove(binding)}
                  >
                    {t('reactionRoles.delete')}
                  </Button>
                </li>
              );
            })}
          </ul>
        )}
      </Card>
    </div>
  );
}
