#pragma once
// The frame's display list: two buffers side by side, one per frame parity,
// written at frame_dl_cursor. Writers of this list never write past the end
// of the buffer they write in: a command that would pass it is dropped and
// counted, so the submission's cut at 400 commands before the end always
// finds a list inside its buffer.
#include "game/gfx/display_list.h"

namespace game {

namespace frame_data {
inline constexpr vaddr frame_display_lists = 0x800BE9C8;  // 2 words: each parity's buffer
inline constexpr vaddr frame_dl_cursor = 0x800BE9D0;
inline constexpr vaddr frame_dl_resume = 0x800BE9D8;      // 2 words: after each parity's preamble
inline constexpr vaddr dl_command_limit = 0x800BEBA4;     // s32: commands before object drawing stops
} // namespace frame_data

// The start of the current parity's buffer.
vaddr frame_list_start(uint8_t* rdram);

// Commands from the current parity's buffer start to `at`, beyond
// dl_command_limit.
bool frame_list_beyond_limit(uint8_t* rdram, vaddr at);

// The end of the frame buffer that holds `at`, or 0 when `at` lies in
// neither (a list of some other kind, which has no known end).
vaddr frame_list_end(uint8_t* rdram, vaddr at);

// Commands dropped at a buffer's end since the program started.
uint64_t frame_list_dropped_commands();

// Appends to a display list; inside a frame buffer it stops at the buffer's
// end, dropping and counting what does not fit.
class FrameListWriter {
public:
    FrameListWriter(uint8_t* rdram, vaddr at) : rdram_(rdram), at_(at), end_(frame_list_end(rdram, at)) {}

    void put(uint32_t w0, uint32_t w1);
    void put(DlCommand c) { put(c.w0, c.w1); }

    vaddr position() const { return at_; }

private:
    uint8_t* rdram_;
    vaddr at_;
    vaddr end_;
};

} // namespace game
