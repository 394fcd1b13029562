#pragma once
// The session's secrets in the operating system's credential store (the Secret
// Service on Linux). Only the session's three values can be stored. When no
// credential store answers, the values are kept in memory for this run only
// and never written anywhere in the clear. Qt-free.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.h"

namespace corvane::platform {

inline constexpr std::array<std::string_view, 3> kCredentialKeys{"accessToken", "refreshToken", "user"};
bool isCredentialKey(std::string_view key);

// Every function runs on the GUI thread; the callbacks are called there too,
// later (never from inside the call).
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    using ReadDone = std::function<void(Expected<std::optional<std::string>>)>;
    using Done = std::function<void(Expected<void>)>;
    virtual void read(const std::string &key, ReadDone done) = 0;
    virtual void write(const std::string &key, const std::string &value, Done done) = 0;
    virtual void remove(const std::string &key, Done done) = 0;
    // False once the store fell back to memory for this run.
    virtual bool persistent() const = 0;
};

}  // namespace corvane::platform
