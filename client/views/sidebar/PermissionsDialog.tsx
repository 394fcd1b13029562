// The permission rules of one channel or category: an allow row and a deny row per rule, the
// @everyone rule first, rules for roles and members added on demand; saving replaces the whole list.
import { useEffect, useMemo, useState } from 'react';
import { serverApi } from '../../api/servers';
import type { MemberRecord, PermissionOverrideInput, RoleRecord } from '../../api/types';
import { compareText, useTranslation } from '../../i18n';
import { describeApiError } from '../../session/describeApiError';
import { error as errorToast, success as successToast } from '../../stores/toastStore';
import { Button } from '../ui/Button';
import { DialogActions } from '../ui/DialogActions';
import { Dialog } from '../ui/Dialog';
import { permissionKeys, SERVER_PERMISSIONS, togglePermissionState } from '../../permissions';
import type { EntityTarget } from './ChannelDialogs';

export interface EditableRule extends PermissionOverrideInput {
  key: string;
}

function ruleKey(rule: PermissionOverrideInput & { id?: string }): string {
  if (rule.targetType === 'Everyone') return 'everyone';
  if (rule.targetType === 'Role' && rule.targetRoleId) return `role:${rule.targetRoleId}`;
  if (rule.targetType === 'Member' && rule.targetUserId) return `member:${rule.targetUserId}`;
  return rule.id ?? `rule:${Math.random().toString(36).slice(2)}`;
}

/** The editor's list: the @everyone rule first (an empty one when there is none), then the rest in service order. */
export function editableRules(rules: readonly (PermissionOverrideInput & { id?: string })[]): EditableRule[] {
  const toEditable = (rule: PermissionOverrideInput & { id?: string }): EditableRule => ({
    key: ruleKey(rule),
    targetType: rule.targetType,
    targetRoleId: rule.targetRoleId ?? null,
    targetUserId: rule.targetUserId ?? null,
    allowPermissions: [...(rule.allowPermissions ?? [])],
    denyPermissions: [...(rule.denyPermissions ?? [])],
  });
  const everyone = rules.find((rule) => rule.targetType === 'Everyone');
  const rest = rules.filter((rule) => rule.targetType !== 'Everyone');
  const first = everyone
    ? toEditable(everyone)
    : {
        key: 'everyone',
        targetType: 'Everyone' as const,
        targetRoleId: null,
        targetUserId: null,
        allowPermissions: [],
        denyPermissions: [],
      };
  return [first, ...rest.map(toEditable)];
}

/** What is saved: rules with at least one permission set, without the editor's keys. */
export function rulesToSave(rules: readonly EditableRule[]): PermissionOverrideInput[] {
  return rules
    .filter((rule) => rule.allowPermissions.length > 0 || rule.denyPermissions.length > 0)
    .map(({ targetType, targetRoleId, targetUserId, allowPermissions, denyPermissions }) => ({
      targetType,
      targetRoleId,
      targetUserId,
      allowPermissions,
      denyPermissions,
    }));
}

export interface PermissionsDialogProps {
  serverId: string;
  target: EntityTarget;
  roles: RoleRecord[];
  members: MemberRecord[];
  onSaved: () => void;
  onClose: () => void;
}

