#include <gtest/gtest.h>

#include "prism/utf.h"

namespace {

TEST(Utf8ToUtf16, ConvertsValidText) {
    using namespace std::string_literals;
    struct Case {
        std::string input;
        std::u16string expected;
    } cases[] = {
        {"", u""},
        {"dds,png", u"dds,png"},
        {"a\0b"s, u"a\0b"s},                        // the byte length bounds the conversion
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},    // two-byte sequences
        {"\xE2\x82\xAC", u"\u20AC"},                // three bytes
        {"\xF0\x9F\x98\x80", u"\U0001F600"},        // four bytes: a surrogate pair
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},        // the last code point
        {"\xEF\xBB\xBFx", u"\uFEFFx"},              // a byte-order mark is kept
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win32::Utf8ToUtf16(c.input), c.expected) << c.input;
    }
}

TEST(Utf8ToUtf16, RejectsInvalidSequences) {
    const char* inputs[] = {
        "\xFF",                  // never valid
        "ok\xFF",                // after valid text
        "\x80",                  // stray continuation
        "\xC3",                  // truncated
        "\xE2\x82",              // truncated
        "\xC0\xAF",              // overlong
        "\xE0\x80\xAF",          // overlong
        "\xED\xA0\x80",          // a surrogate half
        "\xF4\x90\x80\x80",      // above U+10FFFF
        "\xF8\x88\x80\x80\x80",  // five-byte form
    };
    for (const char* input : inputs) {
        try {
            win32::Utf8ToUtf16(input);
            ADD_FAILURE() << "accepted " << testing::PrintToString(std::string(input));
        } catch (const win32::Utf8ConversionException& e) {
            EXPECT_STREQ(e.what(), "Invalid UTF-8 sequence found in input string.");
            EXPECT_EQ(e.errorCode(), 1113u);
            EXPECT_EQ(e.secondValue(), 0u);
        }
    }
}

TEST(FileFilter, ConvertsBothTexts) {
    const Prism::FileFilter filter("Image Files \xE2\x80\x93 all", "dds,png");
    EXPECT_EQ(filter.description, u"Image Files \u2013 all");
    EXPECT_EQ(filter.extensions, u"dds,png");
    EXPECT_THROW(Prism::FileFilter("\xFF", "png"), win32::Utf8ConversionException);
}

} // namespace
