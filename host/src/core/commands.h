#pragma once
// The six host commands as a closed, typed set: one struct per command with its
// name and its arguments, parsed once from the call's JSON object. Parsing never
// throws; bad arguments come back as an error value. Display-free.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/expected.h"

namespace corvane {

struct SyncTrayMenuState {
    static constexpr std::string_view name = "sync_tray_menu_state";
    bool isAuthenticated = false;
    std::string presencePreference;
};

struct UploadPresignedPost {
    static constexpr std::string_view name = "upload_presigned_post";
    std::string url;
    std::map<std::string, std::string> fields;
    std::string fileName;
    std::vector<std::uint8_t> fileBytes;
};

struct DownloadAttachmentToPath {
    static constexpr std::string_view name = "download_attachment_to_path";
    std::string url;
    std::string fileName;
};

struct OpenExternalUrl {
    static constexpr std::string_view name = "open_external_url";
    std::string url;
};

struct CheckForAppUpdate {
    static constexpr std::string_view name = "check_for_app_update";
};

struct InstallAppUpdate {
    static constexpr std::string_view name = "install_app_update";
};

using HostCommand = std::variant<SyncTrayMenuState, UploadPresignedPost, DownloadAttachmentToPath, OpenExternalUrl,
                                 CheckForAppUpdate, InstallAppUpdate>;

// True for the six command names.
bool isHostCommandName(std::string_view name);

// Parses the arguments of a command. Unknown names fail with kind NotFound;
// missing or mistyped arguments (or a non-object) fail with kind Invalid and a
// message naming the argument.
Expected<HostCommand> parseHostCommand(std::string_view name, const nlohmann::json &args);

std::string_view commandName(const HostCommand &command);

}  // namespace corvane
