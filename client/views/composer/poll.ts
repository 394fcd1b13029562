// The rules of the poll dialog: lengths while typing, and what makes a poll sendable.
import type { PollDraft } from '../../api/messages';
import { currentLocale, toLocaleLowerCase, type Language } from '../../i18n';
import { cutWhole } from '../ui/emoji';

export const POLL_QUESTION_MAX = 200;
export const POLL_OPTION_MAX = 80;
export const POLL_MIN_OPTIONS = 2;
export const POLL_MAX_OPTIONS = 8;

export type PollDuration = PollDraft['durationHours'];

/** Choices of the duration select, with their dictionary keys; 24 hours is the default. */
export const POLL_DURATIONS: readonly { hours: PollDuration; key: string }[] = [
  { hours: null, key: 'chat.poll.composer.duration.unlimited' },
  { hours: 1, key: 'chat.poll.composer.duration.h1' },
  { hours: 4, key: 'chat.poll.composer.duration.h4' },
  { hours: 8, key: 'chat.poll.composer.duration.h8' },
  { hours: 24, key: 'chat.poll.composer.duration.d1' },
  { hours: 72, key: 'chat.poll.composer.duration.d3' },
  { hours: 168, key: 'chat.poll.composer.duration.d7' },
];
export const DEFAULT_POLL_DURATION: PollDuration = 24;

export interface PollForm {
  question: string;
  options: string[];
  multipleChoice: boolean;
  durationHours: PollDuration;
}

export function emptyPollForm(): PollForm {
  return { question: '', options: ['', ''], multipleChoice: false, durationHours: DEFAULT_POLL_DURATION };
}

export type PollProblem = 'question' | 'options' | 'duplicates' | null;

/**
 * Options are sent trimmed, so they are compared trimmed too: " Yes" and "yes" are the same
 * option, and an option of spaces counts as empty. Letter case follows the interface language
 * (in Turkish "Işık" and "ışık" are the same option, "Iris" and "iris" are not).
 */
export function pollProblem(form: PollForm, language: Language = currentLocale()): PollProblem {
  if (form.question.trim() === '') return 'question';
  const options = form.options.map((o) => o.trim()).filter((o) => o !== '');
  if (options.length < POLL_MIN_OPTIONS) return 'options';
  const seen = new Set<string>();
  for (const option of options) {
    const folded = toLocaleLowerCase(option, language);
    if (seen.has(folded)) return 'duplicates';
    seen.add(folded);
  }
  return null;
}

/** What is sent for a valid form: trimmed question and options, blank options dropped. */
export function pollDraftFrom(form: PollForm): PollDraft {
  return {
    question: cutWhole(form.question.trim(), POLL_QUESTION_MAX),
    options: form.options.map((o) => cutWhole(o.trim(), POLL_OPTION_MAX)).filter((o) => o !== ''),
    multipleChoice: form.multipleChoice,
    durationHours: form.durationHours,
  };
}
