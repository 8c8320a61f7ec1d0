// The real callers reaching block 4's emitters and sounds through the
// function tables, with nothing faked at the routines' addresses: the sound
// manager's frame running a weapon sound's key callback and a framed
// sound's callback, room 52's switch powering a plate emitter through the
// real broadcast, an entity hit crediting the switcher, the end of the
// power ending the objects that wait for event 75, and script command 42
// burning a character whose sprite runs through the sprite class and
// releases its light and sound.
#include <gtest/gtest.h>

#include "channel_fixture.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block4/burn_sprites.h"
#include "game/behaviours/block4/glow_streaks.h"
#include "game/behaviours/block4/power_emitters.h"
#include "game/behaviours/block4/site_sounds.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/char_behaviours/effect_forwarding.h"
#include "game/characters/attacks.h"
#include "game/characters/character_services.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/halos.h"
#include "game/effects/sprite_effects.h"
#include "game/gfx/dbobj.h"
#include "game/hud/floor_contact.h"
#include "game/lights/entity_actions.h"
#include "game/lights/light_controllers.h"
#include "game/modes/object_lists.h"
#include "game/scripting/level_entity.h"
#include "game/scripting/object_commands.h"
#include "game/scripting/script_vm.h"
#include "support/game_heap.h"
#include "support/game_maths.h"

