/*
 * Runs controller rumbles as game objects, and places rumbles and view shakes that weaken with
 * distance. rumble_start checks that a rumble is allowed, creates the object from a descriptor and
 * sends the first strength. The update then counts the duration down, lets an optional handler
 * recompute the strength and sends it again only when it changed. Both ways of removing an object
 * stop the motors first, while the player mask can still be read. The positional routines fill one
 * fall-off block from their arguments and use it for each view in turn.
 */
#include "game/debris_effects/rumble.h"

#include <algorithm>

#include "game/behaviours/common/random.h"
#include "game/characters/character_frame.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/hud/refusal_log.h"
#include "game/kit.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/vectors.h"
#include "game/lights/view_shake.h"
#include "game/menus/iris.h"
#include "game/menus/screen_fades.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"
#include "game/framework/controllers.h"

namespace game {

namespace {

RefusalLog handler_index_log("rumble strength handler past its table: ignored");

// Each masked player 0..3 in turn.
template <typename F>
void for_masked_players(uint8_t mask, F&& each) {
    // Mask 5 visits players 0 and 2; bits at or above the player count are ignored.
    for (uint32_t p = 0; p < rumble_data::players; p++) {
        if ((mask >> p) & 1) each(p);
    }
}

// This is an index and not a count, hence the <= in the loops over views. A negative value makes
// them run zero times.
int32_t last_view(uint8_t* rdram) { return read_s32(rdram, rumble_data::last_view_index); }

// Whether anything on screen forbids a rumble for these players now.
bool rumble_refused(uint8_t* rdram, recomp_context* ctx, uint8_t mask) {
    // The tests up to the pause bytes do not look at single views: one of them is enough to refuse
    // the rumble for the whole mask.
    if (read_u8(rdram, rumble_data::frontend_screen) != 0) return true;
    if (fn::rumble_any_pack_in_mask(rdram, ctx, uint32_t{mask}) == 0) return true;
    for (uint32_t i = 0; i < 4; i++) {
        if (read_u8(rdram, rumble_data::pause_bytes + i) != 0) return true;
    }
    // View numbers double as player bits here. Only views named in the mask are tested, so one
    // player's fade or iris does not block another's rumble, but a single busy view refuses a mask
    // that covers several.
    for (int32_t v = 0; v <= last_view(rdram); v++) {
        if (((mask >> v) & 1) == 0) continue;
        if (fn::iris_is_clear(rdram, ctx, v) == 0) return true;
        if (fn::fade_level(rdram, ctx, v) != 0) return true;
    }
    return false;
}

// Writes the near/span/slope part of a fall-off block from the arguments.
void write_falloff(uint8_t* rdram, recomp_context* ctx, vaddr block) {
    // Reads its arguments straight from r4 to r7, so it has to run before the first call that may
    // reuse those registers. The slope is taken as given and not derived from the span; the level
    // reaches 0 exactly at the outer edge only when slope is 1 / span.
    const vaddr position = U32(ctx->r4);
    store(rdram, block, falloff_block::x, read_f32(rdram, position));
    store(rdram, block, falloff_block::y, read_f32(rdram, position + 4));
    store(rdram, block, falloff_block::z, read_f32(rdram, position + 8));
    store(rdram, block, falloff_block::near, bits_float(ctx->r5));
    store(rdram, block, falloff_block::span, bits_float(ctx->r6));
    store(rdram, block, falloff_block::slope, bits_float(ctx->r7));
}

} // namespace

// Stops at the first masked player whose controller has a pack and returns 1. A controller number
// of 4 or more ends the whole search with 0 and does not move on to the next player.
RECOMP_FUNC void rumble_any_pack_in_mask(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t mask = static_cast<uint8_t>(ctx->r4);
    ctx->r2 = 0;
    for (uint32_t p = 0; p < rumble_data::players; p++) {
        if (((mask >> p) & 1) == 0) continue;
        const uint8_t controller = read_u8(rdram, rumble_data::controller_of_player + p);
        if (controller >= 4) return;
        if (read_u8(rdram, rumble_data::pack_of_controller + controller) != 0) {
            ctx->r2 = 1;
            return;
        }
    }
}

// Takes the descriptor address, the size of an extra block, a tag and a group. Room for the block
// is reserved behind the header but not filled, so the caller has to copy its data in afterwards.
// Returns the object, or 0 if the rumble was refused or no object was made.
RECOMP_FUNC void rumble_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr descriptor = U32(ctx->r4);
    const uint32_t block_size = U32(ctx->r5), tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    const uint8_t mask = load(rdram, descriptor, rumble_descriptor::mask);
    // A refusal becomes address 0, so it shares the exit of a failed creation and leaves no object
    // behind.
    const vaddr object = rumble_refused(rdram, ctx, mask)
                             ? 0
                             : U32(fn::object_create(rdram, ctx, rumble_data::object_class, group,
                                                     rumble_object::header_size + block_size, 1u, tag, 1u));
    ctx->r2 = 0;
    if (object == 0) return;
    // Mask, strength, duration and handler are read from this copy from now on, so the caller may
    // reuse its descriptor as soon as the call returns.
    for (uint32_t i = 0; i < rumble_descriptor::size; i++) {
        write_u8(rdram, object + rumble_object::descriptor + i, read_u8(rdram, descriptor + i));
    }
    const uint8_t strength = load(rdram, object, rumble_object::strength);
    for_masked_players(load(rdram, object, rumble_object::mask), [&](uint32_t p) {
        fn::rumble_pulse_set(rdram, ctx, p, uint32_t{strength});  // it takes above 8 as 8
    });
    // Records what the motors were told, so the first update does not send the same strength
    // again.
    store(rdram, object, rumble_object::sent_strength, strength);
    ctx->r2 = reg_of(object);
}

