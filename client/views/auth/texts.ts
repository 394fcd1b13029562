// Texts of the sign-in page and the signed-in placeholder that the shared dictionaries do not hold
// yet (field rule messages, the hand-off confirmation), in both interface languages.
// They move into the dictionaries with the application shell.
import { currentLocale } from '../../i18n';

const TEXTS = {
  required: ['This field is required.', 'Bu alan zorunlu.'],
  usernameLength: ['Usernames are 3 to 32 characters long.', 'Kullanıcı adı 3 ile 32 karakter arasında olmalı.'],
  displayNameLength: ['Display names are at most 64 characters long.', 'Görünen ad en fazla 64 karakter olabilir.'],
  passwordLength: ['Passwords have at least 8 characters.', 'Şifre en az 8 karakter olmalı.'],
  signedInAs: ['Signed in as', 'Giriş yapan hesap'],
  signingOut: ['Signing out...', 'Çıkış yapılıyor...'],
  handoffTitle: ['Switch account?', 'Hesap değiştirilsin mi?'],
  handoffBody: [
    'A desktop sign-in link wants to replace the account that is signed in now ({name}). Continue only if you opened this link yourself.',
    'Bir masaüstü giriş bağlantısı şu an açık olan hesabın ({name}) yerine geçmek istiyor. Bağlantıyı kendin açtıysan devam et.',
  ],
  handoffConfirm: ['Switch account', 'Hesabı değiştir'],
  handoffDismiss: ['Keep current account', 'Mevcut hesapta kal'],
} as const satisfies Record<string, readonly [string, string]>;

export type AuthTextKey = keyof typeof TEXTS;

export function authText(key: AuthTextKey, params: Record<string, string> = {}): string {
  const [english, turkish] = TEXTS[key];
  const template = currentLocale() === 'tr' ? turkish : english;
  return template.replace(/\{(\w+)\}/g, (whole, name: string) => (name in params ? params[name] : whole));
}
