// Surface drops (the emitter's budget, its rings through the real ring
// service into the real drop callback, the drop's template), the lit-piece
// burst of an effect object, and the puff end ramps through the real class-5
// update. The creators are recording fakes.
#include <cmath>
#include <optional>
#include <vector>

#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/spray_effects/puff_end_ramps.h"
#include "game/type_effects/surface_drops.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/modes/sprite_objects.h"
#include "game/attach_effects/spawn_patterns.h"

namespace puff_drops_test {

using game::vaddr;
using Bytes = std::vector<uint8_t>;
namespace se = game::surface_drop_emitter;
namespace sdd = game::surface_drop_data;
namespace pr = game::puff_end_ramp;

// The fixture writes these addresses before each test, because the routines under test read the
// cosine table, the tick count and the frame time from emulated memory.
constexpr vaddr cos_table = 0x8009A220, frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;
// This table and the next hold 4-byte routine addresses, so entry n sits at base + 4 * n. Tests
// install a routine by writing its address into a slot.
constexpr vaddr ring_callbacks = 0x8008AA00;
constexpr vaddr class5_hooks = 0x8008C9C8;
// Scratch blocks for the test objects, spaced so that clearing 0x60 bytes of one cannot touch the
// next.
constexpr vaddr emitter = 0x80540000, object = 0x80548000, puff = 0x80550000, sprite = 0x80552000;

// Reads a big-endian word from a captured copy. The bounds-checked at() makes an offset past the
// end throw instead of reading stray memory.
uint32_t be32(const Bytes& b, uint32_t at) {
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}
int16_t be16(const Bytes& b, uint32_t at) { return static_cast<int16_t>(b.at(at) << 8 | b.at(at + 1)); }
float bef(const Bytes& b, uint32_t at) { return game::bits_float(be32(b, at)); }
uint32_t f(float v) { return game::float_bits(v); }
// Expected cosine for an angle of 256 steps a turn. The mask wraps negative angles, so table(32 -
// 64) reads step 224; subtracting 64, a quarter turn, turns the cosine into a sine.
float table(uint32_t a) { return static_cast<float>(std::cos((a & 0xFF) * 3.14159265358979 / 128.0)); }

// Shared setup for the drop and ramp tests: scripted or recorded random draws, one tick a frame,
// and a creator fake that keeps a copy of each 56-byte template it is handed.
class PuffDropFixture : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        draws.emplace(neighbours);
        // Only a quarter wave is stored, 65 entries from step 0 to step 64. The last is forced to
        // 0.0 because the computed cosine of a quarter turn is a tiny non-zero number.
        for (uint32_t i = 0; i <= 64; i++) {
            write_f32(cos_table + 4 * i, i == 64 ? 0.0f : static_cast<float>(std::cos(i * 3.14159265358979 / 128.0)));
        }
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
        // The template is copied during the call, so later checks do not depend on what the source
        // memory holds once the creator has returned.
        neighbours.fake(game::fn::object_create_from_template56, [this](uint8_t* rd, recomp_context* cx) {
            Bytes t(56);
            for (uint32_t i = 0; i < 56; i++)
                t[i] =
                    game::read_u8(rd, neighbours.last(game::fn::object_create_from_template56).address("source") + i);
            templates.push_back(t);
        });
        // The comma operator makes one loop clear all three blocks, a word at a time.
        for (uint32_t i = 0; i < 0x60; i += 4) write_u32(emitter + i, 0), write_u32(object + i, 0), write_u32(puff + i, 0);
    }
    // Optional because it is built in SetUp, on top of neighbours; tests may use it only after
    // that.
    std::optional<test::RandomDraws> draws;
    std::vector<Bytes> templates;
};

