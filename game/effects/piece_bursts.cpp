// Bursts of small pieces: the fixed bursts at a break point, the class
// pieces thrown from a body (each sprite of the class at most once), the
// countdown that lets them age again, and the full break-apart that bursts
// a character, leaves a ground sprite and remains, and finishes it.
#include "game/effects/break_pieces.h"

#include <algorithm>

#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/debris_class.h"
#include "game/effects/particles.h"
#include "game/frame.h"
#include "game/hud/floor_contact.h"
#include "game/kit.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/char_bounds.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/entities.h"
#include "game/effects/decals.h"
#include "game/spray_effects/pulse_particles.h"

namespace game {

namespace {

namespace pr = particle_ranges;
namespace pc = piece_countdown;
namespace bp = break_pieces_data;
namespace dd = debris_class_data;
namespace cr = character_record;
namespace fc = floor_contact;

// The tables below hold addresses and not values, so these floats are read from game memory at the
// moment of each burst.
float k(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }

// A burst of one of two fixed kinds; floats are console addresses of game
// data, the size range being the size base's own float.
struct FixedBurst {
    // The sprite and size lists run in parallel with one shared length, entries. Gravity, size and
    // spin are addresses to be read through k(), while pitch, speed and life are plain values.
    vaddr sprites, sizes;
    uint32_t entries;
    int32_t count, count_range;
    int16_t pitch, pitch_range;
    float speed, speed_range;
    vaddr gravity, gravity_range;
    int16_t life, life_range;
    vaddr size, spin;
};

constexpr FixedBurst break_point{0x800A4268, 0x800A4270, 2, 7, 7, -50, 27, 4.0f, 4.0f,
                                 0x800A4964, 0x800A4968, 25, 40, 0x800A4960, 0x800A496C};
constexpr FixedBurst small_pieces{0x800A4260, 0x800A4264, 1, 8, 4, -55, 32, 10.0f, 9.0f,
                                  0x800A4954, 0x800A4958, 40, 20, 0x800A4950, 0x800A495C};

// Turns a table row into a range block on the stack and hands it to the burst. The block isn't
// cleared first, unlike the one in class_piece_burst, so any further field the burst depends on
// has to be stored here by hand.
void fixed_burst(uint8_t* rdram, recomp_context* ctx, const FixedBurst& b, vaddr point, uint32_t tag,
                 uint32_t group) {
    StackFrame frame(rdram, ctx, pr::size);
    const vaddr d = frame.at(0);
    store(rdram, d, pr::count, b.count);
    store(rdram, d, pr::count_range, b.count_range);
    copy_words(rdram, d + pr::position, point, 3);
    store(rdram, d, pr::yaw, int16_t{0});
    store(rdram, d, pr::yaw_range, int16_t{255});
    store(rdram, d, pr::pitch, b.pitch);
    store(rdram, d, pr::pitch_range, b.pitch_range);
    store(rdram, d, pr::speed, b.speed);
    store(rdram, d, pr::speed_range, b.speed_range);
    store(rdram, d, pr::gravity, k(rdram, b.gravity));
    store(rdram, d, pr::gravity_range, k(rdram, b.gravity_range));
    store(rdram, d, pr::life, b.life);
    store(rdram, d, pr::life_range, b.life_range);
    // Base and range are the same float, so a stored size of 2 gives base 2 and range 2.
    store(rdram, d, pr::size_base, k(rdram, b.size));
    store(rdram, d, pr::size_range, k(rdram, b.size));
    store(rdram, d, pr::spin, k(rdram, b.spin));
    fn::particle_burst_from_ranges(rdram, ctx, ptr(d), ptr(b.sprites), ptr(b.sizes), b.entries, 0.0f, 1u, tag, group);
}

// The class pieces' flight; class 13 throws them flatter and faster.
struct PieceFlight {
    int16_t pitch, pitch_range;
    float speed, speed_range;
    vaddr gravity, gravity_range, spin;
};
// Only pitch, speed, gravity and spin differ by class. Piece count, life and size are set in
// class_piece_burst for both flights alike.
constexpr PieceFlight usual_flight{-64, 12, 13.0f, 5.0f, 0x800A4938, 0x800A493C, 0x800A4940};
constexpr PieceFlight class13_flight{-46, 20, 15.0f, 8.0f, 0x800A4944, 0x800A4948, 0x800A494C};
constexpr vaddr team_values = 0x800A4258;  // class 1: four halfwords by the character's team byte

// Game data of the ground sprite and the remains.
constexpr vaddr ground_size = 0x800A481C, ground_growth = 0x800A4820, remains_size = 0x800A4824;

// One flat sprite on the ground and one remains piece just above it;
// `scratch` holds 36 bytes.
void ground_sprite_and_remains(uint8_t* rdram, recomp_context* ctx, vaddr contact, vaddr ground, vaddr scratch,
                               uint32_t tag, uint32_t group) {
    // The draws go into named locals because C++ leaves the order of evaluating call arguments
    // open. Drawing here keeps the order in which the random sequence is used fixed: two unit
    // floats, then three integers.
    const float r1 = draw_unit(rdram, ctx), r2 = draw_unit(rdram, ctx);
    const uint32_t u1 = draw_u32(rdram, ctx), u2 = draw_u32(rdram, ctx), u3 = draw_u32(rdram, ctx);
    // A draw of 0.5 gives 25 * 0.5 + 75 = 87.5 times ground_size. The growth below, with the same
    // draw, gives 128 times ground_growth.
    const float size = (25.0f * r1 + 75.0f) * k(rdram, ground_size);
    const float growth = (106.0f * r2 + 75.0f) * k(rdram, ground_growth);
    // The remainders bound the three integers: 155 to 255, 100 to 200, and 203 to 258, both ends
    // included.
    fn::scatter_sprites_random(rdram, ctx, size, growth, 155 + u1 % 101, 100 + u2 % 101, 203 + u3 % 56,
                               ptr(contact + fc::triangle), ptr(ground), 1u, 1u, tag, group);

    // The 36 bytes are split into three vectors of 12: the raised position, a zero vector passed
    // twice, and the angles.
    const vaddr raised = scratch, zero = scratch + 12, angles = scratch + 24;
    // The low bit of one draw picks between the two kinds of remains. It is taken before the
    // angles and the scale, so both kinds use up the same number of draws.
    const bool first_remains = (draw_u32(rdram, ctx) & 1) != 0;
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, angles + 4 * i, draw_unit(rdram, ctx) * 360.0f);
    const float remains_scale = (draw_unit(rdram, ctx) * 101.0f + 600.0f) * k(rdram, remains_size);
    zero_words(rdram, zero, 3);
    copy_words(rdram, raised, ground, 3);
    // Only the height changes: the piece starts 10 units above the ground point, with x and z
    // unchanged.
    write_f32(rdram, raised + 4, read_f32(rdram, ground + 4) + 10.0f);
    if (first_remains) {
        fn::func_151B5BF0(rdram, ctx, ptr(raised), ptr(zero), remains_scale, ptr(angles), ptr(zero), 0.0f, 1000u, 255u, 255u,
                          1.0f, 3u, 0u, tag, group);
    } else {
        fn::pulse_particle_spawn_b(rdram, ctx, ptr(raised), ptr(zero), remains_scale, ptr(angles), ptr(zero), 0.0f, 1000u, 255u,
                                   255u, 1.0f, 3u, 0u, tag, group);
    }
}

} // namespace

