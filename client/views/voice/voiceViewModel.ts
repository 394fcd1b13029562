// What the voice views derive from the stores: the avatar colour of a person without a picture,
// how a participant card reads, and where the user is in voice (for the user panel).
import type { ChannelRecord, ConversationSummary, ServerRecord } from '../../api/types';
import type { VoiceParticipant } from '../../stores/voiceStore';

const AVATAR_COLOURS = ['#4b8eff', '#5a78c9', '#3f567a', '#6f88c9', '#44629d', '#516ca8'] as const;

/** The avatar colour of a user id: a string hash folded onto six colours, the same for the same id. */
export function avatarColour(userId: string): string {
  let h = 0;
  for (let i = 0; i < userId.length; i += 1) {
    const w = h | 0;
    h = userId.charCodeAt(i) + (((w << 5) | 0) - h);
  }
  return AVATAR_COLOURS[Math.abs(h) % AVATAR_COLOURS.length];
}

export type CardState = 'speaking' | 'locallyMuted' | 'micOff' | 'ready';

/** Shown speaking: speaking, not muted and not muted by the user for themselves. */
export function cardState(participant: VoiceParticipant, locallyMuted: boolean): CardState {
  if (participant.isSpeaking && !participant.isMuted && !locallyMuted) return 'speaking';
  if (locallyMuted) return 'locallyMuted';
  if (participant.isMuted) return 'micOff';
  return 'ready';
}

export const CARD_TEXT: Record<CardState, { state: string; note: string }> = {
  speaking: { state: 'voice.view.stateSpeaking', note: 'voice.view.noteLineOpen' },
  locallyMuted: { state: 'voice.view.stateLocallyMuted', note: 'voice.view.noteOnlyYouMuted' },
  micOff: { state: 'voice.view.stateMicOff', note: 'voice.view.noteMicOff' },
  ready: { state: 'voice.view.stateReady', note: 'voice.view.noteLineOpen' },
};

/**
 * The user panel's voice location: "server / channel" for a voice or stage channel (so a stage
 * speaker mutes, deafens and leaves from the panel as in a voice room), the conversation's name or
 * its first three members for a conversation.
 */
export function voiceLocation(input: {
  activeScope: 'channel' | 'conversation' | null;
  activeChannelId: string | null;
  activeConversationId: string | null;
  servers: readonly ServerRecord[];
  channels: Record<string, ChannelRecord[] | undefined>;
  conversations: Record<string, ConversationSummary | undefined>;
  voiceChatLabel: string;
}): string | null {
  if (input.activeScope === 'conversation' && input.activeConversationId) {
    const conversation = input.conversations[input.activeConversationId];
    const name = conversation?.name?.trim();
    if (name) return name;
    const members = (conversation?.members ?? [])
      .slice(0, 3)
      .map((member) => member.displayName || member.username)
      .filter(Boolean);
    return members.length > 0 ? members.join(', ') : input.voiceChatLabel;
  }
  if (input.activeScope === 'channel' && input.activeChannelId) {
    for (const server of input.servers) {
      const channel = input.channels[server.id]?.find(
        (entry) => entry.id === input.activeChannelId && (entry.type === 'voice' || entry.type === 'stage'),
      );
      if (channel) return `${server.name} / ${channel.name}`;
    }
  }
  return null;
}

export interface VoiceSignal {
  bars: number;
  variant: 'neutral' | 'online' | 'offline';
  /** Translation key and the prefix key it starts with. */
  prefixKey: string;
  stateKey: string;
}

/** The voice connection badge: bars, variant and tooltip parts from the session. */
export function voiceSignal(input: {
  live: boolean;
  connecting: boolean;
  quality: string;
  conversation: boolean;
}): VoiceSignal {
  const prefixKey = input.conversation
    ? 'channelSidebar.userPanel.voice.signalConversation'
    : 'channelSidebar.userPanel.voice.signalServer';
  if (input.connecting)
    return {
      bars: 0,
      variant: 'neutral',
      prefixKey: 'channelSidebar.userPanel.voice.signalServer',
      stateKey: 'channelSidebar.userPanel.voice.signalConnecting',
    };
  if (!input.live)
    return {
      bars: 0,
      variant: 'neutral',
      prefixKey: 'channelSidebar.userPanel.voice.signalServer',
      stateKey: 'channelSidebar.userPanel.voice.signalIdle',
    };
  switch (input.quality) {
    case 'excellent':
      return { bars: 4, variant: 'online', prefixKey, stateKey: 'channelSidebar.userPanel.voice.signalExcellent' };
    case 'good':
      return { bars: 3, variant: 'online', prefixKey, stateKey: 'channelSidebar.userPanel.voice.signalGood' };
    case 'poor':
      return { bars: 2, variant: 'online', prefixKey, stateKey: 'channelSidebar.userPanel.voice.signalPoor' };
    case 'lost':
      return { bars: 4, variant: 'offline', prefixKey, stateKey: 'channelSidebar.userPanel.voice.signalLost' };
    default:
      return { bars: 1, variant: 'neutral', prefixKey, stateKey: 'channelSidebar.userPanel.voice.signalMeasuring' };
  }
}
