/*
 * Brings the per-room state in rdram back to its starting values and runs the set-up of the room
 * being entered. room_start_setup drives most of it: it resets shared bytes, hooks and lists, runs
 * the common start steps, calls the room's own routine through a table, then loads surfaces,
 * scatter slots, shadows, weather and lights. The order matters, because the clearing steps come
 * before the routines that fill state again. Lights, particles and effect assets have separate
 * reset routines, and the table at the end ties the routines to their game addresses.
 */
#include "game/behaviours/common/room_start.h"

#include "game/behaviours/common/anim_surface_setup.h"
#include "game/effects/particles.h"
#include "game/frame.h"
#include "game/behaviours/block4/site_sounds.h"
#include "game/behaviours/common/colour_snapshots.h"
#include "game/behaviours/common/room_startup_steps.h"
#include "game/emitters/shadows.h"
#include "game/framework/entity_bounds.h"
#include "game/framework/room_change.h"
#include "game/framework/scene_hooks.h"
#include "game/framework/state_resets.h"
#include "game/framework/weather.h"
#include "game/kernel/segment_library.h"
#include "game/kernel/standard_library.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "game/setpieces/tex_scroll.h"

namespace game {

using namespace room_start_data;

namespace {

// Works a byte at a time, so neither the address nor the count has to be aligned; a run of 5 bytes
// is fine.
void clear_bytes(uint8_t* rdram, vaddr at, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) write_u8(rdram, at + i, 0);
}

// The count is in words: 3 clears 12 bytes.
void clear_words(uint8_t* rdram, vaddr at, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) write_u32(rdram, at + 4 * i, 0);
}

// The per-room state of the behaviours, in the order the game clears it.
struct Run {
    vaddr at;
    uint32_t bytes;
};
// Bytes between the runs keep their content: 14 bytes from 0x800D9928 end before 0x800D9936, while
// the next run starts at 0x800D9938. Joining such neighbours would clear more than this list does.
constexpr Run behaviour_state[] = {
    {0x800E0950, 20},                  // use counts of the effect assets
    {0x800D9920, 2},  {0x800D9928, 14}, {0x800D9938, 14},
    {0x800D9890, 1},  {0x800D9894, 4},
    {0x800D9898, 40},                  // the screen sequence's slots: old rooms' sprites are gone
    {0x800D98D0, 16},                  // the four decals of one room's set-up
    {0x80088870, 4},                   // the flicker set-up's handler object
    {0x800BE500, 5},  {0x800D9950, 3},  {0x80088980, 1},
    {0x800D9AA0, 12},                  // room 43's entity slots
    {0x800BE4F0, 4},                   // a room's block of set-piece handles
    {0x80088B40, 1},
};

} // namespace

// Empties the group list by zeroing both of its ends; the groups themselves are not walked. The
// counts have to go to zero with it, or they would speak of particles that the list no longer
// reaches.
RECOMP_FUNC void particle_table_reset(uint8_t* rdram, recomp_context* ctx) {
    namespace pg = particle_globals;
    write_u32(rdram, pg::groups_head, 0);
    write_u32(rdram, pg::groups_tail, 0);
    for (uint32_t i = 0; i < pg::sprite_ids; i++) write_u16(rdram, pg::sprite_counts + 2 * i, 0);
    write_u32(rdram, pg::particle_count, 0);
}

RECOMP_FUNC void room_ambient_setup(uint8_t* rdram, recomp_context* ctx) {
    // Zeroing the three list words drops the old entries without visiting them.
    write_u32(rdram, light_list, 0);
    write_u32(rdram, ambient_changed, 1);
    write_u32(rdram, ambient_zone_list, 0);
    write_u32(rdram, light_zone_list, 0);
    fn::ambient_color_request(rdram, ctx, 255u, 255u, 255u, 0u);
    for (uint32_t c = 0; c < 3; c++) {
        write_u8(rdram, default_colour_a + c, 0);
        write_u8(rdram, default_colour_b + c, 255);
    }
    // Four packed vectors of three bytes, at offsets 0, 3, 6 and 9. Each becomes (127, 0, 0),
    // which is the largest signed byte along the first axis.
    for (uint32_t v = 0; v < 4; v++) {
        write_u8(rdram, light_vectors + 3 * v, 127);
        write_u8(rdram, light_vectors + 3 * v + 1, 0);
        write_u8(rdram, light_vectors + 3 * v + 2, 0);
    }
    clear_bytes(rdram, default_params, 2);
    fn::bzero(rdram, ctx, into(light_env_rest), light_env_rest_size);
}

// Takes the room number in r4 and does nothing for other rooms.
RECOMP_FUNC void room43_setup(uint8_t* rdram, recomp_context* ctx) {
    if (U32(ctx->r4) == room_43) fn::room43_effect_reset(rdram, ctx);
}

RECOMP_FUNC void room43_effect_reset(uint8_t* rdram, recomp_context* ctx) {
    clear_words(rdram, room43_entity_slots, 3);
    fn::effect_block_clear_b(rdram, ctx);
}

// Has no effect, but room_effect_state_clear still calls it and the table lists it under its game
// address.
RECOMP_FUNC void func_15012770(uint8_t*, recomp_context*) {}

RECOMP_FUNC void frame_pass_marks_clear(uint8_t* rdram, recomp_context*) {
    // The buffer itself went with the previous room's blocks.
    write_u32(rdram, screen_pass_buffer, 0);
    write_u8(rdram, screen_pass_on, 0);
    write_u8(rdram, screen_pass_mode, 0);
}

