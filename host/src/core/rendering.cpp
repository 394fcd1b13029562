/*
 * Classifies a GL_RENDERER string as software by a case-insensitive substring search for known
 * software rasterizer names.
 */
#include "core/rendering.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace corvane {

bool isSoftwareRenderer(std::string_view renderer) {
    std::string lower(renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    static constexpr std::array<std::string_view, 6> kSoftware{
        "llvmpipe", "softpipe", "swrast", "software rasterizer", "software renderer", "gdi generic"};
    // Any substring match counts, so "Mesa LLVMpipe ..." lower-cases to a match; an empty string
    // matches nothing.
    return std::any_of(kSoftware.begin(), kSoftware.end(),
                       [&lower](std::string_view name) { return lower.find(name) != std::string::npos; });
}

}  // namespace corvane
