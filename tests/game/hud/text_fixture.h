/*
 * Prepares emulated memory so that the text routines can run on their own, then turns what they
 * leave there back into host values that a test can compare. Setup plants the tables, heap, view
 * and font first and runs the text initialiser last, so each test starts from an initialised
 * queue. From there a test either queues text through the print call and reads the linked records
 * back, or draws into the command list and decodes the words between its start and the returned
 * end. The planted regions sit at fixed addresses, and the format and string buffers are
 * overwritten by each use.
 */
#pragma once
// A console for the text queue and the glyph drawer: the real heap, the
// game's print engine and maths, a 320 × 240 view with 2-D factors of 1, a
// font of 95 glyphs (8 × 10 with offsets 1 and 2; "W" 12 wide), readers of
// the queued records and of the commands written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/hud/glyphs.h"
#include "game/hud/sprites.h"
#include "game/hud/text_queue.h"
#include "game/kernel/print_engine.h"
#include "game/kernel/scheduler.h"
#include "game/menus/screen_rects.h"
#include "print_support.h"
#include "hud/sprite_fixture.h"
#include "support/display_list_decoder.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/heap_walk.h"
#include "support/sprites.h"

namespace test {

// A queued record copied out of emulated memory, so it stays valid after a flush has emptied the
// queue. Equality compares every field, the anchor included.
struct TextLine {
    int16_t x, y;
    uint8_t flags, picture;
    uint32_t rgba;
    float scale;
    game::vaddr anchor;
    std::string text;
    friend bool operator==(const TextLine&, const TextLine&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const TextLine& l) {
    // The two byte fields are widened to int because a stream would print a uint8_t as a
    // character. The switch back to decimal keeps the scale and later output out of hex.
    return out << "(" << l.x << ", " << l.y << ") flags " << int{l.flags} << " picture " << int{l.picture}
               << " rgba " << std::hex << l.rgba << std::dec << " scale " << l.scale << " \"" << l.text << "\"";
}

class TextQueue : public GameFixture {
protected:
    static constexpr game::vaddr list = 0x80300000;
    static constexpr game::vaddr view_records = 0x80310000;
    static constexpr game::vaddr metrics = 0x80320000;
    static constexpr game::vaddr images = 0x80330000;
    // The format has 0x1000 bytes before the strings region begins, terminator included.
    static constexpr game::vaddr format_at = 0x80340000;
    static constexpr game::vaddr strings = 0x80341000;
    static constexpr uint32_t heap_bytes = 0x40000;
    // The glyph numbers of "A" and "W" in the planted font.
    static constexpr uint32_t glyph_a = 0x20, glyph_w = 0x36;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        plant_game_maths(rdram);
        fake_runtime_arithmetic(neighbours);
        plant_print_tables(rdram, game::kernel_print_kit);
        plant_texture_size_tables(rdram);
        start_game_heap(rdram, &ctx, neighbours, heap_bytes);
        enter(game::fn::text_init.address, game::text_init);

        namespace vr = game::viewport_record;
        write_u32(game::viewports, view_records);
        write_u32(game::current_viewport, 0);
        // Edges and sizes are separate fields and must be changed together. Half sizes and centre
        // are not set here, so a test that projects points writes its own.
        const std::pair<uint32_t, float> fields[] = {
            {vr::scale_x, 1.0f}, {vr::scale_y, 1.0f}, {vr::left, 0.0f}, {vr::right, 320.0f},
            {vr::top, 0.0f}, {vr::bottom, 240.0f}, {vr::width, 320.0f}, {vr::height, 240.0f},
        };
        for (const auto& [offset, value] : fields) write_f32(view_records + offset, value);
        write_f32(game::draw2d_scale_x, 1.0f);
        write_f32(game::draw2d_scale_y, 1.0f);
        write_f32(game::layout_scale_x, 1.0f);
        write_f32(game::layout_scale_y, 1.0f);
        write_u32(game::frame_ticks, 1);

