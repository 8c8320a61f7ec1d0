// The mirrored emitter pair over a recording emitter creator (all 49
// argument words), and the emitter particles' fade-and-grow callback.
#include "death_effect_fixture.h"
#include "game/behaviours/block1/preset_emitters.h"
#include "game/sprite_particles/particle_emitters.h"

// Puts a recording fake in place of the emitter creator and keeps the words of each call in call
// order, so a test can compare complete argument lists.
class PresetEmitters : public test::DeathEffectFixture {
protected:
    using vaddr = game::vaddr;
    static constexpr vaddr particle = 0x80590000;
    void SetUp() override {
        DeathEffectFixture::SetUp();
        // The newest recorded call is the one now in progress, so its 49 words are copied into a
        // vector that outlives the call.
        neighbours.fake(fn::particle_emitter_create, [this](uint8_t* r, recomp_context* c) {
            const std::vector<uint32_t> a = test::declared_words(neighbours.calls().back(), 49);
            emitters.push_back(a);
        });
    }
    std::vector<std::vector<uint32_t>> emitters;
};

namespace {

namespace fn = game::fn;

TEST_F(PresetEmitters, PairMirroredAcrossZWithTheValue) {
    // The value is wider than 16 bits: 0x12345 has to arrive as 0x2345 in word 31 of both
    // emitters.
    call(game::class11_spawn_b, 0x12345u);
    ASSERT_EQ(emitters.size(), 2u);
    const std::vector<uint32_t> head = {8155, 37, 380, 13, 0, 80, 143};
    EXPECT_EQ(std::vector<uint32_t>(emitters[0].begin(), emitters[0].begin() + 7), head);
    EXPECT_EQ(emitters[1][2], static_cast<uint32_t>(-380));
    // Every one of the 49 words, z and the value aside.
    const std::vector<uint32_t> all = {8155, 37, 0, 13, 0, 80, 143, 0, 0, 0, 0, 0, 8, 200, 10, 0, 0,
                                       0, 0, 0, 40, 40, 4, 0, 0, 0, 0, 0x555, 0x555, 0x555, 0x555, 0, 50,
                                       0, 255, 20, 4000, 2000, 1, 6, 0, 1, 0, 0, 0, 0, 3, 255, 0};
    // The loop variable is a copy, so blanking words 2 and 31 leaves the recorded words intact for
    // the loop after this one.
    for (auto a : emitters) {
        a[2] = a[31] = 0;
        EXPECT_EQ(a, all);
    }
    for (const auto& a : emitters) {
        EXPECT_EQ(a[31], 0x2345u) << "the low 16 bits";
        EXPECT_EQ((std::vector<uint32_t>(a.begin() + 27, a.begin() + 31)), (std::vector<uint32_t>(4, 0x555)));
        EXPECT_EQ((std::vector<uint32_t>(a.begin() + 36, a.begin() + 40)), (std::vector<uint32_t>{4000, 2000, 1, 6}));
        EXPECT_EQ((std::vector<uint32_t>(a.begin() + 46, a.end())), (std::vector<uint32_t>{3, 255, 0}));
    }
}

TEST_F(PresetEmitters, FadeInThenOutWhileTheSizesChange) {
    // In the first row two ticks at a step of 30 take alpha from 100 to 160, the first size to 50
    // + 2 x 2 = 54 and the second to 30 - 3 x 2 = 24. A timer of 0 selects the fade out: 100 - 2 x
    // 40 = 20. A row that finishes by fading keeps its sizes, while a first size that reaches 0
    // takes the second to 0 with it.
    const struct {
        const char* what;
        uint8_t timer, alpha, target, in_step, out_step;
        int8_t grow, grow_second;  // distinct, so that swapped change bytes show
        int16_t size;
        uint32_t ticks, done;
        uint8_t alpha_after;
        int16_t size_after, second_after;
    } rows[] = {
        {"fading in", 5, 100, 200, 30, 0, 2, -3, 50, 2, 0, 160, 54, 24},
        {"capped at the target", 5, 190, 200, 30, 0, 0, 4, 50, 1, 0, 200, 50, 34},
        {"a target below is set at once", 5, 220, 200, 30, 0, -1, 3, 50, 1, 0, 200, 49, 33},
        {"fading out", 0, 100, 0, 0, 40, 5, -2, 50, 2, 0, 20, 60, 26},
        {"faded out finishes", 0, 30, 0, 0, 40, 3, -4, 50, 1, 1, 0, 50, 30},
        {"already out finishes at once", 0, 0, 0, 0, 40, 3, -4, 50, 1, 1, 0, 50, 30},
        {"first size reaching exactly 0", 5, 100, 100, 0, 0, -25, 9, 50, 2, 1, 100, 0, 0},
    };
    for (const auto& row : rows) {
        // The rows share one particle address, so its 0x40 bytes are cleared to keep one row's
        // results out of the next.
        for (vaddr a = particle; a < particle + 0x40; a += 4) write_u32(a, 0);
        write_u8(particle + 0x24, row.timer);
        write_u8(particle + 0x1F, row.alpha);
        write_u8(particle + 0x26, row.target);
        write_u8(particle + 0x27, row.in_step);
        write_u8(particle + 0x2F, row.out_step);
        write_u8(particle + 0x2D, static_cast<uint8_t>(row.grow));
        write_u8(particle + 0x2E, static_cast<uint8_t>(row.grow_second));
        write_u16(particle + 0x14, static_cast<uint16_t>(row.size));
        write_u16(particle + 0x16, 30);
        // One tick brings the age from 126 to 127; the two-tick rows would reach 128 if it were
        // not capped.
        write_u8(particle + 0x2C, 126);
        write_u32(game::behaviours_at::frame_ticks, row.ticks);
        EXPECT_EQ(U32(call(game::emitter_particle_fade_grow, particle)), row.done) << row.what;
        EXPECT_EQ(read_u8(particle + 0x1F), row.alpha_after) << row.what;
        EXPECT_EQ(static_cast<int16_t>(read_u16(particle + 0x14)), row.size_after) << row.what;
        EXPECT_EQ(static_cast<int16_t>(read_u16(particle + 0x16)), row.second_after) << row.what;
        if (row.done == 0) { EXPECT_EQ(read_u8(particle + 0x2C), 127) << row.what << ": the age stops at 127"; }
    }
}

} // namespace
