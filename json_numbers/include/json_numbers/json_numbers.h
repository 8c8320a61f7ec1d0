#pragma once
// Whole numbers read from JSON files. The JSON library converts a number to
// an integer type with a plain cast: a value the type cannot hold (1e10,
// -1.0 or 1e300 into an unsigned 32-bit field) is undefined behaviour, and a
// fraction is dropped without a word. Every reader that takes an integer
// from a file goes through here instead, and refuses such a number with the
// reason, as it refuses a field of the wrong type.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace json_numbers {

// What a number with a fraction is.
enum class Fraction {
    Refuse,   // not a whole number
    Truncate, // its whole part, toward zero, for formats that say so
};

struct IntegerRule {
    Fraction fraction = Fraction::Refuse;
    bool booleans = false; // true reads as 1 and false as 0
};

// `value` as a T when it is a whole number T can hold (after truncation when
// the rule allows a fraction); nothing otherwise, NaN and infinities
// included.
template <std::integral T>
std::optional<T> whole_number(double value, Fraction fraction = Fraction::Refuse) {
    const double whole = std::trunc(value);
    if (fraction == Fraction::Refuse && whole != value) return std::nullopt;
    // Both bounds are powers of two, exact as doubles (T's largest value
    // is not, for 64 bits); the comparison fails for NaN.
    constexpr int digits = std::numeric_limits<T>::digits;
    constexpr double above = 2.0 * static_cast<double>(static_cast<uint64_t>(1) << (digits - 1));
    constexpr double lowest = std::numeric_limits<T>::is_signed ? -above : 0.0;
    if (!(whole >= lowest && whole < above)) return std::nullopt;
    return static_cast<T>(whole);
}

// `value` as a T, or nothing with `why` set: the JSON library's own text for
// a value that is not a number ("type must be number, but is string"), else
// "<value> is not a whole number from <lowest> to <highest>", prefixed by
// `"<key>": ` when a key is given.
template <std::integral T>
std::optional<T> to_integer(const nlohmann::json& value, IntegerRule rule, std::string& why,
                            const char* key = nullptr) {
    using Limits = std::numeric_limits<T>;
    std::optional<T> result;
    switch (value.type()) {
        case nlohmann::json::value_t::number_unsigned: {
            const uint64_t number = value.get<uint64_t>();
            if (number <= static_cast<uint64_t>(Limits::max())) result = static_cast<T>(number);
            break;
        }
        case nlohmann::json::value_t::number_integer: {
            const int64_t number = value.get<int64_t>();
            bool fits = number >= 0 && static_cast<uint64_t>(number) <= static_cast<uint64_t>(Limits::max());
            if constexpr (Limits::is_signed) fits = number >= static_cast<int64_t>(Limits::min()) &&
                                                    number <= static_cast<int64_t>(Limits::max());
            if (fits) result = static_cast<T>(number);
            break;
        }
        case nlohmann::json::value_t::number_float:
            result = whole_number<T>(value.get<double>(), rule.fraction);
            break;
        case nlohmann::json::value_t::boolean:
            if (rule.booleans) return static_cast<T>(value.get<bool>() ? 1 : 0);
            [[fallthrough]];
        default:
            why = "type must be number, but is " + std::string(value.type_name());
            return std::nullopt;
    }
    if (!result) {
        why = (key != nullptr ? "\"" + std::string(key) + "\": " : std::string()) + value.dump() +
              " is not a whole number from " + std::to_string(Limits::min()) + " to " + std::to_string(Limits::max());
    }
    return result;
}

// The same for readers that report the JSON library's exceptions: a value
// that is not a number raises its type error 302, a number that does not fit
// its out-of-range error 406, each with the text above.
template <std::integral T>
T get_integer(const nlohmann::json& value, IntegerRule rule = {}, const char* key = nullptr) {
    std::string why;
    if (const std::optional<T> number = to_integer<T>(value, rule, why, key)) return *number;
    if (value.is_number()) throw nlohmann::json::out_of_range::create(406, why, &value);
    throw nlohmann::json::type_error::create(302, why, &value);
}

} // namespace json_numbers
