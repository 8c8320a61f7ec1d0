/*
 * Converts vectors to and from JSON arrays, reading through checked access so that malformed input
 * raises an exception instead of yielding garbage.
 */
#include "prism/json_vectors.h"

#include <nlohmann/json.hpp>

namespace Prism {

void fromJsonFloat3(const nlohmann::json& j, float3& value) {
    value.x = j.at(0).get<float>();
    value.y = j.at(1).get<float>();
    value.z = j.at(2).get<float>();
}

void fromJsonFloat4(const nlohmann::json& j, float4& value) {
    for (int i = 0; i < 4; i++) value[i] = j.at(i).get<float>();
}

void toJsonFloat3(nlohmann::json& j, const float3& value) {
    // Widening to double is exact, so the same float can be read back.
    j = nlohmann::json::array({double(value.x), double(value.y), double(value.z)});
}

void toJsonFloat4(nlohmann::json& j, const float4& value) {
    j = nlohmann::json::array({double(value.x), double(value.y), double(value.z), double(value.w)});
}

} // namespace Prism
