#pragma once
// What the call-target census checks against: the routine addresses the
// game's function tables enter, and whether a word can name a routine at all.
// Shared by the census over the game's sources and the runs of the game's
// own code that check the pointers it calls.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace test {

// Data the code sections hold that the code names by address (tables, the
// fatal-error overlay's variables); no routine starts inside these spans.
struct CodeDataSpan {
    uint32_t from, to;
    const char* what;
};
extern const std::vector<CodeDataSpan> code_data_spans;

// Whether a word lies where a routine may start: on an instruction boundary
// in a code section, outside the data the sections hold.
bool names_a_routine(uint32_t word);

// The addresses the section builder places from every table of the game:
// exactly what the runtime's lookup answers once the sections are
// registered. The builder's complaints about the tables go to `problems`.
const std::set<uint32_t>& routine_addresses(std::vector<std::string>* problems = nullptr);

// "0x15007644".
std::string address_text(uint32_t address);

// The lines of a census allowlist that are neither blank nor '#' comments,
// with their numbers; a list that cannot be read gives one fault.
struct ListLine {
    int number;
    std::string text;
};
std::vector<ListLine> allowlist_lines(const char* path, std::vector<std::string>& faults);

// A word of console memory the game calls through: an entry of one of its
// routine tables in the game data, or a routine field of a record its
// set-up filled. Only words whose place the layouts give count: a scan of
// all memory would also find data that merely looks like code addresses.
struct StoredRoutine {
    uint32_t at;        // where the word lies
    uint32_t routine;   // what it holds, never 0 (0 is "no routine")
    std::string where;  // the table or record, "front-end screen routines [11]"
};

// The routine pointers of a dump of console memory as the runtime holds it
// (host-order words, `size` bytes from 0x80000000). Records are followed
// only through pointers into the dump, lists for a bounded number of links.
std::vector<StoredRoutine> stored_routines(const std::vector<uint8_t>& ram);

// One line for each pointer that no function table enters: its address,
// the routine word and the table or record it sits in.
std::vector<std::string> unresolved_routines(const std::vector<StoredRoutine>& stored);

} // namespace test
