// Level of detail and model variants: a character is re-initialised as the
// entry of its type list that the camera distance (or a requested variant)
// chooses.
#include <algorithm>

#include "game/camera/camera_record.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/chardraw/draw_pass.h"
#include "game/chardraw/type_assets.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/kernel/scheduler.h"
#include "game/modes/game_modes.h"
#include "game/kit.h"
#include "game/characters/expressions.h"

namespace game {

using namespace draw_pass_data;
namespace cr = character_record;

namespace {

constexpr uint32_t max_views = 4;
constexpr uint8_t back_to_first = 255;

// The callers keep i in range: char_lod_select below variant_base, char_variant_apply below
// variant_count for a numbered request.
uint8_t list_entry(uint8_t* rdram, vaddr c, uint32_t i) { return read_u8(rdram, load(rdram, c, cr::variants) + i); }

float squared(float v) { return v * v; }

} // namespace

RECOMP_FUNC void char_lod_select(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    const int16_t view = static_cast<int16_t>(ctx->r5);
    const vaddr c = character_of_slot(slot);
    const uint8_t lod_count = load(rdram, c, cr::variant_base);
    // A variant request switches the choice by distance off for as long as it stays in
    // variant_sel.
    if (load(rdram, c, cr::variant_sel) != 0 || load(rdram, c, cr::sub_kind) == life_state::overlay || lod_count == 0) {
        return;
    }
    const int32_t max = lod_count - 1;
    const uint8_t first = static_cast<uint8_t>(fn::char_list_selected(rdram, ctx, ptr(c)));
    const vaddr camera = camera_of_view(rdram, view >= 0 && view < static_cast<int16_t>(max_views) ? U32(view) : 0);
    const float d = squared(load(rdram, camera, camera_record::eye[0]) - load(rdram, c, cr::pos[0])) +
                    squared(load(rdram, camera, camera_record::eye[1]) - load(rdram, c, cr::pos[1])) +
                    squared(load(rdram, camera, camera_record::eye[2]) - load(rdram, c, cr::pos[2]));
    const float limits[4] = {500.0f, read_f32(rdram, lod_distance_1), read_f32(rdram, lod_distance_2), 2000.0f};
    int32_t level = 4;
    // Squares are compared, so no root is needed. Going from far to near leaves the nearest limit
    // that holds: at distance 400, 160000 < 250000 gives level 0; at 2500 no limit holds and the
    // level stays 4.
    for (int32_t i = 3; i >= 0; i--) {
        if (d < squared(limits[i])) level = i;
    }
    if (level >= 2 && load(rdram, c, cr::speed) < 3.0f) level -= 1;
    // Later rules have the last word: a cutscene flag of 1 overrides the multiplayer and type 90
    // rules, and the cap at max follows them so that a short list is not overrun.
    if (first == 0 && read_u8(rdram, mode_data::multiplayer_active) != 0) level = 1;
    if (first == 90 && level == 0) level = 1;
    if (read_u8(rdram, cutscene_flag) == 1) level = 0;
    level = std::min(level, max);

    // The detail hook's frame: v1 the level (read back), a3 the character,
    // the slot at sp+0x50, in the home slot at the frame's top.
    {
        StackFrame frame(rdram, ctx, 0x54);
        write_u32(rdram, frame.at(0x50), slot);
        ctx->r3 = level;
        ctx->r7 = reg_of(c);
        hooks::detail_always_highest_hook(rdram, ctx);
        level = S32(ctx->r3);
    }
    // The hook may hand back another level, so the range is tested again. An unchanged level must
    // stop here, or the character would be re-initialised at every call.
    if (level == load(rdram, c, cr::model_pair) || level < 0 || level > max) return;
    fn::char_init_type(rdram, ctx, slot, U32(list_entry(rdram, c, U32(level))), 0u);
    store(rdram, c, cr::model_pair, level);
}

RECOMP_FUNC void char_variant_apply(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint8_t request = load(rdram, c, cr::variant_sel);
    if (request == 0) return;
    // Read before char_init_type changes the type, to tell later whether the animation tables
    // differ.
    const vaddr old_table = char_anim_table_of(rdram, load(rdram, c, cr::type));
    uint32_t entry = 0;
    if (request == back_to_first) {
        // Clearing the request hands the character back to char_lod_select. A numbered request
        // stays set, and the model_pair test below keeps it from being applied again at each call.
        store(rdram, c, cr::variant_sel, 0);
    } else {
        // Requests count from 1, so request 3 is entry 2.
        entry = request - 1u;
        if (entry >= load(rdram, c, cr::variant_count) || entry == load(rdram, c, cr::model_pair)) return;
    }
    const uint32_t slot = slot_of_character(c);
    fn::char_init_type(rdram, ctx, slot, U32(list_entry(rdram, c, entry)), 0u);
    store(rdram, c, cr::model_pair, entry);
    // A cutscene's cast lock would keep the new animation from starting.
    const bool cutscene = read_u8(rdram, cutscene_flag) == 1;
    // No return may come between this and the write of 1 below, or the lock would stay off.
    if (cutscene) write_u8(rdram, room_cast_only, 0);
    const uint8_t type = load(rdram, c, cr::type);
    if (char_anim_table_of(rdram, type) != old_table) {
        const uint16_t old_id = load(rdram, c, cr::anim_id);
        // The old animation number is kept if it is below the new type's count, otherwise 0 is
        // used: number 30 with a count of 20 becomes 0.
        const uint16_t count = type < type_assets::type_count ? type_half(rdram, type_assets::char_type_anim_counts, type) : 0;
        // 0xFFFF cannot equal the number asked for below, which is 0 or less than a 16-bit count.
        store(rdram, c, cr::anim_id, 0xFFFF);
        fn::char_set_animation(rdram, ctx, into(c), old_id < count ? U32(old_id) : 0u, 1.0f, 0.0f, 0.0f, 0.0f, 0u);
    }
    if (cutscene) write_u8(rdram, room_cast_only, 1);
    fn::char_reset_expression(rdram, ctx, into(c));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_lod_select, 0x1502C6E8, 0),
    GAME_FUNC(char_variant_apply, 0x1502FBE8, 0),
};
} // namespace

extern const FunctionTable level_of_detail_functions = functions;

} // namespace game
