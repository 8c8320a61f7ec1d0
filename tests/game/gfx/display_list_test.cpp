/*
 * Checks the command builders, the list writer and the decoder against literal command words. A
 * builder returns a pair of 32-bit words, the writer stores such pairs one after another in the
 * console's memory, and the decoder turns a pair, or a stretch of memory, back into text. Three of
 * the tests walk a table of rows, so a further command form is covered by adding a row with its
 * words and its text.
 */
#include <gtest/gtest.h>

#include "game/gfx/display_list.h"
#include "support/console_fixture.h"
#include "support/display_list_decoder.h"

namespace {

using DisplayList = test::ConsoleFixture;

// Three commands of 8 bytes move the position from 0x80300000 to 0x80300018, which is the next
// free address and not that of the last command. The writer takes either two raw words or a built
// command.
TEST_F(DisplayList, WriterAppendsBigEndianWordPairs) {
    game::DisplayListWriter dl(rdram, 0x80300000);
    dl.put(0xE7000000, 0);
    dl.put(game::dl::full_sync());
    dl.put(game::dl::end_display_list());
    EXPECT_EQ(dl.position(), 0x80300018u);
    EXPECT_EQ(read_u8(0x80300000), 0xE7) << "the opcode is the command's first byte";
    EXPECT_EQ(read_u8(0x80300008), 0xE9);
    EXPECT_EQ(test::display_list_texts(rdram, 0x80300000, dl.position()),
              (std::vector<std::string>{"pipe sync", "full sync", "end display list"}));
}

TEST_F(DisplayList, CommandForms) {
    namespace dl = game::dl;
    // The words are literals, so a mistake in a builder cannot carry over into the value it is
    // compared with.
    struct Row {
        game::DlCommand command;
        uint32_t w0, w1;
        const char* text;
    };
    // Rectangle coordinates take 12 bits, x above y: (1272, 960) is 0x4F8 and 0x3C0, packed as
    // 0x4F83C0. Scissor keeps its far corner in the second word, fill rectangle in the first. Some
    // fields hold a value less one: width 320 is stored as 0x13F. A vertex load holds the slot
    // after its last one, doubled: 3 vertices from slot 5 give (5 + 3) x 2 = 0x10. Triangles
    // double their slot numbers too. The colour part 0x1C8 keeps its low 8 bits, 0xC8.
    const Row rows[] = {
        {dl::pipe_sync(), 0xE7000000, 0, "pipe sync"},
        {dl::scissor(2, 8, 0, 1272, 960), 0xED008000, 0x024F83C0, "scissor (8, 0)-(1272, 960) mode 2"},
        {dl::fill_rect(8, 0, 1272, 960), 0xF64F83C0, 0x00008000, "fill rectangle (8, 0)-(1272, 960)"},
        {dl::color_image(dl::fmt_rgba, dl::size_16b, 320, 0x80380000), 0xFF10013F, 0x80380000,
         "colour image rgba 16b width 320 0x80380000"},
        {dl::matrix(dl::mtx_load | dl::mtx_no_push, 0x80089470), 0xDA380003, 0x80089470,
         "matrix modelview load nopush len 64 0x80089470"},
        {dl::matrix(dl::mtx_modelview_multiply_push, 0x80100000), 0xDA380000, 0x80100000,
         "matrix modelview multiply push len 64 0x80100000"},
        {dl::matrix(dl::mtx_projection | dl::mtx_no_push, 0x80100040), 0xDA380005, 0x80100040,
         "matrix projection multiply nopush len 64 0x80100040"},
        {dl::matrix(dl::mtx_projection | dl::mtx_load | dl::mtx_no_push, 0x80100080), 0xDA380007, 0x80100080,
         "matrix projection load nopush len 64 0x80100080"},
        {dl::move_word(dl::mw_segment, 4 * 5, 0x80123000), 0xDB060014, 0x80123000,
         "move word index 0x06 offset 0x0014 value 0x80123000"},
        {dl::move_word(dl::mw_clip, 0x14, 0xFFFD), 0xDB040014, 0x0000FFFD,
         "move word index 0x04 offset 0x0014 value 0x0000FFFD"},
        {dl::geometry_mode(0xC2F9FA, 0), 0xD9C2F9FA, 0, "geometry mode keep 0xC2F9FA set 0x00000000"},
        // Or-ing a value into a fixed form keeps the fixed bits.
        {dl::other_mode(0x082C0F | 0x8000, 0x0F0A3238), 0xEF08AC0F, 0x0F0A3238, "other mode 0x08AC0F 0x0F0A3238"},
        {dl::blend_color(1), 0xF9000000, 1, "blend colour 0x00000001"},
        {dl::end_display_list(), 0xDF000000, 0, "end display list"},
        {dl::load_sync(), 0xE6000000, 0, "load sync"},
        {dl::call_display_list(0x80087408), 0xDE000000, 0x80087408, "call display list 0x80087408"},
        {dl::texture_image(2, 1, 1, 0x80200000), 0xFD480000, 0x80200000, "texture image ci 8b width 1 0x80200000"},
        {dl::set_tile(0, 2, 8, 0x100, 0, {0, 2, 5, 0, 2, 5, 0}), 0xF5101100, 0x00094250,
         "set tile 0 rgba 16b line 8 tmem 256 palette 0 t 2/5/0 s 2/5/0"},
        {dl::load_block(7, 2047), 0xF3000000, 0x077FF000, "load block tile 7 (0, 0) texels 2048 step 0"},
        {dl::tile_size(0, 1024, 1024, 1148, 1148), 0xF2400400, 0x0047C47C, "tile size tile 0 (1024, 1024)-(1148, 1148)"},
        {dl::load_palette(6, 256), 0xF0000000, 0x063FC000, "load palette tile 6 count 256"},
        {dl::prim_color(1, 0, 0xC8643280), 0xFA000100, 0xC8643280, "prim colour min 1 frac 0 0xC8643280"},
        {dl::prim_depth(0x1234, 0), 0xEE000000, 0x12340000, "prim depth z 4660 delta 0"},
        {dl::combine(0xFFFFFF, 0xFFFDF6FB), 0xFCFFFFFF, 0xFFFDF6FB, "combine 0xFFFFFF 0xFFFDF6FB"},
        {dl::env_color(dl::color_word(0x1C8, 100, 50, 128)), 0xFB000000, 0xC8643280, "env colour 0xC8643280"},
        {dl::vertex(4, 0, 0x80200000), 0x01004008, 0x80200000, "vertex load 4 into slot 0 from 0x80200000"},
        {dl::vertex(3, 5, 0x80200040), 0x01003010, 0x80200040, "vertex load 3 into slot 5 from 0x80200040"},
        {dl::triangle(0, 2, 1), 0x05000402, 0, "triangle 0 2 1"},
        {dl::two_triangles(0, 1, 2, 0, 2, 3), 0x06000204, 0x00000406, "two triangles 0 1 2, 0 2 3"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.command, (game::DlCommand{r.w0, r.w1})) << r.text;
        // The decoder gets the literal words and not the built command, so this result still means
        // something when the builder check before it fails.
        EXPECT_EQ(test::describe_command(r.w0, r.w1), r.text);
    }
}

// The combiner from a mode's 16 input bytes: each operand in its field,
// masked to the field's width.
TEST_F(DisplayList, CombinerFromInputBytes) {
    // The 16 fields together fill the 24 bits below the opcode and the whole second word. The
    // opcode byte also shows a missing mask: 0xFF moved up to bit 20 would reach bit 27 and turn
    // 0xFC into 0xFF.
    const uint8_t all_ones[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(game::dl::combine_inputs(all_ones), (game::DlCommand{0xFCFFFFFF, 0xFFFFFFFF}));
    struct Row {
        unsigned input;
        uint32_t w0, w1;
    };
    // Cycle 0 colour a, b, c, d, alpha a, b, c, d, then cycle 1.
    const Row rows[] = {{0, 0x00100000, 0}, {1, 0, 0x10000000}, {2, 0x00008000, 0}, {3, 0, 0x00008000},
                        {4, 0x00001000, 0}, {5, 0, 0x00001000}, {6, 0x00000200, 0}, {7, 0, 0x00000200},
                        {8, 0x00000020, 0}, {9, 0, 0x01000000}, {10, 0x00000001, 0}, {11, 0, 0x00000040},
                        {12, 0, 0x00200000}, {13, 0, 0x00000008}, {14, 0, 0x00040000}, {15, 0, 0x00000001}};
    for (const Row& r : rows) {
        uint8_t e[16] = {};
        // A single 1 marks the lowest bit of its field: input 2 lands on bit 15 of the first word,
        // 0x00008000. The array is zeroed anew for each row, so no earlier input stays set.
        e[r.input] = 1;
        EXPECT_EQ(game::dl::combine_inputs(e), (game::DlCommand{0xFC000000 | r.w0, r.w1})) << "input " << r.input;
    }
}

// Commands the game writes or reads back that the writer has no builder
// for yet: the decoder names them and their fields.
TEST_F(DisplayList, DecoderReadsTheOtherForms) {
    struct Row {
        uint32_t w0, w1;
        const char* text;
    };
    // The texture rectangle has its far corner in the first word, 0x1AC = 428 and 0x0E4 = 228, and
    // the near one in the second, 0x170 = 368 and 0x0A8 = 168.
    const Row rows[] = {
        {0x00000000, 0, "no-op"},
        {0x01004008, 0x80200000, "vertex load 4 into slot 0 from 0x80200000"},
        {0x05000402, 0, "triangle 0 2 1"},
        {0x06000204, 0x00000406, "two triangles 0 1 2, 0 2 3"},
        {0xD7000002, 0xFFFFFFFF, "texture on tile 0 levels 1 scale 0xFFFF 0xFFFF"},
        {0xDC080008, 0x80100000, "move memory index 8 offset 0 len 16 0x80100000"},
        {0xDD0007FF, 0x80110000, "load microcode data 2048 text 0x80110000"},
        {0xDE000000, 0x80120000, "call display list 0x80120000"},
        {0xDE010000, 0x80120000, "branch display list 0x80120000"},
        {0xF3000000, 0x077FF000, "load block tile 7 (0, 0) texels 2048 step 0"},
        {0xFD900000, 0x80130000, "texture image i 16b width 1 0x80130000"},
        {0xF7000000, 0xFFFCFFFC, "fill colour 0xFFFCFFFC"},
        {0xFA000100, 0x000000FF, "prim colour min 1 frac 0 0x000000FF"},
        {0xE41AC0E4, 0x001700A8, "texture rectangle tile 0 (368, 168)-(428, 228)"},
        {0xE1000000, 0x20202020, "half word 1 0x20202020"},
        {0xF1000000, 0x04000400, "half word 2 0x04000400"},
    };
    for (const Row& r : rows) EXPECT_EQ(test::describe_command(r.w0, r.w1), r.text);
    // The sixteen opcodes share one name. With position 0, rfind can match only at the start of
    // the text, so this is a prefix test and leaves the operands open.
    for (uint32_t op = 0x10; op <= 0x1F; op++) {
        EXPECT_EQ(test::describe_command(op << 24 | 0x123456, 0).rfind("four triangles", 0), 0u) << op;
    }
}

} // namespace
