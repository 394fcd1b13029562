#pragma once
// Deep links of the "corvane" URL scheme and the single instance per user.
// The first instance owns a name on the session bus; a later launch hands its
// arguments to it and exits. The URLs that opened the application stay
// readable; every later one is reported as it arrives. Qt-free.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace corvane::platform {

inline constexpr std::string_view kDeepLinkScheme = "corvane";
// Longest URL accepted from the command line; anything longer is not a link
// this application issues.
inline constexpr std::size_t kDeepLinkMaxLength = 4096;

// The deep links among the arguments after the program name: arguments whose
// scheme is "corvane" (any case), without control characters and within the
// length limit, in their order. Everything else is left out.
std::vector<std::string> deepLinksFromArguments(std::span<const std::string> argv);

// What a later launch asks of the running instance.
struct SecondLaunch {
    std::vector<std::string> urls;
    bool showWindow = true;  // false for a launch with "--hidden"
};
SecondLaunch describeSecondLaunch(std::span<const std::string> argv);

// Functions run on the GUI thread.
class DeepLinkService : public PlatformService {
public:
    ServiceKind kind() const final { return ServiceKind::DeepLinks; }

    // False when another instance already runs: the arguments were handed to it
    // and this process should exit with status 0.
    virtual bool isPrimary() const = 0;
    // The URLs that opened the application, with those that arrived before the
    // page first asked for them.
    virtual std::vector<std::string> current() = 0;
    // Called for the URLs of every later launch once the page has read the
    // current ones, and for every later launch that should show the window.
    virtual void setHandlers(std::function<void(const std::vector<std::string> &)> onUrls,
                             std::function<void()> onShowWindow) = 0;
};

}  // namespace corvane::platform
