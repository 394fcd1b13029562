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

// The policy as injected into documents served from the asset table, in a
// <meta http-equiv> element:
// - directives that browsers ignore (and warn about) there are left out;
//   frame-ancestors is one, and the host refuses new windows in any case;
// - 'unsafe-eval' is left out of script-src: the development policy carries it
//   for a development server's hot reloading, while the asset table only ever
//   holds the built bundle, which never evaluates strings as code.
// The loopback origins of the development policy stay: the local service runs there.
std::string policyForServedDocuments(std::string_view policy);

// Inserts <meta http-equiv="Content-Security-Policy" content="..."> as the first
// element of <head>. A document without a <head> gets one. The policy is escaped
// for the attribute.
std::string injectPolicyMeta(std::string_view html, std::string_view policy);

}  // namespace corvane
