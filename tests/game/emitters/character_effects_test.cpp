// Character effects on the real heap, object lists and matrix library: a
// wobble strip's pushes, spring substeps, give-way sound and mesh bend; the
// damage-over-time routines and the effect message relay; ceiling drips; a
// shard burst's pieces, ageing, removal and display list; after-image
// records, their fade, poses, spacing and ghost draws.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "game/chardraw/pose.h"
#include "game/emitters/afterimages.h"
#include "game/emitters/ceiling_drip.h"
#include "game/emitters/char_effect_dot.h"
#include "game/emitters/shard_burst.h"
#include "game/emitters/wobble_strips.h"
#include "game/frame.h"
#include "game/characters/character_record.h"
#include "game/framework/state_resets.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/leaf_maths.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/modes/object_lists.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/heap_walk.h"
#include "support/random_draws.h"
#include "game/audio/positioned_sounds.h"
#include "game/characters/attacks.h"
#include "game/characters/character_services.h"
#include "game/chardraw/draw_pass.h"
#include "game/chardraw/type_assets.h"
#include "game/debris_effects/bound_groups.h"
#include "game/debris_effects/landing.h"
#include "game/gfx/scenery.h"
#include "game/modes/object_messages.h"
#include "game/modes/sprite_objects.h"
#include "game/gfx/matrix.h"
#include "support/length_spy.h"

namespace character_effects_test {

using game::vaddr;
namespace wk = game::wobble_strip_kind;
namespace wp = game::wobble_point;
namespace sd = game::state_data;
namespace sb = game::shard_burst;
namespace sp = game::shard_piece;
// The ticks of the current frame scale the timed updates. The parity byte picks which of two
// buffers a routine writes, so tests set it before checking a particular buffer.
constexpr vaddr frame_ticks = 0x800BE9E4, frame_parity = 0x800BE9C0;
constexpr vaddr characters = 0x800CC2D0;
// The stride of the character table. Character c starts at characters + 812 x c, and an address is
// turned back into a slot number by the same step.
constexpr uint32_t character_size = 812;
constexpr vaddr objects = 0x80600000;  // the DbObject table
// The source vertices and the two output buffers of the mesh bend. Output 0 belongs to parity 0
// and output 1 to parity 1.
constexpr vaddr source = 0x80610000, out0 = 0x80611000, out1 = 0x80612000;
constexpr vaddr dl = 0x80620000;
constexpr float pi = 3.14159265358979f;

// The base of all the fixtures here. It sets up a real heap, maths tables and a small world of
// four absent characters and two scenery objects. Derived fixtures call its SetUp first and then
// add their own fakes and records.
class CharacterEffects : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        neighbours.fake(game::fn::sound_play_3d);
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        // One tick per frame is the default. Tests that need a longer frame overwrite it, and the
        // per-tick expectations below count on it.
        write_u32(frame_ticks, 1);
        write_u8(frame_parity, 0);
        // Emulated RAM holds no game data in these tests, so the degrees-to-radians factor has to
        // be planted before a routine turns an angle.
        write_f32(game::shard_data::degree_factor, pi / 180.0f);
        // A zero first word marks a character slot as empty. Tests bring a character in with stand
        // and take it out by writing 0 here again.
        for (uint32_t c = 0; c < 4; c++) write_u32(characters + character_size * c, 0);
        // Two scenery objects; object 1 carries the strip.
        write_u32(game::dbobj_count, 2);
        write_u32(game::dbobjs, objects);
        // Object 1 of the table, at (100, 50, -20). The strip kinds name it by index, so the
        // expected world positions are this point plus a local offset.
        carrier = objects + game::dbobj::size;
        write_u16(carrier + game::dbobj::pos, 100);
        write_u16(carrier + game::dbobj::pos + 2, 50);
        write_u16(carrier + game::dbobj::pos + 4, static_cast<uint16_t>(-20));
        // Kinds 0 and 2 are both made ready because the give-way sound differs between them. Tests
        // call kind again to change the push, damping or bias.
        kind(0, -12);
        kind(2, -12);
    }

    // Strip kind k: no bias or damping, the point index -1.25 x local z
    // (z from -31 to 0), x from 0 to 200, carried by object 1.
    vaddr kind(uint32_t k, int8_t push, float damping = 0.0f, float bias = 0.0f) {
        // The scale of -0.03125 over 40 points makes the -1.25 per unit: local z -8 gives 8 x
        // 0.03125 x 40 = 10. The bounds of -31 and 200 are the edges the push test steps over.
        const vaddr p = sd::wobble_strip_params + wk::size * k;
        game::store(rdram, p, wk::bias, bias);
        game::store(rdram, p, wk::damping, damping);
        game::store(rdram, p, wk::z_scale, -0.03125f);
        game::store(rdram, p, wk::z_bound, -31);
        game::store(rdram, p, wk::x_bound, 200);
        game::store(rdram, p, wk::yaw, 0);
        game::store(rdram, p, wk::object, 1);
        game::store(rdram, p, wk::far_end, 0);
        game::store(rdram, p, wk::push, push);
        return p;
    }
    // One strip of kind k, registered by the room set-up routines.
    vaddr strip(uint32_t k = 0) {
        // Clearing the registry first makes kind k strip 0, whatever was registered before. The
        // returned address is that of strip 0's chain of points.
        call(game::float_block_registry_clear);
        call(game::float_block_register, k);
        return read_u32(sd::wobble_strip_points);
    }
    // Character c standing at the carrier's local (x, z), at the strip's height.
    vaddr stand(uint32_t c, float lx, float lz, int16_t anim = 0, float lift = 0.0f, float dy = 0.0f) {
        // Places the character relative to the carrier without any turn. For a strip with a yaw,
        // the caller must pass coordinates that are already turned.
        const vaddr ch = characters + character_size * c;
        write_u32(ch, 1);
        write_f32(ch + 0x14, 100.0f + lx);
        write_f32(ch + 0x18, 50.0f + dy);
        write_f32(ch + 0x1C, -20.0f + lz);
        // The lift is a field apart from the height at 0x18, so a test can raise one and leave the
        // other at the strip's level.
        write_f32(ch + 0x28, lift);
        write_u16(ch + 0x84, static_cast<uint16_t>(anim));
        return ch;
    }
    static vaddr point(vaddr b, uint32_t k) { return b + wp::size * k; }
    float force(vaddr b, uint32_t k) { return game::load(rdram, point(b, k), wp::force); }
    float velocity(vaddr b, uint32_t k) { return game::load(rdram, point(b, k), wp::velocity); }
    float disp(vaddr b, uint32_t k) { return game::load(rdram, point(b, k), wp::displacement); }
    // Asks for the push of character c on point k of strip i. The result is read as signed because
    // pushes are negative, that is, downward.
    int32_t push(uint32_t c, uint32_t k, uint32_t i = 0) { return S32(call(game::wobble_strip_push, c, k, i)); }

    vaddr carrier = 0;
    std::optional<test::RandomDraws> draws;
};

// --- Wobble strips ---------------------------------------------------------

TEST_F(CharacterEffects, PushFallsOnTheNearestPointAndItsNeighbours) {
    // Point index 10; with the strip turned half round, from the carrier's
    // other side.
    struct Case {
        int16_t yaw;
        float lx, lz;
    };
    // Local z -8 gives point 10. That point takes the full push of -12, its neighbours take half,
    // and two points away nothing is left. With a yaw of 180 the position (-50, 8) turns into (50,
    // -8), so the same numbers must come out.
    for (const Case& c : {Case{0, 50.0f, -8.0f}, Case{180, -50.0f, 8.0f}}) {
        SCOPED_TRACE(c.yaw);
        game::store(rdram, sd::wobble_strip_params, wk::yaw, c.yaw);
        strip();
        stand(0, c.lx, c.lz);
        // Entry 0 stands for point 8, hence the k - 8 in the check.
        const int32_t expected[] = {0, -6, -12, -6, 0};
        for (uint32_t k = 8; k <= 12; k++) EXPECT_EQ(push(0, k), expected[k - 8]) << k;
    }
}

