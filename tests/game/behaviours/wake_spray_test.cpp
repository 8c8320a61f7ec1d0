// The wake spray: the carrier's handler object on the real heap, the spray
// points of the rectangle's edges, and the speed and rate gates, with the
// spray effects recorded.
#include "death_effect_fixture.h"
#include "game/behaviours/block1/wake_spray.h"
#include "game/behaviours/common/angles.h"
#include "game/debris_effects/drops.h"
#include "support/attachment_nodes.h"

namespace ws = game::wake_spray;
namespace fn = game::fn;
namespace wd = game::wake_spray_data;

// Plants a carrier in character and a swimming rider in the record one 812-byte step past
// 0x800CC2D0, with the tuning floats set to round numbers so that the expected results can be
// worked out by hand. The tests spawn a handler with handler() and then drive it one update at a
// time with run().
class WakeSpray : public test::DeathEffectFixture {
protected:
    using vaddr = game::vaddr;
    static constexpr vaddr rider = 0x800CC2D0 + 812, state = 0x80580000, axes = 0x80581000, out = 0x80582000;
    void SetUp() override {
        DeathEffectFixture::SetUp();
        start_handler_objects();
        // This 1 goes with the address of rider: 0x800CC2D0 plus 1 x 812 bytes. Changing one
        // without the other would make the update read a record the tests never planted.
        write_u8(character + 0x124, 1);
        // Clearing has to come first: the state pointer at 0x31C and the water height at 0x118
        // both lie inside these 812 bytes and would be wiped by a later clear.
        for (vaddr a = rider; a < rider + 812; a += 4) write_u32(a, 0);
        write_u32(rider + 0x31C, state);
        write_u8(state + 0x4F, 2);
        write_f32(rider + 0x118, -12.0f);
        write_f32(wd::floats + 0x00, 1.0f);  // rate 1 per unit of frame time, no random part
        write_f32(wd::floats + 0x08, 0.0f);
        write_f32(wd::floats + 0x0C, 1.0f);  // facing degrees as byte angle
        write_f32(wd::floats + 0x10, 1.0f);
        capture(game::fn::drop_effect_create, 0, 12);
        capture(game::fn::dir_from_angles, 0, 0);
    }
    // Spawns through the real routine and takes the object at the head of list 1 as the new
    // handler, so a test should call it once and keep the address for its later runs.
    vaddr handler() {
        call(game::wake_spray_spawn_default, character);
        return read_u32(game::object_list_head(1, game::simple_object::object_class));
    }
    // Speed and frame time are both written anew before the update, so nothing carries over from
    // an earlier run except what the handler, the carrier and the rider hold themselves.
    void run(vaddr h, float speed, float time) {
        write_f32(character + 0x3C, speed);
        write_f32(game::behaviours_at::frame_time, time);
        call(game::wake_spray_update, h);
    }
    float acc(vaddr h) { return read_f32(h + ws::accumulator); }
};

