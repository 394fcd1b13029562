/*
 * Registers the shell operations the page can call on the bridge's router, each answering
 * synchronously with JSON. Three local helpers build the handlers: constant returns a fixed value
 * and needs no window, query turns a function of the window into its result, and action runs a
 * function and answers null. query and action go through withWindow, which checks a guarded
 * pointer first. Sizes and positions are multiplied by a device pixel ratio and rounded, so the
 * page sees physical pixels.
 */
#include "window_operations.h"

#include <QApplication>
#include <QCursor>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <type_traits>

#include <nlohmann/json.hpp>

#include "bridge.h"
#include "main_window.h"

namespace corvane {

namespace {

using json = nlohmann::json;

// Sizes and positions are reported in physical pixels, as scaleFactor converts.
double scaleOf(const QWidget &w) { return w.devicePixelRatioF(); }

// Scales each side and rounds to the nearest pixel: a logical 800 by 600 at ratio 1.25 gives 1000
// by 750, and 333 at 1.5 gives 499.5, which qRound makes 500.
json size(QSize s, double scale) {
    return {{"width", qRound(s.width() * scale)}, {"height", qRound(s.height() * scale)}};
}
// Names an operation's struct for the registration helpers below.
template <typename T>
constexpr std::type_identity<T> op{};

json position(QPoint p, double scale) { return {{"x", qRound(p.x() * scale)}, {"y", qRound(p.y() * scale)}}; }

// A missing screen becomes JSON null. Geometry is scaled by that screen's own ratio rather than
// the window's, so a 1920 by 1080 screen at 2.0 reports 3840 by 2160 with scaleFactor 2.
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
    // Guarded pointers become null when their object is destroyed, so handlers that outlive the
    // window or the bridge can detect it; no handler keeps the plain references.
    QPointer<MainWindow> window(&windowRef);
    QPointer<HostBridge> bridgePtr(&bridge);
    using R = Expected<json>;

    // Every operation acts on the page's own window; when it is gone the call
    // fails instead of touching freed memory.
    auto withWindow = [window](auto fn) {
        return [window, fn](const auto &args) -> R {
            if (!window) return makeError(ErrorKind::Failed, "the main window is gone");
            return fn(*window, args);
        };
    };
    // The helpers capture the router by reference, which holds because they are only called inside
    // this function; the handlers they register keep only copies. The operation's arguments are
    // ignored, and the result is wrapped in json, so a bool, a string or a json object all work.
    auto query = [&]<typename Op>(std::type_identity<Op>, auto fn) {
        router.onSync<Op>(withWindow([fn](MainWindow &w, const Op &) -> R { return json(fn(w)); }));
    };
    auto action = [&]<typename Op>(std::type_identity<Op>, auto fn) {
        router.onSync<Op>(withWindow([fn](MainWindow &w, const Op &) -> R {
            fn(w);
            return json(nullptr);
        }));
    };
    // No window check, so these answers stay available after the window is destroyed.
    auto constant = [&]<typename Op>(std::type_identity<Op>, json value) {
        router.onSync<Op>([value](const Op &) -> R { return value; });
    };

    // Application information.
    constant(op<AppGetName>, std::string(identity.productName));
    // The identity strings are copied now, so no handler refers to identity after registration.
    constant(op<AppGetVersion>, std::string(identity.version));
    constant(op<AppGetIdentifier>, std::string(identity.identifier));
    constant(op<AppGetBundleType>, nullptr);  // not a packaged build
    constant(op<AppGetShellVersion>, qVersion());

    // Events sent from the page to listeners (the page itself is the only target).
    auto emitFromPage = [bridgePtr](const std::string &event, const json &payload) -> R {
        // When the bridge is gone the event is dropped and the call still succeeds with null. The
        // payload is serialized back to JSON text for emitEvent.
        if (bridgePtr) bridgePtr->emitEvent(QString::fromStdString(event), QString::fromStdString(payload.dump()));
        return json(nullptr);
    };
    router.onSync<EventEmit>([emitFromPage](const EventEmit &args) { return emitFromPage(args.event, args.payload); });
    // EventEmitTo's target is never read; both commands go through emitFromPage.
    router.onSync<EventEmitTo>(
        [emitFromPage](const EventEmitTo &args) { return emitFromPage(args.event, args.payload); });

