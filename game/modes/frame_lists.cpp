/*
 * Keeps the commands of the frame being built inside its display-list buffer. Two buffers
 * alternate with frame parity, and the writer drops and counts whatever no longer fits.
 */
#include "game/modes/frame_lists.h"

#include <atomic>
#include <cstdio>

#include "game/gfx/viewports.h"

namespace game {

using namespace frame_data;

namespace {
std::atomic<uint64_t> dropped{0};
} // namespace

vaddr frame_list_start(uint8_t* rdram) {
    return read_u32(rdram, frame_display_lists + 4 * (read_u8(rdram, frame_parity) & 1));
}

// The division is signed, so a position before the start counts as negative and not as beyond the
// limit.
bool frame_list_beyond_limit(uint8_t* rdram, vaddr at) {
    return S32(at - frame_list_start(rdram)) / 8 > read_s32(rdram, dl_command_limit);
}

vaddr frame_list_end(uint8_t* rdram, vaddr at) {
    const vaddr first = read_u32(rdram, frame_display_lists);
    const vaddr second = read_u32(rdram, frame_display_lists + 4);
    // The distance between the starts serves as the size of both buffers.
    const uint32_t size = first < second ? second - first : first - second;
    // The buffers touch: the current parity's is asked first, so a position
    // at the boundary belongs to the buffer being built.
    const bool odd = (read_u8(rdram, frame_parity) & 1) != 0;
    for (const vaddr start : {odd ? second : first, odd ? first : second}) {
        if (size != 0 && at >= start && at <= start + size) return start + size;
    }
    return 0;
}

uint64_t frame_list_dropped_commands() {
    return dropped.load(std::memory_order_relaxed);
}

void FrameListWriter::put(uint32_t w0, uint32_t w1) {
    if (end_ != 0 && at_ + 8 > end_) {
        // Only the first drop is reported. The position stays put, so the writer's later commands
        // are dropped as well.
        if (dropped.fetch_add(1, std::memory_order_relaxed) == 0) {
            std::fprintf(stderr, "[game] frame display list full at %08X: commands dropped\n", at_);
        }
        return;
    }
    write_u32(rdram_, at_, w0);
    write_u32(rdram_, at_ + 4, w1);
    at_ += 8;
}

} // namespace game
