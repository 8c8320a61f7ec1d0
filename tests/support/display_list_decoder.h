#pragma once
// Turns display-list commands in console memory back into readable records,
// so tests can compare what a routine wrote with what it should write.
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "game/kit.h"

namespace test {

struct DlRecord {
    uint32_t w0;
    uint32_t w1;
    std::string text;  // role and fields, e.g. "scissor (8, 0)-(1272, 960) mode 0"
};

// The command's role and its fields.
std::string describe_command(uint32_t w0, uint32_t w1);

// The commands from `from` up to (not including) `to`.
std::vector<DlRecord> decode_display_list(uint8_t* rdram, game::vaddr from, game::vaddr to);

// The texts alone, for comparing whole lists.
std::vector<std::string> display_list_texts(uint8_t* rdram, game::vaddr from, game::vaddr to);

inline std::ostream& operator<<(std::ostream& out, const DlRecord& r) {
    char words[24];
    std::snprintf(words, sizeof words, "%08X %08X ", r.w0, r.w1);
    return out << words << r.text;
}

} // namespace test
