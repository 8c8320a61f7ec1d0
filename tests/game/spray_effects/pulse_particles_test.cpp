// Pulsing particles: both spawners' templates and tails over the recording
// particle creator, the fade divisions and pointer refusals, the two throb
// hooks (a wrap that restarts with a sound, a wrap that keeps the
// remainder) and the kept sound's stop.
#include <cmath>
#include <string>

#include <unistd.h>

#include "game/spray_effects/pulse_particles.h"
#include "lamp_splash_fixture.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/effects/particles.h"
#include "game/hud/trig.h"

namespace pulse_particles_test {

using game::vaddr;
namespace tl = game::pulse_tail;
namespace pd = game::pulse_data;
namespace pt = game::particle_template;
// Drives two kinds of pulsing particle through the same checks: a table entry names each spawner
// and its expected constants, and a common helper calls it with fixed arguments. The spawners are
// judged by the template copied at the creator and by the two floats they write behind the
// particle. The update hooks run on particles planted directly with a chosen phase and base size.
// Each advances the phase, resizes the particle and passes on the answer of the standard movement
// step.
constexpr vaddr position = 0x80600000, velocity = 0x80600010, angles = 0x80600020, rates = 0x80600030;

// What differs between the two kinds, so one test body can cover both. The timed flags are the
// long ones plus 0x80.
struct Kind {
    const char* name;
    recomp_func_t* spawn;
    uint16_t sprite;
    uint32_t flags_long, flags_timed;
    float radius_factor;
    std::vector<uint8_t> callbacks;
};

// Replaces the particle creator, movement and sound routines with fakes and sets the pulse
// constants the hooks read from game memory.
class PulseParticles : public test::LampSplashFixture {
protected:
    void SetUp() override {
        LampSplashFixture::SetUp();
        fake_particles();
        write_f32(pd::sound_radius, 0.5f);
        write_f32(pd::lit_radius, 0.25f);
        // Both kinds start with rate 1.0 and wrap point 3.0, so a phase grows by the frame time
        // itself and a cycle is easy to follow by hand.
        for (vaddr rate : {pd::sound_rate, pd::lit_rate}) write_f32(rate, 1.0f);
        for (vaddr wrap : {pd::sound_wrap, pd::lit_wrap}) write_f32(wrap, 3.0f);
        write_f32(pd::sound_throb_end, 2.0f);
        // Not powers of two, so the two groupings of the swell differ.
        write_f32(pd::sound_swell, sound_swell);
        write_f32(pd::lit_swell, 0.5f);
        game::write_vec3(rdram, position, {10.7f, -20.2f, 30.0f});
        game::write_vec3(rdram, velocity, {1, 2, 3});
        game::write_vec3(rdram, angles, {90, 180, 270});
        game::write_vec3(rdram, rates, {4, 5, 6});
        // An arbitrary answer of 7 lets the hook tests see that the movement step's result is
        // returned unchanged.
        neighbours.fake(game::fn::particle_move_simple, 7);
        neighbours.fake(game::fn::sound_play_3d);
        neighbours.fake(game::fn::sound_stop);
    }

    // Passes size 8, alpha 200, tag 9 and group 1 each time; position, motion, life, fade shift
    // and flag are left to the test. A vel or rate of 0 means no such motion.
    vaddr spawn(const Kind& k, vaddr vel, vaddr rate, uint32_t life, uint32_t shift, uint32_t flag = 0,
                vaddr at = position) {
        // Leftovers where the template is built: nothing of them may show.
        for (uint32_t i = 0x400; i != 0; i -= 4) write_u32(U32(ctx.r29) - i, 0xA5A5A5A5);
        return U32(call(k.spawn, at, vel, f(8.0f), angles, rate, f(-2.0f), life, 200u, 0x77u, f(0.75f), shift, flag,
                        9u, 1u));
    }
    // Chosen as a pair: with these two values, rounding makes (sine x swell) x base differ from
    // sine x (swell x base) at phase 1.5.
    static constexpr float sound_swell = 0.023f, sound_base = 3.86f;
    // Uses the game's own sine, so expected sizes can be compared for exact equality instead of
    // within a tolerance.
    float game_sin(float a) { return game::fn::sinf(rdram, &ctx, a); }
    // Builds a particle without its spawner. The template's fields sit 0x10 into the particle, and
    // the fractional position shows later how coordinates are rounded for the sound.
    vaddr plant(float phase, float base) {
        const vaddr p = particle(5);
        for (uint32_t i = 0; i < 0x180; i += 4) write_u32(p + i, 0);
        game::write_vec3(rdram, p + 0x10 + pt::position, {-5.9f, 6.5f, 100.2f});
        write_f32(p + tl::phase.offset, phase);
        write_f32(p + tl::base_size.offset, base);
        return p;
    }
    float size_of(vaddr p) { return read_f32(p + 0x10 + pt::width.offset); }

