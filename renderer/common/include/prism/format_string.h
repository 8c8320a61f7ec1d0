#pragma once
// printf-style formatting into a string of exactly the formatted length, for
// the renderer's warnings.
#include <string>

namespace Prism {

// Empty when the format cannot be applied.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Prism