class SurfaceDrops : public PuffDropFixture {
protected:
    void SetUp() override {
        // The base must run first: it zeroes the emitter block, which would wipe the position and
        // tag written below.
        PuffDropFixture::SetUp();
        // With one tick and a frame time of 1.0, each emitter update adds 0.5 to the amount owed.
        write_f32(sdd::rate, 0.5f);
        write_f32(sdd::speed_range, 10.0f);
        // A drop's speed is the base plus a unit draw times the range, so these values give 20 to
        // 30.
        write_f32(sdd::speed_base, 20.0f);
        // One grey for each surface: 90 for surface 0 and 140 for surface 1.
        write_u8(sdd::greys, 90);
        write_u8(sdd::greys + 1, 140);
        // The ring service finds its callback by kind, so this slot is what leads from a ring to
        // the real drop routine.
        write_u32(ring_callbacks + 4 * sdd::ring_kind, game::fn::surface_drop_spawn.address);
        game::write_vec3(rdram, emitter + se::position.offset, {100.0f, -40.0f, 60.0f});
        write_u8(emitter + 0x0C, 12);
    }
    // A drop at point (10.5, 2.25, -3.75) on the ring at angle a.
    void drop(uint32_t a, uint32_t surface) {
        // Floats are passed as their bit patterns. The closing 7 is the tag that the creator is
        // expected to receive.
        call(game::surface_drop_spawn, 2u, 0u, f(10.5f), f(2.25f), f(-3.75f), f(0.0f), f(0.0f), f(0.0f), a, 0u,
             f(20.0f), surface, f(0.0f), 0u, 7u);
    }
};

TEST_F(SurfaceDrops, JustAboveOneThrowsOneRingOfFiveAndKeepsTheRest) {
    // 0.52 plus 0.5 makes 1.02, just over the threshold; one ring costs 1.0 and leaves 0.02.
    write_f32(emitter + se::owed.offset, 0.52f);
    write_u8(emitter + se::surface.offset, 1);
    call(game::surface_drop_emitter_update, emitter);
    EXPECT_NEAR(read_f32(emitter + se::owed.offset), 0.02f, 1e-6f);
    ASSERT_EQ(templates.size(), 5u) << "five drops through the real ring service";
    for (const Bytes& t : templates) {
        EXPECT_EQ(be32(t, 0), sdd::sprites[1]);
        EXPECT_EQ(be16(t, 0x12), -40);
        EXPECT_GE(be16(t, 0x22), -130);
        EXPECT_LE(be16(t, 0x22), -90);
        EXPECT_GE(t[0x2A], 6u);
        EXPECT_LE(t[0x2A], 8u);
        EXPECT_GE(be16(t, 0x24), 250);
        EXPECT_LE(be16(t, 0x24), 700);
        EXPECT_EQ(t[0x2C], 140u);
    }
    // One radius for the ring, between 15 and 40, round the emitter's point.
    std::vector<double> radii;
    for (const Bytes& t : templates) radii.push_back(std::hypot(be16(t, 0x10) - 100.0, be16(t, 0x14) - 60.0));
    for (double r : radii) {
        EXPECT_NEAR(r, radii[0], 1.5);
        // Template coordinates are whole numbers, so dropping up to one unit on both axes can
        // shift a distance by about 1.41; the bounds allow 1.5.
        EXPECT_GE(r, 15.0 - 1.5);
        EXPECT_LE(r, 40.0 + 1.5);
    }
    EXPECT_EQ(neighbours.calls_to(game::fn::object_create_from_template56).at(4).u32("tag"), 12u) << "the emitter's tag";
    // The remaining 0.02 grows to 0.52 here, which throws nothing, so the count stays at five.
    call(game::surface_drop_emitter_update, emitter);
    EXPECT_EQ(templates.size(), 5u) << "0.52 owed is not above 1.0";
}

