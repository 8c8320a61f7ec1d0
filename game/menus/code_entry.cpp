/*
 * Runs an on-screen keyboard of key models and turns an entered word into unlock bits or a spoken
 * reply. code_keys_load has to run first: it allocates the block that holds the key entries, the
 * typed word and the previous word, and while code_keys is 0 the update hands back the display
 * list untouched. In an update the cursor moves, a confirm press acts on the key it landed on, and
 * then the keys and the word are drawn, so a new letter shows in the same frame. Codes gather in
 * code_bits, which the chapter screen reads.
 */
#include <algorithm>
#include <bit>
#include <string>

#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/gfx/display_list.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/menus/menu_text.h"
#include "game/menus/screens.h"
#include "game/kit.h"
#include "game/audio/sound_channels.h"
#include "game/audio/speech.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/hud/glyphs.h"
#include "game/hud/matrices.h"

namespace game {

namespace fe = frontend;
namespace fr = frontend_record;
namespace sc = screens;

namespace {

// The word buffers therefore take 20 bytes: 19 characters and the terminating zero.
constexpr uint32_t word_limit = 19, code_columns = 32;
constexpr int32_t rows = 6, enter_row = 4;
constexpr int32_t delete_key = 24, full_stop_key = 25, y_key = 26, z_key = 27, enter_key = 28, space_key = 29;
constexpr uint32_t code_list = 144, first_keyword = 163, last_keyword = 199;
constexpr uint32_t never_matched = 0xFFC3FFFE;  // codes 0 and 18..21 are not typed
constexpr uint32_t exclusive_a = 10, exclusive_b = 11;
constexpr uint8_t code_gesture = 0x10, other_gesture = 0x11;
constexpr uint32_t code_line = 195, keyword_line = 193, unknown_line = 197, repeat_line = 199;
constexpr uint32_t moved_sound = 0x62D, pressed_sound = 0x500;
constexpr vaddr held_buttons = 0x800BE748, total_ticks = 0x800BE9AC;
constexpr uint16_t button_a = 0x8000;
constexpr vaddr menu_projection = 0x800E0C38, cursor_text = 0x800ABAD4;
constexpr vaddr keys_depth = 0x800ABB04, view_far = 0x800ABB08;
constexpr uint32_t matrix_block = 128, fixed_matrix = 64;
// The key models' combiner and blender: texel times shade, then times the
// environment colour (the key tint and the page fade); no depth, no blending
// beyond passing the colour through.
constexpr uint32_t key_combine_w0 = 0xFC127E05, key_combine_w1 = 0xFFFFF3F8;
constexpr uint32_t two_cycle = 0x00100000, key_blend = 0x0F0A4000;

// Row 4 is one key short and row 5 has a single key; the key index that move_cursor returns relies
// on these widths.
int32_t columns(int32_t row) { return row == enter_row ? 5 : row == 5 ? 1 : 6; }

vaddr block(uint8_t* rdram) { return read_u32(rdram, sc::code_entry_block); }

std::string typed(uint8_t* rdram, vaddr at) {
    std::string s;
    for (uint32_t i = 0; i <= word_limit; i++) {
        const char c = static_cast<char>(read_u8(rdram, at + i));
        if (c == 0) break;
        s += c;
    }
    return s;
}

// An entry that is missing or outside RAM gives an empty string, which has_word and matched_code
// both treat as no match.
std::string text_of(uint8_t* rdram, uint32_t k) {
    const vaddr s = frontend_text(rdram, k);
    std::string out;
    for (uint32_t i = 0; s != 0 && in_ram(s + i) && read_u8(rdram, s + i) != 0; i++) out += static_cast<char>(read_u8(rdram, s + i));
    return out;
}

// Rewrites a key's display list in place: vertex addresses relative to the
// asset, the first two vertices of each load black and opaque, the key's own
// combiner and blender.
void prepare_key_list(uint8_t* rdram, vaddr list, vaddr base, uint32_t size) {
    const vaddr end = base + size;
    for (vaddr at = list; at >= base && at + 8 <= end; at += 8) {
        const uint32_t w0 = read_u32(rdram, at);
        const uint8_t op = static_cast<uint8_t>(w0 >> 24);
        if (op == 0xDF) return;
        if (op == 0x01) {
            // The base is added to the stored address in place, so a loaded asset may be walked
            // once; a second walk would add the base twice.
            const vaddr vertices = read_u32(rdram, at + 4) + base;
            write_u32(rdram, at + 4, vertices);
            if (!in_ram(vertices, 32)) continue;
            for (vaddr v : {vertices, vertices + 16}) write_u32(rdram, v + 12, 0x000000FF);
        } else if (op == 0xFC) {
            write_u32(rdram, at, key_combine_w0);
            write_u32(rdram, at + 4, key_combine_w1);
        } else if (op == 0xEF) {
            // Two-cycle mode is added to the mode bits already there, since the combiner above
            // works in two stages.
            write_u32(rdram, at, w0 | two_cycle);
            write_u32(rdram, at + 4, key_blend);
        }
    }
}

// Whether `word` is one whole blank-separated word of `typed_text`.
bool has_word(const std::string& typed_text, const std::string& word) {
    // An empty word would match the gap between two neighbouring blanks, so it is refused.
    if (word.empty()) return false;
    size_t start = 0;
    while (start <= typed_text.size()) {
        const size_t end = std::min(typed_text.find(' ', start), typed_text.size());
        if (typed_text.compare(start, end - start, word) == 0) return true;
        start = end + 1;
    }
    return false;
}

// The highest code whose letters match the typed word, or -1.
int32_t matched_code(uint8_t* rdram, const std::string& word) {
    // The codes are stored by column: text k holds letter k of all 32 codes, and candidates drop
    // out letter by letter. For the word AB, code j survives if text 0 has A at position j, text 1
    // has B there and the other 17 texts have blanks.
    uint32_t mask = never_matched;
    for (uint32_t k = 0; k < word_limit; k++) {
        const char c = k < word.size() ? word[k] : ' ';
        const std::string column = text_of(rdram, code_list + k);
        for (uint32_t j = 0; j < code_columns; j++) {
            if (j >= column.size() || column[j] != c) mask &= ~(1u << j);
        }
    }
    // If codes 1 and 2 are left, the mask is 6 with 29 leading zeros, and 31 - 29 gives 2.
    return mask == 0 ? -1 : 31 - std::countl_zero(mask);
}

uint32_t coin(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)) & 1; }

