#pragma once
// float3 and float4 as JSON arrays of three or four numbers.
#include <nlohmann/json_fwd.hpp>

#include "prism/vectors.h"

namespace Prism {

// Elements 0, 1, 2 (, 3) of the array, each a number or a boolean; extra
// elements are ignored. Raises the JSON library's type error when the
// value is not an array or an element is not a number, and its range error
// when the array is short; the components before a failing element are
// already set.
void fromJsonFloat3(const nlohmann::json& j, float3& value);
void fromJsonFloat4(const nlohmann::json& j, float4& value);

// Replaces the JSON value, whatever it held, by the array.
void toJsonFloat3(nlohmann::json& j, const float3& value);
void toJsonFloat4(nlohmann::json& j, const float4& value);

} // namespace Prism
