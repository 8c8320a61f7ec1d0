// The argument-contract census: every call passes the words its callee
// reads, in the registers it reads them from, and reads only the result the
// callee gives. scripts/list_call_contracts.py reads each routine's contract
// from its code (or from the `// contract:` declaration beside it where the
// code cannot show it) and the words each call sets; this test joins them and
// fails at every call that falls short, naming both places.
// call_contracts_allowlist.txt lists the calls that leave out words their
// callee reads only on a path that caller never takes, each with its reason.
// leftover_results_allowlist.txt lists the routines declared to give none
// whose code leaves v0/f0 on every path, each with the reason its owner
// gives none. The checks of declarations both ways, of calls that pass by
// the dispatch and of fakes keep their current failures on shrink-only lists
// (KnownFailures below).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "game/kit.h"
#include "game/sections.h"
#include "support/call_targets.h"

namespace call_contracts_test {

enum class Origin { code, declared, undetermined };
enum class Form { call, call_address, call_float, call_with_float_pair, call_address_float, call_function, table, registers, declared };

constexpr unsigned v0 = 1, f0 = 2, v1 = 4;  // a call's uses: v1 is a read of r3 after it
// A declaration's code_must: v0/f0 set on every path, and (own_v0, own_f0)
// set there by the routine's own code rather than left by its last call; a
// routine no path of which returns sets them all.
constexpr unsigned own_v0 = 4, own_f0 = 8, every_path = 15;

struct Routine {
    uint32_t address;
    const char* name;
    const char* file;  // from the repository's top
    int line;
    int words;          // argument words read: the highest + 1, f12/f14 counting as words 0 and 1
    unsigned floats;    // bit 0 f12, bit 1 f14
    unsigned ints;      // bit n: a0-a3
    unsigned results;   // v0, f0
    unsigned writes;    // bit n: a word stored through
    unsigned derefs;    // bit n: a word read or stored through: an address
    Origin origin;
    int variadic;       // further words as its data names them
    int code_words;     // what the code shows (-1: it cannot show it)
    unsigned code_floats, code_results;
    int code_complete;
    const char* why;    // why the code cannot show it
};

struct Call {
    const char* file;
    int line;
    const char* caller;
    uint32_t target;  // 0: known only at run time
    const char* target_text;
    Form form;
    int words;  // -1: a count the census cannot work out
    unsigned floats, ints, uses;
    unsigned literals;     // bit n: a small non-zero constant
    unsigned float_words;  // bit n: a float's bits
    int needed;            // words a counted variadic callee reads, as the count word says (0: not known)
};

struct Stale {
    const char* file;
    int line;
    const char* routine;
    int slot;  // 0-3 a0-a3, 4... stack words, 100/101 f12/f14
};

struct Hook {
    const char* name;
    const char* file;
    int line;
    const char* installed;  // where the host installs it, "" when nowhere
};

enum class Given { none, v0, f0, v0_v1 };

// A routine's typed declaration (GAME_ROUTINE) beside what its code shows.
struct Declared {
    uint32_t address;
    const char* name;
    const char* file;  // the declaration's
    int line;
    const char* signature;
    const char* body_file;  // the routine's definition, "" when the runtime supplies it
    int body_line;
    int words;
    unsigned float_regs;     // bit 0: word 0 in f12, bit 1: word 1 in f14
    unsigned float_kinds;    // bit n: word n is declared a float (bits or register)
    unsigned address_kinds;  // bit n: word n is declared an address
    Given result;
    const char* word_names;  // comma-separated
    int code_known;          // the census reads the body whole
    int code_words;
    unsigned code_floats, code_float_bits, code_derefs, code_results, code_must;
    int empty_body;
};

// A constant of the game's code, its tests or its benchmarks whose value is
// a declared routine's entry address: a copy of the declaration's address.
struct Restated {
    const char* file;
    int line;
    const char* constant;
    uint32_t address;
    const char* declared;  // the declaration at that address
};

// How a declared address word's code takes it (or, for another kind, that
// its code follows it as an address), and whether it writes through it.
enum class Kind { ptr, ptr_or_null, out, out_or_null, integer };
enum class Reach { followed, handed, unread, out_of_sight, kept, returned, unfollowed, integer_followed };
enum class Write { written, maybe, none };
struct Word {
    uint32_t address;  // the declaration's
    int index;
    const char* slot;  // a0-a3, sp+0x10...
    Kind kind;
    Reach reach;
    Write write;
};

// A result register read after a call whose declaration does not give it.
struct ResultRead {
    const char* file;
    int line;
    const char* caller;
    uint32_t callee;
    const char* result;  // v0, v1, f0
};

// A call that reaches a routine of the function tables other than through
// the dispatch.
enum class How { registers, looked_up, body, ternary, host };
struct Bypass {
    const char* file;
    int line;
    const char* caller;
    uint32_t callee;
    How how;
};

// A call a routine's description names (a line of named_calls.txt), and
// whether the caller's code reaches the callee through the dispatch, its
// own helpers and members taken in.
struct Named {
    int line;                  // of named_calls.txt
    const char* caller;
    const char* callee;
    const char* file;          // the caller's definition, "" when none was found
    int file_line;
    uint32_t caller_address;   // 0: no declaration of that name
    uint32_t callee_address;
    int reached;
};

// A row of an owner's interface table whose "reached" column gives how many
// routines call the routine and the subsystems they are in, and a routine of
// the tables whose code reaches it through the dispatch (its helpers and
// members taken in), with its subsystem. Masks: bit n for subsystem n.
struct ReachColumn {
    const char* file;  // of the descriptions
    int line;
    const char* name;
    uint32_t address;
    int count;
    const char* subsystems;  // as the column gives them
    uint64_t allowed;
};
struct ReachCaller {
    uint32_t callee;
    uint32_t address;
    const char* name;
    const char* file;
    int line;
    uint64_t subsystems;  // 0: none known
    const char* found;    // how its subsystem was found
    int named;            // the column names it beside the count: neither held to the subsystems nor counted
};

// A fake of a test made by a literal address, or whose body writes a result
// register its routine's declaration does not give.
enum class FakeFault { literal, address, result };
struct Fake {
    const char* file;
    int line;
    FakeFault what;
    uint32_t address;
    const char* result;
};

// A frame slot a routine hands a callee's written word: its frame's size,
// its offset and room (-1 where the census cannot work them out), and the
// block the callee's declaration names behind the word (-1: none named; 0:
// as many as its words say).
struct Slot {
    const char* file;
    int line;
    const char* caller;
    const char* callee;
    const char* word;
    int frame, offset, room, bytes;
    const char* block;
};
// A read of such a block after the call: its offset in the block, the form
// read and the form declared there ("" where no value of the block starts).
struct SlotRead {
    const char* file;
    int line;
    const char* caller;
    const char* callee;
    const char* word;
    int at;
    const char* form;
    const char* declared;
};
// A slot a function names outside the frame it opens.
struct SlotOutside {
    const char* file;
    int line;
    const char* caller;
    int frame, offset;
};

#define SLOT(...)
#define SLOT_READ(...)
#define SLOT_OUTSIDE(...)
#define WORD(...)
#define RESULT_READ(...)
#define BYPASS(...)
#define NAMED(...)
#define REACH(...)
#define REACH_CALLER(...)
#define FAKE(...)
#define RESTATED(...)
#define DECL(...)
#define ROUTINE(...) Routine{__VA_ARGS__},
#define CALL(...)
#define STALE(...)
#define HOOK(...)
constexpr Routine routines[] = {
#include "call_contracts.inc"
};
#undef ROUTINE
#undef CALL
#define ROUTINE(...)
#define CALL(...) Call{__VA_ARGS__},
constexpr Call calls[] = {
#include "call_contracts.inc"
};
#undef CALL
#undef STALE
#define CALL(...)
#define STALE(...) Stale{__VA_ARGS__},
constexpr Stale stale_reads[] = {
    {"", 0, "", -1},  // the list may be empty
#include "call_contracts.inc"
};
#undef STALE
#undef HOOK
#define STALE(...)
#define HOOK(...) Hook{__VA_ARGS__},
constexpr Hook hooks[] = {
#include "call_contracts.inc"
};
#undef HOOK
#define HOOK(...)
#undef DECL
#define DECL(...) Declared{__VA_ARGS__},
constexpr Declared declarations[] = {
#include "call_contracts.inc"
};
#undef DECL
#define DECL(...)
#undef RESTATED
#define RESTATED(...) Restated{__VA_ARGS__},
constexpr Restated restated[] = {
    {"", 0, "", 0, ""},  // the list may be empty
#include "call_contracts.inc"
};
#undef RESTATED
#define RESTATED(...)
#undef WORD
#define WORD(...) Word{__VA_ARGS__},
constexpr Word words[] = {
#include "call_contracts.inc"
};
#undef WORD
#define WORD(...)
#undef RESULT_READ
#define RESULT_READ(...) ResultRead{__VA_ARGS__},
constexpr ResultRead result_reads[] = {
    {"", 0, "", 0, ""},  // the list may be empty
#include "call_contracts.inc"
};
#undef RESULT_READ
#define RESULT_READ(...)
#undef BYPASS
#define BYPASS(...) Bypass{__VA_ARGS__},
constexpr Bypass bypasses[] = {
    {"", 0, "", 0, How::body},  // the list may be empty
#include "call_contracts.inc"
};
#undef BYPASS
#define BYPASS(...)
#undef NAMED
#define NAMED(...) Named{__VA_ARGS__},
constexpr Named named_calls[] = {
    {0, "", "", "", 0, 0, 0, 0},  // the list may be empty
#include "call_contracts.inc"
};
#undef NAMED
#define NAMED(...)
#undef REACH
#define REACH(...) ReachColumn{__VA_ARGS__},
constexpr ReachColumn reach_columns[] = {
    {"", 0, "", 0, 0, "", 0},  // without the descriptions beside the project there are none
#include "call_contracts.inc"
};
#undef REACH
#define REACH(...)
#undef REACH_CALLER
#define REACH_CALLER(...) ReachCaller{__VA_ARGS__},
constexpr ReachCaller reach_callers[] = {
    {0, 0, "", "", 0, 0, "", 0},
#include "call_contracts.inc"
};
#undef REACH_CALLER
#define REACH_CALLER(...)
#undef FAKE
#define FAKE(...) Fake{__VA_ARGS__},
constexpr Fake fakes[] = {
    {"", 0, FakeFault::literal, 0, ""},  // the list may be empty
#include "call_contracts.inc"
};
#undef FAKE
#define FAKE(...)
#undef SLOT
#define SLOT(...) Slot{__VA_ARGS__},
constexpr Slot slots[] = {
#include "call_contracts.inc"
};
#undef SLOT
#define SLOT(...)
#undef SLOT_READ
#define SLOT_READ(...) SlotRead{__VA_ARGS__},
constexpr SlotRead slot_reads[] = {
    {"", 0, "", "", "", 0, "", ""},  // the list may be empty
#include "call_contracts.inc"
};
#undef SLOT_READ
#define SLOT_READ(...)
#undef SLOT_OUTSIDE
#define SLOT_OUTSIDE(...) SlotOutside{__VA_ARGS__},
constexpr SlotOutside slots_outside[] = {
    {"", 0, "", 0, 0},  // the list may be empty
#include "call_contracts.inc"
};
#undef SLOT
#undef SLOT_READ
#undef SLOT_OUTSIDE
#undef ROUTINE
#undef CALL
#undef STALE
#undef HOOK
#undef DECL
#undef RESTATED
#undef WORD
#undef RESULT_READ
#undef BYPASS
#undef NAMED
#undef REACH
#undef REACH_CALLER
#undef FAKE

std::string slot_name(int k) {
    if (k >= 100) return k == 100 ? "f12" : "f14";
    if (k < 4) return "a" + std::to_string(k);
    char s[16];
    std::snprintf(s, sizeof s, "sp+0x%X", 0x10 + 4 * (k - 4));
    return s;
}

std::string words_text(int n) { return std::to_string(n) + (n == 1 ? " word" : " words"); }

std::string place(const Routine& r) {
    return r.name + std::string(" (") + test::address_text(r.address) + ", " + r.file + ":" + std::to_string(r.line) + ")";
}

std::string place(const Call& c) { return c.file + std::string(":") + std::to_string(c.line) + " (" + c.caller + ")"; }

// A shrink-only list of a check's current failures, one "KEY KEY KEY reason"
// a line ('#' starts a comment line): a listed failure passes, an unlisted
// one fails, and so does a line that matches no failure any more. With
// FENNIK_CENSUS_REGENERATE set in the environment the check rewrites its
// list instead and passes: the comment lines and the reasons of entries that
// still fail stay, new failures come in as "to mend", entries that no longer
// fail go.
class KnownFailures {
public:
    explicit KnownFailures(const char* path) : path_(path) {
        std::vector<std::string> faults;
        for (const auto& [number, text] : test::allowlist_lines(path, faults)) {
            std::istringstream in(text);
            std::string a, b, c, reason;
            in >> a >> b >> c;
            std::getline(in, reason);
            const size_t from = reason.find_first_not_of(' ');
            if (from == std::string::npos) {
                faults.push_back(std::string(path) + " line " + std::to_string(number) +
                                 " is not three words and a reason: " + text);
                continue;
            }
            entries_[a + " " + b + " " + c] = {number, reason.substr(from), false};
        }
        for (const std::string& f : faults) ADD_FAILURE() << f;
    }