void enter_word(uint8_t* rdram, recomp_context* ctx, vaddr b) {
    const std::string word = typed(rdram, b + sc::typed_word);
    const int32_t code = matched_code(rdram, word);
    uint8_t gesture = other_gesture;
    uint32_t line;
    if (code >= 0) {
        // New bits join the old ones: code 15 sets 0x8000, which the chapter screen takes as all
        // tasks unlocked. Codes 10 and 11 exclude each other, and the later entry wins.
        uint32_t bits = read_u32(rdram, sc::code_bits) | 1u << code;
        if (U32(code) == exclusive_a) bits &= ~(1u << exclusive_b);
        if (U32(code) == exclusive_b) bits &= ~(1u << exclusive_a);
        write_u32(rdram, sc::code_bits, bits);
        gesture = code_gesture;
        line = code_line + coin(rdram, ctx);
    } else {
        // A code has to be the whole text, while a keyword may be one word within it.
        bool keyword = false;
        for (uint32_t k = first_keyword; k <= last_keyword && !keyword; k++) keyword = has_word(word, text_of(rdram, k));
        if (keyword) {
            line = keyword_line + coin(rdram, ctx);
            write_u8(rdram, sc::code_repeats, 0);
        } else {
            line = unknown_line + coin(rdram, ctx);
            // The second entry in a row of an unknown word makes the count 1 and gets the repeat
            // line; a third makes it 2 and gets an ordinary unknown line again. The previous word
            // is overwritten further down, so the comparison has to come first.
            if (word == typed(rdram, b + sc::previous_word)) {
                const int8_t repeats = static_cast<int8_t>(read_s8(rdram, sc::code_repeats) + 1);
                write_u8(rdram, sc::code_repeats, static_cast<uint8_t>(repeats));
                if (repeats == 1) line = repeat_line;
            } else {
                write_u8(rdram, sc::code_repeats, 0);
            }
        }
    }
    // Must come before the typed word's first byte is zeroed below, or the next entry would have
    // nothing to be compared with.
    fn::memcpy(rdram, ctx, into(b + sc::previous_word), ptr(b + sc::typed_word), word_limit + 1);
    fn::sound_play_speech(rdram, ctx, line, 0x7D00, 0x40);
    presenter_gesture(rdram, ctx, gesture);
    write_u8(rdram, sc::code_length, 0);
    write_u8(rdram, b + sc::typed_word, 0);
}

