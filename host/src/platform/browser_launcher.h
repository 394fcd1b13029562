#pragma once
// Hands an address to the user's default browser. Qt-free interface;
// linux/browser_launcher.cpp implements it.
#include <string>

#include "core/expected.h"

namespace corvane::platform {

// The rejection when the opener cannot be started.
inline constexpr const char *kBrowserStartFailed = "Varsayılan tarayıcı başlatılamadı.";

class BrowserLauncher {
public:
    virtual ~BrowserLauncher() = default;
    // Starts the system's opener with `url` as its single argument (never
    // through a shell) and does not wait for it. Blocking: call it off the GUI
    // thread. Safe to call from any thread.
    virtual Expected<void> open_url_in_default_browser(const std::string &url) = 0;
};

}  // namespace corvane::platform
