// The program's start: prepares the process, describes the game to the
// runtime, takes a cartridge from the command line and hands the main thread
// to the runtime until the program ends.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "game/kernel/boot.h"
#include "host/code_images.h"
#include "host/command_line.h"
#include "host/frontend.h"
#include "host/hooks/widescreen.h"
#include "host/hooks/aim_hooks.h"
#include "host/hooks/capture_key.h"
#include "host/hooks/cash_counter.h"
#include "host/hooks/cutscene_skip.h"
#include "host/hooks/fps_counter.h"
#include "host/hooks/hud_overlays.h"
#include "host/hooks/frame_timing.h"
#include "host/hooks/free_camera.h"
#include "host/hooks/photo_mode.h"
#include "host/hooks/rooms.h"
#include "host/hooks/save_states.h"
#include "host/hooks/swimming.h"
#include "host/host_state.h"
#include "host/libultra_extras.h"
#include "host/links_report.h"
#include "host/microcode.h"
#include "host/per_vi_hook.h"
#include "host/program.h"
#include "host/release.h"
#include "host/release_build.h"
#include "host/release_source.h"
#include "host/run_limit.h"
#include "host/settings/audio_output.h"
#include "host/settings/prompt_markers.h"
#include "host/settings/rumble.h"
#include "host/settings/settings.h"
#include "host/settings/sound_options.h"
#include "host/settings/test_harness.h"
#include "host/shared_keys.h"
#include "hostinput/hot_plug.h"
#include "hostui/message_box.h"
#include "hostui/program_config.h"
#include "hostui/texture_pack_mods.h"
#include "menus/launcher_menu.h"
#include "menus/mod_installer.h"
#include "menus/mod_menu.h"
#include "osemu/errors.h"
#include "osemu/lockstep.h"
#include "osemu/renderer_context.h"
#include "platform/crash_handler.h"
#include "platform/file_size_limit.h"
#include "platform/message_dialog.h"
#include "platform/open_files.h"
#include "platform/paths.h"
#include "prism/frame/presented_frames.h"
#include "prism/host_values.h"
#include "platform/user_folders.h"
#include "platform/x_errors.h"
#include "recomp/app_folders.h"
#include "recomp/game.h"
#include "recomp/mods.h"
#include "recomp/rom_store.h"
#include "recomp/start.h"

namespace {

constexpr int32_t lockstep_grace_factor = 20;

std::vector<uint8_t>& prepare_image(std::vector<uint8_t>& out, std::span<const uint8_t> stored) {
    return fennik::rom_image_builder(out, stored);
}

recomp::GameEntry game_entry(recomp_func_t* entry_function) {
    const fennik::ReleaseProfile* profile = fennik::release_profile();
    recomp::GameEntry entry;
    entry.rom_digest = profile != nullptr ? profile->digest : 0;
    entry.internal_name = fennik::release_layout::internal_name;
    entry.display_name = "Fennik's Long Night Out";
    entry.game_id = fennik::game_id;
    entry.mod_game_id = "fennik";
    entry.save_type = recomp::SaveMemoryType::eeprom_16k;
    entry.reserved_flag = true;
    entry.prepare_image = prepare_image;
    entry.mods_use_prepared_image = true;
    entry.entry_address = 0xFFFFFFFF80001000ull;
    entry.entry_function = entry_function != nullptr ? entry_function : game::game_entry;
    entry.thread_init_callback = fennik::thread_init_hook;
    entry.game_init_callback = fennik::game_init_hook;
    entry.rom_check = fennik::check_cartridge;
    // Without release data a stored copy can be told neither good nor bad:
    // it waits, kept, for the next selection to learn the release.
    entry.stored_rom_checkable = fennik::stored_cartridge_checkable;
    return entry;
}

// The data folder: beside the program when "portable.txt" is there, else the
// user's data folder. Empty (after a message) when it cannot be had.
std::filesystem::path data_folder() {
    const std::filesystem::path folder = platform::data_folder(fennik::program_id);
    if (folder.empty()) {
        std::fprintf(stderr, "[host] no data folder: neither HOME nor XDG_DATA_HOME is usable\n");
    }
    return folder;
}

// The system's reason read on after a colon: "Not a directory" as "not a
// directory" (a word in capitals, "I/O" say, is kept).
std::string in_sentence(std::string reason) {
    if (reason.size() > 1 && reason[0] >= 'A' && reason[0] <= 'Z' && reason[1] >= 'a' && reason[1] <= 'z') {
        reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    }
    return reason;
}

// Made with its parents and proven writable; empty when it is, else the
// folder, the cause (a read-only file system, no permission) and the way
// out: the program's own folder (with "portable.txt") is left for the
// user's, the user's for another.
std::string prepare_data_folder(const std::filesystem::path& folder, const std::filesystem::path& program_folder) {
    recomp::set_app_folder_path(folder);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && ::access(folder.c_str(), W_OK) != 0) error = std::error_code(errno, std::generic_category());
    if (!error) return {};
    const bool portable = !program_folder.empty() && folder == program_folder;
    // A parent that cannot be entered hides even whether the folder is there.
    std::error_code unseen;
    return "The data folder " + folder.string() + " cannot be " +
           (std::filesystem::is_directory(folder, unseen) ? "written" : "made") + ": " + in_sentence(error.message()) + ". " +
           (portable ? "Move the program to a folder you can write, or remove portable.txt beside it to keep its "
                       "files in your own data folder."
                     : "Set XDG_DATA_HOME to a folder you can write, or put a file portable.txt beside the program "
                       "in a folder you can write.");
}

