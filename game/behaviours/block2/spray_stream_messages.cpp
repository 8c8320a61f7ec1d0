/*
 * Handles the messages a stream receives about its owner, sends the one that sets its speed, and
 * ends its sound when it is destroyed. Messages go out by broadcast, so stream_message first
 * checks that the owner named in the data is its own. Both destroy functions stop the sound before
 * they hand the object on.
 */
#include "owner_messages.h"
#include "game/behaviours/block2/spray_stream.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/frame.h"
#include "game/audio/sound_channels.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace st = stream_tail;
namespace lo = lit_object;

constexpr uint8_t speed_message = 68;

// The pointer, or failing that the id byte beside it.
bool names_owner(uint8_t* rdram, vaddr tail, vaddr data) {
    return owner_messages::names_owner(rdram, data, load(rdram, tail, st::owner), load(rdram, tail, st::owner_id));
}

} // namespace

RECOMP_FUNC void msg_send_type2_code68(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const uint32_t speed = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 12);
    const vaddr block = frame.at(0);
    write_u32(rdram, block, character);
    // The whole word is cleared before its first byte takes the id, so the other three bytes are
    // not stack leftovers.
    write_u32(rdram, block + 4, 0);
    write_u8(rdram, block + 4, read_u8(rdram, character + 0x3B));
    // The speed travels as raw float bits: 1.5 arrives in r5 as 0x3FC00000, and stream_message
    // reads it back as a float.
    write_u32(rdram, block + 8, speed);
    fn::broadcast_event_b(rdram, ctx, ptr(block), uint32_t{speed_message});
}

RECOMP_FUNC void stream_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), data = U32(ctx->r5);
    // Only the low byte counts, so 0x144 would also be read as 68.
    const auto message = static_cast<uint8_t>(ctx->r6);
    const vaddr tail = load(rdram, object, lo::tail);
    switch (message) {
    case speed_message:
        if (names_owner(rdram, tail, data)) store(rdram, tail, st::speed, read_f32(rdram, data + 8));
        return;
    case owner_messages::removed:
        if (names_owner(rdram, tail, data)) fn::object_destroy(rdram, ctx, into(object));
        return;
    case owner_messages::exchanged: {
        owner_messages::Owner now{};
        if (owner_messages::exchanged_owner(rdram, data, load(rdram, tail, st::owner), now)) {
            // Record and id change together, since names_owner falls back on the id and an old one
            // would still match the former owner.
            store(rdram, tail, st::owner, now.record);
            store(rdram, tail, st::owner_id, now.id);
        }
        return;
    }
    default:
        return;
    }
}

RECOMP_FUNC void stream_sound_stop(uint8_t* rdram, recomp_context* ctx) {
    // A handle of 0 means there is no sound to stop. The handle itself is left in the tail.
    const uint16_t sound = load(rdram, load(rdram, U32(ctx->r4), lo::tail), st::sound);
    if (sound != 0) fn::sound_stop(rdram, ctx, uint32_t{sound});
}

RECOMP_FUNC void stream_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    // Copied out of r4 because the first call may change the register. The sound goes first, as
    // its handle is reached through the object that the second call destroys.
    const vaddr object = U32(ctx->r4);
    fn::stream_sound_stop(rdram, ctx, ptr(object));
    fn::lit_object_destroy_retire(rdram, ctx, ptr(object));
}

RECOMP_FUNC void stream_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    fn::stream_sound_stop(rdram, ctx, ptr(object));
    fn::lit_object_destroy_free(rdram, ctx, ptr(object));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(stream_sound_stop, 0x150DA484, 0),
    GAME_FUNC(stream_destroy_retire, 0x150DA4B4, 0),
    GAME_FUNC(stream_destroy_free, 0x150DA4E0, 0),
    GAME_FUNC(stream_message, 0x150DA50C, 0),
    GAME_FUNC(msg_send_type2_code68, 0x150DA5EC, 0),
};
} // namespace

extern const FunctionTable spray_stream_message_functions = functions;

} // namespace game
