/*
 * Keeps one static copy of each callback set that is read through an accessor here, and hands out
 * const references to it. Nothing locks, so the sets must be in place before other threads read
 * them; a later install overwrites the very objects those references point to. The renderer,
 * message box and thread name callbacks go to their own setters instead.
 */
#include "callback_sets.h"

#include <cstdio>

namespace osemu {

namespace {
RspCallbacks installed_rsp;
AudioCallbacks installed_audio;
InputCallbacks installed_input;
EventsCallbacks installed_events;
RuntimeCallbacks installed_runtime;
} // namespace

void set_runtime_callbacks(const RuntimeCallbacks& runtime_set) {
    installed_runtime = runtime_set;
}

void set_callbacks(const RspCallbacks& rsp_set, const RendererCallbacks& renderer_set, const AudioCallbacks& audio_set,
                   const InputCallbacks& input_set, const GfxCallbacks&, const EventsCallbacks& events_set,
                   const ErrorHandlingCallbacks& error_handling, const ThreadsCallbacks& threads) {
    installed_rsp = rsp_set;
    renderer::set_callbacks(renderer_set);
    installed_audio = audio_set;
    installed_input = input_set;
    installed_events = events_set;
    set_message_box_callback(error_handling.message_box);
    set_game_thread_name_callback(threads.get_game_thread_name);
}

void console_init() {}

const RspCallbacks& rsp_callbacks() {
    return installed_rsp;
}

const AudioCallbacks& audio_callbacks() {
    return installed_audio;
}

const InputCallbacks& input_callbacks() {
    return installed_input;
}

const EventsCallbacks& events_callbacks() {
    return installed_events;
}

const RuntimeCallbacks& runtime_callbacks() {
    // The event threads call through the returned set without null checks, so a missing entry is
    // caught here on every access. fatal_exit ends the process, so the return below is reached
    // only with all four present.
    if (installed_runtime.exit_requested == nullptr || installed_runtime.game_started == nullptr ||
        installed_runtime.wait_for_renderer_release == nullptr || installed_runtime.run_thread_entry == nullptr) {
        std::fprintf(stderr, "The console OS was started before the runtime installed its callbacks\n");
        fatal_exit("osemu/src/callbacks", __LINE__, "runtime_callbacks", 1);
    }
    return installed_runtime;
}

} // namespace osemu