// The ring the emitter asks for: its point, a radius of 15 + 25 x one
// draw, the whole angle range in five points of callback kind 4, and the
// surface flag, 0.0, 0 and the emitter's tag for the callback.
TEST_F(SurfaceDrops, TheEmittersRingCarriesItsPointRadiusAndCallbackWords) {
    // The ring service itself is faked here, so the arguments can be checked and no drops are
    // made.
    neighbours.fake(game::fn::ring_spawn_callback);
    draws->script_unit({0.3f});
    write_f32(emitter + se::owed.offset, 0.52f);
    write_u8(emitter + se::surface.offset, 1);
    call(game::surface_drop_emitter_update, emitter);
    const auto rings = neighbours.calls_to(game::fn::ring_spawn_callback);
    ASSERT_EQ(rings.size(), 1u);
    const auto& ring = rings[0];
    EXPECT_EQ((std::vector<float>{ring.f32("x"), ring.f32("y"), ring.f32("z"), ring.f32("radius")}),
              (std::vector<float>{100.0f, -40.0f, 60.0f, 15.0f + 25.0f * 0.3f}));
    EXPECT_EQ(ring.words({"angle_a", "angle_b", "count", "kind", "callback_word"}),
              (std::vector<uint32_t>{0, 255, 5, sdd::ring_kind, 1}));
    EXPECT_EQ(ring.f32("callback_float"), 0.0f);
    EXPECT_EQ(ring.words({"callback_word_b", "callback_byte"}), (std::vector<uint32_t>{0, 12}));
    EXPECT_EQ(draws->order(), "R") << "one draw a ring";
}

TEST_F(SurfaceDrops, ADropsDrawsInOrderAndItsTemplate) {
    // The whole-number draws are offsets from each range's low end: pitch -63 + 14 = -49, gravity
    // -130 + 40 = -90, fade 6 + 2 = 8, size 250 + 450 = 700. The unit draw makes the speed 0.5 *
    // 10 + 20 = 25.
    draws->script_u32({14, 40, 2, 450});
    draws->script_unit({0.5f});
    drop(32, 0);
    EXPECT_EQ(draws->order(), "URUUU") << "pitch, speed, then gravity, fade and size";
    ASSERT_EQ(templates.size(), 1u);
    const Bytes& t = templates[0];
    // -49 wraps to step 207. Its cosine is about 0.36 and its sine about -0.93, so at ring angle
    // 32 both horizontal speeds truncate to 6 and the vertical one to 23.
    const uint32_t p = (-63 + 14) & 0xFF;
    const float v = 0.5f * 10.0f + 20.0f;
    EXPECT_EQ(be32(t, 0), sdd::sprites[0]);
    // Whole parts truncate toward zero, so -3.75 gives -3 and not -4.
    EXPECT_EQ((std::vector<int16_t>{be16(t, 0x10), be16(t, 0x12), be16(t, 0x14)}), (std::vector<int16_t>{10, 2, -3}));
    EXPECT_EQ(be16(t, 0x16), static_cast<int16_t>(std::trunc(v * table(p) * table(32 - 64))));
    EXPECT_EQ(be16(t, 0x18), static_cast<int16_t>(std::trunc(v * table(p) * table(32))));
    EXPECT_EQ(be16(t, 0x20), static_cast<int16_t>(std::trunc(-v * table(p - 64))));
    // Each fraction is the low byte of the coordinate times 256: 10.5 gives 0x80 and 2.25 gives
    // 0x40. For -3.75 the product is -960, whose low byte is also 0x40.
    EXPECT_EQ((Bytes{t[0x1C], t[0x1D], t[0x1E], t[0x1F]}), (Bytes{0x80, 0x40, 0x40, 0xFF})) << "fractions of x, z, y";
    EXPECT_EQ(be16(t, 0x22), -90);
    EXPECT_EQ(be16(t, 0x24), 700);
    EXPECT_EQ(be16(t, 0x26), 700);
    EXPECT_EQ(be16(t, 0x28), 200);
    EXPECT_EQ(t[0x2A], 8u);
    EXPECT_EQ((Bytes{t[0x2C], t[0x2D], t[0x2E], t[0x2F]}), (Bytes{90, 90, 90, 255}));
    // These words must stay zero. At 0x30 the mask leaves the last byte, offset 0x33, out of the
    // check.
    for (uint32_t at : {0x04u, 0x08u, 0x0Cu, 0x30u, 0x34u}) EXPECT_EQ(be32(t, at) & (at == 0x30 ? 0xFFFFFF00u : ~0u), 0u) << at;
    const auto c = neighbours.calls_to(game::fn::object_create_from_template56).at(0);
    EXPECT_EQ((std::vector<uint32_t>{c.u32("use_alt_class"), c.u32("extra"), c.u32("end_hook"), c.u32("tag"), c.u32("group")}),
              (std::vector<uint32_t>{0, 0, 0xFFFFFFFF, 7, 1}));
}

