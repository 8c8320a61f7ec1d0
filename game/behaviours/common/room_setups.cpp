/*
 * Sets up levels and rooms by spawning handler objects, particles, decals, texture scrolls and
 * vertex animations, and supplies the builders that the room set pieces share. Routines spawn an
 * object, test the address for 0 and then write its payload, or build a description block in a
 * StackFrame, because game routines take addresses in game memory. Arguments arrive in ctx
 * registers that any nested call may overwrite, so they are copied to locals first. Some results,
 * such as the flicker list and the decal addresses, are left in fixed globals for code that runs
 * later.
 */
#include "game/behaviours/common/room_setups.h"

#include <cmath>

#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/room_start.h"
#include "game/effects/asset_effects.h"
#include "game/effects/decals.h"
#include "game/effects/particles.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/kernel/heap.h"
#include "game/behaviours/block2/ambient_effects.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/common/flash_points.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/emitters/drip_emitters.h"
#include "game/emitters/level_effects.h"
#include "game/framework/level_object_waves.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/texture_wobble.h"
#include "game/kernel/segment_library.h"
#include "game/lights/light_controllers.h"
#include "game/sections/console_library.h"
#include "game/setpieces/tex_scroll.h"
#include "game/spray_effects/hanging_ropes.h"
#include "game/hud/angles.h"

