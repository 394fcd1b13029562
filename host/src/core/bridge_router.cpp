#include "core/bridge_router.h"

#include <exception>

#include "core/host_texts.h"
#include "core/permissions.h"

namespace corvane {

void BridgeRouter::call(std::string_view windowLabel, std::string_view name, std::string_view argsJson,
                        const CommandReply &reply) const {
    auto op = checkOperation(windowLabel, name);
    if (!op) return reply(op.error());
    const nlohmann::json args = argsJson.empty() ? nlohmann::json::object()
                                                 : nlohmann::json::parse(argsJson, nullptr, /*allow_exceptions=*/false);
    if (args.is_discarded()) {
        return reply(makeError(ErrorKind::Invalid, "arguments of \"" + std::string(name) + "\" are not valid JSON"));
    }
    const auto it = m_handlers.find(name);
    if (it == m_handlers.end()) return reply(makeError(ErrorKind::NotFound, unknownOperationMessage(name)));
    // The host's own messages leave in the interface language (others as they are).
    const CommandReply answer = [reply](Expected<nlohmann::json> result) {
        if (result) return reply(std::move(result));
        reply(makeError(result.error().kind, HostTexts::shared().localize(result.error().message)));
    };
    try {
        it->second(args, answer);
    } catch (const std::exception &e) {
        // Arguments are checked before any handler runs, so this is the host's own
        // failure (memory, a library); it is answered, not allowed to end the host.
        answer(makeError(ErrorKind::Failed, "\"" + std::string(name) + "\" failed: " + e.what()));
    }
}

}  // namespace corvane
