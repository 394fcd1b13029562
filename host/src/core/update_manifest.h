#pragma once
// The release manifest served at the update endpoint, what the two update
// commands answer from it, and the progress event payload. Display-free.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/expected.h"
#include "core/version.h"

namespace corvane {

// The manifest's platform key for this build.
inline constexpr std::string_view kUpdatePlatformKey = "linux-x86_64";

struct ReleaseManifest {
    std::string version;
    SemanticVersion parsedVersion;
    std::optional<std::string> notes;
    std::optional<std::string> pubDate;  // as served (RFC 3339)
    std::string url;                     // the platform entry's archive address
    std::string signature;               // Base64 of the minisign signature file
};

// Parses the manifest and picks the entry of `platformKey`. Fails, with a reason
// for the log, on malformed JSON, a bad version, a missing platform entry or an
// entry without `url` or `signature`.
Expected<ReleaseManifest> parseReleaseManifest(std::string_view body, std::string_view platformKey);

// "2026-12-01T09:30:00Z" -> "2026-12-01 09:30:00 +00:00"; nullopt when the text is
// not an RFC 3339 time.
std::optional<std::string> formatPublicationTime(std::string_view rfc3339);

// True when the manifest announces a version above the running one.
bool isNewerRelease(const ReleaseManifest &manifest, const SemanticVersion &running);

// The `AppUpdateInfo` answer of check_for_app_update.
nlohmann::ordered_json appUpdateInfo(const ReleaseManifest &manifest, std::string_view currentVersion);

enum class UpdateProgressKind { Started, Progress, Finished, Error };

// The "corvane://updater-progress" payload, keys in their fixed order.
nlohmann::ordered_json updateProgressPayload(UpdateProgressKind kind, std::string_view version,
                                             std::optional<std::int64_t> contentLength = std::nullopt,
                                             std::optional<std::int64_t> chunkLength = std::nullopt,
                                             std::optional<std::int64_t> downloadedBytes = std::nullopt);

}  // namespace corvane
