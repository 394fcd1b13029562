/*
 * Pins the exact Content-Security-Policy text that buildPolicy produces for a release-style
 * profile and for a loopback development profile, and checks that the generated profiles reproduce
 * those same strings. Further cases feed malformed origins and expect a refusal that names the
 * field. The served-documents variant is derived by deleting directives from the full text. Other
 * cases check where injectPolicyMeta places the meta tag and how it escapes the policy. The
 * expected strings are compared whole, so any change to directive order, spacing or origin lists
 * in the builder must be mirrored here.
 */
#include "core/policy.h"

#include <gtest/gtest.h>

#include "build_settings.h"

using namespace corvane;

namespace {

// Release-style profile from which the expected production text below is built. That text never
// names the API origin on its own; the API origin falls under the subdomain wildcard listed for
// the web origin.
const ProfileSettings kRelease{"release",
                               "https://api.corvane.app",
                               "https://corvane.app",
                               "https://api.klipy.com",
                               "https://static.klipy.com",
                               "",
                               "",
                               PolicyKind::Production};
// Development profile with every origin pointed at one loopback port. The expected text still
// builds https, wss and wildcard forms from that address, even though it is an IP, and adds the
// plain http form.
const ProfileSettings kLocal{
    "local", "http://127.0.0.1:8787", "http://127.0.0.1:8787", "http://127.0.0.1:8787", "http://127.0.0.1:8787", "",
    "",      PolicyKind::Development};

// In the production text, the GIF media host is allowed only for images and media, and the GIF API
// host only in connect-src. script-src allows WebAssembly compilation but no eval.
const char *kProductionPolicy =
    "default-src 'self' app: data: blob:; base-uri 'self'; form-action 'self'; object-src 'none'; "
    "frame-ancestors 'none'; "
    "img-src 'self' app: data: blob: https://corvane.app https://*.corvane.app https://static.klipy.com; "
    "media-src 'self' app: data: blob: https://corvane.app https://*.corvane.app https://static.klipy.com; "
    "font-src 'self' data: https://corvane.app https://*.corvane.app; "
    "style-src 'self' 'unsafe-inline'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self' blob:; "
    "connect-src 'self' https://corvane.app https://*.corvane.app wss://corvane.app wss://*.corvane.app "
    "https://api.klipy.com";

// Any-port loopback origins under both host names and all four schemes. String-literal
// concatenation appends them to the img, media, font and connect directives of the development
// text only.
#define LOOPBACK                                                                                      \
    "http://127.0.0.1:* http://localhost:* https://127.0.0.1:* https://localhost:* ws://127.0.0.1:* " \
    "ws://localhost:* wss://127.0.0.1:* wss://localhost:*"

// Differs from production in its origins and in the extra 'unsafe-eval' in script-src. font-src
// lists no plain http form of the configured origin, unlike the other three origin lists.
const char *kDevelopmentPolicy =
    "default-src 'self' app: data: blob:; base-uri 'self'; form-action 'self'; object-src 'none'; "
    "frame-ancestors 'none'; "
    "img-src 'self' app: data: blob: https://127.0.0.1:8787 https://*.127.0.0.1:8787 http://127.0.0.1:8787 " LOOPBACK
    "; "
    "media-src 'self' app: data: blob: https://127.0.0.1:8787 https://*.127.0.0.1:8787 http://127.0.0.1:8787 " LOOPBACK
    "; "
    "font-src 'self' data: https://127.0.0.1:8787 https://*.127.0.0.1:8787 " LOOPBACK
    "; "
    "style-src 'self' 'unsafe-inline'; script-src 'self' 'wasm-unsafe-eval' 'unsafe-eval'; worker-src 'self' blob:; "
    "connect-src 'self' https://127.0.0.1:8787 https://*.127.0.0.1:8787 wss://127.0.0.1:8787 wss://*.127.0.0.1:8787 "
    "http://127.0.0.1:8787 " LOOPBACK;

}  // namespace

TEST(Policy, ProductionText) {
    auto p = buildPolicy(PolicyKind::Production, kRelease);
    // The streamed error() is evaluated only when the assertion fails, so it is never read from a
    // successful result, and ASSERT stops the case before *p is dereferenced.
    ASSERT_TRUE(p) << p.error().message;
    EXPECT_EQ(*p, kProductionPolicy);
}

TEST(Policy, DevelopmentText) {
    auto p = buildPolicy(PolicyKind::Development, kLocal);
    ASSERT_TRUE(p) << p.error().message;
    EXPECT_EQ(*p, kDevelopmentPolicy);
}

// The generated settings carry both profiles; each picks its policy kind.
TEST(Policy, GeneratedProfilesBuildTheirPolicies) {
    // The flags make the test fail if the generated table lacks either profile; without them the
    // loop alone would pass on an empty table.
    bool sawLocal = false, sawRelease = false;
    for (const auto &profile : generated::kProfiles) {
        auto p = buildPolicy(profile.policy, profile);
        ASSERT_TRUE(p) << profile.name << ": " << p.error().message;
        if (profile.name == "release") {
            sawRelease = true;
            EXPECT_EQ(profile.policy, PolicyKind::Production);
            EXPECT_EQ(*p, kProductionPolicy);
        }
        if (profile.name == "local") {
            sawLocal = true;
            EXPECT_EQ(profile.policy, PolicyKind::Development);
            EXPECT_EQ(*p, kDevelopmentPolicy);
        }
    }
    EXPECT_TRUE(sawLocal && sawRelease);
}

