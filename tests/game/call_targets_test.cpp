// The call-target census: every routine address the game's code names (the
// constants of the external-routine headers and of the sources, literals
// handed to call_address, pointers stored for later calls) must resolve
// through the function tables, or the first call to it at run time ends the
// game with "Failed to find function". Addresses whose routines are still to
// be written are listed once, with the tag of the work that builds them, in
// call_targets_allowlist.txt; the list only shrinks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/audio/names.h"
#include "game/audio/records.h"
#include "game/framework/scene_hooks.h"
#include "game/gfx/backdrops.h"
#include "game/menus/frontend.h"
#include "game/scripting/script_commands.h"
#include "support/call_targets.h"

namespace call_targets_test {

struct Literal {
    uint32_t value;
    const char* file;  // relative to game/
    int line;
};

// Every 0x1XXXXXXX literal of the game's sources but the function table
// rows, generated at build time from the sources themselves.
constexpr Literal literals[] = {
#include "call_targets.inc"
};

// Code addresses named by the game, each with the places that name it.
std::map<uint32_t, std::vector<const Literal*>> census() {
    std::map<uint32_t, std::vector<const Literal*>> out;
    for (const Literal& l : literals) {
        if (test::names_a_routine(l.value)) out[l.value].push_back(&l);
    }
    return out;
}

std::string sites(const std::vector<const Literal*>& uses) {
    std::string s;
    for (size_t i = 0; i < uses.size() && i < 3; i++) {
        s += (i ? ", game/" : "game/") + std::string(uses[i]->file) + ":" + std::to_string(uses[i]->line);
    }
    if (uses.size() > 3) s += " and " + std::to_string(uses.size() - 3) + " more";
    return s;
}

struct Listed {
    uint32_t address;
    std::string tag;
    int line;
};

struct Allowlist {
    std::vector<Listed> entries;
    std::vector<std::string> faults;
};

// One address and one tag a line, "0x15123456 B15"; '#' starts a comment line.
Allowlist read_allowlist() {
    Allowlist list;
    for (const auto& [number, text] : test::allowlist_lines(CALL_TARGETS_ALLOWLIST, list.faults)) {
        std::istringstream words(text);
        std::string address, tag, rest;
        words >> address >> tag >> rest;
        const bool address_ok = address.size() == 10 && address.rfind("0x", 0) == 0 &&
                                address.find_first_not_of("0123456789ABCDEF", 2) == std::string::npos;
        const bool tag_ok = tag.size() >= 2 && tag[0] >= 'A' && tag[0] <= 'Z' &&
                            tag.find_first_not_of("0123456789", 1) == std::string::npos;
        if (!address_ok || !tag_ok || !rest.empty()) {
            list.faults.push_back("line " + std::to_string(number) + " is not \"0xXXXXXXXX TAG\": " + text);
            continue;
        }
        list.entries.push_back({static_cast<uint32_t>(std::stoul(address, nullptr, 16)), tag, number});
    }
    return list;
}

TEST(CallTargets, EveryNamedRoutineResolvesOrIsListed) {
    std::vector<std::string> problems;
    const std::set<uint32_t>& tables = test::routine_addresses(&problems);
    for (const std::string& p : problems) ADD_FAILURE() << p;
    const Allowlist list = read_allowlist();
    std::map<uint32_t, std::string> listed;
    for (const Listed& l : list.entries) listed[l.address] = l.tag;

    const auto named = census();
    size_t resolving = 0, missing = 0;
    std::map<std::string, size_t> waiting;
    for (const auto& [address, uses] : named) {
        if (tables.count(address)) {
            resolving++;
        } else if (auto it = listed.find(address); it != listed.end()) {
            waiting[it->second]++;
        } else {
            missing++;
            ADD_FAILURE() << test::address_text(address) << " is in no function table (named at " << sites(uses)
                          << "): enter its routine, or list it with the tag of the work that builds it (data a code "
                             "section holds goes in test::code_data_spans)";
        }
    }
    std::string by_tag;
    for (const auto& [tag, count] : waiting) by_tag += " " + tag + ":" + std::to_string(count);
    std::printf("call targets: %zu addresses named, %zu resolve, %zu listed as still to be built (%s ), %zu missing\n",
                named.size(), resolving, named.size() - resolving - missing, by_tag.c_str(), missing);
    // The generator reads the sources: a census this small means it read
    // nothing, and would pass without checking anything.
    EXPECT_GT(named.size(), 1000u);
    EXPECT_TRUE(named.count(0x15007644)) << "the controllers' call after the queue set-up";
}

// The list stays tight: an entry whose routine has landed, or that no code
// names any more, must go, so the list shows exactly what is still missing.
TEST(CallTargets, AllowlistHoldsOnlyMissingRoutines) {
    const std::set<uint32_t>& tables = test::routine_addresses();
    const auto named = census();
    const Allowlist list = read_allowlist();
    for (const std::string& f : list.faults) ADD_FAILURE() << f;
    for (const Listed& l : list.entries) {
        if (tables.count(l.address)) {
            ADD_FAILURE() << test::address_text(l.address) << " (" << l.tag << ") now resolves: take line " << l.line
                          << " out of the allowlist";
        } else if (!named.count(l.address)) {
            ADD_FAILURE() << test::address_text(l.address) << " (" << l.tag << ") is named nowhere in the game's code: take line "
                          << l.line << " out of the allowlist";
        }
    }
}

TEST(CallTargets, NoRoutineStartsInsideTheDataOfACodeSection) {
    for (uint32_t vram : test::routine_addresses()) {
        for (const test::CodeDataSpan& d : test::code_data_spans) {
            EXPECT_FALSE(vram >= d.from && vram < d.to) << test::address_text(vram) << " is entered as a routine inside " << d.what;
        }
    }
}

// Sorted and one line an address, so that work landing in parallel only ever
// deletes lines and merges cleanly.
TEST(CallTargets, AllowlistIsSortedWithOneLineAnAddress) {
    const Allowlist list = read_allowlist();
    for (size_t i = 1; i < list.entries.size(); i++) {
        const Listed& previous = list.entries[i - 1];
        const Listed& l = list.entries[i];
        EXPECT_LT(previous.address, l.address) << "line " << l.line << " (" << test::address_text(l.address) << ") "
                                               << (previous.address == l.address ? "repeats" : "is out of order");
    }
}

// The census of the routine pointers in a run's memory dump, on a made-up
// dump: it reads the routine tables and the records the set-up fills where
// their layouts put them, follows records only inside the dump and lists
// only for a bounded number of links, and names each pointer that does not
// resolve with its place and its table or record.
class CallTargetsInMemory : public ::testing::Test {
protected:
    std::vector<uint8_t> ram = std::vector<uint8_t>(1u << 22);

