#pragma once
// The words a player reads for a JSON file that could not be read: the JSON
// library's exception text without its "[json.exception.parse_error.101]"
// tag, and where a syntax error has a place, starting there: "line 1,
// column 41: syntax error while parsing object - unexpected end of input;
// expected string literal", "type must be array, but is object".
#include <string>

#include <nlohmann/json.hpp>

namespace json_numbers {

inline std::string error_words(const nlohmann::json::exception& error) {
    const std::string what = error.what();
    const size_t at = what.find("at line ");
    const size_t tag_end = what.find("] ");
    return at != std::string::npos         ? what.substr(at + 3)
           : tag_end != std::string::npos ? what.substr(tag_end + 2)
                                          : what;
}

} // namespace json_numbers
