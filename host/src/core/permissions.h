#pragma once
// The closed set of operations the page may call over the bridge, which is the
// main window's permission set: the table generated from host/bridge.schema.json
// (bridge_schema.h). The bridge checks every call here before anything else runs.
// Display-free.
#include <span>
#include <string>
#include <string_view>

#include "bridge_schema.h"
#include "core/expected.h"

namespace corvane {

// Every operation name the bridge knows; each is allowed for the main window.
std::span<const OperationInfo> knownOperations();

// The label of the only window; the permission set belongs to it.
inline constexpr std::string_view kMainWindowLabel = "main";

// Allowed: the operation's entry. Unknown names fail with kind NotFound; a call
// from any window but the main one fails with kind NotAllowed; the message says which.
Expected<const OperationInfo *> checkOperation(std::string_view windowLabel, std::string_view name);

// The rejection text for a name that is unknown, or known but not available here.
std::string unknownOperationMessage(std::string_view name);

}  // namespace corvane
