#pragma once
// The front end's suites: every game routine entered on a real heap, the
// neighbours the front end reaches that other issues own faked (the save
// service's requests, room requests, sounds and music, the text queue, the
// keyboard models), the record entered and started up, and pads written
// into console memory.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/audio/music_handlers.h"
#include "game/audio/music_tracks.h"
#include "game/audio/sound_channels.h"
#include "game/frame.h"
#include "game/framework/save_records.h"
#include "game/framework/script_progress.h"
#include "game/gfx/dbobj.h"
#include "game/hud/text_queue.h"
#include "game/menus/frontend.h"
#include "game/menus/match.h"
#include "game/menus/screens.h"
#include "game/menus/setup_screens.h"
#include "game/modes/game_modes.h"
#include "game/modes/scene_player.h"
#include "support/frame_stepper.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/message_banks.h"

namespace test {

class FrontEndFixture : public GameFixture {
protected:
    static constexpr uint32_t deferred = 0x151F0000;  // a deferred action the tests enter

    static constexpr game::vaddr record = game::frontend_record::home;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        plant_game_maths(rdram);
        start_game_heap(rdram, &ctx, neighbours, 0x40000);
        neighbours.fake_all(game::fn::load_request, game::fn::mp_settings_load_request,
                            game::fn::frontend_options_load_request, game::fn::func_1501C730, game::fn::scene_start,
                            game::fn::code_keys_load, game::fn::frontend_figures_forget,
                            game::fn::frontend_record_clear, game::fn::save_slots_reset_info,
                            game::fn::game_progress_clear, game::fn::sound_post_request, game::fn::music_crossfade,
                            game::fn::dbobj_find, game::fn::text_colour, game::fn::print_text,
                            game::fn::text_set_flags);
        neighbours.fake(deferred);
        write_u32(game::frontend::camera_records, 0x80390000);
        write_u32(game::frontend::tv_type, 1);
        write_u32(game::frontend::frame_ticks, 1);
    }

    // The front end entered and started up: the record set, the options
    // read, no fade.
    void started() {
        write_u32(game::frontend::record, record);
        write_u8(game::frontend::startup_step, 5);
        write_u8(game::frontend::options_loaded, 1);
        write_u8(game::frontend::fade_level, 0);
    }

    // Controller i's stick and its newly pressed buttons this frame.
    void pad(uint32_t i, int8_t x, int8_t y, uint16_t pressed = 0) {
        write_u8(game::frontend::pad_state + 6 * i + 2, static_cast<uint8_t>(x));
        write_u8(game::frontend::pad_state + 6 * i + 3, static_cast<uint8_t>(y));
        write_u16(game::frontend::pad_pressed + 2 * i, pressed);
    }
    uint16_t flags(uint32_t i = 0) { return read_u16(record + game::frontend_record::pad_flags + 2 * i); }
    void frame() { call(game::func_151DE8F0); }

    // The sound ids played (sound_play, faked by the suites that need it);
    // a menu's sounds all play centred, unbent and dry.
    std::vector<uint32_t> sounds() {
        std::vector<uint32_t> out;
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::sound_play)) {
            EXPECT_EQ(c.words({"pan", "pitch", "fx"}), (std::vector<uint32_t>{64, 0, 0})) << c.describe();
            out.push_back(c.u32("id"));
        }
        return out;
    }
    // Participants: these controllers (-2 computer) on these sides, the
    // other entries empty on side 0.
    void participants(std::initializer_list<int8_t> controllers, std::initializer_list<int8_t> sides = {}) {
        for (uint32_t i = 0; i < 16; i++) {
            write_u8(0x8008FE44 + i, 0xFF);
            write_u8(0x800E0C00 + i, 0);
        }
        uint32_t i = 0;
        for (int8_t c : controllers) write_u8(0x8008FE44 + i++, static_cast<uint8_t>(c));
        i = 0;
        for (int8_t s : sides) write_u8(0x800E0C00 + i++, static_cast<uint8_t>(s));
    }

    // The texts printed, by the address of their text.
    std::vector<uint32_t> printed() {
        std::vector<uint32_t> out;
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::print_text)) out.push_back(c.address("format"));
        return out;
    }

    MessageBanks banks;
};

} // namespace test
