/*
 * Throws debris where an impact meets a surface: a table row picks a ring of lit chunks, a ring of
 * drops and one tinted sprite, and an entry of -1 leaves that part out. ring_spawn_pair_variant
 * starts both rings and passes each a small context in guest memory, which ring_chunk_spawn and
 * ring_spray_spawn unpack for a single ring point before rolling random values from their own
 * table records. A chunk's later life runs through the fade hooks, which cap its alpha by its tick
 * count, and the landing hooks, which replace it with splats or bursts and set its tail state to
 * 4.
 */
#include "game/spray_effects/impact_rings.h"

#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/debris_effects/drops.h"
#include "game/debris_effects/image_passes.h"
#include "game/debris_effects/landing.h"
#include "game/debris_effects/random_effects.h"
#include "game/attach_effects/spawn_patterns.h"
#include "game/debris_effects/puff_bursts.h"

namespace game {

namespace {
namespace rd = impact_ring_data;
namespace lo = lit_object;
namespace lod = lit_object_desc;

constexpr uint32_t contact_flags = 0x1C, contact_triangle = 0x04;

// The 12-byte context each ring hands its spawns.
constexpr RecordField<uint32_t> ring_contact{0x00}, ring_group{0x04};
// The look is chosen once per impact and carried here, so the chunks and drops of one impact share
// it.
constexpr RecordField<uint8_t> ring_look{0x08};

// Chunk fields the hooks read.
constexpr RecordField<int16_t> chunk_ticks{0x1C};
// These offsets count from the record that the chunk's tail pointer names, not from the chunk.
// Size at 0x00 and alpha at 0x1B are also where ring_chunk_spawn writes them in its motion record,
// so keep the two in step.
constexpr RecordField<uint8_t> tail_alpha{0x1B}, tail_state{0x20};
constexpr RecordField<float> tail_size{0x00};
constexpr uint32_t piece_size = 20;

// A row is five signed bytes: chunk ring, chunk record, drop ring, drop record, sprite. Entry 2 of
// pair 3 is therefore byte 5 * 3 + 2 = 17. The read has to be signed so that 0xFF compares equal
// to -1.
int8_t row_entry(uint8_t* rdram, uint32_t pair, uint32_t i) { return read_s8(rdram, rd::pairs + 5 * pair + i); }

// Angles here run 256 to the turn, and the mask lets callers pass negative or oversized values.
// Passing a - 64, a quarter turn back, gives the sine of a.
float cos_byte(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    fn::cos_byte_angle(rdram, ctx, a & 0xFF);
    return ctx->f0.fl;
}

// Reads two adjoining floats, a minimum and a spread: 2.0 and 3.0 with a draw of 0.5 give 3.5. It
// uses up exactly one draw.
float unit_range(uint8_t* rdram, recomp_context* ctx, vaddr least) {
    return read_f32(rdram, least) + draw_unit(rdram, ctx) * read_f32(rdram, least + 4);
}

// Builds the context in its own guest stack frame, so the address is good only until this function
// returns; a spawn must copy out what it wants to keep. The point count is rolled here, before the
// ring is laid out.
void throw_ring(uint8_t* rdram, recomp_context* ctx, const Vec3& c, vaddr contact, uint32_t group, uint8_t look,
                vaddr ring, uint32_t kind, uint32_t pair, uint32_t tag) {
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr context = frame.at(0x14);
    store(rdram, context, ring_contact, contact);
    store(rdram, context, ring_group, group);
    store(rdram, context, ring_look, look);
    const int32_t count = draw_range(rdram, ctx, read_s16(rdram, ring + 4), read_u16(rdram, ring + 6));
    fn::ring_spawn_callback(rdram, ctx, c.x, c.y, c.z, read_f32(rdram, ring), 0u, 255u, U32(count), kind, pair, 0.0f,
                            context, tag);
}

// The ring point's arguments: (pattern, index, x, y, z, centre x, y, z,
// angle, first angle, radius, pair, 0.0, context, tag).
struct RingPoint {
    Vec3 p, centre;
    uint32_t angle, pair;
    vaddr context;
    uint32_t tag;
};
// Reads stack arguments relative to the current stack pointer, so call it before opening a
// StackFrame. Angle, pair and tag are cut to a byte because a register or stack word may carry
// more than the byte that counts.
RingPoint ring_point(uint8_t* rdram, const recomp_context* ctx) {
    return {{arg_float(rdram, ctx, 2), arg_float(rdram, ctx, 3), arg_float(rdram, ctx, 4)},
            {arg_float(rdram, ctx, 5), arg_float(rdram, ctx, 6), arg_float(rdram, ctx, 7)},
            arg_word(rdram, ctx, 8) & 0xFF, arg_word(rdram, ctx, 11) & 0xFF,
            arg_word(rdram, ctx, 13), arg_word(rdram, ctx, 14) & 0xFF};
}

struct Landing {
    vaddr chunk, tail;
    Vec3 p;
    vaddr triangle;
    uint8_t look;
};
// Collects what both landing hooks need. The x and z come from the chunk's first live piece, but
// the height comes from the caller's argument, so the effect sits at the landing height and not at
// the piece's own y. The arguments are taken before the room_effect_variant call, which is free to
// overwrite the argument registers.
Landing landing(uint8_t* rdram, recomp_context* ctx) {
    const vaddr chunk = U32(ctx->r4);
    const float h = arg_float(rdram, ctx, 4);
    const vaddr triangle = arg_word(rdram, ctx, 5);
    // Pieces are 20 bytes apart, so a first_part of 2 gives the piece 40 bytes into the array.
    const vaddr piece = load(rdram, chunk, lo::parts) + piece_size * U32(int32_t{load(rdram, chunk, lo::first_part)});
    const uint8_t look = static_cast<uint8_t>(fn::room_effect_variant(rdram, ctx));
    return {chunk, load(rdram, chunk, lo::tail), {read_f32(rdram, piece), h, read_f32(rdram, piece + 8)}, triangle, look};
}

// Turns the tick count into an alpha ceiling. With per_tick 16, 10 ticks give 160: an alpha of 200
// drops to 160, while an alpha of 100 stays. The clamp to 0..255 comes before the cast, as 256
// would otherwise wrap to 0 and blank a chunk that has plenty of ticks left.
void fade(uint8_t* rdram, vaddr chunk, int32_t per_tick) {
    int32_t v = int32_t{load(rdram, chunk, chunk_ticks)} * per_tick;
    if (v >= 256) v = 255;
    if (v < 0) v = 0;
    const vaddr tail = load(rdram, chunk, lo::tail);
    // Alpha is only ever lowered, so a chunk created faint does not brighten when its fade starts.
    if (v < load(rdram, tail, tail_alpha)) store(rdram, tail, tail_alpha, static_cast<uint8_t>(v));
}

} // namespace

// Runs the three parts of a row independently, so a row may have any mix of them. The look is
// fetched before the checks, so that call happens even when a null contact or a centre outside RAM
// makes the function return with nothing spawned.
RECOMP_FUNC void ring_spawn_pair_variant(uint8_t* rdram, recomp_context* ctx) {
    const vaddr centre = U32(ctx->r4), contact = U32(ctx->r5);
    const uint32_t pair = U32(ctx->r6) & 0xFF, tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 24);
    const uint8_t look = static_cast<uint8_t>(fn::room_effect_variant(rdram, ctx));
    if (contact == 0 || !in_ram(centre, 12)) return;
    const Vec3 c = read_vec3(rdram, centre);
    if (const int8_t r = row_entry(rdram, pair, 0); r != -1) {
        throw_ring(rdram, ctx, c, contact, group, look, rd::rings_a + rd::ring_size * U32(int32_t{r}), rd::chunk_kind, pair, tag);
    }
    if (const int8_t r = row_entry(rdram, pair, 2); r != -1) {
        throw_ring(rdram, ctx, c, contact, group, look, rd::rings_b + rd::ring_size * U32(int32_t{r}), rd::spray_kind, pair, tag);
    }
    const int8_t s = row_entry(rdram, pair, 4);
    // The sprite is the one part that also depends on the contact: bit 0 of its flag byte must be
    // set. The rings above are thrown whatever that bit says.
    if (s == -1 || !(read_u8(rdram, contact + contact_flags) & 1)) return;
    const vaddr d = rd::sprites + rd::sprite_size * U32(int32_t{s});
    fn::tinted_sprite_spawn(rdram, ctx, uint32_t{look}, read_f32(rdram, d), read_f32(rdram, d + 8),
                            U32(int32_t{read_s16(rdram, d + 4)}), ptr(centre), ptr(contact + contact_triangle), 150u, 0u, tag,
                            group);
}

