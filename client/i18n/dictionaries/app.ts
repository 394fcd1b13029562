// Application root: start-up update screen, deep links and hand-off, invites, main page placeholders
// and loading.
import { counted, template } from '../render';
import type { PairTable, TranslationParams } from '../types';

function installingTitle(base: string) {
  return template(['version'], (p: TranslationParams) => {
    const version = p.version === null || p.version === undefined ? '' : String(p.version).trim();
    return version ? `${base} · v${version}` : base;
  });
}

export const app: PairTable = {
  'app.deepLink.invalid': ['This link is not valid.', 'Bu bağlantı geçerli değil.'],
  'app.handoff.failed': ['Desktop session handoff could not be completed', 'Masaüstü oturum aktarımı tamamlanamadı'],
  'app.invite.accepted': ['Invite accepted', 'Davet kabul edildi'],
  'app.invite.alreadyOpened': [
    'You were already in this server, so it opened directly',
    'Bu sunucuda zaten vardın, doğrudan açıldı',
  ],
  'app.invite.openFailed': ['The invite link could not be opened', 'Davet bağlantısı açılamadı'],
  'app.invitePrompt.title': ['You were invited to a server', 'Bir sunucuya davet edildin'],
  'app.invitePrompt.invitedBy': ['{name} invited you', '{name} seni davet etti'],
  'app.invitePrompt.join': ['Join server', 'Sunucuya katıl'],
  'app.invitePrompt.open': ['Open server', 'Sunucuyu aç'],
  'app.invitePrompt.dismiss': ['Not now', 'Şimdi değil'],
  'app.invitePrompt.alreadyMember': ['You are already a member of this server.', 'Bu sunucuya zaten üyesin.'],

  'app.page.serverFocusDefault': ['Pick a channel to start talking.', 'Konuşmaya başlamak için bir kanal seç.'],
  'app.page.inviteMemberAlreadyThere': ['{member} is already in {server}', '{member} zaten {server} sunucusunda'],
  'app.page.serverInviteSent': ['{server} invite was sent to {member}', '{server} daveti {member} kişisine gönderildi'],
  'app.page.blocked': ['{name} blocked', '{name} engellendi'],
  'app.page.unblocked': ['{name} unblocked', '{name} engeli kaldırıldı'],
  'app.page.groupCreated': ['Group created', 'Grup oluşturuldu'],

  'app.page.channelContent.readyKicker': ['Ready', 'Hazır'],
  'app.page.channelContent.waitingTitle': ['Waiting for channel selection', 'Kanal seçimi bekleniyor'],
  'app.page.channelContent.waitingBody': [
    'Choose a channel from the list on the left to see its messages.',
    'Mesajlarını görmek için soldaki listeden bir kanal seç.',
  ],
  'app.page.channelContent.focusKicker': ['Focus', 'Odak'],
  'app.page.channelContent.noActiveChannel': ['There is no active channel yet', 'Henüz etkin bir kanal yok'],

  'app.page.channelPlaceholder.kicker': ['Channels', 'Kanallar'],
  'app.page.channelPlaceholder.title': ['No server selected', 'Seçili sunucu yok'],
  'app.page.channelPlaceholder.body': [
    'Pick a server from the rail to see its channels.',
    'Kanallarını görmek için kenar çubuğundan bir sunucu seç.',
  ],

  'app.page.groupModal.title': ['Create a new group', 'Yeni grup oluştur'],
  'app.page.groupModal.description': [
    'Pick friends to start a group conversation.',
    'Grup sohbeti başlatmak için arkadaşlarını seç.',
  ],
  'app.page.groupModal.confirm': ['Create group', 'Grup oluştur'],

  'app.page.loading.kicker': ['Corvane', 'Corvane'],
  'app.page.loading.title': ['Preparing the control layer', 'Kontrol katmanı hazırlanıyor'],
  'app.page.loading.body': [
    'Servers, channels, and real-time lines are gathering on one deep-water surface.',
    'Sunucular, kanallar ve gerçek zamanlı hatlar tek bir derin su yüzeyinde toplanıyor.',
  ],
  'app.page.loading.status': ['Synchronizing data flow', 'Veri akışı eşitleniyor'],

  'app.page.memberPlaceholder.title': ['No members to show', 'Gösterilecek üye yok'],
  'app.page.rightPanel.showMembers': ['Show members', 'Üyeleri göster'],
  'app.page.rightPanel.showFriends': ['Show friends', 'Arkadaşları göster'],
  'app.page.rightPanel.hide': ['Hide panel', 'Paneli gizle'],
  'app.page.memberPlaceholder.body': [
    'Members appear here once a server is open.',
    'Bir sunucu açıldığında üyeler burada görünür.',
  ],

  'app.page.loadError.kicker': ['Servers', 'Sunucular'],
  'app.page.loadError.title': ['Your servers could not be loaded', 'Sunucuların yüklenemedi'],
  'app.page.loadError.body': [
    'Nothing was lost. Check the connection and try again.',
    'Hiçbir şey kaybolmadı. Bağlantını kontrol edip tekrar dene.',
  ],
  'app.page.serversLoadFailed': ['Your servers could not be loaded.', 'Sunucuların yüklenemedi.'],
  'app.page.serverOpenFailed': ['The server could not be opened.', 'Sunucu açılamadı.'],
  'app.page.channelTopicEmpty': ['No topic set for this channel.', 'Bu kanal için bir konu belirlenmemiş.'],

  'app.titleBar.minimize': ['Küçült', 'Küçült'],
  'app.titleBar.maximize': ['Büyüt', 'Büyüt'],
  'app.titleBar.restore': ['Eski boyuta getir', 'Eski boyuta getir'],
  'app.titleBar.close': ['Kapat', 'Kapat'],

  'app.updater.startupChecking': ['Checking for a new release...', 'Yeni sürüm denetleniyor...'],
  'app.updater.skip': ['Skip and continue to the app', 'Atla ve uygulamaya devam et'],
  'app.updater.downloading': ['Downloading the update...', 'Güncelleme indiriliyor...'],
  'app.updater.finishing': [
    'Finishing installation. The app will restart shortly.',
    'Kurulum tamamlanıyor. Uygulama birazdan yeniden başlayacak.',
  ],
  'app.updater.updateFound': [
    'A new release was found. Download is starting...',
    'Yeni bir sürüm bulundu. İndirme başlıyor...',
  ],
  'app.updater.prepareTitle': ['Preparing Corvane', 'Corvane hazırlanıyor'],
  'app.updater.errorTitle': ['The update could not be completed', 'Güncelleme tamamlanamadı'],
  'app.updater.installingTitle': [installingTitle('Updating Corvane'), installingTitle('Corvane güncelleniyor')],
  'app.updater.metaChecking': ['Checking the update service', 'Güncelleme hizmeti denetleniyor'],
  'app.updater.metaError': [
    'A newer release is mandatory, so it needs to be retried before continuing.',
    'Yeni sürüm zorunlu, bu yüzden devam etmeden önce yeniden denenmesi gerekiyor.',
  ],
  'app.updater.metaProgress': [counted('{value}% completed', ['value']), counted('%{value} tamamlandı', ['value'])],
  'app.updater.metaPreparing': ['Preparing download progress', 'İndirme ilerlemesi hazırlanıyor'],
  'app.updater.downloadProgressWithTotal': ['{downloaded} / {total} downloaded', '{downloaded} / {total} indirildi'],
  'app.updater.downloadProgress': ['{downloaded} downloaded', '{downloaded} indirildi'],
  'app.updater.deepLinkFailed': [
    'Desktop links could not be initialized. Try reopening the app.',
    'Masaüstü bağlantıları başlatılamadı. Uygulamayı yeniden açmayı dene.',
  ],
  'app.updater.downloadFailed': [
    'There was a problem downloading the update. Please try again.',
    'Güncelleme indirilirken bir sorun oluştu. Lütfen tekrar dene.',
  ],

  'app.handoff.title': ['Switch account?', 'Hesap değiştirilsin mi?'],
  'app.handoff.body': [
    'A desktop sign-in link wants to replace the account that is signed in now ({name}). Continue only if you opened this link yourself.',
    'Bir masaüstü giriş bağlantısı şu an açık olan hesabın ({name}) yerine geçmek istiyor. Bağlantıyı kendin açtıysan devam et.',
  ],
  'app.handoff.confirm': ['Switch account', 'Hesabı değiştir'],
  'app.handoff.dismiss': ['Keep current account', 'Mevcut hesapta kal'],
  // The release summary of the start-up update screen, shown before sign-in (the user settings'
  // update section uses them too).
  'settings.updates.fallbackSummary': ['This release is ready to install.', 'Bu sürüm kuruluma hazır.'],
  'settings.updates.publishedAt': ['Published on {value}.', 'Yayın tarihi: {value}.'],
};
