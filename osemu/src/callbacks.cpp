#include "callback_sets.h"

namespace osemu {

namespace {
RspCallbacks rsp;
AudioCallbacks audio;
InputCallbacks input;
EventsCallbacks events;
} // namespace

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

} // namespace osemu