    static bool regenerating() { return std::getenv("FENNIK_CENSUS_REGENERATE") != nullptr; }

    // Whether a failure, named by its key, is listed (while regenerating, every one is).
    bool listed(const std::string& key) {
        const auto it = entries_.find(key);
        if (it != entries_.end()) {
            it->second.used = true;
            return true;
        }
        fresh_.insert(key);
        return regenerating();
    }

    // The reason a listed failure is given ("" for one not listed).
    std::string reason(const std::string& key) const {
        const auto it = entries_.find(key);
        return it == entries_.end() ? std::string() : it->second.reason;
    }

    size_t used() const {
        return std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e.second.used; });
    }

    // Fails at each line that matches no failure; or rewrites the list.
    void finish() {
        if (regenerating()) return rewrite();
        for (const auto& [key, e] : entries_) {
            // A line whose reason begins "pending" names a failure a mend on
            // another branch takes away: it may match none.
            if (!e.used && e.reason.rfind("pending", 0) != 0) {
                ADD_FAILURE() << path_ << " line " << e.line << " (" << key << ") matches no failure: take it out";
            }
        }
    }

private:
    void rewrite() const {
        std::vector<std::string> head;
        {
            std::ifstream in(path_);
            for (std::string line; std::getline(in, line) && (line.empty() || line[0] == '#');) head.push_back(line);
        }
        std::map<std::string, std::string> lines;
        for (const auto& [key, e] : entries_) {
            if (e.used) lines[key] = e.reason;
        }
        for (const std::string& key : fresh_) lines[key] = "to mend";
        const std::string temporary = std::string(path_) + ".tmp";
        {
            std::ofstream out(temporary);
            for (const std::string& line : head) out << line << "\n";
            for (const auto& [key, reason] : lines) out << key << " " << reason << "\n";
        }
        std::filesystem::rename(temporary, path_);
        std::printf("census: rewrote %s with %zu lines\n", path_, lines.size());
    }

    struct Entry {
        int line;
        std::string reason;
        bool used;
    };
    const char* path_;
    std::map<std::string, Entry> entries_;
    std::set<std::string> fresh_;
};

