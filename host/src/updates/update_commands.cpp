/*
 * Serves the update check and the update install commands through one UpdateService. Each command
 * first builds an Updater from the settings. lookUpRelease then fetches the release manifest, with
 * a time limit on the whole exchange and a cap on its size. check replies with the update info, or
 * with null when nothing newer exists. install allows one run at a time through m_installing. It
 * streams the archive into memory under a stall timer and a size limit, sending progress events
 * along the way. A pool thread then checks the signature and installs, and the restart runs back
 * on the GUI thread.
 */
#include "updates/update_commands.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <memory>
#include <optional>
#include <span>

#include "core/minisign.h"
#include "core/update_manifest.h"
#include "core/version.h"

namespace corvane {

namespace {

// Applies from sending the manifest request until an answer arrives, not per read.
constexpr int kLookupLimitMs = 12'000;
// A download that delivers nothing for this long has stalled.
constexpr int kStallLimitMs = 30'000;
// 1 MiB (1,048,576 bytes) for the manifest; the archive limit below is 1 GiB.
constexpr qint64 kManifestLimit = 1 << 20;
constexpr qint64 kArchiveLimit = qint64(1) << 30;

// Replies carry only these short messages. The detailed reason goes to standard error through
// warn.
constexpr const char *kConfigInvalid = "Updater yapılandırması okunamadı.";
constexpr const char *kCheckTimedOut = "Güncelleme kontrolü zaman aşımına uğradı.";
constexpr const char *kCheckFailed = "Güncelleme kontrolü yapılamadı.";
constexpr const char *kLookupTimedOut = "Güncelleme bilgisi alınırken zaman aşımı oluştu.";
constexpr const char *kLookupFailed = "Güncelleme bilgisi alınamadı.";
constexpr const char *kNoUpdate = "Şu anda yeni bir güncelleme bulunamadı.";
constexpr const char *kInstallFailed = "Güncelleme indirilemedi veya kurulamadı.";

constexpr const char *kProgressEvent = "corvane://updater-progress";

void warn(const char *line, const std::string &reason) {
    std::fprintf(stderr, "corvane updater: %s %s\n", line, reason.c_str());
}

// The validated settings that both commands work from.
struct Updater {
    QUrl endpoint;
    MinisignPublicKey key;
    SemanticVersion running;
    platform::AppInstaller *installer;
};

// build_updater: everything the two commands need, or the reason it cannot be used.
Expected<Updater> buildUpdater(const UpdaterSettings &settings, platform::AppInstaller *installer) {
    // Logs the specific reason and returns only the general configuration message.
    auto fail = [](const std::string &reason) -> Error {
        warn("updater configuration invalid:", reason);
        return failure(kConfigInvalid);
    };
    if (!installer) return fail("this platform has no installer");
    const QUrl endpoint(QString::fromStdString(settings.endpoint), QUrl::StrictMode);
    if (!endpoint.isValid() ||
        (endpoint.scheme() != QLatin1String("https") && endpoint.scheme() != QLatin1String("http")) ||
        endpoint.host().isEmpty())
        return fail("the endpoint \"" + settings.endpoint + "\" is not an http(s) address");
    auto key = parseUpdatePublicKey(settings.publicKey);
    if (!key) return fail(key.error().message);
    auto running = parseSemanticVersion(settings.currentVersion);
    if (!running) return fail("the running " + running.error().message);
    return Updater{endpoint, *key, *running, installer};
}

enum class LookupOutcome { Found, TimedOut, Failed };

// Fetches and parses the manifest with a limit on the whole exchange. `done`
// runs once, on the GUI thread.
void lookUpRelease(QObject *context, const Updater &updater,
                   std::function<void(LookupOutcome, Expected<ReleaseManifest>)> done) {
    // A transfer time-out of 0 turns off the client's own inactivity limit; the single-shot timer
    // below enforces the overall limit instead.
    auto *client = new QNetworkAccessManager(context);
    client->setTransferTimeout(0);
    QNetworkReply *reply = client->get(QNetworkRequest(updater.endpoint));
    // A child of the reply, so the timer is deleted along with it.
    auto *limit = new QTimer(reply);
    limit->setSingleShot(true);
    // Shared by the three handlers, so done runs once for whichever comes first: the time-out, the
    // size cap or the finish.
    auto finished = std::make_shared<bool>(false);
    auto finish = [client, reply, finished, done](LookupOutcome outcome, Expected<ReleaseManifest> result) {
        if (*finished) return;
        *finished = true;
        // Disconnecting first keeps the finished signal that abort emits from running the handler
        // again.
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
        client->deleteLater();
        done(outcome, std::move(result));
    };
    // The client is the context, so the timer's timeout cannot reach a deleted client.
    QObject::connect(limit, &QTimer::timeout, client, [finish] {
        finish(LookupOutcome::TimedOut, failure("no answer within " + std::to_string(kLookupLimitMs / 1000) + " s"));
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, client, [finish](qint64 received, qint64) {
        // Stops as soon as the received bytes pass the cap, without waiting for the rest.
        if (received > kManifestLimit) finish(LookupOutcome::Failed, failure("manifest is too large"));
    });
    QObject::connect(
        reply, &QNetworkReply::finished, client, [finish, reply, platform = updater.installer->platformKey()] {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // No status means no HTTP answer arrived, for example when the connection failed.
            if (!status.isValid()) return finish(LookupOutcome::Failed, failure(reply->errorString().toStdString()));
            if (status.toInt() < 200 || status.toInt() > 299)
                return finish(LookupOutcome::Failed,
                              failure("the endpoint answered HTTP " + std::to_string(status.toInt())));
            // A 2xx status with an error means the body broke off.
            if (reply->error() != QNetworkReply::NoError)
                return finish(LookupOutcome::Failed, failure(reply->errorString().toStdString()));
            const QByteArray body = reply->readAll();
            auto manifest =
                parseReleaseManifest(std::string_view(body.constData(), std::size_t(body.size())), platform);
            // A manifest that fails to parse counts as Failed and carries the parser's message.
            finish(manifest ? LookupOutcome::Found : LookupOutcome::Failed, std::move(manifest));
        });
    // Started only after every handler is connected.
    limit->start(kLookupLimitMs);
}

class UpdateService {
public:
    // Nothing is validated here; each command validates the settings when it runs.
    UpdateService(QObject *context, UpdaterSettings settings, platform::AppInstaller *installer,
                  HostEventEmitter sendEvent)
        : m_context(context), m_settings(std::move(settings)), m_installer(installer), m_emit(std::move(sendEvent)) {}

    void check(CommandReply reply) {
        // Configuration errors are answered at once, before any request is made.
        auto updater = buildUpdater(m_settings, m_installer);
        if (!updater) return reply(updater.error());
        // The version text is kept for appUpdateInfo; the parsed version is used for the
        // comparison.
        const std::string current = m_settings.currentVersion;
        lookUpRelease(
            m_context, *updater,
            [reply, running = updater->running, current](LookupOutcome outcome, Expected<ReleaseManifest> manifest) {
                if (outcome == LookupOutcome::TimedOut) {
                    // On a time-out, manifest holds the time-out error built in lookUpRelease.
                    warn("updater check timed out:", manifest.error().message);
                    return reply(failure(kCheckTimedOut));
                }
                if (!manifest) {
                    warn("updater check failed:", manifest.error().message);
                    return reply(failure(kCheckFailed));
                }
                // A release that is not newer gives a null reply, not an error.
                if (!isNewerRelease(*manifest, running)) return reply(nlohmann::json(nullptr));
                // Dumping and parsing again turns appUpdateInfo's result into the reply's
                // nlohmann::json type.
                reply(nlohmann::json::parse(appUpdateInfo(*manifest, current).dump()));
            });
    }

    void install(CommandReply reply) {
        auto updater = buildUpdater(m_settings, m_installer);
        if (!updater) return reply(updater.error());
        // Checked after buildUpdater, so a configuration error never touches the flag.
        if (m_installing) {
            // A second installation would race the first over the same folder.
            warn("updater download/install failed:", "another installation is already running");
            return reply(failure(kInstallFailed));
        }
        // Every failure answered below clears the flag again. A successful install leaves it set
        // and restarts instead.
        m_installing = true;
        // When the context is gone before the lookup ends, no reply is sent.
        QPointer<QObject> guard(m_context);
        lookUpRelease(
            m_context, *updater,
            [this, guard, reply, updater = *updater](LookupOutcome outcome, Expected<ReleaseManifest> manifest) {
                if (!guard) return;
                if (outcome == LookupOutcome::TimedOut) {
                    m_installing = false;
                    warn("updater install lookup timed out:", manifest.error().message);
                    return reply(failure(kLookupTimedOut));
                }
                if (!manifest) {
                    m_installing = false;
                    warn("updater install lookup failed:", manifest.error().message);
                    return reply(failure(kLookupFailed));
                }
                if (!isNewerRelease(*manifest, updater.running)) {
                    m_installing = false;
                    return reply(failure(kNoUpdate));
                }
                // Clears the flag, logs the reason, sends an Error progress event with the release
                // version and replies with the general install message.
                auto fail = [this, reply, version = manifest->version](const std::string &reason) {
                    m_installing = false;
                    warn("updater download/install failed:", reason);
                    emitProgress(updateProgressPayload(UpdateProgressKind::Error, version));
                    reply(failure(kInstallFailed));
                };
                // Checked before downloading, so no archive is fetched when the installed app
                // cannot be replaced.
                if (auto replaceable = updater.installer->checkReplaceable(); !replaceable)
                    return fail(replaceable.error().message);
                download(updater, std::move(*manifest), fail);
            });
    }

private:
    // The payload is sent to the emitter as JSON text.
    void emitProgress(const nlohmann::ordered_json &payload) { m_emit(kProgressEvent, payload.dump()); }

    void download(const Updater &updater, ReleaseManifest manifest, std::function<void(const std::string &)> fail) {
        const QUrl url(QString::fromStdString(manifest.url), QUrl::StrictMode);
        if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
            return fail("the archive address \"" + manifest.url + "\" is not an http(s) address");

        auto *client = new QNetworkAccessManager(m_context);
        client->setTransferTimeout(0);
        QNetworkRequest request(url);
        // Asks the server for the archive as raw bytes.
        request.setRawHeader("Accept", "application/octet-stream");
        QNetworkReply *reply = client->get(request);

        // Shared by the handlers. bytes collects the archive, and contentLength comes from the
        // first chunk's header. started marks that first chunk. over marks a stopped transfer, so
        // late signals are ignored.
        struct State {
            QByteArray bytes;
            std::optional<qint64> contentLength;
            bool started = false;
            bool over = false;
        };
        auto state = std::make_shared<State>();
        // Restarted by each non-empty chunk. Its first start, at the end of download, covers the
        // wait for the first byte.
        auto *stall = new QTimer(reply);
        stall->setSingleShot(true);
        const std::string version = manifest.version;

        // Does not report anything. The success path calls it directly, and abandon adds the
        // failure report.
        auto stop = [client, reply, state] {
            state->over = true;
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
            client->deleteLater();
        };
        auto abandon = [stop, fail](const std::string &reason) {
            stop();
            fail(reason);
        };
        // Rejects only a valid status outside 200–299, abandoning the download before it returns
        // false. A missing status passes here and is checked in the finished handler.
        auto statusOk = [reply, abandon]() {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
                abandon("the archive download answered HTTP " + std::to_string(status.toInt()));
                return false;
            }
            return true;
        };

        QObject::connect(stall, &QTimer::timeout, client, [abandon] {
            abandon("the download stalled: nothing arrived for " + std::to_string(kStallLimitMs / 1000) + " s");
        });
        QObject::connect(
            reply, &QNetworkReply::readyRead, client, [this, reply, state, stall, statusOk, abandon, version] {
                // The status is checked on every chunk, so the body of an error answer is never
                // stored.
                if (state->over || !statusOk()) return;
                const QByteArray chunk = reply->readAll();
                // An empty read does not restart the stall timer.
                if (chunk.isEmpty()) return;
                stall->start(kStallLimitMs);
                if (!state->started) {
                    state->started = true;
                    // The announced length is read once, on the first chunk. A length over the
                    // limit is refused before the Started event is sent.
                    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
                    if (length.isValid()) state->contentLength = length.toLongLong();
                    if (state->contentLength && *state->contentLength > kArchiveLimit)
                        return abandon("the archive is larger than the limit");
                    emitProgress(updateProgressPayload(UpdateProgressKind::Started, version, state->contentLength,
                                                       std::nullopt, 0));
                }
                // Also covers a download with no announced length. For example, 1 GiB − 10 bytes
                // already held plus a chunk of 20 bytes exceeds the limit.
                if (state->bytes.size() + chunk.size() > kArchiveLimit)
                    return abandon("the archive is larger than the limit");
                state->bytes.append(chunk);
                // Each event carries the chunk size and the running total.
                emitProgress(updateProgressPayload(UpdateProgressKind::Progress, version, state->contentLength,
                                                   chunk.size(), state->bytes.size()));
            });
        QObject::connect(
            reply, &QNetworkReply::finished, client,
            [this, reply, state, stop, abandon, statusOk, fail, updater, manifest, version] {
                // Set by stop, so a finish after abandon or the stall time-out does nothing.
                if (state->over) return;
                const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                // No status here means no HTTP answer arrived at all.
                if (!status.isValid())
                    return abandon("the archive download failed: " + reply->errorString().toStdString());
                if (!statusOk()) return;
                // A 2xx status followed by an error means the transfer broke off.
                if (reply->error() != QNetworkReply::NoError)
                    return abandon("the archive download broke off: " + reply->errorString().toStdString());
                // The total must match the announced length. For example, 4000 bytes received
                // against an announced 5000 ends with this failure.
                if (state->contentLength && *state->contentLength != state->bytes.size())
                    return abandon("the archive download ended early");
                // The reply is released before installing, and the bytes move out of the shared
                // state.
                stop();
                emitProgress(updateProgressPayload(UpdateProgressKind::Finished, version));
                verifyAndInstall(updater, manifest, std::move(state->bytes), fail);
            });
        stall->start(kStallLimitMs);
    }

    // Runs on the thread pool with the downloaded bytes; the outcome comes back
    // to the GUI thread.
    void verifyAndInstall(const Updater &updater, const ReleaseManifest &manifest, QByteArray bytes,
                          std::function<void(const std::string &)> fail) {
        // The guard is taken on the GUI thread. The pool thread checks it before posting the
        // outcome back.
        QPointer<QObject> guard(m_context);
        QThreadPool::globalInstance()->start([guard, updater, manifest, bytes = std::move(bytes), fail] {
            Expected<void> outcome = failure("installation stopped unexpectedly");
            try {
                const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                                         std::size_t(bytes.size()));
                // The signature is checked over exactly the downloaded bytes, and install runs
                // only when that check passes.
                if (auto verified = verifyMinisignSignature(updater.key, manifest.signature, data); !verified)
                    outcome = invalid("signature check failed: " + verified.error().message);
                else
                    outcome = updater.installer->install(data, manifest.version);
            } catch (const std::exception &e) {
                outcome = failure(std::string("installation stopped: ") + e.what());
            }
            // When the context is gone, the outcome is dropped and nothing is reported.
            QObject *target = guard.data();
            if (!target) return;
            // Queued to the target's thread, so fail or restart runs on the GUI thread.
            QMetaObject::invokeMethod(
                target,
                [guard, outcome, fail, installer = updater.installer] {
                    // Checked again, because the context may be deleted between posting the call
                    // and running it.
                    if (!guard) return;
                    if (!outcome) return fail(outcome.error().message);
                    installer->restart();
                },
                Qt::QueuedConnection);
        });
    }

    QObject *m_context;
    UpdaterSettings m_settings;
    platform::AppInstaller *m_installer;
    HostEventEmitter m_emit;
    bool m_installing = false;
};

}  // namespace

void registerUpdateCommands(BridgeRouter &router, QObject *context, UpdaterSettings settings,
                            platform::AppInstaller *installer, HostEventEmitter sendEvent) {
    // One service is shared by both handlers, so check and install see the same m_installing flag.
    // The handlers' captures keep the service alive.
    auto service = std::make_shared<UpdateService>(context, std::move(settings), installer, std::move(sendEvent));
    router.on<CheckForAppUpdate>([service](const CheckForAppUpdate &, CommandReply reply) { service->check(reply); });
    router.on<InstallAppUpdate>([service](const InstallAppUpdate &, CommandReply reply) { service->install(reply); });
}

}  // namespace corvane
