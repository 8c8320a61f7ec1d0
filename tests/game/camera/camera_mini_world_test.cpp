// A small world run frame by frame through the object lists, the character
// pass with its player and driven characters, the scene player and the
// cameras: two players with a view each, six driven characters, fifty
// objects in ten classes whose handlers end and make objects, and a scene of
// three tracks that takes the first camera over for a while. Every routine
// outside those subsystems (but the maths and the heap they stand on)
// answers 0. Only what must hold whatever the world does is checked.
#include <cmath>
#include <string>

#include "camera_fixture.h"
#include "game/characters/character_frame.h"
#include "game/characters/player_stats.h"
#include "game/framework/asset_tree.h"
#include "game/kernel/heap.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_passes.h"
#include "game/modes/scene_player.h"
#include "game/player/frame_pass.h"
#include "game/sections.h"
#include "game/tables.h"
#include "support/game_heap.h"
#include "support/heap_walk.h"
#include "support/scene_assets.h"

namespace camera_mini_world_test {

using game::vaddr;
using namespace test;
namespace cd = game::camera_data;
namespace lo = game::listed_object;
namespace desc = game::object_class_descriptor;

// What a routine outside the world does here: nothing, 0 in v0 and f0.
void outside_the_world(uint8_t*, recomp_context* ctx) {
    // Both result registers are set because one stub serves routines of either return type; a
    // caller would otherwise take whatever the register last held as the answer.
    ctx->r2 = 0;
    ctx->f0.fl = 0.0f;
}

// The subsystems that run for real: object lists, modes and the scene
// player; characters; the player; the camera; and the maths and heap below.
const game::FunctionTable* const world_tables[] = {
    &game::builtin_object_functions, &game::dl_relocate_functions, &game::game_mode_functions,
    &game::object_list_functions, &game::object_message_functions, &game::object_pass_functions,
    &game::scene_control_action_functions, &game::scene_effect_action_functions, &game::scene_media_action_functions,
    &game::scene_apply_functions, &game::scene_cast_functions, &game::scene_clock_functions,
    &game::scene_dialogue_functions, &game::scene_event_functions, &game::scene_path_functions,
    &game::scene_start_functions, &game::sprite_template_functions,
    &game::animation_advance_functions, &game::character_animation_functions, &game::attach_set_functions,
    &game::attack_functions, &game::catch_throw_functions, &game::character_action_functions,
    &game::character_creation_functions, &game::character_record_functions, &game::character_size_functions,
    &game::character_sound_functions, &game::contact_functions, &game::damage_functions,
    &game::death_by_type_functions, &game::driven_functions, &game::entrance_functions, &game::expression_functions,
    &game::ground_contact_functions, &game::held_model_functions, &game::hit_reaction_functions,
    &game::hover_functions, &game::idle_action_functions, &game::model_copy_functions, &game::move_service_functions,
    &game::move_functions, &game::physics_functions, &game::placement_spawning_functions,
    &game::player_death_functions, &game::player_stats_functions, &game::projectile_functions, &game::ray_functions,
    &game::removal_functions, &game::talk_functions, &game::texture_animation_functions,
    &game::thrown_item_functions, &game::turning_functions, &game::type_data_functions, &game::visibility_functions,
    &game::action_dispatch_functions, &game::action_request_functions, &game::aim_steering_functions,
    &game::carry_service_functions, &game::character_death_functions, &game::context_machine_functions,
    &game::control_service_functions, &game::player_control_functions, &game::frame_pass_functions,
    &game::held_kind_anim_functions, &game::jump_control_functions, &game::slope_functions,
    &game::player_swim_functions, &game::held_weapon_functions, &game::weapon_fire_pass_functions,
    &game::camera_aim_functions, &game::camera_aim_view_functions, &game::camera_aim_sound_functions,
    &game::camera_angle_functions, &game::camera_frame_functions, &game::camera_filter_functions,
    &game::camera_follow_functions, &game::camera_occlusion_functions, &game::camera_placement_functions,
    &game::camera_probe_functions, &game::camera_processor_functions, &game::camera_rail_functions,
    &game::camera_service_functions, &game::camera_shake_functions, &game::camera_entity_shot_functions,
    &game::camera_view_functions,
    &game::hud_angle_functions, &game::hud_trig_functions, &game::hud_vector_functions, &game::matrix_functions,
    &game::gfx_functions, &game::heap_functions, &game::standard_library_functions,
};

// Routines no subsystem has built yet that the world reaches.
const vaddr unbuilt[] = {
    0x1515942C,  // char_water_state_match
    0x151C9ED4,  // broadcast_event33_all
};

// Tables are matched by the address of their first entry, not by contents, so a table counts as
// part of the world when it is the same array that world_tables points to.
bool in_world(const game::FunctionTable& table) {
    for (const game::FunctionTable* t : world_tables) {
        if (t->data() == table.data()) return true;
    }
    return false;
}

// SetUp builds the world, start_scene adds the scene, frame runs one step and the two checks,
// lists_intact and camera_numbers, read the result. The objects, characters and scene tracks refer
// to each other by number, so the constants below have to stay in step with the helpers that use
// them.
class CameraMiniWorld : public CameraFixture {
protected:
    // Character slots 0 and 1 are the players and slots 2 to 7 the driven ones. The object count
    // has to stay constant through the run, since lists_intact compares its total with it after
    // each frame.
    static constexpr uint32_t frames = 600, players = 2, driven = 6, object_count = 50, classes = 10;
    // The objects take class numbers 20 to 29. driven_kind is both the class word of a driven
    // character and its index in the table of kind routines.
    static constexpr uint32_t first_class = 20, driven_kind = 4, scene_room = 5, scene_number = 3;
    static constexpr vaddr backups = 0x80230000, level_header = 0x80236000, entities = 0x80237000;
    // Each class gets its own handler address 0x100 apart, so class 20 answers at 0x15E00000 and
    // class 29 at 0x15E00900.
    static constexpr vaddr handler_base = 0x15E00000;
    static constexpr uint32_t look_entity = 4, rail_entity = 9;
    static constexpr vaddr player_control_update = 0x1504CB98, char_update_driven = 0x15052590;

