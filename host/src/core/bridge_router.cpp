#include "core/bridge_router.h"

#include "core/permissions.h"

namespace corvane {

bool BridgeRouter::onShell(std::string_view name, ShellHandler handler) {
    return onShellAsync(name, [handler = std::move(handler)](const nlohmann::json &args, CommandReply reply) {
        reply(handler(args));
    });
}

bool BridgeRouter::onShellAsync(std::string_view name, AsyncShellHandler handler) {
    for (const auto &op : knownOperations()) {
        if (op.name == name && op.area != OperationArea::HostCommand) {
            m_shell[std::string(name)] = std::move(handler);
            return true;
        }
    }
    return false;
}

void BridgeRouter::call(std::string_view windowLabel, std::string_view name, std::string_view argsJson,
                        const CommandReply &reply) const {
    auto op = checkOperation(windowLabel, name);
    if (!op) {
        reply(op.error());
        return;
    }
    nlohmann::json args = argsJson.empty() ? nlohmann::json::object()
                                           : nlohmann::json::parse(argsJson, nullptr, /*allow_exceptions=*/false);
    if (args.is_discarded()) {
        reply(makeError(ErrorKind::Invalid, "arguments of \"" + std::string(name) + "\" are not valid JSON"));
        return;
    }
    if ((*op)->area == OperationArea::HostCommand) {
        if (!m_commands.handles(name)) {
            reply(makeError(ErrorKind::NotFound, unknownOperationMessage(name)));
            return;
        }
        auto command = parseHostCommand(name, args);
        if (!command) {
            reply(command.error());
            return;
        }
        m_commands.dispatch(*command, reply);
        return;
    }
    auto it = m_shell.find(name);
    if (it == m_shell.end()) {
        reply(makeError(ErrorKind::NotFound, unknownOperationMessage(name)));
        return;
    }
    if (!args.is_object() && !args.is_null()) {
        reply(makeError(ErrorKind::Invalid, "arguments of \"" + std::string(name) + "\" must be an object"));
        return;
    }
    try {
        it->second(args.is_null() ? nlohmann::json::object() : args, reply);
    } catch (const std::exception &e) {
        // A handler reading a mistyped argument throws from the JSON library; that is
        // bad input from the page, answered as an error rather than ending the host.
        reply(makeError(ErrorKind::Invalid, "invalid arguments for \"" + std::string(name) + "\": " + e.what()));
    }
}

}  // namespace corvane
