/*
 * Gathers the routine pointers found in a dump of console memory and reports those that the game's
 * function tables do not enter. A bounds-checked reader over the dump feeds a collector, which is
 * led first through tables at fixed addresses, then through the current level's choices and the
 * sound records reached by pointer. Every unreadable word comes back as 0, the same as "no
 * routine", so damaged pointers end a path quietly. The collected words are then looked up in a
 * set of addresses that is built on first use and kept for the rest of the run.
 */
#include "support/call_targets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "game/audio/music_tracks.h"
#include "game/audio/names.h"
#include "game/audio/records.h"
#include "game/framework/scene_hooks.h"
#include "game/framework/state_resets.h"
#include "game/gfx/backdrops.h"
#include "game/menus/frontend.h"
#include "game/scripting/script_commands.h"
#include "game/sections.h"

namespace test {

// Spans are half-open. The first covers 513 words, 0x804 bytes, so it ends at 0x150AA440, and that
// address itself is outside it.
const std::vector<CodeDataSpan> code_data_spans = {
    {0x150A9C3C, 0x150A9C3C + 513 * 4, "the skeletal pose's quarter sine table"},
    {0x160036F0, 0x16004D58, "the fatal-error overlay's variables, tables and texts"},
};

bool names_a_routine(uint32_t word) {
    // Testing `word >= s.ram` first keeps the subtraction from wrapping, and comparing the
    // distance with the size avoids computing an end address that could overflow.
    const bool in_code = std::any_of(std::begin(game::game_sections), std::end(game::game_sections),
                                     [&](const game::SectionLayout& s) { return word >= s.ram && word - s.ram < s.size; });
    const bool in_data = std::any_of(code_data_spans.begin(), code_data_spans.end(),
                                     [&](const CodeDataSpan& d) { return word >= d.from && word < d.to; });
    // Instructions are 4 bytes long, so a word with either low bit set cannot be a routine's
    // start. 0x150A9C40 is aligned but still refused, because it falls in the first data span.
    return (word & 3) == 0 && in_code && !in_data;
}

// The three statics are initialised in order on the first call, and later calls reuse them. `add`
// has to run before the lambda asks for the table, so `found` must stay declared between the other
// two.
const std::set<uint32_t>& routine_addresses(std::vector<std::string>* problems) {
    static game::SectionBuilder builder(game::game_sections, game::game_total_sections);
    static const std::vector<std::string> found = builder.add(game::game_function_tables());
    static const std::set<uint32_t> addresses = [] {
        const SectionTable table = builder.table();
        std::set<uint32_t> out;
        for (size_t s = 0; s < table.num_code_sections; s++) {
            const CodeSectionEntry& section = table.code_sections[s];
            // Function offsets are relative to their section, so the section's RAM address is
            // added to each. The set folds repeated addresses into one.
            for (size_t f = 0; f < section.num_funcs; f++) out.insert(section.ram + section.funcs[f].offset);
        }
        return out;
    }();
    // This replaces what the caller's vector held, and it does so on each call that passes one,
    // not just on the call that built the tables.
    if (problems != nullptr) *problems = found;
    return addresses;
}

std::string address_text(uint32_t address) {
    char s[16];
    std::snprintf(s, sizeof s, "0x%08X", address);
    return s;
}

// Numbers count from 1 and include the skipped lines, so they match what an editor shows. Only the
// first character is tested for '#'. An unreadable file adds a fault and returns no lines, so the
// caller has to look at `faults` to tell it from an empty list.
std::vector<ListLine> allowlist_lines(const char* path, std::vector<std::string>& faults) {
    std::vector<ListLine> lines;
    std::ifstream in(path);
    if (!in) {
        faults.push_back(std::string("cannot read ") + path);
        return lines;
    }
    std::string text;
    for (int number = 1; std::getline(in, text); number++) {
        if (!text.empty() && text[0] != '#') lines.push_back({number, text});
    }
    return lines;
}

namespace {

// The console address of the dump's first byte.
constexpr uint32_t ram_base = 0x80000000;

// Console memory as a dump holds it: each aligned word in host order.
class Dump {
public:
    // Keeps a reference, so the vector must outlive this object.
    explicit Dump(const std::vector<uint8_t>& ram) : ram_(ram) {}