TEST_F(CharacterEffects, PushIgnoresCharactersOffTheStripAndBadIndexes) {
    struct Case {
        const char* what;
        float lx, lz, lift, dy;
        uint32_t strip;
        int16_t object;
    };
    // The first row is the one that pushes. Each later row changes a single field from it, so a
    // wrong result names the test that was missed.
    const Case cases[] = {
        {"on the strip", 50, -8, 0, 0, 0, 1},
        {"lifted above 3", 50, -8, 3.5f, 0, 0, 1},
        {"301 above", 50, -8, 0, 301, 0, 1},
        {"301 below", 50, -8, 0, -301, 0, 1},
        {"past the near end", 50, 1, 0, 0, 0, 1},
        {"past the far end", 50, -32, 0, 0, 0, 1},
        {"left of the strip", -1, -8, 0, 0, 0, 1},
        {"right of the strip", 201, -8, 0, 0, 0, 1},
        {"strip not registered", 50, -8, 0, 0, 1, 1},
        {"strip past eight", 50, -8, 0, 0, 9, 1},
        {"object past the table", 50, -8, 0, 0, 0, 2},
        {"negative object", 50, -8, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The object index is stored before the strip is registered, so the index is already in
        // place at registration and at the push.
        game::store(rdram, sd::wobble_strip_params, wk::object, c.object);
        strip();
        stand(0, c.lx, c.lz, 0, c.lift, c.dy);
        // -12 is expected when every field still has the first row's value, and 0 as soon as one
        // differs.
        EXPECT_EQ(push(0, 10, c.strip), c.lift == 0 && c.dy == 0 && c.lz == -8 && c.lx == 50 && c.strip == 0 &&
                                                 c.object == 1
                                             ? -12
                                             : 0);
    }
}

// The index keeps its fraction, which the mesh bend needs for blending: z -9 gives 11.25. Past the
// ends it is held to the chain: z 4 would give -5 and becomes 0, and z -40 would give 50 and
// becomes 39.
TEST_F(CharacterEffects, PointIndexIsClampedToTheChain) {
    strip();
    struct Case {
        int32_t z;
        float p;
    };
    const Case cases[] = {{-8, 10.0f}, {-9, 11.25f}, {0, 0.0f}, {4, 0.0f}, {-40, 39.0f}};
    for (const Case& c : cases) {
        call(game::wobble_strip_point_at, static_cast<uint32_t>(c.z), 0u);
        // The routine returns a float, so the result is read from f0 and not from r2.
        EXPECT_EQ(ctx.f0.fl, c.p) << c.z;
    }
    // A NaN scale must not lead a caller past the 40 points.
    game::store(rdram, sd::wobble_strip_params, wk::z_scale, std::nanf(""));
    // Comparisons with a NaN are false, so a clamp can let it through. The expected 0 keeps the
    // index usable.
    call(game::wobble_strip_point_at, static_cast<uint32_t>(-8), 0u);
    EXPECT_EQ(ctx.f0.fl, 0.0f);
}

TEST_F(CharacterEffects, UpdateSumsThePushesIntoTheForces) {
    // No damping: every velocity is 0 after each substep, so the last
    // substep's forces are the kind's bias plus the pushes.
    struct Case {
        int16_t anim;
        float centre, side;
    };
    // A bias with an exact binary fraction, so the sums can be compared with EXPECT_EQ.
    constexpr float bias = 0.25f;
    kind(0, -12, 0.0f, bias);
    // Both rows stand at point 10. With animation 75 the push doubles from -12 to -24 at the
    // centre and from -6 to -12 beside it.
    for (const Case& c : {Case{0, -12, -6}, Case{75, -24, -12}}) {
        SCOPED_TRACE(c.anim);
        const vaddr b = strip();
        stand(1, 50.0f, -8.0f, c.anim);
        call(game::wobble_strip_update);
        // The two end points are left out of the force check. Displacements stay 0 because a
        // damping factor of 0 wipes out the velocity before it can move a point.
        for (uint32_t k = 1; k < 39; k++) {
            const float want = bias + (k == 10 ? c.centre : (k == 9 || k == 11) ? c.side : 0.0f);
            EXPECT_EQ(force(b, k), want) << k;
            EXPECT_EQ(disp(b, k), 0.0f) << k;
        }
        EXPECT_EQ(disp(b, 39), 0.0f);  // the far end never moves
    }
}

TEST_F(CharacterEffects, SmallVelocitiesSnapToRest) {
    // No push and no bias, so the velocities written below are the only source of movement. The
    // damping of 0.9 is a factor: it keeps nine tenths of the speed.
    kind(0, 0, 0.9f);
    const vaddr b = strip();
    // 1.0 and -1.0 both fall to 0.9 in size after damping and are snapped to rest, so neither sign
    // may move its point. 2.0 falls to 1.8, which is large enough to count.
    game::store(rdram, point(b, 5), wp::velocity, 1.0f);
    game::store(rdram, point(b, 15), wp::velocity, -1.0f);
    game::store(rdram, point(b, 25), wp::velocity, 2.0f);
    call(game::wobble_strip_update);
    EXPECT_EQ(disp(b, 5), 0.0f);
    EXPECT_EQ(disp(b, 15), 0.0f);
    // 2.0 x 0.9 lifts the point by 1.8; its neighbours pull back in whole
    // units only (-1 and -1): -0.18 rests, then -1.8 brings it down again.
    // The neighbours' pull of +1 each is 0.9 after damping: they stay.
    EXPECT_EQ(disp(b, 25), 0.0f);
    // Third substep: the velocity was snapped to 0, the two neighbours pull with -1 each, and (0 -
    // 2) x 0.9 = -1.8. Added to the height of 1.8, that returns the point to 0.
    EXPECT_FLOAT_EQ(velocity(b, 25), -1.8f);
    // Movement must not spread along the chain. Point 25 has its own checks above.
    for (uint32_t k = 1; k < 39; k++) {
        if (k != 25) { EXPECT_EQ(velocity(b, k), 0.0f) << k; }
        if (k != 25) { EXPECT_EQ(disp(b, k), 0.0f) << k; }
    }
}

// A push of -100 without damping makes the strip give hard. An update runs several substeps, yet
// exactly one sound is expected, placed at the character whose push was counted last.
TEST_F(CharacterEffects, HardGiveSoundsOnceAtThePusher) {
    struct Case {
        uint32_t kind;
        std::vector<uint32_t> rand;
        uint32_t id, draws;
    };
    // Kind 0 settles its sound with one draw. Kind 2 takes a second draw, and values 8 and 7 lead
    // to two different ids.
    const Case cases[] = {{0, {5}, 15, 1}, {2, {5, 8}, 0x50F, 2}, {2, {5, 7}, 0x507, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Calls and draws are counted per case, so both records have to be emptied before the next
        // one.
        neighbours.clear_calls();
        draws->clear();
        const vaddr p = kind(c.kind, -100, 1.0f);
        strip(c.kind);
        for (uint32_t r : c.rand) draws->script_u32({r});
        stand(2, 50.0f, -8.0f);
        // Local z -30 gives index 37.5, well away from character 2 at point 10. Character 0 has
        // the lower slot, so the check tells the last push in point order from the last one in
        // slot order.
        stand(0, 50.0f, -30.0f);  // not on point 10's neighbours, but pushing: L is the last pusher
        call(game::wobble_strip_update);
        const auto calls = neighbours.calls_to(game::fn::sound_play_3d);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(draws->u32_draws(), c.draws);
        EXPECT_EQ(calls[0].u32("id"), c.id);
        EXPECT_EQ(calls[0].u32("volume"), 24000u);
        // The last push in point order is character 0's near point 37.
        const uint32_t tail[] = {0, 100 + 50, 50, static_cast<uint32_t>(-20 - 30), 300, 800};
        const std::vector<uint32_t> words = test::declared_words(calls[0], 4, 10);
        for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(words[i], tail[i]) << i;
        // The sound leaves the countdown running. The next test shows how it runs down.
        EXPECT_EQ(game::load(rdram, p, wk::sound_countdown), 185);
        write_u32(characters, 0);
        write_u32(characters + 2 * character_size, 0);
    }
}

// The countdown loses the frame's ticks in each of three substeps while someone pushes, stops at
// 0, and is cleared at once when nobody pushes. The push of -2 is too weak to set off a sound,
// which would rearm it.
TEST_F(CharacterEffects, CountdownRunsDownWhilePushedAndClearsWhenNot) {
    const vaddr p = kind(0, -2);
    strip();
    game::store(rdram, p, wk::sound_countdown, 7);
    write_u32(frame_ticks, 2);
    stand(0, 50.0f, -8.0f);
    call(game::wobble_strip_update);
    EXPECT_EQ(game::load(rdram, p, wk::sound_countdown), 1);  // 7 - 2 x 3
    // 1 - 6 would be negative. The second update must stop at 0.
    call(game::wobble_strip_update);
    EXPECT_EQ(game::load(rdram, p, wk::sound_countdown), 0);  // not below 0
    game::store(rdram, p, wk::sound_countdown, 9);
    // With the character gone, 9 must drop straight to 0 and not to 3.
    write_u32(characters, 0);
    call(game::wobble_strip_update);
    EXPECT_EQ(game::load(rdram, p, wk::sound_countdown), 0);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_3d), 0u);
}

// Displacements are stored in sixteenths of a unit. Each vertex takes the height at its own local
// z, and the carrier's position is then added: 4 + 10 + 50 = 64 for the first vertex.
TEST_F(CharacterEffects, DeformBendsTheCarriersVerticesByTheChain) {
    const vaddr b = strip();
    game::store(rdram, point(b, 10), wp::displacement, 160.0f);
    game::store(rdram, point(b, 11), wp::displacement, 320.0f);
    game::store(rdram, point(b, 39), wp::displacement, 64.0f);
    // Four source vertices are written but the object claims three, so the fourth output slot
    // shows whether the count is kept.
    write_u16(carrier + game::dbobj::vertex_count, 3);
    // The object's routine parameter is the strip number. It ties the drawn object to strip 0.
    write_u32(carrier + game::dbobj::routine_params, 0);
    write_u32(carrier + game::dbobj::source_vertices, source);
    write_u32(carrier + game::dbobj::vertex_buffers, out0);
    write_u32(carrier + game::dbobj::vertex_buffers + 4, out1);
    const int16_t in[4][3] = {{3, 4, -8}, {5, -2, -9}, {7, 1, -40}, {9, 9, -8}};
    for (uint32_t v = 0; v < 4; v++) {
        // Vertices are 16 bytes apart, and the position is the first three signed halves.
        for (uint32_t j = 0; j < 3; j++) write_u16(source + 16 * v + 2 * j, static_cast<uint16_t>(in[v][j]));
    }
    // A marker pattern in both outputs. Bytes 6 to 15 of a vertex, the slot after the last one and
    // the buffer of the other parity must all keep it.
    for (uint32_t i = 0; i < 64; i += 4) {
        write_u32(out0 + i, 0xABABABAB);
        write_u32(out1 + i, 0xABABABAB);
    }
    write_u8(frame_parity, 1);
    call(game::wobble_strip_deform, carrier);
    // Point 10 (+10 units); 11.25 between 11 and 12 (240 / 16 = 15); the far
    // end blended with itself (64 / 16 = 4).
    const int16_t want[3][3] = {{103, 64, -28}, {105, 63, -29}, {107, 55, -60}};
    // 11.25 lies a quarter of the way from point 11 at 320 to point 12 at 0: 320 x 0.75 = 240, or
    // 15 units, so the second height is -2 + 15 + 50 = 63.
    for (uint32_t v = 0; v < 3; v++) {
        for (uint32_t j = 0; j < 3; j++) EXPECT_EQ(static_cast<int16_t>(read_u16(out1 + 16 * v + 2 * j)), want[v][j]) << v << j;
        for (uint32_t j = 6; j < 16; j++) EXPECT_EQ(read_u8(out1 + 16 * v + j), 0xABu) << v << j;
    }
    EXPECT_EQ(read_u32(out1 + 48), 0xABABABABu);  // past the vertex count
    EXPECT_EQ(read_u32(out0), 0xABABABABu);        // the other parity's buffer

    // A strip turned half round turns its vertices back about the carrier.
    game::store(rdram, sd::wobble_strip_params, wk::yaw, int16_t{180});
    call(game::wobble_strip_deform, carrier);
    // The half turn changes the sign of the local x and z: 100 - 3 = 97 and -20 + 8 = -12. The
    // heights stay the same because the point is still chosen by the vertex's local z.
    const int16_t turned[3][3] = {{97, 64, -12}, {95, 63, -11}, {93, 55, 20}};
    for (uint32_t v = 0; v < 3; v++) {
        for (uint32_t j = 0; j < 3; j++)
            EXPECT_EQ(static_cast<int16_t>(read_u16(out1 + 16 * v + 2 * j)), turned[v][j]) << v << j;
    }
    game::store(rdram, sd::wobble_strip_params, wk::yaw, int16_t{0});

    // Strip 5 was never registered. Parity 0 now selects the untouched first output, so a single
    // write would break the pattern there.
    write_u32(carrier + game::dbobj::routine_params, 5);  // no such strip
    write_u8(frame_parity, 0);
    call(game::wobble_strip_deform, carrier);
    EXPECT_EQ(read_u32(out0), 0xABABABABu);
}

// --- Damage over time and the effect message relay -------------------------

namespace ce = game::char_effect;
namespace dt = game::dot_tail;
constexpr vaddr effect = 0x80660000, data = 0x80660200, player_state = 0x80661000;

// A damage-over-time effect on character 1 by character 2, as its creator
// leaves it.
void dot_effect(uint8_t* rdram, vaddr owner, vaddr attacker) {
    // Clears the whole block first, so fields left by an earlier case cannot leak into the next
    // one.
    for (uint32_t i = 0; i < 0xA0; i += 4) game::write_u32(rdram, effect + i, 0);
    game::store(rdram, effect, ce::owner, owner);
    game::store(rdram, effect, dt::period, dt::start_period);
    // The starting accumulator is 5, as the cases below show, so the first hit comes 120 ticks in
    // and later ones 125 ticks apart.
    game::store(rdram, effect, dt::accumulator, dt::start_accumulator);
    game::store(rdram, effect, dt::attacker, attacker);
}