volatile sig_atomic_t stop_signalled = 0;
void signal_stop(int) { stop_signalled = 1; }
bool stop_signalled_yet() { return stop_signalled != 0; }

// A start that ends before the program's window: the reason as "[ERROR]"
// lines on the terminal, and, for a start that would have opened the window, in a
// box of the desktop's too (where a display is), which OK, Return, Escape,
// its close and SIGTERM all answer. The caller ends the program.
void refuse_start(const std::string& text, bool windowed) {
    hostui::log_ending_error_lines(text);
    if (!windowed) return;
    struct sigaction stop {};
    stop.sa_handler = signal_stop;
    sigemptyset(&stop.sa_mask);
    struct sigaction term_before {}, int_before {};
    sigaction(SIGTERM, &stop, &term_before);
    sigaction(SIGINT, &stop, &int_before);
    platform::show_message_dialog(fennik::program_name, text, stop_signalled_yet);
    // After a stop signal the program ends with status 1 as it would have:
    // a second one (a desktop may repeat it, and timeout sends it to the
    // program and then to its whole group) must not kill it midway.
    if (stop_signalled_yet()) return;
    sigaction(SIGTERM, &term_before, nullptr);
    sigaction(SIGINT, &int_before, nullptr);
}

// `arguments` ends with a null entry, as argv does.
recomp::StartConfiguration start_configuration(std::vector<char*>& arguments) {
    recomp::StartConfiguration configuration;
    configuration.argc = static_cast<int>(arguments.size()) - 1;
    configuration.argv = arguments.data();
    configuration.project_version = recomp::Version{fennik::program_version.major, fennik::program_version.minor,
                                                    fennik::program_version.patch, ""};
    configuration.project_name = fennik::program_name;
    configuration.microcode_lookup = fennik::microcode_for_task;
    configuration.events_callbacks.vi_callback = fennik::per_vi_hook;
    configuration.audio_callbacks = {.queue_samples = fennik::audio_queue_samples,
                                     .get_frames_remaining = fennik::audio_queued_frames,
                                     .set_frequency = fennik::audio_open_device,
                                     .save_queue = fennik::audio_save_queue,
                                     .load_queue = fennik::audio_load_queue};
    fennik::set_retrace_services({.rumble_update = fennik::rumble_vi_update,
                                  .test_harness_tick = fennik::test_harness_tick,
                                  .savestate_test_tick = fennik::savestate_test_tick,
                                  .pause_while_unfocused = fennik::pause_while_unfocused,
                                  .skip_intro_tick = fennik::skip_intro_tick,
                                  .capture_tick = fennik::capture_tick,
                                  .links_report_tick = fennik::links_report_tick});
    const bool retry[osemu::message_kind_count] = {true, true, true, false, false, false, true};
    std::copy(std::begin(retry), std::end(retry), configuration.external_message_retry);
    return configuration;
}

