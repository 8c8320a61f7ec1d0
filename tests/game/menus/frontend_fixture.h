#pragma once
// The front end's suites: every game routine entered on a real heap, the
// neighbours the front end reaches that other issues own faked (the save
// service's requests, room requests, sounds and music, the text queue, the
// keyboard models), the record entered and started up, and pads written
// into console memory.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/frame.h"
#include "game/menus/frontend.h"
#include "support/frame_stepper.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/message_banks.h"

namespace test {

class FrontEndFixture : public GameFixture {
protected:
    // Faked neighbours.
    static constexpr uint32_t load_request = 0x150076BC, settings_load = 0x15007684, options_load = 0x1500764C;
    static constexpr uint32_t mode_request = 0x1501C730, place_player = 0x1501D348;
    static constexpr uint32_t code_keys_load = 0x151EDF4C, figures_forget = 0x151E81EC, record_clear = 0x151E5034;
    static constexpr uint32_t save_slots_reset = 0x15007778, progress_clear = 0x15017790;
    static constexpr uint32_t sound_post_request = 0x1000E7A0, music_crossfade = 0x1000D96C, dbobj_find = 0x151149AC;
    static constexpr uint32_t text_colour = 0x1504332C, print_text = 0x15042D94, text_set_flags = 0x15042D78;
    static constexpr uint32_t deferred = 0x151F0000;  // a deferred action the tests enter

    static constexpr game::vaddr record = game::frontend_record::home;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        plant_game_maths(rdram);
        start_game_heap(rdram, &ctx, neighbours, 0x40000);
        for (uint32_t a : {load_request, settings_load, options_load, mode_request, place_player, code_keys_load,
                           figures_forget, record_clear, save_slots_reset, progress_clear, sound_post_request,
                           music_crossfade, dbobj_find, text_colour, print_text, text_set_flags, deferred}) {
            neighbours.fake(a);
        }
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

    // The sound ids played (sound_play, faked by the suites that need it).
    std::vector<uint32_t> sounds() {
        std::vector<uint32_t> out;
        for (const NeighbourCall& c : neighbours.calls_to(0x10010F30)) out.push_back(c.args[0]);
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
        for (const NeighbourCall& c : neighbours.calls_to(print_text)) out.push_back(c.args[3]);
        return out;
    }

    MessageBanks banks;
};

} // namespace test
