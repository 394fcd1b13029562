// The shell's operations for the column views, under the names the views use.
export {
  createGroup,
  exitServer,
  inviteToServer as onInviteToServer,
  isInServerVoice,
  joinInvite as onJoinInvite,
  leaveVoiceFromView as onLeaveVoiceChannel,
  loadMoreMembers as onLoadMoreMembers,
  openDirectMessage as onOpenDirectMessage,
  openInvite,
  openJoinedServer,
  selectChannel as onSelectChannel,
  selectHome as onSelectHome,
  selectServer as onSelectServer,
  updateBlockedUser as onUpdateBlockedUser,
} from './navigation';
export type { DirectPerson, ServerExit } from './navigation';
export { setShellVoiceControls } from './voiceControls';
export type { ResumableVoiceSession, ShellVoiceControls } from './voiceControls';