    // As the runtime holds memory: each word in host order.
    void word(uint32_t at, uint32_t value) { std::memcpy(ram.data() + (at - 0x80000000u), &value, 4); }
    void byte(uint32_t at, uint8_t value) { ram[(at - 0x80000000u) ^ 3] = value; }

    static uint32_t a_routine(size_t n = 0) { return *std::next(test::routine_addresses().begin(), static_cast<long>(n)); }
    // A code address inside a routine: a word that looks like a routine
    // pointer but names nothing.
    static uint32_t inside_a_routine() {
        const std::set<uint32_t>& tables = test::routine_addresses();
        for (uint32_t r : tables) {
            if (!tables.count(r + 4) && test::names_a_routine(r + 4)) return r + 4;
        }
        return 0;
    }
};

TEST_F(CallTargetsInMemory, EveryPointerIsFoundWhereItsLayoutSaysAndTheUnresolvedAreNamed) {
    using namespace game::audio;
    const uint32_t good = a_routine(), other = a_routine(7), bad = inside_a_routine();
    ASSERT_NE(bad, 0u);
    word(game::backdrop_state::backdrop_routines + 4 * 2, good);
    word(game::script_commands::table_a + 4 * 3, bad);
    word(game::frontend::screen_routines + 4 * 11, other);
    // The level's choice of draw hook, and a table word it does not choose.
    const uint32_t header = 0x80200000;
    word(game::scene_state::level_info_header, header);
    byte(header + game::scene_state::info_draw_routine, 1);
    word(game::scene_state::level_draw_routines + 4, good);
    word(game::scene_state::level_draw_routines_b + 4 * 3, bad);
    // A word that looks like a routine where no layout puts one.
    word(0x80250000, bad);
    // The synthesizer: its main bus's handler does not resolve, its clients
    // are a ring of two, its free voices lead out of the dump.
    const uint32_t synth = 0x80300000, main = 0x80300100, client_a = 0x80300200, client_b = 0x80300300;
    word(game::audio_at::audio_synthesizer, synth);
    word(synth + synthesizer::main_bus, main);
    word(main + main_bus::pull_handler, bad);
    word(synth + synthesizer::clients, client_a);
    word(client_a + audio_client::next, client_b);
    word(client_a + audio_client::handler, good);
    word(client_b + audio_client::next, client_a);
    word(client_b + audio_client::handler, other);
    word(synth + synthesizer::free_pvoices, 0x80900000);

    const std::vector<test::StoredRoutine> stored = test::stored_routines(ram);
    std::map<std::string, uint32_t> found;
    for (const test::StoredRoutine& s : stored) found[s.where.substr(0, s.where.find(" at "))] = s.routine;
    EXPECT_EQ(found["backdrop routines [2]"], good);
    EXPECT_EQ(found["script command dispatchers A [3]"], bad);
    EXPECT_EQ(found["front-end screen routines [11]"], other);
    EXPECT_EQ(found["level draw routines [1] (the level's choice)"], good);
    EXPECT_EQ(found["synthesizer's main bus: pull handler"], bad);
    EXPECT_EQ(found["synthesizer client 0"], good);
    EXPECT_EQ(found["synthesizer client 1"], other);
    // The ring is walked a bounded number of times; nothing else is found.
    const size_t clients = std::count_if(stored.begin(), stored.end(), [](const test::StoredRoutine& s) {
        return s.where.rfind("synthesizer client", 0) == 0;
    });
    EXPECT_GE(clients, 2u);
    EXPECT_LE(clients, 1000u);
    EXPECT_EQ(stored.size(), 5 + clients);

    const std::vector<std::string> faults = test::unresolved_routines(stored);
    ASSERT_EQ(faults.size(), 2u) << testing::PrintToString(faults);
    EXPECT_EQ(faults[0], test::address_text(bad) + " at " + test::address_text(game::script_commands::table_a + 12) +
                             " (script command dispatchers A [3]) is in no function table");
    EXPECT_NE(faults[1].find(test::address_text(main + main_bus::pull_handler) + " (synthesizer's main bus: pull handler)"),
              std::string::npos)
        << faults[1];

    // A dump cut short: the records past its end are not read.
    ram.resize(0x300000);
    EXPECT_EQ(test::unresolved_routines(test::stored_routines(ram)).size(), 1u);
}

} // namespace call_targets_test
