#pragma once
// The installed callback sets, written once before their readers start.
#include "osemu/callbacks.h"

namespace osemu {

const RspCallbacks& rsp_callbacks();
const AudioCallbacks& audio_callbacks();
const InputCallbacks& input_callbacks();
const EventsCallbacks& events_callbacks();
// Ends the program with a message when the runtime has not installed its set.
const RuntimeCallbacks& runtime_callbacks();

} // namespace osemu
