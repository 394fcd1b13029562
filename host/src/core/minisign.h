#pragma once
// Minisign signatures, checked with libsodium: the public key (Ed25519 with an
// 8-byte key id), the legacy form (the file itself is signed) and the
// pre-hashed form (its BLAKE2b-512 digest is signed), and the global signature
// that binds the trusted comment to the signature. Display-free; the functions
// are safe to call from any thread.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/expected.h"

namespace corvane {

struct MinisignPublicKey {
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 32> key{};
};

// A minisign public-key file: an "untrusted comment:" line and the key line.
Expected<MinisignPublicKey> parseMinisignPublicKeyFile(std::string_view text);

// The update key setting: the Base64 text of a public-key file.
Expected<MinisignPublicKey> parseUpdatePublicKey(std::string_view base64);

// Verifies `data` against a signature given as the Base64 text of a minisign
// signature file. Fails with a reason when the signature cannot be decoded, was
// made by another key, does not match the data, or its trusted comment was
// altered.
Expected<void> verifyMinisignSignature(const MinisignPublicKey &key, std::string_view signatureBase64,
                                       std::span<const std::uint8_t> data);

// Standard Base64 (with padding) to bytes; nullopt-like error on bad input.
Expected<std::string> decodeBase64(std::string_view text);

}  // namespace corvane
