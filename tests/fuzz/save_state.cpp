// Save state files are the player's and can be damaged or come from another
// build: any bytes parse or are refused with a reason. The console's RAM
// block takes 8 MiB, too long for a fuzzer to write, so the first input byte
// says whether the RAM follows the rest of the input; the seed corpus holds
// small states whose RAM comes from here.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "recomp/save_states.h"

namespace {

constexpr size_t ram_size = 0x800000;
constexpr size_t room = 1 << 14;  // more than the target's longest input

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size - 1 > room) return 0;
    const bool with_ram = (data[0] & 1) != 0;
    std::span<const uint8_t> state(data + 1, size - 1);

    // The input ends where the RAM starts, and the RAM at the end of its
    // block: a read past the state is caught either way.
    static std::vector<uint8_t> block(room + ram_size);
    std::vector<uint8_t> alone;
    if (with_ram) {
        uint8_t* at = block.data() + room - state.size();
        std::memcpy(at, state.data(), state.size());
        state = std::span<const uint8_t>(at, state.size() + ram_size);
    } else {
        alone.assign(state.begin(), state.end());
        state = alone;
    }

    recomp::ParsedSaveState parsed;
    std::string error;
    if (recomp::parse_save_state(state, parsed, error)) {
        if (parsed.ram < state.data() || parsed.ram + parsed.ram_size > state.data() + state.size()) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    recomp::describe_state_threads(state);
    return 0;
}
