#pragma once
// The updater's platform piece: where the running application lives, how a
// verified release archive replaces it, and how it restarts. Linux replaces a
// self-contained app folder (core/app_folder.h); another platform replaces its
// own bundle behind the same interface. Qt-free.
#include <cstdint>
#include <span>
#include <string_view>

#include "core/expected.h"
#include "platform/services.h"

namespace corvane::platform {

class AppInstaller : public PlatformService {
public:
    ServiceKind kind() const override { return ServiceKind::Updater; }

    // The manifest's key for this platform's entry.
    virtual std::string_view platformKey() const = 0;

    // Whether the running copy can be replaced at all; the reason when not.
    virtual Expected<void> checkReplaceable() = 0;

    // Replaces the running application with the release in `archive` (already
    // verified). Blocking; safe on a worker thread. On failure the running
    // version stays installed as it was.
    virtual Expected<void> install(std::span<const std::uint8_t> archive, std::string_view version) = 0;

    // Ends the event loop and starts the installed executable again with the
    // same arguments once the host has shut down. GUI thread.
    virtual void restart() = 0;
};

// After the event loop has ended: replaces the process with the restarted
// application when a restart was asked for. Returns only when there was none
// (or it could not start, with the reason on standard error).
void execPendingRestart();

}  // namespace corvane::platform
