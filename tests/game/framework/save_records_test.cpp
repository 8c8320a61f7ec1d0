/*
 * Runs the game's save routines against an emulated 2048-byte EEPROM and checks the bytes, timing
 * and game state they leave. A save call builds a record with its checksum and starts a job that
 * eeprom_write_save puts out one 8-byte block at a time, so a test has to drain the job before it
 * looks at the image. The fixture's timer and message fakes share one clock, and the write fake
 * logs each block with its time before passing it on. Options lie in blocks 0 to 3, four physical
 * slots of 16 blocks follow from block 4, and mode settings start at block 68. Three logical slots
 * share the four physical ones, and summaries filled by reading the physical slots after
 * save_slots_reset_info tell which copy is the newest.
 */
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "game/characters/player_stats.h"
#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/framework/controllers.h"
#include "game/framework/save_records.h"
#include "game/framework/script_progress.h"
#include "game/kernel/heap.h"
#include "game/menus/frontend.h"
#include "game/sections/console_library.h"
#include "recomp/save_memory.h"
#include "support/game_fixture.h"
#include "support/library_copies.h"

namespace save_records_test {

using namespace game::save_data;
using game::vaddr;

// The save records on the runtime's 16 Kbit save memory. The pacing timer
// is a fake console timer on a test clock in console counts: a wait for its
// message moves the clock to the timer's end.
class SaveRecords : public test::GameFixture {
protected:
    static constexpr vaddr tasks = 0x80300000;
    static constexpr vaddr widths_asset = 0x80301000;  // widths from +8
    static constexpr vaddr entries = 0x80302000;
    // Counts per second: 12 ms are 562,500 counts, multiplied before the
    // division (divided first they would be 552,000).
    static constexpr uint64_t rate = 46875000;
    static constexpr uint64_t countdown = 562500;

    // The image starts as all 0xFF, so a test that saves nothing first reads records whose
    // checksums fail. Reads and the probe run the real routines; the write, timer, message, asset
    // and progress calls go through fakes that a test may replace with its own.
    void SetUp() override {
        GameFixture::SetUp();
        recomp::set_save_type(recomp::SaveMemoryType::eeprom_16k);
        recomp::resize_save_memory(2048);
        fill_image(0xFF);
        write_u64(count_rate, rate);
        write_u32(task_progress_ptr, tasks);
        write_u32(mp_settings_ptr, entries);
        write_u8(game::pad_state::eeprom_probe_result, 2);
        enter(game::fn::osEepromRead_recomp.address, osEepromRead_recomp);
        enter(game::fn::eeprom_probe_recomp.address, eeprom_probe_recomp);
        // Logs the block number, the clock and the first byte of the data, then runs the real
        // write so the image changes too. Logging comes first, so a block counts as tried whatever
        // the write returns.
        neighbours.fake(game::fn::osEepromWrite_recomp, [this](uint8_t* mem, recomp_context* c) {
            writes.push_back({U32(c->r5), now, game::read_u8(mem, U32(c->r6))});
            osEepromWrite_recomp(mem, c);
        });
        // Setting the timer does not move the clock; it only fixes when the message falls due. The
        // interval must be zero, which makes it a one-shot timer that the writer has to arm again
        // for each block.
        neighbours.fake(game::fn::timer_set_recomp, [this](uint8_t*, recomp_context* c) {
            const test::DeclaredCall timer = neighbours.last(game::fn::timer_set_recomp);
            EXPECT_EQ(timer.address("timer"), pacing_timer);
            EXPECT_EQ((std::vector<uint32_t>{timer.u32("interval_high"), timer.u32("interval_low")}), (std::vector<uint32_t>{0, 0}));
            EXPECT_EQ(timer.address("queue"), pacing_queue);
            EXPECT_EQ(timer.u32("message"), pacing_message);
            const uint64_t counts = uint64_t{timer.u32("countdown_high")} << 32 | timer.u32("countdown_low");
            due = now + counts;
            armed = true;
        });
        // The third argument chooses between polling (0) and waiting. A poll gives -1 while no
        // timer is armed or its end is still ahead; a wait jumps the clock to the end. A wait
        // without an armed timer would hang on the console, so it throws here and the test fails
        // at once.
        neighbours.fake(game::fn::message_receive_recomp, [this](uint8_t*, recomp_context* c) {
            EXPECT_EQ(U32(c->r4), pacing_queue);
            if (!armed || (U32(c->r6) == 0 && due > now)) {
                if (U32(c->r6) != 0) throw std::logic_error("waits for a timer never armed");
                c->r2 = (gpr)-1;
                return;
            }
            // The maximum keeps the clock from running backwards when a test has already moved it
            // past the timer's end.
            now = std::max(now, due);
            armed = false;
            c->r2 = 0;
        });
        neighbours.fake(game::fn::asset_load, [](uint8_t*, recomp_context* c) { c->r2 = (gpr)(int32_t)widths_asset; });
        // Only the first player's counter is the total.
        neighbours.fake(game::fn::func_150859AC, [this](uint8_t*, recomp_context* c) {
            // Any other player or field gets 0x0FFF, so a save that asked for the wrong counter or
            // added several up would show in the stored total.
            const auto asked = neighbours.last(game::fn::func_150859AC).words({"player", "field"});
            c->r2 = asked == std::vector<uint32_t>{0, 6} ? total : 0x0FFFu;
        });
        // These calls do nothing and return 0. The progress wipe therefore leaves the task bits
        // alone unless a test gives it a body, and freeing the width table leaves its bytes in
        // place for the next load.
        for (vaddr a : {game::fn::dcache_writeback_all_recomp.address, game::fn::game_progress_clear.address, game::fn::func_15085710.address, game::fn::frontend_setup_validate.address, game::fn::heap_free.address}) neighbours.fake(a, 0);
    }

    // The save type is set through a free function and not held in the fixture, so it is put back
    // to none for whatever test runs next.
    void TearDown() override {
        recomp::set_save_type(recomp::SaveMemoryType::none);
        GameFixture::TearDown();
    }

