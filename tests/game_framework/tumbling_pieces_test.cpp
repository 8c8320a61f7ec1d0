/*
 * Exercises the life of two kinds of thrown object, tumbling pieces and floor chunks, from
 * creation through update and drawing to fading out, and also a sprite's fade with distance.
 * Creation routines are called with chosen spreads or scripted random numbers, then the records
 * are read back field by field. Drawing tests look at both the command list and the calls made to
 * faked neighbours. Random values are taken in a fixed order, so a script only fits as long as the
 * routine draws them in that order.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "game/behaviours/block4/small_queries.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/camera/camera_record.h"
#include "game/collision/probe.h"
#include "game/frame.h"
#include "game/framework/scene_effect_routines.h"
#include "game/framework/tumbling_pieces.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/hud/matrices.h"
#include "game/hud/sprites.h"
#include "scene_effect_fixture.h"

namespace tumbling_pieces_test {

using game::vaddr;
namespace tp = game::tumbling_piece;
using namespace game::tumbling_data;

constexpr vaddr list = 0x80330000, camera = 0x80310000;

// Pieces and chunks with the floor 40 under every point.
class TumblingPieces : public test::SceneEffectFixture {
protected:
    void SetUp() override {
        SceneEffectFixture::SetUp();
        neighbours.fake(game::fn::sprite_draw, [this](uint8_t* r, recomp_context* c) {
            // The sprite's record, in the drawer's frame, is written whole as its owner says.
            if (neighbours.last(game::fn::sprite_draw).address("instance") != 0) {
                neighbours.last(game::fn::sprite_draw).fill(r, "instance");
            }
            // The faked sprite load takes up eight bytes without writing a command, while the
            // faked mode setter returns its cursor unmoved. Tests that read commands back
            // therefore start at list + 8 when a texture was loaded.
            c->r2 = game::reg_of(neighbours.last(game::fn::sprite_draw).address("dl") + 8);
        });
        neighbours.fake(game::fn::rs_set_othermode, [this](uint8_t*, recomp_context* c) {
            c->r2 = game::reg_of(neighbours.last(game::fn::rs_set_othermode).address("cursor"));
        });
        neighbours.fake(game::fn::col_probe_floor_b, [this](uint8_t* r, recomp_context*) {
            // The floor height is the same wherever the probe is made, so later heights follow
            // from it: 40 raised by 3 is 43.
            game::write_f32(r, neighbours.last(game::fn::col_probe_floor_b).address("floor_out"), 40.0f);
        });
        write_f32(piece_scale, 0.01f);
        write_f32(chunk_scale, 0.01f);
        write_f32(chunk_rise, 0.75f);
        // Planted so that it equals no piece's one-byte texture number, which makes the first draw
        // load its texture.
        write_u32(texture_cache, 0xFFFFFFFF);
    }

    // Creates a piece of texture 3 at (100, 200, 300) with vertical speed -2, timer 50 and drag 4,
    // leaving open what the tests vary. The result is the newest object the fixture recorded.
    vaddr create(uint32_t speed_spread, uint32_t spin_spread, uint32_t cls = 8, uint32_t drag_start = 20) {
        call(game::tumble_piece_create, 3u, 100u, 200u, 300u, static_cast<uint32_t>(-2), 50u, drag_start, speed_spread,
             spin_spread, 4u, cls);
        return created.back();
    }
    vaddr draw(vaddr piece, uint32_t view = 0) { return static_cast<vaddr>(call(game::tumble_piece_draw, list, piece, view)); }
    int16_t s16(vaddr a) { return static_cast<int16_t>(read_u16(a)); }
    int8_t s8(vaddr a) { return static_cast<int8_t>(read_u8(a)); }
};

TEST_F(TumblingPieces, SpreadsCentreTheSpeedsAndSpins) {
    std::set<int> speeds, spins;
    // A spread n gives r mod n less half of n, so 10 covers -5 to 4 and 30 covers -15 to 14. Three
    // hundred pieces yield 600 speeds and 900 spins, enough for both ends of each range to turn
    // up.
    for (int i = 0; i < 300; i++) {
        const vaddr p = create(10, 30);
        speeds.insert(s16(p + tp::velocity[0]));
        speeds.insert(s16(p + tp::velocity[2]));
        for (uint32_t k = 0; k < 3; k++) spins.insert(s8(p + tp::spins[k]));
    }
    EXPECT_EQ(*speeds.begin(), -5);
    EXPECT_EQ(*speeds.rbegin(), 4);
    EXPECT_EQ(*spins.begin(), -15);
    EXPECT_EQ(*spins.rbegin(), 14);
    const vaddr p = created.back();
    EXPECT_EQ(s16(p + tp::velocity[1]), -2);
    EXPECT_EQ(read_u16(p + tp::timer), 50);
    EXPECT_EQ(read_u8(p + tp::alpha), 255);
    EXPECT_EQ(read_u8(p + tp::views), 0);
    EXPECT_EQ(s16(p + tp::angles[1]), 0);
    // Spreads of 0: no random offset, and no division.
    const vaddr still = create(0, 0);
    EXPECT_EQ(s16(still + tp::velocity[0]), 0);
    EXPECT_EQ(s8(still + tp::spins[2]), 0);
    // With gravity the piece starts four steps along its speeds: x and z
    // speeds 3 - 5 and 7 - 5 from spread 10, spins 4 - 15, 29 - 15 and
    // 45 mod 30 - 15 from spread 30, then the scale (5 + 140) x K.
    random->script_u32({13, 17, 4, 29, 45, 0x85});
    const vaddr falling = create(10, 30, 8, 5);
    EXPECT_EQ(random->unused(), 0u);
    EXPECT_EQ((std::array{s16(falling + tp::velocity[0]), s16(falling + tp::velocity[1]), s16(falling + tp::velocity[2])}),
              (std::array<int16_t, 3>{-2, -2, 2}));
    // The vertical speed is subtracted from y while the others are added: four steps of -2 take x
    // from 100 to 92 but raise y from 200 to 208.
    EXPECT_EQ((std::array{s16(falling + tp::pos[0]), s16(falling + tp::pos[1]), s16(falling + tp::pos[2])}),
              (std::array<int16_t, 3>{100 - 8, 200 + 8, 300 + 8}));
    EXPECT_EQ((std::array{s8(falling + tp::spins[0]), s8(falling + tp::spins[1]), s8(falling + tp::spins[2])}),
              (std::array<int8_t, 3>{-11, 14, 0}));
    EXPECT_EQ(read_f32(falling + tp::scale), 145.0f * 0.01f);
    EXPECT_EQ((std::array<uint32_t, 4>{read_u8(falling + tp::texture), read_u16(falling + tp::drag_start), read_u16(falling + tp::drag),
                                       read_u16(falling + tp::timer)}),
              (std::array<uint32_t, 4>{3, 5, 4, 50}));
}

TEST_F(TumblingPieces, DebrisDriftsDragsFallsAndFades) {
    // A drag start of 5 means that the piece has already taken its four steps, so y begins at 208
    // and the first update below brings it to 210.
    const vaddr p = create(0, 0, 8, 5);
    write_u16(p + tp::velocity[0], 6);
    write_u16(p + tp::velocity[2], static_cast<uint16_t>(-6));
    // The fade waits for the timer: the update that brings it to 0 still leaves alpha at 255, and
    // only the next one lowers it.
    write_u16(p + tp::timer, 1);
    write_u16(p + tp::drag, 1);  // r mod 1: no loss
    call(game::drift_debris_update, p);
    EXPECT_EQ(s16(p + tp::pos[0]), 106);
    EXPECT_EQ(s16(p + tp::pos[1]), 210) << "y falls by the vertical speed";
    EXPECT_EQ(s16(p + tp::velocity[1]), -1) << "gravity";
    EXPECT_EQ(read_u16(p + tp::timer), 0);
    EXPECT_EQ(read_u8(p + tp::alpha), 255);
    // Alpha drops by 4 for each frame tick, so 3 ticks take 12 and 255 becomes 243.
    write_u32(game::scene_fx_data::frame_ticks, 3);
    call(game::drift_debris_update, p);
    EXPECT_EQ(read_u8(p + tp::alpha), 243);
    // Zero is a special case, because a remainder by 0 has no value.
    write_u16(p + tp::drag, 0);
    call(game::drift_debris_update, p);
    EXPECT_EQ(s16(p + tp::velocity[0]), 6) << "a drag of 0 takes nothing";
    EXPECT_FALSE(destroyed(p));
    // A loss of 12 is more than the 10 that remain, so the piece is destroyed instead of wrapping
    // round to a high alpha.
    write_u8(p + tp::alpha, 10);
    call(game::drift_debris_update, p);
    EXPECT_TRUE(destroyed(p));
    // Seen and left in the same views: gone at once.
    const vaddr q = create(0, 0);
    // The low four bits record the views that have seen the piece and the high four those it has
    // left. In 0x33 both halves name views 0 and 1, so it goes; in 0x13 view 1 has not been left,
    // so it stays. A piece with no bits set stays too, as the first one above shows.
    write_u8(q + tp::views, 0x33);
    call(game::drift_debris_update, q);
    EXPECT_TRUE(destroyed(q));
    const vaddr r = create(0, 0);
    write_u8(r + tp::views, 0x13);
    call(game::drift_debris_update, r);
    EXPECT_FALSE(destroyed(r));
}

TEST_F(TumblingPieces, DrawingTracksViewsAndSharesTextureAndAlpha) {
    // The real matrix routine runs here, since the test later reads the finished matrix out of the
    // piece.
    neighbours.fake(game::fn::mtx_fixed_rot_scale_trans, [](uint8_t* r, recomp_context* c) { game::mtx_fixed_rot_scale_trans(r, c); });
    write_u32(palette_mode, 0x8000);  // the last sprite load needed a palette
    call(game::tumble_piece_class_begin, list, 8u);
    const vaddr a = create(0, 0), b = create(0, 0);
    // Three different angles reveal any mix-up of the axes.
    const int16_t turned[3] = {10, 20, 30};
    for (uint32_t i = 0; i < 3; i++) write_u16(a + tp::angles[i], static_cast<uint16_t>(turned[i]));
    vaddr end = draw(a);
    const auto matrix = neighbours.last(game::fn::mtx_fixed_rot_scale_trans);
    const float scale = read_f32(a + tp::scale);
    EXPECT_EQ(matrix.address("fixed"), a + 0x10) << "parity 0's matrix";
    EXPECT_EQ(matrix.words({"angle_x", "angle_y", "angle_z", "scale_x", "scale_y", "scale_z", "x", "y", "z"}),
              (std::vector<uint32_t>{game::float_bits(10.0f), game::float_bits(20.0f), game::float_bits(30.0f), game::float_bits(scale),
                                     game::float_bits(scale), game::float_bits(scale), game::float_bits(100.0f), game::float_bits(200.0f),
                                     game::float_bits(300.0f)}));
    // The palette mode left by the last sprite load is merged into the mode word, so it has to be
    // known before the mode is set.
    EXPECT_EQ(neighbours.last(game::fn::rs_set_othermode).u32("high"), 0x8000u | 0x00082CA0u);
    EXPECT_EQ(read_u8(a + tp::views), 0x01);
    EXPECT_EQ(neighbours.count(game::fn::sprite_draw), 1u);
    ASSERT_NE(read_u8(a + tp::texture), 0);
    EXPECT_EQ(neighbours.last(game::fn::sprite_draw).words({"frame", "tmem", "tile", "s_offset", "clamp", "tag"}),
              (std::vector<uint32_t>{read_u8(a + tp::texture) * 256u, 0, 0, 0, 2, 3}))
        << "the piece's texture is a frame of the sheet";
    // These follow the eight bytes of the sprite load: the matrix inside the piece's own record, a
    // pipe sync, and a primitive colour whose low byte is the alpha.
    const std::vector<std::array<uint32_t, 2>> first = {{0xDA380003, a + 0x10}, {0xE7000000, 0}, {0xFA000000, 0xFF}};
    for (uint32_t i = 0; i < first.size(); i++) {
        EXPECT_EQ(read_u32(list + 8 + 8 * i), first[i][0]);
        EXPECT_EQ(read_u32(list + 8 + 8 * i + 4), first[i][1]);
    }
    EXPECT_EQ(read_u32(end - 8), 0xDE000000u);
    EXPECT_EQ(read_u32(end - 4), piece_model);
    // The matrix's whole parts of its last row: the piece's place.
    EXPECT_EQ(std::vector<int16_t>({s16(a + 0x10 + 24), s16(a + 0x10 + 26), s16(a + 0x10 + 28)}),
              (std::vector<int16_t>{100, 200, 300}));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode)[0].u32("low"), 0x005049D8u);
    // The same texture and alpha again: a matrix and the model only.
    end = draw(b);
    EXPECT_EQ(end, list + 16);
    EXPECT_EQ(neighbours.count(game::fn::sprite_draw), 1u);
    // A new alpha costs a pipe sync and a primitive colour.
    write_u8(b + tp::alpha, 0x40);
    // Four commands of eight bytes make 32: matrix, sync, colour and model. The colour is the
    // third, at list + 16, with the alpha in its second word.
    EXPECT_EQ(draw(b), list + 32);
    EXPECT_EQ(read_u32(list + 16 + 4), 0x40u);
    // Leaving view 1 after being seen there marks it; class 8 only.
    write_u8(a + tp::views, 0x02);
    outside = {1};
    EXPECT_EQ(draw(a, 1), list);
    // View 1 was seen as 0x02 and is marked as left with the same bit four places higher, 0x20.
    // The culled piece adds no commands, so the list comes back as it was given.
    EXPECT_EQ(read_u8(a + tp::views), 0x22);
    expect_last_view_test(1, static_cast<float>(game::read_s16(rdram, a + tp::pos[0])), static_cast<float>(game::read_s16(rdram, a + tp::pos[1])),
                          static_cast<float>(game::read_s16(rdram, a + tp::pos[2])));
}

TEST_F(TumblingPieces, SomeClassesAreNeverCulledOrNeverSeen) {
    // For these two classes the view test is not even called, so they draw whatever it would have
    // answered, and with a different render mode.
    for (uint32_t cls : {12u, 89u}) {
        const vaddr p = create(0, 0, cls);
        neighbours.clear_calls();
        outside = {1};
        EXPECT_NE(draw(p), list);
        EXPECT_EQ(neighbours.count(game::fn::func_1510AEE0), 0u);
        EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode)[0].u32("low"), 0x00504240u);
        outside.clear();
    }
    // Class 9 is drawn without noting that the view saw it, so its bits stay at 0.
    const vaddr nine = create(0, 0, 9);
    draw(nine);
    EXPECT_EQ(read_u8(nine + tp::views), 0);
    const vaddr ten = create(0, 0, 10);
    write_u8(ten + tp::views, 0x01);
    outside = {1};
    draw(ten);
    EXPECT_EQ(read_u8(ten + tp::views), 0x01) << "only class 8 collects left bits";
}

TEST_F(TumblingPieces, ClassHooksPassTheListOnAndBeginTheView) {
    neighbours.fake(game::fn::dl_unchanged, [](uint8_t* r, recomp_context* c) { game::dl_unchanged(r, c); });
    // All three classes hand back the same list; the call count is what tells the pass-through
    // classes from class 8.
    for (auto [cls, through] : {std::pair{12u, true}, std::pair{89u, true}, std::pair{8u, false}}) {
        neighbours.clear_calls();
        EXPECT_EQ(U32(call(game::tumble_piece_class_begin, list, cls)), list) << cls;
        EXPECT_EQ(neighbours.count(game::fn::dl_unchanged), through ? 1u : 0u) << cls;
    }
    neighbours.fake(game::fn::gfx_viewport_begin, [](uint8_t*, recomp_context* c) { c->r2 = c->r4 + 8; });
    EXPECT_EQ(U32(call(game::class_viewport_begin, list, 8u, 0x10002u)), list + 8);
    EXPECT_EQ(neighbours.last(game::fn::gfx_viewport_begin).words({"list", "view"}), (std::vector<uint32_t>{list, 2}))
        << "the view's low half";
}

TEST_F(TumblingPieces, ABurstNeedsSize12AndScattersItsChunks) {
    auto burst = [&](float size, uint32_t count) {
        // The size goes into the float register as well as the first argument word, so both have
        // to be set to the same number before the call.
        ctx.f12.fl = size;
        call(game::chunk_burst, game::float_bits(size), 500u, 20u, static_cast<uint32_t>(-700), count);
    };
    // The limit is inclusive: 11.9 makes no chunks and 12 makes the full count.
    burst(11.9f, 3);
    EXPECT_TRUE(created.empty());
    burst(12.0f, 3);
    ASSERT_EQ(created.size(), 3u);
    for (vaddr c : created) {
        EXPECT_EQ(read_u8(c), tp::chunk_class);
        // Six random bits less 32 reach from -32 to 31, so the scatter leans one unit to the
        // negative side.
        EXPECT_GE(s16(c + tp::pos[0]), 500 - 32);
        EXPECT_LE(s16(c + tp::pos[0]), 500 + 31);
        EXPECT_GE(s16(c + tp::pos[2]), -700 - 32);
        EXPECT_LE(s16(c + tp::pos[2]), -700 + 31);
        EXPECT_EQ(s16(c + tp::floor), 43) << "the floor under it, raised 3";
        // A chunk starts on the raised floor and not at the height given to the burst, which
        // serves only to probe for that floor.
        EXPECT_EQ(s16(c + tp::pos[1]), 43);
        EXPECT_EQ(s16(c + tp::angles[0]), 90);
        EXPECT_EQ(read_u16(c + tp::timer), 0);
        EXPECT_EQ(read_u8(c + tp::alpha), 255);
        EXPECT_LE(read_u8(c + tp::texture), 1);
    }
    for (const auto& probe : neighbours.calls_to(game::fn::col_probe_floor_b)) {
        EXPECT_EQ((std::array{probe.f32("y"), probe.f32("y_ref")}), (std::array{20.0f, 20.0f})) << "from the burst's height";
        EXPECT_GE(probe.f32("z"), -700.0f - 32.0f);
        EXPECT_LE(probe.f32("z"), -700.0f + 31.0f);
    }
}

// Each chunk of a burst: x and z offsets from the low six bits less 32, a
// size of (r mod 8 x size) / 16 past half the size, a variant bit.
TEST_F(TumblingPieces, ABurstHandsEachChunkItsSizeVariantAndPlace) {
    neighbours.fake(game::fn::chunk_spawn);
    // Used in the order x, z, size, variant: 0x45 is 69, whose low six bits are 5, giving -27; 60
    // gives 28; 7 has its lowest bit set, so the variant is 1.
    random->script_u32({0x45, 60, 0x95, 7});
    ctx.f12.fl = 20.0f;
    call(game::chunk_burst, game::float_bits(20.0f), 500u, 20u, static_cast<uint32_t>(-700), 1u);
    EXPECT_EQ(random->unused(), 0u);
    const auto spawned = neighbours.calls_to(game::fn::chunk_spawn);
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].f32("size"), 19.0f) << "149 mod 160 is 149, over 16 is 9, past 10";
    EXPECT_EQ((std::vector<int>{static_cast<int>(spawned[0].u32("variant")), static_cast<int16_t>(spawned[0].u32("x")),
                                static_cast<int16_t>(spawned[0].u32("y")), static_cast<int16_t>(spawned[0].u32("z"))}),
              (std::vector<int>{1, 500 - 27, 20, -700 + 28}));
}

// A chunk's five draws in order: its turn, its scale, its three spins.
TEST_F(TumblingPieces, AChunkTakesItsTurnScaleAndSpinsFromItsDraws) {
    // One sixty-fourth is exact in binary, so the scale can be compared for equality: 1234 mod 80
    // is 34, and 134 / 64 is 2.09375.
    write_f32(chunk_scale, 0.015625f);
    random->script_u32({725, 1234, 17, 3, 29});
    ctx.f12.fl = 10.5f;
    call(game::chunk_spawn, game::float_bits(10.5f), 1u, 500u, 20u, static_cast<uint32_t>(-700));
    EXPECT_EQ(random->unused(), 0u);
    const vaddr c = created.back();
    EXPECT_EQ((std::vector<int>{s16(c + tp::pos[0]), s16(c + tp::pos[1]), s16(c + tp::pos[2]), s16(c + tp::floor)}),
              (std::vector<int>{500, 43, -700, 43}));
    EXPECT_EQ((std::vector<int>{s16(c + tp::angles[0]), s16(c + tp::angles[1]), s16(c + tp::angles[2])}),
              (std::vector<int>{90, 725 % 360, 0}));
    EXPECT_EQ(read_f32(c + tp::scale), 2.09375f) << "(1234 mod 80 + 100) x 1/64";
    EXPECT_EQ((std::vector<int>{s16(c + tp::velocity[0]), s16(c + tp::velocity[1]), s16(c + tp::velocity[2])}),
              (std::vector<int>{0, 7, 0}))
        << "10.5 x 0.75, truncated";
    // The size 10.5 truncates to a range of 10 with half of 5, so the draws 17, 3 and 29 become 2,
    // -2 and 4.
    EXPECT_EQ((std::vector<int>{s8(c + tp::spins[0]), s8(c + tp::spins[1]), s8(c + tp::spins[2])}),
              (std::vector<int>{7 - 5, 3 - 5, 9 - 5}))
        << "r mod 10, less half of 10.5 truncated";
    EXPECT_EQ(read_u8(c + tp::texture), 1);
    EXPECT_EQ(read_u16(c + tp::timer), 0);
    EXPECT_EQ(read_u8(c + tp::alpha), 255);
}

TEST_F(TumblingPieces, AChunkRisesLandsRestsAndFades) {
    ctx.f12.fl = 8.0f;
    call(game::chunk_spawn, game::float_bits(8.0f), 0u, 0u, 40u, 0u);
    const vaddr c = created.back();
    EXPECT_EQ(s16(c + tp::velocity[1]), 6);
    std::vector<int16_t> heights;
    // The timer stays at 0 until the chunk lands, which ends the loop; the cap of 20 keeps a chunk
    // that never lands from hanging the test.
    for (int f = 0; f < 20 && read_u16(c + tp::timer) == 0; f++) {
        call(game::chunk_update, c);
        heights.push_back(s16(c + tp::pos[1]));
    }
    // From 43 the chunk rises by 6, 5, 4, 3, 2 and 1 to a peak of 64, then sinks by a steady 3 a
    // frame until it is back on its floor at 43, where the rest timer is set to 60.
    EXPECT_EQ(heights, (std::vector<int16_t>{49, 54, 58, 61, 63, 64, 61, 58, 55, 52, 49, 46, 43}));
    EXPECT_EQ(read_u16(c + tp::timer), 60);
    call(game::chunk_update, c);
    // The timer is lowered before alpha is worked out from it: 59 x 256 / 60 is 251 in whole
    // numbers.
    EXPECT_EQ(read_u8(c + tp::alpha), 59 * 256 / 60);
    // Setting the timer to its last step skips the wait; the update that brings it to 0 destroys
    // the chunk.
    write_u16(c + tp::timer, 1);
    call(game::chunk_update, c);
    EXPECT_TRUE(destroyed(c));
    // A size below 1 makes nothing.
    const size_t before = created.size();
    ctx.f12.fl = 0.9f;
    // A size of 0.9 would truncate to a spin range of 0, which leaves no remainder to take.
    call(game::chunk_spawn, game::float_bits(0.9f), 0u, 0u, 40u, 0u);
    EXPECT_EQ(created.size(), before);
}

// Camera 0's eye at (120, 999, -80): the distance is taken over x and z
// from it, (300, 400) away is 500.
TEST_F(TumblingPieces, TheDistanceFadeReachesFullAgainFarAway) {
    write_u32(game::camera_records, camera);
    // The eye's height is far from the ground values so that a distance that wrongly included y
    // would change the results.
    const float eye[3] = {120.0f, 999.0f, -80.0f};
    for (uint32_t i = 0; i < 3; i++) game::store(rdram, camera, game::camera_record::eye[i], eye[i]);
    constexpr vaddr sprite = 0x80500000;
    struct Case {
        int16_t dx, dz;
        uint8_t alpha;
    };
    // 1592.98 away leaves 0.12, 1600.78 goes negative and converts to all ones.
    const Case cases[] = {{0, 0, 255}, {300, 400, 175}, {-600, 800, 95}, {1000, -1240, 0}, {1000, 1250, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dz);
        // The offsets are added to the eye's own x and z, so each case states its distance
        // directly, and the sum is stored as a signed 16-bit place.
        write_u16(sprite + tp::sprite_x, static_cast<uint16_t>(120 + c.dx));
        write_u16(sprite + tp::sprite_z, static_cast<uint16_t>(-80 + c.dz));
        call(game::object_distance_fade, sprite);
        EXPECT_EQ(read_u8(sprite + tp::sprite_alpha), c.alpha);
    }
}

} // namespace tumbling_pieces_test
