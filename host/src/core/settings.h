#pragma once
// The build settings as the host sees them. Values come from config/settings.json
// through the generated header build_settings.h.
#include <string_view>

namespace corvane {

enum class PolicyKind { Production, Development };

struct AppIdentity {
    std::string_view productName;
    std::string_view identifier;
    std::string_view version;
    std::string_view urlScheme;  // deep-link scheme
};

struct ProfileSettings {
    std::string_view name;
    std::string_view apiOrigin;
    std::string_view webOrigin;
    std::string_view gifApiOrigin;
    std::string_view gifMediaOrigin;
    std::string_view updateEndpoint;
    std::string_view updatePublicKey;
    PolicyKind policy;
};

// The origin the client bundle is served from: the asset scheme with a fixed host.
inline constexpr std::string_view kAssetScheme = "app";
inline constexpr std::string_view kAssetHost = "corvane";
inline constexpr std::string_view kAppOrigin = "app://corvane";

}  // namespace corvane
