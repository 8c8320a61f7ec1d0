#pragma once
// The words a player reads for a JSON file that could not be read. A syntax
// error is told where the reader stopped, in the reader's own line and
// column, and what stood wrong there in plain words: "line 1, column 4: a
// key must stand in double quotes". Other reading errors keep the library's
// text without its "[json.exception.type_error.302]" tag ("type must be
// array, but is object"), but for a number too large: "a number is too
// large to be read (1e999)".
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace json_numbers {

namespace detail {

// The library's name of a token as a player reads it.
inline std::string token_words(std::string_view token, std::string_view context) {
    if (token == "string literal") return context == "object key" ? "a key in double quotes" : "a text";
    if (token == "number literal") return "a number";
    if (token == "'[', '{', or a literal") return "a value";
    if (token == "end of input") return "the end of the file";
    if (token.ends_with(" literal")) return std::string(token.substr(0, token.size() - 8)); // true, false, null
    // After a value, the reader names only the closing bracket it needs; a
    // comma would do as well.
    if (token == "'}'" && context == "object") return "',' or '}'";
    if (token == "']'" && context == "array") return "',' or ']'";
    return std::string(token);
}

// What the reader met that is no JSON, from its words for it.
inline std::string lexer_words(std::string_view error, std::string_view last_read, std::string_view context) {
    struct Phrase {
        std::string_view start;
        const char* words;
    };
    static constexpr Phrase phrases[] = {
        {"invalid string: missing closing quote", "a text has no closing double quote"},
        {"invalid string: control character", "a text holds a line break or another control character (JSON writes "
                                              "them as \\n, \\t, ...)"},
        {"invalid string: ill-formed UTF-8", "a text holds bytes that are not UTF-8"},
        {"invalid string", "a text holds a backslash sequence JSON does not know"},
        {"invalid number", "a number is not written as JSON writes numbers"},
        {"invalid BOM", "the file starts with bytes that are no JSON"},
        {"invalid comment", "JSON allows no comments"},
    };
    if (error.starts_with("invalid literal")) {
        if (last_read.ends_with("/")) return "JSON allows no comments";
        return context == "object key" ? "a key must stand in double quotes"
                                       : "a word stands where a value belongs (a text stands in double quotes; the "
                                         "only words are true, false and null)";
    }
    for (const Phrase& phrase : phrases) {
        if (error.starts_with(phrase.start)) return phrase.words;
    }
    return "it holds something that is no JSON";
}

// "syntax error while parsing <context> - <what>" in plain words.
inline std::string syntax_words(std::string_view message) {
    constexpr std::string_view lead = "syntax error while parsing ";
    const size_t dash = message.find(" - ");
    if (!message.starts_with(lead) || dash == std::string_view::npos) return std::string(message);
    const std::string_view context = message.substr(lead.size(), dash - lead.size());
    std::string_view what = message.substr(dash + 3);
    constexpr std::string_view unexpected = "unexpected ";
    if (!what.starts_with(unexpected)) {
        constexpr std::string_view read = "; last read: '";
        const size_t at = what.find(read);
        std::string_view last_read = at == std::string_view::npos ? std::string_view{} : what.substr(at + read.size());
        last_read = last_read.substr(0, last_read.rfind('\''));
        return lexer_words(what.substr(0, at), last_read, context);
    }
    what.remove_prefix(unexpected.size());
    constexpr std::string_view expected_lead = "; expected ";
    const size_t expected_at = what.find(expected_lead);
    const std::string_view found = what.substr(0, expected_at);
    const std::string_view expected =
        expected_at == std::string_view::npos ? std::string_view{} : what.substr(expected_at + expected_lead.size());
    if (found == "end of input") return "the file ends before what it opened is closed";
    if (expected == "end of input") return "the file goes on after its value has ended (" + token_words(found, "") + ")";
    if (expected.empty()) return token_words(found, context) + " stands where it cannot";
    return token_words(found, context) + " stands where " + token_words(expected, context) + " belongs";
}

} // namespace detail

inline std::string error_words(const nlohmann::json::exception& error) {
    const std::string what = error.what();
    constexpr std::string_view at_line = "at line ";
    const size_t at = what.find(at_line);
    const size_t place_end = at == std::string::npos ? std::string::npos : what.find(": ", at);
    if (place_end != std::string::npos) {
        return what.substr(at + 3, place_end - at - 3) + ": " + detail::syntax_words(std::string_view(what).substr(place_end + 2));
    }
    const size_t tag_end = what.find("] ");
    const std::string text = tag_end != std::string::npos ? what.substr(tag_end + 2) : what;
    constexpr std::string_view overflow = "number overflow parsing ";
    if (text.starts_with(overflow)) return "a number is too large to be read (" + text.substr(overflow.size()) + ")";
    return text;
}

} // namespace json_numbers