    void fill_image(uint8_t byte) {
        std::vector<uint8_t> bytes(2048, byte);
        recomp::save_write_from_host(bytes.data(), 0, 2048);
    }
    // The save memory as bytes, read through console memory.
    std::vector<uint8_t> image() {
        // A fixed work area of 2048 bytes in console memory. It lies clear of the fixture's own
        // tables and of the area put_copy builds records in, so image() can be called at any point
        // without disturbing them.
        const vaddr scratch = 0x80380000;
        recomp::save_read(rdram, (gpr)(int32_t)scratch, 0, 2048);
        std::vector<uint8_t> out(2048);
        game::read_bytes(rdram, scratch, out.data(), out.size());
        return out;
    }
    void put_image(const std::vector<uint8_t>& bytes) { recomp::save_write_from_host(bytes.data(), 0, 2048); }

    // Waits for every block, which moves the clock by one countdown per message. The loop ends
    // when the writer returns 0, either because the job is done or because there was none.
    void drain() {
        while (U32(call(game::eeprom_write_save, 1)) != 0) {
        }
    }
    // The reset has to come first, since it opens the scan in which reads update the summaries.
    // All four physical slots are then read in order, after which the scan is over and a further
    // read is a plain load.
    void scan() {
        call(game::save_slots_reset_info);
        for (uint32_t p = 0; p < 4; ++p) call(game::save_slot_read, p);
    }
    // A summary takes 16 bytes: play time at 0, total at 4, counter at 8, room at 0xC, number of
    // tasks done at 0xD and physical slot at 0xE. A counter or physical slot of -1 means that no
    // valid copy of the logical slot is known.
    int32_t summary_counter(uint32_t s) { return static_cast<int32_t>(read_u32(slot_summaries + 16 * s + 8)); }
    int8_t summary_physical(uint32_t s) { return static_cast<int8_t>(read_u8(slot_summaries + 16 * s + 0xE)); }

    // A record of a logical slot in a physical slot of the image.
    struct Copy {
        uint8_t logical;
        // Only the low byte is stored by put_copy, so test counters have to stay within 0 to 255.
        int32_t counter;
        // First of the 27 task bytes, one bit for each task done: 0x0F stands for four tasks.
        uint8_t task_byte;
        uint8_t room = 12;
        uint32_t play_time = 0;
        uint16_t total = 0;
        uint8_t last_trigger_byte = 0;  // byte 0x800D2E68 once loaded
        bool damaged = false;           // its checksum does not hold
    };
    // Builds the 128-byte record by hand, big-endian, without the game's own writer, so the read
    // side is tested independently of it. The bytes are written straight to the save memory, past
    // the pacing and the write log.
    void put_copy(uint32_t p, const Copy& c) {
        const vaddr rec = 0x80390000;
        for (uint32_t i = 0; i < 128; ++i) write_u8(rec + i, 0);
        write_u8(rec + 2, c.logical);
        write_bytes(rec + 3, {0, 0, 0, static_cast<uint8_t>(c.counter)});
        write_u8(rec + 7, c.task_byte);
        write_u8(rec + 42, c.last_trigger_byte);
        write_u8(rec + 43, c.room);
        write_bytes(rec + 45, {static_cast<uint8_t>(c.total >> 8), static_cast<uint8_t>(c.total)});
        write_bytes(rec + 47, {static_cast<uint8_t>(c.play_time >> 24), static_cast<uint8_t>(c.play_time >> 16),
                               static_cast<uint8_t>(c.play_time >> 8), static_cast<uint8_t>(c.play_time)});
        // The checksum is taken last because it covers everything from byte 2 to byte 127; the
        // argument is the last index, not a length. Bytes 0 and 1, where it is stored, do not
        // enter the sum. Adding 1 is enough to make a copy invalid while its fields stay readable
        // for the test.
        write_u16(rec, static_cast<uint16_t>(game::save_record_checksum(rdram, rec, 127) + (c.damaged ? 1 : 0)));
        recomp::save_write(rdram, (gpr)(int32_t)rec, 32 + 128 * p, 128);
    }
    void put_record(uint32_t p, uint8_t logical, int32_t counter, uint8_t task_byte) {
        put_copy(p, {logical, counter, task_byte});
    }

    // Clears all 69 widths before setting the given ones, so rooms not named save no flags and
    // nothing is left from an earlier call.
    void widths(std::initializer_list<std::pair<uint32_t, uint8_t>> rows) {
        for (uint32_t n = 0; n < 69; ++n) write_u8(widths_asset + 8 + n, 0);
        for (auto [n, w] : rows) write_u8(widths_asset + 8 + n, w);
    }

