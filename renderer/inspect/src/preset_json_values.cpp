/*
 * Reads typed values out of JSON objects with a fallback for absent keys. Each reader finds its
 * member first: a missing key gives the fallback, while a present value of an unsuitable type,
 * null included, raises a JSON exception for the caller to handle. Integers wrap to the target
 * width, whereas floats that do not fit are refused.
 */
#include "prism/preset_json_values.h"

#include <cmath>

#include "prism/json_vectors.h"

namespace Prism::presetjson {

using nlohmann::json;

namespace {

// The member under `key`, or null when absent; raises as the library's
// value() lookup does when `j` is not an object.
const json* member(const json& j, const char* key) {
    if (!j.is_object()) {
        throw json::type_error::create(306, "cannot use value() with " + std::string(j.type_name()), &j);
    }
    const auto found = j.find(key);
    return found == j.end() ? nullptr : &*found;
}

// Narrowing a double such as 1e39 to float gives infinity, so a non-finite result is how the
// overflow shows. The key goes into the message because the exception would not otherwise name the
// value.
void requireFloatRange(const json& j, const char* key, float value) {
    if (!std::isfinite(value)) {
        throw json::out_of_range::create(406, std::string("number overflow reading \"") + key +
                                                  "\": the value does not fit a 32-bit float", &j);
    }
}

[[noreturn]] void requireNumber(const json& value) {
    throw json::type_error::create(302, "type must be number, but is " + std::string(value.type_name()), &value);
}

// The low 64 bits of the integer part. Converting a float outside the
// integer range is undefined, so large values are reduced arithmetically.
uint64_t wrapToUint64(double d) {
    constexpr double half = 9223372036854775808.0; // 2^63
    double t = std::trunc(d);
    // The remainder modulo 2^64 keeps the low bits: 2^64 + 4096 becomes 4096. Below 2^63 the cast
    // goes through int64_t, so -1.5 truncates to -1 and wraps to 2^64 - 1.
    if (std::fabs(t) >= half) t = std::fmod(t, 2 * half);
    if (std::fabs(t) < half) return static_cast<uint64_t>(static_cast<int64_t>(t));
    // Within [2^63, 2^64) either way; exact, as such doubles are multiples of 2^11.
    return static_cast<uint64_t>(t < 0 ? t + 2 * half : t);
}

} // namespace

float readFloat(const json& j, const char* key, float absent) {
    const json* value = member(j, key);
    if (!value) return absent;
    const float read = value->get<float>();
    requireFloatRange(j, key, read);
    return read;
}

// Accepts the three JSON number types and raises for the rest, booleans included.
uint64_t toUint64(const json& value) {
    switch (value.type()) {
        case json::value_t::number_unsigned: return value.get<uint64_t>();
        case json::value_t::number_integer: return static_cast<uint64_t>(value.get<int64_t>());
        case json::value_t::number_float: return wrapToUint64(value.get<double>());
        default: requireNumber(value);
    }
}

uint32_t readUint32(const json& j, const char* key, uint32_t absent) {
    const json* value = member(j, key);
    if (!value) return absent;
    // Booleans are handled before toUint64, which would refuse them; true reads as 1.
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    // Keeps the low 32 bits: 4294967297 reads as 1 and -1 as 4294967295.
    return static_cast<uint32_t>(toUint64(*value));
}

uint64_t readUint64(const json& j, const char* key, uint64_t absent) {
    const json* value = member(j, key);
    return value ? toUint64(*value) : absent;
}

bool readBool(const json& j, const char* key, bool absent) {
    const json* value = member(j, key);
    return value ? value->get<bool>() : absent;
}

std::string readString(const json& j, const char* key, const std::string& absent) {
    const json* value = member(j, key);
    return value ? value->get<std::string>() : absent;
}

float3 readFloat3(const json& j, const char* key, const float3& absent) {
    const json* value = member(j, key);
    if (!value) return absent;
    float3 read;
    fromJsonFloat3(*value, read);
    // Checked per component, so one overflowing component rejects the whole vector.
    for (float component : {read.x, read.y, read.z}) requireFloatRange(j, key, component);
    return read;
}

float4 readFloat4(const json& j, const char* key, const float4& absent) {
    const json* value = member(j, key);
    if (!value) return absent;
    float4 read;
    fromJsonFloat4(*value, read);
    for (int i = 0; i < 4; i++) requireFloatRange(j, key, read[i]);
    return read;
}

} // namespace Prism::presetjson
