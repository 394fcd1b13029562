// Display-free parts of the platform services: notification text limits and
// markup escaping, deep-link arguments, the autostart entry, shortcut parsing
// and key auto-repeat filtering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/autostart.h"
#include "platform/credential_store.h"
#include "platform/deep_links.h"
#include "platform/global_shortcuts.h"
#include "platform/notifications.h"

using namespace corvane;
using namespace corvane::platform;

namespace {

// Concatenates n copies of piece, used to build long runs of multi-byte sequences.
std::string repeat(const std::string &piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// Counts code points of valid UTF-8.
std::size_t codePointCount(const std::string &s) {
    std::size_t n = 0;
    // Counts every byte that is not a continuation byte (10xxxxxx), which gives one per lead byte.
    // For example, the four bytes of kFace count as 1.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

bool validUtf8(const std::string &s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte sets the sequence length: below 0x80 one byte, 110xxxxx two, 1110xxxx
        // three, 11110xxx four. Anything else, such as a stray continuation byte, is invalid.
        std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        // A sequence that runs past the end of the string is invalid as well.
        if (len == 0 || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

const std::string kEllipsis = "\xE2\x80\xA6";
const std::string kFace = "\xF0\x9F\x98\x80";                                // U+1F600, four bytes
// kFamily is three code points in eleven bytes, so a cut can land between its parts.
const std::string kFamily = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";  // man ZWJ woman

}  // namespace

TEST(NotificationText, CutsOnWholeCodePoints) {
    struct Case {
        std::string name, input, expected;
        std::size_t limit;
    };
    // The limit counts code points with the ellipsis included, so abcdef at 5 keeps abcd plus the
    // ellipsis. abc   defgh at 6 would keep abc and two spaces, and those spaces are trimmed
    // before the ellipsis. The truncated four-byte sequence becomes two U+FFFD, one per byte.
    const std::vector<Case> cases = {
        {"within the limit is unchanged", "hello", "hello", 5},
        {"one over keeps limit-1 and an ellipsis", "abcdef", "abcd" + kEllipsis, 5},
        {"trailing spaces before the cut go", "abc   defgh", "abc" + kEllipsis, 6},
        {"emoji at the cut stay whole", repeat(kFace, 10), repeat(kFace, 4) + kEllipsis, 5},
        {"emoji within the limit count once", repeat(kFace, 5), repeat(kFace, 5), 5},
        {"two-byte letters", repeat("\xC3\xBC", 8), repeat("\xC3\xBC", 3) + kEllipsis, 4},
        {"invalid bytes become U+FFFD",
         std::string("a\xFF"
                     "b"),
         "a\xEF\xBF\xBD"
         "b",
         5},
        {"a truncated sequence at the end", std::string("ab\xF0\x9F"), "ab\xEF\xBF\xBD\xEF\xBF\xBD", 5},
        {"an empty text", "", "", 5},
    };
    for (const auto &c : cases) {
        const std::string out = limitNotificationText(c.input, c.limit);
        EXPECT_EQ(out, c.expected) << c.name;
        // Whatever the case, every output must also be valid UTF-8 and within the limit.
        EXPECT_TRUE(validUtf8(out)) << c.name;
        EXPECT_LE(codePointCount(out), c.limit) << c.name;
    }
}

TEST(NotificationText, BodyLimitNeverSplitsAnEmoji) {
    // 500 characters where the cut falls inside every kind of sequence.
    for (std::size_t prefix = 0; prefix < 4; ++prefix) {
        const std::string body = std::string(prefix, 'x') + repeat(kFace + "a" + kFamily, 100);
        const std::string out = limitNotificationText(body, kNotificationBodyLimit);
        EXPECT_TRUE(validUtf8(out)) << prefix;
        // In all four runs the output has exactly the limit in code points and ends with the
        // ellipsis, so the body is always cut.
        EXPECT_EQ(codePointCount(out), kNotificationBodyLimit) << prefix;
        EXPECT_EQ(out.substr(out.size() - kEllipsis.size()), kEllipsis);
    }
}

TEST(NotificationText, EscapesMarkup) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
        {"Tom & Jerry", "Tom &amp; Jerry"},
        {"&amp;", "&amp;amp;"},
        {"<a href=\"x\">it's</a>", "&lt;a href=&quot;x&quot;&gt;it&#39;s&lt;/a&gt;"},
        {kFace + "<i>", kFace + "&lt;i&gt;"},
    };
    // & is escaped even when it already starts an entity, so &amp; becomes &amp;amp;. Double
    // quotes and apostrophes are escaped too.
    for (const auto &[input, expected] : cases) EXPECT_EQ(escapeNotificationMarkup(input), expected) << input;
}

// The notify arguments as the bridge hands them over: checked against the schema, then converted.
Expected<NotificationRequest> parseNotificationRequest(const nlohmann::json &args) {
    auto parsed = parseArgs<NotificationNotify>(args);
    if (!parsed) return parsed.error();
    return notificationRequestFrom(*parsed);
}

TEST(NotificationRequests, ParseAndRejectBadArguments) {
    auto ok = parseNotificationRequest({{"title", "Ada · Crew"},
                                        {"body", "hi"},
                                        {"extra", {{"kind", "notification"}}},
                                        {"actionTypeId", "x"},
                                        {"id", 7}});
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->title, "Ada · Crew");
    EXPECT_EQ(ok->id, 7);
    // autoCancel is absent from the arguments, so it takes its default of true.
    EXPECT_TRUE(ok->autoCancel);
    EXPECT_EQ(ok->extra["kind"], "notification");
    EXPECT_EQ(ok->actionTypeId, "x");

    // Each of these must fail: a non-object, a missing or empty title, wrong types for title,
    // body, extra or autoCancel, a fractional id, and an id as large as 2^40.
    const std::vector<nlohmann::json> bad = {
        nlohmann::json::array(),
        {{"body", "no title"}},
        {{"title", ""}},
        {{"title", 3}},
        {{"title", "t"}, {"body", 4}},
        {{"title", "t"}, {"extra", "text"}},
        {{"title", "t"}, {"id", 1.5}},
        {{"title", "t"}, {"id", 1LL << 40}},
        {{"title", "t"}, {"autoCancel", "yes"}},
    };
    for (const auto &args : bad) EXPECT_FALSE(parseNotificationRequest(args)) << args.dump();

    auto types = parseNotificationActionTypes(
        {{"types",
          {{{"id", "corvane-notification-actions"}, {"actions", {{{"id", "open-notification"}, {"title", "Aç"}}}}}}}});
    ASSERT_TRUE(types);
    ASSERT_EQ(types->size(), 1u);
    EXPECT_EQ((*types)[0].actions[0].title, "Aç");
    // Both must fail: an action type whose only action has the id default and no title, and a
    // types value that is not an array.
    EXPECT_FALSE(parseNotificationActionTypes({{"types", {{{"id", "t"}, {"actions", {{{"id", "default"}}}}}}}}));
    EXPECT_FALSE(parseNotificationActionTypes({{"types", "x"}}));
}

TEST(DeepLinkArguments, KeepOnlyLinksOfTheScheme) {
    const std::vector<std::string> argv = {
        "/usr/bin/corvane",
        "corvane://auth?code=abc",
        "--hidden",
        "CORVANE://invite/xyz",
        "https://example.com",
        "corvanex://auth?code=1",
        "xcorvane://auth",
        "corvane:",
        std::string("corvane://auth?code=a\nb"),
        "corvane://" + std::string(kDeepLinkMaxLength, 'a'),
        "/tmp/corvane://not-a-link",
    };
    // Only links whose scheme is corvane, in any letter case, are kept, including the bare
    // corvane:. Dropped are another scheme, a longer or prefixed scheme name, a link with a
    // newline, one longer than kDeepLinkMaxLength, and a path that merely contains the scheme.
    EXPECT_EQ(deepLinksFromArguments(argv),
              (std::vector<std::string>{"corvane://auth?code=abc", "CORVANE://invite/xyz", "corvane:"}));
    // The program name is never a link, whatever it is called.
    EXPECT_TRUE(deepLinksFromArguments(std::vector<std::string>{"corvane://auth?code=1"}).empty());
}

TEST(DeepLinkArguments, SecondLaunchShowsTheWindowUnlessHidden) {
    struct Case {
        std::vector<std::string> argv;
        bool show;
        std::size_t urls;
    };
    const std::vector<Case> cases = {
        {{"corvane"}, true, 0},
        {{"corvane", "corvane://invite/a"}, true, 1},
        {{"corvane", "--hidden"}, false, 0},
        {{"corvane", "corvane://invite/a", "--hidden"}, false, 1},
        {{"corvane", "--hidden=1"}, true, 0},
    };
    for (const auto &c : cases) {
        // Only the exact --hidden argument keeps the window hidden; --hidden=1 does not count.
        // Links are collected either way.
        const auto launch = describeSecondLaunch(c.argv);
        EXPECT_EQ(launch.showWindow, c.show) << c.argv.back();
        EXPECT_EQ(launch.urls.size(), c.urls) << c.argv.back();
    }
}

TEST(Autostart, EntryStartsTheAbsoluteBinaryHidden) {
    auto entry = autostartEntry("/opt/corvane/corvane", "Corvane");
    ASSERT_TRUE(entry);
    EXPECT_EQ(*entry,
              "[Desktop Entry]\nType=Application\nName=Corvane\nExec=/opt/corvane/corvane --hidden\nIcon=corvane\n"
              "Terminal=false\nX-GNOME-Autostart-enabled=true\n");
    // A relative, empty or newline-containing path yields no entry.
    EXPECT_FALSE(autostartEntry("build/host/corvane", "Corvane"));  // relative
    EXPECT_FALSE(autostartEntry("", "Corvane"));
    EXPECT_FALSE(autostartEntry("/opt/bad\npath", "Corvane"));
}

TEST(Autostart, ExecArgumentsAreQuotedAndEscaped) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/usr/bin/corvane", "/usr/bin/corvane"},
        {"/home/me/My Apps/corvane", "\"/home/me/My Apps/corvane\""},
        {"/opt/100%/corvane", "/opt/100%%/corvane"},
        {"/opt/a$b/corvane", "\"/opt/a\\\\$b/corvane\""},
        {"/opt/a\"b/corvane", "\"/opt/a\\\\\"b/corvane\""},
        {"/opt/a\\b/corvane", "\"/opt/a\\\\\\\\b/corvane\""},
        {"/opt/a`b", "\"/opt/a\\\\`b\""},
        {"/opt/it's", "\"/opt/it's\""},
    };
    for (const auto &[input, expected] : cases) {
        auto out = desktopExecArgument(input);
        ASSERT_TRUE(out) << input;
        EXPECT_EQ(*out, expected) << input;
    }
    // A tab and an empty path yield no argument at all.
    EXPECT_FALSE(desktopExecArgument("/opt/a\tb"));
    EXPECT_FALSE(desktopExecArgument(""));
}

