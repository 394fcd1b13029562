#pragma once
// check_for_app_update and install_app_update. The manifest and the archive
// are fetched with Qt Network on the GUI thread's event loop; the archive is
// held in memory, so verification, unpacking and replacement all work on the
// exact bytes that were downloaded; those three run on the global thread pool.
// One installation runs at a time.
#include <functional>
#include <string>

#include "core/bridge_router.h"
#include "platform/app_installer.h"

class QObject;

namespace corvane {

struct UpdaterSettings {
    std::string endpoint;
    std::string publicKey;  // Base64 of a minisign public-key file
    std::string currentVersion;
};

// Sends one host event (name, JSON payload text); called on the GUI thread.
using HostEventEmitter = std::function<void(const std::string &name, const std::string &payload)>;

// `context` owns the asynchronous work and must live on the GUI thread;
// `installer` may be null (no updater on this platform), which the commands
// report as an unusable configuration.
void registerUpdateCommands(BridgeRouter &router, QObject *context, UpdaterSettings settings,
                            platform::AppInstaller *installer, HostEventEmitter sendEvent);

}  // namespace corvane
