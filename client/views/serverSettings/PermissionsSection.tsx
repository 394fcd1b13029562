// Channel permission rules: pick a category or a channel, edit its rules as cards (everyone, a
// role or a member, each with allow and deny pills in five groups) and replace them as a whole.
import { useEffect, useMemo, useRef, useState } from 'react';
import { serverApi } from '../../api';
import type {
  CategoryRecord,
  ChannelRecord,
  OverrideTargetType,
  PermissionOverrideInput,
  PermissionOverrideRecord,
} from '../../api/types';
import { compareText, useTranslation } from '../../i18n';
import {
  hasServerPermission,
  PERMISSION_GROUPS,
  permissionKeys,
  sortRolesByRank,
  togglePermissionState,
  type ServerPermission,
} from '../../permissions';
import { toast } from '../../stores/toastStore';
import { Button, IconButton, SelectField } from '../ui';
import { Card, reportFailure, SectionHeader, useBusy, type SectionContext } from './shared';
import { freeRuleTargets, newRuleTarget } from './rules';

type Scope = 'categories' | 'channels';

interface RuleCard extends PermissionOverrideInput {
  /** Local identity of the card in the editor; never sent. */
  uid: string;
}

let nextUid = 0;
const newUid = () => `rule-${(nextUid += 1)}`;

/** Categories by position. */
export function orderedCategories(categories: readonly CategoryRecord[]): CategoryRecord[] {
  return categories.slice().sort((a, b) => a.position - b.position);
}

/** Channels grouped by category id (channels outside a category first), then position, then name. */
export function orderedChannels(channels: readonly ChannelRecord[]): ChannelRecord[] {
  return channels.slice().sort((a, b) => {
    if (a.categoryId !== b.categoryId) {
      if (a.categoryId === null) return -1;
      if (b.categoryId === null) return 1;
      const byCategory = compareText(a.categoryId, b.categoryId);
      if (byCategory !== 0) return byCategory;
    }
    return a.position - b.position || compareText(a.name, b.name);
  });
}

/** The rules as the service stores them, for telling edited cards from the loaded or saved ones. */
const rulesKey = (cards: readonly RuleCard[]) => JSON.stringify(cards.map(({ uid: _uid, ...rule }) => rule));

function toCard(rule: PermissionOverrideRecord | PermissionOverrideInput): RuleCard {
  return {
    uid: newUid(),
    targetType: rule.targetType,
    targetRoleId: rule.targetType === 'Role' ? rule.targetRoleId : null,
    targetUserId: rule.targetType === 'Member' ? rule.targetUserId : null,
    allowPermissions: [...(rule.allowPermissions ?? [])],
    denyPermissions: [...(rule.denyPermissions ?? [])],
  };
}

