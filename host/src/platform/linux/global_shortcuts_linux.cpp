// System-wide shortcuts on X11: a passive key grab on the root window over a
// connection of our own, read through a socket notifier. Detectable auto-repeat
// is asked for; where the server does not offer it, a repeat's release and press
// pair (same time stamp) is recognised by peeking at the queued event.
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <map>
#include <memory>

#include "platform/global_shortcuts.h"

namespace corvane::platform {

namespace {

// Lock keys change the modifier state; each grab is repeated with every
// combination of Caps Lock and Num Lock so they do not matter.
constexpr unsigned kLockCombos[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
// Modifier bits compared on a press. Lock and Mod2 are left out, so the lock keys never block a
// match. Mod4 is kept, and parsed shortcuts never set it, so a press made while Mod4 is held
// matches no grab.
constexpr unsigned kRelevantModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// Written by recordError while it is the Xlib error handler; registerShortcut resets it before its
// grabs and reads it after.
int g_lastError = 0;
int recordError(Display *, XErrorEvent *event) {
    g_lastError = event->error_code;
    return 0;
}

// Holds its own X connection, opened at the first registration, and a map from shortcut text to
// grab; several texts for the same keys share one server grab. drain reads the connection, matches
// each event to a name and passes it through m_filter before calling the handler.
class X11GlobalShortcuts : public QObject, public GlobalShortcutService {
public:
    X11GlobalShortcuts() = default;
    ~X11GlobalShortcuts() override {
        if (!m_display) return;
        for (const auto &[name, grab] : m_grabs) ungrab(grab);
        // The notifier watches the connection's socket, so it is destroyed before the display is
        // closed.
        m_notifier.reset();
        XCloseDisplay(m_display);
    }

    Expected<void> registerShortcut(const std::string &shortcut) override {
        if (m_grabs.count(shortcut)) return {};
        auto key = parseShortcut(shortcut);
        if (!key) return key.error();
        if (auto opened = open(); !opened) return opened;
        const KeyCode keycode = XKeysymToKeycode(m_display, key->keysym);
        if (keycode == 0) return makeError(ErrorKind::Failed, "the keyboard has no key for \"" + shortcut + "\"");
        const Grab grab{keycode, key->modifiers};
        // Another text for the same keys, such as "Ctrl+A" after "Control+a", reuses that grab
        // without asking the server again.
        for (const auto &[name, other] : m_grabs) {
            if (other.keycode == grab.keycode && other.modifiers == grab.modifiers) {
                m_grabs[shortcut] = grab;  // same keys written differently
                return {};
            }
        }

        // Synced first so that errors from earlier requests reach the previous handler and not
        // this grab's check.
        XSync(m_display, False);
        g_lastError = 0;
        auto *previous = XSetErrorHandler(recordError);
        for (unsigned lock : kLockCombos) {
            XGrabKey(m_display, keycode, grab.modifiers | lock, DefaultRootWindow(m_display), False, GrabModeAsync,
                     GrabModeAsync);
        }
        // XGrabKey reports failure only asynchronously; this second sync makes the server answer
        // every grab while recordError is installed.
        XSync(m_display, False);
        const int error = g_lastError;
        XSetErrorHandler(previous);
        if (error != 0) {
            // Some of the four lock variants may have succeeded, so all of them are released
            // before the error is returned.
            ungrab(grab);
            XSync(m_display, False);
            if (error == BadAccess)
                return makeError(ErrorKind::Failed, "\"" + shortcut + "\" is already taken by another program");
            return makeError(ErrorKind::Failed, "the X server refused the key grab for \"" + shortcut + "\"");
        }
        m_grabs[shortcut] = grab;
        // XSync may have read events into Xlib's queue, which does not wake the socket notifier,
        // so a drain is queued to handle them.
        QTimer::singleShot(0, this, [this] { drain(); });
        return {};
    }

    void unregisterShortcut(const std::string &shortcut) override {
        const auto it = m_grabs.find(shortcut);
        if (it == m_grabs.end()) return;
        const Grab grab = it->second;
        m_grabs.erase(it);
        const bool shared = std::any_of(m_grabs.begin(), m_grabs.end(), [&](const auto &e) {
            return e.second.keycode == grab.keycode && e.second.modifiers == grab.modifiers;
        });
        // The server grab stays while another name uses the same keys. Otherwise it is released,
        // and the filter forgets the key so that a later press is not taken for a repeat.
        if (!shared) {
            ungrab(grab);
            m_filter.forget(grab.keycode);
            XFlush(m_display);
        }
    }

    bool isRegistered(const std::string &shortcut) const override { return m_grabs.count(shortcut) != 0; }

    void setHandler(std::function<void(const std::string &, ShortcutState)> handler) override {
        m_handler = std::move(handler);
    }

private:
    struct Grab {
        KeyCode keycode;
        unsigned modifiers;
    };

    Expected<void> open() {
        if (m_display) return {};
        m_display = XOpenDisplay(nullptr);
        if (!m_display) return makeError(ErrorKind::Failed, "no X display for global shortcuts");
        Bool supported = False;
        // KeyRepeatFilter handles both repeat forms, so the server's answer in supported is not
        // needed.
        XkbSetDetectableAutoRepeat(m_display, True, &supported);
        m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { drain(); });
        return {};
    }

    void ungrab(const Grab &grab) {
        for (unsigned lock : kLockCombos) {
            XUngrabKey(m_display, grab.keycode, grab.modifiers | lock, DefaultRootWindow(m_display));
        }
    }

    void drain() {
        if (!m_display) return;
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type != KeyPress && event.type != KeyRelease) continue;
            const RawKeyEvent raw{event.type == KeyPress, event.xkey.keycode, std::uint32_t(event.xkey.time)};
            std::optional<RawKeyEvent> next;
            // Only a release can begin an auto-repeat pair, so only then is the next queued event
            // peeked at, without removing it.
            if (!raw.press && XEventsQueued(m_display, QueuedAfterReading) > 0) {
                XEvent peeked;
                XPeekEvent(m_display, &peeked);
                if (peeked.type == KeyPress || peeked.type == KeyRelease)
                    next = RawKeyEvent{peeked.type == KeyPress, peeked.xkey.keycode, std::uint32_t(peeked.xkey.time)};
            }
            // A press names its shortcut by key and modifiers; a release may come
            // after a modifier was let go, so it goes by the key alone.
            std::string name;
            for (const auto &[shortcut, grab] : m_grabs) {
                if (grab.keycode != raw.keycode) continue;
                // Example: a Ctrl+Shift+V grab has modifiers 5. A press with Caps Lock on has
                // state Shift|Lock|Control, which the mask reduces to 5, so it matches.
                if (raw.press && (event.xkey.state & kRelevantModifiers) != grab.modifiers) continue;
                // A release uses the name recorded at its press; without one, it takes the first
                // grab with that keycode in name order.
                if (!raw.press && m_pressedName.count(raw.keycode)) {
                    name = m_pressedName[raw.keycode];
                    break;
                }
                name = shortcut;
                break;
            }
            // Presses of grabbed keys with other modifiers are dropped before the filter; releases
            // always go through it, so held keys are cleared.
            if (raw.press && name.empty()) continue;
            const auto result = m_filter.feed(raw, next);
            if (result == KeyRepeatFilter::Result::SkipNext) {
                XNextEvent(m_display, &event);
                continue;
            }
            if (result == KeyRepeatFilter::Result::Ignored || name.empty()) continue;
            if (result == KeyRepeatFilter::Result::Pressed)
                m_pressedName[raw.keycode] = name;
            else
                m_pressedName.erase(raw.keycode);
            if (m_handler) {
                m_handler(name, result == KeyRepeatFilter::Result::Pressed ? ShortcutState::Pressed
                                                                           : ShortcutState::Released);
            }
        }
    }

    Display *m_display = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::map<std::string, Grab> m_grabs;
    std::map<std::uint32_t, std::string> m_pressedName;
    KeyRepeatFilter m_filter;
    std::function<void(const std::string &, ShortcutState)> m_handler;
};

}  // namespace

std::unique_ptr<GlobalShortcutService> createLinuxGlobalShortcuts() { return std::make_unique<X11GlobalShortcuts>(); }

}  // namespace corvane::platform
