/*
 * Builds the text of an XDG autostart desktop entry: desktopExecArgument escapes the executable
 * path for the Exec key, and autostartEntry wraps it with fixed keys and the "--hidden" argument.
 */
#include "platform/autostart.h"

#include <algorithm>

namespace corvane::platform {

namespace {
// Characters that make an Exec argument need quoting.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
}  // namespace

Expected<std::string> desktopExecArgument(std::string_view argument) {
    if (argument.empty())
        return makeError(ErrorKind::Invalid, "an empty argument cannot be written to a desktop entry");
    if (std::any_of(argument.begin(), argument.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u < 0x20 || u == 0x7F;
        }))
        return makeError(ErrorKind::Invalid, "the argument holds a line break or control character");
    // Quotes only when a reserved character appears, so "/opt/app/corvane" is written bare.
    const bool quote = argument.find_first_of(kReserved) != std::string_view::npos;
    std::string quoted;
    if (quote) quoted += '"';
    for (char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
        // Doubled both inside and outside quotes: "50%" becomes "50%%".
        if (c == '%') quoted += '%';  // field codes start with %
        quoted += c;
    }
    if (quote) quoted += '"';
    // The Exec value is a string value too: its backslashes are escaped once more.
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

Expected<std::string> autostartEntry(std::string_view binaryPath, std::string_view productName) {
    // Checked before escaping, so a relative or empty path never reaches the Exec line.
    if (binaryPath.empty() || binaryPath.front() != '/')
        return makeError(ErrorKind::Invalid, "the executable path must be absolute");
    auto exec = desktopExecArgument(binaryPath);
    if (!exec) return exec.error();
    std::string name(productName);
    // A line break in the name would start a new key in the entry.
    if (name.find_first_of("\r\n") != std::string::npos) return makeError(ErrorKind::Invalid, "bad product name");
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           name +
           "\n"
           "Exec=" +
           *exec +
           " --hidden\n"
           "Icon=corvane\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace corvane::platform