namespace {

// The 300 in the timer field does not count down because the byte at 0x0D is 0. The handler ends
// another way: once the carrier's byte 0x3B changes after the spawn, the next update puts -1 in
// the timer field.
TEST_F(WakeSpray, HandlerNeverTimesOutAndKeepsItsOwner) {
    const vaddr h = handler();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(read_u8(h + 0x0D), 0) << "the timer does not run";
    EXPECT_EQ(read_u16(h + 0x0E), 300);
    EXPECT_EQ(read_u8(h + 0x11), ws::update_handler);
    EXPECT_EQ(read_u8(h + 0x13), ws::kind);
    EXPECT_EQ(read_u8(h + 0x0C), 0xFF);
    EXPECT_EQ(read_u32(h + ws::owner), character);
    write_u8(character + 0x3B, 8);
    run(h, 40.0f, 1.0f);
    // The cast matters: read_u16 returns 65535 here, which would not compare equal to -1.
    EXPECT_EQ(static_cast<int16_t>(read_u16(h + 0x0E)), -1) << "the slot changed hands";
}

// Walks one handler through the gates in turn, so each step starts from the accumulator the step
// before it left. The refused runs must leave exactly 0 for the later sums of 0.5 and 2.5 to hold.
TEST_F(WakeSpray, OnlyFasterThan26WhileTheRiderSwims) {
    const vaddr h = handler();
    run(h, 26.0f, 0.5f);
    EXPECT_EQ(acc(h), 0.0f) << "exactly 26 does not grow the accumulator";
    write_u8(state + 0x4F, 1);
    run(h, 40.0f, 0.5f);
    EXPECT_EQ(acc(h), 0.0f) << "the rider is not swimming";
    write_u8(state + 0x4F, 2);
    // The carrier's own speed is 0 in the next run, so only this 30, which is above 26, can open
    // the gate.
    write_f32(rider + 0x44, 30.0f);
    run(h, 0.0f, 0.5f);
    EXPECT_EQ(acc(h), 0.5f) << "the rider's speed counts as well";
    EXPECT_EQ(calls(game::fn::drop_effect_create), 0u) << "0.5 makes nothing yet";
    // The accumulator goes from 0.5 to 0.5 + 2.0 x rate 1 = 2.5. Two whole drops are made and
    // taken off, and the fraction of 0.5 is carried to the next update.
    run(h, 40.0f, 2.0f);
    EXPECT_EQ(calls(game::fn::drop_effect_create), 2u) << "2.5 makes two";
    EXPECT_FLOAT_EQ(acc(h), 0.5f);
    EXPECT_EQ(captured(game::fn::drop_effect_create)[0].u32("kind"), 5u);
    EXPECT_EQ(captured(game::fn::drop_effect_create)[0].u32("tag"), 0xFFu) << "the handler's tag";
    EXPECT_EQ(captured(game::fn::drop_effect_create)[0].u32("group"), 1u);
    // A draw not below the callback chance (0 here) gives no callback; every drop wobbles.
    EXPECT_EQ(captured(game::fn::drop_effect_create)[0].words({"callback", "wobble"}), (std::vector<uint32_t>{0, 1}));
}

// Each spray point is asked of the carrier and its rider, along the axes of
// the carrier's facing: forward (0, 1) and side (1, 0) when it faces +z.
TEST_F(WakeSpray, SprayPointsTakeTheCarrierRiderAndFacingAxes) {
    std::vector<std::vector<uint32_t>> asked;
    std::vector<std::array<float, 4>> axes_seen;
    // The axes are passed by address, so the fake reads them while the call is running; afterwards
    // the caller may have reused that memory.
    neighbours.fake(fn::wake_spray_point, [&](uint8_t* r, recomp_context*) {
        const test::DeclaredCall call = neighbours.last(fn::wake_spray_point);
        asked.push_back({call.address("carrier"), call.address("rider")});
        const vaddr f = call.address("forward"), s = call.address("side");
        axes_seen.push_back({game::read_f32(r, f), game::read_f32(r, f + 4), game::read_f32(r, s), game::read_f32(r, s + 4)});
        game::write_u16(r, call.address("yaw"), 0);
    });
    write_f32(character + 0x40, 0.0f);
    const vaddr h = handler();
    // 1.5 units of frame time at rate 1 make one whole drop, hence a single request for a spray
    // point.
    run(h, 40.0f, 1.5f);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::vector<uint32_t>{character, rider}));
    // Float equality treats -0.0 and 0.0 as the same, so this line does not pin the sign of the
    // zero.
    EXPECT_EQ(axes_seen[0], (std::array<float, 4>{0.0f, 1.0f, 1.0f, -0.0f}));
}

TEST_F(WakeSpray, PointsLieOnTheBackAndSideEdges) {
    // Facing straight along +z: forward axis (0, 1), side axis (1, 0).
    game::write_f32(rdram, axes, 0.0f);
    game::write_f32(rdram, axes + 4, 1.0f);
    game::write_f32(rdram, axes + 8, 1.0f);
    game::write_f32(rdram, axes + 12, 0.0f);
    write_f32(character + 0x40, 200.0f);  // yaw byte 200 - 128 = 72 backwards
    // The yaw column turns with the edge: the back keeps 72, the side at -61 adds a quarter turn
    // of 64 for 136, and the side at +61 takes 64 off for 8.
    const struct {
        const char* what;
        float t, u;
        float x, z;
        int16_t yaw;
    } rows[] = {
        {"back edge", 0.25f, 0.75f, 30.5f, -31.5f, 72},
        {"back edge, other end", 0.0f, 0.0f, -61.0f, -31.5f, 72},
        {"side at -61", 0.5f, 1.0f, -61.0f, 31.5f, 136},
        {"side at +61", 0.9f, 0.0f, 61.0f, -31.5f, 8},
    };
    for (const auto& row : rows) {
        draws->script_unit({row.t, row.u});
        call(game::wake_spray_point, character, rider, axes, axes + 8, out, out + 12);
        // The expected offsets are relative to the carrier, which stands at x 100 and z -200.
        EXPECT_FLOAT_EQ(read_f32(out), 100.0f + row.x) << row.what;
        EXPECT_EQ(read_f32(out + 4), -12.0f) << row.what << ": the rider's water height";
        EXPECT_FLOAT_EQ(read_f32(out + 8), -200.0f + row.z) << row.what;
        EXPECT_EQ(static_cast<int16_t>(read_u16(out + 12)), row.yaw) << row.what;
    }
}

