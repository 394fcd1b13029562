// The conversation header's people actions: "Add people" (a direct conversation becomes a new
// group; a group's owner adds friends) and "Rename group" for the group's owner.
import { useMemo, useState, type FormEvent } from 'react';
import { conversationApi } from '../../../api';
import type { ConversationSummary } from '../../../api/types';
import { useTranslation } from '../../../i18n';
import { describeApiError } from '../../../session/describeApiError';
import { useConversationStore } from '../../../stores/conversationStore';
import { useFriendsStore } from '../../../stores/friendsStore';
import { error as errorToast, success as successToast } from '../../../stores/toastStore';
import { useWorkspaceStore } from '../../../stores/workspaceStore';
import { Button, Dialog, DialogActions, TextField } from '../../ui';
import { GROUP_NAME_MAX, GroupPickerDialog } from '../GroupPickerDialog';

/** Adds people and stores the answer, which may be a new group made from a direct conversation. */
export async function addConversationMembers(
  conversation: ConversationSummary,
  userIds: string[],
  name: string | null,
): Promise<ConversationSummary> {
  const updated = await conversationApi.addMembers(conversation.id, userIds, name);
  useConversationStore.getState().upsertConversationSummary(updated);
  useWorkspaceStore.getState().setSelectedConversationId(updated.id);
  return updated;
}

export function GroupActions({
  conversation,
  currentUserId,
}: {
  conversation: ConversationSummary;
  currentUserId: string | null;
}) {
  const { t } = useTranslation();
  const friends = useFriendsStore((state) => state.friends);
  const [dialog, setDialog] = useState<'add' | 'rename' | null>(null);
  const isDirect = conversation.type === 'direct';
  const ownsGroup =
    conversation.type === 'group' &&
    conversation.members.some((member) => member.userId === currentUserId && member.isOwner);
  const candidates = useMemo(
    () => friends.filter((friend) => !conversation.members.some((member) => member.userId === friend.userId)),
    [friends, conversation.members],
  );
  const canAdd = (isDirect || ownsGroup) && candidates.length > 0;

  const submitAdd = async (userIds: string[], name: string | null) => {
    try {
      await addConversationMembers(conversation, userIds, name);
      successToast(
        t(isDirect ? 'social.conversationCenter.directUpgradedToGroup' : 'social.conversationCenter.membersAdded'),
      );
    } catch (failure) {
      errorToast(describeApiError(failure, 'social.addMembersFailed'));
      throw failure;
    }
  };

  if (!canAdd && !ownsGroup) return null;
  return (
    <>
      {canAdd ? (
        <Button size="s" variant="ghost" onClick={() => setDialog('add')}>
          {t('social.actions.addPeople')}
        </Button>
      ) : null}
      {ownsGroup ? (
        <Button size="s" variant="ghost" onClick={() => setDialog('rename')}>
          {t('social.actions.renameGroup')}
        </Button>
      ) : null}
      <GroupPickerDialog
        open={dialog === 'add'}
        title={t(
          isDirect
            ? 'social.conversationCenter.modal.directToGroupTitle'
            : 'social.conversationCenter.modal.groupAddMembersTitle',
        )}
        description={t(
          isDirect
            ? 'social.conversationCenter.modal.directToGroupDescription'
            : 'social.conversationCenter.modal.groupAddMembersDescription',
        )}
        confirmLabel={t(
          isDirect
            ? 'social.conversationCenter.modal.directToGroupConfirm'
            : 'social.conversationCenter.modal.groupAddMembersConfirm',
        )}
        candidates={candidates}
        initialName={isDirect ? '' : (conversation.name ?? '')}
        onSubmit={submitAdd}
        onClose={() => setDialog(null)}
      />
      {dialog === 'rename' ? <RenameGroupDialog conversation={conversation} onClose={() => setDialog(null)} /> : null}
    </>
  );
}

function RenameGroupDialog({ conversation, onClose }: { conversation: ConversationSummary; onClose: () => void }) {
  const { t } = useTranslation();
  const [name, setName] = useState(conversation.name ?? '');
  const [busy, setBusy] = useState(false);
  const trimmed = name.trim();

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (busy || trimmed === '') return;
    setBusy(true);
    try {
      useConversationStore
        .getState()
        .upsertConversationSummary(await conversationApi.updateConversation(conversation.id, trimmed));
      successToast(t('social.conversationCenter.groupRenamed'));
      onClose();
    } catch (failure) {
      errorToast(describeApiError(failure, 'social.groupRenameFailed'));
      setBusy(false);
    }
  };

  return (
    <Dialog
      open
      size="s"
      onClose={onClose}
      locked={busy}
      kicker={t('social.rename.kicker')}
      title={t('social.rename.title')}
      description={t('social.rename.body')}
      footer={
        <DialogActions
          onCancel={onClose}
          onConfirm={() => void submit()}
          confirmLabel={t('social.rename.submit')}
          busyLabel={t('social.rename.saving')}
          busy={busy}
          confirmDisabled={trimmed === ''}
        />
      }
    >
      <form onSubmit={(event) => void submit(event)}>
        <TextField
          label={t('social.rename.heading')}
          placeholder={t('social.rename.placeholder')}
          value={name}
          maxLength={GROUP_NAME_MAX}
          showCounter
          autoFocus
          disabled={busy}
          onChange={(event) => setName(event.target.value.slice(0, GROUP_NAME_MAX))}
        />
      </form>
    </Dialog>
  );
}
