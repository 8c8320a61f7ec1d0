#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <sys/resource.h>
#include <vector>
#include <xxhash.h>

#include "osemu/messages.h"
#include "osemu/renderer_context.h"
#include "osemu/threads.h"
#include "osemu/vi.h"
#include "platform/memory.h"
#include "recomp/app_folders.h"
#include "recomp/game.h"
#include "recomp/game_thread.h"
#include "recomp/overlays.h"
#include "recomp/pi.h"
#include "recomp/rom_store.h"
#include "recomp/run_state.h"
#include "recomp/start.h"
#include "mod_files.h"
#include "recomp/mods.h"
#include "recomp/mods/context.h"
#include "support/address_space.h"
#include "support/file_faults.h"
#include "support/temp_folder.h"

namespace start_test {

using Bytes = std::vector<uint8_t>;

constexpr const char* game_id = "synthetic.game";
constexpr int32_t retrace_queue = (int32_t)0x80300000;
constexpr int32_t retrace_slots = (int32_t)0x80300100;
constexpr int32_t received_word = (int32_t)0x80300200;
constexpr int32_t vi_mode = (int32_t)0x80300300; // an all-zero mode record
constexpr uint32_t boot_word = 0x3C1D8040;
constexpr int retraces_before_quit = 3;

// What the game and the host saw during one run.
struct Seen {
    std::mutex mutex;
    std::vector<std::string> messages;
    std::atomic<int> entry_runs{0};
    std::atomic<int> retraces{0};
    std::atomic<uint32_t> copied_boot_word{0};
    std::atomic<uint32_t> memory_size_word{0};
    std::atomic<uint32_t> tv_type_word{0};
    std::atomic<uint32_t> cartridge_base_word{0};
    std::atomic<bool> fr_clear_at_init{false};
    std::atomic<int> thread_inits{0};
    std::atomic<int> updates{0};
    std::atomic<uint8_t*> window{nullptr};
};
Seen* seen;

gpr address(int32_t a) {
    return (gpr)(int64_t)a;
}

// A stand-in game: takes retrace messages until it has seen a few, then asks
// the program to end.
void waiting_entry(uint8_t* rdram, recomp_context* ctx) {
    seen->entry_runs++;
    osemu::message_queue_create(rdram, retrace_queue, retrace_slots, 8);
    // Retrace events follow the published mode.
    osemu::vi_set_mode(rdram, vi_mode);
    osemu::vi_set_event(rdram, retrace_queue, 0x22, 1);
    while (seen->retraces < retraces_before_quit) {
        osemu::wait_for_external_message(rdram, 10);
        while (osemu::message_receive(rdram, retrace_queue, received_word, 0) == 0) {
            seen->retraces++;
        }
    }
    recomp::quit();
}

void game_init(uint8_t* rdram, recomp_context* ctx) {
    seen->copied_boot_word = (uint32_t)MEM_W(0, address((int32_t)0x80001000));
    seen->memory_size_word = (uint32_t)MEM_W(0, address((int32_t)0x80000318));
    seen->tv_type_word = (uint32_t)MEM_W(0, address((int32_t)0x80000300));
    seen->cartridge_base_word = (uint32_t)MEM_W(0, address((int32_t)0x80000308));
    seen->fr_clear_at_init = ctx->f_odd == &ctx->f0.u32h && ctx->fr_mode == 0;
}

void thread_init(uint8_t*, recomp_context* ctx) {
    seen->thread_inits++;
    ctx->r5 = 0x5E7;
}

// Just past the boot code's cartridge offset lies a word the boot copy moves
// to the entry address.
Bytes synthetic_image() {
    Bytes image(0x1010, 0);
    const uint8_t mark[] = {0x80, 0x37, 0x12, 0x40};
    std::copy(std::begin(mark), std::end(mark), image.begin());
    for (int i = 0; i < 4; i++) {
        image[0x1000 + i] = (uint8_t)(boot_word >> (24 - 8 * i));
    }
    return image;
}

class RuntimeStart : public ::testing::Test {
protected:
    void SetUp() override {
        owned = std::make_unique<Seen>();
        seen = owned.get();
        recomp::testing::clear_game_registry();
        recomp::testing::reset_start_state();
        recomp::set_rom({});
        recomp::set_app_folder_path(folder.path());
        {
            // A game started by an earlier test left its (empty) mod load.
            std::lock_guard lock(recomp::mods::mod_mutex());
            recomp::mods::mod_context().unload_mods();
        }
        // An earlier run's video mode pointed into its released window.
        osemu::reset_vi_state();
        osemu::drain_external_messages();

        const Bytes image = synthetic_image();
        entry.display_name = "Synthetic";
        entry.game_id = game_id;
        entry.mod_game_id = "synth";
        entry.rom_digest = XXH3_64bits(image.data(), image.size());
        entry.save_type = recomp::SaveMemoryType::sram;
        entry.entry_address = 0xFFFFFFFF80001000ull;
        entry.entry_function = waiting_entry;
        entry.game_init_callback = game_init;
        entry.thread_init_callback = thread_init;
        test::write_text(folder / (std::string(game_id) + ".z64"), std::string(image.begin(), image.end()));

        configuration.renderer_callbacks.create_render_context = osemu::renderer::create_null_render_context;
        // It writes the text on the terminal, as the host's box does.
        configuration.error_callbacks.message_box = [](const std::string& text) {
            std::fprintf(stderr, "%s\n", text.c_str());
            std::lock_guard lock(seen->mutex);
            seen->messages.push_back(text);
        };
        configuration.project_version = {1, 2, 3, ""};
        configuration.project_name = "Synth Program";
    }

