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

} // namespace test
