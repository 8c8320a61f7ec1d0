/*
 * Carries out the visible and audible side of a character being hit, and the burst thrown out when
 * it dies. The hit routine may play a surface sound and take life for certain zone hits, then
 * shows the hit effect and passes the hit on with a facing and the attacker's slot. The burst
 * routine fills one stack frame with the descriptions of four effects in turn: body particles, a
 * ring of chunks, splats and pieces scattered on the floor. It reuses a single particle template,
 * so each turn of its loop must overwrite whatever varies.
 */
#include "game/debris_effects/hit_reactions.h"

#include <algorithm>
#include <array>

#include "game/behaviours/common/random.h"
#include "game/characters/attacks.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/particles.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/floor_contact.h"
#include "game/kit.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "game/chardraw/decompose.h"
#include "game/effects/break_apart.h"
#include "game/hud/angles.h"
#include "game/spray_effects/area_emitters.h"
#include "game/fire_effects/shot_trace.h"

namespace game {

namespace {

namespace cr = character_record;
namespace rh = ray_hit;
namespace pt = particle_template;
namespace hd = hit_reaction_data;

// Character types whose hits sound on the surface they strike.
constexpr std::array<uint8_t, hd::sounding_types> sounding_types = {
    9,   15,  16,  18,  23,  27,  30,  40,  41,  42,  43,  44,  46,  56,  65,  66,  70,  71,  73,  74,  75,  76,  77, 78,
    79,  82,  91,  93,  96,  97,  102, 103, 112, 115, 119, 123, 137, 140, 142, 143, 145, 158, 166, 171, 172, 178, 180};

constexpr uint32_t character_surface_word = 9;
constexpr uint32_t hit_needs_free = 0x60000;    // out of a hit reaction and not busy
constexpr uint32_t hit_from_shot = 0x80000;
constexpr uint32_t hit_break_apart = 0x00100020;  // attack kind 0x20, delivered even when down

// Turns a record address into its index, so a record two sizes past the start gives 2. No attacker
// gives 0xFFFFFFFF. Any other address must lie in the record array, or the unsigned subtraction
// yields a meaningless slot.
uint32_t attacker_slot(vaddr attacker) {
    if (attacker == 0) return 0xFFFFFFFFu;
    return (attacker - character_data::character_records) / cr::size;
}

} // namespace

RECOMP_FUNC void char_take_hit_effects(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), attacker = U32(ctx->r5), point = U32(ctx->r6), second = U32(ctx->r7);
    const vaddr hit = arg_word(rdram, ctx, 4), direction = arg_word(rdram, ctx, 6);
    const uint32_t given_flags = arg_word(rdram, ctx, 5);
    const uint32_t tag = arg_word(rdram, ctx, 7) & 0xFF, group = arg_word(rdram, ctx, 8);

    const uint8_t type = load(rdram, c, cr::type);
    if (std::find(sounding_types.begin(), sounding_types.end(), type) != sounding_types.end()) {
        // The hit record is optional; without one the sound is given distance 0.
        const float distance = hit != 0 ? load(rdram, hit, rh::distance) : 0.0f;
        fn::surface_hit_sound(rdram, ctx, ptr(attacker), ptr(point), ptr(direction), character_surface_word, distance);
    }
    // Read before life is lowered below, so the hit that takes the last life still reaches the
    // reaction at the end.
    const bool was_down = load(rdram, c, cr::life) == 0;
    uint32_t flags = given_flags | hit_needs_free;
    if (hit != 0 && load(rdram, hit, rh::kind) == rh::zone_hit && load(rdram, hit, rh::priority) == hd::part_rule_kind) {
        const uint8_t life = load(rdram, c, cr::life);
        // Life 3 drops to 2, but 2 goes straight to 0, so this branch never leaves a character
        // with 1.
        if (life >= 3) {
            store(rdram, c, cr::life, life - 1);
        } else {
            store(rdram, c, cr::life, 0);
            fn::char_drop_items(rdram, ctx, into(c));
            fn::func_15138C80(rdram, ctx, ptr(c), 255u, 1u);
            // Replaces the flags instead of adding to them, which also drops hit_needs_free: the
            // breaking hit must not wait for a character that is busy reacting.
            flags = hit_break_apart;
        }
    }
    // The spawner shows nothing on a character without hit points.
    fn::func_15137610(rdram, ctx, ptr(c), ptr(point), ptr(second), ptr(direction), tag, group);
    // A character that was already down gets the sound and effect above but no new reaction.
    if (was_down) return;

