#pragma once
// Routes one bridge call: permission check first, then the arguments, parsed
// once against the schema into the operation's struct (bridge_schema.h), then
// the handler registered for that operation. Host commands and the window
// shell's operations take the same path. Nothing reaches a handler unless the
// name is in the closed set, allowed for the calling window and its arguments
// are well-formed; every failure is a reply value. Display-free; the Qt bridge
// feeds it and carries replies.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge_schema.h"
#include "core/expected.h"

namespace corvane {

// The answer of one call: a JSON result or an error whose message the page
// receives. Handlers may call it later, from any thread, exactly once.
using CommandReply = std::function<void(Expected<nlohmann::json>)>;

template <typename Op>
using OperationHandler = std::function<void(const Op &, CommandReply)>;
template <typename Op>
using SyncOperationHandler = std::function<Expected<nlohmann::json>(const Op &)>;

class BridgeRouter {
public:
    // Registers the handler of operation Op (one of bridge_schema.h's structs);
    // a later registration replaces an earlier one.
    template <typename Op>
    void on(OperationHandler<Op> handler) {
        m_handlers[std::string(Op::name)] = [handler = std::move(handler)](const nlohmann::json &args,
                                                                           const CommandReply &reply) {
            auto parsed = parseArgs<Op>(args);
            if (!parsed) return reply(parsed.error());
            handler(*parsed, reply);
        };
    }
    // The same for an operation that answers at once.
    template <typename Op>
    void onSync(SyncOperationHandler<Op> handler) {
        on<Op>([handler = std::move(handler)](const Op &args, CommandReply reply) { reply(handler(args)); });
    }

    bool handles(std::string_view name) const { return m_handlers.find(name) != m_handlers.end(); }

    // argsJson is the call's argument object as JSON text (empty means {}).
    // Operations without a handler here answer like unknown names.
    void call(std::string_view windowLabel, std::string_view name, std::string_view argsJson,
              const CommandReply &reply) const;

private:
    using Entry = std::function<void(const nlohmann::json &, const CommandReply &)>;
    std::map<std::string, Entry, std::less<>> m_handlers;
};

}  // namespace corvane