TEST(Policy, RejectsOriginsThatCouldBreakThePolicy) {
    // Each entry lacks a scheme or host, carries a path or trailing slash, smuggles a directive
    // separator, quote or space, uses a scheme other than http(s), or has an empty, out-of-range
    // or doubled port.
    for (const char *bad : {"corvane.app", "https://", "https://corvane.app/", "https://corvane.app; script-src *",
                            "javascript:alert(1)", "https://a b", "https://x.app:99999", "https://x.app:", "ftp://x",
                            "https://x.app:1:2", "https://'unsafe-inline'"}) {
        // Copying the release profile means only webOrigin varies. The error must name that field
        // so the failing setting can be told apart.
        ProfileSettings s = kRelease;
        s.webOrigin = bad;
        auto p = buildPolicy(PolicyKind::Production, s);
        ASSERT_FALSE(p) << bad;
        EXPECT_NE(p.error().message.find("webOrigin"), std::string::npos);
    }
    ProfileSettings s = kRelease;
    // The no-path rule also holds for the GIF media origin; here only the refusal is checked, not
    // the message.
    s.gifMediaOrigin = "https://static.klipy.com/path";
    EXPECT_FALSE(buildPolicy(PolicyKind::Production, s));
}

namespace {
// Removes the first occurrence of part and records a failure if it is absent. Expected strings
// built with it therefore break loudly when the source text changes, instead of silently matching.
std::string without(std::string text, std::string_view part) {
    const auto at = text.find(part);
    EXPECT_NE(at, std::string::npos) << part;
    if (at != std::string::npos) text.erase(at, part.size());
    return text;
}
}  // namespace

// Documents served from the asset table get the policy without the directives a
// <meta> cannot carry, and never with 'unsafe-eval' (the bundle is built code);
// the development policy keeps its loopback origins.
TEST(Policy, ServedDocumentsPolicy) {
    // frame-ancestors goes together with its trailing separator and space, so the production text
    // loses exactly that directive and keeps everything else in place.
    EXPECT_EQ(policyForServedDocuments(kProductionPolicy), without(kProductionPolicy, "frame-ancestors 'none'; "));
    const std::string dev = policyForServedDocuments(kDevelopmentPolicy);
    // 'unsafe-eval' is removed with its leading space, turning "'wasm-unsafe-eval' 'unsafe-eval';"
    // into "'wasm-unsafe-eval';", which the next line checks directly.
    EXPECT_EQ(dev, without(without(kDevelopmentPolicy, "frame-ancestors 'none'; "), " 'unsafe-eval'"));
    EXPECT_NE(dev.find("script-src 'self' 'wasm-unsafe-eval'; "), std::string::npos);
    // The rewrite must keep the configured origin and the any-port loopback origins in the served
    // development policy.
    EXPECT_NE(dev.find("connect-src 'self' https://127.0.0.1:8787"), std::string::npos);
    EXPECT_NE(dev.find("ws://127.0.0.1:*"), std::string::npos);
}

TEST(Policy, InjectedAsFirstElementOfHead) {
    const std::string meta = R"(<meta http-equiv="Content-Security-Policy" content="default-src 'self'">)";
    struct Case {
        const char *html;
        std::string expected;
    };
    // Cases cover an upper-case head tag with attributes, an element whose name only starts with
    // head, html without head, neither html nor head, and bare text. A missing head is created
    // around the tag right after the opening html tag, after the doctype, or at the very start.
    const Case cases[] = {
        {"<!doctype html><html><head><meta charset=\"UTF-8\"></head><body></body></html>",
         "<!doctype html><html><head>" + meta + "<meta charset=\"UTF-8\"></head><body></body></html>"},
        {"<HTML><HEAD lang=en>\n<title>x</title></HEAD></HTML>",
         "<HTML><HEAD lang=en>" + meta + "\n<title>x</title></HEAD></HTML>"},
        {"<html><header></header><head></head></html>", "<html><header></header><head>" + meta + "</head></html>"},
        {"<!doctype html><html lang=\"en\"><body></body></html>",
         "<!doctype html><html lang=\"en\"><head>" + meta + "</head><body></body></html>"},
        {"<!doctype html><p>hi", "<!doctype html><head>" + meta + "</head><p>hi"},
        {"plain", "<head>" + meta + "</head>plain"},
    };
    for (const auto &c : cases) EXPECT_EQ(injectPolicyMeta(c.html, "default-src 'self'"), c.expected) << c.html;
}

TEST(Policy, InjectedPolicyIsEscapedForTheAttribute) {
    // The double quote, less-than, greater-than and ampersand each become entities, and the
    // entities made for the first three are not escaped a second time.
    const auto out = injectPolicyMeta("<head></head>", "a\"b<c>&d");
    EXPECT_EQ(out, R"(<head><meta http-equiv="Content-Security-Policy" content="a&quot;b&lt;c&gt;&amp;d"></head>)");
}
