#include "widescreen_fixture.h"

#include <cstdlib>

#include "host/hooks/wide_factor.h"
#include "host/hooks/widescreen.h"
#include "host/hooks/switches.h"
#include "osemu/renderer_context.h"
#include "platform/memory.h"

#include <cstdio>

namespace fennik {
void PrintTo(const GbiCommand& c, std::ostream* out) {
    char text[24];
    std::snprintf(text, sizeof text, "(%08X, %08X)", c.w0, c.w1);
    *out << text;
}

std::vector<GbiCommand> operator+(std::vector<GbiCommand> a, const std::vector<GbiCommand>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace fennik

namespace test {

void WideScreenFixture::SetUp() {
    ConsoleFixture::SetUp();
    // The ring and the pause pool, as the runtime's window has them.
    ASSERT_TRUE(platform::protect_memory(rdram + (fennik::game_ram::host_display_lists - 0x80000000), 0x20000,
                                         platform::Protection::read_write));
    fennik::reset_widescreen();
    fennik::reread_environment_switches();
    // Hooks read and write the drawers' frames up to 260 bytes above sp.
    ctx.r29 = game::reg_of(0x807F0000);
    set_window(1920, 1080);
    write_u32(fennik::game_ram::screen_width, 320);
    write_u32(fennik::game_ram::screen_height, 240);
    write_u32(fennik::game_ram::viewports, view_records);
    set_view_bounds(0, 0, 240, 0, 320);
}

void WideScreenFixture::TearDown() {
    for (const char* name : switches_set) unsetenv(name);
    fennik::reread_environment_switches();
    set_window(0, 0, 0);
    fennik::reset_widescreen();
    ConsoleFixture::TearDown();
}

void WideScreenFixture::set_window(int32_t width, int32_t height, int32_t ar_option) {
    osemu::renderer::GraphicsConfig config = osemu::renderer::get_graphics_config();
    config.ar_option = ar_option;
    osemu::renderer::set_graphics_config(config);
    fennik::publish_window_size(width, height);
}

void WideScreenFixture::set_switch(const char* name, const char* value) {
    setenv(name, value, 1);
    switches_set.push_back(name);
    fennik::reread_environment_switches();
}

void WideScreenFixture::set_view_bounds(uint32_t view, float top, float bottom, float left, float right) {
    const uint32_t record = view_records + view * fennik::game_ram::viewport_record_size;
    write_f32(record + 0x24, top);
    write_f32(record + 0x28, bottom);
    write_f32(record + 0x2C, left);
    write_f32(record + 0x30, right);
}

uint32_t WideScreenFixture::put(uint32_t at, std::initializer_list<fennik::GbiCommand> list) {
    return put(at, std::vector<fennik::GbiCommand>(list));
}

uint32_t WideScreenFixture::put(uint32_t at, const std::vector<fennik::GbiCommand>& list) {
    fennik::write_gbi(rdram, &at, list);
    return at;
}

std::vector<fennik::GbiCommand> WideScreenFixture::commands(uint32_t from, size_t count) {
    std::vector<fennik::GbiCommand> out;
    for (size_t i = 0; i < count; i++) out.push_back(fennik::read_gbi(rdram, from + static_cast<uint32_t>(8 * i)));
    return out;
}

std::vector<uint8_t> WideScreenFixture::bytes(uint32_t from, uint32_t count) {
    std::vector<uint8_t> out(count);
    game::read_bytes(rdram, from, out.data(), count);
    return out;
}

fennik::GbiCommand fill_rect(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
    return {0xF6000000 | lrx << 14 | lry << 2, ulx << 14 | uly << 2};
}

std::vector<fennik::GbiCommand> texture_rect(uint32_t tile, uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry,
                                             uint16_t s, uint16_t t, uint16_t dsdx, uint16_t dtdy) {
    return {{0xE4000000 | lrx << 12 | lry, tile << 24 | ulx << 12 | uly},
            {0xE1000000, uint32_t{s} << 16 | t},
            {0xF1000000, uint32_t{dsdx} << 16 | dtdy}};
}

} // namespace test