// The steps depend on their order: the handler may change the strength, the comparison then
// decides whether to send it, and destruction comes last because the object's fields are read
// until then.
RECOMP_FUNC void rumble_object_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    bool expired = false;
    if (load(rdram, object, rumble_object::flags) & 1) {
        const int32_t left =
            low32(int64_t{load(rdram, object, rumble_object::duration)} - read_s32(rdram, character_frame::frame_ticks));
        store(rdram, object, rumble_object::duration, left);
        // Expires only below zero: with 2 left and 2 ticks per frame the object survives this
        // frame at 0 and goes on the next at -2.
        expired = static_cast<int16_t>(left) < 0;
    }
    const int8_t handler = load(rdram, object, rumble_object::handler);
    // A handler of -1 means a fixed strength and is skipped silently. Other values outside the
    // table are logged, since using them would call whatever address lies beside it.
    if (handler >= rumble_data::strength_handler_count || handler < -1) {
        handler_index_log.report();
    } else if (handler != -1) {
        // Table entries are 4 bytes wide, so handler 2 is read at offset 8.
        const vaddr routine = read_u32(rdram, rumble_data::strength_handlers + 4 * static_cast<uint32_t>(handler));
        call_address(rdram, ctx, routine, object);
    }
    const uint8_t strength = load(rdram, object, rumble_object::strength);
    // Running pulses are left alone while the strength holds. On a change each player is stopped
    // before the new pulse is set.
    if (strength != load(rdram, object, rumble_object::sent_strength)) {
        for_masked_players(load(rdram, object, rumble_object::mask), [&](uint32_t p) {
            fn::rumble_stop(rdram, ctx, p);
            fn::rumble_pulse_set(rdram, ctx, p, uint32_t{strength});
        });
        store(rdram, object, rumble_object::sent_strength, strength);
    }
    if (expired) fn::object_destroy(rdram, ctx, into(object));
}

// Silences the players in the mask but keeps the object and its strength fields; the two routines
// below add the removal.
RECOMP_FUNC void rumble_object_stop(uint8_t* rdram, recomp_context* ctx) {
    for_masked_players(load(rdram, U32(ctx->r4), rumble_object::mask),
                       [&](uint32_t p) { fn::rumble_stop(rdram, ctx, p); });
}

// The stop has to come first because it reads the mask from the object that is then retired.
RECOMP_FUNC void rumble_object_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    fn::rumble_object_stop(rdram, ctx, ptr(object));
    fn::object_retire(rdram, ctx, into(object));
}

// Same order as rumble_object_destroy, but the object is unlinked and freed instead of retired.
RECOMP_FUNC void rumble_object_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    fn::rumble_object_stop(rdram, ctx, ptr(object));
    fn::object_unlink_free(rdram, ctx, into(object));
}

// Only the low byte of r6 is compared; other codes leave the object alone.
RECOMP_FUNC void msg_destroy_on_88_or_71(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t code = static_cast<uint8_t>(ctx->r6);
    if (code == rumble_data::halt_message || code == rumble_data::end_message) {
        fn::object_destroy(rdram, ctx, into(U32(ctx->r4)));
    }
}

// Adapts the one-argument form in which handlers are called: the fall-off block is the extra data
// stored behind the object's header.
RECOMP_FUNC void rumble_strength_by_distance(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    fn::rumble_distance_strength(rdram, ctx, into(object), ptr(object + rumble_object::block));
}

// Full level within near, 0 beyond near + span, a straight line between. With near 100, span 400
// and slope 0.0025, a distance of 300 gives 1 - 200 * 0.0025 = 0.5 and strength 4. The eye is that
// of the view stored in the block, so each view hears its own distance.
RECOMP_FUNC void rumble_distance_strength(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), block = U32(ctx->r5);
    const vaddr eye = U32(
        fn::camera_eye_position(rdram, ctx, uint32_t{load(rdram, block, falloff_block::view)}));
    StackFrame frame(rdram, ctx, 12);
    const vaddr offset = frame.at(0);
    write_vec3(rdram, offset, {load(rdram, block, falloff_block::x) - read_f32(rdram, eye),
                               load(rdram, block, falloff_block::y) - read_f32(rdram, eye + 4),
                               load(rdram, block, falloff_block::z) - read_f32(rdram, eye + 8)});
    const float d = fn::vec3_length(rdram, ctx, ptr(offset));
    const float near = load(rdram, block, falloff_block::near);
    float level = 1.0f;
    if (d > near + load(rdram, block, falloff_block::span)) {
        level = 0.0f;
    } else if (!(d < near)) {
        level = 1.0f - (d - near) * load(rdram, block, falloff_block::slope);
    }
    // A slope steeper than 1/span would go below 0, which the byte
    // conversion turned into full strength for far-off events.
    level = std::clamp(level, 0.0f, 1.0f);
    // The conversion cuts the fraction off, so 8 needs a full level of 1, and a level below 0.125
    // already gives 0.
    store(rdram, object, rumble_object::strength, truncation_to_unsigned(level * 8.0f));
}