TEST_F(WakeSpray, EdgePointsOfATurnedFacingTakeEachTermInOrder) {
    // A facing turned off the axes: forward A = (0.6, 0.8), side B = (0.8, -0.6),
    // so every term of the edge formulas shows and is taken left to right.
    const float ax = 0.6f, az = 0.8f, bx = 0.8f, bz = -0.6f;
    // Forward and side are still at right angles and of length 1 (0.36 + 0.64), so the edge
    // lengths stay as they are while both axes add to x and to z.
    game::write_f32(rdram, axes, ax);
    game::write_f32(rdram, axes + 4, az);
    game::write_f32(rdram, axes + 8, bx);
    game::write_f32(rdram, axes + 12, bz);
    write_f32(character + 0x40, 200.0f);  // yaw byte 200 - 128 = 72 backwards
    enum Edge { back, near_side, far_side };
    const struct {
        const char* what;
        float t, r;
        Edge edge;
        int16_t yaw;
    } rows[] = {
        {"back edge", 0.25f, 0.3f, back, 72},
        {"side at -61", 0.6f, 0.23f, near_side, 136},
        {"side at +61", 0.9f, 0.28f, far_side, 8},
    };
    for (const auto& row : rows) {
        draws->script_unit({row.t, row.r});
        call(game::wake_spray_point, character, rider, axes, axes + 8, out, out + 12);
        // For the back row u is 0.3 - 0.5 = -0.2, so x is 0.8 x -0.2 x 122 + 0.6 x -31.5 = -19.52
        // - 18.9, about -38.42 from the carrier.
        const float u = row.r - 0.5f;
        float x, z;
        if (row.edge == back) {
            // Keep the order of the factors and terms. Float products and sums round at each step,
            // so bx * (u * 122) can differ in the last bit from (bx * u) * 122.
            x = bx * u * 122.0f + ax * -31.5f;
            z = bz * u * 122.0f + az * -31.5f;
        } else {
            const float side = row.edge == near_side ? -61.0f : 61.0f;
            x = bx * side + ax * 63.0f * u;
            z = bz * side + az * 63.0f * u;
        }
        // Compares bit patterns rather than nearby values, so that a reordered formula shows up
        // even when it is off by a single rounding step.
        EXPECT_EQ(game::float_bits(read_f32(out)), game::float_bits(x + 100.0f)) << row.what;
        EXPECT_EQ(read_f32(out + 4), -12.0f) << row.what << ": the rider's water height";
        EXPECT_EQ(game::float_bits(read_f32(out + 8)), game::float_bits(z + -200.0f)) << row.what;
        EXPECT_EQ(static_cast<int16_t>(read_u16(out + 12)), row.yaw) << row.what;
    }
}

// The sprays lean against the carrier's drift, read from its kind-22
// tracker by the real lookup, or from the default drift without one.
TEST_F(WakeSpray, SpraysLeanAgainstTheCarriersDrift) {
    constexpr vaddr node = 0x80583000, tracker = 0x80584000;
    // A zero direction removes the spray's own part of the velocity, leaving just the drift part
    // to be compared.
    neighbours.fake(fn::dir_from_angles, [this](uint8_t* r, recomp_context* c) {
        game::write_vec3(r, neighbours.last(fn::dir_from_angles).address("out"), {0, 0, 0});
    });
    // Replaces the capture made in SetUp: with 1 in place of 0 the twelve recorded bytes are the
    // velocity, which the lambda below decodes.
    capture(game::fn::drop_effect_create, 1, 12);
    write_f32(wd::floats + 0x20, 2.0f);  // K_drift
    game::write_vec3(rdram, wd::default_drift, {1.0f, 0.0f, 1.0f});
    const auto velocity = [&](size_t k) {
        const std::vector<uint8_t>& b = captured(game::fn::drop_effect_create).at(k).record;
        std::vector<float> v;
        for (uint32_t i = 0; i < 12; i += 4) {
            // The recorded bytes are in big-endian order, so each float is put together from its
            // high byte down, whatever the byte order of the host.
            v.push_back(std::bit_cast<float>(uint32_t{b[i]} << 24 | b[i + 1] << 16 | b[i + 2] << 8 | b[i + 3]));
        }
        return v;
    };
    const vaddr h = handler();
    run(h, 40.0f, 1.5f);
    ASSERT_EQ(calls(game::fn::drop_effect_create), 1u);
    EXPECT_EQ(velocity(0), (std::vector<float>{-2.0f, 0.0f, -2.0f})) << "no tracker: the default drift";
    // Planted after the first spray and used by the same handler, so the drift must be looked up
    // again during an update and not fixed at the spawn.
    test::plant_drift(rdram, character, node, tracker, {3.0f, 9.0f, -4.0f});
    // The 0.5 left over from the first run plus 1.0 makes 1.5, which is exactly one more drop.
    run(h, 40.0f, 1.0f);
    ASSERT_EQ(calls(game::fn::drop_effect_create), 2u);
    // Each horizontal part is the drift times -2: 3 becomes -6 and -4 becomes 8. The 9 in y must
    // not appear.
    EXPECT_EQ(velocity(1), (std::vector<float>{-6.0f, 0.0f, 8.0f})) << "the tracker's drift, y left alone";
}

} // namespace
