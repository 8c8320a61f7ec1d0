#pragma once
// The game heap: one first-fit heap over an address-ordered free list, with
// blocks that carry an owner tag deciding their lifetime. Every block's data
// is preceded by a 12-byte header (next, prev, owner << 24 | size); free
// blocks keep their free-list links in their first two data words.
#include "game/kit.h"

namespace game {

namespace heap_globals {
inline constexpr vaddr heap_start = 0x800E9D10;
inline constexpr vaddr heap_end = 0x80038098;        // word: the heap's end
inline constexpr vaddr largest_block = 0x800380B0;   // header of the largest free block
inline constexpr vaddr first_block = 0x800380B4;     // header of the first block
inline constexpr vaddr free_head = 0x800380B8;       // lowest free block
inline constexpr vaddr free_tail = 0x800380BC;       // highest free block
inline constexpr vaddr last_request = 0x800380C0;    // 5 words: size, owner, mode, direction, policy
inline constexpr vaddr largest_size = 0x8002AC30;
inline constexpr vaddr align_addends = 0x8002AC34;   // 5 x s16, game data
inline constexpr vaddr align_masks = 0x8002AC40;     // 5 x s16, game data
// A block's header: next, previous, and owner with size; the data follows.
inline constexpr uint32_t block_header_size = 12;
} // namespace heap_globals

GAME_ROUTINE(heap_init, 0x10003BD0, void());
// heap_alloc_block with direction 0.
GAME_ROUTINE(heap_alloc, 0x10003C40, PtrOrNull(uint32_t size, uint32_t owner, uint32_t mode, uint32_t policy));
GAME_ROUTINE(heap_alloc_block, 0x10003C6C, PtrOrNull(uint32_t size, uint32_t owner, uint32_t mode, uint32_t direction, uint32_t policy));
GAME_ROUTINE(heap_free, 0x10004074, void(OutOrNull data));
GAME_ROUTINE(heap_set_tag, 0x100043B4, void(Out data, uint32_t tag));
GAME_ROUTINE(heap_free_level_blocks, 0x10004308, void());
GAME_ROUTINE(heap_age_blocks, 0x10004250, void());
GAME_ROUTINE(heap_find_largest, 0x1000440C, void());

// How game code asks the heap for memory: every argument by name, so no
// caller re-encodes the argument words.
namespace heap {

// Owner tag: the block's lifetime. Other tags are plain values of the type.
enum class Owner : uint8_t {
    level = 1,         // released at every level transition
    one_frame = 2,     // released by the next ageing (once per game frame)
    two_frames = 3,
    three_frames = 4,
    permanent = 255,
};

// Alignment mode: an index into the game's (addend, mask) tables. Mode 2 also
// rounds the size up to a multiple of 16.
enum class Align : uint32_t {
    mode0 = 0,
    mode1 = 1,
    mode2 = 2,
    frame_buffer = 3,
    page = 4,
};

enum class Direction : uint32_t {
    lowest = 0,   // the lowest free block that fits, data at its bottom
    highest = 1,  // the highest free block that fits, data at its top
};

// What a request that cannot be served does.
enum class Policy : uint32_t {
    fatal = 0,            // stops the game with HEAP_RAN_OUT_OF_MEMORY
    refuse_when_low = 1,  // 0, and 0 at once while the largest free block is below 30,720 bytes
    may_fail = 2,         // 0
};

struct Request {
    uint32_t size;
    Owner owner;
    Align align = Align::mode0;
    Direction direction = Direction::lowest;
    Policy policy = Policy::fatal;
};

// Data pointer of the new block, or 0: asked of heap_alloc for the lowest
// fit, of heap_alloc_block for the highest. The call is made at the
// caller's place (the debug builds' heap guards name it).
vaddr alloc(uint8_t* rdram, recomp_context* ctx, const Request& request, CallPlace where = CallPlace::current());
// The same, always asked of heap_alloc_block: for the callers that name that
// routine for the lowest fit too.
vaddr alloc_block(uint8_t* rdram, recomp_context* ctx, const Request& request, CallPlace where = CallPlace::current());
void free(uint8_t* rdram, recomp_context* ctx, vaddr data, CallPlace where = CallPlace::current());
void set_tag(uint8_t* rdram, recomp_context* ctx, vaddr data, Owner owner);
// The data bytes of the block whose data starts at `data`, from its header.
uint32_t data_size(uint8_t* rdram, vaddr data);

} // namespace heap

} // namespace game
