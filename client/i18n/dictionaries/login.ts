// Sign-in and registration page.
import type { PairTable } from '../types';

export const login: PairTable = {
  'login.usernameHint': [
    'Use lowercase English letters, numbers, and .-_ only.',
    'Yalnızca küçük İngilizce harfler, rakamlar ve .-_ kullan.',
  ],
  'login.error.legalLoadingRetry': [
    'Please try again while the agreements are loading.',
    'Sözleşmeler yüklenirken lütfen tekrar dene.',
  ],
  'login.error.legalAcceptanceRequired': [
    'You must accept every current agreement to complete registration.',
    'Kaydı tamamlamak için güncel sözleşmelerin hepsini kabul etmelisin.',
  ],
  'login.error.legalUnavailable': ['Agreements could not be loaded.', 'Sözleşmeler yüklenemedi.'],
  'login.error.generic': ['Something went wrong.', 'Bir şeyler ters gitti.'],
  'login.field.username': ['Username', 'Kullanıcı adı'],
  'login.field.displayName': ['Display name', 'Görünen ad'],
  'login.field.email': ['Email', 'E-posta'],
  'login.field.identifier': ['Username or email', 'Kullanıcı adı veya e-posta'],
  'login.field.password': ['Password', 'Şifre'],
  'login.hero.product': ['Corvane', 'Corvane'],
  'login.hero.title': ['Your communities, one calm place.', 'Toplulukların, tek bir sakin yerde.'],
  'login.hero.body': [
    'Chat, talk and share your screen with the people you care about.',
    'Önem verdiğin insanlarla yazış, konuş ve ekranını paylaş.',
  ],
  'login.hero.feature.chat.title': ['Fast chat', 'Hızlı sohbet'],
  'login.hero.feature.chat.body': [
    'Channels, threads, replies and reactions in real time.',
    'Kanallar, alt başlıklar, yanıtlar ve tepkiler anında.',
  ],
  'login.hero.feature.security.title': ['Secure sessions', 'Güvenli oturumlar'],
  'login.hero.feature.security.body': [
    'See and end your sessions on every device.',
    'Her cihazdaki oturumlarını gör ve kapat.',
  ],
  'login.hero.feature.voice.title': ['Clear voice', 'Net ses'],
  'login.hero.feature.voice.body': [
    'Noise suppression, push-to-talk and screen sharing.',
    'Gürültü bastırma, bas-konuş ve ekran paylaşımı.',
  ],
  'login.legal.title': ['Agreements', 'Sözleşmeler'],
  'login.legal.subtitle': [
    'You must accept every current agreement to finish registration.',
    'Kaydı bitirmek için güncel sözleşmelerin hepsini kabul etmelisin.',
  ],
  'login.legal.loading': ['Loading agreements...', 'Sözleşmeler yükleniyor...'],
  'login.legal.open': ['Open text', 'Metni aç'],
  'login.legal.version': ['Version: ', 'Sürüm: '],
  'login.mode.register': ['Create account', 'Hesap oluştur'],
  'login.mode.welcomeBack': ['Welcome back', 'Tekrar hoş geldin'],
  'login.placeholder.username': ['e.g. deniz.k', 'ör. deniz.k'],
  'login.placeholder.displayName': ['How others will see you', 'Başkalarının seni göreceği ad'],
  'login.placeholder.email': ['you@example.com', 'sen@ornek.com'],
  'login.placeholder.identifier': ['Username or email', 'Kullanıcı adı veya e-posta'],
  'login.placeholder.passwordRegister': ['Choose a strong password', 'Güçlü bir şifre seç'],
  'login.placeholder.passwordLogin': ['Your password', 'Şifren'],
  'login.submit.loading': ['Continuing...', 'Devam ediliyor...'],
  'login.submit.register': ['Create account', 'Hesap oluştur'],
  'login.submit.login': ['Sign in', 'Giriş yap'],
  'login.subtitle.register': [
    'A few details and you are in.',
    'Birkaç bilgi ve içeridesin.',
  ],
  'login.subtitle.login': [
    'Sign in to pick up where you left off.',
    'Kaldığın yerden devam etmek için giriş yap.',
  ],
  'login.switch.registerPrefix': ["Don't have an account yet? ", 'Henüz hesabın yok mu? '],
  'login.switch.registerAction': ['Register', 'Kayıt ol'],
  'login.switch.loginPrefix': ['Already have an account? ', 'Zaten hesabın var mı? '],
  'login.switch.loginAction': ['Sign in', 'Giriş yap'],
  'login.title.register': ['Join the conversation', 'Sohbete katıl'],
  'login.title.login': ['Return to chat', 'Sohbete dön'],
};
