// Lit pieces with trails on the real lit objects, heap, frame scratch,
// render-state cache and the one camera-facing strip writer: the trail ring
// filling and shrinking, the points' flight, the fade and growth, the
// ribbon through the points, and the entity emitter's bursts handed to a
// recording lit-piece burst.
#include <gtest/gtest.h>

#include <optional>

#include "game/attach_effects/textured_quad.h"
#include "game/attach_effects/trailed_pieces.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_frame.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/screen_globals.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/cursor_fakes.h"
#include "blend_fakes.h"
#include "support/guarded_scratch.h"
#include "support/random_draws.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/render_state_cache.h"

namespace trailed_pieces_test {

using game::vaddr;
namespace lo = game::lit_object;
namespace ps = game::lit_piece_state;
namespace tp = game::lit_trail_point;
namespace pe = game::entity_piece_emitter;

constexpr vaddr first_routine = 0x15AD0000;

// Pieces come from the real creator on a real heap, so the tests follow its pointers: the piece
// holds one to its parameters and one to its array of trail points. What the tests change from
// outside is the frame's ticks and time, the camera and the callback tables.
class TrailedPiecesTest : public test::GameFixture {
protected:
    static constexpr vaddr desc = 0x80600000, cameras = 0x80610000, list = 0x80620000, entity = 0x80630000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        test::start_game_heap(rdram, &ctx, neighbours, 0x30000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(game::camera_records, cameras);
        // Two clocks are set. The flight of the points is scaled by frame_time, while the growth
        // steps once per whole tick, so a test must raise the one its subject uses.
        write_u32(game::character_frame::frame_ticks, 1);
        write_f32(game::character_frame::frame_time, 1.0f);
        write_u32(game::trailed_piece_data::first_trail_callbacks + 4 * 2, first_routine);
        // The answer is read at the time of the call, so a test can switch the callback to 0 after
        // the piece exists.
        neighbours.fake(first_routine, [this](uint8_t*, recomp_context* c) { c->r2 = first_result; });
    }

    // A piece at (x, 0, 0) with a trail of `capacity` points and cleared parameters.
    vaddr piece(uint8_t capacity, float x = 0.0f) {
        // The descriptor is shared by the pieces of a test, so it is cleared before each use and
        // nothing from an earlier piece carries over.
        for (uint32_t i = 0; i < game::lit_object_desc::size; i += 4) write_u32(desc + i, 0);
        write_f32(desc, x);
        write_u8(desc + game::lit_object_desc::part_count, capacity);
        const vaddr p = U32(call(game::lit_object_create, desc, ps::size, tp::size, 0u, 0u, 0u, 0u, 0u, 0u, 0xFFu, 0u));
        const vaddr params = read_u32(p + lo::tail);
        // Cleared so that a test has to set just the parameters it is about.
        for (uint32_t i = 0; i < ps::size; i += 4) write_u32(params + i, 0);
        // 0xFF is -1 as a signed byte and means no callback. The 0 left by the clearing would be a
        // real index.
        write_u8(params + ps::first_trail, 0xFF);
        write_u8(params + ps::second_trail, 0xFF);
        return p;
    }
    vaddr params(vaddr p) { return read_u32(p + lo::tail); }
    uint32_t add(vaddr p) { return U32(call(game::lit_trail_add_point, p, params(p))); }
    // Signed, as the code keeps it. This is why a trail cannot hold more than 127 points.
    int8_t count(vaddr p) { return static_cast<int8_t>(read_u8(p + lo::live)); }
    // Points lie in one array in the order they were added, so index 0 is the oldest until the
    // trail is full.
    vaddr point(vaddr p, uint32_t i) { return read_u32(p + lo::parts) + tp::size * i; }

