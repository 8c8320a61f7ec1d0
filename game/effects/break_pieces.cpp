// The parts a breaking character falls into: a random variant picks which
// parts stay on the body (riding joint 12) and which fly off, tumbling and
// bouncing; one generator family that differs in its game-data tables, and
// a simpler generic generator with the extra pieces of some classes.
#include "game/effects/break_pieces.h"

#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/debris_class.h"
#include "game/effects/particles.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/behaviours/block3/explosions.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/decompose.h"
#include "game/fire_effects/impact_effects.h"
#include "emitter_kit.h"

namespace game {

namespace {

namespace pt = particle_template;
namespace cr = character_record;
namespace bp = break_pieces_data;
namespace dd = debris_class_data;

float k(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }
uint32_t u(uint8_t* rdram, recomp_context* ctx) { return draw_u32(rdram, ctx); }
float r(uint8_t* rdram, recomp_context* ctx) { return draw_unit(rdram, ctx); }
// The result runs from base to base + count - 1, so a base of -84 and a count of 35 give -84 to
// -50. The count must not be 0.
int32_t signed_draw(uint8_t* rdram, recomp_context* ctx, int32_t base, uint32_t count) {
    return base + static_cast<int32_t>(u(rdram, ctx) % count);
}
// Table entries are 32-bit words of which only the low half is kept as the sprite.
uint16_t sprite_at(uint8_t* rdram, vaddr table, uint32_t index) {
    return static_cast<uint16_t>(read_u32(rdram, table + 4 * index));
}
float mean_scale(uint8_t* rdram, vaddr character) {
    return (load(rdram, character, cr::scale_x) + load(rdram, character, cr::scale_y)) * 0.5f;
}

// What a flying part draws, in draw order: yaw, pitch, speed, spin about x
// and z, gravity, life. Floats are console addresses of game data except
// where a constant stands.
struct Flight {
    // Pitch and life are whole-number draws of a base and a count, while the float quantities are
    // a base plus a unit draw times a range. One spin base and range serve both axes, with a
    // separate draw for each.
    int32_t pitch_base;
    uint32_t pitch_count;
    float speed_constant;  // used when speed_base is 0
    vaddr speed_base, speed_range, spin_base, spin_range, gravity_base, gravity_range;
    int32_t life_base;
    uint32_t life_count;
};

// How the first effect after the joint check is made.
enum class Opening : uint8_t { point_burst, templated_effects, wrap_first };

// Describes one generator as data, so that break_into_parts can serve them all. The number of
// parts is also the number of table entries in one set.
struct Member {
    uint8_t parts;
    uint32_t variants;  // rand_u32 modulo this (and 3 is modulo 4)
    // The masks are single bytes, one per variant. The staying and flying tables hold four-byte
    // sprite entries, and the offsets are vectors of 12 bytes.
    vaddr masks, staying, flying, offsets;
    Opening opening;
    vaddr rebound;
    Flight flight;
    // Written over the y scale of the flying template after the shared fields have set it to 1.
    float mark;  // scale y, the landing routines' mark selector
    int16_t staying_life;
};

// Holds what the flights of all the members share: pitch -84 to -50, a constant speed base of 3.0,
// chosen by the zero address, and life 60 to 160.
constexpr Flight part_flight(vaddr speed_range, vaddr spin_base, vaddr spin_range, vaddr gravity_base,
                             vaddr gravity_range) {
    return {-84, 35, 3.0f, 0, speed_range, spin_base, spin_range, gravity_base, gravity_range, 60, 101};
}

constexpr Member four{4, 6, 0x800A4278, 0x800A4280, 0x800A4290, 0x800A42A0, Opening::point_burst, 0x800A4970,
                      part_flight(0x800A497C, 0x800A4980, 0x800A4984, 0x800A4974, 0x800A4978), 0.0f, 100};
constexpr Member four_extra{4, 6, 0x800A4160, 0x800A4168, 0x800A4178, 0x800A4188, Opening::point_burst, 0x800A48C4,
                            part_flight(0x800A48D0, 0x800A48C8, 0x800A48CC, 0x800A48D8, 0x800A48D4), 0.0f, 100};
constexpr Member scaled{4, 4, 0x800A41C4, 0x800A41C8, 0x800A41D8, 0x800A41E8, Opening::templated_effects, 0x800A4908,
                        part_flight(0x800A4914, 0x800A490C, 0x800A4910, 0x800A491C, 0x800A4918), 1.0f, 100};
constexpr Member three{3, 3, 0x800A4218, 0x800A421C, 0x800A4228, 0x800A4234, Opening::point_burst, 0x800A4920,
                       part_flight(0x800A492C, 0x800A4930, 0x800A4934, 0x800A4924, 0x800A4928), 0.0f, 400};
// Two parts per set, with four entries in each sprite table: Call::first picks entries 0 and 1 or
// entries 2 and 3. The masks are common to both sets.
constexpr Member two_sets{2, 3, 0x800A42D0, 0x800A42D4, 0x800A42E4, 0x800A42F4, Opening::point_burst, 0x800A4988,
                          part_flight(0x800A4994, 0x800A4998, 0x800A499C, 0x800A498C, 0x800A4990), 0.0f, 100};
// The only member whose opening burst comes before the pose check, so it appears even when no part
// can fly.
constexpr Member two{2, 3, 0x800A4324, 0x800A4328, 0x800A4330, 0x800A4338, Opening::wrap_first, 0x800A49A0,
                     part_flight(0x800A49AC, 0x800A49B0, 0x800A49B4, 0x800A49A4, 0x800A49A8), 2.0f, 100};

// The extra piece of class 3, thrown from its own offset.
constexpr vaddr extra_offset = 0x800A41B8, extra_rebound = 0x800A48DC;
// Its speed base is an address, so the 0.0 constant is not used. The pitch runs from -60 to -45
// and the life from 100 to 160.
constexpr Flight extra_flight{-60, 16, 0.0f, 0x800A48E4, 0x800A48E0, 0x800A48EC, 0x800A48E8,
                              0x800A48F4, 0x800A48F0, 100, 61};
constexpr uint8_t extra_landing = 11;

// The templated effects of break_pieces_scaled.
constexpr vaddr effect_size_base = 0x800A4904, effect_size_range = 0x800A4900;

// The defaults suit a generator without an extra argument: first table set, unchanged size, no
// additional piece. The other wrappers change one field each before the shared routine runs.
struct Call {
    vaddr character, point, contact;
    uint32_t tag, group;
    uint32_t first = 0;  // first entry of the tables (the set of two_sets)
    float scale = 1.0f;
    bool extra = false;
};

// The fields of a part template both kinds share.
void common_fields(uint8_t* rdram, vaddr t, vaddr character, float size) {
    // This wipes the whole template, so it has to run before any other field is stored.
    zero_words(rdram, t, pt::size / 4);
    store(rdram, t, pt::radius, 1.0f);
    store(rdram, t, pt::width, size);
    store(rdram, t, pt::height, size);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + pt::scale + 4 * i, 1.0f);
    store(rdram, t, pt::alpha, uint8_t{255});
    store(rdram, t, pt::light_mode, uint8_t{1});
    store(rdram, t, pt::owner, character);
    store(rdram, t, pt::owner_id, load(rdram, character, cr::id));
    store(rdram, t, pt::fade_start, int16_t{12});
    store(rdram, t, pt::fade_factor, int16_t{21});
}

// Places, aims and launches one flying part from template t.
void launch(uint8_t* rdram, recomp_context* ctx, vaddr t, vaddr offset, vaddr joint, const Flight& f,
            vaddr contact, uint32_t tag, uint32_t group) {
    // The offset is relative to the joint, so it is turned into a world position using the pose of
    // this moment. The template is reused from part to part, and every field that varies by draw
    // is written again below.
    fn::joint_point_to_world(rdram, ctx, ptr(offset), into(t + pt::position), ptr(joint));
    // Each random draw has its own statement because C++ does not fix the order in which function
    // arguments are evaluated. Merging them could change which draw feeds which quantity.
    const uint32_t yaw = u(rdram, ctx) & 0xFF;
    const int32_t pitch = signed_draw(rdram, ctx, f.pitch_base, f.pitch_count);
    // An address of 0 means that the constant is the base, so it is tested before anything is
    // read.
    const float speed_base = f.speed_base != 0 ? k(rdram, f.speed_base) : f.speed_constant;
    const float speed = speed_base + r(rdram, ctx) * k(rdram, f.speed_range);
    fn::dir_from_angles(rdram, ctx, yaw, U32(pitch), speed, into(t + pt::velocity));
    const float spin_x = k(rdram, f.spin_base) + r(rdram, ctx) * k(rdram, f.spin_range);
    // A second draw with the same base and range. The y spin between the two is not written and
    // stays at zero from the clearing.
    const float spin_z = k(rdram, f.spin_base) + r(rdram, ctx) * k(rdram, f.spin_range);
    write_f32(rdram, t + pt::spin, spin_x);
    write_f32(rdram, t + pt::spin + 8, spin_z);
    store(rdram, t, pt::gravity, k(rdram, f.gravity_base) + r(rdram, ctx) * k(rdram, f.gravity_range));
    store(rdram, t, pt::life, signed_draw(rdram, ctx, f.life_base, f.life_count));
    fn::particle_spawn(rdram, ctx, ptr(t), 3u, 255u, ptr(contact), 0u, tag, group);
}

// Five to eight templated effects thrown up from the break point.
void templated_effects(uint8_t* rdram, recomp_context* ctx, vaddr velocity, const Call& c) {
    // The count is drawn once, when the loop starts; the two low bits add 0 to 3 to the five.
    for (uint32_t n = 5 + (u(rdram, ctx) & 3); n > 0; n--) {
        const uint32_t yaw = u(rdram, ctx) & 0xFF;
        // Gives -60 to 10, so some effects leave at a pitch of the opposite sign to the rest.
        const int32_t pitch = signed_draw(rdram, ctx, -60, 71);
        const float speed = 6.0f + r(rdram, ctx) * 6.0f;
        fn::dir_from_angles(rdram, ctx, yaw, U32(pitch), speed, into(velocity));
        const float size = k(rdram, effect_size_base) + r(rdram, ctx) * k(rdram, effect_size_range);
        // The two whole-number draws give 190 to 255 and 44 to 88. They are held in locals so that
        // their order stays fixed ahead of the call.
        const int32_t a = signed_draw(rdram, ctx, 190, 66);
        const int32_t b = signed_draw(rdram, ctx, 44, 45);
        const float f = 50.0f + r(rdram, ctx) * 20.0f;
        fn::effect_template_random(rdram, ctx, ptr(c.point), ptr(velocity), size, bp::templated_effect_factor,
                                   U32(a), U32(b), f, 0u, ptr(c.contact), c.tag, c.group);
    }
}

void break_into_parts(uint8_t* rdram, recomp_context* ctx, const Member& m, const Call& c) {
    // Room for two templates and 36 bytes of scratch. The scratch serves first as a velocity for
    // the templated effects and later takes the unused results of the matrix split.
    StackFrame frame(rdram, ctx, 2 * pt::size + 36);
    const vaddr staying = frame.at(0), flying = frame.at(pt::size), scratch = frame.at(2 * pt::size);
    if (m.opening == Opening::wrap_first) {
        fn::particle_burst_wrap(rdram, ctx, ptr(c.point), c.tag, c.group);
    }
    // One draw settles the fate of all the parts: a set bit keeps the part on the body and a clear
    // bit sends it flying. With four parts, mask 5 keeps parts 0 and 2 and throws 1 and 3.
    const uint8_t mask = read_u8(rdram, m.masks + u(rdram, ctx) % m.variants);
    const float size = mean_scale(rdram, c.character) * c.scale;

    // The staying template is complete but for its sprite, the only template field that changes
    // inside the loop.
    common_fields(rdram, staying, c.character, size);
    store(rdram, staying, pt::rebound, 1.0f);
    store(rdram, staying, pt::flags, bp::staying_flags);
    store(rdram, staying, pt::life, m.staying_life);
    store(rdram, staying, pt::variant, bp::staying_variant);
    store(rdram, staying, pt::matrix, uint8_t{5});
    for (uint32_t i = 0; i < m.parts; i++) {
        if ((mask & (1u << i)) == 0) continue;
        // The index counts from the chosen set: with first at 2, part 1 uses entry 3.
        store(rdram, staying, pt::sprite, sprite_at(rdram, m.staying, c.first + i));
        const vaddr part =
            U32(fn::particle_spawn_simple(rdram, ctx, ptr(staying), 3u, 255u, 1u, c.tag, c.group));
        // The joint is set on the spawned particle, not in the template, so a spawn that returned
        // 0 has to be skipped.
        if (part != 0) store(rdram, part, particle::joint, bp::joint);
    }
    // The staying parts are spawned without reading a joint matrix, but the flying ones start from
    // one. Without a pose the break therefore ends here, with the staying parts already made.
    if (emitter_kit::pose_missing(rdram, c.character)) return;

    if (m.opening == Opening::point_burst) fn::break_point_burst(rdram, ctx, ptr(c.point), c.tag, c.group);
    // Must finish before the matrix is split below, since both write to the scratch area.
    if (m.opening == Opening::templated_effects) templated_effects(rdram, ctx, scratch, c);

    const vaddr joint = emitter_kit::joint_matrix(rdram, c.character, bp::joint);
    common_fields(rdram, flying, c.character, size);
    // Only the three angles are kept, so that a flying part starts with the joint's orientation.
    // The other six results go to scratch and are not read.
    fn::mtx_decompose_fixed(rdram, ctx, ptr(joint), into(scratch), into(scratch + 4), into(scratch + 8),
                            into(flying + pt::angles), into(flying + pt::angles + 4), into(flying + pt::angles + 8),
                            into(scratch + 12), into(scratch + 16), into(scratch + 20));
    store(rdram, flying, pt::rebound, k(rdram, m.rebound));
    // Replaces the 1.0 that common_fields put there, so the order of the two matters.
    write_f32(rdram, flying + pt::scale + 4, m.mark);
    store(rdram, flying, pt::flags, bp::flying_flags);
    store(rdram, flying, pt::motion, uint8_t{13});
    store(rdram, flying, pt::landing, uint8_t{9});
    store(rdram, flying, pt::matrix, uint8_t{2});
    for (uint32_t i = 0; i < m.parts; i++) {
        // The reverse of the test in the first loop, so each part is spawned by exactly one of the
        // two loops.
        if ((mask & (1u << i)) != 0) continue;
        store(rdram, flying, pt::sprite, sprite_at(rdram, m.flying, c.first + i));
        // Offsets are stepped by 12 bytes per entry: in set 1, part 1 is entry 3 and lies 36 bytes
        // into the table.
        launch(rdram, ctx, flying, m.offsets + 12 * (c.first + i), joint, m.flight, c.contact, c.tag, c.group);
    }
    // The additional piece does not depend on the mask. It comes last because it reuses the flying
    // template and replaces its rebound, mark, sprite and landing.
    if (!c.extra) return;
    store(rdram, flying, pt::rebound, k(rdram, extra_rebound));
    write_f32(rdram, flying + pt::scale + 4, 1.0f);
    store(rdram, flying, pt::sprite, bp::extra_piece_sprite);
    store(rdram, flying, pt::landing, extra_landing);
    launch(rdram, ctx, flying, extra_offset, joint, extra_flight, c.contact, c.tag, c.group);
}

// The arguments (character, point, contact, tag, group); generators with an
// extra argument take it in a2, which moves the contact, tag and group one
// word on.
Call call_of(uint8_t* rdram, const recomp_context* ctx) {
    return {U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), U32(ctx->r7) & 0xFF, arg_word(rdram, ctx, 4)};
}
Call call_with_extra(uint8_t* rdram, const recomp_context* ctx) {
    // The extra value stays in r6 for the wrapper to read in its own way: as a flag, a float, a
    // set number or a class. The contact is then in r7, with the tag and group on the stack.
    return {U32(ctx->r4), U32(ctx->r5), U32(ctx->r7), arg_word(rdram, ctx, 4) & 0xFF, arg_word(rdram, ctx, 5)};
}

