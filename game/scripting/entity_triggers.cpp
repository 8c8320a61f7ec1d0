// The players' trigger pass over the level entities, the camera's zone pass
// and warp zones for other characters.
#include "entity_kit.h"
#include "game/kit.h"
#include "game/audio/names.h"
#include "game/camera/camera.h"
#include "game/characters/character_life.h"
#include "game/characters/talk.h"
#include "game/framework/room_warps.h"
#include "game/modes/scene_player.h"
#include "game/player/character_death.h"
#include "game/scripting/entity_volumes.h"
#include "game/spray_effects/hanging_ropes.h"

namespace game {

using namespace entity_kit;

namespace {

// CharacterRecord fields the pass reads and writes.
namespace ch {
inline constexpr uint32_t flags_f4 = 0xF4, flags_f8 = 0xF8;
inline constexpr uint32_t vy = 0x28, speed = 0x44;
inline constexpr uint32_t held = 0x65, action_block = 0x89, action = 0x8A;
inline constexpr uint32_t busy = 0x104, zone_top = 0x120, hit_reaction = 0x125, player_index = 0x127;
inline constexpr uint32_t life = 0x1CA, warp_y = 0x1CC, camera = 0x318, player_state = 0x31C;
} // namespace ch
namespace ps {
inline constexpr uint32_t facing = 0x4C, attached = 0x95, attach_clear = 0x96, attach_flip = 0x97, held_item = 0x11A;
} // namespace ps
namespace cam {
inline constexpr uint32_t flags = 0x84, zone_top = 0x364, last_zone = 0x700;
inline constexpr uint32_t zone_flag = 0x40000;
} // namespace cam

constexpr vaddr zone_player_bits = 0x800DF0E0;
constexpr vaddr frontend_screen = 0x800E0B94;
// Written to the character's zone top at the start of each pass, so the value stays unless a sub
// kind 2 zone replaces it. It is stored through uint16_t, so the record holds 0xD8F0.
constexpr int16_t no_zone_top = -10000;
constexpr uint32_t no_player = 255;

struct Pos {
    int16_t x, y, z;
};

// State of one pass over one character. n is the character's slot and selects its mask, cache
// entry and player bit. p is the player index only when the character has a camera, otherwise
// no_player. pos holds the coordinates cut to 16 bits for the box tests.
struct Pass {
    uint8_t* rdram;
    recomp_context* ctx;
    vaddr r;
    uint32_t n, p;
    Pos pos;

