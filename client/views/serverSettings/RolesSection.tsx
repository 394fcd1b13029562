// Roles: the list by rank (the default role last), creating, editing and deleting roles, and
// dragging the roles the user may edit into a new order below the ones they may not.
import { useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { serverApi } from '../../api';
import { useTranslation } from '../../i18n';
import { canCreateRoles, canEditRole, getPermissionOptions, sortRolesByRank } from '../../permissions';
import { useServerStore } from '../../stores/serverStore';
import { toast } from '../../stores/toastStore';
import { Button, ConfirmDialog, IconButton, TextField } from '../ui';
import { moveRole, NEUTRAL_ROLE_COLOR, ROLE_COLOR_PRESETS, ROLE_NAME_MAX } from './rules';
import {
  Card,
  Chip,
  reportFailure,
  SectionHeader,
  useBusy,
  type SectionContext,
  type SettingsRole,
  Toggle,
} from './shared';

/** A press must move this far before it becomes a drag. */
const DRAG_THRESHOLD_PX = 6;

interface RoleDraft {
  name: string;
  colorHex: string | null;
  permissions: string[];
  displaySeparately: boolean;
  mentionable: boolean;
}

function draftOf(role: SettingsRole): RoleDraft {
  return {
    name: role.name,
    colorHex: role.colorHex ? role.colorHex.toUpperCase() : null,
    permissions: [...(role.permissions ?? [])],
    displaySeparately: role.isSystemDefault ? false : Boolean(role.displaySeparately),
    mentionable: role.isSystemDefault ? false : Boolean(role.mentionable),
  };
}

interface DragState {
  roleId: string;
  from: number;
  startY: number;
  started: boolean;
  slot: number | null;
}

export function RolesSection({ context }: { context: SectionContext }) {
  const { t } = useTranslation();
  const { server, userId, me, roles } = context;
  const ranked = useMemo(() => sortRolesByRank(roles.filter((role) => !role.isSystemDefault)), [roles]);
  const defaultRole = roles.find((role) => role.isSystemDefault) ?? null;
  const listed = useMemo(() => (defaultRole ? [...ranked, defaultRole] : ranked), [ranked, defaultRole]);
  const editable = (role: SettingsRole) => canEditRole(server, userId, me, role, roles);
  const locked = ranked.filter((role) => !editable(role)).length;

  const [selectedId, setSelectedId] = useState<string | null>(listed[0]?.id ?? null);
  const selected = listed.find((role) => role.id === selectedId) ?? null;
  useEffect(() => {
    if (!selected && listed.length > 0) setSelectedId(listed[0].id);
  }, [selected, listed]);

  const [draft, setDraft] = useState<RoleDraft | null>(selected ? draftOf(selected) : null);
  const draftFor = useRef<string | null>(selected?.id ?? null);
  useEffect(() => {
    // A new selection loads its role; a reload of the same role keeps what the user typed.
    if (selected && draftFor.current !== selected.id) {
      draftFor.current = selected.id;
      setDraft(draftOf(selected));
    }
  }, [selected]);

  const { setUnsaved } = context;
  const unsaved = draft !== null && selected !== null && JSON.stringify(draft) !== JSON.stringify(draftOf(selected));
  useEffect(() => setUnsaved(unsaved), [unsaved, setUnsaved]);

  const { run, busy } = useBusy();
  const [confirmDelete, setConfirmDelete] = useState(false);
  const permissionOptions = useMemo(() => getPermissionOptions(t), [t]);

  // ---- drag to reorder ----
  const [drag, setDrag] = useState<DragState | null>(null);
  const dragRef = useRef<DragState | null>(null);
  const suppressClick = useRef(false);
  const rankedIds = ranked.map((role) => role.id);

  const updateDrag = (next: DragState | null) => {
    dragRef.current = next;
    setDrag(next);
  };

  useEffect(() => {
    if (!drag) return;
    const onMove = (event: PointerEvent) => {
      const current = dragRef.current;
      if (!current) return;
      if (!current.started) {
        if (Math.abs(event.clientY - current.startY) < DRAG_THRESHOLD_PX) return;
        document.body.classList.add('is-role-dragging');
        updateDrag({ ...current, started: true });
        return;
      }
      const target = (event.target as Element | null)?.closest?.('[data-drop-index]') as HTMLElement | null;
      if (!target) return;
      const index = Number(target.dataset.dropIndex);
      let slot = index;
      if (target.dataset.roleId) {
        const rect = target.getBoundingClientRect();
        if (event.clientY > rect.top + rect.height / 2) slot = index + 1;
      }
      if (slot < locked) slot = locked;
      if (slot !== current.slot) updateDrag({ ...current, slot });
    };
    const onUp = () => {
      const current = dragRef.current;
      updateDrag(null);
      document.body.classList.remove('is-role-dragging');
      if (!current?.started) return;
      suppressClick.current = true;
      window.setTimeout(() => {
        suppressClick.current = false;
      }, 0);
      if (current.slot === null) return;
      const next = moveRole(rankedIds, current.from, current.slot, locked);
      if (next) void reorder(next);
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
    window.addEventListener('pointercancel', onUp);
    return () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      window.removeEventListener('pointercancel', onUp);
    };
    // The listeners live for one drag; they read the latest state through dragRef.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [drag !== null]);

  useEffect(() => () => document.body.classList.remove('is-role-dragging'), []);

  const startDrag = (role: SettingsRole, index: number) => (event: ReactPointerEvent) => {
    if (event.button !== 0 || role.isSystemDefault || !editable(role) || busy('reorder')) return;
    updateDrag({ roleId: role.id, from: index, startY: event.clientY, started: false, slot: null });
  };

  const reorder = (roleIds: string[]) =>
    run('reorder', async () => {
      try {
        await serverApi.reorderRoles(server.id, roleIds);
        await context.refresh();
        toast.success(t('serverSettings.roles.reorderSuccess'));
      } catch (error) {
        reportFailure(error, 'serverSettings.roleReorderFailed');
      }
    });

  // ---- create, save, delete ----
  const create = () =>
    run('create', async () => {
      try {
        const role = await serverApi.createRole(server.id, {});
        await context.refresh();
        setSelectedId(role.id);
        toast.success(t('serverSettings.roles.createSuccess'));
      } catch (error) {
        reportFailure(error, 'serverSettings.roleCreateFailed');
      }
    });

  const save = () =>
    run('save', async () => {
      if (!selected || !draft) return;
      try {
        const saved = await serverApi.updateRole(server.id, selected.id, {
          name: selected.isSystemDefault ? selected.name : draft.name.trim(),
          colorHex: draft.colorHex,
          permissions: draft.permissions,
          displaySeparately: selected.isSystemDefault ? false : draft.displaySeparately,
          mentionable: selected.isSystemDefault ? false : draft.mentionable,
        });
        const store = useServerStore.getState();
        const current = store.roles[server.id] ?? [];
        store.setRoles(
          server.id,
          current.map((role) => (role.id === saved.id ? { ...role, ...saved } : role)),
        );
        setDraft(draftOf({ ...selected, ...saved }));
        toast.success(t('serverSettings.roles.updateSuccess'));
        void context.refresh();
      } catch (error) {
        reportFailure(error, 'serverSettings.roleUpdateFailed');
      }
    });

  const remove = () =>
    run('delete', async () => {
      if (!selected) return;
      try {
        await serverApi.deleteRole(server.id, selected.id);
        setConfirmDelete(false);
        toast.success(t('serverSettings.roles.deleteSuccess'));
        await context.refresh();
      } catch (error) {
        reportFailure(error, 'serverSettings.roleDeleteFailed');
      }
    });

  const canEditSelected = selected ? editable(selected) : false;
  const isDefault = Boolean(selected?.isSystemDefault);
  const nameValid = isDefault || (draft?.name.trim() ?? '') !== '';
  const setField = <K extends keyof RoleDraft>(key: K, value: RoleDraft[K]) =>
    setDraft((current) => (current ? { ...current, [key]: value } : current));

  return (
    <div className="ss-section ss-roles-section">
      <SectionHeader
        kicker={t('serverSettings.header.rolesKicker')}
        title={t('serverSettings.header.rolesTitle')}
        body={t('serverSettings.header.rolesBody')}
      />
      <div className="ss-roles">
        <aside className="ss-roles__sidebar">
          <div className="ss-roles__sidebar-head">
            <span>{t('serverSettings.roles.sidebarTitle')}</span>
            <IconButton
              label={t('serverSettings.roles.createAria')}
              disabled={!canCreateRoles(server, userId, me, roles) || busy('create')}
              onClick={() => void create()}
            >
              <span aria-hidden="true">+</span>
            </IconButton>
          </div>
          {listed.length === 0 ? <p className="ss-muted">{t('serverSettings.roles.empty')}</p> : null}
          <ul className="ss-roles__list" aria-busy={busy('reorder') || undefined}>
            {ranked.map((role, index) => (
              <RoleListEntry
                key={role.id}
                role={role}
                index={index}
                slotBefore={drag?.started === true && drag.slot === index && index >= locked}
                selected={role.id === selectedId}
                reorderable={editable(role)}
                dragged={drag?.started === true && drag.roleId === role.id}
                onPointerDown={startDrag(role, index)}
                onSelect={() => {
                  if (!suppressClick.current) setSelectedId(role.id);
                }}
              />
            ))}
            <li
              className={`ss-roles__slot${drag?.started && drag.slot === ranked.length ? ' is-target' : ''}`}
              data-drop-index={ranked.length}
              aria-hidden="true"
            />
            {defaultRole ? (
              <li>
                <button
                  type="button"
                  className={`ss-role-item${defaultRole.id === selectedId ? ' is-selected' : ''}`}
                  aria-pressed={defaultRole.id === selectedId}
                  onClick={() => setSelectedId(defaultRole.id)}
                >
                  <span
                    className="ss-swatch"
                    style={{ background: defaultRole.colorHex ?? NEUTRAL_ROLE_COLOR }}
                    aria-hidden="true"
                  />
                  <span className="ss-role-item__name">{defaultRole.name}</span>
                  <Chip>{t('serverSettings.roles.systemChip')}</Chip>
                </button>
              </li>
            ) : null}
          </ul>
        </aside>

        {selected && draft ? (
          <div className="ss-form ss-role-editor" data-role-id={selected.id}>
            <Card
              title={t('serverSettings.roles.identityTitle')}
              body={t('serverSettings.roles.identityBody')}
              chip={
                <Chip tone="accent">
                  {isDefault ? t('serverSettings.roles.defaultChip') : t('serverSettings.roles.customChip')}
                </Chip>
              }
            >
              <TextField
                label={t('serverSettings.roles.nameLabel')}
                value={draft.name}
                maxLength={ROLE_NAME_MAX}
                showCounter={!isDefault}
                readOnly={isDefault}
                disabled={!canEditSelected}
                onChange={(event) => setField('name', event.target.value)}
              />
              <div className="ui-field">
                <span className="ui-field__label">{t('serverSettings.roles.colorLabel')}</span>
                <div className="ss-colors">
                  <input
                    type="color"
                    aria-label={t('serverSettings.roles.colorLabel')}
                    value={(draft.colorHex ?? NEUTRAL_ROLE_COLOR).toLowerCase()}
                    disabled={!canEditSelected}
                    onChange={(event) => setField('colorHex', event.target.value.toUpperCase())}
                  />
                  {ROLE_COLOR_PRESETS.map((color) => (
                    <button
                      key={color}
                      type="button"
                      className={`ss-color-swatch${draft.colorHex === color ? ' is-selected' : ''}`}
                      style={{ background: color }}
                      aria-label={color}
                      aria-pressed={draft.colorHex === color}
                      disabled={!canEditSelected}
                      onClick={() => setField('colorHex', color)}
                    />
                  ))}
                  <Button
                    size="s"
                    variant="ghost"
                    disabled={!canEditSelected || draft.colorHex === null}
                    onClick={() => setField('colorHex', null)}
                  >
                    {t('serverSettings.roles.clearColor')}
                  </Button>
                </div>
              </div>
            </Card>

            <Card title={t('serverSettings.roles.settingsTitle')} body={t('serverSettings.roles.settingsBody')}>
              <Toggle
                title={t('serverSettings.roles.displaySeparatelyTitle')}
                body={t('serverSettings.roles.displaySeparatelyBody')}
                checked={draft.displaySeparately}
                disabled={!canEditSelected || isDefault}
                onChange={(value) => setField('displaySeparately', value)}
              />
              <Toggle
                title={t('serverSettings.roles.mentionableTitle')}
                body={t('serverSettings.roles.mentionableBody')}
                checked={draft.mentionable}
                disabled={!canEditSelected || isDefault}
                onChange={(value) => setField('mentionable', value)}
              />
            </Card>

            <Card title={t('serverSettings.roles.permissionsTitle')} body={t('serverSettings.roles.permissionsBody')}>
              <ul className="ss-permission-list">
                {permissionOptions.map((option) => (
                  <li key={option.value}>
                    <Toggle
                      title={option.label}
                      body={option.description}
                      checked={draft.permissions.includes(option.value)}
                      disabled={!canEditSelected}
                      onChange={(value) =>
                        setField(
                          'permissions',
                          value
                            ? [...draft.permissions.filter((p) => p !== option.value), option.value]
                            : draft.permissions.filter((p) => p !== option.value),
                        )
                      }
                    />
                  </li>
                ))}
              </ul>
            </Card>

            <div className="ss-footer">
              {!isDefault ? (
                <Button variant="danger" disabled={!canEditSelected} onClick={() => setConfirmDelete(true)}>
                  {t('serverSettings.roles.delete')}
                </Button>
              ) : null}
              <Button
                variant="primary"
                disabled={!canEditSelected || !nameValid}
                busy={busy('save')}
                busyLabel={t('serverSettings.roles.saveBusy')}
                onClick={() => void save()}
              >
                {t('serverSettings.roles.save')}
              </Button>
            </div>
          </div>
        ) : null}
      </div>
      <ConfirmDialog
        open={confirmDelete && selected !== null}
        title={t('serverSettings.roles.delete')}
        description={selected ? t('serverSettings.roles.deleteConfirm', { name: selected.name }) : undefined}
        confirmLabel={t('common.delete')}
        busyLabel={t('common.deleting')}
        danger
        busy={busy('delete')}
        onConfirm={() => void remove()}
        onCancel={() => setConfirmDelete(false)}
      />
    </div>
  );
}

function RoleListEntry({
  role,
  index,
  slotBefore,
  selected,
  reorderable,
  dragged,
  onPointerDown,
  onSelect,
}: {
  role: SettingsRole;
  index: number;
  slotBefore: boolean;
  selected: boolean;
  reorderable: boolean;
  dragged: boolean;
  onPointerDown: (event: ReactPointerEvent) => void;
  onSelect: () => void;
}) {
  return (
    <>
      <li className={`ss-roles__slot${slotBefore ? ' is-target' : ''}`} data-drop-index={index} aria-hidden="true" />
      <li>
        <button
          type="button"
          className={[
            'ss-role-item',
            selected ? 'is-selected' : '',
            reorderable ? 'is-reorderable' : '',
            dragged ? 'is-dragged' : '',
          ]
            .filter(Boolean)
            .join(' ')}
          aria-pressed={selected}
          data-role-id={role.id}
          data-drop-index={index}
          onPointerDown={onPointerDown}
          onClick={onSelect}
        >
          <span className="ss-swatch" style={{ background: role.colorHex ?? NEUTRAL_ROLE_COLOR }} aria-hidden="true" />
          <span className="ss-role-item__name">{role.name}</span>
        </button>
      </li>
    </>
  );
}
