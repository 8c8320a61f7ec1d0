// The synthesizer's set-up, its clients and the time conversions.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <initializer_list>

#include "game/audio/effects.h"
#include "game/audio/sample_dma.h"
#include "synth_fixture.h"

namespace synth_setup_test {

using namespace game::audio;
using audio_test::SynthSpec;
using game::vaddr;

// Adds a list walk to the synthesizer fixture, so the tests can check the physical voices in the
// order the set-up linked them.
class SynthSetup : public audio_test::SynthFixture {
protected:
    // The physical voices of a list, head first.
    std::vector<vaddr> list_of(uint32_t head_offset) {
        std::vector<vaddr> out;
        // The link is the first word of a physical voice, so it is read at offset 0; a link of 0
        // ends the list. An empty list gives an empty vector.
        for (vaddr v = read_u32(synth + head_offset); v != 0; v = read_u32(v)) out.push_back(v);
        return out;
    }
};

// The count is treated as signed: -3 is stored as 0xFFFFFFFD, and an unsigned comparison would
// hold it to 2 instead of 1.
TEST_F(SynthSetup, BusCountIsHeldToOneOrTwo) {
    const struct {
        int32_t requested;
        uint32_t buses;
    } rows[] = {{0, 1}, {1, 1}, {2, 2}, {5, 2}, {-3, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.requested);
        // audio_init sets up nothing while a synthesizer is named, so both pointers are cleared
        // before each row. Without this, the rows after the first would read a record that was not
        // set up.
        write_u32(game::audio_at::audio_globals, 0);
        write_u32(game::audio_at::audio_synthesizer, 0);
        make_synth({.buses = static_cast<uint32_t>(row.requested)});
        EXPECT_EQ(read_u32(synth + synthesizer::fx_bus_count), row.buses);
    }
}

// A bus of effect type 0 has no effect but its filter records like any bus.
// The heap's memory holds garbage, so every clear shows.
TEST_F(SynthSetup, EveryBusGetsAnIdleFilterAndTypedBusesAnEffect) {
    // The 16 in this block is the length that the effect is checked for below.
    const vaddr params = place_words({1, 16, 0, 8, 0, 0, 0x4000, 0, 0, 0});
    // Bus 0 has type 0 and no parameters and bus 1 has type 6 with the block above, so one set-up
    // covers both cases.
    make_synth({.buses = 2, .fx_type = {0, 6}, .fx_params = {0, params}, .arena_fill = 0xA5});
    EXPECT_EQ(read_u32(bus(0) + fx_bus::effect), 0u);
    const vaddr effect = read_u32(bus(1) + fx_bus::effect);
    EXPECT_NE(effect, 0u);
    EXPECT_EQ(read_u32(bus(1) + fx_bus::created_effect), effect);
    EXPECT_EQ(read_u32(effect + effect_unit::length), 16u);
    for (uint32_t b = 0; b < 2; b++) {
        SCOPED_TRACE(b);
        const vaddr filter = read_u32(bus(b) + fx_bus::filter);
        // This has to be an ASSERT because the filter's address is read through in the next lines.
        ASSERT_NE(filter, 0u);
        EXPECT_EQ(read_u16(filter + lowpass_filter::resonance), 0u);
        EXPECT_NE(read_u32(filter + lowpass_filter::state[0]), 0u);
        // The two states must be separate blocks, or work on one would overwrite the other.
        EXPECT_NE(read_u32(filter + lowpass_filter::state[1]), read_u32(filter + lowpass_filter::state[0]));
        EXPECT_EQ(read_u32(bus(b) + fx_bus::voices), 0u);
        EXPECT_EQ(read_u32(bus(b) + fx_bus::voices + 4), 0u);
    }
    const vaddr main = read_u32(synth + synthesizer::main_bus);
    EXPECT_EQ(read_u32(main + main_bus::pull_handler), game::fn::fx_bus_pull.address);
}

// On a heap and a synthesizer record holding garbage, so that every field
// the set-up clears shows.
TEST_F(SynthSetup, PoolsAndPhysicalVoicesStartAsSpecified) {
    // The update pool is linked by the set-up itself: the routine that frees
    // an update is never entered.
    neighbours.fake(game::fn::synth_free_update);
    // Three voices, five updates and a rate other than the fixture's default keep the values
    // apart, so a field filled from the wrong setting shows.
    make_synth({.pvoices = 3, .updates = 5, .rate = 32000, .arena_fill = 0xA5});
    EXPECT_EQ(neighbours.count(game::fn::synth_free_update), 0u);
    EXPECT_EQ(read_u32(synth + synthesizer::output_rate), 32000u);
    EXPECT_EQ(read_u32(synth + synthesizer::chunk_samples), 184u);
    EXPECT_EQ(read_u32(synth + synthesizer::max_pvoices), 3u);
    EXPECT_EQ(read_u32(synth + synthesizer::dma_setup), dma_setup);
    EXPECT_EQ(read_u32(synth + synthesizer::release), release_routine);
    EXPECT_EQ(read_u32(synth + synthesizer::heap), heap);
    EXPECT_EQ(free_updates(), 5u);
    // The last update made is at the head, the first at the end.
    const vaddr head = read_u32(synth + synthesizer::free_updates);
    // The updates lie side by side and were linked in rising address order, each at the head.
    // Entry k is therefore k sizes below the head, and the fifth lies four sizes below it.
    for (vaddr u = head, k = 0; u != 0; u = read_u32(u + param_update::next), k++) {
        EXPECT_EQ(u, head - param_update::size * k);
    }
    // The entries with + 4 are the second words of two list heads; the first words are checked by
    // the empty walks below.
    const std::initializer_list<uint32_t> cleared = {synthesizer::clients, synthesizer::param_time,
                                                     synthesizer::sample_clock, synthesizer::allocated_pvoices + 4,
                                                     synthesizer::retiring_pvoices + 4};
    for (uint32_t word : cleared) {
        EXPECT_EQ(read_u32(synth + word), 0u) << "synthesizer +" << word;
    }
    EXPECT_TRUE(list_of(synthesizer::allocated_pvoices).empty());
    EXPECT_TRUE(list_of(synthesizer::retiring_pvoices).empty());

    const std::vector<vaddr> free = list_of(synthesizer::free_pvoices);
    ASSERT_EQ(free.size(), 3u);
    // The voices are adjacent as well: with three of them, the head lies two sizes above the last
    // entry.
    EXPECT_EQ(free[0], free[2] + 2 * pvoice::size) << "the last one made is at the head";
    EXPECT_EQ(neighbours.count(game::fn::sample_dma_setup), 3u);
    for (vaddr pv : free) {
        SCOPED_TRACE(pv);
        EXPECT_EQ(read_u32(pv + pvoice::owner), 0u);
        EXPECT_EQ(read_u32(pv + pvoice::dma), dma_routine);
        EXPECT_EQ(static_cast<int16_t>(read_u16(pv + pvoice::left_rate)), 1);
        EXPECT_EQ(read_u16(pv + pvoice::left_rate_fraction), 0u);
        EXPECT_EQ(static_cast<int16_t>(read_u16(pv + pvoice::right_rate)), 1);
        EXPECT_EQ(read_u16(pv + pvoice::right_rate_fraction), 0u);
        // These start at 1, not 0, so neither cleared memory nor the 0xA5 fill would pass.
        for (auto field : {pvoice::left_gain, pvoice::right_gain, pvoice::left_target, pvoice::right_target, pvoice::volume}) {
            EXPECT_EQ(read_u16(pv + field), 1u);
        }
        EXPECT_EQ(read_f32(pv + pvoice::pitch), 1.0f);
        EXPECT_EQ(read_u32(pv + pvoice::active), 0u);
        EXPECT_EQ(read_u32(pv + pvoice::envelope_changed), 1u);
        EXPECT_EQ(read_u32(pv + pvoice::decoder_first), 1u);
        EXPECT_EQ(read_u32(pv + pvoice::resampler_first), 1u);
        EXPECT_NE(read_u32(pv + pvoice::decoder_state), 0u);
        // The state blocks follow one another in the heap, each its own size.
        const struct {
            uint32_t block, next, bytes;
        } blocks[] = {{pvoice::decoder_state, pvoice::loop_state, 32},
                      {pvoice::loop_state, pvoice::resampler_state, 32},
                      {pvoice::resampler_state, pvoice::envmixer_state, 32},
                      {pvoice::envmixer_state, pvoice::filter_state, 80}};
        // Each size is the distance from one block's address to the next. The filter's block comes
        // last, so its own size is not checked here.
        for (const auto& b : blocks) {
            EXPECT_EQ(read_u32(pv + b.next) - read_u32(pv + b.block), b.bytes) << "state block +" << b.block;
        }
        for (auto half : {pvoice::pan, pvoice::send_left, pvoice::send_right, pvoice::filter_cutoff,
                          pvoice::filter_resonance}) {
            EXPECT_EQ(read_u16(pv + half), 0u) << "halfword +" << half;
        }
        const std::initializer_list<uint32_t> zero_words = {
            pvoice::frame_position, pvoice::next_frame,   pvoice::unity_pitch,  pvoice::resampler_carry, pvoice::ramp_time,
            pvoice::ramp_length,    pvoice::updates_head, pvoice::updates_tail, pvoice::filter_flags};
        for (uint32_t word : zero_words) {
            EXPECT_EQ(read_u32(pv + word), 0u) << "word +" << word;
        }
        EXPECT_EQ(read_u8(pv + pvoice::gain_group), 0u);
    }
    // The DMA set-up is handed each voice's own state word.
    EXPECT_EQ(neighbours.calls_to(game::fn::sample_dma_setup)[0].address("state"), free[2] + pvoice::dma_state);
}

// Set-up depends on two pointers: with both set, a second call changes neither, and the heap's
// current position shows that no memory was taken. The last part clears one pointer and leaves the
// other.
TEST_F(SynthSetup, OnlyTheFirstAudioInitCounts) {
    make_synth({.pvoices = 2});
    const uint32_t heap_used = read_u32(heap + audio_heap::current);
    const vaddr other = reserve(0x100);
    call(game::audio_init, other, config);
    EXPECT_EQ(read_u32(game::audio_at::audio_globals), synth);
    EXPECT_EQ(read_u32(game::audio_at::audio_synthesizer), synth);
    EXPECT_EQ(read_u32(heap + audio_heap::current), heap_used);

    // Closing detaches both pointers and empties the client list.
    const vaddr client = reserve(audio_client::size);
    // A client is linked first so that the emptying of the list by the close can be seen.
    call(game::synth_add_client, client);
    call(game::audio_close);
    EXPECT_EQ(read_u32(synth + synthesizer::clients), 0u);
    EXPECT_EQ(read_u32(game::audio_at::audio_globals), 0u);
    EXPECT_EQ(read_u32(game::audio_at::audio_synthesizer), 0u);

    // With a synthesizer still named, the globals are kept but nothing is set up.
    write_u32(game::audio_at::audio_synthesizer, synth);
    // The globals pointer is 0 here and the synthesizer pointer is not. The call stores the new
    // record in the first, keeps the second and takes nothing from the heap.
    call(game::audio_init, other, config);
    EXPECT_EQ(read_u32(game::audio_at::audio_globals), other);
    EXPECT_EQ(read_u32(game::audio_at::audio_synthesizer), synth);
    EXPECT_EQ(read_u32(heap + audio_heap::current), heap_used);
}

// At 32000 samples a second, 16 microseconds is 0.512 samples; adding a half and cutting gives 1,
// while 15 gives 0. The stepped form then goes down to a multiple of 16: 1000 becomes 992. For
// negative times that is away from zero: -1000 microseconds gives -31.5, cut to -31, then stepped
// to -32.
TEST_F(SynthSetup, TimeConversions) {
    make_synth({.rate = 32000});
    const struct {
        int32_t usec;
        int32_t exact, stepped;
    } rows[] = {
        {16000, 512, 512},
        {31250, 1000, 992},  // 1,000 samples' worth
        {-1000, -31, -32},   // rounds toward zero after the half is added
        {0, 0, 0},
        {15, 0, 0},
        {16, 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.usec);
        EXPECT_EQ(static_cast<int32_t>(call(game::usec_to_samples, row.usec)), row.exact);
        EXPECT_EQ(static_cast<int32_t>(call(game::synth_time_to_samples, row.usec)), row.stepped);
    }
}

TEST_F(SynthSetup, CentsBecomeRatiosBySquaring) {
    make_synth();
    const auto ratio = [&](int32_t cents) {
        call(game::cents_to_ratio, cents);
        // The ratio comes back in the floating-point register, so it is read from the context and
        // the call's own result is ignored.
        return ctx.f0.fl;
    };
    EXPECT_EQ(ratio(0), 1.0f);
    // Within the rounding of the squarings.
    EXPECT_NEAR(ratio(1200), 2.0f, 1e-4f);
    // 1200 is 1024 + 128 + 32 + 16, so its ratio is a product of repeatedly squared factors, and
    // each squaring adds rounding error. One cent needs no squaring and can be compared exactly.
    EXPECT_NEAR(ratio(-1200), 0.5f, 1e-4f);
    EXPECT_NEAR(ratio(700), std::exp2(7.0f / 12.0f), 1e-4f);
    EXPECT_EQ(ratio(1), test::planted::cent_ratio_up());
    EXPECT_EQ(ratio(-1), test::planted::cent_ratio_down());
    // The most negative count ends (the ratio underflows to 0).
    EXPECT_EQ(ratio(INT_MIN), 0.0f);
}

TEST_F(SynthSetup, TheNextClientIsTheEarliestDueTheFirstOnTies) {
    make_synth();
    // The clock is set before any client is added, since a new client takes its due time from it.
    write_u32(synth + synthesizer::sample_clock, 1000);
    const vaddr out = reserve(4);
    const auto next = [&] {
        // The call must finish before the output word is read. Written as two arguments of
        // make_pair, the two could be evaluated in either order.
        const uint32_t due = static_cast<uint32_t>(call(game::synth_next_client, out));
        return std::make_pair(read_u32(out), due);
    };
    EXPECT_EQ(next(), std::make_pair(0u, 0u)) << "no client";

    // Each link is made with the interrupt mask at 1, then the old mask back.
    constexpr uint32_t old_mask = 0x3FFF01;
    neighbours.fake(game::fn::set_interrupt_mask_recomp, old_mask);
    vaddr clients[3];
    for (auto& c : clients) {
        c = reserve(audio_client::size);
        // Clearing for each client lets the count of two mask calls below apply to a single link.
        neighbours.clear_calls();
        call(game::synth_add_client, c);
        EXPECT_EQ(read_u32(c + audio_client::due), 1000u) << "due at once";
        const auto masks = neighbours.calls_to(game::fn::set_interrupt_mask_recomp);
        ASSERT_EQ(masks.size(), 2u);
        EXPECT_EQ(masks[0].u32("mask"), 1u);
        EXPECT_EQ(masks[1].u32("mask"), old_mask);
    }
    EXPECT_EQ(read_u32(synth + synthesizer::clients), clients[2]) << "linked at the head";
    EXPECT_EQ(next(), std::make_pair(clients[2], 1000u)) << "the first of equals in list order";

    // The list order is 2, 1, 0. Clients 1 and 0 tie at 1200 and client 1 comes first, so a later
    // equal must not replace the one already found.
    write_u32(clients[2] + audio_client::due, 1500);
    write_u32(clients[1] + audio_client::due, 1200);
    write_u32(clients[0] + audio_client::due, 1200);
    EXPECT_EQ(next(), std::make_pair(clients[1], 1200u));
    // A client whose due time has passed never qualifies.
    write_u32(clients[1] + audio_client::due, 999);
    write_u32(clients[0] + audio_client::due, 999);
    // Clients 1 and 0 at 999 lie behind the clock of 1000, so client 2 is chosen although its 1500
    // is the largest. A due time equal to the clock still qualifies, as the first round showed.
    EXPECT_EQ(next(), std::make_pair(clients[2], 1500u));
    write_u32(clients[2] + audio_client::due, 999);
    // With every client behind the clock the answer is the same as for an empty list, client 0 and
    // time 0.
    EXPECT_EQ(next(), std::make_pair(0u, 0u));
}

} // namespace synth_setup_test
