// The polyline emitters and the twin-nozzle jets: the creators' timers,
// flags and payloads; the segment pick over planted weights, the emission's
// points and direction, the accumulator and the callbacks; the scenery
// owner's matrix; the jets' golden templates in the game's draw order; the
// effect-and-pieces callback; and the owner swap.
#include <gtest/gtest.h>

#include <cmath>

#include "block4_emitters_fixture.h"
#include "game/behaviours/block4/polyline_emitters.h"
#include "support/joint_matrices.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/gfx/dbobj.h"

namespace block4_polyline_test {

using game::vaddr;
namespace fn = game::fn;
namespace pd = game::polyline_data;
namespace je = game::polyline_joint_emitter;

constexpr vaddr emit_fake = 0x15310000, frame_fake = 0x15310100;
constexpr vaddr joints = 0x80690000, dbobject = 0x80692000, made_effect = 0x80694000;

// Puts fakes behind one entry of each callback table and plants a simple polyline, so that an
// emission can be worked out by hand. The tests drive the real creators and updates and read what
// reaches the callbacks, the effect creator and the piece burst.
class Polylines : public BlockFourEmitters {
protected:
    using V = std::array<float, 3>;
    void SetUp() override {
        BlockFourEmitters::SetUp();
        // Table entries are four bytes wide, so these are emission callback 2 and frame callback
        // 1, the numbers that joint_emitter passes by default.
        write_u32(pd::emit_callbacks + 4 * 2, emit_fake);
        write_u32(pd::frame_callbacks + 4 * 1, frame_fake);
        neighbours.fake(emit_fake, [this](uint8_t*, recomp_context* c) {
            std::vector<V> e;
            // Arguments 1 to 5 are addresses of vectors: the point, the segment's start and end,
            // the target and the direction. They are read during the call, so the record does not
            // depend on what those addresses hold later.
            for (unsigned i = 1; i < 6; i++) e.push_back(vec3_at(game::arg_word(rdram, c, i)));
            emissions.push_back(e);
            emitters.push_back(U32(c->r4));
        });
        neighbours.fake(frame_fake);
        neighbours.fake(fn::effect_from_template_std, [this](uint8_t* r, recomp_context* c) {
            record(r, c, effects, 112, 0, 0);
            c->r2 = game::reg_of(made_effect);
        });
        neighbours.fake(fn::lit_piece_burst,
                        [this](uint8_t* r, recomp_context* c) { record(r, c, bursts, 116, 0, 0); });
        // The weights add up to the planted total of 16, so a pick written as k/16 means a value
        // of k. Segment 3 has no weight and must not be picked.
        const float w[6] = {1, 2, 3, 0, 4, 6};
        for (uint32_t i = 0; i < 6; i++) write_f32(pd::weights + 4 * i, w[i]);
        write_f32(pd::total_weight, 16.0f);
        // Seven points bound six segments, each 10 long on the x axis. The target of a segment
        // lies above its middle, at (5, 10) from its start.
        for (uint32_t i = 0; i < 7; i++) {
            write_vec(pd::joint_points + 12 * i, {10.0f * i, 0, 0});
            write_vec(pd::scenery_points + 12 * i, {10.0f * i, 0, 0});
        }
        for (uint32_t i = 0; i < 6; i++) {
            write_vec(pd::joint_targets + 12 * i, {10.0f * i + 5, 10, 0});
            write_vec(pd::scenery_targets + 12 * i, {10.0f * i + 5, 10, 0});
        }
        write_u32(owner, 1);
        write_u8(owner + 0x3B, 4);
        write_u32(owner + 0x1D4, joints);
        // Matrices are 64 bytes apart, so 0x240 is joint 9. A zero translation keeps world and
        // local points equal until a test moves the joint.
        test::write_float_matrix(rdram, joints + 0x240, test::translation_matrix(0, 0, 0));
    }
    // Spawns an emitter without a time limit. The default rate of 1/16 times the total weight of
    // 16 comes to one emission per unit of frame time. The callback numbers are widened as signed
    // values, so -1 arrives as 0xFFFFFFFF and means no callback.
    vaddr joint_emitter(int8_t emit_cb = 2, int8_t frame_cb = 1, float rate = 1.0f / 16.0f) {
        return U32(call(game::type_spawn_handler_e, owner, U32(-1), U32(static_cast<int32_t>(frame_cb)),
                        U32(static_cast<int32_t>(emit_cb)), std::bit_cast<uint32_t>(rate), 0u, 9u, 1u));
    }
    // Fits the joint emitters and the jets, which keep the accumulator at payload offset 8. A
    // scenery emitter has its rate there.
    float accum(vaddr o) { return read_f32(o + 0x28 + 8); }

