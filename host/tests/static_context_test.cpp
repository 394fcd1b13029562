/*
 * Tests buildStaticContext, which combines the identity, the profile table, the active profile
 * name and the asset table into one context. The generated settings must yield a full policy that
 * keeps frame-ancestors and a meta variant without it or 'unsafe-eval'. A missing, corrupt or
 * absent index page, and a profile that is unknown or cannot build its policy, must each make it
 * fail.
 */
#include "core/static_context.h"

#include <gtest/gtest.h>

#include "build_settings.h"

using namespace corvane;

namespace {
// "<html></html>" compressed with brotli (quality 11).
const char kIndexBr[] = "\x0b\x06\x80\x3c\x68\x74\x6d\x6c\x3e\x3c\x2f\x68\x74\x6d\x6c\x3e\x03";
// The size excludes the literal's terminating NUL; 13 matches the length of the uncompressed text
// named above.
const AssetEntry kWithIndex[] = {{"/index.html", kIndexBr, sizeof kIndexBr - 1, 13}};
const AssetEntry kWithoutIndex[] = {{"/other.html", kIndexBr, sizeof kIndexBr - 1, 13}};
// Right name but undecodable payload, so the index page must actually decompress, not merely
// exist.
const AssetEntry kCorruptIndex[] = {{"/index.html", "\x01\x02\x03", 3, 13}};
}  // namespace

TEST(StaticContext, BuildsFromTheGeneratedSettings) {
    auto ctx = buildStaticContext(generated::kIdentity, generated::kProfiles, generated::kActiveProfile, kWithIndex);
    ASSERT_TRUE(ctx) << ctx.error().message;
    EXPECT_EQ(ctx->identity.productName, "Corvane");
    EXPECT_EQ(ctx->identity.identifier, "com.vemo.corvane.beta");
    EXPECT_EQ(ctx->identity.urlScheme, "corvane");
    EXPECT_EQ(ctx->profile.name, generated::kActiveProfile);
    EXPECT_NE(ctx->policy.find("frame-ancestors 'none'"), std::string::npos);
    EXPECT_EQ(ctx->metaPolicy.find("frame-ancestors"), std::string::npos);
    EXPECT_EQ(ctx->metaPolicy.find("'unsafe-eval'"), std::string::npos);
}

TEST(StaticContext, FailsWithoutAServablePage) {
    for (auto entries : {std::span<const AssetEntry>(kWithoutIndex), std::span<const AssetEntry>(kCorruptIndex),
                         std::span<const AssetEntry>()}) {
        auto ctx = buildStaticContext(generated::kIdentity, generated::kProfiles, generated::kActiveProfile, entries);
        ASSERT_FALSE(ctx);
        EXPECT_NE(ctx.error().message.find("/index.html"), std::string::npos) << ctx.error().message;
    }
}

TEST(StaticContext, FailsWhenThePolicyCannotBeBuilt) {
    // A one-entry table holding the broken copy lets the profile lookup succeed, so only the
    // policy step can fail.
    ProfileSettings broken = generated::kProfiles[0];
    broken.webOrigin = "not an origin";
    const ProfileSettings profiles[] = {broken};
    auto ctx = buildStaticContext(generated::kIdentity, profiles, broken.name, kWithIndex);
    ASSERT_FALSE(ctx);
    EXPECT_NE(ctx.error().message.find("content security policy"), std::string::npos);
    // A profile name absent from the table fails as well.
    EXPECT_FALSE(buildStaticContext(generated::kIdentity, generated::kProfiles, "nightly", kWithIndex));
}
