/*
 * Turns deaths, impacts and explosions into bursts, flying pieces, splats, lights, sounds, rumble
 * and view shake. The routines in the function table take their arguments from the emulated
 * registers, check the addresses they will read, build descriptors in a temporary stack frame and
 * hand these to the shared spawners. Descriptors are cleared before they are filled, so a field
 * that is not named counts as 0. Where a floor or surface is involved, its triangle is found first
 * and then shared by the splat and the overhang test. Random numbers come from one generator, so
 * the order of the draws is part of the behaviour.
 */
#include "game/fire_effects/death_impact_effects.h"

#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/break_pieces.h"
#include "game/effects/particles.h"
#include "game/fire_effects/impact_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/floor_contact.h"
#include "game/hud/refusal_log.h"
#include "game/kit.h"
#include "game/lights/timed_flash.h"
#include "game/attach_effects/bursts.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/joints.h"
#include "game/chardraw/decompose.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/effects/debris_class.h"
#include "game/player/frame_pass.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/spray_effects/impact_rings.h"
#include "game/collision/segment_test.h"
#include "game/debris_effects/rumble.h"

namespace game {

namespace {

namespace cr = character_record;
namespace dd = death_impact_data;
namespace pt = particle_template;
namespace pr = particle_ranges;
namespace fc = floor_contact;

// Returns the raw 32 bits, so a float in the data tables can be copied into a descriptor unchanged
// by writing it as a word.
uint32_t datum(uint8_t* rdram, vaddr at) { return read_u32(rdram, at); }

// The index counts from 0, so 2 or more means at least three views.
bool three_views(uint8_t* rdram) { return read_s32(rdram, dd::last_view_index) >= 2; }
// Used to thin out effects when much is on screen: either three views or eight characters in the
// count are enough.
bool crowded(uint8_t* rdram) { return three_views(rdram) || read_s8(rdram, dd::player_count) >= 8; }

// The BurstRange burst_spawn_ranged reads, as the ranged bursts of these
// routines fill it; the fields that differ between them travel here.
struct BurstRangeValues {
    // Most members come in pairs of a minimum and a range. The members marked as float bits hold a
    // float's pattern in an integer, and assigning an ordinary number to them would store the
    // wrong value.
    int16_t pitch_min, pitch_range;
    int32_t count_range;
    float speed_min, speed_range, second_min, second_range;
    uint32_t third_min, third_range;  // float bits
    int32_t integer_min, integer_range;
    float float_3c;
    uint32_t floats_40[3];  // float bits, +0x40..+0x48
    bool crowded;
};
constexpr uint32_t burst_range_size = 0x5C;

void fill_burst_range(uint8_t* rdram, vaddr r, const Vec3& origin, const BurstRangeValues& v) {
    // The size is 0x5C bytes, so this clears 23 words, up to and including the one that holds the
    // last byte field at 0x58.
    zero_words(rdram, r, burst_range_size / 4);
    fill_block(rdram, r,
               {block_half(0x00, 0), block_half(0x02, 255), block_half(0x04, v.pitch_min),
                block_half(0x06, v.pitch_range), block_word(0x08, 6), block_word(0x0C, U32(v.count_range)),
                block_float(0x1C, v.speed_min), block_float(0x20, v.speed_range), block_float(0x24, v.second_min),
                block_float(0x28, v.second_range), block_word(0x2C, v.third_min), block_word(0x30, v.third_range),
                block_word(0x34, U32(v.integer_min)), block_word(0x38, U32(v.integer_range)), block_float(0x3C, v.float_3c),
                block_word(0x40, v.floats_40[0]), block_word(0x44, v.floats_40[1]), block_word(0x48, v.floats_40[2]),
                block_half(0x4C, 25), block_half(0x4E, 15), block_half(0x50, 100), block_half(0x52, 100),
                block_half(0x54, 12), block_half(0x56, 20), block_byte(0x58, v.crowded ? 0xFF : 0)});
    // The origin fills 0x10 to 0x1B, the gap left between the word at 0x0C and the float at 0x1C
    // in the list above.
    write_vec3(rdram, r + 0x10, origin);
}

// ---------------------------------------------------------------------------
// The joint pieces.

constexpr uint32_t piece_flags = 0x39E9;  // spin bit 0x40 among them
constexpr float piece1_pitch = 109.0f;

// One piece: its sprite, the address of its size float (or the size),
// start, end and angle offset in the body matrix's space. Pieces 3 to 12
// appear only when their chance draw is odd.
struct Piece {
    // A zero address in this struct selects a fallback, so an entry can leave out its size, start,
    // end or angles. run_piece resolves each of these when the piece is made.
    uint16_t sprite;
    vaddr size;   // 0: the fixed size below
    float fixed_size;
    vaddr start;  // 0: the shared start of the pair
    vaddr end;    // 0: piece 2's end, picked by a draw
    vaddr angles; // 0: none
    bool chance;
};

// What the pieces of one death have in common. The addresses point into the caller's stack frame,
// so a run is valid just as long as that frame. The template t is reused for each piece, and
// run_piece rewrites the fields that vary.
struct PieceRun {
    vaddr matrix, contact, t, start, end, shared_start;
    float unit, spin_range, spin_min;
    Vec3 angles;
    uint32_t tag, group;
};

void run_piece(uint8_t* rdram, recomp_context* ctx, const PieceRun& r, const Piece& p, bool first) {
    // A piece that loses its chance leaves after this single draw, before the template is touched.
    if (p.chance && (draw_u32(rdram, ctx) & 1) == 0) return;
    store(rdram, r.t, pt::sprite, p.sprite);
    // This is a factor for the start-to-end vector, not a speed by itself. A draw of 0.5 gives 183
    // times the unit.
    const float speed = (draw_unit(rdram, ctx) * 200.0f + 83.0f) * r.unit;
    // Lives run from 30 to 65, as the remainder is 0 to 35.
    store(rdram, r.t, pt::life, static_cast<int16_t>(30 + draw_u32(rdram, ctx) % 36));
    const float size = p.size != 0 ? read_f32(rdram, p.size) : p.fixed_size;
    store(rdram, r.t, pt::width, size);
    store(rdram, r.t, pt::height, size);
    (void)draw_unit(rdram, ctx);  // drawn and not used
    if (p.start != 0) {
        // The start is given in the joint's space and is moved to the world with the same matrix
        // as the end, so their difference follows the body's pose.
        fn::joint_point_to_world(rdram, ctx, ptr(p.start), into(r.start), ptr(r.matrix));
    } else {
        copy_words(rdram, r.start, r.shared_start, 3);
    }
    vaddr end = p.end;
    // The draw is made just for a piece without an end of its own. It picks the first or the
    // second of two neighbouring 12-byte points.
    if (end == 0) end = dd::piece2_ends + ((draw_u32(rdram, ctx) & 1) != 0 ? 12 : 0);
    fn::joint_point_to_world(rdram, ctx, ptr(end), into(r.end), ptr(r.matrix));
    const Vec3 s = read_vec3(rdram, r.start), e = read_vec3(rdram, r.end);
    copy_words(rdram, r.t + pt::position, r.start, 3);
    // The vector is not normalised, so a piece whose end lies farther from its start flies faster.
    // A difference of 2 units at a factor of 183 gives 366 on that axis.
    write_vec3(rdram, r.t + pt::velocity, {(e.x - s.x) * speed, (e.y - s.y) * speed, (e.z - s.z) * speed});
    // Works on a copy, because the body angles in the run are the starting point for the later
    // pieces too.
    Vec3 a = r.angles;
    if (first) a.x += piece1_pitch;
    if (p.angles != 0) {
        const Vec3 add = read_vec3(rdram, p.angles);
        a = {a.x + add.x, a.y + add.y, a.z + add.z};
    }
    write_vec3(rdram, r.t + pt::angles, a);
    // The first and third spin components get their own draws. The middle one, at +4, keeps the 0
    // from fill_piece_template.
    write_f32(rdram, r.t + pt::spin, (draw_unit(rdram, ctx) * r.spin_range + r.spin_min) * r.unit);
    write_f32(rdram, r.t + pt::spin + 8, (draw_unit(rdram, ctx) * r.spin_range + r.spin_min) * r.unit);
    fn::particle_spawn(rdram, ctx, ptr(r.t), 3u, 255u, ptr(r.contact), 0u, r.tag, r.group);
}

// Sets the fields that are the same for all pieces. It must run before the first run_piece, which
// relies on them and does not write them again.
void fill_piece_template(uint8_t* rdram, vaddr t, vaddr c, float unit) {
    zero_words(rdram, t, pt::size / 4);
    store(rdram, t, pt::radius, 1.0f);
    write_u32(rdram, t + 0x04, datum(rdram, dd::piece_rebound));
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + pt::scale + 4 * i, 1.0f);
    // Gravity is scaled by the same unit as the pieces' speed and spin, so a change of unit
    // affects all three together.
    store(rdram, t, pt::gravity, -488.0f * unit);
    store(rdram, t, pt::flags, piece_flags);
    fill_block(rdram, t,
               {block_byte(0x60, 255), block_byte(0x61, 13), block_byte(0x62, 0), block_byte(0x63, 12),
                block_byte(0x68, 2), block_half(0x72, 12), block_half(0x74, 21)});
    store(rdram, t, pt::owner, c);
    // The id goes with the owner pointer, as both are needed to recognise the character if its
    // record is used again.
    store(rdram, t, pt::owner_id, load(rdram, c, cr::id));
}

// Reached after the burst has been spawned, so a character with bad joint matrices still shows
// something.
RefusalLog joints_outside_log("joint pieces of a character whose joint matrices lie outside console memory: burst only");

// ---------------------------------------------------------------------------
// The impacts.

constexpr float surface_spread = 494.0f, particle_spread = 456.0f;

// The hit direction leads into the surface, while the sprays need the way back out of it.
Vec3 negated(const Vec3& v) { return {-v.x, -v.y, -v.z}; }

void sound_at(uint8_t* rdram, recomp_context* ctx, const Vec3& p) {
    fn::sound_random_at(rdram, ctx, 0u, p.x, p.y, p.z, 0u);
}

// A triangle's normal points down (the hit lies under an overhang): the
// impact then leaves its timed object.
void timed_object_under_overhang(uint8_t* rdram, recomp_context* ctx, vaddr triangle, vaddr point, uint32_t tag,
                                 uint32_t group) {
    // Three vectors of 12 bytes take 36 of the 40 bytes: two edges and the normal.
    StackFrame frame(rdram, ctx, 40);
    const vaddr e1 = frame.at(0), e2 = frame.at(12), normal = frame.at(24);
    // The normal is read just when the call reports success. Otherwise the frame would hold no
    // usable value, and the short-circuit keeps it from being tested.
    if (fn::triangle_normal(rdram, ctx, ptr(triangle), into(e1), into(e2), into(normal)) != 0 &&
        read_f32(rdram, normal + 4) < 0.0f) {
        fn::impact_timed_object(rdram, ctx, ptr(point), tag, group);
    }
}

// The triangle block of orient_from_triangle: the direction, the triangle,
// the spread and the cone spray descriptor.
void surface_burst(uint8_t* rdram, recomp_context* ctx, vaddr triangle, const Vec3& hit, const Vec3& d, uint32_t tag,
                   uint32_t group) {
    // The spray descriptor sits inside the larger block, at surface_spray::ranges, so a single
    // address is enough for the final call.
    StackFrame frame(rdram, ctx, surface_spray::size);
    const vaddr block = frame.at(0), desc = block + surface_spray::ranges;
    zero_words(rdram, block, surface_spray::size / 4);
    write_vec3(rdram, block, negated(d));
    // Nine 16-bit coordinates make 18 bytes, filling 0x0C to 0x1D. The two bytes before the spread
    // at 0x20 stay 0 from the clearing.
    copy_bytes(rdram, block + 0x0C, triangle, 18);
    write_f32(rdram, block + 0x20, surface_spread);
    fill_block(rdram, desc,
               {block_word(0x00, 3), block_word(0x04, 4), block_word(0x14, datum(rdram, dd::surface_spray_speed)),
                block_word(0x18, datum(rdram, dd::surface_spray_speed + 4)), block_float(0x1C, 45.0f),
                block_float(0x20, 53.0f), block_float(0x24, 203.0f), block_float(0x28, 414.0f), block_word(0x2C, 7),
                block_word(0x30, 3), block_float(0x34, 15.0f),
                block_word(0x38, datum(rdram, dd::surface_spray_floats)),
                block_word(0x3C, datum(rdram, dd::surface_spray_floats + 4)),
                block_word(0x40, datum(rdram, dd::surface_spray_floats + 8)), block_half(0x44, 25),
                block_half(0x46, 15), block_half(0x48, 100), block_half(0x4A, 100), block_half(0x4C, 12),
                block_half(0x4E, 20), block_byte(0x50, 0)});
    // Fills the 12 bytes from 0x08 to 0x13 that the list above skips between its second and third
    // entries.
    write_vec3(rdram, desc + 0x08, hit);
    fn::orient_from_triangle(rdram, ctx, ptr(block), tag, group);
}

// The surface particle spray's descriptor.
namespace spray_desc {
inline constexpr uint32_t size = 0x58, origin = 0x08, source = 0x14;
}

void particle_spray(uint8_t* rdram, recomp_context* ctx, vaddr triangle, const Vec3& hit, const Vec3& d, uint32_t tag,
                    uint32_t group) {
    // Two lists of nine words, 72 bytes, which follow the descriptor in the same frame: first the
    // sprite ids, then their sizes.
    constexpr uint32_t lists = 2 * 9 * 4;
    StackFrame frame(rdram, ctx, spray_desc::size + lists);
    const vaddr s = frame.at(0), ids = frame.at(spray_desc::size), sizes = ids + 9 * 4;
    zero_words(rdram, s, spray_desc::size / 4);
    write_vec3(rdram, s + spray_desc::origin, hit);
    write_vec3(rdram, s + spray_desc::source, negated(d));
    // The triangle follows the 12-byte direction, at 0x20 to 0x31, and ends just before the spread
    // at 0x34.
    copy_bytes(rdram, s + spray_desc::source + 0x0C, triangle, 18);
    fill_block(rdram, s,
               {block_word(0x00, 6), block_word(0x04, 6), block_float(0x34, particle_spread),
                block_word(0x38, datum(rdram, dd::particle_spray_speed)),
                block_word(0x3C, datum(rdram, dd::particle_spray_speed)),
                block_word(0x40, datum(rdram, dd::particle_spray_lift)),
                block_word(0x44, datum(rdram, dd::particle_spray_lift + 4)), block_half(0x48, 50),
                block_half(0x4A, 20), block_word(0x4C, datum(rdram, dd::particle_spray_size)),
                block_word(0x50, datum(rdram, dd::particle_spray_size + 4)),
                block_word(0x54, datum(rdram, dd::particle_spray_spin))});
    // Entry i of the ids belongs with entry i of the sizes, so the two tables need the same
    // length. The 9 in the call below has to match them.
    copy_words(rdram, ids, dd::surface_sprite_ids, 9);
    copy_words(rdram, sizes, dd::surface_sprite_sizes, 9);
    fn::surface_particle_spray(rdram, ctx, ptr(s), ptr(ids), ptr(sizes), 9u, tag, group);
}

void midpoint_particles(uint8_t* rdram, recomp_context* ctx, const Vec3& m, uint32_t tag, uint32_t group) {
    // Two lists of three words, 24 bytes, laid out as in particle_spray.
    constexpr uint32_t lists = 2 * 3 * 4;
    StackFrame frame(rdram, ctx, pr::size + lists);
    const vaddr r = frame.at(0), ids = frame.at(pr::size), sizes = ids + 3 * 4;
    zero_words(rdram, r, pr::size / 4);
    // The position goes in before the list of fields, which starts with two counts at 0x00 and
    // 0x04 and resumes at 0x14, leaving the position's bytes alone.
    write_vec3(rdram, r + pr::position, m);
    fill_block(rdram, r,
               {block_word(0x00, 4), block_word(0x04, 8), block_half(0x14, 0), block_half(0x16, 255),
                block_half(0x18, -63), block_half(0x1A, 87), block_float(0x1C, 12.0f), block_float(0x20, 6.0f),
                block_word(0x24, datum(rdram, dd::midpoint_lift)), block_word(0x28, datum(rdram, dd::midpoint_lift + 4)),
                block_half(0x2C, 50), block_half(0x2E, 10), block_word(0x30, datum(rdram, dd::midpoint_size)),
                block_word(0x34, datum(rdram, dd::midpoint_size + 4)),
                block_word(0x38, datum(rdram, dd::midpoint_spin))});
    copy_words(rdram, ids, dd::midpoint_sprite_ids, 3);
    copy_words(rdram, sizes, dd::midpoint_sprite_sizes, 3);
    fn::particle_burst_from_ranges(rdram, ctx, ptr(r), ptr(ids), ptr(sizes), 3u, 0.0f, 1u, tag, group);
}

RefusalLog points_outside_log("impact effect with a point outside console memory: nothing is made");

// ---------------------------------------------------------------------------
// The explosion.

constexpr float blast_near = 506.0f, blast_range = 1013.0f;
// blast_fade is the reciprocal of blast_range, 1 / 1013, so the two have to be changed together.
constexpr float blast_fade = 0.0009871669f, ring_growth = 2.46411f;
constexpr uint32_t blast_sound = 0x60D;
// What the floor ring reads of its object: the position and the kept floor.
constexpr uint32_t floor_fields_end = 0x1A2;

} // namespace

