/*
 * Parses strict semantic version text into SemanticVersion and orders two versions by precedence.
 * parseSemanticVersion works from the right: build metadata after the first '+' is checked and
 * dropped, the pre-release after the first remaining '-' becomes identifiers, and what is left
 * must be three numbers. compareVersions compares those numbers, ranks a release above its
 * pre-releases, then compares identifiers pairwise through compareIdentifier.
 */
#include "core/version.h"

#include <algorithm>
#include <charconv>

namespace corvane {

namespace {

bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifierChars(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// Leading zeros are refused before conversion, and from_chars reports a value above the uint64
// range as an error, so "18446744073709551616" fails.
bool parseNumber(std::string_view s, std::uint64_t &out) {
    if (!allDigits(s) || (s.size() > 1 && s[0] == '0')) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Keeps empty pieces and always returns at least one: "1..2" gives {"1", "", "2"} and "" gives
// {""}, which the non-empty checks then reject.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// Numeric identifiers compare by length, then digit by digit, which relies on parsing refusing
// leading zeros: "9" < "10" because it is shorter.
int compareIdentifier(const std::string &a, const std::string &b) {
    const bool an = allDigits(a), bn = allDigits(b);
    if (an && bn) {
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;  // no leading zeros
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }
    if (an != bn) return an ? -1 : 1;  // numeric identifiers sort first
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace

Expected<SemanticVersion> parseSemanticVersion(std::string_view text) {
    auto invalid = [&] {
        return makeError(ErrorKind::Invalid, "\"" + std::string(text) + "\" is not a semantic version");
    };
    std::string_view rest = text;
    if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
        for (auto id : split(rest.substr(plus + 1), '.'))
            if (!identifierChars(id)) return invalid();
        rest = rest.substr(0, plus);
    }
    SemanticVersion version;
    // The core numbers hold no '-', so the first dash starts the pre-release, whose identifiers
    // may hold more dashes: "1.2.3-rc-1.4" gives {"rc-1", "4"}.
    if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
        for (auto id : split(rest.substr(dash + 1), '.')) {
            if (!identifierChars(id) || (allDigits(id) && id.size() > 1 && id[0] == '0')) return invalid();
            version.preRelease.emplace_back(id);
        }
        rest = rest.substr(0, dash);
    }
    const auto core = split(rest, '.');
    if (core.size() != 3 || !parseNumber(core[0], version.major) || !parseNumber(core[1], version.minor) ||
        !parseNumber(core[2], version.patch))
        return invalid();
    return version;
}

int compareVersions(const SemanticVersion &a, const SemanticVersion &b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    // A release ranks above its pre-releases: 1.0.0-rc.1 < 1.0.0.
    if (a.preRelease.empty() != b.preRelease.empty()) return a.preRelease.empty() ? 1 : -1;
    const std::size_t n = std::min(a.preRelease.size(), b.preRelease.size());
    for (std::size_t i = 0; i < n; ++i)
        if (int c = compareIdentifier(a.preRelease[i], b.preRelease[i]); c != 0) return c;
    // With an equal prefix the longer list ranks higher: "alpha" < "alpha.1".
    if (a.preRelease.size() != b.preRelease.size()) return a.preRelease.size() < b.preRelease.size() ? -1 : 1;
    return 0;
}

}  // namespace corvane
