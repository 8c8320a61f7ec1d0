/*
 * Checks version parsing, printing and ordering through a table of texts and a few direct
 * comparisons. Each text is parsed into a version that already holds values, so a refused text can
 * be shown to leave its target alone.
 */
#include <gtest/gtest.h>

#include "recomp/version.h"

namespace version_test {

using recomp::Version;

// Refused rows give just the text and false; their remaining fields keep defaults that are not
// compared.
struct VersionCase {
    const char* text;
    bool accepted;
    int32_t major = 0, minor = 0, patch = 0;
    const char* suffix = "";
};

TEST(VersionTest, FromStringAcceptsOnlyThreeNumbersAndASignedSuffix) {
    // 65535 is accepted while 65536 and 70000 are refused, and a suffix has to begin with - or +.
    const VersionCase cases[] = {
        {"1.2.3", true, 1, 2, 3, ""},
        {"1.2.3-beta", true, 1, 2, 3, "-beta"},
        {"1.2.3+build.7", true, 1, 2, 3, "+build.7"},
        {"007.0.65535", true, 7, 0, 65535, ""},
        {"1.2", false},
        {"1..3", false},
        {"a.2.3", false},
        {"1.2.x", false},
        {"1.2.3beta", false},
        {"1.2.70000", false},
        {"65536.0.0", false},
        {"-1.2.3", false},
        {" 1.2.3", false},
        {"1.2.", false},
        {"", false},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Prefilled so that a parse which fails late, as for 1.2.x, would show any number it had
        // already stored.
        Version out{9, 9, 9, "kept"};
        ASSERT_EQ(Version::from_string(c.text, out), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(out.major, c.major);
            EXPECT_EQ(out.minor, c.minor);
            EXPECT_EQ(out.patch, c.patch);
            EXPECT_EQ(out.suffix, c.suffix);
        } else {
            EXPECT_EQ(out.to_string(), "9.9.9kept");
        }
    }
}

TEST(VersionTest, FreshVersionPrintsMinusOnesAndOrderIgnoresSuffix) {
    EXPECT_EQ(Version{}.to_string(), "-1.-1.-1");
    EXPECT_EQ((Version{1, 2, 3, "-rc"}).to_string(), "1.2.3-rc");

    EXPECT_EQ((Version{1, 2, 3, "-a"}).compare_numbers(Version{1, 2, 3, "+b"}), 0);
    EXPECT_EQ((Version{1, 9, 9, ""}).compare_numbers(Version{2, 0, 0, ""}), -1);
    EXPECT_EQ((Version{1, 2, 4, ""}).compare_numbers(Version{1, 2, 3, ""}), 1);
}

} // namespace version_test
