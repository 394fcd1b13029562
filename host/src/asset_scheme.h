#pragma once
// Serves the asset table at app://corvane. HTML documents get the content
// security policy as the first element of their <head> (scheme replies cannot
// carry headers in this Qt version). Large entries are decompressed on a worker
// thread; the reply is always made on the GUI thread.
#include <QWebEngineUrlSchemeHandler>

#include "core/static_context.h"

namespace corvane {

// Registers the scheme with the engine; must run before the QApplication exists.
void registerAssetScheme();

class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    AssetSchemeHandler(const StaticContext &context, QObject *parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    void reply(QWebEngineUrlRequestJob *job, Expected<Asset> asset);

    const StaticContext &m_context;
};

}  // namespace corvane
