// The start routine, the "Game Start Thread" and the shut-down order.
#include "recomp/start.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "game_registry.h"
#include "mipsrecomp/instruction.h"
#include "osemu/clock.h"
#include "osemu/errors.h"
#include "osemu/events.h"
#include "osemu/threads.h"
#include "platform/memory.h"
#include "platform/thread.h"
#include "recomp/app_folders.h"
#include "recomp/heap.h"
#include "recomp/memory_map.h"
#include "recomp/mods.h"
#include "recomp/mods/context.h"
#include "recomp/mods/hooks.h"
#include "recomp/overlays.h"
#include "recomp/pi.h"
#include "recomp/rom_store.h"
#include "recomp/run_state.h"
#include "recomp/save_memory.h"

namespace recomp {

namespace {

constexpr uint64_t window_size = 1ull << 32;
// Long enough for a thread in the middle of a frame to reach its next wait.
constexpr uint32_t console_threads_end_limit_ms = 5000;
constexpr uint64_t window_open_size = 0x20000000;
constexpr uint32_t mod_code_base = memory_map::mod_code_base;
constexpr uint32_t boot_code_rom = 0x1000;
constexpr uint32_t boot_code_size = 0x100000;
constexpr uint32_t patch_code_address = memory_map::patch_code_address;

struct StartState {
    std::mutex mutex;
    std::optional<std::string> current_game_id;
    std::string current_game_mode_id;
    std::atomic<const GameEntry*> started{nullptr};
};
// Never destroyed: console threads may still ask for the running game at exit.
StartState& state = *new StartState;

void write_boot_word(uint8_t* rdram, uint32_t address, uint32_t value) {
    MEM_WU(0, (gpr)(int64_t)(int32_t)address) = value;
}

// Console memory and the register context as the console's boot code leaves them.
void prepare_boot_state(uint8_t* rdram, recomp_context& context, uint64_t entry_address) {
    const int32_t entry = (int32_t)entry_address;
    overlays::reset_code_sections();
    overlays::load_overlays(boot_code_rom, entry, boot_code_size);
    read_cartridge(rdram, (gpr)(int64_t)entry, rom_bus_base + boot_code_rom, boot_code_size);
    overlays::copy_patch_code(rdram, patch_code_address);
    context.f_odd = &context.f0.u32h;
    context.fr_mode = 0;
    write_boot_word(rdram, 0x80000300, 1);          // TV type: NTSC
    write_boot_word(rdram, 0x80000308, 0xB0000000); // cartridge base
    write_boot_word(rdram, 0x8000030C, 0);          // cold reset
    write_boot_word(rdram, 0x80000318, 0x800000);   // 8 MiB of memory
}

// One pass of the start loop: true when the thread is done.
bool game_start_step(uint8_t* rdram, recomp_context& context) {
    game_start_state().wait(0);
    std::string game_id;
    {
        std::lock_guard lock(state.mutex);
        if (game_start_state().load() != 1 || !state.current_game_id) {
            return true;
        }
        game_id = *state.current_game_id;
    }
    // Every cartridge read indexes the image, so the game never runs
    // without one. The program ends once the player has read why.
    const StoredRomCheck rom = load_stored_rom(game_id);
    const GameEntry* entry = find_game(game_id);
    if (rom.state != StoredRomState::valid) {
        const std::string why = describe_stored_rom(rom);
        osemu::show_error_message("Error opening stored ROM! " + (why.empty() ? "Please restart this program." : why));
        osemu::fatal_exit("runtime/src/start", __LINE__, "game_start_step", 1);
    }
    state.started.store(entry);
    prepare_boot_state(rdram, context, entry->entry_address);
    if (entry->game_init_callback != nullptr) {
        entry->game_init_callback(rdram, &context);
    }
    uint32_t mods_ram_used = 0;
    if (!entry->mod_game_id.empty()) {
        std::string game_mode_id;
        {
            std::lock_guard lock(state.mutex);
            game_mode_id = state.current_game_mode_id;
        }
        std::vector<mods::ModLoadErrorDetails> errors;
        {
            std::lock_guard lock(mods::mod_mutex());
            errors = mods::mod_context().load_mods(*entry, game_mode_id, rdram, mod_code_base, mods_ram_used);
        }
        if (!errors.empty()) {
            osemu::show_error_message(mods::describe_load_errors(errors));
            // Back to the launcher; a quit asked for meanwhile still ends the thread.
            state.started.store(nullptr);
            int32_t requested = 1;
            game_start_state().compare_exchange_strong(requested, 0);
            return exit_flag().load();
        }
    }
    // The runtime heap starts right after the mods' code.
    init_heap(rdram, mod_code_base + mods_ram_used);
    set_save_type(entry->save_type);
    start_save_memory(rdram, entry->game_id);
    try {
        entry->entry_function(rdram, &context);
    } catch (const osemu::thread_terminated&) {
    }
    return true;
}

void game_start_thread(uint8_t* rdram, WindowHandle window) {
    osemu::set_native_thread_name("Game Start Thread");
    osemu::init_events(rdram, window);
    recomp_context context{};
    while (!game_start_step(rdram, context)) {
    }
}

void print_game_list() {
    for (const GameEntry* entry : registered_games()) {
        std::fprintf(stderr, "\"%s\" (%s)%s\n", entry->mod_game_id.c_str(), entry->display_name.c_str(),
                     is_rom_valid(entry->game_id) ? "" : " (No ROM)");
    }
}

bool mod_enabled(const std::string& mod_id) {
    return mods::is_mod_enabled(mod_id) || mods::is_mod_auto_enabled(mod_id);
}

void print_mode_list(const std::vector<mods::ModDetails>& details) {
    for (const mods::ModDetails& mod : details) {
        if (mod.custom_gamemode) {
            std::fprintf(stderr, "\"%s\" (%s)%s\n", mod.mod_id.c_str(), mod.display_name.c_str(),
                         mod_enabled(mod.mod_id) ? "" : " (Disabled)");
        }
    }
}

// "--game" and "--game-mode": a valid request starts the game at once.
void start_from_arguments(int argc, char** argv) {
    std::optional<std::string> game;
    std::optional<std::string> mode;
    bool mode_without_value = false;
    for (int i = 1; i < argc; i++) {
        const std::string_view argument = argv[i];
        if (argument == "--game") {
            if (i + 1 < argc) {
                game = argv[++i];
            } else {
                std::fprintf(stderr, "No argument was specified for the game. Possible options are:\n");
                print_game_list();
            }
        } else if (argument == "--game-mode") {
            if (i + 1 < argc) {
                mode = argv[++i];
            } else {
                mode_without_value = true;
            }
        }
    }
    if (!game) {
        if (mode_without_value) {
            std::fprintf(stderr, "No argument was specified for the game mode. The game must be specified first to "
                                 "show the options.\n");
        }
        return;
    }
    const GameEntry* entry = nullptr;
    for (const GameEntry* candidate : registered_games()) {
        if (candidate->mod_game_id == *game) {
            entry = candidate;
            break;
        }
    }
    if (entry != nullptr && !is_rom_valid(entry->game_id)) {
        std::fprintf(stderr, "Game \"%s\" does not have a valid ROM. Please select a ROM on the launcher first.\n",
                     game->c_str());
        entry = nullptr;
    }
    if (entry == nullptr) {
        std::fprintf(stderr, "Game \"%s\" is not available. Possible options are:\n", game->c_str());
        print_game_list();
        return;
    }
    if (!mode && !mode_without_value) {
        start_game(entry->game_id, "");
        return;
    }
    const std::vector<mods::ModDetails> details = mods::get_mod_details(*game);
    if (!mode) {
        std::fprintf(stderr, "No argument was specified for the game mode. Possible options are:\n");
        print_mode_list(details);
        return;
    }
    for (const mods::ModDetails& mod : details) {
        if (mod.mod_id == *mode && mod.custom_gamemode) {
            if (mod_enabled(mod.mod_id)) {
                start_game(entry->game_id, mod.mod_id);
                return;
            }
            std::fprintf(stderr, "Game mode \"%s\" is disabled. Please enable it on the mods menu first.\n",
                         mode->c_str());
            break;
        }
    }
    std::fprintf(stderr, "Game mode \"%s\" is not available. Possible options are:\n", mode->c_str());
    print_mode_list(details);
}

// Why a folder could not be made where `error` stopped it: a link to a
// place that is not there (a drive not plugged in), something other than a
// folder in its place, or the system's reason.
std::string why_no_folder(const std::filesystem::path& folder, const std::error_code& error) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    const fs::file_status own = fs::symlink_status(folder, ignored);
    if (fs::is_symlink(own) && !fs::exists(fs::status(folder, ignored))) {
        return "it is a link to " + fs::read_symlink(folder, ignored).string() + ", which is not there";
    }
    if (fs::exists(own) && !fs::is_directory(fs::status(folder, ignored))) return "it is not a folder";
    return error.message();
}

// A folder of the data folder the mods use, made when missing. One that
// cannot be made ends nothing: the run goes without it, and says so.
void prepare_mod_folder(const std::filesystem::path& folder, const std::string& what, const char* without) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error) return;
    config::report_file_problem(what + " " + folder.string() + " cannot be used (" + why_no_folder(folder, error) +
                                "): " + without);
}