// Spawns the chunk for one ring point. It returns 1 even when the row has no chunk record, so an
// absent record is not reported as a failure.
RECOMP_FUNC void ring_chunk_spawn(uint8_t* rdram, recomp_context* ctx) {
    const RingPoint r = ring_point(rdram, ctx);
    ctx->r2 = 1;
    const int8_t index = row_entry(rdram, r.pair, 1);
    if (index == -1) return;
    const vaddr d = rd::chunks + rd::chunk_size * U32(int32_t{index});
    // Rolls are made one per statement in a fixed order, and this first one is not used until
    // second_form is worked out. Moving a roll changes which random number each later value
    // receives.
    const float p = draw_unit(rdram, ctx);
    const int32_t alpha = draw_range(rdram, ctx, read_u8(rdram, d), read_u8(rdram, d + 1));
    const int32_t pitch = draw_range(rdram, ctx, read_s16(rdram, d + 2), read_u16(rdram, d + 4));
    const float speed = unit_range(rdram, ctx, d + 8);
    const int32_t pieces = draw_range(rdram, ctx, read_s32(rdram, d + 0x10), read_s32(rdram, d + 0x14));
    const int32_t life = draw_range(rdram, ctx, read_s16(rdram, d + 0x18), read_u16(rdram, d + 0x1A));
    const float size = unit_range(rdram, ctx, d + 0x1C);
    const float second = unit_range(rdram, ctx, d + 0x24);
    const bool second_form = p < read_f32(rdram, d + 0x2C);
    const uint8_t look = load(rdram, r.context, ring_look);

    StackFrame frame(rdram, ctx, 0x60 + lod::size + 32 + 32);
    const vaddr desc = frame.at(0x60), motion = desc + lod::size, render = motion + 32;
    // Descriptor, motion and render records lie back to back, hence lod::size + 64 bytes. Stack
    // memory holds leftovers, and only some of the fields are written below, so the rest depend on
    // this clear.
    for (uint32_t i = 0; i < lod::size + 64; i += 4) write_u32(rdram, desc + i, 0);
    // The chunk starts under its ring point in x and z but at the height of the centre, which is
    // stored again at motion + 0x14.
    write_vec3(rdram, desc + lod::position, {r.p.x, r.centre.y, r.p.z});
    store(rdram, desc, lod::timer, static_cast<int16_t>(life));
    store(rdram, desc, lod::flags, 1);
    store(rdram, desc, lod::kind, 1);
    store(rdram, desc, lod::part_count, static_cast<uint8_t>(pieces));
    // sp and up are the cosine and sine of the pitch; across and along are the sine and cosine of
    // the ring angle. At pitch 0 and angle 0 the chunk leaves along +z at full speed. At pitch 64
    // the level part vanishes and y becomes -speed.
    const float sp = cos_byte(rdram, ctx, U32(pitch)), up = cos_byte(rdram, ctx, U32(pitch) - 64);
    const float across = cos_byte(rdram, ctx, r.angle - 64), along = cos_byte(rdram, ctx, r.angle);
    write_f32(rdram, motion, size);
    // s times the direction: each sine product first, then the speed.
    write_vec3(rdram, motion + 4, {speed * (sp * across), -speed * up, speed * (sp * along)});
    write_f32(rdram, motion + 0x10, second);
    write_f32(rdram, motion + 0x14, r.centre.y);
    // Bit 3 is set for every chunk. A look with a nonzero look_fades entry adds 0x20 and the
    // second form adds 3, so a chunk with both has 0x2B.
    uint8_t flags = 8;
    if (read_u8(rdram, rd::look_fades + look) != 0) flags |= 0x20;
    if (second_form) flags |= 3;
    write_u8(rdram, motion + 0x18, flags);
    write_u8(rdram, motion + 0x19, read_u8(rdram, rd::look_models + look));
    write_u8(rdram, motion + 0x1A, 255);
    write_u8(rdram, motion + 0x1B, static_cast<uint8_t>(alpha));
    const uint32_t words[7] = {0, 1, 0x00160600, 1, 16, 128, 32};
    for (uint32_t i = 0; i < 7; i++) write_u32(rdram, render + 4 * i, words[i]);
    write_u8(rdram, render + 29, 9);
    fn::lit_model_chunk_create(rdram, ctx, into(desc), ptr(motion), 0u, 1u, 8u, 0u, second_form ? 6u : 0u,
                               second_form ? 2u : 0u, 0u, 0u, 0u, ptr(render),
                               ptr(load(rdram, r.context, ring_contact)), r.tag, load(rdram, r.context, ring_group));
    // Set again because the calls above can leave their own result in r2.
    ctx->r2 = 1;
}

