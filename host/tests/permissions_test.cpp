#include "core/permissions.h"

#include <gtest/gtest.h>

#include <set>

#include "core/bridge_router.h"

using namespace corvane;

TEST(Permissions, AllowedDisallowedAndUnknown) {
    for (const char *name : {"sync_tray_menu_state", "upload_presigned_post", "install_app_update", "window.minimize",
                             "window.toggleMaximize", "window.isMaximized", "window.startDragging", "window.close",
                             "window.show", "window.unminimize", "window.setFocus", "window.requestUserAttention",
                             "window.innerSize", "window.title", "app.getVersion", "event.emit",
                             "webview.toggleDevtools", "notification.notify", "autostart.isEnabled",
                             "deepLink.getCurrent", "globalShortcut.register"}) {
        auto r = checkOperation("main", name);
        ASSERT_TRUE(r) << name << ": " << r.error().message;
        EXPECT_EQ((*r)->name, name);
    }
    for (const char *name : {"window.setFullscreen", "window.setAlwaysOnTop", "window.setTitle", "window.setDecorations",
                             "window.hide", "window.maximize", "window.setSize", "window.destroy", "webview.navigate",
                             "app.exit", "globalShortcut.unregisterAll"}) {
        auto r = checkOperation("main", name);
        ASSERT_FALSE(r) << name;
        EXPECT_EQ(r.error().kind, ErrorKind::NotAllowed) << name;
        EXPECT_NE(r.error().message.find(name), std::string::npos);
    }
    for (const char *name : {"", "shell.open", "sync_tray_menu_state ", "SYNC_TRAY_MENU_STATE", "window.minimize()",
                             "fs.readFile", "__proto__", "window."}) {
        auto r = checkOperation("main", name);
        ASSERT_FALSE(r) << name;
        EXPECT_EQ(r.error().kind, ErrorKind::NotFound) << name;
        EXPECT_EQ(r.error().message, "unknown command \"" + std::string(name) + "\"");
    }
    // The permission set belongs to the window labelled "main" only.
    EXPECT_FALSE(checkOperation("devtools", "window.minimize"));
}

TEST(Permissions, NamesAreUnique) {
    std::set<std::string_view> seen;
    for (const auto &op : knownOperations()) EXPECT_TRUE(seen.insert(op.name).second) << op.name;
}

// The router checks permissions before any handler runs, and answers commands
// that have no handler yet like unknown names.
TEST(BridgeRouter, RejectsBeforeDispatch) {
    BridgeRouter router;
    int shellCalls = 0, syncCalls = 0;
    router.commands().on<SyncTrayMenuState>([&](const SyncTrayMenuState &cmd, CommandReply reply) {
        ++syncCalls;
        reply(nlohmann::json(cmd.presencePreference));
    });
    ASSERT_TRUE(router.onShell("window.minimize", [&](const nlohmann::json &) -> Expected<nlohmann::json> {
        ++shellCalls;
        return nlohmann::json();
    }));
    EXPECT_FALSE(router.onShell("sync_tray_menu_state", nullptr));
    EXPECT_FALSE(router.onShell("window.bogus", nullptr));

    std::vector<std::pair<bool, std::string>> replies;
    auto collect = [&](Expected<nlohmann::json> r) {
        replies.emplace_back(r.has_value(), r ? r->dump() : r.error().message);
    };
    router.call("main", "sync_tray_menu_state", R"({"isAuthenticated":true,"presencePreference":"dnd"})", collect);
    router.call("main", "sync_tray_menu_state", R"({"isAuthenticated":"yes","presencePreference":"dnd"})", collect);
    router.call("main", "sync_tray_menu_state", "{not json", collect);
    router.call("main", "open_external_url", R"({"url":"https://x"})", collect);
    router.call("main", "window.minimize", "{}", collect);
    router.call("main", "window.minimize", "[1]", collect);
    router.call("main", "window.setFullscreen", R"({"fullscreen":true})", collect);
    router.call("main", "window.toggleMaximize", "{}", collect);
    router.call("main", "rm_rf", "{}", collect);

    ASSERT_EQ(replies.size(), 9u);
    EXPECT_EQ(replies[0], std::make_pair(true, std::string("\"dnd\"")));
    EXPECT_FALSE(replies[1].first);
    EXPECT_NE(replies[1].second.find("isAuthenticated must be a boolean"), std::string::npos);
    EXPECT_FALSE(replies[2].first);
    EXPECT_NE(replies[2].second.find("not valid JSON"), std::string::npos);
    EXPECT_EQ(replies[3], std::make_pair(false, std::string("unknown command \"open_external_url\"")));
    EXPECT_EQ(replies[4], std::make_pair(true, std::string("null")));
    EXPECT_FALSE(replies[5].first);
    EXPECT_EQ(replies[6], std::make_pair(false, std::string("\"window.setFullscreen\" is not allowed for the window \"main\"")));
    EXPECT_EQ(replies[7], std::make_pair(false, std::string("unknown command \"window.toggleMaximize\"")));
    EXPECT_EQ(replies[8], std::make_pair(false, std::string("unknown command \"rm_rf\"")));
    EXPECT_EQ(syncCalls, 1);
    EXPECT_EQ(shellCalls, 1);
}

TEST(BridgeRouter, MistypedShellArgumentsAreAnErrorValue) {
    BridgeRouter router;
    router.onShell("window.requestUserAttention", [](const nlohmann::json &args) -> Expected<nlohmann::json> {
        return nlohmann::json(args.value("kind", std::string("none")));
    });
    std::string message;
    router.call("main", "window.requestUserAttention", R"({"kind":5})",
                [&](Expected<nlohmann::json> r) { message = r ? "ok" : r.error().message; });
    EXPECT_NE(message.find("invalid arguments for \"window.requestUserAttention\""), std::string::npos);
}