// The three calls run before the clearing, so whatever they leave inside the listed runs ends up
// zero.
RECOMP_FUNC void room_effect_state_clear(uint8_t* rdram, recomp_context* ctx) {
    fn::room_class29_object_create(rdram, ctx);
    fn::player_ref_reset(rdram, ctx);
    fn::func_15012770(rdram, ctx);
    for (const Run& r : behaviour_state) clear_bytes(rdram, r.at, r.bytes);
}

RECOMP_FUNC void room_start_setup(uint8_t* rdram, recomp_context* ctx) {
    // Taken from r4 before the first call; the later steps are handed this copy, not the register.
    const uint32_t room = U32(ctx->r4);
    write_u8(rdram, object_cursor_count, 0xFF);
    fn::bzero(rdram, ctx, into(object_cursors), 24);
    write_u8(rdram, shared_anim_period, 255);
    write_u8(rdram, shared_anim_period + 1, 0);
    write_u8(rdram, shared_anim_period + 2, 0);
    for (const vaddr hook : room_effect_hooks) write_u32(rdram, hook, 0);
    write_u8(rdram, hud_event_flag, 0);
    write_u8(rdram, script_handler_flag, 0);
    write_u32(rdram, flicker_list, 0);
    // The pick reads current_room from memory instead of taking the room argument, so that word
    // must already name the new room here.
    write_u8(rdram, room_effect_byte, static_cast<uint8_t>(fn::room_effect_variant_pick(rdram, ctx)));
    fn::viewport_ortho_setup(rdram, ctx);
    fn::util_vi_set_special_features(rdram, ctx, dither_feature);
    fn::fog_presets_init(rdram, ctx, room);
    fn::look_points_load(rdram, ctx, room);
    fn::level_vertex_colors_snapshot(rdram, ctx);
    fn::tex_scroll_reset(rdram, ctx);
    fn::room_start_nop(rdram, ctx);
    fn::class29_singleton_start(rdram, ctx);
    // Has to stay ahead of the room's own routine below: state which that routine puts into the
    // cleared runs would otherwise be wiped again.
    fn::room_effect_state_clear(rdram, ctx);
    // The room's own set-up; index 0 names none.
    const uint32_t index = read_u8(rdram, read_u32(rdram, level_info_header) + setup_index_offset);
    // Entries are 4 bytes wide, so index 3 reads the address at offset 12. The index from the
    // level header must lie within the table.
    if (index != 0) call_address(rdram, ctx, read_u32(rdram, room_setup_routines + 4 * index));
    fn::anim_surface_room_load(rdram, ctx, room);
    fn::anim_surface_points_build(rdram, ctx);
    fn::scatter_slots_load(rdram, ctx);
    fn::shadow_room_setup(rdram, ctx, room);
    fn::weather_reset(rdram, ctx);
    fn::frame_pass_marks_clear(rdram, ctx);
    const uint8_t progress4 = read_u8(rdram, read_u32(rdram, progress_bits) + 4);
    // The argument is the inverse of the top bit of progress byte 4: 0x7F passes 1, 0x80 passes 0.
    fn::room_light_groups_setup(rdram, ctx, (progress4 & 0x80) == 0 ? 1u : 0u);
}

// Derives the thinning values from the last view index: 0 gives shift 0 and scale 1, 1 gives shift
// 1 and scale 0.5, 2 and 3 give shift 2 and scale 0.25. An index outside 0 to 3 leaves both values
// as they were.
RECOMP_FUNC void func_1500E738(uint8_t* rdram, recomp_context*) {
    const int32_t last = read_s32(rdram, last_view_index);
    if (last < 0 || last > 3) return;
    const uint8_t shift = last == 0 ? 0 : last == 1 ? 1 : 2;
    write_u8(rdram, thinning_shift, shift);
    write_f32(rdram, thinning_scale, 1.0f / static_cast<float>(1u << shift));
}

RECOMP_FUNC void effect_asset_slots_reset(uint8_t* rdram, recomp_context* ctx) {
    clear_bytes(rdram, view_bytes_a, 4);
    clear_bytes(rdram, view_bytes_b, 4);
    // The state bytes start at 0xFE, not 0, so this loop cannot be folded into the zero fills
    // around it. States, slots and words are parallel arrays with one entry per slot.
    for (uint32_t i = 0; i < effect_asset_slot_count; i++) write_u8(rdram, effect_asset_states + i, 0xFE);
    fn::bzero(rdram, ctx, into(effect_asset_slots), effect_asset_slot_count * effect_asset_slot_size);
    clear_words(rdram, effect_asset_words, effect_asset_slot_count);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(room_ambient_setup, 0x150091D0, 0),
    GAME_FUNC(effect_asset_slots_reset, 0x1500C1E0, 188),
    GAME_FUNC(particle_table_reset, 0x1500C2A0, 0),
    GAME_FUNC(room_start_setup, 0x1500E470, 0),
    GAME_FUNC(room_effect_state_clear, 0x1500E5C0, 0),
    GAME_FUNC(room43_setup, 0x1500E70C, 0),
    GAME_FUNC(func_1500E738, 0x1500E738, 344),
    GAME_FUNC(room43_effect_reset, 0x15011C70, 48),
    GAME_FUNC(func_15012770, 0x15012770, 8),
    GAME_FUNC(frame_pass_marks_clear, 0x15012FE0, 32),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern makes the table visible to
// other source files.
extern const FunctionTable room_start_functions = functions;

} // namespace game