    void set_flag(uint32_t field, uint32_t bit, bool on) const {
        const uint32_t v = read_u32(rdram, r + field);
        write_u32(rdram, r + field, on ? (v | bit) : (v & ~bit));
    }
    // Height plus base height, in 32 bits: a top past 16 bits stays above.
    int32_t entity_top(vaddr e) const {
        return int32_t{load(rdram, e, ent::extent[1])} + load(rdram, e, ent::pos[1]);
    }
    void attach(vaddr e, uint32_t i) const;
    void character_zone(vaddr e, uint32_t i) const;
    void act(vaddr e, uint32_t i, uint64_t was_inside) const;
};

// Compares the point with the entity's box, stored as a 16-bit low and high value for each axis.
// Both comparisons are strict, so a box from 10 to 20 takes 11 to 19 and a point on a face is
// outside. The caller must pass an index below the entity count.
bool strictly_inside_box(uint8_t* rdram, uint32_t i, const Pos& p) {
    const vaddr b = read_u32(rdram, eg::bounds) + entity_bound::size * i + entity_bound::box;
    const int16_t c[3] = {p.x, p.y, p.z};
    for (uint32_t a = 0; a < 3; a++) {
        if (!(read_s16(rdram, b + 4 * a) < c[a] && c[a] < read_s16(rdram, b + 4 * a + 2))) return false;
    }
    return true;
}

// Runs all its tests before the first write, so a refused attach leaves the record and the player
// state untouched. It reads the player state without a null test, so the character must have one.
void Pass::attach(vaddr e, uint32_t i) const {
    const vaddr s = read_u32(rdram, r + ch::player_state);
    if (read_u8(rdram, s + ps::attached) != 0 || read_u8(rdram, r + ch::busy) != 0 || read_u8(rdram, r + ch::life) == 0 ||
        read_u8(rdram, r + ch::action_block) != 0) {
        return;
    }
    if (read_u8(rdram, s + ps::held_item) != 0 && read_u32(rdram, current_room) != 6) return;
    // The negated comparison also refuses a NaN speed. Exactly 8 is not enough.
    if (!(read_f32(rdram, r + ch::speed) > 8.0f)) return;
    const uint32_t a = float_to_unsigned(load(rdram, e, ent::yaw) * read_f32(rdram, eg::attach_yaw_factor));
    // The mask makes the difference wrap around a full turn of 0x10000: entity angle 0x1000 less
    // facing 0x5000 gives 0xC000.
    uint32_t d = (a - read_u16(rdram, s + ps::facing)) & 0xFFFF;
    uint8_t flip = 0;
    const float y = read_f32(rdram, r + entity_object::pos + 4);
    // With the entity's top less than 250 above the character and no vertical speed, the angle is
    // judged from the opposite side. The difference 0xC000 becomes 0x4000, which passes the test
    // below, while without the flip it would be refused.
    if (static_cast<float>(entity_top(e)) < y + 250.0f && read_f32(rdram, r + ch::vy) == 0.0f) {
        d = (d - 0x8000) & 0xFFFF;
        flip = 1;
    }
    // Accepts 0x2001 to 0x5FFF, roughly an eighth of a turn either side of a quarter turn.
    if (d < 0x2001 || d >= 0x6000) return;
    write_u8(rdram, s + ps::attach_flip, flip);
    write_u8(rdram, s + ps::attach_clear, 0);
    write_u8(rdram, r + ch::action, 18);
    // The index is stored plus one because zero means not attached in the test at the top. Bit
    // 0x80 carries param_a, which leaves seven bits for the number: entity 4 with param_a set
    // gives 0x85.
    write_u8(rdram, s + ps::attached, static_cast<uint8_t>((i + 1) | (load(rdram, e, ent::param_a) != 0 ? 0x80 : 0)));
}

// Applies a kind 1 entity to the character on every pass that finds it inside. Sub kinds 0 and 6
// clear and set one flag, 1 and 3 another. Entities are visited in index order, so where such
// zones overlap the highest index decides.
void Pass::character_zone(vaddr e, uint32_t i) const {
    switch (load(rdram, e, ent::sub_kind)) {
    case 0: set_flag(ch::flags_f8, 4, false); break;
    case 1: set_flag(ch::flags_f8, 2, false); break;
    case 2: write_u16(rdram, r + ch::zone_top, static_cast<uint16_t>(entity_top(e))); break;
    case 3: set_flag(ch::flags_f8, 2, true); break;
    case 4: fn::player_die_fall(rdram, ctx, into(r)); break;
    case 5: attach(e, i); break;
    case 6: set_flag(ch::flags_f8, 4, true); break;
    case 7: set_flag(ch::flags_f4, 0x100000, true); break;
    case 8: {
        const vaddr bits = zone_player_bits + (load(rdram, e, ent::param_a) != 0 ? 1 : 0);
        // Slots from 8 up have no bit in the byte and add nothing. Slot 3 sets 0x08, in the first
        // or second byte depending on param_a.
        write_u8(rdram, bits, static_cast<uint8_t>(read_u8(rdram, bits) | (n < 8 ? 1u << n : 0u)));
        break;
    }
    case 9: set_flag(ch::flags_f8, 0x8000000, true); break;
    default: break;
    }
}

// Runs for every entity the character is inside, not just on entry. Bit 0 of was_inside tells
// whether this entity also held the character on the previous pass. A character without a mask
// passes 0 here, so it counts as entering each time.
void Pass::act(vaddr e, uint32_t i, uint64_t was_inside) const {
    const bool entered = (was_inside & 1) == 0;
    const bool cutscene = read_u8(rdram, eg::cutscene_flag) != 0;
    const vaddr camera = read_u32(rdram, r + ch::camera);
    switch (kind_of(rdram, e)) {
    case 0:
        // Sub kind 12 is left out because entity_sound_zones_update handles it as a camera focus
        // point.
        if (camera != 0 && load(rdram, e, ent::sub_kind) != 12) {
            fn::camera_queue_command(rdram, ctx, ptr(camera), 1u, e);
            write_u16(rdram, camera + cam::last_zone, static_cast<uint16_t>(i));
        }
        break;
    case 1: character_zone(e, i); break;
    case 2: fn::entity_sound_trigger(rdram, ctx, into(e)); break;
    case 3:
        if (load(rdram, e, ent::sub_kind) == 5) fn::rope_grab_from_entity(rdram, ctx, into(r), ptr(e));
        break;
    case 4: fn::entity_effect_set_trigger(rdram, ctx, into(e), p); break;
    case 7: music_layers_enter(rdram, ctx, e); break;
    case 8: {
        const uint32_t room = load(rdram, e, ent::sub_kind);
        if (cutscene || read_u8(rdram, r + ch::life) == 0) break;
        fn::room_warp_character(rdram, ctx, into(r), room, load(rdram, e, ent::param_a));
        // Tested after the warp call. If the current room is still not the target, the character
        // is marked and its height is kept in the record.
        if (read_u32(rdram, current_room) != room) {
            write_u8(rdram, r + ch::hit_reaction, 255);
            write_f32(rdram, r + ch::warp_y, read_f32(rdram, r + entity_object::pos + 4));
        }
        break;
    }
    case 11:
        fn::player_trigger_set(rdram, ctx, ptr(r), ptr(e), 1u, uint32_t{load(rdram, e, ent::sub_kind)});
        break;
    case 12:
        // The 64-bit word sits in the stack pair at sp+0x10 (a3 unused).
        fn::func_150A25D4(rdram, ctx, ptr(e), into(r), p, 0u, static_cast<uint32_t>(was_inside >> 32),
                          static_cast<uint32_t>(was_inside));
        break;
    case 13:
        // The entry test keeps a character standing in the zone from starting the scene again on
        // each pass.
        if (p == no_player || !entered || read_u8(rdram, frontend_screen) != 0 || read_u8(rdram, r + ch::life) == 0 || cutscene) break;
        if (load(rdram, e, ent::sub_kind) == 0) store(rdram, e, ent::state, uint8_t{1});
        fn::scene_start(rdram, ctx, read_u32(rdram, current_room), load(rdram, e, ent::param_a), 0u, 0u, 0u);
        // Counts the scene starts made through this entity.
        store(rdram, e, ent::param_b, load(rdram, e, ent::param_b) + 1);
        break;
    case 14:
        // Without the entry test the crossfade would be requested on every pass spent inside.
        if (p != no_player && entered) music_change_enter(rdram, ctx, e);
        break;
    case 25:
        if (load(rdram, e, ent::sub_kind) == 0) write_u8(rdram, audio_at::sound_fx_offset, static_cast<uint8_t>(load(rdram, e, ent::param_a)));
        break;
    default: break;
    }
}

// The bits of a set word visited in increasing order, from the copy taken
// when the walk enters the word.
template <typename F>
void walk_bits(uint64_t word, F&& visit) {
    // The zero test must come first, as __builtin_ctzll is undefined for 0. Clearing the lowest
    // set bit moves the walk on: 0b1010 visits 1, then 3.
    while (word != 0) {
        const uint32_t b = static_cast<uint32_t>(__builtin_ctzll(word));
        word &= word - 1;
        visit(b);
    }
}

} // namespace

// Works in two stages: the boxes first narrow 192 possible entities to a candidate set, then
// inside() is tested on what remains and act() runs. The camera's own zones are updated before
// that, and the per-pass state is reset before any entity can write it.
RECOMP_FUNC void func_150A11C4(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr camera = read_u32(rdram, r + ch::camera);
    const uint32_t index = read_u8(rdram, r + ch::player_index);
    Pass pass{rdram, ctx, r, slot_of(r), camera != 0 ? index : no_player, {}};
    const auto coord = [&](uint32_t a) { return static_cast<int16_t>(static_cast<int32_t>(read_f32(rdram, r + entity_object::pos + 4 * a))); };
    pass.pos = {coord(0), coord(1), coord(2)};
    const uint32_t n = pass.n;
    if (camera != 0 && read_u32(rdram, eg::camera_count) != 0) {
        fn::camera_entity_zones_update(rdram, ctx, into(camera), ptr(read_u32(rdram, eg::camera_list)),
                                       read_u32(rdram, eg::camera_count));
    }
    if (index != no_player) fn::player_trigger_bytes_clear(rdram, ctx, index);
    fn::func_150829D8(rdram, ctx, into(r));
    write_u16(rdram, r + ch::zone_top, static_cast<uint16_t>(no_zone_top));

    const uint32_t count = entity_count(rdram);
    const vaddr bounds = read_u32(rdram, eg::bounds);
    const bool has_mask = n < eg::mask_slots;
    const vaddr cache = eg::zone_cache + 2 * n;
    uint64_t set[3];
    const auto load_set = [&](vaddr s) {
        for (uint32_t w = 0; w < 3; w++) set[w] = read_u64(rdram, s + 8 * w);
    };
    load_set(eg::default_set);
    if (has_mask) {
        const uint32_t k = read_u16(rdram, cache);
        // The cache holds the index plus one of a box that held the character last time, with 0
        // for none. If the index is still within the count and the box still holds the point, the
        // walk starts from that entity's own set instead of the default one.
        if (k > 0 && k <= count && strictly_inside_box(rdram, k - 1, pass.pos)) load_set(bounds + entity_bound::size * (k - 1));
        write_u16(rdram, cache, 0);
    }
    // Above any byte value, so the first box that holds the point is taken. After that only a
    // smaller overlap count replaces it, and a tie keeps the lower index.
    uint32_t best = 1000;
    for (uint32_t w = 0; w < 3 && 64 * w < count; w++) {
        walk_bits(set[w], [&](uint32_t b) {
            const uint32_t i = 64 * w + b;
            if (i >= count) return;
            if (strictly_inside_box(rdram, i, pass.pos)) {
                const vaddr bound = bounds + entity_bound::size * i;
                // All three words are narrowed, so later words are walked with fewer bits. The
                // word now being walked is a copy and still visits its remaining bits.
                for (uint32_t k = 0; k < 3; k++) set[k] &= read_u64(rdram, bound + 8 * k);
                const uint32_t overlaps = read_u8(rdram, bound + entity_bound::overlap_count);
                if (has_mask && overlaps < best) {
                    write_u16(rdram, cache, static_cast<uint16_t>(i + 1));
                    best = overlaps;
                }
            } else {
                set[w] ^= bit64(rdram, ctx, b);
            }
        });
    }
    // Added after the box stage, so these entities reach the inside() test whatever their boxes
    // say.
    for (uint32_t w = 0; w < 3; w++) set[w] |= read_u64(rdram, eg::always_set + 8 * w);

    const vaddr mask = has_mask ? mask_of(n) : 0;
    for (uint32_t w = 0; w < 3 && 64 * w < count; w++) {
        uint64_t was = 0;
        if (has_mask) {
            was = read_u64(rdram, mask + 8 * w);
            // The old word is kept in was and the mask is rebuilt from zero. An entity the
            // character has left therefore loses its bit, and coming back counts as a new entry.
            write_u64(rdram, mask + 8 * w, 0);
        }
        walk_bits(set[w], [&](uint32_t b) {
            const uint32_t i = 64 * w + b;
            if (i >= count) return;
            const vaddr e = entity_at(rdram, i);
            if (!inside(rdram, ctx, r, e, false)) return;
            if (kind_of(rdram, e) < eg::kinds_with_actions) pass.act(e, i, shift_right64(rdram, ctx, was, b));
            // Kinds without an action are recorded too. The word is read again after act(), so a
            // change made to it during the action is not overwritten by an older copy.
            if (has_mask) write_u64(rdram, mask + 8 * w, read_u64(rdram, mask + 8 * w) | bit64(rdram, ctx, b));
        });
    }
}

// Tests the camera's eye, not the character, against a given list of entity addresses. A zero or
// negative count only restores the defaults.
RECOMP_FUNC void camera_entity_zones_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr k = U32(ctx->r4), list = U32(ctx->r5);
    const int32_t count = S32(ctx->r6);
    float eye[3], prev[3];
    for (uint32_t a = 0; a < 3; a++) {
        eye[a] = read_f32(rdram, k + camera_eye + 4 * a);
        prev[a] = read_f32(rdram, k + camera_prev_eye + 4 * a);
    }
    PointObject point(rdram, ctx, eye, prev);
    // The top and the flag are reset before the loop, so leaving a zone needs no handling of its
    // own. Within the list a later zone overrides an earlier one.
    write_f32(rdram, k + cam::zone_top, read_f32(rdram, eg::camera_default_top));
    write_u32(rdram, k + cam::flags, read_u32(rdram, k + cam::flags) & ~cam::zone_flag);
    for (int32_t j = 0; j < count; j++) {
        const vaddr e = read_u32(rdram, list + 4 * static_cast<uint32_t>(j));
        if (e == 0 || !inside(rdram, ctx, point.address(), e, false) || kind_of(rdram, e) != 1) continue;
        switch (load(rdram, e, ent::sub_kind)) {
        case 0: write_u32(rdram, k + cam::flags, read_u32(rdram, k + cam::flags) | cam::zone_flag); break;
        case 2:
            write_f32(rdram, k + cam::zone_top, static_cast<float>(load(rdram, e, ent::extent[1]) + load(rdram, e, ent::pos[1])));
            break;
        case 6: write_u32(rdram, k + cam::flags, read_u32(rdram, k + cam::flags) & ~cam::zone_flag); break;
        default: break;
        }
    }
}

// Walks all entities without boxes or mask, so a zone acts on every call while the character is
// inside. The loop goes on after a warp, and later zones are tested against the record as it then
// stands.
RECOMP_FUNC void char_warp_zones_check(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    if (read_u8(rdram, r + ch::held) != 0) return;
    const uint32_t count = entity_count(rdram);
    for (uint32_t i = 0; i < count; i++) {
        const vaddr e = entity_at(rdram, i);
        if (kind_of(rdram, e) != 8 || !inside(rdram, ctx, r, e, false)) continue;
        fn::room_warp_character(rdram, ctx, into(r), uint32_t{load(rdram, e, ent::sub_kind)},
                                load(rdram, e, ent::param_a));
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_entity_zones_update, 0x150A104C, 0),
    GAME_FUNC(func_150A11C4, 0x150A11C4, 0),
    GAME_FUNC(char_warp_zones_check, 0x150A278C, 0),
};
} // namespace

// A const object at namespace scope has internal linkage by default, so extern is needed for other
// source files to link to the table.
extern const FunctionTable entity_trigger_functions = functions;

} // namespace game
