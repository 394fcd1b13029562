// The signed-in user and other users' profiles.
import { api } from '../session/apiClient';
import type { UserRecord } from '../session/types';
import { apiPath } from './path';
import { family, read } from './request';
import type {
  CustomEmoji,
  ProfileSummary,
  UpdateMeRequest,
  UploadSession,
  UploadSessionRequest,
  UserNote,
} from './types';

export const userApi = family({
  getMe: () => read<UserRecord>(api.get('/users/me')),
  updateMe: (changes: UpdateMeRequest) => read<UserRecord>(api.patch('/users/me', changes)),
  createAvatarUploadSession: (file: UploadSessionRequest) =>
    read<UploadSession>(api.post('/users/me/avatar/upload-session', file)),
  finalizeAvatarUpload: (objectKey: string) => read<UserRecord>(api.post('/users/me/avatar/complete', { objectKey })),
  deleteAvatar: () => read<UserRecord>(api.delete('/users/me/avatar')),
  getEmojis: () => read<CustomEmoji[]>(api.get('/users/me/emojis')),
  getProfileSummary: (userId: string) => read<ProfileSummary>(api.get(apiPath`/users/${userId}/profile`)),
  getNote: (userId: string) => read<UserNote>(api.get(apiPath`/users/${userId}/note`)),
  saveNote: (userId: string, content: string) =>
    read<UserNote>(api.put(apiPath`/users/${userId}/note`, { content: content.trim() })),
});
