// Native notifications through the desktop's notification server
// (org.freedesktop.Notifications on the session bus).
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <map>

#include "platform/notifications.h"

namespace corvane::platform {

namespace {

// Calls use all three of these names; the signal hooks in the constructor match on the path and
// interface only.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Limit for the asynchronous GetCapabilities and Notify calls. Past it the reply is an error,
// which withCapabilities treats as no capabilities and notify reports as a refusal.
constexpr int kCallTimeoutMs = 3000;

QString qs(const std::string &s) { return QString::fromStdString(s); }

// Keeps one Shown entry for each notification this process has on screen, keyed by the id the
// server returned. notify adds to the map, and closes and the server's NotificationClosed signal
// remove from it. The server's ActionInvoked signal is looked up in the map to build the handler's
// event. Asynchronous replies are handled through watchers parented to this object.
class LinuxNotifications : public QObject, public NotificationService {
    Q_OBJECT
public:
    explicit LinuxNotifications(std::string appName) : m_appName(std::move(appName)) {
        auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        // An empty service matches these signals whichever sender owns the name, so they also
        // arrive for other programs' notifications. Without a session bus nothing is hooked up,
        // and clicks and closes are never seen.
        bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(onActionInvoked(uint, QString)));
        bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                    SLOT(onClosed(uint, uint)));
    }

    bool permissionGranted() override {
        auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return false;
        // A running server answers at once. Otherwise a server that the bus can start on demand
        // also counts, since the first Notify call would launch it.
        const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(kService);
        if (registered.isValid() && registered.value()) return true;
        const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
        return activatable.isValid() && activatable.value().contains(kService);
    }

    void notify(NotificationRequest request, std::function<void(Expected<int>)> done) override {
        auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            // The answer is given from the event loop, so the callback never runs inside notify,
            // just as on the asynchronous path.
            later([done] { done(makeError(ErrorKind::Failed, "no session bus")); });
            return;
        }
        // The page's id is fixed now, so two quick calls never get the same one.
        const int pageId = request.id ? *request.id : unusedId();
        // Capabilities are asked before each notification. With no answer the list is empty, so
        // the body is sent unescaped and without actions.
        withCapabilities([this, request = std::move(request), pageId, done](const QStringList &caps) {
            const bool markup = caps.contains(QStringLiteral("body-markup"));
            const bool actions = caps.contains(QStringLiteral("actions"));
            // Both texts are cut to their limits in code points first. Escaping comes after
            // cutting, so an entity such as &amp; is never split by the limit.
            std::string body = limitNotificationText(request.body, kNotificationBodyLimit);
            if (markup) body = escapeNotificationMarkup(body);
            const std::string title = limitNotificationText(request.title, kNotificationTitleLimit);

            QStringList actionList;
            if (actions) {
                // Actions go as key/label pairs. The "default" key with an empty label is what the
                // server invokes on a click on the body, which is why action types may not use
                // that id.
                actionList << QStringLiteral("default") << QString();
                // An action type id that was never registered adds no buttons rather than failing.
                if (request.actionTypeId) {
                    if (const auto type = m_actionTypes.find(*request.actionTypeId); type != m_actionTypes.end()) {
                        for (const auto &a : type->second) actionList << qs(a.id) << qs(a.title);
                    }
                }
            }
            // Showing again under a page id replaces that notification.
            uint replaces = 0;
            // If several entries share the page id, the last one in server-id order is replaced.
            // With no match, 0 asks the server for a new notification.
            for (const auto &[serverId, shown] : m_shown) {
                if (shown.id == pageId) replaces = serverId;
            }
            QVariantMap hints;
            hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("corvane"));
            auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
            // Notify arguments go in protocol order: app name, id to replace, icon (none),
            // summary, body, actions, hints, and an expiry of -1, which leaves the timeout to the
            // server.
            call << qs(m_appName) << replaces << QString() << qs(title) << qs(body) << actionList << hints << int(-1);
            auto *watcher =
                new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kCallTimeoutMs), this);
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                             [this, request, pageId, replaces, done](QDBusPendingCallWatcher *w) {
                                 w->deleteLater();
                                 const QDBusPendingReply<uint> reply = *w;
                                 if (reply.isError()) {
                                     done(makeError(ErrorKind::Failed, "the notification server refused: " +
                                                                           reply.error().message().toStdString()));
                                     return;
                                 }
                                 // The old entry is erased before the new one is stored. The
                                 // server may return the same id it was asked to replace, and
                                 // storing first would then lose the entry.
                                 if (replaces != 0) m_shown.erase(replaces);
                                 // The request's fields are copied in so that active() and later
                                 // action events can be built without asking the server.
                                 m_shown[reply.value()] =
                                     Shown{pageId,        request.title,        request.body,
                                           request.extra, request.actionTypeId, request.autoCancel};
                                 // The page gets its own id, never the server's.
                                 done(pageId);
                             });
        });
    }

    void registerActionTypes(std::vector<NotificationActionType> types,
                             std::function<void(Expected<void>)> done) override {
        withCapabilities([this, types = std::move(types), done](const QStringList &caps) mutable {
            // Without the capability nothing is stored, so the earlier types stay as they were.
            if (!caps.contains(QStringLiteral("actions"))) {
                done(makeError(ErrorKind::Failed, "the notification server shows no actions"));
                return;
            }
            // A later registration with the same type id replaces its actions, and within one call
            // the last duplicate wins.
            for (auto &t : types) m_actionTypes[t.id] = std::move(t.actions);
            done({});
        });
    }

    nlohmann::json active() const override {
        nlohmann::json list = nlohmann::json::array();
        // Entries are listed in server-id order, not by page id.
        for (const auto &[serverId, s] : m_shown) list.push_back(describe(s));
        return list;
    }

    void remove(const std::vector<int> &ids) override {
        std::vector<uint> close;
        // Server ids are gathered first because closeOnServer erases from m_shown, which would
        // break this loop. Every entry whose page id is listed is closed, including entries that
        // share a page id.
        for (const auto &[serverId, s] : m_shown) {
            for (int id : ids) {
                if (s.id == id) close.push_back(serverId);
            }
        }
        for (uint serverId : close) closeOnServer(serverId);
    }

    void removeAll() override {
        std::vector<uint> close;
        // Same two steps as remove: collect the ids first, then close each one.
        for (const auto &entry : m_shown) close.push_back(entry.first);
        for (uint serverId : close) closeOnServer(serverId);
    }

    void setActionHandler(std::function<void(const NotificationActionEvent &)> handler) override {
        m_handler = std::move(handler);
    }