TEST_F(CharacterEffects, DamageOverTimeHitsOncePerPeriod) {
    neighbours.fake(game::fn::char_hit_from_object);
    const vaddr owner = characters + character_size, attacker = characters + 2 * character_size;
    struct Case {
        const char* what;
        int32_t period;
        vaddr attacker;
        std::vector<int32_t> frames;  // ticks per update
        size_t hits;
        int32_t left;
    };
    // A hit takes one period off the accumulator. 5 + 400 = 405 holds three periods of 125 and
    // leaves 30. Without an attacker the periods are still taken off but nothing is hit. A period
    // of 0 or less must skip the loop, which could otherwise never end.
    const Case cases[] = {
        {"first hit 120 ticks in", 125, attacker, {119, 1}, 1, 0},
        {"not before", 125, attacker, {119}, 0, 124},
        {"a long frame hits several times", 125, attacker, {400}, 3, 30},
        {"a period of 0 never loops", 0, attacker, {400}, 0, 405},
        {"a negative period never loops", -5, attacker, {10}, 0, 15},
        {"no attacker, no hit", 125, 0, {400}, 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        neighbours.clear_calls();
        dot_effect(rdram, owner, c.attacker);
        // Stored after dot_effect, which has just written the standard period.
        game::store(rdram, effect, dt::period, c.period);
        for (int32_t t : c.frames) {
            write_u32(frame_ticks, static_cast<uint32_t>(t));
            // The update answers 1 in every case, also when there is no attacker or no usable
            // period.
            EXPECT_EQ(call(game::char_effect_dot_update, effect), 1);
        }
        const auto hits = neighbours.calls_to(game::fn::char_hit_from_object);
        EXPECT_EQ(hits.size(), c.hits);
        for (const auto& h : hits) {
            EXPECT_EQ(h.address("target"), owner);
            EXPECT_EQ(h.u32("flags"), 0x00060021u);
            // The attacker is passed on as a slot number worked out from its address: two strides
            // into the table is slot 2.
            EXPECT_EQ(h.u32("owner"), 2u);  // the attacker's slot
        }
        EXPECT_EQ(game::load(rdram, effect, dt::accumulator), c.left);
    }
}

TEST_F(CharacterEffects, DamageOverTimeKeepsThePlayerFlags) {
    neighbours.fake(game::fn::char_hit_from_object);
    const vaddr owner = characters + character_size;
    // The word at 0x31C leads from the character to its player state. The routines must do without
    // it when it is null, as the last release checks.
    write_u32(owner + 0x31C, player_state);
    write_u8(player_state + 0x84, 0);
    write_u16(player_state + 0x46, 7);
    write_u8(player_state + 0x1AC, 1);
    dot_effect(rdram, owner, 0);
    call(game::char_effect_dot_update, effect);
    // With the byte at 0x84 clear, the update raises the half at 0x46 from 7 to 1000. With it set,
    // the 7 written again below must stay.
    EXPECT_EQ(read_u16(player_state + 0x46), 1000u);
    write_u8(player_state + 0x84, 1);
    write_u16(player_state + 0x46, 7);
    call(game::char_effect_dot_update, effect);
    EXPECT_EQ(read_u16(player_state + 0x46), 7u);
    // Release clears the byte at 0x1AC that was set to 1 above.
    call(game::char_effect_dot_release, effect);
    EXPECT_EQ(read_u8(player_state + 0x1AC), 0u);
    write_u32(owner + 0x31C, 0);
    call(game::char_effect_dot_release, effect);  // no player state: nothing
}

TEST_F(CharacterEffects, HandOverSwapsTheAttacker) {
    constexpr vaddr a = 0x80670000, b = 0x80670400, other = 0x80670800;
    struct Case {
        uint32_t message;
        vaddr old_record, new_record, attacker, after;
    };
    // Message 45 names two records. An attacker equal to either one is exchanged for the other, so
    // a becomes b whichever way round they are given. A pair that does not name the attacker
    // changes nothing, and neither does message 44.
    const Case cases[] = {{45, a, b, a, b}, {45, b, a, a, b}, {45, b, other, a, a}, {44, a, b, a, a}};
    for (const Case& c : cases) {
        dot_effect(rdram, a, c.attacker);
        write_u32(data, c.old_record);
        write_u32(data + 4, c.new_record);
        call(game::char_effect_dot_message, effect, data, c.message);
        EXPECT_EQ(game::load(rdram, effect, dt::attacker), c.after) << c.message << " " << c.old_record;
    }
}

// On message 42 the effect ends if the message names its owner, by record address or by id. In
// either case the message must still reach the caller's own routine, with its arguments unchanged.
TEST_F(CharacterEffects, RelayEndsTheOwnersEffectsAndPassesEveryMessageOn) {
    constexpr vaddr caller_message = 0x80680000;  // a routine of game data, faked
    ASSERT_NE(effect, data) << "the destroyed object must tell the effect from its data block";
    neighbours.fake(game::fn::object_destroy);
    neighbours.fake(caller_message);
    // Entry 1 of the routine table, four bytes in. The effects below carry caller number 1 to
    // select it.
    write_u32(game::char_effect_data::caller_messages + 4, caller_message);
    const vaddr owner = characters + character_size;
    struct Case {
        uint32_t message;
        vaddr record;
        uint8_t id;
        size_t destroyed;
    };
    // The effect's owner id is 9. The second row matches by id alone and the third by nothing. The
    // last row matches by both, but its message is not 42.
    const Case cases[] = {{42, owner, 0, 1}, {42, 0x80690000, 9, 1}, {42, 0x80690000, 8, 0}, {13, owner, 9, 0}};
    for (const Case& c : cases) {
        neighbours.clear_calls();
        dot_effect(rdram, owner, 0);
        game::store(rdram, effect, ce::owner_id, 9);
        game::store(rdram, effect, ce::caller, 1);
        write_u32(data, c.record);
        // The whole word is cleared before the id byte is written, so the three bytes beside it
        // are 0.
        write_u32(data + 4, 0);
        write_u8(data + 4, c.id);
        call(game::char_effect_message_relay, effect, data, c.message);
        const auto destroyed = neighbours.calls_to(game::fn::object_destroy);
        ASSERT_EQ(destroyed.size(), c.destroyed) << c.message << " " << int{c.id};
        if (c.destroyed) { EXPECT_EQ(destroyed[0].address("object"), effect) << "the effect goes, not the data block"; }
        const auto relayed = neighbours.calls_to(caller_message);
        // One relayed call is expected in each case, also when the effect has just been handed to
        // the destroy routine.
        ASSERT_EQ(relayed.size(), 1u);
        EXPECT_EQ(relayed[0].args[0], effect);
        EXPECT_EQ(relayed[0].args[1], data);
        EXPECT_EQ(relayed[0].args[2], c.message);
    }
    neighbours.clear_calls();
    game::store(rdram, effect, ce::caller, 2);  // a null entry: no caller routine
    call(game::char_effect_message_relay, effect, data, 13u);
    EXPECT_EQ(neighbours.calls().size(), 0u);
}

// Message 42 goes through the family's owner test, not a test of the relay's
// own: a replacement of that routine decides which effects end.
TEST_F(CharacterEffects, RelayLeavesTheOwnerTestToTheFamilysRoutine) {
    // Destroy is faked so that the effect block stays intact. The faked owner test never says yes,
    // although the data below matches by record and by id.
    neighbours.fake(game::fn::object_destroy);
    neighbours.fake(game::fn::bound_group_owner_gone);
    const vaddr owner = characters + character_size;
    for (const uint32_t message : {42u, 13u, 0u}) {
        neighbours.clear_calls();
        dot_effect(rdram, owner, 0);
        game::store(rdram, effect, ce::owner_id, 9);
        game::store(rdram, effect, ce::caller, 2);  // no caller routine
        write_u32(data, owner);
        write_u32(data + 4, 0);
        write_u8(data + 4, 9);
        call(game::char_effect_message_relay, effect, data, message);
        const auto tested = neighbours.calls_to(game::fn::bound_group_owner_gone);
        // The owner test is asked once for message 42 and not at all for the other two.
        ASSERT_EQ(tested.size(), message == 42 ? 1u : 0u) << message;
        if (!tested.empty()) {
            EXPECT_EQ(tested[0].address("group"), effect);
            EXPECT_EQ(tested[0].address("data"), data);
        }
        // The data would match in the real test, so a destroy call here would mean that the relay
        // did its own comparison.
        EXPECT_TRUE(neighbours.calls_to(game::fn::object_destroy).empty()) << message;
    }
}

TEST_F(CharacterEffects, ReleaseNoticeTellsTheEffectsAndTheEmitters) {
    // The values are copied while the broadcast runs. A message block used again for the second
    // broadcast therefore cannot change the first entry.
    std::vector<std::array<uint32_t, 4>> told;  // class, data word, id, message
    neighbours.fake(game::fn::object_broadcast_classes, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::object_broadcast_classes);
        const vaddr d = received.address("data");
        told.push_back({game::read_u32(rd, received.address("classes")), game::read_u32(rd, d),
                        game::read_u8(rd, d + 4), received.u32("message")});
    });
    // Two different class numbers are planted, so the record shows which list each message was
    // sent to: 42 to class 62 and 73 to class 33.
    write_u32(game::bound_group_data::broadcast_class, 62);
    write_u32(0x800A74D4, 33);
    const vaddr c = characters + character_size;
    write_u8(c + 0x3B, 5);
    call(game::char_effects_release_notice, c);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], (std::array<uint32_t, 4>{62, c, 5, 42}));
    EXPECT_EQ(told[1], (std::array<uint32_t, 4>{33, c, 5, 73}));

    // Message 42 goes through the one-class broadcast the effects' code owns.
    neighbours.fake(game::fn::broadcast_class_list_b);
    neighbours.clear_calls();
    call(game::char_effects_release_notice, c);
    const auto sent = neighbours.calls_to(game::fn::broadcast_class_list_b);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(read_u32(sent[0].address("data")), c);
    EXPECT_EQ(read_u8(sent[0].address("data") + 4), 5u);
    EXPECT_EQ(sent[0].u32("code"), 42u);
}

// --- Ceiling drips ---------------------------------------------------------

namespace cdp = game::ceiling_drip;
namespace dr = game::ceiling_drop;
constexpr vaddr drip = 0x80690000;
// The value that means there is no floor below. It is planted as a float, while the drip stores
// its floor as a signed half. -30000 fits both exactly.
constexpr float no_floor = -30000.0f;

// The sprite set-up and the splash are faked, and the drop itself is made and listed by the real
// object code. The drip block is written by hand as a class of its own would leave it: cleared,
// then tag, group and position.
class CeilingDrips : public CharacterEffects {
protected:
    void SetUp() override {
        CharacterEffects::SetUp();
        neighbours.fake(game::fn::sprite_quad_init);
        neighbours.fake(game::fn::splat_scatter);
        write_f32(cdp::no_floor, no_floor);
        for (uint32_t i = 0; i < 0x34; i += 4) write_u32(drip + i, 0);
        write_u8(drip + 0x01, 0);     // group
        write_u8(drip + 0x0C, 0x21);  // tag
        game::store(rdram, drip, cdp::x, 10);
        game::store(rdram, drip, cdp::y, 500);
        game::store(rdram, drip, cdp::z, -30);
    }
    // The newest class-14 quad of group 0.
    vaddr newest_drop() { return read_u32(game::object_list_head(0, 14)); }
    // Runs the drop until it ends; the number of falling frames.
    int fall(vaddr q) {
        int frames = 0;
        // A finished drop is marked with frame -1 and stays readable, which the tests use to check
        // its last values. The limit of 1000 keeps a drop that never ends from hanging the run.
        while (game::load(rdram, q, dr::frame) != -1 && frames < 1000) {
            call(game::ceiling_drip_fall, q);
            frames++;
        }
        return frames;
    }
};

