/*
 * Works out how one config option's value affects the options that depend on it, and holds two
 * small lookups for enum choices and option type names. The map is read in two steps: the source
 * index leads to its dependents, and each dependent leads to its own list of trigger values.
 */
#include "recomp/config.h"

#include <algorithm>

namespace recomp::config {

void OptionDependencyMap::add_option_dependency(size_t dependent_index, size_t source_index,
                                                std::vector<ConfigValue> values) {
    dependents_by_source[source_index].insert(dependent_index);
    // The list is keyed by the dependent alone, so a later call for the same dependent replaces
    // it, whichever source that call names.
    trigger_values[dependent_index] = std::move(values);
}

std::map<size_t, bool> update_option_dependents(const OptionDependencyMap& map, size_t source_index,
                                                const ConfigValue& value) {
    std::map<size_t, bool> result;
    auto source = map.dependents_by_source.find(source_index);
    if (source == map.dependents_by_source.end()) {
        return result;
    }
    for (size_t dependent : source->second) {
        bool triggered = false;
        if (auto triggers = map.trigger_values.find(dependent); triggers != map.trigger_values.end()) {
            // The variant's own equality: same alternative, equal contents,
            // and doubles compared as doubles (a NaN equals nothing).
            triggered = std::find(triggers->second.begin(), triggers->second.end(), value) != triggers->second.end();
        }
        // A dependent that does not match is reported as false, not left out. If 5 triggers on 1
        // and 7 on 3, the value 1 gives {5: true, 7: false}.
        result[dependent] = triggered;
    }
    return result;
}

// Gives choices.end() when nothing matches. The iterator points into the caller's vector and lasts
// no longer than it.
std::vector<EnumChoice>::const_iterator find_enum_choice(const std::vector<EnumChoice>& choices, uint32_t value) {
    return std::find_if(choices.begin(), choices.end(), [value](const EnumChoice& choice) { return choice.value == value; });
}

std::optional<ConfigOptionType> option_type_from_name(std::string_view word) {
    static constexpr std::pair<std::string_view, ConfigOptionType> names[] = {
        {"Enum", ConfigOptionType::Enum},
        {"Number", ConfigOptionType::Number},
        {"String", ConfigOptionType::String},
        {"Bool", ConfigOptionType::Bool},
    };
    for (const auto& [name, type] : names) {
        if (name == word) {
            return type;
        }
    }
    return std::nullopt;
}

} // namespace recomp::config
