#pragma once
// Native notifications: permission state, show, action types with click
// delivery, and removal. The Linux implementation speaks to the desktop's
// notification server on the session bus. Qt-free.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge_schema.h"
#include "core/expected.h"
#include "platform/services.h"

namespace corvane::platform {

// Longest title and body the host hands to the notification server, in
// characters (Unicode code points). Longer texts are cut on a whole character
// and end with "…".
inline constexpr std::size_t kNotificationTitleLimit = 120;
inline constexpr std::size_t kNotificationBodyLimit = 180;

// Cuts UTF-8 text to at most `limit` code points. Text within the limit comes
// back unchanged; longer text keeps limit - 1 code points (trailing white space
// removed) and ends with "…". Invalid UTF-8 sequences become U+FFFD first, so
// the result is always valid UTF-8.
std::string limitNotificationText(std::string_view text, std::size_t limit);

// Escapes the characters a notification server that interprets body markup
// would read as markup: & < > " '.
std::string escapeNotificationMarkup(std::string_view text);

struct NotificationAction {
    std::string id;
    std::string title;
};

struct NotificationActionType {
    std::string id;
    std::vector<NotificationAction> actions;
};

struct NotificationRequest {
    std::optional<int> id;  // chosen by the page; the host picks one otherwise
    std::string title;
    std::string body;
    bool autoCancel = true;
    nlohmann::json extra = nlohmann::json::object();
    std::optional<std::string> actionTypeId;
};

// A click on a shown notification ("default" for the notification itself) or on
// one of its action buttons.
struct NotificationActionEvent {
    std::string actionId;
    int id = 0;
    std::string title;
    std::string body;
    nlohmann::json extra;
    std::optional<std::string> actionTypeId;
};

// The request of notify from its checked arguments (the id must fit an int).
Expected<NotificationRequest> notificationRequestFrom(const NotificationNotify &args);
// Parses registerActionTypes ({types: [{id, actions: [{id, title}]}]}).
Expected<std::vector<NotificationActionType>> parseNotificationActionTypes(const nlohmann::json &args);

// Functions run on the GUI thread.
class NotificationService : public PlatformService {
public:
    ServiceKind kind() const final { return ServiceKind::Notifications; }

    // Granted when a notification server is on the session bus.
    virtual bool permissionGranted() = 0;
    // Shows a notification; `done` gets the id the page knows it by. The server
    // is asked without blocking, so `done` runs later on the GUI thread.
    virtual void notify(NotificationRequest request, std::function<void(Expected<int>)> done) = 0;
    // Fails when the server cannot show action buttons; `done` runs later.
    virtual void registerActionTypes(std::vector<NotificationActionType> types,
                                     std::function<void(Expected<void>)> done) = 0;
    // The notifications still shown, as {id, title, body, extra, actionTypeId}.
    virtual nlohmann::json active() const = 0;
    virtual void remove(const std::vector<int> &ids) = 0;
    virtual void removeAll() = 0;
    // Called for every click or action on one of this run's notifications.
    virtual void setActionHandler(std::function<void(const NotificationActionEvent &)> handler) = 0;
};

}  // namespace corvane::platform
