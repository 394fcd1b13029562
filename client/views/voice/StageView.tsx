// The stage view in the centre panel: the stage's topic (editable by moderators), its speakers,
// raised hands and listeners, and the controls to join, raise or lower a hand and leave. Selecting
// a stage shows it without joining. The stage state is read when the view opens and whenever the
// user enters or leaves its room; hub pushes keep it current meanwhile. One action at a time.
import { useEffect, useRef, useState, type FormEvent, type ReactNode } from 'react';
import type { ChannelRecord } from '../../api/types';
import { useTranslation } from '../../i18n';
import { describeApiError } from '../../session/describeApiError';
import { useAuthStore } from '../../stores/authStore';
import { useServerStore } from '../../stores/serverStore';
import { useStageStore } from '../../stores/stageStore';
import { error as errorToast } from '../../stores/toastStore';
import { useVoiceStore, type VoiceParticipant } from '../../stores/voiceStore';
import { joinVoiceChannel } from '../../voice/controller';
import { PersonAvatar, RoomTitle } from './RoomParts';
import { loadStage, runStageAction } from './stageActions';
import {
  handAction,
  speakerCardAction,
  stageActionFailureKey,
  stageListeners,
  type StageAction,
  type StagePerson,
} from './stageModel';
import { MicrophoneIcon } from './UserVoiceControls';
import './voice.css';

export const STAGE_TOPIC_MAX = 200;

export interface StageViewProps {
  channel: Pick<ChannelRecord, 'id' | 'name' | 'topic' | 'serverId' | 'type'>;
  onLeave: () => void;
}

const NO_PARTICIPANTS: VoiceParticipant[] = [];

function HandIcon() {
  return (
    <svg
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth="2"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      <path d="M8 13V5.5a1.5 1.5 0 0 1 3 0V12M11 11.5v-8a1.5 1.5 0 0 1 3 0v8M14 11.5V5a1.5 1.5 0 0 1 3 0v8.5" />
      <path d="M17 9.5a1.5 1.5 0 0 1 3 0V15a7 7 0 0 1-7 7h-1a7 7 0 0 1-5.6-2.8L3.3 16a1.6 1.6 0 0 1 2.5-2L8 16" />
    </svg>
  );
}

