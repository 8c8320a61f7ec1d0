// The camera command processor: unknown kinds, the cutscene bracket with
// its backup and the aim coming back, deferral, refused backups and camera
// entities queued from a pending script word, and the shot command.
#include <bit>

#include "camera_fixture.h"
#include "game/scripting/camera_commands.h"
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

// The same mask is tested against the camera's pressed_buttons and the halfword at the start of
// pads, and is given to hold as the held buttons.
constexpr uint16_t R = 0x0010;

// Each test queues commands and then runs the processor once. Queuing alone changes nothing that
// these tests check, so every expectation comes after process().
class CameraProcessor : public CameraFixture {
protected:
    // backups is an array of whole camera records, cam::size apart, and entities a table of
    // 52-byte blocks, so entity 5 starts at entities + 260.
    static constexpr vaddr backups = 0x80230000, entities = 0x80240000;

    void SetUp() override {
        CameraFixture::SetUp();
        // These routines are replaced so that their calls can be counted and their arguments read.
        // A test that needs an answer from the script query sets its own return value afterwards.
        neighbours.fake_all(game::fn::script_command_call_a, game::fn::entity_sound_zones_update,
                            game::fn::func_150A11C4, game::fn::view_light_dir_update,
                            game::fn::camera_mode_overlays_start, game::fn::broadcast_event33_all,
                            game::fn::char_look_reset, game::fn::view_set_angles_saved);
        // Both words hold the address of a table, not the table itself, so they must be planted
        // before a cutscene start or an entity command is processed.
        write_u32(cd::camera_backups, backups);
        write_u32(cd::level_entity_table, entities);
        write_f32(cd::cutscene_yaw_marker, -999.0f);
        // A one-shot yaw equal to the marker means that none is waiting, so a test that plants
        // nothing ends its cutscene without taking a yaw.
        write_f32(cd::one_shot_yaw, -999.0f);
        c = camera(0), s = state(0);
    }
    // For kinds 1, 7, 8, 9 and 10 these tests pass the address of a block or value, for kinds 5
    // and 6 a small index.
    void queue(uint32_t kind, uint32_t arg) { call(game::camera_queue_command, c, kind, arg); }
    // One call drains everything queued so far, in order. The deferral and blend yaw tests rely on
    // this by queuing two commands before a single call.
    void process() { run(game::func_15128CB0, c); }
    void write_point(vaddr at, float x, float y, float z) { write_f32(at, x), write_f32(at + 4, y), write_f32(at + 8, z); }
    // The three floats of a camera field against (x, y, z).
    void expect_point(game::RecordField<float> f, float x, float y, float z) {
        // Exact comparison, because the expected points are carried over bit for bit and not
        // computed again.
        EXPECT_EQ(get(c, f[0]), x);
        EXPECT_EQ(get(c, f[1]), y);
        EXPECT_EQ(get(c, f[2]), z);
    }

    vaddr c = 0, s = 0;
};

// A kind without an effect must still be taken off the queue, otherwise it would block the
// commands behind it.
TEST_F(CameraProcessor, KindsWithoutAnEffectLeaveTheCameraAlone) {
    put(c, cam::follow_distance, 321.0f);
    const RecordSnapshot before = snapshot(c);
    // The list mixes gaps among the small kinds with the largest 32-bit value, which no table
    // lookup by kind could hold.
    for (uint32_t kind : {0u, 2u, 3u, 4u, 11u, 0xFFFFFFFFu}) queue(kind, 0x80000000);
    process();
    // The whole record is compared, so a stray write to a field that no test names would show as
    // well.
    EXPECT_TRUE(snapshot(c).changed_since(before).empty());
    EXPECT_EQ(call(game::camera_queue_empty, c), 1u);
}

