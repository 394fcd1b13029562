#include "window_operations.h"

#include <QApplication>
#include <QCursor>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <nlohmann/json.hpp>

#include "bridge.h"
#include "main_window.h"

namespace corvane {

namespace {

using json = nlohmann::json;

// Sizes and positions are reported in physical pixels, as scaleFactor converts.
double scaleOf(const QWidget &w) { return w.devicePixelRatioF(); }

json size(QSize s, double scale) {
    return {{"width", qRound(s.width() * scale)}, {"height", qRound(s.height() * scale)}};
}
json position(QPoint p, double scale) { return {{"x", qRound(p.x() * scale)}, {"y", qRound(p.y() * scale)}}; }

json monitor(const QScreen *screen) {
    if (!screen) return nullptr;
    const double scale = screen->devicePixelRatio();
    return {{"name", screen->name().toStdString()},
            {"size", size(screen->geometry().size(), scale)},
            {"position", position(screen->geometry().topLeft(), scale)},
            {"scaleFactor", scale}};
}

}  // namespace

void registerShellOperations(HostBridge &bridge, MainWindow &windowRef, const AppIdentity &identity) {
    auto &router = bridge.router();
    QPointer<MainWindow> window(&windowRef);
    QPointer<HostBridge> bridgePtr(&bridge);
    using R = Expected<json>;

    // Every operation acts on the page's own window; when it is gone the call
    // fails instead of touching freed memory.
    auto withWindow = [window](auto fn) {
        return [window, fn](const json &args) -> R {
            if (!window) return makeError(ErrorKind::Failed, "the main window is gone");
            return fn(*window, args);
        };
    };
    auto query = [&](const char *name, auto fn) {
        router.onShell(name, withWindow([fn](MainWindow &w, const json &) -> R { return json(fn(w)); }));
    };
    auto action = [&](const char *name, auto fn) {
        router.onShell(name, withWindow([fn](MainWindow &w, const json &args) -> R {
            fn(w, args);
            return json(nullptr);
        }));
    };

    // Application information.
    const std::string name(identity.productName), version(identity.version), id(identity.identifier);
    router.onShell("app.getName", [name](const json &) -> R { return json(name); });
    router.onShell("app.getVersion", [version](const json &) -> R { return json(version); });
    router.onShell("app.getIdentifier", [id](const json &) -> R { return json(id); });
    router.onShell("app.getBundleType", [](const json &) -> R { return json(nullptr); });  // not a packaged build
    router.onShell("app.getShellVersion", [](const json &) -> R { return json(qVersion()); });

    // Events sent from the page to listeners (the page itself is the only target).
    auto emitFromPage = [bridgePtr](const json &args) -> R {
        const auto it = args.find("event");
        if (it == args.end() || !it->is_string() || it->get<std::string>().empty())
            return makeError(ErrorKind::Invalid, "event must be a non-empty string");
        const json payload = args.contains("payload") ? args["payload"] : json(nullptr);
        if (bridgePtr)
            bridgePtr->emitEvent(QString::fromStdString(it->get<std::string>()), QString::fromStdString(payload.dump()));
        return json(nullptr);
    };
    router.onShell("event.emit", emitFromPage);
    router.onShell("event.emitTo", [emitFromPage](const json &args) -> R {
        const auto target = args.find("target");
        if (target == args.end() || !target->is_string() || target->get<std::string>() != "main")
            return makeError(ErrorKind::Invalid, "target must be \"main\", the only window");
        return emitFromPage(args);
    });

    // Window queries.
    query("window.isVisible", [](MainWindow &w) { return w.isVisible(); });
    query("window.isFocused", [](MainWindow &w) { return w.isActiveWindow(); });
    query("window.isMinimized", [](MainWindow &w) { return w.isMinimized(); });
    query("window.isMaximized", [](MainWindow &w) { return w.isMaximized(); });
    query("window.isFullscreen", [](MainWindow &w) { return w.isFullScreen(); });
    query("window.isDecorated", [](MainWindow &w) { return !(w.windowFlags() & Qt::FramelessWindowHint); });
    query("window.isResizable", [](MainWindow &w) { return w.minimumSize() != w.maximumSize(); });
    query("window.isClosable", [](MainWindow &) { return true; });
    query("window.isMaximizable", [](MainWindow &) { return true; });
    query("window.isMinimizable", [](MainWindow &) { return true; });
    query("window.isEnabled", [](MainWindow &w) { return w.isEnabled(); });
    query("window.isAlwaysOnTop", [](MainWindow &w) { return bool(w.windowFlags() & Qt::WindowStaysOnTopHint); });
    query("window.title", [](MainWindow &w) { return w.windowTitle().toStdString(); });
    query("window.theme", [](MainWindow &w) {
        return std::string(w.palette().color(QPalette::Window).lightness() < 128 ? "dark" : "light");
    });
    query("window.scaleFactor", [](MainWindow &w) { return scaleOf(w); });
    query("window.innerSize", [](MainWindow &w) { return size(w.size(), scaleOf(w)); });
    query("window.outerSize", [](MainWindow &w) { return size(w.frameGeometry().size(), scaleOf(w)); });
    query("window.innerPosition", [](MainWindow &w) { return position(w.geometry().topLeft(), scaleOf(w)); });
    query("window.outerPosition", [](MainWindow &w) { return position(w.frameGeometry().topLeft(), scaleOf(w)); });
    query("window.currentMonitor", [](MainWindow &w) { return monitor(w.screen()); });
    query("window.primaryMonitor", [](MainWindow &) { return monitor(QGuiApplication::primaryScreen()); });
    query("window.availableMonitors", [](MainWindow &) {
        json list = json::array();
        for (const QScreen *s : QGuiApplication::screens()) list.push_back(monitor(s));
        return list;
    });
    query("window.cursorPosition", [](MainWindow &w) { return position(QCursor::pos(), scaleOf(w)); });

    // Window actions on the page's own window.
    action("window.show", [](MainWindow &w, const json &) { w.show(); });
    action("window.unminimize", [](MainWindow &w, const json &) {
        if (w.isMinimized()) w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    });
    action("window.minimize", [](MainWindow &w, const json &) { w.showMinimized(); });
    action("window.setFocus", [](MainWindow &w, const json &) {
        w.raise();
        w.activateWindow();
    });
    action("window.close", [](MainWindow &w, const json &) { w.close(); });  // the close request hides it
    action("window.startDragging", [](MainWindow &w, const json &) { w.startDragging(); });
    action("window.toggleMaximize", [](MainWindow &w, const json &) { w.toggleMaximize(); });
    router.onShell("window.requestUserAttention", withWindow([](MainWindow &w, const json &args) -> R {
        const json kind = args.contains("kind") ? args["kind"] : json(nullptr);
        if (kind.is_null()) return json(nullptr);  // nothing to cancel: alerts end when the window is focused
        if (kind == "critical") QApplication::alert(&w, 0);
        else if (kind == "informational") QApplication::alert(&w, 3000);
        else return makeError(ErrorKind::Invalid, "kind must be \"critical\", \"informational\" or null");
        return json(nullptr);
    }));

    // The web view.
    router.onShell("webview.getAll", [](const json &) -> R {
        return json::array({json{{"label", "main"}, {"windowLabel", "main"}}});
    });
    query("webview.position", [](MainWindow &w) { return position(w.view()->pos(), scaleOf(w)); });
    query("webview.size", [](MainWindow &w) { return size(w.view()->size(), scaleOf(w)); });
    action("webview.toggleDevtools", [](MainWindow &w, const json &) { w.toggleDevtools(); });
}

}  // namespace corvane