// Each routine by address; a routine a table enters twice has one row at each.
const std::map<uint32_t, const Routine*>& by_address() {
    static const std::map<uint32_t, const Routine*> out = [] {
        std::map<uint32_t, const Routine*> m;
        for (const Routine& r : routines) {
            if (r.address != 0) m.emplace(r.address, &r);
        }
        return m;
    }();
    return out;
}

// What is wrong with one call, or "" when it passes what its callee reads.
std::string fault(const Call& c, const Routine& r) {
    std::vector<std::string> faults;
    if (c.words < c.needed) {
        faults.push_back("passes " + words_text(c.words) + " where its count word asks for " + std::to_string(c.needed));
    }
    if (c.words < r.words) {
        std::string read;
        for (int k = c.words; k < r.words; k++) read += " " + slot_name(k);
        faults.push_back("passes " + words_text(c.words) + " where it reads " + std::to_string(r.words) + " (also" + read +
                         ")");
    }
    const unsigned passed = c.words >= 4 ? 15u : (1u << c.words) - 1;
    if (const unsigned f = r.floats & ~c.floats & passed) {
        faults.push_back(std::string("passes ") + ((f & 1) ? "word 0" : "word 1") + " as an integer where it reads " +
                         ((f & 1) ? "f12" : "f14"));
    }
    if (const unsigned i = r.ints & ~c.ints & passed) {
        for (int k = 0; k < 4; k++) {
            if (i & (1u << k)) faults.push_back("passes word " + std::to_string(k) + " in a float register where it reads a" + std::to_string(k));
        }
    }
    // (A read of v1 is judged as one of v0 against what the code leaves; a
    // declaration judges both in EveryResultReadIsDeclared.)
    const unsigned uses = (c.uses & (v0 | f0)) | ((c.uses & v1) ? v0 : 0u);
    if (const unsigned u = uses & ~r.results) {
        faults.push_back(std::string("reads ") + ((u & v0) ? "v0" : "f0") + ", which it does not give" +
                         (r.results ? (r.results & v0) ? " (it gives v0)" : " (it gives f0)" : " (it gives nothing)"));
    }
    for (int k = 0; k < 32; k++) {
        const unsigned bit = 1u << k;
        if (!(r.derefs & bit)) continue;
        if (c.literals & bit) faults.push_back("passes a constant as " + slot_name(k) + ", which it uses as an address");
        if (c.float_words & bit) faults.push_back("passes a float as " + slot_name(k) + ", which it uses as an address");
    }
    std::string s;
    for (const std::string& f : faults) s += (s.empty() ? "" : "; ") + f;
    return s;
}

struct Allowed {
    std::string file, caller;
    uint32_t target;
    int line;
};

struct Allowlist {
    std::vector<Allowed> entries;
    std::vector<std::string> faults;
};

// "FILE CALLER 0xTARGET reason...", '#' starts a comment line.
Allowlist read_allowlist() {
    Allowlist list;
    for (const auto& [number, text] : test::allowlist_lines(CALL_CONTRACTS_ALLOWLIST, list.faults)) {
        std::istringstream words(text);
        std::string file, caller, target, reason;
        words >> file >> caller >> target;
        std::getline(words, reason);
        if (target.size() != 10 || target.rfind("0x", 0) != 0 || reason.find_first_not_of(' ') == std::string::npos) {
            list.faults.push_back("line " + std::to_string(number) + " is not \"FILE CALLER 0xTARGET reason\": " + text);
            continue;
        }
        list.entries.push_back({file, caller, static_cast<uint32_t>(std::stoul(target, nullptr, 16)), number});
    }
    return list;
}

bool allowed(const Allowlist& list, const Call& c) {
    for (const Allowed& a : list.entries) {
        if (a.file == c.file && a.caller == c.caller && a.target == c.target) return true;
    }
    return false;
}

// The host's own call helpers hand over words in ways the census does not
// read (initialiser lists, arrays of their making): of the host's calls only
// those through declarations are held to their callees (the others are
// bypasses, EveryCallOfATableRoutineGoesThroughTheDispatch).
bool words_readable(const Call& c) { return c.form == Form::declared || std::string(c.file).rfind("host/", 0) != 0; }

TEST(CallContracts, EveryCallPassesWhatItsCalleeReads) {
    const Allowlist list = read_allowlist();
    for (const std::string& f : list.faults) ADD_FAILURE() << f;
    size_t checked = 0, run_time = 0, unknown_count = 0, mismatches = 0;
    std::set<const Allowed*> used;
    for (const Call& c : calls) {
        if (!words_readable(c)) continue;
        if (c.target == 0) {
            run_time++;
            continue;
        }
        const auto it = by_address().find(c.target);
        if (it == by_address().end() || it->second->origin == Origin::undetermined) continue;
        if (c.words < 0) {
            unknown_count++;
            continue;
        }
        checked++;
        const std::string f = fault(c, *it->second);
        if (f.empty()) continue;
        if (allowed(list, c)) {
            for (const Allowed& a : list.entries) {
                if (a.file == c.file && a.caller == c.caller && a.target == c.target) used.insert(&a);
            }
            continue;
        }
        mismatches++;
        ADD_FAILURE() << place(c) << " calls " << place(*it->second) << ": it " << f
                      << ". Pass what the callee's owner reads, in the registers it reads them from";
    }
    for (const Allowed& a : list.entries) {
        if (!used.count(&a)) {
            ADD_FAILURE() << "allowlist line " << a.line << " (" << a.file << " " << a.caller << " "
                          << test::address_text(a.target) << ") matches no call that falls short: take it out";
        }
    }
    std::printf("call contracts: %zu routines, %zu calls (%zu checked, %zu through addresses known only at run time, %zu "
                "of a count worked out at run time), %zu allowlisted, %zu falling short\n",
                std::size(routines), std::size(calls), checked, run_time, unknown_count, used.size(), mismatches);
    // A census this small read nothing and would pass without checking anything.
    EXPECT_GT(checked, 5000u);
}