    void TearDown() override {
        recomp::testing::clear_game_registry();
        recomp::testing::reset_start_state();
        recomp::set_rom({});
        seen = nullptr;
        // The start pointed the mod list into this test's folder, which goes:
        // a later test's game start then saves none there.
        std::lock_guard lock(recomp::mods::mod_mutex());
        recomp::mods::mod_context().set_mods_config_path({});
    }

    bool run(std::vector<std::string> arguments) {
        recomp::register_game(entry);
        arguments.insert(arguments.begin(), "fennik");
        argv.clear();
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        stored_arguments = std::move(arguments);
        configuration.argc = (int)argv.size();
        configuration.argv = argv.data();
        return recomp::start(configuration);
    }

    // The host's frame hook ends the run on its first pass.
    void quit_on_first_update() {
        configuration.gfx_callbacks.update_gfx = [](void*) {
            if (seen->updates++ == 0) {
                recomp::quit();
            }
        };
    }

    test::TempFolder folder;
    std::unique_ptr<Seen> owned;
    recomp::GameEntry entry;
    recomp::StartConfiguration configuration;
    std::vector<std::string> stored_arguments;
    std::vector<char*> argv;
};

TEST_F(RuntimeStart, AGameNamedOnTheCommandLineRunsUntilItQuits) {
    ASSERT_TRUE(run({"--game", "synth"}));

    EXPECT_EQ(seen->entry_runs, 1);
    EXPECT_GE(seen->retraces, retraces_before_quit);
    EXPECT_TRUE(seen->messages.empty());
    EXPECT_EQ(seen->copied_boot_word, boot_word);
    EXPECT_EQ(seen->memory_size_word, 0x800000u);
    EXPECT_EQ(seen->tv_type_word, 1u) << "NTSC";
    EXPECT_EQ(seen->cartridge_base_word, 0xB0000000u);
    EXPECT_TRUE(seen->fr_clear_at_init);
    EXPECT_EQ(recomp::get_rom().size(), synthetic_image().size());
    EXPECT_EQ(recomp::get_save_type(), recomp::SaveMemoryType::sram);
    EXPECT_EQ(recomp::get_project_version().to_string(), "1.2.3");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "mods"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "mod_config"));
    // The started game outlives the quit for threads that start late.
    EXPECT_EQ(recomp::get_current_game_id(), game_id);
    EXPECT_FALSE(recomp::relaunch_requested()) << "a quit ends the program for good";
}

// Going back to the launcher ends the run as a quit does, and the program
// learns that it is to start again; a plain quit asks for nothing more.
TEST_F(RuntimeStart, AQuitToTheLauncherEndsTheRunAndIsRemembered) {
    configuration.gfx_callbacks.update_gfx = [](void*) {
        if (seen->updates++ == 0) recomp::quit_to_launcher();
    };
    ASSERT_TRUE(run({}));
    EXPECT_EQ(seen->updates, 1) << "the run ended at the request";
    EXPECT_TRUE(recomp::exit_flag().load());
    EXPECT_TRUE(recomp::relaunch_requested());
    recomp::testing::reset_start_state();
    EXPECT_FALSE(recomp::relaunch_requested());
}

