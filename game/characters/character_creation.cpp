// Creating a character from a room placement: the slot, the record filled
// from the placement and the type's info record, the type's data loaded,
// the player's state and stats, the animation block and the lights.
#include <algorithm>
#include <atomic>
#include <cstdio>

#include "game/characters/anim_state.h"
#include "game/characters/char_type_info.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/characters/placements.h"
#include "game/characters/player_stats.h"
#include "game/characters/visibility.h"
#include "game/framework/asset_tree.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/attach_effects/startup_effects.h"
#include "game/chardraw/looks.h"
#include "game/chardraw/type_assets.h"
#include "game/gfx/leaf_maths.h"
#include "game/lights/lights.h"
#include "game/menus/match.h"

namespace game {

using namespace character_life_data;
namespace cr = character_record;
namespace rp = room_placement;
namespace ti = char_type_info;

namespace {

inline constexpr uint32_t max_views = 4;
inline constexpr uint32_t frame_room = 29;      // the front end's room
// These types get a player state block even when their slot is not a player's.
inline constexpr uint8_t player_state_types[] = {0x98, 0x28};
inline constexpr int8_t scripted_player = -2;
inline constexpr uint8_t looping_type = 0x94;   // starts its animation at a random time

uint32_t room(uint8_t* rdram) { return read_u32(rdram, current_room); }

int32_t players(uint8_t* rdram) { return read_s8(rdram, character_data::player_count); }

// The stored value is the index of the last view, so -1 gives 0 views, 1 gives 2, and 7 is cut to
// 4, which keeps loops over a record's lights array within max_views.
uint32_t views(uint8_t* rdram) {
    const int32_t last = read_s32(rdram, last_view_index);
    return last < 0 ? 0 : std::min<uint32_t>(static_cast<uint32_t>(last) + 1, max_views);
}

uint32_t variant_entries(uint8_t* rdram, vaddr ch) {
    return std::max<uint32_t>(load(rdram, ch, cr::variant_count), 1);
}

// True the first time a run asks of this type (one flag a type, any thread).
bool first_time_without_info(uint8_t type) {
    static std::atomic<uint64_t> told[4]{};
    // Type 0x94 (148) uses bit 20 of word 2. fetch_or returns the word as it was before, so of
    // several threads asking at once just one sees the bit clear.
    const uint64_t bit = uint64_t{1} << (type % 64);
    return (told[type / 64].fetch_or(bit) & bit) == 0;
}

// The game's own allocation failure stops the game; a block that still
// comes back 0 leaves the character without animation, as the game does.
void note_missing_anim_state(vaddr ch) {
    std::fprintf(stderr, "[game] character %08X gets no animation state: the heap is full\n", ch);
}

} // namespace

// Returns the slot plus one, or 0 when nothing was created. The index is negative for a placement
// outside the room's list, and the fifth argument is a wanted slot plus one, with 0 leaving the
// choice to this function. The order matters throughout: the record is reset first, the type's
// data is loaded before anything reads its info, and the type is stored before the animation state
// is made.
RECOMP_FUNC void char_init_from_placement(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const int32_t index = S32(ctx->r5);
    const uint8_t origin = static_cast<uint8_t>(ctx->r6);
    const uint32_t load_word = U32(ctx->r7);
    const uint32_t given_slot = arg_word(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 0x40);
    const auto nothing_created = [&] { ctx->r2 = 0; };

    const bool listed = index >= 0;
    const vaddr states = read_u32(rdram, placement_data::placement_states);
    // The low seven bits hold the slot plus one of the character made from this placement, so a
    // nonzero value means it already exists. The spent mark is masked out and does not stop
    // creation here.
    if (listed && (read_u8(rdram, states + index) & 0x7F) != 0) return nothing_created();

    vaddr s;
    // A wanted slot comes first, then a player's index, which is also its slot number. These paths
    // reset the record themselves; char_alloc_slot below has already done so for the slot it
    // returns.
    if (given_slot != 0 || (listed && index < players(rdram))) {
        s = character_of_slot(given_slot != 0 ? given_slot - 1 : static_cast<uint32_t>(index));
        fn::char_record_reset(rdram, ctx, into(s));
    } else {
        s = U32(fn::char_alloc_slot(rdram, ctx));
    }
    const uint32_t slot = slot_of_character(s);
    // Tested before the state byte is written, so a refused placement is not marked as in use.
    if (slot == character_data::scratch_slot) return nothing_created();

    const uint16_t flags = load(rdram, p, rp::flags);
    const uint8_t type = load(rdram, p, rp::type);
    if (listed) {
        // Placements that respawn or wait for a request record just the slot, without the spent
        // mark.
        const bool keeps_no_mark = (flags & (rp::respawns | rp::request_only)) != 0;
        write_u8(rdram, states + index, static_cast<uint8_t>((slot + 1) | (keeps_no_mark ? 0 : placement_data::spent)));
        store(rdram, s, cr::placement, index);
        // An unlisted character skips this block and keeps the reset values: placement 255 and
        // not_a_player.
        store(rdram, s, cr::player, index < players(rdram) ? index : cr::not_a_player);
    }
    store(rdram, s, cr::placement_rec, p);
    // Must come before char_type_defaults_apply and char_init_type, which both read the type's
    // info record and copy nothing from it if it is absent.
    fn::room_placement_types_load(rdram, ctx, ptr(p), uint32_t{load(rdram, s, cr::placement)}, load_word);

    if (static_cast<int32_t>(slot) < players(rdram) ||
        std::find(std::begin(player_state_types), std::end(player_state_types), type) != std::end(player_state_types)) {
        const vaddr ps = heap::alloc(rdram, ctx, {player_state::size, heap::Owner::level});
        // Cleared in full because the code below sets just a few of its fields. Characters without
        // this block keep the 0 from the reset, which is why later uses test ps first.
        fn::bzero(rdram, ctx, into(ps), player_state::size);
        store(rdram, s, cr::player_state, ps);
        store(rdram, ps, player_state::created_float, 5.0f);
    }
    const vaddr ps = load(rdram, s, cr::player_state);

    const float x = load(rdram, p, rp::x), y = load(rdram, p, rp::y), z = load(rdram, p, rp::z);
    store(rdram, s, cr::move_blend, 2);
    store(rdram, s, cr::id, load(rdram, p, rp::id));
    store(rdram, s, cr::scale_x, load(rdram, p, rp::scale_x));
    store(rdram, s, cr::base_scale_x, load(rdram, p, rp::scale_x));
    store(rdram, s, cr::scale_y, load(rdram, p, rp::scale_y));
    store(rdram, s, cr::base_scale_y, load(rdram, p, rp::scale_y));
    store(rdram, s, cr::class_word, load(rdram, p, rp::class_byte));
    const float pos[3] = {x, y, z};
    for (uint32_t i = 0; i < 3; i++) {
        store(rdram, s, cr::pos[i], pos[i]);
        // The previous position starts equal to the current one, so the first comparison of the
        // two shows no movement.
        store(rdram, s, cr::prev_pos[i], pos[i]);
    }
    for (uint32_t i = 0; i < 4; i++) store(rdram, s, cr::creation_marks[i], 255);
    store(rdram, s, cr::team, 255);
    store(rdram, s, cr::fall_start_y, y);

    if (flags & rp::fades_in) fn::char_fade(rdram, ctx, into(s), uint32_t{fade::in}, 0u, 0u, 0u);

    store(rdram, s, cr::default_key, load(rdram, p, rp::default_key));
    // Has to follow the copy of default_key above, which it overrides. The setup byte is read as
    // signed so that it can equal -2.
    if (listed && index < players(rdram) && ps != 0 &&
        read_s8(rdram, character_life_data::mp_setup_bytes + index) == scripted_player) {
        store(rdram, ps, player_state::scripted_control, 1);
        store(rdram, s, cr::default_key, 1);
    }
    const uint8_t player = load(rdram, s, cr::player);
    if (player != cr::not_a_player) {
        // Replaces the 255 stored earlier, which stays as the team of characters that are not
        // players.
        store(rdram, s, cr::team, fn::mp_player_setting(rdram, ctx, uint32_t{player}));
        if (ps != 0) {
            store(rdram, ps, player_state::item_count, read_u8(rdram, player_item_count));
            store(rdram, ps, player_state::created_mark, 64);
            store(rdram, ps, player_state::created_ff, 255);
        }
    }

    // Only the low four bits count, so the placement gives at most 15. A player's value is
    // replaced further down.
    store(rdram, s, cr::life, load(rdram, p, rp::life) & 0x0F);
    store(rdram, s, cr::path_step, 1);
    store(rdram, s, cr::turn_rate, load(rdram, p, rp::turn_rate));
    store(rdram, s, cr::face_turn_rate, load(rdram, p, rp::turn_rate));
    store(rdram, s, cr::attack_reach_default, load(rdram, p, rp::attack_reach));
    store(rdram, s, cr::sight_reach, load(rdram, p, rp::sight_reach));

    // The byte divides a turn into 256 steps and the shift widens it to 65536: 0x40 becomes
    // 0x4000, a quarter turn. The facing below is then 0x8000 * 360 / 65536 = 180 degrees.
    const uint16_t yaw = static_cast<uint16_t>(load(rdram, p, rp::yaw) << 8);
    store(rdram, s, cr::heading, yaw);
    store(rdram, s, cr::heading_target, yaw);
    store(rdram, s, cr::yaw, yaw);
    // A quarter turn on, in degrees; not wrapped (yaw byte 0xC0 faces 360).
    store(rdram, s, cr::facing, static_cast<float>(yaw + 0x4000) * 0.0054931640625f);

    const uint32_t flag_word = load(rdram, p, rp::flag_word);
    store(rdram, s, cr::gravity, 6.0f);
    store(rdram, s, cr::origin, origin);
    store(rdram, s, cr::flags, flag_word);
    // The placement's height becomes a fixed floor, with its fraction dropped.
    if (flag_word & (1u << 21)) store(rdram, s, cr::fixed_floor, static_cast<int32_t>(y));
    // Sets the limit 500 below the placement, in place of the -10000 left by the reset.
    if (flag_word & (1u << 28)) store(rdram, s, cr::low_height, static_cast<int32_t>(y - 500.0f));
    // Unlike its neighbours, this bit changes a global byte, not the character.
    if (flag_word & (1u << 23)) write_u8(rdram, region_cursor_active, 1);

    store(rdram, s, cr::placement_byte, load(rdram, p, rp::byte_11));
    for (uint32_t i = 0; i < 3; i++) {
        store(rdram, s, cr::colour_a[i], 120);
        store(rdram, s, cr::colour_b[i], 255);
    }
    store(rdram, s, cr::arrival_distance, 4);
    store(rdram, s, cr::move_anim_flags, 1);
    store(rdram, s, cr::acceleration, 100);
    store(rdram, s, cr::brake, 100);
    store(rdram, s, cr::anim_flags, load(rdram, s, cr::anim_flags) | 0x02);
    store(rdram, s, cr::draw_flags, load(rdram, p, rp::draw_flags));

    // The type is passed as an argument because the record still holds no_type here;
    // char_init_type stores it a few lines below. Anything that reads the type from the record has
    // to come after that call.
    fn::char_type_defaults_apply(rdram, ctx, into(s), uint32_t{type}, ptr(p));
    const uint8_t platform = load(rdram, p, rp::platform);
    // Moves bit 7 of the byte up to bit 15 and keeps the rest: 0x85 becomes 0x8005.
    store(rdram, s, cr::platform, ((platform & 0x80) << 8) | (platform & 0x7F));
    store(rdram, s, cr::placement_value, load(rdram, p, rp::value_14));
    fn::char_init_type(rdram, ctx, slot, type, 1u);

    if (type != cr::no_type) {
        // A nonzero result means the block could not be allocated. A type without animations
        // returns 0 and is not reported.
        if (fn::char_anim_state_init(rdram, ctx, into(s), 0u, 0u, 1.0f) != 0) note_missing_anim_state(s);
    } else {
        store(rdram, s, cr::sub_kind, 3);
    }
    if (flag_word & (1u << 14)) fn::char_type_ensure_loaded(rdram, ctx, into(s), uint32_t{type}, 0u, 0u);
    if (const uint8_t set = load(rdram, p, rp::attach_set)) fn::char_attach(rdram, ctx, into(s), uint32_t{set},
                                                                            1.0f, 0u);

    if (player != cr::not_a_player) {
        // Overrides the life taken from the placement.
        store(rdram, s, cr::life, fn::func_150859AC(rdram, ctx, uint32_t{player}, 4u));
        store(rdram, s, cr::carried, read_u16(rdram, player_carried));
        // Edits flags and looks at the player state, so both must already be in the record.
        fn::func_150829D8(rdram, ctx, into(s));
        const uint32_t setup_code = U32(fn::func_150859AC(rdram, ctx, slot, 1u));
        fn::func_15083384(rdram, ctx, into(s), setup_code);
    }

    const uint8_t lighting = load(rdram, s, cr::draw_flags) & 0x0C;
    // Both accepted values have bit 3 set, so that bit alone decides; 0 and 4 leave the character
    // without light state. The callee reads the placement pointer and the player number from the
    // record, both stored above.
    if (lighting == 8 || lighting == 12) fn::char_lights_alloc(rdram, ctx, into(s));
    else store(rdram, s, cr::light_state, 0u);
    store(rdram, s, cr::sound_bank, fn::room_sound_bank_index(rdram, ctx, uint32_t{type}));

    if (read_u8(rdram, character_frame::multiplayer_active) != 0) {
        // The setting is capped at 3, so type 0x3B gets faces 1 to 4 and type 0x77 gets 0x10 to
        // 0x13; a setting of 5 counts as 3. This must follow char_type_defaults_apply, which
        // writes face_a from the info record.
        const int32_t v = std::min(S32(fn::mp_player_setting(rdram, ctx, uint32_t{player})), 3);
        if (type == 0x3B) store(rdram, s, cr::face_a, v + 1);
        else if (type == 0x77) store(rdram, s, cr::face_a, v + 0x10);
    }
    // Marks every type in the character's variant list, not just its own, with the value that
    // holds it for the room. The front end's room and preloading are left out.
    if (read_u8(rdram, preload_flag) == 0 && room(rdram) != frame_room && load(rdram, p, rp::hold_time) == hold_for_room) {
        const vaddr list = load(rdram, s, cr::variants);
        for (uint32_t i = 0; i < variant_entries(rdram, s); i++) write_u8(rdram, hold_counts + read_u8(rdram, list + i), hold_for_room);
    }
    if (room(rdram) == frame_room) store(rdram, s, cr::draw_flags, load(rdram, s, cr::draw_flags) & ~0x20);
    fn::char_group1_init(rdram, ctx, into(s));

    const uint8_t selected = static_cast<uint8_t>(fn::char_list_selected(rdram, ctx, ptr(s)));
    // The two types compared lie eight bytes apart in the table.
    if (selected == read_u8(rdram, variant_block_types) || selected == read_u8(rdram, variant_block_types + 8)) {
        // This allocation may fail: the pointer is then stored as 0 and creation carries on
        // without the block.
        const vaddr block = heap::alloc(rdram, ctx, {12, heap::Owner::level, heap::Align::mode0, heap::Direction::lowest,
                                                     heap::Policy::may_fail});
        store(rdram, s, cr::variant_block, block);
        if (block != 0) {
            write_f32(rdram, block, 0.0f);
            write_f32(rdram, block + 4, 1.0f);
            write_u8(rdram, block + 8, 0);
            write_u8(rdram, block + 9, 255);
        }
    }
    // Runs late because it writes into the animation state, which has to exist by now.
    fn::char_anim_random_start(rdram, ctx, ptr(s));
    ctx->r2 = slot + 1;
}

// contract: 3 words -> none
RECOMP_FUNC void char_init_type(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    const uint8_t type = static_cast<uint8_t>(ctx->r5);
    const vaddr s = character_of_slot(slot);
    StackFrame frame(rdram, ctx, 0x28);
    // Stored first, because char_anim_base_type below is given only the record and reads the type
    // from it.
    store(rdram, s, cr::type, type);
    if (type == cr::no_type) {
        store(rdram, s, cr::bounds_radius, 0);
        store(rdram, s, cr::bounds_height, 0);
        store(rdram, s, cr::bounds_centre, 0);
        store(rdram, s, cr::bounds_b_radius, 70);
        store(rdram, s, cr::bounds_b_height, 70);
        store(rdram, s, cr::bounds_b_centre, 0);
        store(rdram, s, cr::type_value, 0);
        store(rdram, s, cr::type_height, 0.0f);
    } else if (const vaddr info = char_type_info_of(rdram, type)) {
        store(rdram, s, cr::type_height, static_cast<float>(load(rdram, info, ti::height_value)));
        // Passes the record's own scale back in, so the caller must have stored scale_x and
        // scale_y before this call.
        fn::char_set_scale(rdram, ctx, into(s), load(rdram, s, cr::scale_x), load(rdram, s, cr::scale_y));
        store(rdram, s, cr::sub_kind, load(rdram, info, ti::sub_kind));
    } else if (first_time_without_info(type)) {
        // A type whose info did not load keeps the sizes it has; it is told
        // once a run, not at every room that makes one (the game goes on).
        std::printf("[game] character type %u has no info record: sizes not set\n", type);
    }
    // Types in one group share the animations of the group's first member, so the count and the
    // directory are looked up under that type. With a count of 0 anim_dir keeps its old value.
    const uint8_t base = static_cast<uint8_t>(fn::char_anim_base_type(rdram, ctx, ptr(s)));
    store(rdram, s, cr::anim_base_type, base);
    if (read_u16(rdram, anim_data::char_anim_counts + 2 * base) != 0) {
        store(rdram, s, cr::anim_dir, fn::asset_find(rdram, ctx, nullptr, 2u, 2u, uint32_t{base}));
    }
}

// Does nothing for no_type or when the info record is not loaded. The placement is optional;
// without one the start value is 0.
RECOMP_FUNC void char_type_defaults_apply(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const uint8_t type = static_cast<uint8_t>(ctx->r5);
    const vaddr p = U32(ctx->r6);
    if (type == cr::no_type) return;
    const vaddr info = char_type_info_of(rdram, type);
    if (info == 0) return;  // nothing to copy from
    StackFrame frame(rdram, ctx, 24);
    uint32_t start = 0;
    if (p != 0) {
        const uint16_t v = load(rdram, p, rp::start_value);
        // In the placement, 0 means the type's own value and 1 means zero; anything else is taken
        // as it is. So 1 gives 0 and 600 gives 600, until the front end's room replaces either
        // with 1000.
        start = v == 0 ? load(rdram, info, ti::start_value) : v == 1 ? 0 : v;
        if (room(rdram) == frame_room) start = 1000;
    }
    store(rdram, s, cr::start_value, start);
    store(rdram, s, cr::info_byte, load(rdram, info, ti::record_byte));
    store(rdram, s, cr::bounce, load(rdram, info, ti::bounce));
    store(rdram, s, cr::bounce_sound, load(rdram, info, ti::bounce_sound));
    store(rdram, s, cr::sub_kind, load(rdram, info, ti::sub_kind));
    store(rdram, s, cr::face_a, load(rdram, info, ti::face_a));
    store(rdram, s, cr::face_b, load(rdram, info, ti::face_b));
    store(rdram, s, cr::type_value, load(rdram, info, ti::value_02));
    // With no base variants the record keeps the one-entry list from its reset, which points at
    // its own type byte with a base of 1.
    if (const uint8_t base = load(rdram, info, ti::base_variants)) {
        store(rdram, s, cr::variants, read_u32(rdram, variant_lists + 4 * load(rdram, info, ti::variant_list)));
        store(rdram, s, cr::variant_base, base);
    }
    // Uses the base now in the record, so a type with no base variants and 2 extra ones gets 1 + 2
    // = 3.
    store(rdram, s, cr::variant_count, load(rdram, s, cr::variant_base) + load(rdram, info, ti::extra_variants));
    // Some types also need a look state block, which the info record asks for.
    if (load(rdram, info, ti::has_look_state) != 0) fn::char_look_state_alloc(rdram, ctx, into(s));
}

// Returns 1 only if the block cannot be allocated. A type without a table or animations returns 0
// and leaves anim_state as it was, so callers must not take 0 to mean that a state exists.
RECOMP_FUNC void char_anim_state_init(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const uint32_t anim = U32(ctx->r5) & 0xFFFF;
    const uint32_t option = U32(ctx->r6);
    // The rate arrives as the raw bits of a float in an integer register, so it is reinterpreted,
    // not converted.
    const float rate = bits_float(ctx->r7);
    ctx->r2 = 0;
    const uint8_t type = load(rdram, s, cr::type);
    if (char_anim_table_of(rdram, type) == 0 || read_u16(rdram, anim_data::char_anim_counts + 2 * type) == 0) return;
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr block = heap::alloc(rdram, ctx, {anim_state::size, heap::Owner::level, heap::Align::mode2});
    store(rdram, s, cr::anim_state, block);
    if (block == 0) {
        ctx->r2 = 1;
        return;
    }
    fn::bzero(rdram, ctx, into(block), 64u);
    start_animation(rdram, ctx, fn::char_anim_state_init.address, s, {anim, rate, 0.0f, 0.0f, 0.0f, option});
    ctx->r2 = 0;
}

// Allocates one light array for each active view, all of the same size, and one light state for
// the character.
RECOMP_FUNC void char_lights_alloc(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const vaddr p = load(rdram, s, cr::placement_rec);
    if (p == 0) return;
    StackFrame frame(rdram, ctx, 0x28);
    uint32_t count = load(rdram, p, rp::light_count);
    // A placement that names no count gives player 0 five lights and everyone else three.
    if (count == 0) count = load(rdram, s, cr::player) == 0 ? 5 : 3;
    vaddr last = 0;
    const uint32_t n = views(rdram);
    for (uint32_t v = 0; v < n; v++) {
        last = U32(fn::light_array_alloc(rdram, ctx, count));
        store(rdram, s, cr::lights[v], last);
    }
    // With no views last stays 0 and light_count is not written.
    if (last != 0) store(rdram, s, cr::light_count, count);
    store(rdram, s, cr::light_state, fn::light_state_alloc(rdram, ctx));
}

RECOMP_FUNC void room_placement_types_load(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const uint32_t load_word = U32(ctx->r6);
    const uint8_t type = load(rdram, p, rp::type);
    if (type == cr::no_type) return;
    StackFrame frame(rdram, ctx, 0x28);
    // The type's own info comes first, because it holds the number of the variant list and the
    // counts used below.
    fn::char_type_load_info(rdram, ctx, type, load_word);
    const vaddr info = char_type_info_of(rdram, type);
    const uint8_t base = info != 0 ? load(rdram, info, ti::base_variants) : 0;
    const uint8_t extra = info != 0 ? load(rdram, info, ti::extra_variants) : 0;
    // The type alone (the bytes after it in the placement follow as extras),
    // or the type's variant list.
    const vaddr list = base == 0 ? p + rp::type : read_u32(rdram, variant_lists + 4 * load(rdram, info, ti::variant_list));
    // With base 0 and 2 extras this loads three entries: the type and the two placement bytes
    // after it. With base 3 and 1 extra it loads four from the variant list. If the info is
    // absent, just the type itself is loaded.
    const uint32_t entries = (base == 0 ? 1 : base) + extra;
    for (uint32_t i = 0; i < entries; i++) {
        const uint32_t entry = read_u8(rdram, list + i);
        fn::char_type_load_info(rdram, ctx, entry, load_word);
        fn::char_type_load_anims(rdram, ctx, entry, load_word);
    }
}

// For a group listing 5, 9 and 12, type 9 returns 5. A type in no group returns itself, and the
// first group that contains the type decides.
RECOMP_FUNC void char_anim_base_type(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const uint8_t type = load(rdram, s, cr::type);
    ctx->r2 = type;
    for (uint32_t g = 0; g < anim_groups; g++) {
        const vaddr list = read_u32(rdram, anim_group_lists + 4 * g);
        if (list == 0) continue;
        const uint32_t size = read_u8(rdram, anim_group_sizes + g);
        for (uint32_t k = 0; k < size; k++) {
            if (read_u8(rdram, list + k) == type) {
                ctx->r2 = read_u8(rdram, list);
                return;
            }
        }
    }
}

// Returns the index of the type's first match, and 0 also when the type is not listed, so the
// result can always serve as a bank index.
RECOMP_FUNC void room_sound_bank_index(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t type = static_cast<uint16_t>(U32(ctx->r4) & 0xFF);
    const uint32_t count = read_u8(rdram, room_sound_count);
    ctx->r2 = 0;
    for (uint32_t k = 0; k < count; k++) {
        if (read_u16(rdram, room_sound_types + 2 * k) == type) {
            ctx->r2 = k;
            return;
        }
    }
}

RECOMP_FUNC void char_anim_random_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    if (load(rdram, s, cr::type) != looping_type) return;
    const vaddr a = load(rdram, s, cr::anim_state);
    if (a == 0) return;
    const float length = load(rdram, a, anim_state::frame_count);
    // An animation shorter than a frame starts at 0 (no division by its
    // whole part).
    if (!(length >= 1.0f)) {
        store(rdram, a, anim_state::frame, 0.0f);
        return;
    }
    // Converting a float of 2^32 or more to uint32_t is undefined in C++, hence the cap.
    const uint32_t whole = length >= 4294967296.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(length);
    const uint32_t random = U32(fn::rand_u32(rdram, ctx));
    // A length of 12.7 gives whole = 12 and a start on frames 0 to 11.
    store(rdram, a, anim_state::frame, static_cast<float>(random % whole));
}

