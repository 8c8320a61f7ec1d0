// Look, animation and colour pickers on planted lists with scripted draws:
// which entry a draw picks (remainders unsigned, low bits for two and four
// choices), how many draws each makes, and which bytes each colour set writes.
#include <optional>
#include <vector>

#include "game/debris_effects/pickers.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/debris_effects/puff_bursts.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"

namespace {

using game::vaddr;

// Plants lists whose entries name their own address, so the id a picker returns shows which entry
// it read. A wrong base, stride or remainder therefore gives a wrong id instead of a lucky match.
class PickerTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        draws.emplace(neighbours);
        // Byte lists at 0x800AB340..4F and word lists at 0x800AB350..E7:
        // each entry's id is its own address's low byte.
        for (vaddr a = 0x800AB340; a < 0x800AB350; a++) write_u8(a, a & 0xFF);
        // The top byte 0xAB is there to be dropped: the expected ids are the low byte alone, so a
        // picker has to narrow the word it reads.
        for (vaddr a = 0x800AB350; a < 0x800AB3E8; a += 4) write_u32(a, 0xAB000000 | (a & 0xFF));
    }

    std::optional<test::RandomDraws> draws;
};

// The length of the script is also the number of draws expected, so a fixed look must not touch
// the random sequence at all.
TEST_F(PickerTest, LookAndAnimationPickers) {
    struct Case {
        recomp_func_t* picker;
        std::vector<uint32_t> script;
        uint8_t id;
    };
    // For a byte list, 9 % 5 = 4 leads from 0x44 to 0x48. For a word list, 14 % 5 = 4 moves on 16
    // bytes, from 0x94 to 0xA4. The draws near 2^32 catch a signed remainder: 0xFFFFFFFD taken as
    // -3 would leave 0 and pick 0xCC instead of 0xD0.
    const Case cases[] = {
        {game::look_fixed_117, {}, 117},
        {game::look_fixed_29, {}, 29},
        {game::anim_pick_179, {}, 179},
        {game::anim_pick_117, {}, 117},
        {game::anim_pick_fixed, {}, 0xC8},
        {game::look_17_or_147, {5}, 17},
        {game::look_17_or_147, {4}, 147},
        {game::anim_pick_90_91, {0xFFFFFFFF}, 90},
        {game::anim_pick_102_103, {2}, 103},
        {game::look_pick3_bytes, {0xFFFFFFFF}, 0x40},  // unsigned: 2^32 - 1 = 3 x 0x55555555
        {game::look_pick3_bytes, {8}, 0x42},
        {game::look_pick5_bytes, {9}, 0x48},
        {game::look_pick4_bytes, {0xFFFFFFFE}, 0x4E},
        {game::anim_pick_table7, {0xFFFFFFFF}, 0x5C},  // (2^32 - 1) % 7 = 3
        {game::look_pick3_words_a, {5}, 0x74},
        {game::look_pick3_words_d, {4}, 0xC0},
        {game::look_pick2_words_b, {3}, 0x90},
        {game::anim_pick_table2, {2}, 0xB4},
        {game::anim_pick_table4, {7}, 0xE4},
        {game::anim_pick_table5, {14}, 0xA4},
        {game::anim_pick_table3, {5}, 0xD4},
        {game::anim_pick_table3, {0xFFFFFFFD}, 0xD0},  // unsigned: (2^32 - 3) % 3 = 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << int{c.id});
        draws->clear();
        for (uint32_t v : c.script) draws->script_u32({v});
        EXPECT_EQ(call(c.picker), c.id);
        EXPECT_EQ(draws->u32_draws(), c.script.size());
    }
}