// The start (kind 5) stores the aim and copies the camera record. The end (kind 6) resumes the aim
// by putting R back into the input, so that the normal aim code starts it again.
TEST_F(CameraProcessor, ACutsceneStartedWhileAimingResumesTheAim) {
    put(s, ps::action_kind, 5);
    put(s, ps::aim_look, 2);
    put(c, cam::aim_yaw_target, 123.0f);
    put(c, cam::follow_distance, 321.0f);
    queue(5, 0);
    process();
    // 0x40000 is bit 18, the mode bit of a running cutscene. The word is compared whole, so the
    // normal mode's bit 0 must be gone.
    EXPECT_EQ(get(c, cam::mode_flags), 0x40000u);
    // Only bit 2 is looked at, since the other condition bits belong to other parts of the camera.
    EXPECT_EQ(get(c, cam::condition_flags) & 0x4, 0x4u);
    EXPECT_EQ(read_u32(cd::saved_aim_look), 2u);
    // The backup has the same layout as the live record, so a field is found at its usual offset
    // from the backup's base.
    EXPECT_FLOAT_EQ(read_f32(backups + cam::follow_distance), 321.0f) << "the record is backed up";

    put(c, cam::follow_distance, 50.0f);
    // Nothing is held on the pad, so the R found after the end can only have been put there by the
    // command.
    hold(0, 0);
    queue(6, 0);
    process();
    EXPECT_EQ(get(c, cam::mode_flags), 1u);
    EXPECT_EQ(get(c, cam::pressed_buttons) & R, R) << "R pressed again: the aim camera takes over";
    // The bit must be in the pad word too, not just in the camera's copy, so that code reading the
    // pad directly sees the same press.
    EXPECT_EQ(read_u16(pads) & R, R);
    EXPECT_EQ(get(c, cam::reset_count), 1);
}

// Here action_kind is not set by the test. The aim's slot 1 is freed at the start of the cutscene,
// and nothing is saved, so the end has no aim to resume.
TEST_F(CameraProcessor, WeaponKindZeroPopsTheAimSlotAtOnce) {
    // Takes slot 1 with mode 0x100, the aim view. The assertion stops the test if the push is
    // refused, as slot 1 would then be free from the outset.
    ASSERT_EQ(call(game::camera_push_mode, c, 0x100, 4, 0, 1), 1u);
    put(s, ps::aim_look, 2);
    put(s, ps::aim_requested, 2);
    queue(5, 0);
    process();
    EXPECT_EQ(get(c, cam::save_slot_used[1]), 0);
    // The cutscene holds its own mode in slot 10, separate from the aim's slot 1.
    EXPECT_EQ(get(c, cam::save_slot_used[10]), 1);
    EXPECT_EQ(get(s, ps::aim_look), 0);
    // Zero although aim_requested was 2. With the kinds 27, 12 and 5 used further down, the same
    // start keeps the requested view.
    EXPECT_EQ(read_u32(cd::saved_aim_view), 0u);
    EXPECT_EQ(read_u32(cd::saved_aim_look), 0u);
}

// The flag decides whether the broadcast goes out, and clearing it keeps a later command from
// ending the same effects twice.
TEST_F(CameraProcessor, ACutsceneStartEndsTheAimsEffects) {
    put(s, ps::action_kind, 9);
    put(c, cam::aim_effects_on, 1);
    queue(5, 0);
    process();
    EXPECT_EQ(neighbours.count(game::fn::broadcast_event33_all), 1u);
    EXPECT_EQ(get(c, cam::aim_effects_on), 0);
}

// A view the player had asked for before the cutscene comes back at its
// end for kind 27, for kind 12 out of animation 0x76, or while R is held;
// otherwise the aim is dropped and forgotten.
TEST_F(CameraProcessor, TheAskedForViewComesBackByKindOrWithR) {
    struct Case {
        const char* name;
        uint8_t kind;
        // anim goes into the character's animation before the start, while held goes onto the pad
        // only after it, so R counts as it stands at the end of the cutscene.
        uint16_t anim, held;
        bool back;
    } const cases[] = {
        {"kind 27", 27, 0, 0, true},
        {"kind 12", 12, 0x75, 0, true},
        {"kind 12 in animation 0x76", 12, 0x76, 0, false},
        {"kind 5 with R held", 5, 0, R, true},
        {"kind 5", 5, 0, 0, false},
    };
    // All cases run on the same memory, so each one writes every input again, zeros included.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        put(s, ps::action_kind, k.kind);
        put(s, ps::aim_requested, 3);
        // No aim is active, so what is saved and brought back comes from the request alone.
        put(s, ps::aim_look, 0);
        put(character(0), chr::anim_id, k.anim);
        hold(0, 0);
        queue(5, 0);
        process();
        // The view is saved for every kind in the table. Whether it comes back is decided at the
        // end command.
        ASSERT_EQ(read_u32(cd::saved_aim_view), 3u);
        // Cleared between start and end, so a 3 found afterwards must have come from
        // saved_aim_view.
        put(s, ps::aim_requested, 0);
        hold(0, k.held);
        // Forgets the calls of the start, so the counts below belong to the end command only.
        neighbours.clear_calls();
        queue(6, 0);
        process();
        const auto overlays = neighbours.calls_to(game::fn::camera_mode_overlays_start);
        ASSERT_EQ(overlays.size(), k.back ? 1u : 0u);
        if (k.back) {
            // The overlays are started with the action kind as their mode, for example 27 in the
            // first case.
            EXPECT_EQ(overlays[0].u32("mode"), k.kind);
            EXPECT_EQ(get(s, ps::aim_requested), 3) << "asked for again";
            EXPECT_EQ(get(c, cam::pressed_buttons) & R, R);
            // Bringing the view back does not use up the saved value, which is why the loop clears
            // it by hand.
            EXPECT_EQ(read_u32(cd::saved_aim_view), 3u);
        } else {
            EXPECT_EQ(read_u32(cd::saved_aim_view), 0u) << "forgotten";
            EXPECT_EQ(get(c, cam::pressed_buttons) & R, 0u);
            EXPECT_EQ(neighbours.count(game::fn::camera_aim_view_exit), 1u);
        }
        // A case that brings the view back leaves 3 here. Without this, the next case's check that
        // the start saved the view could pass on the old value.
        write_u32(cd::saved_aim_view, 0);
    }
}

