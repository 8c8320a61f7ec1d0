/*
 * Tests the video state osemu keeps between retraces: requests change a next state,
 * publish_next_vi_state turns it into the register values on show, and a snapshot saves or loads
 * everything as 25 words. The fixture resets that state around each test and puts a mode record in
 * console memory, so a test sets a mode, makes requests, publishes, then compares registers.
 * Control words not yet published are read from a saved snapshot by word index. A snapshot holds
 * two states of seven words each, the index of the shown one, the field set, a countdown, and four
 * event queues with their messages.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "osemu/vi.h"
#include "support/console_fixture.h"

namespace osemu_vi_test {

constexpr game::vaddr mode_address = 0x80200000;
constexpr uint32_t mode_control = 0x3316;

// A mode record as the game keeps it: word fields, two field sets.
void write_mode(uint8_t* rdram, game::vaddr at) {
    // Words 0 to 9 are shared by both fields. Words 10 to 14 are field set 0 and words 15 to 19
    // field set 1, each in the order origin offset, y scale, v_start, v_burst, v_intr. The two
    // sets differ in every word, so a value taken from the wrong set shows up in a comparison.
    const uint32_t words[20] = {
        0x02000000, mode_control, 320,   0x03E52239, 0x20D,      0xC15, 0x0C150C15, 0x006C02EC, 0x200, 0,
        0x280,      0x400,        0x002501FF, 0x000E0204, 2,     0x500, 0x800,      0x00250200, 0x000E0205, 3,
    };
    for (int i = 0; i < 20; i++) {
        game::write_u32(rdram, at + 4 * i, words[i]);
    }
}

class VideoInterface : public test::ConsoleFixture {
protected:
    void SetUp() override {
        // The base fixture goes first because write_mode needs its rdram. The video state outlives
        // a test, so it is reset here as well as in TearDown.
        ConsoleFixture::SetUp();
        osemu::reset_vi_state();
        write_mode(rdram, mode_address);
    }
    void TearDown() override {
        osemu::reset_vi_state();
        ConsoleFixture::TearDown();
    }

    static uint32_t word(const osemu::ViSnapshot& snapshot, int index) {
        uint32_t value;
        std::memcpy(&value, snapshot.bytes + 4 * index, 4);
        return value;
    }
    uint32_t next_control() {
        const osemu::ViSnapshot s = osemu::save_vi_state(rdram);
        // Word 14 is the index of the shown state, so 1 minus it picks the next one, and word 5 of
        // a state is its control. With word 14 at 0 this reads word 12, with 1 it reads word 5.
        return word(s, 7 * (1 - (int)word(s, 14)) + 5);
    }
};

TEST_F(VideoInterface, ModeAndFramebufferShowAtTheNextRetrace) {
    osemu::vi_set_mode(rdram, (int32_t)mode_address);
    osemu::vi_swap_buffer(rdram, 0x80100000);
    // Both requests so far touch only the next state, so the registers and the current framebuffer
    // still read as after the reset.
    EXPECT_EQ(osemu::get_published_vi_registers().status, 0u);
    EXPECT_EQ(osemu::vi_get_current_framebuffer(), 0u);

    osemu::publish_next_vi_state();
    // Every word from its own place in the mode and its field set 0.
    const osemu::ViRegisters r = osemu::get_published_vi_registers();
    EXPECT_EQ(r.status, mode_control);
    // The origin is the physical framebuffer address plus the field set's offset: 0x00100000 +
    // 0x280.
    EXPECT_EQ(r.origin, 0x00100280u);
    EXPECT_EQ(r.width, 320u);
    EXPECT_EQ(r.v_intr, 2u);
    EXPECT_EQ(r.v_current, 0u);
    EXPECT_EQ(r.burst, 0x03E52239u);
    EXPECT_EQ(r.v_sync, 0x20Du);
    EXPECT_EQ(r.h_sync, 0xC15u);
    EXPECT_EQ(r.leap, 0x0C150C15u);
    EXPECT_EQ(r.h_start, 0x006C02ECu);
    EXPECT_EQ(r.v_start, 0x002501FFu);
    EXPECT_EQ(r.v_burst, 0x000E0204u);
    EXPECT_EQ(r.x_scale, 0x200u);
    EXPECT_EQ(r.y_scale, 0x400u);
    EXPECT_EQ(osemu::vi_get_current_framebuffer(), 0x80100000u);
    // The next state starts as a copy of what is shown.
    EXPECT_EQ(osemu::vi_get_next_framebuffer(), 0x80100000u);
}

TEST_F(VideoInterface, EachRetraceShowsTheLatestRequests) {
    using Step = void (*)();
    // The rows build on each other: the buffer from the first row stays for the rest, and each
    // "off" row must bring back the values its "on" row replaced. Repeat line drops the field
    // offset from the origin as well as zeroing the y scale. The lambdas capture nothing, which
    // lets them convert to the plain function pointer Step.
    const struct {
        const char* name;
        Step change;
        uint32_t origin, h_start, y_scale;
    } cases[] = {
        {"two swaps", [] { osemu::vi_swap_buffer(nullptr, 0x80200000); }, 0x00200280, 0x006C02EC, 0x400},
        {"black", [] { osemu::vi_black(true); }, 0x00200280, 0, 0x400},
        {"black off", [] { osemu::vi_black(false); }, 0x00200280, 0x006C02EC, 0x400},
        {"repeat line", [] { osemu::vi_repeat_line(true); }, 0x00200000, 0x006C02EC, 0},
        {"repeat off", [] { osemu::vi_repeat_line(false); }, 0x00200280, 0x006C02EC, 0x400},
    };
    osemu::vi_set_mode(rdram, (int32_t)mode_address);
    osemu::vi_swap_buffer(rdram, 0x80100000);
    for (const auto& c : cases) {
        c.change();
        osemu::publish_next_vi_state();
        const osemu::ViRegisters r = osemu::get_published_vi_registers();
        EXPECT_EQ(r.origin, c.origin) << c.name;
        EXPECT_EQ(r.h_start, c.h_start) << c.name;
        EXPECT_EQ(r.y_scale, c.y_scale) << c.name;
    }
}

// The field set published is the one a loaded snapshot names.
TEST_F(VideoInterface, ASnapshotsFieldSetIsTheOnePublished) {
    osemu::ViSnapshot snapshot{};
    // Words 14 and 15 are both 1: the second state is shown and field set 1 is in use. The origin
    // then becomes 0x00100000 + 0x500, where field set 0 would give 0x00100280.
    const uint32_t words[25] = {mode_address, 0x80100000, 0, 0, 0, mode_control, 1,
                                mode_address, 0x80100000, 0, 0, 0, mode_control, 1,
                                1, 1, 1};
    std::memcpy(snapshot.bytes, words, 100);
    osemu::load_vi_state(rdram, snapshot);
    osemu::publish_next_vi_state();
    const osemu::ViRegisters r = osemu::get_published_vi_registers();
    EXPECT_EQ(r.origin, 0x00100500u);
    EXPECT_EQ(r.y_scale, 0x800u);
    EXPECT_EQ(r.v_start, 0x00250200u);
    EXPECT_EQ(r.v_burst, 0x000E0205u);
    EXPECT_EQ(r.v_intr, 3u);
}

TEST_F(VideoInterface, NothingIsPublishedWithoutAMode) {
    osemu::vi_swap_buffer(rdram, 0x80100000);
    osemu::publish_next_vi_state();
    EXPECT_EQ(osemu::get_published_vi_registers().origin, 0u);
    // The swap stays pending too: without a mode the states do not change places, so the current
    // framebuffer is still 0.
    EXPECT_EQ(osemu::vi_get_current_framebuffer(), 0u);
}

TEST_F(VideoInterface, ModesOutsideConsoleMemoryAreIgnored) {
    testing::internal::CaptureStderr();
    // Below the window, too close to its end (the record takes 80 bytes and only 40 are left),
    // past the end, and not aligned to a word.
    for (uint32_t wrong : {0x00001000u, 0xA0000000u - 40, 0xC0000000u, 0x80200002u}) {
        osemu::vi_set_mode(rdram, (int32_t)wrong);
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[WARN] Ignoring a video mode outside console memory"),
              std::string::npos);
    osemu::publish_next_vi_state();
    EXPECT_EQ(osemu::get_published_vi_registers().status, 0u);
}

// Starting from the mode's control word 0x3316 each time.
TEST_F(VideoInterface, SpecialFeaturesApplyInOrder) {
    const struct {
        uint32_t first, second, expected;
    } cases[] = {
        {0x41, 0, 0x1301E}, // gamma on; dither filter on clears 0x300
        {0x03, 0, 0x3316},  // gamma on, then off
        {0x2A, 0, 0x3302},  // gamma, gamma dither and divot off
        {0x15, 0, 0x331E},  // all three on
        {0x40, 0x80, 0x3316}, // filter off takes 0x300 back from the mode
        {0xC0, 0, 0x3316},  // on then off within one call
    };
    for (const auto& c : cases) {
        // Setting the mode again restores its control word, so no row inherits features from the
        // one before. Nothing is published here, so both feature calls act on the same next state.
        osemu::vi_set_mode(rdram, (int32_t)mode_address);
        osemu::vi_set_special_features(c.first);
        osemu::vi_set_special_features(c.second);
        EXPECT_EQ(next_control(), c.expected) << std::hex << c.first;
    }
    osemu::reset_vi_state();
    // With no mode set there are no 0x300 bits to copy, so the control word stays 0.
    osemu::vi_set_special_features(0x80);
    EXPECT_EQ(next_control(), 0u);
}

// Dither filter off gives the control word the mode's bits 0x300, also where
// the word held others: a state saved over the placeholder mode (stored as 0,
// so the load keeps the live mode) brings back the placeholder's control.
TEST_F(VideoInterface, FilterOffCopiesTheModesAntialiasBits) {
    constexpr game::vaddr other_mode = mode_address + 0x100;
    write_mode(rdram, other_mode);
    game::write_u32(rdram, other_mode + 4, 0x3216);
    osemu::vi_set_mode(rdram, (int32_t)other_mode);
    osemu::ViSnapshot snapshot{};
    const uint32_t words[25] = {0, 0x80100000, 0, 0, 0, 0x311E, 1, 0, 0x80100000, 0, 0, 0, 0x311E, 1, 0, 0, 1};
    std::memcpy(snapshot.bytes, words, 100);
    osemu::load_vi_state(rdram, snapshot);
    osemu::vi_set_special_features(0x80);
    // The two bits are replaced, not added: 0x311E without 0x300 is 0x301E, and the live mode's
    // 0x200 makes 0x321E. Merely adding them would give 0x331E.
    EXPECT_EQ(next_control(), 0x321Eu);
}

TEST_F(VideoInterface, VirtualToPhysical) {
    // Addresses from 0x80000000 to 0xBFFFFFFF lose their top three bits; those on either side come
    // back unchanged.
    const struct {
        uint32_t in, out;
    } cases[] = {{0x80000400, 0x00000400}, {0xA4000040, 0x04000040}, {0x00001000, 0x00001000},
                 {0xC0000000, 0xC0000000}, {0xBFFFFFFF, 0x1FFFFFFF}, {0x7FFFFFFF, 0x7FFFFFFF}};
    for (const auto& c : cases) {
        EXPECT_EQ(osemu::virtual_to_physical(c.in), c.out) << std::hex << c.in;
    }
}

TEST_F(VideoInterface, EventRegistrationsAndSnapshots) {
    osemu::event_message_set(rdram, 4, (int32_t)0x80300000, 11);
    osemu::event_message_set(rdram, 5, (int32_t)0x80300020, 12);
    osemu::event_message_set(rdram, 6, (int32_t)0x80300040, 13);
    osemu::event_message_set(rdram, 9, (int32_t)0x80300060, 14);
    const osemu::ViSnapshot before = osemu::save_vi_state(rdram);
    // Event 7 has no place in the snapshot, so registering it must leave all 100 bytes as they
    // were.
    osemu::event_message_set(rdram, 7, (int32_t)0x80300080, 15);
    EXPECT_EQ(std::memcmp(osemu::save_vi_state(rdram).bytes, before.bytes, 100), 0);
    // SP, DP, AI, SI in that order.
    const uint32_t expected[8] = {0x80300000, 0x80300060, 0x80300040, 0x80300020, 11, 14, 13, 12};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(word(before, 17 + i), expected[i]) << i;
    }

    osemu::ViSnapshot crafted{};
    // The control words differ from the mode's own 0x3316, so the round trip below fails if
    // loading rebuilds them from the mode record.
    const uint32_t words[25] = {mode_address, 0x80100000, 0x80400000, 7, 0x20, 0x3216, 2,
                                mode_address, 0x80180000, 0x80400000, 7, 0x40, 0x3000, 3,
                                1, 1, 2, 0x80300000, 0x80300060, 0x80300040, 0x80300020, 1, 2, 3, 4};
    std::memcpy(crafted.bytes, words, 100);
    osemu::load_vi_state(rdram, crafted);
    EXPECT_EQ(std::memcmp(osemu::save_vi_state(rdram).bytes, crafted.bytes, 100), 0);
    // Word 14 is 1, so the shown buffer comes from the second state, at word 8.
    EXPECT_EQ(osemu::vi_get_current_framebuffer(), 0x80180000u);

    // A countdown of 0 resumes at 1; the built-in mode is stored as 0.
    crafted.bytes[64] = 0;
    // Byte 64 is the low byte of word 16 on a little-endian host, so clearing it turns the
    // countdown from 2 into 0.
    osemu::load_vi_state(rdram, crafted);
    EXPECT_EQ(word(osemu::save_vi_state(rdram), 16), 1u);
    osemu::prepare_dummy_frame();
    const osemu::ViSnapshot dummy = osemu::save_vi_state(rdram);
    EXPECT_EQ(word(dummy, 0), 0u);
    EXPECT_EQ(word(dummy, 1), 0x80700000u);
}

} // namespace osemu_vi_test
