// Glint emitters: switched by messages 43 and 44, the owed glints dropped
// while off, the glint's template and tail on scripted draws; and the
// glint's frames, flash phases and life.
#include <gtest/gtest.h>

#include "block4_emitters_fixture.h"
#include "game/behaviours/block4/glints.h"
#include "game/behaviours/common/angles.h"
#include "game/effects/template_effects.h"

namespace block4_glints_test {

using game::vaddr;
namespace fn = game::fn;
namespace ge = game::glint_emitter;
namespace gs = game::glint_state;
namespace gd = game::glint_data;

// ring holds the five halfwords that place the glints, and made is the address the faked effect
// routine returns, where the emitter then writes the glint's tail.
constexpr vaddr ring = 0x806A0000, made = 0x806A1000;

// Sets up a glint emitter that starts switched off, with its tuning values and ring data in known
// memory. Two routines it calls are faked, so a test can read the template it passes on and the
// arguments that went into the position.
class Glints : public BlockFourEmitters {
protected:
    void SetUp() override {
        BlockFourEmitters::SetUp();
        // Records the 112-byte template and returns a fixed effect address. The emitter writes the
        // tail through that address, so it has to be valid memory.
        neighbours.fake(fn::effect_from_template, [this](uint8_t* r, recomp_context* c) {
            record(r, c, glints, 112, 0, 0);
            c->r2 = game::reg_of(made);
        });
        // x = the angle it was handed, z = the radius.
        neighbours.fake(fn::polar_to_xz_rad, [this](uint8_t*, recomp_context*) {
            const test::DeclaredCall call = neighbours.last(fn::polar_to_xz_rad);
            write_f32(call.address("x"), call.f32("angle"));
            write_f32(call.address("z"), call.f32("radius"));
        });
        // The first three are the centre, 40 is the radius and 10 the height over which glints
        // spread. A unit of 0.5 therefore gives y = -20 + 0.5 x 10 = -15.
        const int16_t values[5] = {100, -20, 300, 40, 10};
        for (uint32_t i = 0; i < 5; i++) write_u16(ring + 2 * i, static_cast<uint16_t>(values[i]));
        write_f32(gd::rate, 0.5f);
        write_f32(gd::rate_range, 2.0f);
        write_f32(gd::phase_scale, 0.25f);
        write_f32(gd::half_arc, 180.0f);
        write_f32(gd::flash_edge, 2.0f);
        write_f32(gd::flash_chance, 0.5f);
        emitter = spawn(300, -1, -1, -1, 0, 60);
        write_u8(emitter + 0x0C, 9);
        game::store(rdram, emitter + 0x28, ge::ring, ring);
        game::store(rdram, emitter + 0x28, ge::accumulator, 0.0f);
        // The switch is bit 0, which is clear here. The upper bits are set so that a message which
        // overwrote the whole byte would be noticed.
        game::store(rdram, emitter + 0x28, ge::flags, uint8_t{0xF0});
    }
    float accumulator() { return game::load(rdram, emitter + 0x28, ge::accumulator); }
    std::vector<Recorded> glints;
    vaddr emitter = 0;
};

// An emitter that is off still draws and accumulates, but the whole glints it owes are taken off
// without being made. Switching it on therefore doesn't release a burst of saved-up glints.
TEST_F(Glints, MessagesSwitchTheEmitterAndOwedGlintsAreDroppedWhileOff) {
    write_f32(0x800BE9A4, 0.5f);  // frame_time
    draws->script_unit({0.9f});
    call(game::glint_emitter_update, emitter);
    EXPECT_TRUE(glints.empty());
    EXPECT_NEAR(accumulator(), 0.15f, 1e-6f) << "(0.5 + 0.9 x 2) x 0.5, drained while off";
    call(game::glint_emitter_message, emitter, 0u, 43u);
    EXPECT_EQ(read_u8(emitter + 0x28 + 8), 0xF1u) << "the other bits are left alone";
    // Message 45 is neither on nor off and has to leave the flags as they were.
    call(game::glint_emitter_message, emitter, 0u, 45u);
    EXPECT_EQ(read_u8(emitter + 0x28 + 8), 0xF1u);
    game::store(rdram, emitter + 0x28, ge::accumulator, 0.0f);
    // This gives (0.5 + 0.75 x 2) x 0.5 = 1.0, and a glint is made only above 1.0. The next update
    // adds 0.5 x 0.5 = 0.25 and the 1.25 yields one.
    draws->script_unit({0.75f});
    call(game::glint_emitter_update, emitter);
    EXPECT_TRUE(glints.empty()) << "exactly 1.0 waits";
    draws->script_unit({0.0f});
    call(game::glint_emitter_update, emitter);
    EXPECT_EQ(glints.size(), 1u);
    call(game::glint_emitter_message, emitter, 0u, 44u);
    EXPECT_EQ(read_u8(emitter + 0x28 + 8), 0xF0u);
}

// Checks the template passed to the effect routine and then the five floats written behind the
// effect it returned. The 9 among the arguments is the byte the setup put at 0x0C of the emitter.
TEST_F(Glints, AGlintsTemplateAndTailFollowTheDrawsInOrder) {
    call(game::glint_emitter_message, emitter, 0u, 43u);
    draws->clear();
    draws->script_unit({0.6f, 0.5f, 0.2f, 0.25f, 0.5f});
    draws->script_u32({3, 0x1FF});
    call(game::glint_emitter_update, emitter);
    EXPECT_EQ(draws->order(), "RRRRRUU");
    ASSERT_EQ(glints.size(), 1u);
    const Recorded& g = glints[0];
    EXPECT_EQ((std::vector<uint32_t>{g.args[1], g.args[2], g.args[3], g.args[4], g.args[5]}),
              (std::vector<uint32_t>{2, 0, 20, 9, 0}));
    // The scripted 0x1FF is cut to its low seven bits, 127, and added to 128, so the last byte of
    // the second colour stays in 128 to 255.
    EXPECT_EQ((std::vector<uint32_t>{g.u32(0x00), g.u32(0x04), g.u32(0x08) >> 16, g.u16(0x0A)}),
              (std::vector<uint32_t>{0x00200005, 0x009F0600, 0x5310, 300}));
    EXPECT_EQ((std::vector<uint32_t>{g.u32(0x14), g.u32(0x18), g.block[0x1C], g.block[0x1D]}),
              (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFF00u | (128 + 127), 255, 116}));
    EXPECT_EQ((std::vector<uint32_t>{g.u16(0x1E), g.u16(0x20), g.u16(0x22)}), (std::vector<uint32_t>{1, 255, 1}));
    EXPECT_EQ(g.f32(0x24), 1.0f);
    EXPECT_EQ(g.f32(0x28), 700.0f);
    EXPECT_EQ(g.f32(0x2C), 350.0f);
    // The angle in degrees goes to the radians routine as it is.
    EXPECT_EQ(vec(g, 0x30), (std::array<float, 3>{100.0f + 90.0f, -20.0f + 5.0f, 300.0f + 40.0f}));
    EXPECT_EQ(g.u32(0x58), 0xC040u);
    EXPECT_EQ(g.u32(0x60), 0x060618FFu);
    EXPECT_EQ(g.block[0x64], 0xFFu);
    // The tail: s = 30 + 0.5 x 20, A = s x 0.25, B = A / 2.
    EXPECT_EQ((std::vector<float>{read_f32(made + 0xA8), read_f32(made + 0xAC), read_f32(made + 0xB0),
                                  read_f32(made + 0xB4), read_f32(made + 0xB8)}),
              (std::vector<float>{40, 40, 10, 5, 0}));
}