// The generic body piece's game data.
namespace generic {
constexpr vaddr rebound = 0x800A4844, class15_size = 0x800A4848;
constexpr vaddr gravity_base = 0x800A484C, gravity_factor = 0x800A4850;
constexpr vaddr spin_x_range = 0x800A4854, spin_x_base = 0x800A4858, spin_x_factor = 0x800A485C;
constexpr vaddr spin_z_range = 0x800A4860, spin_z_base = 0x800A4864, spin_z_factor = 0x800A4868;
constexpr vaddr attachment_kinds = 0x800A4118, attachment_sprites = 0x800A4124;
// Extra pieces of classes 5 and 6: one per item-flag mask the character
// lacks entirely.
struct ItemPieces {
    // Both tables have count entries and are read in step, so entry i of the masks decides on
    // entry i of the sprites.
    vaddr masks, sprites;
    uint32_t count;
};
constexpr ItemPieces class5{0x800A4130, 0x800A4140, 4}, class6{0x800A4150, 0x800A4158, 2};
} // namespace generic

// Runs after the body piece and reuses its template, so these pieces share its position, velocity,
// spin and life. Classes other than 4, 5 and 6 add nothing.
void extra_pieces(uint8_t* rdram, recomp_context* ctx, vaddr t, uint8_t c, const Call& call_args) {
    // Only the sprite differs between extra pieces, and unlike the body they are spawned without
    // the floor contact.
    const auto spawn = [&](uint16_t sprite) {
        store(rdram, t, pt::sprite, sprite);
        fn::particle_spawn_simple(rdram, ctx, ptr(t), 3u, 255u, 0u, call_args.tag, call_args.group);
    };
    if (c == 4) {
        for (uint32_t i = 0; i < 3; i++) {
            const uint32_t kind = read_u32(rdram, generic::attachment_kinds + 4 * i);
            const vaddr character = call_args.character;
            // The table order is a priority: the first attachment found gives the one piece and
            // ends the search. If none is found, no piece is made.
            if (fn::char_find_attachment(rdram, ctx, ptr(character), kind, 0u) == 0) continue;
            spawn(sprite_at(rdram, generic::attachment_sprites, i));
            return;
        }
        return;
    }
    if (c != 5 && c != 6) return;
    const generic::ItemPieces& p = c == 5 ? generic::class5 : generic::class6;
    const uint32_t items = load(rdram, call_args.character, cr::part_flags);
    for (uint32_t i = 0; i < p.count; i++) {
        // A piece appears only when none of the mask's bits is set. For mask 6, flags of 2 give no
        // piece and flags of 1 give one.
        if ((read_u32(rdram, p.masks + 4 * i) & items) == 0) spawn(sprite_at(rdram, p.sprites, i));
    }
}

} // namespace

