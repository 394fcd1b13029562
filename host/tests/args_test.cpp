/*
 * Table-driven test of hasHiddenArgument: only an exact "--hidden" after argv[0] counts, at any
 * position. Case changes, prefixes, suffixes, an attached value, a leading space or the text
 * inside another argument all fail, as do an argv holding only the program name and an empty argv.
 */
#include "core/args.h"

#include <gtest/gtest.h>

#include <vector>

using corvane::hasHiddenArgument;

TEST(HiddenArgument, MatchesOnlyTheExactArgumentAnywhere) {
    struct Case {
        std::vector<std::string> argv;
        bool hidden;
    };
    const Case cases[] = {
        {{"corvane"}, false},
        {{"corvane", "--hidden"}, true},
        {{"corvane", "--verbose", "x", "--hidden"}, true},
        {{"corvane", "--hidden", "--other"}, true},
        {{"corvane", "--hidden=1"}, false},
        {{"corvane", "--hiddenx"}, false},
        {{"corvane", "-hidden"}, false},
        {{"corvane", "--HIDDEN"}, false},
        {{"corvane", " --hidden"}, false},
        {{"corvane", "corvane://invite/abc?--hidden"}, false},
        {{"--hidden"}, false},  // the program name itself is not an argument
        {{}, false},
    };
    for (const auto &c : cases) {
        std::string joined;
        // Brackets make whitespace visible in the failure message, so " --hidden" shows as "[
        // --hidden]".
        for (const auto &a : c.argv) joined += "[" + a + "]";
        EXPECT_EQ(hasHiddenArgument(c.argv), c.hidden) << joined;
    }
}
