/*
 * Maps the four tray presence states to their wire values, menu item ids and label keys, and turns
 * menu ids and preference strings back into decisions. kTrayPresenceOrder drives parsing, check
 * states and id lookup, so all three follow the same order. toJson serializes the tray-action
 * payload.
 */
#include "core/tray_presence.h"

#include <nlohmann/json.hpp>

namespace corvane {

std::string_view presenceValue(TrayPresence p) {
    switch (p) {
        case TrayPresence::Online:
            return "online";
        case TrayPresence::Idle:
            return "idle";
        case TrayPresence::Dnd:
            return "dnd";
        case TrayPresence::Offline:
            return "offline";
    }
    // Reached only for a value outside the enum; each of these mappers falls back to online.
    return "online";
}

std::string_view presenceItemId(TrayPresence p) {
    switch (p) {
        case TrayPresence::Online:
            return "presence_online";
        case TrayPresence::Idle:
            return "presence_idle";
        case TrayPresence::Dnd:
            return "presence_dnd";
        case TrayPresence::Offline:
            return "presence_offline";
    }
    return "presence_online";
}

std::string_view presenceTextKey(TrayPresence p) {
    switch (p) {
        case TrayPresence::Online:
            return "tray.presenceOnline";
        case TrayPresence::Idle:
            return "tray.presenceIdle";
        case TrayPresence::Dnd:
            return "tray.presenceDnd";
        case TrayPresence::Offline:
            return "tray.presenceOffline";
    }
    return "tray.presenceOnline";
}

std::optional<TrayPresence> parsePresence(std::string_view value) {
    for (auto p : kTrayPresenceOrder) {
        // Matching is exact and case-sensitive, so "Online" is not recognised.
        if (presenceValue(p) == value) return p;
    }
    return std::nullopt;
}

PresenceMapping mapPresencePreference(std::string_view value) {
    if (auto p = parsePresence(value)) return {*p, std::nullopt};
    // The value is JSON-encoded, so the warning shows it quoted and escaped; replace mode
    // substitutes invalid UTF-8 instead of throwing.
    return {TrayPresence::Online,
            "unknown presence preference received: " +
                nlohmann::json(std::string(value)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

std::array<bool, 4> presenceCheckStates(TrayPresence p) {
    std::array<bool, 4> states{};
    // Index i follows the order online, idle, dnd, offline, so exactly one entry is true.
    for (std::size_t i = 0; i < kTrayPresenceOrder.size(); ++i) states[i] = kTrayPresenceOrder[i] == p;
    return states;
}

// The fixed ids are tested first, then the presence ids; an unrecognised id gives NoChoice.
MenuChoice menuChoiceForId(std::string_view id) {
    if (id == tray_text::kShowId) return ShowWindowChoice{};
    if (id == tray_text::kLogoutId) return LogoutChoice{};
    if (id == tray_text::kQuitId) return QuitChoice{};
    for (auto p : kTrayPresenceOrder) {
        if (presenceItemId(p) == id) return PresenceChoice{p};
    }
    return NoChoice{};
}

std::string toJson(const TrayActionPayload &payload) {
    nlohmann::json j;
    j["kind"] = payload.kind;
    // An absent presence becomes JSON null, so the "presence" key is always written.
    j["presence"] = payload.presence ? nlohmann::json(std::string(presenceValue(*payload.presence))) : nlohmann::json();
    return j.dump();
}

}  // namespace corvane
