#pragma once
// The runtime's start: it takes the main thread until the program ends,
// starts the "Game Start Thread" that boots a requested game, and shuts
// everything down in order once something asks it to quit.
#include <cstdint>
#include <string>

#include "osemu/callbacks.h"
#include "osemu/messages.h"
#include "recomp/rsp.h"
#include "recomp/version.h"
#include "recomp/window_handle.h"

namespace recomp {

struct StartConfiguration {
    int argc = 0;
    char** argv = nullptr;
    Version project_version;
    std::string project_name;
    WindowHandle window_handle;
    RspMicrocodeLookup microcode_lookup = nullptr;
    osemu::RendererCallbacks renderer_callbacks;
    osemu::AudioCallbacks audio_callbacks;
    osemu::InputCallbacks input_callbacks;
    osemu::GfxCallbacks gfx_callbacks;
    osemu::EventsCallbacks events_callbacks;
    osemu::ErrorHandlingCallbacks error_callbacks;
    osemu::ThreadsCallbacks threads_callbacks;
    bool external_message_retry[osemu::message_kind_count] = {};
};

// Returns when the program is about to end; false when it could not start
// (the console memory window was not obtained: no thread was started).
bool start(const StartConfiguration& configuration);
// Requests the start of a registered game; any thread. Ignored once quit
// has been asked for.
void start_game(const std::string& game_id, const std::string& game_mode_id);
// Asks the program to end; any thread.
void quit();
// Asks the program to end and to start again at its launcher (a started game
// cannot be left any other way); any thread. Reported by
// relaunch_requested() until the program ends.
void quit_to_launcher();
bool relaunch_requested();
// The started game's id (kept after a quit until the program ends), or "".
std::string get_current_game_id();

namespace testing {
// Back to the state before any start, for tests that start more than once.
void reset_start_state();
} // namespace testing

} // namespace recomp
