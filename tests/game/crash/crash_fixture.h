#pragma once
// A console with the crash overlay's span open and its data planted: a
// synthetic font whose glyphs carry their character code in the top row (so
// tests read text back from the frame buffer), the overlay's print tables and
// strings, and two frame buffers filled with a marker pixel.
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/controller_services.h"
#include "game/crash/crash_screen.h"
#include "game/crash/crash_text.h"
#include "game/kernel/kernel_remnants.h"
#include "platform/memory.h"
#include "print_support.h"
#include "support/game_fixture.h"

namespace test {

// A 16-bit pixel of the crash screen's colour register.
constexpr uint16_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xF8) << 3) | ((b & 0xF8) >> 2) | 1);
}

class CrashFixture : public GameFixture {
protected:
    static constexpr game::vaddr frame_a = 0x80300000;
    static constexpr game::vaddr frame_b = 0x80340000;
    static constexpr uint32_t width = 292;
    static constexpr uint32_t height = 216;
    static constexpr uint16_t untouched = 0xDEAD;
    static constexpr game::vaddr strings = 0x16004960;  // free overlay space for planted strings

    void SetUp() override {
        GameFixture::SetUp();
        // The overlay's span: console 0x16000000 lies at window offset 0x96000000.
        ASSERT_TRUE(platform::protect_memory(rdram + 0x96000000, 0x5000, platform::Protection::read_write));
        enter_game_routines();
        fake_runtime_arithmetic(neighbours);
        plant_print_tables(rdram, game::crash_print_kit);
        namespace d = game::crash_text_data;
        write_u32(d::frame_width, width);
        write_u16(d::colour, 0xFFFF);
        uint32_t power = 1;
        for (game::vaddr i = 0; i < 10; i++, power *= 10) write_u32(d::powers_of_ten + 4 * i, power);
        for (game::vaddr group : {d::float_strings_first, d::float_strings_second}) {
            put_string(group, "NaN");
            put_string(group + 4, "%s%s%f");
            put_string(group + 0x0C, "");
            put_string(group + 0x10, "");
        }
        for (uint32_t c = 0x20; c < 0x80; c++) {
            for (uint32_t row = 0; row < 8; row++) write_u8(d::font + (c - 0x20) * 8 + row, glyph_row(c, row));
        }
        write_u32(game::framebuffer_table, frame_a);
        write_u32(game::framebuffer_table + 4, frame_b);
        mark_frames();
    }

    static uint8_t glyph_row(uint32_t code, uint32_t row) {
        return static_cast<uint8_t>(row == 0 ? code : (code * 37 + row * 11) & 0xFF);
    }

    void put_string(game::vaddr a, const std::string& s) { game::write_bytes(rdram, a, s.c_str(), s.size() + 1); }

    // Plants a string in the overlay's free space; returns its address.
    game::vaddr plant(const std::string& s) {
        const game::vaddr at = next_string_;
        put_string(at, s);
        next_string_ += static_cast<game::vaddr>(s.size() + 4) & ~3u;
        return at;
    }

    void mark_frames() {
        for (game::vaddr f : {frame_a, frame_b}) {
            for (game::vaddr i = 0; i < width * (height + 4); i++) write_u16(f + 2 * i, untouched);
        }
    }

    game::vaddr pixel_at(game::vaddr frame, uint32_t x, uint32_t y) { return frame + 2 * (y * width + x); }

    // The pixel of a text cell's top-left corner, by the grid's own rule.
    game::vaddr cell_at(uint32_t row, uint32_t column, game::vaddr frame = frame_a) {
        return pixel_at(frame, 8 + 8 * column, 2 + 8 * row);
    }

    // The character painted in a cell, read from its top glyph row: '~' for
    // a cell nothing painted, ' ' for a cleared one.
    char char_at(uint32_t row, uint32_t column, game::vaddr frame = frame_a) {
        const game::vaddr cell = cell_at(row, column, frame);
        uint8_t code = 0;
        for (game::vaddr x = 0; x < 8; x++) {
            const uint16_t p = read_u16(cell + 2 * x);
            if (p == untouched) return '~';
            if (p != game::crash_background) code |= static_cast<uint8_t>(0x80 >> x);
        }
        return code == 0 ? ' ' : static_cast<char>(code);
    }

    std::string text_at(uint32_t row, uint32_t column, size_t n, game::vaddr frame = frame_a) {
        std::string out;
        for (size_t i = 0; i < n; i++) out += char_at(row, column + static_cast<uint32_t>(i), frame);
        return out;
    }

    // The foreground colour of a cell's top row (0 when it has none).
    uint16_t colour_at(uint32_t row, uint32_t column, game::vaddr frame = frame_a) {
        const game::vaddr cell = cell_at(row, column, frame);
        for (game::vaddr x = 0; x < 8; x++) {
            const uint16_t p = read_u16(cell + 2 * x);
            if (p != game::crash_background && p != untouched) return p;
        }
        return 0;
    }

    bool frame_untouched(game::vaddr frame = frame_a) {
        for (game::vaddr i = 0; i < width * height; i++) {
            if (read_u16(frame + 2 * i) != untouched) return false;
        }
        return true;
    }

private:
    game::vaddr next_string_ = strings;
};

// Controller input a test scripts: one reading per poll of port 0. A script
// that runs out ends the run under test.
class ScriptedPad : public game::ControllerServices {
public:
    struct ScriptEnded : std::runtime_error {
        ScriptEnded() : std::runtime_error("the scripted controller input ran out") {}
    };

    ScriptedPad() : previous_(game::set_controller_services(this)) {}
    ~ScriptedPad() override { game::set_controller_services(previous_); }

    void press(uint16_t buttons, int8_t x = 0, int8_t y = 0) { script_.push_back({true, buttons, x, y}); }
    void unplugged() { script_.push_back({}); }
    // A press followed by its release.
    void tap(uint16_t buttons) {
        press(buttons);
        press(0);
    }
    void stick(int8_t x, int8_t y) {
        press(0, x, y);
        press(0);
    }

    game::PadReading read_pad(uint32_t port) override {
        reads.push_back(port);
        if (port != 0) return ports[port & 3];
        if (script_.empty()) throw ScriptEnded();
        const game::PadReading next = script_.front();
        script_.pop_front();
        return next;
    }

    std::vector<uint32_t> reads;
    game::PadReading ports[4];

private:
    game::ControllerServices* previous_;
    std::deque<game::PadReading> script_;
};

} // namespace test
