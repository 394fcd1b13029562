/*
 * Builds the tray icon and its menu, then turns menu clicks into window actions or bridge events.
 * setup must run first: it creates the menu and stores handles to the entries that change later in
 * m_state. setPresence and syncMenuState fail until m_state is set, and applyTexts does nothing
 * until then. applyTexts finds entries again by their objectName. Each click reaches
 * onMenuTriggered with the entry's id. From there menuChoiceForId selects one of four things:
 * showing the window, changing presence, sending a logout event through the bridge, or quitting.
 */
#include "tray.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <cstdio>

#include "bridge.h"
#include "core/host_texts.h"
#include "main_window.h"

namespace corvane {

namespace {
// Takes the view's explicit length, so the text needs no terminating null.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
// The current wording of a host text.
QString label(std::string_view key) { return QString::fromStdString(HostTexts::shared().text(key)); }
}  // namespace

// Builds nothing yet; the menu and the icon are made by setup().
Tray::Tray(MainWindow *window, HostBridge *bridge, QIcon icon, QObject *parent)
    : QObject(parent), m_window(window), m_bridge(bridge), m_icon(std::move(icon)) {}

Tray::~Tray() {
    // The icon is a child of this object. It is hidden here, before the QObject base deletes it.
    if (m_trayIcon) m_trayIcon->hide();
}

bool Tray::available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

Expected<void> Tray::setup() {
    // m_state is assigned only at the end of setup, so a second call is refused here.
    if (m_state) return makeError(ErrorKind::Failed, "the tray is already set up");
    // Created without a Qt parent; the unique_ptr owns it and the tray icon only points to it.
    m_menu = std::make_unique<QMenu>();
    m_menu->setObjectName(QStringLiteral("tray"));

    // Each entry's id becomes its objectName so applyTexts can find it. The id is also copied into
    // the click handler, so the click reports it to onMenuTriggered.
    auto addItem = [this](QMenu *menu, std::string_view id, std::string_view textKey) {
        QAction *action = menu->addAction(label(textKey));
        action->setObjectName(qs(id));
        const QString identifier = qs(id);
        connect(action, &QAction::triggered, this, [this, identifier] { onMenuTriggered(identifier); });
        return action;
    };

    addItem(m_menu.get(), tray_text::kShowId, tray_text::kShowLabel);

    // The submenu and its entry in the parent menu stay disabled until syncMenuState reports an
    // authenticated user.
    QMenu *presence = m_menu->addMenu(label(tray_text::kPresenceMenuLabel));
    presence->setObjectName(QStringLiteral("presence"));
    presence->menuAction()->setObjectName(QStringLiteral("presence"));
    presence->setEnabled(false);
    presence->menuAction()->setEnabled(false);
    TrayMenuState state;
    state.presenceMenu = presence;
    // Position i of kTrayPresenceOrder fills the i-th handle here: online, idle, dnd, offline.
    // setPresence reads them back in the same order.
    QPointer<QAction> *items[] = {&state.online, &state.idle, &state.dnd, &state.offline};
    for (std::size_t i = 0; i < kTrayPresenceOrder.size(); ++i) {
        const auto p = kTrayPresenceOrder[i];
        QAction *item = addItem(presence, presenceItemId(p), presenceTextKey(p));
        item->setCheckable(true);
        // Online starts checked until setPresence says otherwise.
        item->setChecked(p == TrayPresence::Online);
        *items[i] = item;
    }

    m_menu->addSeparator();
    // Disabled for the same reason as the presence submenu.
    QAction *logout = addItem(m_menu.get(), tray_text::kLogoutId, tray_text::kLogoutLabel);
    logout->setEnabled(false);
    state.logout = logout;
    addItem(m_menu.get(), tray_text::kQuitId, tray_text::kQuitLabel);

    // Parented to this object, which deletes it.
    m_trayIcon = new QSystemTrayIcon(m_icon, this);
    m_trayIcon->setObjectName(QStringLiteral("main"));
    m_trayIcon->setToolTip(label(tray_text::kTooltip));
    m_trayIcon->setContextMenu(m_menu.get());
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &Tray::onActivated);
    m_trayIcon->show();
    // Assigned last; this marks the setup as complete for the other methods.
    m_state = state;
    return {};
}