// A game that leaves a console thread parked on a queue, as every game does.
// As a game's boot does, the entry starts one thread, which starts the rest
// and then idles (the idle loop ends at the quit).
void parking_entry(uint8_t* rdram, recomp_context* ctx) {
    constexpr uint32_t parked_body = 0x80400000, idle_body = 0x80400100;
    recomp::overlays::add_loaded_function(parked_body, [](uint8_t* rdram, recomp_context*) {
        osemu::message_receive(rdram, retrace_queue, received_word, 1);
    });
    recomp::overlays::add_loaded_function(idle_body, [](uint8_t* rdram, recomp_context*) {
        osemu::thread_create(rdram, (int32_t)0x80310000, 2, parked_body, 0, 0x80600000, 10);
        osemu::thread_start(rdram, (int32_t)0x80310000);
        seen->window = rdram;
        recomp::quit();
        pause_self(rdram);
    });
    osemu::message_queue_create(rdram, retrace_queue, retrace_slots, 8);
    osemu::thread_create(rdram, (int32_t)0x80310200, 1, idle_body, 0, 0x80610000, 0);
    osemu::thread_start(rdram, (int32_t)0x80310200);
}

// The end of the run ends them: nothing they read is destroyed under them,
// and their window goes with them.
TEST_F(RuntimeStart, ConsoleThreadsLeftParkedEndWithTheRun) {
    entry.entry_function = parking_entry;
    ASSERT_TRUE(run({"--game", "synth"}));
    ASSERT_NE(seen->window, nullptr) << "the game ran";
    EXPECT_EQ(osemu::live_thread_count(), 0u);
    recomp::overlays::clear_registry();
}

TEST_F(RuntimeStart, ConsoleThreadsGetTheGamesThreadInit) {
    ASSERT_TRUE(run({"--game", "synth"}));
    uint8_t* rdram = static_cast<uint8_t*>(platform::reserve_memory(1ull << 32));
    ASSERT_NE(rdram, nullptr);
    static std::atomic<uint64_t> seen_r5{0};
    recomp::overlays::add_loaded_function(0x80400000, [](uint8_t*, recomp_context* ctx) { seen_r5 = ctx->r5; });
    recomp::run_game_thread_entry(rdram, 0x80400000, 0xFFFFFFFF80600000ull, 0);
    EXPECT_EQ(seen->thread_inits, 1);
    EXPECT_EQ(seen_r5, 0x5E7u);
    recomp::overlays::clear_registry();
    platform::release_memory(rdram, 1ull << 32);
}

TEST_F(RuntimeStart, AQuitBeforeAnyStartEndsWithoutTheGame) {
    // The request that follows the quit is not served.
    configuration.gfx_callbacks.update_gfx = [](void*) {
        if (seen->updates++ == 0) {
            recomp::quit();
            recomp::start_game(game_id, "");
        }
    };
    ASSERT_TRUE(run({}));
    EXPECT_EQ(seen->entry_runs, 0);
    EXPECT_TRUE(recomp::get_rom().empty());
    EXPECT_EQ(recomp::game_start_state().load(), 2);
}

// A stored copy that no longer passes its check is told on the terminal, as
// the start finds it.
TEST_F(RuntimeStart, AStoredCartridgeThatChangedIsToldAtTheStart) {
    Bytes changed = synthetic_image();
    changed[0x10] ^= 0xFF;
    const std::filesystem::path stored = folder / (std::string(game_id) + ".z64");
    test::write_text(stored, std::string(changed.begin(), changed.end()));
    quit_on_first_update();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(run({}));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                ::testing::HasSubstr("[WARN] The stored ROM " + stored.string() +
                                     " is no longer Synthetic (it does not pass the ROM check), so it was removed.\n"));
    EXPECT_EQ(seen->entry_runs, 0);
}

using RuntimeStartDeathTest = RuntimeStart;

// The copy passes the start-up check, then cannot be loaded when the game
// starts: the program ends with status 1 once the player has read why (the
// cartridge store's own tests show what it keeps and removes). The child is
// this test run again, in a folder of its own: the texts name the file from
// its name on.
TEST_F(RuntimeStartDeathTest, AStoredCartridgeThatCannotBeLoadedEndsTheProgramWithTheReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static int fault = 0;
    const struct {
        const char* what;
        const char* told;
    } cases[] = {
        {"removed", "Error opening stored ROM! Please restart this program.\n"},
        {"a passing read error", "/synthetic.game.z64 could not be read (Input/output error). It is kept as it is.\n"},
        {"changed", "/synthetic.game.z64 is no longer Synthetic (it does not pass the ROM check), so it was removed.\n"},
    };
    configuration.gfx_callbacks.create_gfx = []() -> void* {
        const std::filesystem::path stored = recomp::stored_rom_path(game_id);
        std::filesystem::remove(stored);
        if (fault == 1) std::filesystem::create_symlink("/proc/self/mem", stored);
        if (fault == 2) test::write_text(stored, "changed");
        return nullptr;
    };
    for (fault = 0; fault < int(std::size(cases)); fault++) {
        SCOPED_TRACE(cases[fault].what);
        EXPECT_EXIT(run({"--game", "synth"}), testing::ExitedWithCode(1),
                    testing::AllOf(testing::HasSubstr("Error opening stored ROM! "),
                                   testing::HasSubstr(cases[fault].told),
                                   testing::HasSubstr("Exiting with exit status '1'. Function game_start_step")));
    }
}

