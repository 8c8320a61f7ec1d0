// Captions made on the real heap as simple objects; the queued-text service
// is a recording fake that keeps each printed text and its colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/behaviours/block2/captions.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/kernel/scheduler.h"
#include "modes/object_fixture.h"
#include "support/library_copies.h"
#include "game/hud/text_queue.h"

namespace captions_test {

using game::vaddr;
namespace fn = game::fn;
namespace cp = game::caption;

// Text and message data sit at fixed addresses that the tests share. Both must stay intact while a
// caption lives, because its later lines are still read from the text.
constexpr vaddr text_at = 0x80300000, data_at = 0x80300400;
constexpr uint8_t sep = cp::separator;

// The two fakes work as a pair: a colour call leaves its alpha in alpha_, and the next print call
// stores that alpha with its position and text. A test then clears printed, draws a caption and
// reads what that single draw put on screen.
class Captions : public test::ObjectFixture {
protected:
    struct Printed {
        uint32_t alpha;
        uint32_t x, y;
        std::string text;
    };

    void SetUp() override {
        ObjectFixture::SetUp();
        enter_game_routines();
        write_u32(game::frame_ticks, 1);
        // The alpha must be kept here because the print call carries no colour of its own.
        neighbours.fake(fn::text_colour,
                        [this](uint8_t*, recomp_context* c) { alpha_ = neighbours.last(fn::text_colour).u32("a"); });
        neighbours.fake(fn::print_text, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::print_text);
            std::string s;
            // The limit of 300 characters ends the copy even if the text has no zero byte.
            for (vaddr p = received.address("format"); game::read_u8(r, p) != 0 && s.size() < 300; p++)
                s.push_back(static_cast<char>(game::read_u8(r, p)));
            printed.push_back({alpha_, received.u32("x"), received.u32("y"), s});
        });
        // The spawned captions are drawn through this table. Entry 0 serves the centre style,
        // which the last test relies on when it replaces that entry.
        for (uint32_t s = 0; s < 3; s++) write_u32(cp::styles + 4 * s, std::vector<vaddr>{0x150D01A0, 0x150D032C, 0x150D0534}[s]);
        for (uint32_t i = 0; i < 4; i++) write_u8(cp::typed_prefix + i, static_cast<uint8_t>('>'));
        // The rate is multiplied by the factor written next, so 3.0 * 0.5 gives 1.5. The
        // typewriter test raises the factor to reach the end of a line in one draw.
        write_f32(cp::typed_rate, 3.0f);
        write_f32(0x800BE9A4, 0.5f);  // 1.5 characters a frame, not 6
    }

    // Writes the closing zero too, so a shorter text is not followed by the tail of a longer one
    // planted earlier.
    void plant(const std::string& s) {
        for (size_t i = 0; i < s.size(); i++) write_u8(text_at + static_cast<uint32_t>(i), static_cast<uint8_t>(s[i]));
        write_u8(text_at + static_cast<uint32_t>(s.size()), 0);
    }
    // Plants the text, runs the spawner and takes the front of the object list as the new caption.
    // The size check catches a spawner that made nothing or more than one object. The id is what
    // next() must repeat to advance this caption, and the 100 becomes its timer.
    vaddr caption(recomp_func_t* spawner, const std::string& s, uint8_t id = 9) {
        plant(s);
        const size_t before = list(0, game::simple_object::object_class_b).size();
        call(spawner, uint32_t{id}, text_at, 100u, 0xFFu, 0u);
        const auto all = list(0, game::simple_object::object_class_b);
        EXPECT_EQ(all.size(), before + 1);
        return all.empty() ? 0 : all.front();
    }
    // A caption has two line buffers, and the low bit of its index picks the current one. With
    // index 1 this follows the second pointer, or the first if other is set.
    std::string line(vaddr o, bool other = false) {
        const uint32_t index = (read_u8(o + cp::buffer_index) & 1) ^ (other ? 1 : 0);
        std::string s;
        for (vaddr p = read_u32(o + cp::buffers + 4 * index); read_u8(p) != 0; p++) s.push_back(static_cast<char>(read_u8(p)));
        return s;
    }
    // The message carries the address of an id byte, not the id itself, so the byte is written
    // before the call.
    void next(vaddr o, uint8_t id) {
        write_u8(data_at, id);
        call(game::caption_message, o, data_at, uint32_t{cp::next_message});
    }
    void draw(vaddr o) { call(game::caption_draw, 0x80400000u, o, 0u); }

    // Grows with every print until a test clears it, so clear it before the draw to be checked.
    std::vector<Printed> printed;

