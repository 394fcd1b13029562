// The server's scheduled events: everyone sees them and marks interest; managers also create
// events in a voice channel and delete them.
import { useEffect, useState } from 'react';
import { serverApi, serverEventApi } from '../../api';
import type { ChannelRecord, ServerEvent, ServerRecord } from '../../api/types';
import { formatDateTime, hasTranslation, useTranslation } from '../../i18n';
import { useAuthStore } from '../../stores/authStore';
import { useServerStore } from '../../stores/serverStore';
import { Button, ConfirmDialog, Dialog, SelectField, TextField } from '../ui';
import { canManageEvents, EVENT_NAME_MAX } from './rules';
import { Chip, reportFailure, useBusy } from './shared';
import './serverSettings.css';

type EventRecord = ServerEvent & { status?: string };

/** Events by start time, earliest first. */
function byStart(a: ServerEvent, b: ServerEvent): number {
  return Date.parse(a.startsAt) - Date.parse(b.startsAt);
}

/** The status key as the dictionaries name it ("Scheduled", "Active", ...). */
function statusKey(status: string | undefined): string {
  const value = status && status !== '' ? status : 'Scheduled';
  return `events.status.${value.charAt(0).toUpperCase()}${value.slice(1)}`;
}

/** The value of a datetime-local field one hour from now, on the minute. */
function defaultStart(now: Date = new Date()): string {
  const start = new Date(now.getTime() + 60 * 60_000);
  start.setSeconds(0, 0);
  const pad = (value: number) => String(value).padStart(2, '0');
  return `${start.getFullYear()}-${pad(start.getMonth() + 1)}-${pad(start.getDate())}T${pad(start.getHours())}:${pad(start.getMinutes())}`;
}