    vaddr owner = character(6);
    std::vector<std::vector<V>> emissions;
    std::vector<vaddr> emitters;
    std::vector<Recorded> effects;
};

TEST_F(Polylines, CreatorsSetTimersFlagsAndPayloads) {
    struct Case {
        int16_t lifetime;
        int16_t timer;
        uint8_t flags;
    };
    // A lifetime of -1 stores 300 with the flag clear, so the timer does not count. Lifetimes of 0
    // and 25 are stored as given with the flag set, which shows that 0 is not taken for endless.
    for (const Case c : {Case{-1, 300, 0}, Case{0, 0, 1}, Case{25, 25, 1}}) {
        SCOPED_TRACE(c.lifetime);
        // The frame callback comes before the emission callback, both in the arguments and in the
        // payload: -1 and 2 here end up as the bytes 0xFF and 2.
        const vaddr e = U32(call(game::type_spawn_handler_e, owner, U32(int32_t{c.lifetime}), U32(-1), 2u,
                                 std::bit_cast<uint32_t>(2.5f), 8u, 9u, 1u));
        ASSERT_NE(e, 0u);
        EXPECT_EQ((std::vector<uint32_t>{U32(int32_t{timer(e)}), read_u8(e + 0x0D), read_u8(e + 0x11), read_u8(e + 0x13)}),
                  (std::vector<uint32_t>{U32(int32_t{c.timer}), c.flags, 26, 26}));
        EXPECT_GE(game::heap::data_size(rdram, e), 0x28u + 20 + 8) << "payload plus the extra bytes";
        EXPECT_EQ((std::vector<uint32_t>{payload_u32(e, 0), read_u8(e + 0x2C), payload_u32(e, 8), payload_u32(e, 12),
                                         read_u8(e + 0x38), read_u8(e + 0x39)}),
                  (std::vector<uint32_t>{owner, 4, 0, std::bit_cast<uint32_t>(2.5f), 0xFF, 2}));
        // The scenery payload holds the object but no id byte, so its later fields sit four bytes
        // earlier than in the joint emitter.
        const vaddr f = U32(call(game::type_spawn_handler_f, dbobject, U32(int32_t{c.lifetime}), 1u, 0xFFu,
                                 std::bit_cast<uint32_t>(3.5f), 0u, 9u, 1u));
        EXPECT_EQ((std::vector<uint32_t>{U32(int32_t{timer(f)}), read_u8(f + 0x0D), read_u8(f + 0x11), read_u8(f + 0x13)}),
                  (std::vector<uint32_t>{U32(int32_t{c.timer}), c.flags, 27, 27}));
        EXPECT_EQ((std::vector<uint32_t>{payload_u32(f, 0), payload_u32(f, 4), payload_u32(f, 8), read_u8(f + 0x34),
                                         read_u8(f + 0x35)}),
                  (std::vector<uint32_t>{dbobject, 0, std::bit_cast<uint32_t>(3.5f), 1, 0xFF}));
        // The creator copies both rates into the payload, so they have to be planted before the
        // call.
        write_f32(pd::jet_rate, 7.0f);
        write_f32(pd::jet_rate_random, 8.0f);
        const vaddr j = U32(call(game::type_spawn_handler_c, owner, U32(int32_t{c.lifetime}), 9u, 1u));
        EXPECT_EQ((std::vector<uint32_t>{U32(int32_t{timer(j)}), read_u8(j + 0x0D), read_u8(j + 0x11), read_u8(j + 0x13)}),
                  (std::vector<uint32_t>{U32(int32_t{c.lifetime}), 1, 28, 28})) << "the jets' timer always counts";
        EXPECT_EQ((std::vector<float>{read_f32(j + 0x30), read_f32(j + 0x34), read_f32(j + 0x38)}),
                  (std::vector<float>{0, 7, 8}));
        // Emptying the list after each case lets the last check prove that the three calls with a
        // null owner added nothing.
        for (vaddr o : {e, f, j}) destroy(o);
    }
    EXPECT_EQ(call(game::type_spawn_handler_e, 0u, 5u, 0u, 0u, 0u, 0u, 9u, 1u), 0u);
    EXPECT_EQ(call(game::type_spawn_handler_f, 0u, 5u, 0u, 0u, 0u, 0u, 9u, 1u), 0u);
    EXPECT_EQ(call(game::type_spawn_handler_c, 0u, 5u, 9u, 1u), 0u);
    EXPECT_TRUE(objects(1).empty());
}

TEST_F(Polylines, ThePickFollowsThePlantedWeights) {
    const vaddr o = joint_emitter();
    struct Case {
        float pick;  // r = pick x total
        uint32_t segment;
    };
    // Weights 1, 2, 3, 0, 4, 6: a value equal to a weight stays on it; an
    // empty segment is walked past.
    for (const Case c : {Case{0.0f, 0}, Case{1.0f / 16, 0}, Case{1.5f / 16, 1}, Case{3.0f / 16, 1},
                         Case{6.5f / 16, 4}, Case{15.5f / 16, 5}}) {
        SCOPED_TRACE(c.pick);
        emissions.clear();
        // An emission needs more than 1.0 owed, so starting at exactly 1.0 lets this one update
        // tip it over.
        game::store(rdram, o + 0x28, je::accum, 1.0f);
        draws->script_unit({c.pick, 0.5f, 0.5f});
        call(game::func_151094FC, o);
        ASSERT_EQ(emissions.size(), 1u);
        EXPECT_EQ(emissions[0][1], (V{10.0f * c.segment, 0, 0})) << "the segment's start";
    }
    // Weights summing below the total: the pick stays on the last segment.
    write_f32(pd::total_weight, 32.0f);
    emissions.clear();
    game::store(rdram, o + 0x28, je::accum, 1.0f);
    // Halving the rate makes up for the doubled total: 1/32 x 32 is still one emission per unit of
    // time.
    game::store(rdram, o + 0x28, je::rate, 1.0f / 32.0f);
    draws->script_unit({0.99f, 0.5f, 0.5f});
    call(game::func_151094FC, o);
    ASSERT_EQ(emissions.size(), 1u);
    EXPECT_EQ(emissions[0][1], (V{50, 0, 0}));
}

TEST_F(Polylines, AnEmissionCarriesItsPointSegmentTargetAndDirection) {
    // Joint 9 moved off the origin and half a unit of frame time: 1/8 x 16 x 0.5 owed a frame.
    test::write_float_matrix(rdram, joints + 0x240, test::translation_matrix(1000, -500, 250));
    write_f32(0x800BE9A4, 0.5f);  // frame_time
    const vaddr o = joint_emitter(2, 1, 1.0f / 8.0f);
    call(game::func_151094FC, o);
    EXPECT_TRUE(emissions.empty()) << "exactly 1.0 waits";
    EXPECT_EQ(accum(o), 1.0f);
    EXPECT_EQ(neighbours.count(frame_fake), 1u);
    // Dropping the earlier draws leaves only this update's in the order checked below.
    draws->clear();
    draws->script_unit({1.5f / 16, 0.5f, 0.5f});
    call(game::func_151094FC, o);
    EXPECT_EQ(draws->order(), "RRR") << "segment, point, blend";
    ASSERT_EQ(emissions.size(), 1u);
    EXPECT_EQ(emitters[0], o);
    const auto& e = emissions[0];
    // The pick of 1.5 leaves 0.5 after the first weight and lands on segment 1, from x 10 to 20.
    // The point draw of 0.5 gives x 15, and joint 9 adds (1000, -500, 250).
    EXPECT_EQ(e[0], (V{1015, -500, 250})) << "in the world, through joint 9";
    EXPECT_EQ(e[1], (V{1010, -500, 250}));
    EXPECT_EQ(e[2], (V{1020, -500, 250}));
    EXPECT_EQ(e[3], (V{1015, -490, 250}));
    // The direction is (7.5, 5) brought to length one, about (0.83, 0.55). The joint's translation
    // must not enter it, or the large offsets would swamp both parts.
    const float n = std::sqrt(7.5f * 7.5f + 25.0f);
    EXPECT_NEAR(e[4][0], 7.5f / n, 1e-6f);
    EXPECT_NEAR(e[4][1], 5.0f / n, 1e-6f);
    // The second update brought the debt to 2.0; one emission took 1.0, and the rest waits again
    // because it is not above 1.0.
    EXPECT_EQ(accum(o), 1.0f);

    // No emission callback, or no model: drained, the frame callback still runs.
    game::store(rdram, o + 0x28, je::emit_cb, int8_t{-1});
    // The frame adds 1.0, making 4.5, and four steps of 1.0 bring it to 0.5. Without the drain the
    // debt would pile up and burst out once emission became possible again.
    game::store(rdram, o + 0x28, je::accum, 3.5f);
    emissions.clear();
    neighbours.clear_calls();
    call(game::func_151094FC, o);
    EXPECT_TRUE(emissions.empty());
    EXPECT_EQ(accum(o), 0.5f);
    EXPECT_EQ(neighbours.count(frame_fake), 1u);
    game::store(rdram, o + 0x28, je::emit_cb, int8_t{2});
    // With the callback back in place, the missing joint matrices are now the sole reason for not
    // emitting. The debt goes from 2.5 to 3.5 and drains to 0.5.
    write_u32(owner + 0x1D4, 0);
    game::store(rdram, o + 0x28, je::accum, 2.5f);
    call(game::func_151094FC, o);
    EXPECT_TRUE(emissions.empty());
    EXPECT_EQ(accum(o), 0.5f);
    // Its owner replaced: ended, nothing runs.
    write_u8(owner + 0x3B, 5);
    neighbours.clear_calls();
    call(game::func_151094FC, o);
    EXPECT_EQ(timer(o), -1);
    EXPECT_EQ(neighbours.count(frame_fake), 0u);
}

TEST_F(Polylines, SceneryEmittersBuildTheirObjectsMatrixForEachEmission) {
    // The fake finds the output address in the log entry of the very call it is answering, and
    // fills it with a plain translation.
    neighbours.fake(fn::dbobj_build_matrix, [this](uint8_t* r, recomp_context*) {
        const vaddr out = neighbours.last(fn::dbobj_build_matrix).address("out");
        test::write_float_matrix(r, out, test::translation_matrix(100, 200, 300));
    });
    write_f32(0x800BE9A4, 0.5f);  // frame_time: 4/16 x 16 x 0.5
    const vaddr o = U32(call(game::type_spawn_handler_f, dbobject, U32(-1), 0xFFu, 2u,
                             std::bit_cast<uint32_t>(4.0f / 16), 0u, 9u, 1u));
    // Zero draws pick the start of segment 0, so the point is the object's translation itself, and
    // the target adds (5, 10, 0) to it.
    draws->script_unit({0.0f, 0.0f, 0.0f});
    call(game::scenery_emitter_update, o);
    ASSERT_EQ(emissions.size(), 1u) << "2.0 makes one, 1.0 waits";
    const auto builds = neighbours.calls_to(fn::dbobj_build_matrix);
    ASSERT_EQ(builds.size(), 1u);
    EXPECT_EQ(builds[0].address("object"), dbobject);
    EXPECT_EQ(emissions[0][0], (V{100, 200, 300}));
    EXPECT_EQ(emissions[0][3], (V{105, 210, 300}));
}

TEST_F(Polylines, TwinJetsDrawMirrorsNozzleSpeedLifetimeAndSizeInOrder) {
    // Each aim lies one unit above its nozzle on y, so the jet direction is (0, 1, 0) and the
    // speed can be read straight from the velocity.
    for (uint32_t n = 0; n < 2; n++) {
        write_vec(pd::nozzles + 12 * n, {10.0f + n, 20, 30});
        write_vec(pd::aims + 12 * n, {10.0f + n, 21, 30});
    }
    write_f32(pd::jet_speed, 0.5f);
    write_f32(pd::jet_grow, 1.25f);
    write_f32(pd::jet_tail, 9.75f);
    write_f32(pd::jet_rate, 3.0f);
    write_f32(pd::jet_rate_random, 2.0f);
    write_f32(0x800BE9A4, 0.5f);  // frame_time
    test::write_float_matrix(rdram, joints + 0x240, test::translation_matrix(1000, -500, 250));
    const vaddr o = U32(call(game::type_spawn_handler_c, owner, 100u, 9u, 1u));
    // (3 + 0.75 x 2) x 0.5: two effects.
    draws->script_unit({0.75f, 0.5f, 0.25f, 0.0f, 1.0f});
    // Four draws for each effect: two mirrors, the nozzle and the lifetime. The mirrors 1, 0 set
    // bit 0x40 and 0, 3 set bit 0x80. In the lifetime 16 wraps round and gives 20, while 7 gives
    // 27.
    draws->script_u32({1, 0, 1, 16, 0, 3, 0, 7});
    call(game::twin_jet_emitter_update, o);
    EXPECT_EQ(draws->order(), "RUUURURUUURUR");
    EXPECT_EQ(draws->unused(), 0u);
    ASSERT_EQ(effects.size(), 2u);
    const Recorded& a = effects[0];
    EXPECT_EQ(a.u32(0x58), 0xCE05u | 0x40u);
    EXPECT_EQ(vec(a, 0x30), (V{1011, -480, 280})) << "nozzle 1, through joint 9";
    // Speed is (0.5 x 203 + 96) x 0.5 = 98.75. The joint's translation moves the nozzle but must
    // not be added to the velocity.
    EXPECT_EQ(vec(a, 0x48), (V{0, (0.5f * 203 + 96) * 0.5f, 0})) << "along its aim";
    EXPECT_EQ(static_cast<int16_t>(a.u16(0x0A)), 20);
    EXPECT_EQ(a.f32(0x28), 75.0f);
    EXPECT_EQ(a.f32(0x2C), 75.0f);
    const Recorded& b = effects[1];
    EXPECT_EQ(b.u32(0x58), 0xCE05u | 0x80u);
    EXPECT_EQ(vec(b, 0x30), (V{1010, -480, 280})) << "nozzle 0; the nozzles do not move within a frame";
    EXPECT_EQ(static_cast<int16_t>(b.u16(0x0A)), 27);
    EXPECT_EQ(b.f32(0x28), 120.0f);
    EXPECT_EQ((std::vector<uint32_t>{a.args[1], a.args[2], a.args[3], a.args[4]}), (std::vector<uint32_t>{1, 4, 9, 1}));
    // The shift on word 0x08 drops its low half, the lifetime at 0x0A, which changes with the
    // draws and is checked on its own.
    EXPECT_EQ((std::vector<uint32_t>{a.u32(0x00), a.u32(0x04), a.u32(0x08) >> 16, a.u32(0x14), a.u32(0x18), a.u32(0x1C) >> 24}),
              (std::vector<uint32_t>{0x00200005, 0, 0x0E03, 0xDDD3CDFF, 0x57555AFF, 255}));
    EXPECT_EQ(a.block[0x1D], 41u);
    EXPECT_EQ((std::vector<uint32_t>{a.u16(0x1E), a.u16(0x20), a.u16(0x22)}), (std::vector<uint32_t>{25, 10, 25}));
    EXPECT_EQ(a.f32(0x24), 1.25f);
    EXPECT_EQ(a.u32(0x60), 0x030310FFu);
    EXPECT_EQ(a.u32(0x64) >> 8, 0xFF0000u);
    // This value is not part of the template: it is written into the effect that the creator
    // returned, which is why the fake must return a usable address.
    EXPECT_EQ(read_f32(made_effect + 0xA8), 9.75f);
    // Of the 2.25 owed, two effects take 2 and the rest carries over to the next frame.
    EXPECT_NEAR(accum(o), 0.25f, 1e-6f);
}

TEST_F(Polylines, TheEffectAndPiecesCallbackMatchesItsGoldenRecords) {
    for (uint32_t i = 0; i < 3; i++) write_f32(pd::piece_speed + 4 * i, 2.0f + i);
    for (uint32_t i = 0; i < 4; i++) write_f32(pd::piece_floats + 4 * i, 7.0f + i);
    // The callback takes its tag and group from the emitter object, so a bare object carrying
    // those two is enough and no polyline has to run.
    const vaddr o = spawn(300, -1, -1, -1, 0, 26, 12, 1);  // tag 9, group 1
    write_u8(o + 0x0C, 9);
    const vaddr pts = 0x80696000;
    write_vec(pts, {1, 2, 3});
    write_vec(pts + 12, {0, 0, 1});
    // The draws go to the speed, the lifetime, the size and then the two mirrors, while the jets
    // draw their mirrors first. The speed is (0.5 x 2 + 3) x 4 = 16 along the direction (0, 0, 1).
    draws->script_unit({0.5f, 0.4f});
    draws->script_u32({0x12, 0, 1});
    // The segment's ends and the target are passed as 0; the point and the direction are enough
    // for this callback.
    call(game::emit_cb_effect_pieces, o, pts, 0u, 0u, 0u, pts + 12);
    EXPECT_EQ(draws->order(), "RURUU");
    ASSERT_EQ(effects.size(), 1u);
    const Recorded& t = effects[0];
    EXPECT_EQ((std::vector<uint32_t>{t.u32(0x00), t.u32(0x04), t.u32(0x08) >> 16, t.u16(0x0A)}),
              (std::vector<uint32_t>{0x00200005, 0x00020000, 0x4401, 12}));
    EXPECT_EQ((std::vector<uint32_t>{t.u32(0x14), t.u32(0x18), t.block[0x1C], t.block[0x1D]}),
              (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 255, 43}));
    EXPECT_EQ(t.f32(0x28), 45.0f);
    EXPECT_EQ(vec(t, 0x30), (V{1, 2, 3}));
    EXPECT_EQ(vec(t, 0x48), (V{0, 0, (0.5f * 2 + 3) * 4}));
    EXPECT_EQ(t.u32(0x58), 0xC205u | 0x80u);
    EXPECT_EQ(t.u32(0x60), 0x0606FFFFu);
    EXPECT_EQ(t.u32(0x64), 0xFF040000u);
    EXPECT_EQ((std::vector<uint32_t>{t.args[1], t.args[2], t.args[3], t.args[4]}), (std::vector<uint32_t>{1, 0, 9, 1}));
    ASSERT_EQ(bursts.size(), 1u);
    const Recorded& d = bursts[0];
    EXPECT_EQ((std::vector<uint32_t>{d.u32(0), d.u32(4)}), (std::vector<uint32_t>{1, 4}));
    EXPECT_EQ(vec(d, 0x08), (V{1, 2, 3}));
    EXPECT_EQ((std::vector<float>{d.f32(0x14), d.f32(0x18), d.f32(0x1C), d.f32(0x20), d.f32(0x24), d.f32(0x28)}),
              (std::vector<float>{7, 8, 9, 10, 2, 6}));
    EXPECT_EQ((std::vector<uint32_t>{d.u32(0x2C), d.u32(0x30), d.u32(0x34), d.u32(0x38), d.u32(0x3C), d.u32(0x40)}),
              (std::vector<uint32_t>{0x000000FF, 0xFFC0002E, 4, 3, 0x0014000F, 0x00010C02}));
    EXPECT_EQ((std::vector<uint32_t>{d.u32(0x44), d.u32(0x48), d.u32(0x4C), d.u32(0x50), d.u32(0x54), d.u32(0x58)}),
              (std::vector<uint32_t>{0x03FFFFFF, 0xFF000000, 0x00FFFFFF, 0xFF000000, 0x00FF0003, 0x24000000}));
    EXPECT_EQ((std::vector<uint32_t>{d.u32(0x5C), d.u32(0x60), d.u32(0x64), d.u32(0x68), d.u32(0x70)}),
              (std::vector<uint32_t>{0x00200005, 0x00060600, 0x000A0019, 0x00010000, 0xFF00FFFF}));
    EXPECT_EQ(d.f32(0x6C), 1.0f);
    EXPECT_EQ((std::vector<uint32_t>{d.args[1], d.args[2]}), (std::vector<uint32_t>{9, 1}));
}

