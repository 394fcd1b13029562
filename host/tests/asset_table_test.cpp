/*
 * Tests the extension-to-content-type mapping, AssetTable lookup and decoding over a small
 * in-memory table, the error kinds for unknown paths and corrupt data, decodeBrotli's exact size
 * check, and the generated bundle table. FixtureTable compresses content with brotli and records
 * the original size, so AssetTable decodes real streams; addRaw places arbitrary bytes beside
 * them.
 */
#include "core/asset_table.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <vector>

using namespace corvane;

namespace {

// Builds an in-memory table the same way the generator does: brotli-compressed
// bytes plus the original size, keyed by request path.
class FixtureTable {
public:
    void add(std::string path, const std::string &content) {
        // Capacity is the encoder's worst case plus slack; on input size holds that capacity, on
        // output the bytes written, which the resize keeps.
        std::string out(BrotliEncoderMaxCompressedSize(content.size()) + 16, '\0');
        size_t size = out.size();
        ASSERT_TRUE(BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, content.size(),
                                          reinterpret_cast<const uint8_t *>(content.data()), &size,
                                          reinterpret_cast<uint8_t *>(out.data())));
        out.resize(size);
        m_paths.push_back(std::move(path));
        m_data.push_back(std::move(out));
        // The entry views point into the deque elements; deque push_back keeps existing elements
        // in place, where a vector could reallocate and leave earlier entries dangling.
        m_entries.push_back({m_paths.back(), m_data.back().data(), m_data.back().size(), content.size()});
    }
    // Stores the bytes uncompressed with any recorded size, for the corrupt-data cases.
    void addRaw(std::string path, std::string data, std::size_t originalSize) {
        m_paths.push_back(std::move(path));
        m_data.push_back(std::move(data));
        m_entries.push_back({m_paths.back(), m_data.back().data(), m_data.back().size(), originalSize});
    }
    std::span<const AssetEntry> entries() const { return m_entries; }

private:
    std::deque<std::string> m_paths, m_data;  // stable addresses for the views
    std::vector<AssetEntry> m_entries;
};

}  // namespace

// Matching ignores case (".CSS" is CSS), uses only a dot in the last path segment ("/dir.v2/noext"
// has none), treats a bare leading dot as no extension, and falls back to
// application/octet-stream.
TEST(ContentType, ByExtension) {
    const std::pair<const char *, const char *> cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/assets/index-Ab1.js", "text/javascript; charset=utf-8"},
        {"/assets/index.CSS", "text/css; charset=utf-8"},
        {"/favicon.svg", "image/svg+xml"},
        {"/assets/icon-128.png", "image/png"},
        {"/assets/inter.woff", "font/woff"},
        {"/assets/inter.woff2", "font/woff2"},
        {"/sounds/voice/join.wav", "audio/wav"},
        {"/manifest.json", "application/json"},
        {"/model.wasm", "application/octet-stream"},
        {"/README", "application/octet-stream"},
        {"/dir.v2/noext", "application/octet-stream"},
        {"/.hidden", "application/octet-stream"},
    };
    for (const auto &[path, type] : cases) EXPECT_EQ(contentTypeForPath(path), type) << path;
}

TEST(AssetTable, LooksUpAndDecodes) {
    FixtureTable t;
    const std::string html = "<!doctype html><html><head></head><body><div id=root></div></body></html>";
    const std::string js(100000, 'x');
    t.add("/index.html", html);
    t.add("/assets/app.js", js);
    t.add("/empty.json", "");
    AssetTable table(t.entries());

    // "/" resolves to /index.html, and the result carries the resolved path.
    auto root = table.lookup("/");
    ASSERT_TRUE(root) << root.error().message;
    EXPECT_EQ(root->path, "/index.html");
    EXPECT_EQ(root->body, html);
    EXPECT_EQ(root->contentType, "text/html; charset=utf-8");

    // The query string and fragment are dropped before the lookup.
    auto script = table.lookup("/assets/app.js?v=3#x");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->body, js);
    EXPECT_EQ(script->contentType, "text/javascript; charset=utf-8");

    auto empty = table.lookup("/empty.json");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->body, "");
}

TEST(AssetTable, UnknownPathsAreNotFound) {
    FixtureTable t;
    t.add("/index.html", "<html></html>");
    t.add("/assets/app.js", "1");
    AssetTable table(t.entries());
    // Lookup is exact and case-sensitive: no directory index other than the root, no relative path
    // and no ".." resolution.
    for (const char *path :
         {"/missing.js", "/assets", "/assets/", "/ASSETS/app.js", "/index.htm", "assets/app.js", "/../index.html"}) {
        auto r = table.lookup(path);
        ASSERT_FALSE(r) << path;
        EXPECT_EQ(r.error().kind, ErrorKind::NotFound) << path;
    }
}

TEST(AssetTable, CorruptOrMismatchedDataIsAnErrorNotACrash) {
    FixtureTable t;
    t.add("/ok.js", "hello world");
    // The length is given explicitly because the bytes contain a zero, which would end a plain C
    // string.
    t.addRaw("/garbage.js", std::string("\xff\xfe\x00\x01 definitely not brotli", 26), 40);
    t.addRaw("/truncated.js", std::string("\x0b\x02\x80", 3), 5);
    AssetTable table(t.entries());
    // Bad data must come back as Invalid, not NotFound and not a crash.
    for (const char *path : {"/garbage.js", "/truncated.js"}) {
        auto r = table.lookup(path);
        ASSERT_FALSE(r) << path;
        EXPECT_EQ(r.error().kind, ErrorKind::Invalid) << path;
    }
}

TEST(AssetTable, RecordedSizeMustMatch) {
    FixtureTable good;
    good.add("/a.js", "abcdef");
    const auto &entry = good.entries()[0];
    const std::string_view data(entry.data, entry.size);
    // The stream decodes to exactly 6 bytes, so only 6 passes.
    EXPECT_TRUE(decodeBrotli(data, 6));
    EXPECT_FALSE(decodeBrotli(data, 5));  // longer than recorded
    EXPECT_FALSE(decodeBrotli(data, 7));  // shorter than recorded
}

// The table generated from the client bundle: every entry decodes to its recorded
// size, paths are absolute and unique, and the page is there.
TEST(BundledAssets, EveryEntryDecodes) {
    AssetTable table(generated::bundledAssets());
    ASSERT_GT(table.size(), 0u);
    ASSERT_NE(table.find("/index.html"), nullptr);
    std::string_view previous;
    // Comparing each path only with the previous one catches duplicates only where equal paths sit
    // next to each other, as they do in sorted order.
    for (const AssetEntry *e : table.entries()) {
        EXPECT_TRUE(e->path.starts_with("/")) << e->path;
        EXPECT_NE(e->path, previous);
        previous = e->path;
        auto r = table.lookup(e->path);
        EXPECT_TRUE(r) << e->path << ": " << (r ? "" : r.error().message);
    }
    auto index = table.lookup("/");
    ASSERT_TRUE(index);
    // Checks the bundled page's markup, which quotes the id, unlike the fixture page above.
    EXPECT_NE(index->body.find("<div id=\"root\">"), std::string::npos);
}
