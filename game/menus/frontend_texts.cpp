#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/kernel/heap.h"
#include "game/menus/frontend.h"
#include "game/kit.h"
#include "game/audio/output_modes.h"
#include "game/hud/text_queue.h"

namespace game {

namespace fb = frontend_bank;
namespace fe = frontend;

namespace {

constexpr vaddr multiplayer_room = 0x800BE616;
constexpr vaddr human_count = 0x8008FD90;
constexpr vaddr controllers_present = 0x800BE740;
constexpr vaddr overlay_models = 0x80090058;
constexpr vaddr frame_display_lists = 0x800BE9C8;
constexpr vaddr frame_parity = 0x800BE9C0;
constexpr vaddr display_list_limit = 0x800BEBA4;
constexpr vaddr sound_mode_option = 0x800E0BE9;

// Walks the strings of a text block: each runs to its zero byte, and the
// zero bytes after it are padding. Calls at(k, address) for string k while
// k < limit; returns the number of strings.
template <typename F>
uint32_t walk_strings(uint8_t* rdram, vaddr block, uint32_t size, uint32_t limit, F&& at) {
    uint32_t count = 0, pos = 0;
    while (pos < size) {
        if (count < limit) at(count, block + pos);
        while (pos < size && read_u8(rdram, block + pos) != 0) pos++;
        while (pos < size && read_u8(rdram, block + pos) == 0) pos++;
        count++;
    }
    return count;
}

struct Loaded {
    vaddr block, index;
};

// One text block and its string index: `entries` words when given (the
// block must hold that many strings), else one per string and one more.
// Nothing when the asset or its strings fail: no block is kept. The index
// asks with the fatal policy: a full heap stops the game.
Loaded load_block(uint8_t* rdram, recomp_context* ctx, uint32_t language, uint32_t entry, uint32_t entries) {
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr size_word = frame.at(0x20);
    write_u32(rdram, size_word, 0);
    const vaddr block = U32(fn::asset_load(rdram, ctx, into(size_word), 3, fb::asset_group, language, entry));
    const uint32_t size = read_u32(rdram, size_word);
    if (block == 0 || size == 0 || !in_ram(block, size)) {
        if (block != 0) heap::free(rdram, ctx, block);
        return {0, 0};
    }
    const uint32_t count = walk_strings(rdram, block, size, 0, [](uint32_t, vaddr) {});
    if (count < entries) {
        // Readers take every entry of a fixed-size index as a string.
        heap::free(rdram, ctx, block);
        return {0, 0};
    }
    const uint32_t words = entries != 0 ? entries : count + 1;
    const vaddr index = heap::alloc(rdram, ctx, {.size = 4 * words, .owner = heap::Owner::level});
    const uint32_t filled = entries != 0 ? entries : count;
    walk_strings(rdram, block, size, filled, [&](uint32_t k, vaddr s) { write_u32(rdram, index + 4 * k, s); });
    // The word after the strings ends the index for readers that walk it.
    if (filled < words) write_u32(rdram, index + 4 * filled, 0);
    return {block, index};
}

void release(uint8_t* rdram, recomp_context* ctx, vaddr block_word, vaddr index_word, bool free_block) {
    if (read_u32(rdram, block_word) != 0) {
        if (free_block) heap::free(rdram, ctx, read_u32(rdram, block_word));
        write_u32(rdram, block_word, 0);
    }
    if (read_u32(rdram, index_word) != 0) {
        if (free_block) heap::free(rdram, ctx, read_u32(rdram, index_word));
        write_u32(rdram, index_word, 0);
    }
}

vaddr current_list(uint8_t* rdram) { return read_u32(rdram, frame_display_lists + 4 * read_u8(rdram, frame_parity)); }

} // namespace

RECOMP_FUNC void frontend_messages_load(uint8_t* rdram, recomp_context* ctx) {
    const int8_t n = static_cast<int8_t>(ctx->r4);
    const uint8_t language = read_u8(rdram, fb::language_option);
    if (language != read_u8(rdram, fb::language)) {
        write_u8(rdram, fb::language, language);
        write_u8(rdram, fb::number, 0);
    }
    if (n == read_s8(rdram, fb::number)) return;
    release(rdram, ctx, fb::block, fb::texts, true);
    release(rdram, ctx, fb::extra, fb::extra_texts, true);
    write_u8(rdram, fb::number, static_cast<uint8_t>(n));
    if (n == 0) return;

    const Loaded main = load_block(rdram, ctx, language, static_cast<uint32_t>(n - 1), 0);
    Loaded extra{0, 0};
    if (main.block != 0 && n == 1) {
        extra = load_block(rdram, ctx, language, 2, fb::extra_entries);
        if (extra.block == 0) {
            heap::free(rdram, ctx, main.index);
            heap::free(rdram, ctx, main.block);
        }
    }
    if (main.block == 0 || (n == 1 && extra.block == 0)) {
        // No bank: the next request tries again.
        write_u8(rdram, fb::number, 0);
        return;
    }
    write_u32(rdram, fb::block, main.block);
    write_u32(rdram, fb::texts, main.index);
    write_u32(rdram, fb::extra, extra.block);
    write_u32(rdram, fb::extra_texts, extra.index);
}

// The room change has already released the level's blocks, the indexes
// among them: the pointers are forgotten, never freed a second time.
RECOMP_FUNC void frontend_message_reset(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, fb::number, 0);
    release(rdram, ctx, fb::block, fb::texts, false);
    release(rdram, ctx, fb::extra, fb::extra_texts, false);
}