TEST_F(Polylines, TheParticleCallbackIsLitFromItsOwner) {
    std::vector<Recorded> made;
    neighbours.fake(fn::particle_spawn_simple, [&](uint8_t* r, recomp_context* c) { record(r, c, made, 124, 0, 0); });
    // Thirteen consecutive values make each constant recognisable in the results: the speed is
    // (0.5 x 1 + 2) x 3 = 7.5 and the size (0.5 x 4 + 5) x 6 = 42.
    for (uint32_t i = 0; i < 13; i++) write_f32(pd::particle_floats + 4 * i, 1.0f + i);
    const vaddr pts = 0x80698000;
    write_vec(pts, {1, 2, 3});
    write_vec(pts + 12, {1, 0, 0});
    const vaddr joint = joint_emitter();
    const vaddr scenery = U32(call(game::type_spawn_handler_f, dbobject, U32(-1), 0xFFu, 2u, 0u, 0u, 9u, 1u));
    // Gives the scenery object an id unlike the character's 4, so the particle's id byte shows
    // which of the two it was taken from.
    write_u8(dbobject + 0x3B, 77);
    for (const vaddr o : {joint, scenery}) {
        SCOPED_TRACE(o == joint ? "joint" : "scenery");
        made.clear();
        draws->clear();
        // In order these feed the speed, the size, three angles as fractions of 360 degrees, the x
        // and z parts of the second vector, and the float at 0x4C, here (62 - 231) x 13 = -2197.
        draws->script_unit({0.5f, 0.5f, 0.25f, 0.5f, 0.75f, 0.0f, 1.0f, 0.5f});
        draws->script_u32({16, 2});
        call(game::emit_cb_particle, o, pts, 0u, 0u, 0u, pts + 12);
        EXPECT_EQ(draws->order(), "RRRRRRRRUU");
        ASSERT_EQ(made.size(), 1u);
        const Recorded& t = made[0];
        const float speed = (0.5f * 1 + 2) * 3, size = (0.5f * 4 + 5) * 6;
        EXPECT_EQ((std::vector<float>{t.f32(0x00), t.f32(0x04), t.f32(0x08), t.f32(0x0C)}),
                  (std::vector<float>{1, 1, size, size}));
        EXPECT_EQ(vec(t, 0x10), (V{90, 180, 270}));
        EXPECT_EQ(vec(t, 0x1C), (V{1, 1, 1}));
        EXPECT_EQ(vec(t, 0x28), (V{1, 2, 3}));
        EXPECT_EQ(vec(t, 0x34), (V{speed, 0, 0}));
        EXPECT_EQ(vec(t, 0x40), (V{(0.0f * 7 + 8) * 9, 0, (1.0f * 10 + 11) * 12}));
        EXPECT_EQ(t.f32(0x4C), (0.5f * 124 - 231) * 13);
        EXPECT_EQ((std::vector<uint32_t>{t.u32(0x50), t.u16(0x54), t.u16(0x56), t.block[0x60], t.block[0x61], t.block[0x68]}),
                  (std::vector<uint32_t>{0x29E8, 21, 36, 255, 8, 2}));
        // One callback serves both emitters; the particle's owner type is 1 for a character and 2
        // for a scenery object, followed by the owner's address and id.
        const bool j = o == joint;
        EXPECT_EQ((std::vector<uint32_t>{t.block[0x6A], t.u32(0x6C), t.block[0x70], t.u16(0x72), t.u16(0x74)}),
                  (std::vector<uint32_t>{j ? 1u : 2u, j ? owner : dbobject, j ? 4u : 77u, 10, 25}));
        EXPECT_EQ((std::vector<uint32_t>{t.args[1], t.args[2], t.args[3], t.args[4], t.args[5]}),
                  (std::vector<uint32_t>{3, 255, 0, 9, 1}));
    }
}

TEST_F(Polylines, OwnerSwapsMoveTheEmitterToTheOtherCharacter) {
    const vaddr o = joint_emitter();
    const vaddr data = 0x80697000, other = character(11);
    // The message holds two characters and then their ids in the same order: 40 belongs to the
    // other character and 41 to the present owner.
    write_u32(data, other);
    write_u32(data + 4, owner);
    write_u8(data + 8, 40);
    write_u8(data + 9, 41);
    for (recomp_func_t* handler : {game::emitter_swap_message, game::emitter_swap_message_b}) {
        game::store(rdram, o + 0x28, je::owner, owner);
        call(handler, o, data, 44u);
        EXPECT_EQ(payload_u32(o, 0), owner);
        // Only event 45 swaps. An emitter on either character moves to the opposite one and takes
        // that one's id, so a second swap brings it back, now with 41.
        call(handler, o, data, 45u);
        EXPECT_EQ(payload_u32(o, 0), other);
        EXPECT_EQ(read_u8(o + 0x2C), 40u);
        call(handler, o, data, 45u);
        EXPECT_EQ(payload_u32(o, 0), owner);
        EXPECT_EQ(read_u8(o + 0x2C), 41u);
    }
}

} // namespace block4_polyline_test
