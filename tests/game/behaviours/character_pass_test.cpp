// The character frame pass running a hover character's kind routine, with
// no fake between the pass, the behaviour and the movement services.
#include "character_behaviours_fixture.h"
#include "game/player/frame_pass.h"

namespace {

using game::vaddr;
using namespace test;
namespace data = game::block1_chars_data;

// Plants one hover character in slot 3 with the room tables and motion constants it needs, then
// runs whole frames through the pass. The pass looks up the character's kind in the routine table,
// and that routine steers it towards its hover height by way of the movement services.
class HoverPass : public CharacterBehaviourFixture {
protected:
    static constexpr vaddr placements = 0x80310000, paths = 0x80311000, path = 0x80312000;
    static constexpr uint32_t hover_kind = 6, slot = 3;

    void SetUp() override {
        CharacterBehaviourFixture::SetUp();
        write_u32(data::room_placements, placements);
        write_u32(data::room_paths, paths);
        // Entry 2 of the paths and placement 2 below match the placement number stored on the
        // character, so all three must change together.
        write_u32(paths + 4 * 2, path);
        write_u16(placements + 48 * 2 + 8, 90);  // hover at 300
        // Gravity in four sub-steps a frame, each moving a quarter of the speed.
        write_f32(game::motion_data::gravity_substep, 0.25f);
        write_f32(game::motion_data::gravity_height_first, 0.25f);
        write_f32(game::motion_data::gravity_height_rest, 0.25f);
        write_u32(game::frame_pass_data::kind_routines + 4 * hover_kind, 0x150B1484);
        const vaddr c = character(slot);
        put(c, cr::class_word, hover_kind);
        put(c, cr::type, 12);
        put(c, cr::player, cr::not_a_player);
        put(c, cr::active, 1);
        put(c, cr::life, 6);
        // The floor is put far below as well, so no ground contact disturbs the hovering.
        put(c, cr::low_height, -10000);
        put(c, cr::anim_id, 0xFFFF);
        put(c, cr::anim_speed, 1.0f);
        put(c, cr::scale_x, 1.0f);
        put(c, cr::scale_y, 1.0f);
        put(c, cr::placement, 2);
        put(c, cr::floor_y, -10000.0f);
        put_pos(c, 50.0f, 100.0f, 50.0f);
        put(c, cr::move_script, 0x80313000u);  // a move waiting out its timer
        put(c, cr::move_timer, 0x639C);  // held
    }
    // The tick counts and frame time are written again before every pass, so each frame runs with
    // the same step.
    void frame() {
        write_u32(data::frame_ticks, 2);
        write_u8(game::character_frame::frame_ticks8, 1);
        write_f32(game::character_frame::frame_time, 1.0f);
        call(game::player_frame_update);
    }
};

CHARACTER_TEST(HoverPass, TheFramePassRunsTheHoverCharacterThroughTheRealServices) {
    const vaddr c = character(slot);
    float highest = 0.0f;
    for (int f = 0; f < 120; f++) {
        frame();
        // The peak is kept because the character starts at 100 and the final height alone would
        // not show how far it climbed.
        highest = std::max(highest, get(c, cr::pos[1]));
        ASSERT_LE(std::abs(get(c, cr::speed_y)), 40.0f) << "frame " << f << ": the limit 35, then one step of gravity";
    }
    EXPECT_GT(highest, 250.0f) << "it rose towards its hover height";
    // The wide margin, 180 to 420, allows for swinging about the target.
    EXPECT_NEAR(get(c, cr::pos[1]), 300.0f, 120.0f) << "and stays about it";
    EXPECT_EQ(get(c, cr::turn_enable), 10);
    EXPECT_NE(get(c, cr::update_count), 0);
}

} // namespace
