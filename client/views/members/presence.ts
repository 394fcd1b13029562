// How other people's presence is shown: online, idle and do-not-disturb stay, anything else
// (invisible included, which others must not learn) shows as offline.
export type ShownPresence = 'online' | 'idle' | 'dnd' | 'offline';

export function presenceDot(status: string | null | undefined): ShownPresence {
  return status === 'online' || status === 'idle' || status === 'dnd' ? status : 'offline';
}
