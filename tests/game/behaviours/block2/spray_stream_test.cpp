// The spray stream on the real lit-object class: creation, emission paced
// by its accumulator, the ring's limit, the end after the weapon goes, the
// cut, ray casts and hit reactions, the ribbon in a guarded scratch block
// and the messages.
#include <cmath>

#include "declared_words.h"
#include "stream_fixture.h"
#include "support/game_maths.h"
#include "game/behaviours/common/vectors.h"
#include "support/length_spy.h"
#include "support/library_copies.h"

namespace {

using game::vaddr;
using game::Vec3;
using test::Vertex;
namespace st = game::stream_tail;
namespace sp = game::stream_point;
namespace sd = game::spray_stream_data;
namespace lo = game::lit_object;
namespace cr = game::character_record;
namespace ps = game::player_state;

using Words = std::vector<std::vector<uint32_t>>;

// Both sides of the guard are tried: a character of class word 1 without a player state gets
// address 0 back and no sound, then the player's creation is checked field by field. The refusal
// comes first, so the sound count of zero covers nothing but that call.
TEST_F(SprayStream, CreatedOnlyForAPlayerStateWithItsTailAndSound) {
    game::store(rdram, bare, cr::class_word, 1u);
    EXPECT_EQ(create(bare), 0u);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_3d), 0u) << "no state, no sound";

    // The 10 stored here is the value expected back as the first argument of the music crossfade.
    write_u32(0x800BE9F0, 10);
    // A negative draw separates the signed remainder from the unsigned one. -3 leaves -1, so the
    // sound number is 438 - 1 = 437; the same bits read as unsigned would leave 1 and give 439.
    neighbours.fake(game::fn::util_random, static_cast<uint32_t>(-3));
    test::plant_game_maths(rdram);
    write_f32(sd::aim_pitch, 1.5707964f);  // the aim tipped a quarter turn from the owner's up
    test::watch_library_copies(neighbours);
    // Cleared right before the creation, so the copies, the crossfade and the sound found below
    // all belong to this one call.
    neighbours.clear_calls();
    const vaddr o = create();
    ASSERT_NE(o, 0u);
    const auto copies = neighbours.calls_to(game::fn::memcpy);
    ASSERT_EQ(copies.size(), 2u);
    // The 28 bytes run from 0x10 to 0x2B. The position at 0x10 and the fields read below up to
    // 0x25 lie inside this copy; those from 0x2F on lie outside it.
    EXPECT_EQ(copies[0].words({"destination", "length"}), (std::vector<uint32_t>{o + 0x10, 28}))
        << "the lit object's descriptor";
    EXPECT_EQ(copies[1].words({"destination", "length"}), (std::vector<uint32_t>{tail(o), st::size}))
        << "the tail built on the stack goes in with memcpy";
    EXPECT_EQ(args_of(game::fn::music_crossfade.address, 3), (Words{{10, 55, 0}}));
    EXPECT_EQ(args_of(game::fn::sound_play_3d.address, 10), (Words{{437, 32767, 0, 0, 0, 0, 0, 0, 500, 5000}}))
        << "438 plus the signed remainder of -3";
    // Each header field is read at its own width. In the flags, 0x36 has bit 1 set (emitting) and
    // bits 0 and 3 clear (timer not running, not stopped), so the 300 in the timer at 0x1C is not
    // yet counting down. The 1 at 0x30 drops to 0 once the stream stops.
    EXPECT_EQ(std::vector<int>({read_u16(o + 0x1C), read_u16(o + 0x1E), static_cast<int>(read_u32(o + 0x20)),
                                read_u8(o + 0x24), read_u8(o + 0x25), read_u8(o + 0x2F), read_u8(o + 0x30),
                                read_u8(o + 0x31), static_cast<int>(read_u32(o + 0x34)),
                                static_cast<int>(read_u32(o + 0x50))}),
              std::vector<int>({300, 0x36, 2, 5, 50, 14, 1, 17, 3, 0xFF}));
    const vaddr t = tail(o);
    EXPECT_EQ(game::load(rdram, t, st::owner), player);
    EXPECT_EQ(game::load(rdram, t, st::owner_id), 7u);
    EXPECT_EQ(game::read_vec3(rdram, t + st::previous_nozzle).y, 20.0f);
    const Vec3 aim = game::read_vec3(rdram, t + st::previous_aim);
    EXPECT_NEAR(aim.y, 0.0f, 1.0f) << "the tipped aim, not the owner's up";
    // The length across is checked without the heading: with y near 0, x and z together must carry
    // the whole 1000.
    EXPECT_NEAR(std::hypot(aim.x, aim.z), 1000.0f, 1.0f);
    EXPECT_EQ(game::read_vec3(rdram, o + 0x10).x, 100.0f);
    EXPECT_EQ(game::load(rdram, t, st::sound), handle);
    // The scroll begins at -16384, and the first end of a freshly drawn ribbon shows this same
    // number as its texture coordinate.
    EXPECT_EQ(game::load(rdram, t, st::scroll), -16384.0f);
    EXPECT_EQ(game::load(rdram, t, st::speed), 1.0f);
    EXPECT_EQ(game::load(rdram, t, st::flags), 1u) << "the speed follows the button";
    // Read as raw words, not floats, so even a negative zero would fail. The offset is printed to
    // tell which field it was.
    for (uint32_t off : {0x2Cu, 0x34u, 0x40u, 0x44u, 0x48u}) EXPECT_EQ(read_u32(t + off), 0u) << off;

    // The same player, now under scripted control, still gets a stream; what changes is flag bit
    // 0, which ties the speed to the button.
    game::store(rdram, state, ps::scripted_control, uint8_t{1});
    const vaddr locked = create();
    ASSERT_NE(locked, 0u);
    EXPECT_EQ(game::load(rdram, tail(locked), st::flags), 0u) << "under scripted control the button steers nothing";
}

// The rates run by the frame time (0.8 here, where a rate alone or over
// the time would differ): 0.4 points owed a frame, the speed falling 0.2
// and rising 0.4 a frame within its bounds.
TEST_F(SprayStream, EmitsOnlyOnFramesTheAccumulatorPassesOne) {
    write_f32(sd::emission_rate, 0.5f);
    frame(1, 0.8f);
    const vaddr o = create();
    const vaddr t = tail(o);
    // Nozzle and aim are saved before the owner moves, because the point emitted on the third
    // frame must start from these old values and not from the owner's new place.
    const Vec3 nozzle = game::read_vec3(rdram, t + st::previous_nozzle);
    const Vec3 aim = game::read_vec3(rdram, t + st::previous_aim);
    for (int f = 0; f < 2; f++) {
        game::write_vec3(rdram, player + 0x14, {200.0f + f, 0, 0});  // the owner moves
        // The return is 1 on a frame that emits nothing as well as on one that does, so it can't
        // be used to tell whether a point was made.
        EXPECT_EQ(U32(call(game::stream_emit_update, o)), 1u);
        EXPECT_EQ(live(o), 0);
        EXPECT_EQ(game::load(rdram, t, st::carried_time), 0.0f);
        EXPECT_EQ(game::read_vec3(rdram, t + st::previous_nozzle).x, nozzle.x) << "unchanged between emissions";
    }
    // Two frames at 0.5 x 0.8 = 0.4 make 0.8, still under one, so no point has been written yet.
    EXPECT_FLOAT_EQ(game::load(rdram, t, st::emission), 0.8f);
    EXPECT_FLOAT_EQ(game::load(rdram, t, st::speed), 0.6f) << "falling by its rate times the frame time";
    EXPECT_EQ(U32(call(game::stream_emit_update, o)), 1u);
    ASSERT_EQ(live(o), 1);
    // The third frame brings the accumulator to 1.2; one point is taken and the fraction 0.2 stays
    // for later frames.
    EXPECT_FLOAT_EQ(game::load(rdram, t, st::emission), 0.2f);
    // Each owed point stands for 0.8 / 1.2 = 0.667 of the frame's time. One point uses that much,
    // and the 0.133 belonging to the fraction is carried over.
    EXPECT_FLOAT_EQ(game::load(rdram, t, st::carried_time), 0.8f - 0.8f / 1.2f);
    const Vec3 p = game::read_vec3(rdram, point(o, 0));
    // The speed would have fallen from 0.6 to 0.4 on this frame but stops at 0.5, and that bound
    // is the factor here. The new point has already flown the whole 0.8 along the saved aim.
    EXPECT_FLOAT_EQ(p.x, nozzle.x + 0.5f * aim.x * 0.8f) << "from the previous nozzle at the lower bound's speed";
    EXPECT_FLOAT_EQ(p.z, nozzle.z + 0.5f * aim.z * 0.8f);
    // A new point has alpha 255. The collide update later replaces it with the fade value, 155 at
    // the near end.
    EXPECT_EQ(read_u8(point(o, 0) + 0x1C), 255u);

    // With button bit 0x2000 held the speed climbs from the 0.5 bound by 0.5 x 0.8 = 0.4 to 0.9.
    game::store(rdram, state, ps::buttons, uint16_t{0x2000});
    call(game::stream_emit_update, o);
    EXPECT_FLOAT_EQ(game::load(rdram, t, st::speed), 0.9f) << "rising by its rate times the frame time";
    // Unbounded, the next frames would give 1.3, 1.7 and 2.1. The third is held at 2.0, and the
    // two after it show that the value stays there.
    for (int f = 0; f < 5; f++) call(game::stream_emit_update, o);
    EXPECT_EQ(game::load(rdram, t, st::speed), 2.0f) << "rising, held at the upper bound";
}

