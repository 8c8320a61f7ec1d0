/*
 * Builds a renderer state on the console fixture's RAM and writes matrices, vertices, lights and
 * test bytes there in console layout. The writers take physical addresses and add 0x80000000
 * themselves, so an address that already has that base must not be passed.
 */
#include "support/renderer_kit.h"

#include <cmath>

namespace test {

void StateFixture::SetUp() {
    // The base runs first because the state is constructed on the fixture's RAM.
    ConsoleFixture::SetUp();
    state = std::make_unique<Prism::State>(rdram, ram_size, &interrupts.miRegister, interrupts.callback());
    Prism::StateSetup setup;
    setup.workloadQueue = &workloads;
    setup.textureCache = &textureCache;
    setup.userConfig = &userConfig;
    setup.emulatorConfig = &emulatorConfig;
    setup.enhancementConfig = &enhancementConfig;
    setup.makeMultisampling = [](uint32_t samples) {
        rhi::RenderMultisampling m;
        m.sampleCount = samples;
        return m;
    };
    state->setup(setup);
}

void StateFixture::TearDown() {
    // The state goes before the base teardown, as it was given pointers into the fixture.
    state.reset();
    ConsoleFixture::TearDown();
}

void StateFixture::startColorImage(uint16_t width) {
    rdp().setColorImage(0, 2, width, 0x100000);
    rdp().setDepthImage(0x200000);
    rdp().checkImageChanges();
}

void write_console_matrix(uint8_t* rdram, uint32_t address, const float (&m)[4][4]) {
    for (int i = 0; i < 16; i++) {
        // Elements become 16.16 fixed point, with the sixteen integer halves first and the
        // fractions 32 bytes on. 1.5 is 0x00018000: 0x0001 here and 0x8000 there.
        const int32_t fixed = int32_t(std::lround(double(m[i / 4][i % 4]) * 65536.0));
        game::write_u16(rdram, 0x80000000u + address + 2 * uint32_t(i), uint16_t(uint32_t(fixed) >> 16));
        game::write_u16(rdram, 0x80000000u + address + 32 + 2 * uint32_t(i), uint16_t(fixed));
    }
}

void write_console_vertex(uint8_t* rdram, uint32_t address, int16_t x, int16_t y, int16_t z, int16_t s, int16_t t,
                          uint32_t rgba) {
    const game::vaddr a = 0x80000000u + address;
    game::write_u16(rdram, a, uint16_t(x));
    game::write_u16(rdram, a + 2, uint16_t(y));
    game::write_u16(rdram, a + 4, uint16_t(z));
    game::write_u16(rdram, a + 6, 0);
    game::write_u16(rdram, a + 8, uint16_t(s));
    game::write_u16(rdram, a + 10, uint16_t(t));
    game::write_u32(rdram, a + 12, rgba);
}

void write_console_light(uint8_t* rdram, uint32_t address, uint8_t r, uint8_t g, uint8_t b, int8_t dx, int8_t dy,
                         int8_t dz, uint8_t pointByte) {
    const game::vaddr a = 0x80000000u + address;
    // The colour is stored twice, and pointByte fills the fourth byte of the first copy only.
    const uint8_t bytes[16] = {r, g, b, pointByte, r, g, b, 0, uint8_t(dx), uint8_t(dy), uint8_t(dz), 0, 0, 0, 0, 0};
    game::write_bytes(rdram, a, bytes, sizeof bytes);
}

void write_counting_bytes(uint8_t* rdram, uint32_t address, uint32_t count) {
    // Values wrap after 255, so byte 256 is 0 again.
    for (uint32_t i = 0; i < count; i++) game::write_u8(rdram, 0x80000000u + address + i, uint8_t(i));
}

} // namespace test