namespace game {

using namespace room_setup_data;
namespace so = simple_object;
namespace pt = particle_template;

// Fixes the six colour bytes at 127 for its callers. Signed positions are passed as
// two's-complement words.
void vertex_anim(uint8_t* rdram, recomp_context* ctx, uint32_t mode, uint32_t id, int32_t x, int32_t y, int32_t z,
                 float angle, uint32_t value, float rate, int32_t b, int32_t c) {
    fn::dbobj_wave_create(rdram, ctx, mode, id, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                          static_cast<uint32_t>(z), angle, value, rate, static_cast<uint32_t>(b),
                          static_cast<uint32_t>(c), 127u, 127u, 127u, 127u, 127u, 127u);
}

namespace {

// The tag for spawns whose caller supplies none; char_follow_object_85 passes on its caller's tag
// instead.
constexpr uint32_t T = 0xFF;
constexpr uint32_t word(int32_t v) { return static_cast<uint32_t>(v); }
float k(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

// (low 16 bits of clock x random word): the clock is read first.
uint32_t clock_random(uint8_t* rdram, recomp_context* ctx) {
    // Kept as a statement of its own because C++ does not fix the order in which the operands of a
    // product are evaluated. The product wraps at 32 bits and the mask leaves 0..65535.
    const uint32_t clock = U32(fn::clock_get_count_recomp(rdram, ctx));
    return (fn::rand_u32(rdram, ctx) * clock) & 0xFFFF;
}

void write_floats(uint8_t* rdram, vaddr at, std::initializer_list<float> values) {
    for (const float v : values) {
        write_f32(rdram, at, v);
        at += 4;
    }
}

void clear(uint8_t* rdram, vaddr at, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i++) write_u8(rdram, at + i, 0);
}

// The payload (character, id byte) of a follower object.
// The follower payload: the character, its id byte, then 0 in the last half.
void follower_payload(uint8_t* rdram, vaddr at, vaddr character) {
    write_u32(rdram, at, character);
    write_u8(rdram, at + 4, read_u8(rdram, character + 0x3B));
}

// Shared body of handler objects 71 and 72, which differ only in the update number. The three
// floats fill the 12 payload bytes.
void fifty_fifty(uint8_t* rdram, recomp_context* ctx, int32_t update) {
    const vaddr o = spawn_handler(rdram, ctx, 300, -1, update, -1, 0, 0, 12, T, 1);
    if (o != 0) write_floats(rdram, o + so::payload, {50.0f, 50.0f, 0.0f});
}

// A vertex animation on a level object: (mode, id, x, y, z, angle, a, rate, b, c, six colour bytes).

// A particle template with the fields every particle made here shares.
void base_particle(uint8_t* rdram, vaddr t) {
    // Callers set only what differs from these defaults, and a field named by neither is 0.
    // Clearing here also keeps values from an earlier use of the same block out of the next
    // particle.
    clear(rdram, t, pt::size);
    for (const auto f : {pt::radius, pt::rebound, pt::width, pt::height}) store(rdram, t, f, 1.0f);
    write_floats(rdram, t + pt::scale, {1.0f, 1.0f, 1.0f});
    store(rdram, t, pt::life, int16_t{300});
    store(rdram, t, pt::alpha, uint8_t{255});
    store(rdram, t, pt::fade_start, int16_t{1});
    store(rdram, t, pt::fade_factor, int16_t{255});
}

// Coordinates are truncated toward zero, so -3.7 is looked up as -3. Set 0 is selected first
// because the lookup is not told which collision set to search.
uint32_t region_under(uint8_t* rdram, recomp_context* ctx, float x, float z) {
    fn::col_select_set(rdram, ctx, 0u);
    return U32(fn::coltree_find_region(rdram, ctx, word(trunc_w_s(x)), word(trunc_w_s(z))));
}

// The nine segments of level_setup_segments: start and end, each value a
// float of game data or one written into the routine.
struct Coord {
    vaddr at;
    float value;
};
constexpr Coord K(vaddr a) { return {a, 0.0f}; }
constexpr Coord V(float v) { return {0, v}; }
constexpr Coord same_y{1, 0.0f};
struct Segment {
    Coord start[3], end[3];
};
// Rows hold addresses rather than values, because game data can be read only at run time, through
// rdram.
constexpr Segment segments[] = {
    {{K(0x80096264), K(0x80096278), K(0x80096268)}, {K(0x8009627C), same_y, K(0x80096280)}},
    {{K(0x8009628C), K(0x80096288), K(0x80096290)}, {K(0x80096294), K(0x80096298), K(0x8009629C)}},
    {{K(0x800962A0), K(0x800962A4), K(0x800962A8)}, {K(0x800962AC), K(0x800962B0), K(0x800962B4)}},
    {{K(0x800962B8), K(0x800962BC), V(788.0f)}, {K(0x800962C0), K(0x800962C4), K(0x800962C8)}},
    {{K(0x800962CC), K(0x800962D0), K(0x800962D4)}, {K(0x800962D8), K(0x800962DC), K(0x800962E0)}},
    {{K(0x800962E4), K(0x800962EC), K(0x800962E8)}, {V(1400.0f), same_y, K(0x800962F0)}},
    {{K(0x800962F4), K(0x800962F8), V(668.0f)}, {K(0x800962FC), K(0x80096300), V(572.0f)}},
    {{K(0x80096304), K(0x80096308), V(572.0f)}, {V(872.0f), V(-1680.0f), K(0x8009630C)}},
    {{V(872.0f), V(-1680.0f), K(0x80096310)}, {V(772.0f), K(0x80096314), K(0x80096318)}},
};

float coord(uint8_t* rdram, const Coord& c, float start_y) {
    // The marker has to be tested first: being non-zero, it would otherwise be taken for an
    // address and read from.
    if (c.at == 1) return start_y;
    return c.at != 0 ? k(rdram, c.at) : c.value;
}

// Columns one to four become the payload halfwords of a delayed event, and the fifth becomes the
// byte after them. Values must fit a signed halfword.
constexpr int16_t level_points[17][5] = {
    {386, 571, -1576, 422, 0},    {-23, 797, -2235, -145, 0},   {113, 745, -2246, -190, 0},
    {388, 1124, -1741, 481, 0},   {388, 1124, -1560, 643, 0},   {388, 1124, -1104, 916, 0},
    {1464, 1095, -2654, -492, 1}, {1448, 1095, -2431, 502, 0},  {1409, 1116, -1993, -379, 0},
    {1403, 1120, -569, -404, 0},  {1540, 1371, -1265, -525, 0}, {892, 2181, -1759, 1736, 0},
    {763, 2181, -1225, 1654, 0},  {1209, 2181, -899, 1376, 0},  {1719, 2181, -781, -565, 0},
    {1162, 2181, -644, 1437, 0},  {1932, 2181, -1266, -623, 1},
};

constexpr int16_t column_points[5][5] = {
    {-1767, -1130, 1057, -1608, 1}, {-2673, 1819, 2091, -1538, 2}, {-2160, 878, 1249, -1538, 2},
    {-3029, 1009, 1625, -1538, 2},  {-3691, -611, -1063, -1607, 1},
};

// Goes through the game-call wrapper because timed_point_spawn takes its values from argument
// words, the fifth from word 4. The reference to an array of five makes the compiler reject a row
// of another length.
void timed_point(uint8_t* rdram, recomp_context* ctx, const int16_t (&p)[5]) {
    fn::timed_point_spawn(rdram, ctx, word(p[0]), word(p[1]), word(p[2]), word(p[3]), word(p[4]));
}

// Finds the extra bytes behind an effect's vertex copies. v is the size of the asset's vertex
// data, of which there are two copies per view: with v = 160 and a last view index of 1, the tail
// starts 640 bytes past vertex_copies. The result depends on the view count at this moment, so it
// fits only an effect made under the same count.
vaddr asset_tail(uint8_t* rdram, vaddr effect) {
    namespace ae = asset_effect;
    const vaddr asset = load(rdram, effect, ae::asset);
    const uint32_t v = read_u32(rdram, asset) - asset - ae::asset_vertices;
    const uint32_t views = U32(read_s32(rdram, particle_globals::last_view_index) + 1);
    return effect + ae::vertex_copies + 2 * v * views;
}

} // namespace

// Returns the object's address, or 0 when none was made, and callers must test it before touching
// the payload. The payload argument is the size in bytes; callers have to keep their writes within
// it.
vaddr spawn_handler(uint8_t* rdram, recomp_context* ctx, int32_t timer, int32_t expire, int32_t update, int32_t draw,
                    uint32_t flags, uint32_t kind, uint32_t payload, uint32_t tag, uint32_t group) {
    return U32(fn::spawn_simple_object(rdram, ctx, word(timer), word(expire), word(update), word(draw), flags, kind,
                                       payload, tag, group));
}

// Takes no draw argument, so flags directly follow update. Mind the shift when moving a call from
// one spawner to the other.
vaddr spawn_handler_nq(uint8_t* rdram, recomp_context* ctx, int32_t timer, int32_t expire, int32_t update, uint32_t flags,
                       uint32_t kind, uint32_t payload, uint32_t tag, uint32_t group) {
    return U32(fn::spawn_simple_object_nq(rdram, ctx, word(timer), word(expire), word(update), flags, kind, payload,
                                          tag, group));
}

// Adds the same scroll to both level lists. slot serves twice, as the index of the list and as an
// argument of the call. Steps are signed: s_step 0 with t_step -6 moves the texture along t only.
void setpiece_pair(uint8_t* rdram, recomp_context* ctx, uint32_t key, uint32_t mode, int32_t s_step, int32_t t_step) {
    for (uint32_t slot = 0; slot < 2; slot++) {
        fn::tex_scroll_add_level(rdram, ctx, ptr(read_u32(rdram, level_lists + 4 * slot)), key, mode, 0xFFFFFFFFu, 0u, slot,
                                 word(s_step), word(t_step));
    }
}

void delayed_event(uint8_t* rdram, recomp_context* ctx, uint8_t byte) {
    // The registers are copied before the random draw, which goes through the same ctx. Only the
    // low 16 bits survive, so coordinates must lie in -32768..32767.
    const int16_t v[4] = {static_cast<int16_t>(ctx->r4), static_cast<int16_t>(ctx->r5), static_cast<int16_t>(ctx->r6),
                          static_cast<int16_t>(ctx->r7)};
    // The mask gives 0..127, so the delay is 10..137.
    const int32_t timer = static_cast<int32_t>(fn::rand_u32(rdram, ctx) & 0x7F) + 10;
    const vaddr o = spawn_handler_nq(rdram, ctx, timer, 1, -1, 1, 0, 10, T, 0);
    if (o == 0) return;
    for (uint32_t i = 0; i < 4; i++) write_u16(rdram, o + so::payload + 2 * i, static_cast<uint16_t>(v[i]));
    // Offset 8 follows the four halfwords, inside the 10 payload bytes requested.
    write_u8(rdram, o + so::payload + 8, byte);
}

// Turns a box of six floats, two corners, into the description of a hanging rope. The kind byte is
// at 0, the corners are at 4..27 and the height is at 0x1C; what is not written stays 0 from the
// clear.
void column_from_box(uint8_t* rdram, recomp_context* ctx, uint8_t kind, vaddr box) {
    StackFrame frame(rdram, ctx, 40);
    const vaddr b = frame.at(0);
    clear(rdram, b, 36);
    write_u8(rdram, b, kind);
    for (uint32_t i = 0; i < 6; i++) write_f32(rdram, b + 4 + 4 * i, read_f32(rdram, box + 4 * i));
    // Floats 1 and 4 are the two y values. Taking the absolute difference makes the order of the
    // corners irrelevant: 120 and -80 give 200 either way.
    write_f32(rdram, b + 0x1C, std::fabs(read_f32(rdram, box + 4) - read_f32(rdram, box + 16)));
    fn::hanging_rope_create(rdram, ctx, ptr(b), 0u);
}

// Its one word is not read.
// contract: 1 word -> none
RECOMP_FUNC void ambient_sine_start(uint8_t* rdram, recomp_context* ctx) {
    float phase[3];
    for (uint32_t c = 0; c < 3; c++) {
        // Each channel has its own pair of factors, 8 bytes apart: channel 2 uses 0x80095BC8 and
        // 0x80095BCC. The random words are drawn before the spawn, so the sequence advances even
        // if no object is made.
        const float f = static_cast<float>(clock_random(rdram, ctx)) * k(rdram, 0x80095BB8 + 8 * c);
        phase[c] = 2.0f * f * k(rdram, 0x80095BBC + 8 * c);
    }
    const vaddr o = spawn_handler(rdram, ctx, 300, -1, 45, -1, 0, 0, 48, T, 1);
    if (o == 0) return;
    // Twelve floats match the 48 payload bytes requested: six constants, the three phases, then
    // three values from game data.
    write_floats(rdram, o + so::payload, {35.0f, 35.0f, 60.0f, 34.0f, 30.0f, 50.0f, phase[0], phase[1], phase[2],
                                          k(rdram, 0x80095BD0), k(rdram, 0x80095BD4), k(rdram, 0x80095BD8)});
}

// Word 4 is evaluated before delayed_event begins and is cut to a byte; the first four values stay
// in their registers for it to pick up.
RECOMP_FUNC void timed_point_spawn(uint8_t* rdram, recomp_context* ctx) {
    delayed_event(rdram, ctx, static_cast<uint8_t>(arg_word(rdram, ctx, 4)));
}

// Fixes the byte at 1, where timed_point_spawn takes it from the caller.
RECOMP_FUNC void delayed_event_spawn_b(uint8_t* rdram, recomp_context* ctx) { delayed_event(rdram, ctx, 1); }

// Does the same work as timed_point_spawn, but the game reaches it at another address, so it needs
// a routine and a table row of its own.
RECOMP_FUNC void delayed_event_spawn_with_byte(uint8_t* rdram, recomp_context* ctx) {
    delayed_event(rdram, ctx, static_cast<uint8_t>(arg_word(rdram, ctx, 4)));
}

RECOMP_FUNC void level_setup_points(uint8_t* rdram, recomp_context* ctx) {
    // Every row becomes a separate event with its own random delay, so the points do not come due
    // in table order.
    for (const auto& p : level_points) timed_point(rdram, ctx, p);
}

RECOMP_FUNC void level_setup_wave_rays(uint8_t* rdram, recomp_context* ctx) {
    vertex_anim(rdram, ctx, 1, 216, -3500, 0, 1211, 0.0f, 15000, 30.0f, 77, 15);
    fn::flash_points_init(rdram, ctx);
}

// The tag and group its caller hands it are not read: the object's are fixed.
// contract: 3 words -> none
RECOMP_FUNC void char_follow_object_69(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const vaddr o = spawn_handler(rdram, ctx, 300, -1, 69, -1, 0, 0, 8, T, 1);
    if (o != 0) follower_payload(rdram, o + so::payload, character);
}

RECOMP_FUNC void entity_follow_object_70(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    const vaddr o = spawn_handler(rdram, ctx, 300, -1, 70, -1, 0, 57, 12, T, 1);
    if (o == 0) return;
    write_u32(rdram, o + so::payload, entity);
    write_f32(rdram, o + so::payload + 4, 0.0f);
    // The byte is copied at spawn time, so a later change to the entity does not reach this
    // payload.
    write_u8(rdram, o + so::payload + 8, read_u8(rdram, entity + 0x14));
}

RECOMP_FUNC void flicker_list_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = heap::alloc(rdram, ctx, {flicker_entries * flicker_entry_size, heap::Owner::level});
    // Stored before it is filled, because ambient_level_set below is not handed the list and can
    // reach it only through this global.
    write_u32(rdram, flicker_list, list);
    // Tested, though the fatal policy never hands back 0: no list, no fills.
    if (list == 0) return;
    fn::bzero(rdram, ctx, into(list), S32(flicker_entries * flicker_entry_size));
    for (uint32_t i = 0; i < flicker_entries; i++) {
        const vaddr e = list + flicker_entry_size * i;
        // Entries come in groups of five: 0..4 get group 0, 5..9 get group 1.
        write_u8(rdram, e, static_cast<uint8_t>(i / 5));
        write_u8(rdram, e + 2, 0xFF);
        write_u16(rdram, e + 4, static_cast<uint16_t>(fn::rand_u32(rdram, ctx) % 5));
    }
    fn::ambient_level_set(rdram, ctx, 100u);
    // This has to be a second pass after ambient_level_set. The halfword at 8 was zeroed and is
    // not written by the loop above, so only that call can have given it another value; copying it
    // earlier would store 0.
    for (uint32_t i = 0; i < flicker_entries; i++) {
        const vaddr e = list + flicker_entry_size * i;
        write_u16(rdram, e + 6, read_u16(rdram, e + 8));
    }
}