    void SetUp() override {
        CameraFixture::SetUp();
        // Each function of the game is entered under its address, with its own code when its table
        // belongs to the world and with the zero stub otherwise.
        for (const game::FunctionTable& table : game::game_function_tables()) {
            const bool real = in_world(table);
            for (const game::GameFunction& f : table) enter(f.vram, real ? f.func : outside_the_world);
        }
        for (vaddr a : unbuilt) enter(a, outside_the_world);
        // The heap must be running before start_scene, whose download fake allocates from it.
        start_game_heap(rdram, &ctx, neighbours, 0x100000);
        // The fake answers 1 for arguments 0 and 1 and 0 for anything larger.
        neighbours.fake(game::fn::func_150859AC, [](uint8_t*, recomp_context* c) { c->r2 = c->r4 < 2 ? 1 : 0; });
        set_views(players);
        write_u32(cd::camera_backups, backups);
        write_u32(game::frame_pass_data::level_info, level_header);
        write_u32(game::scene_data::current_room, scene_room);
        plant_scene_constants(rdram);
        place_characters();
        place_entities();
        make_objects();
    }

    // Ids run from 10 with the slot: the players are 10 and 11, the driven characters 12 to 17.
    // The scene's tracks name their subjects by these ids, so a change here has to be carried over
    // to start_scene.
    void place_characters() {
        namespace cr = game::character_record;
        // The table holds one 4-byte routine address per class word. Players carry class word 1
        // and driven characters 4, so these two entries decide which update each record gets.
        write_u32(game::frame_pass_data::kind_routines + 4 * 1, player_control_update);
        write_u32(game::frame_pass_data::kind_routines + 4 * driven_kind, char_update_driven);
        write_u8(game::character_data::player_count, players);
        for (uint32_t slot = 0; slot < players + driven; slot++) {
            const vaddr r = character(slot);
            const bool player = slot < players;
            put(r, cr::class_word, player ? 1u : driven_kind);
            put(r, cr::type, player ? 0 : 12);
            put(r, cr::player, player ? slot : cr::not_a_player);
            put(r, cr::id, 10 + slot);
            put(r, cr::active, 1);
            // A height far below the y of 0 at which the characters are placed.
            put(r, cr::low_height, -10000);
            put(r, cr::anim_id, 0xFFFF);
            put(r, cr::anim_speed, 1.0f);
            put(r, cr::scale_x, 1.0f);
            put(r, cr::scale_y, 1.0f);
            put(r, cr::life, 6);
            put(r, cr::placement, 255);
            // The variant list points back into the record at its own type field; with a count of
            // 1 it is a list of one entry and needs no memory of its own.
            put(r, cr::variants, r + cr::type);
            put(r, cr::variant_base, 1);
            put(r, cr::variant_count, 1);
            // The slots are spread along a diagonal so that no two characters start in the same
            // place: slot 0 is at the origin, slot 3 at (300, 0, -600).
            put_vec(r, cr::pos, 100.0f * slot, 0.0f, -200.0f * slot);
            if (!player) put(r, cr::player_state, 0);
        }
    }

