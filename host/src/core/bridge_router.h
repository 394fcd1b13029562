#pragma once
// Routes one bridge call: permission check first, then the host command (parsed
// once into its typed struct and dispatched) or the window shell's operation.
// Nothing reaches a handler unless the name is in the closed set and allowed for
// the calling window. Display-free; the Qt bridge feeds it and carries replies.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/command_dispatch.h"
#include "core/expected.h"

namespace corvane {

using ShellHandler = std::function<Expected<nlohmann::json>(const nlohmann::json &args)>;
// A shell operation that answers later (it calls the reply exactly once).
using AsyncShellHandler = std::function<void(const nlohmann::json &args, CommandReply reply)>;

class BridgeRouter {
public:
    HostCommandHandlers &commands() { return m_commands; }

    // Registers a shell operation. The name must be one of knownOperations() and
    // not a host command; registering anything else is a programming error and
    // returns false.
    bool onShell(std::string_view name, ShellHandler handler);
    bool onShellAsync(std::string_view name, AsyncShellHandler handler);

    // argsJson is the call's argument object as JSON text (empty means {}).
    void call(std::string_view windowLabel, std::string_view name, std::string_view argsJson,
              const CommandReply &reply) const;

private:
    HostCommandHandlers m_commands;
    std::map<std::string, AsyncShellHandler, std::less<>> m_shell;
};

}  // namespace corvane
