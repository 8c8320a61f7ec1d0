/*
 * Puts fixed blocks of game memory back to their starting values and starts a few things that
 * depend on them: a pending scene, a transition hook, a singleton object, wobble strips and the
 * sun flare. Apart from class29_singleton_start, which runs class29_singleton_create, the
 * functions do not call one another, so their order is up to the caller. game_bss_clear wipes
 * memory in which others here keep their state and therefore has to run before them.
 */
#include "game/framework/state_resets.h"

#include <cstdio>

#include "game/frame.h"
#include "game/kernel/heap.h"
#include "game/kernel/scheduler.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/emitters/effect_queue.h"
#include "game/framework/lens_flares.h"
#include "game/modes/scene_player.h"

namespace game {

using namespace state_data;

namespace {

// The viewport screen-effect fields: per viewport (4 each) and single ones,
// by width. Floats are cleared as 0.0, which is the zero word.
struct Field {
    vaddr at;
    uint32_t width;
    uint32_t count;
};
// A row covers count items of width bytes each: {0x800DDDB0, 4, 4} is the four words at
// 0x800DDDB0, B4, B8 and BC.
constexpr Field viewport_fx_fields[] = {
    {0x800DDDAC, 1, 4},  // kind
    {0x800DDDB0, 4, 4},  // timer
    {0x800DDDC8, 4, 4},  // iris radius
    {0x800DDDD8, 4, 4},  // second float
    {0x800DDE1C, 1, 4},
    {0x800DDE20, 1, 4},  // iris flag
    {0x800DDE28, 4, 4},  // duration
    {0x800DDE3C, 1, 4},
    {0x800DDE08, 2, 1},
    {0x800DDE18, 4, 1},
    {0x800DDE38, 1, 1},
    {0x800DDE40, 1, 1},
};

constexpr uint32_t room_entry_record_size = 56;
constexpr vaddr strafe_slots = 0x800D99D0;
constexpr vaddr emitter_presets = 0x800DD2A0;
constexpr vaddr morph_cache_slots = 0x800DD460;
constexpr vaddr flare_list_flag = 0x800DDD61;

// The end address is exclusive; the byte at it is left alone.
void clear_range(uint8_t* rdram, recomp_context* ctx, vaddr from, vaddr to) {
    fn::bzero(rdram, ctx, into(from), to - from);
}

} // namespace

// A value in these ranges that must not start at 0 has to be written afterwards. The emitter
// preset bytes at 0x800DD2A0 are such a case: they lie in the first range and are reset to 0xFF.
RECOMP_FUNC void game_bss_clear(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    clear_range(rdram, ctx, 0x800B0DC0, 0x800E9D00);
    clear_range(rdram, ctx, 0x80044B20, 0x80082B20);
}

RECOMP_FUNC void viewport_fx_clear_all(uint8_t* rdram, recomp_context* ctx) {
    for (const Field& f : viewport_fx_fields) {
        for (uint32_t i = 0; i < f.count; i++) {
            const vaddr a = f.at + f.width * i;
            if (f.width == 1) write_u8(rdram, a, 0);
            else if (f.width == 2) write_u16(rdram, a, 0);
            else write_u32(rdram, a, 0);
        }
    }
}

// Its one word is not read.
// contract: 1 word -> none
RECOMP_FUNC void room_entry_state_reset(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    for (const vaddr a : {0x800C3638u, 0x800C3671u, 0x800C3670u}) write_u8(rdram, a, 0);
    fn::scene_slot_reset(rdram, ctx, 0u);
    fn::scene_slot_reset(rdram, ctx, 1u);
    write_u8(rdram, 0x800C3663, 0);
    // Just the first halfword and the byte at 0x0C of each 56-byte record are reset; the other
    // bytes keep their contents.
    for (uint32_t i = 0; i < 3; i++) {
        const vaddr record = room_entry_records + room_entry_record_size * i;
        write_u16(rdram, record, 0);
        write_u8(rdram, record + 0x0C, 0);
    }
    for (const vaddr a : {0x800C3681u, 0x800C3682u, 0x800C3683u}) write_u8(rdram, a, 0);
}

RECOMP_FUNC void room_entry_pending_place(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t entry = read_u8(rdram, pending_entry);
    // The pending byte is one-based so that 0 can mean nothing is waiting: a stored 3 starts entry
    // 2.
    if (entry == 0) return;
    StackFrame frame(rdram, ctx, 40);
    if (read_u8(rdram, pending_entry_keeps_cutscene) == 0) write_u8(rdram, cutscene_flag, 2);
    // Cleared before scene_start, so one request starts one scene and the call already finds the
    // byte at 0.
    write_u8(rdram, pending_entry, 0);
    fn::scene_start(rdram, ctx, read_u32(rdram, state_data::current_room), entry - 1, 0u,
                    uint32_t{read_u8(rdram, pending_entry_arg4)}, read_u32(rdram, pending_entry_arg5));
}

RECOMP_FUNC void behaviour_words_clear(uint8_t* rdram, recomp_context* ctx) {
    fn::bzero(rdram, ctx, into(strafe_slots), 32u);
}

RECOMP_FUNC void object_lists_clear(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t mode = U32(ctx->r4);
    // Mode 1 covers classes 0 to 100, mode 2 covers 101 to the last, and other values cover them
    // all. The list words are zeroed without visiting or freeing the objects they led to.
    const uint32_t first = mode == 2 ? 101 : 0;
    const uint32_t last = mode == 1 ? 100 : object_classes - 1;
    for (uint32_t group = 0; group < 2; group++) {
        // The second group's words follow directly after the first group's object_classes words.
        for (uint32_t c = first; c <= last; c++) write_u32(rdram, object_lists + 4 * (object_classes * group + c), 0);
    }
}

RECOMP_FUNC void transition_hook_run(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t mode = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    // Modes 1 and 2 pick the first and second hook. With other modes no hook runs, but
    // sprite_texture_last is still set to all ones below.
    if (mode == 1 || mode == 2) call_address(rdram, ctx, read_u32(rdram, transition_hooks + 4 * (mode - 1)));
    write_u32(rdram, sprite_texture_last, 0xFFFFFFFF);
}

RECOMP_FUNC void emitter_preset_state_reset(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, emitter_presets + i, 0xFF);
}

