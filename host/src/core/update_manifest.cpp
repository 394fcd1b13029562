/*
 * Parses the update release manifest for one platform, formats its publication time, compares
 * versions and builds the JSON objects reported to the page. parseReleaseManifest checks the
 * fields in a fixed order and returns the first problem as an error. appUpdateInfo and
 * updateProgressPayload use ordered_json, so their keys come out in insertion order.
 */
#include "core/update_manifest.h"

#include <cctype>

namespace corvane {

namespace {

using json = nlohmann::json;

// A missing or null key yields an empty optional; only a present non-string value is an error.
Expected<std::optional<std::string>> optionalString(const json &doc, const char *key) {
    const auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) return std::optional<std::string>();
    if (!it->is_string()) return invalid(std::string("manifest field `") + key + "` must be a string");
    return std::optional<std::string>(it->get<std::string>());
}

bool digitsAt(std::string_view s, std::size_t at, std::size_t count) {
    // The range is checked first, so a short string fails instead of being read past its end.
    if (at + count > s.size()) return false;
    for (std::size_t i = at; i < at + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

}  // namespace

Expected<ReleaseManifest> parseReleaseManifest(std::string_view body, std::string_view platformKey) {
    // Parsing with exceptions off returns a discarded value on malformed input instead of
    // throwing.
    const json doc = json::parse(body.begin(), body.end(), nullptr, false);
    if (doc.is_discarded()) return invalid("manifest is not valid JSON");
    if (!doc.is_object()) return invalid("manifest is not a JSON object");

    ReleaseManifest manifest;
    const auto version = doc.find("version");
    if (version == doc.end() || !version->is_string()) return invalid("manifest has no `version` string");
    manifest.version = version->get<std::string>();
    // The version text is kept as given, beside its parsed form; a parse error's message gets
    // "manifest " in front.
    auto parsed = parseSemanticVersion(manifest.version);
    if (!parsed) return invalid("manifest " + parsed.error().message);
    manifest.parsedVersion = std::move(*parsed);

    auto notes = optionalString(doc, "notes");
    if (!notes) return notes.error();
    manifest.notes = std::move(*notes);
    auto pubDate = optionalString(doc, "pub_date");
    if (!pubDate) return pubDate.error();
    manifest.pubDate = std::move(*pubDate);

    const auto platforms = doc.find("platforms");
    if (platforms == doc.end() || !platforms->is_object()) return invalid("manifest has no `platforms` object");
    const auto entry = platforms->find(std::string(platformKey));
    // Only the given platform's entry is examined, so other entries may be malformed without
    // failing the parse.
    if (entry == platforms->end() || !entry->is_object())
        return invalid("manifest has no entry for the platform " + std::string(platformKey));
    const auto url = entry->find("url");
    // url and signature must be non-empty strings; what the url contains is not checked here.
    if (url == entry->end() || !url->is_string() || url->get_ref<const std::string &>().empty())
        return invalid("platform entry " + std::string(platformKey) + " has no `url`");
    const auto signature = entry->find("signature");
    if (signature == entry->end() || !signature->is_string() || signature->get_ref<const std::string &>().empty())
        return invalid("platform entry " + std::string(platformKey) + " has no `signature`");
    manifest.url = url->get<std::string>();
    manifest.signature = signature->get<std::string>();
    return manifest;
}

// Reformats an RFC 3339 style timestamp as "YYYY-MM-DD HH:MM:SS" followed by a space and the
// offset, dropping any fraction; a trailing "Z" becomes "+00:00". Any other shape gives an empty
// optional.
std::optional<std::string> formatPublicationTime(std::string_view s) {
    // YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)
    if (!digitsAt(s, 0, 4) || s.size() < 20 || s[4] != '-' || !digitsAt(s, 5, 2) || s[7] != '-' || !digitsAt(s, 8, 2) ||
        (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digitsAt(s, 11, 2) || s[13] != ':' || !digitsAt(s, 14, 2) ||
        s[16] != ':' || !digitsAt(s, 17, 2))
        return std::nullopt;
    // Index 19 is just past the seconds; a fraction is optional but needs at least one digit after
    // the dot.
    std::size_t at = 19;
    if (at < s.size() && s[at] == '.') {
        ++at;
        const std::size_t start = at;
        while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) ++at;
        if (at == start) return std::nullopt;
    }
    std::string offset;
    const std::string_view zone = s.substr(at);
    // Only Z, z or a six-character ±HH:MM may follow, and that offset is copied as written.
    if (zone == "Z" || zone == "z") {
        offset = "+00:00";
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digitsAt(zone, 1, 2) && zone[3] == ':' &&
               digitsAt(zone, 4, 2)) {
        offset = std::string(zone);
    } else {
        return std::nullopt;
    }
    // stoi cannot throw here, because every position read was verified as digits above.
    auto number = [&](std::size_t pos, std::size_t len) { return std::stoi(std::string(s.substr(pos, len))); };
    const int month = number(5, 2), day = number(8, 2), hour = number(11, 2), minute = number(14, 2),
              second = number(17, 2);
    // Second 60 is accepted for a leap second, and a day only has to be from 1 to 31.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    // The original digits are kept: the date, a space, the time without fraction, a space, the
    // offset.
    return std::string(s.substr(0, 10)) + " " + std::string(s.substr(11, 8)) + " " + offset;
}

bool isNewerRelease(const ReleaseManifest &manifest, const SemanticVersion &running) {
    // Only a strictly greater version counts as newer, so an equal version is not offered.
    return compareVersions(manifest.parsedVersion, running) > 0;
}

nlohmann::ordered_json appUpdateInfo(const ReleaseManifest &manifest, std::string_view currentVersion) {
    nlohmann::ordered_json info;
    info["version"] = manifest.version;
    info["currentVersion"] = std::string(currentVersion);
    info["notes"] = manifest.notes ? nlohmann::ordered_json(*manifest.notes) : nlohmann::ordered_json(nullptr);
    std::optional<std::string> pubDate;
    // A pubDate that cannot be formatted is reported as null instead of failing the whole info
    // object.
    if (manifest.pubDate) pubDate = formatPublicationTime(*manifest.pubDate);
    info["pubDate"] = pubDate ? nlohmann::ordered_json(*pubDate) : nlohmann::ordered_json(nullptr);
    return info;
}

nlohmann::ordered_json updateProgressPayload(UpdateProgressKind kind, std::string_view version,
                                             std::optional<std::int64_t> contentLength,
                                             std::optional<std::int64_t> chunkLength,
                                             std::optional<std::int64_t> downloadedBytes) {
    auto value = [](std::optional<std::int64_t> v) {
        return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
    };
    // Any kind other than Started, Progress and Finished maps to "error".
    const char *name = kind == UpdateProgressKind::Started    ? "started"
                       : kind == UpdateProgressKind::Progress ? "progress"
                       : kind == UpdateProgressKind::Finished ? "finished"
                                                              : "error";
    nlohmann::ordered_json payload;
    payload["kind"] = name;
    payload["version"] = std::string(version);
    // Absent lengths become null, so all five keys are always present.
    payload["contentLength"] = value(contentLength);
    payload["chunkLength"] = value(chunkLength);
    payload["downloadedBytes"] = value(downloadedBytes);
    return payload;
}

}  // namespace corvane