RECOMP_FUNC void level_texcoord_anim_start(uint8_t* rdram, recomp_context* ctx) {
    fn::texture_wobble_setup(rdram, ctx, read_u32(rdram, 0x800917B8), 0u, 173u, 117u);
}

RECOMP_FUNC void level_setup_flicker(uint8_t* rdram, recomp_context* ctx) {
    setpiece_pair(rdram, ctx, read_u32(rdram, 0x800902DC), 1, 0, -4);
    fn::flicker_list_create(rdram, ctx);
    fn::level_texcoord_anim_start(rdram, ctx);
    // The payloads (one float 0.0, then two) are copied in from zeroed blocks.
    const StagedTail one(rdram, ctx, so::payload, 4);
    const vaddr a = spawn_handler_nq(rdram, ctx, 300, -1, 18, 0, 14, 4, T, 0);
    if (a != 0) one.copy_into(rdram, ctx, a);
    const StagedTail two(rdram, ctx, so::payload, 8);
    const vaddr b = spawn_handler(rdram, ctx, 300, -1, 23, -1, 0, 20, 8, T, 1);
    // The address is stored before the test, so the global holds 0 when the spawn fails and does
    // not keep an address from an earlier level.
    write_u32(rdram, flicker_object, b);
    if (b != 0) two.copy_into(rdram, ctx, b);
}

