// How the shell reaches the voice session controller: the controller installs its operations
// here when it is set up. Without one, channel selection still works and voice requests are only
// logged, so the workspace never waits on a voice engine that is not there.
export interface ResumableVoiceSession {
  kind: 'channel' | 'conversation';
  /** The server of a channel session. */
  serverId?: string | null;
  /** The channel or conversation id. */
  id: string;
}

export interface ShellVoiceControls {
  joinVoiceChannel(channelId: string): Promise<void> | void;
  joinConversationVoice(conversationId: string): Promise<unknown> | void;
  leaveVoiceChannel(): Promise<void> | void;
  /** The voice session the previous page load left open, if any (read once after the first load). */
  readResumableSession(): ResumableVoiceSession | null;
}

let controls: ShellVoiceControls | null = null;

/** The voice controller installs its operations (null removes them). */
export function setShellVoiceControls(next: ShellVoiceControls | null): void {
  controls = next;
}

export function shellVoiceControls(): ShellVoiceControls | null {
  return controls;
}

async function run(name: string, task: (c: ShellVoiceControls) => Promise<unknown> | void): Promise<void> {
  if (!controls) {
    console.info(`[voice] ${name}: no voice controller is installed`);
    return;
  }
  try {
    await task(controls);
  } catch (failure) {
    // Voice operations report their own failures as toasts; the shell only keeps going.
    console.warn(`[voice] ${name} failed`, failure);
  }
}

export const voiceJoinChannel = (channelId: string) =>
  run('joining a voice channel', (c) => c.joinVoiceChannel(channelId));
export const voiceJoinConversation = (conversationId: string) =>
  run('joining conversation voice', (c) => c.joinConversationVoice(conversationId));
export const voiceLeave = () => run('leaving voice', (c) => c.leaveVoiceChannel());
