// The symbol of a channel kind, drawn as a small line icon so every platform shows the same glyph.
import type { ChannelType } from '../../api/types';

const PATHS: Record<string, string> = {
  text: 'M5.5 3.5 4 12.5M10 3.5 8.5 12.5M2.5 6h11M2 10h11',
  announcement: 'M2.5 6.5v3h2l5 3v-9l-5 3h-2zM11.5 6a2.5 2.5 0 0 1 0 4',
  forum: 'M3 3h10v7H7l-3 2.5V10H3z',
  voice: 'M2.5 6.5v3h2.5l3.5 3v-9L5 6.5zM10.5 5.5a3.5 3.5 0 0 1 0 5M12.5 3.5a6.5 6.5 0 0 1 0 9',
  stage: 'M8 2.5a2 2 0 0 1 2 2v3a2 2 0 0 1-4 0v-3a2 2 0 0 1 2-2zM4.5 7.5a3.5 3.5 0 0 0 7 0M8 11v2.5M5.5 13.5h5',
};

export function ChannelIcon({ type, className }: { type: ChannelType | string; className?: string }) {
  return (
    <svg className={['channel-icon', className ?? ''].filter(Boolean).join(' ')} viewBox="0 0 16 16" aria-hidden="true">
      <path d={PATHS[type] ?? PATHS.text} />
    </svg>
  );
}
