// Notification centre, headlines, kinds, previews and relative time; per-server notification
// preferences.
import { counted, withDefault } from '../render';
import type { PairTable } from '../types';

// A headline naming who did it, with a stand-in when the name is missing.
const actorEn = (text: string) => withDefault(text, 'actor', 'Someone');
const actorTr = (text: string) => withDefault(text, 'actor', 'Birisi');

export const notifications: PairTable = {
  'notifications.openConversationFailed': [
    'Could not open the conversation. Check your connection and try again.',
    'Sohbet açılamadı. Bağlantını kontrol edip tekrar dene.',
  ],
  'notifications.actor.someone': ['Someone', 'Birisi'],
  'notifications.center.aria': ['Notification center', 'Bildirim merkezi'],
  'notifications.center.title': ['Notifications', 'Bildirimler'],
  'notifications.center.unreadCount': [counted('{count} unread'), counted('{count} okunmamış')],
  'notifications.center.subtitleUnread': ['You have unread notifications.', 'Okunmamış bildirimlerin var.'],
  'notifications.center.subtitleEmpty': ['You are all caught up.', 'Her şeyi okudun.'],
  'notifications.center.markAllRead': ['Mark as read', 'Okundu olarak işaretle'],
  'notifications.center.closeAria': ['Close notifications', 'Bildirimleri kapat'],
  'notifications.item.markRead': ['Mark this notification as read', 'Bu bildirimi okundu olarak işaretle'],
  'notifications.center.emptyTitle': ['No notifications', 'Bildirim yok'],
  'notifications.center.emptyBody': [
    'Mentions, replies and friend requests will show up here.',
    'Etiketlemeler, yanıtlar ve arkadaşlık istekleri burada görünür.',
  ],
  'notifications.headline.tag': [actorEn('{actor} mentioned you'), actorTr('{actor} seni etiketledi')],
  'notifications.headline.reply': [actorEn('{actor} replied to your message'), actorTr('{actor} mesajına yanıt verdi')],
  'notifications.headline.reaction': [
    actorEn('{actor} reacted to your message'),
    actorTr('{actor} mesajına tepki verdi'),
  ],
  'notifications.headline.friendRequest': [
    actorEn('{actor} sent you a friend request'),
    actorTr('{actor} sana arkadaşlık isteği gönderdi'),
  ],
  'notifications.headline.friendRequestAccepted': [
    actorEn('You and {actor} are now friends'),
    actorTr('{actor} ile artık arkadaşsınız'),
  ],
  'notifications.headline.friendAccepted': [
    actorEn('{actor} accepted your request'),
    actorTr('{actor} isteğini kabul etti'),
  ],
  'notifications.headline.conversationDefault': ['New conversation activity', 'Yeni sohbet hareketi'],
  'notifications.headline.callDefault': ['Voice conversation invite', 'Sesli sohbet daveti'],
  'notifications.headline.default': ['New notification', 'Yeni bildirim'],
  'notifications.kind.tag': ['Mention', 'Etiket'],
  'notifications.launcher.open': ['Open notifications', 'Bildirimleri aç'],
  'notifications.place.unknownServer': ['Unknown server', 'Bilinmeyen sunucu'],
  'notifications.place.directMessage': ['Direct message', 'Doğrudan mesaj'],
  'notifications.preview.invite': ['Sent you a server invite.', 'Sana bir sunucu daveti gönderdi.'],
  'notifications.native.open': ['Open', 'Aç'],
  'notifications.kind.reply': ['Reply', 'Yanıt'],
  'notifications.kind.reaction': ['Reaction', 'Tepki'],
  'notifications.kind.friend': ['Friend', 'Arkadaş'],
  'notifications.kind.conversation': ['Conversation', 'Sohbet'],
  'notifications.kind.call': ['Call', 'Arama'],
  'notifications.kind.default': ['Notification', 'Bildirim'],
  'notifications.preview.tag': ['You were mentioned in a message.', 'Bir mesajda etiketlendin.'],
  'notifications.preview.default': ['Open to see the details.', 'Ayrıntıları görmek için aç.'],
  'notifications.time.justNow': ['Just now', 'Az önce'],

  'notificationPrefs.kicker': ['Notifications', 'Bildirimler'],
  'notificationPrefs.subtitle': [
    'Choose what this server notifies you about.',
    'Bu sunucunun sana neler için bildirim göndereceğini seç.',
  ],
  'notificationPrefs.serverLevelTitle': ['Server notifications', 'Sunucu bildirimleri'],
  'notificationPrefs.serverLevelDescription': [
    'The default for every channel of this server.',
    'Bu sunucudaki her kanal için varsayılan.',
  ],
  'notificationPrefs.suppressEveryoneTitle': [
    'Suppress @everyone and @here',
    '@everyone ve @here bildirimlerini sustur',
  ],
  'notificationPrefs.suppressEveryoneDescription': [
    'Mentions of everyone will not notify you.',
    'Herkese yönelik etiketler sana bildirim göndermez.',
  ],
  'notificationPrefs.suppressRolesTitle': ['Suppress role mentions', 'Rol etiketlerini sustur'],
  'notificationPrefs.suppressRolesDescription': [
    'Mentions of your roles will not notify you.',
    'Rollerine yönelik etiketler sana bildirim göndermez.',
  ],
  'notificationPrefs.muteTitle': ['Mute server', 'Sunucuyu sessize al'],
  'notificationPrefs.muteDescription': [
    'A muted server sends no notifications until the time runs out.',
    'Sessize alınan sunucu, süre dolana kadar bildirim göndermez.',
  ],
  'notificationPrefs.categoriesTitle': ['Categories', 'Kategoriler'],
  'notificationPrefs.categoriesDescription': [
    'Override the server setting for a category.',
    'Bir kategori için sunucu ayarını geçersiz kıl.',
  ],
  'notificationPrefs.markUnread': ['Mark unread from here', 'Buradan itibaren okunmadı işaretle'],
  'notificationPrefs.error.loadFailed': [
    'Notification settings could not be loaded.',
    'Bildirim ayarları yüklenemedi.',
  ],
  'notificationPrefs.error.saveFailed': [
    'Notification settings could not be saved.',
    'Bildirim ayarları kaydedilemedi.',
  ],
  'notificationPrefs.error.markUnreadFailed': ['Could not mark as unread.', 'Okunmadı olarak işaretlenemedi.'],
  'notificationPrefs.level.allMessages': ['All messages', 'Tüm mesajlar'],
  'notificationPrefs.level.mentionsOnly': ['Only mentions', 'Yalnızca etiketler'],
  'notificationPrefs.level.nothing': ['Nothing', 'Hiçbiri'],
  'notificationPrefs.level.inherit': ['Use server default', 'Sunucu varsayılanını kullan'],
  'notificationPrefs.mute.off': ['Not muted', 'Sessiz değil'],
  'notificationPrefs.mute.15m': ['For 15 minutes', '15 dakika'],
  'notificationPrefs.mute.1h': ['For 1 hour', '1 saat'],
  'notificationPrefs.mute.3h': ['For 3 hours', '3 saat'],
  'notificationPrefs.mute.8h': ['For 8 hours', '8 saat'],
  'notificationPrefs.mute.24h': ['For 24 hours', '24 saat'],
};
