/*
 * Tells whether a key is one of the three values the credential store accepts.
 */
#include "platform/credential_store.h"

#include <algorithm>

namespace corvane::platform {

bool isCredentialKey(std::string_view key) {
    return std::find(kCredentialKeys.begin(), kCredentialKeys.end(), key) != kCredentialKeys.end();
}

}  // namespace corvane::platform
