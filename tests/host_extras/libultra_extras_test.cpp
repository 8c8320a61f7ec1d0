#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

#include "game/host_hooks.h"
#include "game/kernel/cart_reads.h"
#include "host/libultra_extras.h"
#include "osemu/errors.h"
#include "recomp/pi.h"
#include "support/console_fixture.h"
#include "support/manual_clock.h"

namespace {

using namespace std::chrono_literals;
using ::testing::ExitedWithCode;

// Each host-extras hook and the routine the host installs in it.
const std::pair<game::HostHook*, recomp_func_t*> extras_hooks[] = {
    {&game::hooks::pi_read_rom_word, fennik::pi_read_rom_word},
    {&game::hooks::ensure_si_message_queue, fennik::ensure_si_message_queue},
    {&game::hooks::controller_pak_query, fennik::controller_pak_query},
    {&game::hooks::sound_player_mark_started, fennik::sound_player_mark_started},
    {&game::hooks::sound_step_limited, fennik::sound_step_limited},
    {&game::hooks::sound_player_report_busy, fennik::sound_player_report_busy},
    {&game::hooks::sound_player_clear_mark, fennik::sound_player_clear_mark},
};

// A 16-byte cartridge image: words 0x00010203, 0x04050607, ...
class LibultraExtras : public test::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        std::vector<uint8_t> image(16);
        // Each byte holds its own offset, so a word shows where it was read: the one at 12 is
        // 0x0C0D0E0F.
        for (size_t i = 0; i < image.size(); i++) image[i] = static_cast<uint8_t>(i);
        recomp::set_rom(std::move(image));
    }
    void TearDown() override {
        recomp::set_rom({});
        ConsoleFixture::TearDown();
    }
    // Empties what install_libultra_extras filled.
    static void uninstall() {
        // TearDown does not do this, so a test that installs the extras in its own process calls
        // it before it ends.
        game::set_kseg1_reader(nullptr);
        recomp::set_syscall_handler(nullptr);
        for (const auto& [hook, routine] : extras_hooks) hook->install(nullptr);
    }
};

// The image is 16 bytes long: a word at offset 12 just fits, while one at 13 would need a 17th
// byte and fails. A failed read returns all ones, logs the address and leaves the destination as
// it was.
TEST_F(LibultraExtras, PiWordReadsGoToTheCartridgeDomain) {
    struct Case {
        uint32_t device_address;
        gpr v0;
        uint32_t word;  // at the destination afterwards
        const char* log;
    } cases[] = {
        {0x10000000, 0, 0x00010203, ""},
        {0x00000000, 0, 0x00010203, ""},  // forced into 0x10000000 and up
        {0xB000000C, 0, 0x0C0D0E0F, ""},
        {0x1000000D, ~gpr{0}, 0xDEADBEEF, "[extras] PI read outside the ROM: 1000000D\n"},
        {0x30000010, ~gpr{0}, 0xDEADBEEF, "[extras] PI read outside the ROM: 30000010\n"},
    };
    // The host's routine, and the game's entry for it once installed.
    fennik::install_libultra_extras();
    // Both routes must behave alike, so the same cases run through each.
    for (recomp_func_t* read : {fennik::pi_read_rom_word, game::pi_read_rom_word}) {
        for (const Case& c : cases) {
            // The marker shows whether the destination was written, and the 0x55 below shows that
            // the routine sets the result itself on success and on failure.
            write_u32(0x80100000, 0xDEADBEEF);
            ctx.r4 = c.device_address;
            ctx.r5 = game::reg_of(0x80100000);
            ctx.r2 = 0x55;
            testing::internal::CaptureStderr();
            read(rdram, &ctx);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
            EXPECT_EQ(ctx.r2, c.v0) << std::hex << c.device_address;
            EXPECT_EQ(read_u32(0x80100000), c.word) << std::hex << c.device_address;
        }
    }
    uninstall();
    // Without the host's reader the game's entry fails the read and writes nothing.
    write_u32(0x80100000, 0xDEADBEEF);
    ctx.r4 = 0x10000000;
    ctx.r5 = game::reg_of(0x80100000);
    ctx.r2 = 0x55;
    game::pi_read_rom_word(rdram, &ctx);
    EXPECT_EQ(ctx.r2, ~gpr{0});
    EXPECT_EQ(read_u32(0x80100000), 0xDEADBEEFu);
}

