/*
 * Joins a state and a display-list interpreter by pointers in both directions, plants made-up
 * microcode bytes in console memory and runs lists from there. A microcode has to be loaded before
 * the recorder is installed, because the recorder is written into the handler map of the current
 * microcode. Recorded words go to one static vector that outlives a test, so set-up empties it.
 */
#include "dl_fixture.h"

#include <string_view>

namespace test {

std::vector<uint32_t> DisplayListFixture::recorded;

void DisplayListFixture::SetUp() {
    StateFixture::SetUp();
    dl = std::make_unique<Prism::DisplayListInterpreter>();
    state->ext.interpreter = dl.get();
    dl->setState(state.get());
    recorded.clear();
}

void DisplayListFixture::plant_microcode(uint8_t* rdram, const char* version, uint32_t text, uint32_t data) {
    const uint32_t seed = uint32_t(std::hash<std::string_view>{}(version));
    for (uint32_t i = 0; i < 0x200; i++) {
        game::write_u8(rdram, 0x80000000u + text + i, uint8_t(seed >> (i % 24) ^ i));
        game::write_u8(rdram, 0x80000000u + data + i, uint8_t(seed >> (i % 16) ^ (i * 3)));
    }
    // The byte writer above takes addresses based at 0x80000000, the database physical ones.
    Prism::GBIDatabase::addMicrocode(rdram, text, 0x200, data, 0x100, Prism::GBIDatabase::findVersion(version));
}

void DisplayListFixture::use_microcode(const char* version, uint32_t text, uint32_t data) {
    plant_microcode(rdram, version, text, data);
    dl->loadMicrocode(text, data, true);
}

void DisplayListFixture::write_geometry() {
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    write_console_matrix(rdram, 0x20000, identity);
    for (uint32_t i = 0; i < 32; i++) {
        write_console_vertex(rdram, 0x21000 + 16 * i, int16_t(i), int16_t(i * i), 0, 0, 0, 0x11223344);
    }
}

void DisplayListFixture::run(uint32_t physical) {
    dl->runHLE(physical, reinterpret_cast<const Prism::DisplayList*>(rdram + physical));
}

void DisplayListFixture::install_recorder() {
    // The lambda captures nothing, so it reaches the vector only because that is static.
    dl->gbi->map[record_opcode] = [](Prism::State&, const Prism::DisplayList*& cursor) { recorded.push_back(cursor->w1); };
}

} // namespace test