// Works in two stages. The burst needs just the character's position and is spawned in any case.
// The flying pieces need the joint matrices, and each of the returns below drops them alone.
RECOMP_FUNC void type_death_joint_particles(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    if (!in_ram(c, cr::size)) return;
    const Vec3 at = read_vec3(rdram, c + 0x14);
    {
        StackFrame frame(rdram, ctx, burst_range_size);
        const bool busy = crowded(rdram);
        // The burst starts 25 above the character's position. Three views cut the count range from
        // 5 to 2, and a crowded scene cuts the second integer range from 3 to 1.
        fill_burst_range(rdram, frame.at(0), {at.x, at.y + 25.0f, at.z},
                         {-63, 52, three_views(rdram) ? 2 : 5, 50.0f, 42.0f, 98.0f, 68.0f,
                          datum(rdram, dd::joint_burst_floats), datum(rdram, dd::joint_burst_floats + 4), 6, busy ? 1 : 3,
                          18.0f, {datum(rdram, dd::joint_burst_floats + 8), datum(rdram, dd::joint_burst_floats + 12),
                                  float_bits(0.0f)},
                          busy});
        fn::burst_spawn_ranged(rdram, ctx, ptr(frame.at(0)), tag, group);
    }
    const vaddr joints = load(rdram, c, cr::joints);
    // No pieces fly off without joints or when the low four idle bits are all set: 0x0F stops here
    // and 0x0E goes on.
    if (joints == 0 || (load(rdram, c, cr::idle_bits) & 15) == 15) return;
    const vaddr matrix = joints + 0x40;
    // A matrix takes 64 bytes, and this is the second one, the body matrix that the piece points
    // are relative to. Its full length has to lie in memory before it is read.
    if (!in_ram(matrix, 64)) return joints_outside_log.report();

    // Each offset is built on the end of the block before it: the floor contact, nine floats of
    // decomposed matrix, the template and three points of 12 bytes. A new block needs its own size
    // added to the chain.
    constexpr uint32_t contact_at = 0, outputs_at = contact_at + fc::size, t_at = outputs_at + 36,
                       points_at = t_at + pt::size, size = points_at + 36;
    StackFrame frame(rdram, ctx, size);
    const vaddr contact = frame.at(contact_at), outputs = frame.at(outputs_at);
    zero_words(rdram, contact, fc::size / 4);
    // One floor contact is filled for the character and then shared by all its pieces.
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(c));
    // The call yields nine floats, and the three at +12 to +20 are read below as the body's
    // angles. The others are outputs the call needs somewhere to put.
    fn::mtx_decompose_fixed(rdram, ctx, ptr(matrix), into(outputs), into(outputs + 4), into(outputs + 8),
                            into(outputs + 12), into(outputs + 16), into(outputs + 20), into(outputs + 24),
                            into(outputs + 28), into(outputs + 32));

    const float unit = read_f32(rdram, dd::piece_unit);
    const PieceRun run{matrix,
                       contact,
                       frame.at(t_at),
                       frame.at(points_at),
                       frame.at(points_at + 12),
                       frame.at(points_at + 24),
                       unit,
                       read_f32(rdram, dd::spin_range),
                       read_f32(rdram, dd::spin_minimum),
                       read_vec3(rdram, outputs + 12),
                       tag,
                       group};
    // Comes before the pieces, as run_piece changes just part of the template.
    fill_piece_template(rdram, run.t, c, unit);
    // The first two pieces have no chance draw, so a death with usable joints asks for at least 2
    // pieces and at most 12: 2 + 4 + 2 + 4.
    run_piece(rdram, ctx, run, {39, 0, 0.75f, dd::piece1_start, dd::piece1_end, 0, false}, true);
    run_piece(rdram, ctx, run, {40, 0, 0.5f, dd::piece2_start, 0, 0, false}, false);
    // Steps through parallel tables, 12 bytes per point and 4 per size. An address of 0 for
    // starts, sizes or angles keeps the value from the pattern piece: entry 2 of the small pieces
    // reads starts + 24 and sizes + 8.
    auto series = [&](const Piece& p, uint32_t n, vaddr starts, vaddr ends, vaddr sizes, vaddr angles) {
        for (uint32_t i = 0; i < n; i++) {
            Piece q = p;
            if (starts != 0) q.start = starts + 12 * i;
            q.end = ends + 12 * i;
            if (sizes != 0) q.size = sizes + 4 * i;
            if (angles != 0) q.angles = angles + 12 * i;
            run_piece(rdram, ctx, run, q, false);
        }
    };
    series({41, 0, 0.0f, 0, 0, 0, true}, 4, dd::small_starts, dd::small_ends, dd::small_sizes, 0);
    // One start for both pieces of the pair, whatever their chance draws.
    fn::joint_point_to_world(rdram, ctx, ptr(dd::pair_start), into(run.shared_start), ptr(matrix));
    // The starts are passed as 0, which makes run_piece take the shared start computed just above.
    // Both pieces also read their size from the same address.
    series({43, dd::pair_size, 0.0f, 0, 0, 0, true}, 2, 0, dd::pair_ends, 0, dd::pair_angles);
    series({44, 0, 0.0f, 0, 0, 0, true}, 4, dd::limb_starts, dd::limb_ends, dd::limb_sizes, dd::limb_angles);
}