    // Optional because it needs the fixture's neighbours, and so can only be built in SetUp.
    std::optional<test::RandomDraws> draws;
    uint32_t first_result = 1;
};

TEST_F(TrailedPiecesTest, TheTrailFillsToOneShortOfItsCapacityThenStopsGrowing) {
    const vaddr p = piece(4, 7.0f);
    write_f32(params(p) + ps::rise, 2.5f);
    // Given a value other than -1, so that the switch to -1 by the fourth call can be seen.
    write_u8(params(p) + ps::second_trail, 0);
    // With a capacity of 4 the three calls give counts of 1, 2 and 3, one short of the capacity.
    // The third call fills the last place but does not yet switch the callback off.
    for (int i = 1; i <= 3; i++) {
        EXPECT_EQ(add(p), 1u);
        EXPECT_EQ(count(p), std::min(i, 3));
    }
    EXPECT_EQ(static_cast<int8_t>(read_u8(params(p) + ps::second_trail)), 0) << "still room before this call";
    EXPECT_EQ(read_f32(point(p, 2)), 7.0f);
    EXPECT_EQ(read_f32(point(p, 2) + tp::rise), 2.5f);
    // A full trail is no failure: the call still answers 1 and only the count stands still.
    EXPECT_EQ(add(p), 1u);
    EXPECT_EQ(count(p), 3);
    EXPECT_EQ(static_cast<int8_t>(read_u8(params(p) + ps::second_trail)), -1) << "a full trail switches it off";
    EXPECT_EQ(read_u8(p + lo::end_part), 3);

    // Shrinking drops the newest point and ends the piece at two.
    EXPECT_EQ(U32(call(game::lit_trail_shrink, p, params(p))), 1u);
    EXPECT_EQ(count(p), 2);
    EXPECT_EQ(read_u8(p + lo::end_part), 2);
    // With two points left the call drops nothing and answers 0, which tells the caller that the
    // piece is done.
    EXPECT_EQ(U32(call(game::lit_trail_shrink, p, params(p))), 0u);
    EXPECT_EQ(count(p), 2);
}

// 200 does not fit a signed byte and would read as -56. Clamped to 127 and one short of that, the
// trail stops at 126, and 140 calls are enough to get there and then switch the callback off.
TEST_F(TrailedPiecesTest, CapacitiesAbove127AreClamped) {
    const vaddr p = piece(200);
    for (int i = 0; i < 140; i++) add(p);
    EXPECT_EQ(count(p), 126);
    EXPECT_EQ(static_cast<int8_t>(read_u8(params(p) + ps::second_trail)), -1);
}

TEST_F(TrailedPiecesTest, PointsFlyAndFallAndTheLightFollowsTheOldest) {
    const vaddr p = piece(8);
    add(p);
    // Moving the piece between the two calls sets the points apart: point 0 stays at x 0 and point
    // 1 starts at x 10.
    write_f32(p + lo::position, 10.0f);
    add(p);
    const vaddr q = params(p);
    write_f32(q + ps::vx, 3.0f);
    write_f32(q + ps::vz, -1.0f);
    write_f32(q + ps::fall, -2.0f);
    write_f32(game::character_frame::frame_time, 2.0f);
    write_f32(point(p, 0) + tp::rise, 5.0f);
    EXPECT_EQ(U32(call(game::lit_piece_update, p)), 1u);
    // The step is velocity x frame time: 3 x 2 = 6 on x, and -1 x 2 = -2 on z.
    EXPECT_EQ(read_f32(point(p, 0)), 6.0f);
    // The height uses the rise from before the step, 5 x 2 = 10, less 4 for the fall. A step with
    // the new rise of 1 could not reach this height.
    EXPECT_EQ(read_f32(point(p, 0) + 4), 10.0f - 4.0f);
    EXPECT_EQ(read_f32(point(p, 0) + 8), -2.0f);
    // The rise loses 2 x 2 = 4 over the frame, 5 to 1.
    EXPECT_EQ(read_f32(point(p, 0) + tp::rise), 1.0f);
    EXPECT_EQ(read_f32(point(p, 1)), 16.0f);
    // Point 0 is now at x 6 and point 1 at x 16, so 6 shows that the light follows the oldest
    // point.
    EXPECT_EQ(read_f32(p + lo::light_position), 6.0f);

    write_u8(q + ps::first_trail, 2);
    // A callback that answers 0 makes the whole update answer 0, which ends the piece.
    first_result = 0;
    EXPECT_EQ(U32(call(game::lit_piece_update, p)), 0u);

    // Without points the light goes to the origin.
    const vaddr bare = piece(8);
    // Set away from zero first, so the zeros below must have been written by the update.
    game::write_vec3(rdram, bare + lo::light_position, {9.0f, 9.0f, 9.0f});
    EXPECT_EQ(U32(call(game::lit_piece_update, bare)), 1u);
    EXPECT_EQ(game::read_vec3(rdram, bare + lo::light_position).x, 0.0f);
    EXPECT_EQ(game::read_vec3(rdram, bare + lo::light_position).y, 0.0f);
    EXPECT_EQ(game::read_vec3(rdram, bare + lo::light_position).z, 0.0f);
}

TEST_F(TrailedPiecesTest, TheFadeNeverRaisesTheAlphaAndGrowthStepsPerTick) {
    struct Case {
        const char* name;
        uint8_t flags, stop;
        int16_t timer;
        uint8_t alpha;
        float width;
    };
    // Fade start 10, rate 30; growth start 8, factor 2, three ticks.
    const Case cases[] = {{"fade", ps::fades, 0, 5, 150, 1.0f},   {"fade would raise", ps::fades, 0, 9, 200, 1.0f},
                          {"timer too high", ps::fades | ps::grows, 0, 10, 200, 1.0f},
                          {"growth", ps::grows, 0, 7, 200, 8.0f}, {"growth stopped", ps::grows, 1, 7, 200, 1.0f}};
    // The faded alpha is timer x rate: 5 x 30 = 150 replaces 200, but 9 x 30 = 270 does not. The
    // product has to be compared before it is cut to a byte, where 270 would become 14 and pass as
    // a lower alpha. A timer equal to the fade start changes nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vaddr p = piece(4);
        const vaddr q = params(p);
        write_u8(q + ps::flags, c.flags);
        write_u8(q + ps::alpha, 200);
        write_u16(q + ps::fade_start, 10);
        write_u16(q + ps::fade_rate, 30);
        write_u16(q + ps::growth_start, 8);
        write_u8(q + ps::growth_stop, c.stop);
        write_f32(q + ps::growth, 2.0f);
        write_f32(q + ps::half_width, 1.0f);
        write_u16(p + lo::timer, static_cast<uint16_t>(c.timer));
        // Growth multiplies once for each tick, so three ticks at factor 2 take a half width of 1
        // to 2 x 2 x 2 = 8, not to 2 x 3 = 6.
        write_u32(game::character_frame::frame_ticks, 3);
        EXPECT_EQ(U32(call(game::lit_piece_late_update, p)), 1u);
        EXPECT_EQ(read_u8(q + ps::alpha), c.alpha);
        EXPECT_EQ(read_f32(q + ps::half_width), c.width);
    }
    // A second-trail callback that drops the piece ends it before any fade.
    const vaddr p = piece(4);
    const vaddr q = params(p);
    write_u8(q + ps::flags, ps::fades);
    write_u8(q + ps::alpha, 200);
    write_u16(q + ps::fade_start, 10);
    write_u16(q + ps::fade_rate, 30);
    // These values would fade the alpha to 150 as in the first case, so an alpha still at 200
    // shows that the update returned before the fade.
    write_u16(p + lo::timer, 5);
    write_u8(q + ps::second_trail, 1);
    constexpr vaddr second_routine = 0x15AD0100;
    // Slot 1 of the table, matching the index just written to the piece.
    write_u32(game::trailed_piece_data::second_trail_callbacks + 4, second_routine);
    neighbours.fake(second_routine, [](uint8_t*, recomp_context* c) { c->r2 = 0; });
    EXPECT_EQ(U32(call(game::lit_piece_late_update, p)), 0u);
    EXPECT_EQ(read_u8(q + ps::alpha), 200u);
}

