/*
 * Covers the pure mapping between the tray menu and presence. A synced preference string becomes
 * one presence plus an optional warning, and each presence yields exactly one checked radio item.
 * Menu item ids become a choice variant, and a choice serializes to JSON with fixed keys. Matching
 * is exact and case-sensitive, and every unknown value falls back to online with a warning.
 */
#include "core/tray_presence.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(TrayPresence, MapsPreferenceToExactlyOneCheckedItem) {
    struct Case {
        const char *value;
        std::array<bool, 4> checks;  // online, idle, dnd, offline
        bool warns;
    };
    // Empty and upper-case values count as unknown too, so the fallback never raises an error.
    const Case cases[] = {
        {"online", {true, false, false, false}, false},
        {"idle", {false, true, false, false}, false},
        {"dnd", {false, false, true, false}, false},
        {"offline", {false, false, false, true}, false},
        {"away", {true, false, false, false}, true},
        {"invisible", {true, false, false, false}, true},  // the client converts it before syncing
        {"", {true, false, false, false}, true},
        {"DND", {true, false, false, false}, true},
    };
    for (const auto &c : cases) {
        const auto mapped = mapPresencePreference(c.value);
        EXPECT_EQ(presenceCheckStates(mapped.presence), c.checks) << c.value;
        EXPECT_EQ(mapped.warning.has_value(), c.warns) << c.value;
    }
}

TEST(TrayPresence, WarningQuotesTheValue) {
    // The value is wrapped in double quotes, with inner quotes backslash-escaped so the warning
    // stays unambiguous.
    EXPECT_EQ(mapPresencePreference("away").warning.value(), "unknown presence preference received: \"away\"");
    EXPECT_EQ(mapPresencePreference("a\"b").warning.value(), "unknown presence preference received: \"a\\\"b\"");
}

TEST(TrayPresence, MenuChoices) {
    EXPECT_TRUE(std::holds_alternative<ShowWindowChoice>(menuChoiceForId("show")));
    EXPECT_TRUE(std::holds_alternative<LogoutChoice>(menuChoiceForId("logout")));
    EXPECT_TRUE(std::holds_alternative<QuitChoice>(menuChoiceForId("quit")));
    // Ids that name no action, such as the bare presence id or an empty one, give NoChoice.
    EXPECT_TRUE(std::holds_alternative<NoChoice>(menuChoiceForId("presence")));
    EXPECT_TRUE(std::holds_alternative<NoChoice>(menuChoiceForId("")));
    const std::pair<const char *, TrayPresence> presence[] = {{"presence_online", TrayPresence::Online},
                                                              {"presence_idle", TrayPresence::Idle},
                                                              {"presence_dnd", TrayPresence::Dnd},
                                                              {"presence_offline", TrayPresence::Offline}};
    for (const auto &[id, p] : presence) {
        auto choice = menuChoiceForId(id);
        ASSERT_TRUE(std::holds_alternative<PresenceChoice>(choice)) << id;
        EXPECT_EQ(std::get<PresenceChoice>(choice).presence, p);
        // presenceItemId inverts menuChoiceForId, so building the menu and reading clicks agree on
        // the same ids.
        EXPECT_EQ(presenceItemId(p), id);
    }
}

TEST(TrayPresence, PayloadAlwaysHasBothKeys) {
    // A missing presence is written as an explicit null rather than omitted, and presences appear
    // as lowercase strings.
    EXPECT_EQ(toJson({"logout", std::nullopt}), R"({"kind":"logout","presence":null})");
    EXPECT_EQ(toJson({"setPresence", TrayPresence::Dnd}), R"({"kind":"setPresence","presence":"dnd"})");
}