void Tray::applyTexts() {
    if (!m_menu || !m_state) return;
    const std::pair<std::string_view, std::string_view> items[] = {
        {tray_text::kShowId, tray_text::kShowLabel},
        {tray_text::kLogoutId, tray_text::kLogoutLabel},
        {tray_text::kQuitId, tray_text::kQuitLabel},
        {presenceItemId(TrayPresence::Online), presenceTextKey(TrayPresence::Online)},
        {presenceItemId(TrayPresence::Idle), presenceTextKey(TrayPresence::Idle)},
        {presenceItemId(TrayPresence::Dnd), presenceTextKey(TrayPresence::Dnd)},
        {presenceItemId(TrayPresence::Offline), presenceTextKey(TrayPresence::Offline)},
    };
    for (const auto &[id, key] : items) {
        // findChild searches recursively by default, so it also finds the four entries inside the
        // presence submenu.
        if (auto *action = m_menu->findChild<QAction *>(qs(id))) action->setText(label(key));
    }
    if (m_state->presenceMenu) {
        m_state->presenceMenu->setTitle(label(tray_text::kPresenceMenuLabel));
        m_state->presenceMenu->menuAction()->setText(label(tray_text::kPresenceMenuLabel));
    }
    if (m_trayIcon) m_trayIcon->setToolTip(label(tray_text::kTooltip));
}

Expected<void> Tray::setPresence(std::string_view value) {
    if (!m_state) return makeError(ErrorKind::Failed, "the tray menu is not set up");
    // According to the header, an unknown value gives a warning and maps to online.
    const auto mapped = mapPresencePreference(value);
    if (mapped.warning) std::fprintf(stderr, "corvane tray: %s\n", mapped.warning->c_str());
    // One flag per presence item, in the same order as the items array below.
    const auto checks = presenceCheckStates(mapped.presence);
    QPointer<QAction> items[] = {m_state->online, m_state->idle, m_state->dnd, m_state->offline};
    for (std::size_t i = 0; i < checks.size(); ++i) {
        // A deleted action leaves its QPointer null. Items before it have already been updated
        // when this error returns.
        if (!items[i]) return makeError(ErrorKind::Failed, "a presence item is gone");
        items[i]->setChecked(checks[i]);
    }
    return {};
}

Expected<void> Tray::syncMenuState(bool isAuthenticated, std::string_view presencePreference) {
    // Both failure paths return the same host text; the error message from setPresence is dropped.
    const auto failed = [] { return makeError(ErrorKind::Failed, HostTexts::shared().text(tray_text::kSyncFailed)); };
    if (!m_state || !m_state->presenceMenu || !m_state->logout) return failed();
    m_state->presenceMenu->setEnabled(isAuthenticated);
    m_state->presenceMenu->menuAction()->setEnabled(isAuthenticated);
    m_state->logout->setEnabled(isAuthenticated);
    // The enabled states set above remain even when this step fails.
    if (!setPresence(presencePreference)) return failed();
    return {};
}

void Tray::handlePresenceMenuAction(TrayPresence presence) {
    // The menu shows the choice at once, before the client has acted on it.
    if (m_state) (void)setPresence(presenceValue(presence));
    // The event is sent even when the menu was not set up.
    emitTrayAction("setPresence", presence);
}

void Tray::emitTrayAction(std::string_view kind, std::optional<TrayPresence> presence) {
    if (!m_bridge) return;
    // Without a bridge, nothing is sent. The payload is the JSON of the kind together with the
    // optional presence.
    m_bridge->emitEvent(qs(kTrayActionEvent), QString::fromStdString(toJson({std::string(kind), presence})));
}

void Tray::onMenuTriggered(const QString &id) {
    // The UTF-8 bytes must outlive the visit, because the string_view passed to menuChoiceForId
    // points into them.
    const QByteArray utf8 = id.toUtf8();
    std::visit(
        [this](const auto &choice) {
            using C = std::decay_t<decltype(choice)>;
            if constexpr (std::is_same_v<C, ShowWindowChoice>) {
                if (m_window) m_window->showMainWindow();
            } else if constexpr (std::is_same_v<C, PresenceChoice>) {
                handlePresenceMenuAction(choice.presence);
            } else if constexpr (std::is_same_v<C, LogoutChoice>) {
                emitTrayAction("logout", std::nullopt);
            } else if constexpr (std::is_same_v<C, QuitChoice>) {
                // Ends the application's event loop with exit code 0.
                QCoreApplication::exit(0);
            }
        },
        menuChoiceForId(std::string_view(utf8.constData(), size_t(utf8.size()))));
}

void Tray::onActivated(QSystemTrayIcon::ActivationReason reason) {
    // Only a plain (left) click counts; the context menu opens on a right click.
    if (reason != QSystemTrayIcon::Trigger || !m_window) return;
    // Works as a toggle. A visible window that is not minimized gets hidden; a hidden or minimized
    // window gets shown.
    if (m_window->isVisible() && !m_window->isMinimized())
        m_window->hide();
    else
        m_window->showMainWindow();
}

}  // namespace corvane