    const std::vector<Kind> kinds{
        {"sound", game::func_151B5BF0, 2, 0xB908, 0xB988, 0.5f, {5, 0, 6, 0, 0, 2, 0, 2}},
        {"lit", game::pulse_particle_spawn_b, 3, 0x3900, 0x3980, 0.25f, {6, 0, 6, 0, 0, 0, 0, 2}},
    };
};

TEST_F(PulseParticles, TheTemplateAndTailOfEachKind) {
    for (const Kind& k : kinds) {
        // Starts the recordings over for each kind, so templates.at(0) and particle(0) belong to
        // the spawn just made.
        templates.clear();
        made_particles = 0;
        const vaddr p = spawn(k, velocity, rates, 100, 3, 1);
        ASSERT_EQ(p, particle(0)) << k.name;
        const auto made = neighbours.calls_to(game::fn::particle_spawn_simple).back();
        // The payload of 8 bytes holds two floats, the phase and the base size, which are read
        // back from the particle at the end of the loop.
        EXPECT_EQ((std::vector<uint32_t>{made.u32("light_sets"), made.u32("light_word"), made.u32("payload"), made.u32("tag"),
                                         made.u32("group")}),
                  (std::vector<uint32_t>{3, 255, 8, 9, 1}));
        const Bytes& t = templates.at(0);
        // The radius is the size times the kind's own factor: 8 x 0.5 = 4 for the sound kind and 8
        // x 0.25 = 2 for the lit one.
        EXPECT_EQ(bef(t, 0x00), 8.0f * k.radius_factor) << k.name;
        EXPECT_EQ(bef(t, 0x04), 0.75f);
        EXPECT_EQ(bef(t, 0x08), 8.0f);
        EXPECT_EQ(bef(t, 0x0C), 8.0f);
        EXPECT_EQ((std::vector<float>{bef(t, 0x10), bef(t, 0x14), bef(t, 0x18)}), (std::vector<float>{90, 180, 270}));
        EXPECT_EQ((std::vector<float>{bef(t, 0x1C), bef(t, 0x20), bef(t, 0x24)}), (std::vector<float>{1, 1, 1}));
        EXPECT_EQ(bef(t, 0x28), 10.7f);
        EXPECT_EQ((std::vector<float>{bef(t, 0x34), bef(t, 0x38), bef(t, 0x3C)}), (std::vector<float>{1, 2, 3}));
        EXPECT_EQ((std::vector<float>{bef(t, 0x40), bef(t, 0x44), bef(t, 0x48)}), (std::vector<float>{4, 5, 6}));
        EXPECT_EQ(bef(t, 0x4C), -2.0f);
        // With velocity, rates and the flag argument all given, three more bits join the timed
        // flags; a spawn without them leaves the kind's bare flags.
        EXPECT_EQ(be32(t, 0x50), k.flags_timed | 0x20 | 0x40 | 0x01) << k.name;
        EXPECT_EQ(be16(t, 0x54), 132) << "100 and the fade length";
        EXPECT_EQ(be16(t, 0x56), k.sprite);
        EXPECT_EQ(t.at(0x58), 0);
        EXPECT_EQ(be32(t, 0x5C), 0u);
        EXPECT_EQ(t.at(0x60), 200);
        EXPECT_EQ((Bytes(t.begin() + 0x61, t.begin() + 0x69)), k.callbacks) << k.name;
        EXPECT_EQ(t.at(0x6A), 0);
        EXPECT_EQ(be32(t, 0x6C), 0u);
        EXPECT_EQ(t.at(0x70), 0);
        // Shift 3 gives a fade of 256 >> 3 = 32 frames and a step of 255 / 32 = 7, rounded down;
        // the fade is added to the life of 100.
        EXPECT_EQ(be16(t, 0x72), 32);
        EXPECT_EQ(be16(t, 0x74), 7);
        EXPECT_EQ(be32(t, 0x78), 0u) << "the kept sound's word starts empty";
        EXPECT_EQ(read_f32(p + tl::phase.offset), 0.0f);
        EXPECT_EQ(read_f32(p + tl::base_size.offset), 8.0f);
    }
}

TEST_F(PulseParticles, FadeShiftsGiveLengthAndStep) {
    struct Case {
        uint32_t shift, life;
        int16_t length, step, lifetime;
    };
    // The ends of the usable range: shift 0 fades over 256 with a step of 255 / 256 = 0, and shift
    // 8 fades over 1 with a step of 255. 0x103 acts as 3, because the low byte alone counts.
    const Case cases[] = {{0, 10, 256, 0, 266}, {3, 1000, 32, 7, 1032}, {8, 10, 1, 255, 11}, {0x103, 10, 32, 7, 42}};
    for (const Kind& k : kinds) {
        for (const Case& c : cases) {
            templates.clear();
            spawn(k, 0, 0, c.life, c.shift);
            const Bytes& t = templates.at(0);
            EXPECT_EQ(be16(t, 0x72), c.length) << k.name << " shift " << c.shift;
            EXPECT_EQ(be16(t, 0x74), c.step) << k.name << " shift " << c.shift;
            EXPECT_EQ(be16(t, 0x54), c.lifetime) << k.name << " shift " << c.shift;
        }
    }
}

// Beyond a shift of 8 the fade length is 0 and the step's division stops the
// game at its break, as the console's code does; no particle is asked for.
TEST_F(PulseParticles, AFadeShiftAbove8ReachesTheBreak) {
    // Shift 9 gives 256 >> 9 = 0 and so a division by zero. The expected address tells the two
    // spawners apart.
    struct Case {
        const Kind& kind;
        uint32_t shift;
        const char* address;
    };
    const Case cases[] = {{kinds[0], 9, "0x151B5BF0"}, {kinds[1], 9, "0x151B6010"}, {kinds[1], 255, "0x151B6010"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind.name) + " shift " + std::to_string(c.shift));
        // The break ends the process, so the spawn runs in a child. Standard output is sent to
        // standard error there because the death test matches its message against standard error.
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                spawn(c.kind, 0, 0, 10, c.shift);
            },
            ::testing::ExitedWithCode(1), std::string("Encountered break at original vram ") + c.address);
    }
}

