#pragma once
// Scanning the process command line. Display-free.
#include <span>
#include <string>
#include <string_view>

namespace corvane {

inline constexpr std::string_view kHiddenArgument = "--hidden";

// True when any argument after the program name equals "--hidden" exactly; an
// argument that only begins with it ("--hidden=1", "--hiddenx") does not count.
bool hasHiddenArgument(std::span<const std::string> argv);

}  // namespace corvane
