#include "platform/linux/services_linux.h"

#include <QPointer>
#include <QString>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "bridge.h"
#include "main_window.h"
#include "platform/app_installer.h"
#include "platform/autostart.h"
#include "platform/deep_links.h"
#include "platform/global_shortcuts.h"
#include "platform/notifications.h"

namespace corvane::platform {

std::unique_ptr<DeepLinkService> createLinuxDeepLinks(std::span<const std::string> argv, const std::string &busName,
                                                      std::string &handOffError);
std::unique_ptr<NotificationService> createLinuxNotifications(const std::string &appName);
std::unique_ptr<GlobalShortcutService> createLinuxGlobalShortcuts();
std::unique_ptr<AutostartService> createLinuxAutostart(const std::string &productName);
std::unique_ptr<AppInstaller> createLinuxAppInstaller(std::span<const std::string> argv,
                                                      const std::string &identifier);

Expected<bool> registerLinuxPlatformServices(PlatformServices &services, std::span<const std::string> argv,
                                             const LinuxServiceSettings &settings) {
    std::string handOffError;
    auto deepLinks = createLinuxDeepLinks(argv, settings.identifier, handOffError);
    const bool primary = deepLinks->isPrimary();
    std::vector<std::unique_ptr<PlatformService>> available;
    available.push_back(std::move(deepLinks));
    if (!primary) {
        if (auto added = registerPlatformServices(services, std::move(available)); !added) return added.error();
        if (!handOffError.empty()) return makeError(ErrorKind::Failed, handOffError);
        return false;
    }
    available.push_back(createLinuxNotifications(settings.productName));
    available.push_back(createLinuxGlobalShortcuts());
    available.push_back(createLinuxAutostart(settings.productName));
    available.push_back(createLinuxAppInstaller(argv, settings.identifier));
    if (auto added = registerPlatformServices(services, std::move(available)); !added) return added.error();
    return true;
}

namespace {

using json = nlohmann::json;
using R = Expected<json>;

QString qs(const std::string &s) { return QString::fromStdString(s); }

const std::string &requireString(const json &args, const char *key) {
    const auto it = args.find(key);
    if (it == args.end() || !it->is_string()) throw std::invalid_argument(std::string(key) + " must be a string");
    return it->get_ref<const std::string &>();
}

// `shortcuts` (an array of strings) or a single `shortcut`.
std::vector<std::string> shortcutList(const json &args) {
    std::vector<std::string> list;
    if (const auto it = args.find("shortcuts"); it != args.end()) {
        if (!it->is_array()) throw std::invalid_argument("shortcuts must be an array of strings");
        for (const auto &s : *it) {
            if (!s.is_string()) throw std::invalid_argument("shortcuts must be an array of strings");
            list.push_back(s.get<std::string>());
        }
        return list;
    }
    list.push_back(requireString(args, "shortcut"));
    return list;
}

// Notification ids from `notifications`: numbers or {id} objects.
std::vector<int> notificationIds(const json &args) {
    std::vector<int> ids;
    const auto it = args.find("notifications");
    if (it == args.end() || !it->is_array()) throw std::invalid_argument("notifications must be an array");
    for (const auto &n : *it) {
        const json &id = n.is_object() && n.contains("id") ? n["id"] : n;
        if (!id.is_number_integer()) throw std::invalid_argument("every notification id must be an integer");
        ids.push_back(id.get<int>());
    }
    return ids;
}

}  // namespace

void registerPlatformOperations(HostBridge &bridge, MainWindow &windowRef, PlatformServices &services,
                                CredentialStore &credentials) {
    auto &router = bridge.router();
    QPointer<HostBridge> bridgePtr(&bridge);
    QPointer<MainWindow> window(&windowRef);
    auto emitEvent = [bridgePtr](const char *name, const json &payload) {
        if (bridgePtr) bridgePtr->emitEvent(QString::fromLatin1(name), qs(payload.dump(-1, ' ', false,
                                                                                        json::error_handler_t::replace)));
    };
    auto showWindow = [window] {
        if (window) window->showMainWindow();
    };

    if (auto *links = static_cast<DeepLinkService *>(services.find(ServiceKind::DeepLinks))) {
        links->setHandlers([emitEvent](const std::vector<std::string> &urls) { emitEvent("deep-link://new-url", urls); },
                           showWindow);
        router.onShell("deepLink.getCurrent", [links](const json &) -> R { return json(links->current()); });
    }

    if (auto *notes = static_cast<NotificationService *>(services.find(ServiceKind::Notifications))) {
        notes->setActionHandler([emitEvent, showWindow](const NotificationActionEvent &e) {
            showWindow();
            emitEvent("notification://action",
                      json{{"actionId", e.actionId},
                           {"notification",
                            {{"id", e.id},
                             {"title", e.title},
                             {"body", e.body},
                             {"extra", e.extra},
                             {"actionTypeId", e.actionTypeId ? json(*e.actionTypeId) : json(nullptr)}}}});
        });
        router.onShell("notification.isPermissionGranted", [notes](const json &) -> R { return json(notes->permissionGranted()); });
        router.onShell("notification.requestPermission", [notes](const json &) -> R {
            return json(notes->permissionGranted() ? "granted" : "denied");
        });
        router.onShellAsync("notification.notify", [notes](const json &args, CommandReply reply) {
            auto request = parseNotificationRequest(args);
            if (!request) return reply(request.error());
            notes->notify(std::move(*request), [reply](Expected<int> id) {
                if (!id) reply(id.error());
                else reply(json(*id));
            });
        });
        router.onShellAsync("notification.registerActionTypes", [notes](const json &args, CommandReply reply) {
            auto types = parseNotificationActionTypes(args);
            if (!types) return reply(types.error());
            notes->registerActionTypes(std::move(*types), [reply](Expected<void> done) {
                if (!done) reply(done.error());
                else reply(json(nullptr));
            });
        });
        // Listeners live in the page (listen "notification://action"); this only
        // confirms that action events are delivered.
        router.onShell("notification.registerListener", [](const json &) -> R { return json(nullptr); });
        router.onShell("notification.getPending", [](const json &) -> R { return json::array(); });  // nothing is scheduled
        router.onShell("notification.getActive", [notes](const json &) -> R { return notes->active(); });
        router.onShell("notification.cancel", [notes](const json &args) -> R {
            notes->remove(notificationIds(args));
            return json(nullptr);
        });
        router.onShell("notification.cancelAll", [notes](const json &) -> R {
            notes->removeAll();
            return json(nullptr);
        });
        router.onShell("notification.removeActive", [notes](const json &args) -> R {
            notes->remove(notificationIds(args));
            return json(nullptr);
        });
        router.onShell("notification.removeAllActive", [notes](const json &) -> R {
            notes->removeAll();
            return json(nullptr);
        });
        // Channels group notifications on other systems; the desktop has none, so
        // they are kept as the page describes them and change nothing shown.
        auto channels = std::make_shared<json>(json::array());
        router.onShell("notification.createChannel", [channels](const json &args) -> R {
            const std::string id = requireString(args, "id");
            json next = json::array();
            for (const auto &c : *channels)
                if (c["id"] != id) next.push_back(c);
            next.push_back(args);
            *channels = std::move(next);
            return json(nullptr);
        });
        router.onShell("notification.removeChannel", [channels](const json &args) -> R {
            const std::string id = requireString(args, "id");
            json next = json::array();
            for (const auto &c : *channels)
                if (c["id"] != id) next.push_back(c);
            *channels = std::move(next);
            return json(nullptr);
        });
        router.onShell("notification.listChannels", [channels](const json &) -> R { return *channels; });
    }

    if (auto *shortcuts = static_cast<GlobalShortcutService *>(services.find(ServiceKind::GlobalShortcuts))) {
        shortcuts->setHandler([emitEvent](const std::string &shortcut, ShortcutState state) {
            emitEvent("global-shortcut://event",
                      json{{"shortcut", shortcut}, {"state", state == ShortcutState::Pressed ? "Pressed" : "Released"}});
        });
        router.onShell("globalShortcut.register", [shortcuts](const json &args) -> R {
            const auto list = shortcutList(args);
            std::vector<std::string> done;
            for (const auto &s : list) {
                if (auto ok = shortcuts->registerShortcut(s); !ok) {
                    for (const auto &d : done) shortcuts->unregisterShortcut(d);
                    return ok.error();
                }
                done.push_back(s);
            }
            return json(nullptr);
        });
        router.onShell("globalShortcut.unregister", [shortcuts](const json &args) -> R {
            for (const auto &s : shortcutList(args)) shortcuts->unregisterShortcut(s);
            return json(nullptr);
        });
        router.onShell("globalShortcut.isRegistered", [shortcuts](const json &args) -> R {
            return json(shortcuts->isRegistered(requireString(args, "shortcut")));
        });
    }

    if (auto *autostart = static_cast<AutostartService *>(services.find(ServiceKind::StartAtLogin))) {
        router.onShell("autostart.enable", [autostart](const json &) -> R {
            if (auto done = autostart->enable(); !done) return done.error();
            return json(nullptr);
        });
        router.onShell("autostart.disable", [autostart](const json &) -> R {
            if (auto done = autostart->disable(); !done) return done.error();
            return json(nullptr);
        });
        router.onShell("autostart.isEnabled", [autostart](const json &) -> R { return json(autostart->isEnabled()); });
    }

    CredentialStore *store = &credentials;
    router.onShellAsync("credentials.get", [store](const json &args, CommandReply reply) {
        store->read(requireString(args, "key"), [reply](Expected<std::optional<std::string>> value) {
            if (!value) reply(value.error());
            else reply(*value ? json(**value) : json(nullptr));
        });
    });
    router.onShellAsync("credentials.set", [store](const json &args, CommandReply reply) {
        store->write(requireString(args, "key"), requireString(args, "value"), [reply](Expected<void> done) {
            if (!done) reply(done.error());
            else reply(json(nullptr));
        });
    });
    router.onShellAsync("credentials.delete", [store](const json &args, CommandReply reply) {
        store->remove(requireString(args, "key"), [reply](Expected<void> done) {
            if (!done) reply(done.error());
            else reply(json(nullptr));
        });
    });
}

}  // namespace corvane::platform
