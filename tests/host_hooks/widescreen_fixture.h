#pragma once
// A console with the host's display-list areas open above the game's 8 MiB,
// a 320 x 240 frame, view records and a window whose size and aspect option
// a test chooses; every wide-screen unit starts afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "host/hooks/game_ram.h"
#include "host/hooks/host_display_lists.h"
#include "support/console_fixture.h"

namespace fennik {
void PrintTo(const GbiCommand& c, std::ostream* out);
// Lists of commands joined, for building a drawer's output.
std::vector<GbiCommand> operator+(std::vector<GbiCommand> a, const std::vector<GbiCommand>& b);
} // namespace fennik

namespace test {

class WideScreenFixture : public ConsoleFixture {
protected:
    static constexpr uint32_t view_records = 0x80300000;
    static constexpr uint32_t list = 0x80400000; // the game's display list

    void SetUp() override;
    void TearDown() override;

    // The aspect option widens the picture (1) or keeps 4:3 (0).
    void set_window(int32_t width, int32_t height, int32_t ar_option = 1);
    void set_view_bounds(uint32_t view, float top, float bottom, float left, float right);
    // Sets an environment switch for this test; switches read it again now
    // and after the test, which removes it.
    void set_switch(const char* name, const char* value);

    // Writes commands at `at`; the address after them.
    uint32_t put(uint32_t at, std::initializer_list<fennik::GbiCommand> commands);
    uint32_t put(uint32_t at, const std::vector<fennik::GbiCommand>& commands);
    std::vector<fennik::GbiCommand> commands(uint32_t from, size_t count);
    std::vector<uint8_t> bytes(uint32_t from, uint32_t count);

    std::vector<const char*> switches_set;

    // The address a console branch command leads to.
    static uint32_t branch_target(fennik::GbiCommand c) { return 0x80000000 | c.w1; }
};

// Console commands the game writes.
fennik::GbiCommand fill_rect(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry);
// A texture rectangle and its two halves (corners in quarter pixels).
std::vector<fennik::GbiCommand> texture_rect(uint32_t tile, uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry,
                                             uint16_t s, uint16_t t, uint16_t dsdx, uint16_t dtdy);
inline constexpr fennik::GbiCommand other_command{0xFA000000, 0xFFFFFFFF}; // primitive colour
inline constexpr fennik::GbiCommand pipe_sync{0xE7000000, 0};

} // namespace test