// The fall: the position takes the velocity from before the step and the
// second constant times dt squared, the vertical speed the first times dt;
// across is untouched.
TEST_F(SprayStream, ABallisticStepFallsByItsTwoConstants) {
    // The position rate is deliberately not half the speed rate, so a step that derived one
    // constant from the other would give a different height.
    write_f32(sd::fall_speed_rate, -3.0f);
    write_f32(sd::fall_position_rate, -0.5f);
    constexpr vaddr at = 0x80540000, speed = 0x80540010;
    struct Case {
        float dt;
        Vec3 position, velocity;
    };
    // For dt = 2 the height is 2 + 5 x 2 - 0.5 x 4 = 10 and the vertical speed 5 - 3 x 2 = -1.
    // Using the new speed for the position would give -2 instead. With dt = 0 nothing may change.
    const Case cases[] = {{2.0f, {9, 10, 15}, {4, -1, 6}}, {0.0f, {1, 2, 3}, {4, 5, 6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        game::write_vec3(rdram, at, {1, 2, 3});
        game::write_vec3(rdram, speed, {4, 5, 6});
        // The time goes in as the bits of a float, since the arguments of a call are passed as
        // words.
        call(game::stream_ballistic_step, at, speed, game::float_bits(c.dt));
        const auto xyz = [&](vaddr v) {
            const Vec3 r = game::read_vec3(rdram, v);
            return std::vector<float>{r.x, r.y, r.z};
        };
        EXPECT_EQ(xyz(at), (std::vector<float>{c.position.x, c.position.y, c.position.z}));
        EXPECT_EQ(xyz(speed), (std::vector<float>{c.velocity.x, c.velocity.y, c.velocity.z}));
    }
}

// The ring must accept more points than it can hold by giving up its oldest. The count is checked
// after each frame, so a brief overflow inside the run would show as well as a wrong final state.
TEST_F(SprayStream, PastFortyNinePointsTheOldestDrops) {
    // At a frame time of one, six frames of 10.5 owe 63 points, well past the 49 that may live.
    write_f32(sd::emission_rate, 10.5f);
    const vaddr o = create();
    for (int f = 0; f < 6; f++) {
        call(game::stream_emit_update, o);
        EXPECT_LE(live(o), 49);
    }
    EXPECT_EQ(live(o), 49);
    // The ring has 50 slots and holds at most 49 points, so next stays one slot short of oldest
    // and equal indices can't mean a full ring. Adding 50 before the remainder keeps the
    // difference from going negative when next has wrapped around.
    EXPECT_EQ((next(o) - oldest(o) + 50) % 50, 49);
}

// The nozzle, the aim and every step of flight come from their own
// routines, so a replacement of any of them shapes the stream.
TEST_F(SprayStream, CreateEmitAndIntegrateAskTheNozzleAimAndStepRoutines) {
    namespace fn = game::fn;
    // The fake writes its vector through the out pointer of the call being served, which is the
    // latest one recorded. The odd values can come from nowhere else, so finding them in the tail
    // proves the routine was asked.
    neighbours.fake(fn::stream_nozzle_point, [this](uint8_t* r, recomp_context*) {
        game::write_vec3(r, neighbours.last(fn::stream_nozzle_point).address("out"), {3, 5, 7});
    });
    neighbours.fake(fn::stream_aim_vector, [this](uint8_t* r, recomp_context*) {
        game::write_vec3(r, neighbours.last(fn::stream_aim_vector).address("out"), {11, 13, 17});
    });
    // With no body this fake moves nothing, so any change of a point's position would have to come
    // from code that bypasses the step routine.
    neighbours.fake(fn::stream_ballistic_step);
    const auto vec = [this](vaddr at) {
        const Vec3 v = game::read_vec3(rdram, at);
        return std::vector<float>{v.x, v.y, v.z};
    };
    // Collecting the character of each call lets one comparison with a single-entry list check
    // both that the routine ran once and whom it was asked about.
    const auto asked_of = [this](const auto& routine) {
        std::vector<vaddr> characters;
        for (const test::DeclaredCall& c : neighbours.calls_to(routine)) characters.push_back(c.address("character"));
        return characters;
    };
    const vaddr o = create();
    ASSERT_NE(o, 0u);
    EXPECT_EQ(asked_of(fn::stream_nozzle_point), std::vector<vaddr>{player});
    EXPECT_EQ(asked_of(fn::stream_aim_vector), std::vector<vaddr>{player});
    EXPECT_EQ(vec(tail(o) + st::previous_nozzle), (std::vector<float>{3, 5, 7}));
    EXPECT_EQ(vec(tail(o) + st::previous_aim), (std::vector<float>{11, 13, 17}));
    EXPECT_EQ(vec(o + 0x10), (std::vector<float>{3, 5, 7}));

    // One point owed: written at the nozzle, stepped by its routine alone.
    write_f32(sd::emission_rate, 1.5f);
    // 1.5 x 0.75 = 1.125 owed from an empty accumulator gives exactly one point, and its step
    // covers the full 0.75 of the frame.
    frame(1, 0.75f);
    // Creation already asked both routines once; without clearing, the lists below would hold two
    // entries each.
    neighbours.clear_calls();
    EXPECT_EQ(U32(call(game::stream_emit_update, o)), 1u);
    ASSERT_EQ(live(o), 1);
    EXPECT_EQ(asked_of(fn::stream_nozzle_point), std::vector<vaddr>{player});
    EXPECT_EQ(asked_of(fn::stream_aim_vector), std::vector<vaddr>{player});
    // Each step is reduced to its two addresses and the bits of its time, so the comparison is
    // exact and keeps the order of the calls. The velocity sits 12 bytes into a point, straight
    // after the position.
    const auto steps = [this] {
        std::vector<std::vector<uint32_t>> seen;
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::stream_ballistic_step)) {
            seen.push_back({c.address("position"), c.address("velocity"), game::float_bits(c.f32("dt"))});
        }
        return seen;
    };
    EXPECT_EQ(steps(), (Words{{point(o, 0), point(o, 0) + 12, game::float_bits(0.75f)}}));
    EXPECT_EQ(vec(point(o, 0)), (std::vector<float>{3, 5, 7})) << "not moved but by the step routine";

    // Every live point, newest first, for the frame's time.
    plant(o, {{0, 0, 0}, {10, 0, 0}}, 4, true);
    // The planted points are listed newest first: the newest sits in slot 4 and the older one in
    // slot 3. The integrate update must visit them in that order.
    frame(1, 0.5f);
    neighbours.clear_calls();
    EXPECT_EQ(U32(call(game::stream_integrate_update, o)), 1u);
    EXPECT_EQ(steps(), (Words{{point(o, 4), point(o, 4) + 12, game::float_bits(0.5f)},
                              {point(o, 3), point(o, 3) + 12, game::float_bits(0.5f)}}));
}

