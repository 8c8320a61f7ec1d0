/*
 * Converts strict UTF-8 to UTF-16, decoding one code point at a time and throwing at the first
 * malformed sequence, so no partial result reaches the caller.
 */
#include <climits>

#include "prism/utf.h"

namespace win32 {

namespace {

[[noreturn]] void throwInvalid() {
    throw Utf8ConversionException("Invalid UTF-8 sequence found in input string.", ErrorNoUnicodeTranslation, 0);
}

// Decodes one strict UTF-8 sequence at s[i] (no overlong forms, no
// surrogates, nothing above U+10FFFF) and advances i.
char32_t decode(std::string_view s, size_t& i) {
    const auto lead = uint8_t(s[i++]);
    if (lead < 0x80) {
        return lead;
    }
    int count;
    char32_t cp, minimum;
    if ((lead & 0xE0) == 0xC0) {
        count = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
        throwInvalid();
    }
    for (int k = 0; k < count; k++) {
        // The bounds test must come first, so that a sequence cut off at the end of the input
        // throws instead of being read past it.
        if (i >= s.size() || (uint8_t(s[i]) & 0xC0) != 0x80) {
            throwInvalid();
        }
        cp = (cp << 6) | (uint8_t(s[i++]) & 0x3F);
    }
    // `minimum` catches overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte sequence
    // needs.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        throwInvalid();
    }
    return cp;
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
    if (s.empty()) {
        return {};
    }
    if (s.size() > size_t(INT_MAX)) {
        throw std::overflow_error("Input string too long: size_t-length doesn't fit into int.");
    }
    std::u16string result;
    // Enough for any input: one to three bytes yield one unit and four bytes yield two.
    result.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const char32_t cp = decode(s, i);
        if (cp < 0x10000) {
            result.push_back(char16_t(cp));
        } else {
            // U+1F600 leaves 0xF600 after the subtraction, giving the pair D83D DE00.
            result.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            result.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    return result;
}

} // namespace win32
