// The server's welcome steps, offered whenever a server becomes active while its onboarding is
// enabled and not completed: the welcome text, the rules acceptance and the questions.
import { useEffect, useState } from 'react';
import { onboardingApi } from '../../api';
import type { OnboardingRecord } from '../../api/types';
import { useTranslation } from '../../i18n';
import { describeApiError } from '../../session/describeApiError';
import { useServerStore } from '../../stores/serverStore';
import { toast } from '../../stores/toastStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { Dialog, DialogActions } from '../ui';

export interface OnboardingOption {
  id: string;
  label: string;
  emoji: string | null;
  description: string | null;
}

export interface OnboardingQuestion {
  id: string;
  prompt: string;
  isMultiSelect: boolean;
  options: OnboardingOption[];
}

function asText(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** The questions of an onboarding record, read defensively. */
export function onboardingQuestions(record: OnboardingRecord): OnboardingQuestion[] {
  const raw = Array.isArray(record.questions) ? record.questions : [];
  return raw
    .filter((question): question is Record<string, unknown> => typeof question === 'object' && question !== null)
    .map((question) => ({
      id: asText(question.id),
      prompt: asText(question.prompt),
      isMultiSelect: question.isMultiSelect === true,
      options: (Array.isArray(question.options) ? question.options : [])
        .filter((option): option is Record<string, unknown> => typeof option === 'object' && option !== null)
        .map((option) => ({
          id: asText(option.id),
          label: asText(option.label),
          emoji: asText(option.emoji) || null,
          description: asText(option.description) || null,
        }))
        .filter((option) => option.id !== ''),
    }))
    .filter((question) => question.id !== '');
}

/**
 * The selection after a click on an option: a selected option is deselected; on a single-select
 * question, selecting one deselects the question's other options.
 */
export function toggleOption(selected: readonly string[], question: OnboardingQuestion, optionId: string): string[] {
  if (selected.includes(optionId)) return selected.filter((id) => id !== optionId);
  if (question.isMultiSelect) return [...selected, optionId];
  const siblings = new Set(question.options.map((option) => option.id));
  return [...selected.filter((id) => !siblings.has(id)), optionId];
}

/** Fetches the onboarding of each newly active server and opens the dialog when it is due. */
export function OnboardingPrompt() {
  const activeServerId = useServerStore((state) => state.activeServerId);
  const workspace = useWorkspaceStore((state) => state.activeWorkspace);
  const [pending, setPending] = useState<{ serverId: string; record: OnboardingRecord } | null>(null);

  useEffect(() => {
    setPending(null);
    if (activeServerId === null) return;
    let alive = true;
    onboardingApi.get(activeServerId).then(
      (record) => {
        if (alive && record?.isEnabled === true && record.hasCompleted === false)
          setPending({ serverId: activeServerId, record });
      },
      () => {
        // A server without onboarding (or an unreachable one) shows nothing.
      },
    );
    return () => {
      alive = false;
    };
  }, [activeServerId]);

  if (!pending || workspace !== 'server') return null;
  return <OnboardingDialog serverId={pending.serverId} record={pending.record} onClose={() => setPending(null)} />;
}

export function OnboardingDialog({
  serverId,
  record,
  onClose,
}: {
  serverId: string;
  record: OnboardingRecord;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const serverName = useServerStore((state) => state.servers.find((server) => server.id === serverId)?.name ?? '');
  const questions = onboardingQuestions(record);
  const requireRules = record.requireRulesAcceptance === true;
  const [accepted, setAccepted] = useState(record.hasAcceptedRules === true);
  const [selected, setSelected] = useState<string[]>(() =>
    Array.isArray(record.selectedOptionIds)
      ? record.selectedOptionIds.filter((id): id is string => typeof id === 'string')
      : [],
  );
  const [busy, setBusy] = useState(false);

  const finish = async () => {
    if (busy || (requireRules && !accepted)) return;
    setBusy(true);
    try {
      await onboardingApi.complete(serverId, { acceptRules: accepted, selectedOptionIds: selected });
    } catch (failure) {
      toast.error(describeApiError(failure, 'onboarding.error.completeFailed'));
      setBusy(false);
      return;
    }
    onClose();
  };

  return (
    <Dialog
      open
      onClose={onClose}
      locked={busy}
      className="onboarding-dialog"
      kicker={t('onboarding.kicker')}
      title={serverName}
      description={asText(record.welcomeMessage) || undefined}
      footer={
        <DialogActions
          onCancel={onClose}
          onConfirm={() => void finish()}
          confirmLabel={t('onboarding.finish')}
          cancelLabel={t('onboarding.later')}
          busy={busy}
          confirmDisabled={requireRules && !accepted}
        />
      }
    >
      {requireRules ? (
        <label className="check-row">
          <input
            type="checkbox"
            checked={accepted}
            disabled={busy}
            onChange={(event) => setAccepted(event.target.checked)}
          />
          <span>{t('onboarding.acceptRules')}</span>
        </label>
      ) : null}
      {questions.map((question) => (
        <fieldset key={question.id} className="onboarding-dialog__question">
          <legend>
            {question.prompt}
            {question.isMultiSelect ? (
              <span className="onboarding-dialog__hint">{t('onboarding.multiSelectHint')}</span>
            ) : null}
          </legend>
          <div className="chip-group">
            {question.options.map((option) => {
              const on = selected.includes(option.id);
              return (
                <button
                  key={option.id}
                  type="button"
                  className={`chip${on ? ' is-active' : ''}`}
                  aria-pressed={on}
                  title={option.description ?? undefined}
                  disabled={busy}
                  onClick={() => setSelected((current) => toggleOption(current, question, option.id))}
                >
                  {option.emoji ? `${option.emoji} ${option.label}` : option.label}
                </button>
              );
            })}
          </div>
        </fieldset>
      ))}
    </Dialog>
  );
}
