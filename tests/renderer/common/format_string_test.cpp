#include <gtest/gtest.h>

#include "prism/format_string.h"

namespace {

TEST(FormatString, HoldsExactlyTheFormattedText) {
    EXPECT_EQ(Prism::formatString("%s", ""), "");
    EXPECT_EQ(Prism::formatString("Load Operation #%u: siz %u and tile descriptor #%u", 3u, 2u, 7u),
              "Load Operation #3: siz 2 and tile descriptor #7");
    // Longer than any small buffer, with the terminator not counted.
    const std::string wide(5000, 'x');
    const std::string text = Prism::formatString("[%s]", wide.c_str());
    EXPECT_EQ(text.size(), 5002u);
    EXPECT_EQ(text, "[" + wide + "]");
}

} // namespace