RECOMP_FUNC void frontend_overlay_text(uint8_t* rdram, recomp_context* ctx) {
    write_u32(rdram, fe::run_phase, 0x09000001);
    vaddr list = U32(fn::frontend_fade_fill(rdram, ctx, into(U32(ctx->r4))));
    if (const vaddr routine = read_u32(rdram, fe::overlay_routines + 4 * read_u8(rdram, fe::screen)); routine != 0) {
        list = U32(call_address(rdram, ctx, routine, list));
    }
    const vaddr texts = read_u32(rdram, fb::texts);
    if (read_u32(rdram, fe::tv_type) != 0 && texts != 0) {
        const bool several = read_u8(rdram, multiplayer_room) != 0 && read_s8(rdram, human_count) >= 2;
        const uint8_t present = read_u8(rdram, controllers_present);
        const bool missing = several ? (present & 0x0F) == 0 : (present & 0x01) == 0;
        const int8_t bank = read_s8(rdram, fb::number);
        const int32_t message = bank == 1 ? (several ? 51 : 50) : bank == 2 ? (several ? 22 : 21) : -1;
        if (missing && message >= 0) {
            fn::text_colour(rdram, ctx, 255, 255, 255, 255);
            fn::print_text(rdram, ctx, 148, 200, 0x81, ptr(read_u32(rdram, texts + 4 * static_cast<uint32_t>(message))));
        }
    }
    write_u32(rdram, fe::run_phase, 0);
    ctx->r2 = reg_of(list);
}

RECOMP_FUNC void frontend_view_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4);
    vaddr list = start;
    write_u32(rdram, fe::run_phase, 0x09000000);
    const uint8_t screen = read_u8(rdram, fe::screen);
    if (const vaddr routine = read_u32(rdram, fe::view_routines + 4 * screen); routine != 0) {
        list = U32(call_address(rdram, ctx, routine, list));
    }
    if (screen != 0) write_u32(rdram, overlay_models, 0);
    write_u32(rdram, fe::run_phase, 0);
    const int32_t used = static_cast<int32_t>(list - current_list(rdram)) / 8;
    ctx->r2 = reg_of(used > read_s32(rdram, display_list_limit) ? start : list);
}

RECOMP_FUNC void frontend_sound_mode_apply(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t option = read_u8(rdram, sound_mode_option);
    fn::audio_output_mode_set(rdram, ctx, option == 2 ? 1 : option == 0 ? 2 : 4);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(frontend_messages_load, 0x151E6964, 0x298),
    GAME_FUNC(frontend_message_reset, 0x151E6BFC, 0x20),
    GAME_FUNC(frontend_sound_mode_apply, 0x151E7E9C, 0),
    GAME_FUNC(frontend_overlay_text, 0x151E84B0, 0x170),
    GAME_FUNC(frontend_view_hook, 0x151E8620, 0xC4),
};
} // namespace

extern const FunctionTable frontend_text_functions = functions;

} // namespace game