    // The order of the tests prevents unsigned wrap-around: the base is subtracted only once `at`
    // is known to reach it, and `bytes` is compared with what remains. In an 8 MiB dump, 4 bytes
    // at 0x807FFFFC fit and 8 do not.
    bool holds(uint32_t at, uint32_t bytes) const {
        return at >= ram_base && at - ram_base <= ram_.size() && bytes <= ram_.size() - (at - ram_base);
    }
    // Gives 0 for a misaligned or outside address, so callers need only one test for null and
    // unreadable alike. The words are already in host order and need no swap.
    uint32_t word(uint32_t at) const {
        uint32_t w = 0;
        if ((at & 3) == 0 && holds(at, 4)) std::memcpy(&w, ram_.data() + (at - ram_base), 4);
        return w;
    }
    // The console numbers bytes from the most significant end of a word, while a little-endian
    // host stores that end last. The exclusive-or with 3 converts between them: console byte 1 of
    // a word is host byte 2.
    uint8_t byte(uint32_t at) const { return holds(at, 1) ? ram_[(at - ram_base) ^ 3] : 0; }
    // A pointer to a record of `bytes`, or 0 when it leads out of the dump.
    uint32_t record(uint32_t at, uint32_t bytes) const {
        // `at` is where the pointer lies, not the record itself. A null pointer needs no test of
        // its own, since 0 is below the dump's base and `holds` refuses it.
        const uint32_t p = word(at);
        return (p & 3) == 0 && holds(p, bytes) ? p : 0;
    }

private:
    const std::vector<uint8_t>& ram_;
};

// Collects the non-zero words in the order they are visited, each with its address and a label for
// the report.
class Census {
public:
    explicit Census(const Dump& dump) : dump_(dump) {}