TEST(Shortcuts, ParseModifiersAndKeys) {
    struct Case {
        std::string text;
        std::uint32_t modifiers, keysym;
    };
    const std::vector<Case> ok = {
        {"Alt+Shift+V", kModAlt | kModShift, 'v'},
        {"CommandOrControl+Space", kModControl, 0x20},
        {"CommandOrControl+Alt+Shift+F12", kModControl | kModAlt | kModShift, 0xFFC9},
        {"F1", 0, 0xFFBE},
        {"ctrl+5", kModControl, '5'},
        {"Shift+PageDown", kModShift, 0xFF56},
        {"Alt+Enter", kModAlt, 0xFF0D},
        {"Up", 0, 0xFF52},
    };
    // Modifier names match without regard to case (ctrl), and CommandOrControl sets the Control
    // modifier. A letter key comes back as its lowercase keysym, as 'v' for Alt+Shift+V.
    for (const auto &c : ok) {
        auto key = parseShortcut(c.text);
        ASSERT_TRUE(key) << c.text << ": " << key.error().message;
        EXPECT_EQ(key->modifiers, c.modifiers) << c.text;
        EXPECT_EQ(key->keysym, c.keysym) << c.text;
    }
    // The refused texts are: empty, a missing key, a repeated modifier, an unknown modifier, the
    // unsupported key name Comma, F0 and F25, a two-letter key, and a lone plus sign.
    for (const std::string bad : {"", "Alt+", "Alt+Alt+V", "Hyper+V", "Alt+Shift+Comma", "F0", "F25", "Alt+VV",
                                  "CommandOrControl+Alt+Shift+Alt+V", "+"}) {
        EXPECT_FALSE(parseShortcut(bad)) << bad;
    }
}

