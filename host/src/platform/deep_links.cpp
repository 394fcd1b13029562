/*
 * Filters command-line arguments down to deep links and turns a later launch's arguments into the
 * request handed to the running instance.
 */
#include "platform/deep_links.h"

#include <algorithm>
#include <cctype>

#include "core/args.h"

namespace corvane::platform {

namespace {

bool isDeepLink(std::string_view arg) {
    if (arg.size() > kDeepLinkMaxLength) return false;
    const std::size_t colon = arg.find(':');
    // The first colon must sit exactly at the scheme's length, so "corvanex:y" and text without a
    // colon fail; the letters then compare case-insensitively, accepting "CORVANE:open".
    if (colon != kDeepLinkScheme.size()) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        if (std::tolower(static_cast<unsigned char>(arg[i])) != kDeepLinkScheme[i]) return false;
    }
    return std::none_of(arg.begin(), arg.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

}  // namespace

std::vector<std::string> deepLinksFromArguments(std::span<const std::string> argv) {
    std::vector<std::string> urls;
    // Starts at 1 to skip the program name.
    for (std::size_t i = 1; i < argv.size(); ++i) {
        if (isDeepLink(argv[i])) urls.push_back(argv[i]);
    }
    return urls;
}

SecondLaunch describeSecondLaunch(std::span<const std::string> argv) {
    return SecondLaunch{deepLinksFromArguments(argv), !hasHiddenArgument(argv)};
}

}  // namespace corvane::platform