export function EventsDialog({ server, onClose }: { server: ServerRecord; onClose: () => void }) {
  const { t, locale } = useTranslation();
  const storedChannels = useServerStore((state) => state.channels[server.id]);
  const [fetchedChannels, setFetchedChannels] = useState<ChannelRecord[] | null>(null);
  const [events, setEvents] = useState<EventRecord[] | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [name, setName] = useState('');
  const [startsAt, setStartsAt] = useState(() => defaultStart());
  const [channelId, setChannelId] = useState('');
  const [deleting, setDeleting] = useState<EventRecord | null>(null);
  const { run, busy } = useBusy();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const manager = canManageEvents(server, userId);

  useEffect(() => {
    let live = true;
    serverEventApi.list(server.id).then(
      (list) => live && setEvents((Array.isArray(list) ? list : []).slice().sort(byStart)),
      (error) => {
        if (!live) return;
        setLoadFailed(true);
        reportFailure(error, 'events.error.loadFailed');
      },
    );
    if (!storedChannels)
      serverApi.getChannels(server.id).then(
        (list) => live && setFetchedChannels(list),
        () => {
          // Without the channel list the events show without channel names.
        },
      );
    return () => {
      live = false;
    };
    // Loaded once per opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [server.id]);

  const channels = storedChannels ?? fetchedChannels ?? [];
  const voiceChannels = channels.filter((channel) => channel.type === 'voice').sort((a, b) => a.position - b.position);
  const chosenChannel = voiceChannels.some((channel) => channel.id === channelId)
    ? channelId
    : (voiceChannels[0]?.id ?? '');
  const startTime = Date.parse(startsAt);
  const canCreate = name.trim() !== '' && chosenChannel !== '' && !Number.isNaN(startTime);

  const create = () =>
    run('create', async () => {
      try {
        const created = await serverEventApi.create(server.id, {
          name,
          startsAt: new Date(startTime).toISOString(),
          channelId: chosenChannel,
        });
        setEvents((current) => [...(current ?? []).filter((event) => event.id !== created.id), created].sort(byStart));
        setName('');
      } catch (error) {
        reportFailure(error, 'events.error.createFailed');
      }
    });

  const toggleInterest = (event: EventRecord) =>
    run(`interest-${event.id}`, async () => {
      const interested = !event.isCurrentUserInterested;
      try {
        await serverEventApi.setInterest(server.id, event.id, interested);
        setEvents((current) =>
          (current ?? []).map((entry) =>
            entry.id === event.id
              ? {
                  ...entry,
                  isCurrentUserInterested: interested,
                  interestedCount: Math.max(0, entry.interestedCount + (interested ? 1 : -1)),
                }
              : entry,
          ),
        );
      } catch (error) {
        reportFailure(error, 'events.error.interestFailed');
      }
    });

  const remove = () =>
    run('delete', async () => {
      if (!deleting) return;
      try {
        await serverEventApi.delete(server.id, deleting.id);
        setEvents((current) => (current ?? []).filter((entry) => entry.id !== deleting.id));
        setDeleting(null);
      } catch (error) {
        reportFailure(error, 'events.error.deleteFailed');
      }
    });

  const channelName = (id: string | null) => channels.find((channel) => channel.id === id)?.name ?? null;

  return (
    <Dialog
      open
      onClose={onClose}
      size="l"
      className="events-dialog"
      kicker={t('events.kicker')}
      title={server.name}
      description={t('events.subtitle')}
      footer={
        <Button variant="ghost" onClick={onClose}>
          {t('common.close')}
        </Button>
      }
    >
      {manager ? (
        <section className="ui-card ss-card events-dialog__create">
          <h3 className="ss-card__title">{t('events.newEvent')}</h3>
          <div className="ss-form">
            <TextField
              label={t('events.namePlaceholder')}
              placeholder={t('events.namePlaceholder')}
              value={name}
              maxLength={EVENT_NAME_MAX}
              onChange={(event) => setName(event.target.value)}
            />
            <div className="ss-inline">
              <TextField
                className="ss-inline__grow"
                type="datetime-local"
                label={t('events.startsAtLabel')}
                value={startsAt}
                onChange={(event) => setStartsAt(event.target.value)}
              />
              {voiceChannels.length > 0 ? (
                <SelectField
                  label={t('events.channelLabel')}
                  className="ss-inline__grow"
                  value={chosenChannel}
                  onChange={(event) => setChannelId(event.target.value)}
                >
                  {voiceChannels.map((channel) => (
                    <option key={channel.id} value={channel.id}>
                      🎙 {channel.name}
                    </option>
                  ))}
                </SelectField>
              ) : null}
            </div>
            {voiceChannels.length === 0 ? <p className="ss-muted">{t('events.noVoiceChannel')}</p> : null}
            <div className="ss-actions">
              <Button
                variant="primary"
                disabled={!canCreate}
                busy={busy('create')}
                busyLabel={t('common.creating')}
                onClick={() => void create()}
              >
                {t('events.create')}
              </Button>
            </div>
          </div>
        </section>
      ) : null}

      {events === null ? (
        <p className="ss-muted" role={loadFailed ? 'alert' : 'status'}>
          {loadFailed ? t('events.error.loadFailed') : t('common.loading')}
        </p>
      ) : events.length === 0 ? (
        <p className="ss-muted">{t('events.empty')}</p>
      ) : (
        <ul className="events-dialog__list">
          {events.map((event) => {
            const key = statusKey(event.status);
            const place = channelName(event.channelId);
            return (
              <li key={event.id} className="ss-row events-dialog__event" data-event-id={event.id}>
                <div className="ss-row__main">
                  <strong className="ss-row__title">{event.name}</strong>
                  <span className="ss-row__meta">
                    {formatDateTime(event.startsAt, undefined, locale)}
                    {place ? ` · 🎙 ${place}` : ''}
                  </span>
                </div>
                <Chip tone={key === 'events.status.Active' ? 'success' : 'muted'}>
                  {hasTranslation(key) ? t(key) : (event.status ?? '')}
                </Chip>
                <button
                  type="button"
                  className={`chip ss-choice events-dialog__interest${event.isCurrentUserInterested ? ' is-selected' : ''}`}
                  aria-pressed={event.isCurrentUserInterested}
                  aria-label={t('events.interestAria', { count: event.interestedCount })}
                  disabled={busy(`interest-${event.id}`)}
                  onClick={() => void toggleInterest(event)}
                >
                  ★ {event.interestedCount}
                </button>
                {manager ? (
                  <Button variant="ghost" size="s" onClick={() => setDeleting(event)}>
                    {t('events.delete')}
                  </Button>
                ) : null}
              </li>
            );
          })}
        </ul>
      )}
      <ConfirmDialog
        open={deleting !== null}
        title={t('events.delete')}
        description={t('events.deleteConfirm')}
        confirmLabel={t('common.delete')}
        busyLabel={t('common.deleting')}
        danger
        busy={busy('delete')}
        onConfirm={() => void remove()}
        onCancel={() => setDeleting(null)}
      />
    </Dialog>
  );
}