void prepare_mod_folders() {
    const std::filesystem::path data = get_app_folder_path();
    prepare_mod_folder(data / "mods", "The mods folder", "no mod in it is loaded.");
    prepare_mod_folder(data / "mod_config", "The folder of the mods' settings",
                       "mods' settings are their defaults, and a change to them cannot be saved.");
    {
        std::lock_guard lock(mods::mod_mutex());
        mods::mod_context().set_mods_config_path(data / "mods.json");
        mods::mod_context().set_mod_config_directory(data / "mod_config");
    }
    mods::scan_mods_folder();
}

// 4 GiB reserved with no access, the first 512 MiB opened; null on failure.
uint8_t* reserve_console_memory() {
    void* window = platform::reserve_memory(window_size);
    if (window == nullptr) {
        return nullptr;
    }
    if (!platform::protect_memory(window, window_open_size, platform::Protection::read_write)) {
        platform::release_memory(window, window_size);
        return nullptr;
    }
    return static_cast<uint8_t*>(window);
}

} // namespace

const GameEntry* running_game() {
    return state.started.load();
}

bool start(const StartConfiguration& configuration) {
    set_project_version(configuration.project_version);
    if (!configuration.project_name.empty()) set_project_name(configuration.project_name);
    // What the host's own check found it told; a copy that changed since is
    // told here.
    for (const StoredRomCheck& check : check_all_stored_roms()) {
        if (const std::string text = describe_stored_rom(check); !text.empty()) {
            std::fprintf(stderr, "[WARN] %s\n", text.c_str());
        }
    }
    set_rsp_microcode_lookup(configuration.microcode_lookup);
    link_console_os();
    osemu::set_callbacks(get_rsp_callbacks(), configuration.renderer_callbacks, configuration.audio_callbacks,
                         configuration.input_callbacks, configuration.gfx_callbacks, configuration.events_callbacks,
                         configuration.error_callbacks, configuration.threads_callbacks);
    const osemu::GfxCallbacks& gfx = configuration.gfx_callbacks;
    void* gfx_data = gfx.create_gfx != nullptr ? gfx.create_gfx() : nullptr;
    WindowHandle window = configuration.window_handle;
    if (window.is_none() && gfx.create_window != nullptr) {
        window = gfx.create_window(gfx_data);
    }
    osemu::set_external_message_retry_mask(configuration.external_message_retry);
    // Mod code is decoded without the assembler's shorthand forms.
    mipsrecomp::disable_decoder_pseudo_instructions();
    prepare_mod_folders();

    uint8_t* rdram = reserve_console_memory();
    if (rdram == nullptr) {
        osemu::show_error_message("Failed to allocate memory!");
        return false;
    }
    register_heap_exports();
    mods::register_config_exports();
    mods::register_hook_exports();

    std::thread start_thread =
        platform::start_needed_thread("game start thread", [rdram, window] { game_start_thread(rdram, window); });
    start_from_arguments(configuration.argc, configuration.argv);
    while (!exit_flag().load()) {
        osemu::sleep_milliseconds(1);
        if (gfx.update_gfx != nullptr) {
            gfx.update_gfx(gfx_data);
        }
    }

    release_renderer();
    start_thread.join();
    osemu::stop_timer_thread();
    osemu::join_event_threads();
    osemu::join_thread_cleaner();
    // The game never ends its own console threads: parked, one may still
    // wake to take a message posted before the event threads stopped, and
    // read state that the end of the process destroys. Every one ends here,
    // before anything is destroyed.
    const bool ended = osemu::end_console_threads(console_threads_end_limit_ms);
    stop_save_memory();
    if (!ended) {
        // One is stuck in host code: the process ends at once, destroying
        // nothing it may still read.
        std::fprintf(stderr, "[WARN] %zu console threads did not end; the program ends at once\n",
                     osemu::live_thread_count());
        std::fflush(nullptr);
        std::_Exit(0);
    }
    platform::release_memory(rdram, window_size);
    return true;
}

