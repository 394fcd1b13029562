#pragma once
// Semantic versions (MAJOR.MINOR.PATCH, an optional pre-release after "-" and
// optional build metadata after "+") and their precedence: pre-releases sort
// below their release, build metadata is ignored. Display-free.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"

namespace corvane {

struct SemanticVersion {  // NOLINT(clang-analyzer-core.uninitialized.Assign): as for Error in expected.h
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> preRelease;  // dot-separated identifiers, empty for a release
};

// Strict parse: no leading "v", no leading zeros in numbers, no empty identifiers.
Expected<SemanticVersion> parseSemanticVersion(std::string_view text);

// Negative, zero or positive as `a` has lower, equal or higher precedence than `b`.
int compareVersions(const SemanticVersion &a, const SemanticVersion &b);

}  // namespace corvane
