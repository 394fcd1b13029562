// A message's text as the window's announcer reads it out: mentions as "@name" (from any loaded
// server), an invite by its label, never the raw tokens.
import { translate } from '../i18n';
import { getMemberLabel } from '../permissions';
import { useServerStore } from '../stores/serverStore';
import { decodeMentions, replyPreviewOf } from '../views/chat/content';

export function spokenContent(content: string): string {
  const { members, roles } = useServerStore.getState();
  return decodeMentions(
    replyPreviewOf(content, translate('social.inviteCard.kicker')),
    (userId) => {
      const member = Object.values(members)
        .flat()
        .find((entry) => entry.userId === userId);
      return member ? getMemberLabel(member) : translate('mentions.labelFallback');
    },
    (roleId) =>
      Object.values(roles)
        .flat()
        .find((entry) => entry.id === roleId)?.name ?? translate('mentions.roleFallback'),
  );
}
