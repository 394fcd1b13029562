/*
 * Checks minisign keys and signatures with libsodium. The key and the signature arrive as Base64
 * text of whole minisign files, so decodeBase64 runs twice: once on the file, and once on each
 * line's payload after lines splits it. verifyMinisignSignature checks in a fixed order: file
 * shape, algorithm, key id, the signature over the data, then the global signature over the
 * signature and trusted comment. It returns the first failure.
 */
#include "core/minisign.h"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace corvane {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// sodium_init runs once, on the first call, and its result is kept. Every path here calls
// decodeBase64 before any other libsodium function, so initialisation always comes first.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Lines without their "\n" or "\r\n"; a final empty line is dropped.
std::vector<std::string_view> lines(std::string_view text) {
    // Example: "a\r\nb\n" gives "a" and "b". An empty line in the middle, as in "a\n\nb", is kept,
    // so the exact row counts below reject it.
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

}  // namespace

Expected<std::string> decodeBase64(std::string_view text) {
    if (!sodiumReady()) return failure("libsodium could not be initialised");
    // This is an upper bound on the decoded size: every 4 characters give at most 3 bytes, plus 3
    // for a final incomplete group.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char *end = nullptr;
    // With no ignore set and end required to reach the last character, whitespace, trailing
    // characters and partial input are rejected.
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return invalid("not valid Base64");
    out.resize(length);
    return out;
}

Expected<MinisignPublicKey> parseMinisignPublicKeyFile(std::string_view text) {
    const auto rows = lines(text);
    if (rows.size() != 2 || !rows[0].starts_with(kUntrustedPrefix))
        return invalid("public key is not a minisign public-key file (a comment line and a key line)");
    auto raw = decodeBase64(rows[1]);
    if (!raw) return invalid("public key line is not valid Base64");
    // A valid key line decodes to 42 bytes: the tag Ed, the 8-byte key id at offset 2 and the
    // 32-byte key at offset 10.
    if (raw->size() != 42 || raw->compare(0, 2, "Ed") != 0)
        return invalid("public key line does not hold an Ed25519 minisign key");
    MinisignPublicKey key;
    std::memcpy(key.keyId.data(), raw->data() + 2, 8);
    std::memcpy(key.key.data(), raw->data() + 10, 32);
    return key;
}

// The setting is the Base64 of the whole key file, whose key line is Base64 again. An empty
// setting is reported as not configured rather than as bad Base64.
Expected<MinisignPublicKey> parseUpdatePublicKey(std::string_view base64) {
    if (base64.empty()) return invalid("no update public key is configured");
    auto file = decodeBase64(base64);
    if (!file) return invalid("update public key is not valid Base64");
    return parseMinisignPublicKeyFile(*file);
}

Expected<void> verifyMinisignSignature(const MinisignPublicKey &key, std::string_view signatureBase64,
                                       std::span<const std::uint8_t> data) {
    auto file = decodeBase64(signatureBase64);
    if (!file) return invalid("signature is not valid Base64");
    const auto rows = lines(*file);
    // Exactly four lines are required: untrusted comment, signature line, trusted comment and
    // global signature.
    if (rows.size() != 4 || !rows[0].starts_with(kUntrustedPrefix) || !rows[2].starts_with(kTrustedPrefix))
        return invalid("signature is not a minisign signature file");
    auto signatureLine = decodeBase64(rows[1]);
    // A valid signature line decodes to 74 bytes: a two-byte algorithm tag, the 8-byte key id and
    // the 64-byte Ed25519 signature at offset 10.
    if (!signatureLine || signatureLine->size() != 74) return invalid("signature line is malformed");
    auto globalSignature = decodeBase64(rows[3]);
    if (!globalSignature || globalSignature->size() != crypto_sign_BYTES)
        return invalid("global signature line is malformed");

    const std::string_view algorithm(signatureLine->data(), 2);
    // ED means the data's BLAKE2b digest was signed, and Ed means the data itself was. Any other
    // tag fails before any cryptography runs.
    const bool preHashed = algorithm == "ED";
    if (!preHashed && algorithm != "Ed") return invalid("signature algorithm is not supported");
    if (std::memcmp(signatureLine->data() + 2, key.keyId.data(), 8) != 0)
        return invalid("signature was made with a different key");
    const auto *signature = reinterpret_cast<const unsigned char *>(signatureLine->data() + 10);

    int verified;
    if (preHashed) {
        // crypto_generichash_BYTES_MAX is 64, so this is the unkeyed 512-bit BLAKE2b digest of the
        // data.
        unsigned char digest[crypto_generichash_BYTES_MAX];
        crypto_generichash(digest, sizeof digest, data.data(), data.size(), nullptr, 0);
        verified = crypto_sign_verify_detached(signature, digest, sizeof digest, key.key.data());
    } else {
        verified = crypto_sign_verify_detached(signature, data.data(), data.size(), key.key.data());
    }
    if (verified != 0) return invalid("signature does not match the file");

    // The global signature covers the signature bytes followed by the trusted comment.
    const std::string_view trusted = rows[2].substr(kTrustedPrefix.size());
    std::string signedComment(reinterpret_cast<const char *>(signature), crypto_sign_BYTES);
    signedComment.append(trusted);
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(globalSignature->data()),
                                    reinterpret_cast<const unsigned char *>(signedComment.data()), signedComment.size(),
                                    key.key.data()) != 0)
        return invalid("trusted comment signature does not match");
    return {};
}

}  // namespace corvane
