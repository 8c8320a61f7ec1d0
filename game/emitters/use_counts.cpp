#include "game/emitters/use_counts.h"

#include <unordered_map>

namespace game::use_count {

namespace {

constexpr uint8_t byte_limit = 255;

// Users past the byte's 255, by the console address of the byte. An entry
// means something only while its byte reads 255: it is dropped whenever the
// byte climbs to 255 afresh, so a count the game cleared behind our back
// (a room change, a reset) never brings back old users. The game's routines
// run one at a time, so no lock is needed.
std::unordered_map<vaddr, uint32_t>& beyond_byte() {
    static std::unordered_map<vaddr, uint32_t> extra;
    return extra;
}

} // namespace

uint32_t take(uint8_t* rdram, vaddr count) {
    const uint8_t users = read_u8(rdram, count);
    if (users < byte_limit) {
        write_u8(rdram, count, static_cast<uint8_t>(users + 1));
        if (users + 1 == byte_limit) beyond_byte().erase(count);
        return users;
    }
    return byte_limit + beyond_byte()[count]++;
}

int64_t drop(uint8_t* rdram, vaddr count) {
    const uint8_t users = read_u8(rdram, count);
    if (users == 0) return -1;
    if (users == byte_limit) {
        const auto extra = beyond_byte().find(count);
        if (extra != beyond_byte().end() && extra->second > 0) return byte_limit + --extra->second;
    }
    write_u8(rdram, count, static_cast<uint8_t>(users - 1));
    return users - 1;
}

} // namespace game::use_count
