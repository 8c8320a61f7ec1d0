/*
 * Supplies small steps of a room start: zeroing counts and flag bytes, choosing an effect variant,
 * building an orthographic matrix per view and creating one object. room_start_setup calls the
 * variant pick and the matrix step directly, and reaches the object creation through
 * room_effect_state_clear. The steps take nothing from argument registers; the room number and the
 * view records must already be in rdram when they run.
 */
#include "game/behaviours/common/room_startup_steps.h"

#include "game/chardraw/model_assets.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/behaviours/block4/site_sounds.h"
#include "game/emitters/effect_queue.h"
#include "game/kernel/segment_library.h"
#include "game/kernel/standard_library.h"

namespace game {

using namespace room_startup_data;

// Runs after the previous level's blocks were freed: every asset counts as
// not loaded in the new room.
RECOMP_FUNC void asset_refcounts_clear(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = 0; i < cleared_asset_counts; i++) write_u8(rdram, model_cache::model_asset_refcounts + i, 0);
}

RECOMP_FUNC void room_effect_variant_pick(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t room = read_u32(rdram, current_room);
    uint32_t variant = room == variant_6_room ? 6 : 5;
    // The loop runs on after a match, but later rooms in the list keep the 2. A room listed here
    // gets 2 even if it is also variant_6_room.
    for (const uint32_t r : variant_2_rooms) variant = room == r ? 2 : variant;
    ctx->r2 = variant;
}

RECOMP_FUNC void viewport_ortho_setup(uint8_t* rdram, recomp_context* ctx) {
    // This is an index, not a count: 0 builds one matrix, and a negative value builds none.
    const int32_t last = read_s32(rdram, last_view_index);
    const float far = read_f32(rdram, ortho_far);
    // The view counter is a byte.
    for (uint32_t v = 0; static_cast<int32_t>(v) <= last && v < 256; v++) {
        const vaddr view = read_u32(rdram, viewports) + viewport_record::size * v;
        const float w = read_f32(rdram, view + viewport_record::width);
        const float h = read_f32(rdram, view + viewport_record::height);
        // The bounds are centred on the origin: a width of 320 spans -160 to 160.
        fn::util_mtx_ortho_fixed(rdram, ctx, into(viewport_ortho_mtx + matrix_size * v), -w / 2, w / 2, -h / 2, h / 2,
                                 1.0f, far, 1.0f);
    }
}

RECOMP_FUNC void room_class29_object_create(uint8_t* rdram, recomp_context* ctx) {
    // The result replaces whatever the word held; the old value is not looked at.
    write_u32(rdram, room_class29_object, U32(fn::class29_create(rdram, ctx, 4u, 300u, 0u)));
}

RECOMP_FUNC void room_flag_bytes_clear(uint8_t* rdram, recomp_context* ctx) {
    fn::bzero(rdram, ctx, into(lamp_states), lamp_state_count);
}

// Makes the same call as room43_effect_reset, but leaves the entity slots of room 43 alone.
RECOMP_FUNC void room_effect_block_reset(uint8_t* rdram, recomp_context* ctx) {
    fn::effect_block_clear_b(rdram, ctx);
}

// Does nothing, yet the table below gives it a game address, so it must stay defined.
RECOMP_FUNC void empty_routine_a(uint8_t*, recomp_context*) {}

RECOMP_FUNC void empty_routine_b(uint8_t*, recomp_context*) {}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(empty_routine_a, 0x150102C0, 0),
    GAME_FUNC(empty_routine_b, 0x150106A0, 0),
    GAME_FUNC(room_flag_bytes_clear, 0x15011C40, 0),
    GAME_FUNC(room_effect_block_reset, 0x15011D40, 0),
    GAME_FUNC(viewport_ortho_setup, 0x15012370, 0),
    GAME_FUNC(room_class29_object_create, 0x15012470, 0),
    GAME_FUNC(room_effect_variant_pick, 0x15012720, 0),
    GAME_FUNC(asset_refcounts_clear, 0x15012F90, 0),
};
} // namespace

extern const FunctionTable room_startup_step_functions = functions;

} // namespace game
