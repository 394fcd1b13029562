#pragma once
// The web-view bridge: one QObject published over QWebChannel as "corvane".
// The page's bridge script (bridge.js) calls invoke() with a call id, a name and
// the arguments as JSON text; the reply comes back by id through reply(). Host
// events go to every listener through hostEvent(). Everything here runs on the
// GUI thread; emitEvent() may be called from other threads and is marshalled.
#include <QObject>
#include <QPointer>
#include <QString>

#include "core/bridge_router.h"

class QWebEnginePage;

namespace corvane {

class HostBridge : public QObject {
    Q_OBJECT
public:
    HostBridge(QWebEnginePage *page, QObject *parent = nullptr);

    BridgeRouter &router() { return m_router; }

    // Broadcasts a host event; payloadJson is the payload as JSON text.
    // Safe to call from any thread.
    void emitEvent(const QString &name, const QString &payloadJson);

    // Installs the web channel and the page-side script on the page.
    void install();

    Q_INVOKABLE void invoke(const QString &id, const QString &name, const QString &argsJson);

signals:
    void reply(const QString &id, bool ok, const QString &payload);
    void hostEvent(const QString &name, const QString &payloadJson);

private:
    QPointer<QWebEnginePage> m_page;
    BridgeRouter m_router;
};

}  // namespace corvane
