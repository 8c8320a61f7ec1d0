#pragma once
// UTF-8 to UTF-16 conversion for texts handed to the platform in UTF-16
// (dialog filters and the like), and the file-dialog filter record.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace win32 {

// A failed conversion. The code is the system error code the conversion
// reports (1113 for an invalid sequence); the second value is always 0.
class Utf8ConversionException : public std::runtime_error {
public:
    Utf8ConversionException(const std::string& message, uint32_t errorCode, uint32_t second = 0)
        : std::runtime_error(message), code(errorCode), extra(second) {}

    uint32_t errorCode() const { return code; }
    uint32_t secondValue() const { return extra; }

private:
    uint32_t code;
    uint32_t extra;
};

// No unicode translation exists for the input.
constexpr uint32_t ErrorNoUnicodeTranslation = 1113;

// Converts the bytes of `s` (embedded zero bytes included). Throws
// std::overflow_error for inputs longer than 2^31 - 1 bytes and
// Utf8ConversionException for invalid UTF-8.
std::u16string Utf8ToUtf16(std::string_view s);

} // namespace win32

namespace Prism {

// One filter of the file pickers: a description ("Image Files") and its
// comma-separated extensions without dots ("dds,png").
struct FileFilter {
    std::u16string description;
    std::u16string extensions;

    FileFilter(std::string_view description, std::string_view extensions)
        : description(win32::Utf8ToUtf16(description)), extensions(win32::Utf8ToUtf16(extensions)) {}
};

} // namespace Prism