    const Vec3 d = read_vec3(rdram, direction);
    const float turn = fn::atan2f_positive(rdram, ctx, d.x, d.z) *
                       read_f32(rdram, hd::yaw_to_steps);
    // The turn is reduced to 16 bits, moved back by 0x4000 and given a set low bit, so the facing
    // is never 0. 0x5000 becomes 0x1001, and 0x1000 wraps round to 0xD001.
    const uint32_t a = truncation_to_unsigned(turn) & 0xFFFF;
    const uint32_t facing = ((a - 0x4000) | 1) & 0xFFFF;
    fn::char_hit_from_object(rdram, ctx, into(c), flags | hit_from_shot, facing, attacker_slot(attacker));
}

namespace {

// The body particles' fields that stay the same for all seven.
void fill_body_template(uint8_t* rdram, vaddr t, vaddr c, vaddr angles) {
    // Cleared first because the template lies in stack memory and the block below names only some
    // of its fields.
    zero_words(rdram, t, pt::size / 4);
    // One size for both axes, the mean of the character's scales: 1.0 and 1.5 give 1.25.
    const float size = (load(rdram, c, cr::scale_x) + load(rdram, c, cr::scale_y)) * 0.5f;
    fill_block(rdram, t,
               {block_float(0x00, 1.0f), block_float(0x08, size), block_float(0x0C, size), block_float(0x1C, 1.0f),
                block_float(0x20, 0.0f), block_float(0x24, 1.0f), block_word(0x50, 0x39E9), block_byte(0x60, 255),
                block_byte(0x61, 13), block_byte(0x62, 0), block_byte(0x63, 7), block_byte(0x68, 2),
                block_byte(0x6A, 1), block_word(0x6C, c), block_half(0x72, 12), block_half(0x74, 21)});
    store(rdram, t, pt::rebound, read_f32(rdram, hd::body_rebound));
    copy_words(rdram, t + pt::angles, angles, 3);
    store(rdram, t, pt::owner_id, load(rdram, c, cr::id));
}

// The range is a width added to the base, not an upper limit: width 4 and base 10 with a draw of
// 0.5 give 12.
float drawn(uint8_t* rdram, recomp_context* ctx, vaddr range, vaddr base) {
    return draw_unit(rdram, ctx) * read_f32(rdram, range) + read_f32(rdram, base);
}

// The ring of lit chunks around the centre; word +0x84 is read by the ring
// but never set by the game: it stays 0.
void fill_chunk_ring(uint8_t* rdram, vaddr d, const Vec3& centre) {
    zero_words(rdram, d, 0x88 / 4);
    write_vec3(rdram, d, centre);
    fill_block(rdram, d,
               {block_float(0x0C, 8.0f),    block_float(0x10, 13.0f),   block_float(0x1C, 23.0f),
                block_float(0x20, 7.0f),    block_half(0x24, 13),       block_half(0x26, 6),
                block_half(0x28, 0),        block_half(0x2A, 255),      block_half(0x2C, -64),
                block_half(0x2E, 50),       block_half(0x30, 3),        block_half(0x32, 2),
                block_half(0x34, 40),       block_half(0x36, 25),       block_byte(0x38, 9),
                block_byte(0x39, 1),        block_byte(0x3A, 72),       block_word(0x3C, 1),
                block_byte(0x55, 150),      block_byte(0x56, 105),      block_word(0x58, 3),
                block_word(0x5C, 255),      block_word(0x64, 0x00220005), block_word(0x68, 0x001D0600),
                block_word(0x6C, 3),        block_word(0x70, 59),       block_word(0x74, 128),
                block_word(0x78, 32),       block_byte(0x7D, 7),        block_half(0x80, 10),
                block_half(0x82, 25)});
    // These two come from the data tables and are copied as raw words, so their bits arrive
    // unchanged.
    write_u32(rdram, d + 0x14, read_u32(rdram, hd::chunk_second_min));
    write_u32(rdram, d + 0x18, read_u32(rdram, hd::chunk_second_range));
}

// The same pattern as the chunk ring, except that the centre goes at +0x08, after two leading
// words.
void fill_splats(uint8_t* rdram, vaddr d, const Vec3& centre) {
    zero_words(rdram, d, 0x30 / 4);
    write_vec3(rdram, d + 0x08, centre);
    fill_block(rdram, d,
               {block_word(0x00, 15), block_word(0x04, 6), block_half(0x14, 0), block_half(0x16, 255),
                block_half(0x18, -29), block_half(0x1A, 40), block_float(0x20, 20.0f), block_float(0x24, 40.0f),
                block_half(0x28, 120), block_half(0x2A, 120), block_byte(0x2C, 2)});
    write_u32(rdram, d + 0x1C, read_u32(rdram, hd::splat_reach));
}

} // namespace

