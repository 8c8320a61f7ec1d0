#pragma once
// What every preset kind shares: its enabled flag and its JSON form.
#include <nlohmann/json_fwd.hpp>

namespace Prism {

class PresetBase {
public:
    bool enabled = true;

    virtual ~PresetBase() = default;

    // Reads "enabled" (false when absent). Raises the JSON library's type
    // error when the value is not an object or "enabled" is not a boolean.
    // A kind returns false for an entry it does not take.
    virtual bool readJson(const nlohmann::json& j);

    // Sets "enabled" in the object (a null value becomes an object).
    virtual bool writeJson(nlohmann::json& j) const;

    bool operator==(const PresetBase&) const = default;
};

} // namespace Prism