// An expiry makes one drop, copies the drip's position, floor, tag and splash flag into it, and
// sets the timer again from a random draw.
TEST_F(CeilingDrips, ExpiryMakesTheDropAndRearms) {
    game::store(rdram, drip, cdp::floor_y, 100);
    game::store(rdram, drip, cdp::splat, 1);
    draws->script_u32({0xFF});
    call(game::ceiling_drip_expire, drip);
    // Of the 255 drawn, 127 is added to 100. The draw of 0 further down gives the lower end, 100.
    EXPECT_EQ(game::load(rdram, drip, cdp::timer), 100 + 127);
    const vaddr q = newest_drop();
    ASSERT_NE(q, 0u);
    EXPECT_EQ(read_u8(q + 0x0C), 0x21u);
    EXPECT_EQ(game::load(rdram, q, dr::y), 500);
    EXPECT_EQ(game::load(rdram, q, dr::floor_y), 100);
    EXPECT_EQ(game::load(rdram, q, dr::growth_limit), 10);
    EXPECT_EQ(game::load(rdram, q, dr::flags), 0x4880u);
    EXPECT_EQ(game::load(rdram, q, dr::sprite), 69);
    EXPECT_EQ(game::load(rdram, q, dr::routine), 15);
    EXPECT_EQ(game::load(rdram, q, dr::splat), 1);
    const auto init = neighbours.calls_to(game::fn::sprite_quad_init);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].u32("r"), 255u);
    EXPECT_EQ(init[0].u32("a"), 128u);
    draws->script_u32({0});
    call(game::ceiling_drip_expire, drip);
    EXPECT_EQ(game::load(rdram, drip, cdp::timer), 100);
}

// The drop first hangs and swells at its starting height, then falls. The splash is placed at the
// floor's height and not at the drop's, because the last step carries the drop below the floor.
TEST_F(CeilingDrips, DropGrowsThenFallsToItsFloorAndSplashes) {
    game::store(rdram, drip, cdp::floor_y, 100);
    game::store(rdram, drip, cdp::splat, 1);
    call(game::ceiling_drip_expire, drip);
    const vaddr q = newest_drop();
    int growing = 0;
    // Counts the calls until the size passes the growth limit of 10.
    while (game::load(rdram, q, dr::height) < 10) {
        call(game::ceiling_drip_fall, q);
        growing++;
    }
    EXPECT_EQ(growing, 9);  // counter 8 gives n = 2: size 16 on the ninth frame
    EXPECT_EQ(game::load(rdram, q, dr::height), 16);
    EXPECT_EQ(game::load(rdram, q, dr::width), 4);
    // The height has not changed yet: growing and falling do not overlap.
    EXPECT_EQ(game::load(rdram, q, dr::y), 500);
    fall(q);
    // The drop ends on the first step that takes it past 100, so its own y is lower than the
    // floor.
    EXPECT_LT(game::load(rdram, q, dr::y), 100);
    EXPECT_EQ(game::load(rdram, q, dr::fall_speed), 20);
    const auto splash = neighbours.calls_to(game::fn::splat_scatter);
    ASSERT_EQ(splash.size(), 1u);
    EXPECT_EQ(splash[0].u32("material"), 5u);
    EXPECT_EQ(splash[0].f32("size"), 30.0f);
    // The splash takes its position from a block in memory. Its y is the floor's 100, with the
    // drip's own x and z.
    EXPECT_EQ(splash[0].u32("shade"), 255u);
    EXPECT_EQ(splash[0].address("triangle"), 0u);
    const vaddr point = splash[0].address("position");
    EXPECT_EQ(read_f32(point), 10.0f);
    EXPECT_EQ(read_f32(point + 4), 100.0f);
    EXPECT_EQ(read_f32(point + 8), -30.0f);
    EXPECT_EQ(splash[0].u32("tag"), 0x21u);
}

TEST_F(CeilingDrips, WithoutAFloorDropsFall200AndNeverSplash) {
    game::store(rdram, drip, cdp::floor_y, static_cast<int16_t>(no_floor));
    game::store(rdram, drip, cdp::splat, 1);
    // The second round shows that the first expiry leaves the drip fit for another drop, with the
    // same floor of 500 - 200 = 300.
    for (int drop = 0; drop < 2; drop++) {
        call(game::ceiling_drip_expire, drip);
        const vaddr q = newest_drop();
        EXPECT_EQ(game::load(rdram, q, dr::floor_y), 300);
        EXPECT_EQ(game::load(rdram, q, dr::splat), 0);
        fall(q);
    }
    // The splash flag is cleared in the drip itself as well as in the drop.
    EXPECT_EQ(game::load(rdram, drip, cdp::splat), 0);
    EXPECT_EQ(neighbours.count(game::fn::splat_scatter), 0u);
    // A flag other than 1 leaves nothing either.
    game::store(rdram, drip, cdp::floor_y, 100);
    // The flag has to be set again because the drops without a floor cleared it. The floor is real
    // this time, so the value 2 is the one thing that holds back the splash.
    game::store(rdram, drip, cdp::splat, 2);
    call(game::ceiling_drip_expire, drip);
    fall(newest_drop());
    EXPECT_EQ(neighbours.count(game::fn::splat_scatter), 0u);
}

// --- Shard bursts ----------------------------------------------------------

class ShardBursts : public CharacterEffects {
protected:
    // Walks the burst list through its next links. Creation and removal are both checked by this
    // count.
    size_t burst_count() {
        size_t n = 0;
        for (vaddr o = read_u32(game::object_list_head(sb::group, sb::object_class)); o != 0;
             o = game::load(rdram, o, game::listed_object::next)) {
            n++;
        }
        return n;
    }
    // Sets up the arguments by hand because they mix kinds. The first two floats go in f12 and
    // f14, the third travels as bits in r6, the speed in r7 and the rest on the stack from 0x10.
    // It returns the new burst, or 0 if none was listed.
    vaddr create(int32_t speed, int16_t duration, uint32_t mask = 7) {
        const size_t before = burst_count();
        ctx.f12.fl = 1.0f;
        ctx.f14.fl = 2.0f;
        // 0x20 bytes hold the 16 bytes reserved for the register arguments and the four stack
        // words. The stack pointer must be put back afterwards, or the next call would run on a
        // shifted stack.
        const vaddr args = U32(ctx.r29) - 0x20;
        const gpr saved = ctx.r29;
        ctx.r29 = game::reg_of(args);
        write_u32(args + 0x10, static_cast<uint32_t>(duration));
        write_u32(args + 0x14, mask);
        write_f32(args + 0x18, 0.5f);
        write_f32(args + 0x1C, 2.0f);
        ctx.r4 = 0;
        ctx.r5 = 0;
        ctx.r6 = game::reg_of(game::float_bits(3.0f));
        ctx.r7 = static_cast<gpr>(speed);
        game::effect_class6_create(rdram, &ctx);
        ctx.r29 = saved;
        // Without this comparison a refused creation would return the head of the list, an older
        // burst.
        if (burst_count() == before) return 0;
        return read_u32(game::object_list_head(sb::group, sb::object_class));
    }
    vaddr piece(vaddr o, uint32_t p) { return game::load(rdram, o, sb::pieces) + sp::size * p; }
};

TEST_F(ShardBursts, CreateSpreadsThreeRingsOfFour) {
    // Per piece: two angle draws, then speed (speed 4 and up), radius, lifetime.
    std::vector<uint32_t> script;
    // Five draws for each of the twelve pieces, 60 in all. The first three grow with the piece
    // number, so a draw that goes to the wrong piece gives a wrong value.
    for (uint32_t p = 0; p < 12; p++) {
        for (uint32_t v : {0x13u + p, 0x25u + p, 0x40u + p, 0x19u, 0x3u}) script.push_back(v);
    }
    for (uint32_t v : script) draws->script_u32({v});
    const vaddr o = create(30, 20);
    ASSERT_NE(o, 0u);
    EXPECT_EQ(draws->u32_draws(), 60u);
    EXPECT_EQ(game::load(rdram, o, sb::clock), 0);
    EXPECT_EQ(game::load(rdram, o, sb::duration), 20);
    EXPECT_EQ(game::load(rdram, o, sb::centre[2]), 3.0f);
    EXPECT_EQ(game::load(rdram, o, sb::x_scale), 2.0f);
    EXPECT_EQ(game::load(rdram, o, sb::yz_scale), 0.5f);
    struct Want {
        uint32_t p;
        float a, b, c;
        uint8_t order;
    };
    // r1 = 0x13 + p, r2 = 0x25 + p.
    const Want wants[] = {
        {0, 7 - 3, 0, 0x25 - 30, 0},
        {5, 0, (0x18 & 63) + 450 - 570, 7 - (0x2A & 15), 0},
        {9, (0x1C & 63) + 810 - 30, 97 - (0x2E & 15), 0, 1},
    };
    // One piece from each ring of four is checked. Within a ring the pieces are 90 degrees apart,
    // hence 450 for piece 5 and 810 for piece 9. For piece 0 the angles come to 7 - 3 = 4 and 37 -
    // 30 = 7.
    for (const Want& w : wants) {
        const vaddr q = piece(o, w.p);
        EXPECT_EQ(game::load(rdram, q, sp::angles[0]), w.a) << w.p;
        EXPECT_EQ(game::load(rdram, q, sp::angles[1]), w.b) << w.p;
        EXPECT_EQ(game::load(rdram, q, sp::angles[2]), w.c) << w.p;
        EXPECT_EQ(game::load(rdram, q, sp::order), w.order) << w.p;
        // The third draw adds 0 to 6 to the speed. For piece 0, 0x40 is 64, 64 % 7 = 1, and the
        // speed is 31.
        EXPECT_EQ(game::load(rdram, q, sp::speed), static_cast<float>(30 + (0x40 + w.p) % 7)) << w.p;
        EXPECT_EQ(game::load(rdram, q, sp::radius), 9.0f) << w.p;
        // The last draw shortens the duration: 20 - 3 = 17.
        EXPECT_EQ(game::load(rdram, q, sp::lifetime), 17) << w.p;
        EXPECT_EQ(game::load(rdram, q, sp::age), 0) << w.p;
    }
}

TEST_F(ShardBursts, SlowBurstsKeepTheirSpeedWithoutADraw) {
    const vaddr o = create(3, 15);
    ASSERT_NE(o, 0u);
    // Four draws for each of the twelve pieces. Below a speed of 4 the speed draw is left out, so
    // later draws move up by one.
    EXPECT_EQ(draws->u32_draws(), 48u);
    for (uint32_t p = 0; p < 12; p++) EXPECT_EQ(game::load(rdram, piece(o, p), sp::speed), 3.0f) << p;
}

