#include "callback_sets.h"

#include <cstdio>

namespace osemu {

namespace {
RspCallbacks rsp;
AudioCallbacks audio;
InputCallbacks input;
EventsCallbacks events;
RuntimeCallbacks runtime;
} // namespace

void set_runtime_callbacks(const RuntimeCallbacks& runtime_set) {
    runtime = runtime_set;
}

void set_callbacks(const RspCallbacks& rsp_set, const RendererCallbacks& renderer_set, const AudioCallbacks& audio_set,
                   const InputCallbacks& input_set, const GfxCallbacks&, const EventsCallbacks& events_set,
                   const ErrorHandlingCallbacks& error_handling, const ThreadsCallbacks& threads) {
    rsp = rsp_set;
    renderer::set_callbacks(renderer_set);
    audio = audio_set;
    input = input_set;
    events = events_set;
    set_message_box_callback(error_handling.message_box);
    set_game_thread_name_callback(threads.get_game_thread_name);
}

void console_init() {}

const RspCallbacks& rsp_callbacks() {
    return rsp;
}

const AudioCallbacks& audio_callbacks() {
    return audio;
}

const InputCallbacks& input_callbacks() {
    return input;
}

const EventsCallbacks& events_callbacks() {
    return events;
}

const RuntimeCallbacks& runtime_callbacks() {
    if (runtime.exit_requested == nullptr || runtime.game_started == nullptr ||
        runtime.wait_for_renderer_release == nullptr || runtime.run_thread_entry == nullptr) {
        std::fprintf(stderr, "The console OS was started before the runtime installed its callbacks\n");
        fatal_exit(__FILE__, __LINE__, "runtime_callbacks", 1);
    }
    return runtime;
}

} // namespace osemu
