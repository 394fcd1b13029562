// The editing model shared by the composer and the message edit box: the visible text with its
// mention spans, the caret, mention and slash-command suggestions and the keys that drive them.
import {
  useCallback,
  useMemo,
  useRef,
  useState,
  type ChangeEvent,
  type KeyboardEvent,
  type SyntheticEvent,
} from 'react';
import { useShallow } from 'zustand/react/shallow';
import { useTranslation } from '../../i18n';
import { getMemberColor } from '../../permissions';
import { useAuthStore } from '../../stores/authStore';
import { useServerStore } from '../../stores/serverStore';
import type { MemberRecord, RoleRecord } from '../../api/types';
import {
  applyMention,
  decodeMentions,
  encodeMentions,
  findMentionQuery,
  labelsFrom,
  mentionSuggestions,
  shiftMentions,
  wrapSelection,
  type MentionSpan,
  type MentionSuggestion,
} from './mentionModel';
import {
  applyCommand,
  commandSuggestions,
  findSlashContext,
  resolveCommand,
  type ComposerCommand,
} from './slashCommands';

const NO_MEMBERS: MemberRecord[] = [];
const NO_ROLES: RoleRecord[] = [];
const NO_COMMANDS: ComposerCommand[] = [];

export interface MentionEditorOptions {
  /** The server whose members and roles are offered; none outside a server. */
  serverId: string | null;
  /** Offer slash commands of the server (the composer); the edit box leaves this off. */
  slashCommands?: boolean;
  /** Enter without Shift (and no suggestion open). */
  onSubmit: () => void;
  /** Escape. */
  onCancel?: () => void;
  /** After every change of the text by the user. */
  onUserChange?: (value: string) => void;
  /** The initial text with tokens. */
  initialContent?: string;
}

export interface MentionEditor {
  value: string;
  mentions: MentionSpan[];
  selectionStart: number;
  activeIndex: number;
  encodedValue: string;
  suggestions: MentionSuggestion[];
  commandSuggestions: ComposerCommand[];
  /** The command the message will run, and whether the typed name is ambiguous. */
  resolvedCommand: ComposerCommand | null;
  commandAmbiguous: boolean;
  pickedCommand: ComposerCommand | null;
  textareaRef: React.RefObject<HTMLTextAreaElement | null>;
  handleChange(event: ChangeEvent<HTMLTextAreaElement>): void;
  handleSelect(event: SyntheticEvent<HTMLTextAreaElement>): void;
  handleKeyDown(event: KeyboardEvent<HTMLTextAreaElement>): void;
  applySuggestion(item: MentionSuggestion): void;
  applyCommandSuggestion(command: ComposerCommand): void;
  /** Empties the text, spans and picked command. */
  resetDraft(): void;
  /** Sets plain text (no spans kept), with the caret at `caret` or the end. */
  setDraftValue(value: string, caret?: number): void;
  /** Loads text with tokens: the visible text with decoded mentions and their spans. */
  resetComposer(content: string): void;
  /** Inserts text at the caret (or the end) and focuses the text area after it. */
  insertText(text: string): void;
  hideSuggestions(): void;
}

interface EditorState {
  value: string;
  mentions: MentionSpan[];
  selectionStart: number;
  activeIndex: number;
  picked: ComposerCommand | null;
}

/** Ctrl+B and Ctrl+I wrap the selection in these marks. */
const FORMAT_MARKS: Record<string, string> = { b: '**', i: '_' };

