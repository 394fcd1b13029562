// The home workspace's dialogs that the shell keeps mounted: group creation.
import { useTranslation } from '../../i18n';
import { useFriendsStore } from '../../stores/friendsStore';
import { createGroup } from '../shell/navigation';
import { GroupPickerDialog } from './GroupPickerDialog';
import { useHomeDialogs } from './homeDialogs';

export function HomeOverlays() {
  const { t } = useTranslation();
  const open = useHomeDialogs((state) => state.groupDialogOpen);
  const close = useHomeDialogs((state) => state.closeGroupDialog);
  const friends = useFriendsStore((state) => state.friends);
  return (
    <GroupPickerDialog
      open={open}
      title={t('app.page.groupModal.title')}
      description={t('app.page.groupModal.description')}
      confirmLabel={t('app.page.groupModal.confirm')}
      candidates={friends}
      onSubmit={(memberUserIds, name) => createGroup(memberUserIds, name)}
      onClose={close}
    />
  );
}
