#pragma once
// The content security policy of every HTML document served from the asset
// table, built from the build settings. Display-free.
#include <string>
#include <string_view>

#include "core/expected.h"
#include "core/settings.h"

namespace corvane {

// The full policy text for a profile: the production policy, or the development
// policy (loopback origins on any port and 'unsafe-eval' added). Fails when an
// origin in the settings is not a plain http(s) origin.
Expected<std::string> buildPolicy(PolicyKind kind, const ProfileSettings &settings);

// The policy as delivered in a <meta http-equiv> element: directives that browsers
// ignore (and warn about) in that position are left out. frame-ancestors is one;
// the host refuses to be framed or to open other windows in any case.
std::string policyForMetaElement(std::string_view policy);

// Inserts <meta http-equiv="Content-Security-Policy" content="..."> as the first
// element of <head>. A document without a <head> gets one. The policy is escaped
// for the attribute.
std::string injectPolicyMeta(std::string_view html, std::string_view policy);

}  // namespace corvane