private:
    uint32_t alpha_ = 0;
};

// The line routines on their own: the first separator or zero from a
// position, the text's zero, one line's length and end, the longest line.
TEST_F(Captions, LineRoutinesFindSeparatorsEndsAndTheLongestLine) {
    const std::string s(1, char(sep));
    // The numbers are offsets from the start of the text. For AB, separator, CDE the separator is
    // at 2, the closing zero at 6, the first line is 2 long and the longest 3.
    struct Row {
        std::string text;
        uint32_t separator, end, first_length, longest;
    } const rows[] = {
        {"AB" + s + "CDE", 2, 6, 2, 3}, {"", 0, 0, 0, 0},          {s, 0, 1, 0, 0},
        {"ABC" + s + s + "D", 3, 6, 3, 3}, {"A" + s + "BCDE" + s, 1, 7, 1, 4},
    };
    constexpr vaddr end_out = data_at + 0x10;
    for (const Row& r : rows) {
        plant(r.text);
        EXPECT_EQ(U32(call(game::caption_find_separator, text_at)), text_at + r.separator) << r.text;
        EXPECT_EQ(U32(call(game::text_find_end, text_at)), text_at + r.end) << r.text;
        // Zero matches no expected address, so a result left by the previous row cannot pass for a
        // new one.
        write_u32(end_out, 0);
        EXPECT_EQ(U32(call(game::caption_segment_length, text_at, end_out)), r.first_length) << r.text;
        EXPECT_EQ(read_u32(end_out), text_at + r.separator) << r.text;
        EXPECT_EQ(U32(call(game::caption_longest_segment, text_at)), r.longest) << r.text;
    }
    // From inside a text: the next line's end.
    plant("AB" + s + "CDE");
    // Offset 3 is the C just after the separator. The three characters left end at offset 6, on
    // the closing zero instead of a separator.
    EXPECT_EQ(U32(call(game::caption_segment_length, text_at + 3, end_out)), 3u);
    EXPECT_EQ(read_u32(end_out), text_at + 6);
}

// Steps through each text one message at a time. Adjacent separators give an empty line between
// them, and a trailing one gives an empty last line, so neither is skipped.
TEST_F(Captions, LinesSplitAtTheSeparatorAndAdvanceByMessage81) {
    struct Row {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
        uint32_t longest;
    };
    const Row rows[] = {
        {"one line", "HELLO", {"HELLO"}, 5},
        {"two lines", "AB" + std::string(1, char(sep)) + "CDEFG", {"AB", "CDEFG"}, 5},
        {"a trailing separator", "ABC" + std::string(1, char(sep)), {"ABC", ""}, 3},
        {"two separators", "AB" + std::string(2, char(sep)) + "C", {"AB", "", "C"}, 2},
        {"empty", "", {""}, 0},
    };
    for (const Row& r : rows) {
        const vaddr o = caption(game::type_spawn_caption_centre, r.text);
        ASSERT_NE(o, 0u) << r.what;
        EXPECT_EQ(read_u8(o + game::simple_object::kind.offset), cp::kind);
        // Drawn by its own routine; no expiry or update routine.
        EXPECT_EQ((std::vector<int>{game::load(rdram, o, game::simple_object::expire), game::load(rdram, o, game::simple_object::update),
                                    game::load(rdram, o, game::simple_object::draw)}),
                  (std::vector<int>{-1, -1, cp::draw_index}));
        const vaddr b0 = read_u32(o + cp::buffers), b1 = read_u32(o + cp::buffers + 4);
        // The extra byte holds the closing zero: a longest line of 5 puts the second buffer 6
        // bytes after the first. Both are sized by the longest line because lines take turns in
        // them.
        EXPECT_EQ(b1 - b0, r.longest + 1) << r.what << ": buffers fit the longest line";
        EXPECT_EQ(b0, o + cp::block + 8);
        for (size_t i = 0; i < r.lines.size(); i++) {
            EXPECT_EQ(line(o), r.lines[i]) << r.what << " line " << i;
            next(o, 8);  // another caption's id: ignored
            EXPECT_EQ(line(o), r.lines[i]) << r.what;
            // After the last line this message finds nothing further, which the check below the
            // loop depends on.
            next(o, 9);
        }
        EXPECT_EQ(line(o), r.lines.back()) << r.what << ": the last line stays";
        // Every row has to remove its caption, since the end of this test expects an empty list.
        call(game::object_destroy, o);
    }
    // No room for the object: nothing is made and nothing written.
    neighbours.fake(fn::spawn_simple_object, 0u);
    plant("HELLO");
    // Calls the spawner directly because caption() would fail when the list does not grow.
    call(game::type_spawn_caption_centre, 9u, text_at, 100u, 0xFFu, 0u);
    EXPECT_EQ(neighbours.count(fn::spawn_simple_object), 1u);
    EXPECT_TRUE(list(0, game::simple_object::object_class_b).empty());
}