RECOMP_FUNC void level_setup_scroll_a(uint8_t* rdram, recomp_context* ctx) {
    // The two keys scroll the same way along t at different rates, -6 and -3, on both level lists.
    setpiece_pair(rdram, ctx, read_u32(rdram, 0x800902E8), 0, 0, -6);
    setpiece_pair(rdram, ctx, read_u32(rdram, 0x800902EC), 0, 0, -3);
    spawn_handler(rdram, ctx, 300, -1, 59, -1, 0, 0, 0, T, 1);
}

RECOMP_FUNC void level_setup_scroll_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list0 = read_u32(rdram, level_lists);
    // Only the first list is used here, so setpiece_pair does not fit. The last two arguments are
    // the s and t steps: the first key moves by 8 along t, the second by 8 along s.
    fn::tex_scroll_add_level(rdram, ctx, ptr(list0), read_u32(rdram, 0x80090318), 0u, 0xFFFFFFFFu, 0u, 0u, 0u, 8u);
    fn::tex_scroll_add_level(rdram, ctx, ptr(list0), read_u32(rdram, 0x8009031C), 0u, 0xFFFFFFFFu, 0u, 0u, 8u, 0u);
}

RECOMP_FUNC void level_setup_scroll_c(uint8_t* rdram, recomp_context* ctx) {
    setpiece_pair(rdram, ctx, read_u32(rdram, 0x800902E4), 0, 0, 4);
}

