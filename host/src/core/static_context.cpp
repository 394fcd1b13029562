/*
 * Assembles the start-up context. It picks the active profile by name, confirms that the asset
 * table can serve /index.html, and builds the full policy and its served-document variant. Each
 * failure is returned as an Invalid error with a prefix saying which step failed.
 */
#include "core/static_context.h"

#include "core/policy.h"

namespace corvane {

Expected<StaticContext> buildStaticContext(const AppIdentity &identity, std::span<const ProfileSettings> profiles,
                                           std::string_view activeProfile, std::span<const AssetEntry> assets) {
    const ProfileSettings *profile = nullptr;
    // The loop does not stop at a match, so when names repeat, the last matching profile is used.
    for (const auto &p : profiles) {
        if (p.name == activeProfile) profile = &p;
    }
    if (!profile) return makeError(ErrorKind::Invalid, "unknown build profile \"" + std::string(activeProfile) + "\"");

    AssetTable table(assets);
    auto index = table.lookup("/index.html");
    if (!index) {
        return makeError(ErrorKind::Invalid, "the asset table cannot serve /index.html: " + index.error().message);
    }

    auto policy = buildPolicy(profile->policy, *profile);
    if (!policy)
        return makeError(ErrorKind::Invalid, "the content security policy cannot be built: " + policy.error().message);
    // The meta variant is derived from the full text, so both always come from the same settings.
    std::string meta = policyForServedDocuments(*policy);
    return StaticContext{identity, *profile, std::move(table), std::move(policy).value(), std::move(meta)};
}

}  // namespace corvane