TEST_F(Captions, EachLineGoesIntoItsBufferThroughMemcpy) {
    // The watch has to start before the spawn, or the copies made during creation would be missed.
    test::watch_library_copies(neighbours);
    const vaddr o = caption(game::type_spawn_caption_centre, "AB" + std::string(1, char(sep)) + "CDEFG");
    ASSERT_NE(o, 0u);
    const vaddr b0 = read_u32(o + cp::buffers), b1 = read_u32(o + cp::buffers + 4);
    next(o, 9);
    EXPECT_EQ(line(o), "CDEFG");
    // The second copy starts at offset 3, past the separator at 2, and goes to the other buffer,
    // so the first line remains available for the fade.
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              (std::vector<std::string>{test::library_clear(o + game::simple_object::scratch_slots, 16),
                                        test::library_copy(o + cp::record, test::on_stack, cp::record_size),
                                        test::library_copy(b0, text_at, 2), test::library_copy(b1, text_at + 3, 5)}))
        << "the object's creation, the record from the frame, then each line from the text";
}

// A fade prints the current line first and the previous one second, with alphas that add up to
// 255. The centre style starts at 8 steps of 31, so the first draw gives 255 - 248 = 7 for the new
// line and 248 for the old. The corner style starts at 20 steps of 12, giving 15 and 240.
TEST_F(Captions, CrossFadesRestartOnEachNewLine) {
    struct Row {
        recomp_func_t* spawner;
        uint32_t start, step, x, y;
    };
    for (Row r : {Row{game::type_spawn_caption_centre, 8, 31, 146, 190}, Row{game::type_spawn_caption_corner, 20, 12, 20, 20}}) {
        const vaddr o = caption(r.spawner, "ONE" + std::string(1, char(sep)) + "TWO");
        printed.clear();
        draw(o);
        ASSERT_EQ(printed.size(), 2u);
        EXPECT_EQ(printed[0].alpha, 255 - (r.start * r.step) % 256);
        EXPECT_EQ(printed[0].text, "ONE");
        EXPECT_EQ(printed[1].alpha, (r.start * r.step) % 256) << "the empty previous buffer fades out";
        EXPECT_EQ(printed[0].x, r.x);
        EXPECT_EQ(printed[0].y, r.y);
        EXPECT_EQ(read_u8(o + cp::block), r.start - 1);
        // One draw has already lowered the counter to start - 1, so this many more are enough to
        // bring it to zero.
        for (uint32_t i = 0; i < r.start; i++) draw(o);
        printed.clear();
        draw(o);
        ASSERT_EQ(printed.size(), 1u) << "the fade is over";
        EXPECT_EQ(printed[0].alpha, 255u);
        next(o, 9);
        printed.clear();
        draw(o);
        ASSERT_EQ(printed.size(), 2u);
        EXPECT_EQ(printed[0].text, "TWO");
        EXPECT_EQ(printed[1].text, "ONE");
        EXPECT_EQ(read_u8(o + cp::block), r.start - 1) << "the counter restarted";
        call(game::object_destroy, o);
    }
}

