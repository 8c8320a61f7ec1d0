// The callers of the start-up effects, the screen template effect and the
// lens drops run into the real routines through the real tables, nothing
// faked at their addresses: character placement gives a planted type its
// water watcher and removal frees it; a splash's template effect is drawn;
// the camera's surfacing hook streams drops and its dive clears them.
#include "game/attach_effects/attach_list.h"
#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/screen_template.h"
#include "game/attach_effects/startup_effects.h"
#include "game/attach_effects/water_effects.h"
#include "game/attach_effects/water_watch.h"
#include "game/camera/camera.h"
#include "game/camera/camera_record.h"
#include "game/characters/placements.h"
#include "game/effects/screen_splashes.h"
#include "game/frame.h"
#include "game/modes/object_lists.h"
#include "game/behaviours/common/render_state_cache.h"
#include "tests/game/characters/character_fixture.h"
#include "game/attach_effects/attach_handlers.h"
#include "game/debris_effects/image_passes.h"
#include "game/emitters/effect_assets.h"
#include "support/cursor_fakes.h"

namespace startup_effects_run_test {

using game::vaddr;
namespace cr = game::character_record;
namespace rp = game::room_placement;
namespace pd = game::placement_data;
namespace sd = game::startup_data;
namespace ww = game::water_watch;
namespace se = game::screen_effect;
namespace sed = game::screen_effect_data;
namespace ocd = game::object_class_descriptor;

// The type indexes the char_type_info table, while its kind index of 2 picks the set-up entry and
// is what the watcher is expected to store.
constexpr uint8_t type = 8;  // kind index 2

// Builds one placement record of the planted type and the tables that lead from it to a watcher,
// so that placing and removing a character can run through the real routines. Asset loading and
// the room variant are faked, since neither matters to what the tests check.
class StartupEffectsRun : public test::CharacterFixture {
protected:
    void SetUp() override {
        CharacterFixture::SetUp();
        enter_game_routines();
        life_neighbours();
        enter(game::fn::char_group1_init.address, game::char_group1_init);
        enter(game::fn::char_group1_cleanup.address, game::char_group1_cleanup);
        neighbours.fake(game::fn::effect_asset_load);
        neighbours.fake(game::fn::room_effect_variant);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        // Two records are allocated to agree with the placement count of 2, but only the first is
        // zeroed and filled, and the placement test passes that one.
        placements = data(rp::size * 2);
        write_u32(pd::room_placements, placements);
        write_u8(pd::placement_count, 2);
        write_u32(pd::placement_states, data(8));
        write_u32(pd::respawn_delays, data(16));
        for (uint32_t k = 0; k < rp::size; k += 4) write_u32(placements + k, 0);
        write_u8(placements + rp::class_byte, 4);
        write_u8(placements + rp::type, type);
        write_u8(placements + rp::id, 12);
        write_u8(placements + rp::life, 0x83);
        write_f32(placements + rp::scale_x, 1.0f);
        write_f32(placements + rp::scale_y, 1.0f);
        write_u32(game::character_data::char_type_info + 4 * type, data(64));
        anim_table(type, {{0}});
        write_u8(character(0, 1, 1) + cr::player, 0);
        write_u32(sd::current_room, 3);
        write_u8(sd::multiplayer_flag, 1);
        // The type's set-up is the watcher set-up; kind 19 releases by destroy.
        write_u8(sd::char_setup_kind_fx + 2, 4);
        write_u32(sd::char_setup_handlers + 4 * 4, game::fn::char_attach_class46.address);
        // With the common hook null, the type's own set-up is the one planted source of
        // attachments, so the head of the character's list must be the watcher's node.
        write_u32(sd::char_setup_common_hook, 0);
        const vaddr kinds = data(8 * 20);
        // Kind 19's pointer sits 76 bytes into the table and leads to four halfwords, written
        // below. The release table's entry 0 then takes the destroy routine.
        write_u32(game::attach_data::attach_kind_entries + 4 * 19, kinds);
        write_u16(kinds + 0, 0xFFFF);
        write_u16(kinds + 2, 0);
        write_u16(kinds + 4, 0xFFFF);
        write_u16(kinds + 6, 0xFFFF);
        write_u32(game::attach_data::attach_release_handlers, game::fn::attach_release_destroy.address);
        // Removal ends the watcher through its class descriptor, so both end routines have to be
        // bound before a test removes the character.
        const vaddr d = game::object_class_descriptor_of(ww::object_class);
        write_u32(d + ocd::destroy, game::fn::water_watch_destroy.address);
        write_u32(d + ocd::free, game::fn::water_watch_free.address);
    }
    // An ended object has its class byte changed to retired_class, so reading this byte at a saved
    // address tells whether it has gone.
    uint32_t class_of(vaddr o) { return read_u8(o + game::listed_object::class_no); }
    vaddr placements = 0;
};

TEST_F(StartupEffectsRun, PlacementGivesTheTypeItsWatcherAndRemovalFreesIt) {
    // The result is the slot number plus one, with 0 for failure: a return of 1 means slot 0.
    // Hence the check for 0 before subtracting.
    const uint32_t slot = U32(call(game::char_init_from_placement, placements, 0u, 0u, 0u, 0u));
    ASSERT_NE(slot, 0u);
    const vaddr c = game::character_of_slot(slot - 1);
    const vaddr head = read_u32(c + cr::effect_list);
    ASSERT_NE(head, 0u) << "the set-up attached its watcher";
    EXPECT_EQ(read_u16(head + game::char_attachment_node::kind), 19u);
    // The node's owner field leads to the watcher, and the watcher points back to the character.
    // Both addresses are saved now because the list can't be followed after removal.
    const vaddr watcher = read_u32(head + game::char_attachment_node::owner);
    EXPECT_EQ(class_of(watcher), ww::object_class);
    EXPECT_EQ(read_u32(watcher + ww::character), c);
    EXPECT_EQ(read_u8(watcher + ww::kind), 2u) << "type 8 watches as kind 2";
    EXPECT_EQ(call(game::char_water_state_match, c, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu), 1u);

    // Removal has to end both objects, the node and the watcher it leads to. Each is checked by
    // its class byte at the saved address, and the node's class list must end up empty.
    call(game::char_remove, c, 0u);
    EXPECT_EQ(class_of(watcher), game::object_data::retired_class);
    EXPECT_EQ(class_of(head), game::object_data::retired_class);
    EXPECT_EQ(read_u32(game::object_list_head(1, game::char_attachment_node::object_class)), 0u);
}

TEST_F(StartupEffectsRun, ASplashesTemplateEffectDraws) {
    // These setters are faked to hand the display list cursor back, adding no commands of their
    // own. The draw's three commands therefore start right at dl.
    test::fake_cursor_hand_back(neighbours, game::fn::rs_set_texture, game::fn::rs_set_geometry_mode,
                                game::fn::rs_set_env_color, game::fn::rs_set_prim_color, game::fn::rs_set_combine,
                                game::fn::rs_set_othermode);
    const vaddr centre = data(16), viewport = data(384), dl = data(64);
    write_f32(centre, 10.0f);
    write_f32(centre + 4, -5.0f);
    // Just the first viewport pointer is planted, and the effect is drawn against that viewport.
    write_u32(sed::viewports, viewport);
    write_f32(viewport + 0x34, 160.0f);
    write_f32(viewport + 0x38, 120.0f);
    write_f32(viewport + 0x14, 1.0f);
    write_f32(viewport + 0x18, 1.0f);
    const vaddr blot = U32(call(game::type_spawn_template_pair, centre, game::float_bits(1.0f), 0u, 0u, 200u, 0u, 10u, 50u,
                                20u, 4u, 0xFFu, 1u));
    ASSERT_NE(blot, 0u);
    EXPECT_EQ(class_of(blot), se::class_main);
    // The draw returns the advanced cursor: three commands of 8 bytes make 24. The checks below
    // look at the first word of each, at 0, 8 and 16.
    EXPECT_EQ(U32(call(game::effect_template_draw, dl, blot, 0u)), dl + 24);
    EXPECT_EQ(read_u32(dl) >> 24, 0xE4u);
    EXPECT_EQ(read_u32(dl + 8), 0xE1000000u);
    EXPECT_EQ(read_u32(dl + 16), 0xF1000000u);
}

TEST_F(StartupEffectsRun, TheCamerasSurfacingHookStreamsDropsAndTheDiveClearsThem) {
    namespace cam = game::camera_record;
    // One record for each of views 0 and 1, so the dive can be shown to affect one view and leave
    // the other alone.
    const vaddr records = data(2 * cam::size);
    write_u32(0x800DBFF0, records);  // camera_records
    // The bindings from here to the handler table are the path by which the dive's message reaches
    // the drops: the classes to tell, the class's message routine, then the handler for the
    // effect's kind.
    write_u32(sed::event_table_classes, se::class_main);
    write_u32(sed::event_table_classes + 4, se::class_alt);
    write_u32(game::object_class_descriptor_of(se::class_main) + ocd::message, game::fn::effect_template_message.address);
    write_u32(sed::screen_effect_msg_handlers + 4, game::fn::lens_drop_message.address);  // kind 1: lens_drop_message
    const auto drops = [&] {
        uint32_t n = 0;
        // Follows the next pointer at +8. The limit of 64 ends the walk if the list were ever to
        // loop, and lies well above the 30 drops expected at most.
        for (vaddr o = read_u32(game::object_list_head(1, se::class_main)); o != 0 && n < 64; o = read_u32(o + 8)) n++;
        return n;
    };
    // Puts the eye 10 units above a surface at height 0 with the condition flag set. The flag is
    // written again on each call, so the same view can surface twice in a row.
    const auto surface = [&](uint32_t view) {
        const vaddr c = records + view * cam::size;
        write_u8(c + cam::camera_index, static_cast<uint8_t>(view));
        write_u32(c + cam::condition_flags, 1);
        write_f32(c + cam::surface_height, 0.0f);
        write_f32(c + cam::eye[1], 10.0f);
        call(game::camera_surface_flags_update, c);
    };
    surface(0);
    EXPECT_EQ(drops(), 10u);
    // Each a lens drop: behaviour 2.
    for (vaddr o = read_u32(game::object_list_head(1, se::class_main)); o != 0; o = read_u32(o + 8)) {
        EXPECT_EQ(game::load(rdram, o, se::routine), 2u);
    }
    surface(0);
    EXPECT_EQ(drops(), 20u) << "surfacing twice: two sets";
    surface(1);
    EXPECT_EQ(drops(), 30u);
    const vaddr c0 = records;
    // The surface height of 0 is still in the record from the earlier calls, so an eye at -10 is
    // under water. View 0 had surfaced twice and loses 20 of the 30 drops; view 1 keeps its 10.
    write_u32(c0 + cam::condition_flags, 0);
    write_f32(c0 + cam::eye[1], -10.0f);
    call(game::camera_surface_flags_update, c0);
    EXPECT_EQ(drops(), 10u) << "diving removes that view's only";
}

} // namespace startup_effects_run_test