void press_key(uint8_t* rdram, recomp_context* ctx, int32_t key) {
    const vaddr b = block(rdram);
    fn::sound_play(rdram, ctx, pressed_sound, 0x7D00, 0x40, 0, 0);
    // The length serves as an offset into the word buffer, so it is held to 0..19 before use.
    int32_t length = std::clamp<int32_t>(read_s8(rdram, sc::code_length), 0, word_limit);
    if (key == enter_key) {
        enter_word(rdram, ctx, b);
        return;
    }
    if (key == delete_key) {
        // Puts the terminator over the last character; on an empty word nothing is written.
        if (length > 0) write_u8(rdram, b + sc::typed_word + U32(--length), 0);
    } else {
        // Keys 0 to 23 run from A to X. Delete and full stop take 24 and 25, so Y and Z are worked
        // out separately from 26 and 27.
        char c = static_cast<char>('A' + key);
        if (key == y_key || key == z_key) c = static_cast<char>('Y' + key - y_key);
        if (key == full_stop_key) c = '.';
        if (key == space_key) c = ' ';
        // A twentieth character is written over the terminator and dropped.
        write_u8(rdram, b + sc::typed_word + U32(length), static_cast<uint8_t>(c));
        if (length < static_cast<int32_t>(word_limit)) length++;
        write_u8(rdram, b + sc::typed_word + U32(length), 0);
    }
    write_u8(rdram, sc::code_length, static_cast<uint8_t>(length));
}

int32_t move_cursor(uint8_t* rdram, recomp_context* ctx, uint16_t input) {
    int32_t row = read_s8(rdram, sc::code_row), column = read_s8(rdram, sc::code_column);
    if ((input & menu_input::up) != 0) row--;
    // Row 4 ends at column 4, so coming down from column 5 lands on its last key instead of
    // wrapping to its first.
    if ((input & menu_input::down) != 0 && ++row == enter_row && column >= 5) column = 4;
    row = row < 0 ? rows - 1 : row >= rows ? 0 : row;
    if ((input & menu_input::right) != 0) column++;
    if ((input & menu_input::left) != 0) column--;
    column = column < 0 ? columns(row) - 1 : column >= columns(row) ? 0 : column;
    if ((input & 0x0F) != 0) fn::sound_play(rdram, ctx, moved_sound, 0x4650, 0x40, 0, 0);
    write_u8(rdram, sc::code_row, static_cast<uint8_t>(row));
    write_u8(rdram, sc::code_column, static_cast<uint8_t>(column));
    // Row 3, column 5 is key 23 and row 4 gives 24 to 28. As that row is one key short, row 5
    // gives 30 - 1 = 29, the space key.
    return row * 6 + column - (row == 5 ? 1 : 0);
}

vaddr draw_keys(uint8_t* rdram, recomp_context* ctx, vaddr list, vaddr matrices, int32_t selected, uint32_t alpha) {
    const vaddr keys_matrix = matrices, press_matrix = matrices + fixed_matrix;
    fn::mtx_fixed_rot_trans(rdram, ctx, into(keys_matrix), -30.0f, -10.0f, 0.0f, -115.0f, 10.0f,
                            read_f32(rdram, keys_depth));
    fn::mtx_translate_fixed(rdram, ctx, into(press_matrix), 0.0f, 0.0f,
                            -static_cast<float>(read_s8(rdram, sc::code_press)));
    StackFrame frame(rdram, ctx, 8);
    const vaddr normaliser = frame.at(0);
    write_u16(rdram, normaliser, 0);
    fn::mtx_perspective(rdram, ctx, into(menu_projection), into(normaliser), 50.0f, 60.6f, 53.0f,
                        read_f32(rdram, view_far), 1.0f);
    DisplayListWriter out(rdram, list);
    out.put(0xDB0E0000, read_u16(rdram, normaliser));
    out.put(0xDA380007, menu_projection);
    out.put(0xD9000000, 0);
    out.put(0xD9FFFFFF, 0x00200404);
    out.put(0xDA380003, keys_matrix);
    const vaddr keys = read_u32(rdram, sc::code_keys);
    for (int32_t i = 0; i < static_cast<int32_t>(sc::key_count); i++) {
        out.put(0xE7000000, 0);
        const bool chosen = i == selected;
        out.put(0xFB000000, (chosen ? 0xFF00FF00 : 0xFFFFFF00) | alpha);
        // The press matrix is multiplied onto the current one without a push, so the plain key
        // matrix is loaded again after the key; otherwise the later keys would be shifted too.
        if (chosen) out.put(0xDA380001, press_matrix);
        if (const vaddr key_list = read_u32(rdram, keys + sc::key_entry_size * U32(i)); key_list != 0) {
            out.put(0xDE000000, key_list);
        }
        if (chosen) out.put(0xDA380003, keys_matrix);
    }
    return out.position();
}

} // namespace