// A piece moves outwards by its speed less a share that grows with its age, and stops at its
// lifetime. The burst itself outlasts its pieces: after its duration it is marked as ended, draws
// nothing, and goes away on the following update.
TEST_F(ShardBursts, PiecesSlowToTheirLifetimeAndTheBurstEndsAfterItsDuration) {
    const vaddr o = create(3, 15);
    ASSERT_NE(o, 0u);
    const vaddr buffer = game::load(rdram, o, sb::pieces);
    const vaddr q = piece(o, 0);
    // Small round values replace the random ones, so the first step can be worked out by hand.
    game::store(rdram, q, sp::lifetime, 10);
    game::store(rdram, q, sp::radius, 0.0f);
    // A speed whose third is not 1, so the slowing term keeps its factor.
    game::store(rdram, q, sp::speed, 2.4f);
    // The age is divided by the lifetime, so a lifetime of 0 has to be left out of the
    // calculation.
    game::store(rdram, piece(o, 1), sp::lifetime, 0);  // never ages, never divides
    write_u32(frame_ticks, 2);
    call(game::effect_class6_update, o);
    // After one update of 2 ticks the age is 2: 2.4 - 0.8 x 2 / 10 = 2.24.
    EXPECT_FLOAT_EQ(game::load(rdram, q, sp::radius), 2.4f - 2.4f / 3.0f * 2 / 10);  // 2.24
    for (int i = 0; i < 6; i++) call(game::effect_class6_update, o);
    // Seven updates of 2 ticks make 14, but the age stops at 10.
    EXPECT_EQ(game::load(rdram, q, sp::age), 10);  // capped at the lifetime
    const float stopped = game::load(rdram, q, sp::radius);
    EXPECT_EQ(game::load(rdram, piece(o, 1), sp::age), 0);
    EXPECT_EQ(game::load(rdram, o, sb::clock), 14);
    call(game::effect_class6_update, o);  // the eighth: 16 passes 15
    // -10 marks the burst as ended. The radius must not move in this update, and the draw below
    // must return the list pointer unchanged.
    EXPECT_EQ(game::load(rdram, o, sb::clock), -10);
    EXPECT_EQ(game::load(rdram, q, sp::radius), stopped);
    EXPECT_EQ(U32(call(game::effect_class6_draw, dl, o, 0u)), dl);
    // Still listed for this one frame. The next update unlinks it and gives back the piece buffer.
    EXPECT_EQ(burst_count(), 1u);
    call(game::effect_class6_update, o);
    EXPECT_EQ(burst_count(), 0u);
    bool freed = true;
    // Walks the heap's block chain. Data starts 12 bytes after a block's start, and the top byte
    // of the word before the data is the owner, 0 for a free block. A buffer that has been joined
    // to a free neighbour no longer starts a block and counts as freed too.
    for (vaddr b = read_u32(game::heap_globals::first_block); b != 0; b = read_u32(b)) {
        if (b + 12 == buffer && (read_u32(b + 8) >> 24) != 0) freed = false;
    }
    EXPECT_TRUE(freed);
}

TEST_F(ShardBursts, DrawWritesSevenCommandsPerPiece) {
    const vaddr o = create(3, 15);
    ASSERT_NE(o, 0u);
    struct Piece {
        uint32_t p;
        int16_t life, age;
        uint32_t alpha;
    };
    // The alpha is the share of life left: 255 x 5 / 10 = 127 with the fraction dropped, 0 at the
    // end of life and 255 at age 0. A lifetime of 0 gives 0 without a division.
    const Piece pieces[] = {{0, 10, 5, 127}, {1, 10, 10, 0}, {2, 0, 0, 0}, {3, 15, 0, 255}};
    for (const Piece& p : pieces) {
        game::store(rdram, piece(o, p.p), sp::lifetime, p.life);
        game::store(rdram, piece(o, p.p), sp::age, p.age);
    }
    // Pieces 0 and 1 ten out and turned a quarter about the vertical, in
    // either order of turns: each is turned after it is moved out, so it
    // stands ten along z.
    for (uint32_t q = 0; q < 2; q++) {
        game::store(rdram, piece(o, q), sp::radius, 10.0f);
        for (uint32_t k = 0; k < 3; k++) game::store(rdram, piece(o, q), sp::angles[k], k == 1 ? 90.0f : 0.0f);
        // Piece 0 uses one order of turns and piece 1 the other, with the same angles.
        game::store(rdram, piece(o, q), sp::order, uint8_t(q));
    }
    // Piece 3 turned a quarter about z only: it stands ten along y.
    game::store(rdram, piece(o, 3), sp::radius, 10.0f);
    for (uint32_t k = 0; k < 3; k++) game::store(rdram, piece(o, 3), sp::angles[k], k == 2 ? 90.0f : 0.0f);
    game::store(rdram, piece(o, 3), sp::order, uint8_t{0});
    // The marked area is longer than the list to be written, so a write past the end shows.
    for (uint32_t i = 0; i < 800; i += 4) write_u32(dl + i, 0xCDCDCDCD);
    // Parity 1 selects the second matrix of each pair, 64 bytes further on. The addresses expected
    // below carry that offset.
    write_u8(frame_parity, 1);
    const vaddr end = U32(call(game::effect_class6_draw, dl, o, 0u));
    // Reads element i of a fixed-point matrix. The 16 integer halves come first and the 16
    // fraction halves start 32 bytes later: 10 and 0x8000 make 10.5. Elements 12 to 14 are the
    // translation.
    const auto fixed = [&](vaddr m, uint32_t i) {
        return static_cast<float>(static_cast<int32_t>(read_u16(m + 2 * i) << 16 | read_u16(m + 32 + 2 * i))) / 65536.0f;
    };
    for (uint32_t q = 0; q < 2; q++) {
        SCOPED_TRACE(q);
        const vaddr turned = piece(o, q) + sp::matrices + 64;
        EXPECT_NEAR(fixed(turned, 12), 0.0f, 0.01f);
        EXPECT_NEAR(fixed(turned, 13), 0.0f, 0.01f);
        // The size is compared without its sign, as the test fixes the axis and the distance but
        // not the direction.
        EXPECT_NEAR(std::fabs(fixed(turned, 14)), 10.0f, 0.01f);
    }
    const vaddr about_z = piece(o, 3) + sp::matrices + 64;
    EXPECT_NEAR(fixed(about_z, 12), 0.0f, 0.01f);
    EXPECT_NEAR(std::fabs(fixed(about_z, 13)), 10.0f, 0.01f);
    EXPECT_NEAR(fixed(about_z, 14), 0.0f, 0.01f);
    // 12 pieces x 7 commands x 8 bytes. Pieces that are fully faded still get their commands, so
    // the length does not depend on their age.
    EXPECT_EQ(end - dl, 672u);
    EXPECT_EQ(read_u32(end), 0xCDCDCDCDu);
    for (const Piece& p : pieces) {
        const vaddr at = dl + 56 * p.p;
        // Of these 14 words, the alpha and the piece's matrix address differ from piece to piece.
        // The rest must be the same for all.
        const uint32_t want[14] = {0xDA380003, o + sb::matrices + 64,
                                   0xFA000100, 0xFFFFFF00u | p.alpha,
                                   0xDA380001, piece(o, p.p) + 64,
                                   0x01004008, game::shard_data::piece_vertices,
                                   0x05000204, 0, 0x05000206, 0, 0x05000406, 0};
        for (uint32_t w = 0; w < 14; w++) EXPECT_EQ(read_u32(at + 4 * w), want[w]) << p.p << " " << w;
    }
    // The centre's matrix: a translation, 16.16 integer halves first.
    EXPECT_EQ(static_cast<int16_t>(read_u16(o + sb::matrices + 64 + 2 * 12)), 1);
    EXPECT_EQ(static_cast<int16_t>(read_u16(o + sb::matrices + 64 + 2 * 14)), 3);
}

TEST_F(ShardBursts, RotationAboutYThenXThenZ) {
    constexpr vaddr m = 0x80630000;
    struct Case {
        float a, b, c;
        float rows[3][3];
    };
    const float c30 = std::cos(pi / 6), s30 = std::sin(pi / 6);
    // Each row turns about one axis: the first angle about x, the second about y and the third
    // about z. The expected rows are where the three axes end up, for example x to (cos 30, sin
    // 30, 0) for a turn about z.
    const Case cases[] = {
        {0, 0, 30, {{c30, s30, 0}, {-s30, c30, 0}, {0, 0, 1}}},
        {30, 0, 0, {{1, 0, 0}, {0, c30, s30}, {0, -s30, c30}}},
        {0, 30, 0, {{c30, 0, -s30}, {0, 1, 0}, {s30, 0, c30}}},
    };
    for (const Case& c : cases) {
        // Filled with 7 beforehand, so an element the routine fails to write cannot pass as a
        // correct 0.
        for (uint32_t i = 0; i < 64; i += 4) write_f32(m + i, 7.0f);
        call(game::func_15187D6C, m, game::float_bits(c.a), game::float_bits(c.b), game::float_bits(c.c));
        for (uint32_t r = 0; r < 3; r++) {
            for (uint32_t k = 0; k < 3; k++) EXPECT_NEAR(read_f32(m + 16 * r + 4 * k), c.rows[r][k], 1e-5f) << r << k;
            // The last column must be 0, and the last row below must be (0, 0, 0, 1), so the
            // matrix turns without moving.
            EXPECT_EQ(read_f32(m + 16 * r + 12), 0.0f);
        }
        for (uint32_t k = 0; k < 4; k++) EXPECT_EQ(read_f32(m + 48 + 4 * k), k == 3 ? 1.0f : 0.0f);
    }
}

// --- After-image records and lists -----------------------------------------

namespace ar = game::afterimage_record;
namespace ad = game::afterimage_data;

constexpr vaddr joint_counts = 0x800C4ED0;  // u16 by character type
constexpr uint8_t char_type = 3;

// Tests of the record lists alone. Capture, buffer release and drawing are reached through handler
// tables in game data, and fakes stand behind them here. The list code and the heap are real.
class AfterImages : public CharacterEffects {
protected:
    void SetUp() override {
        CharacterEffects::SetUp();
        // Both list heads are cleared: list 0 is for characters and list 1 for scenery objects.
        write_u32(ad::lists, 0);
        write_u32(ad::lists + 4, 0);
        // The type handlers of game data, characters' then objects', faked.
        const vaddr handlers[3][2] = {
            {game::fn::char_afterimage_capture.address, game::fn::dbobj_afterimage_capture.address},
            {game::fn::afterimage_buffer_retire.address, game::fn::afterimage_buffer_retire_alt.address},
            {game::fn::char_afterimage_draw.address, game::fn::dbobj_afterimage_draw.address}};
        // t is the record type. Each table has one routine address per type, four bytes apart.
        for (uint32_t t = 0; t < 2; t++) {
            write_u32(ad::update_handlers + 4 * t, handlers[0][t]);
            write_u32(ad::release_handlers + 4 * t, handlers[1][t]);
            write_u32(ad::draw_handlers + 4 * t, handlers[2][t]);
        }
        neighbours.fake_all(game::fn::char_afterimage_capture, game::fn::dbobj_afterimage_capture,
                            game::fn::afterimage_buffer_retire, game::fn::afterimage_buffer_retire_alt);
        // Each ghost draw writes one marked command.
        const auto ghost = [this](const game::RoutineShape& draw, uint32_t t) {
            // Works like a real draw: it writes one command at the list pointer and returns the
            // pointer moved on by 8. The command names the type and the record, so the finished
            // list shows who was drawn and in what order.
            return [this, &draw, t](uint8_t* rd, recomp_context* cx) {
                const test::DeclaredCall drawn(draw, neighbours.calls().back());
                const vaddr at = drawn.address("dl");
                game::write_u32(rd, at, 0xAA000000u | t);
                game::write_u32(rd, at + 4, drawn.address("record"));
                cx->r2 = game::reg_of(at + 8);
            };
        };
        neighbours.fake(game::fn::char_afterimage_draw, ghost(game::fn::char_afterimage_draw.shape, 0));
        neighbours.fake(game::fn::dbobj_afterimage_draw, ghost(game::fn::dbobj_afterimage_draw.shape, 1));
        write_u16(joint_counts + 2 * char_type, 12);
        // Buffer sizes depend on the number the game's own routine returns for the type, so the
        // tests use that result and not the 12 planted above.
        joints = U32(call(game::func_1502DB20, uint32_t{char_type}));
        for (uint32_t c = 0; c < 4; c++) write_u8(characters + character_size * c + 4, char_type);
    }
    vaddr hero(uint32_t c = 0) { return characters + character_size * c; }
    std::vector<vaddr> list(uint32_t l) {
        std::vector<vaddr> out;
        // The limit of 64 ends the walk if a broken link turns the list into a ring.
        for (vaddr r = read_u32(ad::lists + 4 * l); r != 0 && out.size() < 64; r = game::load(rdram, r, ar::next)) {
            out.push_back(r);
        }
        return out;
    }
    // Reads the owner tag of a heap block from the top byte of the word just before its data.
    uint32_t owner_of(vaddr data) { return read_u32(data - 4) >> 24; }
    // True if a block in the heap's chain starts at this data and has an owner. A block that was
    // freed, or joined to a neighbour, gives false.
    bool live(vaddr data) {
        for (vaddr b = read_u32(game::heap_globals::first_block); b != 0; b = read_u32(b)) {
            if (b + 12 == data) return (read_u32(b + 8) >> 24) != 0;
        }
        return false;
    }

