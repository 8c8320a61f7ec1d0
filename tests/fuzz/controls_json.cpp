// The profile file is edited by hand: any bytes load without throwing (a
// damaged file moved aside and reported), leave both single-player profiles
// in the store, and what loads saves and loads again to the same text.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "hostinput/profile_file.h"
#include "hostinput/profiles.h"
#include "recomp/config.h"

namespace {

const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string()) +
                              "/fennik-fuzz-controls-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        std::atexit([] { std::filesystem::remove_all(folder()); });
        return std::filesystem::path(pattern);
    }();
    return path;
}

std::string read(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Saves a fresh store loaded from `input` to `output`; the saved text.
std::string load_and_save(const std::filesystem::path& input, const std::filesystem::path& output) {
    hostinput::ProfileStore store;
    hostinput::RememberedDevices devices;
    hostinput::load_input_profiles(store, devices, input);
    if (store.get_sp_keyboard_profile_index() < 0 || store.get_sp_controller_profile_index() < 0) std::abort();
    if (!hostinput::save_input_profiles(store, devices, output)) std::abort();
    return read(output);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path input = folder() / "controls.json";
    std::filesystem::remove(folder() / "controls.json.bak");
    // A damaged file the last input left is moved aside: one slot for it.
    std::filesystem::remove(folder() / "controls.json.damaged");
    std::ofstream(input, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    // A damaged file is reported; the report must be whole, not shown.
    recomp::config::set_file_problem_reporter([](const std::string& text) {
        if (text.empty()) std::abort();
    });

    const std::string first = load_and_save(input, folder() / "first.json");
    const std::string second = load_and_save(folder() / "first.json", folder() / "second.json");
    if (first != second) std::abort();
    return 0;
}
