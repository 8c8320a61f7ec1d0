/*
 * Formats in two passes, one to measure and one to write.
 */
#include "prism/format_string.h"

#include <cstdarg>
#include <cstdio>

namespace Prism {

std::string formatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    // Measuring uses up its argument list, so it works on a copy.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    if (length > 0) {
        text.resize(size_t(length));
        // The extra byte is the string's own terminator.
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    return text;
}

} // namespace Prism
