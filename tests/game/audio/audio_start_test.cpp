// The sound system's start on a synthetic cartridge (bank file, sample
// parts, sequence table): the records and buffers it makes, the sizes of
// the sequences, a start that runs out of audio heap.
#include <gtest/gtest.h>

#include <set>

#include "game/audio/audio_frames.h"
#include "game/audio/audio_heap.h"
#include "game/audio/audio_start.h"
#include "game/audio/data_cache.h"
#include "game/audio/records.h"
#include "game/audio/sample_dma.h"
#include "game/audio/speech.h"
#include "game/dialogue/speech.h"
#include "game/hud/message_ring.h"
#include "game/kernel/fatal.h"
#include "game/sections/console_library.h"
#include "start_fixture.h"

namespace audio_start_test {

using game::vaddr;
using namespace game::audio;
namespace at = game::audio_at;
namespace frame_rec = audio_frame_record;
namespace dma = sample_dma_buffer;

constexpr vaddr audio_heap_end = 0x80044B20 + 0x3E000;

using audio_test::AudioStartUp;

TEST_F(AudioStartUp, SoundInitMakesTheSynthesizerPlayersAndAudioThread) {
    put_sound_bank(std::vector<uint32_t>(150, 64));
    call(game::sound_init);

    // The synthesizer took the sound manager's routines, the sample base and
    // the accepted rate.
    const vaddr synth = read_u32(at::audio_synthesizer);
    EXPECT_EQ(synth, at::audio_globals_record);
    EXPECT_EQ(read_u32(at::audio_globals_record_ptr), at::audio_globals_record);
    namespace s = synthesizer;
    const std::pair<uint32_t, uint32_t> synth_words[] = {
        {s::dma_setup, game::fn::sample_dma_setup.address},
        {s::loader_select, game::fn::audio_data_cache_new.address},
        {s::release, game::fn::audio_data_release.address},
        {s::retain, game::fn::audio_data_retain.address},
        {s::release_free, game::fn::audio_data_release_free.address},
        {s::sample_rom_base, where.at({23, 2})},
        {s::output_rate, output_rate}, {s::fx_bus_count, 2},           {s::max_pvoices, 40},
    };
    for (const auto& [offset, value] : synth_words) EXPECT_EQ(read_u32(synth + offset), value) << "synthesizer +" << offset;

    // Frame sizes, and the frame records with buffers of the largest frame.
    EXPECT_EQ(read_u32(at::audio_frame_normal), 736u);
    EXPECT_EQ(read_u32(at::audio_frame_reduced), 552u);
    EXPECT_EQ(read_u32(at::audio_frame_largest), 820u);
    EXPECT_EQ(read_u32(at::audio_list_capacity), list_capacity);
    std::set<vaddr> blocks;
    for (uint32_t i = 0; i < frame_rec::count; i++) {
        const vaddr r = frame_record(i);
        EXPECT_EQ(read_u16(r + frame_rec::done_type), 2u);
        EXPECT_EQ(read_u32(r + frame_rec::self), r);
        blocks.insert(r);
        blocks.insert(read_u32(r + frame_rec::buffer));
    }
    for (uint32_t i = 0; i < 2; i++) blocks.insert(read_u32(at::audio_command_lists + 4 * i));
    // The sample-DMA records in address order, each with its own window.
    for (uint32_t i = 0; i < dma::count; i++) {
        const vaddr r = at::sample_dma_buffers + dma::size * i;
        EXPECT_EQ(read_u32(r + dma::next), i + 1 < dma::count ? r + dma::size : 0u);
        EXPECT_EQ(read_u32(r + dma::prev), i > 0 ? r - dma::size : 0u);
        blocks.insert(read_u32(r + dma::buffer));
    }
    EXPECT_EQ(blocks.size(), 3 * 2 + 2 + dma::count) << "every block its own";
    for (vaddr b : blocks) {
        EXPECT_GE(b, 0x80044B20u);
        EXPECT_LT(b, audio_heap_end);
    }
    namespace data = audio_data_record;
    const vaddr last_data = at::audio_data_records + data::size * (data::count - 1);
    EXPECT_EQ(read_u32(at::audio_data_records + data::next), at::audio_data_records + data::size);
    EXPECT_EQ(read_u32(last_data + data::next), 0u);
    EXPECT_EQ(read_u32(last_data + data::prev), last_data - data::size);

    // The speech ring and the decoder's message routine.
    EXPECT_EQ(read_u32(at::speech_message_ring + game::msg_ring::base), at::speech_message_storage);
    EXPECT_EQ(read_u32(at::speech_message_ring + game::msg_ring::size), 64u);
    EXPECT_EQ(neighbours.calls_to(game::fn::speech_decoder_set_print_hook).at(0).u32("hook"), game::fn::speech_message_hook.address);

    // Console thread 4 below the data cache's state, started once the
    // started byte is set.
    const auto created = neighbours.calls_to(game::fn::thread_create_recomp).at(0);
    EXPECT_EQ((std::vector<uint32_t>{created.address("thread"), created.u32("id"), created.u32("entry"),
                                     created.u32("argument"), created.u32("stack_top"), created.u32("priority")}),
              (std::vector<uint32_t>{at::audio_thread, 4, game::fn::audio_thread_main.address, 0, 0x800406A0, 12}));
    EXPECT_EQ(started_when_thread_started, 1);
    // Each queue is made over its own slots.
    std::vector<std::vector<uint32_t>> queues;
    for (const auto& q : neighbours.calls_to(game::fn::message_queue_create_recomp)) {
        queues.push_back(q.words({"queue", "messages", "count"}));
    }
    EXPECT_EQ(queues, (std::vector<std::vector<uint32_t>>{
                          {at::audio_task_done_queue, at::audio_task_done_slots, 8},
                          {at::audio_thread_queue, at::audio_thread_queue_slots, 8},
                          {at::sample_dma_queue, at::sample_dma_queue_slots, 32},
                          {at::audio_data_queue, at::audio_data_queue_slots, 40},
                      }));

    // The bank file in place, three idle sequence players on its first bank,
    // the sound player, output mode 4 and both buses in mode 2.
    const vaddr file = read_u32(at::sound_bank) - bank.banks[0];
    EXPECT_EQ(read_u32(file + 4), read_u32(at::sound_bank));
    std::set<vaddr> players;
    for (uint32_t slot = 0; slot < 3; slot++) {
        players.insert(read_u32(at::music_players + 4 * slot));
        EXPECT_EQ(read_u16(at::seq_slot_loaded + 2 * slot), 0xFFFFu);
        EXPECT_EQ(read_u32(at::seq_slot_buffers + 4 * slot), 0u);
    }
    EXPECT_EQ(players.size(), 3u);
    EXPECT_NE(read_u32(at::sound_player), 0u);
    EXPECT_EQ(read_u8(at::audio_surround_flag), 1u);
    EXPECT_EQ(read_u8(at::fx_bus_mode), 2u);
    EXPECT_EQ(read_u8(at::fx_bus_mode + 1), 2u);
}

TEST_F(AudioStartUp, SequenceSizesAreEvenAndSlotsPastTheTableReadZero) {
    put_sound_bank({1001, 1000, 7, 0});
    for (uint32_t n = 0; n < sequence_slots; n++) write_u16(at::seq_lengths + 2 * n, 0xABCD);
    call(game::sound_init);
    EXPECT_EQ(sequence_size(0), 1002u);
    EXPECT_EQ(sequence_size(1), 1000u);
    EXPECT_EQ(sequence_size(2), 8u);
    EXPECT_EQ(sequence_size(3), 0u);
    for (uint32_t n = 4; n < sequence_slots; n++) EXPECT_EQ(sequence_size(n), 0u) << "slot " << n;
    // The table's offsets became cartridge addresses.
    const vaddr table = read_u32(at::seq_table);
    EXPECT_EQ(read_u32(table + 4 + 8), where.at({23, 3}) + 0x110);
}

// The sequence table's block is asked for by its own size, count × 8 + 4
// bytes; its read, of whole 16-byte pieces, fits the block mode 2 rounds.
TEST_F(AudioStartUp, TheSequenceTableIsAskedForByItsSize) {
    put_sound_bank(std::vector<uint32_t>(150, 64));
    std::vector<vaddr> blocks;
    neighbours.fake(game::fn::heap_alloc, [&](uint8_t* rdram, recomp_context* c) {
        game::heap_alloc(rdram, c);
        blocks.push_back(U32(c->r2));
    });
    call(game::sound_init);
    std::vector<std::vector<uint32_t>> asked;
    for (const auto& c : neighbours.calls_to(game::fn::heap_alloc)) asked.push_back(c.words({"size", "owner", "mode", "policy"}));
    ASSERT_GE(asked.size(), 3u);
    EXPECT_EQ(asked[1], (std::vector<uint32_t>{16, 1, 2, 0})) << "the table's head";
    EXPECT_EQ(asked[2], (std::vector<uint32_t>{150 * 8 + 4, 255, 2, 0}));
    const vaddr table = read_u32(at::seq_table);
    EXPECT_EQ(table, blocks.at(2));
    EXPECT_EQ(read_u32(table + 4 + 8 * 149 + 4), 64u) << "the last entry read whole";
}

TEST_F(AudioStartUp, FrameSizesFollowTheRateTheInterfaceAccepted) {
    put_sound_bank(std::vector<uint32_t>(150, 64));
    accepted_rate = 22080;
    call(game::sound_init);
    EXPECT_EQ(neighbours.calls_to(game::fn::ai_set_frequency_recomp).at(0).u32("frequency"), output_rate);
    EXPECT_EQ(read_u32(at::audio_frame_normal), 920u);
    EXPECT_EQ(read_u32(at::audio_frame_largest), 1004u);
    EXPECT_EQ(read_u32(read_u32(at::audio_synthesizer) + synthesizer::output_rate), 22080u);
    // Each frame's buffer holds its largest frame: the next block starts
    // no earlier than its end.
    const vaddr first = frame_record(0), second = frame_record(1);
    EXPECT_GE(second, read_u32(first + frame_rec::buffer) + 1004 * 4);
}

// The two effect lists come from the console data, bus 0's from its start
// and bus 1's from byte 264; the data cache's records are cleared before
// they are chained.
TEST_F(AudioStartUp, EachBusTakesItsOwnEffectListAndTheCacheRecordsStartClear) {
    put_sound_bank(std::vector<uint32_t>(150, 64));
    struct List {
        uint32_t length, input_tap, output_tap, gain;
    } lists[2] = {{1024, 40, 300, 0x2000}, {2048, 72, 900, 0x1800}};
    for (uint32_t b = 0; b < 2; b++) {
        const List& l = lists[b];
        const uint32_t words[10] = {1, l.length, l.input_tap, l.output_tap, 0x1000, 0, l.gain, 0, 0, 0};
        for (uint32_t i = 0; i < 10; i++) write_u32(at::fx_param_lists + 264 * b + 4 * i, words[i]);
    }
    namespace data = audio_data_record;
    for (uint32_t i = 0; i < data::size * data::count; i += 4) write_u32(at::audio_data_records + i, 0xA5A5A5A5);

    call(game::sound_init);
    const vaddr buses = read_u32(read_u32(at::audio_synthesizer) + synthesizer::fx_buses);
    for (uint32_t b = 0; b < 2; b++) {
        SCOPED_TRACE(b);
        const vaddr unit = read_u32(buses + fx_bus::size * b + fx_bus::effect);
        ASSERT_NE(unit, 0u);
        EXPECT_EQ(read_u32(unit + effect_unit::length), lists[b].length);
        const vaddr section = read_u32(unit + effect_unit::sections);
        EXPECT_EQ(read_u32(section + delay_section::input_tap), lists[b].input_tap);
        EXPECT_EQ(read_u32(section + delay_section::output_tap), lists[b].output_tap);
        EXPECT_EQ(read_u16(section + delay_section::gain), lists[b].gain);
    }
    for (uint32_t i = 0; i < data::count; i++) {
        const vaddr r = at::audio_data_records + data::size * i;
        EXPECT_EQ((std::vector<uint32_t>{read_u32(r + data::token), read_u32(r + data::owner), read_u32(r + data::buffer),
                                         read_u32(r + 0x14)}),
                  (std::vector<uint32_t>{0, 0, 0, 0}))
            << "record " << i;
    }
}

// A start whose audio heap runs out stops with the heap message before any
// record at address 0 is written or the thread exists.
class AudioStartHeap : public AudioStartUp, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(AudioStartHeap, RunningOutStopsTheGameWithTheHeapMessage) {
    const vaddr heap = at::audio_heap, config = 0x80300000, output = 0x80300100;
    const auto start = [&](uint32_t heap_size) {
        call(game::audio_heap_init, heap, 0x80044B20u, heap_size);
        for (uint32_t a = config; a < config + 0x3C; a += 4) write_u32(a, 0);
        write_u32(config + synth_config::max_pvoices, 8);
        write_u32(config + synth_config::max_updates, 16);
        write_u32(config + synth_config::fx_bus_count, 1);
        write_u32(config + synth_config::heap, heap);
        write_u32(output, output_rate);
        write_u32(output + 4, 1);
        write_u32(output + 8, list_capacity);
        return stop_of([&] { call(game::audio_start, config, 12u, output); });
    };
    // What a whole start takes.
    ASSERT_FALSE(start(0x3E000));
    const uint32_t used = read_u32(read_u32(at::audio_frame_records + 8) + frame_rec::buffer) + 820 * 4 - 0x80044B20;
    write_u8(at::audio_started, 0);
    write_u32(at::audio_globals, 0);
    write_u32(at::audio_synthesizer, 0);
    neighbours.clear_calls();

    for (vaddr a = 0x80000000; a < 0x80000100; a += 4) write_u32(a, 0x5A5A5A5A);
    const auto stop = start(used - GetParam());
    ASSERT_TRUE(stop);
    EXPECT_EQ(read_u32(game::run_phase), game::fatal_word(game::FatalCode::HEAP_RAN_OUT_OF_MEMORY));
    EXPECT_EQ(stop->caller, game::fn::audio_start.address);
    EXPECT_TRUE(neighbours.calls_to(game::fn::thread_create_recomp).empty());
    EXPECT_EQ(read_u8(at::audio_started), 0u);
    for (vaddr a = 0x80000000; a < 0x80000100; a += 4) EXPECT_EQ(read_u32(a), 0x5A5A5A5Au) << std::hex << a;
}

// Short by one chunk: the last frame buffer, a command list, a sample-DMA
// window.
INSTANTIATE_TEST_SUITE_P(Blocks, AudioStartHeap,
                         ::testing::Values(16u, 3 * (820u * 4 + 144) + 3072 * 8, 3 * (820u * 4 + 144) + 2 * 3072 * 8 + 20 * 2048));

} // namespace audio_start_test
