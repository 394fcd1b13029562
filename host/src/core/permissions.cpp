/*
 * Answers the bridge's permission checks from the generated operation table. It finds an operation
 * by name first, and only then requires the main window label, so an unknown name gets NotFound
 * from any window.
 */
#include "core/permissions.h"

namespace corvane {

std::span<const OperationInfo> knownOperations() { return kBridgeOperations; }

std::string unknownOperationMessage(std::string_view name) { return "unknown command \"" + std::string(name) + "\""; }

Expected<const OperationInfo *> checkOperation(std::string_view windowLabel, std::string_view name) {
    for (const auto &op : kBridgeOperations) {
        if (op.name != name) continue;
        // A known name called from another window is refused as NotAllowed, and the message names
        // both the operation and the window.
        if (windowLabel != kMainWindowLabel) {
            return makeError(ErrorKind::NotAllowed, "\"" + std::string(name) + "\" is not allowed for the window \"" +
                                                        std::string(windowLabel) + "\"");
        }
        return &op;
    }
    return makeError(ErrorKind::NotFound, unknownOperationMessage(name));
}

}  // namespace corvane