// The scripted draws differ within most cases, so a set that took them in another order would put
// the values in the wrong channels.
TEST_F(PickerTest, ColourSetsWriteSixBytesInDrawOrder) {
    constexpr vaddr effect = 0x80600000;
    struct Case {
        recomp_func_t* set;
        std::vector<uint32_t> script;
        std::vector<uint8_t> colours;  // first red, green, blue, second red, green, blue
    };
    // The first colour's ranges start at 80 and span 56 values, the second's start at 180 and span
    // 46, in the red and red-green sets. So 55 gives 135 and 56 wraps to 80, while 45 gives 225
    // and 46 wraps to 180. Yellow uses one draw for red and green together, which keeps them
    // equal; the red-green sets draw for each channel.
    const Case cases[] = {
        {game::colour_set_dark_red, {55, 45}, {135, 0, 0, 225, 0, 0}},
        {game::colour_set_dark_red, {56, 0xFFFFFFFF}, {80, 0, 0, 191, 0, 0}},  // (2^32 - 1) % 46 = 11
        {game::colour_set_white, {}, {255, 255, 255, 180, 200, 200}},
        {game::colour_set_green, {}, {0, 200, 0, 0, 200, 0}},
        {game::colour_set_olive, {20, 21, 10, 0x1F, 15, 11}, {115, 95, 55, 73, 75, 25}},
        {game::colour_pick_yellow, {1, 2}, {101, 101, 0, 182, 182, 0}},
        {game::colour_pick_red_green_a, {7, 60, 50, 13}, {87, 84, 0, 184, 193, 0}},
        {game::colour_pick_red_green_b, {0, 1, 2, 3}, {80, 81, 0, 182, 183, 0}},
        {game::colour_pick_red_green_c, {55, 56, 45, 46}, {135, 80, 0, 225, 180, 0}},
        {game::colour_pick_green, {3, 4}, {0, 83, 0, 0, 184, 0}},
        {game::colour_pick_cyan, {3, 4}, {0, 83, 83, 0, 184, 184}},
        {game::colour_pick_magenta, {1, 2, 3, 4}, {81, 0, 82, 183, 0, 184}},
        {game::colour_pick_white, {0, 1, 2, 3, 4, 55}, {200, 201, 202, 203, 204, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first red " << int{c.colours[0]});
        draws->clear();
        for (uint32_t v : c.script) draws->script_u32({v});
        // A filler that is not among the expected colours, so each byte the set writes can be told
        // from one it leaves.
        for (uint32_t i = 0; i < 0x20; i++) write_u8(effect + i, 0xEE);
        call(c.set, effect);
        EXPECT_EQ(draws->u32_draws(), c.script.size());
        std::vector<uint8_t> got;
        // The two colours are three bytes each with a gap at 0x17, which has to keep its filler.
        for (uint32_t off : {0x14u, 0x15u, 0x16u, 0x18u, 0x19u, 0x1Au}) got.push_back(read_u8(effect + off));
        EXPECT_EQ(got, c.colours);
        for (uint32_t off = 0; off < 0x20; off++) {
            const bool colour = (off >= 0x14 && off <= 0x16) || (off >= 0x18 && off <= 0x1A);
            if (!colour) {
                EXPECT_EQ(read_u8(effect + off), 0xEE) << "byte " << off << " is not a colour";
            }
        }
    }
}

// The flash is extra: the object is spawned and filled in the same way with or without it.
TEST_F(PickerTest, HandlerDFlashesOnlyWhenAsked) {
    constexpr vaddr position = 0x80600000, object = 0x80600100;
    write_f32(position, 1);
    write_f32(position + 4, 2);
    write_f32(position + 8, 3);
    neighbours.fake(game::fn::white_flash_burst);
    // The fake returns this address, so the handler's later writes to the new object land in
    // memory the test can read.
    neighbours.fake(game::fn::spawn_simple_object, object);
    for (bool flash : {false, true}) {
        neighbours.clear_calls();
        // As a float these bits are not a number, so reading 0 afterwards proves that the handler
        // wrote the field. It is set again on each pass for the same reason.
        write_u32(object + 0x28 + 0x0C, 0xFFFFFFFF);
        // The id and the tag carry extra high bits. 0xFFFF0078 must reach the spawn as 120 and
        // 0x1F3 as 0xF3.
        call(game::type_spawn_handler_d, position, 0xFFFF0078u, uint32_t{flash}, 0x101u, 0x1F3u, 0u);
        EXPECT_EQ(neighbours.count(game::fn::white_flash_burst), flash ? 1u : 0u);
        const auto spawn = neighbours.calls_to(game::fn::spawn_simple_object).at(0);
        EXPECT_EQ(test::declared_words(spawn, 0, 4), (std::vector<uint32_t>{120, 0xFFFFFFFF, 91, 0xFFFFFFFF}));
        EXPECT_EQ(test::declared_words(spawn, 4, 9), (std::vector<uint32_t>{1, 0, 20, 0xF3, 0}));
        EXPECT_EQ(read_f32(object + 0x28 + 4), 2.0f);
        EXPECT_EQ(read_f32(object + 0x28 + 0x0C), 0.0f);
        EXPECT_EQ(read_u8(object + 0x28 + 0x10), 1);
    }
}

} // namespace