TEST_F(Captions, TypewriterShowsAGrowingPrefixAndClipsLongLines) {
    const vaddr o = caption(game::type_spawn_caption_typed, "ABCD" + std::string(1, char(sep)));
    // The visible part grows by 1, 1 and 2 characters and then stays at the full four. The prefix,
    // a space and the cursor byte are there throughout.
    const char* expected[] = {">>>>A \xBB", ">>>>AB \xBB", ">>>>ABCD \xBB", ">>>>ABCD \xBB"};
    for (const char* e : expected) {
        printed.clear();
        draw(o);
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_EQ(printed[0].text, e);
        EXPECT_EQ(printed[0].alpha, 150u);
        EXPECT_EQ(printed[0].x, 15u);
    }
    next(o, 9);
    printed.clear();
    draw(o);
    EXPECT_EQ(printed[0].text, ">>>> \xBB") << "an empty last line shows only the cursor";

    const vaddr longer = caption(game::type_spawn_caption_typed, std::string(120, 'X'));
    // 3.0 * 100 is 300 characters a frame, so a single draw runs past all 120.
    write_f32(0x800BE9A4, 100.0f);
    printed.clear();
    draw(longer);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(read_u16(longer + cp::block + 4), 120) << "the count stops at the line length";
    // 4 bytes of prefix, 73 of text and 2 for the space and cursor make 79, and the closing zero
    // fills the 80th. Only the printed text is clipped; the stored count still reaches 120.
    EXPECT_EQ(printed[0].text.size(), 4u + 73u + 2u) << "the composed text fits its 80 bytes";
}

// A style that answers 0 sets the timer to -1 (the next update ends the
// caption) and keeps the new-line flag; other messages go to the entry of
// the caption's message style, with the same three words.
TEST_F(Captions, AFinishedStyleExpiresTheCaptionAndOtherMessagesGoToTheMessageStyle) {
    const vaddr o = caption(game::type_spawn_caption_centre, "ONE");
    EXPECT_EQ(game::read_s16(rdram, o + game::simple_object::timer.offset), 100);
    EXPECT_EQ(read_u8(o + game::simple_object::flags.offset), 0x03u) << "flags: counts down, the second class";
    constexpr vaddr finished = 0x15F00000, other = 0x15F00100;
    neighbours.fake(finished, 0);
    // Replaces the centre style's entry, so the next draw gets 0 from it.
    write_u32(cp::styles, finished);
    // The draw hands back its first argument unchanged, as the style printed nothing.
    EXPECT_EQ(U32(call(game::caption_draw, 0x80400000u, o, 0u)), 0x80400000u);
    EXPECT_EQ(game::read_s16(rdram, o + game::simple_object::timer.offset), -1);
    EXPECT_EQ(read_u8(o + cp::flags) & cp::new_line, cp::new_line) << "not cleared";

    neighbours.fake(other);
    write_u32(cp::message_styles, other);
    call(game::caption_message, o, data_at, 12u);
    ASSERT_EQ(neighbours.calls_to(other).size(), 1u);
    const auto sent = neighbours.calls_to(other)[0];
    // Only the low byte of the message number is compared.
    EXPECT_EQ((std::vector<uint32_t>{sent.args[0], sent.args[1], sent.args[2] & 0xFF}), (std::vector<uint32_t>{o, data_at, 12}));
    // With the caption's own id and message, the call count of the replaced entry must stay at 1.
    write_u8(data_at, 9);
    call(game::caption_message, o, data_at, uint32_t{cp::next_message});
    EXPECT_EQ(neighbours.calls_to(other).size(), 1u) << "message 81 is the caption's own";
    call(game::object_destroy, o);
}

} // namespace captions_test