RECOMP_FUNC void decal_anim_at_point(uint8_t* rdram, recomp_context* ctx) {
    // The third float arrives in r6 as raw bits, following the MIPS convention once f12 and f14
    // are taken. All three are read before the random call, which may overwrite the registers.
    const float x = ctx->f12.fl, y = ctx->f14.fl, z = bits_float(ctx->r6);
    const int32_t r = S32(fn::util_random(rdram, ctx));
    StackFrame frame(rdram, ctx, decal::template_size);
    const vaddr t = frame.at(0);
    clear(rdram, t, decal::template_size);
    // The decal fields are described by their offsets in a finished decal. Subtracting template_at
    // turns them into offsets in the template, which is what gets written here.
    const auto field = [](auto f) { return f.offset - decal::template_at; };
    write_u32(rdram, t + field(decal::flags), 0x00020014);
    write_u16(rdram, t + field(decal::life), 1);
    write_u8(rdram, t + field(decal::sprite), 56);
    // The remainder keeps the draw's sign: 0x3001..0x4FFF.
    write_u32(rdram, t + field(decal::frame_speed), word(0x4000 + r % 4096));
    write_u8(rdram, t + field(decal::alpha_level), 255);
    write_u8(rdram, t + field(decal::grey_level), 255);
    write_u8(rdram, t + field(decal::colour_alpha), 255);
    write_u32(rdram, t + field(decal::render_word), 0x00030001);
    // Position and size are separate arguments, not template fields. The result of the create call
    // goes back in r2 for level_setup_segments to store.
    ctx->r2 = reg_of(fn::decal_create_flat(rdram, ctx, ptr(t), nullptr, 0u, 0u, x, y, z, 110.0f, 110.0f, 0u, 0u, 0u, T, 0u));
}

