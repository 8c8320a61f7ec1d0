// Feeds mutated "mod.json" files to the manifest and configuration-schema
// readers, with a mod configuration and without one, and checks that they
// never throw, give a known code, agree with each other, and fill a good
// manifest consistently. Built as a libFuzzer target under clang, and
// otherwise as a plain driver with its own seeded mutations:
//   mod_manifest_fuzz [--runs N] [--seed S]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "recomp/config.h"
#include "recomp/mods/manifest.h"
#include "support/mutator.h"

namespace {

using namespace recomp::mods;

[[noreturn]] void fail(const char* what, std::span<const char> input) {
    std::fprintf(stderr, "manifest fuzz: %s\ninput: %.*s\n", what, static_cast<int>(input.size()), input.data());
    std::abort();
}

struct Outcome {
    ModOpenError error;
    std::string detail;
    ModManifest manifest;
};

Outcome parse(std::span<const char> input, recomp::config::Config* config) {
    Outcome outcome;
    try {
        outcome.error = parse_mod_manifest(outcome.manifest, input, outcome.detail, config);
    } catch (const std::exception& error) {
        fail(error.what(), input);
    }
    if (outcome.error < ModOpenError::Good || outcome.error > ModOpenError::DuplicateEnumStrings) {
        fail("unknown code", input);
    }
    return outcome;
}

void check_good_manifest(const ModManifest& manifest, std::span<const char> input) {
    if (manifest.game_ids.size() != 1) {
        fail("a good manifest has one game", input);
    }
    bool optional_seen = false;
    for (size_t i = 0; i < manifest.dependencies.size(); i++) {
        const ModDependency& dependency = manifest.dependencies[i];
        if (!is_valid_mod_id(dependency.mod_id)) {
            fail("dependency with an invalid id", input);
        }
        if (optional_seen && !dependency.optional) {
            fail("a required dependency after an optional one", input);
        }
        optional_seen = optional_seen || dependency.optional;
        const auto first = manifest.dependencies_by_id.find(dependency.mod_id);
        if (first == manifest.dependencies_by_id.end() || first->second > i ||
            manifest.dependencies[first->second].mod_id != dependency.mod_id) {
            fail("dependency index does not name the id's first entry", input);
        }
    }
    for (size_t i = 1; i < manifest.native_libraries.size(); i++) {
        if (!(manifest.native_libraries[i - 1].name < manifest.native_libraries[i].name)) {
            fail("native libraries out of name order", input);
        }
    }
}

} // namespace

// Without a Config the relations between options are not checked, so the
// two parses differ only where a relation is bad.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const char> input{reinterpret_cast<const char*>(data), size};
    std::unique_ptr<recomp::config::Config> config = create_mod_config();
    const Outcome with_config = parse(input, config.get());
    const Outcome without_config = parse(input, nullptr);

    const bool relation_error = with_config.error == ModOpenError::InvalidDisableOptionDependency ||
                                with_config.error == ModOpenError::InvalidHiddenOptionDependency;
    if (relation_error ? without_config.error != ModOpenError::Good
                       : (with_config.error != without_config.error || with_config.detail != without_config.detail)) {
        fail("the parses with and without a configuration disagree", input);
    }
    if (with_config.error == ModOpenError::Good) {
        check_good_manifest(with_config.manifest, input);
    }
    // Options are added as the schema, the last key, is read: a failure
    // anywhere before it leaves none behind.
    const ModOpenError error = with_config.error;
    const bool schema_error =
        (error >= ModOpenError::MissingConfigSchemaField && error <= ModOpenError::InvalidConfigSchemaDefault) ||
        error >= ModOpenError::InvalidDisableOptionDependency ||
        (error == ModOpenError::IncorrectFieldType &&
         (with_config.detail == "config_schema" || with_config.detail == "options"));
    if (error != ModOpenError::Good && !schema_error && config->num_options() != 0) {
        fail("options added by a manifest that failed before its schema", input);
    }
    return 0;
}

