// Slash commands typed at the start of a message: which commands the typed word suggests, the
// usage line of a command, and which command a message will run.
import { compareText, toLocaleLowerCase, type Language } from '../../i18n';
import type { CommandRecord } from '../../api/types';

export const COMMAND_SUGGESTION_LIMIT = 8;

export interface CommandOption {
  name: string;
  required: boolean;
}

/** A server command with the optional fields the service may add to the base record. */
export type ComposerCommand = CommandRecord & { botAvatarUrl?: string | null; options?: CommandOption[] };

export interface SlashContext {
  /** Position of the "/". */
  slash: number;
  /** End of the first word after "/". */
  wordEnd: number;
  /** The typed word up to the caret, trimmed and lower-cased. */
  query: string;
}

/** The command word the caret is in, when the first non-blank character is "/". */
export function findSlashContext(value: string, caret: number, language: Language): SlashContext | null {
  const slash = value.search(/\S/);
  if (slash === -1 || value[slash] !== '/' || caret < 0) return null;
  const rest = value.slice(slash + 1);
  const space = rest.search(/\s/);
  const wordEnd = slash + 1 + (space === -1 ? rest.length : space);
  if (caret <= slash || caret > wordEnd) return null;
  return { slash, wordEnd, query: toLocaleLowerCase(value.slice(slash + 1, caret).trim(), language) };
}

/** Commands matching the query by name, description or bot, names starting with it first. */
export function commandSuggestions(
  commands: readonly ComposerCommand[],
  query: string,
  language: Language,
): ComposerCommand[] {
  const lower = (text: string | null | undefined) => toLocaleLowerCase(text ?? '', language);
  const matches =
    query === ''
      ? commands.slice()
      : commands.filter(
          (c) =>
            lower(c.name).includes(query) ||
            lower(c.description).includes(query) ||
            lower(c.botDisplayName).includes(query),
        );
  const startsFirst = (c: ComposerCommand) => (lower(c.name).startsWith(query) ? 0 : 1);
  return matches
    .sort(
      (a, b) =>
        startsFirst(a) - startsFirst(b) ||
        compareText(a.name, b.name, language) ||
        compareText(a.botDisplayName, b.botDisplayName, language),
    )
    .slice(0, COMMAND_SUGGESTION_LIMIT);
}

/** "/name <required> [optional]". */
export function commandUsage(command: ComposerCommand): string {
  const options = (command.options ?? []).map((o) => (o.required ? `<${o.name}>` : `[${o.name}]`));
  return ['/' + command.name, ...options].join(' ');
}

/** The first word after a leading "/", lower-cased; null when the text is no command. */
export function typedCommandName(value: string, language: Language): string | null {
  const match = /^\s*\/(\S*)/.exec(value);
  return match ? toLocaleLowerCase(match[1]!, language) : null;
}

export interface CommandResolution {
  command: ComposerCommand | null;
  /** Several commands share the typed name and none was picked. */
  ambiguous: boolean;
}

/** The picked command while its name still matches, else the only command with the typed name. */
export function resolveCommand(
  value: string,
  commands: readonly ComposerCommand[],
  picked: ComposerCommand | null,
  language: Language,
): CommandResolution {
  const name = typedCommandName(value, language);
  if (name === null || name === '') return { command: null, ambiguous: false };
  if (picked && toLocaleLowerCase(picked.name, language) === name) return { command: picked, ambiguous: false };
  const same = commands.filter((c) => toLocaleLowerCase(c.name, language) === name);
  if (same.length === 1) return { command: same[0]!, ambiguous: false };
  return { command: null, ambiguous: same.length > 1 };
}

/** Writes the command's name as the first word, followed by one space; the caret goes after it. */
export function applyCommand(
  value: string,
  context: SlashContext,
  command: ComposerCommand,
): { value: string; caret: number } {
  const before = value.slice(0, context.slash + 1) + command.name;
  const after = value.slice(context.wordEnd);
  if (after === '') return { value: before + ' ', caret: before.length + 1 };
  if (/^\s/.test(after)) return { value: before + after, caret: before.length + 1 };
  return { value: before + ' ' + after, caret: before.length + 1 };
}