// The flash colour and timing are fixed here, so the callers give just the point.
RECOMP_FUNC void impact_orange_light(uint8_t* rdram, recomp_context* ctx) {
    const vaddr point = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    // Life 5 + (U & 15) is 5 + U % 16.
    timed_light_flash(rdram, ctx, point, {5, 16, 30, 21, 255, 97, 54}, tag, group);
}

RECOMP_FUNC void impact_splats(uint8_t* rdram, recomp_context* ctx) {
    const vaddr triangle = U32(ctx->r4), point = U32(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF;
    // The three draws stand in separate declarations to fix their order. As arguments of one call,
    // C++ would leave the order open.
    const float u = draw_unit(rdram, ctx);
    const uint32_t a = draw_u32(rdram, ctx), b = draw_u32(rdram, ctx);
    // For draws from 0 to 1 the size lies between 75 and 150.
    const float size = 75.0f + u * 75.0f;
    // The size is also left in f12, the register that carries the first float argument in the MIPS
    // calling convention.
    ctx->f12.fl = size;
    // The remainders give 200 to 255 for the first number and 299 to 503 for the second. The group
    // is a constant 0 here, whatever a caller passes after the tag.
    fn::splat_random_on_surface(rdram, ctx, size, 200 + a % 56, ptr(triangle), ptr(point), 299 + b % 205, 1u, 1u, 0u, 0u, 0u, tag,
                                0u);
}

// Plays an impact in two parts: sound, shake, rumble, ring and light at the first point, then
// marks and sprays on the surface that lies towards the second. The first part happens even when
// no surface is hit.
RECOMP_FUNC void func_151BB61C(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), from = U32(ctx->r5), towards = U32(ctx->r6);
    const uint32_t tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    // The object serves just as a condition, and nothing is read from it.
    if (object == 0) return;
    if (!in_ram(from, 12) || !in_ram(towards, 12)) return points_outside_log.report();
    const Vec3 f = read_vec3(rdram, from);
    sound_at(rdram, ctx, f);
    const Vec3 t = read_vec3(rdram, towards);
    // The full difference is kept and not normalised, so its length still says how far the second
    // point is from the first.
    const Vec3 d = {t.x - f.x, t.y - f.y, t.z - f.z};
    fn::view_shake_at_position_wrap(rdram, ctx, ptr(from), tag, group);
    fn::rumble_at_position_wrap(rdram, ctx, ptr(from), tag, group);
    fn::particle_ring_random(rdram, ctx, ptr(from), tag, group);
    fn::impact_orange_light(rdram, ctx, ptr(from), tag, group);

    StackFrame frame(rdram, ctx, 40);
    // The triangle gets 20 bytes for its 18, so the hit point and the index after it start on word
    // boundaries.
    const vaddr triangle = frame.at(0), hit = frame.at(20), index = frame.at(32);
    zero_words(rdram, triangle, 40 / 4);
    // Starts as -1, so the value is defined even if the segment test does not write an index.
    write_u32(rdram, index, 0xFFFFFFFFu);
    if (fn::col_segment_test(rdram, ctx, f.x, f.y, f.z, d.x, d.y, d.z, nullptr, into(triangle), into(hit), into(hit + 4), into(hit + 8), nullptr, into(index),
                             nullptr, 0.0f) == 0) {
        // Without a surface there is no triangle to orient anything by, so the rest is left out.
        return;
    }
    // The splat depends on the flag test of the object that was hit, while the overhang test and
    // the two sprays below run for any surface.
    if (fn::dbobj_flag_test(rdram, ctx, U32(read_s32(rdram, index))) != 0) {
        fn::impact_splats(rdram, ctx, triangle, ptr(hit), tag, group);
    }
    timed_object_under_overhang(rdram, ctx, triangle, hit, tag, group);
    const Vec3 h = read_vec3(rdram, hit);
    surface_burst(rdram, ctx, triangle, h, d, tag, group);
    particle_spray(rdram, ctx, triangle, h, d, tag, group);
}

