#pragma once
// The tray's presence menu as data: the four presence values, the menu entry
// identifiers and what choosing each one does, and the tray-action payload.
// Display-free; the Qt tray (tray.cpp) applies these decisions.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corvane {

enum class TrayPresence { Online, Idle, Dnd, Offline };

inline constexpr std::array<TrayPresence, 4> kTrayPresenceOrder{TrayPresence::Online, TrayPresence::Idle,
                                                                TrayPresence::Dnd, TrayPresence::Offline};

std::string_view presenceValue(TrayPresence p);    // "online", "idle", "dnd", "offline"
std::string_view presenceItemId(TrayPresence p);   // "presence_online", ...
std::string_view presenceTextKey(TrayPresence p);  // its label's host text: "tray.presenceOnline", ...
std::optional<TrayPresence> parsePresence(std::string_view value);

struct PresenceMapping {
    TrayPresence presence;
    std::optional<std::string> warning;  // set when the value was not recognised
};

// Maps a presence preference to the item to check. Unknown values map to online
// with the warning: unknown presence preference received: "value"
PresenceMapping mapPresencePreference(std::string_view value);

// The checked state of the four items, in the order online, idle, dnd, offline.
std::array<bool, 4> presenceCheckStates(TrayPresence p);

// What choosing a menu entry does.
struct ShowWindowChoice {};
struct PresenceChoice {
    TrayPresence presence;
};
struct LogoutChoice {};
struct QuitChoice {};
struct NoChoice {};
using MenuChoice = std::variant<ShowWindowChoice, PresenceChoice, LogoutChoice, QuitChoice, NoChoice>;

MenuChoice menuChoiceForId(std::string_view id);

// Payload of "corvane://tray-action": {"kind": ..., "presence": ... or null}.
struct TrayActionPayload {
    std::string kind;  // "logout" or "setPresence"
    std::optional<TrayPresence> presence;
};
std::string toJson(const TrayActionPayload &payload);

inline constexpr std::string_view kTrayActionEvent = "corvane://tray-action";

// Tray menu identifiers and the keys of their labels among the host texts
// (core/host_texts.h), which follow the interface language.
namespace tray_text {
inline constexpr std::string_view kTooltip = "tray.tooltip";
inline constexpr std::string_view kShowId = "show";
inline constexpr std::string_view kShowLabel = "tray.show";
inline constexpr std::string_view kPresenceMenuLabel = "tray.presenceMenu";
inline constexpr std::string_view kLogoutId = "logout";
inline constexpr std::string_view kLogoutLabel = "tray.logout";
inline constexpr std::string_view kQuitId = "quit";
inline constexpr std::string_view kQuitLabel = "tray.quit";
inline constexpr std::string_view kSyncFailed = "tray.syncFailed";
}  // namespace tray_text

}  // namespace corvane
