// The call-target census: every routine address the game's code names (the
// constants of the external-routine headers and of the sources, literals
// handed to call_address, pointers stored for later calls) must resolve
// through the function tables, or the first call to it at run time ends the
// game with "Failed to find function". Addresses whose routines are still to
// be written are listed once, with the tag of the work that builds them, in
// call_targets_allowlist.txt; the list only shrinks.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
    std::ifstream in(CALL_TARGETS_ALLOWLIST);
    if (!in) {
        list.faults.push_back(std::string("cannot read ") + CALL_TARGETS_ALLOWLIST);
        return list;
    }
    std::string text;
    for (int number = 1; std::getline(in, text); number++) {
        if (text.empty() || text[0] == '#') continue;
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

} // namespace call_targets_test