RECOMP_FUNC void char_death_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const vaddr joints = load(rdram, c, cr::joints);
    // Without joints there is no burst at all, since the particles take both their positions and
    // their angles from them.
    if (joints == 0) return;
    const Vec3 p = read_vec3(rdram, c + cr::pos);
    // The three effects after the body particles share this point, 200 above the character's
    // position.
    const Vec3 centre{p.x, p.y + 200.0f, p.z};

    // Offsets dividing one stack frame between the descriptions; a block that grows must still end
    // before the next one starts.
    constexpr uint32_t t_off = 0, parts_off = 0x80, sprites_off = 0xB0, ring_off = 0xD0, splat_off = 0x160,
                       contact_off = 0x190, spare_off = 0x1B8, frame_size = 0x1C0;
    StackFrame frame(rdram, ctx, frame_size);
    const vaddr t = frame.at(t_off), parts = frame.at(parts_off), sprites = frame.at(sprites_off);
    // Translation, angles and scales of joint 0; only the angles are used.
    fn::mtx_decompose_fixed(rdram, ctx, ptr(joints), into(parts), into(parts + 4), into(parts + 8), into(parts + 12),
                            into(parts + 16), into(parts + 20), into(parts + 24), into(parts + 28), into(parts + 32));
    copy_words(rdram, sprites, hd::body_sprites, hd::body_particles);
    fill_body_template(rdram, t, c, parts + 12);
    for (uint32_t i = 0; i < hd::body_particles; i++) {
        fn::joint_point_to_world(rdram, ctx, ptr(hd::body_offsets + 12 * i), into(t + pt::position), ptr(joints));
        // Every draw moves the random sequence on, so changing the order of the draws in this loop
        // changes the burst a given state produces.
        const uint32_t yaw = draw_u32(rdram, ctx) & 0xFF;
        // The remainder is 0 to 24, so the pitch runs from -64 to -40.
        const uint32_t pitch = U32(static_cast<int32_t>(draw_u32(rdram, ctx) % 25) - 64);
        const float speed = drawn(rdram, ctx, hd::body_speed_range, hd::body_speed_base);
        fn::dir_from_angles(rdram, ctx, yaw, pitch, speed, into(t + pt::velocity));
        write_f32(rdram, t + pt::spin, drawn(rdram, ctx, hd::body_spin_range, hd::body_spin_base));
        write_f32(rdram, t + pt::spin + 4, 0.0f);
        write_f32(rdram, t + pt::spin + 8, drawn(rdram, ctx, hd::body_spin_range, hd::body_spin_base));
        store(rdram, t, pt::gravity, drawn(rdram, ctx, hd::body_gravity_range, hd::body_gravity_base));
        // A life from 100 to 200 inclusive.
        store(rdram, t, pt::life, static_cast<int16_t>(100 + draw_u32(rdram, ctx) % 101));
        store(rdram, t, pt::sprite, static_cast<uint16_t>(read_u32(rdram, sprites + 4 * i)));
        fn::particle_spawn_simple(rdram, ctx, ptr(t), 3u, 255u, 0u, tag, group);
    }

    const vaddr ring = frame.at(ring_off);
    fill_chunk_ring(rdram, ring, centre);
    fn::ring_burst_sin(rdram, ctx, ptr(ring), tag, group);

    const vaddr splats = frame.at(splat_off);
    fill_splats(rdram, splats, centre);
    fn::splat_below_point(rdram, ctx, ptr(splats), tag, group);

    const vaddr contact = frame.at(contact_off), at = frame.at(spare_off);
    // floor_contact_from_object fills this block, so it must not reach the byte kept at spare_off.
    static_assert(contact_off + floor_contact::size <= spare_off);
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(c));
    write_vec3(rdram, t, centre);  // the template is done with: its first words hold the centre
    write_u8(rdram, at, 2);
    // The low two bits add 0 to 3, giving 7 to 10 pieces.
    const uint32_t count = 7 + (draw_u32(rdram, ctx) & 3);
    // The height passed is 2000 below the centre, which is 1800 below the character's own
    // position.
    fn::scatter_on_floor(rdram, ctx, ptr(t), centre.y - 2000.0f, 200.0f, into(contact), count, 0u, at, tag, group);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_death_burst, 0x151CFA4C, 1496),
    GAME_FUNC(char_take_hit_effects, 0x151D4DAC, 924),
};
} // namespace

extern const FunctionTable char_hit_effect_functions = functions;

} // namespace game
