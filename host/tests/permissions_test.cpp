/*
 * Covers the permission table and the BridgeRouter built on it. checkOperation takes a window
 * label and an operation name and returns the table entry. Names outside the table get NotFound
 * with an unknown-command message, and windows other than main get NotAllowed. BridgeRouter::call
 * handles one request in order: name check, JSON parse, schema check of the arguments, then the
 * handler registered with onSync. The reply goes through a callback, and a throwing handler
 * becomes an error reply. Host failure messages follow the texts handed over through
 * HostTexts::shared().
 */
#include "core/permissions.h"

#include <gtest/gtest.h>

#include <set>

#include "core/bridge_router.h"
#include "core/host_texts.h"

using namespace corvane;

TEST(Permissions, KnownNamesAndUnknownOnes) {
    for (const char *name : {"sync_tray_menu_state",
                             "upload_presigned_post",
                             "install_app_update",
                             "set_host_texts",
                             "window.minimize",
                             "window.toggleMaximize",
                             "window.isMaximized",
                             "window.startDragging",
                             "window.close",
                             "window.show",
                             "window.unminimize",
                             "window.setFocus",
                             "window.requestUserAttention",
                             "window.innerSize",
                             "window.title",
                             "app.getVersion",
                             "event.emit",
                             "webview.toggleDevtools",
                             "notification.notify",
                             "autostart.isEnabled",
                             "deepLink.getCurrent",
                             "globalShortcut.register",
                             "credentials.get",
                             "media.allowCapture"}) {
        auto r = checkOperation("main", name);
        ASSERT_TRUE(r) << name << ": " << r.error().message;
        // The result points at the table entry, whose name equals the requested one exactly.
        EXPECT_EQ((*r)->name, name);
    }
    // Operations outside the permission set are not in the table at all.
    for (const char *name : {"", "shell.open", "sync_tray_menu_state ", "SYNC_TRAY_MENU_STATE", "window.minimize()",
                             "fs.readFile", "__proto__", "window.", "window.setFullscreen", "window.hide",
                             "webview.navigate", "app.exit", "globalShortcut.unregisterAll", "deepLink.register"}) {
        auto r = checkOperation("main", name);
        ASSERT_FALSE(r) << name;
        EXPECT_EQ(r.error().kind, ErrorKind::NotFound) << name;
        // The message quotes the name verbatim, the empty name included.
        EXPECT_EQ(r.error().message, "unknown command \"" + std::string(name) + "\"");
    }
    // The permission set belongs to the window labelled "main" only.
    auto other = checkOperation("devtools", "window.minimize");
    ASSERT_FALSE(other);
    // The label is checked as well: a known name from another window gives NotAllowed, not
    // NotFound.
    EXPECT_EQ(other.error().kind, ErrorKind::NotAllowed);
}

TEST(Permissions, NamesAreUnique) {
    std::set<std::string_view> seen;
    // insert reports false for a name already seen, so any duplicate fails and prints its name.
    for (const auto &op : knownOperations()) EXPECT_TRUE(seen.insert(op.name).second) << op.name;
}

namespace {

// Collects each reply as a success flag plus either the dumped JSON result or the error message.
struct Replies {
    std::vector<std::pair<bool, std::string>> list;
    CommandReply collect() {
        // The callback captures this, so the Replies object must outlive every call it is passed
        // to. The tests read list right after the calls, so these replies arrive before call
        // returns.
        return
            [this](Expected<nlohmann::json> r) { list.emplace_back(r.has_value(), r ? r->dump() : r.error().message); };
    }
};

}  // namespace