TEST_F(TrailedPiecesTest, TheRibbonRunsFromATransparentNewestEnd) {
    // The scratch has two halves and the frame's parity picks one. Both are tried, so a draw that
    // ignores the parity fails in one of the passes.
    for (uint8_t parity : {0, 1}) {
        SCOPED_TRACE(int{parity});
        write_u8(game::frame_parity, parity);
        // The eye and the segment lie off the axes, so the side e x d has three
        // non-zero components and a wrong component or length shows.
        game::write_vec3(rdram, cameras + game::camera_record::eye, {30, 200, 1000});
        // The texture's records are cartridge data: its setter is recorded.
        neighbours.fake(game::fn::rs_set_texture, [this](uint8_t*, recomp_context* c) {
            // Hands the cursor back unmoved, so the list goes on as if the texture had added
            // nothing.
            c->r2 = neighbours.last(game::fn::rs_set_texture).address("cursor");
        });
        const vaddr p = piece(5);
        write_f32(params(p) + ps::half_width, 40.0f);
        write_u8(params(p) + ps::alpha, 200);
        // Each point needs a pair of 16-byte vertices, 32 bytes, and the half has a fixed 160
        // more: 320 for five points.
        const uint32_t half = 5 * 32 + 160;
        const test::GuardedScratch scratch(rdram, p + lo::scratch_slots, 0, 0x80680000, half, parity);
        add(p);
        // A ribbon needs a segment. With one point the cursor comes back unmoved, and no texture
        // is set either, which the single recorded texture call confirms further down.
        EXPECT_EQ(U32(call(game::lit_piece_trail_draw, p, list, 0u)), list) << "one point draws nothing";
        game::write_vec3(rdram, p + lo::position, {100, 20, -10});
        add(p);
        const vaddr end = U32(call(game::lit_piece_trail_draw, p, list, 0u));
        // The real state setters may write any number of commands first, so only the last three
        // are compared, counted back from the end.
        ASSERT_GE(end, list + 24);
        const uint32_t quad[] = {0x01004008, scratch.current(), 0x05000204, 0, 0x05020604, 0};
        for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(read_u32(end - 24 + 4 * i), quad[i]) << i;
        const vaddr v = scratch.current();
        // The newest pair (at (100, 20, -10)): s 0, alpha 0; the oldest: s 0x800,
        // alpha 200 x 255 >> 8. The side is (e x d) x 40 / |e x d| =
        // (-8.42, 38.39, -7.43), truncated toward zero with the point.
        const int16_t sides[][3] = {{91, 58, -17}, {108, -18, -2}, {-8, 38, -7}, {8, -38, 7}};
        for (uint32_t k = 0; k < 4; k++) {
            for (uint32_t c = 0; c < 3; c++) {
                EXPECT_EQ(static_cast<int16_t>(read_u16(v + 16 * k + 2 * c)), sides[k][c]) << "vertex " << k << ", " << c;
            }
        }
        EXPECT_EQ(read_u16(v + 8), 0);
        EXPECT_EQ(read_u16(v + 10), 0x3FF);
        EXPECT_EQ(read_u32(v + 12), 0xFFFFFF00u);
        EXPECT_EQ(read_u16(v + 16 + 10), 0);
        EXPECT_EQ(read_u16(v + 32 + 8), 0x800);
        // 200 x 255 = 51000, and shifted down by 8 that is 199, so the piece's full alpha loses
        // one on the way.
        EXPECT_EQ(read_u8(v + 32 + 15), (200 * 255) >> 8);
        EXPECT_TRUE(scratch.intact());
        const auto textures = neighbours.calls_to(game::fn::rs_set_texture);
        ASSERT_EQ(textures.size(), 1u);
        EXPECT_EQ(textures[0].address("sprite_header"), 0x80090E78u);
        EXPECT_EQ(test::declared_words(textures[0], 2, 9), (std::vector<uint32_t>{0, 0, 0, 0, 66, 0, 0}))
            << "frame 0, the clamp mode and both offsets 0, texture 66";
        EXPECT_EQ(textures[0].u32("retention"), 0x3Eu);
        // Cleared so that the second parity also finds exactly one texture call.
        neighbours.clear_calls();
    }
}