#ifndef FENNIK_LIBFUZZER
namespace {

const std::vector<std::string> seeds = {
    R"({"game_id": "fennik", "id": "hats", "display_name": "Hats", "version": "1.2.3-beta",
        "authors": ["Ann", "Bo"], "minimum_recomp_version": "1.4.0", "description": "More hats",
        "enabled_by_default": false, "custom_gamemode": true,
        "dependencies": ["lib_a", "lib_b:1.0.0"], "optional_dependencies": ["*", "lib_a:2.0.0"],
        "native_libraries": {"gamma": ["g"], "alpha": ["a1", "a2"]}})",
    R"({"game_id": "fennik", "id": "cfg", "display_name": "Cfg", "version": "0.1.0", "authors": [],
        "minimum_recomp_version": "1.0.0", "config_schema": {"options": [
        {"id": "quality", "name": "Quality", "type": "Enum", "options": ["Low", "High", "Max"], "default": "high"},
        {"id": "range", "name": "Range", "type": "Number", "min": 0, "max": 10, "step": 0.5, "precision": 1,
         "percent": false, "default": 5},
        {"id": "label", "name": "Label", "type": "String", "default": "x",
         "disabled_from": {"id": "quality", "matches": ["Low", "Max"]}},
        {"id": "fast", "name": "Fast", "type": "Bool", "default": true,
         "hidden_from": {"id": "quality", "matches": ["High"]}},
        {"id": "extra", "name": "Extra", "type": "Bool", "hidden_from": {"id": "fast", "matches": true}}]}})",
    "\xEF\xBB\xBF{\"game_id\": \"fennik\", \"id\": \".\", \"display_name\": \"\", \"version\": \"65535.0.0+x\","
    " \"authors\": [\"\\u00e9\"], \"minimum_recomp_version\": \"01.02.03\"}",
};

const std::vector<std::string> tokens = {
    "{", "}", "[", "]", "\"", ":", ",", "null", "true", "false", "0", "-1", "1e999", "2.5", "\"\"",
    "\\u0000", "\\ud800", "\xEF\xBB\xBF", "//", "/*", "\"Enum\"", "\"Number\"", "\"String\"", "\"Bool\"",
    "\"options\"", "\"default\"", "\"id\"", "\"matches\"", "\"disabled_from\"", "\"hidden_from\"",
    "\"config_schema\"", "\"native_libraries\"", "\"dependencies\"", "\"version\"", "\"1.0.0\"", "\"lib:1.0.0\"",
    "[[[[[[[[[[[[[[[[", "\xFF", "\xC3",
};

// Values the readers tell apart: every JSON type, and texts that are almost
// versions, ids, type names and choice names.
const std::vector<nlohmann::json> values = {
    nullptr, true, false, 0, -3, 2.9, 1e300, "", "x", "1.2", "1.2.3", "1.2.3beta", "65536.0.0", "lib:", "*",
    "my-mod", "Enum", "Number", "String", "Bool", "enum", "low", "HIGH", "Ultra", "quality", "fast",
    nlohmann::json::array(), nlohmann::json::object(), {"Low", "low"}, {"Low", 1}, {"lib_a", "lib_b:1.0.0"},
    {{"id", "quality"}, {"matches", {"Max"}}}, {{"id", "fast"}, {"matches", true}},
    {{"id", "o"}, {"name", "O"}, {"type", "Enum"}, {"options", {"A", "B"}}, {"default", "b"}},
};

// Changes one value somewhere below the document's root: replaces it,
// removes an object member, or repeats an array element.
void mutate_structure(nlohmann::json& node, test::Mutator& mutator, int depth = 0) {
    const bool container = (node.is_object() || node.is_array()) && !node.empty();
    if (!container || (depth > 0 && mutator.below(4) == 0)) {
        node = values[mutator.below(values.size())];
        return;
    }
    auto child = node.begin();
    std::advance(child, static_cast<long>(mutator.below(node.size())));
    switch (mutator.below(6)) {
        case 0:
            if (node.is_object()) {
                node.erase(child.key());
            } else {
                node.push_back(*child);
            }
            return;
        default: mutate_structure(*child, mutator, depth + 1); return;
    }
}

} // namespace

int main(int argc, char** argv) {
    unsigned long runs = 3000, seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::strtoul(argv[i + 1], nullptr, 10);
        } else if (std::strcmp(argv[i], "--seed") == 0) {
            seed = std::strtoul(argv[i + 1], nullptr, 10);
        }
    }
    test::Mutator mutator(seed);
    const auto run = [](const std::string& input) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    };
    for (const std::string& input : seeds) {
        run(input);
    }
    // Half the inputs are valid JSON with a few values changed, so that most
    // reach the readers behind the JSON parser; half of those change the
    // configuration schema, the deepest part.
    for (unsigned long r = 0; r < runs; r++) {
        if (r % 2 == 0) {
            run(mutator.mutate(seeds[mutator.below(seeds.size())], tokens));
            continue;
        }
        const bool schema = mutator.below(2) == 0;
        nlohmann::json document = nlohmann::json::parse(seeds[schema ? 1 : mutator.below(seeds.size())]);
        for (int edits = 1 + static_cast<int>(mutator.below(3)); edits > 0; edits--) {
            if (schema) {
                mutate_structure(document["config_schema"], mutator, 1);
            } else {
                mutate_structure(document, mutator);
            }
        }
        run(document.dump());
    }
    std::printf("manifest fuzz: %lu inputs, seed %lu, no fault\n", runs + seeds.size(), seed);
    return 0;
}
#endif