export function StageView({ channel, onLeave }: StageViewProps) {
  const { t } = useTranslation();
  const liveHere = useVoiceStore((s) => s.activeScope === 'channel' && s.activeChannelId === channel.id);
  const connecting = useVoiceStore((s) => s.connecting);
  const participants = useVoiceStore((s) =>
    s.activeScope === 'channel' && s.activeChannelId === channel.id ? s.participants : NO_PARTICIPANTS,
  );
  const stage = useStageStore((s) => s.stateByChannel[channel.id] ?? null);
  const me = useAuthStore((s) => s.user?.id ?? null);
  const [busy, setBusy] = useState(false);
  const [editing, setEditing] = useState(false);

  // The state is read on opening and whenever the user enters or leaves this stage's room; an
  // answer that comes back after the view moved on is dropped.
  useEffect(() => {
    let current = true;
    loadStage(channel.id, () => current).catch((failure: unknown) => {
      if (current) errorToast(describeApiError(failure, 'stage.error.loadFailed'));
    });
    return () => {
      current = false;
    };
  }, [channel.id, liveHere]);

  const run = async (action: StageAction): Promise<boolean> => {
    if (busy) return false;
    setBusy(true);
    try {
      await runStageAction(channel.id, action);
      return true;
    } catch (failure) {
      errorToast(describeApiError(failure, stageActionFailureKey(action)));
      return false;
    } finally {
      setBusy(false);
    }
  };

  const speakers = stage?.speakers ?? [];
  const raisedHands = stage?.raisedHands ?? [];
  const listeners = stageListeners(participants, stage, liveHere);
  const isSpeaker = stage?.isSpeaker ?? false;
  const canModerate = stage?.canModerate ?? false;
  const speaking = new Set(participants.filter((p) => p.isSpeaking && !p.isMuted).map((p) => p.userId));
  const hint = t(isSpeaker ? 'stage.speakerHint' : 'stage.listenerHint');

  return (
    <section
      className={`voice-view stage-view${liveHere ? ' is-live' : ''}`}
      data-channel-id={channel.id}
      aria-label={channel.name}
    >
      <header className="voice-view__header">
        <RoomTitle kicker={t('stage.kicker')} channel={channel}>
          {editing ? (
            <TopicEditor
              initial={stage?.topic ?? ''}
              busy={busy}
              onSave={async (topic) => {
                if (await run({ kind: 'topic', topic })) setEditing(false);
              }}
              onCancel={() => setEditing(false)}
            />
          ) : (
            <p className="voice-view__topic stage-view__topic">
              <span>{stage?.topic?.trim() || t('stage.topicEmpty')}</span>
              {canModerate ? (
                <button
                  type="button"
                  className="ui-button ui-button--ghost ui-button--small stage-view__edit-topic"
                  disabled={busy}
                  onClick={() => setEditing(true)}
                >
                  {t('stage.editTopic')}
                </button>
              ) : null}
            </p>
          )}
        </RoomTitle>
        <div className="voice-view__actions">
          <span className={`ui-tag stage-view__role-chip${isSpeaker ? ' is-speaker' : ''}`}>{hint}</span>
          {liveHere ? (
            <button
              type="button"
              className="ui-button ui-button--danger ui-button--small stage-view__leave"
              onClick={onLeave}
            >
              {t('stage.leave')}
            </button>
          ) : null}
        </div>
      </header>

      <div className="voice-view__body">
        <div className="voice-view__main stage-view__sections">
          <StageSection title={t('stage.speakers')} empty={t('stage.noSpeakers')} kind="speakers" people={speakers}>
            {(person) => {
              const action = speakerCardAction(person.userId, me, canModerate);
              return (
                <StageCard
                  key={person.userId}
                  person={person}
                  serverId={channel.serverId}
                  kind="speaker"
                  speaking={speaking.has(person.userId)}
                >
                  {action ? (
                    <CardAction
                      kind="demote"
                      busy={busy}
                      onClick={() => void run({ kind: 'demote', userId: person.userId })}
                    >
                      {t(action === 'stepDown' ? 'stage.stepDown' : 'stage.demote')}
                    </CardAction>
                  ) : null}
                </StageCard>
              );
            }}
          </StageSection>
          <StageSection
            title={t('stage.raisedHands')}
            empty={t('stage.noRaisedHands')}
            kind="raised"
            people={raisedHands}
          >
            {(person) => (
              <StageCard key={person.userId} person={person} serverId={channel.serverId} kind="raised">
                {canModerate ? (
                  <CardAction
                    kind="promote"
                    busy={busy}
                    onClick={() => void run({ kind: 'promote', userId: person.userId })}
                  >
                    {t('stage.promote')}
                  </CardAction>
                ) : null}
              </StageCard>
            )}
          </StageSection>
          <StageSection title={t('stage.listeners')} empty={t('stage.noListeners')} kind="listeners" people={listeners}>
            {(person) => <StageCard key={person.userId} person={person} serverId={channel.serverId} kind="listener" />}
          </StageSection>
        </div>

        <aside className="voice-view__controls">
          {liveHere ? (
            <>
              {!isSpeaker ? (
                <button
                  type="button"
                  className={`ui-button ${stage?.hasRaisedHand ? 'ui-button--secondary' : 'ui-button--primary'} voice-view__join stage-view__hand`}
                  disabled={busy || !stage}
                  onClick={() => void run(handAction(stage?.hasRaisedHand ?? false))}
                >
                  {t(stage?.hasRaisedHand ? 'stage.lowerHand' : 'stage.raiseHand')}
                </button>
              ) : null}
              <div className="voice-view__card">
                <span className="ui-kicker">{t('stage.kicker')}</span>
                <p>{hint}</p>
              </div>
            </>
          ) : (
            <>
              <button
                type="button"
                className="ui-button ui-button--primary voice-view__join stage-view__join"
                disabled={connecting}
                onClick={() => void joinVoiceChannel(channel.id)}
              >
                {t(connecting ? 'stage.joining' : 'stage.join')}
              </button>
              <p className="stage-view__join-hint">{t('stage.joinFirst')}</p>
            </>
          )}
        </aside>
      </div>
    </section>
  );
}