// Takes the point, tag and group from r4 to r6, with the tag cut to its low byte.
// small_piece_burst has the same interface and differs only in its table row.
RECOMP_FUNC void break_point_burst(uint8_t* rdram, recomp_context* ctx) {
    fixed_burst(rdram, ctx, break_point, U32(ctx->r4), U32(ctx->r5) & 0xFF, U32(ctx->r6));
}

RECOMP_FUNC void small_piece_burst(uint8_t* rdram, recomp_context* ctx) {
    fixed_burst(rdram, ctx, small_pieces, U32(ctx->r4), U32(ctx->r5) & 0xFF, U32(ctx->r6));
}

// Throws the pieces of one debris class from a centre point, gives each a countdown payload, then
// sends the countdown message. The first four arguments come in registers and the other seven from
// the stack.
RECOMP_FUNC void class_piece_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr centre = U32(ctx->r4), sprites = U32(ctx->r5), sizes = U32(ctx->r6);
    // A class with fewer than two pieces leaves a negative count after the
    // full break-apart's two fewer; the burst cannot serve one.
    const int32_t count = std::max(static_cast<int32_t>(U32(ctx->r7)), 0);
    const float scale = bits_float(arg_word(rdram, ctx, 4));
    const auto cls = static_cast<uint8_t>(arg_word(rdram, ctx, 5));
    const auto landing = static_cast<uint8_t>(arg_word(rdram, ctx, 6));
    const vaddr character = arg_word(rdram, ctx, 7), contact = arg_word(rdram, ctx, 8);
    const uint32_t tag = arg_word(rdram, ctx, 9) & 0xFF, group = arg_word(rdram, ctx, 10);

    // Three blocks share the frame: the range block, the payload and 8 bytes of empty message
    // data.
    StackFrame frame(rdram, ctx, pr::grouped_size + pc::size + 8);
    const vaddr d = frame.at(0), payload = frame.at(pr::grouped_size), no_data = payload + pc::size;
    // Clearing everything matters, because some fields are never stored below. The yaw base relies
    // on it, and so do the class 1 payload fields when the class is another one.
    zero_words(rdram, d, (pr::grouped_size + pc::size + 8) / 4);
    const PieceFlight& f = cls == 13 ? class13_flight : usual_flight;
    store(rdram, d, pr::count, 40);
    copy_words(rdram, d + pr::position, centre, 3);
    store(rdram, d, pr::yaw_range, int16_t{255});
    store(rdram, d, pr::pitch, f.pitch);
    store(rdram, d, pr::pitch_range, f.pitch_range);
    store(rdram, d, pr::speed, f.speed);
    store(rdram, d, pr::speed_range, f.speed_range);
    store(rdram, d, pr::gravity, k(rdram, f.gravity));
    store(rdram, d, pr::gravity_range, k(rdram, f.gravity_range));
    store(rdram, d, pr::life, int16_t{480});
    store(rdram, d, pr::life_range, int16_t{240});
    // The range is always zero for a finite scale, so sizes get no random spread here: a scale of
    // 1.5 gives base 1.5 and range 0.
    store(rdram, d, pr::size_base, scale * 1.0f);
    store(rdram, d, pr::size_range, scale * 0.0f);
    store(rdram, d, pr::spin, k(rdram, f.spin));
    // Both the class and the room must match. The floor chance is then 0, and in every other case
    // 1.
    const bool floorless = cls == bp::floorless_class && read_u32(rdram, bp::current_room) == bp::floorless_room;
    store(rdram, d, pr::floor_chance, floorless ? 0.0f : 1.0f);
    store(rdram, d, pr::landing, landing);

    // piece_countdown_message counts this down later, once for each message the piece gets.
    store(rdram, payload, pc::count, pc::start);
    if (cls == 1) {
        // The table has four entries, so a larger team byte uses the last: 7 becomes 3, which
        // reads the halfword at offset 6.
        const uint32_t team = std::min<uint32_t>(load(rdram, character, cr::team), 3);
        store(rdram, payload, pc::team_value, read_s16(rdram, team_values + 2 * team));
        store(rdram, payload, pc::six, uint8_t{6});
        store(rdram, payload, pc::three, 3);
    }
    const uint32_t keep = read_u8(rdram, particle_globals::multiplayer_flag) != 0 ? 1 : 0;
    // The class's own list length goes in as count, apart from the 40 in the range block. The
    // payload, the contact and the range block all lie in stack memory or with the caller, so they
    // must stay intact until this call returns.
    fn::particle_burst_sprite_list(rdram, ctx, ptr(d), ptr(sprites), ptr(sizes), U32(count), ptr(payload), pc::size,
                                   uint32_t{bp::class_piece_variant}, 1u, cls == 1 ? 1u : U32(-1), ptr(contact), 5.0f, 1u,
                                   keep, tag, group);
    // Sent once per class burst, after the new pieces have been asked for. This is what ties the
    // ageing of thrown pieces to later bursts and not to time alone.
    fn::broadcast_particle_classes(rdram, ctx, ptr(no_data), uint32_t{pc::message});
}

