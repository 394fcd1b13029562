#pragma once
// The closed set of operations the page may call over the bridge, and the main
// window's permission set, as data. The bridge checks every call here before
// anything else runs. Display-free.
#include <span>
#include <string_view>

#include "core/expected.h"

namespace corvane {

enum class OperationArea {
    HostCommand,
    App,
    Event,
    WindowQuery,
    WindowAction,
    Webview,
    Notification,
    Autostart,
    DeepLink,
    GlobalShortcut,
    Credentials,
    Media,
};

struct OperationInfo {
    std::string_view name;
    OperationArea area;
    bool allowed;  // part of the main window's permission set
};

// Every operation name the bridge knows, allowed or not.
std::span<const OperationInfo> knownOperations();

// The label of the only window; the permission set belongs to it.
inline constexpr std::string_view kMainWindowLabel = "main";

// Allowed: the operation's entry. Unknown names fail with kind NotFound, known
// but disallowed ones with kind NotAllowed; the message says which.
Expected<const OperationInfo *> checkOperation(std::string_view windowLabel, std::string_view name);

// The rejection text for a name that is unknown, or known but not available yet.
std::string unknownOperationMessage(std::string_view name);

}  // namespace corvane
