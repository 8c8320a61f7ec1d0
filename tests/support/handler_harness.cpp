/*
 * Runs one behaviour handler on emulated console memory and turns the calls it made into words a
 * test can compare. SetUp must come first: it creates the random-draw object that run uses and
 * fakes the neighbours whose recorded calls calls_like and calls_to read. A test then plants
 * characters, calls run and reads the results, which the next run discards. TearDown checks that
 * the poison SetUp wrote is still there.
 */
#include "support/handler_harness.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

#include "game/char_behaviours/behaviour_frame.h"
#include "game/characters/character_record.h"
#include "game/kit.h"
#include "support/game_neighbours.h"

namespace test {

namespace {
constexpr uint8_t poison = 0xA5;
} // namespace

// Prints in hex, for example 0x80001000(0x1, 0x20), then sets the stream to decimal for whatever
// follows.
std::ostream& operator<<(std::ostream& out, const CallWords& call) {
    out << std::hex << "0x" << call.vram << "(";
    for (size_t i = 0; i < call.words.size(); i++) out << (i ? ", 0x" : "0x") << call.words[i];
    return out << ")" << std::dec;
}

uint32_t fbits(float f) { return std::bit_cast<uint32_t>(f); }


void HandlerHarness::SetUp() {
    GameFixture::SetUp();
    enter_game_routines();
    random.emplace(neighbours);
    for (game::vaddr a : char_behaviour_neighbours()) {
        // The two draw routines are left to RandomDraws, so they don't get a plain fake.
        if (a != RandomDraws::rand_u32_vram && a != RandomDraws::rand_unit_vram) neighbours.fake(a);
    }
    for (game::vaddr a = game::ram_start; a < poisoned_end; a++) write_u8(a, poison);
}

void HandlerHarness::TearDown() {
    bool untouched = true;
    for (game::vaddr a = game::ram_start; a < poisoned_end; a++) untouched = untouched && read_u8(a) == poison;
    EXPECT_TRUE(untouched) << "low console memory was written";
    GameFixture::TearDown();
}

game::vaddr HandlerHarness::plant(uint32_t slot, uint8_t type, bool with_player_state) {
    namespace cr = game::character_record;
    const game::vaddr c = game::character_of_slot(slot);
    for (uint32_t i = 0; i < cr::size; i += 4) write_u32(c + i, 0);
    write_u32(c + cr::class_word, 4);
    write_u8(c + cr::type, type);
    if (with_player_state) {
        // Areas lie 0x200 bytes apart, so slot 3 gets 0x80600600.
        const game::vaddr p = player_states + 0x200 * slot;
        for (uint32_t i = 0; i < 0x200; i += 4) write_u32(p + i, 0);
        write_u32(c + cr::player_state, p);
    }
    // The character planted last is the current one, so plant the one under test after the others.
    write_u32(game::behaviour_frame::current_character, c);
    write_u8(game::behaviour_frame::current_character_slot, static_cast<uint8_t>(slot));
    return c;
}

void HandlerHarness::run(game::vaddr handler, uint32_t word, uint32_t kind) {
    write_u32(game::behaviour_frame::current_command_word, word);
    neighbours.clear_calls();
    random->clear();
    game::call_address(rdram, &ctx, handler, kind);
}

std::vector<CallWords> HandlerHarness::calls_like(const std::vector<CallWords>& expected) const {
    std::vector<CallWords> out;
    for (const NeighbourCall& k : neighbours.calls()) {
        if (k.vram == RandomDraws::rand_u32_vram || k.vram == RandomDraws::rand_unit_vram) continue;
        // A call past the expected ones shows its first words, as many as it has.
        const game::RoutineShape* shape = game::declared_routine(k.vram);
        // out.size() is the index of this call with draws left out, so it lines up with the
        // expected table. If the entry there names two words, two are kept.
        const size_t n = out.size() < expected.size() ? expected[out.size()].words.size()
                                                      : std::min<size_t>(4, shape != nullptr ? shape->words : 4);
        // The cap keeps an overlong table entry from asking for more than the four register words
        // and the recorded stack words.
        out.push_back({k.vram, declared_words(k, std::min<size_t>(n, 4 + NeighbourCall::stack_words))});
    }
    return out;
}

std::vector<CallWords> HandlerHarness::calls_to(uint32_t callee, size_t n) const {
    std::vector<CallWords> out;
    for (const NeighbourCall& k : neighbours.calls_to(callee)) {
        out.push_back({k.vram, declared_words(k, n)});
    }
    return out;
}

std::vector<uint8_t> HandlerHarness::snapshot() {
    std::vector<uint8_t> out(snapshot_end - game::ram_start);
    game::read_bytes(rdram, game::ram_start, out.data(), out.size());
    return out;
}

} // namespace test