export function useMentionEditor(options: MentionEditorOptions): MentionEditor {
  const { t, locale } = useTranslation();
  const { serverId } = options;
  const meId = useAuthStore((s) => s.user?.id ?? null);
  const { members, roles, commands } = useServerStore(
    useShallow((s) => ({
      members: (serverId && s.members[serverId]) || NO_MEMBERS,
      roles: (serverId && s.roles[serverId]) || NO_ROLES,
      commands: ((serverId && options.slashCommands && s.commands[serverId]) || NO_COMMANDS) as ComposerCommand[],
    })),
  );
  const labels = useMemo(
    () => labelsFrom(members, roles, t('mentions.labelFallback'), t('mentions.roleFallback')),
    [members, roles, t],
  );
  const [state, setState] = useState<EditorState>(() => {
    const decoded = decodeMentions(options.initialContent ?? '', labels);
    return { ...decoded, selectionStart: -1, activeIndex: 0, picked: null };
  });
  const stateRef = useRef(state);
  stateRef.current = state;
  /** Sets the next state at once, so a second action before the next render builds on it. */
  const commit = useCallback((next: EditorState) => {
    stateRef.current = next;
    setState(next);
  }, []);
  const textareaRef = useRef<HTMLTextAreaElement | null>(null);
  const pendingCaret = useRef<number | null>(null);
  const latest = useRef(options);
  latest.current = options;

  const slash = useMemo(
    () => (commands.length > 0 ? findSlashContext(state.value, state.selectionStart, locale) : null),
    [commands.length, state.value, state.selectionStart, locale],
  );
  const commandList = useMemo(
    () => (slash ? commandSuggestions(commands, slash.query, locale) : []),
    [slash, commands, locale],
  );
  const mentionQuery = useMemo(
    () => findMentionQuery(state.value, state.selectionStart),
    [state.value, state.selectionStart],
  );
  const suggestions = useMemo(
    () =>
      mentionQuery && serverId
        ? mentionSuggestions(mentionQuery.query, {
            members,
            roles,
            meId,
            language: locale,
            memberColor: (m) => getMemberColor(m, roles),
          })
        : [],
    [mentionQuery, serverId, members, roles, meId, locale],
  );
  const resolution = useMemo(
    () => resolveCommand(state.value, commands, state.picked, locale),
    [state.value, commands, state.picked, locale],
  );
  const encodedValue = useMemo(() => encodeMentions(state.value, state.mentions), [state.value, state.mentions]);

  const placeCaret = useCallback((caret: number, selectionEnd = caret) => {
    pendingCaret.current = caret;
    const area = textareaRef.current;
    // The text area shows the new value on the next render; the caret is placed after it.
    queueMicrotask(() => {
      const node = textareaRef.current ?? area;
      if (!node || pendingCaret.current === null) return;
      const at = Math.min(pendingCaret.current, node.value.length);
      pendingCaret.current = null;
      node.focus();
      node.setSelectionRange(at, Math.min(Math.max(selectionEnd, at), node.value.length));
    });
    setTimeout(() => {
      const node = textareaRef.current;
      if (node && document.activeElement === node && node.selectionStart !== caret && selectionEnd <= node.value.length)
        node.setSelectionRange(caret, selectionEnd);
    }, 0);
  }, []);

  const handleChange = useCallback((event: ChangeEvent<HTMLTextAreaElement>) => {
    const next = event.target.value;
    const caret = event.target.selectionStart ?? next.length;
    setState((s) => ({
      ...s,
      value: next,
      mentions: shiftMentions(s.value, next, s.mentions),
      selectionStart: caret,
      activeIndex: 0,
    }));
    latest.current.onUserChange?.(next);
  }, []);

  const handleSelect = useCallback((event: SyntheticEvent<HTMLTextAreaElement>) => {
    const caret = event.currentTarget.selectionStart ?? -1;
    setState((s) => (s.selectionStart === caret ? s : { ...s, selectionStart: caret, activeIndex: 0 }));
  }, []);

  const hideSuggestions = useCallback(
    () => setState((s) => (s.selectionStart === -1 ? s : { ...s, selectionStart: -1, activeIndex: 0 })),
    [],
  );

  const applySuggestion = useCallback(
    (item: MentionSuggestion) => {
      const s = stateRef.current;
      const at = findMentionQuery(s.value, s.selectionStart);
      if (!at) return;
      const next = applyMention(s, at, { id: item.id, kind: item.kind, label: item.label });
      commit({ ...s, value: next.value, mentions: next.mentions, selectionStart: next.caret, activeIndex: 0 });
      placeCaret(next.caret);
      latest.current.onUserChange?.(next.value);
    },
    [commit, placeCaret],
  );

  const applyCommandSuggestion = useCallback(
    (command: ComposerCommand) => {
      const s = stateRef.current;
      const context = findSlashContext(s.value, s.selectionStart, locale);
      if (!context) return;
      const next = applyCommand(s.value, context, command);
      commit({
        ...s,
        value: next.value,
        mentions: shiftMentions(s.value, next.value, s.mentions),
        selectionStart: next.caret,
        activeIndex: 0,
        picked: command,
      });
      placeCaret(next.caret);
      latest.current.onUserChange?.(next.value);
    },
    [commit, locale, placeCaret],
  );

  const handleKeyDown = useCallback(
    (event: KeyboardEvent<HTMLTextAreaElement>) => {
      if (event.nativeEvent.isComposing) return;
      const list: (ComposerCommand | MentionSuggestion)[] = commandList.length > 0 ? commandList : suggestions;
      const open = list.length > 0;
      if (open && (event.key === 'ArrowDown' || event.key === 'ArrowUp')) {
        event.preventDefault();
        const step = event.key === 'ArrowDown' ? 1 : -1;
        setState((s) => ({ ...s, activeIndex: (s.activeIndex + step + list.length) % list.length }));
        return;
      }
      if (open && (event.key === 'Enter' || event.key === 'Tab') && !event.shiftKey) {
        event.preventDefault();
        const item = list[Math.min(state.activeIndex, list.length - 1)]!;
        if (commandList.length > 0) applyCommandSuggestion(item as ComposerCommand);
        else applySuggestion(item as MentionSuggestion);
        return;
      }
      if (event.key === 'Escape') {
        if (open) {
          event.preventDefault();
          hideSuggestions();
        }
        latest.current.onCancel?.();
        return;
      }
      if (event.key === 'Enter' && !event.shiftKey) {
        event.preventDefault();
        latest.current.onSubmit();
        return;
      }
      const mark =
        (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey
          ? FORMAT_MARKS[event.key.toLowerCase()]
          : undefined;
      if (mark) {
        event.preventDefault();
        const s = stateRef.current;
        const node = event.currentTarget;
        const next = wrapSelection(s, node.selectionStart ?? s.value.length, node.selectionEnd ?? s.value.length, mark);
        commit({ ...s, value: next.value, mentions: next.mentions, selectionStart: next.selection[0], activeIndex: 0 });
        placeCaret(next.selection[0], next.selection[1]);
        latest.current.onUserChange?.(next.value);
      }
    },
    [
      commandList,
      suggestions,
      state.activeIndex,
      applyCommandSuggestion,
      applySuggestion,
      hideSuggestions,
      commit,
      placeCaret,
    ],
  );

  const resetDraft = useCallback(
    () => setState({ value: '', mentions: [], selectionStart: -1, activeIndex: 0, picked: null }),
    [],
  );

  const setDraftValue = useCallback(
    (value: string, caret?: number) => {
      setState((s) => ({
        ...s,
        value,
        mentions: shiftMentions(s.value, value, s.mentions),
        selectionStart: -1,
        activeIndex: 0,
      }));
      if (caret !== undefined) placeCaret(caret);
    },
    [placeCaret],
  );

  const resetComposer = useCallback(
    (content: string) => {
      const decoded = decodeMentions(content, labels);
      setState({ ...decoded, selectionStart: -1, activeIndex: 0, picked: null });
    },
    [labels],
  );

  const insertText = useCallback(
    (text: string) => {
      const s = stateRef.current;
      const node = textareaRef.current;
      // A text area keeps its caret while a picker holds the focus.
      const at = node
        ? (node.selectionStart ?? s.value.length)
        : s.selectionStart >= 0
          ? s.selectionStart
          : s.value.length;
      const value = s.value.slice(0, at) + text + s.value.slice(at);
      commit({
        ...s,
        value,
        mentions: shiftMentions(s.value, value, s.mentions),
        selectionStart: at + text.length,
        activeIndex: 0,
      });
      placeCaret(at + text.length);
      latest.current.onUserChange?.(value);
    },
    [commit, placeCaret],
  );

  return {
    value: state.value,
    mentions: state.mentions,
    selectionStart: state.selectionStart,
    activeIndex: state.activeIndex,
    encodedValue,
    suggestions: commandList.length > 0 ? [] : suggestions,
    commandSuggestions: commandList,
    resolvedCommand: resolution.command,
    commandAmbiguous: resolution.ambiguous,
    pickedCommand: state.picked,
    textareaRef,
    handleChange,
    handleSelect,
    handleKeyDown,
    applySuggestion,
    applyCommandSuggestion,
    resetDraft,
    setDraftValue,
    resetComposer,
    insertText,
    hideSuggestions,
  };
}
