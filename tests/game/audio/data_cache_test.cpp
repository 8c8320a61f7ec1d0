// The audio data cache over the real game heap and a synthetic cartridge
// read through the PI fakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "game/audio/data_cache.h"
#include "game/audio/names.h"
#include "game/audio/records.h"
#include "game/kernel/fatal.h"
#include "game/kernel/heap.h"
#include "support/audio_fixture.h"
#include "support/cartridge.h"
#include "support/game_heap.h"

namespace data_cache_test {

using game::vaddr;
using namespace game::audio;
namespace rec = audio_data_record;
namespace cache = audio_data_cache;
namespace at = game::audio_at;

// Shared ground for the tests: a heap, a cartridge and a chain of records, set up anew for each
// test. The usual path is token_slot, a get that starts the load, a service that completes it, and
// a second get for the buffer. The slot word tells how far things are, since it holds either the
// token or the address of the record that took its place.
class AudioDataCache : public test::AudioFixture {
protected:
    void SetUp() override {
        // The base goes first because the steps below work on its rdram, ctx and neighbours. The
        // cache is created last, over a started heap and linked records.
        AudioFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x100000);
        fakes = std::make_unique<test::CartridgeFakes>(neighbours, rdram, cartridge);
        // Faking both routines records their calls, which the first test needs to check their
        // order and arguments.
        neighbours.fake_all(game::fn::dcache_writeback_recomp, game::fn::dcache_invalidate_recomp);
        // The start-up links the 50 records in address order.
        for (uint32_t i = 0; i < rec::count; i++) {
            // Zero ends the chain in both directions: record 0 has no previous record and the last
            // one has no next.
            const vaddr r = record(i);
            write_u32(r + rec::next, i + 1 < rec::count ? record(i + 1) : 0);
            write_u32(r + rec::prev, i > 0 ? record(i - 1) : 0);
        }
        EXPECT_EQ(U32(call(game::audio_data_cache_new)), game::fn::audio_data_get.address);
    }
    void TearDown() override {
        // The fakes were built on the base fixture's neighbours and memory, so they are dropped
        // before the base is torn down.
        fakes.reset();
        AudioFixture::TearDown();
    }

    static vaddr record(uint32_t i) { return at::audio_data_records + rec::size * i; }

    // A slot holding a token for `size` bytes at rom, with the bytes there.
    vaddr token_slot(uint32_t rom, uint32_t size, uint8_t kind = rec::plain) {
        // The slot is one word that the cache rewrites: a get that starts a load swaps the token
        // for the record's address, and retiring the record puts the token back. Tests read it to
        // find the record.
        const vaddr slot = reserve(4);
        write_u32(slot, test::load_token(rom, size, kind));
        return slot;
    }
    // Answers 0 while the load is pending or was refused, and the buffer's address once the data
    // has arrived. The kind has to match the one the token was built with, because it changes how
    // the size is read.
    uint32_t get(vaddr slot, uint8_t kind = rec::plain) { return U32(call(game::audio_data_get, slot, kind)); }
    void service() { call(game::audio_data_service); }
    uint32_t in_flight() { return read_u32(at::audio_data_loads_in_flight); }
    // The heap owner byte of a block.
    uint32_t owner_of(vaddr data) { return read_u32(data - 12 + 8) >> 24; }
    // Head is an offset into the cache structure, such as ready, idle or free_list. The walk
    // follows next until 0, so an empty list gives an empty vector and the order is head to tail.
    std::vector<vaddr> list(uint32_t head) {
        std::vector<vaddr> out;
        for (vaddr r = read_u32(at::audio_data_cache + head); r != 0; r = read_u32(r + rec::next)) out.push_back(r);
        return out;
    }

    // A plain record that arrived, was taken and is referenced `refs` times.
    vaddr loaded(uint32_t rom, int refs) {
        // The load is 32 bytes, so callers that step rom by 0x40 get separate data for each
        // record.
        const vaddr slot = token_slot(rom, 32);
        get(slot);
        // Without this service the record would still be pending, and the retain below counts on
        // an arrived one.
        service();
        const vaddr r = read_u32(slot);
        call(game::audio_data_retain, r);  // arrived -> taken, no reference for a plain record
        // The record has one reference at this point. With refs 0 this loop releases once and the
        // next does nothing; with refs 1 neither runs; with refs 3 the next loop retains twice.
        for (int i = 1; i > refs; i--) call(game::audio_data_release, r);
        for (int i = 1; i < refs; i++) call(game::audio_data_retain, r);
        return slot;
    }

