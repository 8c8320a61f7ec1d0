#pragma once
// Reading a preset's keys with their read defaults. A present key of the
// wrong type raises the JSON library's type error ("type must be number, but
// is ..."); the value is not an object raises type error 306.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "prism/vectors.h"

namespace Prism::presetjson {

// Any number, or a boolean as 0 or 1. A number beyond the float range is
// refused (out-of-range error 406): it could not be written back.
float readFloat(const nlohmann::json& j, const char* key, float absent);

// Any number truncated to 32 bits (integers wrap, fractions are cut toward
// zero), or a boolean as 0 or 1.
uint32_t readUint32(const nlohmann::json& j, const char* key, uint32_t absent);

// Any number truncated to 64 bits as readUint32 does, but no boolean.
uint64_t readUint64(const nlohmann::json& j, const char* key, uint64_t absent);
// The same for a value of its own (an array element).
uint64_t toUint64(const nlohmann::json& value);

bool readBool(const nlohmann::json& j, const char* key, bool absent);
std::string readString(const nlohmann::json& j, const char* key, const std::string& absent);

// Arrays of at least three or four numbers (Prism::fromJsonFloat3/4); the
// float range is checked as for readFloat.
float3 readFloat3(const nlohmann::json& j, const char* key, const float3& absent);
float4 readFloat4(const nlohmann::json& j, const char* key, const float4& absent);

} // namespace Prism::presetjson