RECOMP_FUNC void code_keys_load(uint8_t* rdram, recomp_context* ctx) {
    // Cleared first, so that the update does nothing if no block is obtained.
    write_u32(rdram, sc::code_keys, 0);
    // A level block like the key assets: the room change that every
    // front-end entry makes releases both, so nothing piles up. The request
    // may not fail: a full heap stops the game.
    const vaddr b = heap::alloc(rdram, ctx, {.size = sc::code_block_size, .owner = heap::Owner::level});
    if (b == 0) return;
    write_u32(rdram, sc::code_entry_block, b);
    write_u32(rdram, sc::code_keys, b + sc::key_entries);
    for (uint32_t i = 0; i < sc::key_count; i++) {
        const vaddr entry = b + sc::key_entries + sc::key_entry_size * i;
        // A key whose asset cannot be used keeps a null list, which draw_keys skips.
        for (uint32_t w = 0; w < sc::key_entry_size; w += 4) write_u32(rdram, entry + w, 0);
        const vaddr base = U32(fn::asset_download(rdram, ctx, nullptr, 1, nullptr, 2, 9, sc::first_key_asset + i));
        // The rewrite stays inside the asset's heap block.
        constexpr uint32_t header = heap_globals::block_header_size;
        // The header in front of the data must lie in RAM before the size is asked for, and the
        // size is cut at the end of RAM. A missing asset gets 0 and is skipped below.
        const uint32_t size =
            base != 0 && in_ram(base - header, header) ? std::min(heap::data_size(rdram, base), ram_end - base) : 0;
        if (size < 4 || !in_ram(base, size)) continue;
        // The asset's first word is used as the address of its display list, hence the minimum of
        // four bytes.
        const vaddr list = read_u32(rdram, base);
        write_u32(rdram, entry + 4, base);
        write_u32(rdram, entry, list);
        fn::gfx_dl_load_textures(rdram, ctx, into(list), 0, 1, 0x3E, into(entry + 8));
        prepare_key_list(rdram, list, base, size);
    }
    for (vaddr v : {sc::code_column, sc::code_row, sc::code_press, sc::code_length, sc::code_repeats}) write_u8(rdram, v, 0);
    write_u8(rdram, b + sc::typed_word, 0);
    write_u8(rdram, b + sc::previous_word, 0);
}

RECOMP_FUNC void code_entry_update(uint8_t* rdram, recomp_context* ctx) {
    vaddr list = U32(ctx->r4);
    ctx->r2 = ctx->r4;
    if (read_u32(rdram, sc::code_keys) == 0) return;
    const vaddr r = read_u32(rdram, fe::record);
    const uint16_t input = r != 0 ? read_u16(rdram, r + fr::input) : 0;
    const int32_t selected = move_cursor(rdram, ctx, input);
    // Taken anew every call: it lives until the frame's list has been drawn
    // and the heap's ageing releases it. A full heap stops the game.
    const vaddr matrices = heap::alloc(rdram, ctx, {.size = matrix_block, .owner = heap::Owner::three_frames,
                                                    .align = heap::Align::mode2});
    const bool held = (read_u16(rdram, held_buttons) & button_a) != 0;
    // The depth goes 0, 8, 12 while the button is held and 12, 4, 0 after release; draw_keys moves
    // the chosen key along z by it.
    write_u8(rdram, sc::code_press, static_cast<uint8_t>(std::clamp(read_s8(rdram, sc::code_press) + (held ? 8 : -8), 0, 12)));
    if ((input & menu_input::confirm) != 0) press_key(rdram, ctx, selected);

    const uint32_t alpha = read_u8(rdram, fe::screen_alpha);
    // Without matrices the keys are left out, but the word is still drawn.
    if (matrices != 0) list = draw_keys(rdram, ctx, list, matrices, selected, alpha);
    const MenuText text{rdram, ctx};
    const vaddr word = block(rdram) + sc::typed_word;
    text.colour({255, 177, 30}, alpha);
    StackFrame frame(rdram, ctx, 16);
    write_u32(rdram, frame.at(0), 0);
    fn::text_measure(rdram, ctx, ptr(word), into(frame.at(0)), into(frame.at(4)), into(frame.at(8)));
    const int32_t w = read_s32(rdram, frame.at(0));
    // Centred on 75 but never left of 10: a width of 100 starts at 25, while a width of 140 would
    // start at 5 and is moved to 10.
    const int32_t x = std::max(75 - w / 2, 10);
    text.print(x, 180, 0x80, word);
    // The cursor mark shows for 22 of every 32 ticks.
    if ((read_u32(rdram, total_ticks) & 0x1F) >= 10) {
        text.colour({255, 255, 255}, 255);
        text.print(x + w + 2, 180, 0x80, cursor_text);
    }
    ctx->r2 = reg_of(list);
}

// Drops all the codes entered so far, and with them the unlocks that the chapter screen takes from
// these bits.
RECOMP_FUNC void frontend_word_clear(uint8_t* rdram, recomp_context* ctx) { write_u32(rdram, sc::code_bits, 0); }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(code_keys_load, 0x151EDF4C, 0),
    GAME_FUNC(code_entry_update, 0x151EE184, 0),
    GAME_FUNC(frontend_word_clear, 0x151EEFF0, 0),
};
} // namespace

// A const object at namespace scope is local to its source file unless it is declared extern.
extern const FunctionTable code_entry_functions = functions;

} // namespace game