RECOMP_FUNC void rumble_class_broadcast(uint8_t* rdram, recomp_context* ctx) {
    fn::object_broadcast_classes(rdram, ctx, ptr(rumble_data::class_list), 1u, ptr(U32(ctx->r4)), U32(ctx->r5) & 0xFF);
}

// Raises the stop request, then sends halt_message, one of the two codes on which
// msg_destroy_on_88_or_71 destroys its object.
RECOMP_FUNC void rumble_halt_all(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, rumble_data::motor_stop_request, 1);
    fn::rumble_class_broadcast(rdram, ctx, ptr(0u), rumble_data::halt_message);
}

// The callers' tag and group, the last two words, are not read.
// contract: 8 words -> none
RECOMP_FUNC void rumble_at_position(uint8_t* rdram, recomp_context* ctx) {
    const int32_t minimum = static_cast<int16_t>(arg_word(rdram, ctx, 4));
    const int32_t range = static_cast<int16_t>(arg_word(rdram, ctx, 5));
    StackFrame frame(rdram, ctx, falloff_block::rumble_size + rumble_descriptor::size);
    const vaddr block = frame.at(0), descriptor = frame.at(falloff_block::rumble_size);
    // The descriptor directly follows the block in the frame, so one loop clears both.
    for (uint32_t i = 0; i < falloff_block::rumble_size + rumble_descriptor::size; i += 4) write_u32(rdram, block + i, 0);
    write_falloff(rdram, ctx, block);
    // Drawn once outside the loop, so the rumbles of all views get the same duration.
    store(rdram, descriptor, rumble_descriptor::duration, draw_range(rdram, ctx, minimum, range));
    store(rdram, descriptor, rumble_descriptor::flags, 1);
    // Starts silent; handler 0, the first table entry, is left to set the strength at the first
    // update.
    store(rdram, descriptor, rumble_descriptor::strength, 0);
    store(rdram, descriptor, rumble_descriptor::handler, 0);
    // One object per view, since the distance differs for each: view 2 gets mask 4 and its own
    // view number in the block.
    for (int32_t v = 0; v <= last_view(rdram); v++) {
        store(rdram, descriptor, rumble_descriptor::mask, 1u << v);
        store(rdram, block, falloff_block::view, v);
        const vaddr object = U32(fn::rumble_start(rdram, ctx, ptr(descriptor), falloff_block::rumble_size, 0xFFu, 0u));
        if (object != 0) fn::memcpy(rdram, ctx, into(object + rumble_object::block), ptr(block), falloff_block::rumble_size);
    }
}

// Calls once for every view with the same block. The view travels as an argument here, where
// rumble_at_position stores it in the block.
RECOMP_FUNC void view_shake_at_position(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t kind = arg_word(rdram, ctx, 4) & 0xFF;
    const uint32_t tag = arg_word(rdram, ctx, 5) & 0xFF, group = arg_word(rdram, ctx, 6);
    StackFrame frame(rdram, ctx, falloff_block::shake_size);
    write_falloff(rdram, ctx, frame.at(0));
    for (int32_t v = 0; v <= last_view(rdram); v++) {
        fn::func_15164F0C(rdram, ctx, kind, v, ptr(frame.at(0)), tag, group);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(view_shake_at_position, 0x151D5334, 208),
    GAME_FUNC(rumble_at_position, 0x151D5404, 272),
    GAME_FUNC(rumble_any_pack_in_mask, 0x151D87E0, 136),
    GAME_FUNC(rumble_start, 0x151D8868, 444),
    GAME_FUNC(rumble_object_update, 0x151D8A24, 256),
    GAME_FUNC(rumble_object_stop, 0x151D8B24, 100),
    GAME_FUNC(rumble_object_destroy, 0x151D8B88, 44),
    GAME_FUNC(rumble_object_free, 0x151D8BB4, 44),
    GAME_FUNC(rumble_strength_by_distance, 0x151D8BE0, 32),
    GAME_FUNC(rumble_distance_strength, 0x151D8C00, 348),
    GAME_FUNC(msg_destroy_on_88_or_71, 0x151D8D5C, 88),
    GAME_FUNC(rumble_class_broadcast, 0x151D8DB4, 52),
    GAME_FUNC(rumble_halt_all, 0x151D8DE8, 56),
};
} // namespace

extern const FunctionTable rumble_functions = functions;

} // namespace game