private slots:
    void onActionInvoked(uint serverId, const QString &actionKey) {
        const auto it = m_shown.find(serverId);
        if (it == m_shown.end()) return;  // another program's notification
        // The entry is copied because closeOnServer below erases the entry the iterator points at.
        const Shown shown = it->second;
        // autoCancel closes the notification on any action, including the default click on the
        // body.
        if (shown.autoCancel) closeOnServer(serverId);
        if (m_handler) {
            m_handler(NotificationActionEvent{actionKey.toStdString(), shown.id, shown.title, shown.body, shown.extra,
                                              shown.actionTypeId});
        }
    }

    // The close reason is ignored. An id not in the map, such as one from another program, leaves
    // the map unchanged.
    void onClosed(uint serverId, uint) { m_shown.erase(serverId); }

private:
    struct Shown {  // NOLINT(bugprone-exception-escape): moving its json value does not throw
        int id;
        std::string title;
        std::string body;
        nlohmann::json extra;
        std::optional<std::string> actionTypeId;
        bool autoCancel;
    };

    static nlohmann::json describe(const Shown &s) {
        return {{"id", s.id},
                {"title", s.title},
                {"body", s.body},
                {"extra", s.extra},
                {"actionTypeId", s.actionTypeId ? nlohmann::json(*s.actionTypeId) : nlohmann::json(nullptr)}};
    }

    // An id no shown notification has, for a page that chose none.
    int unusedId() {
        // Example: with pages holding ids 1 and 2 and m_nextId at 1, ids 1 and 2 are tried and
        // skipped, and 3 is returned, leaving m_nextId at 4.
        for (;;) {
            const int id = m_nextId++;
            if (m_nextId <= 0) m_nextId = 1;
            const bool used =
                std::any_of(m_shown.begin(), m_shown.end(), [id](const auto &e) { return e.second.id == id; });
            if (!used) return id;
        }
    }

    // Asks the server what it can show (none when there is no server) and
    // calls `then` with the answer, later, on the GUI thread.
    void withCapabilities(std::function<void(const QStringList &)> then) {
        auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
        auto *watcher =
            new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kCallTimeoutMs), this);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                         [then = std::move(then)](QDBusPendingCallWatcher *w) {
                             w->deleteLater();
                             const QDBusPendingReply<QStringList> reply = *w;
                             // Any error, including no server or a timeout, becomes an empty list,
                             // so callers treat it as a server that supports nothing.
                             then(reply.isError() ? QStringList() : reply.value());
                         });
    }

    void later(std::function<void()> fn) { QTimer::singleShot(0, this, std::move(fn)); }

    // The entry is erased locally first, so a NotificationClosed signal that follows finds
    // nothing. NoBlock sends the call without waiting, so a failure is never seen here.
    void closeOnServer(uint serverId) {
        m_shown.erase(serverId);
        auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
        call << serverId;
        QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
    }

    std::string m_appName;
    // The next candidate for unusedId. It starts at 1 and is changed only there.
    int m_nextId = 1;
    std::map<uint, Shown> m_shown;
    std::map<std::string, std::vector<NotificationAction>> m_actionTypes;
    std::function<void(const NotificationActionEvent &)> m_handler;
};

}  // namespace

// The service is handed out through its interface. The object still needs the Qt event loop for
// its replies and signals.
std::unique_ptr<NotificationService> createLinuxNotifications(const std::string &appName) {
    return std::make_unique<LinuxNotifications>(appName);
}

}  // namespace corvane::platform

#include "notifications_linux.moc"
