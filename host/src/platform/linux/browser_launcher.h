#pragma once
// The default browser on Linux: xdg-open, started detached with the address as
// its one argument. With CORVANE_TEST_SEAMS=1 in the environment,
// CORVANE_TEST_BROWSER names a program started instead (test runs only).
#include "platform/browser_launcher.h"

namespace corvane::platform {

class XdgBrowserLauncher final : public BrowserLauncher {
public:
    XdgBrowserLauncher();
    Expected<void> open_url_in_default_browser(const std::string &url) override;

private:
    std::string m_program;
};

}  // namespace corvane::platform