// Once the owner's action kind changes, the stream stops emitting but stays visible while a
// countdown runs. Its removal also stops the sound by its handle, once.
TEST_F(SprayStream, AWeaponSwitchStartsTheFortyTickEnd) {
    const vaddr o = create();
    plant(o, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, 2, true);
    game::store(rdram, state, ps::action_kind, uint8_t{5});
    update(o);
    // Bit 3 is stopped, bit 0 the running timer and bit 1 emitting. The mask leaves out the other
    // bits of the 0x36 set at creation, which this test does not judge.
    EXPECT_EQ(read_u16(o + 0x1E) & 0x0B, 0x09) << "stopped, timer running, not emitting";
    EXPECT_EQ(read_u8(o + 0x30), 0u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x1C)), 40);
    // The first update only started the countdown at 40. Forty more still find the stream listed,
    // and the one after them removes it.
    for (int f = 0; f < 40; f++) update(o);
    EXPECT_TRUE(listed(34, o, 1)) << "visible for 40 ticks";
    update(o);
    EXPECT_FALSE(listed(34, o, 1));
    EXPECT_EQ(args_of(game::fn::sound_stop.address, 1), (Words{{handle}}));
}

// Creation refuses a character without a player state, so the only way to reach this case is to
// hand a living stream over to one by message 45. The emit update must then stop the stream
// without asking that owner for buttons.
TEST_F(SprayStream, AnOwnerWithoutAPlayerStateStopsTheStream) {
    const vaddr o = create();
    game::store(rdram, bare, cr::class_word, 1u);
    game::store(rdram, bare, cr::id, uint8_t{9});
    // The owner is named first in this pair, so the stream passes to the second character. The two
    // ids follow as bytes in the same order as the two addresses.
    write_u32(message_data, player);
    write_u32(message_data + 4, bare);
    write_u8(message_data + 8, 7);
    write_u8(message_data + 9, 9);
    call(game::stream_message, o, message_data, 45u);
    EXPECT_EQ(game::load(rdram, tail(o), st::owner), bare);
    // The call still returns 1 when it stops the stream; the change shows in flag bit 3 and the
    // cleared byte at 0x30.
    EXPECT_EQ(U32(call(game::stream_emit_update, o)), 1u);
    EXPECT_EQ(read_u16(o + 0x1E) & 0x08, 0x08);
    EXPECT_EQ(read_u8(o + 0x30), 0u);
}

// The far three quarters fade (F = 25, G = 75 of the 100 kept); the scroll
// moves by its rate times the frame time and each coordinate lies half its
// distance along the stream beyond it.
TEST_F(SprayStream, ALongStreamIsCutInsideTheCrossingSegment) {
    write_f32(sd::max_length, 100.0f);
    write_f32(sd::fade_share, 0.25f);
    write_f32(sd::scroll_rate, 3.0f);
    write_f32(sd::coordinate_scale, 0.5f);
    frame(1, 0.5f);
    const vaddr o = create();
    // The newest point goes in slot 10 and the older ones in the slots below, down to 6. The
    // distances along the stream are 0, 60, 60, 120 and 180, so the limit of 100 falls between
    // slots 8 and 7.
    plant(o, {{0, 0, 0}, {60, 0, 0}, {60, 0, 0}, {120, 0, 0}, {180, 0, 0}}, 10, false);
    call(game::stream_collide_update, o);
    // The point beyond the crossing segment is dropped: oldest moves from slot 6 to slot 7, and
    // slot 7 itself is moved back from x = 120 to the cut.
    ASSERT_EQ(live(o), 4);
    const vaddr cut = point(o, 7);
    EXPECT_EQ(oldest(o), 7);
    EXPECT_EQ(game::read_vec3(rdram, cut).x, 100.0f);
    // The shortened segment must store its new length, 100 - 60 = 40, not the 60 it had before the
    // cut.
    EXPECT_FLOAT_EQ(game::load(rdram, cut, sp::length), 40.0f);
    ASSERT_EQ(cast_lengths.size(), 2u) << "the zero-length segment is not cast";
    EXPECT_EQ(cast_lengths[0], 60.0f);
    // The cast also runs only the 40 that are kept, so nothing past the end of the visible stream
    // can be hit.
    EXPECT_FLOAT_EQ(cast_lengths[1], 40.0f);
    // -16384 + 3 x 0.5 = -16382.5, and this moved scroll is already the base of the coordinates
    // checked next.
    EXPECT_EQ(game::load(rdram, tail(o), st::scroll), -16382.5f);
    const float c[] = {0, 60, 60, 100};
    // Up to 25 along the stream the alpha is the full 155, then it falls to 0 at 100. At 60 it is
    // 155 x (100 - 60) / 75 = 82.67, cut down to 82.
    const int alpha[] = {155, 82, 82, 0};
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(game::load(rdram, point(o, 10 - k), sp::coordinate), -16382.5f + 0.5f * c[k]);
        EXPECT_EQ(read_u8(point(o, 10 - k) + 0x1C), alpha[k]);
    }
}

// The reaction depends on the type and, for type 16, on the shape and the current move too. Every
// case must also mark the character, end the stream at the hit and move its sound there, which is
// why those checks stand outside the conditions.
TEST_F(SprayStream, HitCharactersReactByType) {
    struct Case {
        uint8_t type, shape, move;
        uint8_t move_after;
        bool harmed, pushed;
    };
    // Type 16 has three outcomes: shape 1 already in move 15 is pushed, shape 0 in move 16 is put
    // into 15 and pulled, and shape 0 in another move is only put into 15. Type 30 keeps its move
    // and takes the ordinary hit instead.
    const Case cases[] = {
        {58, 0, 0, 10, false, false}, {16, 1, 15, 15, false, true}, {16, 0, 16, 15, false, true},
        {16, 0, 3, 15, false, false}, {145, 0, 0, 3, false, false}, {144, 0, 0, 44, false, false},
        {30, 0, 0, 0, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.type));
        neighbours.clear_calls();
        game::store(rdram, other, cr::type, k.type);
        game::store(rdram, other, cr::shape_selector, k.shape);
        game::store(rdram, other, cr::default_key, k.move);
        game::store(rdram, other, cr::move_script, 0xABCDu);
        // Set back to 0 each round, so the 1 expected after the strike can't be left over from the
        // round before.
        game::store(rdram, other, cr::type_word, 0u);
        game::write_vec3(rdram, other + 0x14, {30, 0, 0});
        const vaddr o = create();
        plant(o, {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}}, 5, false);
        // A hit of class 2 is a character. It lies 25 along the first segment, which runs from 0
        // to 50. Its height of 12 is off the segment's line, which tells the hit's own point from
        // one worked out along the segment.
        hits = {{{0, 0, 0}, 2, other, 25.0f, {25, 12, 0}}};
        call(game::stream_collide_update, o);
        // Neither the world nor the characters are skipped, so one cast finds whichever the stream
        // meets.
        EXPECT_EQ(neighbours.calls_to(game::fn::ray_cast_world_chars)
                      .at(0)
                      .words({"skip_world", "skip_chars", "plain", "filter", "filter_arg", "slot_mask"}),
                  (std::vector<uint32_t>{0, 0, 1, 0xFFFFFFFF, 0, 0}));
        EXPECT_EQ(game::load(rdram, other, cr::type_word), 1u);
        EXPECT_EQ(game::load(rdram, other, cr::default_key), k.move_after);
        EXPECT_EQ(neighbours.count(game::fn::char_hit_from_object), k.harmed ? 1u : 0u);
        EXPECT_EQ(neighbours.count(game::fn::move_towards_xz), k.pushed ? 1u : 0u);
        if (k.pushed) {
            // Target in f12/f14, rate in a2, the pair's addresses in a3 and on the stack.
            const test::DeclaredCall push = neighbours.calls_to(game::fn::move_towards_xz).at(0);
            // The pair handed on is the character's own knock velocity, x and then z four bytes
            // later, so the push routine works directly on the record.
            EXPECT_EQ(push.address("px"), other + cr::knock_vel.offset);
            EXPECT_EQ(push.address("pz"), other + cr::knock_vel.offset + 4);
        }
        if (k.harmed) {
            EXPECT_EQ(args_of(game::fn::char_hit_from_object.address, 4).at(0)[1], 0x000E0036u);
            EXPECT_EQ(args_of(game::fn::char_hit_from_object.address, 4).at(0)[3], 0u) << "the owner's slot";
        }
        // Slot 5, the newest point, and slot 4 remain. Slot 4 has been pulled back from x = 50 to
        // the hit at 25, and the third point is gone.
        EXPECT_EQ(live(o), 2) << "the stream ends at the hit";
        EXPECT_EQ(game::read_vec3(rdram, point(o, 4)).x, 25.0f);
        // The sound is moved to the hit's point with its height of 12, not to the stream's flat
        // end.
        EXPECT_EQ(args_of(game::fn::sound_update_position.address, 8), (Words{{handle, 32767, 0, 0, 0, 25, 12, 0}}));
        // With the handle at 0 the destruction stops no sound, and the next round starts with one
        // stream of its own.
        game::store(rdram, tail(o), st::sound, uint16_t{0});
        destroy(o);
    }

    // A wall met on the way: the impact the update hands the hit makes its
    // splat on the hit's point (read while the hit's record is alive).
    write_f32(sd::splat_rate, 1.5f);
    std::vector<game::Vec3> splats;
    neighbours.fake(game::fn::splat_on_surface, [&](uint8_t* r, recomp_context*) {
        splats.push_back(game::read_vec3(r, neighbours.last(game::fn::splat_on_surface).address("position")));
    });
    const vaddr o = create();
    plant(o, {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}}, 5, false);
    // Class 1 is a world surface and comes with character 0, so the reactions tried above have
    // nobody to act on and only the impact is left to observe.
    hits = {{{0, 0, 0}, 1, 0, 25.0f, {25, 3, -4}}};
    call(game::stream_collide_update, o);
    ASSERT_EQ(splats.size(), 1u);
    EXPECT_EQ((std::vector<float>{splats[0].x, splats[0].y, splats[0].z}), (std::vector<float>{25, 3, -4}));
    game::store(rdram, tail(o), st::sound, uint16_t{0});
    destroy(o);
}

