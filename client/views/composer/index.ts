// The message composer and the editing model it shares with the message edit box.
export { Composer } from './Composer';
export type { ComposerProps } from './Composer';
export { useMentionEditor } from './useMentionEditor';
export type { MentionEditor, MentionEditorOptions } from './useMentionEditor';
export { MentionSuggestionList, CommandSuggestionList } from './Suggestions';
export { decodeMentions, encodeMentions, labelsFrom } from './mentionModel';
export type { MentionDraft, MentionSpan, MentionSuggestion } from './mentionModel';
export { addComposerFiles } from '../../stores/draftStore';