// An argument register read after a call has overwritten it (a0-a3, f12 and
// f14 are the callee's to change), or a stack argument read through sp after
// the routine opened a frame of its own, is not the routine's argument.
TEST(CallContracts, NoRoutineReadsAnArgumentAfterACall) {
    for (const Stale& s : stale_reads) {
        if (s.slot < 0) continue;
        ADD_FAILURE() << s.file << ":" << s.line << " (" << s.routine << ") reads " << slot_name(s.slot)
                      << (s.slot >= 4 && s.slot < 100 ? " after opening a frame of its own" : " after a call has overwritten it")
                      << ": read the argument at entry";
    }
}

// A routine whose contract the code cannot show is declared beside it, and
// a declaration agrees with whatever the code does show.
TEST(CallContracts, EveryCalledRoutineHasAContract) {
    std::map<const Routine*, const Call*> undetermined;
    // (A routine run with its caller's own registers passes on what it
    // reads: the census counts that against the caller.)
    for (const Call& c : calls) {
        const auto it = by_address().find(c.target);
        if (c.form != Form::registers && words_readable(c) && it != by_address().end() &&
            it->second->origin == Origin::undetermined) {
            undetermined.emplace(it->second, &c);
        }
    }
    for (const auto& [r, c] : undetermined) {
        ADD_FAILURE() << place(*r) << " is called (" << place(*c) << ") but its code cannot show its contract: " << r->why
                      << ". Declare it on the line above: // contract: a0 a1 sp+0x10 -> v0";
    }
    size_t declared = 0;
    for (const Routine& r : routines) {
        if (r.origin != Origin::declared) continue;
        declared++;
        if (!r.code_complete) continue;
        // A declaration may name words the code reads where the census
        // cannot follow it (through a frame of the routine's own), never fewer.
        const bool words_agree = r.variadic ? r.code_words >= r.words : r.code_words <= r.words;
        // A declaration may promise less than the code leaves in v0/f0.
        EXPECT_TRUE(words_agree && r.code_floats == r.floats && (r.results & ~r.code_results) == 0)
            << place(r) << " is declared with " << words_text(r.words) << ", floats " << r.floats << ", results " << r.results
            << " but its code shows " << words_text(r.code_words) << ", floats " << r.code_floats << ", results "
            << r.code_results << ": mend the declaration, or take it out where the code shows the contract";
    }
    std::printf("call contracts: %zu routines declared beside their code, %zu called routines undetermined\n", declared,
                undetermined.size());
}

std::string place(const Declared& d) {
    return d.name + std::string(" (") + test::address_text(d.address) + ", declared at " + d.file + ":" +
           std::to_string(d.line) + " as " + d.signature + "; its code at " + d.body_file + ":" +
           std::to_string(d.body_line) + ")";
}

std::string declared_name(const Declared& d, int k) {
    std::string names = d.word_names;
    for (int i = 0; i < k; i++) names = names.substr(std::min(names.size(), names.find(',') + 1));
    return names.substr(0, names.find(','));
}

std::string word_name(const Declared& d, int k) {
    const std::string name = declared_name(d, k);
    return "word " + std::to_string(k) + (name.empty() ? "" : " (" + name + ")");
}

// What a declaration says otherwise than its routine's code, or "".
std::string disagreement(const Declared& d) {
    std::vector<std::string> faults;
    // A declaration may name words past those its code reads: the owner
    // gives them (a handler of a table whose callers hand every handler the
    // same words, a word the owner says is not read), so the body does not
    // contradict them. Fewer words than the code reads is a fault. An entry
    // into the middle of a routine, declared with no words, reads the frame
    // its caller has open: words past any argument list.
    const bool frame_entry = d.words == 0 && d.code_words > 20;
    if (d.code_words > d.words && !frame_entry) {
        faults.push_back("declares " + words_text(d.words) + " where the code reads " + words_text(d.code_words));
    }
    // (Whether a word is an address is held both ways by EveryAddressWordIsFollowed.)
    for (int k = 0; k < d.words && k < 32; k++) {
        const unsigned bit = 1u << k;
        if ((d.code_float_bits & bit) && !(d.float_kinds & bit)) {
            faults.push_back(word_name(d, k) + " is read as a float's bits but declared another kind");
        }
    }
    if ((d.code_floats & 3) != (d.float_regs & 3) && !(d.empty_body && d.code_words == 0)) {
        faults.push_back(std::string("the code reads ") +
                         ((d.code_floats & 3) == 0 ? "no float registers" : (d.code_floats & 3) == 1 ? "f12" : "f12 and f14") +
                         " as its first words; the declaration says " +
                         ((d.float_regs & 3) == 0 ? "none" : (d.float_regs & 3) == 1 ? "f12" : "f12 and f14"));
    }
    const bool gives_v0 = d.result == Given::v0 || d.result == Given::v0_v1, gives_f0 = d.result == Given::f0;
    if (gives_v0 && !(d.code_results & v0)) faults.push_back("declares a v0 result the code never sets");
    if (gives_f0 && !(d.code_results & f0)) faults.push_back("declares an f0 result the code never sets");
    std::string out;
    for (const std::string& f : faults) out += (out.empty() ? "" : "; ") + f;
    return out;
}

// "NAME reason...": a routine declared to give none whose code leaves v0/f0
// on every path, kept so because its owner gives no result.
std::map<std::string, int> read_leftover_results(std::vector<std::string>& faults) {
    std::map<std::string, int> out;
    for (const auto& [number, text] : test::allowlist_lines(LEFTOVER_RESULTS_ALLOWLIST, faults)) {
        std::istringstream words(text);
        std::string name, reason;
        words >> name;
        std::getline(words, reason);
        if (reason.find_first_not_of(' ') == std::string::npos) {
            faults.push_back("leftover results line " + std::to_string(number) + " is not \"NAME reason\": " + text);
            continue;
        }
        out.emplace(name, number);
    }
    return out;
}

