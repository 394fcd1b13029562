/*
 * Turns shortcut text into modifier bits and an X keysym, and turns raw X key events into one
 * press and one release per physical press. parseShortcut splits the text on '+', maps every part
 * but the last to a modifier bit, and maps the last part through keysymOf. KeyRepeatFilter keeps
 * the set of keycodes currently held; feed updates that set, and forget clears a key when its grab
 * goes away.
 */
#include "platform/global_shortcuts.h"

#include <algorithm>
#include <cctype>

namespace corvane::platform {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// Single letters map to their lower-case character code and digits to their own code; longer names
// are matched case-insensitively. Example: "F12" passes the F check with n = 12, giving 0xFFBE +
// 11 = 0xFFC9. "F0", "F05" and "F25" return nullopt, and "F100" is too long for the F branch and
// misses the table.
std::optional<std::uint32_t> keysymOf(std::string_view key) {
    if (key.size() == 1) {
        const auto c = static_cast<unsigned char>(key[0]);
        if (std::isalpha(c)) return std::uint32_t(std::tolower(c));  // XK_a .. XK_z
        if (std::isdigit(c)) return std::uint32_t(c);                // XK_0 .. XK_9
        return std::nullopt;
    }
    const std::string k = lower(key);
    if (k.size() >= 2 && k.size() <= 3 && k[0] == 'f' &&
        std::all_of(k.begin() + 1, k.end(), [](unsigned char c) { return std::isdigit(c); }) && k[1] != '0') {
        const int n = std::stoi(k.substr(1));
        if (n >= 1 && n <= 24) return std::uint32_t(0xFFBE + n - 1);  // XK_F1 ..
        return std::nullopt;
    }
    static const std::pair<std::string_view, std::uint32_t> kNamed[] = {
        {"space", 0x0020},  {"up", 0xFF52},    {"down", 0xFF54},   {"left", 0xFF51},      {"right", 0xFF53},
        {"escape", 0xFF1B}, {"enter", 0xFF0D}, {"tab", 0xFF09},    {"backspace", 0xFF08}, {"delete", 0xFFFF},
        {"home", 0xFF50},   {"end", 0xFF57},   {"pageup", 0xFF55}, {"pagedown", 0xFF56},
    };
    for (const auto &[name, sym] : kNamed) {
        if (k == name) return sym;
    }
    return std::nullopt;
}

}  // namespace

Expected<ShortcutKey> parseShortcut(std::string_view text) {
    if (text.empty() || text.size() > 64) return makeError(ErrorKind::Invalid, "the shortcut is empty or too long");
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // An empty part survives the split: "Ctrl+" yields {"Ctrl", ""}, and the empty key is then
    // rejected as unsupported, so '+' itself cannot be a key.
    while (true) {
        const std::size_t plus = text.find('+', start);
        parts.push_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    if (parts.size() > 4) return makeError(ErrorKind::Invalid, "a shortcut has at most three modifiers");
    ShortcutKey key;
    // Every part but the last is a modifier. Ctrl and Cmd set the same bit, so "Ctrl+Cmd+A" fails
    // as a repeated modifier. "Ctrl+Shift+F5" gives modifiers 0b101 and keysym 0xFFC2.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string m = lower(parts[i]);
        std::uint32_t bit = 0;
        if (m == "commandorcontrol" || m == "cmdorctrl" || m == "control" || m == "ctrl" || m == "command" ||
            m == "cmd")
            bit = kModControl;
        else if (m == "alt" || m == "option")
            bit = kModAlt;
        else if (m == "shift")
            bit = kModShift;
        else
            return makeError(ErrorKind::Invalid, "unknown modifier \"" + std::string(parts[i]) + "\"");
        if (key.modifiers & bit) return makeError(ErrorKind::Invalid, "a modifier appears twice");
        key.modifiers |= bit;
    }
    const auto sym = keysymOf(parts.back());
    if (!sym) return makeError(ErrorKind::Invalid, "unsupported key \"" + std::string(parts.back()) + "\"");
    key.keysym = *sym;
    return key;
}

KeyRepeatFilter::Result KeyRepeatFilter::feed(const RawKeyEvent &event, const std::optional<RawKeyEvent> &next) {
    if (event.press) {
        if (!m_held.insert(event.keycode).second) return Result::Ignored;  // a repeat's press
        return Result::Pressed;
    }
    // The held key is not erased here, so the dropped press that follows is not taken for a new
    // press.
    if (next && next->press && next->keycode == event.keycode && next->time == event.time && held(event.keycode))
        return Result::SkipNext;  // a repeat without detectable auto-repeat: release and press at once
    if (m_held.erase(event.keycode) == 0) return Result::Ignored;
    return Result::Released;
}

}  // namespace corvane::platform
