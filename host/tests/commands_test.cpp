/*
 * Tests parseHostCommand, which turns a command name and its JSON arguments into the matching
 * alternative of a command variant, along with commandName, which maps a parsed command back to
 * its name, and isHostCommandName. Good arguments fill the struct; here fileBytes arrive as a JSON
 * array of integers. Bad arguments come back as Invalid errors whose message holds both the
 * command name and the reason, while any name outside the command set yields NotFound.
 */
#include "core/commands.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace corvane;
using json = nlohmann::json;

TEST(Commands, ParsesEachCommand) {
    auto sync = parseHostCommand("sync_tray_menu_state", json::parse(R"({"isAuthenticated":true,"presencePreference":"idle"})"));
    ASSERT_TRUE(sync) << sync.error().message;
    // std::get throws if the variant holds another alternative, so a wrong dispatch fails the test
    // instead of reading the wrong struct.
    const auto &s = std::get<SyncTrayMenuState>(*sync);
    EXPECT_TRUE(s.isAuthenticated);
    EXPECT_EQ(s.presencePreference, "idle");
    // commandName gives back the same string that selected the alternative, so name and variant
    // round-trip.
    EXPECT_EQ(commandName(*sync), "sync_tray_menu_state");

    auto upload = parseHostCommand("upload_presigned_post", json::parse(R"({"url":"https://s3/x","fields":{"key":"k","policy":"p"},
        "fileName":"a.png","fileBytes":[0,1,255]})"));
    ASSERT_TRUE(upload) << upload.error().message;
    const auto &u = std::get<UploadPresignedPost>(*upload);
    EXPECT_EQ(u.fields.at("key"), "k");
    // Each array element becomes one byte, and 255 is the top of the accepted range.
    EXPECT_EQ(u.fileBytes, (std::vector<std::uint8_t>{0, 1, 255}));

    auto download = parseHostCommand("download_attachment_to_path", json::parse(R"({"url":"https://x/f","fileName":"f.txt"})"));
    ASSERT_TRUE(download);
    EXPECT_EQ(std::get<DownloadAttachmentToPath>(*download).fileName, "f.txt");

    auto open = parseHostCommand("open_external_url", json::parse(R"({"url":"https://x"})"));
    ASSERT_TRUE(open);
    EXPECT_EQ(std::get<OpenExternalUrl>(*open).url, "https://x");

    // Commands without arguments accept an empty object or nothing.
    EXPECT_TRUE(parseHostCommand("check_for_app_update", json::object()));
    // json() is a JSON null, which counts as "no arguments" just like an empty object.
    EXPECT_TRUE(parseHostCommand("install_app_update", json()));
}

TEST(Commands, BadArgumentsAreErrorValues) {
    struct Case {
        const char *name;
        const char *args;
        const char *message;
    };
    const Case cases[] = {
        {"sync_tray_menu_state", R"({})", "isAuthenticated must be a boolean, got nothing"},
        {"sync_tray_menu_state", R"({"isAuthenticated":1,"presencePreference":"online"})",
         "isAuthenticated must be a boolean, got a number"},
        {"sync_tray_menu_state", R"({"isAuthenticated":false,"presencePreference":null})",
         "presencePreference must be a string, got null"},
        {"sync_tray_menu_state", R"([true,"online"])", "expected one object of named arguments, got an array"},
        {"sync_tray_menu_state", R"("online")", "expected one object of named arguments, got a string"},
        {"upload_presigned_post", R"({"url":"u","fields":{"a":1},"fileName":"f","fileBytes":[]})",
         "field \"a\" of fields must be a string"},
        {"upload_presigned_post", R"({"url":"u","fields":{},"fileName":"f","fileBytes":[1,256]})",
         "fileBytes[1] must be an integer from 0 to 255"},
        {"upload_presigned_post", R"({"url":"u","fields":{},"fileName":"f","fileBytes":[-1]})",
         "fileBytes[0] must be an integer from 0 to 255"},
        {"upload_presigned_post", R"({"url":"u","fields":{},"fileName":"f","fileBytes":[1.5]})",
         "fileBytes[0] must be an integer from 0 to 255"},
        {"upload_presigned_post", R"({"url":"u","fields":[],"fileName":"f","fileBytes":[]})",
         "fields must be an object of string values, got an array"},
        {"download_attachment_to_path", R"({"url":"u"})", "fileName must be a string, got nothing"},
        {"open_external_url", R"({"url":{"href":"x"}})", "url must be a string, got an object"},
    };
    // The case list covers a missing field, wrong JSON types, a non-object argument value, a
    // non-string map value and byte elements that are out of range or fractional.
    for (const auto &c : cases) {
        auto r = parseHostCommand(c.name, json::parse(c.args));
        ASSERT_FALSE(r) << c.name << " " << c.args;
        EXPECT_EQ(r.error().kind, ErrorKind::Invalid);
        EXPECT_NE(r.error().message.find(c.message), std::string::npos) << r.error().message;
        // Matching the reason alone is not enough: the message must also name the command that was
        // called.
        EXPECT_NE(r.error().message.find(c.name), std::string::npos) << r.error().message;
    }
}

TEST(Commands, UnknownNames) {
    // Names match exactly, so a suffix, the dotted operation spelling, the camelCase spelling and
    // the empty name are all unknown to this parser.
    for (const char *name : {"", "sync_tray_menu_state2", "window.minimize", "syncTrayMenuState"}) {
        EXPECT_FALSE(isHostCommandName(name));
        // Unknown names fail with NotFound even when the arguments are a valid empty object, which
        // keeps them apart from Invalid argument errors.
        auto r = parseHostCommand(name, json::object());
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, ErrorKind::NotFound);
    }
}
