// The voice stream player's operations and its data source.
#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/sections/console_library.h"
#include "speech_fixture.h"
#include "support/game_heap.h"

namespace test {
namespace {

namespace sg = game::speech_globals;
namespace vs = game::voice_stream_record;
namespace st = game::voice_state;

constexpr uint32_t reader = 0x151F3C4C;

class VoiceStreamPlayer : public SpeechFixture {
protected:
    void SetUp() override {
        SpeechFixture::SetUp();
        plant_table_data();
        call(game::voice_stream_set_reader, reader);
    }
    void start(uint32_t length = 1000) { call(game::voice_stream_start, clip_rom, length); }
    uint32_t get_state() { return U32(call(game::voice_stream_get_state)); }
};

TEST_F(VoiceStreamPlayer, SetUpHooksAreStoredWhereTheBootPutsThem) {
    call(game::speech_decoder_set_print_hook, 0x15001234u);
    EXPECT_EQ(read_u32(field(vs::reader)), reader);
    EXPECT_EQ(read_u32(field(vs::text_hook)), 0x15001234u);
}

TEST_F(VoiceStreamPlayer, StartLoadsTheTablesOnceAndWaitsFivePasses) {
    start(1234);
    EXPECT_EQ(state(), st::starting);
    EXPECT_EQ(read_u8(field(vs::countdown)), 5u);
    EXPECT_EQ(read_u32(field(vs::rom_base)), clip_rom);
    EXPECT_EQ(read_u32(field(vs::length)), 1234u);
    EXPECT_EQ(read_u8(sg::speech_tables_loaded), 1u);
    EXPECT_NE(read_u32(sg::speech_pow43_block), 0u);
    EXPECT_EQ(read_u32(sg::speech_pow43_table), read_u32(sg::speech_pow43_block));
    const auto loads = neighbours.calls_to(game::fn::asset_load);
    ASSERT_EQ(loads.size(), 3u);
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(loads[i].u32("n"), 2u);
        // The count n covers two path words, 23 and then 4, 5 or 6, so the three tables are asked
        // for in this order.
        EXPECT_EQ(loads[i].raw().args[2], 23u) << "the path words, past the declared two";
        EXPECT_EQ(loads[i].raw().args[3], 4u + i);
        EXPECT_EQ(read_u32(sg::speech_huff_index + 4 * i), loaded_assets[i]);
        // The owner byte: the 12-byte header ends where the data begins, so byte 8 of it lies 4
        // before the data.
        EXPECT_EQ(read_u8(loaded_assets[i] - 12 + 8), 255u) << "tables are held past level changes";
    }
    const game::vaddr index = loaded_assets[0];
    // Word 1 has become an address inside the third asset. Were the second start to convert the
    // index again, the tree address would be in it twice.
    EXPECT_EQ(read_u32(index + 4), loaded_assets[2] + 8);