// The end of a cutscene: a one-shot yaw is taken once, and a blend set up
// meanwhile begins instead of the backup coming back, unless cancelled.
TEST_F(CameraProcessor, TheEndTakesAOneShotYawOrBeginsABlend) {
    float yaw_at_mode_step = 0;
    // The wrapper notes the yaw and then runs the real step, so the processor behaves as usual.
    // The yaw has to be read here because the step itself may change it.
    neighbours.fake(game::fn::camera_run_mode_step, [&](uint8_t* r, recomp_context* cx) {
        yaw_at_mode_step = game::load(r, c, cam::yaw);
        game::camera_run_mode_step(r, cx);
    });
    std::vector<std::pair<uint32_t, uint32_t>> blends;
    neighbours.fake(game::fn::camera_blend_begin, [&](uint8_t* r, recomp_context* cx) {
        // r5 and r6 carry the second and third arguments of the call, in the MIPS calling
        // convention.
        blends.emplace_back(U32(cx->r5), U32(cx->r6));
        game::camera_blend_begin(r, cx);
    });
    // Anything other than the marker -999 counts as a waiting yaw. It is planted before the start
    // but taken at the end.
    write_f32(cd::one_shot_yaw, 77.0f);
    queue(5, 0);
    process();
    queue(6, 0);
    process();
    EXPECT_FLOAT_EQ(yaw_at_mode_step, 77.0f);
    EXPECT_EQ(read_f32(cd::one_shot_yaw), -999.0f) << "set back to the marker";

    write_u32(cd::blend_argument_a, 0x11);
    write_u32(cd::blend_argument_b, 0x22);
    // The same blend is set up twice, first left alone and then cancelled, so only blend_cancel
    // decides between blending and restoring.
    for (const auto& [cancel, blending] : {std::pair{uint8_t{0}, true}, {uint8_t{1}, false}}) {
        SCOPED_TRACE(int{cancel});
        blends.clear();
        put(c, cam::follow_distance, 321.0f);
        queue(5, 0);
        process();
        // Changed after the start, when the backup already holds 321. A distance of 321 after the
        // end can therefore only come from the backup.
        put(c, cam::follow_distance, 50.0f);
        // A nonzero blend length is what marks a blend as set up. It is written during the
        // cutscene, after the backup was taken.
        put(c, cam::blend_length, 30);
        write_u8(cd::blend_cancel, cancel);
        queue(6, 0);
        process();
        // The two arguments are those planted in blend_argument_a and blend_argument_b. A
        // cancelled blend must not be begun at all, hence the empty list.
        EXPECT_EQ(blends, blending ? (std::vector<std::pair<uint32_t, uint32_t>>{{0x11, 0x22}})
                                   : (std::vector<std::pair<uint32_t, uint32_t>>{}));
        EXPECT_EQ(get(c, cam::follow_distance) == 321.0f, !blending) << "the backup comes back without a blend";
    }
}