// What the reactions hand on, from a stopped stream whose first segment runs
// 58 from the newest point (L - 50 = 8): the pushed type 16 away from the
// hit at (1 - 8 k1) k2 + k3; the dragged one slowed and pulled along the
// point's offset from the owner over its length times the divisor (each its
// own constant) at 0.7;
// any other type hit facing along the stream.
TEST_F(SprayStream, HitReactionsPassTheirTargetsRatesAndYaw) {
    const std::pair<vaddr, float> constants[] = {{sd::push_falloff, 0.0625f}, {sd::push_scale, 2.0f},
                                                 {sd::push_base, 0.25f},      {sd::drag_speed_scale, 0.5f},
                                                 {sd::drag_divisor, 0.625f},    {sd::yaw_scale, 1000.0f}};
    // These constants are sums of a few powers of two and so exact as floats, which allows the
    // push speed to be compared for equality. Writing each its own value makes a swapped pair
    // visible.
    for (const auto& [at, value] : constants) write_f32(at, value);
    test::plant_game_maths(rdram);
    game::write_vec3(rdram, player + cr::pos.offset, {-30, 0, 18});
    game::write_vec3(rdram, other + cr::pos.offset, {30, 0, 7});
    game::store(rdram, other, cr::speed, 8.0f);
    // Each strike makes a fresh stream of two equal segments whose hit always lies 25 along. The
    // first segment's full length, 58, and not the hit's distance, is what the push falloff uses.
    const auto strike = [&](uint8_t type, uint8_t shape, uint8_t move, const Vec3& far, const Vec3& at) {
        neighbours.clear_calls();
        game::store(rdram, other, cr::type, type);
        game::store(rdram, other, cr::shape_selector, shape);
        game::store(rdram, other, cr::default_key, move);
        const vaddr o = create();
        plant(o, {{0, 0, 0}, far, {far.x * 2, 0, far.z * 2}}, 5, false);
        hits = {{{0, 0, 0}, 2, other, 25.0f, at}};
        call(game::stream_collide_update, o);
        game::store(rdram, tail(o), st::sound, uint16_t{0});
        destroy(o);
    };
    {
        SCOPED_TRACE("pushed");
        strike(16, 1, 15, {0, 0, 58}, {0, 0, 25});
        const test::DeclaredCall push = neighbours.calls_to(game::fn::move_towards_xz).at(0);
        EXPECT_EQ(push.f32("x"), 30.0f);
        // The target is the character's position less the hit's point: (30 - 0, 7 - 25) = (30,
        // -18).
        EXPECT_EQ(push.f32("z"), 7.0f - 25.0f);
        // (1 - 8 x 0.0625) x 2 + 0.25 = 1.25.
        EXPECT_EQ(push.f32("speed"), 1.25f);
    }
    {
        SCOPED_TRACE("dragged");
        strike(16, 0, 16, {0, 0, 58}, {0, 0, 25});
        // The point (0, 0, 58) less the owner (-30, 18): (30, 40), 50 long.
        const test::DeclaredCall push = neighbours.calls_to(game::fn::move_towards_xz).at(0);
        // The length times the divisor is 50 x 0.625 = 31.25, so the target is (0.96, 1.28). The
        // offset is taken from the segment's end at z = 58 as it was before the cut; the hit at z
        // = 25 would have given (30, 7).
        EXPECT_FLOAT_EQ(push.f32("x"), 30.0f / 31.25f);
        EXPECT_FLOAT_EQ(push.f32("z"), 40.0f / 31.25f);
        EXPECT_FLOAT_EQ(push.f32("speed"), 0.7f);
        // The speed is written once, before the strikes, so 8 x 0.5 = 4 also shows that the pushed
        // case left it alone.
        EXPECT_EQ(game::load(rdram, other, cr::speed), 4.0f);
    }
    {
        SCOPED_TRACE("harmed");
        // Along +x: atan2f_positive(1, 0) is a quarter turn, 1570 after the scale.
        strike(30, 0, 0, {58, 0, 0}, {25, 0, 0});
        const test::DeclaredCall hit = neighbours.calls_to(game::fn::char_hit_from_object).at(0);
        // 1570 - 16384 = -14814, made odd gives -14813, and the low 16 bits of that are 50723. The
        // yaw is compared as this unsigned halfword.
        EXPECT_EQ(hit.u32("yaw"), static_cast<uint32_t>(((1570 - 0x4000) | 1) & 0xFFFF));
    }
}

// While emitting, the first segment runs from the nozzle to the newest point. A hit on it
// therefore leaves just that one point, where a stopped stream hit on its first segment keeps two,
// because there the newest point is the start.
TEST_F(SprayStream, EmittingStreamHitOnItsFirstSegmentKeepsOnePoint) {
    const vaddr o = create();
    plant(o, {{50, 0, 0}, {100, 0, 0}}, 1, true, {0, 0, 0});
    hits = {{{0, 0, 0}, 1, 0, 20.0f, {20, 0, 0}}};
    write_f32(sd::scroll_rate, 5.0f);
    call(game::stream_collide_update, o);
    EXPECT_EQ(live(o), 1);
    // The rate of 5 would move the scroll if it were applied, so the unchanged start value proves
    // the step was skipped.
    EXPECT_EQ(game::load(rdram, tail(o), st::scroll), -16384.0f) << "no scroll with one point left";
}

// Two points seen from the origin: the side (N - O) x (X - eye) is straight up.
TEST_F(SprayStream, TwoPointsDrawOneSegmentInTheGuardedHalf) {
    const vaddr o = create();
    plant(o, {{10, 0, -100}, {0, 0, -100}}, 1, false);
    // The fraction is chosen to show that the vertex drops it: 96.5 must come out as 96.
    game::store(rdram, point(o, 1), sp::coordinate, 96.5f);
    game::store(rdram, point(o, 0), sp::coordinate, 200.0f);
    write_u8(point(o, 1) + 0x1C, 155);
    write_u8(point(o, 0) + 0x1C, 80);
    // The parity picks which half of the scratch block the ribbon is built in. It must agree with
    // the last argument given to the guard below.
    write_u8(game::frame_parity, 1);
    write_u32(sd::sprite_tlut_mode, 0x8000);
    write_u32(sd::render_mode_a, 0x00000050);
    write_u32(sd::render_mode_b, 0x0C180000);
    // The size is room for 50 pairs of 16-byte vertices, 32 bytes a pair, plus 160 bytes, or five
    // more pairs, for the copies made where a coordinate wraps.
    scratch.emplace(rdram, o + lo::scratch_slots, 0, block, 50 * 32 + 160, 1);
    const vaddr end = U32(call(game::stream_draw, o, dl, 0u));
    // Only 24 bytes of list are written directly here, three commands of eight bytes.
    ASSERT_EQ(end, dl + 24);
    const auto texture = neighbours.calls_to(game::fn::rs_set_texture).at(0);
    EXPECT_EQ(texture.words({"frame", "clamp_mode", "s_offset", "t_offset", "selector", "source_kind", "retention"}),
              (std::vector<uint32_t>{0, 0, 0, 0, 146, 0, 3}));
    // The high word joins the palette mode planted above to fixed bits, and the low word is the
    // two render mode words combined, 0x0C180000 with 0x50.
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode).at(0).words({"high", "low"}),
              (std::vector<uint32_t>{0x8000 | 0x00082CA0, 0x0C180050}));
    const auto loads = segment_loads(end);
    ASSERT_EQ(loads, std::vector<vaddr>{scratch->current()});
    // Each end gives a vertex on the plus side and then one on the minus side, 4 up and 4 down.
    // All four carry alpha 80, the older point's, and not the 155 of the newest.
    const Vertex expected[4] = {{10, 4, -100, 96, 0x400, 80}, {10, -4, -100, 96, 0, 80},
                                {0, 4, -100, 200, 0x400, 80}, {0, -4, -100, 200, 0, 80}};
    for (int k = 0; k < 4; k++) EXPECT_EQ(vertex(loads[0] + 16 * k), expected[k]) << k;
    EXPECT_TRUE(scratch->intact());
    EXPECT_EQ(args_of(game::fn::rs_set_geometry_mode.address, 3), (Words{{dl, 0x00220005, 0x001D0600}}));
    EXPECT_EQ(args_of(game::fn::rs_set_combine.address, 2).at(0)[1], 78u);
}