// Like the impact above, but centred halfway between two points, and it looks for a floor below
// and not for a surface along a line. Here the object is also read, for its floor contact.
RECOMP_FUNC void midpoint_impact_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), a = U32(ctx->r5), b = U32(ctx->r6);
    const uint32_t tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    if (object == 0) return;
    if (!in_ram(a, 12) || !in_ram(b, 12)) return points_outside_log.report();
    const Vec3 pa = read_vec3(rdram, a), pb = read_vec3(rdram, b);
    const Vec3 m = {(pa.x + pb.x) * 0.5f, (pa.y + pb.y) * 0.5f, (pa.z + pb.z) * 0.5f};

    // The small vectors come first and the two larger blocks after them. The contact holds the
    // floor's triangle, which is used until the end of the floor branch, so it must not share
    // space with the burst range.
    constexpr uint32_t m_at = 0, probe_at = 12, p_at = 24, contact_at = 36, range_at = contact_at + fc::size;
    StackFrame frame(rdram, ctx, range_at + burst_range_size);
    const vaddr mid = frame.at(m_at), probe = frame.at(probe_at), p = frame.at(p_at), contact = frame.at(contact_at);
    write_vec3(rdram, mid, m);
    fn::particle_ring_random(rdram, ctx, ptr(mid), tag, group);
    fn::view_shake_at_position_wrap(rdram, ctx, ptr(mid), tag, group);
    fn::rumble_at_position_wrap(rdram, ctx, ptr(mid), tag, group);
    sound_at(rdram, ctx, m);
    fn::impact_orange_light(rdram, ctx, ptr(mid), tag, group);

    const bool busy = crowded(rdram);
    // The count range is 2 with three views and 4 otherwise. The third pair is given as the bits
    // of 203 and 414, because those members are stored as integers.
    fill_burst_range(rdram, frame.at(range_at), m,
                     {-64, 71, three_views(rdram) ? 2 : 4, 23.0f, 30.0f, 45.0f, 53.0f, float_bits(203.0f),
                      float_bits(414.0f), 7, busy ? 1 : 3, 15.0f,
                      {datum(rdram, dd::midpoint_burst_floats), datum(rdram, dd::midpoint_burst_floats + 4),
                       datum(rdram, dd::midpoint_burst_floats + 8)},
                      busy});
    fn::burst_spawn_ranged(rdram, ctx, ptr(frame.at(range_at)), tag, group);

    zero_words(rdram, contact, fc::size / 4);
    // The contact is prepared from the object before the search, which then updates it in place.
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(object));
    // The search starts 100 above the midpoint so that a floor slightly above it is still found,
    // and ends 1000 below it. For a midpoint at height 50 that is from 150 down to -950.
    write_vec3(rdram, probe, {m.x, m.y + 100.0f, m.z});
    if (fn::floor_find_cached(rdram, ctx, ptr(probe), 0u, m.y - 1000.0f, into(contact)) != 0) {
        // The mark takes the floor's height and keeps the midpoint's horizontal position.
        write_vec3(rdram, p, {m.x, load(rdram, contact, fc::height), m.z});
        const vaddr triangle = contact + 0x04;
        fn::impact_splats(rdram, ctx, triangle, ptr(p), tag, group);
        timed_object_under_overhang(rdram, ctx, triangle, p, tag, group);
    }
    // Stands outside the floor branch, so these particles appear over a bottomless drop too.
    midpoint_particles(rdram, ctx, m, tag, group);
}

