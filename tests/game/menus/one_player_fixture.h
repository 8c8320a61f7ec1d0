#pragma once
// The one-player screens' fixture: the neighbours these screens reach that
// other issues own faked (text queue, sounds, progress tables, the save
// service), the front-end record in place, pads and menu input written into
// console memory.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/audio/music_tracks.h"
#include "game/audio/output_modes.h"
#include "game/audio/sound_channels.h"
#include "game/audio/speech.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/characters/character_services.h"
#include "game/chardraw/task_select.h"
#include "game/dialogue/speech.h"
#include "game/framework/save_records.h"
#include "game/framework/script_progress.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/glyphs.h"
#include "game/hud/text_queue.h"
#include "game/menus/frontend.h"
#include "game/menus/match.h"
#include "game/menus/screens.h"
#include "game/modes/game_modes.h"
#include "game/modes/scene_player.h"
#include "game/scripting/task_progress.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/hook_recorder.h"

namespace test {

// The current message bank: `count` texts, the given ones set, the others
// empty, and the index's closing 0.
inline void put_texts(uint8_t* rdram, uint32_t count, const std::vector<std::pair<uint32_t, std::string>>& set) {
    constexpr game::vaddr index = 0x80320000, strings = 0x80321000;
    game::write_u8(rdram, strings, 0);
    for (uint32_t k = 0; k < count; k++) game::write_u32(rdram, index + 4 * k, strings);
    game::write_u32(rdram, index + 4 * count, 0);
    game::vaddr at = strings + 4;
    for (const auto& [k, text] : set) {
        game::write_u32(rdram, index + 4 * k, at);
        for (char c : text) game::write_u8(rdram, at++, static_cast<uint8_t>(c));
        game::write_u8(rdram, at++, 0);
    }
    game::write_u32(rdram, game::frontend_bank::texts, index);
}

inline std::string text_at(uint8_t* rdram, game::vaddr at) {
    std::string s;
    while (at != 0 && game::read_u8(rdram, at) != 0) s += static_cast<char>(game::read_u8(rdram, at++));
    return s;
}

// Calls of a faked routine: every word its declaration names, read where
// the declaration puts it.
template <game::vaddr A, typename S>
std::vector<std::vector<uint32_t>> calls_of(const Neighbours& neighbours, const game::Routine<A, S>& routine) {
    std::vector<std::vector<uint32_t>> out;
    for (const NeighbourCall& c : neighbours.calls_to(routine.shape.address)) {
        out.push_back(declared_words(c, routine.shape.words));
    }
    return out;
}

namespace ts = game::task_select;
namespace tp = game::task_progress;

class OnePlayerScreens : public test::GameFixture {
protected:
    static constexpr game::vaddr names = 0x80300000, bits = 0x80301000, list = 0x80302000, list_end = 0x80303000;
    static constexpr game::vaddr pad_table = 0x80304000, pad0 = 0x80304100;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        neighbours.fake_all(game::fn::func_150417AC, game::fn::game_progress_clear, game::fn::room_scripts_reset);
        // Every text 40 wide, 10 high, raised 3: three distinct answers.
        neighbours.fake(game::fn::text_measure, [this](uint8_t*, recomp_context*) {
            const DeclaredCall m = neighbours.last(game::fn::text_measure);
            write_u32(m.address("width"), 40);
            write_u32(m.address("height"), 10);
            write_u32(m.address("raise"), 3);
        });
        write_u32(tp::progress_bits, bits);
        write_u32(ts::pad_records, pad_table);
        write_u32(pad_table, pad0);
        write_u32(0x800BE9E4, 1);
        write_u32(ts::screen_width, 320);
        write_u16(ts::stick_timer, 1);
        call(game::task_select_reset);
    }