    // One entry per block write tried: the block number, the clock in counts and the first byte of
    // the data.
    struct Write {
        uint32_t block;
        uint64_t time;
        uint8_t first_byte;
    };
    std::vector<Write> writes;
    // The clock and the end of the armed timer, both in counts. The end means something only while
    // armed is true.
    uint64_t now = 0, due = 0;
    bool armed = false;
    uint32_t total = 0;
};

TEST_F(SaveRecords, ChecksumsOfFreshImages) {
    const vaddr rec = 0x80310000;
    for (uint32_t i = 0; i < 128; ++i) write_u8(rec + i, 0xFF);
    // The sum starts at 0xCC and adds each byte from index 2 on, shifted left by its index modulo
    // 4. For 126 bytes of 0xFF the weights add up to 32 x 15 - 3 = 477, and 477 x 255 + 204 =
    // 0x1DBEF, cut to 16 bits. The stored 0xFFFF differs, so a fresh image is refused.
    EXPECT_EQ(game::save_record_checksum(rdram, rec, 127), 0xDBEF);
    EXPECT_EQ(game::save_record_checksum(rdram, rec, 103), 0x8249);
    EXPECT_EQ(game::save_record_checksum(rdram, rec, 29), 0x6963);
    for (uint32_t i = 0; i < 128; ++i) write_u8(rec + i, 0);
    // With nothing to add, the start value alone remains. It keeps an all-zero record, whose
    // stored checksum is 0, from passing as valid.
    EXPECT_EQ(game::save_record_checksum(rdram, rec, 127), 0xCC);
    write_u8(rec + 7, 1);
    // Byte 7 has the weight 1 << (7 & 3) = 8.
    EXPECT_EQ(game::save_record_checksum(rdram, rec, 127), 0xCC + 8);
}

TEST_F(SaveRecords, FreshOrForeignImagesFailTheChecksumsAndTakeDefaults) {
    for (uint8_t byte : {0xFF, 0x00, 0x5A}) {
        SCOPED_TRACE(int(byte));
        fill_image(byte);
        neighbours.clear_calls();
        // A nonzero mark in the task bits, so the 0 expected after the scan shows that they were
        // really reset.
        write_u8(tasks, 0x55);
        scan();
        for (uint32_t s = 0; s < 3; ++s) {
            EXPECT_EQ(summary_counter(s), -1) << s;
            EXPECT_EQ(summary_physical(s), -1) << s;
        }
        EXPECT_EQ(neighbours.count(game::fn::game_progress_clear), 4u) << "a new game state at every read";
        EXPECT_EQ(read_u8(tasks), 0);
        EXPECT_EQ(read_u8(resume_room), 24);
        // Cleared first so that the 3 below can only come from the defaults being filled in. The
        // settings entries are 10 bytes apart, which is why the checks use 5 * 10 and 7 * 10.
        write_u8(entries + 1, 0);
        call(game::mode_settings_load);
        EXPECT_EQ(read_u8(entries + 1), 3) << "multiplayer defaults";
        EXPECT_EQ(read_u8(entries + 5 * 10 + 2), 0);
        EXPECT_EQ(read_u8(entries + 7 * 10 + 5), 20);
        write_u8(frontend_kept_byte, 0x42);
        call(game::frontend_options_load);
        EXPECT_EQ(read_u8(frontend_setup_bytes), 0xFF);
        EXPECT_EQ(read_u8(frontend_setup_bytes + 27), 0xFF);
        EXPECT_EQ(read_u8(frontend_kept_byte), 0x42);
        EXPECT_EQ(read_u8(frontend_options_loaded), 1);
    }
}

TEST_F(SaveRecords, SavesAlternatePhysicalSlotsAndArePaced) {
    call(game::save_slots_reset_info);
    std::vector<int> physical;
    for (int i = 0; i < 4; ++i) {
        writes.clear();
        call(game::save_slot_write, 0);
        // Read before the drain: the summary already names the new physical slot when the save
        // starts, while its blocks are still to go out.
        physical.push_back(summary_physical(0));
        drain();
        const uint32_t p = static_cast<uint32_t>(summary_physical(0));
        // One write to spoil the old record and sixteen for the new one. The spoiled block is the
        // last to be replaced, so the slot holds no complete record until the job ends, and the
        // previous copy stays untouched in another slot.
        ASSERT_EQ(writes.size(), 17u);
        EXPECT_EQ(writes[0].block, 16 * p + 19) << "the last block spoiled first";
        EXPECT_EQ(writes[0].first_byte, 0xFE);
        for (uint32_t b = 0; b < 16; ++b) {
            EXPECT_EQ(writes[1 + b].block, first_block(p) + b);
            // The spoiling write goes out at once and each record block waits for one more timer:
            // the first comes 562,500 counts later and the sixteenth 9,000,000 counts, or 192 ms,
            // later.
            EXPECT_EQ(writes[1 + b].time - writes[0].time, countdown * (b + 1)) << "one block per 12 ms";
        }
        // The reset leaves the counter at -1 and each save adds one, so the first record carries
        // 0.
        EXPECT_EQ(summary_counter(0), i);
    }
    // Each save takes the highest physical slot that no summary names. With slot 3 in use that is
    // 2, after which 3 is free again. Below, with logical slot 0 in physical slot 2, logical slot
    // 1 takes 3, slot 2 takes 1, and the next save of slot 1 has only 0 left.
    EXPECT_EQ(physical, (std::vector<int>{3, 2, 3, 2}));
    // With all three slots used, a save goes to the one physical slot none names.
    call(game::save_slot_write, 1);
    drain();
    call(game::save_slot_write, 2);
    drain();
    EXPECT_EQ(summary_physical(1), 3);
    EXPECT_EQ(summary_physical(2), 1);
    call(game::save_slot_write, 1);
    drain();
    EXPECT_EQ(summary_physical(1), 0);
}

TEST_F(SaveRecords, TheSaveFileEqualsTheGoldenImage) {
    // 3 + 0 + 12 + 1 = 16 bits, so the flags fill exactly two bytes with no gap between rooms.
    widths({{0, 3}, {1, 0}, {2, 12}, {68, 1}});
    write_u64(room_flag_sets + 0, 0b101);
    write_u64(room_flag_sets + 8, 0xFFFF);  // width 0: not saved
    write_u64(room_flag_sets + 16, 0xABC);
    write_u64(room_flag_sets + 8 * 68, 1);
    for (uint32_t i = 0; i < 27; ++i) write_u8(tasks + i, static_cast<uint8_t>(i));
    for (uint32_t i = 0; i < 9; ++i) write_u8(trigger_bits + i, static_cast<uint8_t>(0xA0 + i));
    write_u8(resume_room, 12);
    write_u8(resume_entrance, 3);
    write_u32(play_time, 0x01020304);
    total = 0x12345;
    call(game::save_slots_reset_info);
    // Task and trigger bytes are set again after the reset, so these are the values the save picks
    // up whatever the reset did to them.
    for (uint32_t i = 0; i < 27; ++i) write_u8(tasks + i, static_cast<uint8_t>(i));
    for (uint32_t i = 0; i < 9; ++i) write_u8(trigger_bits + i, static_cast<uint8_t>(0xA0 + i));
    // The save fills the buffer only up to byte 119, yet all 128 bytes go out and count in the
    // checksum. The mark shows that the tail is carried along unchanged.
    for (uint32_t i = 120; i < 128; ++i) write_u8(save_buffer + i, 0x77);
    call(game::save_slot_write, 1);
    drain();

    std::array<uint8_t, 128> record{};
    record[2] = 1;                                         // logical slot
    record[3] = 0, record[4] = 0, record[5] = 0, record[6] = 0;  // counter 0
    for (int i = 0; i < 27; ++i) record[7 + i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 9; ++i) record[34 + i] = static_cast<uint8_t>(0xA0 + i);
    record[43] = 12, record[44] = 3;
    record[45] = 0x23, record[46] = 0x45;                  // low 16 bits of the total
    record[47] = 1, record[48] = 2, record[49] = 3, record[50] = 4;
    // Bits: 101, then 1010 1011 1100, then 1: 1011 0101 0111 1001.
    record[51] = 0b10110101;
    record[52] = 0b01111001;
    for (int i = 120; i < 128; ++i) record[i] = 0x77;      // whatever the buffer held
    // The checksum is worked out here from its rule and not by calling the game's routine, so an
    // error in that routine cannot hide in the expected image.
    uint32_t sum = 0xCC;
    for (int i = 2; i < 128; ++i) sum += static_cast<uint32_t>(record[i]) << (i & 3);
    record[0] = static_cast<uint8_t>(sum >> 8), record[1] = static_cast<uint8_t>(sum);

    // The first save after a reset goes to physical slot 3, at byte 32 + 128 x 3 = 416. Everything
    // else must still be 0xFF, which also shows that the spoiled block was replaced.
    std::vector<uint8_t> golden(2048, 0xFF);
    std::copy(record.begin(), record.end(), golden.begin() + 32 + 128 * 3);
    EXPECT_EQ(image(), golden);
    EXPECT_EQ(read_u32(saved_total), 0x12345u);

    // Read back, the saved total is set as player 0's (operation 9).
    call(game::save_slot_read, 3);
    // The record has only 16 bits for the total, so 0x12345 comes back as 0x2345.
    EXPECT_EQ(read_u32(saved_total), 0x2345u);
    EXPECT_EQ(neighbours.last(game::fn::func_15085710).words({"player", "operation", "value"}),
              (std::vector<uint32_t>{0, 9, 0x2345}));
}

TEST_F(SaveRecords, RoomFlagsRoundTrip) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint8_t>> widths;
    } cases[] = {
        {"widths 0, 1 and 64", {{3, 0}, {4, 1}, {5, 64}, {6, 7}}},
        {"every room 8 bits: exactly 552", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty list stands for 8 bits in every room: 69 x 8 = 552 bits, or 69 bytes, which
        // fill the record's bytes 51 to 119 exactly.
        if (c.widths.empty()) {
            for (uint32_t n = 0; n < 69; ++n) write_u8(widths_asset + 8 + n, 8);
        } else {
            widths({});
            for (auto [n, w] : c.widths) write_u8(widths_asset + 8 + n, w);
        }
        std::vector<uint64_t> sets;
        std::mt19937_64 random(7);
        for (uint32_t n = 0; n < 69; ++n) {
            sets.push_back(random());
            write_u64(room_flag_sets + 8 * n, sets.back());
        }
        call(game::save_slots_reset_info);
        call(game::save_slot_write, 0);
        drain();
        // Overwrites the live flags so that a room the read skipped would show. Rooms of width 0
        // must come back as 0, not keep this value.
        for (uint32_t n = 0; n < 69; ++n) write_u64(room_flag_sets + 8 * n, 0xDEAD);
        call(game::save_slot_read, static_cast<uint32_t>(summary_physical(0)));
        for (uint32_t n = 0; n < 69; ++n) {
            const uint32_t w = read_u8(widths_asset + 8 + n);
            // Shifting a 64-bit value by 64 is undefined, so full width gets its own case. A width
            // of 7 gives the mask 0x7F: bits above the width are not saved and read back as 0.
            const uint64_t mask = w >= 64 ? ~0ull : (1ull << w) - 1;
            EXPECT_EQ(read_u64(room_flag_sets + 8 * n), sets[n] & mask) << "room " << n;
        }
    }
}