RECOMP_FUNC void break_pieces_four(uint8_t* rdram, recomp_context* ctx) {
    break_into_parts(rdram, ctx, four, call_of(rdram, ctx));
}

RECOMP_FUNC void break_pieces_three(uint8_t* rdram, recomp_context* ctx) {
    break_into_parts(rdram, ctx, three, call_of(rdram, ctx));
}

RECOMP_FUNC void break_pieces_two(uint8_t* rdram, recomp_context* ctx) {
    break_into_parts(rdram, ctx, two, call_of(rdram, ctx));
}

RECOMP_FUNC void break_pieces_four_extra(uint8_t* rdram, recomp_context* ctx) {
    Call c = call_with_extra(rdram, ctx);
    // Any non-zero low byte asks for the additional piece.
    c.extra = (ctx->r6 & 0xFF) != 0;
    break_into_parts(rdram, ctx, four_extra, c);
}

RECOMP_FUNC void break_pieces_scaled(uint8_t* rdram, recomp_context* ctx) {
    Call c = call_with_extra(rdram, ctx);
    // The register holds the bits of a float, not a number to convert. The value multiplies the
    // character's mean scale.
    c.scale = bits_float(ctx->r6);
    break_into_parts(rdram, ctx, scaled, c);
}

RECOMP_FUNC void break_pieces_two_sets(uint8_t* rdram, recomp_context* ctx) {
    Call c = call_with_extra(rdram, ctx);
    // Each set has two entries, so set 0 starts at entry 0 and set 1 at entry 2.
    c.first = 2 * (U32(ctx->r6) & 0xFF);
    break_into_parts(rdram, ctx, two_sets, c);
}