TEST_F(RuntimeStart, AModThatCannotLoadStopsTheStartWithAMessage) {
    test::write_mod_folder(folder / "mods" / "bad",
                           {{"mod.json", test::mod_manifest("bad", {{"game_id", "synth"}, {"minimum_recomp_version", "9.0.0"}})}});
    test::write_text(folder / "mods.json", R"({"enabled_mods": ["bad"], "mod_order": [], "latest_game_mode": ""})");
    static std::atomic<int32_t> state_seen{-1};
    state_seen = -1;
    configuration.gfx_callbacks.update_gfx = [](void*) {
        {
            std::lock_guard lock(seen->mutex);
            if (seen->messages.empty()) {
                return;
            }
        }
        // The message comes first, then the start returns to waiting.
        for (int i = 0; i < 1000 && recomp::game_start_state().load() != 0; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state_seen = recomp::game_start_state().load();
        recomp::quit();
    };
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(run({"--game", "synth"}));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                ::testing::HasSubstr("Error loading mods:\n\nMod bad: Mod needs Synth Program 9.0.0 or newer (this is version 1.2.3)\n"));
    EXPECT_EQ(seen->messages,
              std::vector<std::string>{"Error loading mods:\n\nMod bad: Mod needs Synth Program 9.0.0 or newer (this is version 1.2.3)\n"});
    EXPECT_EQ(state_seen, 0) << "back to waiting";
    EXPECT_EQ(seen->entry_runs, 0);
    recomp::mods::close_all_mods();
}

// What stands where a folder of the mods belongs ends no start: the mods
// folder a link to a drive that is not plugged in or a file, and the same
// where the mods' settings go. The start goes on without that folder and
// says why, and leaves what stands there as it is; a mod in a mods folder
// that can be read still opens.
TEST_F(RuntimeStart, AModsFolderThatCannotBeMadeIsToldAndTheStartGoesOn) {
    namespace fs = std::filesystem;
    const fs::path mods = folder / "mods", settings = folder / "mod_config";
    const std::string no_mods = "The mods folder " + mods.string() + " cannot be used (";
    const std::string no_settings = "The folder of the mods' settings " + settings.string() + " cannot be used (";
    const std::string defaults = "): mods' settings are their defaults, and a change to them cannot be saved.";
    const struct {
        const char* what;
        std::function<void()> plant;
        fs::path planted;
        std::string told;
        bool mod_opens;
    } cases[] = {
        {"the mods folder a link to an unplugged drive",
         [&] {
             fs::remove_all(mods);
             fs::create_directory_symlink("/media/unplugged/mods", mods);
         },
         mods,
         no_mods + "it is a link to /media/unplugged/mods, which is not there): no mod in it is loaded.", false},
        {"the mods folder a file",
         [&] {
             fs::remove_all(mods);
             test::write_text(mods, "the player's");
         },
         mods,
         no_mods + "it is not a folder): no mod in it is loaded.", false},
        {"the settings' folder a file", [&] { test::write_text(settings, "the player's"); }, settings, no_settings + "it is not a folder" + defaults, true},
        {"the settings' folder a link to an unplugged drive",
         [&] { fs::create_directory_symlink("/media/unplugged/settings", settings); }, settings,
         no_settings + "it is a link to /media/unplugged/settings, which is not there" + defaults, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(mods);
        fs::remove_all(settings);
        test::write_mod_folder(mods / "good", {{"mod.json", test::mod_manifest("good", {{"game_id", "synth"}})}});
        c.plant();
        const std::string before = test::what_stands(c.planted);
        std::vector<std::string> told;
        recomp::config::set_file_problem_reporter([&told](const std::string& text) { told.push_back(text); });
        quit_on_first_update();
        ::testing::internal::CaptureStdout();
        const bool started = run({});
        const std::string out = ::testing::internal::GetCapturedStdout();
        recomp::config::set_file_problem_reporter(nullptr);
        EXPECT_TRUE(started);
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.front(), c.told);
        EXPECT_EQ(out.find("[mods] Opening mod good\n") != std::string::npos, c.mod_opens) << out;
        EXPECT_EQ(test::what_stands(c.planted), before);
        recomp::mods::close_all_mods();
        TearDown();
        SetUp();
    }
}

