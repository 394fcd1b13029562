// The centre of a server workspace: which view fills it follows the active channel (and a
// watched screen share). Text-like channels show the channel view and forum channels the forum
// view; the voice, stage and screen-share views are mounted here as they arrive, until then the
// column shows the channel's header and topic.
import { useTranslation } from '../../i18n';
import type { ChannelRecord } from '../../api/types';
import { isTextLikeChannel, useServerStore } from '../../stores/serverStore';
import { useVoiceStore } from '../../stores/voiceStore';
import { ChannelView } from '../chat/ChannelView';
import { ForumView } from '../forum/ForumView';
import { ScreenShareView } from '../voice/ScreenShareView';
import { StageView } from '../voice/StageView';
import { VoiceChannelView } from '../voice/VoiceChannelView';
import { ChannelIcon } from './ChannelIcon';
import { leaveVoiceFromView } from './navigation';

export type CentreView = 'screen-share' | 'stage' | 'voice' | 'forum' | 'channel' | 'waiting';

/** Which view the centre shows, in the order the shell checks them. */
export function centreViewFor(input: {
  activeChannel: ChannelRecord | null;
  activeTextChannel: ChannelRecord | null;
  watchingShare: boolean;
}): { view: CentreView; channel: ChannelRecord | null } {
  const { activeChannel, activeTextChannel, watchingShare } = input;
  if (watchingShare) return { view: 'screen-share', channel: activeChannel };
  if (activeChannel?.type === 'stage') return { view: 'stage', channel: activeChannel };
  if (activeChannel?.type === 'voice') return { view: 'voice', channel: activeChannel };
  if (activeChannel?.type === 'forum') return { view: 'forum', channel: activeChannel };
  if (activeChannel && isTextLikeChannel(activeChannel)) return { view: 'channel', channel: activeChannel };
  if (activeTextChannel && isTextLikeChannel(activeTextChannel)) return { view: 'channel', channel: activeTextChannel };
  return { view: 'waiting', channel: null };
}

/** The focus text: the topic of the first text-like channel that has one. */
export function focusText(channels: readonly ChannelRecord[], fallback: string): string {
  const withTopic = channels.find(
    (channel) => isTextLikeChannel(channel) && typeof channel.topic === 'string' && channel.topic.trim() !== '',
  );
  return withTopic?.topic?.trim() || fallback;
}

export function ChannelCentre({ serverId }: { serverId: string }) {
  const { t } = useTranslation();
  const channels = useServerStore((state) => state.channels[serverId]);
  const activeChannelId = useServerStore((state) => state.activeChannelId);
  const activeTextChannelId = useServerStore((state) => state.activeTextChannelId);
  const voiceChannelId = useVoiceStore((state) => (state.activeScope === 'channel' ? state.activeChannelId : null));
  const watchedShare = useVoiceStore((state) => state.activeScreenShareUserId);
  const shareExists = useVoiceStore((state) =>
    state.screenShares.some((share) => share.userId === state.activeScreenShareUserId),
  );
  const list = channels ?? [];
  const find = (id: string | null) => (id === null ? null : (list.find((channel) => channel.id === id) ?? null));
  const voiceChannel = find(voiceChannelId);
  const { view, channel } = centreViewFor({
    activeChannel: find(activeChannelId),
    activeTextChannel: find(activeTextChannelId),
    watchingShare: watchedShare !== null && shareExists && voiceChannel?.type === 'voice',
  });

  if (view === 'waiting' || !channel) {
    return (
      <section className="channel-centre is-waiting">
        <div className="empty-panel">
          <span className="ui-kicker empty-panel__kicker">{t('app.page.channelContent.focusKicker')}</span>
          <h2 className="empty-panel__title">{t('app.page.channelContent.waitingTitle')}</h2>
          <p className="empty-panel__body">{t('app.page.channelContent.noActiveChannel')}</p>
          <p className="empty-panel__focus">{focusText(list, t('app.page.serverFocusDefault'))}</p>
        </div>
      </section>
    );
  }

  if (view === 'channel') {
    return (
      <section className="channel-centre is-channel" data-channel-id={channel.id}>
        <ChannelView key={channel.id} channel={channel} focusText={focusText(list, t('app.page.serverFocusDefault'))} />
      </section>
    );
  }

  if (view === 'forum') {
    return (
      <section className="channel-centre is-forum" data-channel-id={channel.id}>
        <ForumView key={channel.id} channel={channel} />
      </section>
    );
  }

  if (view === 'screen-share' && voiceChannel) {
    return (
      <section className="channel-centre is-screen-share" data-channel-id={voiceChannel.id}>
        <ScreenShareView channel={voiceChannel} onLeave={() => void leaveVoiceFromView()} />
      </section>
    );
  }

  if (view === 'voice') {
    return (
      <section className="channel-centre is-voice" data-channel-id={channel.id}>
        <VoiceChannelView
          channel={channel}
          focusText={focusText(list, t('app.page.serverFocusDefault'))}
          onLeave={() => void leaveVoiceFromView()}
        />
      </section>
    );
  }

  if (view === 'stage') {
    return (
      <section className="channel-centre is-stage" data-channel-id={channel.id}>
        <StageView key={channel.id} channel={channel} onLeave={() => void leaveVoiceFromView()} />
      </section>
    );
  }

  return (
    <section className={`channel-centre is-${view}`} data-channel-id={channel.id}>
      <header className="channel-centre__header">
        <ChannelIcon type={channel.type} className="channel-centre__symbol" />
        <h1 className="channel-centre__name">{channel.name}</h1>
        {channel.topic ? <p className="channel-centre__topic">{channel.topic}</p> : null}
      </header>
      <div className="channel-centre__body">
        <div className="empty-panel">
          <span className="ui-kicker empty-panel__kicker">{t('app.page.channelContent.readyKicker')}</span>
          <h2 className="empty-panel__title">{channel.name}</h2>
          <p className="empty-panel__body">{channel.topic?.trim() || t('app.page.channelTopicEmpty')}</p>
        </div>
      </div>
    </section>
  );
}
