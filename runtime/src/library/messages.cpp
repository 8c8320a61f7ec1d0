// Message queue and event replacements. Flag 1 blocks until the queue has
// room or a message; the results are 0, or -1 when it would have to block.
#include "arguments.h"
#include "osemu/messages.h"
#include "osemu/vi.h"
#include "recomp/console_library.h"

using namespace recomp::library;

extern "C" {

RECOMP_FUNC void message_queue_create_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::message_queue_create(rdram, a0(ctx), a1(ctx), a2(ctx));
}

RECOMP_FUNC void message_send_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_s32(ctx, osemu::message_send(rdram, a0(ctx), (uint32_t)a1(ctx), a2(ctx)));
}

RECOMP_FUNC void message_jam_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_s32(ctx, osemu::message_jam(rdram, a0(ctx), (uint32_t)a1(ctx), a2(ctx)));
}

// a1 0 takes the message without storing it.
RECOMP_FUNC void message_receive_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_s32(ctx, osemu::message_receive(rdram, a0(ctx), a1(ctx), a2(ctx)));
}

RECOMP_FUNC void event_message_set_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::event_message_set(rdram, a0(ctx), a1(ctx), (uint32_t)a2(ctx));
}

} // extern "C"