export function PermissionsDialog({ serverId, target, roles, members, onSaved, onClose }: PermissionsDialogProps) {
  const { t, locale } = useTranslation();
  const [rules, setRules] = useState<EditableRule[] | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [busy, setBusy] = useState(false);
  const isChannel = target.kind === 'channel';
  const targetId = target.kind === 'channel' ? target.channel.id : target.category.id;
  const name = target.kind === 'channel' ? target.channel.name : target.category.name;

  useEffect(() => {
    let live = true;
    const load = isChannel
      ? serverApi.getChannelPermissions(serverId, targetId)
      : serverApi.getCategoryPermissions(serverId, targetId);
    load.then(
      (answer) => {
        if (live) setRules(editableRules(Array.isArray(answer) ? answer : []));
      },
      (failure) => {
        if (!live) return;
        setLoadFailed(true);
        errorToast(describeApiError(failure, 'serverSettings.permissionsLoadFailed'));
      },
    );
    return () => {
      live = false;
    };
  }, [serverId, targetId, isChannel]);

  const roleById = useMemo(() => new Map(roles.map((role) => [role.id, role])), [roles]);
  const memberById = useMemo(() => new Map(members.map((member) => [member.userId, member])), [members]);
  const pickableRoles = useMemo(
    () =>
      roles
        .filter((role) => !(role as RoleRecord & { isSystemDefault?: boolean }).isSystemDefault)
        .sort((a, b) => b.position - a.position || compareText(a.name, b.name)),
    [roles],
  );
  const pickableMembers = useMemo(
    () => members.slice().sort((a, b) => compareText(a.nickname ?? a.displayName, b.nickname ?? b.displayName)),
    [members],
  );

  const addRule = (rule: EditableRule) => {
    setRules((current) =>
      current === null || current.some((existing) => existing.key === rule.key) ? current : [...current, rule],
    );
  };

  const save = async () => {
    if (rules === null || busy) return;
    setBusy(true);
    try {
      const overrides = rulesToSave(rules);
      if (isChannel) await serverApi.replaceChannelPermissions(serverId, targetId, overrides);
      else await serverApi.replaceCategoryPermissions(serverId, targetId, overrides);
      successToast(t('serverSettings.permissions.updateSuccess'));
      onSaved();
      onClose();
    } catch (failure) {
      errorToast(describeApiError(failure, 'serverSettings.permissionsUpdateFailed'));
      setBusy(false);
    }
  };

  const ruleTitle = (rule: EditableRule) => {
    if (rule.targetType === 'Everyone') return { name: '@everyone', kind: t('channelSidebar.permissions.baseAccess') };
    if (rule.targetType === 'Role') {
      return {
        name: roleById.get(rule.targetRoleId ?? '')?.name ?? t('serverSettings.permissions.roleLabel'),
        kind: t('channelSidebar.permissions.roleRule'),
      };
    }
    const member = memberById.get(rule.targetUserId ?? '');
    return {
      name: member ? (member.nickname ?? member.displayName) : t('serverSettings.permissions.memberLabel'),
      kind: t('channelSidebar.permissions.memberRule'),
    };
  };

  return (
    <Dialog
      open
      onClose={onClose}
      locked={busy}
      size="l"
      className="sidebar-dialog sidebar-permissions-dialog"
      kicker={`${t('common.permissions')} · ${name}`}
      title={rules === null && !loadFailed ? t('channelSidebar.permissions.loadingTitle') : t('common.permissions')}
      description={
        rules === null && !loadFailed
          ? t('channelSidebar.permissions.loadingBody')
          : t(
              isChannel
                ? 'channelSidebar.modal.permissionsBodyChannel'
                : 'channelSidebar.modal.permissionsBodyCategory',
            )
      }
      footer={
        <DialogActions
          onCancel={onClose}
          onConfirm={() => void save()}
          confirmLabel={t('common.save')}
          busy={busy}
          confirmDisabled={rules === null}
          action="save"
        />
      }
    >
      {loadFailed ? (
        <p className="sidebar-dialog__error" role="alert">
          {t('serverSettings.permissionsLoadFailed')}
        </p>
      ) : null}
      {rules !== null ? (
        <div className="permission-editor" lang={locale}>
          <div className="permission-editor__add">
            <label>
              <span className="ui-field__label">{t('channelSidebar.permissions.addRoleRule')}</span>
              <select
                value=""
                disabled={busy}
                onChange={(event) => {
                  const roleId = event.target.value;
                  if (roleId)
                    addRule({
                      key: `role:${roleId}`,
                      targetType: 'Role',
                      targetRoleId: roleId,
                      targetUserId: null,
                      allowPermissions: [],
                      denyPermissions: [],
                    });
                }}
                name="add-role"
              >
                <option value="">{t('channelSidebar.permissions.selectRole')}</option>
                {pickableRoles.map((role) => (
                  <option key={role.id} value={role.id}>
                    {role.name}
                  </option>
                ))}
              </select>
            </label>
            <label>
              <span className="ui-field__label">{t('channelSidebar.permissions.addMemberRule')}</span>
              <select
                value=""
                disabled={busy}
                onChange={(event) => {
                  const userId = event.target.value;
                  if (userId)
                    addRule({
                      key: `member:${userId}`,
                      targetType: 'Member',
                      targetRoleId: null,
                      targetUserId: userId,
                      allowPermissions: [],
                      denyPermissions: [],
                    });
                }}
                name="add-member"
              >
                <option value="">{t('channelSidebar.permissions.selectMember')}</option>
                {pickableMembers.map((member) => (
                  <option key={member.userId} value={member.userId}>
                    {member.nickname ?? member.displayName}
                  </option>
                ))}
              </select>
            </label>
          </div>
          <ul className="permission-editor__rules">
            {rules.map((rule) => {
              const title = ruleTitle(rule);
              return (
                <li key={rule.key} className="permission-rule" data-rule={rule.key}>
                  <div className="permission-rule__head">
                    <strong>{title.name}</strong>
                    <span className="permission-rule__kind">{title.kind}</span>
                    {rule.targetType !== 'Everyone' ? (
                      <Button
                        size="s"
                        variant="ghost"
                        disabled={busy}
                        onClick={() =>
                          setRules((current) => current?.filter((candidate) => candidate.key !== rule.key) ?? current)
                        }
                      >
                        {t('serverSettings.permissions.remove')}
                      </Button>
                    ) : null}
                  </div>
                  {(['allow', 'deny'] as const).map((row) => {
                    const set = row === 'allow' ? rule.allowPermissions : rule.denyPermissions;
                    return (
                      <div
                        key={row}
                        className={`permission-rule__row is-${row}`}
                        role="group"
                        aria-label={`${title.name}: ${t(row === 'allow' ? 'serverSettings.permissions.allow' : 'serverSettings.permissions.deny')}`}
                      >
                        <span className="permission-rule__row-mark">
                          {t(row === 'allow' ? 'serverSettings.permissions.allow' : 'serverSettings.permissions.deny')}
                        </span>
                        {SERVER_PERMISSIONS.map((permission) => (
                          <button
                            key={permission}
                            type="button"
                            className={`permission-pill${set.includes(permission) ? ' is-set' : ''}`}
                            aria-pressed={set.includes(permission)}
                            disabled={busy}
                            data-permission={permission}
                            onClick={() =>
                              setRules(
                                (current) =>
                                  current?.map((candidate) =>
                                    candidate.key === rule.key
                                      ? togglePermissionState(candidate, permission, row)
                                      : candidate,
                                  ) ?? current,
                              )
                            }
                          >
                            {t(permissionKeys(permission).labelKey)}
                          </button>
                        ))}
                      </div>
                    );
                  })}
                </li>
              );
            })}
          </ul>
        </div>
      ) : null}
    </Dialog>
  );
}