namespace block4_run_test {

using game::vaddr;
namespace fn = game::fn;
namespace ps = game::audio::positioned_sound;
namespace so = game::simple_object;
namespace sd = game::simple_object_data;
namespace re = game::rect_arc_emitter;
namespace at = game::audio_at;

constexpr vaddr noop_key = fn::sound_noop_callback.address;
constexpr vaddr characters = 0x800CC2D0;
constexpr vaddr entity = 0x80600000, dbobj_array = 0x80601000, masks = 0x80602000, region = 0x80603000;

// Builds on the sound channel fixture with a real heap and real object classes. The class, kind
// and event tables are filled with the routines' addresses, since the calls under test find their
// targets there and an empty entry would break the chain.
class BlockFourRun : public audio_test::ChannelFixture {
protected:
    void SetUp() override {
        ChannelFixture::SetUp();
        plant_listener_at_origin();
        test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        namespace ocd = game::object_class_descriptor;
        for (uint32_t cls : {so::object_class, so::object_class_b}) {
            const vaddr d = game::object_class_descriptor_of(cls);
            write_u32(d + ocd::update.offset, 0x15149264);
            write_u32(d + ocd::message.offset, 0x15149434);
            write_u32(d + ocd::destroy.offset, 0x15149394);
            write_u32(d + ocd::free.offset, 0x151493E4);
        }
        // Each kind receives the same destroy and free routines, so an object of whatever kind a
        // test spawns can be ended. Message and update handlers are entered just for the kinds
        // that need one.
        for (uint32_t kind = 0; kind < sd::kind_count; kind++) {
            write_u32(sd::kind_destroy + 4 * kind, 0x1514933C);
            write_u32(sd::kind_free + 4 * kind, 0x15149368);
        }
        write_u32(sd::event_classes, so::object_class);
        write_u32(sd::event_classes + 4, so::object_class_b);
        write_u32(sd::kind_message + 4 * re::kind, 0x15105548);
        write_u32(sd::kind_message + 4 * 40, 0x1510550C);
        write_u32(sd::update_handlers + 4 * re::update_index, 0x151050B0);
    }
    vaddr character(uint32_t n) { return characters + 812 * n; }
    // Slots are read by position, so slot(0) is only worth reading while slots() says that it is
    // in use.
    vaddr slot(uint32_t i) { return at::sound_positional_slots + ps::size * i; }
    uint32_t slots() { return read_u32(at::sound_positional_count); }
    void sound_frame() { call(game::sound_frame_update); }
    // Spawns an object with no creator of its own behind it: the caller has to fill the payload.
    // An update of -1 means that the kind has none.
    vaddr spawn(uint8_t kind, int8_t update, uint32_t payload) {
        return U32(call(game::spawn_simple_object, 300u, U32(-1), U32(static_cast<int32_t>(update)), U32(-1), 0u,
                        uint32_t{kind}, payload, 255u, 0u));
    }
};

TEST_F(BlockFourRun, TheSoundFrameRunsTheWeaponKeyAndTheFramedSoundCallbacks) {
    const vaddr shooter = character(0);
    // The callback, the shooter and the 9 form the key under which the sound is stopped further
    // down, so both calls have to name the same three.
    const uint16_t weapon = static_cast<uint16_t>(
        call(game::sound_play_at_position, 755u, 0u, 0u, U32(-500), 32000u, 1500u, 500u, noop_key, shooter, 9u, 0u, 0u));
    ASSERT_NE(weapon, 0);
    for (int i = 0; i < 3; i++) sound_frame();
    ASSERT_EQ(slots(), 1u) << "the key callback keeps its slot";
    EXPECT_EQ(read_u16(slot(0) + ps::handle.offset), weapon);
    call(game::sound_stop_positional_by_owner, noop_key, shooter, 9u);
    // The sound frame is what drops a stopped sound's slot, so one has to run before the count is
    // read.
    sound_frame();
    EXPECT_EQ(slots(), 0u);

    // A framed sound on a placed character away from the player.
    const vaddr placed = character(6);
    write_u32(placed, 1);
    game::write_f32(rdram, placed + 0x1C, -400.0f);
    // Answers with the same character for whatever placement index is asked, so the 12 passed
    // below needs no placement table.
    neighbours.fake(fn::char_by_placement_index,
                    [placed](uint8_t*, recomp_context* c) { c->r2 = game::reg_of(placed); });
    call(game::char_sound_loop_effect, 300u, 12u, 0u, 2u, 0u);
    // The slot's first pass runs at its creation: the main id is held back
    // and the wind-up plays on the character as a slot of its own.
    ASSERT_EQ(slots(), 2u);
    EXPECT_EQ(read_u32(slot(0) + ps::callback.offset), 0x15103AA0u);
    EXPECT_EQ(read_u16(game::site_timer_data::timers + 4), 600u);
    EXPECT_EQ(read_u16(slot(0)), 0u);
    // The word packs the held sound id in its upper half and the frames still to wait in the
    // lower, here 300 and 20.
    EXPECT_EQ(read_u32(slot(0) + ps::data1.offset), 300u << 16 | 20);
    EXPECT_EQ(read_u16(slot(1)), 1456u);
    EXPECT_EQ(read_u32(slot(1) + ps::data1.offset), placed);
    sound_frame();
    EXPECT_EQ(read_u32(slot(0) + ps::data1.offset), 300u << 16 | 19);
    // With the frame above this makes twenty, which takes the wait from 20 to 0 and puts the id
    // 300 back into the slot.
    for (int i = 0; i < 19; i++) sound_frame();
    EXPECT_EQ(read_u16(slot(0)), 300u) << "and given back";
    EXPECT_EQ(read_u32(slot(0) + ps::data1.offset) & 0x7FFF, 0u);
    // The command's cooldown counts down with the site timers.
    write_u32(0x800BE9E4, 100);
    call(game::site_timers_tick_hook_c, 0u);
    EXPECT_EQ(read_u16(game::site_timer_data::timers + 4), 500u);
}

TEST_F(BlockFourRun, TheSwitchPowersAPlateWhoseHitsCreditTheSwitcherUntilThePowerEnds) {
    write_u32(game::dbobjs, dbobj_array);
    write_u32(game::dbobj_contact_masks, masks);
    write_u8(dbobj_array + game::dbobj::id, 246);
    // The contact mask has one bit per character, so bit 3 says that character 3 stands on the
    // switch and makes it the switcher.
    write_u32(masks, 1u << 3);
    write_u32(character(3), 1);
    write_u8(entity + game::level_entity::state.offset, 1);
    const vaddr plate = spawn(re::kind, re::update_index, 116);
    // The plate is spawned directly, so its payload is zeroed before the fields this test relies
    // on are set.
    for (uint32_t i = 0; i < 116; i += 4) write_u32(plate + 0x28 + i, 0);
    game::store(rdram, plate, re::entity, entity);
    // A timer of -1 stands for a plate without power; the switch has to raise it to 300.
    game::store(rdram, plate, re::power_timer, int16_t{-1});
    game::store(rdram, plate, re::region, region);  // seen in no view: no bolts
    // Has no update of its own, so only the message of event 75 can end it.
    const vaddr waiter = spawn(40, -1, 12);
    neighbours.fake(fn::char_hit_from_object);

    const vaddr victim = character(8);
    call(game::entity_action_hit_credited, victim, entity);
    ASSERT_EQ(neighbours.count(fn::char_hit_from_object), 1u);
    EXPECT_EQ(neighbours.calls_to(fn::char_hit_from_object)[0].u32("owner"), 0xFFFFFFFFu) << "no switcher yet";

    call(game::switch_end_events, dbobj_array);
    EXPECT_EQ(game::load(rdram, plate, re::power_timer), 300);
    EXPECT_EQ(game::load(rdram, plate, re::switcher), character(3));
    call(game::entity_action_hit_credited, victim, entity);
    // The plate stores the switcher as an address, but the hit wants a character number:
    // character(3) becomes 3, and no switcher becomes -1.
    EXPECT_EQ(neighbours.calls_to(fn::char_hit_from_object)[1].u32("owner"), 3u);

    // The power runs out in the plate's own update; event 75 ends the waiter.
    write_u32(0x800BE9E4, 301);
    call(game::simple_object_update, plate);
    EXPECT_EQ(read_u8(waiter), game::object_data::retired_class);
    EXPECT_NE(read_u8(plate), game::object_data::retired_class);
}

TEST_F(BlockFourRun, ScriptCommand42BurnsACharacterWhoseSpriteRunsAndReleases) {
    namespace se = game::sprite_effect;
    namespace sdat = game::sprite_data;
    namespace ocd = game::object_class_descriptor;
    namespace bt = game::burn_tail;
    test::plant_game_maths(rdram);
    const vaddr d = game::object_class_descriptor_of(se::class_86);
    write_u32(d + ocd::update.offset, 0x1513CFE4);
    write_u32(d + ocd::destroy.offset, 0x1513CB58);
    write_u32(d + ocd::free.offset, 0x1513CBA4);
    // The burn sprite is reached by number: behaviour 11, motion 43 and vertex builder 36. Each
    // entry is planted so that creation, updates and release run the real routines.
    write_u32(sdat::behaviour_table_a + 4 * 11, 0x150FDCAC);
    write_u32(sdat::behaviour_table_b + 4 * 11, 0x150FDCD8);
    write_u32(sdat::motion2_handlers + 4 * 43, 0x150FD514);
    write_u32(sdat::vertex_builders + 4 * 36, 0x150FDBA0);
    game::write_f32(rdram, 0x800BE9A4, 1.0f);
    write_u32(0x800BE9E4, 1);

    const vaddr burning = character(5);
    write_u32(burning, 1);
    write_u8(burning + 0x07, 0xFF);
    write_u8(burning + 0x3B, 3);
    game::write_f32(rdram, burning + 0x1C, -300.0f);
    neighbours.fake(fn::char_by_placement_index,
                    [burning](uint8_t*, recomp_context* c) { c->r2 = game::reg_of(burning); });
    neighbours.fake_all(fn::floor_contact_from_object, fn::floor_find_cached, fn::char_hit_from_object,
                        fn::char_tint_set, fn::rumble_at_position, fn::view_shake_at_position, fn::sound_play_3d);
    vaddr light = 0;
    neighbours.fake(fn::light_at_position_ex, [this, &light](uint8_t*, recomp_context* c) {
        light = spawn(41, -1, 8);
        c->r2 = game::reg_of(light);
    });

    const vaddr block = 0x80604000;
    // The block holds the command number followed by its argument, placement 12, and the argument
    // count of 2 covers both words.
    write_u32(block, 42);
    write_u32(block + 4, 12);
    write_u32(game::script_vm::arg_count, 2);
    call(game::script_command_objects, 42u, block);
    const vaddr sprite = read_u32(game::object_list_head(1, se::class_86));
    ASSERT_NE(sprite, 0u);
    ASSERT_NE(light, 0u);
    EXPECT_EQ(game::load(rdram, sprite + bt::at, bt::character), burning);
    EXPECT_EQ(game::load(rdram, sprite + bt::at, bt::light), light);
    const uint16_t sound = game::load(rdram, sprite + bt::at, bt::sound);
    ASSERT_NE(sound, 0) << "the burn's sound plays at its feet";
    ASSERT_EQ(slots(), 1u);
    EXPECT_EQ(read_u16(slot(0)), 1694u);

    int frames = 0;
    // The cap of 60 keeps the loop finite should the sprite never end. After 50 updates of 1.0 the
    // time is exactly 0, which is not yet below it, so the sprite ends in the 51st.
    while (read_u8(sprite) == se::class_86 && frames < 60) {
        call(game::sprite_effect_update, sprite);
        frames++;
    }
    EXPECT_EQ(frames, 51) << "50 units of time, ending below 0";
    EXPECT_EQ(read_u8(sprite), game::object_data::retired_class);
    EXPECT_EQ(read_u8(light), game::object_data::retired_class) << "the release took the light";
    // The burn hits its character twice in its life, first with flags 57 and then with 22.
    const auto hits = neighbours.calls_to(fn::char_hit_from_object);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ((std::vector<uint32_t>{hits[0].u32("flags"), hits[1].u32("flags")}), (std::vector<uint32_t>{57, 22}));
    EXPECT_FALSE(valid(sound)) << "and stopped the sound";
}

TEST_F(BlockFourRun, TheBehaviourForwarderGlowsTheCurrentCharacterFor70Ticks) {
    namespace gc = game::glow_carrier;
    write_u32(sd::update_handlers + 4 * gc::update_index, 0x150FA1B8);
    const vaddr glowing = character(7);
    write_u32(glowing, 1);
    write_u8(glowing + 0x3B, 2);
    // The forwarder takes no argument and reads its character from this global, so it must be set
    // before the call.
    write_u32(0x800D154C, glowing);  // current_char
    uint32_t sprite = 0x80610000;
    // Streaks and halos share one run of addresses. A step of 0x200 leaves room for the tail at
    // 0x110, so the records do not overlap.
    const auto make = [&sprite](uint8_t*, recomp_context* c) {
        c->r2 = game::reg_of(sprite);
        sprite += 0x200;
    };
    neighbours.fake(fn::sprite_effect_create, make);
    neighbours.fake(fn::halo_create, make);
    neighbours.fake_all(fn::rumble_start, fn::light_at_character);
    call(game::func_15071830);
    const vaddr carrier = read_u32(game::object_list_head(1, so::object_class));
    ASSERT_NE(carrier, 0u);
    EXPECT_EQ(read_u8(carrier + 0x13), gc::kind);
    EXPECT_EQ(neighbours.count(fn::rumble_start), 1u) << "the rumble";
    EXPECT_EQ(neighbours.count(fn::light_at_character), 1u) << "the light";
    const vaddr streak = read_u32(carrier + 0x28 + gc::streaks);
    ASSERT_NE(streak, 0u);
    int frames = 0;
    float last = 0.0f;
    while (read_u8(carrier) == so::object_class && frames < 100) {
        call(game::simple_object_update, carrier);
        // Read only while the carrier lives, so last keeps the size from its final living update
        // and not whatever follows the end.
        if (read_u8(carrier) == so::object_class) last = game::read_f32(rdram, streak + 0x110 + 0x48);
        frames++;
    }
    // The carrier outlives the update that brings its timer to 0 and ends in the following one,
    // hence 71 and not 70.
    EXPECT_EQ(frames, 71) << "its 70 ticks, then the end";
    EXPECT_EQ(last, 0.0f) << "shrunk in its last ticks";
}

} // namespace block4_run_test