// Takes the same arguments as the other generators so that it can be called in their place, but
// uses only the point, tag and group.
RECOMP_FUNC void break_pieces_burst_only(uint8_t* rdram, recomp_context* ctx) {
    const Call c = call_of(rdram, ctx);
    fn::break_point_burst(rdram, ctx, ptr(c.point), c.tag, c.group);
}

// Throws one body piece with the class's sprite, then any extra pieces. It reads the joint matrix
// with no pose check of its own, so the pose must be present; char_break_apart_simple gets here
// only after break_apart_point has succeeded.
RECOMP_FUNC void break_pieces_generic(uint8_t* rdram, recomp_context* ctx) {
    const Call c = call_with_extra(rdram, ctx);
    const auto cls = static_cast<uint8_t>(ctx->r6);
    StackFrame frame(rdram, ctx, pt::size + 24);
    const vaddr t = frame.at(0), scratch = frame.at(pt::size);
    const vaddr joint = emitter_kit::joint_matrix(rdram, c.character, bp::joint);
    // The size of 0 is a placeholder that the width and height stores below replace. The call must
    // precede the matrix split, whose angles it would otherwise clear.
    common_fields(rdram, t, c.character, 0.0f);
    fn::mtx_decompose_fixed(rdram, ctx, ptr(joint), into(scratch), into(scratch + 4), into(scratch + 8),
                            into(t + pt::angles), into(t + pt::angles + 4), into(t + pt::angles + 8),
                            into(scratch + 12), into(scratch + 16), into(scratch + 20));
    // Class 15 has a size factor of its own from the game data; the other classes use the mean
    // scale as it is.
    const float size = mean_scale(rdram, c.character) * (cls == 15 ? k(rdram, generic::class15_size) : 1.0f);
    const uint8_t mode = load(rdram, dd::info_of(cls), dd::info_mode);
    store(rdram, t, pt::radius, 20.0f);
    store(rdram, t, pt::rebound, k(rdram, generic::rebound));
    store(rdram, t, pt::width, size);
    store(rdram, t, pt::height, size);
    // The same landing mark as Member::mark, here taken from the class mode: modes 1 and 2 give
    // 1.0 and 2.0, and any other gives 0.0.
    write_f32(rdram, t + pt::scale + 4, mode == 1 ? 1.0f : mode == 2 ? 2.0f : 0.0f);
    // The break point is already a world position, so it is copied without going through the
    // joint.
    copy_words(rdram, t + pt::position, c.point, 3);
    store(rdram, t, pt::flags, bp::body_flags);
    store(rdram, t, pt::sprite, load(rdram, dd::info_of(cls), dd::info_body_sprite));
    store(rdram, t, pt::motion, uint8_t{13});
    store(rdram, t, pt::landing, uint8_t{8});
    store(rdram, t, pt::matrix, uint8_t{2});

    // Life (250 to 300) and gravity are drawn before the direction here, whereas launch draws them
    // last. Sharing that routine would change the order of the draws.
    store(rdram, t, pt::life, signed_draw(rdram, ctx, 250, 51));
    // The base is added to the draw before the factor is applied, so the factor scales both.
    const float fall = r(rdram, ctx) * 292.0f + k(rdram, generic::gravity_base);
    store(rdram, t, pt::gravity, fall * k(rdram, generic::gravity_factor));
    const uint32_t yaw = u(rdram, ctx) & 0xFF;
    // Gives -83 to -63. The speed that follows is 9.0 plus up to 8.0, so a unit draw of 0.5 gives
    // 13.0.
    const int32_t pitch = signed_draw(rdram, ctx, -83, 21);
    const float speed = 9.0f + r(rdram, ctx) * 8.0f;
    fn::dir_from_angles(rdram, ctx, yaw, U32(pitch), speed, into(t + pt::velocity));
    const float spin_x = r(rdram, ctx) * k(rdram, generic::spin_x_range) + k(rdram, generic::spin_x_base);
    write_f32(rdram, t + pt::spin, spin_x * k(rdram, generic::spin_x_factor));
    const float spin_z = r(rdram, ctx) * k(rdram, generic::spin_z_range) + k(rdram, generic::spin_z_base);
    write_f32(rdram, t + pt::spin + 8, spin_z * k(rdram, generic::spin_z_factor));
    fn::particle_spawn(rdram, ctx, ptr(t), 3u, 255u, ptr(c.contact), 0u, c.tag, c.group);
    // Called after the body has been spawned, because it overwrites the sprite in the shared
    // template.
    extra_pieces(rdram, ctx, t, cls, c);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(break_pieces_generic, 0x15138424, 0),
    GAME_FUNC(break_pieces_four_extra, 0x15138E98, 0),
    GAME_FUNC(break_pieces_scaled, 0x15139768, 0),
    GAME_FUNC(break_pieces_three, 0x15139D74, 0),
    GAME_FUNC(break_pieces_burst_only, 0x1513A594, 0),
    GAME_FUNC(break_pieces_four, 0x1513A6E0, 0),
    GAME_FUNC(break_pieces_two_sets, 0x1513ABB8, 0),
    GAME_FUNC(break_pieces_two, 0x1513B0F8, 0),
};
} // namespace

extern const FunctionTable break_pieces_functions = functions;

} // namespace game