// Acts on a single message kind and ignores the others. A piece ages again once its count falls
// below zero, so a count of 1 takes two messages: the first leaves 0 and changes no flag, the
// second leaves -1 and sets it. Further messages only set the same bit again.
RECOMP_FUNC void piece_countdown_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr piece = U32(ctx->r4);
    if ((U32(ctx->r6) & 0xFF) != pc::message) return;
    const vaddr countdown = piece + particle::payload;
    const int32_t left = load(rdram, countdown, pc::count) - 1;
    store(rdram, countdown, pc::count, left);
    if (left < 0) {
        const vaddr body = piece + particle::body;
        const uint32_t flags = load(rdram, body, particle_template::flags);
        store(rdram, body, particle_template::flags, flags | particle_flags::ages);
    }
}

// Works out the class, centre and floor first, then makes the effects, and marks the character
// finished last. A null character, a character without a debris class, or one outside the world
// returns early, unmarked.
RECOMP_FUNC void char_break_apart_full(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    if (character == 0) return;
    const auto cls = static_cast<uint8_t>(fn::func_15134070(rdram, ctx, ptr(character)));
    if (cls == debris_class::none) return;
    // The mean of the two scales sizes the pieces: 1.0 and 2.0 give 1.5.
    const float scale = (load(rdram, character, cr::scale_x) + load(rdram, character, cr::scale_y)) * 0.5f;

    // The sum has to match the offsets below: centre 12, two sizes 8, the contact, probe and
    // ground 12 each, and the 36 scratch bytes that ground_sprite_and_remains needs.
    StackFrame frame(rdram, ctx, 12 + 8 + fc::size + 24 + 36);
    const vaddr centre = frame.at(0), sizes = frame.at(12), contact = frame.at(20);
    const vaddr probe = contact + fc::size, ground = probe + 12, scratch = ground + 12;
    fn::char_bounds(rdram, ctx, ptr(character), into(centre), into(sizes), into(sizes + 4));
    // Gives the class pieces a contact to start from even when the floor search further down finds
    // nothing.
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(character));
    copy_words(rdram, probe, centre, 3);
    // The probe is lifted so that the search starts above the body. With the centre at height 50
    // the probe is at 150, and the height given to the search is 150 - 500 = -350, which is 400
    // below the centre.
    write_f32(rdram, probe + 4, read_f32(rdram, centre + 4) + 100.0f);
    // Outside the world nothing is made and the character is left as it is.
    if (fn::pos_in_world_bounds(rdram, ctx, ptr(probe)) == 0) return;
    bool on_floor = false;
    // Stands in as the ground point until a floor is found.
    copy_words(rdram, ground, centre, 3);
    if (fn::floor_find_cached(rdram, ctx, ptr(probe), 0u, read_f32(rdram, probe + 4) - 500.0f, into(contact)) != 0) {
        copy_words(rdram, ground, probe, 3);
        write_f32(rdram, ground + 4, load(rdram, contact, fc::height));
        // Finding a floor isn't enough for the ground sprite and remains; the low bit of the
        // contact's flags must be set as well.
        on_floor = (load(rdram, contact, fc::flags) & 1) != 0;
    }

    // Starting 8 bytes into the sprite list and taking 2 off the count drops the class's first two
    // entries: a class with 6 sprites throws from the last 4. A count of 1 arrives as -1 and is
    // raised to 0 by class_piece_burst.
    fn::class_piece_burst(rdram, ctx, ptr(centre), ptr(read_u32(rdram, dd::piece_sprites + 4 * cls) + 8),
                          ptr(dd::piece_size_factors), read_u32(rdram, dd::piece_counts + 4 * cls) - 2,
                          scale, uint32_t{cls}, read_u32(rdram, dd::burst_bytes + 4 * cls) & 0xFF,
                          ptr(character), ptr(contact), tag, group);
    // A class in the pieces-only mode gets neither the small pieces nor the ground sprite and
    // remains, even when it stands on a floor.
    if (load(rdram, dd::info_of(cls), dd::info_mode) != dd::mode_pieces_only) {
        fn::small_piece_burst(rdram, ctx, ptr(centre), tag, group);
        if (on_floor) ground_sprite_and_remains(rdram, ctx, contact, ground, scratch, tag, group);
    }
    // Comes last because the bursts above still read the character, such as its team byte for
    // class 1.
    fn::char_mark_finished(rdram, ctx, into(character));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_break_apart_full, 0x1513783C, 0),
    GAME_FUNC(class_piece_burst, 0x1513A24C, 0),
    GAME_FUNC(small_piece_burst, 0x1513A48C, 0),
    GAME_FUNC(break_point_burst, 0x1513A5E0, 0),
    GAME_FUNC(piece_countdown_message, 0x1513B0B8, 0),
};
} // namespace

extern const FunctionTable piece_burst_functions = functions;

} // namespace game