// The render state comes from the piece's parameters: the geometry bits to
// set and to clear kept apart, the combine, the other-mode words with the
// two-cycle bit only when flags bit 0 asks; a segment aimed at the eye
// gives both vertices of its pair at the point.
TEST_F(TrailedPiecesTest, TheRibbonSetsItsRenderStateFromItsParameters) {
    namespace td = game::textured_quad_data;
    test::fake_cursor_hand_back(neighbours, game::fn::rs_set_texture, game::fn::rs_set_geometry_mode,
                                game::fn::rs_set_env_color, game::fn::rs_set_prim_color, game::fn::rs_set_combine,
                                game::fn::rs_set_othermode);
    test::fake_distinct_blends(neighbours);
    write_u8(game::frame_parity, 0);
    // The eye lies on the z axis and so will both points. Then e x d is zero and has no length to
    // divide by, the case in which a pair must fall together on its point.
    game::write_vec3(rdram, cameras + game::camera_record::eye, {0, 0, 1000});
    write_u32(td::tlut_mode_bits, 0x8000);
    write_u32(td::render_mode_pairs + 8 * 3, 0x00550000);
    write_u32(td::render_mode_pairs + 8 * 3 + 4, 0x000049D8);
    // The same piece set-up with and without the two-cycle bit, so the other-mode word may differ
    // in 0x100000 only.
    for (uint8_t flags : {ps::two_cycle, uint8_t{0}}) {
        SCOPED_TRACE(int{flags});
        neighbours.clear_calls();
        const vaddr p = piece(4);
        const vaddr q = params(p);
        write_f32(q + ps::half_width, 4.0f);
        write_u8(q + ps::flags, flags);
        write_u8(q + ps::render_mode, 3);
        write_u8(q + ps::combine, 36);
        // The clear and set masks share no bits, so handing them over the wrong way round cannot
        // pass.
        write_u32(q + ps::geometry_clear, 0x00220005);
        write_u32(q + ps::geometry_set, 0x00040600);
        const test::GuardedScratch scratch(rdram, p + lo::scratch_slots, 0, 0x80680000, 4 * 32 + 160, 0);
        add(p);
        game::write_vec3(rdram, p + lo::position, {0, 0, 100});
        add(p);
        call(game::lit_piece_trail_draw, p, list, 0u);
        const auto geometry = neighbours.calls_to(game::fn::rs_set_geometry_mode).at(0);
        EXPECT_EQ(geometry.u32("set"), 0x00040600u);
        EXPECT_EQ(geometry.u32("clear"), 0x00220005u);
        EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_combine).at(0).u32("mode"), 36u);
        const auto other = neighbours.calls_to(game::fn::rs_set_othermode).at(0);
        EXPECT_EQ(other.u32("high"), (flags ? 0x100000u : 0u) | 0x80000u | 0x8000u | 0x2CA0u);
        EXPECT_EQ(other.u32("low"), 0x005549D8u);
        // The two blends answer (1, 2, 3, 4) for the primitive colour and (5, 6, 7, 8) for the environment's.
        EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_prim_color).at(0).words({"min_level", "fraction", "r", "g", "b", "a"}),
                  (std::vector<uint32_t>{0, 0, 1, 2, 3, 4}));
        EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_env_color).at(0).words({"r", "g", "b", "a"}),
                  (std::vector<uint32_t>{5, 6, 7, 8}));
        test::expect_cursor_kept(neighbours, list, game::fn::rs_set_texture, game::fn::rs_set_geometry_mode,
                                 game::fn::rs_set_env_color, game::fn::rs_set_prim_color, game::fn::rs_set_combine,
                                 game::fn::rs_set_othermode);
        const vaddr v = scratch.current();
        // Offsets 0, 2 and 4 are x, y and z. Equal values in the first two vertices mean a side of
        // zero.
        for (uint32_t i = 0; i < 6; i += 2) {
            EXPECT_EQ(read_u16(v + i), read_u16(v + 16 + i)) << "coincident pair, word " << i / 2;
        }
        // The newest pair is written first, so vertex 0 stands at the second point's z of 100.
        EXPECT_EQ(static_cast<int16_t>(read_u16(v + 4)), 100);
        EXPECT_TRUE(scratch.intact());
    }
}