// The router checks the name, then the arguments against the schema, before any
// handler runs; operations without a handler answer like unknown names.
TEST(BridgeRouter, RejectsBeforeDispatch) {
    BridgeRouter router;
    int shellCalls = 0, syncCalls = 0;
    router.onSync<SyncTrayMenuState>([&](const SyncTrayMenuState &cmd) -> Expected<nlohmann::json> {
        ++syncCalls;
        return nlohmann::json(cmd.presencePreference);
    });
    router.onSync<WindowMinimize>([&](const WindowMinimize &) -> Expected<nlohmann::json> {
        ++shellCalls;
        return nlohmann::json();
    });

    Replies replies;
    router.call("main", "sync_tray_menu_state", R"({"isAuthenticated":true,"presencePreference":"dnd"})",
                replies.collect());
    router.call("main", "sync_tray_menu_state", R"({"isAuthenticated":"yes","presencePreference":"dnd"})",
                replies.collect());
    // Text that is not JSON fails before the schema check, with a message saying it is not valid
    // JSON.
    router.call("main", "sync_tray_menu_state", "{not json", replies.collect());
    // open_external_url has no handler in this router, so it answers like an unknown name.
    router.call("main", "open_external_url", R"({"url":"https://x"})", replies.collect());
    router.call("main", "window.minimize", "{}", replies.collect());
    // An array instead of an object is rejected at the schema step, even for an operation without
    // arguments.
    router.call("main", "window.minimize", "[1]", replies.collect());
    router.call("main", "window.setFullscreen", R"({"fullscreen":true})", replies.collect());
    // toggleMaximize has no handler registered here, so it reads as unknown as well.
    router.call("main", "window.toggleMaximize", "{}", replies.collect());
    router.call("main", "rm_rf", "{}", replies.collect());

    const auto &r = replies.list;
    // There is one reply per call, in call order.
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[0], std::make_pair(true, std::string("\"dnd\"")));
    EXPECT_EQ(r[1], std::make_pair(false, std::string("invalid arguments for sync_tray_menu_state: isAuthenticated "
                                                      "must be a boolean, got a string")));
    EXPECT_FALSE(r[2].first);
    EXPECT_NE(r[2].second.find("not valid JSON"), std::string::npos);
    EXPECT_EQ(r[3], std::make_pair(false, std::string("unknown command \"open_external_url\"")));
    // The handler's null result dumps as the text null.
    EXPECT_EQ(r[4], std::make_pair(true, std::string("null")));
    EXPECT_EQ(r[5], std::make_pair(false, std::string("invalid arguments for window.minimize: expected one object of "
                                                      "named arguments, got an array")));
    EXPECT_EQ(r[6], std::make_pair(false, std::string("unknown command \"window.setFullscreen\"")));
    EXPECT_EQ(r[7], std::make_pair(false, std::string("unknown command \"window.toggleMaximize\"")));
    EXPECT_EQ(r[8], std::make_pair(false, std::string("unknown command \"rm_rf\"")));
    // Only the two well-formed calls that had handlers reached them.
    EXPECT_EQ(syncCalls, 1);
    EXPECT_EQ(shellCalls, 1);
}

// A handler that throws is answered with an error value instead of ending the host.
TEST(BridgeRouter, AThrowingHandlerIsAnErrorValue) {
    BridgeRouter router;
    router.onSync<AppGetName>(
        [](const AppGetName &) -> Expected<nlohmann::json> { return nlohmann::json::array().at(3); });
    Replies replies;
    router.call("main", "app.getName", "", replies.collect());
    ASSERT_EQ(replies.list.size(), 1u);
    EXPECT_FALSE(replies.list[0].first);
    EXPECT_NE(replies.list[0].second.find("\"app.getName\" failed"), std::string::npos);
}

// The host's own failures leave in the texts the client handed over; the Turkish
// working texts hold until then, and a placeholder keeps its value.
TEST(BridgeRouter, HostMessagesFollowTheHandedOverTexts) {
    BridgeRouter router;
    std::string failure = "Dosya yüklenemedi (403).";
    router.onSync<OpenExternalUrl>(
        [&](const OpenExternalUrl &) -> Expected<nlohmann::json> { return corvane::failure(failure); });
    Replies replies;
    // HostTexts::shared() is process-wide, so the test starts from the working texts and resets
    // them at the end to leave other tests unaffected.
    HostTexts::shared().apply("", {});
    router.call("main", "open_external_url", R"({"url":"x"})", replies.collect());
    HostTexts::shared().apply(
        "en", {{"upload.failedStatus", "The file could not be uploaded ({status})."}, {"tray.quit", ""}});
    router.call("main", "open_external_url", R"({"url":"x"})", replies.collect());
    // This message has no handed-over counterpart.
    failure = "Tray menüsü güncellenemedi.";
    router.call("main", "open_external_url", R"({"url":"x"})", replies.collect());
    HostTexts::shared().apply("", {});

    ASSERT_EQ(replies.list.size(), 3u);
    EXPECT_EQ(replies.list[0].second, "Dosya yüklenemedi (403).");
    // The 403 from the working message fills the {status} placeholder of the handed-over text.
    EXPECT_EQ(replies.list[1].second, "The file could not be uploaded (403).");
    EXPECT_EQ(replies.list[2].second, "Tray menüsü güncellenemedi.");  // not handed over: the working text
}