    // count task records with keys 0..count-1, each named by its own text.
    void tasks(uint32_t count) {
        for (uint32_t t = 0; t < count; t++) {
            const game::vaddr r = tp::task_records + tp::record_size * t;
            write_u32(r, names + 16 * t);
            write_u32(r + 4, t);
            write_u8(names + 16 * t, static_cast<uint8_t>('A' + t % 26));
        }
    }
    // One frame with these buttons newly pressed and the stick's y.
    int32_t frame(uint16_t pressed = 0, int8_t stick_y = 0, uint16_t held = 0) {
        write_u16(ts::pad_new_buttons, pressed);
        write_u16(pad0, held);
        write_u8(pad0 + 3, static_cast<uint8_t>(stick_y));
        write_u32(list_end, list);
        neighbours.clear_calls();
        return static_cast<int32_t>(call(game::task_menu_draw, list_end, 0x8000, 0x1000));
    }
    // Names of the rows drawn, top to bottom, and their colours.
    std::vector<std::pair<game::vaddr, uint32_t>> rows() {
        std::vector<std::pair<game::vaddr, uint32_t>> out;
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::func_150417AC)) out.emplace_back(c.address("text"), c.u32("r"));
        return out;
    }
    void task_191(game::vaddr lists);

    // The save-slot screen of slot s, with its summary.
    static constexpr game::vaddr record = game::frontend_record::home;
    void slot_screen(uint32_t s, int32_t counter, bool empty) {
        neighbours.fake_all(game::fn::print_text, game::fn::print_text_cont, game::fn::sound_play,
                            game::fn::load_request,
                            game::fn::save_erase_request, game::fn::text_colour, game::fn::text_set_pen, game::fn::text_set_scale);
        write_u32(game::frontend::record, record);
        write_u8(record + game::frontend_record::in_view, static_cast<uint8_t>(3 + s));
        const game::vaddr summary = 0x800BE3F8 + 16 * s;
        write_u32(summary, 3723);
        write_u32(summary + 4, static_cast<uint32_t>(counter));
        write_u32(summary + 8, empty ? 0xFFFFFFFF : 0);
        write_u8(summary + 14, empty ? 0xFF : 5);
        write_u8(game::frontend::menu_cursor, 0);
    }
    // One frame of the slot screen with these menu input flags.
    void slot_frame(uint16_t input) {
        write_u16(record + game::frontend_record::input, input);
        neighbours.clear_calls();
        call(game::slot_screen_update);
    }
    uint8_t cursor() { return read_u8(game::frontend::menu_cursor); }
    // The sound ids played, each centred, unbent and dry.
    std::vector<uint32_t> sounds() {
        std::vector<uint32_t> out;
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::sound_play)) {
            EXPECT_EQ(c.words({"pan", "pitch", "fx"}), (std::vector<uint32_t>{64, 0, 0})) << c.describe();
            out.push_back(c.u32("id"));
        }
        return out;
    }
    // A whole scroll step started by the stick.
    void scroll(int8_t stick_y) {
        write_u16(ts::stick_timer, 1);
        frame(0, stick_y);
        for (int i = 0; i < 10; i++) frame();
    }

    // The front-end screens: the record in place at full alpha, the text
    // queue, sounds, progress tables, the presenter, music and the save
    // service faked.
    void front_screens() {
        neighbours.fake_all(game::fn::print_text, game::fn::print_text_cont, game::fn::sound_play,
                            game::fn::text_colour, game::fn::text_set_pen, game::fn::text_set_scale,
                            game::fn::progress_table_load, game::fn::progress_table_query,
                            game::fn::progress_table_free, game::fn::rand_u32, game::fn::char_lookup,
                            game::fn::char_type_find_move, game::fn::sound_play_speech, game::fn::music_stop,
                            game::fn::music_frontend_select, game::fn::frontend_setup_save_request,
                            game::fn::voice_stream_get_state, game::fn::audio_output_mode_set, game::fn::func_1501C730,
                            game::fn::scene_start);
        neighbours.clear_calls();
        write_u32(game::frontend::record, record);
        write_u8(game::frontend::alpha, 255);
        write_u8(game::frontend::screen_alpha, 255);
        write_u8(game::frontend::screen_fade_request, 0xFF);
    }
    void texts(uint32_t count, const std::vector<std::pair<uint32_t, std::string>>& set) { put_texts(rdram, count, set); }
    std::string text_at(game::vaddr at) { return test::text_at(rdram, at); }
    template <game::vaddr A, typename S>
    std::vector<std::vector<uint32_t>> calls(const game::Routine<A, S>& routine) {
        return calls_of(neighbours, routine);
    }
    void input(uint16_t flags) { write_u16(record + game::frontend_record::input, flags); }

    // Nine chapters of four task entries; extra text k reads "T<k>". A
    // chapter's tasks unlock by the bits of `unlocked`; a chapter whose bit
    // is in `missing` has no progress table.
    static constexpr game::vaddr extra_index = 0x80322000, extra_strings = 0x80323000;
    std::array<uint32_t, 9> unlocked{};
    uint32_t missing = 0, loaded_chapter = 0;
    void chapters() {
        front_screens();
        for (uint32_t k = 0; k < 9; k++) {
            write_u8(game::screens::chapter_task_counts + k, 4);
            for (uint32_t i = 0; i < 3; i++) write_u8(game::screens::chapter_colours + 3 * k + i, static_cast<uint8_t>(100 + i));
        }
        for (uint32_t k = 0; k < game::frontend_bank::extra_entries; k++) {
            const game::vaddr s = extra_strings + 8 * k;
            write_u32(extra_index + 4 * k, s);
            const std::string name = "T" + std::to_string(k);
            for (uint32_t i = 0; i <= name.size(); i++) write_u8(s + i, i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
        }
        write_u32(game::frontend_bank::extra_texts, extra_index);
        neighbours.fake(game::fn::progress_table_load, [this](uint8_t*, recomp_context* ctx) {
            loaded_chapter = static_cast<uint32_t>(ctx->r4);
            ctx->r2 = (missing >> loaded_chapter & 1) != 0 ? 0 : 0x80330000;
        });
        neighbours.fake(game::fn::progress_table_query, [this](uint8_t*, recomp_context* ctx) {
            ctx->r2 = unlocked[loaded_chapter] >> ctx->r5 & 1;
        });
    }
    // One frame of the chapter screen; the task rows printed (text, y) and
    // the chapter of the title.
    struct ChapterFrame {
        std::vector<std::pair<std::string, int32_t>> rows;
        int32_t title = -1;
    };
    ChapterFrame chapter_frame(uint16_t flags = 0, int8_t stick_y = 0) {
        input(flags);
        write_u8(game::frontend::pad_state + 3, static_cast<uint8_t>(stick_y));
        neighbours.clear_calls();
        call(game::chapter_screen_update);
        ChapterFrame out;
        for (const DeclaredCall& c : neighbours.calls_to(game::fn::print_text)) {
            if (c.address("format") == 0x800AB810) {
                out.title = static_cast<int32_t>(c.raw().stack[0]) - 66;
            } else {
                out.rows.emplace_back(text_at(c.address("format")), static_cast<int32_t>(c.u32("y")));
            }
        }
        return out;
    }
    std::vector<std::string> row_texts(const ChapterFrame& f) {
        std::vector<std::string> out;
        for (const auto& r : f.rows) out.push_back(r.first);
        return out;
    }
    size_t sounds_of(uint32_t id) {
        size_t n = 0;
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::sound_play)) {
            EXPECT_EQ(c.words({"pan", "pitch", "fx"}), (std::vector<uint32_t>{64, 0, 0})) << c.describe();
            n += c.u32("id") == id;
        }
        return n;
    }

    // The option list editor over 23 options numbered plainly (no label, the
    // value as a number), each allowed 0..2, with the ring's easing
    // 0.5 - 0.5 cos(pi x scroll): t = 0 while it stands.
    static constexpr uint32_t plain_number = 0x800AB8A4;
    void option_list() {
        front_screens();
        test::plant_game_maths(rdram);
        for (uint32_t i = 0; i < 23; i++) {
            write_u8(game::screens::option_items + 2 * i, 0xFF);
            write_u8(game::screens::option_items + 2 * i + 1, 126);
            write_u8(game::frontend::options_min + i, 0);
            write_u8(game::frontend::options_max + i, 2);
            write_u8(game::frontend::options + i, 1);
        }
        write_f32(0x800AB9E4, 3.1415927f);
        write_f32(0x800AB9E8, 1.5707964f);
        write_f32(0x800ABA1C, 0.25f);
        write_f32(0x800ABA20, -0.25f);
        write_u16(game::screens::value_flash, 255);
    }
    void edit(uint32_t mask, bool ring, uint16_t flags, bool highlight = true, bool arrows = false) {
        input(flags);
        neighbours.clear_calls();
        call(game::func_151E3344, mask, ring ? 1 : 0, arrows ? 1 : 0, 255, highlight ? 1 : 0);
    }
    uint8_t option(uint32_t i) { return read_u8(game::frontend::options + i); }
};

} // namespace test