TEST_F(TrailedPiecesTest, TheEntityEmitterBurstsAsItsAccumulatorPassesOne) {
    namespace td = game::trailed_piece_data;
    write_u32(entity + 0x18, 2);
    EXPECT_EQ(U32(call(game::entity_piece_emitter_create, entity)), 0u) << "variant 2 makes nothing";
    // Only the low byte names the variant: 0x301 gives 1.
    write_u32(entity + 0x18, 0x301);
    const vaddr h = U32(call(game::entity_piece_emitter_create, entity));
    ASSERT_NE(h, 0u);
    EXPECT_EQ(read_u32(h + pe::entity), entity);
    EXPECT_EQ(read_u8(h + pe::variant), 1);
    EXPECT_EQ(read_u8(h + game::listed_object::group), 1);
    EXPECT_EQ(read_u8(h + game::listed_object::tag), 0xFF);
    EXPECT_EQ(game::load(rdram, h, game::simple_object::kind), pe::kind);
    // A handler object of 300 ticks that runs the emitter's update and no expire routine.
    EXPECT_EQ(game::load(rdram, h, game::simple_object::timer), 300);
    EXPECT_EQ(game::load(rdram, h, game::simple_object::expire), -1);
    EXPECT_EQ(game::load(rdram, h, game::simple_object::update), static_cast<int8_t>(pe::update_handler));

    // Every word and half the record hands on is distinct, and the entity
    // stands off the origin with a radius, so a copy to the wrong field, a
    // swapped position axis or yaw and pitch handed the other way round fails.
    const vaddr r = td::entity_piece_emitter_records + td::emitter_record_size;
    write_f32(r, 1.5f);
    write_f32(r + 4, 2.0f);
    for (uint32_t at = 0x08; at < 0x30; at += 4) write_u32(r + at, 0xA000 + at);
    for (uint32_t at = 0x30; at < 0x3A; at += 2) write_u16(r + at, static_cast<uint16_t>(0x100 + at));
    write_f32(r + 0x3C, 1.25f);
    write_u16(entity, 100);
    write_u16(entity + 2, static_cast<uint16_t>(-30));
    write_u16(entity + 4, 45);
    write_u16(entity + 6, 50);
    std::vector<std::vector<uint8_t>> bursts;
    // The burst's descriptor is copied during the call, because the memory behind it need not hold
    // the same bytes once the update has gone on.
    neighbours.fake(game::fn::lit_piece_burst, [&](uint8_t* rd, recomp_context* c) {
        std::vector<uint8_t> bytes(0x74);
        game::read_bytes(rd, neighbours.last(game::fn::lit_piece_burst).address("burst"), bytes.data(), bytes.size());
        bursts.push_back(bytes);
    });
    draws->script_unit({0.375f});  // 1.5 + 0.375 * 2 more, so a ratio in place of the product falls short of 2
    // Both bursts get the same pair of words, so they must point the same way; only the first is
    // examined below.
    draws->script_u32({0x1E0, 0x93, 0x1E0, 0x93});  // yaw 0xE0, pitch 64 - 0x13 = 45
    // Empties the log so that the order below covers the update alone.
    draws->clear();
    call(game::entity_piece_emitter_update, h);
    EXPECT_EQ(draws->order(), "RUUUU") << "2.25: two bursts, yaw and pitch each";
    ASSERT_EQ(bursts.size(), 2u);
    // Two bursts take 2 from 2.25 and the remaining 0.25 is kept for the next update, so no
    // fraction is lost between frames.
    EXPECT_FLOAT_EQ(read_f32(h + pe::accumulator), 0.25f);
    const std::vector<uint8_t>& d = bursts[0];
    // Puts four bytes together with the highest first, as the game's memory holds them.
    auto word = [&](uint32_t at) { return uint32_t{d[at]} << 24 | uint32_t{d[at + 1]} << 16 | uint32_t{d[at + 2]} << 8 | d[at + 3]; };
    auto half = [&](uint32_t at) { return word(at) >> 16; };
    // Halfword fields are checked two at a time as one word: 0x01300132 is record +0x30 followed
    // by +0x32. The origin at +0x08 to +0x10 is left out here and compared as floats at the end.
    const struct {
        uint32_t at, value;
    } words[] = {{0x00, 0xA008}, {0x04, 0xA00C}, {0x14, 0xA010}, {0x18, 0xA014}, {0x1C, 0xA018}, {0x20, 0xA01C},
                 {0x24, 0xA020}, {0x28, 0xA024}, {0x2C, 0x000000FF}, {0x30, 0xFFC10050}, {0x34, 0xA028},
                 {0x38, 0xA02C}, {0x3C, 0x01300132}, {0x40, 0x00010C02}, {0x5C, 0x200005}, {0x60, 0x60600},
                 {0x64, 0x01340136}, {0x6C, game::float_bits(1.25f)}, {0x70, 0xFF000000}};
    for (const auto& w : words) EXPECT_EQ(word(w.at), w.value) << std::hex << "descriptor +0x" << w.at;
    EXPECT_EQ(half(0x68), 0x138u) << "growth start";
    EXPECT_EQ(d[0x6A], 0) << "growth stop";
    // The direction of radius 50 at yaw 0xE0 and pitch 45, from the entity.
    const auto sine = [&](uint32_t a) { return game::cosine_of_byte_angle(rdram, &ctx, a & 0xFF); };
    // The pitch of 45 steps is about 63 degrees and the yaw of 0xE0 is 315. That puts the origin
    // near (84.1, -74.7, 60.9), with the y part subtracted, so a positive pitch goes below the
    // entity's -30.
    const float origin[] = {50.0f * sine(45) * sine(0xE0 - 64) + 100.0f, -50.0f * sine(45 - 64) - 30.0f,
                            50.0f * sine(45) * sine(0xE0) + 45.0f};
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(game::bits_float(word(0x08 + 4 * i)), origin[i]) << "origin " << i;
    }
}

} // namespace trailed_pieces_test