    // Declared before fakes, so it is destroyed after them. ROM addresses used in the tests have
    // to stay below 0x20000.
    test::Cartridge cartridge{0x20000};
    std::unique_ptr<test::CartridgeFakes> fakes;
};

TEST_F(AudioDataCache, TokensGiveSizeAndRomAddress) {
    struct Case {
        uint32_t token;
        uint8_t kind;
        uint32_t size, length;
    } cases[] = {
        {0x0012343F, 0, 64, 64},         // (0x3F + 1)
        {0x00123441, 1, 4096, 4096},     // (0x40 << 6): bit 0 is the token mark
        {0x001234FF, 1, 16256, 16256},   // (0xFE << 6)
        {0x00123402, 0, 3, 16},          // buffers are whole 16-byte units
    };
    // The upper 24 bits of a token count units of 8 bytes, so 0x1234 * 8 gives the cartridge
    // address 0x91A0 in each case. The low byte carries the size, read differently for each kind.
    for (const Case& c : cases) {
        EXPECT_EQ(token_size(c.token, c.kind), c.size);
        // Both logs are emptied for each case, so that the single transfer and the call order
        // below belong to this get alone.
        fakes->clear();
        neighbours.clear_calls();
        const vaddr slot = reserve(4);
        // Setting bit 0 marks the word as a token. For the last case the low byte becomes 3
        // instead of 2, and the transfer length still rounds up to 16.
        write_u32(slot, c.token | 1);
        EXPECT_EQ(get(slot, c.kind), 0u);
        ASSERT_EQ(fakes->transfers().size(), 1u);
        EXPECT_EQ(fakes->transfers()[0].cart, 0x91A0u) << "bits 8-31 are 0x001234";
        EXPECT_EQ(fakes->transfers()[0].size, c.length);
        // No service runs in this loop, so loads pile up and each takes the next 24-byte I/O
        // record: offset 0 for the first case, 72 for the fourth.
        EXPECT_EQ(fakes->transfers()[0].record, at::audio_data_io + 24 * (in_flight() - 1));

        // The cleared buffer is written back and invalidated, whole, before
        // the transfer fills it.
        const vaddr buffer = read_u32(read_u32(slot) + rec::buffer);
        const std::vector<uint32_t> steps = {game::fn::dcache_writeback_recomp.address,
                                             game::fn::dcache_invalidate_recomp.address,
                                             game::fn::pi_start_dma_recomp.address};
        std::vector<uint32_t> order;
        for (const test::NeighbourCall& n : neighbours.calls()) {
            // Calls to other neighbours are passed over, so only the relative order of these three
            // is compared.
            if (std::find(steps.begin(), steps.end(), n.vram) != steps.end()) order.push_back(n.vram);
        }
        EXPECT_EQ(order, steps);
        for (const test::DeclaredCall& kept : {neighbours.last(game::fn::dcache_writeback_recomp),
                                               neighbours.last(game::fn::dcache_invalidate_recomp)}) {
            // Both calls must cover the rounded length, not the token's size: 16 bytes for the
            // 3-byte case.
            EXPECT_EQ(kept.words({"start", "size"}), (std::vector<uint32_t>{buffer, c.length}));
        }
    }
}

TEST_F(AudioDataCache, ARecordArrivesAtTheNextService) {
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8};
    cartridge.put(0x400, data);
    const vaddr slot = token_slot(0x400, 8);
    EXPECT_EQ(get(slot), 0u);
    const vaddr r = read_u32(slot);
    // Records leave the free list from its head, and SetUp linked them in address order, so the
    // first load gets record 0.
    EXPECT_EQ(r, record(0));
    EXPECT_EQ(get(slot), 0u) << "still pending";
    // The second get found the load pending and did not start another.
    EXPECT_EQ(in_flight(), 1u);
    service();
    EXPECT_EQ(in_flight(), 0u);
    const vaddr buffer = get(slot);
    ASSERT_NE(buffer, 0u);
    EXPECT_EQ(bytes_at(buffer, 8), data);
    EXPECT_EQ(read_u8(r + rec::state), rec::arrived);
    // Three gets have been made, yet the count is 1: gets of a plain record do not add references.
    EXPECT_EQ(static_cast<int8_t>(read_u8(r + rec::references)), 1);
    EXPECT_EQ(owner_of(buffer), 255u) << "cache buffers live for the run";
    EXPECT_EQ(list(audio_data_cache::ready), std::vector<vaddr>{r});
}