function StageSection({
  title,
  empty,
  kind,
  people,
  children,
}: {
  title: string;
  empty: string;
  kind: string;
  people: readonly StagePerson[];
  children: (person: StagePerson) => ReactNode;
}) {
  return (
    <section className={`stage-section is-${kind}`}>
      <h2 className="voice-view__section-title">
        {title} <span className="stage-section__count">{people.length}</span>
      </h2>
      {people.length > 0 ? (
        <ul className="stage-section__list">{people.map(children)}</ul>
      ) : (
        <p className="stage-section__empty">{empty}</p>
      )}
    </section>
  );
}

/** A card's button: promote is the primary choice, removing someone from the stage a quiet one. */
function CardAction({
  kind,
  busy,
  onClick,
  children,
}: {
  kind: 'promote' | 'demote';
  busy: boolean;
  onClick: () => void;
  children: ReactNode;
}) {
  const variant = kind === 'promote' ? 'ui-button--primary' : 'ui-button--ghost';
  return (
    <button
      type="button"
      className={`ui-button ${variant} ui-button--small stage-card__action is-${kind}`}
      disabled={busy}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

interface StageCardProps {
  person: StagePerson;
  serverId: string;
  kind: 'speaker' | 'raised' | 'listener';
  speaking?: boolean;
  children?: ReactNode;
}

function StageCard({ person, serverId, kind, speaking = false, children }: StageCardProps) {
  const memberAvatar = useServerStore(
    (s) => s.members[serverId]?.find((m) => m.userId === person.userId)?.avatarUrl ?? null,
  );
  const avatar = person.avatarUrl ?? memberAvatar;
  return (
    <li className={`stage-card is-${kind}${speaking ? ' is-speaking' : ''}`} data-user-id={person.userId}>
      <PersonAvatar
        userId={person.userId}
        displayName={person.displayName}
        avatarUrl={avatar}
        className="voice-card__avatar stage-card__avatar"
      />
      <span className="stage-card__name">{person.displayName}</span>
      <span className="stage-card__icon">
        {kind === 'raised' ? <HandIcon /> : <MicrophoneIcon off={kind === 'listener'} />}
      </span>
      {children}
    </li>
  );
}

function TopicEditor({
  initial,
  busy,
  onSave,
  onCancel,
}: {
  initial: string;
  busy: boolean;
  onSave: (topic: string) => Promise<void>;
  onCancel: () => void;
}) {
  const { t } = useTranslation();
  const [topic, setTopic] = useState(initial.slice(0, STAGE_TOPIC_MAX));
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), []);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    void onSave(topic);
  };
  return (
    <form className="stage-view__topic-editor" onSubmit={submit}>
      <input
        ref={input}
        className="ui-field__input ui-field__input--small stage-view__topic-input"
        value={topic}
        maxLength={STAGE_TOPIC_MAX}
        placeholder={t('stage.topicPlaceholder')}
        aria-label={t('stage.editTopic')}
        disabled={busy}
        onChange={(event) => setTopic(event.target.value.slice(0, STAGE_TOPIC_MAX))}
        onKeyDown={(event) => {
          if (event.key === 'Escape') onCancel();
        }}
      />
      <button type="submit" className="ui-button ui-button--primary ui-button--small" disabled={busy}>
        {t('stage.saveTopic')}
      </button>
      <button type="button" className="ui-button ui-button--ghost ui-button--small" disabled={busy} onClick={onCancel}>
        {t('stage.cancel')}
      </button>
    </form>
  );
}