    // Fifty objects over ten classes; each class's update ends its object
    // now and then and makes one in the next class in its place.
    void make_objects() {
        // 0xFF reads as -1 in a signed byte, the resting value that the test expects to find again
        // after each frame.
        write_u8(game::object_data::object_cursor_count, 0xFF);
        for (uint32_t k = 0; k < classes; k++) {
            const vaddr handler = handler_base + 0x100 * k;
            // k is captured by value because the handler runs long after this loop has ended. The
            // object's address arrives in r4, and its first payload word counts the updates it has
            // had.
            neighbours.fake(handler, [this, k](uint8_t* r, recomp_context* c) {
                const vaddr o = U32(c->r4);
                const uint32_t n = game::read_u32(r, o + lo::payload) + 1;
                game::write_u32(r, o + lo::payload, n);
                // The lifetime differs by class: k = 0 ends on its 3rd update and k = 9 on its
                // 12th, so objects are freed and made at changing places in the lists while those
                // lists are being walked.
                if (n % (k + 3) != 0) return;
                objects_ended++;
                // The object is not touched after this call; its counter was stored above. One
                // free is paired with one create, which keeps the total at 50.
                call(game::object_free, o);
                // The last class wraps to the first, so an object ended in class 29 is followed by
                // one in class 20.
                create_object((k + 1) % classes);
            });
            write_u32(game::object_class_descriptor_of(first_class + k) + desc::update, handler);
        }
        // The remainder deals the objects out evenly, five to a class.
        for (uint32_t i = 0; i < object_count; i++) create_object(i % classes);
    }
    // k is the index within the ten classes, not the class number itself. The second argument
    // alternates between 0 and 1 with it, which spreads the objects over two groups.
    void create_object(uint32_t k) {
        const vaddr o = U32(call(game::object_create, first_class + k, k & 1, 32u, 0u, 0xFFu, 1u));
        // A failed assertion leaves this helper but not its caller, so a null object is never
        // written to; the missing object then shows up in the total of lists_intact.
        ASSERT_NE(o, 0u);
        // The handler's remainder counts from creation, so the counter must start at 0 whatever
        // the block held before.
        write_u32(o + lo::payload, 0);
    }

    // A scene of a camera track looking at the second player and two
    // character tracks walking two of the driven characters.
    void start_scene() {
        SceneTrack camera_track;
        camera_track.kind = 1;
        camera_track.subject = 2;
        // Id 11 is the character in slot 1, the second player.
        camera_track.second = 11;
        camera_track.path = {{0, 300, 600}, {400, 200, 400}, {800, 300, 0}};
        // The end at 300 matches the time of the last channel key set below, so the scene stops
        // when the tracks have been given their full path.
        camera_track.events = SceneEventList{.scene_end = 300, .records = {{1, 10}}};
        SceneTrack walkers[2];
        for (uint32_t j = 0; j < 2; j++) {
            walkers[j].kind = 2;
            // Ids 12 and 13 are slots 2 and 3, the first two driven characters.
            walkers[j].subject = static_cast<uint8_t>(12 + j);
            // The first walker goes straight along x; the second has its middle point moved out to
            // z = 100, so the two paths differ.
            walkers[j].path = {{0, 0, 0}, {200, 0, static_cast<int16_t>(100 * j)}, {400, 0, 0}};
        }
        scene.tracks = {camera_track, walkers[0], walkers[1]};
        for (SceneTrack& t : scene.tracks) t.channels = {{10, 0, 0.0f}, {10, 300, 100.0f}};  // along the path
        // The fake reads the member scene when the game asks for the asset, so the tracks have to
        // be filled in and the fake installed before scene_start. The asset is written to a real
        // heap block, which brings it under the heap checks made during the test.
        neighbours.fake(game::fn::asset_download, [this](uint8_t*, recomp_context* c) {
            const vaddr block = game::heap::alloc(rdram, &ctx, {0x2000, game::heap::Owner::level});
            c->r2 = write_scene_asset(rdram, block, scene);
        });
        call(game::scene_start, scene_room, scene_number, 0u, 0u, 0u);
    }