// The widths ask for 69 x 64 = 4416 bits where the record has room for 552. Eight rooms take 512,
// which leaves 40 bits for the ninth; since flags are packed from the top bit down, the high 40
// survive.
TEST_F(SaveRecords, WidthsPastTheRecordStopAtByte119) {
    for (uint32_t n = 0; n < 69; ++n) write_u8(widths_asset + 8 + n, 64);
    for (uint32_t n = 0; n < 69; ++n) write_u64(room_flag_sets + 8 * n, ~0ull);
    for (uint32_t i = 120; i < 128; ++i) write_u8(save_buffer + i, 0x33);
    call(game::save_slots_reset_info);
    call(game::save_slot_write, 0);
    EXPECT_EQ(read_u8(save_buffer + 119), 0xFF);
    EXPECT_EQ(read_u8(save_buffer + 120), 0x33) << "nothing past the flag bytes";
    drain();
    call(game::save_slot_read, 3);
    EXPECT_EQ(read_u64(room_flag_sets + 8 * 7), ~0ull) << "rooms 0..7 take 512 bits";
    EXPECT_EQ(read_u64(room_flag_sets + 8 * 8), 0xFFFFFFFFFF000000ull) << "room 8 the top 40 of its 64";
    EXPECT_EQ(read_u64(room_flag_sets + 8 * 9), 0u) << "the rest read as 0";
}

TEST_F(SaveRecords, AnAbsentWidthTableSavesNoFlags) {
    neighbours.fake(game::fn::asset_load, 0);
    write_u64(room_flag_sets, ~0ull);
    call(game::save_slots_reset_info);
    call(game::save_slot_write, 0);
    EXPECT_EQ(read_u32(save_width_table), 0u);
    for (uint32_t i = flags_first; i <= flags_last; ++i) EXPECT_EQ(read_u8(save_buffer + i), 0) << i;
}

TEST_F(SaveRecords, ScanKeepsTheHigherCounterWhateverTheOrder) {
    // Copies of logical slot 0 with counters 5, 9, 7 in physical slots 0..2
    // (1, 2 and 3 tasks done); slot 3 holds logical slot 2.
    const int counters[4] = {5, 9, 7, 1};
    const uint8_t logical[4] = {0, 0, 0, 2};
    const uint8_t task_byte[4] = {0x01, 0x03, 0x07, 0x0F};
    for (uint32_t p = 0; p < 4; ++p) put_record(p, logical[p], counters[p], task_byte[p]);
    scan();
    EXPECT_EQ(summary_counter(0), 9);
    EXPECT_EQ(summary_physical(0), 1);
    EXPECT_EQ(read_u8(slot_summaries + 0xD), 2) << "tasks of the newest copy";
    EXPECT_EQ(summary_counter(2), 1);
    EXPECT_EQ(summary_counter(1), -1);
    for (uint32_t p = 0; p < 4; ++p) EXPECT_EQ(static_cast<int8_t>(read_u8(save_slot_map + p)), logical[p]) << p;
    // Counters are compared only between copies of the same logical slot. Logical slot 2 has
    // counter 1 but four tasks done, against two in the newest copy of slot 0, so its bits end up
    // in memory.
    EXPECT_EQ(read_u8(tasks), 0x0F) << "the most tasks among the newest copies";
    EXPECT_EQ(read_u8(save_scan_flag), 0);
    // A plain load (scan over) changes no summary.
    write_u32(slot_summaries + 8, 0xFFFFFFFF);
    call(game::save_slot_read, 1);
    EXPECT_EQ(summary_counter(0), -1);
}

