// User settings: profile and blocked users, server preferences, voice and language, security
// sessions, appearance, desktop application, toasts and updates.
import { counted } from '../render';
import type { PairTable } from '../types';

export const settings: PairTable = {
  'settings.title': ['Control center', 'Kontrol merkezi'],
  'settings.subtitle': [
    'Profile, mention preferences, and the voice stack all come together in one panel.',
    'Profil, etiket tercihleri ve ses ayarları tek bir panelde buluşuyor.',
  ],
  'settings.kicker': ['User settings', 'Kullanıcı ayarları'],
  'settings.close': ['Close', 'Kapat'],

  'settings.app.kicker': ['Desktop application', 'Masaüstü uygulaması'],
  'settings.app.title': ['Application preferences', 'Uygulama tercihleri'],
  'settings.app.subtitle': [
    'How Corvane looks and starts on this device.',
    'Corvane’in bu cihazda nasıl göründüğü ve başladığı.',
  ],
  'settings.app.autostartTitle': ['Launch on system startup', 'Sistem açılışında başlat'],
  'settings.app.autostartSubtitle': [
    'Corvane starts hidden in the tray when you sign in to your computer.',
    'Bilgisayarında oturum açtığında Corvane sistem tepsisinde gizli olarak başlar.',
  ],
  'settings.app.autostartUnavailable': [
    'Launch on startup is only available in the desktop app.',
    'Açılışta başlatma yalnızca masaüstü uygulamasında kullanılabilir.',
  ],

  'settings.appearance.themeTitle': ['Theme', 'Tema'],
  'settings.appearance.themeSubtitle': [
    "Pick the app's colour identity. Your choice is remembered on this device.",
    'Uygulamanın renk kimliğini seç. Seçimin bu cihazda hatırlanır.',
  ],
  'settings.appearance.performanceTitle': ['Performance mode', 'Performans modu'],
  'settings.appearance.performanceSubtitle': [
    'Trade visual effects for speed on slower machines. Your choice is remembered on this device.',
    'Yavaş cihazlarda görsel efektlerden hız için vazgeç. Seçimin bu cihazda hatırlanır.',
  ],
  'settings.appearance.performance.tam': ['Full', 'Tam'],
  'settings.appearance.performance.dengeli': ['Balanced', 'Dengeli'],
  'settings.appearance.performance.performans': ['Performance', 'Performans'],
  'settings.appearance.performance.tam.body': [
    'Every effect, blur and animation on.',
    'Tüm efektler, bulanıklık ve animasyonlar açık.',
  ],
  'settings.appearance.performance.dengeli.body': [
    'No panel blur, lighter shadows and no decorative animations.',
    'Panel bulanıklığı yok, daha hafif gölgeler, süs animasyonları kapalı.',
  ],
  'settings.appearance.performance.performans.body': [
    'Everything in Balanced, plus instant transitions.',
    'Dengeli moddaki her şey, üstüne anında geçişler.',
  ],
  'settings.appearance.theme.amber': ['Amber', 'Kehribar'],
  'settings.appearance.theme.mercan': ['Coral', 'Mercan'],
  'settings.appearance.theme.zumrut': ['Emerald', 'Zümrüt'],
  'settings.appearance.theme.gece': ['Midnight', 'Gece'],
  'settings.appearance.theme.mor': ['Violet', 'Mor'],
  'settings.appearance.theme.gunisigi': ['Daylight', 'Gün ışığı'],

  'settings.audio.kicker': ['Audio stack', 'Ses altyapısı'],
  'settings.audio.title': ['Voice & video', 'Ses ve görüntü'],
  'settings.audio.subtitle': [
    'Language, devices, levels and microphone processing.',
    'Dil, cihazlar, seviyeler ve mikrofon işleme.',
  ],
  'settings.audio.localeTitle': ['Language & formatting', 'Dil ve biçimlendirme'],
  'settings.audio.localeSubtitle': [
    'Texts, dates and numbers follow this language.',
    'Metinler, tarihler ve sayılar bu dili izler.',
  ],
  'settings.audio.localeLabel': ['App language', 'Uygulama dili'],
  'settings.audio.voiceModeTitle': ['Voice mode', 'Ses modu'],
  'settings.audio.voiceModeSubtitle': [
    'Keep the microphone open or talk only while holding a key.',
    'Mikrofonu açık tut ya da yalnızca bir tuşa basılıyken konuş.',
  ],
  'settings.audio.pushToTalkLabel': ['Push-to-talk shortcut', 'Bas-konuş kısayolu'],
  'settings.audio.pushToTalkCapture': ['Press the key combination now...', 'Şimdi tuş kombinasyonuna bas...'],
  'settings.audio.pushToTalkReset': ['Use default', 'Varsayılanı kullan'],
  'settings.audio.pushToTalkDefaultHint': ['Default shortcut: {value}.', 'Varsayılan kısayol: {value}.'],
  'settings.audio.pushToTalkRegistered': [
    'The shortcut is registered in the desktop app.',
    'Kısayol masaüstü uygulamasında kayıtlı.',
  ],
  'settings.audio.inputTitle': ['Input', 'Giriş'],
  'settings.audio.inputSubtitle': ['Your microphone and its level.', 'Mikrofonun ve seviyesi.'],
  'settings.audio.testMic': ['Test microphone', 'Mikrofonu test et'],
  'settings.audio.stopMicTest': ['Stop test', 'Testi durdur'],
  'settings.audio.inputDevice': ['Input device', 'Giriş cihazı'],
  'settings.audio.inputAccessPending': [
    'Microphone access is being requested and the device list is refreshing...',
    'Mikrofon erişimi isteniyor ve cihaz listesi yenileniyor...',
  ],
  'settings.audio.inputMissing': [
    'No microphone found yet. Check system permissions and try again.',
    'Henüz mikrofon bulunamadı. Sistem izinlerini kontrol edip tekrar dene.',
  ],
  'settings.audio.inputGain': [counted('Input gain · {value}%', ['value']), counted('Giriş kazancı · %{value}', ['value'])],
  'settings.audio.outputTitle': ['Output', 'Çıkış'],
  'settings.audio.outputSubtitle': ['Where and how loud you hear others.', 'Diğerlerini nereden ve ne kadar yüksek duyacağın.'],
  'settings.audio.outputDevice': ['Output device', 'Çıkış cihazı'],
  'settings.audio.outputDeviceUnsupported': [
    'This version cannot choose an output device: voices play on the system default output.',
    'Bu sürüm çıkış cihazı seçemiyor: sesler sistemin varsayılan çıkışından çalar.',
  ],
  'settings.audio.outputGain': [counted('Output volume · {value}%', ['value']), counted('Çıkış sesi · %{value}', ['value'])],
  'settings.audio.roomEffectsTitle': ['Room effects', 'Oda efektleri'],
  'settings.audio.roomEffectsSubtitle': [
    'The sounds played when people join or leave your voice channel.',
    'Ses kanalına biri katıldığında ya da ayrıldığında çalan sesler.',
  ],
  'settings.audio.roomEffectsVolume': [
    counted('Room effects volume · {value}%', ['value']),
    counted('Oda efektleri sesi · %{value}', ['value']),
  ],
  'settings.audio.noiseSuppressionTitle': ['RNNoise', 'RNNoise'],
  'settings.audio.noiseSuppressionSubtitle': [
    'Noise suppression filters keyboard, fan and background noise from your microphone.',
    'Gürültü bastırma; klavye, fan ve arka plan gürültüsünü mikrofonundan süzer.',
  ],
  'settings.audio.echoCancellationTitle': ['Echo cancellation', 'Yankı engelleme'],
  'settings.audio.echoCancellationSubtitle': [
    'Keeps your speakers from being heard through your microphone.',
    'Hoparlörlerinin mikrofonundan duyulmasını önler.',
  ],
  'settings.audio.autoGainControlTitle': ['Automatic gain', 'Otomatik kazanç'],
  'settings.audio.autoGainControlSubtitle': [
    'Evens out your microphone level as you speak.',
    'Konuşurken mikrofon seviyeni dengeler.',
  ],
  'settings.audio.deviceLabelMic': ['Microphone {id}', 'Mikrofon {id}'],
  'settings.audio.deviceLabelSpeaker': ['Speaker {id}', 'Hoparlör {id}'],
  'settings.audio.locale.system': ['System default', 'Sistem varsayılanı'],
  // Each language is named in its own language, so a user who cannot read the current one finds theirs.
  'settings.audio.locale.tr': ['Türkçe', 'Türkçe'],
  'settings.audio.locale.en': ['English', 'English'],
  'settings.audio.voiceMode.openMic': ['Open mic', 'Açık mikrofon'],
  'settings.audio.voiceMode.pushToTalk': ['Push to talk', 'Bas-konuş'],

  'settings.nav.profile': ['Profile', 'Profil'],
  'settings.nav.server': ['Server', 'Sunucu'],
  'settings.nav.audio': ['Voice & video', 'Ses ve görüntü'],
  'settings.nav.app': ['Application', 'Uygulama'],
  'settings.nav.security': ['Security', 'Güvenlik'],

  'settings.profile.kicker': ['Identity', 'Kimlik'],
  'settings.profile.nicknameTitle': ['Server nickname', 'Sunucu takma adı'],
  'settings.profile.nicknameHint': [
    'How you appear in {server}. Leave it empty to use your display name.',
    '{server} sunucusunda nasıl görüneceğin. Görünen adını kullanmak için boş bırak.',
  ],
  'settings.profile.nicknamePlaceholder': ['Nickname', 'Takma ad'],
  'settings.profile.nicknameSaved': ['Your server nickname was updated.', 'Sunucu takma adın güncellendi.'],
  'settings.profile.nicknameFailed': ['Could not update the nickname.', 'Takma ad güncellenemedi.'],
  'settings.profile.title': ['Profile', 'Profil'],
  'settings.profile.subtitle': [
    'Your picture, name and what others see about you.',
    'Fotoğrafın, adın ve başkalarının senin hakkında gördükleri.',
  ],
  'settings.profile.uploadAvatar': ['Upload avatar', 'Avatar yükle'],
  'settings.profile.removeAvatar': ['Remove avatar', 'Avatarı kaldır'],
  'settings.profile.save': ['Save profile', 'Profili kaydet'],
  'settings.profile.saving': ['Saving...', 'Kaydediliyor...'],
  'settings.profile.blockedTitle': ['Blocked users', 'Engellenen kullanıcılar'],
  'settings.profile.blockedSubtitle': [
    'Blocked people cannot message you or send friend requests.',
    'Engellenen kişiler sana mesaj ya da arkadaşlık isteği gönderemez.',
  ],
  'settings.profile.blockedEmpty': ['You have not blocked anyone.', 'Kimseyi engellemedin.'],
  'settings.profile.unblock': ['Remove block', 'Engeli kaldır'],
  'settings.profile.unblocking': ['Removing...', 'Kaldırılıyor...'],
  'settings.profile.blockedAt': ['Blocked: {value}', 'Engellenme: {value}'],
  'settings.profile.directMessagesTitle': [
    'Allow direct messages from non-friends',
    'Arkadaş olmayanlardan özel mesaja izin ver',
  ],
  'settings.profile.directMessagesSubtitle': [
    'When off, only your friends can start a conversation with you.',
    'Kapalıyken seninle yalnızca arkadaşların sohbet başlatabilir.',
  ],
  'settings.profile.updatesTitle': ['App updates', 'Uygulama güncellemeleri'],
  'settings.profile.updatesConfigured': [
    'You can check for and install new releases from here.',
    'Yeni sürümleri buradan denetleyip kurabilirsin.',
  ],
  'settings.profile.updatesNotConfigured': [
    'Once the updater endpoint and public key are configured, updates will appear here.',
    'Güncelleme adresi ve genel anahtar ayarlandığında güncellemeler burada görünecek.',
  ],
  'settings.profile.checkUpdates': ['Check for updates', 'Güncellemeleri denetle'],
  'settings.profile.checkingUpdates': ['Checking...', 'Denetleniyor...'],
  'settings.profile.installUpdate': ['Install v{version}', 'v{version} sürümünü kur'],
  'settings.profile.installingUpdate': ['Downloading...', 'İndiriliyor...'],
  'settings.profile.availableUpdate': ['Update available: v{version}', 'Güncelleme var: v{version}'],
  'settings.profile.currentVersion': ['Current version v{version}.', 'Geçerli sürüm v{version}.'],
  'settings.profile.displayNameLabel': ['Display name', 'Görünen ad'],
  'settings.profile.pronounsLabel': ['Pronouns', 'Zamirler'],
  'settings.profile.pronounsPlaceholder': ['e.g. she/her', 'ör. o/onun'],
  'settings.profile.aboutMeLabel': ['About me', 'Hakkımda'],
  'settings.profile.aboutMePlaceholder': ['Tell people a little about yourself', 'Kendinden biraz bahset'],

  'settings.security.kicker': ['Security', 'Güvenlik'],
  'settings.security.title': ['Active sessions', 'Etkin oturumlar'],
  'settings.security.subtitle': [
    'Devices where your account is signed in.',
    'Hesabının açık olduğu cihazlar.',
  ],
  'settings.security.sessionsTitle': ['Sessions', 'Oturumlar'],
  'settings.security.sessionsSubtitle': [
    'Revoke any session you do not recognise.',
    'Tanımadığın oturumları kapat.',
  ],
  'settings.security.empty': ['No active sessions.', 'Etkin oturum yok.'],
  'settings.security.loadFailed': ['Could not load sessions.', 'Oturumlar yüklenemedi.'],
  'settings.security.unknownDevice': ['Unknown device', 'Bilinmeyen cihaz'],
  'settings.security.lastSeen': ['last seen: {date}', 'son görülme: {date}'],
  'settings.security.thisDevice': ['this device', 'bu cihaz'],
  'settings.security.revoke': ['Revoke', 'Kapat'],
  'settings.security.revoking': ['Revoking...', 'Kapatılıyor...'],
  'settings.security.revokeSuccess': ['Session revoked.', 'Oturum kapatıldı.'],
  'settings.security.revokeFailed': ['Could not revoke session.', 'Oturum kapatılamadı.'],
  'settings.security.revokeOthers': ['Sign out other devices', 'Diğer cihazlardan çıkış yap'],
  'settings.security.revokingOthers': ['Signing out...', 'Çıkış yapılıyor...'],
  'settings.security.revokeOthersSuccess': ['Other sessions revoked.', 'Diğer oturumlar kapatıldı.'],

  'settings.server.kicker': ['Server preferences', 'Sunucu tercihleri'],
  'settings.server.mentionsTitle': [
    'Receive mention notifications in this server',
    'Bu sunucuda etiket bildirimleri al',
  ],
  'settings.server.mentionsSubtitle': [
    'Applies only to this server.',
    'Yalnızca bu sunucu için geçerli.',
  ],

  'settings.toast.profileUpdated': ['Profile updated', 'Profil güncellendi'],
  'settings.toast.profileUpdateFailed': ['Profile could not be updated', 'Profil güncellenemedi'],
  'settings.toast.avatarUpdated': ['Avatar updated', 'Avatar güncellendi'],
  'settings.toast.avatarUpdateFailed': ['Avatar could not be uploaded', 'Avatar yüklenemedi'],
  'settings.toast.avatarRemoved': ['Avatar removed', 'Avatar kaldırıldı'],
  'settings.toast.avatarRemoveFailed': ['Avatar could not be removed', 'Avatar kaldırılamadı'],
  'settings.toast.updaterUnavailable': ['The updater is not configured yet.', 'Güncelleyici henüz ayarlanmadı.'],
  'settings.toast.updateAlreadyCurrent': [
    'You are already using the latest version.',
    'Zaten en son sürümü kullanıyorsun.',
  ],
  'settings.toast.updateReady': [
    'v{version} is ready. You can download and install it now.',
    'v{version} hazır. Şimdi indirip kurabilirsin.',
  ],
  'settings.toast.updateInstallStarting': [
    'Downloading v{version}. The app will restart after installation.',
    'v{version} indiriliyor. Uygulama kurulumdan sonra yeniden başlayacak.',
  ],
  'settings.toast.updateCheckFailed': ['Update check failed', 'Güncelleme denetimi başarısız'],
  'settings.toast.updateInstallFailed': ['Update installation failed', 'Güncelleme kurulamadı'],
  'settings.toast.directMessagesEnabled': [
    'Direct messages from non-friends are now allowed',
    'Arkadaş olmayanlardan özel mesajlara artık izin veriliyor',
  ],
  'settings.toast.directMessagesDisabled': [
    'Only friends can send you direct messages now',
    'Artık sana yalnızca arkadaşların özel mesaj gönderebilir',
  ],
  'settings.toast.directMessagesFailed': [
    'The direct message setting could not be saved',
    'Özel mesaj ayarı kaydedilemedi',
  ],
  'settings.toast.unblockSuccess': ['Block removed', 'Engel kaldırıldı'],
  'settings.toast.unblockFailed': ['The block could not be removed', 'Engel kaldırılamadı'],
  'settings.toast.serverMentionsFailed': [
    'The mention preference could not be saved',
    'Etiket tercihi kaydedilemedi',
  ],
  'settings.toast.devicesReadFailed': ['Audio devices could not be read', 'Ses cihazları okunamadı'],
  'settings.toast.autostartEnabled': ['Launch on startup is now on', 'Açılışta başlatma artık açık'],
  'settings.toast.autostartDisabled': ['Launch on startup is now off', 'Açılışta başlatma artık kapalı'],
  'settings.toast.autostartFailed': [
    'The autostart preference could not be saved',
    'Otomatik başlatma tercihi kaydedilemedi',
  ],

  'settings.updates.fallbackSummary': ['This release is ready to install.', 'Bu sürüm kuruluma hazır.'],
  'settings.updates.publishedAt': ['Published on {value}.', 'Yayın tarihi: {value}.'],
};
