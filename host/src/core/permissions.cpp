#include "core/permissions.h"

#include <string>

namespace corvane {

namespace {

using A = OperationArea;

constexpr OperationInfo kOperations[] = {
    // The six host commands: always allowed.
    {"sync_tray_menu_state", A::HostCommand, true},
    {"upload_presigned_post", A::HostCommand, true},
    {"download_attachment_to_path", A::HostCommand, true},
    {"open_external_url", A::HostCommand, true},
    {"check_for_app_update", A::HostCommand, true},
    {"install_app_update", A::HostCommand, true},

    // Application information.
    {"app.getName", A::App, true},
    {"app.getVersion", A::App, true},
    {"app.getIdentifier", A::App, true},
    {"app.getBundleType", A::App, true},
    {"app.getShellVersion", A::App, true},
    {"app.setTheme", A::App, false},
    {"app.hide", A::App, false},
    {"app.show", A::App, false},
    {"app.exit", A::App, false},
    {"app.restart", A::App, false},

    // Events: listen and unlisten are handled inside the page's bridge script.
    {"event.emit", A::Event, true},
    {"event.emitTo", A::Event, true},

    // Window queries.
    {"window.innerPosition", A::WindowQuery, true},
    {"window.outerPosition", A::WindowQuery, true},
    {"window.innerSize", A::WindowQuery, true},
    {"window.outerSize", A::WindowQuery, true},
    {"window.scaleFactor", A::WindowQuery, true},
    {"window.currentMonitor", A::WindowQuery, true},
    {"window.primaryMonitor", A::WindowQuery, true},
    {"window.availableMonitors", A::WindowQuery, true},
    {"window.cursorPosition", A::WindowQuery, true},
    {"window.title", A::WindowQuery, true},
    {"window.theme", A::WindowQuery, true},
    {"window.isVisible", A::WindowQuery, true},
    {"window.isFocused", A::WindowQuery, true},
    {"window.isMinimized", A::WindowQuery, true},
    {"window.isMaximized", A::WindowQuery, true},
    {"window.isFullscreen", A::WindowQuery, true},
    {"window.isDecorated", A::WindowQuery, true},
    {"window.isResizable", A::WindowQuery, true},
    {"window.isClosable", A::WindowQuery, true},
    {"window.isMaximizable", A::WindowQuery, true},
    {"window.isMinimizable", A::WindowQuery, true},
    {"window.isEnabled", A::WindowQuery, true},
    {"window.isAlwaysOnTop", A::WindowQuery, true},

    // Window actions on the page's own window.
    {"window.show", A::WindowAction, true},
    {"window.unminimize", A::WindowAction, true},
    {"window.minimize", A::WindowAction, true},
    {"window.setFocus", A::WindowAction, true},
    {"window.close", A::WindowAction, true},
    {"window.startDragging", A::WindowAction, true},
    {"window.toggleMaximize", A::WindowAction, true},
    {"window.requestUserAttention", A::WindowAction, true},
    {"window.hide", A::WindowAction, false},
    {"window.maximize", A::WindowAction, false},
    {"window.unmaximize", A::WindowAction, false},
    {"window.setFullscreen", A::WindowAction, false},
    {"window.setAlwaysOnTop", A::WindowAction, false},
    {"window.setTitle", A::WindowAction, false},
    {"window.setDecorations", A::WindowAction, false},
    {"window.setShadow", A::WindowAction, false},
    {"window.setSize", A::WindowAction, false},
    {"window.setMinSize", A::WindowAction, false},
    {"window.setMaxSize", A::WindowAction, false},
    {"window.setPosition", A::WindowAction, false},
    {"window.setResizable", A::WindowAction, false},
    {"window.setEnabled", A::WindowAction, false},
    {"window.setIcon", A::WindowAction, false},
    {"window.setSkipTaskbar", A::WindowAction, false},
    {"window.setContentProtected", A::WindowAction, false},
    {"window.setCursorIcon", A::WindowAction, false},
    {"window.setCursorPosition", A::WindowAction, false},
    {"window.setIgnoreCursorEvents", A::WindowAction, false},
    {"window.startResizeDragging", A::WindowAction, false},
    {"window.center", A::WindowAction, false},
    {"window.destroy", A::WindowAction, false},

    // The web view.
    {"webview.getAll", A::Webview, true},
    {"webview.position", A::Webview, true},
    {"webview.size", A::Webview, true},
    {"webview.toggleDevtools", A::Webview, true},
    {"webview.navigate", A::Webview, false},
    {"webview.print", A::Webview, false},
    {"webview.setZoom", A::Webview, false},
    {"webview.setSize", A::Webview, false},
    {"webview.setPosition", A::Webview, false},
    {"webview.close", A::Webview, false},
    {"webview.clearAllBrowsingData", A::Webview, false},

    // Platform services (each answers once its service is registered).
    {"notification.isPermissionGranted", A::Notification, true},
    {"notification.requestPermission", A::Notification, true},
    {"notification.notify", A::Notification, true},
    {"notification.registerActionTypes", A::Notification, true},
    {"notification.registerListener", A::Notification, true},
    {"notification.getPending", A::Notification, true},
    {"notification.getActive", A::Notification, true},
    {"notification.cancel", A::Notification, true},
    {"notification.cancelAll", A::Notification, true},
    {"notification.removeActive", A::Notification, true},
    {"notification.removeAllActive", A::Notification, true},
    {"notification.createChannel", A::Notification, true},
    {"notification.removeChannel", A::Notification, true},
    {"notification.listChannels", A::Notification, true},
    {"autostart.enable", A::Autostart, true},
    {"autostart.disable", A::Autostart, true},
    {"autostart.isEnabled", A::Autostart, true},
    {"deepLink.getCurrent", A::DeepLink, true},
    {"deepLink.register", A::DeepLink, false},
    {"deepLink.unregister", A::DeepLink, false},
    {"globalShortcut.register", A::GlobalShortcut, true},
    {"globalShortcut.unregister", A::GlobalShortcut, true},
    {"globalShortcut.isRegistered", A::GlobalShortcut, true},
    {"globalShortcut.unregisterAll", A::GlobalShortcut, false},

    // The session's three values in the operating system's credential store.
    {"credentials.get", A::Credentials, true},
    {"credentials.set", A::Credentials, true},
    {"credentials.delete", A::Credentials, true},

    // Screen and camera capture: the page announces a capture the user chose
    // right before it asks for it; only an announced capture is granted.
    {"media.allowCapture", A::Media, true},
};

}  // namespace

std::span<const OperationInfo> knownOperations() { return kOperations; }

std::string unknownOperationMessage(std::string_view name) {
    return "unknown command \"" + std::string(name) + "\"";
}

Expected<const OperationInfo *> checkOperation(std::string_view windowLabel, std::string_view name) {
    for (const auto &op : kOperations) {
        if (op.name != name) continue;
        if (windowLabel != kMainWindowLabel || !op.allowed) {
            return makeError(ErrorKind::NotAllowed, "\"" + std::string(name) + "\" is not allowed for the window \"" +
                                                        std::string(windowLabel) + "\"");
        }
        return &op;
    }
    return makeError(ErrorKind::NotFound, unknownOperationMessage(name));
}

}  // namespace corvane
