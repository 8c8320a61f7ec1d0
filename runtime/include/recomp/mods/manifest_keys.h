#pragma once
// The keys of a mod's "mod.json", in the order the manifest reader takes
// them. A missing required key, or a value of the wrong JSON type, makes the
// manifest invalid with the key as the error's parameter.
#include <cstddef>
#include <string_view>

namespace recomp::mods {

enum class ManifestValueKind { String, Version, StringArray, Bool, DependencyArray, Object };

struct ManifestKey {
    std::string_view key;
    ManifestValueKind kind;
    bool required;
};

inline constexpr ManifestKey manifest_keys[] = {
    {"game_id", ManifestValueKind::String, true},
    {"id", ManifestValueKind::String, true},
    {"display_name", ManifestValueKind::String, true},
    {"description", ManifestValueKind::String, false},
    {"short_description", ManifestValueKind::String, false},
    {"version", ManifestValueKind::Version, true},
    {"authors", ManifestValueKind::StringArray, true},
    {"minimum_recomp_version", ManifestValueKind::Version, true},
    {"enabled_by_default", ManifestValueKind::Bool, false},       // absent: true
    {"custom_gamemode", ManifestValueKind::Bool, false},          // absent: false
    {"dependencies", ManifestValueKind::DependencyArray, false},
    {"optional_dependencies", ManifestValueKind::DependencyArray, false},
    {"native_libraries", ManifestValueKind::Object, false},       // name -> array of export names
    {"config_schema", ManifestValueKind::Object, false},          // must hold an "options" array
};

} // namespace recomp::mods