    uint32_t joints = 0;
};

// A second start for the same character changes the record it already has. The time is only ever
// lengthened: 30 stays against 20 and later rises to 50. The spacing is simply replaced, from 40
// to 7.
TEST_F(AfterImages, StartMakesOneRecordPerTargetAndExtendsIt) {
    ASSERT_GT(joints, 0u);
    call(game::char_afterimage_start, hero(), 30u, 40u);
    call(game::char_afterimage_start, hero(), 20u, 7u);
    const auto records = list(0);
    ASSERT_EQ(records.size(), 1u);
    const vaddr r = records[0];
    EXPECT_EQ(game::load(rdram, r, ar::time), 30);  // not shortened
    EXPECT_EQ(game::load(rdram, r, ar::spacing), 7);
    EXPECT_EQ(game::load(rdram, r, ar::type), ar::character);
    EXPECT_EQ(game::load(rdram, r, ar::capacity), 3);
    EXPECT_EQ(game::load(rdram, r, ar::valid), 0);
    EXPECT_EQ(game::load(rdram, r, ar::alpha), 20);
    EXPECT_EQ(game::load(rdram, r, ar::target), hero());
    EXPECT_EQ(game::load(rdram, r, ar::draw_word), 0u);
    const vaddr buffer = game::load(rdram, r, ar::buffer);
    // 384 bytes per joint are two halves of three poses, with 64 bytes for each matrix.
    EXPECT_EQ(game::heap::data_size(rdram, buffer), 384 * joints);
    EXPECT_EQ(owner_of(buffer), static_cast<uint32_t>(game::heap::Owner::level));
    EXPECT_EQ(owner_of(r), static_cast<uint32_t>(game::heap::Owner::level));  // the lists go with the level
    call(game::char_afterimage_start, hero(), 50u, 7u);
    EXPECT_EQ(game::load(rdram, r, ar::time), 50);

    // A second character and a scenery object append; the object on list 1.
    call(game::char_afterimage_start, hero(1), 10u, 0u);
    call(game::dbobj_afterimage_start, carrier, 10u, 0u);
    // Compares the whole list: exactly two records, with the newcomer after the first one.
    EXPECT_EQ(list(0), (std::vector<vaddr>{r, list(0).back()}));
    ASSERT_EQ(list(1).size(), 1u);
    EXPECT_EQ(game::load(rdram, list(1)[0], ar::type), ar::dbobj);
    // An object has a single matrix, so its buffer is the size of one joint.
    EXPECT_EQ(game::heap::data_size(rdram, game::load(rdram, list(1)[0], ar::buffer)), 384u);
    EXPECT_EQ(owner_of(list(1)[0]), static_cast<uint32_t>(game::heap::Owner::level));
    EXPECT_EQ(owner_of(game::load(rdram, list(1)[0], ar::buffer)), static_cast<uint32_t>(game::heap::Owner::level));
}

// Records and an object's buffer ask with the fatal policy: with no room for
// one the game stops and neither list gains a record.
TEST_F(AfterImages, AFullHeapStopsTheGameForARecordOrAnObjectsBuffer) {
    struct Case {
        const char* what;
        bool object;
        std::vector<uint32_t> room;       // the blocks the heap still has room for
        std::array<uint32_t, 5> request;  // the one that stops the game
    };
    const Case cases[] = {
        {"a character's record", false, {}, {24, 1, 0, 0, 0}},
        {"an object's record", true, {}, {20, 1, 0, 0, 0}},
        {"an object's buffer", true, {20}, {384, 1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh heap, because the one before was filled up and the game stopped
        // in the middle of a request.
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        // In the last case there is room for the 20-byte record but not for the 384-byte buffer,
        // so the stop comes at the second request.
        test::use_up_game_heap(rdram, &ctx, c.room);
        const auto stop = stop_of([&] {
            // The start routine does not return when the game stops, so it runs inside a helper
            // that catches the stop and reports where it happened.
            if (c.object) {
                call(game::dbobj_afterimage_start, carrier, 10u, 0u);
            } else {
                call(game::char_afterimage_start, hero(), 30u, 0u);
            }
        });
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->trap, game::fn::fatal_error_trap.address);
        EXPECT_EQ(test::last_heap_request(rdram), c.request);
        // Also empty in the buffer case, where the record had already been allocated: a record is
        // linked only once its buffer exists.
        EXPECT_TRUE(list(0).empty());
        EXPECT_TRUE(list(1).empty());
    }
}

// A character's buffer is refused while the heap runs low: its record goes
// back and no after-image is made. An object's buffer is still served.
TEST_F(AfterImages, WhileTheHeapRunsLowACharacterGetsNoAfterImageButAnObjectDoes) {
    test::use_up_game_heap(rdram, &ctx, {16384});
    const auto before = test::heap_blocks(rdram);
    call(game::char_afterimage_start, hero(), 30u, 0u);
    // The fifth word is 1 for a character's buffer, where the requests of the test above have 0.
    // With it the heap may refuse and the game goes on.
    EXPECT_EQ(test::last_heap_request(rdram), (std::array<uint32_t, 5>{384 * joints, 1, 1, 0, 1}));
    EXPECT_TRUE(list(0).empty());
    // Comparing every block catches a record that was left allocated, which the empty list alone
    // would not show.
    EXPECT_EQ(test::heap_blocks(rdram), before) << "the record went back";
    call(game::dbobj_afterimage_start, carrier, 10u, 0u);
    EXPECT_EQ(list(1).size(), 1u);
}

TEST_F(AfterImages, ATypeWithoutJointsMakesNothing) {
    // With no joints the buffer would have a size of 0, so the start must give up after it has
    // taken the record.
    write_u16(joint_counts + 2 * char_type, 0);
    const auto before = test::heap_blocks(rdram);
    call(game::char_afterimage_start, hero(), 30u, 0u);
    EXPECT_TRUE(list(0).empty());
    EXPECT_EQ(test::heap_blocks(rdram), before);  // the record went back
}

// A new history starts clear through the kernel's clear, over the whole
// buffer of either kind, so a replaced clear is reached from both starts.
TEST_F(AfterImages, StartClearsTheWholeBufferThroughTheKernelsClear) {
    neighbours.fake(game::fn::bzero, [](uint8_t* rd, recomp_context* cx) { game::bzero(rd, cx); });
    call(game::char_afterimage_start, hero(), 30u, 0u);
    call(game::dbobj_afterimage_start, carrier, 10u, 0u);
    ASSERT_EQ(list(0).size(), 1u);
    ASSERT_EQ(list(1).size(), 1u);
    const vaddr buffers[2] = {game::load(rdram, list(0)[0], ar::buffer), game::load(rdram, list(1)[0], ar::buffer)};
    const uint32_t lengths[2] = {384 * joints, 384};
    const auto clears = neighbours.calls_to(game::fn::bzero);
    ASSERT_EQ(clears.size(), 2u);
    for (uint32_t t = 0; t < 2; t++) {
        EXPECT_EQ(clears[t].address("address"), buffers[t]) << "type " << t;
        EXPECT_EQ(clears[t].u32("length"), lengths[t]) << "type " << t;
        // An assertion and not an expectation, so a buffer that was not cleared stops the test at
        // its first word.
        for (uint32_t i = 0; i < lengths[t]; i += 4) ASSERT_EQ(read_u32(buffers[t] + i), 0u) << "type " << t;
    }
}

// While time is left the alpha rises by 16 per tick, up to 255. After that it falls by 8 per tick,
// and the record goes when it reaches 0.
TEST_F(AfterImages, UpdateFadesInWhileTimedAndOutAfter) {
    struct Case {
        const char* what;
        int16_t time;
        uint8_t alpha;
        int32_t ticks;
        int16_t time_after;
        uint8_t alpha_after;
        bool removed;
    };
    // 20 + 16 = 36, and 250 + 16 is held to 255. In the third row the time of 3 runs out within 5
    // ticks and the alpha already falls for all five: 200 - 40 = 160. The last row starts at 0
    // without fading and keeps its record.
    const Case cases[] = {
        {"rises", 30, 20, 1, 29, 36, false},
        {"capped", 30, 250, 1, 29, 255, false},
        {"runs out this frame", 3, 200, 5, 0, 160, false},
        {"fades to nothing", 0, 4, 1, 0, 0, true},
        {"gone already", 0, 0, 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Dropping the list head makes the next start create a new record and not extend the one
        // from the last case.
        write_u32(ad::lists, 0);
        neighbours.clear_calls();
        call(game::char_afterimage_start, hero(), 30u, 0u);
        const vaddr r = list(0)[0];
        game::store(rdram, r, ar::time, c.time);
        game::store(rdram, r, ar::alpha, c.alpha);
        write_u32(frame_ticks, static_cast<uint32_t>(c.ticks));
        call(game::afterimage_list_update, 0u);
        // The pose is captured once in every case, also on the frame that removes the record.
        ASSERT_EQ(neighbours.count(game::fn::char_afterimage_capture), 1u);
        EXPECT_EQ(neighbours.calls_to(game::fn::char_afterimage_capture)[0].address("record"), r);
        EXPECT_EQ(neighbours.count(game::fn::afterimage_buffer_retire), c.removed ? 1u : 0u);
        EXPECT_EQ(list(0).empty(), c.removed);
        if (c.removed) {
            EXPECT_FALSE(live(r));
            // The record's memory has been given back, so its fields must not be read.
            continue;
        }
        EXPECT_EQ(game::load(rdram, r, ar::time), c.time_after);
        EXPECT_EQ(game::load(rdram, r, ar::alpha), c.alpha_after);
    }
}

// 8 - 8 = 0 takes out the middle record. The walk must fetch the next link before the record is
// freed, or the third record would not get its capture.
TEST_F(AfterImages, UpdateUnlinksAFadedRecordBetweenOthers) {
    for (uint32_t c = 0; c < 3; c++) call(game::char_afterimage_start, hero(c), 30u, 0u);
    const auto before = list(0);
    game::store(rdram, before[1], ar::time, 0);
    game::store(rdram, before[1], ar::alpha, 8);
    call(game::afterimage_list_update, 0u);
    EXPECT_EQ(list(0), (std::vector<vaddr>{before[0], before[2]}));
    EXPECT_EQ(neighbours.count(game::fn::char_afterimage_capture), 3u);
    EXPECT_EQ(neighbours.calls_to(game::fn::afterimage_buffer_retire)[0].address("record"), before[1]);
}

TEST_F(AfterImages, RemoveUnlinksRetagsTheBufferAndFreesTheRecord) {
    // Character 1 starts first so that character 0's record is in the middle of the list. The
    // removals below then cover the middle, the head and a character that has none.
    call(game::char_afterimage_start, hero(1), 30u, 0u);
    call(game::char_afterimage_start, hero(0), 30u, 0u);
    call(game::char_afterimage_start, hero(2), 30u, 0u);
    const auto before = list(0);
    const vaddr buffer = game::load(rdram, before[1], ar::buffer);
    call(game::char_afterimage_remove, hero(0));
    EXPECT_EQ(list(0), (std::vector<vaddr>{before[0], before[2]}));
    EXPECT_FALSE(live(before[1]));
    // The buffer is not freed but retagged, so it lasts until the one-frame blocks are released.
    // An explicit removal does this itself and does not call the type's release handler.
    EXPECT_EQ(owner_of(buffer), static_cast<uint32_t>(game::heap::Owner::one_frame));
    EXPECT_EQ(neighbours.count(game::fn::afterimage_buffer_retire), 0u);
    call(game::char_afterimage_remove, hero(1));  // the head
    EXPECT_EQ(list(0), (std::vector<vaddr>{before[2]}));
    call(game::char_afterimage_remove, hero(3));  // none: nothing changes
    EXPECT_EQ(list(0).size(), 1u);
}

// Both release handlers let the record's pose buffer go with the next
// ageing: a display list of this frame may still read it.
TEST_F(AfterImages, TheReleaseHandlersRetagTheBufferForOneFrame) {
    // Puts the real handlers in place of the fakes from SetUp.
    enter(game::fn::afterimage_buffer_retire.address, game::afterimage_buffer_retire);
    enter(game::fn::afterimage_buffer_retire_alt.address, game::afterimage_buffer_retire_alt);
    for (recomp_func_t* release : {game::afterimage_buffer_retire, game::afterimage_buffer_retire_alt}) {
        SCOPED_TRACE(release == game::afterimage_buffer_retire ? "retire" : "alt");
        call(game::char_afterimage_start, hero(0), 30u, 0u);
        const vaddr record = list(0).at(0), buffer = game::load(rdram, record, ar::buffer);
        ASSERT_NE(owner_of(buffer), static_cast<uint32_t>(game::heap::Owner::one_frame));
        call(release, record);
        EXPECT_EQ(owner_of(buffer), static_cast<uint32_t>(game::heap::Owner::one_frame));
        EXPECT_TRUE(live(buffer));
        // Empties the list, so the second round starts from a new record with a buffer that has
        // not been retagged.
        call(game::char_afterimage_remove, hero(0));
    }
    // The second handler has the same body of its own: with the first one
    // replaced by one that does nothing, it still retags the buffer.
    neighbours.fake(game::fn::afterimage_buffer_retire);
    call(game::char_afterimage_start, hero(0), 30u, 0u);
    const vaddr record = list(0).at(0), buffer = game::load(rdram, record, ar::buffer);
    call(game::afterimage_buffer_retire_alt, record);
    EXPECT_EQ(owner_of(buffer), static_cast<uint32_t>(game::heap::Owner::one_frame));
    EXPECT_EQ(neighbours.count(game::fn::afterimage_buffer_retire), 0u);
}

// Reset sets the time to 0 and leaves the record in the list. The fade and the removal are left to
// the following updates.
TEST_F(AfterImages, ResetLetsEveryRecordOfTheCharacterFade) {
    call(game::char_afterimage_start, hero(0), 30u, 0u);
    call(game::char_afterimage_start, hero(1), 30u, 0u);
    call(game::afterimage_reset, hero(0));
    EXPECT_EQ(game::load(rdram, list(0)[0], ar::time), 0);
    EXPECT_EQ(game::load(rdram, list(0)[1], ar::time), 30);
}

TEST_F(AfterImages, DrawSetsTheRenderStateThenEachRecordsType) {
    EXPECT_EQ(U32(call(game::afterimage_list_draw, dl, 0u, 1u)), dl);  // empty: nothing written
    call(game::char_afterimage_start, hero(0), 30u, 0u);
    call(game::char_afterimage_start, hero(1), 30u, 0u);
    const auto records = list(0);
    const vaddr end = U32(call(game::afterimage_list_draw, dl, 0u, 1u));
    // 48 bytes of state once, then 8 bytes for each of the two ghosts. An empty list must not even
    // get the state.
    ASSERT_EQ(end - dl, 48u + 16u);
    const uint32_t state[12] = {0xDA380003, 0x80089470, 0xD9FFFFFF, 0x00200004, 0xD9EEFFFF, 0,
                                0xE7000000, 0,          0xE2001E01, 0,          0xEC000000, 0xFF};
    for (uint32_t i = 0; i < 12; i++) EXPECT_EQ(read_u32(dl + 4 * i), state[i]) << i;
    EXPECT_EQ(read_u32(dl + 48), 0xAA000000u);
    // The records are drawn in list order, and the second one is checked at its own command below.
    EXPECT_EQ(read_u32(dl + 52), records[0]);
    EXPECT_EQ(read_u32(dl + 60), records[1]);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_afterimage_draw)[0].u32("view"), 1u);
}

