/*
 * Builds the Linux platform services and routes the page's bridge commands to them.
 * registerLinuxPlatformServices creates deep links first, since that decides whether this process
 * is the primary instance; only the primary also gets notifications, shortcuts, autostart and the
 * installer. registerPlatformOperations then looks up each service and, for those present, sets
 * its handlers and registers its commands on the router, with events sent back to the page as
 * JSON. Credential commands are registered in every case.
 */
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

// These are factories for the services built below; each returns a service object owned by the
// caller.
std::unique_ptr<DeepLinkService> createLinuxDeepLinks(std::span<const std::string> argv, const std::string &busName,
                                                      std::string &handOffError);
std::unique_ptr<NotificationService> createLinuxNotifications(const std::string &appName);
std::unique_ptr<GlobalShortcutService> createLinuxGlobalShortcuts();
std::unique_ptr<AutostartService> createLinuxAutostart(const std::string &productName);
std::unique_ptr<AppInstaller> createLinuxAppInstaller(std::span<const std::string> argv, const std::string &identifier);

Expected<bool> registerLinuxPlatformServices(PlatformServices &services, std::span<const std::string> argv,
                                             const LinuxServiceSettings &settings) {
    std::string handOffError;
    auto deepLinks = createLinuxDeepLinks(argv, settings.identifier, handOffError);
    // The deep-link service settles which instance is primary when it is created, so its answer is
    // read before any other service is made.
    const bool primary = deepLinks->isPrimary();
    std::vector<std::unique_ptr<PlatformService>> available;
    available.push_back(std::move(deepLinks));
    // A secondary instance registers only deep links. A failure to hand the launch over is
    // returned as an error; otherwise false tells the caller to exit.
    if (!primary) {
        if (auto added = registerPlatformServices(services, std::move(available)); !added) return added.error();
        if (!handOffError.empty()) return makeError(ErrorKind::Failed, handOffError);
        return false;
    }
    available.push_back(createLinuxNotifications(settings.productName));
    available.push_back(createLinuxGlobalShortcuts());
    available.push_back(createLinuxAutostart(settings.productName));
    available.push_back(createLinuxAppInstaller(argv, settings.identifier));
    // All services are registered in one call, in the order they were pushed.
    if (auto added = registerPlatformServices(services, std::move(available)); !added) return added.error();
    return true;
}

namespace {

using json = nlohmann::json;
using R = Expected<json>;

QString qs(const std::string &s) { return QString::fromStdString(s); }

// Notification ids from `notifications`: numbers or {id} objects (the schema
// has checked that each is one of the two).
std::vector<int> notificationIds(const json &list) {
    std::vector<int> ids;
    // A bare number is read as it is, and an object through its id field.
    for (const auto &n : list) ids.push_back((n.is_object() ? n.at("id") : n).get<int>());
    return ids;
}

}  // namespace