RECOMP_FUNC void level_setup_segments(uint8_t* rdram, recomp_context* ctx) {
    fn::delayed_event_spawn_b(rdram, ctx, 5650u, word(-1363), word(-732), word(-1695));
    fn::delayed_event_spawn_b(rdram, ctx, 5683u, word(-1363), word(-962), word(-1695));
    const float y = k(rdram, 0x80096250);
    // Pairs of the address of x and a literal z; the four decals share one y.
    const std::pair<vaddr, float> decals[] = {{0x80096254, 0.0f}, {0x80096258, -78.0f}, {0x8009625C, -664.0f}, {0x80096260, -740.0f}};
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr d = U32(fn::decal_anim_at_point(rdram, ctx, k(rdram, decals[i].first), y, decals[i].second));
        write_u32(rdram, decal_words + 4 * i, d);
    }
    StackFrame frame(rdram, ctx, 80);
    const vaddr b = frame.at(0);
    // One description block serves all the segments. What is set before the loop is common to
    // them; the halfword at 0 and the six floats at 0x08 are left for the loop to write.
    clear(rdram, b, 80);
    write_u16(rdram, b + 2, 18);
    write_u16(rdram, b + 4, static_cast<uint16_t>(-21));
    write_u16(rdram, b + 6, 15);
    write_floats(rdram, b + 0x20, {7.0f, 10.0f, 0.0f, k(rdram, 0x8009626C), 2.0f, 6.0f});
    write_u16(rdram, b + 0x38, 155);
    write_u16(rdram, b + 0x3A, 100);
    write_floats(rdram, b + 0x3C, {k(rdram, 0x80096270), k(rdram, 0x80096274)});
    write_u16(rdram, b + 0x44, 41);
    write_u16(rdram, b + 0x46, 41);
    write_u32(rdram, b + 0x48, 3);
    write_u32(rdram, b + 0x4C, 2);
    for (const Segment& s : segments) {
        float p[3], q[3];
        for (uint32_t i = 0; i < 3; i++) p[i] = coord(rdram, s.start[i], 0.0f);
        // The start has to be resolved before the end, because a same_y end takes its height from
        // p[1].
        for (uint32_t i = 0; i < 3; i++) q[i] = coord(rdram, s.end[i], p[1]);
        const float dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
        // With dx as the first argument, the angle is 0 for a segment that runs along positive z
        // and grows towards positive x.
        const float angle = fn::atan2f_positive(rdram, ctx, dx, dz);
        // Truncated first, then reduced by 64. A negative result is stored in two's complement: 10
        // becomes -54, written as 0xFFCA.
        write_u16(rdram, b, static_cast<uint16_t>(trunc_w_s(angle * k(rdram, 0x80096284)) - 64));
        // The end is stored as a difference from the start, not as a point. These floats replace
        // those of the segment before, so the create call has to come inside the loop.
        write_floats(rdram, b + 0x08, {p[0], p[1], p[2], dx, dy, dz});
        fn::room_region_object_create(rdram, ctx, ptr(b), 1u);
    }
}

RECOMP_FUNC void level_setup_columns(uint8_t* rdram, recomp_context* ctx) {
    // Boxes lie 24 bytes apart in order of kind: kind 5 is at 0x80096320 + 4 * 24 = 0x80096380.
    // Kind 4 is not made, so the list cannot become a plain count.
    const std::pair<uint8_t, vaddr> columns[] = {{1, 0x80096320}, {2, 0x80096338}, {3, 0x80096350}, {5, 0x80096380}};
    for (const auto& [kind, box] : columns) column_from_box(rdram, ctx, kind, box);
    for (const auto& p : column_points) fn::delayed_event_spawn_with_byte(rdram, ctx, word(p[0]), word(p[1]), word(p[2]),
                                                                word(p[3]), word(p[4]));
    const vaddr bytes[] = {0x800DCD20, 0x800DCD21, 0x800DCD22, 0x800DCD28, 0x800DCD29, 0x800DCD2A, 0x800DCD3C, 0x800DCD3D};
    // Eight bytes that are not all adjacent are gathered into consecutive floats, unscaled: 200
    // becomes 200.0.
    for (uint32_t i = 0; i < 8; i++) write_f32(rdram, env_floats + 4 * i, static_cast<float>(read_u8(rdram, bytes[i])));
}

RECOMP_FUNC void level_setup_vertex_anims(uint8_t* rdram, recomp_context* ctx) {
    vertex_anim(rdram, ctx, 0, 255, -3477, -963, 684, 0.0f, 15000, 15.0f, -106, 30);
    vertex_anim(rdram, ctx, 4, 254, 2404, -992, 779, 0.0f, 2000, 15.0f, -106, 30);
}