TEST_F(PulseParticles, ALongLivedParticleWithoutMotion) {
    for (const Kind& k : kinds) {
        templates.clear();
        // A life of 0xFFFF stands for long-lived: the lifetime becomes 300, not the sum of life
        // and fade, and the 0x80 flag is left out.
        spawn(k, 0, 0, 0xFFFF, 2);
        const Bytes& t = templates.at(0);
        EXPECT_EQ(be32(t, 0x50), k.flags_long) << k.name;
        EXPECT_EQ(be16(t, 0x54), 300);
        for (uint32_t o = 0x34; o < 0x4C; o += 4) EXPECT_EQ(be32(t, o), 0u) << k.name << " " << o;
    }
}

TEST_F(PulseParticles, RefusedOrUnusableMakesNoParticleAndNoTail) {
    // With the creator refusing, the spawner must pass on the 0 and not write its tail behind a
    // null particle.
    refuse_particles = true;
    for (const Kind& k : kinds) EXPECT_EQ(spawn(k, velocity, rates, 10, 3), 0u) << k.name;
    EXPECT_EQ(made_particles, 0u);
    refuse_particles = false;
    neighbours.clear_calls();
    for (const Kind& k : kinds) {
        // Position is required, while a velocity or rates of 0 are allowed. A nonzero pointer
        // outside console RAM is refused before the creator is called, which the final count of
        // zero confirms.
        EXPECT_EQ(spawn(k, velocity, rates, 10, 3, 0, 0), 0u) << "no position";
        EXPECT_EQ(spawn(k, 0x00001000, rates, 10, 3), 0u) << "a velocity outside console RAM";
        EXPECT_EQ(spawn(k, velocity, 0x90000000, 10, 3), 0u) << "rates outside console RAM";
    }
    EXPECT_EQ(neighbours.count(game::fn::particle_spawn_simple), 0u);
}