// Spawns one drop at the ring point itself, height included, unlike the chunks. Its direction
// takes the ring angle and a rolled pitch, scaled by a rolled length.
RECOMP_FUNC void ring_spray_spawn(uint8_t* rdram, recomp_context* ctx) {
    const RingPoint r = ring_point(rdram, ctx);
    ctx->r2 = 1;
    const int8_t index = row_entry(rdram, r.pair, 3);
    if (index == -1) return;
    const vaddr s = rd::sprays + rd::spray_size * U32(int32_t{index});
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr point = frame.at(0x48), dir = frame.at(0x54);
    write_vec3(rdram, point, r.p);
    const int32_t pitch = draw_range(rdram, ctx, read_s16(rdram, s + 4), read_u16(rdram, s + 6));
    const float length = draw_unit(rdram, ctx) * read_f32(rdram, s + 0x0C) + read_f32(rdram, s + 8);
    fn::dir_from_angles(rdram, ctx, r.angle, U32(pitch), length, into(dir));
    // All rolls go into locals first, because C++ does not fix the order in which call arguments
    // are evaluated. Drawing inside the call below could hand the random numbers to different
    // parameters.
    const float r1 = draw_unit(rdram, ctx);
    const uint32_t r2 = draw_u32(rdram, ctx), r3 = draw_u32(rdram, ctx);
    const float r4 = draw_unit(rdram, ctx), r5 = draw_unit(rdram, ctx);
    const uint8_t look = load(rdram, r.context, ring_look);
    fn::drop_effect_create(rdram, ctx, ptr(point), ptr(dir), uint32_t{look},
                           r1 * read_f32(rdram, s + 0x24) + read_f32(rdram, s + 0x20),
                           U32(value_in_range(r2, read_s16(rdram, s + 0x10), read_u16(rdram, s + 0x12))),
                           U32(value_in_range(r3, read_u8(rdram, s + 0x14), read_u8(rdram, s + 0x15))),
                           r4 * read_f32(rdram, s + 0x1C) + read_f32(rdram, s + 0x18),
                           r5 < read_f32(rdram, s + 0x28) ? 1u : 0u, 1.0f, 1.0f, 1u,
                           ptr(load(rdram, r.context, ring_contact)), 1u, 0u, r.tag, load(rdram, r.context, ring_group));
    ctx->r2 = 1;
}