TEST_F(SurfaceDrops, AnUnknownSurfaceSkipsTheDrop) {
    // 2 is the first value past the two known surfaces and 255 the largest byte. The empty draw
    // order shows that the surface is tested before any random number is used, so a skipped drop
    // leaves the sequence unchanged.
    for (uint32_t surface : {2u, 255u}) drop(0, surface);
    EXPECT_TRUE(templates.empty());
    EXPECT_EQ(draws->order(), "");
}

TEST_F(SurfaceDrops, TheLitPieceBurstFollowsTheObject) {
    std::vector<Bytes> bursts;
    // Copies the 116-byte burst on each call, so the three calls below can be compared afterwards.
    neighbours.fake(game::fn::lit_piece_burst, [&](uint8_t* rd, recomp_context* cx) {
        Bytes b(116);
        for (uint32_t i = 0; i < 116; i++)
            b[i] = game::read_u8(rd, neighbours.last(game::fn::lit_piece_burst).address("burst") + i);
        bursts.push_back(b);
    });
    write_f32(sdd::piece_sizes, 2.0f);
    write_f32(sdd::piece_sizes + 4, 0.5f);
    write_f32(sdd::piece_sizes + 8, 9.0f);
    write_u8(object + 0x01, 1);
    write_u8(object + 0x0C, 44);
    write_f32(object + 0x38, 10.0f);
    write_f32(object + 0x3C, 30.0f);
    game::write_vec3(rdram, object + 0x40, {1.0f, 2.0f, 3.0f});
    game::write_vec3(rdram, object + 0x4C, {10.0f, 20.0f, 30.0f});
    // Three bursts from one object: without flag 0x1000, with it, and then with the floats at 0x38
    // and 0x3C zeroed while the flag stays set.
    call(game::object_lit_piece_burst, object);
    write_u32(object + 0x68, 0x1000);
    call(game::object_lit_piece_burst, object);
    write_f32(object + 0x38, 0.0f);
    write_f32(object + 0x3C, 0.0f);
    call(game::object_lit_piece_burst, object);
    ASSERT_EQ(bursts.size(), 3u);
    const Bytes& b = bursts[0];
    EXPECT_EQ((std::vector<uint32_t>{be32(b, 0), be32(b, 4)}), (std::vector<uint32_t>{8, 6}));
    EXPECT_EQ((std::vector<float>{bef(b, 8), bef(b, 0x0C), bef(b, 0x10)}), (std::vector<float>{1.0f, 2.0f, 3.0f}))
        << "the offset waits for flag 0x1000";
    // With the flag set, the vector at 0x4C is added to the one at 0x40: 1 + 10 = 11 and 3 + 30 =
    // 33.
    EXPECT_EQ((std::vector<float>{bef(bursts[1], 8), bef(bursts[1], 0x10)}), (std::vector<float>{11.0f, 33.0f}));
    EXPECT_EQ((std::vector<float>{bef(b, 0x14), bef(b, 0x18), bef(b, 0x1C), bef(b, 0x20), bef(b, 0x24), bef(b, 0x28)}),
              (std::vector<float>{40.0f, 10.0f, 9.0f, 0.0f, 8.0f, 10.0f}));
    EXPECT_EQ((std::vector<float>{bef(bursts[2], 0x14), bef(bursts[2], 0x18)}), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ((std::vector<int16_t>{be16(b, 0x2C), be16(b, 0x2E), be16(b, 0x30), be16(b, 0x32), be16(b, 0x3C), be16(b, 0x3E)}),
              (std::vector<int16_t>{0, 255, -64, 86, 17, 18}));
    // The end of the range is exclusive, so this compares the 23 bytes from 0x42 to 0x58.
    EXPECT_EQ((Bytes(b.begin() + 0x42, b.begin() + 0x59)),
              (Bytes{4, 2, 3, 255, 200, 200, 255, 0, 55, 55, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 1, 36}));
    EXPECT_EQ((std::vector<uint32_t>{be32(b, 0x5C), be32(b, 0x60)}), (std::vector<uint32_t>{0x00200005, 0x00060600}));
    EXPECT_EQ((std::vector<int16_t>{be16(b, 0x64), be16(b, 0x66), be16(b, 0x68)}), (std::vector<int16_t>{7, 36, 1}));
    EXPECT_EQ(bef(b, 0x6C), 1.0f);
    EXPECT_EQ((Bytes{b[0x70], b[0x71], b[0x72], b[0x73]}), (Bytes{0xFF, 0, 255, 255}));
    const auto c = neighbours.calls_to(game::fn::lit_piece_burst).at(0);
    EXPECT_EQ((std::vector<uint32_t>{c.u32("tag"), c.u32("group")}), (std::vector<uint32_t>{44, 1}));
}

// The three ramps start at different times, growth at 60, colour at 50 and fade at 40, so each
// boundary can be tested apart from the others.
class PuffEndRamps : public PuffDropFixture {
protected:
    void SetUp() override {
        PuffDropFixture::SetUp();
        write_u16(puff + pr::colour_start.offset, 50);
        write_u16(puff + pr::colour_step.offset, 3);
        write_u16(puff + pr::fade_start.offset, 40);
        write_u16(puff + pr::fade_step.offset, 6);
        write_u16(puff + pr::growth_start.offset, 60);
        write_u16(puff + pr::growth.offset, 2);
        write_u16(puff + pr::sizes.offset, 100);
        write_u16(puff + pr::sizes.offset + 2, 200);
        write_u8(puff + pr::alpha.offset, 255);
        // 77 is not a multiple of the colour step 3, so below the colour start the ramp cannot
        // produce it by chance.
        for (uint32_t i = 0; i < 3; i++) write_u8(puff + pr::second_colour.offset + i, 77);
    }
    void at_time(int16_t t) { write_u16(puff + pr::remaining.offset, static_cast<uint16_t>(t)); }
};

TEST_F(PuffEndRamps, EachRampRunsStrictlyBelowItsStart) {
    // Each start is tried exactly and one below. At 40 the alpha is still 255; at 39 it becomes 39
    // * 6 = 234. Growth adds 2 for the single tick, giving 102.
    const struct {
        int16_t t;
        uint8_t alpha;
        int16_t size;
        bool dark;
    } cases[] = {{60, 255, 100, false}, {59, 255, 102, false}, {50, 255, 102, false}, {49, 255, 102, true},
                 {40, 255, 102, true},  {39, 234, 102, true},  {0, 0, 102, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        // Each case restores what the ramp may have changed; without this, sizes would pile up
        // from case to case and the hook would stay at 21.
        write_u16(puff + pr::sizes.offset, 100);
        write_u8(puff + pr::alpha.offset, 255);
        write_u8(puff + pr::hook.offset, 20);
        write_u16(puff + pr::flags.offset, 0x0004);
        write_u32(puff + pr::template_word4.offset, 0x11);
        at_time(c.t);
        call(game::effect_end_ramp_dark, puff);
        EXPECT_EQ(read_u8(puff + pr::alpha.offset), c.alpha);
        EXPECT_EQ(static_cast<int16_t>(read_u16(puff + pr::sizes.offset)), c.size);
        EXPECT_EQ(read_u8(puff + pr::hook.offset), c.dark ? 21u : 20u);
        // The dark switch adds 0x201 and keeps the bit already set: 0x4 becomes 0x205.
        EXPECT_EQ(read_u16(puff + pr::flags.offset), c.dark ? 0x205u : 0x4u);
        EXPECT_EQ(read_u32(puff + pr::template_word4.offset), c.dark ? 0x000C000Fu : 0x11u);
        if (c.dark) {
            EXPECT_EQ(read_u8(puff + pr::second_colour.offset + 2), static_cast<uint8_t>(c.t * 3));
        }
    }
    EXPECT_EQ(read_u8(puff + pr::second_colour.offset), 0u) << "colour 0 at time 0";
}

TEST_F(PuffEndRamps, ThePlainRampSetsTheColourEveryCallAndLeavesTheHook) {
    write_u8(puff + pr::hook.offset, 22);
    write_u32(frame_ticks, 3);
    // 90 is above all three starts, yet the colour is still written: 90 * 3 = 270, which leaves 14
    // in a byte. Alpha and sizes stay as they were.
    at_time(90);
    call(game::effect_end_ramp, puff);
    EXPECT_EQ(read_u8(puff + pr::second_colour.offset + 1), static_cast<uint8_t>(270)) << "kept to a byte";
    EXPECT_EQ(read_u8(puff + pr::alpha.offset), 255u);
    at_time(10);
    call(game::effect_end_ramp, puff);
    // Alpha comes from the remaining time alone, 10 * 6 = 60, so the three ticks of this frame do
    // not scale it.
    EXPECT_EQ(read_u8(puff + pr::alpha.offset), 60u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(puff + pr::sizes.offset + 2)), 206) << "2 a tick over 3 ticks";
    EXPECT_EQ(read_u8(puff + pr::hook.offset), 22u);
    EXPECT_EQ(read_u16(puff + pr::flags.offset), 0u);
}

TEST_F(PuffEndRamps, AfterTheDarkRampStartsTheClass5UpdateRunsCallback21) {
    constexpr vaddr hook_21 = 0x15FF0100;
    neighbours.fake(hook_21);
    // Slot 20 holds the real dark ramp and slot 21 a recorder, so the hook byte decides which of
    // them an update reaches.
    write_u32(class5_hooks + 4 * 20, game::fn::effect_end_ramp_dark.address);
    write_u32(class5_hooks + 4 * 21, hook_21);
    write_u32(puff + 0x10, sprite);
    for (uint32_t i = 0; i < 16; i += 4) write_u32(sprite + i, 0);
    write_u8(puff + pr::hook.offset, 20);
    // Each update takes one tick off before it runs the callback, so the three calls below see
    // times 50, 49 and 48.
    at_time(51);
    call(LOOKUP_FUNC(game::fn::template56_update.address), puff);
    EXPECT_EQ(read_u8(puff + pr::hook.offset), 20u) << "time 50 is not below the start";
    call(LOOKUP_FUNC(game::fn::template56_update.address), puff);
    EXPECT_EQ(read_u8(puff + pr::hook.offset), 21u);
    EXPECT_EQ(neighbours.count(hook_21), 0u) << "the switch takes effect next frame";
    call(LOOKUP_FUNC(game::fn::template56_update.address), puff);
    EXPECT_EQ(neighbours.count(hook_21), 1u);
    // The colour still holds 147 from time 49; a second run of the dark ramp at time 48 would have
    // left 144.
    EXPECT_EQ(read_u8(puff + pr::second_colour.offset), 49u * 3u) << "the dark ramp did not run again";
}

} // namespace puff_drops_test
