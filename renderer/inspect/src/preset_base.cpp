/*
 * Reads and writes the enabled flag that presets share, passing false as the fallback when
 * reading; a derived preset calls these before handling its own keys.
 */
#include "prism/preset_base.h"

#include <nlohmann/json.hpp>

#include "prism/preset_json_values.h"

namespace Prism {

bool PresetBase::readJson(const nlohmann::json& j) {
    enabled = presetjson::readBool(j, "enabled", false);
    return true;
}

bool PresetBase::writeJson(nlohmann::json& j) const {
    j["enabled"] = enabled;
    return true;
}

} // namespace Prism