// Swaps a landed chunk for one of two marks, scaled from the size and alpha in its tail.
RECOMP_FUNC void chunk_land_splat(uint8_t* rdram, recomp_context* ctx) {
    const Landing l = landing(rdram, ctx);
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr point = frame.at(0x34);
    write_vec3(rdram, point, l.p);
    const float size = load(rdram, l.tail, tail_size);
    const uint32_t alpha = load(rdram, l.tail, tail_alpha);
    const uint32_t tag = read_u8(rdram, l.chunk + listed_object::tag), group = read_u8(rdram, l.chunk + listed_object::group);
    // The low bit of one draw decides. A chunk of size 2.0 becomes a splat of size 12.0 on the
    // triangle with a rolled life, or a burst of size 3.0 that takes no triangle.
    if (draw_u32(rdram, ctx) & 1) {
        const int32_t life = draw_range(rdram, ctx, 80, 40);
        fn::splat_on_surface(rdram, ctx, uint32_t{l.look}, size * 6.0f, alpha, ptr(l.triangle), ptr(point), U32(life), 1u, 1u, 0u,
                             tag, group);
    } else {
        fn::sprite_burst_random(rdram, ctx, uint32_t{l.look}, size * 1.5f, alpha, ptr(point), 1u, tag, group);
    }
    store(rdram, l.tail, tail_state, 4);
    ctx->r2 = 1;
}