// The side is c x 4 / |c|, the product formed before the division: with
// c = (3, 14, 0) its y is the float just above the one c x (4 / |c|) gives,
// and a point placed 4 - side.y from the integer 4 shows which it took.
TEST_F(SprayStream, TheSideIsScaledByTheHalfWidthBeforeItsLengthDividesIt) {
    const float l = std::sqrt(3.0f * 3.0f + 14.0f * 14.0f), side_y = 14.0f * 4.0f / l;
    const float y = 4.0f - side_y;
    // A check of the fixture itself: if both groupings rounded to the same float, the test would
    // pass whichever one the code used.
    ASSERT_NE(y + 14.0f * (4.0f / l), 4.0f) << "the fixture needs the two groupings apart";
    const vaddr o = create();
    // N - O = (0, 0, 1), X - eye = (14, -3, *): c = (3, 14, 0) at both points.
    plant(o, {{14, y, -100}, {14, y, -101}}, 1, false);
    // Placing the eye 3 above the points makes the height difference -3 whatever y turned out to
    // be, which keeps the cross product at (3, 14, 0).
    game::write_vec3(rdram, eye, {0, y + 3.0f, 0});
    scratch.emplace(rdram, o + lo::scratch_slots, 0, block, 50 * 32 + 160, 0);
    const auto loads = segment_loads(U32(call(game::stream_draw, o, dl, 0u)));
    ASSERT_EQ(loads.size(), 1u);
    for (int k = 0; k < 4; k += 2) {
        const Vertex plus = vertex(loads[0] + 16 * k), minus = vertex(loads[0] + 16 * (k + 1));
        // The length is about 14.32, so the side is about (0.84, 3.91). Plus gives (14.84, 4) and
        // minus (13.16, -3.82), and dropping fractions leaves these whole numbers. The other
        // grouping lands just under 4, which would be stored as 3.
        EXPECT_EQ(std::vector<int>({plus.x, plus.y, minus.x, minus.y}), std::vector<int>({14, 4, 13, -3})) << k;
    }
}

// The side is the cross product times 4 over its vec3_length, divided last:
// a cross product of (41, 0, 0) gives a side of exactly 4, where times 4/41
// would fall short of it.
TEST_F(SprayStream, TheSideIsTheCrossProductTimesFourOverItsLength) {
    const test::LengthSpy lengths(neighbours, game::fn::vec3_length, game::vec3_length);
    const vaddr o = create();
    plant(o, {{0, 41, 0}, {0, 41, 1}}, 1, false);
    scratch.emplace(rdram, o + lo::scratch_slots, 0, block, 50 * 32 + 160, 0);
    const auto loads = segment_loads(U32(call(game::stream_draw, o, dl, 0u)));
    ASSERT_EQ(loads.size(), 1u);
    // The length must be asked of the product before any scaling; had the 4 gone in first, the
    // routine would have seen 164.
    EXPECT_TRUE(lengths.saw({41.0f, 0.0f, 0.0f}));
    // 41 x 4 / 41 is exactly 4. A side even slightly short would be stored as 3, since the vertex
    // drops fractions. Both ends of the segment are checked.
    EXPECT_EQ(vertex(loads[0]).x, 4);
    EXPECT_EQ(vertex(loads[0] + 16).x, -4);
    EXPECT_EQ(vertex(loads[0] + 32).x, 4);
    EXPECT_EQ(vertex(loads[0] + 48).x, -4);
}

// Two points normally make one segment; the piece from the nozzle to the newest point adds a
// second and is loaded first. Its near end takes the scroll itself, -16384, as its coordinate.
TEST_F(SprayStream, EmittingTheRibbonStartsAtTheNozzle) {
    const vaddr o = create();
    plant(o, {{10, 0, -100}, {0, 0, -100}}, 1, true, {20, 0, -100});
    write_u8(point(o, 1) + 0x1C, 155);
    write_u8(point(o, 0) + 0x1C, 80);
    scratch.emplace(rdram, o + lo::scratch_slots, 0, block, 50 * 32 + 160, 0);
    const vaddr end = U32(call(game::stream_draw, o, dl, 0u));
    const auto loads = segment_loads(end);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(vertex(loads[0]), (Vertex{20, 4, -100, -16384, 0x400, 155})) << "the newest point's alpha";
    EXPECT_TRUE(scratch->intact());
}

// Coordinates rise from the newest point to the oldest, so a fall marks a wrap. The far pair of
// that segment is written shifted by 0x8000, and an unshifted copy follows it for the next segment
// to start from. The test puts the wrap first in the last segment and then in the first.
TEST_F(SprayStream, AWrappedCoordinateTakesSixVertices) {
    const vaddr o = create();
    plant(o, {{20, 0, -100}, {10, 0, -100}, {0, 0, -100}}, 2, false);
    // The fall from 16000 to 50 is in the second segment. The pairs lie at v (100), v + 32
    // (16000), v + 64 (50 shifted) and v + 96 (50 as it is), so the second load starts at v + 32
    // and reaches six vertices.
    game::store(rdram, point(o, 2), sp::coordinate, 100.0f);
    game::store(rdram, point(o, 1), sp::coordinate, 16000.0f);
    game::store(rdram, point(o, 0), sp::coordinate, 50.0f);
    scratch.emplace(rdram, o + lo::scratch_slots, 0, block, 50 * 32 + 160, 0);
    const auto loads = segment_loads(U32(call(game::stream_draw, o, dl, 0u)));
    const vaddr v = scratch->current();
    ASSERT_EQ(loads, (std::vector<vaddr>{v, v + 32}));
    EXPECT_EQ(vertex(v + 64).s, static_cast<int16_t>(50 - 0x8000)) << "the far pair shifted";
    EXPECT_EQ(vertex(v + 80).s, static_cast<int16_t>(50 - 0x8000));
    EXPECT_EQ(vertex(v + 96).s, 50) << "the unshifted copy: six vertices";
    // The same stream is drawn again into the same half, so v still names the start of the ribbon.
    plant(o, {{20, 0, -100}, {10, 0, -100}, {0, 0, -100}}, 2, false);
    game::store(rdram, point(o, 2), sp::coordinate, 16000.0f);
    game::store(rdram, point(o, 1), sp::coordinate, 50.0f);
    game::store(rdram, point(o, 0), sp::coordinate, 100.0f);
    const auto wrapped = segment_loads(U32(call(game::stream_draw, o, dl, 0u)));
    // With the wrap in the first segment, v + 32 holds the shifted pair and v + 64 its copy.
    // Starting the next segment from v + 32 would stretch the texture between -32718 and 100.
    ASSERT_EQ(wrapped, (std::vector<vaddr>{v, v + 64})) << "the second segment starts from the copies";
    EXPECT_EQ(vertex(v + 32).s, static_cast<int16_t>(50 - 0x8000));
    EXPECT_EQ(vertex(v + 64).s, 50);
    EXPECT_EQ(vertex(v + 96).s, 100);
    EXPECT_TRUE(scratch->intact());
}