// Builds a blast around a character. A character on the ground leaves a scorch mark where a floor
// is found and throws debris, while one in the air gets a ring on the floor below. Shake, rumble,
// burst, light and sound come in both cases.
RECOMP_FUNC void explosion_effect_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    if (!in_ram(c, cr::size)) return;
    const Vec3 feet = read_vec3(rdram, c + 0x14);
    // The centre lies 135 above the feet, and nearly everything is placed there.
    const Vec3 e = {feet.x, feet.y + 135.0f, feet.z};
    const bool grounded = load(rdram, c, blast_character::airborne) == 0.0f;

    constexpr uint32_t e_at = 0, f_at = 12, contact_at = 24;
    StackFrame frame(rdram, ctx, contact_at + fc::size);
    const vaddr ep = frame.at(e_at), fp = frame.at(f_at), contact = frame.at(contact_at);
    write_vec3(rdram, ep, e);
    bool floor_found = false;
    if (grounded) {
        zero_words(rdram, contact, fc::size / 4);
        fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(c));
        // The search ends 200 below the centre, which is 65 below the feet: with feet at 100 it
        // runs from 235 down to 35. The floor must also have bit 0 of its flags set, or no mark is
        // made.
        if (fn::floor_find_cached(rdram, ctx, ptr(ep), 0u, e.y - 200.0f, into(contact)) != 0 &&
            (load(rdram, contact, fc::flags) & 1) != 0) {
            write_vec3(rdram, fp, {e.x, load(rdram, contact, fc::height), e.z});
            floor_found = true;
            const float s = draw_unit(rdram, ctx);
            const uint32_t q1 = draw_u32(rdram, ctx), q2 = draw_u32(rdram, ctx);
            // For draws from 0 to 1 the mark's size lies between 204 and 329.
            const float size = s * 125.0f + 204.0f;
            ctx->f12.fl = size;
            // The scorch mark always lies in group 0.
            fn::splat_random_on_surface(rdram, ctx, size, q1 % 101 + 155, ptr(contact + 0x04), ptr(fp), q2 % 302 + 500, 0u, 1u,
                                        0u, 0u, 0u, tag, 0u);
        }
    }
    // Rumble and shake share the near distance, the range and the fade, so they weaken alike with
    // distance.
    fn::rumble_at_position(rdram, ctx, ptr(ep), blast_near, blast_range, blast_fade, 15u, 20u, tag, group);
    fn::view_shake_at_position(rdram, ctx, ptr(ep), blast_near, blast_range, blast_fade, 5u, tag, group);
    fn::burst_preset_spawn(rdram, ctx, ptr(ep), tag, group);
    fn::light_flash_random(rdram, ctx, ptr(ep), tag, group);
    const uint32_t life = 120 + draw_u32(rdram, ctx) % 62;
    // The object rests on the floor mark if one was made and otherwise hangs at the centre. fp is
    // written just in the floor case, so it must not be used without floor_found. The life is 120
    // to 181.
    fn::simple_object_with_payload(rdram, ctx, ptr(floor_found ? fp : ep), life, tag, group);
    const float s = draw_unit(rdram, ctx);
    const uint32_t q = draw_u32(rdram, ctx);
    fn::particle_ring_spawn(rdram, ctx, ptr(ep), 2.0f * s + 8.0f, ring_growth, static_cast<float>(200 + q % 56), 0.0f, tag,
                            group);
    if (grounded) fn::char_debris_effects(rdram, ctx, ptr(c), 0u, 0u, 1u, 0u, 0u, tag, group);
    // The sound takes whole-number coordinates, and the fraction is cut towards zero: -12.7
    // becomes -12.
    fn::sound_play_3d(rdram, ctx, blast_sound, 32000u, 0u, 0u, 0u, U32(trunc_w_s(e.x)), U32(trunc_w_s(e.y)),
                      U32(trunc_w_s(e.z)), 500u, 1000u);
    // The opposite condition to the debris above, so a blast makes one of the two and never both.
    if (!grounded) fn::explosion_floor_ring(rdram, ctx, ptr(c), tag, group);
}

