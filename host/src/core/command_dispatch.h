#pragma once
// Dispatch of parsed host commands to their handlers by a visitor. A command
// whose handler is not registered yet is answered exactly like an unknown name,
// so the page cannot tell "not there" from "not there yet". Replies are values
// (a JSON result or a message string) handed to a callback, which lets handlers
// answer later from asynchronous work. Display-free.
#include <functional>
#include <string_view>
#include <tuple>

#include <nlohmann/json.hpp>

#include "core/commands.h"
#include "core/expected.h"
#include "core/permissions.h"

namespace corvane {

using CommandReply = std::function<void(Expected<nlohmann::json>)>;

template <typename Cmd>
using CommandHandler = std::function<void(const Cmd &, CommandReply)>;

class HostCommandHandlers {
public:
    template <typename Cmd>
    void on(CommandHandler<Cmd> handler) {
        std::get<CommandHandler<Cmd>>(m_handlers) = std::move(handler);
    }

    bool handles(std::string_view name) const {
        bool found = false;
        std::apply(
            [&](const auto &...h) {
                ((found = found || (h && handlerName(h) == name)), ...);
            },
            m_handlers);
        return found;
    }

    void dispatch(const HostCommand &command, const CommandReply &reply) const {
        std::visit(
            [&](const auto &cmd) {
                using Cmd = std::decay_t<decltype(cmd)>;
                const auto &handler = std::get<CommandHandler<Cmd>>(m_handlers);
                if (!handler) {
                    reply(makeError(ErrorKind::NotFound, unknownOperationMessage(Cmd::name)));
                    return;
                }
                handler(cmd, reply);
            },
            command);
    }

private:
    template <typename Cmd>
    static std::string_view handlerName(const CommandHandler<Cmd> &) { return Cmd::name; }

    std::tuple<CommandHandler<SyncTrayMenuState>, CommandHandler<UploadPresignedPost>,
               CommandHandler<DownloadAttachmentToPath>, CommandHandler<OpenExternalUrl>,
               CommandHandler<CheckForAppUpdate>, CommandHandler<InstallAppUpdate>>
        m_handlers;
};

}  // namespace corvane