TEST_F(AudioDataCache, TableEntriesBecomeAddresses) {
    std::vector<uint8_t> table(128, 0);
    // The entry count is the big-endian word at 0x0C, so its low byte is at 0x0F.
    table[0x0F] = 3;
    const uint8_t offsets[] = {0x10, 0x40, 0x80};
    // Entry i is the word at 0x10 + 4 * i and holds an offset from the table's start; its low byte
    // is therefore at 0x13 + 4 * i.
    for (uint32_t i = 0; i < 3; i++) table[0x13 + 4 * i] = offsets[i];
    cartridge.put(0x800, table);
    const vaddr slot = token_slot(0x800, 128, rec::table);
    get(slot, rec::table);
    service();
    const vaddr r = read_u32(slot);
    const vaddr buffer = get(slot, rec::table);
    EXPECT_EQ(read_u8(r + rec::state), rec::taken) << "a table is taken by its first get";
    // Relocation adds the buffer's address to each stored offset, so 0x40 becomes buffer + 0x40.
    EXPECT_EQ(read_u32(buffer + 0x10), buffer + 0x10);
    EXPECT_EQ(read_u32(buffer + 0x14), buffer + 0x40);
    EXPECT_EQ(read_u32(buffer + 0x18), buffer + 0x80);
    get(slot, rec::table);
    EXPECT_EQ(static_cast<int8_t>(read_u8(r + rec::references)), 2) << "later gets of a table add references";
}

TEST_F(AudioDataCache, FullAndReferencedRefusesWithTheTokenKept) {
    // With each record loaded and holding one reference, none is free and none can be evicted.
    for (uint32_t i = 0; i < rec::count; i++) loaded(0x1000 + 0x40 * i, 1);
    const vaddr slot = token_slot(0x8000, 32);
    const uint32_t token = read_u32(slot);
    // Drops the transfers made while filling the cache, so the empty check below speaks for the
    // refused get.
    fakes->clear();
    EXPECT_EQ(get(slot), 0u);
    EXPECT_EQ(read_u32(slot), token);
    EXPECT_TRUE(fakes->transfers().empty());
}

TEST_F(AudioDataCache, EvictsTheUnreferencedRecordNearestTheTail) {
    std::vector<vaddr> slots;
    // Records 3, 13, 23, 33 and 43 end up without references, which leaves the cache several
    // candidates to choose from.
    for (uint32_t i = 0; i < rec::count; i++) slots.push_back(loaded(0x1000 + 0x40 * i, i % 10 == 3 ? 0 : 1));
    // Arrivals join right after the head: the ready list runs 0, 49, 48, ... 1.
    const std::vector<vaddr> ready = list(audio_data_cache::ready);
    ASSERT_EQ(ready.size(), rec::count);
    vaddr expected = 0;
    for (vaddr r : ready) {
        // Later matches overwrite earlier ones, so the loop ends with the unreferenced record
        // closest to the tail.
        if (read_u8(r + rec::references) == 0) expected = r;
    }
    EXPECT_EQ(expected, record(3));
    // Loads took the records in address order, so slots[3] is the slot that owned record 3.
    const uint32_t evicted_slot = slots[3];
    const vaddr old_buffer = read_u32(expected + rec::buffer);
    const vaddr slot = token_slot(0x8000, 32);
    EXPECT_EQ(get(slot), 0u);
    EXPECT_EQ(read_u32(slot), expected);
    EXPECT_EQ(read_u32(evicted_slot), test::load_token(0x1000 + 0x40 * 3, 32)) << "the old owner gets its token back";
    EXPECT_EQ(owner_of(old_buffer), 4u) << "freed three frames later, not now";
    EXPECT_NE(read_u32(expected + rec::buffer), old_buffer);
}

