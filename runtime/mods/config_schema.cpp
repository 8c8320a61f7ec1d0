// A mod's "config_schema": its options, the relations that disable or hide
// one option while another holds some values, and the values stored earlier.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>

#include "json_numbers/json_numbers.h"
#include "recomp/mods/manifest.h"

namespace recomp::mods {

namespace {

using json = nlohmann::json;
using config::ConfigOption;
using config::ConfigOptionType;
using config::ConfigValue;
using config::EnumChoice;

// The member, or null when absent or when `object` is no object.
const json* member(const json& object, const char* key) {
    // On a JSON value that is no object, find gives end() instead of throwing, so callers may pass
    // unchecked values. An option list entry that is a plain number thus fails later as a missing
    // "id". A member set to null still counts as present and goes on to the type checks.
    const auto found = object.find(key);
    return found != object.end() ? &*found : nullptr;
}

// Sets error_param to the key at fault and hands the error back, so a caller can report and return
// in one statement.
ModOpenError fail(ModOpenError error, std::string& error_param, const char* key) {
    error_param = key;
    return error;
}

// Choice names match without regard to ASCII letter case.
std::string folded(std::string_view text) {
    // Only the bytes A to Z change, so the bytes of multi-byte UTF-8 letters pass through
    // untouched and "É" and "é" stay different names.
    std::string result{text};
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

// Folded choice name to the value of the first choice of that name.
std::unordered_map<std::string, uint32_t> choices_by_name(const std::vector<EnumChoice>& choices) {
    std::unordered_map<std::string, uint32_t> names;
    for (const EnumChoice& choice : choices) {
        // emplace leaves an existing entry alone, which is what lets the first of two equal names
        // win.
        names.emplace(folded(choice.key), choice.value);
    }
    return names;
}

// A string member: MissingConfigSchemaField when required and absent,
// IncorrectConfigSchemaFieldType when not a string.
ModOpenError read_text(const json& option, const char* key, bool required, std::string& out,
                       std::string& error_param) {
    const json* value = member(option, key);
    if (value == nullptr) {
        // An absent optional member leaves `out` as the caller set it; for a description that is
        // the empty string.
        return required ? fail(ModOpenError::MissingConfigSchemaField, error_param, key) : ModOpenError::Good;
    }
    return json_get_string(*value, out) ? ModOpenError::Good
                                        : fail(ModOpenError::IncorrectConfigSchemaFieldType, error_param, key);
}

// Fills the choices and the default of an enum option. The default is written as a choice name and
// stored as that choice's value. Without "options" the name map stays empty, so a default given
// alone fails as InvalidConfigSchemaDefault.
ModOpenError read_enum(const json& option, config::ConfigOptionEnum& data, std::string& error_param) {
    std::unordered_map<std::string, uint32_t> names;
    if (const json* choices = member(option, "options")) {
        std::vector<std::string> keys;
        if (!json_get_string_list(*choices, keys)) {
            return fail(ModOpenError::IncorrectConfigSchemaFieldType, error_param, "options");
        }
        for (std::string& key : keys) {
            // The value of a choice is its position in the list: ["Low", "High"] gives Low 0 and
            // High 1. Reordering the list in a manifest therefore changes what each number means.
            const auto value = static_cast<uint32_t>(data.options.size());
            // The names are compared folded, so "Low" and "low" in one list count as duplicates.
            // They have to differ this way because the default and the relations look choices up
            // by folded name.
            if (!names.emplace(folded(key), value).second) {
                return fail(ModOpenError::DuplicateEnumStrings, error_param, "options");
            }
            // Braced initialisers are evaluated left to right, so the second field copies the key
            // before the third one takes it over. Swapping the two would copy from a moved-from
            // string.
            data.options.push_back({value, key, std::move(key)});
        }
    }
    if (const json* default_value = member(option, "default")) {
        if (!default_value->is_string()) {
            return fail(ModOpenError::IncorrectConfigSchemaFieldType, error_param, "default");
        }
        const auto found = names.find(folded(default_value->get_ref<const std::string&>()));
        if (found == names.end()) {
            return fail(ModOpenError::InvalidConfigSchemaDefault, error_param, "default");
        }
        data.default_value = found->second;
    }
    return ModOpenError::Good;
}

// No range is checked: whatever numbers the mod gives are kept.
ModOpenError read_number(const json& option, config::ConfigOptionNumber& data, std::string& error_param) {
    struct NumberKey {
        const char* key;
        double config::ConfigOptionNumber::*field;
    };
    // These keys are read in order, and the first bad one ends the reading, so error_param names
    // the earliest fault. Members that are absent keep the defaults of ConfigOptionNumber.
    static constexpr NumberKey before_percent[] = {{"min", &config::ConfigOptionNumber::min},
                                                   {"max", &config::ConfigOptionNumber::max},
                                                   {"step", &config::ConfigOptionNumber::step}};
    for (const NumberKey& number : before_percent) {
        if (const json* value = member(option, number.key)) {
            // Integers and fractions both pass is_number, and both are stored as double.
            if (!value->is_number()) {
                return fail(ModOpenError::IncorrectConfigSchemaFieldType, error_param, number.key);
            }
            data.*number.field = value->get<double>();
        }
    }
    // The precision drops its fraction, and must then fit its 32 bits.
    if (const json* value = member(option, "precision")) {
        std::string ignored;
        // A precision of 2.9 becomes 2, while 3000000000 does not fit int32_t and is refused. The
        // text in `ignored` is dropped because errors here are reported by key alone.
        const std::optional<int32_t> precision =
            json_numbers::to_integer<int32_t>(*value, {.fraction = json_numbers::Fraction::Truncate}, ignored);
        if (!precision) {
            return fail(ModOpenError::IncorrectConfigSchemaFieldType, error_param, "precision");
        }
        data.precision = *precision;
    }
    if (const json* value = member(option, "percent")) {
        if (!json_get_bool(*value, data.percent)) {
            return fail(ModOpenError::IncorrectConfigSchemaFieldType, error_param, "percent");
        }
    }
    if (const json* value = member(option, "default")) {
        if (!value->is_number()) {
            return fail(ModOpenError::IncorrectConfigSchemaFieldType, error_param, "default");
        }
        data.default_value = value->get<double>();
    }
    return ModOpenError::Good;
}

// Reads "default" for option types whose only setting it is. The member pointer says where the
// value goes and fixes Value, so the reader passed in must match the type of that field. When the
// key is absent the field keeps its initial value.
template <class Data, class Value>
ModOpenError read_default(const json& option, Data& data, Value Data::*field, std::string& error_param,
                          bool (*read)(const json&, Value&)) {
    const json* value = member(option, "default");
    if (value != nullptr && !read(*value, data.*field)) {
        return fail(ModOpenError::IncorrectConfigSchemaFieldType, error_param, "default");
    }
    return ModOpenError::Good;
}

// One relation of the dependent option; true when absent or recorded.
bool parse_option_relation(const json& option, config::Config& config, const std::string& dependent_id,
                           const char* relation_key) {
    const json* relation = member(option, relation_key);
    if (relation == nullptr) {
        return true;
    }
    // member also gives null when the relation itself is no object, so a relation written as a
    // plain string is refused here too.
    const json* source_id = member(*relation, "id");
    const json* matches = member(*relation, "matches");
    if (source_id == nullptr || !source_id->is_string() || matches == nullptr) {
        return false;
    }
    const std::string& source = source_id->get_ref<const std::string&>();
    // This check comes before get_option_by_id so that only known ids are looked up. The source
    // must already be in the Config, whatever its place in the list.
    if (!config.has_option(source)) {
        return false;
    }
    std::vector<ConfigValue> values = parse_relation_values(*matches, config.get_option_by_id(source));
    // An empty list is how parse_relation_values reports values that do not suit the source, so
    // the relation is refused rather than recorded without a condition.
    if (values.empty()) {
        return false;
    }
    // Any key other than "disabled_from" is recorded as a hiding relation; a third kind of
    // relation would need its own branch here.
    if (std::string_view{relation_key} == "disabled_from") {
        config.add_option_disabled_dependency(dependent_id, source, std::move(values));
    } else {
        config.add_option_hidden_dependency(dependent_id, source, std::move(values));
    }
    return true;
}

} // namespace

// Reads the whole schema in two passes, options first and relations second. With a null config the
// options are only checked and the relations are not read at all. After an error the Config keeps
// the options added before it, so a caller should not treat it as complete.
ModOpenError parse_config_schema(const json& schema, config::Config* config, std::string& error_param) {
    if (!schema.is_object()) {
        return fail(ModOpenError::IncorrectFieldType, error_param, "config_schema");
    }
    const json* options = member(schema, "options");
    if (options == nullptr) {
        return fail(ModOpenError::MissingConfigSchemaField, error_param, "options");
    }
    if (!options->is_array()) {
        return fail(ModOpenError::IncorrectFieldType, error_param, "options");
    }
    for (const json& option : *options) {
        if (const ModOpenError error = parse_config_option(option, config, error_param); error != ModOpenError::Good) {
            return error;
        }
    }
    // Relations may name options later in the list, so they are read once
    // every option is in the Config.
    if (config != nullptr) {
        for (const json& option : *options) {
            // parse_option_relations tells only which kind of relation failed; the key for
            // error_param is chosen here from that error.
            const ModOpenError error = parse_option_relations(option, *config);
            if (error == ModOpenError::InvalidDisableOptionDependency) {
                return fail(error, error_param, "disabled_from");
            }
            if (error != ModOpenError::Good) {
                return fail(error, error_param, "hidden_from");
            }
        }
    }
    return ModOpenError::Good;
}

// Checks one option and adds it to the Config when everything in it is valid. Each read runs only
// while the error is still Good, so the first fault is the one reported and a later read cannot
// overwrite error_param.
ModOpenError parse_config_option(const json& option, config::Config* config, std::string& error_param) {
    ConfigOption parsed;
    ModOpenError error = read_text(option, "id", true, parsed.id, error_param);
    if (error == ModOpenError::Good) {
        error = read_text(option, "name", true, parsed.name, error_param);
    }
    if (error == ModOpenError::Good) {
        error = read_text(option, "description", false, parsed.description, error_param);
    }
    std::string type_name;
    if (error == ModOpenError::Good) {
        error = read_text(option, "type", true, type_name, error_param);
    }
    if (error != ModOpenError::Good) {
        return error;
    }
    const std::optional<ConfigOptionType> type = config::option_type_from_name(type_name);
    if (!type) {
        return fail(ModOpenError::IncorrectConfigSchemaFieldType, error_param, "type");
    }
    parsed.type = *type;
    // Each case emplaces the variant alternative that belongs to the type and fills it in place.
    // parse_relation_values relies on this pairing when it calls std::get after looking at the
    // type alone.
    switch (*type) {
        case ConfigOptionType::Enum:
            error = read_enum(option, parsed.variant.emplace<config::ConfigOptionEnum>(), error_param);
            break;
        case ConfigOptionType::Number:
            error = read_number(option, parsed.variant.emplace<config::ConfigOptionNumber>(), error_param);
            break;
        case ConfigOptionType::String:
            error = read_default(option, parsed.variant.emplace<config::ConfigOptionString>(),
                                 &config::ConfigOptionString::default_value, error_param, json_get_string);
            break;
        case ConfigOptionType::Bool:
            error = read_default(option, parsed.variant.emplace<config::ConfigOptionBool>(),
                                 &config::ConfigOptionBool::default_value, error_param, json_get_bool);
            break;
    }
    if (error == ModOpenError::Good && config != nullptr) {
        config->add_option(parsed);
    }
    return error;
}

// The id is taken without checks, and at and get_ref throw when it is absent or no string. Call
// this only for an option that parse_config_option has accepted.
ModOpenError parse_option_relations(const json& option, config::Config& config) {
    const std::string& id = option.at("id").get_ref<const std::string&>();
    if (!parse_option_relation(option, config, id, "disabled_from")) {
        return ModOpenError::InvalidDisableOptionDependency;
    }
    if (!parse_option_relation(option, config, id, "hidden_from")) {
        return ModOpenError::InvalidHiddenOptionDependency;
    }
    return ModOpenError::Good;
}

// Turns the "matches" of a relation into values of the source option: a list of choice names for
// an enum, a single true or false for a bool. Number and string sources give an empty list, so no
// relation can depend on them.
std::vector<ConfigValue> parse_relation_values(const json& value, const ConfigOption& source) {
    std::vector<ConfigValue> values;
    if (source.type == ConfigOptionType::Enum) {
        std::vector<std::string> names;
        if (!json_get_string_list(value, names)) {
            return values;
        }
        const auto choices = choices_by_name(std::get<config::ConfigOptionEnum>(source.variant).options);
        for (const std::string& name : names) {
            const auto found = choices.find(folded(name));
            if (found == choices.end()) {
                break;
            }
            // The number is stored, not the name, since an enum choice is identified by its value:
            // with choices ["Low", "High"], the name "high" gives 1.
            values.emplace_back(found->second);
        }
    } else if (source.type == ConfigOptionType::Bool && value.is_boolean()) {
        values.emplace_back(value.get<bool>());
    }
    return values;
}

bool parse_mod_config_storage(const std::string& mod_id, config::Config& config) {
    // The check passes only a document that carries this mod's own id and a "storage" object, so
    // settings stored under another mod's id are not taken over. A document that is no object
    // fails it as well, since member then gives null.
    return config.load_config([mod_id](json& document) {
        const json* id = member(document, "mod_id");
        const json* storage = member(document, "storage");
        return id != nullptr && id->is_string() && id->get_ref<const std::string&>() == mod_id &&
               storage != nullptr && storage->is_object();
    });
}

} // namespace recomp::mods
