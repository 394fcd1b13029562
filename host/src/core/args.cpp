#include "core/args.h"

#include <algorithm>

namespace corvane {

bool hasHiddenArgument(std::span<const std::string> argv) {
    if (argv.empty()) return false;
    const auto args = argv.subspan(1);  // argv[0] is the program itself
    return std::any_of(args.begin(), args.end(), [](const std::string &a) { return a == kHiddenArgument; });
}

}  // namespace corvane
