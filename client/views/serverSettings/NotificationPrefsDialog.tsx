// The signed-in user's notification preferences for one server: the server's default level, the
// mention suppressions, a timed mute and a level per category. Every change is saved at once, one
// request at a time; the dialog stays open until that request settles.
import { useEffect, useState } from 'react';
import { notificationPreferenceApi, serverApi } from '../../api';
import type {
  CategoryRecord,
  NotificationLevel,
  NotificationPreferences,
  ServerNotificationPreference,
  ServerRecord,
} from '../../api/types';
import { useTranslation } from '../../i18n';
import { useServerStore } from '../../stores/serverStore';
import { toast } from '../../stores/toastStore';
import { describeApiError } from '../../session/describeApiError';
import { Button, Dialog } from '../ui';
import { MUTE_CHOICES_MINUTES, muteChipFor } from './rules';
import { reportFailure, Toggle } from './shared';
import './serverSettings.css';

const SERVER_LEVELS: { level: NotificationLevel; key: string }[] = [
  { level: 'AllMessages', key: 'notificationPrefs.level.allMessages' },
  { level: 'MentionsOnly', key: 'notificationPrefs.level.mentionsOnly' },
  { level: 'Nothing', key: 'notificationPrefs.level.nothing' },
];
const CATEGORY_LEVELS: { level: NotificationLevel; key: string }[] = [
  { level: 'Default', key: 'notificationPrefs.level.inherit' },
  ...SERVER_LEVELS,
];
const MUTE_KEYS: Record<number, string> = {
  15: 'notificationPrefs.mute.15m',
  60: 'notificationPrefs.mute.1h',
  180: 'notificationPrefs.mute.3h',
  480: 'notificationPrefs.mute.8h',
  1440: 'notificationPrefs.mute.24h',
};

const NO_CATEGORIES: CategoryRecord[] = [];