TEST_F(SaveRecords, AScannedSlotWithFewerTasksLeavesTheBestProgress) {
    // Logical slot 0 with four tasks, then slot 1 (one task) and slot 2 (two)
    // newer in their own summaries: the progress stays that of slot 0.
    put_record(0, 0, 5, 0x0F);
    put_record(1, 1, 3, 0x01);
    // An older copy of logical slot 1 with three tasks. It loses to counter 3, so the slot's
    // summary keeps one task and this copy's bits are not considered.
    put_record(2, 1, 2, 0x07);
    put_record(3, 2, 1, 0x03);
    scan();
    EXPECT_EQ((std::vector<int32_t>{summary_counter(0), summary_counter(1), summary_counter(2)}), (std::vector<int32_t>{5, 3, 1}));
    EXPECT_EQ((std::vector<uint8_t>{read_u8(slot_summaries + 0xD), read_u8(slot_summaries + 16 + 0xD),
                                    read_u8(slot_summaries + 32 + 0xD)}),
              (std::vector<uint8_t>{4, 1, 2}));
    EXPECT_EQ(read_u8(tasks), 0x0F);
}

// Each read of the scan keeps the best progress found so far: a damaged copy
// (whose reset moves the bit set to a new block and clears it), an older
// copy and one with fewer tasks each get the backup copied back; the best
// flag comes from the copy that reached the best count and is never cleared.
TEST_F(SaveRecords, ScanKeepsTheBestProgressPastWorseCopies) {
    constexpr vaddr moved = tasks + 0x100;
    // Moves the bit set as well as clearing it, so a read that kept the old pointer across the
    // reset would put the backup back in the wrong block.
    neighbours.fake(game::fn::game_progress_clear, [](uint8_t* mem, recomp_context*) {
        game::write_u32(mem, task_progress_ptr, moved);
        for (uint32_t i = 0; i < task_progress_bytes; ++i) game::write_u8(mem, moved + i, 0);
    });
    struct Case {
        const char* name;
        uint8_t first_copy_trigger, last_copy_trigger;
        uint8_t best_flag;
    };
    for (const Case c : {Case{"the best copy's flag", 0x20, 0x00, 1}, Case{"a lesser copy's flag", 0x00, 0x20, 0}}) {
        SCOPED_TRACE(c.name);
        // The fake left the pointer at the moved block in the previous case, so each case points
        // it back first.
        write_u32(task_progress_ptr, tasks);
        put_copy(0, {.logical = 0, .counter = 5, .task_byte = 0x0F, .room = 31, .play_time = 0x00012345,
                     .total = 0x0456, .last_trigger_byte = c.first_copy_trigger});
        // Has the highest counter and the most task bits of the four, so it would win on both
        // counts if its checksum were ignored.
        put_copy(1, {.logical = 0, .counter = 9, .task_byte = 0xFF, .damaged = true});
        put_copy(2, {.logical = 0, .counter = 3, .task_byte = 0x01});
        put_copy(3, {.logical = 1, .counter = 2, .task_byte = 0x03, .last_trigger_byte = c.last_copy_trigger});
        // The reads are made one by one instead of through scan(), so the task bits can be checked
        // after each of them.
        call(game::save_slots_reset_info);
        call(game::save_slot_read, 0u);
        EXPECT_EQ(read_u8(tasks), 0x0F);
        call(game::save_slot_read, 1u);
        EXPECT_EQ(read_u8(moved), 0x0F) << "the damaged copy's reset";
        call(game::save_slot_read, 2u);
        EXPECT_EQ(read_u8(moved), 0x0F) << "the older copy";
        call(game::save_slot_read, 3u);
        EXPECT_EQ(read_u8(moved), 0x0F) << "the copy with fewer tasks";
        EXPECT_EQ(read_u8(save_best_flag), c.best_flag);
        EXPECT_EQ(static_cast<int16_t>(read_u16(save_best_tasks)), 4);
        const vaddr first = slot_summaries;
        EXPECT_EQ((std::vector<uint32_t>{read_u32(first + 0), read_u32(first + 4), read_u32(first + 8), read_u8(first + 0xC),
                                         read_u8(first + 0xD), read_u8(first + 0xE)}),
                  (std::vector<uint32_t>{0x00012345, 0x0456, 5, 31, 4, 0}));
        EXPECT_EQ(summary_counter(1), 2);
        EXPECT_EQ(read_u8(slot_summaries + 16 + 0xD), 2u);
        EXPECT_EQ(static_cast<int8_t>(read_u8(save_slot_map + 1)), -1) << "a damaged copy names no slot";
    }
}

