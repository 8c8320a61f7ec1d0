/*
 * Runs one frame of the options screen, which has a list page and a code page and fades between
 * them. A key press only stores a page-change request; later calls lower the alpha, and at 0 the
 * page flips, a speech line plays, the presenter makes a move and the request is dropped, so the
 * alpha climbs again. The list is drawn and driven by func_151E3344, which shares the input
 * halfword in the front-end record, so it must run before this page's keys are read.
 */
#include <algorithm>

#include "game/menus/menu_text.h"
#include "game/characters/character_record.h"
#include "game/menus/screens.h"
#include "game/audio/music_tracks.h"
#include "game/audio/speech.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/characters/character_services.h"
#include "game/dialogue/speech.h"
#include "game/framework/save_records.h"
#include "game/gfx/leaf_maths.h"
#include "game/menus/frontend.h"

namespace game {

namespace fe = frontend;
namespace fr = frontend_record;
namespace sc = screens;

namespace {

constexpr vaddr characters = 0x800CC2D0, current_character = 0x800D154C, current_slot = 0x800C3E78;
constexpr uint32_t talking = 0x1FF, move_start = 0x201, move_record = 0x218, move_timer = 0x21C, move_key = 0x232;
constexpr uint32_t list_items = 0x00200200;  // the sound output mode and the code page's entry
// These are the two bits of list_items and must change with it: 1 << 9 is 0x200 and 1 << 21 is
// 0x200000.
constexpr uint32_t sound_mode_option = 9, code_page_option = 21;
constexpr vaddr code_page_heading = 0x800AB800;
constexpr int8_t list_page = 0, code_page = 1, no_request = -1, page_change = 1;
constexpr uint16_t list_keys = menu_input::confirm | menu_input::back;
constexpr uint32_t code_mode_1 = 0x00400000, code_mode_2 = 0x00800000;

uint32_t random(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }

// The presenter c becomes the current character and starts the move of this key.
void presenter_start_move(uint8_t* rdram, recomp_context* ctx, vaddr c, uint8_t key) {
    write_u8(rdram, c + move_key, key);
    // The move search is not passed c, so the current character and its slot are stored first. The
    // slot is c's index in the array of records.
    write_u32(rdram, current_character, c);
    write_u8(rdram, current_slot, static_cast<uint8_t>((c - characters) / character_record::size));
    write_u32(rdram, c + move_record, U32(fn::char_type_find_move(rdram, ctx, 0, key)));
    write_u16(rdram, c + move_timer, 0);
}

} // namespace

// Returns the presenter's record, or 0 with nothing started when the lookup finds none.
vaddr presenter_gesture(uint8_t* rdram, recomp_context* ctx, uint8_t key) {
    const vaddr c = U32(fn::char_lookup(rdram, ctx, sc::presenter_id));
    if (c != 0) presenter_start_move(rdram, ctx, c, key);
    return c;
}

void presenter_speech(uint8_t* rdram, recomp_context* ctx, uint32_t line) {
    fn::sound_play_speech(rdram, ctx, line, 32000, 64);
}

RECOMP_FUNC void options_screen_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = read_u32(rdram, fe::record);
    if (r == 0) return;
    const vaddr presenter = U32(fn::char_lookup(rdram, ctx, sc::presenter_id));
    int8_t request = read_s8(rdram, fe::screen_fade_request);
    int32_t a = read_u8(rdram, fe::screen_alpha);
    const int32_t ticks = read_s32(rdram, fe::frame_ticks);
    uint16_t input = read_u16(rdram, r + fr::input);
    if (request > 0) {
        // From 255 at one tick per call the fade takes 8 calls; the last would reach -1 and is
        // held at 0.
        a -= 32 * ticks;
        if (a <= 0) {
            a = 0;
            const int8_t page = static_cast<int8_t>(1 - read_s8(rdram, fe::options_page));
            write_u8(rdram, fe::options_page, static_cast<uint8_t>(page));
            const uint8_t key = page == list_page ? 14 : 15;
            const uint32_t line = page == list_page ? 200 + (random(rdram, ctx) & 1) : 190 + random(rdram, ctx) % 3;
            presenter_speech(rdram, ctx, line);
            // The presenter found at the start of the frame answers.
            if (presenter != 0) {
                presenter_start_move(rdram, ctx, presenter, key);
                write_u8(rdram, presenter + move_start, 20);
            }
            request = no_request;
            write_u8(rdram, fe::screen_fade_request, static_cast<uint8_t>(request));
        }
        // Nothing reacts to A, START or B while the page fades out.
        input &= ~list_keys;
        write_u16(rdram, r + fr::input, input);
    } else {
        a = std::min(a + 32 * ticks, 255);
    }
    write_u8(rdram, fe::screen_alpha, static_cast<uint8_t>(a));
    // 255 * 255 >> 8 is only 254, so the top of the range is lifted to full.
    uint32_t alpha = (read_u8(rdram, fe::alpha) * U32(a)) >> 8;
    if (alpha >= 254) alpha = 255;

    if (read_s8(rdram, fe::options_page) == list_page) {
        fn::func_151E3344(rdram, ctx, list_items, 0, 1, alpha, 1);
        // The input is read again because the list clears it while a changed value fades in.
        input = read_u16(rdram, r + fr::input);
        const uint8_t cursor = read_u8(rdram, fe::option_list_cursor);
        if (cursor == sound_mode_option && (input & (menu_input::left | menu_input::right)) != 0) {
            // The list has already stored the new option value, so the mode can be applied here.
            // The playing music is stopped by its old handle before the new one overwrites it.
            fn::frontend_sound_mode_apply(rdram, ctx);
            fn::music_stop(rdram, ctx, uint32_t{read_u8(rdram, fe::music)}, 0);
            const auto handle = fn::music_frontend_select(rdram, ctx,
                                                          uint32_t{read_u8(rdram, fe::options + sound_mode_option)});
            write_u8(rdram, fe::music, static_cast<uint8_t>(handle));
        }
        if ((input & menu_input::confirm) != 0 && cursor == code_page_option &&
            read_f32(rdram, fe::option_arrow_phase) == 0.0f) {
            write_u8(rdram, fe::screen_fade_request, page_change);
            // Dropping back along with confirm keeps one call from asking for both a page change
            // and a save.
            input &= ~list_keys;
            write_u16(rdram, r + fr::input, input);
        }
        if ((input & menu_input::back) != 0) fn::frontend_setup_save_request(rdram, ctx);
    }
    if (presenter != 0) {
        const bool speaking = fn::voice_stream_get_state(rdram, ctx) == 1;
        write_u8(rdram, presenter + talking, speaking ? 1 : 0);
    }
    if (read_s8(rdram, fe::options_page) == code_page) {
        // While the page fades out, back has already been removed above, so the request is not
        // made again.
        if ((input & menu_input::back) != 0) write_u8(rdram, fe::screen_fade_request, page_change);
        write_u16(rdram, r + fr::input, input & ~menu_input::back);
        const MenuText text{rdram, ctx};
        text.colour({255, 0, 0}, alpha);
        text.print(148, 20, 0x81, code_page_heading, 16);
    }
    const uint32_t codes = read_u32(rdram, sc::code_bits);
    uint8_t mode = 0;
    if ((codes & code_mode_1) != 0) mode = 1;
    // This is tested last, so mode 2 wins when both bits are set.
    if ((codes & code_mode_2) != 0) mode = 2;
    write_u8(rdram, sc::player_code_mode, mode);
}

} // namespace game