// The argument is the address of the float, not its value. 42.5 has an exact binary form, so it
// can be compared with plain equality.
TEST_F(CameraProcessor, ASurfaceOverrideCommand) {
    const vaddr at = 0x80250000;
    write_f32(at, 42.5f);
    queue(9, at);
    process();
    EXPECT_EQ(get(c, cam::surface_override), 42.5f);
}

// While the deferral count is above zero, an end command only takes one off it. With 2 planted,
// the first end leaves 1, the second leaves 0, and the third really ends the cutscene.
TEST_F(CameraProcessor, DeferredEndsAreConsumedOneByOne) {
    queue(5, 0);
    process();
    write_u32(cd::cutscene_deferral, 2);
    queue(6, 0);
    process();
    EXPECT_EQ(read_u32(cd::cutscene_deferral), 1u);
    // The cutscene mode is still on, so a deferred end touches nothing but the count.
    EXPECT_EQ(get(c, cam::mode_flags), 0x40000u);
    queue(6, 0);
    queue(6, 0);
    process();
    EXPECT_EQ(read_u32(cd::cutscene_deferral), 0u);
    EXPECT_EQ(get(c, cam::mode_flags), 1u) << "the second end of the frame ran";
}

// The argument selects the backup, and it must be below the number of views, since there is one
// backup for each view.
TEST_F(CameraProcessor, BackupsTheRoomDidNotAllocateAreRefused) {
    // A guard word at the start of backup 1. Copying a camera record there would overwrite it.
    write_u32(backups + cam::size, 0xA5A5A5A5);
    queue(5, 1);  // one view: only backup 0 exists
    process();
    // The mode stays at 1, so the whole command is refused and not just its copy. Otherwise a
    // cutscene would run without a backup to return to.
    EXPECT_EQ(get(c, cam::mode_flags), 1u);
    EXPECT_EQ(read_u32(backups + cam::size), 0xA5A5A5A5u);
    // With two views, backup 1 exists and the same command on the same camera is accepted.
    set_views(2);
    queue(5, 1);
    process();
    EXPECT_EQ(get(c, cam::mode_flags), 0x40000u);
}

// Nothing is queued by the test. On each run the processor asks the script about the pending word
// and queues the entity itself while the answer is nonzero.
TEST_F(CameraProcessor, APendingEntityIsQueuedWhileItsScriptAgrees) {
    // Plants kind 7 in the kind byte of entity 5, the entity that the word 0x9005 refers to.
    write_u8(entities + 52 * 5 + 0x17, 7);
    put(c, cam::pending_entity_word, 0x9005);
    put(c, cam::pending_entity_repeat, 1);
    neighbours.fake(game::fn::script_command_call_a, 1);
    // Two frames show that the word stays pending after use. The kind is cleared before each one,
    // so the 7 must have been copied anew.
    for (int frame = 0; frame < 2; frame++) {
        put(c, cam::entity_kind, 0);
        process();
        EXPECT_EQ(get(c, cam::entity_kind), 7u) << frame;
        EXPECT_EQ(get(c, cam::queued_entity), 5);
        EXPECT_EQ(get(c, cam::shot_pending), 1);
    }
    EXPECT_EQ(neighbours.calls_to(game::fn::script_command_call_a).back().words({"count", "word", "first"}),
              (std::vector<uint32_t>{1, 0x9005, 6}))
        << "one further word after the entity's, the query starting at 6";
    neighbours.fake(game::fn::script_command_call_a, 0);
    process();
    // One refusal drops the word for good, so the entity does not return by itself if the script
    // agrees again later.
    EXPECT_EQ(get(c, cam::pending_entity_word), 0u);
    // The test never clears this flag after the loop left it at 1, so the processor itself takes
    // it back when no entity is queued.
    EXPECT_EQ(get(c, cam::shot_pending), 0);
}