// The write's clear of the flag bytes and the read's backup of the task
// progress bits go through the library's clear and copy: the backup lies in
// the read's own frame.
TEST_F(SaveRecords, RecordClearsAndCopiesGoThroughTheLibrary) {
    widths({{2, 9}});
    call(game::save_slots_reset_info);
    neighbours.clear_calls();
    test::watch_library_copies(neighbours);
    call(game::save_slot_write, 0);
    // Bytes 51 to 119 are the flag bytes. They are cleared before packing, so unused bits are
    // saved as 0 and not as leftovers of the record before.
    EXPECT_EQ(test::library_copies(neighbours, stack_top), (std::vector<std::string>{test::library_clear(save_buffer + 51, 69)}));
    drain();

    // Calls the real copy from within the fake: the call gets logged and the bytes still move,
    // which the check of the last task byte needs.
    neighbours.fake(game::fn::bcopy, [](uint8_t* r, recomp_context* c) { game::bcopy(r, c); });
    for (uint32_t i = 0; i < 27; ++i) write_u8(tasks + i, static_cast<uint8_t>(0x40 + i));
    neighbours.clear_calls();
    call(game::save_slot_read, 3u);  // not newer than its summary: the backup goes back
    const auto copies = neighbours.calls_to(game::fn::bcopy);
    ASSERT_EQ(copies.size(), 2u);
    const auto words = [](const test::DeclaredCall& d) { return d.words({"source", "destination", "length"}); };
    const vaddr backup = copies[0].address("destination");
    EXPECT_EQ(words(copies[0]), (std::vector<uint32_t>{tasks, backup, 27}));
    EXPECT_EQ(words(copies[1]), (std::vector<uint32_t>{backup, tasks, 27}));
    // The stack grows downwards, so a buffer in the frame of the read lies below stack_top and not
    // far from it.
    EXPECT_LT(backup, stack_top);
    EXPECT_GT(backup, stack_top - 0x1000) << "in the read's frame";
    EXPECT_EQ(read_u8(tasks + 26), 0x40 + 26);
}

TEST_F(SaveRecords, ErasingBreaksEveryScannedCopy) {
    // Physical slots 0 and 2 are marked as copies of logical slot 1, and slots 1 and 3 as copies
    // of slot 0. Erasing goes by this map, so every copy of the slot is hit; an older one left
    // whole would be found by the next scan.
    for (uint32_t p = 0; p < 4; ++p) write_u8(save_slot_map + p, p % 2 == 0 ? 1 : 0);
    fill_image(0x11);
    call(game::save_slot_erase, 1);
    const auto bytes = image();
    for (uint32_t b = 0; b < 256; ++b) {
        // Physical slots 0 and 2 start at blocks 4 and 36. Only the first two blocks of each are
        // overwritten, which takes in the checksum, the logical slot and the counter.
        const bool erased = b == 4 || b == 5 || b == 36 || b == 37;
        EXPECT_EQ(bytes[8 * b], erased ? 0xFF : 0x11) << "block " << b;
    }
    // While writes are stopped, nothing is written.
    fill_image(0x11);
    write_u8(serial_io_stop, 1);
    call(game::save_slot_erase, 1);
    EXPECT_EQ(image()[32], 0x11);
}

// A new paced write and a block read first finish the write still going
// out, block by block at its pace, so records never interleave.
TEST_F(SaveRecords, APendingWriteIsFinishedBeforeTheNextWriteOrRead) {
    for (uint32_t i = 0; i < 28; ++i) write_u8(frontend_setup_bytes + i, static_cast<uint8_t>(0x20 + i));
    call(game::frontend_options_save);
    call(game::mode_settings_save);
    ASSERT_EQ(writes.size(), 4u) << "the options are out before the settings start";
    drain();
    std::vector<uint32_t> blocks;
    for (const Write& w : writes) blocks.push_back(w.block);
    std::vector<uint32_t> expected = {0, 1, 2, 3};
    // Block 68 is byte 0x220 of the image, right after the fourth physical slot: 4 + 4 x 16 = 68.
    for (uint32_t b = 68; b < 82; ++b) expected.push_back(b);
    EXPECT_EQ(blocks, expected);
    for (uint32_t b = 1; b < 4; ++b) EXPECT_EQ(writes[b].time - writes[b - 1].time, countdown) << b;
    EXPECT_GE(writes[4].time - writes[3].time, countdown);

    // A load right after a save reads what the save puts out.
    for (uint32_t i = 0; i < 28; ++i) write_u8(frontend_setup_bytes + i, static_cast<uint8_t>(0x40 + i));
    call(game::frontend_options_save);
    // Clears the live bytes while the save is still pending, so the values checked below can only
    // have come back through the save memory.
    for (uint32_t i = 0; i < 28; ++i) write_u8(frontend_setup_bytes + i, 0);
    call(game::frontend_options_load);
    EXPECT_EQ(writes.size(), 18u + 4u);
    EXPECT_EQ(read_u8(frontend_setup_bytes), 0x40);
    EXPECT_EQ(read_u8(frontend_setup_bytes + 27), 0x40 + 27);
}