RECOMP_FUNC void level_setup_lit_particles(uint8_t* rdram, recomp_context* ctx) {
    fn::handler_object_53(rdram, ctx);
    constexpr uint32_t payload_bytes = 24, tail_bytes = 44;
    StackFrame frame(rdram, ctx, pt::size + 4 + asset_effect::template_size + 4 + 12 + tail_bytes);
    // The frame holds, in order, the particle template, the asset template, a position of three
    // words and the tail, with 4 spare bytes after each template. The size passed to StackFrame
    // must be the sum of these parts.
    const vaddr t = frame.at(0), asset_t = frame.at(pt::size + 4), position = frame.at(pt::size + 8 + asset_effect::template_size);
    // The effect's tail; the particle's payload is its first six floats.
    const vaddr tail = position + 12;
    for (uint32_t i = 0; i < 6; i++) {
        const vaddr point = 0x80096450 + 12 * i;
        const float px = read_f32(rdram, point), py = read_f32(rdram, point + 4), pz = read_f32(rdram, point + 8);
        // Rebuilt for every point, so no field is carried over from the previous particle.
        base_particle(rdram, t);
        write_floats(rdram, t + pt::position, {px, py, pz});
        store(rdram, t, pt::flags, 0x0D00u);
        store(rdram, t, pt::sprite, uint16_t{86});
        store(rdram, t, pt::motion, uint8_t{16});
        store(rdram, t, pt::matrix, uint8_t{2});
        store(rdram, t, pt::light_mode, uint8_t{2});
        store(rdram, t, pt::view_owner, region_under(rdram, ctx, px, pz));
        float u[6];
        // The draws are made in a loop to fix their order; inside one larger expression C++ would
        // leave it open. Each draw is a value of 0..65535 times a scale from game data.
        for (float& v : u) v = static_cast<float>(clock_random(rdram, ctx)) * k(rdram, 0x800964B0);
        const float a = 2.0f * u[0] * k(rdram, 0x800964AC), b = 2.0f * u[1] * k(rdram, 0x800964AC);
        const float c = u[2] * k(rdram, 0x800964A8) + 2.0f, d = u[3] * k(rdram, 0x800964A8) + 2.0f;
        const float e = u[4] * k(rdram, 0x800964A4) + k(rdram, 0x800964A0), f = u[5] * k(rdram, 0x800964A4) + k(rdram, 0x800964A0);
        // The order stored is a, b, e, f, c, d, not the order of drawing. The particle receives
        // the first six floats, 24 bytes, and the effect all eleven, 44 bytes, so both share the
        // same random values.
        write_floats(rdram, tail, {a, b, e, f, c, d, px, py, pz, 0.0f, 0.0f});
        const vaddr particle = U32(fn::particle_spawn_simple(rdram, ctx, ptr(t), 3u, 255u, payload_bytes, T, 1u));
        if (particle != 0) fn::memcpy(rdram, ctx, into(particle + particle::payload), ptr(tail), payload_bytes);
        // One byte per point, directly after the six points of 12 bytes: 0x80096450 + 72 =
        // 0x80096498. Where it is 0, the point gets a particle but no effect and no light.
        if (read_u8(rdram, 0x80096498 + i) == 0) continue;
        // Needed on every pass, since the light set-up at the end of the loop writes other values
        // into the first six bytes of this block.
        clear(rdram, asset_t, asset_effect::template_size);
        write_u8(rdram, asset_t + 1, 3);
        write_u8(rdram, asset_t + 2, 6);
        write_u16(rdram, asset_t + 4, 300);
        write_u32(rdram, asset_t + asset_effect::path_first.offset - asset_effect::body, 9);
        write_u32(rdram, asset_t + asset_effect::path_second.offset - asset_effect::body, 431);
        const vaddr effect = U32(fn::asset_effect_create(rdram, ctx, ptr(asset_t), 0u, tail_bytes, T, 1u));
        // The tail can be located only now, because its offset depends on the asset the new effect
        // points to.
        if (effect != 0) fn::memcpy(rdram, ctx, into(asset_tail(rdram, effect)), ptr(tail), tail_bytes);
        // The controller holds the particle, also when none was made.
        write_u8(rdram, asset_t, 2);
        write_u8(rdram, asset_t + 1, 22);
        write_u16(rdram, asset_t + 2, 300);
        write_u16(rdram, asset_t + 4, 0);
        write_u32(rdram, position, word(trunc_w_s(px)));
        write_u32(rdram, position + 4, word(trunc_w_s(py)));
        write_u32(rdram, position + 8, word(trunc_w_s(pz)));
        const vaddr controller = U32(fn::light_at_position(rdram, ctx, ptr(asset_t), ptr(position), 12u, 255u, 255u, 255u, 255u,
                                                           0u, 4u, 255u, 1u));
        if (controller != 0) write_u32(rdram, controller + 0x18, particle);
    }
}

RECOMP_FUNC void char_follow_object_85(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    // Here the caller's tag and group do reach the spawn, unlike in char_follow_object_69. They
    // are read before the staging block is set up through ctx.
    const uint32_t tag = U32(ctx->r5), group = U32(ctx->r6);
    // Staged in a zeroed block: follower_payload writes only five of the eight bytes, and the
    // other three reach the object as 0.
    const StagedTail payload(rdram, ctx, so::payload, 8);
    follower_payload(rdram, payload.block(), character);
    const vaddr o = spawn_handler(rdram, ctx, 300, -1, 85, -1, 0, 66, 8, tag, group);
    if (o != 0) payload.copy_into(rdram, ctx, o);
}

