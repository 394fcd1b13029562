/*
 * Tests the multipart/form-data builder used for presigned uploads. buildMultipartForm writes each
 * field as its own part in the map's key order, then the part named file last. That part's
 * Content-Type header comes from the field Content-Type or content-type. The build yields the
 * body, the header value and the boundary, or an error. Names are percent-escaped so they cannot
 * leave their header, and an invalid media type or a boundary found in the file fails the build.
 * uploadStatusOutcome turns an HTTP status into success or a user message.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/multipart.h"

using namespace corvane;

namespace {

const std::string kBoundary = "BOUNDARY123";

// Builds one part the way the builder lays it out: delimiter line, headers, blank line, data, then
// CRLF.
std::string part(const std::string &headers, const std::string &data) {
    return "--" + kBoundary + "\r\n" + headers + "\r\n\r\n" + data + "\r\n";
}

}  // namespace

TEST(Multipart, FieldsThenTheFilePartLastWithItsContentType) {
    // std::map orders keys bytewise, so Content-Type (capital C) sorts before key and policy,
    // which matches the expected part order.
    const std::map<std::string, std::string> fields{{"key", "a/b.png"}, {"Content-Type", "image/png"}, {"policy", "p"}};
    auto form = buildMultipartForm(fields, "b.png", {0x89, 'P', 0, 0xff}, kBoundary);
    ASSERT_TRUE(form) << form.error().message;
    EXPECT_EQ(form->contentType, "multipart/form-data; boundary=" + kBoundary);
    // The Content-Type field is also sent as an ordinary part, on top of setting the file part's
    // header.
    const std::string expected = part("Content-Disposition: form-data; name=\"Content-Type\"", "image/png") +
                                 part("Content-Disposition: form-data; name=\"key\"", "a/b.png") +
                                 part("Content-Disposition: form-data; name=\"policy\"", "p") +
                                 part(
                                     "Content-Disposition: form-data; name=\"file\"; filename=\"b.png\"\r\n"
                                     "Content-Type: image/png",
                                     std::string("\x89P\0\xff", 4)) +
                                 "--" + kBoundary + "--\r\n";
    EXPECT_EQ(form->body, expected);
}

TEST(Multipart, ContentTypeComesFromTheTwoExactKeysOnly) {
    struct Case {
        std::map<std::string, std::string> fields;
        std::optional<std::string> type;
    };
    const Case cases[] = {
        {{{"Content-Type", "image/png"}, {"content-type", "text/plain"}}, "image/png"},
        {{{"content-type", "text/plain"}}, "text/plain"},
        {{{"CONTENT-TYPE", "text/plain"}, {"Content-type", "text/plain"}}, std::nullopt},
        {{{"key", "k"}}, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fileContentType(c.fields), c.type);
        auto form = buildMultipartForm(c.fields, "f", {'x'}, kBoundary);
        ASSERT_TRUE(form);
        const std::string fileHeader = "name=\"file\"; filename=\"f\"\r\n";
        const auto at = form->body.find(fileHeader);
        ASSERT_NE(at, std::string::npos);
        const std::string after = form->body.substr(at + fileHeader.size());
        if (c.type)
            EXPECT_EQ(after.rfind("Content-Type: " + *c.type + "\r\n\r\nx", 0), 0u) << after;
        else
            EXPECT_EQ(after.rfind("\r\nx\r\n", 0), 0u) << after;
    }
}

TEST(Multipart, MediaTypeValidation) {
    for (const char *ok : {"image/png", "application/vnd.api+json", "text/plain; charset=utf-8",
                           "text/plain;charset=\"a b\\\"c\"", "multipart/mixed; boundary=x; a=b"}) {
        EXPECT_TRUE(isValidMediaType(ok)) << ok;
    }
    for (const char *bad : {"", "image", "image/", "/png", "image/png;", "image/png; charset", "ima ge/png",
                            "image/png\r\nX-Injected: 1", "text/plain; a=\"open", "image/png/x", "tëxt/plain"}) {
        EXPECT_FALSE(isValidMediaType(bad)) << bad;
        // An invalid type fails the whole form rather than being sent or quietly dropped, even
        // with an empty file.
        auto form = buildMultipartForm({{"Content-Type", bad}}, "f", {}, kBoundary);
        ASSERT_FALSE(form) << bad;
        EXPECT_EQ(form.error().message, "Dosya türü yükleme isteğine eklenemedi.");
    }
}

TEST(Multipart, NamesCannotBreakOutOfTheirHeader) {
    auto form = buildMultipartForm({{"a\"\r\nX: y", "v\r\nstays data"}}, "evil\".png\r\nContent-Type: text/html", {},
                                   kBoundary);
    ASSERT_TRUE(form);
    // A quote, CR and LF in a name become %22, %0D and %0A. The value stays raw because it sits
    // after the blank line as data.
    EXPECT_NE(form->body.find("name=\"a%22%0D%0AX: y\"\r\n\r\nv\r\nstays data\r\n"), std::string::npos);
    EXPECT_NE(form->body.find("filename=\"evil%22.png%0D%0AContent-Type: text/html\"\r\n\r\n"), std::string::npos);
}

TEST(Multipart, RandomBoundaryNeverOccursInTheData) {
    // Data made of hyphens and the boundary's own prefix cannot fake a delimiter.
    std::string data(4096, '-');
    data += "----CorvaneFormBoundary";
    // No boundary is passed here, so the builder picks a random one and reports it in
    // form->boundary.
    auto form = buildMultipartForm({{"k", "v"}}, "f.bin", std::vector<std::uint8_t>(data.begin(), data.end()));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->body.rfind("--" + form->boundary + "\r\n", 0), 0u);
    std::size_t count = 0;
    for (auto at = form->body.find(form->boundary); at != std::string::npos;
         at = form->body.find(form->boundary, at + 1)) {
        ++count;
    }
    // The three matches are the delimiters for the k part and the file part plus the closing one.
    EXPECT_EQ(count, 3u);  // two part delimiters and the closing one
    // A given boundary that occurs in the file is refused rather than sent broken.
    std::string clash = "xx" + kBoundary;
    // A boundary given by the caller that occurs in the file makes the build fail.
    EXPECT_FALSE(buildMultipartForm({}, "f", std::vector<std::uint8_t>(clash.begin(), clash.end()), kBoundary));
}

TEST(Multipart, StatusMapping) {
    // Every status tested from 200 to 299 counts as success.
    for (int ok : {200, 201, 204, 299}) EXPECT_TRUE(uploadStatusOutcome(ok)) << ok;
    // 404 and 413 have their own messages. Other failures, the 302 redirect included, carry the
    // status number in the generic message.
    const std::pair<int, std::string> failures[] = {
        {404, "Dosya depolama alanı hazır değil."}, {413, "Dosya boyutu izin verilen sınırı aşıyor."},
        {403, "Dosya yüklenemedi (403)."},          {500, "Dosya yüklenemedi (500)."},
        {302, "Dosya yüklenemedi (302)."},
    };
    for (const auto &[status, message] : failures) {
        auto outcome = uploadStatusOutcome(status);
        ASSERT_FALSE(outcome) << status;
        EXPECT_EQ(outcome.error().message, message);
    }
}