    // What the players do with their pads: walk, aim with R and turn,
    // stand, orbit with C-left, walk round; player 1 a little later.
    struct InputPhase {
        // The phase lasts up to but not including this frame; the next entry begins there.
        uint32_t until;
        uint16_t buttons;
        int8_t x, y;
    };
    // The last entry reaches past the final frame, which is what ends the search in pads_for: the
    // largest time it looks up is 599.
    static constexpr InputPhase input_phases[] = {
        {100, 0, 0, 60}, {160, 0x0010, 40, 0}, {200, 0, 0, 0}, {260, 0x0002, 0, 0}, {400, 0, -50, 50}, {frames + 50, 0, 0, 0},
    };
    void pads_for(uint32_t f) {
        for (uint32_t p = 0; p < players; p++) {
            // Player 1 runs 50 frames behind. Before frame 50 its time is held at 0, since the
            // unsigned subtraction would otherwise wrap to a huge number and run off the table. At
            // frame 120 player 0 is in the second phase and player 1, at 70, still in the first.
            const uint32_t t = f >= 50 * p ? f - 50 * p : 0;
            const InputPhase* phase = input_phases;
            while (t >= phase->until) phase++;
            const vaddr pad = pads + 8 * p;
            // The old buttons must be read before they are overwritten, as the newly pressed ones
            // are worked out from both.
            const uint16_t before = read_u16(pad);
            write_u16(pad, phase->buttons);
            write_u8(pad + 2, static_cast<uint8_t>(phase->x));
            write_u8(pad + 3, static_cast<uint8_t>(phase->y));
            // Only buttons that were up in the frame before count as pressed: 0x0010 appears here
            // for player 0 at frame 100 and is gone at frame 101, though it is still held.
            write_u16(cd::pressed_per_view + 2 * p, phase->buttons & ~before);
        }
    }

    // Camera entities as the game queues them while they apply: a look at
    // a point for camera 1, then a straight rail for camera 0.
    void shots_for(uint32_t f) {
        // The frame ranges include the start and exclude the end, so camera 1 is given its shot in
        // frames 300 to 399 and camera 0 in frames 420 to 479. The command is queued again in each
        // of those frames.
        const struct {
            uint32_t view, from, to, id;
        } shots[] = {{1, 300, 400, look_entity}, {0, 420, 480, rail_entity}};
        for (const auto& s : shots) {
            if (f < s.from || f >= s.to) continue;
            call(game::camera_queue_command, camera(s.view), 1u, entities + 52 * s.id);
            put(camera(s.view), cam::queued_entity, s.id);
        }
    }
    // Entries are 52 bytes, which puts entity 4 at 0xD0 and entity 9 at 0x1D4 from the table's
    // start. shots_for uses the same stride and the same two numbers.
    void place_entities() {
        write_u32(cd::level_entity_table, entities);
        write_f32(cd::rail_stiffness_rate, 2.0f);
        write_f32(cd::rail_damping_rate, 2.0f);
        const vaddr look = entities + 52 * look_entity, rail = entities + 52 * rail_entity;
        write_u8(look + 0x17, 3);
        write_u32(look + 0x18, 250);  // distance
        write_u32(look + 0x1C, 80);   // height
        write_u16(look, 300), write_u16(look + 4, 300);
        write_u8(rail + 0x17, 15);
        write_u32(rail + 0x1C, 150);  // side distance
        write_u32(rail + 0x20, 60);   // height
        write_u16(rail + 6, 400);     // half-length
        write_f32(rail + 0x28, 1.0f), write_f32(rail + 0x30, 1.0f);
    }

