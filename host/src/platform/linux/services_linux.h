#pragma once
// The Linux implementations of the platform services, and the glue that puts
// their operations on the bridge. Needs a QApplication; GUI thread only.
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "platform/credential_store.h"
#include "platform/services.h"

namespace corvane {
class HostBridge;
class MainWindow;
}  // namespace corvane

namespace corvane::platform {

struct LinuxServiceSettings {
    std::string identifier;  // also the single-instance name on the session bus
    std::string productName;
};

// Adds deep links (single instance), notifications, global shortcuts, start at
// login and the updater's installer to `services`, in their order.
// Answers false when another instance runs: this launch was handed to it and
// the process should exit with status 0.
Expected<bool> registerLinuxPlatformServices(PlatformServices &services, std::span<const std::string> argv,
                                             const LinuxServiceSettings &settings);

std::unique_ptr<CredentialStore> createLinuxCredentialStore(const std::string &serviceName);

// Puts the services' operations on the bridge: notification.*, deepLink.getCurrent,
// autostart.*, globalShortcut.*, credentials.*; their events go to the page, and
// notification clicks and later launches show the window.
void registerPlatformOperations(HostBridge &bridge, MainWindow &window, PlatformServices &services,
                                CredentialStore &credentials);

}  // namespace corvane::platform
