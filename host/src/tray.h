#pragma once
// The tray icon and its presence menu. The menu's entries carry their
// identifiers as objectName ("show", "presence_online", ..., "logout", "quit").
// All functions run on the GUI thread.
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>
#include <optional>
#include <string_view>

#include "core/expected.h"
#include "core/tray_presence.h"

class QAction;
class QMenu;

namespace corvane {

class MainWindow;
class HostBridge;

// Handles to the six menu entries the host changes after start.
struct TrayMenuState {
    QPointer<QMenu> presenceMenu;
    QPointer<QAction> logout;
    QPointer<QAction> online;
    QPointer<QAction> idle;
    QPointer<QAction> dnd;
    QPointer<QAction> offline;
};

class Tray : public QObject {
    Q_OBJECT
public:
    Tray(MainWindow *window, HostBridge *bridge, QIcon icon, QObject *parent = nullptr);
    ~Tray() override;

    // setup_tray: builds the menu and the icon and registers the menu state.
    Expected<void> setup();
    // Whether a tray host is on the desktop; without one the icon cannot be shown.
    bool available() const;

    // sync_tray_menu_state; fails with "Tray menüsü güncellenemedi."
    Expected<void> syncMenuState(bool isAuthenticated, std::string_view presencePreference);
    // Labels the menu and the icon with the current host texts.
    void applyTexts();
    // set_presence: checks exactly one presence item; unknown values warn and count as online.
    Expected<void> setPresence(std::string_view value);
    void handlePresenceMenuAction(TrayPresence presence);
    void emitTrayAction(std::string_view kind, std::optional<TrayPresence> presence);

private:
    void onMenuTriggered(const QString &id);
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QPointer<MainWindow> m_window;
    QPointer<HostBridge> m_bridge;
    QIcon m_icon;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_trayIcon = nullptr;
    std::optional<TrayMenuState> m_state;
};

}  // namespace corvane
