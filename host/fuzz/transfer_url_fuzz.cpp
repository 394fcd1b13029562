// Any text either fails with one of its command's two messages or becomes a
// normalized http(s) address: printable ASCII without spaces, starting with
// the scheme and "//", accepted again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/transfer_url.h"

using corvane::TransferUrlUse;

namespace {

// The input is printed with an explicit length because the view is not NUL-terminated; aborting
// keeps the case for the fuzzer.
void fail(const char *what, std::string_view input, const std::string &out) {
    std::fprintf(stderr, "checkTransferUrl: %s (input \"%.*s\", output \"%s\")\n", what, int(input.size()),
                 input.data(), out.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    // The same input is checked under each of the three uses, since each use has its own pair of
    // refusal messages.
    for (TransferUrlUse use : {TransferUrlUse::Upload, TransferUrlUse::Download, TransferUrlUse::ExternalLink}) {
        const auto messages = corvane::transferUrlMessages(use);
        auto url = corvane::checkTransferUrl(input, use);
        if (!url) {
            const std::string &m = url.error().message;
            // A refusal is acceptable only with that use's invalid or scheme message; any other
            // text aborts.
            if (m != messages.invalid && m != messages.scheme) fail("an unexpected message", input, m);
            continue;
        }
        const std::string &out = *url;
        if (out.rfind("http://", 0) != 0 && out.rfind("https://", 0) != 0) fail("not an http(s) address", input, out);
        for (char c : out) {
            const auto u = static_cast<unsigned char>(c);
            // Space, DEL and every byte above 0x7F are rejected, so an accepted address holds only
            // bytes 0x21 through 0x7E.
            if (u <= 0x20 || u >= 0x7F) fail("a character outside printable ASCII", input, out);
        }
        // Feeding the output back must succeed and return it unchanged, so normalization is
        // idempotent for that use.
        auto again = corvane::checkTransferUrl(out, use);
        if (!again) fail("the normalized address is refused", input, out);
        if (*again != out) fail("normalizing twice changes the address", input, *again);
    }
    return 0;
}