RECOMP_FUNC void explosion_floor_ring(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    // Just the fields up to the kept floor height are needed, so the check covers less than a
    // whole character record.
    if (!in_ram(object, floor_fields_end)) return;
    constexpr uint32_t point_at = 0, contact_at = 12;
    StackFrame frame(rdram, ctx, contact_at + fc::size);
    const vaddr point = frame.at(point_at), contact = frame.at(contact_at);
    // The ring lies on the floor the object keeps, not at its own height.
    write_vec3(rdram, point,
               {read_f32(rdram, object + 0x14), load(rdram, object, cr::floor_y) + 2.0f, read_f32(rdram, object + 0x1C)});
    zero_words(rdram, contact, fc::size / 4);
    // The contact comes straight from the object, and no floor search is made here, unlike in
    // explosion_effect_b.
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(object));
    fn::ring_spawn_pair_variant(rdram,ctx,ptr(point),ptr(contact),2u,tag,group);
}

RECOMP_FUNC void light_cb_owner_flag(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    // The result is 1 on every path, even when an address is bad and the light is left as it was.
    ctx->r2 = 1;
    // Covers both pointers at once, the light at +0x14 and the followed object at +0x18.
    if (!in_ram(controller + 0x14, 8)) return;
    const vaddr light = read_u32(rdram, controller + 0x14), followed = read_u32(rdram, controller + 0x18);
    if (!in_ram(light + 0x09) || !in_ram(followed + 0x6F)) return;
    // Any non-zero value becomes 1, so 0x80 in the followed object still stores 1 in the light.
    write_u8(rdram, light + 0x09, read_u8(rdram, followed + 0x6F) != 0 ? 1 : 0);
}