TEST_F(LibultraExtras, InstallFillsEveryHostExtrasHook) {
    fennik::install_libultra_extras();
    for (const auto& [hook, routine] : extras_hooks) {
        // install hands back the routine the hook held, so passing null reads the hook and empties
        // it at once. The uninstall below is still needed for the uncached reader and the syscall
        // handler.
        EXPECT_EQ(hook->install(nullptr), routine) << hook->name();
    }
    uninstall();
}

// The cases sit on the edges: 0xA07FFFFC is the last word of 8 MB of RAM and 0xA0800000 the first
// address after it, and 0xB0000010 is the first past the 16-byte image. Reads that nothing serves
// give 0 and a log line.
TEST_F(LibultraExtras, UncachedReadsSeeCartridgeAndRamOnly) {
    fennik::install_libultra_extras();
    write_u32(0x80001000, 0x11223344);
    write_u32(0x807FFFFC, 0x55667788);
    struct Case {
        uint32_t address;
        uint32_t word;
        const char* log;
    } cases[] = {
        {0xB0000000, 0x00010203, ""},
        {0xB0000004, 0x04050607, ""},
        {0xA0001000, 0x11223344, ""},
        {0xA07FFFFC, 0x55667788, ""},
        {0xB0000010, 0, "[extras] KSEG1 read past the ROM: B0000010\n"},
        {0xA4600010, 0, "[extras] unhandled KSEG1 read: A4600010\n"},
        {0xA0800000, 0, "[extras] unhandled KSEG1 read: A0800000\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        // Through the game's own entry, which the host's reader now serves.
        EXPECT_EQ(game::kseg1_read_word(rdram, c.address), c.word) << std::hex << c.address;
        // An empty expected log also proves that a served read prints nothing.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
    }
    uninstall();
}

// The queue lies at 0x80042A78, with its valid count at +0x08, its capacity at +0x10 and its
// buffer pointer at +0x14. Creating it again would reset the valid count and lose waiting
// messages.
TEST_F(LibultraExtras, SerialQueueIsCreatedOnce) {
    fennik::ensure_si_message_queue(rdram, &ctx);
    EXPECT_EQ(read_u32(0x80042A88), 1u) << "message count";
    EXPECT_EQ(read_u32(0x80042A78 + 0x14), 0x80042A90u) << "buffer";
    // A message in the queue survives a second call.
    write_u32(0x80042A78 + 0x08, 1);
    fennik::ensure_si_message_queue(rdram, &ctx);
    EXPECT_EQ(read_u32(0x80042A78 + 0x08), 1u) << "valid count";
}

// Only port 0, with both fields 1, gives 11. Port 3 shows that a 2 in the first field is not
// enough, even with the second set.
TEST_F(LibultraExtras, AccessoryProbeReportsRumbleOnlyForARumblingController) {
    EXPECT_EQ(call(fennik::controller_pak_query, 0u, 0u, 0u), 1u) << "no status source";
    fennik::set_controller_port_status_source([](int32_t port) {
        const fennik::ControllerPortStatus ports[] = {{1, 1}, {1, 0}, {0, 1}, {2, 1}};
        return ports[port];
    });
    const gpr expected[] = {11, 1, 1, 1};
    for (uint32_t port = 0; port < 4; port++) {
        EXPECT_EQ(call(fennik::controller_pak_query, 0u, 0u, port), expected[port]) << port;
    }
    // The source stays set after the test, and the first check above relies on there being none.
    fennik::set_controller_port_status_source(nullptr);
}

class SoundPlayer : public LibultraExtras {
protected:
    void SetUp() override {
        LibultraExtras::SetUp();
        osemu::set_host_clock(&clock);
    }
    void TearDown() override {
        // The marks live outside the fixture, so they are cleared here for the next test, while
        // the manual clock is still in place.
        for (uint32_t slot = 0; slot < 3; slot++) clear(slot);
        osemu::set_host_clock(nullptr);
        LibultraExtras::TearDown();
    }
    void start(uint32_t slot) {
        // The routine takes the slot from the game's stack: +0x43 is the low byte of the
        // big-endian word at +0x40.
        write_u8(stack_top + 0x43, static_cast<uint8_t>(slot));
        fennik::sound_player_mark_started(rdram, &ctx);
    }
    // r2 carries the status the game found on the way in and the one it gets to see on the way
    // out.
    gpr status(uint32_t slot, gpr v0) {
        ctx.r5 = slot;
        ctx.r2 = v0;
        fennik::sound_player_report_busy(rdram, &ctx);
        return ctx.r2;
    }
    void clear(uint32_t slot) {
        ctx.r4 = slot;
        fennik::sound_player_clear_mark(rdram, &ctx);
    }
    test::ManualClock clock;
};

// A mark turns a status of 0 into 1 until more than 500 ms have passed. A status other than 0
// passes unchanged and ends the mark early, as does clear.
TEST_F(SoundPlayer, StartReportsBusyForHalfASecond) {
    EXPECT_EQ(status(1, 0), 0u) << "never started";
    start(1);
    EXPECT_EQ(status(1, 0), 1u);
    EXPECT_EQ(status(0, 0), 0u) << "other slots unmarked";
    EXPECT_EQ(status(1, 2), 2u) << "a real status clears the mark";
    EXPECT_EQ(status(1, 0), 0u);

    start(2);
    clock.advance(500ms);
    EXPECT_EQ(status(2, 0), 1u) << "500 ms is still within";
    clock.advance(1ns);
    EXPECT_EQ(status(2, 0), 0u);
    // Asked twice, because the first answer after the limit also drops the mark.
    EXPECT_EQ(status(2, 0), 0u) << "the mark is gone";

    start(0);
    clear(0);
    EXPECT_EQ(status(0, 0), 0u);
    // Only the low byte of a slot counts.
    start(1);
    // 0x101 has the low byte 1, so this clears slot 1.
    clear(0x101);
    EXPECT_EQ(status(1, 0), 0u);
}

// Only slots 0 to 2 have marks. For a higher one, start and clear have no effect and the status
// comes back as it went in.
TEST_F(SoundPlayer, SlotsAboveTwoPassThrough) {
    for (uint32_t slot : {3u, 200u, 255u}) {
        start(slot);
        clear(slot);
        EXPECT_EQ(status(slot, 0), 0u) << slot;
        EXPECT_EQ(status(slot, 7), 7u) << slot;
    }
}

// A step adds 3000 but stops at the limit in s1: 10 becomes 3010, and 1999000 becomes 2000000
// instead of 2002000. A value already past the limit is brought back to it, and 0xFFFFFF00 must
// reach its limit without wrapping at 32 bits.
TEST_F(SoundPlayer, PollingLoopsAdvanceInBoundedSteps) {
    struct Case {
        uint32_t s0, s1, after;
    } cases[] = {
        {10, 2'000'000, 3'010},
        {1'999'000, 2'000'000, 2'000'000},
        {1'997'000, 2'000'000, 2'000'000},  // exactly one step left ends the loop
        {1'996'999, 2'000'000, 1'999'999},
        {4'000'001, 4'000'000, 4'000'000},
        {0xFFFFFF00, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        // The set upper half must not matter: only the low 32 bits count, and the result comes
        // back with the upper half clear.
        ctx.r16 = 0xFFFFFFFF00000000ull | c.s0;
        ctx.r17 = c.s1;
        fennik::sound_step_limited(rdram, &ctx);
        EXPECT_EQ(ctx.r16, gpr{c.after}) << c.s0 << " " << c.s1;
    }
}

TEST_F(LibultraExtras, SyscallStopsWithTheMessageAndTheBox) {
    // The return address register supplies the "called from" part of the message.
    ctx.r31 = game::reg_of(0x80012344);
    // The body ends its process, so it runs in a child. The pattern is anchored at both ends and
    // so covers all the child prints, in order: log line, message box, exit line. Only the source
    // line number is left open.
    EXPECT_EXIT(
        {
            fennik::install_libultra_extras();
            osemu::set_message_box_callback([](const std::string& text) { std::fprintf(stderr, "box: %s\n", text.c_str()); });
            recomp_syscall_handler(rdram, &ctx, 0x150AD770);
        },
        ExitedWithCode(1),
        "^\\[extras\\] The game stopped with an error \\(syscall at 0x150AD770, called from 0x80012344\\)\\.\n"
        "box: The game stopped with an error \\(syscall at 0x150AD770, called from 0x80012344\\)\\.\n"
        "Exiting with exit status '1'\\. Function recomp_syscall_handler, at file host/src/libultra_extras:[0-9]+\n$");
}

} // namespace