        // The font: "!" to "`", then "{|}~", then bytes 0x80 on.
        for (uint32_t i = 0; i < game::font_data::charset_size; i++) {
            // The glyph number is the index into this table: 0x20 gives 0x21 + 0x20 = 0x41, "A",
            // and 0x36 gives 0x57, "W". Index 64 gives 0x7B and index 68 gives 0x80.
            const uint32_t c = i < 64 ? 0x21 + i : i < 68 ? 0x7B + (i - 64) : 0x80 + (i - 68);
            write_u8(game::font_data::charset + i, static_cast<uint8_t>(c));
        }
        write_u32(game::font_data::metrics, metrics);
        write_u32(game::font_data::images, images);
        for (uint32_t g = 0; g < 0xA1; g++) write_bytes(metrics + 4 * g, {8, 10, 1, 2});
        // Has to follow the loop, which gives this glyph the common width of 8.
        write_bytes(metrics + 4 * glyph_w, {12, 10, 1, 2});

        call(game::text_init);
    }

    game::vaddr put_text(game::vaddr at, const std::string& text) {
        // The extra byte is the terminator. Copying by size rather than up to the first zero lets
        // a test plant bytes beyond an embedded zero.
        game::write_bytes(rdram, at, text.c_str(), text.size() + 1);
        return at;
    }
    // print_text of a format with argument words.
    template <typename... Args>
    void print(int16_t x, int16_t y, uint8_t flags, const std::string& format, Args... words) {
        put_text(format_at, format);
        call(game::print_text, static_cast<int32_t>(x), static_cast<int32_t>(y), flags, format_at, words...);
    }

    std::vector<TextLine> lines() {
        namespace tr = game::text_record;
        std::vector<TextLine> out;
        // Follows the links from the head until a zero link, so the result keeps the queue's order
        // and an empty queue gives an empty vector.
        for (game::vaddr r = read_u32(game::text_state::queue_head); r != 0; r = read_u32(r + tr::next)) {
            TextLine l{static_cast<int16_t>(read_u16(r + tr::x)), static_cast<int16_t>(read_u16(r + tr::y)),
                       read_u8(r + tr::flags), read_u8(r + tr::picture), 0, read_f32(r + tr::scale),
                       read_u32(r + tr::anchor), {}};
            // The first byte ends up highest: 10, 20, 30, 99 reads as 0x0A141E63.
            for (uint32_t i = 0; i < 4; i++) l.rgba = l.rgba << 8 | read_u8(r + tr::rgba + i);
            // The length bound ends the read even when a record holds no terminator.
            for (uint32_t i = 0; i < tr::text_bytes && read_u8(r + tr::text + i) != 0; i++) {
                l.text += static_cast<char>(read_u8(r + tr::text + i));
            }
            out.push_back(l);
        }
        return out;
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const TextLine& l : lines()) out.push_back(l.text);
        return out;
    }

    // The end is exclusive and each command takes 8 bytes, so a routine that returns its starting
    // position yields no commands.
    std::vector<Words> commands(game::vaddr from, game::vaddr to) {
        std::vector<Words> out;
        for (game::vaddr a = from; a < to; a += 8) out.push_back({read_u32(a), read_u32(a + 4)});
        return out;
    }
    std::vector<Words> commands(game::vaddr to) { return commands(list, to); }
    static std::vector<Words> only(const std::vector<Words>& all, uint8_t opcode) {
        std::vector<Words> out;
        for (const Words& c : all) {
            // The opcode is the top byte of the first word, so 0xE41AC0E4 matches 0xE4.
            if (c.w0 >> 24 == opcode) out.push_back(c);
        }
        return out;
    }

    // The glyph drawer on a string at natural size.
    game::vaddr glyphs(const std::string& text, float x, float y, uint32_t rgba = 0xFFFFFFFF, float scale = 4096.0f,
                       int32_t count = -1) {
        put_text(strings, text);
        // The colour is passed as four separate words, red first, and one scale serves both axes.
        // A negative count stands for the whole string, while 0 is passed on as 0.
        return U32(call(game::func_150417AC, list, game::float_bits(x), game::float_bits(y), strings, rgba >> 24,
                        rgba >> 16 & 0xFF, rgba >> 8 & 0xFF, rgba & 0xFF, game::float_bits(scale),
                        game::float_bits(scale), count < 0 ? static_cast<int32_t>(text.size()) : count));
    }
};

} // namespace test