TEST_F(PulseParticles, TheSoundKindRestartsEachCycleAtZeroWithOneSound) {
    struct Case {
        float phase, dt;
        float after;
        size_t sounds;
        bool throbs;
    };
    // The wrap is strict: 2.0 + 1.0 lands on 3.0 and stays, while 2.5 + 1.0 passes it and restarts
    // at 0. Going from 0.5 to 10.5 spans several cycles but still gives one restart and one sound.
    // Below the throb end of 2.0 the size swells; from there to the wrap it rests at the base.
    const Case cases[] = {{0.5f, 1.0f, 1.5f, 0, true},  {1.5f, 1.0f, 2.5f, 0, false}, {2.5f, 1.0f, 0.0f, 1, true},
                          {0.5f, 10.0f, 0.0f, 1, true}, {2.0f, 1.0f, 3.0f, 0, false}, {0.0f, 0.0f, 0.0f, 0, true}};
    for (const Case& c : cases) {
        neighbours.clear_calls();
        set_frame(1, c.dt);
        const vaddr p = plant(c.phase, sound_base);
        EXPECT_EQ(call(game::pulse_particle_update, p), 7u) << "the standard step's answer";
        EXPECT_EQ(read_f32(p + tl::phase.offset), c.after) << c.phase << " + " << c.dt;
        ASSERT_EQ(neighbours.count(game::fn::sound_play_3d), c.sounds) << c.phase << " + " << c.dt;
        // base + sin(phase) x Ka x base, grouped as written.
        const float sine = game_sin(c.after);
        const float expect = c.throbs ? sound_base + sine * sound_swell * sound_base : sound_base;
        // Guards the test itself: if the constants ever stopped separating the two groupings, the
        // size comparison could no longer catch a regrouped formula.
        if (c.after == 1.5f) {
            ASSERT_NE(expect, sound_base + sine * (sound_swell * sound_base)) << "the fixture tells the groupings apart";
        }
        EXPECT_EQ(size_of(p), expect) << c.phase << " + " << c.dt;
        EXPECT_EQ(read_f32(p + 0x10 + pt::height.offset), expect);
        EXPECT_EQ(neighbours.calls_to(game::fn::particle_move_simple).at(0).address("particle"), p);
    }
    set_frame(1, 1.0f);
    neighbours.clear_calls();
    call(game::pulse_particle_update, plant(2.5f, 4.0f));
    const auto sound = neighbours.calls_to(game::fn::sound_play_3d).at(0);
    EXPECT_EQ((std::vector<uint32_t>{sound.u32("id"), sound.u32("volume"), sound.u32("pitch"), sound.u32("fx")}),
              (std::vector<uint32_t>{1282, 24000, 0, 0}));
    // The coordinates -5.9, 6.5 and 100.2 become -5, 6 and 100, cut toward zero and not rounded
    // down.
    EXPECT_EQ((test::declared_words(sound, 4, 10)), (std::vector<uint32_t>{0xFFFFFFFF, U32(-5), 6, 100, 100, 500}));
}

TEST_F(PulseParticles, TheLitKindKeepsTheRemainderAcrossWraps) {
    // A rate and a swell of their own, and a base that is no power of two, so
    // a step without the rate or a swell grouped otherwise fails.
    write_f32(pd::lit_rate, 1.25f);
    write_f32(pd::lit_swell, 0.9f);
    struct Case {
        float phase, dt, after;
    };
    // The rate of 1.25 scales the step: 2.5 + 1.25 = 3.75 wraps to 0.75, and 0.5 + 12.5 = 13 loses
    // four cycles of 3 to leave 1. A phase of exactly 3 is kept.
    const Case cases[] = {{0.5f, 1.0f, 1.75f}, {2.5f, 1.0f, 0.75f}, {0.5f, 10.0f, 1.0f}, {3.0f, 0.0f, 3.0f}};
    for (const Case& c : cases) {
        set_frame(1, c.dt);
        const vaddr p = plant(c.phase, 4.7f);
        EXPECT_EQ(call(game::pulse_particle_update_b, p), 7u);
        EXPECT_EQ(read_f32(p + tl::phase.offset), c.after) << c.phase << " + " << c.dt;
        // Swell and base are multiplied first here, unlike in the sound kind. The size still
        // follows the sine at phase 3.0, so this kind has no resting part before its wrap.
        EXPECT_EQ(size_of(p), 4.7f + game_sin(c.after) * (0.9f * 4.7f)) << c.phase << " + " << c.dt;
    }
    EXPECT_EQ(neighbours.count(game::fn::sound_play_3d), 0u);
    // A wrap point that is not positive leaves the phase running.
    write_f32(pd::lit_wrap, 0.0f);
    set_frame(1, 1.0f);
    const vaddr p = plant(5.0f, 4.0f);
    call(game::pulse_particle_update_b, p);
    // 5.0 + 1.0 x 1.25 is kept whole, with nothing taken off.
    EXPECT_EQ(read_f32(p + tl::phase.offset), 6.25f);
}

// The handle at 0x88 is the template's word 0x78 inside the particle, the one a spawn leaves
// empty. Stopping passes on 0x5678 from 0x12345678 and then clears the word, so a second call
// finds nothing to stop.
TEST_F(PulseParticles, TheSoundStopHookStopsByTheHandlesLow16Bits) {
    const vaddr p = plant(0, 1);
    write_u32(p + 0x88, 0x12345678);
    call(game::particle_sound_stop, p);
    ASSERT_EQ(neighbours.count(game::fn::sound_stop), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_stop).at(0).u32("handle"), 0x5678u);
    EXPECT_EQ(read_u32(p + 0x88), 0u);
    call(game::particle_sound_stop, p);
    EXPECT_EQ(neighbours.count(game::fn::sound_stop), 1u) << "nothing kept, nothing stopped";
}

} // namespace pulse_particles_test
