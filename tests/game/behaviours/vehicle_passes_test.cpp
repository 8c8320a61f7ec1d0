// The character passes run the vehicles with no fake between them: the frame
// pass reaches the tank and the flyer through the kind table, the brain pass
// reaches the tank's sight mark; the services below them are the real ones.
#include <gtest/gtest.h>

#include "game/behaviours/block3/flyer.h"
#include "game/behaviours/block3/tank.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/player/frame_pass.h"
#include "game/player/player_state.h"
#include "support/game_fixture.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;
namespace fp = game::frame_pass_data;
namespace td = game::tank_data;
namespace tt = game::tank_turret;
namespace fd = game::flyer_data;

constexpr vaddr move_op_handlers = 0x80086730;  // game data: handler by opcode
constexpr vaddr wait_opcode = 0x15F00000;

// A move instruction that waits: the game data's moves are not here.
void wait_a_while(uint8_t* rdram, recomp_context*) {
    // SetUp ties the address wait_opcode to this routine and stores it in the first entry of the
    // handler table, so opcode 0 does nothing but give the current character a wait of 30 in its
    // move timer.
    const vaddr c = game::read_u32(rdram, game::character_data::current_character);
    game::write_u16(rdram, c + cr::move_timer, 30);
}
constexpr uint32_t tank_kind = 6, flyer_kind = 7;

// SetUp fills the tables through which the passes reach a vehicle: handler by opcode, update
// routine by kind, pad by player. character() then lays out one record, and the tests call a whole
// pass, not a vehicle's own routine.
class TankAndFlyerPasses : public test::GameFixture {
protected:
    static constexpr vaddr pads = 0x80600000;
    static constexpr vaddr states = 0x80601000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        enter(wait_opcode, wait_a_while);
        write_u32(move_op_handlers, wait_opcode);
        // The table holds one 4-byte address per kind, so kind 6 is at +24 and kind 7 at +28. The
        // kind is what character() writes into the class word.
        write_u32(fp::kind_routines + 4 * tank_kind, game::fn::tank_update.address);
        write_u32(fp::kind_routines + 4 * flyer_kind, game::fn::flyer_control_update.address);
        write_u32(fp::pad_table, pads);
        // Each entry points at a 6-byte pad record, so entry 1 leads to controller_pads + 6.
        for (uint32_t p = 0; p < 4; p++) write_u32(pads + 4 * p, td::controller_pads + 6 * p);
        write_f32(game::character_frame::frame_time, 1.0f);
        write_u32(game::character_frame::frame_ticks, 2);
        write_u8(td::player_count, 1);
    }
    vaddr character(uint32_t slot, uint32_t kind, uint8_t type) {
        const vaddr r = game::character_of_slot(slot);
        write_u32(r + cr::class_word, kind);
        write_u8(r + cr::type, type);
        write_u8(r + cr::active, 1);
        write_u8(r + cr::life, 1);
        write_u16(r + cr::low_height, static_cast<uint16_t>(-10000));
        write_f32(r + cr::scale_x, 1.0f);
        write_f32(r + cr::scale_y, 1.0f);
        write_u8(r + cr::placement, 255);
        return r;
    }
};

TEST_F(TankAndFlyerPasses, FramePassRunsTheTankAndTheFlyer) {
    const vaddr tank = character(3, tank_kind, 40);
    write_u32(tank + cr::player_state, states);
    write_f32(states + tt::pitch, 95.0f);
    write_f32(states + tt::yaw, 400.0f);
    const vaddr flyer = character(4, flyer_kind, 12);
    write_f32(flyer + cr::water_y, -1000.0f);
    write_u16(td::pad_pressed, 0x8000);  // A: the flyer takes off
    // One call drives both vehicles, so the tank and flyer values read below come from the same
    // pass.
    call(game::player_frame_update);
    EXPECT_EQ(read_u8(tank + cr::acceleration), 50);
    // read_u16 returns the half word unsigned; the cast is needed to compare it with -4000.
    EXPECT_EQ(static_cast<int16_t>(read_u16(tank + 0x2E6)), -4000);
    EXPECT_EQ(static_cast<int16_t>(read_u16(tank + 0x2E4)), 2000);
    EXPECT_EQ(read_u8(tank + cr::eye_b), 19);
    EXPECT_EQ(read_u8(flyer + fd::flight), 1);
    EXPECT_EQ(read_u8(flyer + cr::default_key), 8);
    EXPECT_TRUE(read_u32(flyer + cr::flags) & 0x40);
}

TEST_F(TankAndFlyerPasses, BrainPassReachesTheSightMark) {
    const vaddr tank = character(2, tank_kind, 119);
    write_u32(tank + cr::player_state, states);
    // Slot 0 gets the state, the camera and the button input, while the checked byte is in the
    // tank's record, so the pass has to carry the driver's input over to another character.
    const vaddr driver = game::character_of_slot(0);
    const vaddr driver_state = states + 0x400, camera = 0x80610000;
    write_u32(driver + cr::class_word, 1);
    write_u32(driver + cr::player_state, driver_state);
    write_u8(driver_state + 0x197, 1);
    write_u32(driver + cr::camera, camera);
    write_u8(camera + 0x23D, 1);
    write_u16(td::controller_pads, 0x0010);
    call(game::chars_brain_pass);
    EXPECT_EQ(read_u8(tank + cr::hidden_views_extra), 2);
}

} // namespace