// Answers through the out byte and not through the result register, which is 1 in all cases. If an
// address is bad, the out byte keeps what the caller put there.
RECOMP_FUNC void emitter_cond_owner_flag(uint8_t* rdram, recomp_context* ctx) {
    const vaddr emitter = U32(ctx->r4), out = U32(ctx->r5);
    ctx->r2 = 1;
    // The range ends at 0x18C, just past the owner pointer at 0x188, and so covers the flag word
    // at 0x58 too.
    if (!in_ram(emitter, 0x18C) || !in_ram(out)) return;
    const vaddr owner = read_u32(rdram, emitter + 0x188);
    if (!in_ram(owner + 0x6F)) return;
    // An owner whose flag is 0 gives 1 and leaves the emitter alone.
    if (read_u8(rdram, owner + 0x6F) == 0) {
        write_u8(rdram, out, 1);
        return;
    }
    // With the flag set, bit 1 of the emitter's word is cleared as well, so 7 becomes 5. Nothing
    // here sets that bit again.
    write_u32(rdram, emitter + 0x58, read_u32(rdram, emitter + 0x58) & ~2u);
    write_u8(rdram, out, 0);
}

namespace {
// The last number of an entry is the routine's length in bytes: 0x151BB61C + 1152 is 0x151BBA9C,
// the address of the entry after it.
const GameFunction functions[] = {
    GAME_FUNC(type_death_joint_particles, 0x151BA518, 2860),
    GAME_FUNC(func_151BB61C, 0x151BB61C, 1152),
    GAME_FUNC(midpoint_impact_effect, 0x151BBA9C, 1096),
    GAME_FUNC(impact_orange_light, 0x151BBEE4, 216),
    GAME_FUNC(impact_splats, 0x151BBFBC, 184),
    GAME_FUNC(explosion_effect_b, 0x151C9740, 896),
    GAME_FUNC(explosion_floor_ring, 0x151C9AC0, 112),
    GAME_FUNC(light_cb_owner_flag, 0x151C9B30, 52),
    GAME_FUNC(emitter_cond_owner_flag, 0x151C9B64, 60),
};
} // namespace

// The table itself is hidden in the unnamed namespace, and this object is what other files can
// refer to.
extern const FunctionTable death_impact_functions = functions;

} // namespace game