TEST_F(RuntimeStart, CommandLineRequestsThatStartNothing) {
    struct Case {
        std::vector<std::string> arguments;
        bool valid_rom;
        const char* printed;
    } cases[] = {
        {{"--game"}, true, "^No argument was specified for the game. Possible options are:\n\"synth\" \\(Synthetic\\)\n$"},
        {{"--game", "other"}, true, "^Game \"other\" is not available. Possible options are:\n\"synth\" \\(Synthetic\\)\n$"},
        {{"--game-mode"}, true,
         "^No argument was specified for the game mode. The game must be specified first to show the options.\n$"},
        {{"--game-mode", "m"}, true, "^$"},
        {{"--game", "synth"}, false,
         "^Game \"synth\" does not have a valid ROM. Please select a ROM on the launcher first.\n"
         "Game \"synth\" is not available. Possible options are:\n\"synth\" \\(Synthetic\\) \\(No ROM\\)\n$"},
        {{"--game", "synth", "--game-mode", "m"}, true,
         "^Game mode \"m\" is not available. Possible options are:\n$"},
    };
    quit_on_first_update();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        if (!c.valid_rom) {
            std::filesystem::remove(folder / (std::string(game_id) + ".z64"));
        }
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(run(c.arguments));
        EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::ContainsRegex(c.printed));
        EXPECT_EQ(seen->entry_runs, 0);
        TearDown();
        SetUp();
        quit_on_first_update();
    }
}

// A mode named on the command line is a game-mode mod of the game: an
// enabled one starts the game in it; a disabled one, a mod that declares no
// mode and a missing value are told with the modes there are.
TEST_F(RuntimeStart, CommandLineGameModes) {
    const auto write_mod = [&](const std::string& id, bool mode) {
        nlohmann::json extra = {{"game_id", "synth"}};
        if (mode) extra["custom_gamemode"] = true;
        test::write_mod_folder(folder / "mods" / id, {{"mod.json", test::mod_manifest(id, extra)}});
    };
    write_mod("arena", true);
    write_mod("dormant", true);
    write_mod("plain", false);
    const std::string mods_list =
        R"({"enabled_mods": ["arena", "plain"], "mod_order": ["arena", "dormant", "plain"], "latest_game_mode": ""})";
    const std::string modes = "\"arena\" \\(Mod arena\\)\n\"dormant\" \\(Mod dormant\\) \\(Disabled\\)\n";
    struct Case {
        std::vector<std::string> arguments;
        const char* printed;
    } refused[] = {
        {{"--game", "synth", "--game-mode", "dormant"},
         "^Game mode \"dormant\" is disabled. Please enable it on the mods menu first.\n"
         "Game mode \"dormant\" is not available. Possible options are:\n"},
        {{"--game", "synth", "--game-mode", "plain"}, "^Game mode \"plain\" is not available. Possible options are:\n"},
        {{"--game", "synth", "--game-mode"}, "^No argument was specified for the game mode. Possible options are:\n"},
    };
    quit_on_first_update();
    for (const Case& c : refused) {
        SCOPED_TRACE(c.arguments.back());
        test::write_text(folder / "mods.json", mods_list);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(run(c.arguments));
        EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::ContainsRegex(c.printed + modes + "$"));
        EXPECT_EQ(seen->entry_runs, 0);
        recomp::mods::close_all_mods();
        TearDown();
        SetUp();
        quit_on_first_update();
    }

    test::write_text(folder / "mods.json", mods_list);
    configuration.gfx_callbacks.update_gfx = nullptr;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(run({"--game", "synth", "--game-mode", "arena"}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("Game mode"), std::string::npos);
    EXPECT_EQ(seen->entry_runs, 1);
    EXPECT_EQ(recomp::mods::get_latest_game_mode(), "arena") << "the game started in the mode";
    recomp::mods::close_all_mods();
}

// Room for everything but the console memory window (4 GiB).
void limit_address_space_to_in_use_plus(rlim_t bytes) {
    const rlim_t total = test::address_space_in_use() + bytes;
    const rlimit limit{total, total};
    setrlimit(RLIMIT_AS, &limit);
}

TEST_F(RuntimeStart, NoConsoleMemoryWindowMeansNoStart) {
    EXPECT_EXIT(
        {
            limit_address_space_to_in_use_plus(1ull << 30);
            std::exit(run({"--game", "synth"}) ? 0 : 1);
        },
        ::testing::ExitedWithCode(1), "Failed to allocate memory!");
}

} // namespace start_test