void registerPlatformOperations(HostBridge &bridge, MainWindow &windowRef, PlatformServices &services,
                                CredentialStore &credentials) {
    auto &router = bridge.router();
    // QPointers become null when the bridge or window is destroyed. The lambdas below outlive this
    // call, so they check them before use.
    QPointer<HostBridge> bridgePtr(&bridge);
    QPointer<MainWindow> window(&windowRef);
    // Payloads are dumped with invalid UTF-8 replaced instead of throwing, so odd text in an event
    // does not stop it being sent.
    auto emitEvent = [bridgePtr](const char *name, const json &payload) {
        if (bridgePtr)
            bridgePtr->emitEvent(QString::fromLatin1(name),
                                 qs(payload.dump(-1, ' ', false, json::error_handler_t::replace)));
    };
    auto showWindow = [window] {
        if (window) window->showMainWindow();
    };

    // Each block runs only when its service was registered; a missing service leaves its commands
    // off the router.
    if (auto *links = static_cast<DeepLinkService *>(services.find(ServiceKind::DeepLinks))) {
        links->setHandlers(
            [emitEvent](const std::vector<std::string> &urls) { emitEvent("deep-link://new-url", urls); }, showWindow);
        router.onSync<DeepLinkGetCurrent>([links](const DeepLinkGetCurrent &) -> R { return json(links->current()); });
    }

    if (auto *notes = static_cast<NotificationService *>(services.find(ServiceKind::Notifications))) {
        // A click shows the window before the event is sent, so the page is visible when it
        // handles the action.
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
        router.onSync<NotificationIsPermissionGranted>(
            [notes](const NotificationIsPermissionGranted &) -> R { return json(notes->permissionGranted()); });
        // No prompt is shown. The answer is the same server check as isPermissionGranted, mapped
        // to "granted" or "denied".
        router.onSync<NotificationRequestPermission>([notes](const NotificationRequestPermission &) -> R {
            return json(notes->permissionGranted() ? "granted" : "denied");
        });
        router.on<NotificationNotify>([notes](const NotificationNotify &args, CommandReply reply) {
            auto request = notificationRequestFrom(args);
            // Invalid arguments, such as an id outside the 32-bit range, are answered with the
            // error without touching the server.
            if (!request) return reply(request.error());
            notes->notify(std::move(*request), [reply](Expected<int> id) {
                if (!id)
                    reply(id.error());
                else
                    reply(json(*id));
            });
        });
        router.on<NotificationRegisterActionTypes>(
            [notes](const NotificationRegisterActionTypes &args, CommandReply reply) {
                // The types are wrapped back into a {"types": [...]} object because the parser
                // reads that shape.
                auto types = parseNotificationActionTypes(json{{"types", args.types}});
                if (!types) return reply(types.error());
                notes->registerActionTypes(std::move(*types), [reply](Expected<void> done) {
                    if (!done)
                        reply(done.error());
                    else
                        reply(json(nullptr));
                });
            });
        // Listeners live in the page (listen "notification://action"); this only
        // confirms that action events are delivered.
        router.onSync<NotificationRegisterListener>(
            [](const NotificationRegisterListener &) -> R { return json(nullptr); });
        router.onSync<NotificationGetPending>(
            [](const NotificationGetPending &) -> R { return json::array(); });  // nothing is scheduled
        router.onSync<NotificationGetActive>([notes](const NotificationGetActive &) -> R { return notes->active(); });
        router.onSync<NotificationCancel>([notes](const NotificationCancel &args) -> R {
            // Cancel and remove act the same way, since nothing is ever pending: both close shown
            // notifications with matching page ids.
            notes->remove(notificationIds(args.notifications));
            return json(nullptr);
        });
        router.onSync<NotificationCancelAll>([notes](const NotificationCancelAll &) -> R {
            notes->removeAll();
            return json(nullptr);
        });
        router.onSync<NotificationRemoveActive>([notes](const NotificationRemoveActive &args) -> R {
            notes->remove(notificationIds(args.notifications));
            return json(nullptr);
        });
        router.onSync<NotificationRemoveAllActive>([notes](const NotificationRemoveAllActive &) -> R {
            notes->removeAll();
            return json(nullptr);
        });
        // Channels group notifications on other systems; the desktop has none, so
        // they are kept as the page describes them and change nothing shown.
        auto channels = std::make_shared<json>(json::array());
        // Returns a copy of the stored channels without those whose id matches. The caller
        // replaces the stored array with it.
        auto withoutChannel = [channels](const std::string &id) {
            json next = json::array();
            for (const auto &c : *channels)
                if (c["id"] != id) next.push_back(c);
            return next;
        };
        router.onSync<NotificationCreateChannel>(
            [channels, withoutChannel](const NotificationCreateChannel &args) -> R {
                // Creating a channel with an existing id replaces it: the old entry is dropped and
                // the new one appended, so a re-created channel moves to the end of the list.
                json next = withoutChannel(args.id);
                next.push_back(args.all);  // kept whole, as the page described it
                *channels = std::move(next);
                return json(nullptr);
            });
        router.onSync<NotificationRemoveChannel>(
            [channels, withoutChannel](const NotificationRemoveChannel &args) -> R {
                *channels = withoutChannel(args.id);
                return json(nullptr);
            });
        router.onSync<NotificationListChannels>(
            [channels](const NotificationListChannels &) -> R { return *channels; });
    }

    if (auto *shortcuts = static_cast<GlobalShortcutService *>(services.find(ServiceKind::GlobalShortcuts))) {
        shortcuts->setHandler([emitEvent](const std::string &shortcut, ShortcutState state) {
            emitEvent(
                "global-shortcut://event",
                json{{"shortcut", shortcut}, {"state", state == ShortcutState::Pressed ? "Pressed" : "Released"}});
        });
        // Registration is all or nothing. On the first failure, the shortcuts registered so far in
        // this call are unregistered and that failure is returned. Example: for [A, B, C] with B
        // failing, A is unregistered and C is never tried.
        router.onSync<GlobalShortcutRegister>([shortcuts](const GlobalShortcutRegister &args) -> R {
            std::vector<std::string> done;
            for (const auto &s : args.shortcuts) {
                if (auto ok = shortcuts->registerShortcut(s); !ok) {
                    for (const auto &d : done) shortcuts->unregisterShortcut(d);
                    return ok.error();
                }
                done.push_back(s);
            }
            return json(nullptr);
        });
        router.onSync<GlobalShortcutUnregister>([shortcuts](const GlobalShortcutUnregister &args) -> R {
            // Each result is ignored, so a shortcut that is not registered does not fail the call.
            for (const auto &s : args.shortcuts) shortcuts->unregisterShortcut(s);
            return json(nullptr);
        });
        router.onSync<GlobalShortcutIsRegistered>([shortcuts](const GlobalShortcutIsRegistered &args) -> R {
            return json(shortcuts->isRegistered(args.shortcut));
        });
    }

    if (auto *autostart = static_cast<AutostartService *>(services.find(ServiceKind::StartAtLogin))) {
        router.onSync<AutostartEnable>([autostart](const AutostartEnable &) -> R {
            if (auto done = autostart->enable(); !done) return done.error();
            return json(nullptr);
        });
        router.onSync<AutostartDisable>([autostart](const AutostartDisable &) -> R {
            if (auto done = autostart->disable(); !done) return done.error();
            return json(nullptr);
        });
        // The answer comes straight from the service as a JSON boolean.
        router.onSync<AutostartIsEnabled>(
            [autostart](const AutostartIsEnabled &) -> R { return json(autostart->isEnabled()); });
    }

    // The credential commands are registered whatever services exist. The handlers keep this raw
    // pointer, so the store must outlive the router's handlers.
    CredentialStore *store = &credentials;
    router.on<CredentialsGet>([store](const CredentialsGet &args, CommandReply reply) {
        // A missing key is answered with null, which is distinct from an error.
        store->read(args.key, [reply](Expected<std::optional<std::string>> value) {
            if (!value)
                reply(value.error());
            else
                reply(*value ? json(**value) : json(nullptr));
        });
    });
    router.on<CredentialsSet>([store](const CredentialsSet &args, CommandReply reply) {
        store->write(args.key, args.value, [reply](Expected<void> done) {
            if (!done)
                reply(done.error());
            else
                reply(json(nullptr));
        });
    });
    router.on<CredentialsDelete>([store](const CredentialsDelete &args, CommandReply reply) {
        store->remove(args.key, [reply](Expected<void> done) {
            if (!done)
                reply(done.error());
            else
                reply(json(nullptr));
        });
    });
}

}  // namespace corvane::platform
