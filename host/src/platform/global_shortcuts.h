#pragma once
// System-wide shortcuts for push-to-talk: register, unregister, is registered,
// with one "Pressed" and one "Released" event per physical press (key
// auto-repeat suppressed). On Linux a key grab on the X11 root window. Qt-free.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"
#include "platform/services.h"

namespace corvane::platform {

// Modifier bits as the X protocol numbers them.
inline constexpr std::uint32_t kModShift = 1u << 0;
inline constexpr std::uint32_t kModControl = 1u << 2;
inline constexpr std::uint32_t kModAlt = 1u << 3;  // Mod1

// A parsed shortcut: modifier bits and the X keysym of its key.
struct ShortcutKey {
    std::uint32_t modifiers = 0;
    std::uint32_t keysym = 0;
    bool operator==(const ShortcutKey &) const = default;
};

// Parses "CommandOrControl+Alt+Shift+V" and the like: zero to three modifiers
// (CommandOrControl, also written Control, Ctrl, CmdOrCtrl or Command; Alt;
// Shift; any case, each at most once) and exactly one key (A-Z, 0-9, F1-F24,
// Space, Up, Down, Left, Right, Escape, Enter, Tab, Backspace, Delete, Home,
// End, PageUp, PageDown).
Expected<ShortcutKey> parseShortcut(std::string_view text);

// One key event of a grabbed key as the X server delivered it.
struct RawKeyEvent {
    bool press = false;
    std::uint32_t keycode = 0;
    std::uint32_t time = 0;
};

// Turns raw key events into one press and one release per physical press.
// A held key repeats either as presses alone (detectable auto-repeat) or as a
// release followed at once by a press with the same time stamp; both forms are
// dropped. `nextEvent` is the event queued right after `event`, if any.
class KeyRepeatFilter {
public:
    enum class Result { Pressed, Released, Ignored, SkipNext };
    // SkipNext: a repeat's release; the queued press that follows it must be dropped too.
    Result feed(const RawKeyEvent &event, const std::optional<RawKeyEvent> &nextEvent);
    void forget(std::uint32_t keycode) { m_held.erase(keycode); }
    bool held(std::uint32_t keycode) const { return m_held.count(keycode) != 0; }

private:
    std::set<std::uint32_t> m_held;
};

enum class ShortcutState { Pressed, Released };

// Functions run on the GUI thread.
class GlobalShortcutService : public PlatformService {
public:
    ServiceKind kind() const final { return ServiceKind::GlobalShortcuts; }

    // Fails when the shortcut cannot be parsed or another program holds it.
    virtual Expected<void> registerShortcut(const std::string &shortcut) = 0;
    virtual void unregisterShortcut(const std::string &shortcut) = 0;
    virtual bool isRegistered(const std::string &shortcut) const = 0;
    virtual void setHandler(std::function<void(const std::string &shortcut, ShortcutState state)> handler) = 0;
};

}  // namespace corvane::platform