// Every declaration says what its routine's code reads and gives: the words
// it follows are addresses, the ones it reads as floats floats, f12/f14 where
// it reads them, its count and its result. A result is declared exactly
// where every path of the code sets it (its last call's counting where that
// call's declaration gives one): a caller reading a result some path leaves
// unset reads whatever the last call left in v0/f0.
TEST(CallContracts, EveryDeclarationAgreesWithItsRoutine) {
    std::vector<std::string> list_faults;
    const std::map<std::string, int> leftovers = read_leftover_results(list_faults);
    for (const std::string& f : list_faults) ADD_FAILURE() << f;
    std::set<std::string> used;
    size_t checked = 0, disagreeing = 0, maybe_results = 0, unstated_results = 0, unread_words = 0;
    for (const Declared& d : declarations) {
        if (!d.code_known) continue;
        checked++;
        if ((d.result == Given::v0 && !(d.code_must & v0)) || (d.result == Given::f0 && !(d.code_must & f0))) {
            maybe_results++;
            ADD_FAILURE() << place(d) << ": declares a result some path of its code leaves unset. Set it on that "
                          << "path where the owner gives it there, else declare none (and mend any caller that reads it)";
        }
        // Only what the routine's own code sets counts: a handler whose last
        // call leaves that callee's result is declared as its table's callers
        // read it, none.
        if (d.result == Given::none && (d.code_must & (own_v0 | own_f0)) != 0 && (d.code_must & every_path) != every_path) {
            if (leftovers.count(d.name)) {
                used.insert(d.name);
            } else {
                unstated_results++;
                ADD_FAILURE() << place(d) << ": declares none where every path of its code sets "
                              << ((d.code_must & own_f0) ? "f0" : "v0")
                              << ". Declare the result its owner gives, or list it in leftover_results_allowlist.txt "
                              << "with the reason the owner gives none";
            }
        }
        if (d.code_words < d.words) unread_words++;
        const std::string what = disagreement(d);
        if (what.empty()) continue;
        disagreeing++;
        ADD_FAILURE() << place(d) << ": " << what << ". Mend the declaration from its owner";
    }
    for (const auto& [name, line] : leftovers) {
        if (!used.count(name)) {
            ADD_FAILURE() << "leftover results line " << line << " (" << name
                          << ") matches no routine declared none that sets v0/f0 on every path: take it out";
        }
    }
    std::printf("call contracts: %zu declarations, %zu checked against their code, %zu disagree, %zu give a result "
                "some path leaves unset, %zu give none where every path leaves one (%zu listed with their reason), "
                "%zu name words past those their code reads\n",
                std::size(declarations), checked, disagreeing, maybe_results, unstated_results, used.size(),
                unread_words);
    EXPECT_GT(checked, 4000u);
}

const Declared* declared_at(uint32_t address) {
    static const std::map<uint32_t, const Declared*> by = [] {
        std::map<uint32_t, const Declared*> m;
        for (const Declared& d : declarations) m.emplace(d.address, &d);
        return m;
    }();
    const auto it = by.find(address);
    return it == by.end() ? nullptr : it->second;
}

// "word 2 (params, a2)": its declared name, where the name is not its place, and its place.
std::string word_place(const Declared& d, const Word& w) {
    std::string named = word_name(d, w.index);
    if (named.ends_with("(" + std::string(w.slot) + ")")) return named;
    if (named.back() == ')') named.pop_back();
    return named + (named.find('(') == std::string::npos ? " (" : ", ") + w.slot + ")";
}

std::string key(const Declared& d, const std::string& what) { return d.name + (" " + test::address_text(d.address)) + " " + what; }

// Where a declaration is and what it says: "X (declared at FILE:LINE as SIG)".
std::string declaration_place(const Declared& d) {
    return d.name + std::string(" (declared at ") + d.file + ":" + std::to_string(d.line) + " as " + d.signature + ")";
}

// A word declared an address is followed by its routine's code (read or
// written through, by the code or the helpers it hands the word to), or
// handed on to a callee that follows it (through the callee's code where the
// census reads it, its declaration where not: the runtime's replacements, a
// call whose target is known at run time only); and a word the code follows
// so is declared an address. A word the code never uses (a handler whose
// table hands every handler the same words, an empty body) or hands only to
// code the census cannot read (with console memory: an object's members)
// says nothing against its declaration and is counted apart. Current
// failures: address_words_allowlist.txt, "NAME 0xADDRESS WORD reason".
TEST(CallContracts, EveryAddressWordIsFollowed) {
    KnownFailures list(ADDRESS_WORDS_ALLOWLIST);
    std::map<Reach, size_t> counted;
    size_t failing = 0, listed = 0, checked = 0;
    for (const Word& w : words) {
        const Declared* d = declared_at(w.address);
        if (d == nullptr) continue;
        counted[w.reach]++;
        if (w.kind != Kind::integer) checked++;
        const char* why = w.reach == Reach::unfollowed ? "is declared an address, but its code neither reads nor writes "
                                                         "through it nor hands it to a callee that does"
                        : w.reach == Reach::kept     ? "is declared an address, but its code only keeps it in console "
                                                       "memory as a value"
                        : w.reach == Reach::returned ? "is declared an address, but its code only gives it back"
                        : w.reach == Reach::integer_followed
                            ? "is read or written through as an address (by its code or a callee's) but declared an integer"
                            : nullptr;
        if (why == nullptr) continue;
        if (list.listed(key(*d, w.slot))) {
            listed++;
            continue;
        }
        failing++;
        ADD_FAILURE() << place(*d) << ": " << word_place(*d, w) << " " << why
                      << ". Declare it as its owner gives it; where the code is the slip, mend the code";
    }
    list.finish();
    std::printf("call contracts: %zu address words checked: %zu followed by their code, %zu handed on to callees that "
                "follow them, %zu unused, %zu handed out of the census's sight, %zu only kept or given back; %zu other "
                "words followed as addresses; %zu listed, %zu failing\n",
                checked, counted[Reach::followed], counted[Reach::handed], counted[Reach::unread],
                counted[Reach::out_of_sight], counted[Reach::kept] + counted[Reach::returned],
                counted[Reach::integer_followed], listed, failing);
    EXPECT_GT(checked, 3000u);
}

// A word its routine's code (or a callee's, through the callee's code where
// the census reads it, its declaration where not) writes through is declared
// Out or OutOrNull; one declared Out that neither writes through is Ptr. A
// word handed to code the census cannot read may be written there: it fails
// neither way. Current failures: out_words_allowlist.txt, "NAME 0xADDRESS
// WORD reason".
TEST(CallContracts, EveryWrittenWordIsOut) {
    KnownFailures list(OUT_WORDS_ALLOWLIST);
    size_t written = 0, maybe = 0, read_only = 0, failing = 0, listed = 0;
    for (const Word& w : words) {
        const Declared* d = declared_at(w.address);
        if (d == nullptr || w.kind == Kind::integer || w.reach == Reach::unread) continue;
        const bool out = w.kind == Kind::out || w.kind == Kind::out_or_null;
        (w.write == Write::written ? written : w.write == Write::maybe ? maybe : read_only)++;
        const char* why = w.write == Write::written && !out ? "is written through (by its code or a callee's) but "
                                                             "declared Ptr: declare it Out"
                        : w.write == Write::none && out && (w.reach == Reach::followed || w.reach == Reach::handed)
                            ? "is declared Out, but neither its code nor a callee writes through it: declare it Ptr"
                            : nullptr;
        if (why == nullptr) continue;
        if (list.listed(key(*d, w.slot))) {
            listed++;
            continue;
        }
        failing++;
        ADD_FAILURE() << place(*d) << ": " << word_place(*d, w) << " " << why;
    }
    list.finish();
    std::printf("call contracts: address words %zu written through, %zu perhaps written out of the census's sight, %zu "
                "only read; %zu listed, %zu failing\n",
                written, maybe, read_only, listed, failing);
}