export function NotificationPrefsDialog({ server, onClose }: { server: ServerRecord; onClose: () => void }) {
  const { t } = useTranslation();
  const storedCategories = useServerStore((state) => state.categories[server.id]);
  const [fetchedCategories, setFetchedCategories] = useState<CategoryRecord[] | null>(null);
  const [prefs, setPrefs] = useState<NotificationPreferences | null>(null);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    let live = true;
    notificationPreferenceApi.getForServer(server.id).then(
      (answer) => {
        if (!live) return;
        if (!answer || typeof answer.server !== 'object' || answer.server === null) {
          toast.error(t('notificationPrefs.error.loadFailed'));
          onClose();
          return;
        }
        setPrefs({ server: answer.server, categories: Array.isArray(answer.categories) ? answer.categories : [] });
      },
      (error) => {
        if (!live) return;
        toast.error(describeApiError(error, 'notificationPrefs.error.loadFailed'));
        onClose();
      },
    );
    if (!storedCategories)
      serverApi.getChannelCategories(server.id).then(
        (list) => live && setFetchedCategories(list),
        () => {
          // Without the categories only the server-wide choices are offered.
        },
      );
    return () => {
      live = false;
    };
    // Loaded once per opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [server.id]);

  const categories = (storedCategories ?? fetchedCategories ?? NO_CATEGORIES)
    .slice()
    .sort((a, b) => a.position - b.position);

  const saveServer = async (change: Partial<ServerNotificationPreference>) => {
    if (!prefs || saving) return;
    setSaving(true);
    try {
      const answer = await notificationPreferenceApi.setForServer(server.id, { ...prefs.server, ...change });
      setPrefs((current) => (current ? { ...current, server: answer } : current));
    } catch (error) {
      reportFailure(error, 'notificationPrefs.error.saveFailed');
    } finally {
      setSaving(false);
    }
  };

  const saveCategory = async (categoryId: string, level: NotificationLevel) => {
    if (!prefs || saving) return;
    setSaving(true);
    try {
      const answer = await notificationPreferenceApi.setForCategory(server.id, categoryId, level);
      setPrefs((current) =>
        current
          ? {
              ...current,
              categories: current.categories.some((entry) => entry.categoryId === categoryId)
                ? current.categories.map((entry) =>
                    entry.categoryId === categoryId ? { ...answer, categoryId } : entry,
                  )
                : [...current.categories, { ...answer, categoryId }],
            }
          : current,
      );
    } catch (error) {
      reportFailure(error, 'notificationPrefs.error.saveFailed');
    } finally {
      setSaving(false);
    }
  };

  const serverLevel = prefs?.server.level === 'Default' ? 'AllMessages' : prefs?.server.level;
  const muteChip = muteChipFor(prefs?.server.mutedUntil ?? null);

  return (
    <Dialog
      open
      onClose={onClose}
      locked={saving}
      size="l"
      className="notification-prefs-dialog"
      footer={
        <Button variant="ghost" disabled={saving} onClick={onClose}>
          {t('common.close')}
        </Button>
      }
      kicker={t('notificationPrefs.kicker')}
      title={server.name}
      description={t('notificationPrefs.subtitle')}
    >
      {!prefs ? (
        <p className="ss-muted" role="status">
          {t('common.loading')}
        </p>
      ) : (
        <div className="notification-prefs" aria-busy={saving || undefined}>
          <section className="notification-prefs__group">
            <h3>{t('notificationPrefs.serverLevelTitle')}</h3>
            <p>{t('notificationPrefs.serverLevelDescription')}</p>
            <ChipRow
              label={t('notificationPrefs.serverLevelTitle')}
              options={SERVER_LEVELS.map(({ level, key }) => ({ value: level, label: t(key) }))}
              value={serverLevel ?? 'AllMessages'}
              disabled={saving}
              onPick={(level) => void saveServer({ level })}
            />
          </section>
          <Toggle
            title={t('notificationPrefs.suppressEveryoneTitle')}
            body={t('notificationPrefs.suppressEveryoneDescription')}
            checked={prefs.server.suppressEveryone}
            disabled={saving}
            onChange={(value) => void saveServer({ suppressEveryone: value })}
          />
          <Toggle
            title={t('notificationPrefs.suppressRolesTitle')}
            body={t('notificationPrefs.suppressRolesDescription')}
            checked={prefs.server.suppressRoleMentions}
            disabled={saving}
            onChange={(value) => void saveServer({ suppressRoleMentions: value })}
          />
          <section className="notification-prefs__group">
            <h3>{t('notificationPrefs.muteTitle')}</h3>
            <p>{t('notificationPrefs.muteDescription')}</p>
            <ChipRow
              label={t('notificationPrefs.muteTitle')}
              options={[
                { value: 'off', label: t('notificationPrefs.mute.off') },
                ...MUTE_CHOICES_MINUTES.map((minutes) => ({ value: String(minutes), label: t(MUTE_KEYS[minutes]) })),
              ]}
              value={muteChip === null ? 'off' : String(muteChip)}
              disabled={saving}
              onPick={(value) =>
                void saveServer({
                  mutedUntil: value === 'off' ? null : new Date(Date.now() + Number(value) * 60_000).toISOString(),
                })
              }
            />
          </section>
          {categories.length > 0 ? (
            <section className="notification-prefs__group">
              <h3>{t('notificationPrefs.categoriesTitle')}</h3>
              <p>{t('notificationPrefs.categoriesDescription')}</p>
              <ul className="notification-prefs__categories">
                {categories.map((category) => {
                  const level = prefs.categories.find((entry) => entry.categoryId === category.id)?.level ?? 'Default';
                  return (
                    <li key={category.id} data-category-id={category.id}>
                      <span className="notification-prefs__category-name">{category.name}</span>
                      <ChipRow
                        label={category.name}
                        options={CATEGORY_LEVELS.map(({ level: value, key }) => ({ value, label: t(key) }))}
                        value={level}
                        disabled={saving}
                        onPick={(value) => void saveCategory(category.id, value)}
                      />
                    </li>
                  );
                })}
              </ul>
            </section>
          ) : null}
        </div>
      )}
    </Dialog>
  );
}

function ChipRow<V extends string>({
  label,
  options,
  value,
  disabled,
  onPick,
}: {
  label: string;
  options: { value: V; label: string }[];
  value: V;
  disabled: boolean;
  onPick: (value: V) => void;
}) {
  return (
    <div className="ss-chip-row" role="group" aria-label={label}>
      {options.map((option) => (
        <button
          key={option.value}
          type="button"
          className={`chip ss-choice${option.value === value ? ' is-selected' : ''}`}
          aria-pressed={option.value === value}
          disabled={disabled}
          onClick={() => {
            if (option.value !== value) onPick(option.value);
          }}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}