// A message reaches a stream when either the address or the id in it is the owner's. The steps
// build on each other: the handover by message 45 changes both, and the removal afterwards relies
// on the new id.
TEST_F(SprayStream, MessagesMatchTheOwnerByPointerOrId) {
    const vaddr o = create();
    const vaddr t = tail(o);
    struct Case {
        vaddr who;
        uint8_t id;
        bool matches;
    };
    // The owner is the player with id 7. The first case matches by address alone, the second by id
    // alone and the third by neither.
    for (const Case& k : {Case{player, 1, true}, Case{other, 7, true}, Case{other, 8, false}}) {
        write_u32(message_data, k.who);
        write_u8(message_data + 4, k.id);
        write_f32(message_data + 8, 1.75f);
        // Put back to 1 before each message, so a case that doesn't match can't pass or fail on
        // the speed set by the case before.
        game::store(rdram, t, st::speed, 1.0f);
        call(game::stream_message, o, message_data, 68u);
        EXPECT_EQ(game::load(rdram, t, st::speed), k.matches ? 1.75f : 1.0f);
        // Message 3 goes out with the same data. It must leave the stream and its owner as they
        // are, or the handover below would find nothing to change.
        call(game::stream_message, o, message_data, 3u);
    }
    // Message 45 naming the owner as B hands the stream to A.
    write_u32(message_data, other);
    write_u32(message_data + 4, player);
    write_u8(message_data + 8, 9);
    write_u8(message_data + 9, 7);
    call(game::stream_message, o, message_data, 45u);
    EXPECT_EQ(game::load(rdram, t, st::owner), other);
    EXPECT_EQ(game::load(rdram, t, st::owner_id), 9u);

    // The player's address no longer matches after the handover, so only the new id, 9, can lead
    // to the removal.
    write_u32(message_data, player);
    write_u8(message_data + 4, 9);
    call(game::stream_message, o, message_data, 0u);
    EXPECT_FALSE(listed(34, o, 1)) << "removed by the id";
    // One stop in the whole test: the removal by message gives up the sound exactly once.
    EXPECT_EQ(neighbours.count(game::fn::sound_stop), 1u);

    neighbours.clear_calls();
    const vaddr silent = create();
    game::store(rdram, tail(silent), st::sound, uint16_t{0});
    call(game::stream_destroy_free, silent);
    EXPECT_EQ(neighbours.count(game::fn::sound_stop), 0u) << "handle 0 stops nothing";
}

// The notice carries the character and its id: a stream matches another
// record that carries its owner's id, and no other.
TEST_F(SprayStream, SpeedMessageGoesToTheListedClasses) {
    const vaddr o = create();
    // Class 34 is the one the stream is listed under. Both words name it, so the stream may be
    // told twice; that makes no difference, because the notice sets the speed instead of adding to
    // it.
    write_u32(game::lit_object_data::event_classes, 34);
    write_u32(game::lit_object_data::event_classes + 4, 34);
    call(game::msg_send_type2_code68, player, game::float_bits(1.5f));
    EXPECT_EQ(game::load(rdram, tail(o), st::speed), 1.5f);
    game::store(rdram, other, cr::id, uint8_t{7});
    call(game::msg_send_type2_code68, other, game::float_bits(1.25f));
    EXPECT_EQ(game::load(rdram, tail(o), st::speed), 1.25f) << "by the id";
    // Neither address nor id match now, so the speed must stay at the 1.25 of the message before.
    game::store(rdram, other, cr::id, uint8_t{8});
    call(game::msg_send_type2_code68, other, game::float_bits(0.75f));
    EXPECT_EQ(game::load(rdram, tail(o), st::speed), 1.25f);
}

} // namespace

#include "game/player/context_actions.h"
#include "game/player/frame_pass.h"
#include "game/attach_effects/bursts.h"
#include "game/audio/listeners.h"
#include "game/audio/music_tracks.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/characters/attacks.h"
#include "game/characters/motion.h"
#include "game/debris_effects/landing.h"
#include "game/effects/template_effects.h"
#include "game/kernel/segment_library.h"
#include "game/lights/lights.h"

namespace {

// No fake between the weapon state machine, the stream and the lit-object
// class: a kind-3 frame makes the stream, the class update runs its three
// updates and the class draw its ribbon after the view's lights.
TEST_F(SprayStream, AKindThreeFrameMakesAStreamTheLitClassRunsAndDraws) {
    namespace ba = game::behaviours_at;
    // The list writers are replaced so that the draw's commands can be followed to the ribbon's
    // vertex loads.
    test::fake_list_writers(neighbours, game::fn::light_set_emit);
    write_f32(sd::emission_rate, 1.5f);
    write_u32(game::frame_pass_data::current_pad, 0x80590000);  // a pad at rest
    call(game::func_15065A5C, player, 0u, 0u, 0u, 0u, 3u, 0u, 0u, 1u);
    EXPECT_EQ(game::load(rdram, state, ps::kind3_started), 1u);
    const vaddr o = listed_kind(2);
    ASSERT_NE(o, 0u);
    // The start byte set by the first call holds back a second creation; listed_kind finding the
    // same address shows the stream was neither replaced nor joined by another.
    call(game::func_15065A5C, player, 0u, 0u, 0u, 0u, 3u, 0u, 0u, 1u);
    EXPECT_EQ(listed_kind(2), o) << "one stream while the start byte is set";
    for (int f = 0; f < 3; f++) call(game::lit_object_update, o);
    ASSERT_GE(live(o), 2);
    // The light follows the far end of the stream, its oldest point, and not the nozzle where it
    // was placed at creation.
    EXPECT_EQ(game::read_vec3(rdram, o + lo::light_position).x, game::read_vec3(rdram, point(o, oldest(o))).x);
    // next + 49 modulo 50 is the slot before next, the newest point, without a negative index when
    // next is 0. Emission left its alpha at 255; the 155 comes from the fade.
    EXPECT_EQ(game::load(rdram, point(o, (next(o) + 49) % 50), sp::alpha), 155u) << "the collide update ran";

    scratch.emplace(rdram, o + lo::scratch_slots, 0, block, 50 * 32 + 160, 0);
    const vaddr end = U32(call(game::lit_object_draw, dl, o, 0u));
    const auto loads = segment_loads(end);
    // A ribbon through the points alone has one segment fewer than there are points. The piece
    // from the nozzle makes up the difference.
    EXPECT_EQ(loads.size(), static_cast<size_t>(live(o))) << "from the nozzle to the oldest point";
    EXPECT_EQ(vertex(scratch->current()).x, 100) << "the nozzle end";
    EXPECT_TRUE(scratch->intact());
}

} // namespace

