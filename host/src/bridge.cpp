/*
 * Implements the host bridge. install() publishes the object over a web channel and injects the
 * channel library and bridge script as one wrapped script at document creation. invoke() refuses
 * pages outside the application's origin, hands the call to the router and sends the result back
 * by id through reply(). emitEvent() broadcasts host events, queuing them onto the bridge's thread
 * when called from another.
 */
#include "bridge.h"

#include <QFile>
#include <QMetaObject>
#include <QThread>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <cstdio>

#include "web_page.h"

namespace corvane {

namespace {

// An unreadable resource yields an empty string, which install() treats as missing.
QString readResource(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

}  // namespace

HostBridge::HostBridge(QWebEnginePage *page, QObject *parent) : QObject(parent), m_page(page) {}

void HostBridge::install() {
    // The channel is parented to the page, so it lives as long as the page.
    auto *channel = new QWebChannel(m_page);
    channel->registerObject(QStringLiteral("corvane"), this);
    m_page->setWebChannel(channel, QWebEngineScript::MainWorld);

    const QString webChannelJs = readResource(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    const QString bridgeJs = readResource(QStringLiteral(":/corvane/bridge.js"));
    if (webChannelJs.isEmpty() || bridgeJs.isEmpty()) {
        std::fprintf(stderr, "corvane bridge: the bridge scripts are missing from the binary\n");
        return;
    }
    // One script, one scope: the channel library stays private to the bridge.
    QWebEngineScript script;
    script.setName(QStringLiteral("corvane-bridge"));
    // Document creation in the main world, main frame only: the bridge exists before the page's
    // own scripts run, and subframes never get it.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QStringLiteral("(function () {\n") + webChannelJs + QStringLiteral("\n") + bridgeJs +
                         QStringLiteral("\n})();"));
    m_page->scripts().insert(script);
}

void HostBridge::emitEvent(const QString &name, const QString &payloadJson) {
    // Called off the bridge's thread, the signal is queued to that thread; name and payload are
    // captured by value so they outlive the caller.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, name, payloadJson] { emit hostEvent(name, payloadJson); }, Qt::QueuedConnection);
        return;
    }
    emit hostEvent(name, payloadJson);
}

void HostBridge::invoke(const QString &id, const QString &name, const QString &argsJson) {
    // The bridge answers the application only: a page that is not on the
    // application's origin gets no reply but a refusal.
    if (!m_page || !isAppOrigin(m_page->url())) {
        emit reply(id, false, QStringLiteral("the host bridge only answers the application's own pages"));
        return;
    }
    const QByteArray nameUtf8 = name.toUtf8();
    const QByteArray argsUtf8 = argsJson.toUtf8();
    // The router may answer after the bridge is destroyed; the guarded pointer lets the callback
    // drop the result instead of touching a freed object.
    QPointer<HostBridge> self(this);
    m_router.call("main", std::string_view(nameUtf8.constData(), size_t(nameUtf8.size())),
                  std::string_view(argsUtf8.constData(), size_t(argsUtf8.size())),
                  [self, id](Expected<nlohmann::json> result) {
                      if (!self) return;
                      // The replace handler turns invalid UTF-8 in a result into replacement
                      // characters instead of throwing; a failure sends the error message as the
                      // payload.
                      auto send = [self, id, ok = result.has_value(),
                                   text = result ? QString::fromStdString(result->dump(
                                                       -1, ' ', false, nlohmann::json::error_handler_t::replace))
                                                 : QString::fromStdString(result.error().message)] {
                          if (self) emit self->reply(id, ok, text);
                      };
                      // On the bridge's thread the reply is emitted at once, otherwise queued
                      // there, and send checks again for a live bridge when it runs.
                      if (QThread::currentThread() == self->thread())
                          send();
                      else
                          QMetaObject::invokeMethod(self.data(), send, Qt::QueuedConnection);
                  });
}

}  // namespace corvane
