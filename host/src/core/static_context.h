#pragma once
// The static application context the host starts with: identity, active build
// profile, asset table and content security policy. Building it checks that the
// bundle can actually be served; any failure ends start-up (exit status 101).
#include <span>
#include <string>
#include <string_view>

#include "core/asset_table.h"
#include "core/expected.h"
#include "core/settings.h"

namespace corvane {

struct StaticContext {
    AppIdentity identity;
    ProfileSettings profile;
    AssetTable assets;
    std::string policy;      // the full policy text
    std::string metaPolicy;  // the policy as injected into HTML served from the asset table
};

Expected<StaticContext> buildStaticContext(const AppIdentity &identity, std::span<const ProfileSettings> profiles,
                                           std::string_view activeProfile, std::span<const AssetEntry> assets);

}  // namespace corvane