    // A second clip keeps the tables: no download and no second conversion.
    start(99);
    EXPECT_EQ(neighbours.count(game::fn::asset_load), 3u);
    EXPECT_EQ(read_u32(index + 4), loaded_assets[2] + 8);
    EXPECT_EQ(read_u32(field(vs::length)), 99u);
}

TEST_F(VoiceStreamPlayer, FailedTableLoadsGiveEverythingBack) {
    // The loads come in the order 4, 5, 6, so these rows fail with none, one and two tables
    // already loaded, and each must leave the heap as it was.
    for (const uint32_t missing : {4u, 5u, 6u}) {
        SCOPED_TRACE(missing);
        missing_assets = {missing};
        // A failed start leaves the stream in opening, so each row is put back to idle first.
        set_state(st::idle);
        start();
        EXPECT_EQ(state(), st::opening);
        EXPECT_EQ(get_state(), 0u);
        EXPECT_EQ(read_u8(sg::speech_tables_loaded), 0u);
        EXPECT_EQ(read_u32(sg::speech_pow43_block), 0u);
        EXPECT_EQ(game_heap_largest_free(rdram), heap_free_at_start);
    }
}

TEST_F(VoiceStreamPlayer, StartWithoutAReaderChangesNothing) {
    call(game::voice_stream_set_reader, 0u);
    // A state that a start with a reader would change to starting, so finding it unchanged shows
    // that start did nothing.
    set_state(st::playing);
    start();
    EXPECT_EQ(state(), st::playing);
    EXPECT_EQ(neighbours.count(game::fn::asset_load), 0u);
}

TEST_F(VoiceStreamPlayer, PauseResumeAndReportedStates) {
    struct Case {
        int32_t from;
        int32_t after_pause, after_resume;
        // idle, stopping and opening are all reported as 0, so a caller of voice_stream_get_state
        // cannot tell them apart.
        uint32_t reported;
    };
    // A clip paused twice while starting stays waiting for its decoder.
    const Case cases[] = {
        {st::idle, st::paused, st::idle, 0},           {st::playing, st::paused, st::playing, 1},
        {st::paused, st::paused, st::resuming, 2},      {st::stopping, st::paused, st::stopping, 0},
        {st::opening, st::paused, st::opening, 0},      {st::starting, st::paused_starting, st::starting, 5},
        {st::paused_starting, st::paused_starting, st::starting, 6}, {st::resuming, st::paused, st::resuming, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        set_state(c.from);
        EXPECT_EQ(get_state(), c.reported);
        // Differs from 5, so the check can tell a count restarted by resume from one left alone.
        // Only the two paused states restart it.
        write_u8(field(vs::countdown), 2);
        call(game::voice_stream_resume);
        EXPECT_EQ(state(), c.after_resume);
        const bool waits = c.from == st::paused || c.from == st::paused_starting;
        EXPECT_EQ(read_u8(field(vs::countdown)), waits ? 5u : 2u);
        set_state(c.from);
        call(game::voice_stream_pause);
        EXPECT_EQ(state(), c.after_pause);
    }
    set_state(st::playing);
    call(game::voice_stream_stop);
    EXPECT_EQ(state(), st::stopping);
    // Every operation that changes the state brackets it with the mask.
    EXPECT_EQ(neighbours.count(game::fn::set_interrupt_mask_recomp) % 2, 0u);
}

TEST_F(VoiceStreamPlayer, VolumePanAndFilterSettings) {
    struct Volume {
        int32_t volume, fade;
        uint32_t target;
    };
    // The volume is held between 0 and 32767, while the fade length is stored as given; the
    // rounding of 11010 up to 11040 comes later, in the service pass.
    for (const Volume v : {Volume{40000, 0, 32767}, Volume{-5, 11010, 0}, Volume{1234, 184, 1234}}) {
        call(game::voice_stream_set_volume, v.volume, v.fade);
        EXPECT_EQ(read_u32(field(vs::volume_target)), v.target);
        EXPECT_EQ(static_cast<int32_t>(read_u32(field(vs::fade_len))), v.fade);
    }

    write_u16(field(vs::pan_now), 64);
    // The last argument chooses between gliding and jumping: with 0 pan_now keeps 64 and the
    // passes move it, with 1 it takes the target at once. Targets are held between 0 and 127.
    call(game::voice_stream_set_pan, 200, 0);
    EXPECT_EQ(read_u16(field(vs::pan_target)), 127u);
    EXPECT_EQ(read_u16(field(vs::pan_now)), 64u);
    call(game::voice_stream_set_pan, -3, 1);
    EXPECT_EQ(read_u16(field(vs::pan_target)), 0u);
    EXPECT_EQ(read_u16(field(vs::pan_now)), 0u);

    call(game::voice_stream_set_filter, 10, 11000);
    EXPECT_EQ(read_u16(field(vs::filter_amount)), 10u);
    EXPECT_EQ(read_u16(field(vs::filter_freq)), 11000u);
    EXPECT_EQ(read_u32(field(vs::filter_reinit)), 2u);
    // The first call asked with 2. A 1 already present must not be raised back to 2. The amount
    // keeps only its low 16 bits, so 0x12345 is stored as 0x2345.
    write_u32(field(vs::filter_reinit), 1);
    call(game::voice_stream_set_filter, 0x12345, 0);
    EXPECT_EQ(read_u16(field(vs::filter_amount)), 0x2345u);
    EXPECT_EQ(read_u32(field(vs::filter_reinit)), 1u) << "a pending rebuild is kept";
}

TEST_F(VoiceStreamPlayer, ReadsServeTheClipAndStopAtItsEnd) {
    std::vector<uint8_t> clip(100);
    // Byte i holds i + 1, so the value read names its offset in the clip and is never 0, the value
    // planted to mean that nothing was copied.
    for (size_t i = 0; i < clip.size(); i++) clip[i] = static_cast<uint8_t>(i + 1);
    plant_clip(clip);
    struct Read {
        int32_t count, offset;
        uint32_t delivered;
        uint32_t first_byte;  // of the clip, or 0 when nothing is copied
        uint32_t position_after;
    };
    // An offset of -1 reads on from the stored position; an offset of 0 or more moves the position
    // first, even when no byte follows: 120 is kept though the clip has 100 bytes. A read of 20 at
    // 90 is cut to the 10 bytes left and ends on the byte 100.
    const Read reads[] = {
        {10, 0, 10, 1, 10},     // from the start
        {5, -1, 5, 11, 15},     // going on
        {20, 90, 10, 91, 100},  // cut at the end
        {4, -1, 0, 0, 100},     // at the end: nothing
        {4, 120, 0, 0, 120},    // past the end: nothing
        {0, 3, 0, 0, 3},        // an empty read
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.offset);
        write_u8(destination, 0);
        EXPECT_EQ(U32(call(game::voice_stream_read, 0u, destination, r.count, r.offset)), r.delivered);
        EXPECT_EQ(read_u8(destination), r.first_byte);
        if (r.delivered != 0) {
            EXPECT_EQ(read_u8(destination + r.delivered - 1), r.first_byte + r.delivered - 1);
        }
        EXPECT_EQ(read_u32(field(vs::position)), r.position_after);
    }
    const auto dma = neighbours.calls_to(dma_routine);
    ASSERT_EQ(dma.size(), 3u) << "only reads with bytes to deliver reach the DMA routine";
    EXPECT_EQ(dma[2].args[0], clip_rom + 90);
    EXPECT_EQ(dma[2].args[1], 10u);
    EXPECT_EQ(dma[2].args[2], 0u);
}

TEST_F(VoiceStreamPlayer, UnservedReadsDeliverNothingAndPrefetchAsksAhead) {
    plant_clip(std::vector<uint8_t>(50, 7));
    write_u32(field(vs::position), 8);
    // A failed transfer must leave the position at 8, so the same bytes can be asked for again.
    audio_dma->fails = true;
    write_u8(destination, 0);
    EXPECT_EQ(U32(call(game::voice_stream_read, 0u, destination, 4, -1)), 0u);
    EXPECT_EQ(read_u8(destination), 0u);
    EXPECT_EQ(read_u32(field(vs::position)), 8u);

    neighbours.clear_calls();
    call(game::voice_stream_prefetch);
    const auto dma = neighbours.calls_to(dma_routine);
    ASSERT_EQ(dma.size(), 1u);
    EXPECT_EQ(dma[0].args[0], clip_rom + 8);
    // The prefetch starts at the position and asks for 2064 bytes, although the planted clip has
    // only 50.
    EXPECT_EQ(dma[0].args[1], 2064u);
}

} // namespace
} // namespace test
