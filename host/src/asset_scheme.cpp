#include "asset_scheme.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>

#include "core/policy.h"
#include "core/settings.h"
#include "trace.h"
#include "web_page.h"

namespace corvane {

namespace {
// Entries at least this large (the big script chunks) are decompressed on a
// worker thread, so the GUI thread, which also draws the window and answers the
// bridge, never waits for them.
constexpr std::size_t kDecodeOnWorkerBytes = 64 * 1024;
}  // namespace

void registerAssetScheme() {
    QWebEngineUrlScheme scheme(QByteArray(kAssetScheme.data(), qsizetype(kAssetScheme.size())));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure: a secure context (media capture, worklets); CORS-enabled: module
    // scripts and workers load from it. No access to local files is granted.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

AssetSchemeHandler::AssetSchemeHandler(const StaticContext &context, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent), m_context(context) {}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job) {
    const QUrl url = job->requestUrl();
    if (!isAppOrigin(url)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (job->requestMethod() != "GET" && job->requestMethod() != "HEAD") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QByteArray path = url.path(QUrl::FullyDecoded).toUtf8();
    const AssetEntry *entry =
        m_context.assets.find(AssetTable::resolvePath(std::string_view(path.constData(), size_t(path.size()))));
    if (!entry) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (entry->originalSize < kDecodeOnWorkerBytes) {
        const double started = trace::now();
        reply(job, AssetTable::decode(*entry));
        trace::line("asset %.*s: %zu bytes, answered in %.1f ms", int(entry->path.size()), entry->path.data(),
                    entry->originalSize, trace::now() - started);
        return;
    }
    // The entries' bytes are static data of the binary: the worker may outlive
    // the job (a cancelled request) or the handler without harm. The watcher
    // belongs to the job, so a cancelled request gets no reply.
    auto *watcher = new QFutureWatcher<Expected<Asset>>(job);
    connect(watcher, &QFutureWatcherBase::finished, watcher, [this, job, watcher, entry, started = trace::now()] {
        reply(job, watcher->result());
        trace::line("asset %.*s: %zu bytes, decoded on a worker, answered in %.1f ms", int(entry->path.size()),
                    entry->path.data(), entry->originalSize, trace::now() - started);
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([entry] { return AssetTable::decode(*entry); }));
}

void AssetSchemeHandler::reply(QWebEngineUrlRequestJob *job, Expected<Asset> asset) {
    if (!asset) {
        std::fprintf(stderr, "corvane assets: %s\n", asset.error().message.c_str());
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    std::string body = std::move(asset->body);
    if (asset->contentType.starts_with("text/html")) body = injectPolicyMeta(body, m_context.metaPolicy);
    auto *buffer = new QBuffer(job);
    buffer->setData(QByteArray(body.data(), qsizetype(body.size())));
    buffer->open(QIODevice::ReadOnly);
    job->reply(QByteArray(asset->contentType.data(), qsizetype(asset->contentType.size())), buffer);
}

}  // namespace corvane
