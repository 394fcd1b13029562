// The arguments of every operation are parsed once against the schema (the
// generated bridge_schema.h) into their struct; bad arguments are error values.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bridge_schema.h"
#include "core/base64.h"
#include "core/host_texts.h"

using namespace corvane;
using json = nlohmann::json;

// Each parseArgs<T> call checks one argument struct against the generated schema. ASSERT stops
// before a failed result is dereferenced, and the streamed message shows why the parse failed.
TEST(BridgeArguments, ParseIntoTheirStructs) {
    auto sync = parseArgs<SyncTrayMenuState>(json::parse(R"({"isAuthenticated":true,"presencePreference":"idle"})"));
    ASSERT_TRUE(sync) << sync.error().message;
    EXPECT_TRUE(sync->isAuthenticated);
    EXPECT_EQ(sync->presencePreference, "idle");

    // The file's bytes arrive as Base64 text, every byte value intact.
    auto upload = parseArgs<UploadPresignedPost>(json::parse(R"({"url":"https://s3/x","fields":{"key":"k","policy":"p"},
        "fileName":"a.png","fileBytes":"AAH/gA=="})"));
    // fileBytes is decoded from Base64 during parsing, so the struct already holds raw bytes,
    // including zero and values above 0x7F.
    ASSERT_TRUE(upload) << upload.error().message;
    EXPECT_EQ(upload->fields.at("key"), "k");
    EXPECT_EQ(upload->fileBytes, (std::vector<std::uint8_t>{0x00, 0x01, 0xFF, 0x80}));

    // A JSON null for an optional field leaves the optional empty instead of failing the type
    // check.
    auto attention = parseArgs<WindowRequestUserAttention>(json::parse(R"({"kind":null})"));
    ASSERT_TRUE(attention);
    EXPECT_FALSE(attention->kind.has_value());

    auto shortcuts = parseArgs<GlobalShortcutRegister>(json::parse(R"({"shortcuts":["Alt+F9","Shift+A"]})"));
    ASSERT_TRUE(shortcuts);
    EXPECT_EQ(shortcuts->shortcuts, (std::vector<std::string>{"Alt+F9", "Shift+A"}));

    auto channel = parseArgs<NotificationCreateChannel>(json::parse(R"({"id":"c","importance":4})"));
    ASSERT_TRUE(channel);
    // NotificationCreateChannel keeps the complete argument object in its all member, so
    // importance can be read back from it unchanged.
    EXPECT_EQ(channel->all["importance"], 4);  // kept whole

    // Operations without arguments accept an empty object or nothing; fields outside the schema are ignored.
    EXPECT_TRUE(parseArgs<CheckForAppUpdate>(json::object()));
    // json() is a JSON null, which counts as "nothing" for an operation without arguments.
    EXPECT_TRUE(parseArgs<InstallAppUpdate>(json()));
    // Keys the schema does not list, such as extra, pass without error.
    EXPECT_TRUE(parseArgs<WindowMinimize>(json::parse(R"({"extra":1})")));
}

TEST(BridgeArguments, BadArgumentsAreErrorValuesNamingTheArgument) {
    struct Case {
        const char *args;
        Expected<bool> (*parse)(const json &);
        const char *message;
    };
    // The templated lambda takes a type_identity tag, so each argument struct yields its own
    // captureless lambda. Unary plus turns that lambda into a plain function pointer that fits
    // Case::parse, and mapping the result to Expected<bool> lets every struct share that one
    // signature.
    auto with = []<typename T>(std::type_identity<T>) {
        return +[](const json &args) -> Expected<bool> {
            auto r = parseArgs<T>(args);
            // Only the error matters in these cases, so a success collapses to true.
            if (!r) return r.error();
            return true;
        };
    };
    const auto sync = with(std::type_identity<SyncTrayMenuState>{});
    const auto upload = with(std::type_identity<UploadPresignedPost>{});
    const Case cases[] = {
        {R"({})", sync, "sync_tray_menu_state: isAuthenticated must be a boolean, got nothing"},
        {R"({"isAuthenticated":1,"presencePreference":"online"})", sync,
         "isAuthenticated must be a boolean, got an integer"},
        {R"({"isAuthenticated":false,"presencePreference":null})", sync,
         "presencePreference must be a string, got null"},
        {R"([true,"online"])", sync, "expected one object of named arguments, got an array"},
        {R"({"url":"u","fields":{"a":1},"fileName":"f","fileBytes":""})", upload,
         "fields.a must be a string, got an integer"},
        {R"({"url":"u","fields":[],"fileName":"f","fileBytes":""})", upload, "fields must be an object, got an array"},
        {R"({"url":"u","fields":{},"fileName":"f","fileBytes":[1,2]})", upload,
         "fileBytes must be Base64 text, got an array"},
        {R"({"url":"u","fields":{},"fileName":"f","fileBytes":"AAE"})", upload,
         "fileBytes must be Base64 text, got a string"},
        {R"({"url":"u","fields":{},"fileName":"f","fileBytes":"A=AA"})", upload, "fileBytes must be Base64 text"},
        {R"({"url":{"href":"x"}})", with(std::type_identity<OpenExternalUrl>{}),
         "open_external_url: url must be a string, got an object"},
        {R"({"kind":"urgent"})", with(std::type_identity<WindowRequestUserAttention>{}),
         "kind must be one of \"critical\", \"informational\", got a string"},
        {R"({"key":"password"})", with(std::type_identity<CredentialsGet>{}), "key must be one of \"accessToken\""},
        {R"({"shortcuts":["A",3]})", with(std::type_identity<GlobalShortcutRegister>{}),
         "shortcuts[1] must be a string, got an integer"},
        {R"({"notifications":[1,{"id":"x"}]})", with(std::type_identity<NotificationCancel>{}),
         "notifications[1] must be an integer or an object, got an object"},
        {R"({"title":""})", with(std::type_identity<NotificationNotify>{}), "title must be a non-empty string"},
        {R"({"types":[{"id":"t","actions":[{"title":"x"}]}]})",
         with(std::type_identity<NotificationRegisterActionTypes>{}),
         "types[0].actions[0].id must be a non-empty string, got nothing"},
        {R"({"event":""})", with(std::type_identity<EventEmit>{}), "event must be a non-empty string, got a string"},
        {R"({"target":"other","event":"e"})", with(std::type_identity<EventEmitTo>{}),
         "target must be one of \"main\""},
        {R"({"language":"de","texts":{}})", with(std::type_identity<SetHostTexts>{}),
         "language must be one of \"en\", \"tr\""},
    };
    for (const auto &c : cases) {
        auto r = c.parse(json::parse(c.args));
        // ASSERT_FALSE ends the loop at the first case that wrongly parses and prints its JSON.
        ASSERT_FALSE(r) << c.args;
        EXPECT_EQ(r.error().kind, ErrorKind::Invalid);
        // Only a substring has to match, so most cases leave out the prefix. The
        // sync_tray_menu_state and open_external_url cases also pin the operation name that
        // follows it.
        EXPECT_NE(r.error().message.find(c.message), std::string::npos) << r.error().message;
        // rfind with position 0 is a prefix test: every message must start with "invalid arguments
        // for ".
        EXPECT_EQ(r.error().message.rfind("invalid arguments for ", 0), 0u) << r.error().message;
    }
}

