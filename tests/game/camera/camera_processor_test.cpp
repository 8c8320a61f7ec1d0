// The camera command processor: unknown kinds, the cutscene bracket with
// its backup and the aim coming back, deferral, refused backups and camera
// entities queued from a pending script word.
#include "camera_fixture.h"
#include "game/characters/character_services.h"
#include "game/fire_effects/camera_overlay_broadcasts.h"
#include "game/fire_effects/camera_overlays.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/scripting/entity_volumes.h"
#include "game/scripting/script_commands.h"

namespace camera_processor_test {

using game::vaddr;
using namespace test;
namespace cd = game::camera_data;

constexpr uint16_t R = 0x0010;

class CameraProcessor : public CameraFixture {
protected:
    static constexpr vaddr backups = 0x80230000, entities = 0x80240000;

    void SetUp() override {
        CameraFixture::SetUp();
        neighbours.fake_all(game::fn::script_command_call_a, game::fn::entity_sound_zones_update,
                            game::fn::func_150A11C4, game::fn::view_light_dir_update,
                            game::fn::camera_mode_overlays_start, game::fn::broadcast_event33_all,
                            game::fn::char_look_reset, game::fn::view_set_angles_saved);
        write_u32(cd::camera_backups, backups);
        write_u32(cd::level_entity_table, entities);
        write_f32(cd::cutscene_yaw_marker, -999.0f);
        write_f32(cd::one_shot_yaw, -999.0f);
        c = camera(0), s = state(0);
    }
    void queue(uint32_t kind, uint32_t arg) { call(game::camera_queue_command, c, kind, arg); }
    void process() { run(game::func_15128CB0, c); }

    vaddr c = 0, s = 0;
};

TEST_F(CameraProcessor, KindsWithoutAnEffectLeaveTheCameraAlone) {
    put(c, cam::follow_distance, 321.0f);
    const RecordSnapshot before = snapshot(c);
    for (uint32_t kind : {0u, 2u, 3u, 4u, 11u, 0xFFFFFFFFu}) queue(kind, 0x80000000);
    process();
    EXPECT_TRUE(snapshot(c).changed_since(before).empty());
    EXPECT_EQ(call(game::camera_queue_empty, c), 1u);
}

TEST_F(CameraProcessor, ACutsceneStartedWhileAimingResumesTheAim) {
    put(s, ps::action_kind, 5);
    put(s, ps::aim_look, 2);
    put(c, cam::aim_yaw_target, 123.0f);
    put(c, cam::follow_distance, 321.0f);
    queue(5, 0);
    process();
    EXPECT_EQ(get(c, cam::mode_flags), 0x40000u);
    EXPECT_EQ(get(c, cam::condition_flags) & 0x4, 0x4u);
    EXPECT_EQ(read_u32(cd::saved_aim_look), 2u);
    EXPECT_FLOAT_EQ(read_f32(backups + cam::follow_distance), 321.0f) << "the record is backed up";

    put(c, cam::follow_distance, 50.0f);
    hold(0, 0);
    queue(6, 0);
    process();
    EXPECT_EQ(get(c, cam::mode_flags), 1u);
    EXPECT_EQ(get(c, cam::pressed_buttons) & R, R) << "R pressed again: the aim camera takes over";
    EXPECT_EQ(read_u16(pads) & R, R);
    EXPECT_EQ(get(c, cam::reset_count), 1);
}

TEST_F(CameraProcessor, WeaponKindZeroPopsTheAimSlotAtOnce) {
    ASSERT_EQ(call(game::camera_push_mode, c, 0x100, 4, 0, 1), 1u);
    put(s, ps::aim_look, 2);
    put(s, ps::aim_requested, 2);
    queue(5, 0);
    process();
    EXPECT_EQ(get(c, cam::save_slot_used[1]), 0);
    EXPECT_EQ(get(c, cam::save_slot_used[10]), 1);
    EXPECT_EQ(get(s, ps::aim_look), 0);
    EXPECT_EQ(read_u32(cd::saved_aim_view), 0u);
    EXPECT_EQ(read_u32(cd::saved_aim_look), 0u);
}

TEST_F(CameraProcessor, DeferredEndsAreConsumedOneByOne) {
    queue(5, 0);
    process();
    write_u32(cd::cutscene_deferral, 2);
    queue(6, 0);
    process();
    EXPECT_EQ(read_u32(cd::cutscene_deferral), 1u);
    EXPECT_EQ(get(c, cam::mode_flags), 0x40000u);
    queue(6, 0);
    queue(6, 0);
    process();
    EXPECT_EQ(read_u32(cd::cutscene_deferral), 0u);
    EXPECT_EQ(get(c, cam::mode_flags), 1u) << "the second end of the frame ran";
}

TEST_F(CameraProcessor, BackupsTheRoomDidNotAllocateAreRefused) {
    write_u32(backups + cam::size, 0xA5A5A5A5);
    queue(5, 1);  // one view: only backup 0 exists
    process();
    EXPECT_EQ(get(c, cam::mode_flags), 1u);
    EXPECT_EQ(read_u32(backups + cam::size), 0xA5A5A5A5u);
    set_views(2);
    queue(5, 1);
    process();
    EXPECT_EQ(get(c, cam::mode_flags), 0x40000u);
}

TEST_F(CameraProcessor, APendingEntityIsQueuedWhileItsScriptAgrees) {
    write_u8(entities + 52 * 5 + 0x17, 7);
    put(c, cam::pending_entity_word, 0x9005);
    put(c, cam::pending_entity_repeat, 1);
    neighbours.fake(game::fn::script_command_call_a, 1);
    for (int frame = 0; frame < 2; frame++) {
        put(c, cam::entity_kind, 0);
        process();
        EXPECT_EQ(get(c, cam::entity_kind), 7u) << frame;
        EXPECT_EQ(get(c, cam::queued_entity), 5);
        EXPECT_EQ(get(c, cam::shot_pending), 1);
    }
    EXPECT_EQ(last_arg(game::fn::script_command_call_a, 1), 0x9005u);
    neighbours.fake(game::fn::script_command_call_a, 0);
    process();
    EXPECT_EQ(get(c, cam::pending_entity_word), 0u);
    EXPECT_EQ(get(c, cam::shot_pending), 0);
}

TEST_F(CameraProcessor, BlendYawAndRestoreYawCommands) {
    const vaddr rec = 0x80250000;
    put(character(0), chr::facing, 100.0f);
    write_u32(rec + 0x10, 0x0001001E);
    write_f32(rec + 0xC, -999.0f);
    queue(10, rec);
    queue(8, rec);
    process();
    EXPECT_EQ(get(c, cam::blend_length), 30);
    EXPECT_FLOAT_EQ(get(c, cam::blend_end_yaw), -80.0f) << "the marker: facing - 180";
    EXPECT_FLOAT_EQ(get(c, cam::restore_yaw), -999.0f);
}

} // namespace camera_processor_test