// A camera entity command copies the entity's block field by field: the
// kind byte widened, the three words, the six halfwords and the four floats
// taken crosswise.
TEST_F(CameraProcessor, AnEntityCommandCopiesItsWholeBlock) {
    const vaddr e = entities + 52 * 3;
    // Every byte differs, from 0x80 to 0xB3, so a field read from the wrong offset shows. All have
    // the top bit set, so kind byte 0x97 must widen to 0x00000097 and not to 0xFFFFFF97.
    for (uint32_t i = 0; i < 52; i++) write_u8(e + i, static_cast<uint8_t>(0x80 + i));
    queue(1, e);
    process();
    const struct {
        // at is the offset in the camera record, from the offset in the entity block. The last
        // four rows swap neighbours: 0x720 takes 0x28 while 0x724 takes 0x24.
        uint32_t at, width, from;
    } fields[] = {{0x6FC, 4, 0x17}, {0x718, 4, 0x18}, {0x71C, 4, 0x1C}, {0x704, 4, 0x20}, {0x70C, 2, 0x00},
                  {0x70E, 2, 0x02}, {0x710, 2, 0x04}, {0x712, 2, 0x06}, {0x714, 2, 0x08}, {0x716, 2, 0x0A},
                  {0x720, 4, 0x28}, {0x724, 4, 0x24}, {0x728, 4, 0x30}, {0x72C, 4, 0x2C}};
    for (const auto& f : fields) {
        SCOPED_TRACE(testing::Message() << std::hex << f.at);
        if (f.at == 0x6FC) {
            EXPECT_EQ(read_u32(c + f.at), read_u8(e + f.from)) << "the kind byte as a word";
        } else if (f.width == 2) {
            EXPECT_EQ(read_u16(c + f.at), read_u16(e + f.from));
        } else {
            EXPECT_EQ(read_u32(c + f.at), read_u32(e + f.from));
        }
    }
    EXPECT_EQ(get(c, cam::shot_pending), 1);
}

// Both commands read the same record here. The blend yaw turns the marker into a real angle, while
// the restore yaw keeps it as it is.
TEST_F(CameraProcessor, BlendYawAndRestoreYawCommands) {
    const vaddr rec = 0x80250000;
    put(character(0), chr::facing, 100.0f);
    // The two halves of this word are separate values. The low half, 0x001E, gives the blend
    // length of 30.
    write_u32(rec + 0x10, 0x0001001E);
    write_f32(rec + 0xC, -999.0f);
    queue(10, rec);
    queue(8, rec);
    process();
    EXPECT_EQ(get(c, cam::blend_length), 30);
    // 100 - 180 = -80, and the result is not folded up to 280.
    EXPECT_FLOAT_EQ(get(c, cam::blend_end_yaw), -80.0f) << "the marker: facing - 180";
    EXPECT_FLOAT_EQ(get(c, cam::restore_yaw), -999.0f);
}

