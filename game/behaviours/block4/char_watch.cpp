/*
 * Keeps a small watcher object for a character and ends it when the character goes. The spawner
 * stores the character's address and id, the update checks the record against them and runs a
 * countdown, and the message handler reacts to the end event. The broadcaster sends that same
 * event with an address and id for the watchers to compare. The watcher's payload is the state
 * these routines share.
 */
#include "game/behaviours/block4/level_entity_handlers.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/frame.h"
#include "game/tables.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace ed = level_entity_handler_data;
namespace cw = char_watch;

constexpr uint32_t char_type = 0x04, char_id = 0x3B, char_camera = 0x318;
constexpr uint8_t no_character = 255;

} // namespace

RECOMP_FUNC void broadcast_event_code72(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 8);
    const vaddr data = frame.at(0);
    write_u32(rdram, data, c);
    write_u32(rdram, data + 4, 0);
    // The whole word was cleared first, so the three bytes after the id go out as zero.
    write_u8(rdram, data + 4, read_u8(rdram, c + char_id));
    fn::broadcast_event(rdram, ctx, ptr(data), cw::end_event);
}

RECOMP_FUNC void char_draw_handler_object_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr o = U32(fn::spawn_simple_object(rdram, ctx, 300, U32(-1), cw::update_handler, U32(-1), 0, cw::kind, 8,
                                                255, 1));
    if (o == 0) return;  // refused: the character goes unwatched
    write_u32(rdram, o + cw::character, c);
    write_u8(rdram, o + cw::id, read_u8(rdram, c + char_id));
    write_u8(rdram, o + cw::id + 1, 0);
    write_u16(rdram, o + cw::countdown, 0);
}

RECOMP_FUNC void char_watch_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), data = U32(ctx->r5);
    const uint8_t code = static_cast<uint8_t>(ctx->r6);
    if (code == cw::end_event) {
        // Either match is enough: the same address or the same id ends the watcher.
        if (read_u32(rdram, data) == read_u32(rdram, o + cw::character) ||
            read_u8(rdram, data + 4) == read_u8(rdram, o + cw::id)) {
            fn::object_destroy(rdram, ctx, into(o));
        }
        return;
    }
    fn::effect_message_default(rdram, ctx, ptr(data), code, into(o + cw::character), into(o + cw::id), into(o));
}

RECOMP_FUNC void char_watch_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const vaddr c = read_u32(rdram, o + cw::character);
    // A record taken over by another character can still have a nonzero first word, so the id is
    // compared too.
    if (read_u32(rdram, c) == 0 || read_u8(rdram, c + char_type) == no_character ||
        read_u8(rdram, c + char_id) != read_u8(rdram, o + cw::id)) {
        store(rdram, o, simple_object::timer, int16_t{-1});  // ends at the end of this update
        return;
    }
    // The countdown stands still while the camera word is zero.
    if (read_u32(rdram, c + char_camera) == 0) return;
    // Kept in 16 bits and read back signed: from 0, a frame of 2 ticks stores 0xFFFE, which the
    // next update reads as -2.
    write_u16(rdram, o + cw::countdown,
              static_cast<uint16_t>(read_s16(rdram, o + cw::countdown) - read_s32(rdram, ed::frame_ticks)));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(broadcast_event_code72, 0x15100180, 52),
    GAME_FUNC(char_draw_handler_object_b, 0x151001B4, 124),
    GAME_FUNC(char_watch_message, 0x15100230, 140),
    GAME_FUNC(char_watch_update, 0x151002BC, 116),
};
} // namespace

extern const FunctionTable char_watch_functions = functions;

} // namespace game
