// Emitter presets: each preset's argument vector for particle_emitter_create
// as one row, the cooldown and type gates, the positioned sound of the puff
// pair, and the cooldown tick.
#include <string>
#include <vector>

#include "game/frame.h"
#include "game/sprite_particles/emitter_presets.h"
#include "game/sprite_particles/particle_emitters.h"
#include "game/audio/positioned_sounds.h"
#include "sprite_particle_fixture.h"

namespace emitter_presets_test {

using game::vaddr;
namespace epd = game::emitter_preset_data;
namespace ped = game::particle_emitter_data;
using Args = std::vector<uint32_t>;

class EmitterPresets : public test::SpriteParticleFixture {
protected:
    void SetUp() override {
        SpriteParticleFixture::SetUp();
        neighbours.fake(game::fn::particle_emitter_create, [this](uint8_t* r, recomp_context* c) {
            Args a;
            // Every word is taken, including those a preset leaves at 0, so an argument dropped or
            // shifted by one place shows as a mismatch from that place on.
            for (unsigned i = 0; i < 49; i++) a.push_back(game::arg_word(r, c, i));
            made.push_back(a);
        });
        neighbours.fake(game::fn::sound_play_at_position);
    }
    static vaddr character(uint32_t slot) { return ped::character_records + game::character_record::size * slot; }
    // Clears the record first, so the result holds just the emitters of this one call. The sound
    // calls are not cleared here and add up over a whole test.
    std::vector<Args> run(recomp_func_t* preset, const Args& args) {
        made.clear();
        game::call_function(rdram, &ctx, preset, args.data(), args.size());
        return made;
    }
    std::vector<Args> made;
};

// Gives the two's complement bits of a signed argument: -5 becomes 0xFFFFFFFB.
constexpr uint32_t neg(int32_t v) { return static_cast<uint32_t>(v); }
// A source address's half in a position word, which the routine takes as a
// signed 16-bit value: the word carries it sign-extended.
constexpr uint32_t half(uint16_t h) { return neg(static_cast<int16_t>(h)); }

TEST_F(EmitterPresets, EachPresetsArgumentVectors) {
    // Row d asks with threshold 10 for slot 2, so this byte stands exactly on the limit.
    write_u8(epd::emitter_cooldowns + 2, 10);
    write_u8(character(3) + 0x04, 58);
    // The first word of the record picks the branch in char_emitter_create. With 1, slot 3 is
    // emitted from joints and the first position word is 4, the slot plus one. With 0, slot 4 gets
    // the two halves of an address there, flags 0x21 in place of 0x01, and 0xFF as its slot.
    write_u32(character(3), 1);
    write_u32(character(4), 0);
    struct Case {
        const char* name;
        recomp_func_t* preset;
        Args args;
        std::vector<Args> emitters;  // x y z | sprite frame | rgba | env | kind | motion | behaviour | ranges |
                                     // w h wr hr | life | scatter | slot | timer | vy vyr | flags | interval chance count |
                                     // launch | class | joint | timed | tag group
    };
    // The odd inputs prove what is cut or ignored. In c, 0x103 arrives as slot 3. In the joint
    // row, 0x12345 arrives as life 0x2345, its low 16 bits. In f, the three 0xDEAD words appear
    // nowhere in the expected vectors. The rows of two emitters list them in the order of
    // creation, as they are compared by index.
    const Case cases[] = {
        {"a: a trail after a float position", game::emitter_preset_spawn_a, {0x80123456, 100, 7, 9, 1},
         {{half(0x8012), half(0x3456), 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 255, 255, 255, 0, 8, 8, 1, 0, 0, 0, 0,
           341, 341, 341, 341, 100, 30, 0, 0xFF, 40, 360, 24, 0x21, 4, 0, 1, 0, 0, 0, 0, 0, 9, 1}}},
        {"b", game::emitter_preset_spawn_b, {3, 50, 9, 1},
         {{2, 0, 0, 45, 0, 255, 255, 255, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
           80, 80, 0, 0, 50, 10, 10, 3, 60, 0, 0, 0x81, 4, 0, 1, 0, 0, 0, 4, 2, 9, 1}}},
        {"c: two, the slot's low byte", game::emitter_preset_spawn_c, {0x103, 50, 33, 6, 9, 1},
         {{3, 0, 0, 43, 0, 255, 255, 255, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
           80, 80, 0, 0, 50, 4, 4, 3, 16, 0, 0, 0x81, 4, 0, 1, 0, 0, 0, 1, 0, 9, 1},
          {3, 0, 0, 43, 0, 255, 255, 255, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0,
           80, 80, 0, 0, 7, 4, 4, 3, 33, 0, 0, 0x81, 5, 0, 1, 0, 0, 0, 1, 6, 9, 1}}},
        {"d: the cooldown reached", game::emitter_preset_spawn_d, {2, 10, 9, 1},
         {{0, 0, 0, 4, 0, 255, 255, 255, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
           512, 512, 0, 0, 30, 0, 0, 2, 20, 0, 0, 0x81, 8, 0, 1, 0, 0, 0, 12, 0, 9, 1}}},
        {"e: type 58", game::emitter_preset_spawn_e, {3, 50, 9, 1},
         {{5, 0, 0, 4, 0, 255, 255, 255, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0,
           292, 292, 0, 0, 50, 0, 0, 3, 12, 0, 0, 0x81, 2, 0, 1, 0, 0, 0, 5, 0, 9, 1}}},
        {"f: a coloured puff pair", game::emitter_preset_spawn_f,
         {neg(-5), 6, 7, 300, 3, neg(-20), 4, 90, 11, 12, 5, 6, 0xDEAD, 0xDEAD, 0xDEAD, 9, 1},
         {{neg(-5), 6, 7, 13, 0, 103, 23, 13, 0, 0, 18, 0, 2, 3, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0,
           90, 90, 11, 11, 300, 12, 20, 0xFF, 16, neg(-20), 200, 0x01, 0, 0, 1, 0, 0, 0, 0, 0, 9, 1},
          {neg(-5), 6, 7, 13, 0, 103, 23, 13, 0, 0, 18, 0, 2, 3, 0, 4, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0,
           90, 90, 11, 11, 300, 12, 20, 0xFF, 16, neg(-20), 200, 0x01, 6, 0, 1, 0, 0, 0, 0, 0, 9, 1}}},
        {"sparks, class flag through", game::emitter_preset_sparks, {1, 2, 3, 1, 9, 1},
         {{1, 2, 3, 27, 0, 255, 255, 255, 0, 255, 255, 255, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
           1024, 1024, 0, 0, 2, 0, 0, 0xFF, 15, 0, 0, 0x09, 0, 255, 10, 90, 5, 1, 0, 0, 9, 1}}},
        {"char: a player emits from two joints", game::char_emitter_create, {3, 0x12345, 9, 1},
         {{4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
           170, 170, 170, 170, 0x2345, 30, 0, 3, 30, 360, 24, 0x01, 4, 0, 1, 0, 0, 0, 25, 0, 9, 1},
          {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
           170, 170, 170, 170, 0x2345, 30, 0, 3, 30, 360, 24, 0x01, 4, 0, 1, 0, 0, 0, 27, 0, 9, 1}}},
        {"char: another follows its position", game::char_emitter_create, {4, 80, 9, 1},
         {{half(0x800C), half(0xCF94), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
           170, 170, 170, 170, 80, 30, 0, 0xFF, 30, 360, 24, 0x21, 4, 0, 1, 0, 0, 0, 25, 0, 9, 1},
          {half(0x800C), half(0xCF94), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
           170, 170, 170, 170, 80, 30, 0, 0xFF, 30, 360, 24, 0x21, 4, 0, 1, 0, 0, 0, 27, 0, 9, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Args> got = run(c.preset, c.args);
        // This has to stop the test on a mismatch, because the loop below indexes both lists by
        // the same counter.
        ASSERT_EQ(got.size(), c.emitters.size());
        for (size_t i = 0; i < got.size(); i++) {
            for (size_t w = 0; w < 49; w++) EXPECT_EQ(got[i][w], c.emitters[i][w]) << "emitter " << i << ", argument " << w + 1;
        }
    }
    // The pair's positioned sound.
    const auto sounds = neighbours.calls_to(game::fn::sound_play_at_position);
    // The calls have piled up over all the rows, so a count of one also shows that no preset but f
    // in this table played a positioned sound.
    ASSERT_EQ(sounds.size(), 1u);
    const test::DeclaredCall& s = sounds[0];
    // The sound takes its place from f's first three arguments, and the 300 handed to the fade
    // callback is the same value that both emitters receive as their life.
    EXPECT_EQ((Args{s.u32("id"), s.u32("x"), s.u32("y"), s.u32("z"), s.u32("volume"), s.u32("far"), s.u32("near"),
                    s.u32("callback"), s.u32("data1"), s.u32("data2"), s.u32("flags"), s.u32("pitch")}),
              (Args{7, neg(-5), 6, 7, 14000, 1000, 100, game::fn::sound_cb_timed_fade.address, 300, 0, 0, 0}));
}

// A slot's byte has to reach the threshold before spawn_d makes an emitter, and making one sets
// the byte back to 0. The slot 4 row uses threshold 0, which no byte could fail, so the slot check
// alone can turn it away. The row with -1 needs a signed comparison: read as unsigned, the
// threshold would be 0xFFFFFFFF and byte 0 would fail it.
TEST_F(EmitterPresets, GatesOfTheCooldownAndTypeSpawners) {
    struct Case {
        const char* name;
        uint32_t slot;
        uint8_t cooldown;
        uint32_t threshold;
        size_t emitters;
        uint8_t cooldown_after;
    };
    const Case cases[] = {
        {"slot 4 is no player slot", 4, 255, 0, 0, 255},
        {"below the threshold: nothing, the byte kept", 1, 9, 10, 0, 9},
        {"at the threshold: made, the byte cleared", 1, 10, 10, 1, 0},
        {"a negative threshold is below every byte", 1, 0, neg(-1), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Slot 4 has no byte among the four, so nothing is planted for it.
        if (c.slot < 4) write_u8(epd::emitter_cooldowns + c.slot, c.cooldown);
        // No row uses slot 3, so its byte serves as a marker: a clear that reached beyond the
        // row's own slot would change it.
        write_u8(epd::emitter_cooldowns + 3, 0x77);
        EXPECT_EQ(run(game::emitter_preset_spawn_d, {c.slot, c.threshold, 9, 1}).size(), c.emitters);
        if (c.slot < 4) {
            EXPECT_EQ(read_u8(epd::emitter_cooldowns + c.slot), c.cooldown_after);
        }
        EXPECT_EQ(read_u8(epd::emitter_cooldowns + 3), 0x77);
    }
    // A second call in the same frame finds the byte at 0.
    write_u8(epd::emitter_cooldowns, 200);
    // The first call finds 200 against 100, makes its emitter and clears the byte. The second
    // finds 0 against 100 and makes none, with no tick in between.
    EXPECT_EQ(run(game::emitter_preset_spawn_d, {0, 100, 9, 1}).size(), 1u);
    EXPECT_EQ(run(game::emitter_preset_spawn_d, {0, 100, 9, 1}).size(), 0u);

    // The types on both sides of 58 are tried, so a gate written as a range in either direction
    // would fail.
    for (uint8_t type : {57, 59, 0xFF}) {
        write_u8(character(6) + 0x04, type);
        // The cast makes a failure print the type as a number, since a uint8_t would be printed as
        // a character.
        EXPECT_TRUE(run(game::emitter_preset_spawn_e, {6, 50, 9, 1}).empty()) << int{type};
    }
}

// Saturation matters because the gates compare against the byte: 250 + 10 is 260, which would wrap
// to 4 and make a ready slot wait again. The other bytes cover one already at the limit, one at 0,
// and an ordinary step from 100 to 110.
TEST_F(EmitterPresets, CooldownsRiseByStepsAndStopAt255) {
    write_bytes(epd::emitter_cooldowns, {250, 255, 0, 100});
    write_u8(epd::frame_steps, 10);
    call(game::emitter_cooldowns_tick);
    EXPECT_EQ((Args{read_u8(epd::emitter_cooldowns), read_u8(epd::emitter_cooldowns + 1),
                    read_u8(epd::emitter_cooldowns + 2), read_u8(epd::emitter_cooldowns + 3)}),
              (Args{255, 255, 10, 110}));
}

} // namespace emitter_presets_test