// A load request names the region to read; a negative index starts a new
// game instead; an index past the four regions, or one made while the room's
// entry settings hold requests off, asks for nothing.
TEST_F(SaveRecords, LoadRequestsByIndex) {
    struct Case {
        int32_t index;
        uint8_t blocked;
        uint8_t request, slot;
        bool new_game;
    } cases[] = {{0, 0, 1, 0, false}, {3, 0, 1, 3, false}, {4, 0, 0, 9, false}, {2, 1, 0, 9, false}, {-1, 0, 0, 9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Request code and slot get known values before each case. The 9 is not a valid slot, so
        // finding it afterwards shows that a refused request did not touch the slot either.
        write_u8(save_request_byte, 0);
        write_u8(save_request_slot, 9);
        write_u8(transitions_blocked, c.blocked);
        neighbours.clear_calls();
        call(game::load_request, static_cast<uint32_t>(c.index));
        EXPECT_EQ((std::vector<uint8_t>{read_u8(save_request_byte), read_u8(save_request_slot)}),
                  (std::vector<uint8_t>{c.request, c.slot}));
        EXPECT_EQ(neighbours.count(game::fn::game_progress_clear), c.new_game ? 1u : 0u);
    }
}

// A new game: the progress wiped first, then every room's flag set cleared
// (nothing past them), the first room, no play time and the new-game byte.
TEST_F(SaveRecords, ANewGameStateClearsEveryRoomsFlags) {
    constexpr uint64_t outside = 0x5A5A5A5A5A5A5A5Aull;
    // Marks the 8 bytes on either side of the flag sets, so a clear that starts early or runs one
    // room too far is caught.
    write_u64(room_flag_sets - 8, outside);
    write_u64(room_flag_sets + 8 * room_flag_set_count, outside);
    for (uint32_t n = 0; n < room_flag_set_count; ++n) write_u64(room_flag_sets + 8 * n, 0x0123456789ABCDEFull + n);
    write_u8(resume_room, 7);
    write_u32(play_time, 0x01020304);
    write_u8(new_game_byte, 0);
    uint64_t flags_seen = 0;
    // Looks at the last room's flags at the moment the progress is wiped. Had the flags been
    // cleared before, this would read 0.
    neighbours.fake(game::fn::game_progress_clear, [&](uint8_t* mem, recomp_context*) {
        flags_seen = game::read_u64(mem, room_flag_sets + 8 * 68);
    });
    call(game::game_state_reset);
    EXPECT_EQ(flags_seen, 0x0123456789ABCDEFull + 68) << "the progress is wiped first";
    for (uint32_t n = 0; n < room_flag_set_count; ++n) EXPECT_EQ(read_u64(room_flag_sets + 8 * n), 0u) << n;
    EXPECT_EQ(read_u64(room_flag_sets - 8), outside);
    EXPECT_EQ(read_u64(room_flag_sets + 8 * room_flag_set_count), outside);
    EXPECT_EQ(read_u8(resume_room), 24);
    EXPECT_EQ(read_u32(play_time), 0u);
    EXPECT_EQ(read_u8(new_game_byte), 1);
}

TEST_F(SaveRecords, PacedWriterSteps) {
    EXPECT_EQ(U32(call(game::eeprom_write_save, 1)), 0u) << "no job";
    EXPECT_EQ(neighbours.count(game::fn::message_receive_recomp), 0u);
    // Takes a queue, the first block, the source and a length in bytes: 16 bytes make blocks 10
    // and 11. Nothing is written yet, because the first block also waits for a timer.
    call(game::eeprom_write_start, controller_queue, 10, save_buffer, 16);
    EXPECT_EQ(U32(call(game::eeprom_write_save, 0)), 0u) << "12 ms not passed";
    now += countdown - 1;
    EXPECT_EQ(U32(call(game::eeprom_write_save, 0)), 0u) << "one count short of 12 ms";
    // The word at +12 holds the bytes still to go. A poll that comes too early must leave it as it
    // was.
    EXPECT_EQ(read_u32(eeprom_write_state + 12), 16u);
    now += 1;
    EXPECT_EQ(U32(call(game::eeprom_write_save, 0)), 1u);
    EXPECT_EQ(U32(call(game::eeprom_write_save, 1)), 1u);
    // Two blocks need three messages: the last one only confirms that the time after block 11 has
    // passed. Word 0 of the state is then 0, which marks the writer as idle.
    EXPECT_EQ(U32(call(game::eeprom_write_save, 1)), 0u) << "the message after the last block ends the job";
    EXPECT_EQ(read_u32(eeprom_write_state), 0u);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].block, 10u);
    EXPECT_EQ(writes[1].block, 11u);
    // A job of no bytes writes nothing.
    call(game::eeprom_write_start, controller_queue, 10, save_buffer, 0);
    drain();
    EXPECT_EQ(writes.size(), 2u);

    // A block the memory refuses abandons the rest of the job, re-arming nothing.
    neighbours.fake(game::fn::osEepromWrite_recomp, [this](uint8_t*, recomp_context* c) {
        writes.push_back({U32(c->r5), now, 0});
        c->r2 = U32(c->r5) == 21 ? 1 : 0;
    });
    call(game::eeprom_write_start, controller_queue, 20, save_buffer, 32);
    EXPECT_EQ(U32(call(game::eeprom_write_save, 1)), 1u);
    EXPECT_EQ(U32(call(game::eeprom_write_save, 1)), 0u) << "the refused block ends the job";
    EXPECT_EQ(read_u32(eeprom_write_state), 0u);
    EXPECT_EQ(read_u32(eeprom_write_state + 12), 0u);
    EXPECT_FALSE(armed);
    // With no timer armed, a wait would make the message fake throw. Returning 0 shows that the
    // writer sees there is no job before it waits.
    EXPECT_EQ(U32(call(game::eeprom_write_save, 1)), 0u);
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[3].block, 21u);
}

// The options and the mode settings go out paced to their own blocks, each
// with its checksum, and come back as they were saved; a pending reset
// writes nothing.
TEST_F(SaveRecords, OptionsAndSettingsRoundTripThroughTheirBlocks) {
    for (uint32_t i = 0; i < 28; ++i) write_u8(frontend_setup_bytes + i, static_cast<uint8_t>(0x10 + i));
    call(game::frontend_options_save);
    drain();
    for (uint32_t i = 0; i < 104; ++i) write_u8(mp_settings_record + i, static_cast<uint8_t>(3 * i + 1));
    call(game::mode_settings_save);
    drain();
    ASSERT_EQ(writes.size(), 4u + 14u);
    for (uint32_t b = 0; b < 4; ++b) EXPECT_EQ(writes[b].block, b);
    for (uint32_t b = 0; b < 14; ++b) EXPECT_EQ(writes[4 + b].block, 68 + b);
    const std::vector<uint8_t> bytes = image();
    // The two bytes in front of the data hold the checksum, high byte first, so 28 option bytes
    // end at index 29, the last index given to the checksum below.
    for (uint32_t i = 0; i < 28; ++i) EXPECT_EQ(bytes[2 + i], 0x10 + i) << i;
    EXPECT_EQ(bytes[0] << 8 | bytes[1], game::save_record_checksum(rdram, save_buffer, 29));
    // Starts at 2 because the save puts the checksum over the first two bytes of the record.
    for (uint32_t i = 2; i < 104; ++i) EXPECT_EQ(bytes[0x220 + i], static_cast<uint8_t>(3 * i + 1)) << i;
    EXPECT_EQ(bytes[0x220] << 8 | bytes[0x221], game::save_record_checksum(rdram, mp_settings_record, 103));

    for (uint32_t i = 0; i < 28; ++i) write_u8(frontend_setup_bytes + i, 0);
    write_u8(frontend_kept_byte, 0x42);
    call(game::frontend_options_load);
    for (uint32_t i = 0; i < 28; ++i) {
        if (frontend_setup_bytes + i != frontend_kept_byte) {
            EXPECT_EQ(read_u8(frontend_setup_bytes + i), 0x10 + i) << i;
        }
    }
    EXPECT_EQ(read_u8(frontend_kept_byte), 0x42) << "never taken from the save";
    // Neither the default value nor one from the record, so it changes only if the load falls back
    // to the defaults.
    write_u8(entries + 1, 0x99);
    for (uint32_t i = 2; i < 104; ++i) write_u8(mp_settings_record + i, 0);
    call(game::mode_settings_load);
    for (uint32_t i = 2; i < 104; ++i) EXPECT_EQ(read_u8(mp_settings_record + i), static_cast<uint8_t>(3 * i + 1)) << i;
    EXPECT_EQ(read_u8(entries + 1), 0x99) << "a valid record takes no defaults";

    write_u8(serial_io_stop, 1);
    // Differs from the saved 0x10, so the last check would see a write that went through in spite
    // of the stop flag.
    write_u8(frontend_setup_bytes, 0x77);
    call(game::frontend_options_save);
    call(game::mode_settings_save);
    drain();
    EXPECT_EQ(writes.size(), 18u);
    EXPECT_EQ(image()[2], 0x10);
}

