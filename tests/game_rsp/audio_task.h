#pragma once
// A console with one audio task ready to run: a task record, a synthetic
// microcode data image (overlay descriptors, the dispatch table naming the
// command handlers, a recognisable pattern elsewhere) and a command list.
// DMEM is prepared the way the runtime's task runner does it.
#include <cstdint>
#include <vector>

#include "game/rsp/ucode.h"
#include "support/console_fixture.h"
#include "support/ucode_data.h"

namespace test {

// The command opcodes of the audio microcode, as its dispatch table numbers
// them; 7 runs overlay 1, the speech synthesis.
constexpr uint32_t op_apply_gain = 0, op_adpcm_decode = 1, op_clear_buffer = 2, op_envelope_mix = 3,
                   op_load_buffer = 4, op_resample = 5, op_save_buffer = 6, op_load_overlay1 = 7, op_set_address = 8,
                   op_set_volume = 9, op_move_buffer = 10, op_load_codebook = 11, op_mix = 12, op_interleave = 13,
                   op_pole_filter = 14, op_set_loop = 15;

struct Command {
    uint32_t w0, w1;
};

inline Command command(uint32_t opcode, uint32_t w0_fields, uint32_t w1) { return {opcode << 24 | w0_fields, w1}; }

class AudioTask : public ConsoleFixture {
protected:
    // Physical addresses, as the console library leaves them in a task.
    static constexpr uint32_t task_at = 0x100000;
    static constexpr uint32_t list_at = 0x110000;
    // The microcode text's low bits meet the overlays' offsets (0x1B8,
    // 0xF70), so the start-up's relocation shows an addition from any
    // carry-free way of joining them.
    static constexpr uint32_t text_at = 0x2001F8;
    static constexpr uint32_t data_at = 0x201000;
    static constexpr uint32_t data_bytes = 0xF80;
    static constexpr uint32_t scratch_at = 0x300000; // free console memory for tests

    static game::vaddr kseg0(uint32_t physical) { return 0x80000000u + physical; }
    // The pattern of the microcode data image outside its tables.
    static uint8_t data_pattern(uint32_t offset) { return (uint8_t)(offset * 7 + 3); }
    // The handler entries the dispatch table gives opcodes 0 to 15.
    static constexpr const uint16_t (&handler_entries)[16] = ucode_data::handler_entries;

    void SetUp() override;

    // Writes the list and the task record, then fills DMEM as the runner does.
    void prepare(const std::vector<Command>& list, uint32_t data_size);
    void prepare(const std::vector<Command>& list) { prepare(list, (uint32_t)(list.size() * 8)); }
    uint32_t dispatch() { return game::audio_ucode_dispatch(rdram, text_at); }
    uint32_t run(const std::vector<Command>& list) {
        prepare(list);
        return dispatch();
    }

    // Changes a halfword of the microcode data image before prepare().
    void poke_data_u16(uint32_t offset, uint16_t value) { write_u16(kseg0(data_at + offset), value); }
};

} // namespace test