std::string given_text(Given g) {
    return g == Given::none ? "none" : g == Given::v0 ? "v0" : g == Given::f0 ? "f0" : "v0 and v1";
}

// A result register read after a call (ctx->r2, ctx->r3, ctx->f0) is the
// result its callee's declaration gives, not what the callee's code may
// leave there. Current failures: result_reads_allowlist.txt, "NAME 0xADDRESS
// RESULT reason" (the callee's).
TEST(CallContracts, EveryResultReadIsDeclared) {
    KnownFailures list(RESULT_READS_ALLOWLIST);
    size_t reading = 0, failing = 0, listed = 0;
    for (const Call& c : calls) {
        if (c.form != Form::registers && c.form != Form::table && c.uses != 0 && declared_at(c.target)) reading++;
    }
    for (const ResultRead& r : result_reads) {
        const Declared* d = r.line == 0 ? nullptr : declared_at(r.callee);
        if (d == nullptr) continue;
        if (list.listed(key(*d, r.result))) {
            listed++;
            continue;
        }
        failing++;
        ADD_FAILURE() << r.file << ":" << r.line << " (" << r.caller << ") reads " << r.result << " after calling "
                      << declaration_place(*d) << ", which gives " << given_text(d->result)
                      << ". Read only what the declaration gives; where its owner gives a result, declare it";
    }
    list.finish();
    std::printf("call contracts: %zu calls whose result registers are read, %zu reading one their declaration does not "
                "give (%zu listed)\n",
                reading, failing + listed, listed);
}

const char* how_text(How h) {
    switch (h) {
    case How::registers: return "runs the body of";
    case How::looked_up: return "looks up and runs, with its own registers,";
    case How::body: return "calls the body of";
    case How::ternary: return "picks by a ternary the body of";
    case How::host: return "hands to a call of its own the address of";
    }
    return "";
}

// Every call of a routine of the function tables goes through the dispatch,
// by its declaration, so a mod's replacement, a hook or a test's fake of it
// is reached and its words are typed: no C++ body run with the caller's
// registers, no body handed to call(...) or call_function, no choice of two
// bodies by a ternary, no address handed to a call helper of the host's own.
// A piece of one routine that no table enters is not a routine and is run
// as it is. Current failures: bypass_calls_allowlist.txt, "FILE CALLER
// 0xCALLEE reason".
TEST(CallContracts, EveryCallOfATableRoutineGoesThroughTheDispatch) {
    KnownFailures list(BYPASS_CALLS_ALLOWLIST);
    std::map<How, size_t> counted;
    size_t failing = 0, listed = 0;
    for (const Bypass& b : bypasses) {
        if (b.line == 0) continue;
        counted[b.how]++;
        if (list.listed(b.file + (" " + std::string(b.caller)) + " " + test::address_text(b.callee))) {
            listed++;
            continue;
        }
        failing++;
        const Declared* d = declared_at(b.callee);
        ADD_FAILURE() << b.file << ":" << b.line << " (" << b.caller << ") " << how_text(b.how) << " "
                      << test::address_text(b.callee) << ": call it through its declaration, fn::"
                      << (d ? declaration_place(*d) : std::string("(none: declare it)"));
    }
    list.finish();
    std::printf("call contracts: %zu calls of table routines pass by the dispatch (%zu bodies run with the caller's "
                "registers, %zu looked up and run so, %zu bodies called, %zu picked by a ternary, %zu addresses handed "
                "to the host's call helpers); %zu listed, %zu failing\n",
                failing + listed, counted[How::registers], counted[How::looked_up], counted[How::body],
                counted[How::ternary], counted[How::host], listed, failing);
}

// Every call a routine's description names (named_calls.txt) is made
// through the callee's declaration, so a mod's replacement of the callee, a
// hook or a test's fake of it is reached from every caller the descriptions
// name. The census follows the caller's own code into the helpers and
// members it runs and the kit's wrappers, never into a callee reached
// through the dispatch. A callee it does not reach is listed in
// named_calls_allowlist.txt, "FILE CALLER CALLEE reason", with what the
// mention is; a reason opening on "bypass" is a call still made around the
// dispatch.
TEST(CallContracts, EveryNamedCallGoesThroughTheDispatch) {
    KnownFailures list(NAMED_CALLS_ALLOWLIST);
    size_t names = 0, reached = 0, listed = 0, bypassing = 0, failing = 0;
    for (const Named& n : named_calls) {
        if (n.line == 0) continue;
        names++;
        if (n.caller_address == 0 || n.callee_address == 0 || *n.file == '\0') {
            ADD_FAILURE() << "named_calls.txt line " << n.line << " (" << n.caller << " " << n.callee << "): "
                          << (n.caller_address == 0 ? n.caller : n.callee)
                          << (n.caller_address != 0 && n.callee_address != 0 ? " has no code the census reads"
                                                                             : " is no declared routine");
            continue;
        }
        if (n.reached) {
            reached++;
            continue;
        }
        const std::string key = n.file + (" " + std::string(n.caller)) + " " + n.callee;
        if (list.listed(key)) {
            listed++;
            // A call made around the dispatch is mended, not listed: a mod's
            // replacement of the callee would never be reached from here.
            if (list.reason(key).rfind("bypass", 0) == 0) {
                bypassing++;
                ADD_FAILURE() << n.file << ":" << n.file_line << " (" << n.caller << ") computes fn::" << n.callee
                              << " around the dispatch (" << list.reason(key)
                              << "): call it through its declaration, and the line goes";
            }
            continue;
        }
        failing++;
        ADD_FAILURE() << n.file << ":" << n.file_line << " (" << n.caller << ") never reaches fn::" << n.callee
                      << " (" << test::address_text(n.callee_address)
                      << "), which its description names among its calls: call it through its declaration, or list "
                         "what the mention is";
    }
    list.finish();
    std::printf("call contracts: %zu calls the descriptions name, %zu reached through the dispatch, %zu listed (%zu "
                "of them bypasses), %zu failing\n",
                names, reached, listed, bypassing, failing);
    EXPECT_GT(reached, 5000u) << "the census reads too few of the named calls";
}