TEST(Shortcuts, OnePressAndOneReleasePerPhysicalPress) {
    using R = KeyRepeatFilter::Result;
    struct Step {
        RawKeyEvent event;
        std::optional<RawKeyEvent> next;
        R expected;
    };
    // A press held with detectable auto-repeat (presses only), then a press held
    // without it (release+press pairs with one time stamp), then a quick tap.
    const std::vector<Step> steps = {
        {{true, 55, 100}, std::nullopt, R::Pressed},
        {{true, 55, 600}, std::nullopt, R::Ignored},
        {{true, 55, 633}, std::nullopt, R::Ignored},
        {{false, 55, 700}, std::nullopt, R::Released},
        {{true, 55, 1000}, std::nullopt, R::Pressed},
        {{false, 55, 1500}, RawKeyEvent{true, 55, 1500}, R::SkipNext},
        {{false, 55, 1533}, RawKeyEvent{true, 55, 1533}, R::SkipNext},
        {{false, 55, 1600}, RawKeyEvent{true, 55, 1700}, R::Released},  // a real release, then a new press
        {{true, 55, 1700}, std::nullopt, R::Pressed},
        {{false, 55, 1750}, std::nullopt, R::Released},
        {{false, 55, 1800}, std::nullopt, R::Ignored},  // a release without a press
    };
    // feed receives the event and, when known, the next queued one. A release followed by a press
    // of the same key with the same time stamp is an auto-repeat pair and answers SkipNext, so the
    // following event is skipped too. Presses while the key is held are Ignored. A release whose
    // next press comes later is a real release, and a release with no press held is Ignored.
    KeyRepeatFilter filter;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(filter.feed(steps[i].event, steps[i].next), steps[i].expected) << "step " << i;
    }
}

TEST(Credentials, OnlyTheSessionValuesAreKeys) {
    for (const char *key : {"accessToken", "refreshToken", "user"}) EXPECT_TRUE(isCredentialKey(key)) << key;
    // Keys match exactly, so letter case and trailing spaces count.
    for (const char *key : {"", "password", "AccessToken", "user "}) EXPECT_FALSE(isCredentialKey(key)) << key;
}