export function PermissionsSection({ context }: { context: SectionContext }) {
  const { t } = useTranslation();
  const { server, userId, roles, members, categories, channels } = context;
  const canEdit =
    hasServerPermission(server, 'EditChannels', userId) || hasServerPermission(server, 'ManageRoles', userId);
  const [scope, setScope] = useState<Scope>('categories');
  const surfaces = useMemo(
    () =>
      scope === 'categories'
        ? orderedCategories(categories).map((category) => ({
            id: category.id,
            label: category.name,
            name: category.name,
          }))
        : orderedChannels(channels).map((channel) => ({
            id: channel.id,
            label: `${channel.type === 'voice' ? '🎙' : '#'} ${channel.name}`,
            name: channel.name,
          })),
    [scope, categories, channels],
  );
  const [surfaceId, setSurfaceId] = useState<string | null>(null);
  const selected = canEdit ? (surfaces.find((surface) => surface.id === surfaceId) ?? surfaces[0] ?? null) : null;

  const roleOptions = useMemo(() => sortRolesByRank(roles.filter((role) => !role.isSystemDefault)), [roles]);
  const memberOptions = useMemo(
    () => members.slice().sort((a, b) => compareText(a.displayName, b.displayName)),
    [members],
  );

  const [cards, setCards] = useState<RuleCard[]>([]);
  const [savedKey, setSavedKey] = useState('[]');
  const [loading, setLoading] = useState(false);
  const [loadFailed, setLoadFailed] = useState(false);
  const loadSeq = useRef(0);
  const { run, busy } = useBusy();

  const selectedKey = selected ? `${scope}:${selected.id}` : null;
  useEffect(() => {
    if (!selected) {
      setCards([]);
      setSavedKey('[]');
      return;
    }
    const seq = (loadSeq.current += 1);
    setLoading(true);
    setLoadFailed(false);
    const request =
      scope === 'categories'
        ? serverApi.getCategoryPermissions(server.id, selected.id)
        : serverApi.getChannelPermissions(server.id, selected.id);
    request.then(
      (rules) => {
        if (seq !== loadSeq.current) return;
        const loaded = (Array.isArray(rules) ? rules : []).map(toCard);
        setCards(loaded);
        setSavedKey(rulesKey(loaded));
        setLoading(false);
      },
      (error) => {
        if (seq !== loadSeq.current) return;
        setCards([]);
        setSavedKey('[]');
        setLoading(false);
        setLoadFailed(true);
        reportFailure(error, 'serverSettings.permissionsLoadFailed');
      },
    );
    // Loads again when another surface is chosen.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [selectedKey, server.id]);

  const { setUnsaved } = context;
  const unsaved = !loading && rulesKey(cards) !== savedKey;
  useEffect(() => setUnsaved(unsaved), [unsaved, setUnsaved]);

  const update = (uid: string, change: (card: RuleCard) => RuleCard) =>
    setCards((current) => current.map((card) => (card.uid === uid ? change(card) : card)));

  // One rule per place: new rules and each rule's choices offer only places without one.
  const roleIds = useMemo(() => roleOptions.map((role) => role.id), [roleOptions]);
  const userIds = useMemo(() => memberOptions.map((member) => member.userId), [memberOptions]);
  const nextTarget = newRuleTarget(cards, roleIds, userIds);
  const freeFor = (card: RuleCard) => freeRuleTargets(cards, roleIds, userIds, card);

  const addRule = () =>
    setCards((current) => {
      const target = newRuleTarget(current, roleIds, userIds);
      return target ? [...current, { uid: newUid(), ...target, allowPermissions: [], denyPermissions: [] }] : current;
    });

  const setTargetType = (uid: string, targetType: OverrideTargetType) =>
    setCards((current) =>
      current.map((card) => {
        if (card.uid !== uid) return card;
        const free = freeRuleTargets(current, roleIds, userIds, card);
        return {
          ...card,
          targetType,
          targetRoleId: targetType === 'Role' ? (free.roleIds[0] ?? null) : null,
          targetUserId: targetType === 'Member' ? (free.userIds[0] ?? null) : null,
        };
      }),
    );

  const togglePill = (uid: string, permission: ServerPermission) =>
    update(uid, (card) =>
      togglePermissionState(card, permission, card.allowPermissions.includes(permission) ? 'deny' : 'allow'),
    );

  const save = () =>
    run('save', async () => {
      if (!selected) return;
      const overrides: PermissionOverrideInput[] = cards.map((card) => ({
        targetType: card.targetType,
        targetRoleId: card.targetType === 'Role' ? card.targetRoleId : null,
        targetUserId: card.targetType === 'Member' ? card.targetUserId : null,
        allowPermissions: card.allowPermissions,
        denyPermissions: card.denyPermissions,
      }));
      try {
        if (scope === 'categories') await serverApi.replaceCategoryPermissions(server.id, selected.id, overrides);
        else await serverApi.replaceChannelPermissions(server.id, selected.id, overrides);
        setSavedKey(rulesKey(cards));
        toast.success(t('serverSettings.permissions.updateSuccess'));
        void context.refresh();
      } catch (error) {
        reportFailure(error, 'serverSettings.permissionsUpdateFailed');
      }
    });

  const surfaceText = selected
    ? t(
        scope === 'categories'
          ? 'serverSettings.permissions.resourceCategory'
          : 'serverSettings.permissions.resourceChannel',
        { value: selected.name },
      )
    : t('serverSettings.permissions.resourceNone');

  return (
    <div className="ss-section ss-permissions">
      <SectionHeader
        kicker={t('serverSettings.header.permissionsKicker')}
        title={t('serverSettings.header.permissionsTitle')}
        body={t('serverSettings.header.permissionsBody')}
      />
      <Card title={t('serverSettings.permissions.resourceTitle')} body={t('serverSettings.permissions.resourceBody')}>
        <div className="ss-tabs" role="group">
          {(['categories', 'channels'] as const).map((value) => (
            <button
              key={value}
              type="button"
              className={`chip ss-choice${scope === value ? ' is-selected' : ''}`}
              aria-pressed={scope === value}
              onClick={() => setScope(value)}
            >
              {t(
                value === 'categories'
                  ? 'serverSettings.permissions.categoriesTab'
                  : 'serverSettings.permissions.channelsTab',
              )}
            </button>
          ))}
        </div>
        {surfaces.length === 0 ? (
          <p className="ss-muted">{t('serverSettings.permissions.noResource')}</p>
        ) : (
          <SelectField
            label={t(
              scope === 'categories'
                ? 'serverSettings.permissions.selectCategory'
                : 'serverSettings.permissions.selectChannel',
            )}
            selectClassName="ss-select"
            value={selected?.id ?? ''}
            disabled={!canEdit}
            onChange={(event) => setSurfaceId(event.target.value)}
          >
            {surfaces.map((surface) => (
              <option key={surface.id} value={surface.id}>
                {surface.label}
              </option>
            ))}
          </SelectField>
        )}
      </Card>

      <Card
        title={t('serverSettings.permissions.editorTitle')}
        body={`${t('serverSettings.permissions.selectedSurfaceLabel')}: ${surfaceText}`}
        chip={
          <Button
            size="s"
            disabled={!canEdit || !selected || loading || loadFailed || nextTarget === null}
            onClick={addRule}
          >
            {t('serverSettings.permissions.newRule')}
          </Button>
        }
      >
        {loading ? (
          <p className="ss-muted" role="status">
            {t('serverSettings.permissions.loading')}
          </p>
        ) : loadFailed ? (
          <p className="ss-error" role="alert">
            {t('serverSettings.permissionsLoadFailed')}
          </p>
        ) : cards.length === 0 ? (
          <p className="ss-muted">{t('serverSettings.permissions.empty')}</p>
        ) : (
          cards.map((card) => (
            <div key={card.uid} className="ss-rule" data-target-type={card.targetType}>
              <div className="ss-rule__head">
                <SelectField
                  label={t('serverSettings.permissions.targetType')}
                  selectClassName="ss-select"
                  value={card.targetType}
                  disabled={!canEdit}
                  onChange={(event) => setTargetType(card.uid, event.target.value as OverrideTargetType)}
                >
                  <option value="Everyone" disabled={card.targetType !== 'Everyone' && !freeFor(card).everyone}>
                    {t('serverSettings.permissions.targetTypeEveryone')}
                  </option>
                  <option value="Role">{t('serverSettings.permissions.targetTypeRole')}</option>
                  <option value="Member">{t('serverSettings.permissions.targetTypeMember')}</option>
                </SelectField>
                {card.targetType === 'Role' ? (
                  <label className="ui-field ss-inline__grow">
                    <span className="ui-field__label">{t('serverSettings.permissions.roleLabel')}</span>
                    {roleOptions.length === 0 ? (
                      <span className="ss-muted">{t('serverSettings.permissions.noRole')}</span>
                    ) : (
                      <select
                        className="ui-field__input ss-select"
                        value={card.targetRoleId ?? ''}
                        disabled={!canEdit}
                        onChange={(event) =>
                          update(card.uid, (current) => ({ ...current, targetRoleId: event.target.value }))
                        }
                      >
                        {roleOptions
                          .filter((role) => role.id === card.targetRoleId || freeFor(card).roleIds.includes(role.id))
                          .map((role) => (
                            <option key={role.id} value={role.id}>
                              {role.name}
                            </option>
                          ))}
                      </select>
                    )}
                  </label>
                ) : null}
                {card.targetType === 'Member' ? (
                  <label className="ui-field ss-inline__grow">
                    <span className="ui-field__label">{t('serverSettings.permissions.memberLabel')}</span>
                    {memberOptions.length === 0 ? (
                      <span className="ss-muted">{t('serverSettings.permissions.noMember')}</span>
                    ) : (
                      <select
                        className="ui-field__input ss-select"
                        value={card.targetUserId ?? ''}
                        disabled={!canEdit}
                        onChange={(event) =>
                          update(card.uid, (current) => ({ ...current, targetUserId: event.target.value }))
                        }
                      >
                        {memberOptions
                          .filter(
                            (member) =>
                              member.userId === card.targetUserId || freeFor(card).userIds.includes(member.userId),
                          )
                          .map((member) => (
                            <option key={member.userId} value={member.userId}>
                              {member.displayName} (@{member.username})
                            </option>
                          ))}
                      </select>
                    )}
                  </label>
                ) : null}
                <IconButton
                  label={t('serverSettings.permissions.remove')}
                  tone="danger"
                  disabled={!canEdit}
                  onClick={() => setCards((current) => current.filter((entry) => entry.uid !== card.uid))}
                >
                  <span aria-hidden="true">✕</span>
                </IconButton>
              </div>
              {PERMISSION_GROUPS.map((group) => (
                <div key={group.id} className="ss-rule__group">
                  <h4>{t(group.titleKey)}</h4>
                  <p>{t(group.bodyKey)}</p>
                  <div className="ss-chip-row">
                    {group.permissions.map((permission) => {
                      const grantable = canEdit && hasServerPermission(server, permission, userId);
                      const state = card.allowPermissions.includes(permission)
                        ? 'allow'
                        : card.denyPermissions.includes(permission)
                          ? 'deny'
                          : 'none';
                      const { labelKey, descriptionKey } = permissionKeys(permission);
                      return (
                        <button
                          key={permission}
                          type="button"
                          className={`chip ss-pill is-${state}`}
                          data-permission={permission}
                          disabled={!grantable}
                          title={grantable ? t(descriptionKey) : t('serverSettings.permissions.notGrantable')}
                          onClick={() => togglePill(card.uid, permission)}
                        >
                          <span className="ss-pill__state">
                            {state === 'allow'
                              ? t('serverSettings.permissions.allowState')
                              : state === 'deny'
                                ? t('serverSettings.permissions.denyState')
                                : '+'}
                          </span>
                          {t(labelKey)}
                        </button>
                      );
                    })}
                  </div>
                </div>
              ))}
            </div>
          ))
        )}
        <div className="ss-footer">
          <Button
            variant="primary"
            disabled={!canEdit || !selected || loading || loadFailed}
            busy={busy('save')}
            busyLabel={t('serverSettings.permissions.saveBusy')}
            onClick={() => void save()}
          >
            {t('serverSettings.permissions.save')}
          </Button>
        </div>
      </Card>
    </div>
  );
}