// A shot command sets the eye and what it looks at: kinds 0 and 2 name the
// look-at point, the others a tilt, pitch and yaw folded into (-180, 180]
// and written back, with the look-at the look distance along them.
TEST_F(CameraProcessor, AShotCommandPlacesTheEyeAndTheLookAt) {
    const vaddr rec = 0x80250000;
    const float to_radians = std::numbers::pi_v<float> / 180.0f;
    // The conversion factor and the look distance are read from game data, so they have to be
    // planted. A factor of 0 would flatten every angle.
    write_f32(cd::cutscene_radians_factor, to_radians);
    write_f32(cd::shot_look_distance, 100.0f);
    write_u8(cd::cutscene_flag, 1);
    write_f32(rec + 0x08, 2.5f);
    write_point(rec + 0x14, 10.0f, 20.0f, 30.0f);
    // Nonzero to begin with, so that the clearing checked below is visible. Left in place, they
    // would turn the camera away from the shot.
    put(c, cam::auto_pitch_offset, 1.0f), put(c, cam::auto_yaw_offset, 2.0f), put(c, cam::pitch_offset, 3.0f);

    // Kind 2 gives the look-at point at 0x20, which moves the roll to 0x2C and the two view angles
    // to 0x30 and 0x34.
    write_u32(rec, 2);
    write_point(rec + 0x20, 40.0f, 50.0f, 60.0f);
    write_f32(rec + 0x2C, 7.0f);
    write_f32(rec + 0x30, -3.0f);
    write_f32(rec + 0x34, -4.0f);
    queue(7, rec);
    process();
    expect_point(cam::eye, 10.0f, 20.0f, 30.0f);
    expect_point(cam::target_point, 40.0f, 50.0f, 60.0f);
    expect_point(cam::lookat, 40.0f, 50.0f, 60.0f);
    EXPECT_EQ(get(c, cam::roll), 7.0f);
    EXPECT_EQ(get(c, cam::view_angle_a), -3.0f);
    EXPECT_EQ(get(c, cam::view_angle_a_target), -3.0f);
    EXPECT_EQ(get(c, cam::view_angle_b), -4.0f);
    EXPECT_EQ(get(c, cam::view_angle_b_target), -4.0f);
    for (auto f : {cam::auto_pitch_offset, cam::auto_yaw_offset, cam::pitch_offset}) EXPECT_EQ(get(c, f), 0.0f);
    EXPECT_EQ(read_f32(cd::shot_projection_value), 2.5f) << "this view's cutscene byte is 1";
    // The call record keeps arguments as raw words, so the float is recovered from its bits.
    EXPECT_EQ(std::bit_cast<float>(last_arg(game::fn::view_set_perspective, 1)), -3.0f);
    EXPECT_EQ(std::bit_cast<float>(last_arg(game::fn::view_set_perspective, 2)), -4.0f);
    EXPECT_EQ(neighbours.count(game::fn::col_probe_surfaces), 1u) << "the floor under the new eye";
    // The probe writes straight into the camera record: its upper result becomes surface_height,
    // and the other three go to the floor probe cells. The set is not asked for.
    EXPECT_EQ(neighbours.calls_to(game::fn::col_probe_surfaces)
                  .back()
                  .words({"tri_out", "corners_out", "upper_out", "surface_out", "set_out"}),
              (std::vector<uint32_t>{c + cam::floor_probe_cells[1], c + cam::floor_probe_cells[2],
                                     c + cam::surface_height, c + cam::floor_probe_cells[0], 0}));
    EXPECT_TRUE(neighbours.calls_to(game::fn::view_light_dir_update).empty()) << "camera 0's timer is 0";

    // Angles: tilt 370, pitch 390 and yaw 450 fold to 10, 30 and 90; with
    // camera 0's timer running the camera takes the shot's yaw.
    write_u32(rec, 1);
    // With kind 1 the words from 0x20 hold tilt, pitch and yaw, and the view angles follow at 0x2C
    // and 0x30, one word earlier than for kind 2.
    write_f32(rec + 0x20, 370.0f);
    write_f32(rec + 0x24, 390.0f);
    write_f32(rec + 0x28, 450.0f);
    write_f32(rec + 0x2C, -5.0f);
    write_f32(rec + 0x30, -6.0f);
    write_u8(game::camera_commands::camera_timers, 2);
    write_u8(cd::freeze_flag, 1);
    // Cleared so that the 90 found later must come from the shot.
    put(c, cam::yaw, 0.0f);
    queue(7, rec);
    process();
    // The folded angles replace the ones in the command record itself, here 370 - 360 = 10.
    EXPECT_EQ(read_f32(rec + 0x20), 10.0f);
    EXPECT_EQ(read_f32(rec + 0x24), 30.0f);
    EXPECT_EQ(read_f32(rec + 0x28), 90.0f);
    EXPECT_EQ(get(c, cam::roll), 10.0f);
    EXPECT_EQ(get(c, cam::yaw), 90.0f);
    EXPECT_EQ(get(c, cam::view_yaw), 90.0f);
    EXPECT_FLOAT_EQ(get(c, cam::yaw_radians), 90.0f * to_radians);
    EXPECT_EQ(get(c, cam::view_angle_a), -5.0f);
    EXPECT_EQ(get(c, cam::view_angle_b_target), -6.0f);
    // With yaw 90 and pitch 30, the level part is 100 * cos 30 = 86.6 along x, the drop is 100 *
    // sin 30 = 50, and z stays at 30.
    EXPECT_NEAR(get(c, cam::lookat[0]), 10.0f + 86.6025f, 1e-3f) << "along the yaw, the level part of the distance";
    EXPECT_NEAR(get(c, cam::lookat[1]), 20.0f - 50.0f, 1e-3f) << "pitched down by 30 degrees";
    EXPECT_NEAR(get(c, cam::lookat[2]), 30.0f, 1e-3f);
    expect_point(cam::target_point, get(c, cam::lookat[0]), get(c, cam::lookat[1]), get(c, cam::lookat[2]));
    EXPECT_EQ(neighbours.count(game::fn::view_light_dir_update), 1u);
    // The calls were not cleared between the two shots, so this 1 is the probe of the first shot.
    EXPECT_EQ(neighbours.count(game::fn::col_probe_surfaces), 1u) << "no probe while the game is frozen";
}

} // namespace camera_processor_test