// Has no coin toss: each landing scatters splats at 7 times the chunk's size. As in
// chunk_land_splat, tag and group pass from the chunk to what replaces it.
RECOMP_FUNC void chunk_land_scatter(uint8_t* rdram, recomp_context* ctx) {
    const Landing l = landing(rdram, ctx);
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr point = frame.at(0x34);
    write_vec3(rdram, point, l.p);
    fn::splat_scatter(rdram, ctx, uint32_t{l.look}, load(rdram, l.tail, tail_size) * 7.0f,
                      uint32_t{load(rdram, l.tail, tail_alpha)}, ptr(l.triangle), ptr(point),
                      uint32_t{read_u8(rdram, l.chunk + listed_object::tag)},
                      uint32_t{read_u8(rdram, l.chunk + listed_object::group)});
    store(rdram, l.tail, tail_state, 4);
    ctx->r2 = 1;
}

// At 16 alpha per tick the ceiling bites only below 16 ticks.
RECOMP_FUNC void chunk_fade_fast(uint8_t* rdram, recomp_context* ctx) {
    fade(rdram, U32(ctx->r4), 16);
    ctx->r2 = 1;
}

// Half the rate of chunk_fade_fast, so the fade begins below 32 ticks.
RECOMP_FUNC void chunk_fade_slow(uint8_t* rdram, recomp_context* ctx) {
    fade(rdram, U32(ctx->r4), 8);
    ctx->r2 = 1;
}

namespace {
// Each entry pairs a function with its start and its length in bytes. The 568 bytes of
// ring_spawn_pair_variant end exactly where ring_chunk_spawn starts.
const GameFunction functions[] = {
    GAME_FUNC(chunk_fade_fast, 0x151AADBC, 60),        GAME_FUNC(ring_spawn_pair_variant, 0x151ABE40, 568),
    GAME_FUNC(ring_chunk_spawn, 0x151AC078, 852),      GAME_FUNC(chunk_fade_slow, 0x151AC3CC, 60),
    GAME_FUNC(chunk_land_splat, 0x151AC408, 328),      GAME_FUNC(chunk_land_scatter, 0x151AC550, 204),
    GAME_FUNC(ring_spray_spawn, 0x151AC61C, 500),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern makes this table visible to
// other translation units.
extern const FunctionTable impact_ring_functions = functions;

} // namespace game