TEST_F(AudioDataCache, AnIdleTableStaysWhileABusyByteIsSet) {
    // Two entries, each pointing at a record whose +8 names a record with a
    // busy byte at +0x0A.
    const vaddr inner[2] = {reserve(16), reserve(16)};
    const vaddr entry[2] = {reserve(16), reserve(16)};
    for (uint32_t i = 0; i < 2; i++) write_u32(entry[i] + 8, inner[i]);
    std::vector<uint8_t> table(128, 0);
    // The two entries are left zero in the cartridge, because the test writes their final
    // addresses after the load.
    table[0x0F] = 2;
    cartridge.put(0xA00, table);
    const vaddr slot = token_slot(0xA00, 128, rec::table);
    get(slot, rec::table);
    service();
    const vaddr r = read_u32(slot);
    const vaddr buffer = read_u32(r + rec::buffer);
    // The entries as the synthesizer finds them (absolute already).
    write_u32(buffer + 0x10, entry[0]);
    write_u32(buffer + 0x14, entry[1]);
    // Moves the record to the idle list at once; its buffer stays until a service finds no busy
    // byte set.
    call(game::audio_data_release_free, r);
    EXPECT_EQ(read_u32(slot), test::load_token(0xA00, 128, rec::table)) << "retired: the token is back";
    EXPECT_EQ(list(audio_data_cache::idle), std::vector<vaddr>{r});

    // The last entry alone keeps it; then both are found set and both cleared
    // by one service, so the next frees it.
    write_u8(inner[1] + 0x0A, 1);
    service();
    EXPECT_EQ(read_u8(inner[1] + 0x0A), 0u) << "the service clears the busy byte";
    EXPECT_EQ(list(audio_data_cache::idle), std::vector<vaddr>{r});
    write_u8(inner[0] + 0x0A, 1);
    write_u8(inner[1] + 0x0A, 1);
    service();
    EXPECT_EQ(read_u8(inner[0] + 0x0A), 0u);
    EXPECT_EQ(read_u8(inner[1] + 0x0A), 0u) << "every set byte, not only the first";
    EXPECT_EQ(list(audio_data_cache::idle), std::vector<vaddr>{r});
    service();
    EXPECT_TRUE(list(audio_data_cache::idle).empty());
    // This load took record 0, which left record 1 at the head of the free list, so index 1 is the
    // place right behind the head.
    EXPECT_EQ(list(audio_data_cache::free_list).at(1), r) << "freed records join after the head";
    EXPECT_EQ(read_u32(r + rec::buffer), 0u);
    EXPECT_EQ(read_u32(r + rec::owner), 0u);
}

TEST_F(AudioDataCache, AFlushReleasesUnreferencedPlainRecordsOnly) {
    const vaddr plain = loaded(0x1000, 0);
    const vaddr kept = loaded(0x1040, 1);
    std::vector<uint8_t> table(128, 0);
    cartridge.put(0xA00, table);
    const vaddr table_slot = token_slot(0xA00, 128, rec::table);
    get(table_slot, rec::table);
    service();
    const vaddr table_record = read_u32(table_slot);
    // The first get left one reference and this release takes it away. The table now differs from
    // the plain record in kind, and it is the kind that must spare it from the flush.
    call(game::audio_data_release, table_record);  // unreferenced, still ready

    const vaddr plain_record = read_u32(plain);
    // The flush is asked for through a word in memory; the next service acts on it and sets it
    // back to 0.
    write_u32(at::audio_data_flush_request, 1);
    service();
    EXPECT_EQ(read_u32(at::audio_data_flush_request), 0u);
    EXPECT_EQ(read_u32(plain), test::load_token(0x1000, 32));
    EXPECT_EQ(list(audio_data_cache::idle), std::vector<vaddr>{plain_record});
    EXPECT_EQ(read_u32(table_slot), table_record) << "table records stay";
    // An even word is a record's address, while a token has bit 0 set, so the referenced record
    // was not retired.
    EXPECT_EQ(read_u32(kept) & 1, 0u);
    service();
    EXPECT_NE(read_u32(at::audio_data_cache + audio_data_cache::free_list), 0u);
    EXPECT_TRUE(list(audio_data_cache::idle).empty()) << "the next service frees the buffer";
}

TEST_F(AudioDataCache, FortyTransfersInFlightStartNothing) {
    // Forty loads without a service between them. Ten of the 50 records are still free, so the
    // refusal below comes from the number of transfers and not from a lack of records.
    for (uint32_t i = 0; i < 40; i++) get(token_slot(0x1000 + 0x40 * i, 32));
    EXPECT_EQ(in_flight(), 40u);
    fakes->clear();
    const vaddr slot = token_slot(0x8000, 32);
    const uint32_t token = read_u32(slot);
    const size_t free_records = list(audio_data_cache::free_list).size();
    EXPECT_EQ(get(slot), 0u);
    EXPECT_EQ(read_u32(slot), token);
    EXPECT_TRUE(fakes->transfers().empty());
    EXPECT_EQ(list(audio_data_cache::free_list).size(), free_records) << "the record went back";
    // One service completes all forty loads, not one per call.
    service();
    EXPECT_EQ(in_flight(), 0u);
    EXPECT_EQ(list(audio_data_cache::ready).size(), 40u);
}