namespace {

// These hold a hit record and a direction given straight to the impact routine, without a ray
// cast. In the record the character is at 0, the point at 8, the surface's triangle at 0x44 and
// the class of the hit at 0x59.
constexpr vaddr impact_hit = 0x80590100, impact_direction = 0x80590200;

// What a hit produces depends on its class and, for a character, on the type: droplets for type
// 51, debris for type 30, debris and splats for a surface. The three impacts share one stream, so
// fractions left in its accumulators carry from one to the next.
TEST_F(SprayStream, ImpactsDependOnWhatTheStreamHits) {
    write_f32(sd::droplet_rate, 1.5f);
    write_f32(sd::debris_rate, 0.75f);
    write_f32(sd::splat_rate, 1.5f);
    write_u8(other + 0x04, 51);
    game::write_vec3(rdram, impact_direction, {1, 0, 0});
    const vaddr o = create();
    const vaddr t = tail(o);
    const auto impact = [&](uint8_t hit_class) {
        write_u32(impact_hit, other);
        write_u8(impact_hit + 0x59, hit_class);
        game::write_vec3(rdram, impact_hit + 8, {5, 6, 7});
        call(game::stream_impact_effects, o, impact_hit, impact_direction);
    };

    // Type 51: droplets only, the wobble copied into each.
    draws->script_unit({0.0f});
    draws->script_u32({5, 6, 7, 8, 9, 10, 11, 12});
    impact(2);
    // R is a unit draw and U an integer one. The first R sets the amount, four U the phases and
    // speeds, three R the amplitudes and the spin, four U the remaining template fields and the
    // last R the size. A changed order would hand later draws to other fields.
    EXPECT_EQ(draws->order(), "RUUUURRRUUUUR");
    EXPECT_EQ(args_of(game::fn::effect_from_template.address, 6).size(), 1u);
    EXPECT_EQ(args_of(game::fn::effect_from_template.address, 6).at(0)[3], 16u);
    // The first two draws are kept as they are, and the next two become 4 plus the draw modulo 5:
    // 7 gives 6 and 8 gives 7.
    EXPECT_EQ(std::vector<int>({read_u8(0x80560000 + 0xA8), read_u8(0x80560000 + 0xA9), read_u8(0x80560000 + 0xAA),
                                read_u8(0x80560000 + 0xAB)}),
              std::vector<int>({5, 6, 6, 7}));
    EXPECT_FLOAT_EQ(game::load(rdram, t, st::droplets), 0.5f);
    EXPECT_EQ(neighbours.count(game::fn::debris_chunk_burst_b) + neighbours.count(game::fn::splat_on_surface), 0u);

    // A world surface: debris and splats, each accumulator keeping its fraction.
    neighbours.clear_calls();
    draws->clear();
    draws->script_unit({0.5f, 0.0f, 0.5f});
    draws->script_u32({20, 90});
    impact(1);
    EXPECT_EQ(neighbours.count(game::fn::debris_cone_burst), 1u);
    // The debris rate serves as its own range: 0.75 + 0.5 x 0.75 = 1.125, one burst with 0.125
    // left.
    EXPECT_FLOAT_EQ(game::load(rdram, t, st::debris), 0.125f);
    // The triangle and the point are passed as addresses inside the hit record, so the record has
    // to outlive this call.
    EXPECT_EQ(args_of(game::fn::splat_on_surface.address, 6),
              (Words{{3, game::float_bits(30.0f), 120, impact_hit + 0x44, impact_hit + 8, 69}}));
    EXPECT_FLOAT_EQ(game::load(rdram, t, st::splats), 0.5f);

    // Another character: debris on it, no splats.
    neighbours.clear_calls();
    write_u8(other + 0x04, 30);
    // The fraction 0.125 from the wall is still there. With 0.75 + 1 x 0.75 added it comes to
    // 1.625, which is still a single burst.
    draws->script_unit({1.0f});
    impact(2);
    EXPECT_EQ(neighbours.count(game::fn::debris_chunk_burst_b), 1u);
    EXPECT_EQ(neighbours.count(game::fn::splat_on_surface), 0u);
}

// What the impacts hand their creators, at a frame time of one half and
// with rates whose range terms count: each accumulator gains (base + unit x
// range) x T. A droplet's template carries the hit point, the game's
// velocity and its drawn fields, its wobble copied in; a character's chunk
// burst its cone along -u and the descriptor; a wall's its surface record
// with the hit's triangle.
TEST_F(SprayStream, ImpactsHandTheirRecordsAtTheFrameTimesRates) {
    frame(1, 0.5f);
    const std::pair<vaddr, float> data[] = {
        {sd::droplet_rate, 1.0f}, {sd::droplet_rate_range, 2.0f}, {sd::droplet_spin, 3.0f},
        {sd::droplet_spin_range, 8.0f}, {sd::droplet_damping, 0.875f}, {sd::droplet_scale, 1.5f},
        {sd::debris_rate, 2.0f}, {sd::chunk_scale, 0.625f}, {sd::splat_rate, 2.0f}, {sd::splat_rate_range, 2.0f}};
    for (const auto& [at, value] : data) write_f32(at, value);
    for (uint32_t i = 0; i < 6; i++) write_f32(sd::chunk_floats + 4 * i, 1.5f + i);
    game::write_vec3(rdram, sd::droplet_velocity, {2, -3, 5});
    // A vector of length one with three different components and mixed signs, so a swapped axis or
    // a lost sign can't go unnoticed when it is reversed.
    game::write_vec3(rdram, impact_direction, {0.6f, 0.48f, -0.64f});
    const int16_t triangle[9] = {11, -12, 13, 21, 22, -23, 31, 32, 33};
    // Nine halfwords fill 0x44 to 0x55 of the record and stop short of the class byte at 0x59.
    for (uint32_t i = 0; i < 9; i++) write_u16(impact_hit + 0x44 + 2 * i, static_cast<uint16_t>(triangle[i]));
    const vaddr o = create();
    const vaddr t = tail(o);
    const auto impact = [&](uint8_t hit_class, uint8_t type) {
        neighbours.clear_calls();
        write_u8(other + 0x04, type);
        write_u32(impact_hit, other);
        write_u8(impact_hit + 0x59, hit_class);
        game::write_vec3(rdram, impact_hit + 8, {5, 6, 7});
        call(game::stream_impact_effects, o, impact_hit, impact_direction);
    };
    const auto slice = [](const auto& v, size_t from, size_t n) {
        return std::vector<typename std::decay_t<decltype(v)>::value_type>(v.begin() + from, v.begin() + from + n);
    };
    const std::vector<float> back{-0.6f, -0.48f, 0.64f}, velocity{2, -3, 5}, point{5, 6, 7};

    {
        SCOPED_TRACE("droplet");
        // In order of use: the amount, two amplitudes, the spin and the size. The integers are two
        // phases, two speeds and then the four draws behind the flag bits and the two small
        // fields.
        draws->script_unit({0.75f, 0.25f, 0.5f, 0.125f, 0.375f});
        draws->script_u32({0x1234, 0x2FF, 13, 9, 3, 4, 250, 25});
        impact(2, 58);
        const auto made = neighbours.calls_to(game::fn::effect_from_template);
        ASSERT_EQ(made.size(), 1u) << "(1 + 0.75 x 2) x 0.5 owed";
        EXPECT_FLOAT_EQ(game::load(rdram, t, st::droplets), 0.25f);
        EXPECT_EQ(made[0].words({"kind", "contact", "payload", "tag", "group"}), (std::vector<uint32_t>{1, 0, 16, 255, 1}));
        // One template is read as floats, words, halfwords and bytes in turn; each index is the
        // byte offset divided by the width of the element.
        const auto f = made[0].held<float>("source", 28);
        EXPECT_EQ(slice(f, 0x30 / 4, 3), point);
        EXPECT_EQ(slice(f, 0x48 / 4, 3), velocity);
        EXPECT_EQ((std::vector<float>{f[0x24 / 4], f[0x28 / 4], f[0x2C / 4], f[0x54 / 4]}),
                  (std::vector<float>{1.5f, 174.5f, 174.5f, 4.0f}))
            << "scale, size twice (131 + 116 x 0.375), spin 3 + 8 x 0.125";
        EXPECT_EQ(made[0].held<uint32_t>("source", 28)[0x58 / 4], 0x0090DE87u) << "bit 7 from an odd draw, bit 6 not";
        EXPECT_EQ(made[0].held<int16_t>("source", 8)[0x0A / 2], 73) << "70 + 25 mod 11";
        EXPECT_EQ(made[0].held<uint8_t>("source", 0x1C)[0x1B], 148u) << "100 + 250 mod 101";
        const vaddr droplet = 0x80560000;
        // The phases keep the low bytes of their draws, 0x1234 to 0x34 and 0x2FF to 0xFF. The
        // speeds are 4 plus the draw modulo 5: 13 gives 7 and 9 gives 8.
        EXPECT_EQ(std::vector<int>({read_u8(droplet + 0xA8), read_u8(droplet + 0xA9), read_u8(droplet + 0xAA),
                                    read_u8(droplet + 0xAB)}),
                  std::vector<int>({0x34, 0xFF, 7, 8}));
        // The unit draws 0.25 and 0.5 come out as amplitudes ten times as large, and the damping
        // is copied unchanged from its constant.
        EXPECT_EQ((std::vector<float>{read_f32(droplet + 0xAC), read_f32(droplet + 0xB0), read_f32(droplet + 0xB4)}),
                  (std::vector<float>{2.5f, 5.0f, 0.875f}));
    }
    {
        SCOPED_TRACE("character");
        draws->script_unit({0.5f});
        impact(2, 30);
        const auto bursts = neighbours.calls_to(game::fn::debris_chunk_burst_b);
        ASSERT_EQ(bursts.size(), 1u) << "(2 + 0.5 x 2) x 0.5 owed";
        EXPECT_FLOAT_EQ(game::load(rdram, t, st::debris), 0.5f);
        EXPECT_EQ(bursts[0].held<uint8_t>("cone", 1)[0], 1u);
        // After the leading byte the cone holds the reversed direction, then the droplet velocity
        // twice, then 300.
        const auto cone = bursts[0].held<float>("cone", 11);
        EXPECT_EQ(slice(cone, 1, 3), back);
        EXPECT_EQ(slice(cone, 4, 3), velocity);
        EXPECT_EQ(slice(cone, 7, 3), velocity);
        EXPECT_EQ(cone[10], 300.0f);
        // The ranges record starts with the hit's point and the six chunk floats, followed by
        // eight halfwords at 0x24, a byte at 0x34, the scale at 0x38, two halfwords at 0x3C and a
        // zero word at 0x40.
        const auto ranges = bursts[0].held<float>("ranges", 17);
        EXPECT_EQ(slice(ranges, 0, 3), point);
        EXPECT_EQ(slice(ranges, 3, 6), (std::vector<float>{1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f}));
        EXPECT_EQ(ranges[0x38 / 4], 0.625f);
        EXPECT_EQ(slice(bursts[0].held<int16_t>("ranges", 32), 0x24 / 2, 8),
                  (std::vector<int16_t>{1, 2, 3, 1, 20, 10, 200, 55}));
        EXPECT_EQ(bursts[0].held<uint8_t>("ranges", 0x35)[0x34], 3u);
        EXPECT_EQ(slice(bursts[0].held<int16_t>("ranges", 34), 0x3C / 2, 2), (std::vector<int16_t>{16, 15}));
        EXPECT_EQ(bursts[0].held<uint32_t>("ranges", 17)[0x40 / 4], 0u);
        // The burst must receive the very contact that the ray hit was converted into, so the two
        // addresses are compared and not their contents.
        EXPECT_EQ(bursts[0].address("collision"), neighbours.last(game::fn::floor_contact_from_ray_hit).address("contact"));
        EXPECT_EQ(bursts[0].words({"tag", "group"}), (std::vector<uint32_t>{255, 1}));
    }
    {
        SCOPED_TRACE("wall");
        // The character's burst left 0.5 in the accumulator. Without this reset the wall would end
        // with 0.75 and not 0.25.
        game::store(rdram, t, st::debris, 0.0f);
        draws->script_unit({0.25f, 0.5f, 0.5f});
        draws->script_u32({20, 90});
        impact(1, 30);
        const auto bursts = neighbours.calls_to(game::fn::debris_cone_burst);
        ASSERT_EQ(bursts.size(), 1u) << "(2 + 0.25 x 2) x 0.5 owed";
        EXPECT_FLOAT_EQ(game::load(rdram, t, st::debris), 0.25f);
        EXPECT_EQ(slice(bursts[0].held<float>("source", 3), 0, 3), back);
        // The triangle's nine halfwords are copied into the burst's own record at 0x0C, right
        // after the direction.
        EXPECT_EQ(slice(bursts[0].held<int16_t>("source", 15), 0x0C / 2, 9), std::vector<int16_t>(triangle, triangle + 9));
        EXPECT_EQ(bursts[0].held<float>("source", 9)[0x20 / 4], 300.0f);
        EXPECT_EQ(neighbours.count(game::fn::splat_on_surface), 1u) << "(2 + 0.5 x 2) x 0.5 owed";
        EXPECT_FLOAT_EQ(game::load(rdram, t, st::splats), 0.5f);
    }
}

// A droplet's tail drives its wobble and damping through the real routines:
// each amplitude swings the draw offset by the sine of its own phase, each
// phase moves by its own speed per tick, and the velocity loses the damping
// factor once a tick.
TEST_F(SprayStream, ADropletWobblesAndSlowsByItsTail) {
    namespace dw = game::stream_droplet;
    test::plant_game_maths(rdram);
    // Two ticks in one update make the per-tick work visible: a phase or a damping applied once
    // per update would give other numbers.
    frame(2, 2.0f);
    constexpr vaddr droplet = 0x80570000;
    // The whole record is zeroed up to the end of its tail, so the update reads no leftovers from
    // earlier use of this memory.
    for (uint32_t i = 0; i < dw::tail + dw::tail_size; i += 4) write_u32(droplet + i, 0);
    const uint8_t phases[] = {10, 200}, speeds[] = {3, 7};
    for (uint32_t i = 0; i < 2; i++) {
        write_u8(droplet + dw::phases + i, phases[i]);
        write_u8(droplet + dw::speeds + i, speeds[i]);
    }
    write_f32(droplet + dw::amplitudes, 2.5f);
    write_f32(droplet + dw::amplitudes + 4, -4.0f);
    game::store(rdram, droplet, dw::damping, 0.5f);
    game::write_vec3(rdram, droplet + 0x58, {1.0f, -2.0f, 6.0f});

    EXPECT_EQ(U32(call(game::stream_droplet_update, droplet, 0u)), 1u);
    // A phase is a byte and 256 steps make a full turn, so it can overflow without a jump in the
    // sine.
    const auto sine = [](uint8_t phase) { return std::sin(static_cast<float>(phase) * 6.2831853f / 256.0f); };
    // The offset uses the phase from before the update moves it. Phase 10 gives about 0.61 here,
    // while the moved phase 16 would give about 0.96, far outside the tolerance.
    EXPECT_NEAR(read_f32(droplet + 0x4C), 2.5f * sine(10), 0.01f) << "the first amplitude, the first phase";
    EXPECT_NEAR(read_f32(droplet + 0x54), -4.0f * sine(200), 0.01f) << "the second amplitude, the second phase";
    // Two ticks at their own speeds: 10 + 2 x 3 = 16 and 200 + 2 x 7 = 214.
    EXPECT_EQ(std::vector<int>({read_u8(droplet + dw::phases), read_u8(droplet + dw::phases + 1)}),
              std::vector<int>({16, 214}));
    EXPECT_EQ(std::vector<int>({read_u8(droplet + dw::speeds), read_u8(droplet + dw::speeds + 1)}),
              std::vector<int>({3, 7}));
    const Vec3 v = game::read_vec3(rdram, droplet + 0x58);
    // The factor 0.5 is applied once for each of the two ticks, so all three components end at a
    // quarter.
    EXPECT_EQ(std::vector<float>({v.x, v.y, v.z}), std::vector<float>({0.25f, -0.5f, 1.5f}));
}

} // namespace