TEST_F(AfterImages, OnlyTheFirstRecordOfTheTargetGetsTheDrawWord) {
    // Asking before a record exists must do nothing, and the record made afterwards must start
    // with a draw word of 0.
    call(game::afterimage_set_draw_word, hero(0), 0x1234u);  // none yet: nothing
    call(game::char_afterimage_start, hero(0), 30u, 0u);
    EXPECT_EQ(game::load(rdram, list(0)[0], ar::draw_word), 0u);
    // A second record of the same character, as a corrupted list might hold.
    call(game::char_afterimage_start, hero(1), 30u, 0u);
    const vaddr second = list(0)[1];
    game::store(rdram, second, ar::target, hero(0));
    call(game::afterimage_set_draw_word, hero(0), 0x40u);
    EXPECT_EQ(game::load(rdram, list(0)[0], ar::draw_word), 0x40u);
    EXPECT_EQ(game::load(rdram, second, ar::draw_word), 0u);
}

// --- After-image poses, spacing and ghosts ---------------------------------

constexpr vaddr joint_mats = 0x80640000;

// The same lists with the real capture routines, so the contents of the pose buffers can be
// checked. The updates and draws are called one at a time.
class AfterImagePoses : public AfterImages {
protected:
    void SetUp() override {
        AfterImages::SetUp();
        enter(game::fn::char_afterimage_capture.address, game::char_afterimage_capture);
        enter(game::fn::dbobj_afterimage_capture.address, game::dbobj_afterimage_capture);
    }
    // Starts hero 0's after-image with its joints at joint_mats.
    vaddr started(uint8_t spacing = 0) {
        write_u32(hero() + 0x1D4, joint_mats);
        call(game::char_afterimage_start, hero(), 100u, uint32_t{spacing});
        return list(0)[0];
    }
    // The address of one matrix: half, then pose, then joint. With 12 joints, half 1, pose 2,
    // joint 1 is matrix 36 + 24 + 1 = 61, at byte 3904. Pose 2 is the newest.
    vaddr slot(vaddr r, uint32_t half, uint32_t s, uint32_t j) {
        return game::load(rdram, r, ar::buffer) + 64 * (half * 3 * joints + s * joints + j);
    }
    void fill(vaddr m, uint32_t word, uint32_t count = 1) {
        for (uint32_t i = 0; i < 64 * count; i += 4) write_u32(m + i, word);
    }
    // Translation (x, y, z) as whole integer halves with zero fractions; the
    // rotation part marked.
    void place(vaddr m, int16_t x, int16_t y, int16_t z) {
        fill(m, 0x01010101);
        const int16_t t[3] = {x, y, z};
        for (uint32_t e = 0; e < 3; e++) {
            // Offset 0x18 is the integer half of element 12, and 0x38 is its fraction.
            write_u16(m + 0x18 + 2 * e, static_cast<uint16_t>(t[e]));
            write_u16(m + 0x38 + 2 * e, 0);
        }
    }
    // Returns the integer halves alone. A test that cares about the fractions reads them
    // separately.
    std::array<int16_t, 3> at(vaddr m) {
        return {static_cast<int16_t>(read_u16(m + 0x18)), static_cast<int16_t>(read_u16(m + 0x1A)),
                static_cast<int16_t>(read_u16(m + 0x1C))};
    }
};

// Each capture writes the half of the current parity: the two newer poses of the other half move
// down one place and the current joints go into pose 2. The half written the frame before is read
// but not changed.
TEST_F(AfterImagePoses, CaptureShiftsTheHistoryAcrossTheTwoHalves) {
    const vaddr r = started();
    for (uint32_t frame = 1; frame <= 3; frame++) {
        // Every word of the frame's joints holds the frame number, so a pose tells which frame it
        // came from.
        fill(joint_mats, frame, joints);
        write_u8(frame_parity, static_cast<uint8_t>(frame & 1));
        call(game::char_afterimage_capture, r);
        EXPECT_EQ(game::load(rdram, r, ar::valid), frame);
    }
    // Frame 3 wrote half 1: newest last.
    for (uint32_t s = 0; s < 3; s++) {
        EXPECT_EQ(read_u32(slot(r, 1, s, 0)), s + 1) << s;
        // The last word of the last joint, which shows that whole poses are moved and not just
        // their start.
        EXPECT_EQ(read_u32(slot(r, 1, s, joints - 1) + 60), s + 1) << s;
    }
    call(game::char_afterimage_capture, r);
    EXPECT_EQ(game::load(rdram, r, ar::valid), 3);  // stays full
    // Without joint matrices the history is dropped, so old poses cannot be drawn later.
    write_u32(hero() + 0x1D4, 0);
    call(game::char_afterimage_capture, r);
    EXPECT_EQ(game::load(rdram, r, ar::valid), 0);
}

TEST_F(AfterImagePoses, ARecordKeepsTheJointCountItWasMadeWith) {
    const vaddr r = started();
    // The buffer was sized for the old count. A capture that looked up the count again would copy
    // 40 joints and run into the next heap block.
    write_u16(joint_counts + 2 * char_type, 40);  // the type grew since
    fill(joint_mats, 0x77, 60);
    call(game::char_afterimage_capture, r);
    EXPECT_TRUE(test::heap_consistent(rdram));
    const vaddr buffer = game::load(rdram, r, ar::buffer);
    EXPECT_NE(read_u32(buffer + 384 * joints), 0x77u);  // nothing past the buffer
}

