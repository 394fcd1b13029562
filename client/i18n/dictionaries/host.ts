// The desktop host's own texts: the tray menu and its tooltip, and the messages of the host's
// commands. The client hands them to the host in the interface language (../hostTexts); each key
// is `host.` followed by the host's key, and the Turkish wording is the host's working text.
import type { PairTable } from '../types';

export const host: PairTable = {
  'host.tray.tooltip': ['Corvane', 'Corvane'],
  'host.tray.show': ['Show Corvane', "Corvane'i Göster"],
  'host.tray.presenceMenu': ['Change status', 'Durum değiştir'],
  'host.tray.presenceOnline': ['Online', 'Çevrim içi'],
  'host.tray.presenceIdle': ['Away', 'Dışarıda'],
  'host.tray.presenceDnd': ['Do not disturb', 'Meşgul'],
  'host.tray.presenceOffline': ['Invisible', 'Çevrim dışı'],
  'host.tray.logout': ['Sign out', 'Çıkış yap'],
  'host.tray.quit': ['Quit Corvane', 'Uygulamayı kapat'],
  'host.tray.syncFailed': ['The tray menu could not be updated.', 'Tray menüsü güncellenemedi.'],
  'host.transfer.clientFailed': ['The transfer could not be prepared.', 'Yükleme istemcisi hazırlanamadı.'],
  'host.upload.invalidUrl': ['The upload address is not valid.', 'Geçersiz yükleme bağlantısı.'],
  'host.upload.onlyHttp': [
    'Only http or https upload addresses are supported.',
    'Yalnızca http veya https yükleme bağlantıları desteklenir.',
  ],
  'host.upload.badContentType': [
    'The file type could not be added to the upload.',
    'Dosya türü yükleme isteğine eklenemedi.',
  ],
  'host.upload.unreachable': [
    'A secure connection to the file storage could not be made.',
    'Dosya depolama servisine güvenli bağlantı kurulamadı.',
  ],
  'host.upload.notReady': ['The file storage is not ready.', 'Dosya depolama alanı hazır değil.'],
  'host.upload.tooLarge': ['The file is larger than allowed.', 'Dosya boyutu izin verilen sınırı aşıyor.'],
  'host.upload.failedStatus': ['The file could not be uploaded ({status}).', 'Dosya yüklenemedi ({status}).'],
  'host.download.invalidUrl': ['The file address is not valid.', 'Geçersiz dosya bağlantısı.'],
  'host.download.onlyHttp': [
    'Only http or https files can be downloaded.',
    'Yalnızca http veya https dosyaları indirilebilir.',
  ],
  'host.download.dialogFailed': ['The save dialog could not be opened.', 'Kaydetme penceresi açılamadı.'],
  'host.download.failed': ['The file could not be downloaded.', 'Dosya indirilemedi.'],
  'host.download.readFailed': ['The file data could not be read.', 'Dosya verisi okunamadı.'],
  'host.download.writeFailed': ['The file could not be written to disk.', 'Dosya diske yazılamadı.'],
  'host.link.invalidUrl': ['The link is not valid.', 'Geçersiz bağlantı.'],
  'host.link.onlyHttp': [
    'Only http or https links can be opened.',
    'Yalnızca http veya https bağlantıları açılabilir.',
  ],
  'host.link.browserFailed': ['The default browser could not be started.', 'Varsayılan tarayıcı başlatılamadı.'],
  'host.link.openFailed': ['The link could not be opened.', 'Bağlantı açılamadı.'],
  'host.update.configInvalid': ['The updater configuration could not be read.', 'Updater yapılandırması okunamadı.'],
  'host.update.checkTimedOut': ['The update check timed out.', 'Güncelleme kontrolü zaman aşımına uğradı.'],
  'host.update.checkFailed': ['The update check failed.', 'Güncelleme kontrolü yapılamadı.'],
  'host.update.lookupTimedOut': [
    'Looking up the update timed out.',
    'Güncelleme bilgisi alınırken zaman aşımı oluştu.',
  ],
  'host.update.lookupFailed': ['The update information could not be retrieved.', 'Güncelleme bilgisi alınamadı.'],
  'host.update.none': ['No new update is available right now.', 'Şu anda yeni bir güncelleme bulunamadı.'],
  'host.update.installFailed': [
    'The update could not be downloaded or installed.',
    'Güncelleme indirilemedi veya kurulamadı.',
  ],
};