namespace {

// A shot is counted for the player when the ticks pass 60, so exactly 60 is not yet enough.
TEST_F(SprayStream, EverySixtyOneTicksCountAShot) {
    const vaddr o = create();
    plant(o, {{0, 0, 0}, {10, 0, 0}}, 1, true);
    // Ticks and time are given different values on purpose: counting the time of 15 would bring
    // the first shot on the fifth update and not the third.
    frame(30, 15.0f);
    // The ticks go 30, 60, 90, where the count rises and the ticks return to 0, and then 30, 60,
    // 90 again. Had the remainder been kept, the second shot would come on the fifth update.
    const int16_t counted[] = {0, 0, 1, 1, 1, 2};
    for (int16_t expected : counted) {
        call(game::stream_integrate_update, o);
        EXPECT_EQ(game::load(rdram, state, ps::shots_fired), expected);
    }
    EXPECT_EQ(game::load(rdram, tail(o), st::shot_ticks), 0) << "the remainder is dropped at each shot";
}

// Every segment wraps: the copies would need far more than the spare room,
// and the ribbon stops at the end of its half.
TEST_F(SprayStream, ARibbonOfWrapsStaysInItsHalf) {
    const vaddr o = create();
    std::vector<Vec3> points;
    for (int k = 0; k < 49; k++) points.push_back({10.0f * k, 0, -100});
    plant(o, points, 48, false);
    // From the newest point on, the coordinates go 16000, 100, 16000 and so on, so 24 of the 48
    // segments fall. Each fall needs an extra pair of 32 bytes, 768 bytes in all against the 160
    // to spare.
    for (int k = 0; k < 49; k++) game::store(rdram, point(o, 48 - k), sp::coordinate, (k % 2) ? 100.0f : 16000.0f);
    scratch.emplace(rdram, o + lo::scratch_slots, 0, block, 50 * 32 + 160, 0);
    const auto loads = segment_loads(U32(call(game::stream_draw, o, dl, 0u)));
    // Fewer loads than segments shows the ribbon was cut short, and more than ten shows it wasn't
    // given up altogether. The exact number is left open; the guard below checks that nothing was
    // written past the end.
    EXPECT_LT(loads.size(), 48u);
    EXPECT_GT(loads.size(), 10u);
    EXPECT_TRUE(scratch->intact());
}

} // namespace