// An owner's table that says how many routines call a routine, and in which
// subsystems, holds the callers the code makes through the dispatch: a
// caller in a subsystem the column leaves out calls the wrong routine (the
// service its own subsystem is offered), or is listed with its reason; a
// count that differs is listed, "NAME COLUMN CODE reason", for the console
// counts its own routines and the code may split or join them. The lists
// of both are reach_columns_allowlist.txt; the callers' subsystems come from
// the index of routines (scripts/call_census/reach_columns.py).
TEST(CallContracts, EveryReachColumnHoldsItsCallers) {
    if (std::size(reach_columns) == 1) GTEST_SKIP() << "the routines' descriptions are not beside the project";
    KnownFailures list(REACH_COLUMNS_ALLOWLIST);
    size_t rows = 0, callers = 0, outside = 0, differing = 0, failing = 0;
    std::map<uint32_t, std::vector<const ReachCaller*>> by_callee;
    for (const ReachCaller& c : reach_callers) {
        if (c.callee != 0) by_callee[c.callee].push_back(&c);
    }
    auto subsystems_text = [](uint64_t mask) {
        std::string out;
        for (int n = 0; n < 64; n++) {
            if (mask >> n & 1) out += (out.empty() ? "" : ",") + std::to_string(n);
        }
        return out.empty() ? std::string("none known") : out;
    };
    for (const ReachColumn& r : reach_columns) {
        if (r.line == 0) continue;
        rows++;
        int counted = 0;
        for (const ReachCaller* c : by_callee[r.address]) {
            if (c->named) continue;
            counted++;
            callers++;
            if (c->subsystems & r.allowed) continue;
            const std::string key = std::string(r.name) + " " + c->name + " " + subsystems_text(c->subsystems);
            if (list.listed(key)) {
                outside++;
                continue;
            }
            failing++;
            ADD_FAILURE() << c->file << ":" << c->line << " (" << c->name << ", " << test::address_text(c->address)
                          << ", subsystem " << subsystems_text(c->subsystems) << ": " << c->found << ") calls fn::"
                          << r.name << ", which " << r.file << ":" << r.line << " gives only callers of subsystems "
                          << r.subsystems << ": call the service its own subsystem is offered, or list why";
        }
        if (counted == r.count) continue;
        const std::string key = std::string(r.name) + " " + std::to_string(r.count) + " " + std::to_string(counted);
        if (list.listed(key)) {
            differing++;
            continue;
        }
        failing++;
        ADD_FAILURE() << r.file << ":" << r.line << " gives " << r.name << " " << r.count << " callers; the code has "
                      << counted << " (scripts/list_call_contracts.py --reach-report lists them): list the "
                      << "difference with its reason";
    }
    list.finish();
    std::printf("call contracts: %zu reach columns, %zu callers counted, %zu outside their column's subsystems and "
                "listed, %zu counts differing and listed, %zu failing\n",
                rows, callers, outside, differing, failing);
}

// A test fakes a game routine from its declaration (fake(fn::X)), never at a
// literal address or at fn::X.address, and a fake's body gives only the
// result the declaration gives: a body writing v0 for a routine declared
// void states a contract its owner does not.
TEST(CallContracts, EveryFakeIsMadeFromItsDeclaration) {
    size_t found = 0;
    for (const Fake& f : fakes) {
        if (f.line == 0) continue;
        found++;
        const Declared* d = declared_at(f.address);
        if (f.what != FakeFault::result) {
            ADD_FAILURE() << f.file << ":" << f.line << ": a fake at "
                          << (f.what == FakeFault::literal ? "the literal address " : "the bare address of ")
                          << test::address_text(f.address)
                          << (d ? ": fake it from its declaration, fake(fn::" + std::string(d->name) + ")"
                                : ": name the handler the test plants, or fake the routine from its declaration");
        } else {
            ADD_FAILURE() << f.file << ":" << f.line << ": the fake of " << (d ? declaration_place(*d) : "?")
                          << " writes " << f.result << ", which its declaration does not give: give the declared "
                          << "result, or none";
        }
    }
    std::printf("call contracts: %zu fakes not made from their declarations\n", found);
}

// Every routine of the tables has its declaration, and the census reads
// it, but for the rows one template makes (they share one declaration).
TEST(CallContracts, EveryTableRoutineIsDeclared) {
    std::set<uint32_t> declared;
    for (const Declared& d : declarations) declared.insert(d.address);
    size_t rows = 0, shared = 0;
    for (const game::FunctionTable& table : game::game_function_tables()) {
        for (const game::GameFunction& f : table) {
            rows++;
            if (f.shape == nullptr) {
                ADD_FAILURE() << f.name << " (" << test::address_text(f.vram) << ") has no declaration in its table row";
            } else if (f.shape->address != f.vram) {
                ADD_FAILURE() << f.name << " (" << test::address_text(f.vram) << ") is entered with the declaration of "
                              << f.shape->name << " at " << test::address_text(f.shape->address);
            } else if (declared.count(f.vram) == 0) {
                shared++;
            }
        }
    }
    std::printf("call contracts: %zu table rows, %zu with a declaration a template's rows share\n", rows, shared);
    EXPECT_LT(shared, 200u) << "rows without a declaration of their own";
}

// The folders whose calls all go through the callees' declarations (their
// headers under game/include/ too): there a call by a known address that
// bypasses the declaration is a fault.
constexpr const char* declared_folders[] = {
    "game/collision/",     "game/dialogue/",     "game/lights/",          "game/kernel/",        "game/rsp/",
    "game/behaviours/",    "game/framework/",    "game/characters/",      "game/player/",        "game/char_behaviours/",
    "game/chardraw/",      "game/camera/",       "game/modes/",           "game/crash/",         "game/gfx/",
    "game/effects/",       "game/menus/",        "game/fire_effects/",    "game/spray_effects/", "game/attach_effects/",
    "game/debris_effects/", "game/type_effects/", "game/emitters/",       "game/setpieces/",     "game/sprite_particles/",
    "game/audio/",         "game/hud/",             "game/scripting/"};

TEST(CallContracts, ConvertedFoldersCallThroughDeclarations) {
    std::set<uint32_t> declared;
    for (const Declared& d : declarations) declared.insert(d.address);
    size_t through = 0, bypassing = 0;
    for (const Call& c : calls) {
        const std::string file = c.file;
        const bool converted = std::any_of(std::begin(declared_folders), std::end(declared_folders),
                                           [&](const char* folder) {
                                               return file.rfind(folder, 0) == 0 ||
                                                      file.rfind("game/include/" + std::string(folder), 0) == 0;
                                           });
        if (!converted) continue;
        if (c.form == Form::declared) {
            through++;
            continue;
        }
        // A forwarder hands on the words it was given, as an array.
        if (c.target == 0 || c.form == Form::table || c.form == Form::registers || c.form == Form::call_function ||
            declared.count(c.target) == 0) {
            continue;
        }
        // A routine that reads as many further words as its own words say
        // has no declaration a count can be checked against.
        if (const auto r = by_address().find(c.target); r != by_address().end() && r->second->variadic) continue;
        bypassing++;
        ADD_FAILURE() << place(c) << " calls " << c.target_text << " (" << test::address_text(c.target)
                      << ") by its address: call it through its declaration, fn::";
    }
    std::printf("call contracts: %zu calls through declarations in the converted folders, %zu bypassing them\n", through,
                bypassing);
    EXPECT_GT(through, 100u);
}

