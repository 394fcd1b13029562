#include "asset_scheme.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <cstdio>

#include "core/policy.h"
#include "core/settings.h"
#include "web_page.h"

namespace corvane {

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
    auto asset = m_context.assets.lookup(std::string_view(path.constData(), size_t(path.size())));
    if (!asset) {
        if (asset.error().kind != ErrorKind::NotFound) {
            std::fprintf(stderr, "corvane assets: %s\n", asset.error().message.c_str());
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
        } else {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        }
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