RECOMP_FUNC void func_150829D8(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    // Clears bits 0x08000000 and 0x2 and sets 0x4. Bit 0x2 comes back below only for a character
    // with a player state whose hang_mark is 0, in a room outside the list: room 11 sets it, room
    // 10 does not.
    uint32_t flags = (load(rdram, s, cr::flags) & 0xF7FFFFFD) | 0x4;
    const vaddr ps = load(rdram, s, cr::player_state);
    if (ps != 0 && load(rdram, ps, player_state::hang_mark) == 0) {
        static constexpr uint32_t no_floor_rooms[] = {0, 10, 14, 18, 19, 25, 27, 44, 60, 61, 66, 67, 68};
        const uint32_t r = room(rdram);
        if (std::find(std::begin(no_floor_rooms), std::end(no_floor_rooms), r) == std::end(no_floor_rooms)) flags |= 0x2;
    }
    store(rdram, s, cr::flags, flags);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_150829D8, 0x150829D8, 0),
    GAME_FUNC(char_init_from_placement, 0x15082A44, 0),
    GAME_FUNC(char_lights_alloc, 0x150832AC, 0),
    GAME_FUNC(char_init_type, 0x150837D4, 0),
    GAME_FUNC(char_anim_state_init, 0x150838EC, 0),
    GAME_FUNC(char_type_defaults_apply, 0x150839B8, 0),
    GAME_FUNC(room_placement_types_load, 0x15084488, 0),
    GAME_FUNC(char_anim_random_start, 0x15084C30, 0),
    GAME_FUNC(room_sound_bank_index, 0x15084CB0, 0),
    GAME_FUNC(char_anim_base_type, 0x15084D00, 0),
};
} // namespace

extern const FunctionTable character_creation_functions = functions;

} // namespace game