// A routine's address is named by its declaration alone (fn::X.address where
// a value is needed), in the game's code, its tests and its benchmarks: a
// constant holding it can drift from the declaration unseen, and a test
// faking or reading a routine by a bare address states no contract, or
// another than its owner's. A section's start names the section, whatever
// routine opens it.
// The host's constants are read too; those it has still are listed in
// restated_addresses_allowlist.txt, "FILE CONSTANT 0xADDRESS reason".
TEST(CallContracts, NoConstantRestatesARoutineAddress) {
    KnownFailures list(RESTATED_ADDRESSES_ALLOWLIST);
    size_t found = 0, listed = 0;
    for (const Restated& r : restated) {
        if (r.line == 0) continue;
        if (std::any_of(std::begin(game::game_sections), std::end(game::game_sections),
                        [&](const game::SectionLayout& s) { return s.ram == r.address; })) {
            continue;
        }
        if (list.listed(r.file + (" " + std::string(r.constant)) + " " + test::address_text(r.address))) {
            listed++;
            continue;
        }
        found++;
        const bool test_side = std::string(r.file).rfind("game/", 0) != 0 && std::string(r.file).rfind("host/", 0) != 0;
        ADD_FAILURE() << r.file << ":" << r.line << ": " << r.constant << " restates the address of " << r.declared
                      << " (" << test::address_text(r.address) << "): use fn::" << r.declared << ".address"
                      << (test_side ? ", or fake and read it through fn::" : ", or call through fn::") << r.declared;
    }
    list.finish();
    std::printf("call contracts: %zu constants restating a routine's address (%zu listed)\n", found + listed, listed);
}

// Every slot the game calls a host hook through is filled by the host; an
// empty slot is a behaviour that never happens in play.
TEST(CallContracts, EveryHostHookIsInstalled) {
    size_t installed = 0;
    for (const Hook& h : hooks) {
        if (*h.installed != '\0') {
            installed++;
            continue;
        }
        ADD_FAILURE() << "host hook " << h.name << " (" << h.file << ":" << h.line
                      << ") is installed nowhere in the host: the game calls an empty slot";
    }
    std::printf("call contracts: %zu host hook slots, %zu installed by the host\n", std::size(hooks), installed);
    EXPECT_GT(std::size(hooks), 50u);
}

// Whether a value written in the declared form is read back as itself: the
// same width, and no integer read as a float (a float's bits read as a word
// are a copy of it; an integer's sign aside).
bool same_form(std::string_view declared, std::string_view read) {
    const auto width = [](std::string_view f) { return f == "u8" || f == "s8" ? 1 : f == "u16" || f == "s16" ? 2 : 4; };
    return width(declared) == width(read) && (read != "f32" || declared == "f32");
}

// Every frame slot a routine hands a callee to fill holds the block the
// callee's declaration names behind the word (OutTo<...>: a record of its
// view, elements of one form): the slot's room, up to the next slot the
// caller uses or its frame's end, is at least the block; every value the
// caller reads back from it is read in the form declared there; and no
// routine names a slot outside the frame it opens. Current failures:
// frame_slots_allowlist.txt, "FILE CALLER CALLEE.WORD reason" (a block not
// named or too small), "FILE CALLER CALLEE.WORD@OFFSET reason" (a read in
// another form), "FILE CALLER slot@OFFSET reason" (a slot outside).
TEST(CallContracts, EveryFrameSlotFitsWhatItsCalleeWrites) {
    KnownFailures list(FRAME_SLOTS_ALLOWLIST);
    size_t named = 0, counted = 0, unknown_room = 0, too_small = 0, unnamed = 0, listed = 0, failing = 0;
    const auto judge = [&](const std::string& key, const std::string& what) {
        if (list.listed(key)) {
            listed++;
            return;
        }
        failing++;
        ADD_FAILURE() << what;
    };
    for (const Slot& s : slots) {
        const std::string at = std::string(s.file) + ":" + std::to_string(s.line) + " (" + s.caller + ") hands " +
                               s.callee + "'s " + s.word + " the slot at frame + " + std::to_string(s.offset);
        const std::string key = std::string(s.file) + " " + s.caller + " " + s.callee + "." + s.word;
        if (s.bytes < 0) {
            unnamed++;
            judge(key, at + ", but " + s.callee + "'s declaration names nothing behind the word: declare what its owner "
                            "says lies there (OutTo<...>)");
            continue;
        }
        named++;
        if (s.bytes == 0) {
            counted++;  // as many as the call's words say
        } else if (s.room < 0) {
            unknown_room++;
        } else if (s.room < s.bytes) {
            too_small++;
            judge(key, at + ": it has room for " + std::to_string(s.room) + " bytes, and " + s.callee + " fills " +
                           std::to_string(s.bytes) + " (" + s.block + "): size the slot from the record's view");
        }
    }
    size_t reads = 0, other_form = 0;
    for (const SlotRead& r : slot_reads) {
        if (*r.file == '\0') continue;
        reads++;
        if (*r.declared == '\0' || same_form(r.declared, r.form)) continue;
        other_form++;
        judge(std::string(r.file) + " " + r.caller + " " + r.callee + "." + r.word + "@" + std::to_string(r.at),
              std::string(r.file) + ":" + std::to_string(r.line) + " (" + r.caller + ") reads " + r.callee + "'s " +
                  r.word + " + " + std::to_string(r.at) + " as " + r.form + ", where the declaration gives " + r.declared);
    }
    size_t outside = 0;
    for (const SlotOutside& o : slots_outside) {
        if (*o.file == '\0') continue;
        outside++;
        judge(std::string(o.file) + " " + o.caller + " slot@" + std::to_string(o.offset),
              std::string(o.file) + ":" + std::to_string(o.line) + " (" + o.caller + ") names frame + " +
                  std::to_string(o.offset) + ", outside its frame of " + std::to_string(o.frame) + " bytes");
    }
    list.finish();
    std::printf("frame slots: %zu handed to callees that write them: %zu whose callee names the block (%zu counted by "
                "its words, %zu of a room the census cannot work out), %zu naming none; %zu too small; %zu reads back, "
                "%zu in another form; %zu slots named outside their frames; %zu listed, %zu failing\n",
                std::size(slots), named, counted, unknown_room, unnamed, too_small, reads, other_form, outside, listed,
                failing);
    EXPECT_GT(std::size(slots), 1000u);
}

// The census covers the tables: each routine they enter has a contract row,
// so a call to it is checked. Routines the census cannot find are counted.
TEST(CallContracts, TheCensusReadsTheTablesRoutines) {
    size_t missing = 0;
    std::string some;
    for (uint32_t address : test::routine_addresses()) {
        if (by_address().count(address)) continue;
        if (missing++ < 20) some += " " + test::address_text(address);
    }
    std::printf("call contracts: %zu table routines, %zu of them without a contract row\n", test::routine_addresses().size(),
                missing);
    // Those left are the instances of templates (the light starters' table,
    // the shadow clip's plane cuts: 81), whose rows share their template's
    // declaration; a table row the census cannot follow to its code adds one.
    EXPECT_LE(missing, 81u) << "the census finds too few of the tables' routines, not:" << some;
}

} // namespace call_contracts_test
