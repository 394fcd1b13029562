#pragma once
// Start at login: a per-user login item that starts the application with the
// single argument "--hidden". On Linux an XDG autostart entry. Qt-free.
#include <string>
#include <string_view>

#include "core/expected.h"
#include "platform/services.h"

namespace corvane::platform {

inline constexpr std::string_view kAutostartFileName = "corvane.desktop";

// Quotes one argument for the Exec key of a desktop entry: reserved characters
// put it in double quotes (with " ` $ \ escaped), "%" is doubled, and the
// string-value escape of backslashes is applied. Fails for arguments that a
// desktop entry cannot carry (line breaks, control characters, empty).
Expected<std::string> desktopExecArgument(std::string_view argument);

// The whole autostart entry for the executable at `binaryPath` (absolute).
Expected<std::string> autostartEntry(std::string_view binaryPath, std::string_view productName);

// Functions run on the GUI thread.
class AutostartService : public PlatformService {
public:
    ServiceKind kind() const final { return ServiceKind::StartAtLogin; }

    virtual Expected<void> enable() = 0;
    virtual Expected<void> disable() = 0;
    virtual bool isEnabled() const = 0;
};

}  // namespace corvane::platform
