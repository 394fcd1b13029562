/*
 * Checks checkTransferUrl, which takes user text and a use (upload, download or external link) and
 * returns a normalized URL or an error. Accepted text comes back trimmed, with scheme and host
 * lowercased and an empty path made a slash. Non-ASCII and unsafe characters are percent-encoded
 * and non-ASCII hosts turned to punycode. A rejection's message depends on both the use and the
 * reason: text that is not a URL, or a scheme other than http and https.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/transfer_url.h"

using corvane::checkTransferUrl;
using corvane::TransferUrlUse;

TEST(TransferUrl, NormalizesAcceptedAddresses) {
    struct Case {
        std::string in, out;
    };
    // Only scheme and host are lowercased; path, query and fragment keep their case, as the second
    // case shows. Shell characters in the path survive, with only backtick and space encoded.
    const Case cases[] = {
        {"https://example.com", "https://example.com/"},
        {"HTTPS://Example.COM/A?b=C#D", "https://example.com/A?b=C#D"},
        {"http://127.0.0.1:8787/storage/upload", "http://127.0.0.1:8787/storage/upload"},
        {"  https://example.com/a b\t\n ", "https://example.com/a%20b"},
        {"https://example.com/ç?q=ğ", "https://example.com/%C3%A7?q=%C4%9F"},
        {"https://bücher.example/", "https://xn--bcher-kva.example/"},
        {"https://example.com/\"quote\"", "https://example.com/%22quote%22"},
        {"http://[::1]:9000", "http://[::1]:9000/"},
        {"https://example.com/;rm -rf ~&x=`id`", "https://example.com/;rm%20-rf%20~&x=%60id%60"},
    };
    for (const auto &c : cases) {
        auto url = checkTransferUrl(c.in, TransferUrlUse::ExternalLink);
        ASSERT_TRUE(url) << c.in << ": " << url.error().message;
        EXPECT_EQ(*url, c.out) << c.in;
    }
}

TEST(TransferUrl, RejectsWithEachCommandsMessages) {
    struct Messages {
        TransferUrlUse use;
        std::string invalid, scheme;
    };
    // These are user-facing strings compared exactly, so rewording one in the checker means
    // updating it here.
    const Messages uses[] = {
        {TransferUrlUse::Upload, "Geçersiz yükleme bağlantısı.",
         "Yalnızca http veya https yükleme bağlantıları desteklenir."},
        {TransferUrlUse::Download, "Geçersiz dosya bağlantısı.", "Yalnızca http veya https dosyaları indirilebilir."},
        {TransferUrlUse::ExternalLink, "Geçersiz bağlantı.", "Yalnızca http veya https bağlantıları açılabilir."},
    };
    // The last entry puts a byte that is not valid UTF-8 inside the host.
    const char *notUrls[] = {
        "",        "   ",        "not a url",        "/relative/path",        "example.com/x",
        "http://", "https:///x", "http:example.com", "https://exa mple.com/", "https://a\xff.com/"};
    // Scheme matching ignores case, so an upper-case file scheme still gets the scheme message.
    const char *otherSchemes[] = {"file:///etc/passwd",   "ftp://example.com/a", "javascript:alert(1)",
                                  "mailto:a@example.com", "data:text/html,x",    "FILE:///tmp/x"};
    for (const auto &u : uses) {
        for (const char *text : notUrls) {
            auto url = checkTransferUrl(text, u.use);
            ASSERT_FALSE(url) << text;
            EXPECT_EQ(url.error().message, u.invalid) << text;
        }
        for (const char *text : otherSchemes) {
            auto url = checkTransferUrl(text, u.use);
            ASSERT_FALSE(url) << text;
            EXPECT_EQ(url.error().message, u.scheme) << text;
        }
    }
}
