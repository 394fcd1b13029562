// The conversation header's voice buttons: call (join unless already in, then ring the others),
// and join or leave the conversation's voice room. While a voice connection is being set up both
// read "Connecting..." and wait; one press at a time.
import { useState } from 'react';
import type { ConversationSummary } from '../../../api/types';
import { useTranslation } from '../../../i18n';
import { describeApiError } from '../../../session/describeApiError';
import { error as errorToast, success as successToast } from '../../../stores/toastStore';
import { useVoiceStore } from '../../../stores/voiceStore';
import { leaveConversationVoice } from '../../../voice/controller';
import { Button } from '../../ui';
import { callConversation, joinConversationCall } from './conversationActions';

export function ConversationCallActions({ conversation }: { conversation: ConversationSummary }) {
  const { t } = useTranslation();
  const liveHere = useVoiceStore((s) => s.activeScope === 'conversation' && s.activeConversationId === conversation.id);
  const connecting = useVoiceStore((s) => s.connecting);
  const [busy, setBusy] = useState(false);
  const isGroup = conversation.type === 'group';
  const waiting = connecting || busy;

  const run = async (task: () => Promise<void>) => {
    if (waiting) return;
    setBusy(true);
    try {
      await task();
    } finally {
      setBusy(false);
    }
  };

  const call = () =>
    run(async () => {
      try {
        if (await callConversation(conversation.id)) {
          successToast(
            t(isGroup ? 'social.conversationCenter.groupCallSent' : 'social.conversationCenter.directCallSent'),
          );
        }
      } catch (failure) {
        errorToast(describeApiError(failure, 'social.callNotificationFailed'));
      }
    });
  const toggleVoice = () => run(() => (liveHere ? leaveConversationVoice() : joinConversationCall(conversation.id)));

  return (
    <>
      <Button
        size="s"
        variant="primary"
        className="conversation-call__call"
        disabled={waiting}
        onClick={() => void call()}
      >
        {connecting ? t('connection.connecting') : t(isGroup ? 'social.actions.startGroupCall' : 'social.actions.call')}
      </Button>
      <Button
        size="s"
        variant={liveHere ? 'danger' : 'ghost'}
        className={`conversation-call__voice${liveHere ? ' is-live' : ''}`}
        disabled={waiting}
        onClick={() => void toggleVoice()}
      >
        {connecting ? t('connection.connecting') : t(liveHere ? 'social.actions.leave' : 'social.actions.join')}
      </Button>
    </>
  );
}
