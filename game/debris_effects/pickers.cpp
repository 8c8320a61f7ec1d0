/*
 * Chooses look ids and template colours for game code, and starts one kind of handler object. The
 * look and colour entry points are generated by macros from two lists, and the same lists later
 * supply their rows in the function table, so definition and registration stay in step.
 * run_table_picker is the other way in: it checks an index, then calls the picker whose address
 * sits in a game table. Random picks go through draw_u32, so the number and order of draws are
 * part of the behaviour.
 */
#include "game/debris_effects/pickers.h"

#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/hud/refusal_log.h"
#include "game/kit.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/debris_effects/puff_bursts.h"

namespace game {

namespace {

struct PickerTableInfo {
    vaddr at;
    uint32_t count;
    RefusalLog* log;
};

RefusalLog sprite_look_log("material past the sprite-look table: nothing made");
RefusalLog mark_look_log("material past the surface-mark look table: nothing made");
RefusalLog colour_set_log("colour set past its table: nothing made");

// Rows must stay in the order of PickerTable's values, because the enum is cast straight to an
// index into this array.
const PickerTableInfo picker_table_info[] = {
    {picker_tables::sprite_looks, picker_tables::look_count, &sprite_look_log},
    {picker_tables::mark_looks, picker_tables::look_count, &mark_look_log},
    {picker_tables::colour_sets, picker_tables::colour_set_count, &colour_set_log},
};

enum class Pick { fixed, word, odd_even, bytes_mod, bytes_mask, words_mod, words_mask };

// a: the value, the word, the odd choice or the list; b: the even choice or
// the length. Word lists hold the id in each word's low byte.
uint8_t pick_look(uint8_t* rdram, recomp_context* ctx, Pick kind, uint32_t a, uint32_t b) {
    if (kind == Pick::fixed) return static_cast<uint8_t>(a);
    if (kind == Pick::word) return read_u8(rdram, a + 3);
    // The fixed and word kinds have returned by now and use up no random number; every other kind
    // uses exactly one.
    const uint32_t r = draw_u32(rdram, ctx);
    switch (kind) {
    case Pick::odd_even: return static_cast<uint8_t>((r & 1) ? a : b);
    case Pick::bytes_mod: return read_u8(rdram, a + r % b);
    // The mask acts as a remainder only when b is a power of two: with b = 8 and r = 13, 13 & 7
    // picks entry 5.
    case Pick::bytes_mask: return read_u8(rdram, a + (r & (b - 1)));
    // With b = 3 and r = 7 the entry is 1, so the byte read is a + 7, the low byte of the second
    // big-endian word.
    case Pick::words_mod: return read_u8(rdram, a + 4 * (r % b) + 3);
    default: return read_u8(rdram, a + 4 * (r & (b - 1)) + 3);
    }
}

struct Channel {
    enum Kind : uint8_t { constant, mod, mask, same } kind;
    uint8_t base, n;
};
constexpr Channel k(uint8_t v) { return {Channel::constant, v, 0}; }
constexpr Channel mod(uint8_t base, uint8_t n) { return {Channel::mod, base, n}; }
constexpr Channel mask(uint8_t base, uint8_t n) { return {Channel::mask, base, n}; }
constexpr Channel same() { return {Channel::same, 0, 0}; }

constexpr uint32_t colour_bytes[6] = {0x14, 0x15, 0x16, 0x18, 0x19, 0x1A};

void fill_colours(uint8_t* rdram, recomp_context* ctx, const Channel (&channels)[6]) {
    const vaddr effect_template = U32(ctx->r4);
    // Declared outside the loop so that a same channel repeats the byte before it without a draw;
    // a same in first place would write 0.
    uint8_t value = 0;
    for (uint32_t i = 0; i < 6; i++) {
        const Channel& c = channels[i];
        if (c.kind == Channel::constant) value = c.base;
        else if (c.kind == Channel::mod) value = static_cast<uint8_t>(c.base + draw_u32(rdram, ctx) % c.n);
        else if (c.kind == Channel::mask) value = static_cast<uint8_t>(c.base + (draw_u32(rdram, ctx) & (c.n - 1)));
        write_u8(rdram, effect_template + colour_bytes[i], value);
    }
}

} // namespace

bool index_in_picker_table(PickerTable table, uint32_t index) {
    const PickerTableInfo& info = picker_table_info[static_cast<int>(table)];
    if (index < info.count) return true;
    info.log->report();
    return false;
}

// An empty result means the index was refused, which keeps it apart from a picker that returned 0.
// Entries are four-byte addresses, so index 3 is read at +12. Only the low byte of the picker's
// result is kept.
std::optional<uint8_t> run_table_picker(uint8_t* rdram, recomp_context* ctx, PickerTable table, uint32_t index,
                                        vaddr argument) {
    if (!index_in_picker_table(table, index)) return std::nullopt;
    const PickerTableInfo& info = picker_table_info[static_cast<int>(table)];
    return static_cast<uint8_t>(call_address(rdram, ctx, read_u32(rdram, info.at + 4 * index), argument));
}

#define GAME_DEFINE_LOOK(name, vram, size, kind, a, b) \
    RECOMP_FUNC void name(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = pick_look(rdram, ctx, Pick::kind, a, b); }
GAME_LOOK_PICKERS(GAME_DEFINE_LOOK)
#undef GAME_DEFINE_LOOK

#define GAME_DEFINE_COLOURS(name, vram, size, ...)                  \
    RECOMP_FUNC void name(uint8_t* rdram, recomp_context* ctx) {    \
        static constexpr Channel channels[6] = {__VA_ARGS__};       \
        fill_colours(rdram, ctx, channels);                         \
    }
GAME_COLOUR_SETS(GAME_DEFINE_COLOURS)
#undef GAME_DEFINE_COLOURS

namespace {
// Handler object payload: the position, 0.0 and the kept byte.
constexpr uint32_t simple_payload = 0x28;
constexpr uint32_t handler_d_update = 91;
constexpr uint32_t handler_d_payload_size = 20;
} // namespace

// The flash is requested before the object and does not depend on it, so it still happens when the
// spawn fails. The lifetime is sign-extended from 16 bits: 0xFFFF goes on as -1.
RECOMP_FUNC void type_spawn_handler_d(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const int32_t lifetime = static_cast<int16_t>(ctx->r5);
    const bool flash = (U32(ctx->r6) & 0xFF) != 0;
    const uint8_t kept = static_cast<uint8_t>(ctx->r7);
    const uint32_t tag = arg_word(rdram, ctx, 4) & 0xFF, group = arg_word(rdram, ctx, 5);
    if (flash) fn::white_flash_burst(rdram, ctx, ptr(position), tag, group);
    const vaddr object = U32(fn::spawn_simple_object(rdram, ctx, static_cast<uint32_t>(lifetime), 0xFFFFFFFFu,
                                                     handler_d_update, 0xFFFFFFFFu, 1u, 0u, handler_d_payload_size, tag,
                                                     group));
    if (object == 0) return;
    const vaddr payload = object + simple_payload;
    for (uint32_t i = 0; i < 12; i++) write_u8(rdram, payload + i, read_u8(rdram, position + i));
    // With the 12 position bytes, this float and the kept byte, 17 of the 20 payload bytes are
    // written here.
    write_f32(rdram, payload + 0x0C, 0.0f);
    write_u8(rdram, payload + 0x10, kept);
}

namespace {
#define GAME_PICKER_ROW(name, vram, size, ...) GAME_FUNC(name, vram, size),
const GameFunction functions[] = {
    GAME_LOOK_PICKERS(GAME_PICKER_ROW) GAME_COLOUR_SETS(GAME_PICKER_ROW) GAME_FUNC(type_spawn_handler_d, 0x151DC8BC, 192),
};
#undef GAME_PICKER_ROW
} // namespace

extern const FunctionTable picker_functions = functions;

} // namespace game
