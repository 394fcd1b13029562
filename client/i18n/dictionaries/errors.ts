// Service error codes (errors.api.<area>.<code>) and general failures (errors.common.*).
import type { PairTable } from '../types';

export const errors: PairTable = {
  'errors.common.unexpected': ['An unexpected error occurred.', 'Beklenmeyen bir hata oluştu.'],
  'errors.common.network': [
    'The server could not be reached. Check your connection and try again.',
    'Sunucuya ulaşılamadı. Bağlantını kontrol edip tekrar dene.',
  ],
  'errors.common.resource_not_found': ['The requested record could not be found.', 'İstenen kayıt bulunamadı.'],

  'errors.api.common.rate_limited': [
    'You are going too fast. Try again in {retryAfterSeconds} seconds.',
    'Çok hızlı gidiyorsun. {retryAfterSeconds} saniye sonra tekrar dene.',
  ],

  'errors.api.auth.authentication_required': ['You need to sign in to continue.', 'Devam etmek için giriş yapmalısın.'],
  'errors.api.auth.credential_required': ['Username or email is required.', 'Kullanıcı adı veya e-posta gerekli.'],
  'errors.api.auth.email_invalid': ['Enter a valid email address.', 'Geçerli bir e-posta adresi gir.'],
  'errors.api.auth.email_taken': ['That email address is already in use.', 'Bu e-posta adresi zaten kullanılıyor.'],
  'errors.api.auth.handoff_code_invalid': [
    'The handoff link is invalid or has expired.',
    'Aktarım bağlantısı geçersiz ya da süresi dolmuş.',
  ],
  'errors.api.auth.handoff_code_required': ['A handoff code is required.', 'Aktarım kodu gerekli.'],
  'errors.api.auth.invalid_credentials': ['The username or password is incorrect.', 'Kullanıcı adı veya şifre hatalı.'],
  'errors.api.auth.legal_documents_required': [
    'You must accept the required agreements to register.',
    'Kayıt olmak için gerekli sözleşmeleri kabul etmelisin.',
  ],
  'errors.api.auth.platform_banned': [
    'This account is restricted across the platform.',
    'Bu hesap platform genelinde kısıtlandı.',
  ],
  'errors.api.auth.refresh_bot_unsupported': ['Bot sessions cannot be refreshed.', 'Bot oturumları yenilenemez.'],
  'errors.api.auth.refresh_token_invalid': ['The refresh token is invalid.', 'Yenileme anahtarı geçersiz.'],
  'errors.api.auth.session_user_unavailable': [
    'The session owner could not be loaded.',
    'Oturumun sahibi yüklenemedi.',
  ],
  'errors.api.auth.username_invalid': ['The username does not meet the rules.', 'Kullanıcı adı kurallara uymuyor.'],
  'errors.api.auth.username_taken': ['That username is already taken.', 'Bu kullanıcı adı zaten alınmış.'],

  'errors.api.invites.already_member': ['You are already a member of this server.', 'Bu sunucunun zaten üyesisin.'],
  'errors.api.invites.current_user_unavailable': [
    'The current user could not be loaded.',
    'Geçerli kullanıcı yüklenemedi.',
  ],
  'errors.api.invites.direct_message_blocked': [
    'An invite message cannot be sent to this user.',
    'Bu kullanıcıya davet mesajı gönderilemiyor.',
  ],
  'errors.api.invites.direct_message_disabled': [
    'The target user does not accept direct messages.',
    'Hedef kullanıcı özel mesaj kabul etmiyor.',
  ],
  'errors.api.invites.expired': ['This invite has expired.', 'Bu davetin süresi doldu.'],
  'errors.api.invites.expiry_invalid': ['The invite expiry is invalid.', 'Davet süresi geçersiz.'],
  'errors.api.invites.max_uses_exceeded': ['This invite can no longer be used.', 'Bu davet artık kullanılamaz.'],
  'errors.api.invites.max_uses_invalid': ['The invite usage limit is invalid.', 'Davet kullanım sınırı geçersiz.'],
  'errors.api.invites.not_found': ['Invite not found.', 'Davet bulunamadı.'],
  'errors.api.invites.server_banned': ['You are not allowed to join this server.', 'Bu sunucuya katılman engellendi.'],
  'errors.api.invites.server_not_found': [
    'The server behind this invite could not be found.',
    'Bu davetin ait olduğu sunucu bulunamadı.',
  ],
  'errors.api.invites.target_already_member': [
    'The selected user is already in the server.',
    'Seçilen kullanıcı zaten sunucuda.',
  ],
  'errors.api.invites.target_user_invalid': [
    'The selected user is not eligible for this invite.',
    'Seçilen kullanıcı bu davet için uygun değil.',
  ],
  'errors.api.invites.target_user_not_found': [
    'The selected user could not be found.',
    'Seçilen kullanıcı bulunamadı.',
  ],

  'errors.api.messages.attachment_duplicate': [
    'The same file cannot be attached more than once.',
    'Aynı dosya birden fazla kez eklenemez.',
  ],
  'errors.api.messages.attachment_file_name_invalid': ['The file name is invalid.', 'Dosya adı geçersiz.'],
  'errors.api.messages.attachment_limit_exceeded': ['The attachment limit has been exceeded.', 'Ek sınırı aşıldı.'],
  'errors.api.messages.attachment_rate_limited': [
    'You are uploading files too quickly. Try again shortly.',
    'Çok hızlı dosya yüklüyorsun. Biraz sonra tekrar dene.',
  ],
  'errors.api.messages.attachment_storage_unavailable': [
    'The attachment storage service is unavailable.',
    'Dosya depolama hizmetine şu an ulaşılamıyor.',
  ],
  'errors.api.messages.attachment_upload_invalid': [
    'The attachment upload session is invalid.',
    'Dosya yükleme oturumu geçersiz.',
  ],
  'errors.api.messages.command_format_invalid': ['The command format is invalid.', 'Komut biçimi geçersiz.'],
  'errors.api.messages.command_name_mismatch': [
    'The selected command does not match the submitted command name.',
    'Seçilen komut, gönderilen komut adıyla eşleşmiyor.',
  ],
  'errors.api.messages.command_selection_required': ['You need to choose a command.', 'Bir komut seçmelisin.'],
  'errors.api.messages.command_target_not_found': [
    'The command target could not be found.',
    'Komutun hedefi bulunamadı.',
  ],
  'errors.api.messages.command_target_required': [
    'This command requires a target.',
    'Bu komut bir hedef gerektiriyor.',
  ],
  'errors.api.messages.command_validation_failed': [
    'The command input could not be validated.',
    'Komut girdisi doğrulanamadı.',
  ],
  'errors.api.messages.content_invalid': ['The message content is invalid.', 'Mesaj içeriği geçersiz.'],
  'errors.api.messages.content_required': [
    'A message needs content or at least one attachment.',
    'Mesajın bir içeriği ya da en az bir eki olmalı.',
  ],
  'errors.api.messages.direct_message_blocked': [
    'This user is not accepting messages from you.',
    'Bu kullanıcı senden mesaj kabul etmiyor.',
  ],
  'errors.api.messages.message_not_found': ['Message not found.', 'Mesaj bulunamadı.'],
  'errors.api.messages.operation_forbidden': [
    'You do not have permission for this action.',
    'Bu işlem için yetkin yok.',
  ],
  'errors.api.messages.report_already_exists': [
    'You have already reported this message.',
    'Bu mesajı zaten bildirdin.',
  ],
  'errors.api.messages.report_reason_too_long': [
    'The report reason must be 500 characters or fewer.',
    'Bildirim nedeni en fazla 500 karakter olabilir.',
  ],
  'errors.api.messages.request_invalid': ['The message request is invalid.', 'Mesaj isteği geçersiz.'],
  'errors.api.messages.reply_target_not_found': [
    'The message you are replying to could not be found.',
    'Yanıtladığın mesaj bulunamadı.',
  ],
  'errors.api.messages.search_query_too_short': ['Enter a longer search query.', 'Daha uzun bir arama metni gir.'],
  'errors.api.messages.send_blocked': [
    'Your ability to send messages is restricted.',
    'Mesaj gönderme iznin kısıtlandı.',
  ],
  'errors.api.messages.rate_limited': [
    'You are sending messages too fast. Try again in {retryAfterSeconds} seconds.',
    'Çok hızlı mesaj gönderiyorsun. {retryAfterSeconds} saniye sonra tekrar dene.',
  ],
  'errors.api.messages.slowmode_rate_limited': [
    'Slowmode is on. Try again in {retryAfterSeconds} seconds.',
    'Yavaş mod açık. {retryAfterSeconds} saniye sonra tekrar dene.',
  ],
  'errors.api.messages.slowmode_invalid': ['The slowmode value is invalid.', 'Yavaş mod değeri geçersiz.'],
  'errors.api.messages.poll_invalid': ['The poll details are invalid.', 'Anket bilgileri geçersiz.'],
  'errors.api.messages.poll_not_found': ['There is no poll on this message.', 'Bu mesajda anket yok.'],
  'errors.api.messages.poll_closed': ['This poll is closed.', 'Bu anket kapandı.'],
  'errors.api.messages.poll_option_invalid': ['That poll option is invalid.', 'Bu anket seçeneği geçersiz.'],
  'errors.api.messages.poll_with_attachment_unsupported': [
    'Poll messages cannot have attachments.',
    'Anket mesajlarına dosya eklenemez.',
  ],
  'errors.api.messages.forward_targets_required': ['Pick at least one target channel.', 'En az bir hedef kanal seç.'],
  'errors.api.messages.forward_target_limit': [
    'A message can be forwarded to at most 5 channels.',
    'Bir mesaj en fazla 5 kanala iletilebilir.',
  ],
  'errors.api.messages.forward_source_forbidden': [
    'You cannot forward messages from this channel.',
    'Bu kanaldaki mesajları iletemezsin.',
  ],
  'errors.api.messages.forward_target_forbidden': [
    'Could not forward to any target channel.',
    'Hiçbir hedef kanala iletilemedi.',
  ],
  'errors.api.messages.forward_target_type_invalid': [
    'Forward targets must be text channels.',
    'İletme hedefleri metin kanalı olmalı.',
  ],
  'errors.api.messages.slash_command_ambiguous': [
    'Multiple matching commands were found.',
    'Birden fazla eşleşen komut bulundu.',
  ],
  'errors.api.messages.slash_command_attachment_unsupported': [
    'This command does not accept attachments.',
    'Bu komut dosya eki kabul etmiyor.',
  ],
  'errors.api.messages.self_report_forbidden': ['You cannot report your own message.', 'Kendi mesajını bildiremezsin.'],
  'errors.api.messages.user_unavailable': [
    'The user information could not be loaded.',
    'Kullanıcı bilgileri yüklenemedi.',
  ],
  'errors.api.messages.read_state_update_failed': [
    'The read state could not be updated.',
    'Okunma durumu güncellenemedi.',
  ],

  'errors.api.voice.channel_not_found': ['Voice channel not found.', 'Ses kanalı bulunamadı.'],
  'errors.api.voice.channel_type_invalid': [
    'The selected channel is not a voice channel.',
    'Seçilen kanal bir ses kanalı değil.',
  ],
  'errors.api.voice.conversation_call_blocked': [
    'A call cannot be started for this conversation.',
    'Bu sohbet için arama başlatılamıyor.',
  ],
  'errors.api.voice.conversation_not_found': ['Conversation not found.', 'Sohbet bulunamadı.'],
  'errors.api.voice.conversation_participant_unavailable': [
    'A conversation participant could not be loaded.',
    'Sohbet katılımcılarından biri yüklenemedi.',
  ],
  'errors.api.voice.join_blocked_by_timeout': [
    'You cannot join voice because of a timeout restriction.',
    'Zaman aşımı kısıtlaması nedeniyle sese katılamazsın.',
  ],
  'errors.api.voice.user_unavailable': [
    'The user information could not be loaded.',
    'Kullanıcı bilgileri yüklenemedi.',
  ],

  'errors.api.moderation.member_list_cursor_invalid': [
    'The member list pagination cursor is invalid.',
    'Üye listesi sayfalama imleci geçersiz.',
  ],
  'errors.api.moderation.member_not_found': ['The server member could not be found.', 'Sunucu üyesi bulunamadı.'],
  'errors.api.moderation.move_target_channel_invalid': [
    'The destination channel is not valid for moving.',
    'Hedef kanal taşıma için uygun değil.',
  ],
  'errors.api.moderation.move_target_channel_not_found': [
    'The destination voice channel could not be found.',
    'Hedef ses kanalı bulunamadı.',
  ],
  'errors.api.moderation.move_target_member_not_in_voice': [
    'The selected member is not currently in voice.',
    'Seçilen üye şu anda seste değil.',
  ],
  'errors.api.moderation.owner_cannot_leave': [
    'The server owner cannot leave the server.',
    'Sunucu sahibi sunucudan ayrılamaz.',
  ],
  'errors.api.moderation.server_media_invalid': [
    'The server media file is invalid.',
    'Sunucu görsel dosyası geçersiz.',
  ],
  'errors.api.moderation.server_name_required': ['The server name cannot be empty.', 'Sunucu adı boş olamaz.'],
  'errors.api.moderation.server_not_found': ['Server not found.', 'Sunucu bulunamadı.'],
  'errors.api.moderation.timeout_duration_invalid': [
    'Choose a valid timeout duration.',
    'Geçerli bir zaman aşımı süresi seç.',
  ],

  'errors.api.server.vanity_invalid_length': [
    'Vanity code must be 3-32 characters.',
    'Özel davet kodu 3-32 karakter olmalı.',
  ],
  'errors.api.server.vanity_invalid_format': [
    'Vanity code can only contain letters, numbers, dashes and underscores.',
    'Özel davet kodu yalnızca harf, rakam, tire ve alt çizgi içerebilir.',
  ],
  'errors.api.server.vanity_reserved': ['That vanity code is reserved.', 'Bu özel davet kodu ayrılmış.'],
  'errors.api.server.vanity_taken': ['That vanity code is already taken.', 'Bu özel davet kodu zaten alınmış.'],

  'errors.api.reaction_roles.emoji_key_invalid': ['The emoji key is invalid.', 'Emoji anahtarı geçersiz.'],
  'errors.api.reaction_roles.channel_invalid': [
    'The channel does not belong to this server.',
    'Kanal bu sunucuya ait değil.',
  ],
  'errors.api.reaction_roles.message_invalid': [
    'The message could not be found in this channel.',
    'Mesaj bu kanalda bulunamadı.',
  ],
  'errors.api.reaction_roles.role_invalid': [
    'The role could not be found or used.',
    'Rol bulunamadı ya da kullanılamıyor.',
  ],
  'errors.api.reaction_roles.binding_exists': [
    'A binding already exists for this emoji.',
    'Bu emoji için zaten bir bağlantı var.',
  ],
  'errors.upload.fileUnreadable': ['The file could not be read.', 'Dosya okunamadı.'],
};
