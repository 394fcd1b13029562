// Sign-in, registration, hand-off, refresh and the user's device sessions; the legal catalogue.
import { api } from '../session/apiClient';
import type { SessionRecord } from '../session/types';
import { apiPath } from './path';
import { done, family, read, refreshTokenHeader } from './request';
import type { DeviceSession, LegalCatalog, RegisterRequest } from './types';

export const authApi = family({
  register: (request: RegisterRequest) => read<SessionRecord>(api.post('/auth/register', request)),
  login: (identifier: string, password: string) =>
    read<SessionRecord>(api.post('/auth/login', { identifier, password })),
  exchangeHandoff: (code: string) => read<SessionRecord>(api.post('/auth/handoff/exchange', { code })),
  refresh: (token: string) => read<SessionRecord>(api.post('/auth/refresh', { token })),
  getSessions: () => read<DeviceSession[]>(api.get('/auth/sessions', { headers: refreshTokenHeader() })),
  revokeSession: (sessionId: string) => done(api.delete(apiPath`/auth/sessions/${sessionId}`)),
  revokeOtherSessions: () => done(api.post('/auth/sessions/revoke-others', {}, { headers: refreshTokenHeader() })),
});

export const legalApi = family({
  getCatalog: () => read<LegalCatalog>(api.get('/legal/catalog')),
});