    // The frame: the scene's clock, the characters, the scene's events and
    // tracks and its end, the cameras, then the objects.
    void frame(uint32_t f) {
        // Pads and queued shots are written before the first pass, so all the passes below work
        // from the same frame's input.
        pads_for(f);
        shots_for(f);
        // The time values are written again each frame, so a pass that alters them cannot change
        // the length of the next frame.
        write_u32(cd::frame_ticks, 2);
        write_u32(cd::raw_frame_ticks, 2);
        write_u8(cd::frame_ticks8, 1);
        write_f32(cd::frame_time, 1.0f);
        call(game::scene_clock_update, 0u);
        call(game::player_frame_update);
        // The events are walked twice with different first arguments, once before the tracks are
        // evaluated and once between evaluating and applying them.
        call(game::scene_events_walk, 1u, 0u);
        call(game::scene_tracks_evaluate, 0u);
        call(game::scene_events_walk, 0u, 0u);
        call(game::scene_tracks_apply, 0u);
        call(game::scene_end_check, 0u);
        // The cameras come after the characters and the scene's tracks, so they follow positions
        // of this frame and not of the last.
        call(game::cameras_update_all);
        call(game::object_global_frame_hooks);
        call(game::objects_update_late);
        call(game::objects_update_all);
        // The recorded calls are not looked at in this test and would otherwise pile up over 600
        // frames.
        neighbours.clear_calls();
    }

    // Each list's links agree both ways and its objects name its class and group.
    ::testing::AssertionResult lists_intact() {
        uint32_t total = 0;
        for (uint32_t group = 0; group < game::object_data::group_count; group++) {
            for (uint32_t cls = 0; cls < game::object_data::class_count; cls++) {
                // Starting from 0 also checks the head, whose prev link must be empty.
                vaddr prev = 0;
                uint32_t n = 0;
                for (vaddr o = read_u32(game::object_list_head(group, cls)); o != 0; o = read_u32(o + lo::next)) {
                    // The count comes last in the condition and bounds the walk: a list whose
                    // links formed a ring would stop at 1000 instead of hanging the test.
                    if (read_u32(o + lo::prev) != prev || read_u8(o + lo::class_no) != cls || read_u8(o + lo::group) != group ||
                        ++n > 1000) {
                        return ::testing::AssertionFailure() << "list " << group << "/" << cls << " at " << std::hex << o;
                    }
                    prev = o;
                }
                // Lists of other classes have their links checked too, but the total takes in just
                // the ten classes this test fills.
                if (cls >= first_class && cls < first_class + classes) total += n;
            }
        }
        if (total != object_count) return ::testing::AssertionFailure() << total << " objects";
        return ::testing::AssertionSuccess();
    }

    // A camera record's float fields, none NaN.
    ::testing::AssertionResult camera_numbers(uint32_t view) {
        const vaddr c = camera(view);
        for (const game::FieldInfo& f : cam::fields) {
            if (f.kind != game::FieldKind::f32) continue;
            for (uint32_t i = 0; i < f.count; i++) {
                // A field may be an array of floats 4 bytes apart. NaN spreads through later sums,
                // so a check after each frame names the field close to where it first went wrong;
                // infinities are accepted.
                if (std::isnan(read_f32(c + f.offset + 4 * i))) {
                    return ::testing::AssertionFailure() << "camera " << view << " " << f.name << "[" << i << "]";
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    SceneAsset scene;
    // Counted by the handlers, to prove at the end that objects really were ended and replaced.
    uint32_t objects_ended = 0;
};

TEST_F(CameraMiniWorld, SixHundredFramesKeepTheWorldWhole) {
    start_scene();
    // Without this check a scene that never started would look like one that had ended on the
    // first frame.
    ASSERT_EQ(read_u8(game::scene_data::scene_running), 1);
    bool scene_ended = false;
    for (uint32_t f = 0; f < frames; f++) {
        frame(f);
        SCOPED_TRACE("frame " + std::to_string(f));
        // Assertions that stop the test are used inside the loop, so the first broken frame is
        // reported and later ones do not bury it.
        ASSERT_EQ(static_cast<int8_t>(read_u8(game::object_data::object_cursor_count)), -1);
        ASSERT_TRUE(lists_intact());
        for (uint32_t v = 0; v < players; v++) ASSERT_TRUE(camera_numbers(v));
        // The heap is walked once at the moment the scene stops running, and again after the last
        // frame.
        if (!scene_ended && read_u8(game::scene_data::scene_running) == 0) {
            scene_ended = true;
            EXPECT_TRUE(heap_consistent(rdram)) << "when the scene ended";
        }
    }
    EXPECT_TRUE(scene_ended);
    EXPECT_TRUE(heap_consistent(rdram));
    // Passing through all ten classes takes 3 + 4 + ... + 12 = 75 updates and ends ten objects. At
    // one update a frame, 50 objects over 600 frames give about 4000 ends, so 1000 leaves a wide
    // margin.
    EXPECT_GT(objects_ended, 1000u) << "the objects' handlers ran";
}

} // namespace camera_mini_world_test
