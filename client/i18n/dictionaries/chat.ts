// Message timeline and composer.
import type { PairTable } from '../types';

export const chat: PairTable = {
  'chat.sendFailed': ['The message could not be sent', 'Mesaj gönderilemedi'],
  'chat.reportAlreadySent': ['You already reported this message', 'Bu mesajı zaten bildirdin'],
};
