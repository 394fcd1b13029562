// Reading a server's whole structure: nine requests at once, all or nothing.
import { MEMBER_DIRECTORY_PAGE_SIZE, serverApi } from './servers';
import type {
  CategoryRecord,
  ChannelRecord,
  ChannelVoiceState,
  CommandRecord,
  MemberDirectoryPage,
  MemberRecord,
  ReadStateSnapshot,
  RoleRecord,
  ServerRecord,
} from './types';

export interface ServerStructure {
  server: ServerRecord;
  categories: CategoryRecord[];
  channels: ChannelRecord[];
  members: MemberRecord[];
  memberDirectory: MemberDirectoryPage;
  readStates: ReadStateSnapshot[];
  roles: RoleRecord[];
  commands: CommandRecord[];
  voiceState: ChannelVoiceState[];
}

/** The nine answers that make up a server; rejects with the first failure, so nothing partial is applied. */
export async function fetchServerStructure(serverId: string): Promise<ServerStructure> {
  const [server, categories, channels, members, memberDirectory, readStates, roles, commands, voiceState] =
    await Promise.all([
      serverApi.getServer(serverId),
      serverApi.getChannelCategories(serverId),
      serverApi.getChannels(serverId),
      serverApi.getMembers(serverId),
      serverApi.getMemberDirectoryPage(serverId, { limit: MEMBER_DIRECTORY_PAGE_SIZE }),
      serverApi.getChannelReadStates(serverId),
      serverApi.getRoles(serverId),
      serverApi.getCommands(serverId),
      serverApi.getVoiceState(serverId),
    ]);
  return { server, categories, channels, members, memberDirectory, readStates, roles, commands, voiceState };
}
