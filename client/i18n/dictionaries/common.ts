// Shared labels and counters, and the small families: connection banner, typing indicator, hub
// messages, empty start page and invite links.
import { counted, plural } from '../render';
import type { PairTable } from '../types';

export const common: PairTable = {
  'common.add': ['Add', 'Ekle'],
  'common.botBadge': ['BOT', 'BOT'],
  'common.cancel': ['Cancel', 'İptal'],
  'common.close': ['Close', 'Kapat'],
  'common.create': ['Create', 'Oluştur'],
  'common.creating': ['Creating...', 'Oluşturuluyor...'],
  'common.default': ['Default', 'Varsayılan'],
  'common.delete': ['Delete', 'Sil'],
  'common.deleting': ['Deleting...', 'Siliniyor...'],
  'common.loading': ['Loading...', 'Yükleniyor...'],
  'common.none': ['None', 'Yok'],
  'common.open': ['Open', 'Aç'],
  'common.permissions': ['Permissions', 'İzinler'],
  'common.processing': ['Processing...', 'İşleniyor...'],
  'common.retry': ['Retry', 'Tekrar dene'],
  'common.save': ['Save', 'Kaydet'],
  'common.saving': ['Saving...', 'Kaydediliyor...'],
  'common.search': ['Search', 'Ara'],
  'common.settings': ['Settings', 'Ayarlar'],
  'common.system': ['System', 'Sistem'],
  'common.unknown': ['Unknown', 'Bilinmiyor'],
  'common.membersCount': [plural('{count} member', '{count} members'), counted('{count} üye')],
  'common.peopleCount': [plural('{count} person', '{count} people'), counted('{count} kişi')],
  'common.updatedAt': ['Updated {date}', 'Güncellendi: {date}'],
  'common.loadMore': ['Load more', 'Daha fazla yükle'],
  'common.download': ['Download', 'İndir'],

  'connection.reconnectingTitle': ['Reconnecting', 'Yeniden bağlanılıyor'],
  'connection.reconnectingBody': [
    'The realtime connection dropped. Messages will catch up as soon as it is back.',
    'Gerçek zamanlı bağlantı koptu. Bağlantı gelir gelmez mesajlar yetişecek.',
  ],
  'connection.disconnectedTitle': ['Connection lost', 'Bağlantı kesildi'],
  'connection.disconnectedBody': [
    'Messages and realtime presence are paused. Automatic retries are still running, or you can reconnect now.',
    'Mesajlar ve anlık durum bilgisi duraklatıldı. Otomatik denemeler sürüyor, istersen hemen yeniden bağlanabilirsin.',
  ],
  'connection.reconnect': ['Reconnect', 'Yeniden bağlan'],
  'connection.connecting': ['Connecting...', 'Bağlanıyor...'],
  'connection.restored': ['Connected again', 'Bağlantı yeniden kuruldu'],
  'a11y.newMessage': ['{author}: {content}', '{author}: {content}'],
  'a11y.timeline': ['Messages', 'Mesajlar'],
  'a11y.withUnread': ['{count} unread, {label}', '{count} okunmamış, {label}'],
  'a11y.composer': ['Message composer', 'Mesaj yazma alanı'],
  'a11y.channelSidebar': ['Channels', 'Kanallar'],

  'typing.one': ['{name} is typing...', '{name} yazıyor...'],
  'typing.two': ['{first} and {second} are typing...', '{first} ve {second} yazıyor...'],
  'typing.many': [counted('{count} people are typing...'), counted('{count} kişi yazıyor...')],

  'signalr.voiceMoveFailed': ['The voice channel could not be changed.', 'Ses kanalı değiştirilemedi.'],
  'signalr.voicePingDefaultLabel': ['voice chat', 'sesli sohbet'],
  'signalr.voicePingInvite': [
    '{actor} is inviting you to voice chat for {label}',
    '{actor} seni {label} için sesli sohbete çağırıyor',
  ],

  'empty.kicker': ['Welcome', 'Hoş geldin'],
  'empty.title': ['You are not in any server yet', 'Henüz hiçbir sunucuda değilsin'],
  'empty.body': [
    'Create your own server or join one with an invite code.',
    'Kendi sunucunu oluştur ya da bir davet koduyla katıl.',
  ],
  'empty.addServer': ['Add a server', 'Sunucu ekle'],

  'invite.error.prepareFailed': ['The invite could not be prepared.', 'Davet hazırlanamadı.'],
  'invite.locale.preference': ['en', 'tr'],
};
