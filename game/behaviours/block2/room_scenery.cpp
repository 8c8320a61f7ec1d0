/*
 * Keeps spinning scenery in step with one wheel, and runs a texture scrolled by another object's
 * height, an object that follows character 12, and a camera zone with its own music and drifting
 * pieces. The wheel is the object at index 3: the high 16 bits of its parameter word are a signed
 * speed, which the spin and event handlers read afresh on each call and copy, negate or shrink to
 * a byte. The zone handler stands apart and remembers in a global word which side the camera was
 * on.
 */
#include "game/behaviours/block2/room_scenery.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/setpieces/handler_fields.h"
#include "game/tables.h"
#include "game/audio/music_tracks.h"
#include "game/characters/character_services.h"
#include "game/framework/tumbling_pieces.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/angles.h"
#include "game/setpieces/boards.h"
#include "game/setpieces/spinners.h"
#include "game/setpieces/vertex_handlers.h"

namespace game {

namespace {

namespace rd = room_scenery_data;
using setpieces::Object;

constexpr uint32_t wheel_index = 3, sound_switch_index = 0;
constexpr uint32_t quiet_progress_bit = 83;
constexpr uint32_t made_object = 0x7C;
constexpr uint8_t g_settilesize = 0xF2, g_enddl = 0xDF;
constexpr uint32_t display_list_cap = 4096;  // commands scanned at most

bool progress_bit(uint8_t* rdram, uint32_t n) {
    const vaddr bits = read_u32(rdram, rd::progress_bits);
    // Bits count from the low end of each byte: number 83 is bit 3 of byte 10.
    return (read_u8(rdram, bits + n / 8) >> (n % 8) & 1) != 0;
}

Object by_index(uint8_t* rdram, uint32_t i) { return {rdram, dbobj_at(rdram, i)}; }

// The wheel's speed: the high half of its behaviour word.
uint32_t wheel_word(uint8_t* rdram) { return by_index(rdram, wheel_index).params(); }

void set_params(const Object& o, uint32_t word) { o.u32(dbobj::routine_params, word); }

} // namespace

RECOMP_FUNC void dbobj_sound_loop_behaviour(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    if (progress_bit(rdram, quiet_progress_bit)) return;
    const bool near = by_index(rdram, sound_switch_index).locked();
    fn::setpiece_sound_loop(rdram, ctx, into(o.at), 1, near ? 0x43u : 0x353u, near ? 400.0f : 1000.0f);
}

RECOMP_FUNC void dbobj_counter_spin(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    if (o.locked()) return;
    // Negates within 16 bits: a wheel speed of 0x0010 becomes 0xFFF0, and the low half of the word
    // is written as 0. A locked object keeps its old word, unlike in dbobj_co_spin.
    set_params(o, (0u - (wheel_word(rdram) >> 16)) << 16);
    fn::spin_angle_update(rdram, ctx, into(o.at));
}

RECOMP_FUNC void dbobj_co_spin(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    set_params(o, wheel_word(rdram) & 0xFFFF0000u);
    fn::spin_angle_update(rdram, ctx, into(o.at));
}

RECOMP_FUNC void dbobj_event_speed_byte(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    fn::event_start_update(rdram, ctx, into(o.at));
    const vaddr made = o.u32(made_object);
    if (o.locked() || made == 0) return;
    // The cast keeps the sign through the shift: 0x0100 ends as 16, and 0xFF00 as -16, stored as
    // 0xF0.
    const int32_t speed = static_cast<int16_t>(wheel_word(rdram) >> 16);
    write_u8(rdram, made + 0x13, static_cast<uint8_t>(speed >> 4));
}

RECOMP_FUNC void dbobj_texture_scroll_from_height(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const vaddr other = U32(fn::dbobj_find(rdram, ctx, o.params() & 0xFF));
    if (other == 0) return;
    const vaddr list = o.u32(dbobj::display_list);
    // A cached 0 means not searched yet. Index 0 is also a valid hit, which is why success has its
    // own flag; such a list is simply searched again on each call.
    uint32_t index = o.u32(made_object);
    if (index == 0) {
        // The first G_SETTILESIZE, not past the list's end.
        bool found = false;
        // Commands are 8 bytes with the opcode first. The scan ends at the end marker, the cap or
        // the edge of RAM, whichever comes first.
        for (uint32_t i = 0; i < display_list_cap && in_ram(list + 8 * i, 8); i++) {
            const uint8_t op = read_u8(rdram, list + 8 * i);
            if (op == g_settilesize) {
                index = i;
                found = true;
                break;
            }
            if (op == g_enddl) break;
        }
        if (!found) return;
        o.u32(made_object, index);
    }
    int32_t v = -669 - read_s16(rdram, other + dbobj::pos + 2);
    // With the other object at y 100, v is -769 and wraps to 255; with bit 0x8000 it is 836 + 769
    // = 1605 and wraps to 581, so the bit reverses the scroll.
    if ((o.params() & 0x8000) != 0) v = 836 - v;
    while (v < 0) v += 1024;
    while (v >= 1024) v -= 1024;
    const vaddr command = list + 8 * index;
    if (!in_ram(command, 8)) return;
    // The low 12 bits are the tile's upper t edge in quarter texels. The opcode and the s edge
    // above them are kept, and v, being below 1024, cannot spill into them.
    write_u32(rdram, command, (read_u32(rdram, command) & ~0xFFFu) | U32(v));
}

RECOMP_FUNC void dbobj_follow_character12(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const vaddr c = U32(fn::char_lookup(rdram, ctx, 12));
    if (c == 0) return;
    o.s16(dbobj::pos + 0, setpieces::trunc(read_f32(rdram, c + 0x14) - 30.0f));
    o.s16(dbobj::pos + 2, setpieces::trunc(read_f32(rdram, c + 0x18) + 50.0f));
    o.s16(dbobj::pos + 4, setpieces::trunc(read_f32(rdram, c + 0x1C) + 30.0f));
}

RECOMP_FUNC void camera_zone_music_and_spawns(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4);
    const vaddr eye = read_u32(rdram, rd::camera_records) + camera_record::size * n + rd::camera_eye;
    const int32_t x = setpieces::trunc(read_f32(rdram, eye)), y = setpieces::trunc(read_f32(rdram, eye + 4));
    const int32_t z = setpieces::trunc(read_f32(rdram, eye + 8));
    // The sums are 64-bit because squares of far coordinates overflow 32. The centre is x -2418, z
    // 1775, and the limits 1440000 and 810000 are the squares of radii 1200 and 900.
    const int64_t dx = int64_t{x} + 2418, dz = int64_t{z} - 1775;
    const int64_t d2 = dx * dx + dz * dz;
    const bool inside = y >= 2301 && d2 < 1440000;
    const uint32_t was_inside = read_u32(rdram, rd::zone_music_inside);
    // The stored word makes the music change once per crossing instead of on every call.
    if (inside && was_inside == 0) {
        fn::music_crossfade(rdram, ctx, 0x5F, 0xF, 6);
        fn::music_stop(rdram, ctx, 0x10, 4);
        write_u32(rdram, rd::zone_music_inside, 1);
    } else if (!inside && was_inside != 0) {
        fn::music_crossfade(rdram, ctx, 0xF, 0x5F, 4);
        fn::music_crossfade(rdram, ctx, 0x10, 0, 3);
        write_u32(rdram, rd::zone_music_inside, 0);
    }
    if (!(y < 1583 && d2 < 810000)) return;
    // 0x2000 of 0x10000 values pass, so about one call in eight goes on to make a piece.
    if ((U32(fn::rand_u32(rdram, ctx)) & 0xFFFF) >= 0x2000) return;
    // A radius of 0 to 899 and a byte angle place the piece round the origin; drawing the radius
    // evenly crowds pieces towards the middle.
    const uint32_t r = U32(fn::rand_u32(rdram, ctx)) % 900;
    const uint32_t a = U32(fn::rand_u32(rdram, ctx)) & 0xFF;
    fn::byte_angle_cosf(rdram, ctx, a);
    const int32_t sx = setpieces::trunc(ctx->f0.fl * static_cast<float>(r) + read_f32(rdram, rd::drifter_origin));
    fn::byte_angle_sinf(rdram, ctx, a);
    const int32_t sz = setpieces::trunc(ctx->f0.fl * static_cast<float>(r) + read_f32(rdram, rd::drifter_origin + 4));
    // Scales a 16-bit draw to 0 or 1: 32767 gives 0 and 32768 gives 1.
    const uint32_t kind = (U32(fn::rand_u32(rdram, ctx)) & 0xFFFF) * 2 / 65536;
    fn::tumble_piece_create(rdram, ctx, kind, U32(sx), 1583, U32(sz), 7, 1200, 37, 10, 30, 3, 8);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(dbobj_sound_loop_behaviour, 0x150C7870, 0),
    GAME_FUNC(dbobj_counter_spin, 0x150C78E0, 0),
    GAME_FUNC(dbobj_co_spin, 0x150C7930, 0),
    GAME_FUNC(dbobj_event_speed_byte, 0x150C7968, 0),
    GAME_FUNC(camera_zone_music_and_spawns, 0x150C79BC, 0),
    GAME_FUNC(dbobj_texture_scroll_from_height, 0x150C7C90, 0),
    GAME_FUNC(dbobj_follow_character12, 0x150C7D7C, 0),
};
} // namespace

extern const FunctionTable room_scenery_functions = functions;

} // namespace game
