// Save-state requests: the keys and the timed test variables leave one
// pending request; the runtime's thread-report callback serves it on a game
// thread while the game is parked, retrying until a time-out; a detached
// writer thread writes what was captured.
#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "host/hooks/data_markers.h"
#include "host/hooks/rooms.h"
#include "host/hooks/save_states.h"
#include "host/settings/game_clock.h"
#include "osemu/events.h"
#include "osemu/lockstep.h"
#include "osemu/thread_report.h"
#include "platform/thread.h"
#include "recomp/app_folders.h"
#include "recomp/run_state.h"
#include "recomp/save_states.h"
#include "save_states_internal.h"

namespace fennik {

namespace {

// Pending kinds. `claimed` holds the request while its fields are written:
// the game thread serves only a published save or load.
enum : uint32_t { none = 0, save = 1, load = 2, claimed = 3 };

constexpr int slot_count = 9;
constexpr int64_t key_timeout_seconds = 5;
constexpr int64_t test_load_timeout_seconds = 30;

int64_t steady_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int restore_state(uint8_t* rdram, std::span<const uint8_t> image, std::string& error) {
    return recomp::load_save_state(rdram, image, error);
}

const SaveStateRuntime real_runtime = {osemu::is_quiescent,         recomp::write_save_state,
                                       restore_state,               recomp::is_save_state_compatible,
                                       recomp::describe_running_threads, recomp::describe_state_threads,
                                       steady_now_ns};
SaveStateRuntime runtime = real_runtime;

// Written by the requester before the kind is published, read by the game
// thread only after it sees the kind, left alone until the kind is none again.
struct Request {
    std::filesystem::path path;
    int64_t timeout_seconds = key_timeout_seconds;
    int64_t start_ns = 0;
    uint32_t tries = 0;
    std::string last_reason;
    bool not_now_reported = false;
    std::vector<uint8_t> held_image;
};

struct TestRequests {
    double save_seconds = 0.0;
    std::filesystem::path save_path;
    std::filesystem::path load_path;
    double load_seconds = 0.0; // the load's game time; 0: at the start
    bool save_done = false;
    bool load_done = false;
};

std::atomic<uint32_t> pending{none};
Request request;
std::atomic<int> current_slot{1};
std::atomic<bool> enabled{false};
std::atomic<int> savestate_writers{0};
TestRequests tests;

bool claim() {
    uint32_t expected = none;
    return pending.compare_exchange_strong(expected, claimed);
}

void publish(uint32_t kind, const std::filesystem::path& path, int64_t timeout_seconds) {
    request.path = path;
    request.timeout_seconds = timeout_seconds;
    request.start_ns = runtime.steady_ns();
    request.tries = 0;
    request.last_reason.clear();
    request.not_now_reported = false;
    pending.exchange(kind);
    osemu::set_thread_report_enabled(true);
}

// The hook is disabled before the kind is freed, so a request made right
// after is never left with the hook off.
void finish() {
    request.held_image = {};
    osemu::set_thread_report_enabled(false);
    pending.exchange(none);
}

bool gave_up(const char* name) {
    if (runtime.steady_ns() - request.start_ns < request.timeout_seconds * 1'000'000'000) return false;
    savestate_log("%s %s: gave up after %u tries: %s", name, request.path.string().c_str(), request.tries,
                  request.last_reason.c_str());
    savestate_notice(savestate_slot_name(request.path) + (std::strcmp(name, "save") == 0 ? " not saved: " : " not loaded: ") +
                     request.last_reason);
    return true;
}

void retry_later(const char* name, std::string reason) {
    request.last_reason = std::move(reason);
    if (gave_up(name)) finish();
}

// The request is finished whether or not a writer could be started: the
// image is dropped with a message rather than thrown on a game thread.
void start_writer(const std::filesystem::path& path, std::vector<uint8_t>&& image) {
    // In lockstep the file is written while the console waits: a later load
    // of it in the run then comes at its own game time, where a write a busy
    // machine makes slow would move the load later in the game, or past the
    // run's end.
    if (osemu::lockstep()) {
        savestate_write({path, std::move(image)});
        return;
    }
    auto job = std::make_unique<SaveStateJob>(SaveStateJob{path, std::move(image)});
    savestate_writers.fetch_add(1);
    std::string why;
    std::thread writer = platform::start_optional_thread("save state writer thread", "the state is not saved",
                                                         [job = std::move(job)] {
                                                             savestate_write(*job);
                                                             savestate_writers.fetch_sub(1);
                                                         },
                                                         &why);
    if (writer.joinable()) {
        writer.detach();
        return;
    }
    savestate_writers.fetch_sub(1);
    savestate_log("couldn't start the writer for %s (%s)", path.string().c_str(), why.c_str());
    savestate_notice(savestate_slot_name(path) + " not saved: " + why);
}

void serve_save(uint8_t* rdram) {
    std::vector<uint8_t> image;
    std::string error;
    if (!runtime.capture(rdram, image, error)) {
        retry_later("save", std::move(error));
        return;
    }
    savestate_log("saved after %u tries (game time %.2f)", request.tries, vi_seconds());
    start_writer(request.path, std::move(image));
    finish();
}

void serve_load(uint8_t* rdram) {
    std::string error;
    const int status = runtime.restore(rdram, request.held_image, error);
    const std::string path = request.path.string();
    if (status == recomp::save_state_loaded) {
        savestate_log("loaded %s after %u tries", path.c_str(), request.tries);
        savestate_notice(savestate_slot_name(request.path) + " loaded");
        skip_intro_cancel();
        finish();
    } else if (status == recomp::save_state_refused) {
        if (!request.not_now_reported) {
            request.not_now_reported = true;
            savestate_log("load %s not now: %s\n%s%s", path.c_str(), error.c_str(),
                          runtime.state_threads(request.held_image).c_str(), runtime.running_threads(rdram).c_str());
        }
        retry_later("load", std::move(error));
    } else {
        savestate_log("load %s: %s", path.c_str(), error.c_str());
        savestate_notice(savestate_slot_name(request.path) + " not loaded: " + error);
        finish();
    }
}

} // namespace

void savestates_setup() {
    const MarkerLookup marker = find_data_marker("savestates_enabled");
    if (!marker.error.empty()) savestate_log("%s", marker.error.c_str());
    enabled.store(marker.present);
    if (const char* save = std::getenv("FENNIK_TEST_STATE_SAVE")) {
        if (const char* colon = std::strchr(save, ':')) {
            tests.save_seconds = std::atof(save);
            tests.save_path = colon + 1;
        }
    }
    if (const char* load = std::getenv("FENNIK_TEST_STATE_LOAD")) tests.load_path = load;
    if (const char* at = std::getenv("FENNIK_TEST_STATE_LOAD_AT")) tests.load_seconds = std::atof(at);
    if (marker.present || !tests.save_path.empty() || !tests.load_path.empty()) {
        osemu::set_thread_report_callback(savestate_runtime_callback);
    }
    // Set up again, the watch is replaced rather than doubled. Without the
    // marker it is there to tell the keys' presser how to turn states on.
    SDL_DelEventWatch(savestate_key_watch, nullptr);
    SDL_AddEventWatch(savestate_key_watch, nullptr);
}

int savestate_key_watch(void*, SDL_Event* event) {
    if (event->type != SDL_KEYDOWN || event->key.repeat != 0 || !recomp::is_game_started()) return 0;
    const SDL_Keycode key = event->key.keysym.sym;
    if (!enabled.load()) {
        if (key == SDLK_F5 || key == SDLK_F6 || key == SDLK_F7) savestate_notice(savestates_off_notice());
        return 0;
    }
    switch (key) {
    case SDLK_F5:
        savestate_queue_save(savestate_slot_path(current_slot.load()));
        break;
    case SDLK_F6: {
        int slot = current_slot.load();
        while (!current_slot.compare_exchange_weak(slot, slot % slot_count + 1)) {
        }
        savestate_log("slot %d", slot % slot_count + 1);
        savestate_notice("Slot " + std::to_string(slot % slot_count + 1));
        break;
    }
    case SDLK_F7:
        savestate_queue_load(savestate_slot_path(current_slot.load()), key_timeout_seconds);
        break;
    default:
        break;
    }
    return 0;
}

void savestate_queue_save(const std::filesystem::path& path) {
    if (claim()) publish(save, path, key_timeout_seconds);
}

void savestate_queue_load(const std::filesystem::path& path, int64_t timeout_seconds) {
    if (!claim()) return;
    std::string version;
    std::string error;
    if (!savestate_read(path, request.held_image, version, error)) {
        request.held_image = {};
        pending.exchange(none);
        savestate_log("%s", error.c_str());
        savestate_notice(savestate_slot_name(path) + " not loaded: " + error);
        return;
    }
    savestate_log("read %s: from version %s, %s", path.string().c_str(), version.c_str(),
                  runtime.compatible(request.held_image) ? "this build" : "another build");
    publish(load, path, timeout_seconds);
}

void savestate_runtime_callback(uint8_t* rdram) {
    const uint32_t kind = pending.load();
    if (kind != save && kind != load) return;
    request.tries++;
    const char* name = kind == save ? "save" : "load";
    if (!runtime.quiescent()) {
        retry_later(name, "the game was busy");
        return;
    }
    if (kind == save) {
        serve_save(rdram);
    } else {
        serve_load(rdram);
    }
}

void savestate_test_tick() {
    if (!recomp::is_game_started()) return;
    // A load later in the run waits for the state files still being
    // written: the run may load the state it saved itself.
    if (!tests.load_path.empty() && !tests.load_done && vi_seconds() >= tests.load_seconds &&
        savestate_writers.load() == 0) {
        tests.load_done = true;
        savestate_queue_load(tests.load_path, test_load_timeout_seconds);
    }
    if (!tests.save_path.empty() && !tests.save_done && vi_seconds() >= tests.save_seconds) {
        tests.save_done = true;
        savestate_queue_save(tests.save_path);
    }
}

std::string savestates_off_notice() {
    return "Save states are off: to turn them on, put a file named savestates_enabled in " +
           recomp::get_app_folder_path().string() + " and start again";
}

std::filesystem::path savestate_slot_path(int slot) {
    return recomp::get_app_folder_path() / "savestates" / ("slot" + std::to_string(slot) + ".state");
}

int savestate_current_slot() { return current_slot.load(); }

int savestate_writers_running() { return savestate_writers.load(); }

void set_savestate_runtime(const SaveStateRuntime& chosen) {
    runtime = real_runtime;
    if (chosen.quiescent) runtime.quiescent = chosen.quiescent;
    if (chosen.capture) runtime.capture = chosen.capture;
    if (chosen.restore) runtime.restore = chosen.restore;
    if (chosen.compatible) runtime.compatible = chosen.compatible;
    if (chosen.running_threads) runtime.running_threads = chosen.running_threads;
    if (chosen.state_threads) runtime.state_threads = chosen.state_threads;
    if (chosen.steady_ns) runtime.steady_ns = chosen.steady_ns;
}

void reset_savestates() {
    SDL_DelEventWatch(savestate_key_watch, nullptr);
    osemu::set_thread_report_enabled(false);
    osemu::set_thread_report_callback(nullptr);
    pending.store(none);
    request = Request{};
    current_slot.store(1);
    enabled.store(false);
    tests = TestRequests{};
    runtime = real_runtime;
    savestate_notice("");
    close_savestate_log();
}

} // namespace fennik