RECOMP_FUNC void char_trail_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    // Room 24 gets no trail; the test comes before any stack space is taken.
    if (read_u32(rdram, room_start_data::current_room) == 24) return;
    StackFrame frame(rdram, ctx, 16);
    const vaddr b = frame.at(0);
    clear(rdram, b, 12);
    write_u32(rdram, b, character);
    write_u8(rdram, b + 4, read_u8(rdram, character + 0x3B));
    write_u16(rdram, b + 6, 300);
    write_u8(rdram, b + 0x0A, 2);
    fn::char_drip_emitter_create(rdram, ctx, ptr(b), 0u, T, 1u);
}

// Handler objects 71 and 72 do not read their one word.
// contract: 1 word -> none
RECOMP_FUNC void handler_object_71(uint8_t* rdram, recomp_context* ctx) { fifty_fifty(rdram, ctx, 71); }

// contract: 1 word -> none
RECOMP_FUNC void handler_object_72(uint8_t* rdram, recomp_context* ctx) { fifty_fifty(rdram, ctx, 72); }

// Makes a particle that carries its controller's address as its 4-byte payload. The region comes
// from a fixed point in game data, not from the controller.
RECOMP_FUNC void controller_glow_particle_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    StackFrame frame(rdram, ctx, pt::size + 4);
    const vaddr t = frame.at(0);
    base_particle(rdram, t);
    store(rdram, t, pt::flags, 0x000C0500u);
    store(rdram, t, pt::sprite, uint16_t{33});
    store(rdram, t, pt::extra, uint8_t{6});
    store(rdram, t, pt::matrix, uint8_t{3});
    store(rdram, t, pt::view_owner, region_under(rdram, ctx, k(rdram, 0x80096550), k(rdram, 0x80096558)));
    const vaddr particle = U32(fn::particle_spawn_simple(rdram, ctx, ptr(t), 0u, 0u, 4u, T, 1u));
    if (particle == 0) return;
    write_u32(rdram, particle + particle::payload, controller);
    // Both 64-byte matrix slots get the same starting matrix, so neither holds leftover data
    // whichever is used first.
    for (uint32_t p = 0; p < 2; p++) fn::memcpy(rdram, ctx, into(particle + particle::matrices + 64 * p), ptr(0x80089470), 64u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(ambient_sine_start, 0x1500A990, 0),
    GAME_FUNC(timed_point_spawn, 0x1500EB30, 0),
    GAME_FUNC(level_setup_points, 0x1500EBC4, 0),
    GAME_FUNC(level_setup_wave_rays, 0x1500ED80, 0),
    GAME_FUNC(char_follow_object_69, 0x1500EE18, 0),
    GAME_FUNC(entity_follow_object_70, 0x1500EE94, 0),
    GAME_FUNC(decal_anim_at_point, 0x1500F290, 0),
    GAME_FUNC(delayed_event_spawn_b, 0x1500F378, 148),
    GAME_FUNC(level_setup_segments, 0x1500F40C, 0),
    GAME_FUNC(delayed_event_spawn_with_byte, 0x1500F9D0, 148),
    GAME_FUNC(level_setup_columns, 0x1500FA64, 0),
    GAME_FUNC(flicker_list_create, 0x1500FE30, 0),
    GAME_FUNC(level_texcoord_anim_start, 0x1500FF9C, 0),
    GAME_FUNC(level_setup_flicker, 0x1500FFCC, 0),
    GAME_FUNC(level_setup_scroll_a, 0x150102D0, 0),
    GAME_FUNC(level_setup_vertex_anims, 0x150103E0, 0),
    GAME_FUNC(level_setup_lit_particles, 0x15010A60, 0),
    GAME_FUNC(level_setup_scroll_b, 0x150110F0, 0),
    GAME_FUNC(char_follow_object_85, 0x15011A78, 0),
    GAME_FUNC(level_setup_scroll_c, 0x15011CC0, 0),
    GAME_FUNC(handler_object_71, 0x15011F20, 0),
    GAME_FUNC(handler_object_72, 0x15011FA0, 0),
    GAME_FUNC(char_trail_start, 0x1501214C, 0),
    GAME_FUNC(controller_glow_particle_spawn, 0x150121C0, 0),
};
} // namespace

// A const object at namespace scope has internal linkage by default; extern makes this table
// visible to the code that registers it.
extern const FunctionTable room_setup_functions = functions;

} // namespace game
