#pragma once
// Standard Base64 (RFC 4648, with padding) for bytes that cross the bridge as text. Strict: the
// length is a multiple of four, padding only at the end, no whitespace. Display-free.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane {

// True when decodeBase64 would succeed; allocates nothing.
bool isBase64(std::string_view text);

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

}  // namespace corvane