RECOMP_FUNC void class29_singleton_start(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    fn::class29_singleton_create(rdram, ctx);
}

RECOMP_FUNC void class29_singleton_create(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    write_u32(rdram, class29_singleton, U32(fn::class29_create(rdram, ctx, 12u, 1000u, 1u)));
}

// Does nothing, yet needs its row in the table so that a call to its address finds a function.
RECOMP_FUNC void room_start_nop(uint8_t* rdram, recomp_context* ctx) {}

RECOMP_FUNC void morph_cache_slots_clear(uint8_t* rdram, recomp_context* ctx) {
    write_u32(rdram, morph_cache_slots, 0);
    write_u32(rdram, morph_cache_slots + 4, 0);
}

RECOMP_FUNC void float_block_registry_clear(uint8_t* rdram, recomp_context* ctx) {
    // Resetting the count is enough to forget the strips: registration fills the kind and buffer
    // words again from slot 0. The point buffers are not freed here.
    write_u8(rdram, wobble_strip_count, 0);
}

RECOMP_FUNC void float_block_register(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t index = U32(ctx->r4) & 0xFF;
    const uint32_t n = read_u8(rdram, wobble_strip_count);
    // Eight point-buffer words end where the effect asset slots begin: a
    // ninth strip would overwrite them.
    if (n >= wobble_strip_capacity) {
        std::fprintf(stderr, "[game] wobble strips full: strip of kind %u refused\n", index);
        return;
    }
    StackFrame frame(rdram, ctx, 24);
    write_u8(rdram, wobble_strip_kinds + n, static_cast<uint8_t>(index));
    const vaddr block = heap::alloc(rdram, ctx, {wobble_strip_points_size, heap::Owner::level});
    write_u32(rdram, wobble_strip_points + 4 * n, block);
    // The zeroing comes before the write at 0x1DC, because it would wipe a value already placed in
    // the block.
    for (uint32_t i = 0; i < wobble_strip_points_size; i += 4) write_f32(rdram, block + i, 0.0f);
    // Parameter records are 24 bytes and chosen by kind, not by strip: kind 2 starts 48 bytes in.
    // Strips of the same kind share one record, so the byte cleared at 0x17 is shared too.
    const vaddr params = wobble_strip_params + 24 * index;
    write_f32(rdram, block + 0x1DC, static_cast<float>(read_s16(rdram, params + 0x14)));
    write_u8(rdram, params + 0x17, 0);
    write_u8(rdram, wobble_strip_count, static_cast<uint8_t>(n + 1));
}

// Its one word is not read.
// contract: 1 word -> none
RECOMP_FUNC void room_flare_setup(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    // These three are reset ahead of the early returns, so a room without a sun does not keep the
    // flare list or flash level of the one before.
    write_u32(rdram, flare_list, 0);
    write_u8(rdram, flare_list_flag, 0);
    write_u8(rdram, screen_flash_level, 0);
    if (read_u8(rdram, room_sun_flag) == 0) return;
    const uint32_t set = read_u8(rdram, read_u32(rdram, level_info_header) + 0x10);
    // A zero word in the direction table means that this set has no sun, and no flare is created.
    if (read_u32(rdram, sun_direction_table + 4 * set) == 0) return;
    const vaddr flare = U32(fn::flare_create(rdram, ctx, 0u, 0xFFu));
    // The allocation is refused while the heap is low: no flare then.
    if (flare != 0) write_u8(rdram, flare + 0x2E, 3);
}

namespace {
// Ties each function to the address it is called by. Rows are in address order, which differs from
// the order of the definitions above.
const GameFunction functions[] = {
    GAME_FUNC(game_bss_clear, 0x15007A20, 0),
    GAME_FUNC(room_entry_state_reset, 0x15008248, 0),
    GAME_FUNC(room_entry_pending_place, 0x150082CC, 0),
    GAME_FUNC(behaviour_words_clear, 0x15008840, 0),
    GAME_FUNC(object_lists_clear, 0x15008870, 0),
    GAME_FUNC(transition_hook_run, 0x15008930, 0),
    GAME_FUNC(emitter_preset_state_reset, 0x150089D0, 0),
    GAME_FUNC(viewport_fx_clear_all, 0x15008A60, 0),
    GAME_FUNC(class29_singleton_start, 0x15008B90, 0),
    GAME_FUNC(class29_singleton_create, 0x15008BB0, 0),
    GAME_FUNC(room_start_nop, 0x15008BE0, 0),
    GAME_FUNC(morph_cache_slots_clear, 0x15008DD0, 0),
    GAME_FUNC(float_block_registry_clear, 0x15008E00, 0),
    GAME_FUNC(float_block_register, 0x15008E10, 0),
    GAME_FUNC(room_flare_setup, 0x15009150, 0),
};
} // namespace

// A const at namespace scope is private to its source file by default; extern makes the table
// visible to others.
extern const FunctionTable state_reset_functions = functions;

} // namespace game