void start_game(const std::string& game_id, const std::string& game_mode_id) {
    std::lock_guard lock(state.mutex);
    // Once the program is ending, no game starts any more.
    if (exit_flag().load()) {
        return;
    }
    state.current_game_mode_id = game_mode_id;
    state.current_game_id = game_id;
    game_start_state().exchange(1);
    game_start_state().notify_all();
    mods::set_latest_game_mode(game_mode_id);
}

void quit() {
    exit_flag().exchange(true);
    osemu::request_exit();
    int32_t waiting = 0;
    game_start_state().compare_exchange_strong(waiting, 2);
    game_start_state().notify_all();
    std::lock_guard lock(state.mutex);
    state.current_game_id.reset();
}

namespace {
std::atomic<bool> relaunch{false};
}

void quit_to_launcher() {
    relaunch.store(true);
    quit();
}

bool relaunch_requested() { return relaunch.load(); }

std::string get_current_game_id() {
    if (const GameEntry* entry = state.started.load()) {
        return entry->game_id;
    }
    std::lock_guard lock(state.mutex);
    return state.current_game_id.value_or("");
}

namespace testing {
void reset_start_state() {
    std::lock_guard lock(state.mutex);
    state.current_game_id.reset();
    state.current_game_mode_id.clear();
    state.started.store(nullptr);
    game_start_state().store(0);
    exit_flag().store(false);
    relaunch.store(false);
}
} // namespace testing

} // namespace recomp
