/*
 * Manages the fixed pool of character records: it claims and resets slots, finds characters by one
 * of their fields, and rebuilds a character as another type. A nonzero class word is what marks a
 * record as taken, and the allocator and most of the searches rest on it. Creation takes a slot
 * from the allocator, which hands it over reset, and then fills it from a room placement. A type
 * change goes the same way again, through removal and creation in the same slot. Most searches
 * cover just the first 25 slots, while the lookup by id covers them all.
 */
#include <cstdio>

#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/characters/character_life.h"
#include "game/characters/visibility.h"
#include "game/chardraw/looks.h"
#include "game/gfx/leaf_maths.h"

namespace game {

using namespace character_data;
using namespace character_services_data;
namespace cr = character_record;

namespace {

// A reset zeroes the class word, so a slot just returned by char_alloc_slot still counts as free.
// The caller must store a class before anything else allocates, or the same slot is given out
// twice.
bool in_use(uint8_t* rdram, vaddr record) { return load(rdram, record, cr::class_word) != 0; }

// The first record of slots 0..24 that `match` accepts, or 0.
template <typename Match>
vaddr first_of_searched(uint8_t* rdram, Match&& match) {
    // Slots are tried in rising order, so among several matches the lowest slot wins.
    for (uint32_t slot = 0; slot < searched_slots; slot++) {
        const vaddr record = character_of_slot(slot);
        if (match(record)) return record;
    }
    return 0;
}

void remove(uint8_t* rdram, recomp_context* ctx, vaddr record, uint32_t mode) {
    fn::char_remove(rdram, ctx, into(record), mode);
}

uint8_t variant_entry(uint8_t* rdram, vaddr record, uint32_t index) {
    // The list may be the record's own type byte or a shared table; either way it holds one type
    // per byte.
    return read_u8(rdram, load(rdram, record, cr::variants) + index);
}

// The room placement's fields a type change rewrites.
namespace placement {
inline constexpr uint32_t cleared = 0x02;
inline constexpr uint32_t sub_kind = 0x03;
inline constexpr uint32_t type = 0x04;
inline constexpr uint32_t scale_x = 0x20;
inline constexpr uint32_t scale_y = 0x24;
} // namespace placement

} // namespace

RECOMP_FUNC void char_record_reset(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    // Everything is zeroed first and the nonzero defaults follow, so a field not named below
    // starts at 0.
    for (uint32_t i = 0; i < cr::size; i += 4) write_u32(rdram, r + i, 0);
    store(rdram, r, cr::new_count, 2);
    store(rdram, r, cr::low_height, -10000);
    store(rdram, r, cr::scale_x, 1.0f);
    store(rdram, r, cr::scale_y, 1.0f);
    store(rdram, r, cr::water_y, read_f32(rdram, reset_float_a));
    store(rdram, r, cr::floor_y, read_f32(rdram, reset_float_a));
    store(rdram, r, cr::gravity, read_f32(rdram, reset_gravity));
    store(rdram, r, cr::shade_byte, 255);
    store(rdram, r, cr::player, cr::not_a_player);
    store(rdram, r, cr::anim_id, 0xFFFF);
    store(rdram, r, cr::placement, 255);
    // This is an absolute address inside this very record, so a copy of the record in another slot
    // would still point back here.
    store(rdram, r, cr::variants, r + cr::type);  // a one-entry list: the record's own type
    store(rdram, r, cr::variant_base, 1);
    store(rdram, r, cr::variant_count, 1);
    store(rdram, r, cr::type, cr::no_type);
    store(rdram, r, cr::bounce, 50);
    store(rdram, r, cr::anim_speed, 1.0f);
    const uint32_t random = U32(fn::rand_u32(rdram, ctx));
    // Gives 50 to 99, so characters made together do not all blink at once: a random 137 gives 50
    // + 37 = 87.
    store(rdram, r, cr::blink_timer, 50 + random % 50);
    fn::char_visibility_reset(rdram, ctx, into(r));
    for (uint32_t i = 0; i < 3; i++) store(rdram, r, cr::colour_a[i], 255);
    const int16_t probe[9] = {0, 0, 0, 0, 0, 10, 10, 0, 0};
    for (uint32_t i = 0; i < 9; i++) store(rdram, r, cr::floor_probe[i], probe[i]);
}

// Never returns 0: without a match it gives the scratch record and that record's slot. It does not
// test whether a record is taken, so class 0 finds the first free one.
RECOMP_FUNC void char_find_by_class(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t cls = U32(ctx->r4);
    const vaddr slot_out = U32(ctx->r5);
    const vaddr found = first_of_searched(rdram, [&](vaddr r) { return load(rdram, r, cr::class_word) == cls; });
    const vaddr record = found != 0 ? found : scratch_record;
    write_u32(rdram, slot_out, slot_of_character(record));
    ctx->r2 = reg_of(record);
}

// Returns 0 when no character in use has this player number. The use test matters because a freed
// and reset record still holds not_a_player, which could otherwise match.
RECOMP_FUNC void char_of_player(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t player = static_cast<uint8_t>(ctx->r4);
    ctx->r2 = reg_of(first_of_searched(
        rdram, [&](vaddr r) { return in_use(rdram, r) && load(rdram, r, cr::player) == player; }));
}

RECOMP_FUNC void char_find_by_type(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t type = static_cast<uint8_t>(ctx->r4);
    ctx->r2 = reg_of(first_of_searched(rdram, [&](vaddr r) { return in_use(rdram, r) && load(rdram, r, cr::type) == type; }));
}

RECOMP_FUNC void char_slot_by_id(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    const vaddr record = U32(fn::char_lookup(rdram, ctx, U32(ctx->r4) & 0xFF));
    // 0 is a valid slot, so a failed search is reported as 0xFFFFFFFF.
    ctx->r2 = reg_of(record == 0 ? 0xFFFFFFFF : slot_of_character(record));
}

RECOMP_FUNC void char_slot_by_placement(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    const vaddr record = U32(fn::char_by_placement_index(rdram, ctx, U32(ctx->r4)));
    ctx->r2 = reg_of(record == 0 ? 0xFFFFFFFF : slot_of_character(record));
}

RECOMP_FUNC void char_list_selected(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    // The selection is stored plus one: 3 picks entry 2, and 0 means nothing is selected and picks
    // entry 0.
    const uint32_t selected = load(rdram, r, cr::variant_sel);
    ctx->r2 = variant_entry(rdram, r, selected != 0 ? selected - 1 : 0);
}

RECOMP_FUNC void char_list_current(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const vaddr index_out = U32(ctx->r5);
    const uint32_t selected = load(rdram, r, cr::variant_sel);
    const uint32_t base = load(rdram, r, cr::variant_base);
    // Differs from char_list_selected when nothing is selected: it takes the last base entry, so a
    // base of 3 gives index 2, where the other gives 0.
    const uint32_t index = selected != 0 ? selected - 1 : base != 0 ? base - 1 : 0;
    // The index is optional output; a null address skips it.
    if (index_out != 0) write_u32(rdram, index_out, index);
    ctx->r2 = variant_entry(rdram, r, index);
}

// Always returns a slot, at the price of removing a character when all 25 are taken. The last
// resort, slot 24, is removed whatever its class.
RECOMP_FUNC void char_alloc_slot(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    auto of_class = [&](vaddr r) { return load(rdram, r, cr::class_word) == evictable_class; };
    vaddr record = first_of_searched(rdram, [&](vaddr r) { return !in_use(rdram, r); });
    if (record == 0) {
        // A character of the evictable class gives way, one not drawn yet
        // first; else the last searched slot does.
        record = first_of_searched(rdram, [&](vaddr r) { return of_class(r) && load(rdram, r, cr::joints) == 0; });
        if (record == 0) record = first_of_searched(rdram, of_class);
        if (record == 0) record = character_of_slot(searched_slots - 1);
        remove(rdram, ctx, record, 0);
    }
    fn::char_record_reset(rdram, ctx, into(record));
    ctx->r2 = reg_of(record);
}

// Unlisted characters carry placement 255, so asking for 255 finds the first of those.
RECOMP_FUNC void char_by_placement_index(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t index = static_cast<uint8_t>(ctx->r4);
    ctx->r2 = reg_of(first_of_searched(
        rdram, [&](vaddr r) { return in_use(rdram, r) && load(rdram, r, cr::placement) == index; }));
}

// Works by rewriting the room placement, removing the character and creating it again from that
// placement. The placement keeps the new type and scale, so later creations from it use them too.
// What is not saved and put back here is as creation leaves it.
RECOMP_FUNC void char_change_type(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    const uint8_t type = static_cast<uint8_t>(ctx->r5);
    const uint8_t sub_kind = static_cast<uint8_t>(ctx->r6);
    const float scale = bits_float(U32(ctx->r7));
    const vaddr p = load(rdram, ch, cr::placement_rec);
    if (p == 0) {
        // Rebuilding needs the placement the character came from.
        std::fprintf(stderr, "[game] character %08X has no placement record: type not changed\n", ch);
        return;
    }
    StackFrame frame(rdram, ctx, 40);
    write_u8(rdram, p + placement::type, type);
    write_u8(rdram, p + placement::sub_kind, sub_kind);
    write_f32(rdram, p + placement::scale_x, scale);
    write_f32(rdram, p + placement::scale_y, scale);
    write_u8(rdram, p + placement::cleared, 0);

    // Read now, because the rebuild resets the record and these values would be lost.
    const uint8_t index = load(rdram, ch, cr::placement);
    const vaddr camera = load(rdram, ch, cr::camera);
    float pos[3];
    for (uint32_t i = 0; i < 3; i++) pos[i] = load(rdram, ch, cr::pos[i]);
    const float pitch = load(rdram, ch, cr::pitch), facing = load(rdram, ch, cr::facing);
    const float lean = load(rdram, ch, cr::lean_angle);
    const uint16_t heading = load(rdram, ch, cr::heading);

    remove(rdram, ctx, ch, 0);
    // The slot is passed plus one, so the character returns in the same record and ch and other
    // references to it stay valid.
    fn::char_init_from_placement(rdram, ctx, ptr(p), uint32_t{index}, 0u, 0u, slot_of_character(ch) + 1);

    for (uint32_t i = 0; i < 3; i++) {
        store(rdram, ch, cr::pos[i], pos[i]);
        store(rdram, ch, cr::prev_pos[i], pos[i]);  // no fall registers from the rebuild
    }
    store(rdram, ch, cr::camera, camera);
    store(rdram, ch, cr::pitch, pitch);
    store(rdram, ch, cr::facing, facing);
    store(rdram, ch, cr::lean_angle, lean);
    store(rdram, ch, cr::heading, heading);
    // The yaw is set from the saved heading; its own earlier value is not kept.
    store(rdram, ch, cr::yaw, heading);
    store(rdram, ch, cr::fall_start_y, pos[1]);
    // The rebuild may have allocated a new player state, so the camera has to be pointed at that
    // one instead of the old block.
    if (camera != 0) store(rdram, camera, camera_record::followed_state, load(rdram, ch, cr::player_state));
}

RECOMP_FUNC void char_remove_carried(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    const uint32_t mode = U32(ctx->r5);
    // Owners are stored as slot plus one, so the 0 of a reset record means no owner and is not
    // mistaken for slot 0.
    const uint32_t owner = slot_of_character(ch) + 1;
    StackFrame frame(rdram, ctx, 32);
    for (uint32_t slot = 0; slot < searched_slots; slot++) {
        const vaddr r = character_of_slot(slot);
        // A player owned by this character is left in place.
        if (in_use(rdram, r) && load(rdram, r, cr::owner) == owner && load(rdram, r, cr::player) == cr::not_a_player) {
            remove(rdram, ctx, r, mode);
        }
    }
}

RECOMP_FUNC void char_heal(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    const uint8_t life = load(rdram, ch, cr::life);
    // The result is 0 when life is already full and nothing is changed, and 1 otherwise.
    if (life == cr::full_life) {
        ctx->r2 = 0;
        return;
    }
    const uint8_t healed = static_cast<uint8_t>(life + U32(ctx->r5));
    store(rdram, ch, cr::life, healed > cr::full_life ? cr::full_life : healed);
    ctx->r2 = 1;
}

RECOMP_FUNC void char_look_reset(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    store(rdram, ch, cr::look_flags, 0);
    fn::player_look_anim_flags(rdram, ctx, into(ch));
    fn::char_look_block_check(rdram, ctx, into(ch));
}

RECOMP_FUNC void char_lookup(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t id = static_cast<uint8_t>(ctx->r4);
    ctx->r2 = 0;
    // Id 0 stands for no id, so it must not match the characters that have none.
    if (id == 0) return;
    // Goes through all slot_count slots, unlike the searches above. If two characters share an id,
    // the lower slot is returned.
    for (uint32_t slot = 0; slot < slot_count; slot++) {
        const vaddr r = character_of_slot(slot);
        if (in_use(rdram, r) && load(rdram, r, cr::id) == id) {
            ctx->r2 = reg_of(r);
            return;
        }
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_alloc_slot, 0x1505ED34, 0),
    GAME_FUNC(char_find_by_class, 0x1505EEB0, 0),
    GAME_FUNC(char_by_placement_index, 0x1505EEF4, 0),
    GAME_FUNC(char_of_player, 0x1505EFD0, 0),
    GAME_FUNC(char_find_by_type, 0x1505F0AC, 0),
    GAME_FUNC(char_record_reset, 0x1505F188, 0),
    GAME_FUNC(char_heal, 0x15060BA4, 0),
    GAME_FUNC(char_remove_carried, 0x150626EC, 0),
    GAME_FUNC(char_look_reset, 0x150627D4, 0),
    GAME_FUNC(char_change_type, 0x15063254, 0),
    GAME_FUNC(char_lookup, 0x15083E90, 0),
    GAME_FUNC(char_slot_by_id, 0x15083FB0, 0),
    GAME_FUNC(char_slot_by_placement, 0x15084000, 0),
    GAME_FUNC(char_list_selected, 0x150849A0, 0),
    GAME_FUNC(char_list_current, 0x150849CC, 0),
};
} // namespace

extern const FunctionTable character_record_functions = functions;

} // namespace game