    // Window queries.
    query(op<WindowIsVisible>, [](MainWindow &w) { return w.isVisible(); });
    query(op<WindowIsFocused>, [](MainWindow &w) { return w.isActiveWindow(); });
    query(op<WindowIsMinimized>, [](MainWindow &w) { return w.isMinimized(); });
    query(op<WindowIsMaximized>, [](MainWindow &w) { return w.isMaximized(); });
    query(op<WindowIsFullscreen>, [](MainWindow &w) { return w.isFullScreen(); });
    query(op<WindowIsDecorated>, [](MainWindow &w) { return !(w.windowFlags() & Qt::FramelessWindowHint); });
    // Resizable unless the minimum and maximum sizes are equal, as a fixed size makes them.
    query(op<WindowIsResizable>, [](MainWindow &w) { return w.minimumSize() != w.maximumSize(); });
    // Closing, maximizing and minimizing are always reported as allowed.
    query(op<WindowIsClosable>, [](MainWindow &) { return true; });
    query(op<WindowIsMaximizable>, [](MainWindow &) { return true; });
    query(op<WindowIsMinimizable>, [](MainWindow &) { return true; });
    query(op<WindowIsEnabled>, [](MainWindow &w) { return w.isEnabled(); });
    query(op<WindowIsAlwaysOnTop>, [](MainWindow &w) { return bool(w.windowFlags() & Qt::WindowStaysOnTopHint); });
    query(op<WindowTitle>, [](MainWindow &w) { return w.windowTitle().toStdString(); });
    query(op<WindowTheme>, [](MainWindow &w) {
        // Lightness below 128 means dark: a palette colour of lightness 32 gives "dark", and 128
        // or more gives "light".
        return std::string(w.palette().color(QPalette::Window).lightness() < 128 ? "dark" : "light");
    });
    query(op<WindowScaleFactor>, [](MainWindow &w) { return scaleOf(w); });
    query(op<WindowInnerSize>, [](MainWindow &w) { return size(w.size(), scaleOf(w)); });
    // Inner values use the widget's own geometry; outer ones use frameGeometry, which includes the
    // window manager's frame.
    query(op<WindowOuterSize>, [](MainWindow &w) { return size(w.frameGeometry().size(), scaleOf(w)); });
    query(op<WindowInnerPosition>, [](MainWindow &w) { return position(w.geometry().topLeft(), scaleOf(w)); });
    query(op<WindowOuterPosition>, [](MainWindow &w) { return position(w.frameGeometry().topLeft(), scaleOf(w)); });
    query(op<WindowCurrentMonitor>, [](MainWindow &w) { return monitor(w.screen()); });
    query(op<WindowPrimaryMonitor>, [](MainWindow &) { return monitor(QGuiApplication::primaryScreen()); });
    query(op<WindowAvailableMonitors>, [](MainWindow &) {
        json list = json::array();
        for (const QScreen *s : QGuiApplication::screens()) list.push_back(monitor(s));
        return list;
    });
    // The cursor's global position is scaled by the window's ratio, not by that of the screen
    // under the cursor.
    query(op<WindowCursorPosition>, [](MainWindow &w) { return position(QCursor::pos(), scaleOf(w)); });

    // Window actions on the page's own window.
    action(op<WindowShow>, [](MainWindow &w) { w.show(); });
    // Only the minimized bit is cleared, so a window minimized from maximized or full screen
    // returns to that state.
    action(op<WindowUnminimize>, [](MainWindow &w) {
        if (w.isMinimized()) w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    });
    action(op<WindowMinimize>, [](MainWindow &w) { w.showMinimized(); });
    action(op<WindowSetFocus>, [](MainWindow &w) {
        w.raise();
        w.activateWindow();
    });
    action(op<WindowClose>, [](MainWindow &w) { w.close(); });  // the close request hides it
    action(op<WindowStartDragging>, [](MainWindow &w) { w.startDragging(); });
    action(op<WindowToggleMaximize>, [](MainWindow &w) { w.toggleMaximize(); });
    // A zero duration keeps a critical alert going until the window becomes active; informational
    // alerts last 3000 ms. Any other kind string, an empty one included, does nothing.
    router.onSync<WindowRequestUserAttention>(
        withWindow([](MainWindow &w, const WindowRequestUserAttention &args) -> R {
            // No kind: nothing to cancel, alerts end when the window is focused.
            if (args.kind == "critical")
                QApplication::alert(&w, 0);
            else if (args.kind == "informational")
                QApplication::alert(&w, 3000);
            return json(nullptr);
        }));

    // The web view.
    constant(op<WebviewGetAll>, json::array({json{{"label", "main"}, {"windowLabel", "main"}}}));
    // Relative to the view's parent widget inside the window, and scaled by the window's ratio
    // like the other sizes.
    query(op<WebviewPosition>, [](MainWindow &w) { return position(w.view()->pos(), scaleOf(w)); });
    query(op<WebviewSize>, [](MainWindow &w) { return size(w.view()->size(), scaleOf(w)); });
    action(op<WebviewToggleDevtools>, [](MainWindow &w) { w.toggleDevtools(); });
}

}  // namespace corvane