// The frame is a function of the life left: it goes 0, 1, 2 and back to 1, 0, symmetric about the
// middle. A running flash takes over the frame and stops the life until it is done.
TEST_F(Glints, FramesFollowTheLifeAndFlashesHoldIt) {
    const vaddr g = 0x806A2000, t = g + 0x10, s = g + 0xA8;
    // Writes the whole tail each time, because an update changes the life and may start a flash
    // that would leak into the next case.
    auto set = [&](float life, float flash) {
        game::store(rdram, s, gs::life, life);
        game::store(rdram, s, gs::whole, 40.0f);
        game::store(rdram, s, gs::phase_a, 10.0f);
        game::store(rdram, s, gs::phase_b, 5.0f);
        game::store(rdram, s, gs::flash, flash);
    };
    auto frame = [&] { return read_u32(t + 0x0C); };
    write_f32(0x800BE9A4, 0.5f);  // frame_time, so a step of 1 shows
    struct Case {
        float life;
        uint32_t frame;
    };
    // With a whole life of 40 and phases of 10 and 5, the cases fit bounds at 35, 30, 10 and 5.
    // Life 39 is above 35 and shows frame 0, 34 shows frame 1, 20 shows frame 2, 9 is frame 1
    // again and 4 frame 0. The frame number sits in the upper half of the word.
    for (const Case c : {Case{39.0f, 0}, Case{34.0f, 0x10000}, Case{20.0f, 0x20000}, Case{9.0f, 0x10000},
                         Case{4.0f, 0}}) {
        SCOPED_TRACE(c.life);
        set(c.life, 0.0f);
        draws->clear();
        // 0.9 is over the chance of 0.5, so no flash starts and the life goes on falling.
        if (c.frame == 0x20000) draws->script_unit({0.9f});
        EXPECT_EQ(call(game::glint_update, g, 0u), 1u);
        EXPECT_EQ(frame(), c.frame);
        EXPECT_EQ(game::load(rdram, s, gs::life), c.life - 0.5f);
        EXPECT_EQ(draws->order(), c.frame == 0x20000 ? "R" : "") << "only frame 2 rolls for a flash";
        EXPECT_EQ(game::load(rdram, s, gs::flash), 0.0f);
    }
    // A roll under the chance starts an 11-unit flash.
    set(20.0f, 0.0f);
    draws->script_unit({0.1f});
    call(game::glint_update, g, 0u);
    EXPECT_EQ(game::load(rdram, s, gs::flash), 11.0f);
    struct Flash {
        float timer;
        uint32_t frame;
        int8_t check;
    };
    // The edge of 2 applies at both ends of the 11 units. Timers 11, 1.5 and 0.5 lie within it and
    // show frame 0, while 8 lies between 2 and 9 and shows frame 2 with a check of 3 in place of
    // -1.
    for (const Flash f : {Flash{11.0f, 0, -1}, Flash{8.0f, 0x20000, 3}, Flash{1.5f, 0, -1}, Flash{0.5f, 0, -1}}) {
        SCOPED_TRACE(f.timer);
        set(20.0f, f.timer);
        EXPECT_EQ(call(game::glint_update, g, 0u), 1u);
        EXPECT_EQ(frame(), f.frame);
        EXPECT_EQ(static_cast<int8_t>(read_u8(t + 0x64)), f.check);
        EXPECT_EQ(game::load(rdram, s, gs::life), 20.0f) << "life stands still during a flash";
        // The timer stops at 0 and doesn't go below it: 0.5 - 0.5 ends the flash, and the life can
        // move again in the next update.
        EXPECT_EQ(game::load(rdram, s, gs::flash), std::max(0.0f, f.timer - 0.5f));
    }
    set(0.5f, 0.0f);
    EXPECT_EQ(call(game::glint_update, g, 0u), 1u) << "reaching 0 is not below it";
    set(0.25f, 0.0f);
    // The result tells whether the glint lives on: 0.25 - 0.5 = -0.25 gives 0, while the exact 0
    // of the case before still gave 1.
    EXPECT_EQ(call(game::glint_update, g, 0u), 0u) << "ends below 0";
}

} // namespace block4_glints_test