// Texture packs are mods too: "prism.json" in a mod, or alone in an ".rtz"
// file, which needs no "mod.json"; an ".rtz" without a readable "prism.json"
// is refused with the reason.
void register_texture_pack_content() {
    namespace renderer = hostui::renderer;
    const recomp::mods::ModContentTypeId id = recomp::mods::register_content_type(
        {.content_filename = "prism.json",
         .allow_runtime_toggle = true,
         .on_enabled = [](recomp::mods::ModContext& context,
                          const recomp::mods::ModHandle& mod) { renderer::enable_texture_pack(context, mod); },
         .on_disabled = [](recomp::mods::ModContext&,
                           const recomp::mods::ModHandle& mod) { renderer::disable_texture_pack(mod); },
         .on_reordered = [](recomp::mods::ModContext&) { renderer::trigger_texture_pack_update(); },
         .check = renderer::check_texture_pack});
    recomp::mods::register_container_type("rtz", {id}, false, "texture pack");
}

} // namespace

int fennik::program_main(int argc, char** argv, const GameCode& code) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    fennik::install_crash_report();
    // A file-size limit met by a write (a save state, a settings file) fails
    // that write, told as any other, rather than ending the program.
    platform::take_file_size_limit_as_write_error();
    // Before SDL or a message box connects to the X server.
    platform::install_x_error_handler();
    // Before any pack, mod or driver file is opened: each pack is held open
    // for the run, and the usual soft limit of 1,024 runs out with many.
    platform::raise_open_file_limit();
    const fennik::CommandLine command_line = fennik::parse_command_line(argc, argv);
    for (const std::string& warning : command_line.warnings) {
        std::fprintf(stderr, "[host] %s\n", warning.c_str());
    }
    // Questions and mistakes on the command line are answered before anything
    // is made: no data folder, no settings, no window.
    if (!command_line.error.empty()) {
        std::fprintf(stderr, "[host] %s\n", command_line.error.c_str());
        return 2;
    }
    if (command_line.help || command_line.version) {
        const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "fennik";
        std::fputs((command_line.help ? fennik::usage_text(program, code.draw_unattended) : fennik::version_text()).c_str(), stdout);
        return 0;
    }
    // A cartridge path is the user's, relative to where they started the program.
    const std::filesystem::path rom =
        command_line.rom.empty() ? command_line.rom : std::filesystem::absolute(command_line.rom);

    // The test switches are read while the working directory is still the
    // user's, so a relative snapshot folder is where they started from. The
    // run speed is set before the runtime starts.
    fennik::test_harness_setup();

    // Relative paths, "portable.txt" among them, are the program folder's;
    // when it cannot be found the working directory stays as it is.
    const std::filesystem::path program_folder = platform::program_directory();
    if (!program_folder.empty()) {
        std::error_code error;
        std::filesystem::current_path(program_folder, error);
        if (error) {
            std::fprintf(stderr, "[host] the program's folder %s cannot be entered: %s\n", program_folder.c_str(),
                         error.message().c_str());
            return 1;
        }
    }
    hostui::programconfig::set_program_id(fennik::program_id);
    const std::filesystem::path data = data_folder();
    if (data.empty()) {
        return 1;
    }
    // Forgetting release data that the build or a packager's file gives
    // would change nothing: refused before anything is made.
    if (command_line.forget_release && !fennik::release_kept_in_data_folder(program_folder, data)) {
        const bool built_in = fennik::release_profile() != nullptr || fennik::release_build_values() != nullptr;
        const std::string where = built_in ? "built in" : "in " + (program_folder / fennik::release_file_name).string();
        std::fprintf(stderr, "[host] --forget-release has nothing to forget: this build's release data is %s\n",
                     where.c_str());
        return 2;
    }
    // A start without --seconds opens the window: what ends it before then
    // is told there too.
    const bool windowed = command_line.seconds <= 0;
    if (const std::string refused = prepare_data_folder(data, program_folder); !refused.empty()) {
        refuse_start(refused, windowed);
        return 1;
    }
    // One program per data folder, held until this process ends: a second
    // one would write the same settings and save.
    const platform::FolderLock folder_lock(data);
    if (folder_lock.state() == platform::FolderLock::State::taken) {
        refuse_start("The game is already running: another " + std::string(fennik::program_name) +
                         " uses the data folder " + data.string() +
                         ". Only one can use it at a time: switch to that one, or close it and start again.",
                     windowed);
        return 1;
    }
    // An installed program's folder is read-only: its crash report then goes
    // to the data folder.
    platform::set_crash_log_fallback(data / "crash.log");
    if (command_line.forget_release) {
        std::printf("%s\n", fennik::forget_kept_release(data).c_str());
    }
    const fennik::ReleaseLoad release = fennik::load_release_profile(program_folder, data);
    if (!release.refusal.empty()) {
        refuse_start(release.refusal, windowed);
        return 1;
    }
    // Told on the terminal now and in the window once it opens.
    if (!release.damaged.empty()) hostui::show_message(release.damaged);
    // Before the mods folder is first read: a mod install the last run did
    // not finish leaves each file old or new, plus copies that go now.
    if (const std::string kept = hostui::ModInstaller::clear_interrupted_installations(); !kept.empty()) {
        hostui::show_message(kept);
    }
    const recomp::GameEntry entry = game_entry(code.entry_function);
    // The mod manager is made here, on first use, with its save thread; a
    // program the system gives no thread for it ends with the reason.
    recomp::mods::mod_context();
    recomp::register_game(entry);
    // A cartridge given on the command line is checked before the settings
    // are made: a refused one leaves nothing behind but the data folder.
    if (!command_line.rom.empty()) {
        const fennik::CartridgeSelection selection = fennik::select_cartridge(rom, entry.game_id);
        if (selection.result != recomp::CartridgeSelectResult::accepted) {
            std::string reason =
                hostui::cartridge_refusal_message(static_cast<uint32_t>(selection.result), rom, entry.display_name);
            if (!selection.note.empty()) reason += " " + selection.note;
            std::fprintf(stderr, "[host] %s: %s\n", command_line.rom.string().c_str(), reason.c_str());
            return 1;
        }
        fennik::print_acceptance(command_line.rom, selection);
    }
    // A start that cannot go on is refused before the settings are read, so
    // that it writes nothing.
    if (command_line.rom.empty()) {
        // The player's cartridge is theirs: one that cannot be read is kept
        // and the run ends; only one read whole and refused is removed. One
        // that cannot be checked waits, told at every start (the start that
        // set damaged release data aside told it with the damage).
        bool stored_rom_waits = release.stored_rom_waits;
        for (const recomp::StoredRomCheck& check : recomp::check_all_stored_roms()) {
            if (check.state == recomp::StoredRomState::unchecked && !stored_rom_waits) {
                hostui::show_message(fennik::unchecked_stored_rom_text(check.path));
                stored_rom_waits = true;
            }
            const std::string text = recomp::describe_stored_rom(check);
            if (check.state == recomp::StoredRomState::unreadable) {
                // A folder there would refuse the ROM given again, too.
                std::error_code ignored;
                const bool folder = std::filesystem::is_directory(std::filesystem::symlink_status(check.path, ignored));
                refuse_start(text + (folder ? " Move that folder out of the way, then give the ROM again with --rom "
                                              "<path>."
                                            : " Make it readable, or give the ROM again with --rom <path>."),
                             windowed);
                return 1;
            }
            if (!text.empty()) std::fprintf(stderr, "[host] %s\n", text.c_str());
        }
        if (command_line.seconds > 0 && !recomp::is_rom_valid(entry.game_id)) {
            // A stored ROM that waits unchecked was told above.
            if (!stored_rom_waits) std::fprintf(stderr, "[host] no ROM yet: run once with --rom <path>\n");
            return 1;
        }
    }
    // The launcher needs a window someone can see, and so does an unattended
    // run that draws; SDL would otherwise open it off-screen and the renderer
    // fail on it later with a misleading text.
    if (windowed || code.draw_unattended) {
        if (std::string why; !fennik::display_reachable(why)) {
            std::fprintf(stderr, "[host] no display could be opened (%s): start the program from a desktop session, "
                                 "or headless under xvfb-run (xvfb-run %s)\n",
                         why.c_str(), argc > 0 ? argv[0] : "fennik");
            return 1;
        }
    }
    fennik::frontend_setup(entry);

    // One game: its mods are the ones the mod menu lists (the launcher's
    // choice once it exists).
    hostui::update_game_mod_id(entry.mod_game_id);
    (code.register_sections != nullptr ? code.register_sections : fennik::register_code_sections)();
    register_texture_pack_content();
    fennik::install_libultra_extras();
    fennik::install_diagnostic_hooks();
    fennik::install_sound_hooks();
    fennik::install_widescreen_hooks();
    fennik::install_free_camera_hooks();
    fennik::install_aim_hooks();
    fennik::install_room_hooks();
    fennik::install_prompt_hooks();
    fennik::install_movement_hooks();
    fennik::install_frame_timing_hook();
    fennik::install_cutscene_skip_hook();
    fennik::install_cash_counter_hooks();
    fennik::install_fps_hooks();
    fennik::install_hud_overlay_hooks();
    // Photo mode and the frame-rate box talk to the renderer through its
    // process-wide words.
    namespace hv = Prism::host_values;
    fennik::connect_photo_renderer_words({&hv::photo_filter, &hv::photo_vignette, &hv::photo_tilt_degrees,
                                          &hv::photo_mode_open, &hv::frame_capture_requested,
                                          &hv::frame_capture_callback});
    fennik::set_presented_frame_source(&Prism::presentedFrameCount);
    fennik::install_photo_hooks();


    std::vector<std::string> runtime_arguments =
        fennik::runtime_arguments(argc > 0 ? argv[0] : "fennik", command_line.seconds);
    std::vector<char*> arguments;
    for (std::string& argument : runtime_arguments) {
        arguments.push_back(argument.data());
    }
    arguments.push_back(nullptr);
    recomp::StartConfiguration configuration = start_configuration(arguments);
    fennik::install_frontend_callbacks(configuration);
    if (command_line.seconds > 0 && !code.draw_unattended) {
        // Unattended runs need no window: a renderer that draws nothing.
        configuration.gfx_callbacks.create_window = nullptr;
        configuration.renderer_callbacks.create_render_context = osemu::renderer::create_null_render_context;
    }

    std::optional<fennik::RunLimit> limit;
    // A lockstep run goes at the pace of the machine: a loaded one may take
    // many times its game time, and its retraces, not the wall clock, end it.
    if (command_line.seconds > 0) {
        const int32_t grace = fennik::RunLimit::default_grace_seconds +
                              (osemu::lockstep() ? lockstep_grace_factor * command_line.seconds : 0);
        limit.emplace(command_line.seconds, recomp::quit, grace, osemu::lockstep());
    }
    const bool started = recomp::start(configuration);
    // Nothing reads input any more: every thread that did has ended.
    hostinput::close_controllers();
    fennik::save_settings_at_exit();
    // A run that ended before the limit (the user quit) does not wait for it.
    if (limit) limit->stop();
    // A fatal error under way ends the run with its status even when the
    // window was closed while its message was shown.
    if (const int fatal = osemu::fatal_exit_status(); fatal != 0) return fatal;
    // A game once started cannot be left for the launcher inside one run:
    // the program starts again, at its launcher (the cartridge is stored,
    // so no argument of this run is needed).
    if (started && recomp::relaunch_requested()) {
        std::fflush(nullptr);
        const std::string why =
            platform::replace_process(platform::program_path(), {argc > 0 ? argv[0] : "fennik"});
        std::fprintf(stderr, "[host] the program could not start again at its launcher: %s\n", why.c_str());
        return 1;
    }
    return started ? 0 : 1;
}