    void word(uint32_t at, const std::string& where) {
        if (const uint32_t w = dump_.word(at); w != 0) out_.push_back({at, w, where});
    }
    void table(uint32_t at, uint32_t entries, const std::string& what) {
        for (uint32_t i = 0; i < entries; i++) word(at + 4 * i, what + " [" + std::to_string(i) + "]");
    }
    // Moves the list out, so it is called once, after the last word has been entered.
    std::vector<StoredRoutine> take() { return std::move(out_); }

private:
    const Dump& dump_;
    std::vector<StoredRoutine> out_;
};

// A list's links, each checked to lie in the dump, at most `limit` of them
// (a list damaged into a ring ends the walk too).
template <typename Visit>
void walk_list(const Dump& dump, uint32_t head_word, uint32_t node_bytes, uint32_t limit, Visit visit) {
    // `head_word` is the address of the word that holds the first link. A node's own next link is
    // its first word, which is why the same call advances the walk. In a ring of 3 nodes, `visit`
    // runs `limit` times and sees the same nodes repeatedly.
    uint32_t node = dump.record(head_word, node_bytes);
    for (uint32_t n = 0; node != 0 && n < limit; n++) {
        visit(node, n);
        node = dump.record(node, node_bytes);
    }
}

// Screens 0 to 12: the per-view table ends where the overlay table starts.
constexpr uint32_t frontend_screens = (game::frontend::overlay_routines - game::frontend::view_routines) / 4;
// One dispatcher per value of the command's top bits but 0.
constexpr uint32_t script_dispatchers = (game::script_commands::table_2 - game::script_commands::table_1) / 4;
// Frame routines by index up to the draw routines.
constexpr uint32_t level_frame_routines =
    (game::scene_state::level_draw_routines - game::scene_state::level_frame_routines) / 4;
// Kinds index the table from 0, and the sky box is taken as the highest, hence the added one.
constexpr uint32_t backdrop_kinds = game::backdrop_state::sky_box_kind + 1;
// More voices or players than any configuration gives: the walk's bound.
constexpr uint32_t list_limit = 256;

// Enters the pointers whose places are fixed. The front-end count comes from the gap between the
// view and overlay tables, and is applied to all three front-end tables.
void game_data_tables(Census& census) {
    namespace sc = game::script_commands;
    census.table(game::backdrop_state::backdrop_routines, backdrop_kinds, "backdrop routines");
    census.table(game::state_data::transition_hooks, 2, "mode-start hooks");
    census.table(sc::table_1, script_dispatchers, "script command dispatchers 1");
    census.table(sc::table_2, script_dispatchers, "script command dispatchers 2");
    census.table(sc::table_a, script_dispatchers, "script command dispatchers A");
    census.table(sc::table_b, script_dispatchers, "script command dispatchers B");
    census.table(game::frontend::screen_routines, frontend_screens, "front-end screen routines");
    census.table(game::frontend::view_routines, frontend_screens, "front-end view routines");
    census.table(game::frontend::overlay_routines, frontend_screens, "front-end overlay routines");
    census.table(game::scene_state::level_frame_routines, level_frame_routines, "level frame routines");
    // The callback is one field inside a larger row, so the step is the row size and not 4 as in
    // the plain tables.
    for (uint32_t id = 0; id < game::audio::track_row::rows; id++) {
        census.word(game::audio_at::music_track_table + game::audio::track_row::size * id + game::audio::track_row::callback,
                    "music track table [" + std::to_string(id) + "]: callback");
    }
}

// The draw hooks the current level's information selects (0: none).
void level_hooks(const Dump& dump, Census& census) {
    namespace ss = game::scene_state;
    // With no level information in the dump there is no choice to follow, and nothing is entered.
    const uint32_t header = dump.record(ss::level_info_header, 16);
    if (header == 0) return;
    // The selector is a table index, so a value of 3 reads the word 12 bytes into the table. Only
    // the chosen entry is recorded.
    if (const uint8_t n = dump.byte(header + ss::info_draw_routine); n != 0) {
        census.word(ss::level_draw_routines + 4 * n, "level draw routines [" + std::to_string(n) + "] (the level's choice)");
    }
    if (const uint8_t n = dump.byte(header + ss::info_draw_routine_b); n != 0) {
        census.word(ss::level_draw_routines_b + 4 * n, "second level draw routines [" + std::to_string(n) + "] (the level's choice)");
    }
}

// What the sound set-up stored: the synthesizer's sample loader
// constructor, its main bus's pull handler, each physical voice's loader
// and each client's (player's) handler.
void sound_records(const Dump& dump, Census& census) {
    using namespace game::audio;
    // Everything below hangs off this one pointer, so a dump without a synthesizer record gives no
    // sound entries.
    const uint32_t synth = dump.record(game::audio_at::audio_synthesizer, synthesizer::size);
    if (synth == 0) return;
    census.word(synth + synthesizer::dma_setup, "synthesizer: sample loader constructor");
    // A missing main bus skips its own handler only; the clients and voices are still walked.
    if (const uint32_t main = dump.record(synth + synthesizer::main_bus, main_bus::size); main != 0) {
        census.word(main + main_bus::pull_handler, "synthesizer's main bus: pull handler");
    }
    walk_list(dump, synth + synthesizer::clients, audio_client::size, list_limit, [&](uint32_t client, uint32_t n) {
        census.word(client + audio_client::handler, "synthesizer client " + std::to_string(n) + " at " + address_text(client) + ": handler");
    });
    // Each head is an offset within the synthesizer record, and the name goes into the label so
    // that a report tells which list the voice was on.
    const struct {
        uint32_t head;
        const char* name;
    } voice_lists[] = {{synthesizer::free_pvoices, "free"}, {synthesizer::allocated_pvoices, "allocated"},
                       {synthesizer::retiring_pvoices, "retiring"}};
    for (const auto& list : voice_lists) {
        walk_list(dump, synth + list.head, pvoice::size, list_limit, [&](uint32_t pv, uint32_t n) {
            census.word(pv + pvoice::dma, std::string(list.name) + " voice " + std::to_string(n) + " at " + address_text(pv) +
                                              ": sample loader");
        });
    }
}

} // namespace

// The census refers to the dump and the dump to `ram`, so they are declared in that order. The
// result owns its data and can outlive all three.
std::vector<StoredRoutine> stored_routines(const std::vector<uint8_t>& ram) {
    const Dump dump(ram);
    Census census(dump);
    game_data_tables(census);
    level_hooks(dump, census);
    sound_records(dump, census);
    return census.take();
}

// The match is exact: a pointer into the middle of a routine is reported as well. A routine stored
// in several places gives a line for each, and an empty result means that all were found.
std::vector<std::string> unresolved_routines(const std::vector<StoredRoutine>& stored) {
    const std::set<uint32_t>& tables = routine_addresses();
    std::vector<std::string> out;
    for (const StoredRoutine& s : stored) {
        if (tables.count(s.routine) == 0) {
            out.push_back(address_text(s.routine) + " at " + address_text(s.at) + " (" + s.where +
                          ") is in no function table");
        }
    }
    return out;
}

} // namespace test
