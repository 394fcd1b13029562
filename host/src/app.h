#pragma once
#include <span>
#include <string_view>

#include "core/settings.h"

namespace corvane {

// The build settings the host runs with (from the generated build_settings.h,
// which only the executable's entry includes).
struct HostBuildSettings {
    AppIdentity identity;
    std::span<const ProfileSettings> profiles;
    std::string_view activeProfile;
};

// The host's entry: registers the platform services, builds the static context
// (exit status 101 when that fails), creates the main window and the tray, and
// runs the event loop until "quit" (exit status 0).
int run(int argc, char **argv, const HostBuildSettings &settings);

}  // namespace corvane