// An object's matrix is found by searching the list of drawn objects for its index. The entry's
// place in the list gives the matrix's place in the array. An object that is not in the list loses
// its history.
TEST_F(AfterImagePoses, AScenerObjectOffTheFirstViewHasNoPoses) {
    constexpr vaddr entries = 0x80650000, entries_ref = 0x80650100, matrices = 0x80651000;
    constexpr vaddr matrices_ref[2] = {0x80650200, 0x80650300};
    write_u32(0x80089240, entries_ref);
    write_u32(entries_ref, entries);
    // Both parities lead to the same matrices, so the test does not depend on which one is read.
    for (uint32_t h = 0; h < 2; h++) {
        write_u32(0x80089250 + 4 * h, matrices_ref[h]);
        write_u32(matrices_ref[h], matrices);
    }
    write_u16(0x800DBEE8, 2);
    write_u16(entries, 0);
    // Entries are four bytes apart. The carrier has index 1 and is the second entry, so its matrix
    // is the second one, 64 bytes in.
    write_u16(entries + 4, 1);  // the carrier
    fill(matrices + 64, 0x5A);
    call(game::dbobj_afterimage_start, carrier, 100u, 0u);
    const vaddr r = list(1)[0];
    for (int i = 0; i < 3; i++) call(game::dbobj_afterimage_capture, r);
    EXPECT_EQ(game::load(rdram, r, ar::valid), 3);
    // Pose 2 of half 0: the parity is 0 and an object has one matrix per pose.
    EXPECT_EQ(read_u32(game::load(rdram, r, ar::buffer) + 64 * 2), 0x5Au);
    // The count now ends the search before the carrier's entry, though the entry itself is still
    // in memory.
    write_u16(0x800DBEE8, 1);  // no longer drawn
    call(game::dbobj_afterimage_capture, r);
    EXPECT_EQ(game::load(rdram, r, ar::valid), 0);

    // A list ending on RAM's last word is searched to that word and no
    // further, whatever its count says.
    const vaddr last = game::ram_end - 8;
    write_u32(entries_ref, last);
    write_u16(last, 0);
    write_u16(last + 4, 1);
    write_u16(0x800DBEE8, 3);
    call(game::dbobj_afterimage_capture, r);
    EXPECT_EQ(game::load(rdram, r, ar::valid), 1) << "the carrier in the last entry";
}

// From the newest pose to the oldest, each one is compared with the next newer, and the newest
// with the current joints. If the roots are further apart than the spacing, every joint of the
// older pose is pulled in by the same share.
TEST_F(AfterImagePoses, SpacingPullsEachPoseTowardsTheNextNewer) {
    const vaddr r = started(40);
    game::store(rdram, r, ar::valid, 3);
    write_u8(frame_parity, 1);
    place(joint_mats, 0, 0, 0);
    place(joint_mats + 64, 10, 0, 0);
    // The root is 100 from the current one and the limit is 40, so the share is 0.4.
    place(slot(r, 1, 2, 0), 100, 0, 0);
    place(slot(r, 1, 2, 1), 110, 50, 0);
    write_u16(slot(r, 1, 2, 1) + 0x3A, 0x8000);  // y 50.5
    // Measured from the moved pose 2 at (40, 0, 0), the distance is 100 again, which brings it to
    // (40, 40, 0).
    place(slot(r, 1, 1, 0), 40, 100, 0);
    place(slot(r, 1, 0, 0), 40, 60, 0);  // 20 from the moved slot 1: left alone
    place(slot(r, 1, 0, 1), 3, 3, 3);
    call(game::afterimage_spacing_clamp, 0u);
    EXPECT_EQ(at(slot(r, 1, 2, 0)), (std::array<int16_t, 3>{40, 0, 0}));
    EXPECT_EQ(at(slot(r, 1, 2, 1)), (std::array<int16_t, 3>{50, 20, 0}));  // 10 + 100 x 0.4, 50.5 x 0.4
    // 50.5 x 0.4 = 20.2 is stored as a whole 20, so the old fraction of a half must be cleared
    // too.
    EXPECT_EQ(read_u16(slot(r, 1, 2, 1) + 0x3A), 0u);
    EXPECT_EQ(read_u32(slot(r, 1, 2, 1)), 0x01010101u);  // rotation untouched
    EXPECT_EQ(at(slot(r, 1, 1, 0)), (std::array<int16_t, 3>{40, 40, 0}));
    EXPECT_EQ(at(slot(r, 1, 0, 0)), (std::array<int16_t, 3>{40, 60, 0}));
    EXPECT_EQ(at(slot(r, 1, 0, 1)), (std::array<int16_t, 3>{3, 3, 3}));

    // A spacing of 0 turns the limit off, so a pose 100 away stays where it is.
    game::store(rdram, r, ar::spacing, 0);
    place(slot(r, 1, 2, 0), 100, 0, 0);
    call(game::afterimage_spacing_clamp, 0u);
    EXPECT_EQ(at(slot(r, 1, 2, 0)), (std::array<int16_t, 3>{100, 0, 0}));

    // The roots' distance is measured in three dimensions, by
    // fast_vec3_length: 130 from the current pose.
    {
        game::store(rdram, r, ar::spacing, 40);
        // 900 + 1600 + 14400 = 16900, the square of 130. Leaving out any axis would give the spy a
        // different vector.
        place(slot(r, 1, 2, 0), 30, 40, -120);
        test::LengthSpy lengths(neighbours, game::fn::fast_vec3_length, game::fast_vec3_length);
        call(game::afterimage_spacing_clamp, 0u);
        EXPECT_TRUE(lengths.saw({30.0f, 40.0f, -120.0f}));
        // Puts known positions back, because the clamp has just moved these poses and the last
        // checks compare against them.
        place(slot(r, 1, 2, 0), 100, 0, 0);
        place(slot(r, 1, 1, 0), 40, 40, 0);
    }

    // A character without joint matrices has no poses left to space.
    game::store(rdram, r, ar::spacing, 40);
    write_u32(hero() + 0x1D4, 0);
    call(game::afterimage_spacing_clamp, 0u);
    // The history is dropped and the loop must stop there, leaving the stored poses unmoved.
    EXPECT_EQ(game::load(rdram, r, ar::valid), 0);
    EXPECT_EQ(at(slot(r, 1, 2, 0)), (std::array<int16_t, 3>{100, 0, 0}));
    EXPECT_EQ(at(slot(r, 1, 1, 0)), (std::array<int16_t, 3>{40, 40, 0})) << "nor the older ones";
}

// The ghosts are drawn by the ordinary character draw. The routine lends it the old matrices, an
// alpha and the record's draw word through game memory, and puts the character's flags back
// afterwards.
TEST_F(AfterImagePoses, GhostsDrawOldestFaintestWithTheDrawWord) {
    std::vector<std::array<uint32_t, 3>> seen;  // matrices, alpha, item flags
    neighbours.fake(game::fn::char_draw_in_view, [&](uint8_t* rd, recomp_context* cx) {
        // These values are in place only while the draw runs, so they have to be read inside the
        // fake.
        seen.push_back({game::read_u32(rd, 0x800DF7C0), game::read_u8(rd, 0x800DF7C4),
                        game::read_u32(rd, hero() + 0x94)});
        cx->r2 = game::reg_of(neighbours.last(game::fn::char_draw_in_view).address("dl") + 8);
    });
    neighbours.fake(game::fn::char_type_ensure_loaded);
    neighbours.fake(game::fn::char_list_current, [this](uint8_t* rd, recomp_context* cx) {
        // Type 7 and index 3 are unlike what the fixture gave the character, so the check further
        // down shows that the answer of this routine is used.
        game::write_u32(rd, neighbours.last(game::fn::char_list_current).address("index"), 3);
        cx->r2 = 7;
    });
    const vaddr r = started();
    game::store(rdram, r, ar::valid, 3);
    game::store(rdram, r, ar::alpha, 255);
    game::store(rdram, r, ar::draw_word, 0x600u);
    write_u32(hero() + 0x94, 0x11u);
    write_u8(frame_parity, 1);
    const vaddr end = U32(call(game::char_afterimage_draw, dl, r, 2u));
    EXPECT_EQ(end, dl + 24);
    ASSERT_EQ(seen.size(), 3u);
    // The shares are 3, 4 and 5 eighths of the record's alpha, with the fraction dropped: 255 x 3
    // / 8 = 95, then 127 and 159.
    const uint32_t alphas[] = {95, 127, 159};
    for (uint32_t s = 0; s < 3; s++) {
        EXPECT_EQ(seen[s][0], slot(r, 1, s, 0));
        EXPECT_EQ(seen[s][1], alphas[s]);
        EXPECT_EQ(seen[s][2], 0x600u);
    }
    // The character's own flags are back after the last ghost.
    EXPECT_EQ(read_u32(hero() + 0x94), 0x11u);
    const auto calls = neighbours.calls_to(game::fn::char_draw_in_view);
    EXPECT_EQ(calls[0].u32("slot"), 0u);
    EXPECT_EQ(calls[0].u32("view"), 2u);
    EXPECT_EQ(calls[0].u32("mode"), 4u);
    EXPECT_EQ(calls[0].u32("setup"), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_type_ensure_loaded).at(0).words({"type", "index", "load_textures"}),
              (std::vector<uint32_t>{7, 3, 1}))
        << "the character's current type and index, with its textures";

    // As many ghosts as poses are kept, and never more than the record holds.
    for (const auto& [kept, ghosts] : {std::pair{2u, 2u}, std::pair{4u, 3u}}) {
        SCOPED_TRACE(kept);
        seen.clear();
        game::store(rdram, r, ar::valid, static_cast<uint8_t>(kept));
        EXPECT_EQ(U32(call(game::char_afterimage_draw, dl, r, 2u)), dl + 8 * ghosts);
        EXPECT_EQ(seen.size(), ghosts);
    }

    // The scratch slot is never drawn as a ghost.
    seen.clear();
    // Slot 25 of the character table is the scratch slot. The list pointer must come back
    // unchanged.
    game::store(rdram, r, ar::target, characters + 25 * character_size);
    EXPECT_EQ(U32(call(game::char_afterimage_draw, dl, r, 2u)), dl);
    EXPECT_TRUE(seen.empty());
}

TEST_F(AfterImagePoses, SceneryGhostsLendTheirAlphaAndGiveItBack) {
    std::vector<uint32_t> alphas;
    neighbours.fake(game::fn::dbobj_draw, [&](uint8_t* rd, recomp_context* cx) {
        // The object's opacity is read during the draw, as it holds the ghost's alpha only for
        // that time.
        alphas.push_back(game::read_u8(rd, carrier + game::dbobj::opacity));
        cx->r2 = game::reg_of(neighbours.last(game::fn::dbobj_draw).address("list") + 8);
    });
    write_u8(carrier + game::dbobj::opacity, 200);
    call(game::dbobj_afterimage_start, carrier, 100u, 0u);
    const vaddr r = list(1)[0];
    game::store(rdram, r, ar::valid, 2);
    game::store(rdram, r, ar::alpha, 128);
    call(game::dbobj_afterimage_draw, dl, r, 3u);
    // The same shares as for characters, taken from the record's 128 and not from the object's
    // 200: 128 x 3 / 8 = 48 and 128 x 4 / 8 = 64.
    EXPECT_EQ(alphas, (std::vector<uint32_t>{48, 64}));
    EXPECT_EQ(read_u8(carrier + game::dbobj::opacity), 200u);
    const auto drawn = neighbours.calls_to(game::fn::dbobj_draw);
    // The second ghost uses the next pose, one matrix of 64 bytes further into half 0.
    EXPECT_EQ(drawn[1].address("matrix"), game::load(rdram, r, ar::buffer) + 64);
    for (const auto& d : drawn) EXPECT_EQ(d.words({"view", "pass"}), (std::vector<uint32_t>{3, 0})) << "in the caller's view";
}

} // namespace character_effects_test
