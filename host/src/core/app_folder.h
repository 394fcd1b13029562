#pragma once
// The Linux release layout: a self-contained app folder holding the executable
// `corvane` and the marker `corvane-app.json` ({"identifier", "version"}). An
// installed copy is such a folder; a release archive holds one such folder at
// its top. Replacing an installed folder unpacks the archive into a sibling
// staging folder, checks what it holds, and exchanges the two folders in one
// step; any failure leaves the installed folder as it was. Display-free.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "core/expected.h"

namespace corvane {

inline constexpr std::string_view kAppExecutableName = "corvane";
inline constexpr std::string_view kAppMarkerName = "corvane-app.json";

struct AppFolderInfo {
    std::string identifier;
    std::string version;
};

// Reads the marker of an app folder and checks that its executable is there.
Expected<AppFolderInfo> readAppFolder(const std::filesystem::path &folder);

// The installed app folder the running executable belongs to. Fails, with a
// reason, for a build that is not inside an app folder of this application
// (a copy run from the source tree cannot be replaced).
Expected<std::filesystem::path> installedAppFolder(const std::filesystem::path &executable,
                                                   std::string_view identifier);

// Replaces `appFolder` with the app folder of a (verified) release archive,
// which must be of the same application and of `version`.
Expected<void> replaceAppFolder(const std::filesystem::path &appFolder, std::span<const std::uint8_t> archive,
                                std::string_view identifier, std::string_view version);

}  // namespace corvane
