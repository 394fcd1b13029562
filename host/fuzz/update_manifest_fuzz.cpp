// What arrives from the update endpoint before anything is verified: the
// manifest, the versions in it and the signature text. Any input either fails
// with a reason or gives a manifest whose version orders consistently; no
// signature made of the input verifies under a fixed key.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/minisign.h"
#include "core/update_manifest.h"
#include "core/version.h"

namespace {

void fail(const char *what, std::string_view input) {
    std::fprintf(stderr, "update manifest: %s (input \"%.*s\")\n", what, int(input.size()), input.data());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);

    auto manifest = corvane::parseReleaseManifest(input, corvane::kUpdatePlatformKey);
    if (manifest) {
        if (manifest->url.empty() || manifest->signature.empty()) fail("an entry without url or signature", input);
        auto again = corvane::parseSemanticVersion(manifest->version);
        if (!again || corvane::compareVersions(*again, manifest->parsedVersion) != 0)
            fail("the manifest's version does not parse to itself", input);
        (void)corvane::appUpdateInfo(*manifest, "0.1.9").dump();
    } else if (manifest.error().message.empty()) {
        fail("a failure without a reason", input);
    }

    // Versions: antisymmetric against a fixed one and equal to themselves.
    if (auto version = corvane::parseSemanticVersion(input)) {
        auto fixed = *corvane::parseSemanticVersion("1.2.3-beta.2");
        if (corvane::compareVersions(*version, *version) != 0) fail("a version unequal to itself", input);
        if (corvane::compareVersions(*version, fixed) != -corvane::compareVersions(fixed, *version))
            fail("an order that is not antisymmetric", input);
    }

    if (auto formatted = corvane::formatPublicationTime(input); formatted && formatted->size() != 26)
        fail("a publication time of another shape", input);

    static const corvane::MinisignPublicKey key = [] {
        corvane::MinisignPublicKey k;
        for (std::size_t i = 0; i < k.key.size(); ++i) k.key[i] = std::uint8_t(i * 7 + 1);
        return k;
    }();
    if (corvane::verifyMinisignSignature(key, input, {data, size})) fail("a made-up signature verified", input);
    (void)corvane::parseUpdatePublicKey(input);
    return 0;
}