TEST_F(SaveRecords, ServiceCarriesOutOneRequestAndFreesTheWidthTable) {
    call(game::save_slots_reset_info);
    call(game::save_request, 1);
    EXPECT_EQ(read_u8(save_request_byte), 2);
    call(game::func_1501C57C);
    EXPECT_EQ(read_u8(save_request_byte), 0);
    // The slot is already named here without a drain: the service starts the write and does not
    // wait for it to finish.
    EXPECT_EQ(summary_physical(1), 3);
    EXPECT_EQ(read_u32(save_width_table), 0u) << "given back after the request";
    const auto frees = neighbours.calls_to(game::fn::heap_free);
    ASSERT_EQ(frees.size(), 1u);
    EXPECT_EQ(frees[0].address("data"), widths_asset);
    // Requests refused by their functions.
    write_u8(transitions_blocked, 1);
    call(game::save_request, 0);
    call(game::load_request, 2);
    call(game::save_request, 3);
    EXPECT_EQ(read_u8(save_request_byte), 0);
    call(game::save_erase_request, 2);
    EXPECT_EQ(read_u8(save_request_byte), 3) << "erasing is not blocked";
    // The new game happens even though transitions are still blocked, and the erase request made
    // before it stays in place.
    call(game::load_request, -1);
    EXPECT_EQ(read_u8(save_request_byte), 3) << "a negative load resets and asks nothing";
    EXPECT_EQ(neighbours.count(game::fn::game_progress_clear), 1u);
    // The settings requests name their record by code alone, slot 0, blocked or not.
    const std::pair<recomp_func_t*, uint8_t> settings[] = {{game::mp_settings_load_request, 4},
                                                           {game::mode_settings_save_request, 5},
                                                           {game::frontend_options_load_request, 6},
                                                           {game::frontend_setup_save_request, 7}};
    for (const auto& [routine, code] : settings) {
        // An impossible slot beforehand shows that each of these requests sets the slot to 0
        // itself.
        write_u8(save_request_slot, 9);
        call(routine);
        EXPECT_EQ((std::vector<uint8_t>{read_u8(save_request_byte), read_u8(save_request_slot)}), (std::vector<uint8_t>{code, 0}));
    }
}

// A block the save memory refuses ends the read with its status: no later
// block is asked for.
TEST_F(SaveRecords, AFailedBlockReadEndsTheReadWithItsStatus) {
    std::vector<uint32_t> blocks;
    neighbours.fake(game::fn::osEepromRead_recomp, [&](uint8_t* mem, recomp_context* c) {
        blocks.push_back(U32(c->r5));
        // The second block asked for fails with status 4. Clearing the list further down restarts
        // this count, so the single-block read after it goes through.
        if (blocks.size() == 2) {
            c->r2 = 4;
            return;
        }
        osEepromRead_recomp(mem, c);
    });
    constexpr vaddr dst = 0x80310000;
    for (uint32_t i = 0; i < 24; i++) write_u8(dst + i, 0xEE);
    // 24 bytes are three blocks. The first is 0xFF and the next wraps to 0x00, where the failure
    // ends the read, so neither the second nor the third 8 bytes of the destination change.
    EXPECT_EQ(call(game::eeprom_read_blocks, pacing_queue, 0xFFu, dst, 24u), 4u);
    EXPECT_EQ(blocks, (std::vector<uint32_t>{0xFF, 0x00})) << "the block number wraps";
    EXPECT_EQ(read_u8(dst + 8), 0xEE);
    EXPECT_EQ(read_u8(dst + 16), 0xEE);
    blocks.clear();
    EXPECT_EQ(call(game::eeprom_read_blocks, pacing_queue, 3u, dst, 7u), 0u);
    EXPECT_EQ(blocks, (std::vector<uint32_t>{3})) << "a part block is read whole";
}

TEST_F(SaveRecords, MutatedImagesLoadWholeOrNotAtAll) {
    call(game::save_slots_reset_info);
    widths({{0, 20}, {5, 64}});
    for (uint32_t i = 0; i < 27; ++i) write_u8(tasks + i, 0x81);
    write_u8(resume_room, 33);
    call(game::save_slot_write, 0);
    drain();
    const std::vector<uint8_t> good = image();
    std::mt19937 random(1234);
    int loaded = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = good;
        const int flips = 1 + static_cast<int>(random() % 4);
        // The value is never 0, so each step alters the byte it hits. The positions cover the
        // whole record in physical slot 3, checksum included.
        for (int f = 0; f < flips; ++f) bytes[32 + 128 * 3 + random() % 128] ^= static_cast<uint8_t>(1 + random() % 255);
        put_image(bytes);
        write_u8(resume_room, 0);
        call(game::save_slot_read, 3);
        const uint8_t room = read_u8(resume_room);
        // Room 24 means the copy was refused and defaults were taken. Changes can cancel out in a
        // weighted sum, such as +4 at weight 1 against -1 at weight 4, so a changed record may
        // still pass; the room must then be the one in the image. The 0 set before the read would
        // show a load that did neither.
        EXPECT_TRUE(room == 24 || room == 33 || bytes[32 + 128 * 3 + 43] == room) << round;
        if (room != 24) ++loaded;
    }
    EXPECT_LT(loaded, 300) << "damaged copies are refused";
}

} // namespace save_records_test
