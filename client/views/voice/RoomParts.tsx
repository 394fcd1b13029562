// Pieces the voice and stage views share: the room's title block and a person's round avatar
// (the picture, else the first letter on the person's avatar colour).
import type { ReactNode } from 'react';
import type { ChannelRecord } from '../../api/types';
import { ChannelIcon } from '../shell/ChannelIcon';
import { avatarColour } from './voiceViewModel';

export function RoomTitle({
  kicker,
  channel,
  children,
}: {
  kicker: string;
  channel: Pick<ChannelRecord, 'name' | 'type'>;
  children: ReactNode;
}) {
  return (
    <div className="voice-view__title">
      <span className="ui-kicker">{kicker}</span>
      <h1 className="voice-view__name">
        <ChannelIcon type={channel.type} className="voice-view__symbol" />
        {channel.name}
      </h1>
      {children}
    </div>
  );
}

export function PersonAvatar({
  userId,
  displayName,
  avatarUrl,
  className,
}: {
  userId: string;
  displayName: string;
  avatarUrl: string | null;
  className: string;
}) {
  const initial = Array.from(displayName.trim())[0]?.toLocaleUpperCase() ?? '?';
  return (
    <span className={className} style={avatarUrl ? undefined : { background: avatarColour(userId) }}>
      {avatarUrl ? <img src={avatarUrl} alt="" draggable={false} /> : <span aria-hidden="true">{initial}</span>}
    </span>
  );
}
