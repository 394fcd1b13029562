// Any suggested name cleans to a plain, stable file name: not empty, valid
// UTF-8, no path separator or other forbidden character, no control
// character, nothing a shell or file system reads as "." or "..", and
// cleaning it again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/file_name.h"

namespace {

void fail(const char *what, const std::string &out) {
    std::fprintf(stderr, "sanitize_file_name: %s (output %zu bytes: \"%s\")\n", what, out.size(), out.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::string out = corvane::sanitize_file_name(input);

    if (out.empty()) fail("empty", out);
    if (corvane::target_path_to_string(out) != out) fail("not valid UTF-8", out);
    if (out == "." || out == "..") fail("a directory name", out);
    if (out.front() == '.' || out.front() == '-' || out.front() == ' ') fail("bad first character", out);
    if (out.back() == '.' || out.back() == ' ') fail("bad last character", out);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c < 0x20 || c == 0x7F) fail("a control character", out);
        if (std::string_view("\"*/:<>?\\|").find(char(c)) != std::string_view::npos) fail("a forbidden character", out);
        // C1 controls are U+0080..U+009F, encoded C2 80..C2 9F.
        if (c == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) <= 0x9F) {
            fail("a C1 control character", out);
        }
    }
    if (corvane::sanitize_file_name(out) != out) fail("not stable when cleaned again", out);
    return 0;
}