TEST(Base64, DecodesEveryByteAndRefusesWhatIsNotBase64) {
    std::vector<std::uint8_t> all(256);
    // all holds each byte value from 0 to 255 exactly once, so one decode covers the whole byte
    // range.
    for (int i = 0; i < 256; ++i) all[i] = std::uint8_t(i);
    // Encoded by Node's Buffer.from(all).toString('base64').
    const std::string encoded =
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+"
        "P0BBQkNERUZHSElKS0xNTk9QUVJTV"
        "FVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+"
        "AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqK"
        "mqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/"
        "T19vf4+fr7/P3+/w==";
    auto decoded = decodeBase64(encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, all);
    EXPECT_EQ(decodeBase64("AP8="), (std::vector<std::uint8_t>{0x00, 0xFF}));
    // Empty text decodes to an empty vector, not to an error.
    EXPECT_EQ(decodeBase64(""), std::vector<std::uint8_t>{});
    // Each bad input must be refused by both decodeBase64 and isBase64, which keeps the two in
    // agreement. The inputs include lengths that are not a multiple of four, padding before the
    // end, spaces, a newline and characters outside the standard alphabet.
    for (const char *bad : {"A", "AAA", "AA=A", "A===", "AA==AA==", "AA AA", "AA-_", "AA\nA"}) {
        EXPECT_FALSE(decodeBase64(bad)) << bad;
        EXPECT_FALSE(isBase64(bad)) << bad;
    }
}

TEST(HostTexts, TheClientsTextsReplaceTheWorkingOnesUntilTheNextHandOver) {
    // A fresh HostTexts answers with its working texts and reports an empty language.
    HostTexts texts;
    EXPECT_EQ(texts.text("tray.show"), "Corvane'i Göster");
    EXPECT_EQ(texts.language(), "");
    // apply returns how many entries it took. Only tray.show counts here: the empty value, the
    // replacement that dropped its placeholder and the unknown key are all skipped.
    const auto taken = texts.apply("en", {{"tray.show", "Show Corvane"},
                                          {"tray.quit", ""},                          // empty: not taken
                                          {"upload.failedStatus", "Upload failed."},  // lost its placeholder
                                          {"no.such.key", "x"}});
    EXPECT_EQ(taken, 1u);
    EXPECT_EQ(texts.language(), "en");
    EXPECT_EQ(texts.text("tray.show"), "Show Corvane");
    // A refused entry leaves its working text in place.
    EXPECT_EQ(texts.text("tray.quit"), "Uygulamayı kapat");
    // localize maps a whole working text to its handed-over replacement. upload.failedStatus was
    // not taken, so the status message stays as it came.
    EXPECT_EQ(texts.localize("Dosya yüklenemedi (413)."), "Dosya yüklenemedi (413).");
    EXPECT_EQ(texts.localize("Corvane'i Göster"), "Show Corvane");
    // Text that matches no working text passes through unchanged.
    EXPECT_EQ(texts.localize("a message of its own"), "a message of its own");
    // A later hand-over starts from the working texts again.
    texts.apply("tr", {{"tray.quit", "Uygulamayı kapat"}});
    // Each apply starts from the working texts, so tray.show loses the earlier English text even
    // though this hand-over does not mention it.
    EXPECT_EQ(texts.text("tray.show"), "Corvane'i Göster");
}