// The first retain of an arrived record takes it; only a table's counts a
// reference as well. Later retains count one for either kind.
TEST_F(AudioDataCache, TheFirstRetainOfATableCountsAReference) {
    cartridge.put(0xC00, std::vector<uint8_t>(128, 0));  // a table of no entries
    for (uint8_t kind : {rec::plain, rec::table}) {
        SCOPED_TRACE(int{kind});
        const vaddr slot = kind == rec::table ? token_slot(0xC00, 128, kind) : token_slot(0x1000, 32, kind);
        get(slot, kind);
        service();
        const vaddr r = read_u32(slot);
        // The state is read straight from the record, because a get here would already take a
        // table and spoil the retain under test.
        ASSERT_EQ(read_u8(r + rec::state), rec::arrived);
        const uint8_t refs = read_u8(r + rec::references);
        EXPECT_EQ(U32(call(game::audio_data_retain, r)), 1u);
        EXPECT_EQ(read_u8(r + rec::state), rec::taken);
        EXPECT_EQ(read_u8(r + rec::references), refs + (kind == rec::table ? 1 : 0));
        call(game::audio_data_retain, r);
        EXPECT_EQ(read_u8(r + rec::references), refs + (kind == rec::table ? 2 : 1));
    }
}

TEST_F(AudioDataCache, ReferencesOfTokensAndForeignWordsAreIgnored) {
    const vaddr slot = loaded(0x1000, 1);
    const vaddr r = read_u32(slot);
    const uint32_t token = test::load_token(0x2000, 32);
    EXPECT_EQ(U32(call(game::audio_data_retain, token)), 0u);
    call(game::audio_data_release, token);
    call(game::audio_data_release_free, token);
    EXPECT_EQ(U32(call(game::audio_data_retain, r)), 1u);
    // One reference from loaded plus the single retain of r makes 2, so the three calls on the
    // token changed no count here.
    EXPECT_EQ(read_u8(r + rec::references), 2u);
    // A slot the bank already holds in memory answers its record.
    const vaddr resident = reserve(16);
    const vaddr resident_slot = reserve(4);
    write_u32(resident_slot, resident);
    EXPECT_EQ(get(resident_slot), resident);
    // An empty slot answers 0, the same as a pending load.
    write_u32(resident_slot, 0);
    EXPECT_EQ(get(resident_slot), 0u);
}

TEST_F(AudioDataCache, RetiringGivesTheTokenBackAndATokenStopsTheGame) {
    const vaddr slot = loaded(0x1000, 1);
    // Read before retiring, since the slot holds the token again afterwards.
    const vaddr r = read_u32(slot);
    EXPECT_FALSE(stop_of([&] { call(game::sample_cache_retire, r); }));
    EXPECT_EQ(read_u32(slot), test::load_token(0x1000, 32));
    EXPECT_EQ(list(cache::idle), std::vector<vaddr>{r});

    const auto stop = stop_of([&] { call(game::sample_cache_retire, test::load_token(0x2000, 32)); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(read_u32(game::run_phase), 0x0F000004u);
    // The stop names audio_data_release_free as its caller, although the test entered through
    // sample_cache_retire.
    EXPECT_EQ(stop->caller, game::fn::audio_data_release_free.address);
}

TEST_F(AudioDataCache, AHostileTableRecordStaysInsideItsBuffer) {
    // An entry count far beyond the 128 bytes, entries naming records
    // outside console RAM: only the entries inside the buffer move, and the
    // idle scan skips what it cannot follow.
    std::vector<uint8_t> table(128, 0);
    // The two bytes make the count 0x7FFF, or 32767, while a 128-byte buffer has room for (128 -
    // 16) / 4 = 28 entries.
    table[0x0E] = 0x7F;
    table[0x0F] = 0xFF;
    for (uint32_t at = 0x10; at < 128; at += 4) table[at] = 0x40;  // 0x40000000 + buffer
    cartridge.put(0xC00, table);
    const vaddr guard = reserve(0x400);
    (void)guard;
    const vaddr slot = token_slot(0xC00, 128, rec::table);
    get(slot, rec::table);
    const vaddr r = read_u32(slot);
    const vaddr buffer = read_u32(r + rec::buffer);
    // Relocation happens in the service, so the word just past the buffer is noted before it runs.
    const uint32_t after = read_u32(buffer + 128);
    service();
    EXPECT_EQ(read_u32(buffer + 128), after) << "nothing past the buffer is relocated";
    call(game::audio_data_release_free, r);
    service();
    // None of the entries leads to a busy byte that could hold the record, so a single service
    // frees it.
    EXPECT_TRUE(list(audio_data_cache::idle).empty());
}

} // namespace data_cache_test
