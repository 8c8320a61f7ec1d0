#pragma once
// The audio command list the synthesizer writes for the microcode: 8-byte
// commands of two words, the opcode in the top byte of the first. Buffer
// operands are offsets into the microcode's sample area; one buffer holds a
// 184-sample chunk (368 bytes).
//
// While a frame is built the writer knows where the frame's list ends and
// refuses commands past it (logged once), so a frame with more work than
// the list holds loses its last commands instead of overwriting the memory
// after the list.
#include "game/kit.h"

namespace game::audio {

enum class Op : uint32_t {
    apply_gain = 0x00,
    adpcm_decode = 0x01,
    clear_buffer = 0x02,
    envelope_mix = 0x03,
    load_buffer = 0x04,
    resample = 0x05,
    save_buffer = 0x06,
    set_volume = 0x09,
    move_buffer = 0x0A,
    load_codebook = 0x0B,
    mix = 0x0C,
    interleave = 0x0D,
    pole_filter = 0x0E,
    set_loop = 0x0F,
};

constexpr uint32_t op_word(Op op, uint32_t fields = 0) { return static_cast<uint32_t>(op) << 24 | fields; }

// The buffers of a chunk.
namespace buffer {
inline constexpr uint32_t voice = 0x000;     // a voice's chunk; a section's input
inline constexpr uint32_t decoded = 0x170;   // decoder output; a section's output
inline constexpr uint32_t chorus = 0x2E0;    // delay-line samples read through the chorus
inline constexpr uint32_t main_left = 0x4E0;
inline constexpr uint32_t main_right = 0x650;
inline constexpr uint32_t bus_left = 0x7C0;  // the send; then the bus's return
inline constexpr uint32_t bus_right = 0x930;
inline constexpr uint32_t bytes = 368;       // 184 samples
inline constexpr uint32_t pair_bytes = 0x2E0;  // two contiguous buffers
} // namespace buffer

inline constexpr uint32_t chunk_samples = 184;

// Writes a command at cmd and returns the address after it; returns cmd
// unchanged when the frame's list is full.
vaddr emit(uint8_t* rdram, vaddr cmd, uint32_t w0, uint32_t w1);

// While alive, emit() writes only inside [start, start + capacity × 8).
// A capacity of 0 sets no limit.
class ListBounds {
public:
    ListBounds(vaddr start, uint32_t capacity);
    ~ListBounds();
    ListBounds(const ListBounds&) = delete;
    ListBounds& operator=(const ListBounds&) = delete;
};

// The physical address of a console address, as the console library's
// conversion gives it (called by its console address).
uint32_t physical(uint8_t* rdram, recomp_context* ctx, vaddr address);

} // namespace game::audio
