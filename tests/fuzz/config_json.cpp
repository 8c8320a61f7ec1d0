// Configuration files are edited by hand and by mods' tools: any bytes in a
// store's file load as values (or the defaults, the damaged file moved aside
// and reported), and the store stays whole.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "recomp/app_folders.h"
#include "recomp/config.h"

namespace {

using namespace recomp::config;

// A data folder of its own, in memory where the system has one: a file that
// fails to parse makes the store write its defaults.
const std::filesystem::path& data_folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string()) +
                              "/fennik-fuzz-config-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        std::filesystem::create_directories(std::filesystem::path(pattern) / "mod_config");
        recomp::set_app_folder_path(pattern);
        std::atexit([] { std::filesystem::remove_all(data_folder()); });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

void build(Config& config) {
    config.add_enum_option("mode", "Mode", "", {{0, "Off", "Off"}, {1, "On", "On"}, {7, "Auto", "Auto"}}, 1);
    config.add_number_option("scale", "Scale", "", -10, 10, 0.5, 1, false, 2.5);
    config.add_percent_option("volume", "Volume", "", 80);
    config.add_string_option("name", "Name", "", "fennik");
    config.add_bool_option("enabled", "Enabled", "", true);
    config.add_option_disabled_dependency("scale", "mode", {ConfigValue{uint32_t{0}}});
    config.add_option_hidden_dependency("name", "enabled", {ConfigValue{false}});
}

void write(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    std::filesystem::remove(path.string() + ".bak");
    // A damaged file the last input left is moved aside: one slot for it.
    std::filesystem::remove(path.string() + ".damaged");
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path& folder = data_folder();
    write(folder / "fuzz.json", data, size);
    write(folder / "mod_config" / "fuzz.json", data, size);

    // A damaged file is reported; the report must be whole, not shown.
    set_file_problem_reporter([](const std::string& text) {
        if (text.empty()) std::abort();
    });
    Config plain{"Fuzz", "fuzz", true};
    Config mod{"Fuzz", "fuzz"};
    mod.set_is_mod_config(true);
    for (Config* config : {&plain, &mod}) {
        build(*config);
        if (!config->load_config()) std::abort();
        for (size_t i = 0; i < config->num_options(); i++) {
            config->is_option_disabled(i);
            config->is_option_hidden(i);
        }
        config->get_option_value("mode");
        config->to_json().dump();
    }
    return 0;
}
