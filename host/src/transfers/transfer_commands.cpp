#include "transfers/transfer_commands.h"

#include <QByteArray>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QSslSocket>
#include <QThreadPool>
#include <QUrl>

#include <exception>
#include <string>

#include "core/file_name.h"
#include "core/multipart.h"
#include "core/transfer_url.h"

namespace corvane {

namespace {

constexpr const char *kClientFailed = "Yükleme istemcisi hazırlanamadı.";
constexpr const char *kUploadNoResponse = "Dosya depolama servisine güvenli bağlantı kurulamadı.";
constexpr const char *kDialogFailed = "Kaydetme penceresi açılamadı.";
constexpr const char *kDownloadFailed = "Dosya indirilemedi.";
constexpr const char *kReadFailed = "Dosya verisi okunamadı.";
constexpr const char *kWriteFailed = "Dosya diske yazılamadı.";
constexpr const char *kOpenFailed = "Bağlantı açılamadı.";

QUrl toQUrl(const std::string &normalized) {
    return QUrl::fromEncoded(QByteArray(normalized.data(), qsizetype(normalized.size())), QUrl::StrictMode);
}

// One HTTP client per transfer, with the defaults: no overall time-out, no
// custom headers, certificates verified for every host (there is no setting
// that relaxes this). It is deleted with the transfer's reply.
Expected<QNetworkAccessManager *> build_local_aware_http_client(const QUrl &url, QObject *context) {
    if (url.scheme() == QLatin1String("https") && !QSslSocket::supportsSsl()) return failure(kClientFailed);
    auto *client = new QNetworkAccessManager(context);
    client->setTransferTimeout(0);
    return client;
}

// Runs `work` on the global thread pool; an exception escaping it becomes
// `message`.
void runBlocking(std::function<Expected<nlohmann::json>()> work, CommandReply reply, const char *message) {
    QThreadPool::globalInstance()->start([work = std::move(work), reply = std::move(reply), message] {
        Expected<nlohmann::json> result = failure(message);
        try {
            result = work();
        } catch (...) {
            result = failure(message);
        }
        reply(std::move(result));
    });
}

void upload(const UploadPresignedPost &cmd, QObject *context, const CommandReply &reply) {
    auto url = checkTransferUrl(cmd.url, TransferUrlUse::Upload);
    if (!url) return reply(url.error());
    auto form = buildMultipartForm(cmd.fields, cmd.fileName, cmd.fileBytes);
    if (!form) return reply(form.error());

    const QUrl target = toQUrl(*url);
    auto client = build_local_aware_http_client(target, context);
    if (!client) return reply(client.error());

    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray::fromStdString(form->contentType));
    QByteArray body = QByteArray::fromStdString(form->body);
    form->body.clear();
    form->body.shrink_to_fit();
    QNetworkReply *response = (*client)->post(request, body);
    QObject::connect(response, &QNetworkReply::finished, *client, [response, manager = *client, reply] {
        const QVariant status = response->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        response->deleteLater();
        manager->deleteLater();
        // The response body is not read: only the status matters.
        if (!status.isValid()) return reply(failure(kUploadNoResponse));
        auto outcome = uploadStatusOutcome(status.toInt());
        if (!outcome) return reply(outcome.error());
        reply(nlohmann::json(nullptr));
    });
}

// Writes the whole file beside the chosen path and moves it into place, so a
// failed write never leaves a truncated file there and an existing file stays
// as it was.
Expected<nlohmann::json> writeDownload(const std::string &pathBytes, const QByteArray &bytes) {
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(pathBytes)));
    if (!file.open(QIODevice::WriteOnly)) return failure(kWriteFailed);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return failure(kWriteFailed);
    }
    if (!file.commit()) return failure(kWriteFailed);
    return nlohmann::json(target_path_to_string(pathBytes));
}

void fetchAndSave(const QUrl &target, const std::string &pathBytes, QObject *context, const CommandReply &reply) {
    auto client = build_local_aware_http_client(target, context);
    if (!client) return reply(client.error());
    QNetworkReply *response = (*client)->get(QNetworkRequest(target));
    QObject::connect(response, &QNetworkReply::finished, *client, [response, manager = *client, pathBytes, reply] {
        response->deleteLater();
        manager->deleteLater();
        const QVariant status = response->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid() || status.toInt() < 200 || status.toInt() > 299) return reply(failure(kDownloadFailed));
        // A successful status whose body broke off is a read failure.
        if (response->error() != QNetworkReply::NoError) return reply(failure(kReadFailed));
        QByteArray bytes;
        try {
            bytes = response->readAll();
        } catch (const std::exception &) {
            return reply(failure(kReadFailed));
        }
        // The network stack does not always report a connection that closed early: a body shorter than
        // its announced length is a read failure too (unless it came encoded, when the length is the
        // encoded one).
        const QVariant announced = response->header(QNetworkRequest::ContentLengthHeader);
        const QByteArray encoding = response->rawHeader("Content-Encoding").trimmed().toLower();
        if (announced.isValid() && (encoding.isEmpty() || encoding == "identity") &&
            announced.toLongLong() != bytes.size())
            return reply(failure(kReadFailed));
        runBlocking([pathBytes, bytes = std::move(bytes)] { return writeDownload(pathBytes, bytes); }, reply,
                    kWriteFailed);
    });
}

void download(const DownloadAttachmentToPath &cmd, QObject *context,
              const std::shared_ptr<platform::SaveDialog> &saveDialog, const CommandReply &reply) {
    auto url = checkTransferUrl(cmd.url, TransferUrlUse::Download);
    if (!url) return reply(url.error());
    const std::string suggested = sanitize_file_name(cmd.fileName);

    // The place is chosen first; nothing is requested before that.
    QPointer<QObject> guard(context);
    saveDialog->ask(suggested, [guard, target = toQUrl(*url), reply](platform::SaveDialogAnswer answer) {
        if (!guard) return;
        if (!answer) return reply(failure(kDialogFailed));
        if (!answer->has_value()) return reply(nlohmann::json(nullptr));
        fetchAndSave(target, **answer, guard.data(), reply);
    });
}

void openExternal(const OpenExternalUrl &cmd, const std::shared_ptr<platform::BrowserLauncher> &browser,
                  const CommandReply &reply) {
    auto url = checkTransferUrl(cmd.url, TransferUrlUse::ExternalLink);
    if (!url) return reply(url.error());
    runBlocking(
        [browser, normalized = std::move(url).value()]() -> Expected<nlohmann::json> {
            auto opened = browser->open_url_in_default_browser(normalized);
            if (!opened) return opened.error();
            return nlohmann::json(nullptr);
        },
        reply, kOpenFailed);
}

}  // namespace

void registerTransferCommands(BridgeRouter &router, QObject *context, std::shared_ptr<platform::SaveDialog> saveDialog,
                              std::shared_ptr<platform::BrowserLauncher> browser) {
    router.on<UploadPresignedPost>(
        [context](const UploadPresignedPost &cmd, CommandReply reply) { upload(cmd, context, reply); });
    router.on<DownloadAttachmentToPath>([context, saveDialog](const DownloadAttachmentToPath &cmd, CommandReply reply) {
        download(cmd, context, saveDialog, reply);
    });
    router.on<OpenExternalUrl>(
        [browser](const OpenExternalUrl &cmd, CommandReply reply) { openExternal(cmd, browser, reply); });
}

}  // namespace corvane
