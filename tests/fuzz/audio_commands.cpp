// Audio command lists as a mod's sound code may build them: one audio task
// of the game's microcode runs the input's first n commands (pairs of
// big-endian words after the count byte n) as its command list, over a
// synthetic microcode data image with the synthesis tables; the bytes after
// the count lie again at 0x300000 for the samples, codebooks and buffers its
// commands point at. Each task starts from zeroed console
// memory; it must end as the entry says a task ends (consumed, an unhandled
// jump, a code load), touching only the console memory the runtime opens.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "game/kit.h"
#include "game/rsp/dmem.h"
#include "game/rsp/ucode.h"
#include "support/ucode_data.h"
#include "zeroed_memory.h"

namespace {

constexpr uint64_t window_size = 1ull << 32;
// What a microcode transfer can reach: 16 MiB and one transfer beyond.
constexpr uint32_t open_size = 0x1100000;
constexpr uint32_t task_at = 0x100000, list_at = 0x110000, text_at = 0x200000, data_at = 0x201000,
                   samples_at = 0x300000, room = 0x8000;

game::vaddr kseg0(uint32_t physical) { return 0x80000000u + physical; }

const fuzz::ZeroedMemory& console_memory() {
    static const fuzz::ZeroedMemory memory(window_size, open_size);
    return memory;
}

// The task as the runtime's runner leaves it: the record at DMEM 0xFC0, the
// microcode data at 0.
void prepare(uint8_t* rdram, const uint8_t* list, size_t size, uint32_t list_bytes) {
    test::ucode_data::plant(rdram, kseg0(data_at));
    test::ucode_data::plant_synthesis_tables(rdram, kseg0(data_at));
    for (size_t i = 0; i < size; i++) {
        game::write_u8(rdram, kseg0(list_at + uint32_t(i)), list[i]);
        game::write_u8(rdram, kseg0(samples_at + uint32_t(i)), list[i]);
    }
    const uint32_t task[16] = {2, 0, 0, 0, kseg0(text_at), 0x1000, kseg0(data_at), 0x800, 0, 0, 0, 0, kseg0(list_at),
                               list_bytes, 0, 0};
    for (uint32_t i = 0; i < 16; i++) game::dmem_store_u32(0xFC0 + 4 * i, 0, task[i]);
    for (uint32_t i = 0; i < test::ucode_data::bytes; i++) game::dmem_byte(i) = game::read_u8(rdram, kseg0(data_at + i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > room) return 0;
    console_memory().clear();
    uint8_t* rdram = console_memory().data();
    prepare(rdram, data + 1, size - 1, std::min<uint32_t>(8u * data[0], uint32_t(size - 1) & ~7u));
    const int32_t result = game::audio_ucode_dispatch(rdram, text_at);
    if (result != game::exit_break && result != game::exit_unhandled_jump_target && result != game::exit_swap_overlay &&
        result != game::exit_unhandled_resume_target) {
        std::abort();  // no exit the entry knows
    }
    return 0;
}
