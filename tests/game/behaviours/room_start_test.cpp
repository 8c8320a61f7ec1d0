// The effect side of a room's entry: the start-up sequence and its resets,
// the light entities with the real light pool, object lists and controller
// creators, the starter table rows over recording creators, the effect
// thinning and slot reset, the surface points on planted faces and group
// data, and the per-room set-ups and set pieces over recording creators.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "game/behaviours/common/anim_surface_setup.h"
#include "game/behaviours/common/entity_lights.h"
#include "game/behaviours/common/room_setpieces.h"
#include "game/behaviours/common/room_setups.h"
#include "game/behaviours/common/room_start.h"
#include "game/collision/world.h"
#include "game/emitters/effect_table.h"
#include "game/framework/anim_surfaces.h"
#include "game/framework/room_data.h"
#include "game/kernel/boot.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "game/modes/object_lists.h"
#include "level_entity_fixture.h"
#include "support/game_heap.h"
#include "support/library_copies.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block1/level_objects.h"
#include "game/behaviours/block2/ambient_effects.h"
#include "game/behaviours/block3/ambient_emitters.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/block4/hanging_lamp.h"
#include "game/behaviours/block4/site_sounds.h"
#include "game/behaviours/common/colour_snapshots.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/room_startup_steps.h"
#include "game/collision/point_queries.h"
#include "game/effects/asset_effects.h"
#include "game/effects/decals.h"
#include "game/effects/particles.h"
#include "game/emitters/drip_emitters.h"
#include "game/emitters/level_effects.h"
#include "game/emitters/shadows.h"
#include "game/framework/asset_tree.h"
#include "game/framework/entity_bounds.h"
#include "game/framework/level_object_waves.h"
#include "game/framework/room_change.h"
#include "game/framework/scene_hooks.h"
#include "game/framework/state_resets.h"
#include "game/framework/weather.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/texture_wobble.h"
#include "game/kernel/segment_library.h"
#include "game/setpieces/tex_scroll.h"
#include "game/spray_effects/swing_lamps.h"

namespace room_start_test {

namespace fn = game::fn;

using namespace game;
using test::NeighbourCall;
namespace at = behaviours_at;
namespace rs = room_start_data;
namespace asd = anim_surface_data;
namespace ass = anim_surface_setup_data;
namespace lc = light_controller;

// Guest addresses the tests plant data at. The code under test reaches the first two through
// pointer words that SetUp fills in; setup_routine serves merely as the address of a faked callee,
// and light as the word handed to the light starters.
constexpr vaddr header = 0x80260000;
constexpr vaddr progress = 0x80262000;
constexpr vaddr setup_routine = 0x15500000;
constexpr vaddr light = 0x80400000;

// The start-up code reads a level header and progress bytes through two pointer words, so the
// fixture aims both at its own blocks. A test then picks a room's settings by writing at header +
// offset or progress + byte before the call.
class RoomStart : public test::LevelEntityFixture {
protected:
    // The base fixture runs first, so nothing it plants can overwrite the two pointer words
    // written after it.
    void SetUp() override {
        LevelEntityFixture::SetUp();
        write_u32(rs::level_info_header, header);
        write_u32(rs::progress_bits, progress);
    }

    // Every call of a set of addresses, in order.
    int8_t read_s8(vaddr a) { return game::read_s8(rdram, a); }
    int16_t read_s16(vaddr a) { return game::read_s16(rdram, a); }
    int32_t read_s32(vaddr a) { return game::read_s32(rdram, a); }

    // Filters the recorded calls down to the watched addresses, keeping call order and repeats.
    // Comparing the result with the expected list therefore checks order and count together: a
    // step run twice shows up as an extra element, while calls to unwatched addresses do not
    // disturb the comparison.
    std::vector<vaddr> order_of(const std::vector<vaddr>& watched) const {
        std::vector<vaddr> out;
        for (const NeighbourCall& c : neighbours.calls()) {
            if (std::find(watched.begin(), watched.end(), c.vram) != watched.end()) out.push_back(c.vram);
        }
        return out;
    }

    // The level entity table is an array of 52-byte records, so entity(2) is 0x80240000 + 104 =
    // 0x80240068. Tests in the later sections plant the same address as a bare number and work out
    // records 72 and 73 with the same stride.
    static constexpr vaddr table = 0x80240000;
    vaddr entity(uint32_t i) const { return table + 52 * i; }
    // Publishes the table's address and count, then zeroes n whole records. Because of the
    // clearing, a field that kind() does not set reads as 0, including the live mark at +0x16 that
    // several tests check afterwards.
    void entities(uint32_t n) {
        write_u32(room_data::entities, table);
        write_u32(room_data::entity_count, n);
        for (uint32_t i = 0; i < 52 * n; i++) write_u8(table + i, 0);
    }
    // The kind sits in the upper six bits of byte +0x15, so kind 15 is stored as 60, with the two
    // low bits left 0. The three words at +0x18, +0x1C and +0x20 are parameters whose meaning
    // depends on the kind.
    void kind(uint32_t i, uint32_t k, uint32_t w18 = 0, uint32_t w1c = 0, uint32_t w20 = 0) {
        write_u8(entity(i) + 0x15, static_cast<uint8_t>(k << 2));
        write_u32(entity(i) + 0x18, w18);
        write_u32(entity(i) + 0x1C, w1c);
        write_u32(entity(i) + 0x20, w20);
    }

    // The controllers on the object lists.
    std::vector<vaddr> controllers() {
        // The addresses are gathered into a vector before the caller acts on them, so a test can
        // unlink and free the controllers in the result without walking a list that changes
        // underneath it.
        std::vector<vaddr> out;
        // A controller may sit in either of the two groups' lists for the controller class, so
        // both are walked, from the head along the next links until a 0 link.
        for (uint32_t g = 0; g < 2; g++) {
            for (vaddr o = read_u32(object_list_head(g, lc::object_class)); o != 0; o = read_u32(o + listed_object::next)) out.push_back(o);
        }
        return out;
    }
};

// ---- Start-up -------------------------------------------------------------

constexpr vaddr startup_steps[] = {
    game::fn::room_effect_variant_pick.address, game::fn::viewport_ortho_setup.address, game::fn::util_vi_set_special_features.address, game::fn::fog_presets_init.address,
    game::fn::look_points_load.address, game::fn::level_vertex_colors_snapshot.address, game::fn::tex_scroll_reset.address, game::fn::room_start_nop.address,
    game::fn::class29_singleton_start.address, game::fn::room_class29_object_create.address, game::fn::player_ref_reset.address,
    game::fn::func_15012770.address, setup_routine, game::fn::anim_surface_room_load.address,
    game::fn::anim_surface_points_build.address, game::fn::scatter_slots_load.address, game::fn::shadow_room_setup.address,
    game::fn::weather_reset.address, game::fn::frame_pass_marks_clear.address, game::fn::room_light_groups_setup.address};

TEST_F(RoomStart, StartUpRunsItsStepsInOrder) {
    // The variant pick answers 6 and the other steps 0, so that a 6 found later in
    // room_effect_byte can be traced to the pick's return value.
    for (const vaddr a : startup_steps) neighbours.fake(a, a == game::fn::room_effect_variant_pick.address ? 6 : 0);
    // The room's set-up index 3 names a routine.
    write_u8(header + rs::setup_index_offset, 3);
    // The routine table holds one word per index, so index 3 is read at byte offset 4 x 3 = 12.
    write_u32(rs::room_setup_routines + 12, setup_routine);
    // These three get values the start-up has to replace. Without them, the checks for 0xFF and 0
    // further down could pass on memory that was never written.
    write_u8(rs::object_cursor_count, 2);
    write_u32(0x800E0934, 0x1234);
    write_u32(0x80088870, 0x80300000);
    call(room_start_setup, 17u);
    std::vector<vaddr> expected(std::begin(startup_steps), std::end(startup_steps));
    // One comparison covers order, presence and number of calls: the room's own routine has to
    // come after func_15012770 and before the surface load, and a repeated step would make the
    // lists differ in length.
    EXPECT_EQ(order_of(expected), expected);
    EXPECT_EQ(neighbours.calls_to(game::fn::util_vi_set_special_features)[0].u32("bits"), 0x40u);
    // The room number given to the start-up, 17, has to be handed on unchanged to both the fog
    // presets and the shadow set-up.
    EXPECT_EQ(neighbours.calls_to(game::fn::fog_presets_init)[0].u32("passed"), 17u);
    EXPECT_EQ(neighbours.calls_to(game::fn::shadow_room_setup)[0].u32("room"), 17u);
    EXPECT_EQ(read_u8(rs::room_effect_byte), 6);
    EXPECT_EQ(read_u8(rs::object_cursor_count), 0xFF);
    EXPECT_EQ(read_u32(0x800E0934), 0u);
    EXPECT_EQ(read_u32(0x80088870), 0u);
    EXPECT_EQ(read_u8(rs::shared_anim_period), 255);
}

// Row 0 of the routine table is filled on purpose. If index 0 were looked up like the others, the
// planted routine would be called and recorded, so the zero count shows that 0 stands for no
// routine.
TEST_F(RoomStart, SetUpIndexZeroCallsNoRoomRoutine) {
    for (const vaddr a : startup_steps) neighbours.fake(a);
    write_u32(rs::room_setup_routines, setup_routine);
    call(room_start_setup, 12u);
    EXPECT_EQ(neighbours.count(setup_routine), 0u);
}

// The light groups get the inverse of one bit. 0x7F has the seven other bits set and still gives
// 1, while 0x80 has bit 7 alone and gives 0, so neither the byte as a whole nor its other bits
// decide the result.
TEST_F(RoomStart, LightGroupsFollowBitSevenOfProgressByteFour) {
    for (const vaddr a : startup_steps) neighbours.fake(a);
    const std::pair<uint8_t, uint32_t> cases[] = {{0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xFF, 0}};
    for (const auto& [byte, on] : cases) {
        // Calls are cleared per case because the check looks at the first recorded call; without
        // this the later cases would read the first case's argument again.
        neighbours.clear_calls();
        write_u8(progress + 4, byte);
        call(room_start_setup, 12u);
        EXPECT_EQ(neighbours.calls_to(game::fn::room_light_groups_setup).at(0).u32("out"), on) << int(byte);
    }
}

TEST_F(RoomStart, OnlyRoom43GetsItsReset) {
    neighbours.fake(game::fn::effect_block_clear_b);
    // The neighbours 42 and 44 catch a range test in place of an equality, and 143 a comparison
    // that looks at the last digits. Room 43 comes last, after the four rooms that must leave the
    // slots as they are.
    for (const uint32_t room : {0u, 42u, 44u, 143u, 43u}) {
        neighbours.clear_calls();
        // The three slots are planted again for each room. The third one is checked, so a reset
        // that stopped after the first or second slot would be noticed.
        for (uint32_t i = 0; i < 3; i++) write_u32(rs::room43_entity_slots + 4 * i, 0x80300000);
        call(room43_setup, room);
        const bool reset = room == 43;
        EXPECT_EQ(neighbours.count(game::fn::effect_block_clear_b), reset ? 1u : 0u) << room;
        EXPECT_EQ(read_u32(rs::room43_entity_slots + 8), reset ? 0u : 0x80300000u) << room;
    }
}

TEST_F(RoomStart, AmbientSetUpEmptiesTheLightsAndRequestsWhite) {
    neighbours.fake(game::fn::ambient_color_request);
    write_u32(rs::light_list, 0x80300000);
    write_u32(rs::ambient_zone_list, 0x80300010);
    // The whole block is filled with a recognisable value first. A byte that reads 0 afterwards
    // was then written by the set-up, and one that still reads 0x5A, such as the byte between the
    // two default colours, was left alone.
    for (uint32_t i = 0; i < 0x60; i++) write_u8(rs::default_colour_a + i, 0x5A);
    call(room_ambient_setup);
    const auto req = neighbours.calls_to(game::fn::ambient_color_request);
    ASSERT_EQ(req.size(), 1u);
    // White at priority 0 is requested through the ambient request, in addition to the default
    // colours that are written to memory directly; both paths are checked because each is a
    // separate store of state.
    EXPECT_EQ((std::array<uint32_t, 4>{req[0].u32("red"), req[0].u32("green"), req[0].u32("blue"), req[0].u32("priority")}),
              (std::array<uint32_t, 4>{255, 255, 255, 0}));
    EXPECT_EQ(read_u32(rs::light_list), 0u);
    EXPECT_EQ(read_u32(rs::ambient_zone_list), 0u);
    EXPECT_EQ(read_u32(rs::ambient_changed), 1u);
    EXPECT_EQ(colour_at(rs::default_colour_a), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(colour_at(rs::default_colour_b), (std::array<uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(colour_at(rs::light_vectors + 9), (std::array<uint8_t, 3>{127, 0, 0}));
    EXPECT_EQ(read_u8(rs::light_env_rest + 55), 0);
    // The ambient priority between the two colours is not the set-up's.
    EXPECT_EQ(read_u8(rs::default_colour_a + 3), 0x5A);
}

// Two resets are tested together: the particle lists with their sprite counts, then the scattered
// per-room bytes of the behaviours. In both, memory is filled with 0x5A beforehand so that the
// extent of the clearing can be seen and not just its result.
TEST_F(RoomStart, ParticleTableAndBehaviourStateAreCleared) {
    namespace pg = particle_globals;
    // The fill runs from the list head through the last byte of the particle count, hence the + 4,
    // since particle_count is the address of a 4-byte word.
    for (vaddr a = pg::groups_head; a < pg::particle_count + 4; a++) write_u8(a, 0x5A);
    call(particle_table_reset);
    EXPECT_EQ((std::array<uint32_t, 3>{read_u32(pg::groups_head), read_u32(pg::groups_tail), read_u32(pg::particle_count)}),
              (std::array<uint32_t, 3>{0, 0, 0}));
    EXPECT_EQ(read_u16(pg::sprite_counts), 0u);
    // Index 232 is the last of the 233 half-word counts. The half-word at index 233 lies right
    // behind the table and must keep 0x5A5A, which pins the clear to 466 bytes.
    EXPECT_EQ(read_u16(pg::sprite_counts + 2 * 232), 0u);
    EXPECT_EQ(read_u16(pg::sprite_counts + 2 * 233), 0x5A5Au) << "233 counts, no more";

    // The behaviours' per-room state, and the bytes between its runs kept.
    neighbours.fake(fn::room_class29_object_create);
    neighbours.fake(fn::player_ref_reset);
    // Each pair is a start address and a length in bytes. The runs are not contiguous, so one
    // large clear across them would also wipe the bytes in between, which belong to other state.
    const std::pair<vaddr, uint32_t> cleared[] = {
        {0x800E0950, 20}, {0x800D9920, 2}, {0x800D9928, 14}, {0x800D9938, 14}, {0x800D9890, 1},
        {0x800D9894, 4},  {0x800D98D0, 16}, {0x80088870, 4}, {0x800BE500, 5}, {0x800D9950, 3},
        {0x80088980, 1},  {0x800D9AA0, 12}, {0x800BE4F0, 4}, {0x80088B40, 1}};
    // Each of these is the first byte behind one of the runs, for example 0x800E0950 + 20 =
    // 0x800E0964. A run cleared one byte too far shows up here.
    const vaddr kept[] = {0x800E0964, 0x800D9922, 0x800D9936, 0x800D9946, 0x800D9891,
                          0x800BE505, 0x800D9953, 0x80088981, 0x800D9AAC, 0x80088B41};
    for (const auto& [at, n] : cleared) {
        for (uint32_t i = 0; i < n; i++) write_u8(at + i, 0x5A);
    }
    for (const vaddr a : kept) write_u8(a, 0x5A);
    call(room_effect_state_clear);
    for (const auto& [at, n] : cleared) {
        for (uint32_t i = 0; i < n; i++) EXPECT_EQ(read_u8(at + i), 0) << std::hex << at + i;
    }
    for (const vaddr a : kept) EXPECT_EQ(read_u8(a), 0x5A) << std::hex << a;
    // The class-29 object has to be created before the player reference is reset, and each of the
    // two calls happens once.
    EXPECT_EQ(order_of({fn::room_class29_object_create.address, fn::player_ref_reset.address}),
              (std::vector<vaddr>{fn::room_class29_object_create.address, fn::player_ref_reset.address}));
}

// ---- Entity lights --------------------------------------------------------

TEST_F(RoomStart, EmptyTableMakesNoCalls) {
    neighbours.fake(game::fn::light_add_forward);
    neighbours.fake(game::fn::ambient_color_request);
    entities(0);
    // A value is planted in the default colour to show that an empty table does not fall back to
    // writing defaults: with no entity to read, the colour stays 9.
    write_u8(rs::default_colour_a, 9);
    call(level_entity_lights_setup);
    EXPECT_EQ(neighbours.count(game::fn::light_add_forward) + neighbours.count(game::fn::ambient_color_request), 0u);
    EXPECT_EQ(read_u8(rs::default_colour_a), 9);
}

// A zone node is two words, the next node and then the entity. New nodes go in at the front, so
// walking entities 0 to 3 leaves entity 2 ahead of entity 0 in the ambient list. Kind 15 goes to
// the ambient zones and kind 24 to the light zones; kind 3 lands in neither.
TEST_F(RoomStart, OverlappingZonesListTheHigherIndexFirstEachInItsOwnList) {
    entities(4);
    kind(0, 15);
    kind(1, 3);
    kind(2, 15);
    kind(3, 24);
    call(level_entity_lights_setup);
    const vaddr first = read_u32(rs::ambient_zone_list);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(read_u32(first + 4), entity(2));
    const vaddr second = read_u32(first);
    EXPECT_EQ(read_u32(second + 4), entity(0));
    // The next word of the last node has to be 0, as that is the end mark for code that walks the
    // list. It also shows that the kind-24 zone was not chained behind the ambient ones.
    EXPECT_EQ(read_u32(second), 0u);
    const vaddr light_zone = read_u32(rs::light_zone_list);
    ASSERT_NE(light_zone, 0u);
    EXPECT_EQ(read_u32(light_zone + 4), entity(3));
    EXPECT_EQ(read_u32(light_zone), 0u);
    // Zones are not marked live.
    EXPECT_EQ(read_u8(entity(0) + 0x16), 0);
    EXPECT_EQ(read_u8(entity(3) + 0x16), 0);
}

// A light that cannot be made ends the entity: no starter runs.
TEST_F(RoomStart, LightThatCannotBeMadeStartsNothing) {
    neighbours.fake(game::fn::light_add_forward, 0);
    constexpr vaddr starter = 0x15500100;
    neighbours.fake(starter);
    // Row 7 is a working starter and the entity's word at +0x20 asks for index 7. The failed light
    // is therefore the one thing that can keep the starter from being called.
    write_u32(entity_light_data::light_starters + 4 * 7, starter);
    entities(1);
    kind(0, 9, 0x00302010, 40u << 8, 7);
    call(level_entity_lights_setup);
    EXPECT_EQ(neighbours.count(game::fn::light_add_forward), 1u);
    EXPECT_EQ(neighbours.count(starter), 0u);
    // The entity is marked live although its light was refused, so the mark records that the
    // entity was dealt with and not that a light exists.
    EXPECT_EQ(read_u8(entity(0) + 0x16), entity_light_data::made_live);
}

TEST_F(RoomStart, AmbientEntityWithoutAHandlerOnlyRequestsItsColour) {
    neighbours.fake(game::fn::ambient_color_request);
    constexpr vaddr handler = 0x15500100;
    neighbours.fake(handler);
    // Seven rows are filled, including 0 and 6, which must not be served. With a valid routine in
    // each row, the index check alone decides whether the handler is called.
    for (uint32_t i = 0; i <= 6; i++) write_u32(entity_light_data::ambient_handlers + 4 * i, handler);
    // Besides the two ends 0 and 6, -1 tests a signed comparison, and 0x80000001 an index cut down
    // to its low bits, which would turn it into the served index 1.
    for (const uint32_t w20 : {0u, 6u, 0xFFFFFFFFu, 0x80000001u}) {
        neighbours.clear_calls();
        entities(1);
        kind(0, 10, 0x00302010, 0, w20);
        call(level_entity_lights_setup);
        const auto req = neighbours.calls_to(game::fn::ambient_color_request);
        ASSERT_EQ(req.size(), 1u) << w20;
        // The colour word 0x00302010 is read from its low byte upwards: red 0x10, green 0x20, blue
        // 0x30. The request goes out at priority 0 whether or not a handler exists.
        EXPECT_EQ((std::array<uint32_t, 4>{req[0].u32("red"), req[0].u32("green"), req[0].u32("blue"), req[0].u32("priority")}),
                  (std::array<uint32_t, 4>{0x10, 0x20, 0x30, 0}));
        EXPECT_EQ(neighbours.count(handler), 0u) << w20;
        EXPECT_EQ(read_u8(entity(0) + 0x16), entity_light_data::made_live);
    }
    // Index 5 is served.
    neighbours.clear_calls();
    entities(1);
    kind(0, 10, 0, 0, 5);
    call(level_entity_lights_setup);
    ASSERT_EQ(neighbours.count(handler), 1u);
    // The handler receives the index itself as its first argument, so one routine can be shared
    // between several rows.
    EXPECT_EQ(neighbours.calls_to(handler)[0].args[0], 5u);
}

TEST_F(RoomStart, OtherKindsAreLeftUntouched) {
    neighbours.fake(game::fn::light_add_forward);
    neighbours.fake(game::fn::ambient_color_request);
    // The list takes in the neighbours of the kinds handled elsewhere in this section: 8 below the
    // light kind 9, 11 above the ambient kind 10, 17 above the defaults kind 16, and 25 above the
    // light-zone kind 24.
    for (const uint32_t k : {11u, 12u, 13u, 14u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, 8u, 25u}) {
        entities(1);
        kind(0, k, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
        // 0xA0 stands in the live byte so that a changed mark is seen whether a bit is set or the
        // byte is cleared. The parameters are all ones, so a branch that looked at them would find
        // something to act on.
        write_u8(entity(0) + 0x16, 0xA0);
        call(level_entity_lights_setup);
        EXPECT_EQ(read_u8(entity(0) + 0x16), 0xA0) << k;
    }
    EXPECT_EQ(neighbours.count(game::fn::light_add_forward) + neighbours.count(game::fn::ambient_color_request), 0u);
    // The two list heads are combined with OR, so the check fails if either list received a node.
    EXPECT_EQ(read_u32(rs::ambient_zone_list) | read_u32(rs::light_zone_list), 0u);
}

TEST_F(RoomStart, DefaultsTakeBothColoursAndTopBytes) {
    entities(1);
    // The low three bytes of each word are a colour, red lowest, so 0xAA030201 gives (1, 2, 3).
    // The two top bytes land crosswise in the parameters: 0xBB from the second word comes first
    // and 0xAA from the first word second.
    kind(0, 16, 0xAA030201, 0xBB060504);
    call(level_entity_lights_setup);
    EXPECT_EQ(colour_at(rs::default_colour_a), (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(colour_at(rs::default_colour_b), (std::array<uint8_t, 3>{4, 5, 6}));
    EXPECT_EQ(read_u8(rs::default_params), 0xBB);
    EXPECT_EQ(read_u8(rs::default_params + 1), 0xAA);
}

// The real pool, object lists and creator: a starter row reached from the
// entity makes its controller on the light the entity made.
TEST_F(RoomStart, LightEntityStartsItsControllerThroughTheTable) {
    write_u32(rs::light_list, 0);
    // Index and number of controllers expected. The same starter address is put in the row each
    // time, yet a controller appears for 80 and 88 and not for 0 or 89, so the served range is
    // checked at both ends.
    for (const auto& [index, controllers_made] : std::vector<std::pair<uint32_t, size_t>>{{0, 0}, {89, 0}, {80, 1}, {88, 1}}) {
        write_u32(entity_light_data::light_starters + 4 * index, 0x1500A904);
        entities(1);
        // How the words are packed: the first is 0x85302010, where 0x85 is the off bit 0x80 with
        // group mask 5 above the colour. The second holds strength 40 from bit 8 up. The third
        // carries owner 7 in its high half and the starter index in its low half.
        kind(0, 9, 0x80302010 | (5u << 24), 40u << 8, (7u << 16) | index);
        // Position is three signed half-words at the start of the record. Negative x and z check
        // that they are sign-extended: -100 is stored as 0xFF9C and would come out as 65436 if it
        // were read unsigned.
        write_u16(entity(0), static_cast<uint16_t>(-100));
        write_u16(entity(0) + 2, 30);
        write_u16(entity(0) + 4, static_cast<uint16_t>(-70));
        // The controller of the previous round is unlinked first. Otherwise the count after the
        // call would include it, and the expected 0 or 1 would not hold.
        for (const vaddr c : controllers()) fn::object_unlink_free(rdram, &ctx, into(c));
        write_u32(rs::light_list, 0);
        call(level_entity_lights_setup);
        // The light list was emptied just before the call, so its head is the light made for this
        // entity; the controller's light field is compared with the same address below.
        const vaddr l = read_u32(rs::light_list);
        ASSERT_NE(l, 0u) << index;
        EXPECT_EQ(load(rdram, l, light_record::pos[0]), -100);
        EXPECT_EQ(load(rdram, l, light_record::pos[1]), 30);
        EXPECT_EQ(load(rdram, l, light_record::pos[2]), -70);
        EXPECT_EQ(load(rdram, l, light_record::strength), 40);
        EXPECT_EQ(load(rdram, l, light_record::owner_id), 7);
        // The colour bytes in order, then the high byte's group mask and off bit.
        EXPECT_EQ(load(rdram, l, light_record::colour[0]), 0x10);
        EXPECT_EQ(load(rdram, l, light_record::colour[1]), 0x20);
        EXPECT_EQ(load(rdram, l, light_record::colour[2]), 0x30);
        EXPECT_EQ(load(rdram, l, light_record::group_mask), 5);
        EXPECT_EQ(load(rdram, l, light_record::off), 1);
        const auto made = controllers();
        ASSERT_EQ(made.size(), controllers_made) << index;
        if (!made.empty()) {
            // Pattern index - 80 of the flash table, the block byte 1, id 14.
            EXPECT_EQ(load(rdram, made[0], lc::light), l);
            EXPECT_EQ(load(rdram, made[0], lc::type), 14);
            // The preset row is the index less 80, so 88 reads the float at offset 32. The
            // expected value is read from the game's own table, which keeps the check independent
            // of what the table contains.
            EXPECT_EQ(read_f32(made[0] + lc::block), read_f32(light_presets::flash_peaks + 4 * (index - 80)));
        }
    }
}

// ---- Starter table --------------------------------------------------------

struct StarterCase {
    vaddr handler;
    // The index is what the starter gets as its second argument. Most handlers here are tried with
    // 1, but some derive a table row or pattern from it and need an index from their own range.
    uint32_t index;
    vaddr creator;
    std::vector<uint32_t> args;  // after the light
};

// Each handler is called directly by address with a light and an index, and the creator it ends in
// is recorded. The check covers which creator was reached, that it was reached once, and the
// arguments it received after the light.
TEST_F(RoomStart, StartersAndHandlersCallTheirCreators) {
    neighbours.fake_all(fn::light_controller_kind_a, fn::light_controller_kind_b, fn::light_controller_kind_c,
                        fn::light_controller_kind_e, fn::light_controller_kind_f, fn::light_controller_kind_i,
                        fn::light_controller_kind_l, fn::light_controller_kind_h, fn::light_controller_plain_create,
                        fn::light_controller_on_dbobj, fn::light_controller_kind_j, fn::light_controller_kind_g,
                        fn::light_controller_kind_k, fn::swing_lamp_spawn, fn::lamp_create);
    // The planted ids differ from row to row, so the argument tells which row was read. Index 52
    // on 0x1500A2AC yields 12, the second scatter kind, and index 57 on 0x1500A2F4 yields 22, the
    // second glow id.
    write_bytes(entity_light_data::scatter_kinds, {11, 12, 13, 14});
    write_bytes(entity_light_data::glow_ids, {21, 22});
    // T and G are the tag and group that end nearly all the argument lists below; none is -1 as an
    // unsigned word, the form in which the recorded arguments are compared.
    const uint32_t T = 255, G = 1, none = 0xFFFFFFFF;
    // The first two rows run the same handler with 80 and 88 and expect 0 and 8 as the second
    // argument, which shows that this handler subtracts 80 from its index. lamp_create has an
    // empty list because it is checked for the light alone.
    const StarterCase cases[] = {
        {0x1500A904, 80, game::fn::light_controller_kind_c.address, {1, 0, 14, T, G}},
        {0x1500A904, 88, game::fn::light_controller_kind_c.address, {1, 8, 14, T, G}},
        {0x15009894, 1, game::fn::light_controller_kind_c.address, {1, 0, 14, T, G}},
        {0x15009EF4, 1, game::fn::light_controller_kind_c.address, {1, 3, 35, T, G}},
        {0x15009D6C, 1, game::fn::light_controller_kind_b.address, {2, 5, 300, 0, 0, T, G}},
        {0x1500A518, 1, game::fn::light_controller_kind_b.address, {13, 41, 300, 0, 0, T, G}},
        {0x15009F30, 1, game::fn::light_controller_kind_b.address, {4, 36, 300, 0, 0, T, G}},
        {0x15009B38, 1, game::fn::light_controller_kind_a.address, {20, 6, 0, 300, 2, T, G}},
        {0x1500A194, 1, game::fn::light_controller_kind_a.address, {11, 38, 0, 300, 2, T, G}},
        {0x1500A68C, 1, game::fn::light_controller_kind_a.address, {21, 6, 0, 300, 2, T, G}},
        {0x15009AA0, 1, game::fn::light_controller_kind_e.address, {1, 0, 2, 300, 13, T, G}},
        {0x1500A260, 1, game::fn::light_controller_kind_e.address, {2, 0, 2, 300, 13, T, G}},
        {0x150098F8, 1, game::fn::light_controller_kind_f.address, {1, 22, 0, none, 300, T, G}},
        {0x15009EC8, 1, game::fn::light_controller_plain_create.address, {32, T, G}},
        {0x15009600, 1, game::fn::light_controller_kind_l.address, {T, G}},
        {0x150095D8, 1, game::fn::light_controller_kind_i.address, {T, G}},
        {0x1500969C, 1, game::fn::light_controller_on_dbobj.address, {T, G}},
        {0x15009740, 1, game::fn::light_controller_kind_j.address, {T, G}},
        {0x150097A4, 1, game::fn::light_controller_kind_g.address, {T, G}},
        {0x150098D0, 1, game::fn::light_controller_kind_k.address, {T, G}},
        {0x15009870, 1, game::fn::lamp_create.address, {}},
        {0x15009844, 1, game::fn::swing_lamp_spawn.address, {1, T, G}},
        {0x1500A2AC, 52, game::fn::swing_lamp_spawn.address, {12, T, G}},
        {0x1500A2F4, 57, game::fn::light_controller_kind_h.address, {22, T, G}},
        {0x15009AEC, 1, game::fn::light_controller_kind_a.address, {2, 6, 0, 300, 2, T, G}},
        {0x15009DB0, 1, game::fn::light_controller_kind_a.address, {4, 6, 0, 300, 2, T, G}},
        {0x15009DFC, 1, game::fn::light_controller_kind_a.address, {5, 6, 0, 300, 2, T, G}},
        {0x1500A148, 1, game::fn::light_controller_kind_a.address, {10, 6, 0, 300, 2, T, G}},
        {0x1500A3C4, 1, game::fn::light_controller_kind_a.address, {15, 6, 0, 300, 2, T, G}},
        {0x1500A79C, 1, game::fn::light_controller_kind_a.address, {22, 6, 0, 300, 2, T, G}},
        {0x15009E48, 1, game::fn::light_controller_kind_c.address, {1, 1, 14, T, G}},
        {0x1500A454, 1, game::fn::light_controller_kind_c.address, {0, 5, 14, T, G}},
        {0x1500A21C, 1, game::fn::light_controller_kind_b.address, {7, 5, 300, 0, 0, T, G}},
        {0x1500A33C, 1, game::fn::light_controller_kind_b.address, {8, 5, 300, 0, 0, T, G}},
        {0x1500A380, 1, game::fn::light_controller_kind_b.address, {9, 40, 300, 0, 0, T, G}},
        {0x1500A55C, 1, game::fn::light_controller_kind_f.address, {1, 22, 0, none, 300, T, G}},
        {0x15009768, 1, game::fn::light_controller_kind_c.address, {0, 0, 14, T, G}},
        {0x1500A1E0, 1, game::fn::light_controller_kind_c.address, {1, 4, 14, T, G}},
        {0x1500A8C8, 1, game::fn::light_controller_kind_c.address, {0, 6, 14, T, G}},
        {0x15009D28, 1, game::fn::light_controller_kind_b.address, {1, 5, 300, 0, 0, T, G}},
        {0x15009E84, 1, game::fn::light_controller_kind_b.address, {3, 5, 300, 0, 0, T, G}},
        {0x1500A028, 1, game::fn::light_controller_kind_b.address, {5, 5, 300, 0, 0, T, G}},
        {0x1500A06C, 1, game::fn::light_controller_kind_b.address, {6, 5, 300, 0, 0, T, G}},
        {0x1500A410, 1, game::fn::light_controller_kind_b.address, {10, 5, 300, 0, 0, T, G}},
        {0x1500A490, 1, game::fn::light_controller_kind_b.address, {11, 5, 300, 0, 0, T, G}},
        {0x1500A4D4, 1, game::fn::light_controller_kind_b.address, {12, 41, 300, 0, 0, T, G}},
        {0x15009944, 1, game::fn::light_controller_kind_a.address, {1, 6, 0, 300, 2, T, G}},
        {0x15009B84, 1, game::fn::light_controller_kind_a.address, {3, 6, 0, 300, 2, T, G}},
        {0x1500A0B0, 1, game::fn::light_controller_kind_a.address, {7, 6, 0, 300, 2, T, G}},
        {0x1500A0FC, 1, game::fn::light_controller_kind_a.address, {9, 6, 0, 300, 2, T, G}},
        {0x1500A5A8, 1, game::fn::light_controller_kind_a.address, {17, 6, 0, 300, 2, T, G}},
        {0x1500A5F4, 1, game::fn::light_controller_kind_a.address, {18, 6, 0, 300, 2, T, G}},
        {0x1500A640, 1, game::fn::light_controller_kind_a.address, {19, 6, 0, 300, 2, T, G}},
        {0x15009818, 1, game::fn::swing_lamp_spawn.address, {0, T, G}},
    };
    for (const StarterCase& c : cases) {
        // Several handlers share a creator, so the record is cleared per case; the check for
        // exactly one call would otherwise fail from the second use of a creator onwards.
        neighbours.clear_calls();
        call_address(rdram, &ctx, c.handler, light, c.index);
        const auto made = neighbours.calls_to(c.creator);
        ASSERT_EQ(made.size(), 1u) << std::hex << c.handler;
        // Word 0 is the light, so one more word is asked for than the case lists, and expected
        // argument i is compared with word i + 1.
        const std::vector<uint32_t> words = test::declared_words(made[0], 1 + c.args.size());
        // Every creator takes the light as the LightRecord's address.
        EXPECT_EQ(test::DeclaredCall(*game::declared_routine(c.creator), made[0]).address("light"), light);
        for (size_t i = 0; i < c.args.size(); i++) {
            EXPECT_EQ(words[1 + i], c.args[i]) << std::hex << c.handler << " argument " << i + 1;
        }
    }
}

// These starters go through the general creator, which takes a 6-byte template. The index selects
// an id from a planted table and the id ends up in byte 4, so byte 4 reveals the row: 5 gives 33
// and 10 gives 43, the third entry of their tables, while 7 reads entry 7 directly.
TEST_F(RoomStart, IndexedIdsGoIntoTheControllerTemplate) {
    std::vector<std::vector<uint8_t>> templates;
    keep_first_argument(game::fn::light_controller_create.address, 6, templates);
    write_bytes(entity_light_data::plain_ids_a, {31, 32, 33, 34});
    write_bytes(entity_light_data::plain_ids_b, {41, 42, 43, 44, 45});
    write_bytes(entity_light_data::end_kinds + 7, {77});
    call_address(rdram, &ctx, 0x15009628, light, 5u);
    call_address(rdram, &ctx, 0x15009A38, light, 7u);
    call_address(rdram, &ctx, 0x150096C4, light, 10u);
    ASSERT_EQ(templates.size(), 3u);
    // Bytes 2 and 3 are the half-word 0x012C, which is 300 in the guest's big-endian order. The
    // templates are compared byte by byte, so the neighbouring id and flag bytes are covered as
    // well.
    EXPECT_EQ(templates[0], (std::vector<uint8_t>{0, 0xFF, 0x01, 0x2C, 33, 0}));
    EXPECT_EQ(templates[1], (std::vector<uint8_t>{2, 0xFF, 0x01, 0x2C, 77, 0}));
    EXPECT_EQ(templates[2], (std::vector<uint8_t>{0, 0xFF, 0x01, 0x2C, 43, 0}));
    const auto calls = neighbours.calls_to(game::fn::light_controller_create);
    EXPECT_EQ(calls[0].address("light"), light);
    EXPECT_EQ(calls[0].u32("size"), 0u);
}

TEST_F(RoomStart, DbObjectFollowerReadsTheRoomsRowAndNeedsTheObject) {
    std::vector<uint32_t> ids;
    bool present = true;
    // The fake fills the block with 0, 1, 2 up to 23 and answers in r2, the return register,
    // whether the object exists. The rising values make it possible to tell afterwards that the
    // last byte arrived in its place.
    neighbours.fake(game::fn::dbobj_follow_block_fill, [&](uint8_t* rdram, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::dbobj_follow_block_fill);
        ids.push_back(received.u32("id"));
        for (uint32_t i = 0; i < 24; i++) game::write_u8(rdram, received.address("block") + i, static_cast<uint8_t>(i));
        c->r2 = present ? 1 : 0;
    });
    std::vector<std::vector<uint8_t>> templates;
    // The creator is given a fixed result address here, so the test can look at what the starter
    // copies into the controller after it was made.
    keep_first_argument(game::fn::light_controller_create.address, 6, templates, 0x80300000);
    write_bytes(entity_light_data::follow_ids, {1, 2, 3, 4, 5, 6});
    // The same index 74 is run in two rooms. Room 6 reads id 5, at position 4 of the planted row,
    // and room 7 reads id 2, at position 1, so the two rooms' ids lie three entries apart.
    write_u32(rs::current_room, 6);
    call_address(rdram, &ctx, 0x1500A6D8, light, 74u);
    write_u32(rs::current_room, 7);
    call_address(rdram, &ctx, 0x1500A6D8, light, 74u);
    EXPECT_EQ(ids, (std::vector<uint32_t>{5, 2}));
    ASSERT_EQ(templates.size(), 2u);
    EXPECT_EQ(templates[0], (std::vector<uint8_t>{0, 23, 0x01, 0x2C, 0, 0}));
    // Byte 23 of the controller's block holds 23, so the copy reached the last of the 24 bytes
    // that the fill routine produced.
    EXPECT_EQ(read_u8(0x80300000 + lc::block + 23), 23);
    // With the object absent no third template may appear: the fill comes before the creation, and
    // its answer decides whether a controller is made at all.
    present = false;
    call_address(rdram, &ctx, 0x1500A6D8, light, 73u);
    EXPECT_EQ(templates.size(), 2u);
    // The kind-table follower: no DbObject, no controller.
    neighbours.fake(game::fn::dbobj_find, 0);
    call_address(rdram, &ctx, 0x1500A7E8, light, 80u);
    EXPECT_EQ(templates.size(), 2u);
    // With its DbObject: the follow block names it and holds its position.
    constexpr vaddr object = 0x80310000;
    const int16_t at[3] = {-12, 34, 560};
    // The object's position is three signed half-words from +0x10. They appear as floats in the
    // follow block, with the negative x keeping its sign.
    for (uint32_t k = 0; k < 3; k++) write_u16(object + 0x10 + 2 * k, static_cast<uint16_t>(at[k]));
    // Index 81 has to look up id 9, the second entry, so the row is the index less 80. The first
    // entry is 0 and would show up in found if the subtraction were missed.
    write_bytes(entity_light_data::follow_find_ids, {0, 9});
    std::vector<uint32_t> found;
    neighbours.fake(game::fn::dbobj_find, [&](uint8_t*, recomp_context* c) {
        found.push_back(neighbours.last(game::fn::dbobj_find).u32("id"));
        c->r2 = object;
    });
    // Reached as the game reaches it: through the starter word of its index.
    write_u32(entity_light_data::light_starters + 4 * 81, 0x1500A7E8);
    game::fn::light_starter_dispatch(rdram, &ctx, game::ptr(light), 81u);
    EXPECT_EQ(found, std::vector<uint32_t>{9});
    ASSERT_EQ(templates.size(), 3u);
    const vaddr block = 0x80300000 + lc::block;
    // The block starts with the constants -400 and 4, then the object's address at +8, then its
    // position from +12. Keeping the address is what lets the controller go on following the
    // object later.
    EXPECT_EQ((std::vector<float>{read_f32(block), read_f32(block + 4)}), (std::vector<float>{-400.0f, 4.0f}));
    EXPECT_EQ(read_u32(block + 8), object);
    EXPECT_EQ((std::vector<float>{read_f32(block + 12), read_f32(block + 16), read_f32(block + 20)}),
              (std::vector<float>{-12.0f, 34.0f, 560.0f}));
}

// The real colour slots and creator: the sixth colour slot is -1; a slot
// stays taken when its controller is refused. The two flash lights differ
// only in their scale.
TEST_F(RoomStart, ColourSlotsRunOutAtFive) {
    namespace et = effect_table_data;
    namespace ete = effect_table_entry;
    // The table starts empty but its entries are filled with 0x5A, so the fields checked below
    // have to be written when a slot is taken and cannot be leftover zeros.
    write_u32(et::effect_table_count, 0);
    for (uint32_t i = 0; i < et::capacity * ete::size; i++) write_u8(et::effect_table + i, 0x5A);
    // Three handlers take turns and are told apart by their scale. The six rounds run the list
    // twice, so handler 0 takes slots 0 and 3, handler 1 slots 1 and 4, and handler 2 slot 2 and
    // then finds no slot left.
    const std::pair<vaddr, float> handlers[] = {{0x15009F74, 60.0f}, {0x15009BD0, 90.0f}, {0x15009C7C, 50.0f}};
    std::vector<int32_t> slots;
    for (uint32_t i = 0; i < 6; i++) {
        // Freeing the controller does not hand its colour slot back, which is why the slot numbers
        // go on rising although there is one controller at a time.
        for (const vaddr c : controllers()) fn::object_unlink_free(rdram, &ctx, into(c));
        const auto& [handler, scale] = handlers[i % 3];
        call_address(rdram, &ctx, handler, light, 1u);
        const auto made = controllers();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(load(rdram, made[0], lc::kind), 16);
        EXPECT_EQ(load(rdram, made[0], lc::flags), 2);
        slots.push_back(read_s32(made[0] + lc::block));
        EXPECT_EQ(read_f32(made[0] + lc::block + 4), 0.0f);
        EXPECT_EQ(read_f32(made[0] + lc::block + 8), scale) << std::hex << handler;
    }
    // The sixth controller is still created and carries -1 as its slot. Code that reads the slot
    // word therefore has to expect a negative value.
    EXPECT_EQ(slots, (std::vector<int32_t>{0, 1, 2, 3, 4, -1}));
    // 0x15009F74's slot: (1, 0.1, 100 x 3 towards 255, 100, 100).
    EXPECT_EQ(read_u32(et::effect_table + ete::speed.offset), float_bits(0.1f));
    EXPECT_EQ(read_u32(et::effect_table + ete::mode.offset), 1u);
    EXPECT_EQ(colour_at(et::effect_table + ete::colour_a.offset), (std::array<uint8_t, 3>{100, 100, 100}));
    EXPECT_EQ(colour_at(et::effect_table + ete::colour_b.offset), (std::array<uint8_t, 3>{255, 100, 100}));
    // The flash lights' slots: (0, 0.0, black towards 220, 220, 255).
    for (const uint32_t slot : {1u, 2u}) {
        const vaddr entry = et::effect_table + ete::size * slot;
        EXPECT_EQ(read_u32(entry + ete::mode.offset), 0u) << slot;
        EXPECT_EQ(read_u32(entry + ete::speed.offset), float_bits(0.0f)) << slot;
        EXPECT_EQ(colour_at(entry + ete::colour_a.offset), (std::array<uint8_t, 3>{0, 0, 0})) << slot;
        EXPECT_EQ(colour_at(entry + ete::colour_b.offset), (std::array<uint8_t, 3>{220, 220, 255})) << slot;
    }
    // The count starts again at 2 and object creation is refused. It rises to 3 all the same,
    // since the slot is claimed before the controller is asked for and is not returned on failure.
    write_u32(et::effect_table_count, 2);
    make_objects();
    refuse = true;
    call_address(rdram, &ctx, 0x15009F74, light, 1u);
    EXPECT_EQ(read_u32(et::effect_table_count), 3u);
}

TEST_F(RoomStart, CycleAndGlowFillWhatTheirCreatorsMade) {
    constexpr vaddr made = 0x80300000;
    neighbours.fake(game::fn::light_controller_cycle_create, made);
    // One value is planted in row 4 of each of three tables, and the starter is called with index
    // 4. Preset, type and tail byte are thus checked to come from the same row.
    write_bytes(entity_light_data::cycle_patterns + 4, {3});
    write_bytes(entity_light_data::cycle_ids + 4, {9});
    write_bytes(entity_light_data::cycle_tails + 4, {0x42});
    call_address(rdram, &ctx, 0x15009990, light, 4u);
    const auto c = neighbours.calls_to(game::fn::light_controller_cycle_create).at(0);
    // The arguments are fetched by name and compared in one vector. The four phases, -1, 0, -1 and
    // 1, are passed as full words, hence 0xFFFFFFFF for the negative ones.
    EXPECT_EQ((std::vector<uint32_t>{c.address("light"), c.u32("preset"), c.u32("type"), c.u32("flags"), c.u32("lifetime"),
                                     c.u32("kind"), c.u32("phase0"), c.u32("phase1"), c.u32("phase2"), c.u32("phase3"),
                                     c.u32("extra"), c.u32("tag"), c.u32("group")}),
              (std::vector<uint32_t>{light, 3, 9, 2, 300, 12, 0xFFFFFFFF, 0, 0xFFFFFFFF, 1, 1, 255, 1}));
    // The tail byte is not an argument of the creator; the starter writes it into the controller
    // it gets back, so it has to wait until the creation has returned.
    EXPECT_EQ(read_u8(made + entity_light_data::cycle_tail), 0x42);
    // The glow particle carries the controller.
    neighbours.fake(game::fn::light_controller_kind_c, made);
    neighbours.fake(game::fn::col_select_set);
    neighbours.fake(game::fn::coltree_find_region, 0x80470000);
    std::vector<std::vector<uint8_t>> particles;
    constexpr vaddr particle = 0x80310000;
    keep_first_argument(game::fn::particle_spawn_simple.address, particle_template::size, particles, particle);
    // The matrix words are numbered from 0x10000, so a word copied to the wrong position, or a
    // copy that stops early, shows up by its value.
    for (uint32_t i = 0; i < 16; i++) write_u32(0x80089470 + 4 * i, 0x10000 + i);
    // The region point: x and z, each truncated; the float between is not read.
    write_f32(0x80096550, 12.75f);
    write_f32(0x80096554, 99.0f);
    write_f32(0x80096558, -30.5f);
    call_address(rdram, &ctx, 0x150097CC, light, 1u);
    ASSERT_EQ(particles.size(), 1u);
    const auto region = neighbours.calls_to(game::fn::coltree_find_region).back();
    // -30.5 becomes -30 and 12.75 becomes 12: the conversion truncates toward zero, where rounding
    // down would have given -31 for z.
    EXPECT_EQ((std::array<uint32_t, 2>{region.u32("x"), region.u32("z")}), (std::array<uint32_t, 2>{12, U32(-30)}));
    EXPECT_EQ(test::word_at(particles[0], particle_template::flags.offset), 0x000C0500u);
    EXPECT_EQ((std::array<uint8_t, 3>{particles[0][particle_template::extra.offset],
                                      particles[0][particle_template::matrix.offset],
                                      particles[0][particle_template::light_mode.offset]}),
              (std::array<uint8_t, 3>{6, 3, 0}));
    // Both matrices (by frame parity) hold the fixed modelview matrix.
    for (uint32_t p = 0; p < 2; p++) {
        // The particle holds two matrices of 64 bytes, one per frame parity. Both need filling at
        // the start because the first draw may fall on either parity.
        for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(read_u32(particle + particle::matrices + 64 * p + 4 * i), 0x10000 + i) << p;
    }
    EXPECT_EQ(test::half_at(particles[0], particle_template::sprite.offset), 33);
    EXPECT_EQ(test::word_at(particles[0], particle_template::view_owner.offset), 0x80470000u);
    // The particle's payload is the controller's address, stored after the spawn has returned.
    // That word is the link between the glow and the light that drives it.
    EXPECT_EQ(read_u32(particle + particle::payload), made);
    // Unlit, payload 4, in group 1's list with tag 0xFF.
    EXPECT_EQ(neighbours.calls_to(game::fn::particle_spawn_simple).at(0).words(
                  {"light_sets", "light_word", "payload", "tag", "group"}),
              (std::vector<uint32_t>{0, 0, 4, 255, 1}));
}

// ---- Thinning and slots ---------------------------------------------------

TEST_F(RoomStart, ThinningByViewCount) {
    // The index is that of the last view, so 0 means one view. The shift is 0, 1 or 2 and the
    // scale is 1 / 2^shift; with three and with four views the result is the same quarter.
    const std::tuple<int32_t, uint8_t, float> cases[] = {{0, 0, 1.0f}, {1, 1, 0.5f}, {2, 2, 0.25f}, {3, 2, 0.25f}};
    for (const auto& [last, shift, scale] : cases) {
        write_u32(rs::last_view_index, U32(last));
        call(func_1500E738);
        EXPECT_EQ(read_u8(rs::thinning_shift), shift) << last;
        EXPECT_EQ(read_f32(rs::thinning_scale), scale) << last;
    }
    // The case before this loop left 2 in the shift byte. With an index outside 0 to 3 the byte
    // has to read 2 as well.
    for (const int32_t last : {4, -1}) {
        write_u32(rs::last_view_index, U32(last));
        call(func_1500E738);
        EXPECT_EQ(read_u8(rs::thinning_shift), 2) << last;
    }
}

// The state is spread over parallel arrays for eleven slots: 20 bytes, one word and one state byte
// per slot. An idle slot has state -2 and not 0, so a plain clear of the whole area would not be a
// valid reset.
TEST_F(RoomStart, SlotResetLeavesElevenIdleSlots) {
    for (uint32_t i = 0; i < 0x130; i++) write_u8(rs::effect_asset_slots + i, 0x77);
    call(effect_asset_slots_reset);
    for (uint32_t i = 0; i < 11; i++) EXPECT_EQ(read_s8(rs::effect_asset_states + i), -2) << i;
    for (uint32_t i = 0; i < 220; i++) ASSERT_EQ(read_u8(rs::effect_asset_slots + i), 0) << i;
    for (uint32_t i = 0; i < 11; i++) EXPECT_EQ(read_u32(rs::effect_asset_words + 4 * i), 0u);
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(read_u8(rs::view_bytes_a + i), 0);
    // The twelfth state byte keeps its 0x77, which shows the state loop ends at eleven. The byte
    // was covered by the fill of 0x130 bytes made before the call.
    EXPECT_EQ(read_u8(rs::effect_asset_states + 11), 0x77);
}

// ---- Surface points -------------------------------------------------------

constexpr vaddr faces = 0x80280000, corners = 0x80281000, attributes = 0x80282000, points = 0x80290000;
// An address with no code behind it; the tests install a fake there and then name it in the
// callback table, as a surface type would name its builder.
constexpr vaddr builder = 0x15500200;

// Three corners of x, y and z in a row, then the attribute word that assigns the face to a surface
// group. Corner k, axis a is element 3k + a.
struct Face {
    std::array<int16_t, 9> xyz;
    uint32_t attribute;
};

// A room of faces on the active collision set, group data and builder rows.
void plant_faces(RoomStart& f, uint8_t* rdram, const std::vector<Face>& list) {
    // A face is three pointers to 8-byte vertices, and each vertex begins with its x, y and z
    // half-words. The corners are not shared between faces here: face i owns the 24 bytes from
    // corners + 24 x i.
    for (uint32_t i = 0; i < list.size(); i++) {
        for (uint32_t k = 0; k < 3; k++) {
            const vaddr v = corners + 24 * i + 8 * k;
            write_u32(rdram, faces + 12 * i + 4 * k, v);
            for (uint32_t a = 0; a < 3; a++) write_u16(rdram, v + 2 * a, static_cast<uint16_t>(list[i].xyz[3 * k + a]));
        }
        // The attribute words form a separate array with one word per face, matched by index and
        // not by pointer, so they have to be written in the same order as the faces.
        write_u32(rdram, attributes + 4 * i, list[i].attribute);
    }
    // The active collision set is described by three words: the face array, its count and the
    // attribute array. Writing them last makes the planted room the current one.
    write_u32(rdram, col_triangles, faces);
    write_u32(rdram, col_triangle_count, static_cast<uint32_t>(list.size()));
    write_u32(rdram, static_surface_words, attributes);
    (void)f;
}

// One face of the pattern builders, (4, -6, 2) to (14, 14, 32) and
// (-16, 34, 8), with the pattern's pairs halfway to V1, then halfway to V2
// (-3.5, 19, 12.5), and (0, 1): V2 itself; the group's scroll sizes 40 and 24.
void plant_pattern_face(RoomStart& f, uint8_t* rdram) {
    // A capacity of 20 leaves room for the points the pattern tests write at index 3 and 4, since
    // the writer stops once the count reaches capacity less one.
    write_u16(rdram, header + ass::capacity_offset, 20);
    write_u32(rdram, asd::points, points);
    plant_faces(f, rdram, {{{4, -6, 2, 14, 14, 32, -16, 34, 8}, 0}});
    // Worked through for the first pair: halfway from V0 to V1 is (9, 4, 17), and halfway from
    // there to V2 (-16, 34, 8) is (-3.5, 19, 12.5). In the second pair u = 0 stays at V0 and v = 1
    // goes the whole way to V2.
    const float pairs[] = {0.5f, 0.5f, 0.0f, 1.0f};
    for (uint32_t i = 0; i < 4; i++) write_f32(rdram, ass::pattern_pairs + 4 * i, pairs[i]);
    // The scroll sizes are two half-words per group, so group 2 has its pair at offset 8.
    write_u16(rdram, ass::group_scroll + 8, 40);
    write_u16(rdram, ass::group_scroll + 10, 24);
}

constexpr uint32_t attribute(uint32_t group, uint32_t variant, uint32_t shade_bits) {
    // The group is stored plus one, so that 0 in bits 16 to 19 can mean that a face has no group;
    // groups 0 to 14 fit. The variant starts at bit 20 and the shade at bit 5, so attribute(2, 5,
    // 0) is 0x00530000.
    return ((group + 1) << 16) | (variant << 20) | (shade_bits << 5);
}

TEST_F(RoomStart, SurfacesSkipEmptyCapacityRoom29AndRoom6WithoutPreload) {
    neighbours.fake(game::fn::col_select_set);
    neighbours.fake(game::fn::anim_surface_sort);
    // The fake builder reads its fifth argument, the number of points so far, and returns it plus
    // one, as if it had placed a single point. The running count the caller keeps can then be
    // predicted.
    neighbours.fake(builder, [](uint8_t* rdram, recomp_context* c) { c->r2 = game::arg_word(rdram, c, 4) + 1; });
    write_u32(asd::callback_table, builder);
    plant_faces(*this, rdram, {{{0, 0, 0, 10, 0, 0, 0, 0, 10}, attribute(0, 0, 0)}});
    // Capacity, room, preload flag and whether points are built. Room 6 appears twice, with the
    // flag off and on, and room 12 with the flag off shows that the flag matters for room 6 but
    // not there.
    const std::tuple<uint16_t, uint32_t, uint8_t, bool> cases[] = {
        {0, 12, 1, false}, {10, 29, 1, false}, {10, 6, 0, false}, {10, 6, 1, true}, {10, 12, 0, true}};
    for (const auto& [capacity, room, preload, builds] : cases) {
        neighbours.clear_calls();
        write_u16(header + ass::capacity_offset, capacity);
        write_u32(rs::current_room, room);
        write_u8(boot_data::preload_flag, preload);
        // The count starts at 5 in each case. A skipped room has to end with 0, so the early exit
        // clears what the previous room left; keeping the 5 would make later code use stale
        // points.
        write_u32(asd::point_count, 5);
        call(anim_surface_points_build);
        EXPECT_EQ(read_u32(asd::point_count), builds ? 1u : 0u) << room;
        EXPECT_EQ(neighbours.count(builder), builds ? 1u : 0u) << room;
    }
}

TEST_F(RoomStart, SurfacesHandEachFlaggedFaceToItsBuilder) {
    neighbours.fake(game::fn::col_select_set);
    neighbours.fake(game::fn::anim_surface_sort);
    neighbours.fake(builder, [](uint8_t* rdram, recomp_context* c) { c->r2 = game::arg_word(rdram, c, 4) + 2; });
    int32_t next_random = 0;
    // The random numbers count up from 0, so a stored result identifies the draw it came from. The
    // phase checks at the end of the test rely on this.
    neighbours.fake(game::fn::util_random,
                    [&](uint8_t*, recomp_context* c) { c->r2 = static_cast<gpr>(next_random++); });
    write_u16(header + ass::capacity_offset, 50);
    write_u32(rs::current_room, 12);
    // A group entry is four bytes, the surface type and then a half-word with its class; 0xFF
    // marks a group as unused. Filling all fifteen first keeps the two groups planted next as the
    // sole active ones.
    for (uint32_t g = 0; g < 15; g++) write_u16(ass::room_groups + 4 * g, 0xFF);
    write_u16(ass::room_groups + 4 * 2, 4);
    write_u16(ass::room_groups + 4 * 2 + 2, 2);
    write_u16(ass::room_groups + 0, 4);
    // 0x81 is class 1 with bit 0x80 added. The bit does not take part in the class lookup but puts
    // the group into the parity mask, which is why that mask ends as bit 0.
    write_u16(ass::room_groups + 2, 0x81);
    write_u8(asd::surface_types + 10 * 4 + 1, 3);  // type 4: three frames
    write_u32(asd::callback_table + 12, builder);
    // Selector rows are 32 bytes per class with four bytes per variant, so class 2 with variant 5
    // lies at 64 + 20. The entry is a callback number and a signed parameter; callback 1 is found
    // 12 bytes into the callback table.
    write_u16(asd::callback_selectors + 32 * 2 + 4 * 5, 1);
    write_u16(asd::callback_selectors + 32 * 2 + 4 * 5 + 2, static_cast<uint16_t>(-7));
    write_u16(asd::callback_selectors + 32 * 1, 1);
    write_u16(asd::callback_selectors + 32 * 1 + 2, 9);
    // The first face has nearly every bit set but 0 in bits 16 to 19, so it belongs to no group
    // and must be passed over. The other two belong to group 2 and group 0.
    plant_faces(*this, rdram, {{{}, 0xFFF0FFFF}, {{}, attribute(2, 5, 0)}, {{}, attribute(0, 0, 3)}});
    call(anim_surface_points_build);
    const auto calls = neighbours.calls_to(builder);
    ASSERT_EQ(calls.size(), 2u);
    // The builder gets parameter, variant, group, shade, count so far and face address. The
    // parameter -7 arrives sign-extended, and shade bits 0 become shade 3; the second face has
    // bits 3 and gets shade 0.
    EXPECT_EQ((std::vector<uint32_t>{calls[0].args[0], calls[0].args[1], calls[0].args[2], calls[0].args[3], calls[0].stack[0],
                                     calls[0].stack[1]}),
              (std::vector<uint32_t>{0xFFFFFFF9, 5, 2, 3, 0, faces + 12}));
    EXPECT_EQ((std::vector<uint32_t>{calls[1].args[0], calls[1].args[1], calls[1].args[2], calls[1].args[3], calls[1].stack[0],
                                     calls[1].stack[1]}),
              (std::vector<uint32_t>{9, 0, 0, 0, 2, faces + 24}));
    // Two faces with two points each. The second builder was handed 2 as the starting count, so
    // the builders append to one common array and the last return value is the total.
    EXPECT_EQ(read_u32(asd::point_count), 4u);
    EXPECT_EQ(read_u16(ass::group_faces + 4), 1);
    EXPECT_EQ(read_u16(ass::group_faces + 0), 1);
    EXPECT_EQ(read_u16(ass::group_faces + 2), 0);
    EXPECT_EQ(read_u32(ass::parity_groups), 1u);
    const auto sorts = neighbours.calls_to(game::fn::anim_surface_sort);
    ASSERT_EQ(sorts.size(), 1u);
    // The sort takes the index of the last point, not the number of points, so four points give 3.
    EXPECT_EQ(sorts[0].u32("hi"), 3u);
    // Phases: group 0 (three frames) draws one value per phase and one for
    // its direction byte; the last phase of a group decides the byte.
    EXPECT_EQ(read_s16(asd::kind_phases + 0), 0);
    // Group 0 takes its draws in pairs, phase then direction: 0 and 1, 2 and 3, 4 and 5, 6 and 7.
    // The second phase is therefore draw 2, and the direction byte keeps the value of the last
    // pair, 7.
    EXPECT_EQ(read_s16(asd::kind_phases + 2), 2 * 256);  // draw 2 mod 3
    EXPECT_EQ(read_s16(asd::kind_phases + 8), 0);         // group 1: none
    EXPECT_EQ(read_u8(asd::kind_directions + 0), 7);
}

// The writer takes the current count and returns the new one. With capacity 10 it fills indices 0
// to 8, and from 9 on it stores nothing and answers 9, even when it is handed 200. Callers can
// pass the result straight on without a check of their own.
TEST_F(RoomStart, PointWriterStopsOneShortOfCapacity) {
    write_u16(header + ass::capacity_offset, 10);
    write_u32(asd::points, points);
    // Twelve records of 14 bytes are filled, two more than the capacity, so that a write at or
    // just past the limit would be visible as a changed 0xEE.
    for (uint32_t i = 0; i < 14 * 12; i++) write_u8(points + i, 0xEE);
    write_u8(asd::kind_frame_counts + 1, 1);
    for (uint32_t n = 0; n < 9; n++) {
        EXPECT_EQ(call(anim_surface_point_write, n, 1u, 3u, 10u, 20u, 30u, 0u, 4u, 0u), static_cast<gpr>(n + 1));
    }
    for (const uint32_t n : {9u, 10u, 200u}) EXPECT_EQ(call(anim_surface_point_write, n, 1u, 3u, 10u, 20u, 30u, 0u, 4u, 0u), 9);
    // The first byte of record 9 is untouched, so a full array is left as it is and the last
    // record is not overwritten.
    EXPECT_EQ(read_u8(points + 14 * 9), 0xEE);
    const vaddr p = points + 14 * 8;
    EXPECT_EQ(read_s16(p + 4), 30);
    // Shade and group share a byte, with the shade from bit 5 up and the group below: shade 3 and
    // group 1 give 0x61.
    EXPECT_EQ(read_u8(p + 6), (3 << 5) | 1);  // full shade
    EXPECT_EQ(read_u8(p + 7), 60);            // one frame: no phase
    EXPECT_EQ(read_u8(p + 0xA), 4);
}

TEST_F(RoomStart, PointWriterPhaseSlotsAndSizes) {
    write_u16(header + ass::capacity_offset, 10);
    write_u32(asd::points, points);
    write_u8(asd::kind_frame_counts + 2, 4);
    write_u16(ass::group_scroll + 8, 40);
    write_u16(ass::group_scroll + 10, static_cast<uint16_t>(-40));
    call(anim_surface_point_write, 3u, 2u, 0u, 0u, 0u, 0u, 0u, 0u, 1u);
    // A group has four phase slots, and the point's index picks among them: group 2 starts at slot
    // 8 and point 3 takes the fourth, which gives 11. Neighbouring points therefore animate out of
    // step.
    EXPECT_EQ(read_u8(points + 14 * 3 + 7), 4 * 2 + 3);
    // With random range 0 the factor is 256, and (40 x 256) >> 10 is 10, a quarter of the slot's
    // size. The negative size gives -10, so the sign is carried through to the stored byte.
    EXPECT_EQ(read_s8(points + 14 * 3 + 0xC), 10);
    EXPECT_EQ(read_s8(points + 14 * 3 + 0xD), -10);
    // With the group's parity bit set, the same point takes slot 9 and not 11, that is 4 x 2 plus
    // the low bit of 3. Two of the four slots are then in use for such a group.
    write_u32(ass::parity_groups, 1u << 2);
    neighbours.fake(game::fn::util_random, 100);
    call(anim_surface_point_write, 3u, 2u, 0u, 0u, 0u, 0u, 128u, 0u, 1u);
    EXPECT_EQ(read_u8(points + 14 * 3 + 7), 4 * 2 + 1);
    // A draw of 100 with range 128 makes the factor 256 + 100 = 356, so 40 becomes 14240 >> 10 =
    // 13. One draw is made and serves both sizes here.
    EXPECT_EQ(read_s8(points + 14 * 3 + 0xC), (40 * 356) >> 10);
    EXPECT_EQ(neighbours.count(game::fn::util_random), 1u);
}

TEST_F(RoomStart, CentreFillSoundLevels) {
    neighbours.fake(game::fn::sound_play_at_position);
    write_u16(header + ass::capacity_offset, 1);  // full: the sound still plays
    write_u32(asd::points, points);
    // The centre (14 / 3, 16 / 3, 25 / 3), every corner word its own: each sum
    // is a third apart from a quarter.
    plant_faces(*this, rdram, {{{3, 7, -4, 13, 4, 9, -2, 5, 20}, 0}});
    // Parameter, far distance and near distance. The parameter is capped at 62, and the near
    // distance matches an eighth of the capped value, cut to an integer: 62 gives 7 and 40 gives
    // 5. 0xFFFF also ends at 62, so it is treated as large and not as -1.
    const std::tuple<uint32_t, uint32_t, uint32_t> cases[] = {{100, 62, 7}, {40, 40, 5}, {0xFFFF, 62, 7}, {62, 62, 7}};
    for (const auto& [parameter, level, second] : cases) {
        neighbours.clear_calls();
        // The count handed in is 0 and comes back as 0. With capacity 1 the array counts as full
        // from the start, so no point is stored, yet the sound is played once.
        EXPECT_EQ(call(anim_surface_fill_centre, parameter, 0u, 0u, 3u, 0u, faces), 0);
        const auto s = neighbours.calls_to(game::fn::sound_play_at_position);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ((std::vector<uint32_t>{s[0].u32("id"), s[0].u32("x"), s[0].u32("y"), s[0].u32("z"),
                                         s[0].u32("volume"), s[0].u32("far"), s[0].u32("near")}),
                  (std::vector<uint32_t>{77, 4, 5, 8, 0x8000, level, second}))
            << parameter;
    }
}

TEST_F(RoomStart, FaceFillOnAVerticalFaceKeepsTheCentroidHeight) {
    write_u16(header + ass::capacity_offset, 20);
    write_u32(asd::points, points);
    constexpr vaddr density = 0x80284000;
    // The table index passed as the first argument selects a pointer to floats: the density first,
    // then x and z offsets in pairs. Row 3 points at the block filled in below.
    write_u32(ass::density_tables + 4 * 3, density);
    for (const auto& [i, v] : std::vector<std::pair<uint32_t, float>>{{0, 2.0f}, {1, 10.0f}, {2, 5.0f}, {3, -10.0f}, {4, 20.0f}}) {
        write_f32(density + 4 * i, v);
    }
    // This face lies in the plane x = 0, so no height can be worked out from x and z. The centroid
    // is (0, 10, 10); the offsets (10, 5) and (-10, 20) move x and z, while y stays at 10 for both
    // points.
    plant_faces(*this, rdram, {{{0, 0, 0, 0, 30, 0, 0, 0, 30}, 0}});
    neighbours.fake(game::fn::util_random, 0);
    EXPECT_EQ(call(scatter_face_fill, 3u, 2u, 1u, 0u, 0u, faces), 2);
    EXPECT_EQ(read_s16(points + 0), 10);
    EXPECT_EQ(read_s16(points + 2), 10);
    EXPECT_EQ(read_s16(points + 4), 15);
    EXPECT_EQ(read_s16(points + 14), -10);
    EXPECT_EQ(read_s16(points + 16), 10);
    // Each call flips the bit of its group, here group 1, so that two fills of the same group do
    // not behave as the same turn. The next call flips it back to 0.
    EXPECT_EQ(read_u16(ass::alternation), 1u << 1);
    // A count below one pair places nothing and still toggles the bit.
    write_f32(density, 0.4f);
    // A density of 0.4 gives less than one pair, so the count of 5 comes back unchanged. The
    // toggle happens regardless, so it must not be moved behind an early exit.
    EXPECT_EQ(call(scatter_face_fill, 3u, 2u, 1u, 0u, 5u, faces), 5);
    EXPECT_EQ(read_u16(ass::alternation), 0u);
    // A sloped face, every corner word its own: each point sits on its plane.
    write_f32(density, 2.0f);
    // The plane through these corners has its normal along (1, -13, 4), so y = 10 + (dx + 4 dz) /
    // 13 around the centroid (15, 10, 9). For (10, 5) that is 10 + 30 / 13 = 12.3, and for (-10,
    // 20) it is 10 + 70 / 13 = 15.4; both are truncated when stored.
    plant_faces(*this, rdram, {{{-3, 4, -6, 39, 10, 3, 9, 16, 30}, 0}});
    EXPECT_EQ(call(scatter_face_fill, 3u, 2u, 1u, 0u, 0u, faces), 2);
    EXPECT_EQ((std::vector<int16_t>{read_s16(points + 0), read_s16(points + 2), read_s16(points + 4), read_s16(points + 14),
                                    read_s16(points + 16), read_s16(points + 18)}),
              (std::vector<int16_t>{25, 12, 14, 5, 15, 29}))
        << "the centroid (15, 10, 9) moved by (10, 5) and (-10, 20), at the plane's heights 12.3 and 15.4";
}

TEST_F(RoomStart, SlotConfigureTakesTheSpriteInfo) {
    // Sprite 7: flags 0x10 (both counts one short), 0x80 (step 2), 0x01 and
    // 0x08 (the two masks); five frames, 16 x 24.
    const vaddr info = asd::surface_types + 10 * 7;
    // 0x99 is 0x80, 0x10, 0x08 and 0x01 together, so this one type exercises the four flags at
    // once; the second configuration below clears them again.
    write_u8(info, 0x99);
    write_u8(info + 1, 5);
    write_u16(info + 4, 16);
    write_u16(info + 6, 24);
    write_u8(ass::group_pair_source + 3, 0x42);
    write_u16(ass::group_faces + 6, 9);
    // The third argument 0x85 is class 5 with bit 0x80 on top. The class is stored without that
    // bit, and the bit sets the slot's place in the parity mask.
    call(scatter_slot_configure, 3u, 7u, 0x85u);
    // Of the five frames, four are counted and the index for the disturbed state is 4 as well,
    // since flag 0x10 takes one frame away from the normal run and keeps the last one for that
    // state.
    EXPECT_EQ((std::array<uint8_t, 5>{read_u8(asd::kind_frame_counts + 3), read_u8(asd::kind_disturbed_frames + 3),
                                      read_u8(asd::kind_draw_modes + 3), read_u8(asd::kind_types + 3),
                                      read_u8(asd::kind_callback_classes + 3)}),
              (std::array<uint8_t, 5>{4, 4, 2, 7, 5}));
    EXPECT_EQ((std::array<int16_t, 2>{read_s16(ass::group_scroll + 12), read_s16(ass::group_scroll + 14)}),
              (std::array<int16_t, 2>{16, 24}));
    EXPECT_EQ((std::array<uint32_t, 3>{read_u32(ass::parity_groups), read_u32(asd::ping_pong_kinds),
                                       read_u32(asd::random_turn_kinds)}),
              (std::array<uint32_t, 3>{1u << 3, 1u << 3, 1u << 3}));
    // The face count planted as 9 has to be back at 0: it counts faces of the present room, and
    // the slot loader later decides by it whether a texture is needed.
    EXPECT_EQ(read_u16(ass::group_faces + 6), 0);
    // One source byte per slot is doubled into a pair, so slot 3 fills bytes 6 and 7 with the same
    // 0x42.
    EXPECT_EQ((std::array<uint8_t, 2>{read_u8(ass::group_pair_bytes + 6), read_u8(ass::group_pair_bytes + 7)}),
              (std::array<uint8_t, 2>{0x42, 0x42}));
    // Plain flags: the whole count, first frame 0, step 1, no mask bits.
    write_u8(info, 0);
    call(scatter_slot_configure, 5u, 7u, 0x05u);
    EXPECT_EQ((std::array<uint8_t, 3>{read_u8(asd::kind_frame_counts + 5), read_u8(asd::kind_disturbed_frames + 5),
                                      read_u8(asd::kind_draw_modes + 5)}),
              (std::array<uint8_t, 3>{5, 0, 1}));
    // Slot 5 was configured without bit 0x80, and the mask still holds bit 3 alone. Configuring a
    // slot must not clear the bits that earlier slots have set.
    EXPECT_EQ(read_u32(ass::parity_groups), 1u << 3);
    // An empty slot: no frames, no faces, the pair bytes all the same.
    write_u8(asd::kind_frame_counts + 4, 6);
    write_u16(ass::group_faces + 8, 2);
    write_u8(ass::group_pair_source + 4, 0x17);
    // Type 0xFF marks the slot as empty. Bit 0x80 is passed along on purpose to show that an empty
    // slot does not enter the parity mask.
    call(scatter_slot_configure, 4u, 0xFFu, 0x80u);
    EXPECT_EQ(read_u8(asd::kind_frame_counts + 4), 0);
    EXPECT_EQ(read_u16(ass::group_faces + 8), 0);
    EXPECT_EQ(read_u8(ass::group_pair_bytes + 9), 0x17);
    EXPECT_EQ(read_u32(ass::parity_groups), 1u << 3) << "no mask bit for an empty slot";
}

TEST_F(RoomStart, PatternFillSpansTheFaceAndSetsFrameCount87) {
    plant_pattern_face(*this, rdram);  // (-3.5, 19, 12.5) truncated toward 0
    // The arguments are number of pairs, variant, group, shade, count so far and face. Two pairs
    // are placed from index 3 on, so the new count is 5.
    EXPECT_EQ(call(scatter_face_pattern, 2u, 6u, 2u, 1u, 3u, faces), 5);
    const vaddr p = points + 14 * 3;
    EXPECT_EQ((std::array<int16_t, 3>{read_s16(p), read_s16(p + 2), read_s16(p + 4)}), (std::array<int16_t, 3>{-3, 19, 12}));
    EXPECT_EQ((std::array<int16_t, 3>{read_s16(p + 14), read_s16(p + 16), read_s16(p + 18)}),
              (std::array<int16_t, 3>{-16, 34, 8}));
    // Shade 1 in the upper bits and group 2 below give 0x22. The variant 6 is stored separately in
    // byte +0xA, unpacked.
    EXPECT_EQ(read_u8(p + 6), (1 << 5) | 2);
    EXPECT_EQ(read_u8(p + 0xA), 6);
    EXPECT_EQ((std::array<int8_t, 2>{read_s8(p + 0xC), read_s8(p + 0xD)}), (std::array<int8_t, 2>{10, 6}))
        << "random range 0: a quarter of the slot's size";
    EXPECT_EQ(read_u8(asd::kind_frame_counts + 2), 87);
    // No points: nothing placed, the frame count set all the same.
    write_u8(asd::kind_frame_counts + 2, 3);
    // With zero pairs the loop does not run and the count 5 comes back, but 87 is still stored as
    // the group's frame count. The group's setting thus does not depend on the face having points.
    EXPECT_EQ(call(scatter_face_pattern, 0u, 6u, 2u, 1u, 5u, faces), 5);
    EXPECT_EQ(read_u8(asd::kind_frame_counts + 2), 87);
}

// The pattern builders: the random one draws a scroll size per point, the
// fixed ones none and leave their frame count, also with no points.
TEST_F(RoomStart, PatternBuildersByRangeAndFrameCount) {
    plant_pattern_face(*this, rdram);
    neighbours.fake(game::fn::util_random, 100);
    // One row per builder. A frame count of -1 marks the builder that leaves the group's count
    // alone, and the same sign tells the loop that random draws are expected from it.
    struct Case {
        recomp_func_t* builder;
        int frames;             // the group's frame count after, -1 unchanged
        int8_t width, height;   // of each point
    } const cases[] = {{anim_surface_fill_pattern, -1, (40 * 356) >> 10, (24 * 356) >> 10},
                       {anim_surface_fill_fixed_8, 8, 10, 6},
                       {anim_surface_fill_fixed_33, 33, 10, 6}};
    for (const Case& c : cases) {
        neighbours.clear_calls();
        // 3 is neither 8 nor 33, so it is visible whether a builder replaced the group's frame
        // count or left it. It is planted again before the call without points.
        write_u8(asd::kind_frame_counts + 2, 3);
        EXPECT_EQ(call(c.builder, 2u, 6u, 2u, 1u, 3u, faces), 5);
        // Two points are placed, so the random builder draws twice: one number per point, shared
        // by its two sizes.
        EXPECT_EQ(neighbours.count(game::fn::util_random), c.frames < 0 ? 2u : 0u);
        for (uint32_t n = 3; n < 5; n++) {
            const vaddr p = points + 14 * n;
            EXPECT_EQ((std::array<int8_t, 2>{read_s8(p + 0xC), read_s8(p + 0xD)}), (std::array<int8_t, 2>{c.width, c.height}))
                << n;
        }
        EXPECT_EQ((std::array<int16_t, 3>{read_s16(points + 42), read_s16(points + 44), read_s16(points + 46)}),
                  (std::array<int16_t, 3>{-3, 19, 12}));
        EXPECT_EQ(read_u8(asd::kind_frame_counts + 2), c.frames < 0 ? 3 : c.frames);
        write_u8(asd::kind_frame_counts + 2, 3);
        EXPECT_EQ(call(c.builder, 0u, 6u, 2u, 1u, 5u, faces), 5);
        EXPECT_EQ(read_u8(asd::kind_frame_counts + 2), c.frames < 0 ? 3 : c.frames);
    }
}

// The written interpolation a = p0 + (p1 - p0) u, then a + (p2 - a) v: at
// these corners and (u, v) = (0.9, 0.7) the regrouped forms p0 (1 - u) +
// p1 u and a + p2 v - a v land just under 2 and 9 and truncate to 1 and 8.
TEST_F(RoomStart, PatternPointsInterpolateAsWritten) {
    write_u16(header + ass::capacity_offset, 20);
    write_u32(asd::points, points);
    // Traced for x: -30 + 20 x 0.9 = -12, then -12 + 20 x 0.7 = 2. For y: -12 again, then -12 + 30
    // x 0.7 = 9. For z: 5 + 4 x 0.9 = 8.6, then 8.6 - 11.6 x 0.7 = 0.48, which truncates to 0.
    plant_faces(*this, rdram, {{{-30, -30, 5, -10, -10, 9, 8, 18, -3}, 0}});
    write_f32(ass::pattern_pairs, 0.9f);
    write_f32(ass::pattern_pairs + 4, 0.7f);
    EXPECT_EQ(call(anim_surface_fill_fixed_8, 1u, 0u, 2u, 3u, 4u, faces), 5);
    const vaddr p = points + 14 * 4;
    EXPECT_EQ((std::array<int16_t, 3>{read_s16(p), read_s16(p + 2), read_s16(p + 4)}), (std::array<int16_t, 3>{2, 9, 0}));
}

// A type whose record byte 0 has bit 4 draws a second value for the t
// scroll: kT = k + 4 (U mod r), each draw its own.
TEST_F(RoomStart, PointWriterDrawsTheTScrollApartForBit4Types) {
    write_u16(header + ass::capacity_offset, 10);
    write_u32(asd::points, points);
    constexpr uint32_t type = 6;
    // The writer is handed a group and finds the surface type through the group's type byte, so
    // group 2 has to be tied to type 6 before the flag in the type's record has an effect.
    write_u8(asd::kind_types + 2, type);
    write_u8(asd::kind_frame_counts + 2, 1);
    write_u16(ass::group_scroll + 8, 40);
    write_u16(ass::group_scroll + 10, static_cast<uint16_t>(-24));
    const uint32_t drawn[] = {300, 77};  // 300 mod 128 = 44: k = 300
    size_t next = 0;
    neighbours.fake(game::fn::util_random, [&](uint8_t*, recomp_context* c) { c->r2 = drawn[next++ % 2]; });
    // Record flags, the two stored sizes and the number of draws. 0x0B has the other low bits set
    // but not 0x04, so it behaves like an unflagged type. With 0x04 the second factor is 300 + 4 x
    // 77 = 608.
    const std::tuple<uint8_t, int8_t, int8_t, size_t> cases[] = {
        {0x04, (40 * 300) >> 10, (-24 * (300 + 4 * 77)) >> 10, 2}, {0x0B, (40 * 300) >> 10, (-24 * 300) >> 10, 1}};
    for (const auto& [record_flags, s, t, draws] : cases) {
        SCOPED_TRACE(record_flags);
        neighbours.clear_calls();
        next = 0;
        write_u8(asd::surface_types + asd::surface_type_row * type, record_flags);
        call(anim_surface_point_write, 3u, 2u, 0u, 0u, 0u, 0u, 128u, 0u, 0u);
        // The shift rounds downwards for negative products: -24 x 608 = -14592 gives -15 and not
        // -14, and -24 x 300 = -7200 gives -8. Replacing it by a division would change these
        // values by one.
        EXPECT_EQ((std::array<int8_t, 2>{read_s8(points + 14 * 3 + 0xC), read_s8(points + 14 * 3 + 0xD)}),
                  (std::array<int8_t, 2>{s, t}));
        EXPECT_EQ(neighbours.count(game::fn::util_random), draws);
    }
}

// The reset clears what the previous room's points left and the frame's
// draw state; the room load empties the group list and the texture areas
// and loads the room's groups, 60 bytes at most, into the list.
TEST_F(RoomStart, SurfaceResetAndRoomLoadClearThePreviousRoom) {
    for (const vaddr b : {asd::flipbook_phase, asd::flipbook_count}) write_u8(b, 0xA5);
    const vaddr words[] = {ass::parity_groups, asd::ping_pong_kinds, asd::random_turn_kinds, asd::point_count,
                           asd::quad_buffers, asd::quad_buffers + 4};
    for (const vaddr w : words) write_u32(w, 0x5A5A5A5A);
    write_u32(asd::quad_limit, 7);
    // The reset zeroes the frame's counters, masks and buffers but restores the quad limit to 110.
    // The limit is a budget that lowers over time in use, so leaving it at 0 or at the planted 7
    // would limit drawing in the new room.
    call(anim_surface_reset);
    EXPECT_EQ((std::array<uint8_t, 2>{read_u8(asd::flipbook_phase), read_u8(asd::flipbook_count)}), (std::array<uint8_t, 2>{0, 0}));
    for (const vaddr w : words) EXPECT_EQ(read_u32(w), 0u) << std::hex << w;
    EXPECT_EQ(read_u32(asd::quad_limit), 110u);

    // The asset load is faked and stores nothing, so the group list can be seen as the clear left
    // it, before the room's own data would fill it.
    neighbours.fake(game::fn::asset_load_to);
    const std::pair<vaddr, uint32_t> areas[] = {{ass::room_groups, 60}, {asd::kind_sources, 240}, {asd::kind_textures, 1560}};
    // The texture area runs on into the records; the bytes round the three stay.
    const vaddr beside[] = {ass::room_groups - 1, ass::room_groups + 60, asd::kind_textures - 1, asd::kind_sources + 240};
    for (const auto& [at, size] : areas) {
        for (uint32_t i = 0; i < size; i++) write_u8(at + i, 0xEE);
    }
    for (const vaddr b : beside) write_u8(b, 0xEE);
    call(anim_surface_room_load, 23u);
    for (const auto& [at, size] : areas) {
        uint32_t left = 0;
        // The bytes that are not 0 are counted per area and checked once, which reports one
        // failure with the area's address instead of up to 1560 single ones.
        for (uint32_t i = 0; i < size; i++) left += read_u8(at + i) != 0;
        EXPECT_EQ(left, 0u) << std::hex << at;
    }
    for (const vaddr b : beside) EXPECT_EQ(read_u8(b), 0xEE) << std::hex << b;
    const auto load = neighbours.calls_to(game::fn::asset_load_to).at(0);
    EXPECT_EQ(load.address("destination"), ass::room_groups);
    // The load gets 60 bytes as its limit, which is fifteen groups of four bytes, followed by the
    // asset path with the room number 23 in it.
    EXPECT_EQ(test::declared_words(load, 1, 6), (std::vector<uint32_t>{60, 3, 12, 23, 10}));
}

TEST_F(RoomStart, SlotsLoadOnlyUsedSlotsAndType59) {
    std::vector<uint32_t> found;
    // The fake records the type in each request and reports a size of 0x123, or 0 for type 6. The
    // source address is the same for them all, so slots differ by size and by whether the address
    // was stored.
    neighbours.fake(game::fn::asset_find, [&](uint8_t* rdram, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::asset_find);
        // The path's second word, past the declared two: read as passed.
        found.push_back(received.raw().args[3]);
        // Type 6's asset has an info word of 0.
        game::write_u32(rdram, received.address("size"), received.raw().args[3] == 6 ? 0 : 0x123);
        c->r2 = 0x00400000;
    });
    // Groups 1 to 5 get types 5, 59, 5, 6 and 7. Group 1 has no faces and must be skipped. Group 2
    // has none either but is of type 59, which is loaded regardless. Groups 3 to 5 have faces.
    for (uint32_t g = 0; g < 15; g++) write_u16(ass::room_groups + 4 * g, 0xFF);
    write_u16(ass::room_groups + 4, 5);
    write_u16(ass::room_groups + 8, 59);
    write_u16(ass::room_groups + 12, 5);
    write_u16(ass::room_groups + 16, 6);
    write_u16(ass::room_groups + 20, 7);
    write_u16(ass::group_faces + 6, 2);
    write_u16(ass::group_faces + 8, 1);
    write_u16(ass::group_faces + 10, 1);
    // v / n is not whole: t = ((107 / 4) x 64) / 5 - 1 in integers.
    for (const uint32_t type : {5u, 59u}) {
        // In integer steps: 107 / 4 = 26, 26 x 64 = 1664, 1664 / 5 = 332, less one is 331. Done in
        // floating point or in another order, the result would be different, so the order of the
        // divisions matters.
        write_u16(asd::surface_types + 10 * type + 2, 107);
        write_u8(asd::surface_types + 10 * type + 8, 4);
    }
    // Type 6's asset has no info word, type 7 no texture value: neither
    // loads anything, and v counts as 0.
    write_u16(asd::surface_types + 10 * 6 + 2, 50);
    write_u8(asd::surface_types + 10 * 6 + 8, 2);
    write_u16(asd::surface_types + 10 * 7 + 2, 0);
    write_u8(asd::surface_types + 10 * 7 + 8, 3);
    write_u32(asd::kind_sources, 0x99);
    call(scatter_slots_load);
    // Type 5 is listed once although two groups name it, because the group without faces does not
    // ask for its asset. The order is that of the groups.
    EXPECT_EQ(found, (std::vector<uint32_t>{59, 5, 6, 7}));
    EXPECT_EQ(read_u32(asd::kind_sources), 0u);
    EXPECT_EQ(read_u32(asd::kind_sources + 16), 0u);
    const vaddr s3 = asd::kind_sources + 48;
    EXPECT_EQ(read_u32(s3), 0x00400000u);
    // The reported size 0x123 is stored as 0x130, rounded up to the next multiple of 16.
    EXPECT_EQ(read_u32(s3 + 4), 0x130u);
    EXPECT_EQ(read_s16(asd::kind_extents + 12), 127);
    EXPECT_EQ(read_s16(asd::kind_extents + 14), 331);
    const vaddr s4 = asd::kind_sources + 64, s5 = asd::kind_sources + 80;
    // Group 4, with a size of 0, keeps an empty source and size. Group 5 has no texture value, so
    // its source stays 0 while the rounded size is stored. Code that uses a slot has to look at
    // the source word, not at the size.
    EXPECT_EQ((std::array<uint32_t, 4>{read_u32(s4), read_u32(s4 + 4), read_u32(s5), read_u32(s5 + 4)}),
              (std::array<uint32_t, 4>{0, 0, 0, 0x130}));
    // The first extent is 32 x n - 1, so n = 2 gives 63 and n = 3 gives 95. The second comes out
    // as 0 - 1 = -1, because the texture value counts as 0 in both groups.
    EXPECT_EQ((std::array<int16_t, 4>{read_s16(asd::kind_extents + 16), read_s16(asd::kind_extents + 18),
                                      read_s16(asd::kind_extents + 20), read_s16(asd::kind_extents + 22)}),
              (std::array<int16_t, 4>{63, -1, 95, -1}));
}

TEST_F(RoomStart, ScatterDrawStateResetRestoresTheBudget) {
    write_u32(asd::quad_limit, 7);
    write_u32(asd::quad_buffers, 0x80300000);
    write_u32(asd::quad_buffers + 4, 0x80310000);
    write_u32(asd::points, 0x80320000);
    // The quad buffers are forgotten and the limit is set back to 110, but the point array's
    // address has to survive: the points belong to the room and not to the draw state.
    call(scatter_draw_state_reset, 0x5Au);
    EXPECT_EQ((std::array<uint32_t, 3>{read_u32(asd::quad_limit), read_u32(asd::quad_buffers), read_u32(asd::quad_buffers + 4)}),
              (std::array<uint32_t, 3>{110, 0, 0}));
    EXPECT_EQ(read_u32(asd::points), 0x80320000u);
}

// ---- Per-room set-ups -----------------------------------------------------

TEST_F(RoomStart, LevelPointsMakeSeventeenTimedObjects) {
    make_objects();
    // The delay is 10 + (draw & 127). 0 and 127 are the ends of the range, 0xFFFFFFFF shows that
    // the mask is applied, and 128 wraps to 0, so the first four timers are 10, 137, 137 and 10.
    draws->script_u32({0, 127, 0xFFFFFFFF, 128});
    call(level_setup_points);
    const auto made = objects_made();
    ASSERT_EQ(made.size(), 17u);
    const int16_t expected[] = {10, 137, 137, 10};
    for (uint32_t i = 0; i < 17; i++) {
        const vaddr o = first_object + 0x200 * i;
        const int16_t timer = read_s16(o + simple_object::timer.offset);
        if (i < 4) {
            EXPECT_EQ(timer, expected[i]);
        }
        // The remaining thirteen objects use draws the test did not script, so their timers are
        // checked against the possible range and not against a value.
        EXPECT_GE(timer, 10);
        EXPECT_LE(timer, 137);
        // The byte behind the four half-words is 1 for the points numbered 6 and 16 and 0 for the
        // others, so it has to be kept with its point if the table is reordered.
        EXPECT_EQ(read_u8(payload_of(i) + 8), (i == 6 || i == 16) ? 1 : 0) << i;
        EXPECT_EQ(read_s8(o + simple_object::expire.offset), 1);
    }
    // Each point's four halves in their order.
    const auto halves = [&](uint32_t i) {
        return std::vector<int16_t>{read_s16(payload_of(i)), read_s16(payload_of(i) + 2), read_s16(payload_of(i) + 4),
                                    read_s16(payload_of(i) + 6)};
    };
    EXPECT_EQ(halves(0), (std::vector<int16_t>{386, 571, -1576, 422}));
    EXPECT_EQ(halves(16), (std::vector<int16_t>{1932, 2181, -1266, -623}));
}

TEST_F(RoomStart, SmallSpawnersFillTheirHandlerObjects) {
    make_objects();
    // The ambient cycle: one clocked draw per channel, red first; F is the
    // low half of the word times the clock (3) times the channel's scale, the
    // phase 2F times its factor. Low halves 0x4000, 0x2000, 0x1000: neither
    // the words' own low halves nor their low halves times 3.
    clock = 3;
    // With clock 3, 0x1C000 becomes 0x54000 with low half 0x4000, so F = 16384 / 65536 = 0.25. The
    // next is 0x2000 / 16384 = 0.5, and the last 0x1000 x 3 / 65536 = 0.1875. The phases 2F x
    // scale are then 0.5, 4 and 6.
    draws->script_u32({0x1C000, 0x26000, 0x3B000});
    const float f_scales[3] = {1.0f / 65536, 1.0f / 16384, 3.0f / 65536};
    const float scales[3] = {1.0f, 4.0f, 16.0f}, rates[3] = {0.5f, 0.25f, 0.125f};
    // The constants are laid out as three pairs of F scale and phase factor from 0x80095BB8,
    // followed directly by the three rates at 0x80095BD0.
    for (uint32_t c = 0; c < 3; c++) {
        write_f32(0x80095BB8 + 8 * c, f_scales[c]);
        write_f32(0x80095BBC + 8 * c, scales[c]);
        write_f32(0x80095BD0 + 4 * c, rates[c]);
    }
    call(ambient_sine_start, 0x5Au);
    // The clock is read once per channel, not once for the whole object, so the draws of the three
    // channels do not have to share one clock value.
    EXPECT_EQ(clock_reads, 3u);
    std::vector<float> payload;
    for (uint32_t i = 0; i < 12; i++) payload.push_back(read_f32(payload_of(0) + 4 * i));
    // F = 0.25, 0.5, 0.1875.
    EXPECT_EQ(payload, (std::vector<float>{35, 35, 60, 34, 30, 50, 0.5f, 4.0f, 6.0f, 0.5f, 0.25f, 0.125f}));
    const vaddr cycle = first_object;
    EXPECT_EQ((std::array<int32_t, 5>{read_s16(cycle + simple_object::timer.offset), read_s8(cycle + simple_object::expire.offset),
                                      read_s8(cycle + simple_object::update.offset), read_s8(cycle + simple_object::draw.offset),
                                      read_u8(cycle + simple_object::kind.offset)}),
              (std::array<int32_t, 5>{300, -1, 45, -1, 0}));

    // The character follower ignores the tag and group it is handed.
    constexpr vaddr character = 0x80250000, entity = 0x80251000;
    write_u8(character + 0x3B, 0x21);
    // The tag 0x12 and group 0 passed here differ from the 0xFF and 1 the object is created with,
    // which is how the test sees that the two arguments have no effect.
    call(char_follow_object_69, character, 0x12u, 0u);
    EXPECT_EQ((std::array<uint32_t, 2>{objects_made()[1].u32("tag"), objects_made()[1].u32("group")}),
              (std::array<uint32_t, 2>{0xFF, 1}));
    EXPECT_EQ(read_u32(payload_of(1)), character);
    EXPECT_EQ(read_u8(payload_of(1) + 4), 0x21);
    EXPECT_EQ(read_s8(first_object + 0x200 + simple_object::update.offset), 69);

    // The entity follower: kind 57, (entity, 0.0, entity byte +0x14).
    write_u8(entity + 0x14, 0x33);
    // The float's place is filled with ones first, so the 0 read back later was stored by the
    // follower and is not just cleared memory.
    write_u32(payload_of(2) + 4, 0xFFFFFFFF);
    call(entity_follow_object_70, entity);
    EXPECT_EQ((std::array<uint32_t, 3>{read_u32(payload_of(2)), read_u32(payload_of(2) + 4), read_u8(payload_of(2) + 8)}),
              (std::array<uint32_t, 3>{entity, 0, 0x33}));
    EXPECT_EQ((std::array<int32_t, 2>{read_s8(first_object + 0x400 + simple_object::update.offset),
                                      read_u8(first_object + 0x400 + simple_object::kind.offset)}),
              (std::array<int32_t, 2>{70, 57}));

    // A refused object: nothing stored.
    refuse = true;
    call(entity_follow_object_70, entity);
    // The request for a refused object is still recorded, so the total rises to four: three
    // objects made and one turned down. The routine has to return without touching a payload in
    // that case.
    EXPECT_EQ(objects_made().size(), 4u);
}

// The kind-66 follower takes the tag and group it is handed; objects 71
// and 72 differ only in their update routine.
TEST_F(RoomStart, FollowerWithItsListAndTheFiftyFiftyObjects) {
    constexpr vaddr character = 0x80250000;
    write_u8(character + 0x3B, 0x21);
    write_u16(payload_of(0) + 6, 0x7777);  // objects made here are not cleared
    // Replaces the fixture's creation fake with one that hands out addresses and does not clear
    // them. The 0x7777 planted in the payload then shows that the follower zeroes its half-word at
    // +6 itself.
    neighbours.fake(game::fn::object_create, [this](uint8_t*, recomp_context* c) {
        const vaddr o = next_object;
        next_object += 0x200;
        c->r2 = reg_of(o);
    });
    call(char_follow_object_85, character, 0x12u, 0u);
    // The arguments 0xDEAD and 0xBEEF are there to be ignored: both objects come out with the
    // fixed payload 50, 50, 0 and the same tag and group.
    call(handler_object_71, 0xDEADu);
    call(handler_object_72, 0xBEEFu);
    const auto made = objects_made();
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ((std::array<uint32_t, 2>{made[0].u32("tag"), made[0].u32("group")}), (std::array<uint32_t, 2>{0x12, 0}));
    EXPECT_EQ((std::array<uint32_t, 3>{read_u32(payload_of(0)), read_u8(payload_of(0) + 4), read_u16(payload_of(0) + 6)}),
              (std::array<uint32_t, 3>{character, 0x21, 0}));
    const int32_t updates[3] = {85, 71, 72}, kinds[3] = {66, 0, 0};
    for (uint32_t i = 0; i < 3; i++) {
        const vaddr o = first_object + 0x200 * i;
        EXPECT_EQ((std::array<int32_t, 4>{read_s16(o + simple_object::timer.offset), read_s8(o + simple_object::update.offset),
                                          read_s8(o + simple_object::draw.offset), read_u8(o + simple_object::kind.offset)}),
                  (std::array<int32_t, 4>{300, updates[i], -1, kinds[i]}))
            << i;
    }
    for (const uint32_t i : {1u, 2u}) {
        EXPECT_EQ((std::array<float, 3>{read_f32(payload_of(i)), read_f32(payload_of(i) + 4), read_f32(payload_of(i) + 8)}),
                  (std::array<float, 3>{50, 50, 0}));
        EXPECT_EQ((std::array<uint32_t, 2>{made[i].u32("tag"), made[i].u32("group")}), (std::array<uint32_t, 2>{0xFF, 1}));
    }
}

TEST_F(RoomStart, WaveRaysAnimateObject216ThenBuildTheRays) {
    neighbours.fake(game::fn::dbobj_wave_create);
    neighbours.fake(game::fn::flash_points_init);
    call(level_setup_wave_rays);
    // The animation on the object has to be set up before the rays are built, and both run once.
    ASSERT_EQ(order_of({game::fn::dbobj_wave_create.address, game::fn::flash_points_init.address}),
              (std::vector<vaddr>{game::fn::dbobj_wave_create.address, game::fn::flash_points_init.address}));
    const auto c = neighbours.calls_to(game::fn::dbobj_wave_create)[0];
    // The position words are narrowed to 16 bits before the comparison, since x, y and z are
    // signed half-words: -3500 is compared by value whatever the upper half of the argument word
    // holds.
    EXPECT_EQ((std::vector<int32_t>{int32_t(c.u32("flags")), int32_t(c.u32("id")), int16_t(c.u32("x")), int16_t(c.u32("y")),
                                    int16_t(c.u32("z")), int32_t(c.u32("radius")), int32_t(c.u32("step")),
                                    int32_t(c.u32("phase_scale")), int32_t(c.u32("colour_1")), int32_t(c.u32("colour_6"))}),
              (std::vector<int32_t>{1, 216, -3500, 0, 1211, 15000, 77, 15, 127, 127}));
    EXPECT_EQ((std::array<float, 2>{c.f32("direction"), c.f32("amplitude")}), (std::array<float, 2>{0.0f, 30.0f}));
}

TEST_F(RoomStart, FlickerListTenEntriesAtTheirTargets) {
    neighbours.fake(game::fn::tex_scroll_add_level);
    neighbours.fake(game::fn::texture_wobble_setup);
    make_objects();
    // The fake uses the moment of the level change to write its own targets, 117 + 7 x i, into the
    // list. That works because the list exists and is published before this call is made.
    neighbours.fake(game::fn::ambient_level_set, [](uint8_t* rdram, recomp_context* c) {
        const vaddr list = game::read_u32(rdram, room_setup_data::flicker_list);
        for (uint32_t i = 0; i < 10; i++) game::write_u16(rdram, list + 10 * i + 8, static_cast<uint16_t>(117 + 7 * i));
    });
    test::watch_library_copies(neighbours);
    call(level_setup_flicker);
    const vaddr list = read_u32(room_setup_data::flicker_list);
    ASSERT_NE(list, 0u);
    // The list is cleared, the two handlers' payloads copied in from the
    // frame (after the spawner's own clear of each object's words).
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              (std::vector<std::string>{test::library_clear(list, 100), test::library_clear(first_object + 0x14, 16),
                                        test::library_copy(payload_of(0), test::on_stack, 4),
                                        test::library_clear(first_object + 0x214, 16),
                                        test::library_copy(payload_of(1), test::on_stack, 8)}));
    for (uint32_t i = 0; i < 10; i++) {
        const vaddr e = list + 10 * i;
        // The ten entries are split between two values in the first byte: entries 0 to 4 have 0
        // and entries 5 to 9 have 1.
        EXPECT_EQ(read_u8(e), i / 5);
        EXPECT_EQ(read_s8(e + 2), -1);
        EXPECT_LT(read_s16(e + 4), 5);
        // The current value at +6 equals the target at +8 that the faked call planted. An entry
        // filled in from its target before that call would still hold the earlier value and fail
        // here.
        EXPECT_EQ(read_s16(e + 6), read_s16(e + 8));
        EXPECT_GE(read_s16(e + 6), 117);
        EXPECT_LE(read_s16(e + 6), 185);
    }
    EXPECT_EQ(neighbours.calls_to(game::fn::ambient_level_set).at(0).u32("level"), 100u);
    const auto wobble = neighbours.calls_to(game::fn::texture_wobble_setup).at(0);
    EXPECT_EQ((std::vector<uint32_t>{wobble.u32("paused"), wobble.u32("speed"), wobble.u32("amplitude")}),
              (std::vector<uint32_t>{0, 173, 117}));
    // Of the two handler objects made, it is the second, 0x200 behind the first, whose address is
    // kept for later use.
    EXPECT_EQ(read_u32(room_setup_data::flicker_object), first_object + 0x200);
}

// Each set-up's scrolls: display list, texture key, mode, every load, the
// unread word, list slot, s step and t step; keys and lists all distinct.
TEST_F(RoomStart, TextureScrollsOfEachRoomSetUp) {
    neighbours.fake(game::fn::tex_scroll_add_level);
    neighbours.fake(game::fn::texture_wobble_setup);
    neighbours.fake(game::fn::ambient_level_set);
    make_objects();
    constexpr uint32_t L0 = 0x80500000, L1 = 0x80510000;
    write_u32(room_setup_data::level_lists, L0);
    write_u32(room_setup_data::level_lists + 4, L1);
    const vaddr keys[] = {0x800902DC, 0x800902E4, 0x800902E8, 0x800902EC, 0x80090318, 0x8009031C};
    // Each key word gets 0x100 plus the low byte of its own address, for example 0x1DC at
    // 0x800902DC. A recorded key thus names the address it was loaded from.
    for (const vaddr key : keys) write_u32(key, 0x100 + (key & 0xFF));
    using Scroll = std::vector<uint32_t>;
    // Builds the eight expected words of one scroll. The list slot follows from the display list,
    // 1 for the second list and 0 otherwise, so a list paired with the wrong slot would not match.
    const auto scroll = [](uint32_t list, uint32_t key, uint32_t mode, int32_t s, int32_t t) {
        return Scroll{list, 0x100 + (key & 0xFF), mode, 0xFFFFFFFF, 0, list == L1 ? 1u : 0u, U32(s), U32(t)};
    };
    struct Case {
        const char* name;
        std::function<void()> run;
        std::vector<Scroll> scrolls;
    };
    const Case cases[] = {
        {"flicker", [this] { call(level_setup_flicker); },
         {scroll(L0, 0x800902DC, 1, 0, -4), scroll(L1, 0x800902DC, 1, 0, -4)}},
        {"a", [this] { call(level_setup_scroll_a); },
         {scroll(L0, 0x800902E8, 0, 0, -6), scroll(L1, 0x800902E8, 0, 0, -6), scroll(L0, 0x800902EC, 0, 0, -3),
          scroll(L1, 0x800902EC, 0, 0, -3)}},
        {"b", [this] { call(level_setup_scroll_b); }, {scroll(L0, 0x80090318, 0, 0, 8), scroll(L0, 0x8009031C, 0, 8, 0)}},
        {"c", [this] { call(level_setup_scroll_c); }, {scroll(L0, 0x800902E4, 0, 0, 4), scroll(L1, 0x800902E4, 0, 0, 4)}},
    };
    for (const Case& c : cases) {
        // The earlier calls are skipped by position instead of being cleared, because the objects
        // made by the flicker and the first scroll set-up are counted together after the loop.
        const size_t before = neighbours.calls_to(fn::tex_scroll_add_level).size();
        c.run();
        std::vector<Scroll> got;
        const auto calls = neighbours.calls_to(fn::tex_scroll_add_level);
        for (size_t i = before; i < calls.size(); i++) {
            const auto& s = calls[i];
            got.push_back(Scroll{s.address("dl"), s.u32("asset"), s.u32("doubling"), s.u32("which"), s.u32("not_read_a"),
                                 s.u32("array"), s.u32("s_speed"), s.u32("t_speed")});
        }
        EXPECT_EQ(got, c.scrolls) << c.name;
    }
    // The flicker set-up's two objects, then scroll a's: timer, expire,
    // update, draw, kind, and the list each went to.
    ASSERT_EQ(objects_made().size(), 3u);
    const std::array<int32_t, 6> headers[] = {{300, -1, 18, -1, 14, 0}, {300, -1, 23, -1, 20, 1}, {300, -1, 59, -1, 0, 1}};
    for (uint32_t i = 0; i < 3; i++) {
        const vaddr o = first_object + 0x200 * i;
        EXPECT_EQ((std::array<int32_t, 6>{read_s16(o + simple_object::timer.offset), read_s8(o + simple_object::expire.offset),
                                          read_s8(o + simple_object::update.offset), read_s8(o + simple_object::draw.offset),
                                          read_u8(o + simple_object::kind.offset), S32(objects_made()[i].u32("group"))}),
                  headers[i])
            << i;
    }
}

// Nine segments from planted start and end points: the shared fields once,
// the heading from the span (level spans and the hand-off at x 872), and
// the two delayed points and four decals first.
TEST_F(RoomStart, SegmentChainDecalsAndDelayedPoints) {
    make_objects();
    std::vector<std::vector<uint8_t>> blocks;
    keep_first_argument(game::fn::room_region_object_create.address, 80, blocks);
    uint32_t decals = 0;
    // The fake numbers its decals 0x100 apart, so the four stored words can be matched to the
    // order in which the decals were made.
    neighbours.fake(game::fn::decal_create_flat, [&decals](uint8_t*, recomp_context* c) {
        c->r2 = reg_of(0x80600000 + 0x100 * decals++);
    });
    // The whole float table is zeroed first. The segments that are not planted then start from
    // known values, and the fields checked below depend on the floats written here.
    for (vaddr a = 0x80096250; a <= 0x80096318; a += 4) write_f32(a, 0.0f);
    for (uint32_t i = 0; i < 4; i++) write_f32(0x80096254 + 4 * i, 10.0f + static_cast<float>(i));
    write_f32(0x80096250, -5.0f);
    write_f32(0x8009626C, 0.5f);
    write_f32(0x80096270, 0.25f);
    write_f32(0x80096274, 0.125f);
    write_f32(0x80096284, 100.0f);
    // Segment 1: (100, -50, 200) to (100, same y, 150), heading pi.
    write_f32(0x80096264, 100.0f);
    write_f32(0x80096278, -50.0f);
    write_f32(0x80096268, 200.0f);
    write_f32(0x8009627C, 100.0f);
    write_f32(0x80096280, 150.0f);
    // Segment 6: y and z of its start swapped in the data; to x 1400.
    write_f32(0x800962E4, 10.0f);
    write_f32(0x800962EC, 20.0f);
    write_f32(0x800962E8, 30.0f);
    write_f32(0x800962F0, 30.0f);
    // Segments 8 and 9 meet at (872, -1680).
    write_f32(0x80096304, 872.0f);
    write_f32(0x80096308, -1680.0f);
    write_f32(0x8009630C, 672.0f);
    write_f32(0x80096310, 5.0f);
    write_f32(0x80096314, -1600.0f);
    call(level_setup_segments);

    ASSERT_EQ(objects_made().size(), 2u);
    EXPECT_EQ((std::vector<int32_t>{read_s16(payload_of(0)), read_s16(payload_of(0) + 2), read_s16(payload_of(0) + 4),
                                    read_s16(payload_of(0) + 6), read_u8(payload_of(0) + 8)}),
              (std::vector<int32_t>{5650, -1363, -732, -1695, 1}));
    EXPECT_EQ(read_s16(payload_of(1)), 5683);
    EXPECT_EQ(read_s16(payload_of(1) + 4), -962);
    const auto d = neighbours.calls_to(fn::decal_create_flat);
    ASSERT_EQ(d.size(), 4u);
    const float decal_z[4] = {0.0f, -78.0f, -664.0f, -740.0f};
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ((std::array<float, 3>{d[i].f32("x"), d[i].f32("y"), d[i].f32("z")}),
                  (std::array<float, 3>{10.0f + static_cast<float>(i), -5.0f, decal_z[i]}));
        EXPECT_EQ(read_u32(room_setup_data::decal_words + 4 * i), 0x80600000u + 0x100 * i);
    }

    ASSERT_EQ(blocks.size(), 9u);
    for (const auto& b : blocks) {
        // These fields are the same in the nine blocks, so they are checked in a loop; the start,
        // span and heading differ and are checked one segment at a time further down.
        EXPECT_EQ((std::vector<int32_t>{int16_t(test::half_at(b, 2)), int16_t(test::half_at(b, 4)), int16_t(test::half_at(b, 6)),
                                        test::half_at(b, 0x38), test::half_at(b, 0x3A), test::half_at(b, 0x44),
                                        test::half_at(b, 0x46), S32(test::word_at(b, 0x48)), S32(test::word_at(b, 0x4C))}),
                  (std::vector<int32_t>{18, -21, 15, 155, 100, 41, 41, 3, 2}));
        std::vector<float> f;
        for (const uint32_t at : {0x20u, 0x24u, 0x28u, 0x2Cu, 0x30u, 0x34u, 0x3Cu, 0x40u}) f.push_back(test::float_at(b, at));
        EXPECT_EQ(f, (std::vector<float>{7, 10, 0, 0.5f, 2, 6, 0.25f, 0.125f}));
    }
    const auto points = [&](uint32_t n) {
        // A segment is stored as its start and its span, not as two end points: three floats from
        // +8 for the start and three more for the difference to the end.
        std::vector<float> f;
        for (uint32_t i = 0; i < 6; i++) f.push_back(test::float_at(blocks[n], 8 + 4 * i));
        return f;
    };
    const auto heading = [&](uint32_t n) { return int16_t(test::half_at(blocks[n], 0)); };
    // From z 200 to z 150 at the same x and y, the span is (0, 0, -50).
    EXPECT_EQ(points(0), (std::vector<float>{100, -50, 200, 0, 0, -50}));
    // The heading is in hundredths of a radian, truncated, less 64. A span along -z is a half
    // turn, 314, which leaves 250; along +x it is 157 and along +z it is 0, as segments 6 and 8
    // show.
    EXPECT_EQ(heading(0), 314 - 64);
    EXPECT_EQ(points(5), (std::vector<float>{10, 20, 30, 1390, 0, 0}));
    EXPECT_EQ(heading(5), 157 - 64);
    EXPECT_EQ(points(3)[2], 788.0f);
    // Segment 8 ends where its planted z of 672 is, 100 beyond its start at 572, and segment 9
    // begins at the same x and y, so the two stay joined at (872, -1680).
    EXPECT_EQ(points(7), (std::vector<float>{872, -1680, 572, 0, 0, 100}));
    EXPECT_EQ(heading(7), -64);
    EXPECT_EQ(points(8), (std::vector<float>{872, -1680, 5, -100, 80, -5}));
    // Every call hands flag 1.
    for (const auto& c : neighbours.calls_to(fn::room_region_object_create)) EXPECT_EQ(c.u32("flag"), 1u);
}

// Four columns from their boxes by kind, five delayed points with their
// bytes, then the eight light-environment floats from their bytes.
TEST_F(RoomStart, ColumnsDelayedPointsAndEnvironmentFloats) {
    make_objects();
    std::vector<std::vector<uint8_t>> blocks;
    keep_first_argument(game::fn::hanging_rope_create.address, 36, blocks);
    const vaddr boxes[] = {0x80096320, 0x80096338, 0x80096350, 0x80096380};
    for (uint32_t b = 0; b < 4; b++) {
        // Element i of box b is 10b + i, with 50 taken off the second corner's y. The height in
        // the seventh float is then the distance between base + 1 and base - 46, which is 47 for
        // each of the four.
        for (uint32_t i = 0; i < 6; i++) write_f32(boxes[b] + 4 * i, static_cast<float>(10 * b + i) - (i == 4 ? 50.0f : 0.0f));
    }
    write_f32(0x80096368, 999.0f);  // the box between the third and the fourth is not read
    write_bytes(0x800DCD20, {1, 2, 3});
    write_bytes(0x800DCD28, {4, 5, 6});
    // 200 has its top bit set and has to arrive as 200.0; read as a signed byte it would become
    // -56. The eight bytes lie in three separate places but end up in eight consecutive floats.
    write_bytes(0x800DCD3C, {7, 200});
    call(level_setup_columns);
    ASSERT_EQ(blocks.size(), 4u);
    // The kinds go 1, 2, 3 and then 5, matching the gap in the boxes, where one box between the
    // third and the fourth is passed over.
    const uint8_t kinds[] = {1, 2, 3, 5};
    for (uint32_t b = 0; b < 4; b++) {
        EXPECT_EQ(blocks[b][0], kinds[b]);
        std::vector<float> f;
        for (uint32_t i = 0; i < 7; i++) f.push_back(test::float_at(blocks[b], 4 + 4 * i));
        const float base = static_cast<float>(10 * b);
        EXPECT_EQ(f, (std::vector<float>{base, base + 1, base + 2, base + 3, base + 4 - 50, base + 5, 47})) << b;
        EXPECT_EQ(blocks[b][0x20], 0u);
    }
    ASSERT_EQ(objects_made().size(), 5u);
    const int16_t first[5] = {-1767, -2673, -2160, -3029, -3691}, last[5] = {-1608, -1538, -1538, -1538, -1607};
    // The byte stored with a delayed point is 1 for the first and last point and 2 for the three
    // in the middle, so it is not the fixed byte that the plain delayed event uses.
    const uint8_t bytes[5] = {1, 2, 2, 2, 1};
    for (uint32_t i = 0; i < 5; i++) {
        EXPECT_EQ((std::array<int32_t, 3>{read_s16(payload_of(i)), read_s16(payload_of(i) + 6), read_u8(payload_of(i) + 8)}),
                  (std::array<int32_t, 3>{first[i], last[i], bytes[i]}))
            << i;
    }
    EXPECT_EQ(read_s16(payload_of(1) + 2), 1819);
    EXPECT_EQ(read_s16(payload_of(4) + 4), -1063);
    std::vector<float> env;
    for (uint32_t i = 0; i < 8; i++) env.push_back(read_f32(room_setup_data::env_floats + 4 * i));
    EXPECT_EQ(env, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 200}));
}

TEST_F(RoomStart, VertexAnimsOnObjects255And254) {
    neighbours.fake(game::fn::dbobj_wave_create);
    call(level_setup_vertex_anims);
    const auto c = neighbours.calls_to(fn::dbobj_wave_create);
    ASSERT_EQ(c.size(), 2u);
    // The words are compared by their effective width: the position as signed half-words and the
    // step as a signed byte, so a step of -106 matches whatever the upper bits of its argument
    // word contain.
    const auto words = [](const test::DeclaredCall& w) {
        return std::vector<int32_t>{S32(w.u32("flags")), S32(w.u32("id")), int16_t(w.u32("x")), int16_t(w.u32("y")),
                                    int16_t(w.u32("z")), S32(w.u32("radius")), int8_t(w.u32("step")),
                                    S32(w.u32("phase_scale")), S32(w.u32("colour_1")), S32(w.u32("colour_6"))};
    };
    EXPECT_EQ(words(c[0]), (std::vector<int32_t>{0, 255, -3477, -963, 684, 15000, -106, 30, 127, 127}));
    EXPECT_EQ(words(c[1]), (std::vector<int32_t>{4, 254, 2404, -992, 779, 2000, -106, 30, 127, 127}));
    for (const auto& w : c) EXPECT_EQ((std::array<float, 2>{w.f32("direction"), w.f32("amplitude")}), (std::array<float, 2>{0.0f, 15.0f}));
}

TEST_F(RoomStart, DecalSpeedKeepsTheRemaindersSign) {
    std::vector<std::vector<uint8_t>> templates;
    keep_first_argument(game::fn::decal_create_flat.address, 40, templates, 0x80300000);
    // The speed is 0x4000 plus the draw's remainder by 4096, with the sign kept: 5000 leaves 904
    // and gives 0x4388, -5000 leaves -904 and gives 0x3C78. Masking with 0xFFF instead would turn
    // the negative draw into a positive offset.
    for (const auto& [r, speed] : std::vector<std::pair<int32_t, uint32_t>>{{-5000, 0x3C78}, {5000, 0x4388}, {4095, 0x4FFF}}) {
        templates.clear();
        neighbours.fake(game::fn::util_random, static_cast<gpr>(r));
        // The guest's calling convention puts the first two float arguments in registers f12 and
        // f14 and the third in an integer register, so x and y are set here and z is passed as the
        // bits of 3.0f.
        ctx.f12.fl = 1.5f;
        ctx.f14.fl = -2.0f;
        EXPECT_EQ(call(decal_anim_at_point, 0u, 0u, float_bits(3.0f)), static_cast<gpr>(static_cast<int32_t>(0x80300000)));
        ASSERT_EQ(templates.size(), 1u);
        EXPECT_EQ(test::word_at(templates[0], 0x0C), speed) << r;
        EXPECT_EQ(test::word_at(templates[0], 0), 0x00020014u);
        EXPECT_EQ(templates[0][6], 56);
        const auto c = neighbours.calls_to(game::fn::decal_create_flat).back();
        EXPECT_EQ(
            (std::vector<uint32_t>{game::float_bits(c.f32("x")), game::float_bits(c.f32("y")),
                                   game::float_bits(c.f32("z")), game::float_bits(c.f32("half_width")), c.u32("tag")}),
            (std::vector<uint32_t>{float_bits(1.5f), float_bits(-2.0f), float_bits(3.0f), float_bits(110.0f), 0xFF}));
    }
}

// ---- Set pieces -----------------------------------------------------------

TEST_F(RoomStart, RegionSetPiecePlacementIdByRoom) {
    neighbours.fake(game::fn::tex_scroll_add_level);
    neighbours.fake(game::fn::room_region_object_create);
    neighbours.fake(game::fn::sound_play_at_position);
    // Room 6 has its own placement id 52, and the other two rooms tried here share 7. The id is
    // handed over in the sound call's x argument, so x is not a coordinate for this sound.
    for (const auto& [room, id] : std::vector<std::pair<uint32_t, uint32_t>>{{6, 52}, {7, 7}, {12, 7}}) {
        neighbours.clear_calls();
        write_u32(rs::current_room, room);
        call(room_setpiece_region_start);
        const auto s = neighbours.calls_to(game::fn::sound_play_at_position).at(0);
        EXPECT_EQ(s.u32("id"), 1567u);
        EXPECT_EQ(s.u32("x"), id) << room;
        EXPECT_EQ(
            (std::vector<uint32_t>{s.u32("volume"), s.u32("far"), s.u32("near"), s.u32("callback"), s.u32("flags")}),
            (std::vector<uint32_t>{12000, 1000, 400, 0x1000EF40, 72}));
    }
}

TEST_F(RoomStart, MarkersDrawTheirOwnLifetimes) {
    neighbours.fake(game::fn::tex_scroll_add_level);
    make_objects();
    // The lifetime is 25 plus the draw's remainder by 51: 0 gives 25, 50 gives 75, 51 wraps to 25
    // again and 101 gives 75. The four draws thus hit both ends of the range twice.
    draws->script_u32({0, 50, 51, 101});
    write_bytes(room_setup_data::ambient_colour, {10, 20, 30});
    // The fourth ambient float is planted as 5 because the routine has to set it to 0, while the
    // first three are taken from the colour bytes as plain numbers, so 10 becomes 10.0 and is not
    // scaled to 0..1.
    write_f32(room_setpiece_data::ambient_floats + 12, 5.0f);
    for (uint32_t i = 0; i < 10; i++) write_f32(0x80096220 + 4 * i, static_cast<float>(i + 1));
    call(room_setpiece_markers_start);
    ASSERT_EQ(objects_made().size(), 4u);
    const int16_t lives[] = {25, 75, 25, 75};
    // (a, b, 400, c) from the floats at 0x80096220 + 4 x (n - 1).
    const std::array<float, 4> payloads[] = {{1, 2, 400, 3}, {4, 5, 400, 6}, {4, 7, 400, 6}, {8, 9, 400, 10}};
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr o = first_object + 0x200 * i;
        EXPECT_EQ(read_s16(o + simple_object::timer.offset), lives[i]);
        EXPECT_EQ((std::array<int32_t, 4>{read_s8(o + simple_object::expire.offset), read_s8(o + simple_object::update.offset),
                                          read_u8(o + simple_object::flags.offset), read_u8(o + simple_object::kind.offset)}),
                  (std::array<int32_t, 4>{5, -1, 1, 0}))
            << i;
        EXPECT_EQ((std::array<float, 4>{read_f32(payload_of(i)), read_f32(payload_of(i) + 4), read_f32(payload_of(i) + 8),
                                        read_f32(payload_of(i) + 12)}),
                  payloads[i])
            << i;
        EXPECT_EQ(objects_made()[i].u32("group"), 0u);
    }
    // Four draws for four markers: no marker reuses the lifetime of another.
    EXPECT_EQ(draws->u32_draws(), 4u);
    EXPECT_EQ((std::array<float, 4>{read_f32(room_setpiece_data::ambient_floats), read_f32(room_setpiece_data::ambient_floats + 4),
                                    read_f32(room_setpiece_data::ambient_floats + 8),
                                    read_f32(room_setpiece_data::ambient_floats + 12)}),
              (std::array<float, 4>{10, 20, 30, 0}));
}

TEST_F(RoomStart, ScrollPairGoesToBothLevelLists) {
    neighbours.fake(game::fn::tex_scroll_add_level);
    write_u32(room_setup_data::level_lists, 0x80500000);
    write_u32(room_setup_data::level_lists + 4, 0x80510000);
    write_u32(0x80090320, 0x1234);
    call(setpiece_pair_start_a);
    const auto c = neighbours.calls_to(fn::tex_scroll_add_level);
    // The same texture and speed have to be registered once per display list, since the level has
    // two lists. The slot argument tells them apart, and -8 appears as 0xFFFFFFF8 in the recorded
    // words.
    ASSERT_EQ(c.size(), 2u);
    for (uint32_t slot = 0; slot < 2; slot++) {
        EXPECT_EQ(
            (std::vector<uint32_t>{c[slot].address("dl"), c[slot].u32("asset"), c[slot].u32("doubling"),
                                   c[slot].u32("which"), c[slot].u32("not_read_a"), c[slot].u32("array"),
                                   c[slot].u32("s_speed"), c[slot].u32("t_speed")}),
            (std::vector<uint32_t>{slot ? 0x80510000u : 0x80500000u, 0x1234, 0, 0xFFFFFFFF, 0, slot, 0, 0xFFFFFFF8}));
    }
}

// Each pair routine's set-piece word, mode and t speed, on both lists.
TEST_F(RoomStart, EveryScrollPairTakesItsOwnWordModeAndSpeed) {
    neighbours.fake_all(fn::tex_scroll_add_level, fn::room_region_object_create, fn::sound_play_at_position,
                        fn::hanging_rope_create);
    make_objects();
    write_u32(room_setup_data::level_lists, 0x80500000);
    write_u32(room_setup_data::level_lists + 4, 0x80510000);
    // The four words get different keys, so the key in a recorded call identifies the word the
    // routine read. Two of the routines share 0x800902B8 and two share 0x800902E8; the latter pair
    // differ in their speeds, -6 and -8.
    for (const auto& [at, key] : std::vector<std::pair<vaddr, uint32_t>>{
             {0x800902B8, 0xB8}, {0x800902E4, 0xE4}, {0x800902E8, 0xE8}, {0x80090320, 0x320}}) {
        write_u32(at, key);
    }
    struct Case {
        recomp_func_t* routine;
        uint32_t key, mode, t_speed;
    } const cases[] = {{room_setpiece_region_start, 0xE8, 0, 0xFFFFFFFA}, {setpiece_pair_start_a, 0x320, 0, 0xFFFFFFF8},
                       {room_setpiece_markers_start, 0xB8, 1, 0xFFFFFFF8}, {setpiece_pair_start_b, 0xB8, 1, 0xFFFFFFF8},
                       {room_setpiece_six_effects, 0xE8, 0, 0xFFFFFFF8},   {setpiece_pair_start_c, 0xE4, 0, 4}};
    for (const Case& k : cases) {
        neighbours.clear_calls();
        call(k.routine);
        const auto c = neighbours.calls_to(fn::tex_scroll_add_level);
        // Exactly two scroll calls may come from each routine, although some of them also start
        // sounds, objects or columns, which are faked here.
        ASSERT_EQ(c.size(), 2u) << k.key;
        for (uint32_t slot = 0; slot < 2; slot++) {
            EXPECT_EQ(c[slot].words({"dl", "asset", "doubling", "which", "not_read_a", "array", "s_speed", "t_speed"}),
                      (std::vector<uint32_t>{slot ? 0x80510000u : 0x80500000u, k.key, k.mode, 0xFFFFFFFF, 0, slot, 0,
                                             k.t_speed}))
                << std::hex << k.key << " slot " << slot;
        }
    }
}

// The region object's 80-byte block, its game-data floats planted apart.
TEST_F(RoomStart, RegionSetPieceBlock) {
    neighbours.fake_all(fn::tex_scroll_add_level, fn::sound_play_at_position);
    std::vector<std::vector<uint8_t>> blocks;
    keep_first_argument(fn::room_region_object_create.address, 80, blocks);
    // The floats 11 to 14 are listed by their place in the block, not by address: 11 lands at
    // +0x0C, 12 at +0x28, 13 at +0x3C and 14 at +0x40.
    for (const auto& [at, v] : std::vector<std::pair<vaddr, float>>{
             {0x8009621C, 11.0f}, {0x80096210, 12.0f}, {0x80096214, 13.0f}, {0x80096218, 14.0f}}) {
        write_f32(at, v);
    }
    call(room_setpiece_region_start);
    ASSERT_EQ(blocks.size(), 1u);
    const auto& b = blocks[0];
    EXPECT_EQ((std::vector<int32_t>{int16_t(test::half_at(b, 0)), int16_t(test::half_at(b, 2)), int16_t(test::half_at(b, 4)),
                                    int16_t(test::half_at(b, 6)), test::half_at(b, 0x38), test::half_at(b, 0x3A),
                                    test::half_at(b, 0x44), test::half_at(b, 0x46), S32(test::word_at(b, 0x48)),
                                    S32(test::word_at(b, 0x4C))}),
              (std::vector<int32_t>{52, 18, -40, 15, 155, 100, 41, 41, 3, 2}));
    std::vector<float> f;
    // The float run stops before +0x38, where two half-words are stored and were checked above;
    // the last two floats follow behind them.
    for (uint32_t at = 0x08; at < 0x38; at += 4) f.push_back(test::float_at(b, at));
    f.push_back(test::float_at(b, 0x3C));
    f.push_back(test::float_at(b, 0x40));
    EXPECT_EQ(f, (std::vector<float>{800, 11, 400, 0, 0, 500, 8, 7, 12, 0, 5, 6, 13, 14}));
    EXPECT_EQ(neighbours.calls_to(fn::room_region_object_create).at(0).u32("flag"), 1u);
}

// Six columns from the rows of one table, one from another table; each
// block's height is |A.y - B.y|.
TEST_F(RoomStart, ColumnEffectsFromTheirPointTables) {
    neighbours.fake_all(fn::tex_scroll_add_level, fn::handler_object_53);
    std::vector<std::vector<uint8_t>> blocks;
    keep_first_argument(fn::hanging_rope_create.address, 36, blocks);
    // The y values are tripled so that they stand out from x and z. In each of the six rows B.y -
    // A.y is then 3 x 3 = 9, for instance 12 - 3 in the first row.
    for (uint32_t i = 0; i < 36; i++) write_f32(0x800963A0 + 4 * i, static_cast<float>(i * (i % 3 == 1 ? 3 : 1)));
    for (uint32_t i = 0; i < 6; i++) write_f32(0x80096430 + 4 * i, 100.0f + static_cast<float>(i));
    // In the seventh block A.y is 101 and B.y 90, so here the first corner is the higher one.
    // Together with the six rows, where it is the lower one, this checks that the height comes out
    // positive in both directions.
    write_f32(0x80096430 + 16, 90.0f);
    call(room_setpiece_six_effects);
    call(room_effect_and_object_53);
    ASSERT_EQ(blocks.size(), 7u);
    for (uint32_t n = 0; n < 7; n++) {
        const vaddr row = n < 6 ? 0x800963A0 + 24 * n : 0x80096430;
        // The six effects are numbered 1 to 6 in row order, and the single one from the other
        // table starts again at 1.
        EXPECT_EQ(blocks[n][0], n < 6 ? n + 1 : 1) << n;
        for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(test::float_at(blocks[n], 4 + 4 * i), read_f32(row + 4 * i)) << n << " " << i;
        EXPECT_EQ(test::float_at(blocks[n], 0x1C), std::fabs(read_f32(row + 4) - read_f32(row + 16))) << n;
        EXPECT_EQ(blocks[n][0x20], 0) << n;
    }
    for (const auto& c : neighbours.calls_to(fn::hanging_rope_create)) EXPECT_EQ(c.u32("tail"), 0u);
    EXPECT_EQ(neighbours.count(fn::handler_object_53), 1u);
}

TEST_F(RoomStart, RoomResetsAndEffectHooks) {
    constexpr vaddr object = 0x80330000;
    // The fake captures this variable by reference, so changing it later switches the lookup to
    // failure without installing another fake.
    vaddr found = object;
    neighbours.fake(fn::dbobj_find, [&](uint8_t*, recomp_context* c) {
        EXPECT_EQ(neighbours.last(fn::dbobj_find).u32("id"), 246u);
        c->r2 = reg_of(found);
    });
    for (vaddr a = 0x800D9920; a < 0x800D9950 + 4; a++) write_u8(a, 0xEE);
    write_u8(0x80088980, 0xEE);
    write_f32(object + 0x7C, 9.0f);
    call(room_flags_reset_a);
    EXPECT_EQ(colour_at(0x800D9950), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(read_u8(0x800D9953), 0xEE);
    EXPECT_EQ(read_u8(0x80088980), 0);
    EXPECT_EQ(read_f32(object + 0x7C), 2.0f);
    found = 0;  // no object 246: the rest still resets
    write_u8(0x80088980, 0xEE);
    // The second run finds no object, so the float at +0x7C cannot be set. The byte has to be
    // cleared nevertheless, which means the missing object must not end the routine early.
    call(room_flags_reset_a);
    EXPECT_EQ(read_u8(0x80088980), 0);

    call(room_state_bytes_reset);
    for (vaddr a = 0x800D9920; a < 0x800D9946; a++) {
        // Three runs are cleared: 2 bytes, then 14 and 14. The gaps between them, six bytes from
        // 0x800D9922 and two from 0x800D9936, keep the 0xEE of the fill.
        const bool kept = (a >= 0x800D9922 && a <= 0x800D9927) || a == 0x800D9936 || a == 0x800D9937;
        EXPECT_EQ(read_u8(a), kept ? 0xEE : 0) << std::hex << a;
    }

    write_u32(0x800E0930, 0);
    write_u32(0x800E0940, 0);
    call(room_effect_hook_a_set);
    // The two hooks have separate words: setting the first must leave the other at 0, and the
    // second is then filled by its own routine.
    EXPECT_EQ((std::array<uint32_t, 2>{read_u32(0x800E0930), read_u32(0x800E0940)}), (std::array<uint32_t, 2>{0x150EB430, 0}));
    call(room_effect_hook_c_set);
    EXPECT_EQ(read_u32(0x800E0940), 0x150EA904u);

    // The sound pair states: emptied, then kinds 0 and 1 in that order.
    neighbours.fake_all(fn::float_block_registry_clear, fn::float_block_register);
    neighbours.clear_calls();
    call(room_sound_pairs_setup);
    std::vector<uint32_t> order;
    for (const NeighbourCall& c : neighbours.calls()) {
        // 99 is put into the sequence as a marker for the clear, so one list shows that the
        // registry is emptied before kinds 0 and 1 are registered. In the reverse order the new
        // entries would be lost.
        if (c.vram == fn::float_block_registry_clear.address) order.push_back(99);
        if (c.vram == fn::float_block_register.address) order.push_back(c.args[0]);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{99, 0, 1}));
}

TEST_F(RoomStart, VertexEffectsOnObjects255And233) {
    neighbours.fake(fn::dbobj_wave_create);
    make_objects();
    write_u32(room_data::entities, 0x80240000);
    call(room_dbobj_vertex_effects);
    call(room_dbobj_vertex_effect_hook);
    const auto c = neighbours.calls_to(fn::dbobj_wave_create);
    // The first routine makes two waves on object 255, differing in flag and x, and the hook
    // routine adds one on object 233, so the third call belongs to the second routine.
    ASSERT_EQ(c.size(), 3u);
    const auto words = [](const test::DeclaredCall& w) {
        return std::vector<int32_t>{S32(w.u32("flags")), S32(w.u32("id")), int16_t(w.u32("x")), int16_t(w.u32("y")),
                                    int16_t(w.u32("z")), S32(w.u32("radius")), int8_t(w.u32("step")),
                                    S32(w.u32("phase_scale")), S32(w.u32("colour_1")), S32(w.u32("colour_6"))};
    };
    EXPECT_EQ(words(c[0]), (std::vector<int32_t>{1, 255, 0, 108, 0, 15000, 77, 15, 127, 127}));
    EXPECT_EQ(words(c[1]), (std::vector<int32_t>{0, 255, 6628, 108, 0, 15000, 77, 15, 127, 127}));
    EXPECT_EQ(words(c[2]), (std::vector<int32_t>{16, 233, -437, 1123, -3263, 15000, 77, 15, 127, 127}));
    const std::array<float, 2> angles[] = {{0.0f, 80.0f}, {0.0f, 80.0f}, {90.0f, 36.0f}};
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ((std::array<float, 2>{c[i].f32("direction"), c[i].f32("amplitude")}), angles[i]) << i;
    }
    // The hook's handler object: update 94, twelve bytes, entities 72 and 73.
    ASSERT_GE(objects_made().size(), 1u);
    EXPECT_EQ(read_s8(first_object + simple_object::update.offset), 94);
    EXPECT_EQ(read_s16(first_object + simple_object::timer.offset), 300);
    EXPECT_EQ(read_u16(payload_of(0)), 0u);
    // The payload holds the address of entity 72 in the planted table: 72 x 52 = 3744, which is
    // 0x80240EA0. An entity is referenced by pointer, so the table must be in place before the
    // hook runs.
    EXPECT_EQ(read_u32(payload_of(0) + 4), 0x80240000u + 72 * 52);
}

// The character's light (its controller holds the character) and the
// handler object tied to it.
TEST_F(RoomStart, FollowLightAndItsHandlerObject) {
    make_objects();
    neighbours.fake(fn::light_at_position_c);
    constexpr vaddr character = 0x80320000;
    write_u8(character + 0x3B, 9);
    call(char_follow_light_object, character);
    const auto l = neighbours.calls_to(fn::light_at_position_c).at(0);
    EXPECT_EQ(l.words({"character", "sub_type", "flags", "lifetime", "strength", "red", "green", "blue", "tag", "group"}),
              (std::vector<uint32_t>{character, 2, 2, 300, 30, 100, 200, 255, 255, 1}));
    ASSERT_EQ(objects_made().size(), 1u);
    EXPECT_EQ((std::array<int32_t, 4>{read_s8(first_object + simple_object::expire.offset),
                                      read_s8(first_object + simple_object::update.offset),
                                      read_u8(first_object + simple_object::kind.offset),
                                      read_s16(first_object + simple_object::timer.offset)}),
              (std::array<int32_t, 4>{-1, 80, 61, 300}));
    // The payload keeps the character's address and a copy of its byte at +0x3B, the same pair
    // that the other character followers store.
    EXPECT_EQ(read_u32(payload_of(0)), character);
    EXPECT_EQ(read_u8(payload_of(0) + 4), 9);
    // Refused: the light is made all the same.
    refuse = true;
    call(char_follow_light_object, character);
    // The calls were not cleared in between, so 2 means one light per call. The light is made
    // without regard to whether the handler object could be created.
    EXPECT_EQ(neighbours.count(fn::light_at_position_c), 2u);
}

// A delayed event waits 10 + (draw & 127) ticks, then runs expire handler 1
// on its four values and byte.
TEST_F(RoomStart, DelayedEventsWaitTheirDrawnTicks) {
    make_objects();
    // 0xFF & 127 is 127 and gives 137 ticks; 0x80 & 127 is 0 and gives the shortest delay, 10. Bit
    // 7 and those above it have no influence.
    draws->script_u32({0xFF, 0x80});
    call(delayed_event_spawn_b, 0xFFFFFFFBu, 6u, 0xFFFFFFF9u, 8u);
    call(delayed_event_spawn_with_byte, 1u, 2u, 3u, 4u, 0u);
    ASSERT_EQ(objects_made().size(), 2u);
    const int16_t lives[] = {137, 10};
    // The plain spawn stores 1 in the byte, while the other one stores what it is given, here 0,
    // so a 0 is a valid value and not replaced by a default.
    const uint8_t bytes[] = {1, 0};
    for (uint32_t i = 0; i < 2; i++) {
        const vaddr o = first_object + 0x200 * i;
        EXPECT_EQ(read_s16(o + simple_object::timer.offset), lives[i]) << i;
        EXPECT_EQ((std::array<int32_t, 3>{read_s8(o + simple_object::expire.offset), read_s8(o + simple_object::update.offset),
                                          read_u8(o + simple_object::flags.offset)}),
                  (std::array<int32_t, 3>{1, -1, 1}))
            << i;
        EXPECT_EQ(read_u8(payload_of(i) + 8), bytes[i]) << i;
    }
    EXPECT_EQ((std::array<int16_t, 4>{read_s16(payload_of(0)), read_s16(payload_of(0) + 2), read_s16(payload_of(0) + 4),
                                      read_s16(payload_of(0) + 6)}),
              (std::array<int16_t, 4>{-5, 6, -7, 8}));
    EXPECT_EQ(objects_made()[0].u32("group"), 0u);
}

// Each delayed spawn does the steps it shares with another itself: a mod that
// replaces one of them changes no other.
TEST_F(RoomStart, EachDelayedSpawnMakesItsOwnEvent) {
    make_objects();
    // The two routines that could have been shared are faked, and the check below expects no call
    // to either. The spawns must build the event on their own for a replacement of one routine to
    // stay without effect on the others.
    neighbours.fake(fn::timed_point_spawn);
    neighbours.fake(fn::delayed_event_spawn_b);
    // The masked draws are 3 and 6, so the two lifetimes are 13 and 16, different enough to tell
    // which spawn made which object.
    draws->script_u32({0x83, 0x06});
    call(delayed_event_spawn_with_byte, 0xFFFFFFF4u, 5u, 0xFFFFFFFAu, 7u, 0x2Bu);
    call(delayed_event_spawn, 0xFFFFFFFEu, 3u, 4u, 0xFFFFFFFBu);
    EXPECT_EQ(neighbours.count(fn::timed_point_spawn) + neighbours.count(fn::delayed_event_spawn_b), 0u);
    ASSERT_EQ(objects_made().size(), 2u);
    const struct {
        int16_t life;
        std::array<int16_t, 4> values;
        uint8_t byte;
    } expect[] = {{13, {-12, 5, -6, 7}, 0x2B}, {16, {-2, 3, 4, -5}, 1}};
    for (uint32_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const vaddr o = first_object + 0x200 * i, p = payload_of(i);
        EXPECT_EQ(read_s16(o + simple_object::timer.offset), expect[i].life);
        EXPECT_EQ((std::array<int16_t, 4>{read_s16(p), read_s16(p + 2), read_s16(p + 4), read_s16(p + 6)}), expect[i].values);
        EXPECT_EQ(read_u8(p + 8), expect[i].byte);
    }
}

TEST_F(RoomStart, TrailStartSkipsRoom24) {
    std::vector<std::vector<uint8_t>> blocks;
    keep_first_argument(game::fn::char_drip_emitter_create.address, 12, blocks);
    constexpr vaddr character = 0x80320000;
    write_u8(character + 0x3B, 9);
    // Room 24 is tried first and must not produce a block; the same character in room 25 then
    // does, so the room number is the one thing that changed.
    write_u32(rs::current_room, 24);
    call(char_trail_start, character);
    EXPECT_TRUE(blocks.empty());
    write_u32(rs::current_room, 25);
    call(char_trail_start, character);
    ASSERT_EQ(blocks.size(), 1u);
    // The 12-byte block holds the character's address, its byte from +0x3B at +4, the half-word
    // 300 at +6 and 2 at +10.
    EXPECT_EQ(test::word_at(blocks[0], 0), character);
    EXPECT_EQ(blocks[0][4], 9);
    EXPECT_EQ(test::half_at(blocks[0], 6), 300);
    EXPECT_EQ(blocks[0][10], 2);
    const auto c = neighbours.calls_to(game::fn::char_drip_emitter_create)[0];
    EXPECT_EQ((std::vector<uint32_t>{c.u32("extra"), c.u32("tag"), c.u32("group")}),
              (std::vector<uint32_t>{0, 255, 1}));
}

TEST_F(RoomStart, RegionObjectNeedsARegionAndAlwaysAnswersOne) {
    make_objects();
    neighbours.fake(game::fn::col_select_set);
    // The scale is a float result, which the guest returns in f0 and not in r2, so the fake sets
    // that register.
    neighbours.fake(game::fn::object_scale_by_mode, [](uint8_t*, recomp_context* c) { c->f0.fl = 2.5f; });
    constexpr vaddr e = 0x80240000;
    write_u16(e, 100);
    write_u16(e + 4, static_cast<uint16_t>(-200));
    neighbours.fake(game::fn::coltree_find_region, 0);
    // Without a region no object is made, but the answer is 1 in both cases. The return value
    // therefore does not tell the caller whether an object exists.
    EXPECT_EQ(call(entity_setup_region_object_89, e), 1);
    EXPECT_TRUE(objects_made().empty());
    const auto q = neighbours.calls_to(game::fn::coltree_find_region).at(0);
    // The coordinates are passed as whole signed words: the half-word -200 at +4 arrives as
    // 0xFFFFFF38.
    EXPECT_EQ((std::pair<uint32_t, uint32_t>{q.u32("x"), q.u32("z")}),
              (std::pair<uint32_t, uint32_t>{100, 0xFFFFFF38}));
    neighbours.fake(game::fn::coltree_find_region, 0x80470000);
    EXPECT_EQ(call(entity_setup_region_object_89, e), 1);
    ASSERT_EQ(objects_made().size(), 1u);
    // The payload is entity, scale and region in that order; the region found by the lookup is
    // stored so that the handler does not have to search for it again.
    EXPECT_EQ(read_u32(payload_of(0)), e);
    EXPECT_EQ(read_f32(payload_of(0) + 4), 2.5f);
    EXPECT_EQ(read_u32(payload_of(0) + 8), 0x80470000u);
    EXPECT_EQ(read_s8(first_object + simple_object::update.offset), 89);
}

TEST_F(RoomStart, ProgressBitsGateTheSecondObjectAndTheClearColour) {
    make_objects();
    neighbours.fake(game::fn::dbobj_wave_create);
    neighbours.fake(game::fn::float_block_registry_clear);
    neighbours.fake(game::fn::float_block_register);
    write_u32(room_data::entities, 0x80240000);
    for (const bool set : {false, true}) {
        // The object addresses start again at the first one, so payload_of(0) refers to the object
        // made in this pass and not to the one from the pass before.
        next_object = first_object;
        neighbours.clear_calls();
        // When the bit is off, the remaining seven are on: 0xBF against 0x40 and 0xFE against
        // 0x01. A test of the whole byte for non-zero would therefore give the wrong answer.
        write_u8(progress + 0x12, set ? 0x40 : 0xBF);
        write_u8(progress + 0x14, set ? 0x01 : 0xFE);
        // The three clear-colour bytes of the header start as 7, so the case with the bit off can
        // show that the colour from the level data is kept.
        for (uint32_t c = 5; c < 8; c++) write_u8(header + c, 7);
        call(room_dbobj_vertex_effect_hook);
        call(room_clear_colour_setup);
        EXPECT_EQ(objects_made().size(), set ? 2u : 1u);
        EXPECT_EQ(read_u32(payload_of(0) + 8), 0x80240000u + 73 * 52);
        EXPECT_EQ(colour_at(header + 5), set ? (std::array<uint8_t, 3>{48, 56, 95}) : (std::array<uint8_t, 3>{7, 7, 7}));
        EXPECT_EQ(read_u32(0x800E0934), 0x150DE32Cu);
        const auto kinds = neighbours.calls_to(game::fn::float_block_register);
        ASSERT_EQ(kinds.size(), 2u);
        // This room registers kinds 2 and 3, after the registry was cleared; the other set-up that
        // uses the same two routines registers 0 and 1.
        EXPECT_EQ((std::array<uint32_t, 2>{kinds[0].u32("index"), kinds[1].u32("index")}), (std::array<uint32_t, 2>{2, 3}));
        EXPECT_EQ(order_of({fn::float_block_registry_clear.address, fn::float_block_register.address}).front(),
                  fn::float_block_registry_clear.address);
    }
}

TEST_F(RoomStart, LitParticlesLightOnlyFlaggedPointsAndKeepARefusedParticle) {
    neighbours.fake(game::fn::handler_object_53);
    neighbours.fake(game::fn::col_select_set);
    neighbours.fake(game::fn::coltree_find_region, 0x80470000);
    neighbours.fake(game::fn::particle_spawn_simple, 0);  // refused
    neighbours.fake(game::fn::asset_effect_create, 0);
    constexpr vaddr controller = 0x80330000;
    neighbours.fake(game::fn::light_at_position, controller);
    write_u32(controller + 0x18, 0x5A5A5A5A);
    // One flag byte per point: the second point alone is marked. It gets a light and an effect in
    // addition to its particle, while the other five get the particle only.
    write_bytes(0x80096498, {0, 1, 0, 0, 0, 0});
    // Points are three floats, so this is the y of the second one. The light takes whole numbers,
    // and 33.7 is truncated to 33.
    write_f32(0x80096450 + 12 + 4, 33.7f);
    call(level_setup_lit_particles);
    // The particle pool refuses each request and the loop still goes through its six points, so
    // one refusal must not end it. The light is also made for the flagged point in spite of it.
    EXPECT_EQ(neighbours.count(game::fn::particle_spawn_simple), 6u);
    EXPECT_EQ(neighbours.count(game::fn::asset_effect_create), 1u);
    // Every piece in group 1's list with tag 0xFF.
    using Words = std::vector<uint32_t>;
    EXPECT_EQ(neighbours.calls_to(game::fn::particle_spawn_simple)[1].words(
                  {"light_sets", "light_word", "payload", "tag", "group"}),
              (Words{3, 255, 24, 255, 1}));
    EXPECT_EQ(neighbours.calls_to(game::fn::asset_effect_create)[0].words({"choice", "tail", "tag", "group"}),
              (Words{0, 44, 255, 1}));
    const auto lights = neighbours.calls_to(game::fn::light_at_position);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(read_u32(lights[0].address("position") + 4), 33u);
    EXPECT_EQ(lights[0].words({"strength", "red", "green", "blue", "group_mask", "off", "size", "tag", "group"}),
              (Words{12, 255, 255, 255, 255, 0, 4, 255, 1}));
    // The word was planted as 0x5A5A5A5A and is cleared by the caller after the light's controller
    // has been returned, so it is not part of the creation arguments.
    EXPECT_EQ(read_u32(controller + 0x18), 0u);
    // Each point draws six clock-scaled numbers.
    EXPECT_EQ(clock_reads, 36u);

    // A made particle gets its payload, a made effect its tail, copied in
    // from one block of the frame.
    constexpr vaddr particle = 0x80340000, effect = 0x80350000, asset = 0x80360000;
    neighbours.fake(game::fn::particle_spawn_simple, particle);
    neighbours.fake(game::fn::asset_effect_create, effect);
    game::store(rdram, effect, game::asset_effect::asset, asset);
    // The effect's asset has to point at its vertex data before the run with a successful effect,
    // because the code that fills the tail follows these pointers.
    write_u32(asset, asset + game::asset_effect::asset_vertices);
    test::watch_library_copies(neighbours);
    neighbours.clear_calls();
    call(level_setup_lit_particles);
    std::vector<std::string> copies(6, test::library_copy(particle + game::particle::payload, test::on_stack, 24));
    // The copies come point by point: one particle payload for each of the six, and the effect's
    // tail directly after the second point's payload, which is position 2 in the list.
    copies.insert(copies.begin() + 2, test::library_copy(effect + game::asset_effect::vertex_copies, test::on_stack, 44));
    EXPECT_EQ(test::library_copies(neighbours, stack_top), copies);
}

// The six numbers of a point, each from its own draw and factor, go to the
// particle's payload in the order a, b, e, f, c, d and, with the point, to
// the effect's tail. The last point is the flagged one, so what the shared
// particle and effect hold at the end is its own.
TEST_F(RoomStart, LitParticlesCarryTheirSixNumbersAndPoint) {
    neighbours.fake(game::fn::handler_object_53);
    neighbours.fake(game::fn::col_select_set);
    neighbours.fake(game::fn::coltree_find_region, 0x80470000);
    neighbours.fake(game::fn::light_at_position, 0);
    constexpr vaddr particle = 0x80340000, effect = 0x80350000, asset = 0x80360000;
    std::vector<std::vector<uint8_t>> templates;
    // The same particle address is returned for each of the six spawns, so later points overwrite
    // earlier ones and the payload read at the end is that of the last point.
    keep_first_argument(game::fn::particle_spawn_simple.address, particle_template::size, templates, particle);
    neighbours.fake(game::fn::asset_effect_create, effect);
    game::store(rdram, effect, game::asset_effect::asset, asset);
    write_u32(asset, asset + game::asset_effect::asset_vertices);
    write_bytes(0x80096498, {0, 0, 0, 0, 0, 1});
    const float px = 12.5f, py = -40.25f, pz = 300.75f;
    write_f32(0x80096450 + 60, px);
    write_f32(0x80096450 + 64, py);
    write_f32(0x80096450 + 68, pz);
    // The five factors are unequal, so swapping two of them, or using one for the wrong number,
    // changes at least one of the compared floats.
    const float k_b0 = 0.0001f, k_ac = 3.7f, k_a8 = 1.3f, k_a4 = 0.6f, k_a0 = 5.5f;
    write_f32(0x800964B0, k_b0);
    write_f32(0x800964AC, k_ac);
    write_f32(0x800964A8, k_a8);
    write_f32(0x800964A4, k_a4);
    write_f32(0x800964A0, k_a0);
    clock = 3;
    const uint32_t last[6] = {0x1234, 0x0777, 0x2F01, 0x5A5A, 0x0101, 0x3333};
    // Thirty draws feed the first five points, six per point. The values for the sixth follow
    // after them, so an additional or missing draw anywhere would shift the last point's numbers.
    for (uint32_t i = 0; i < 30; i++) draws->script_u32({i + 1});
    for (const uint32_t r : last) draws->script_u32({r});
    call(level_setup_lit_particles);

    float u[6];
    // The word is multiplied by the clock first and then cut to 16 bits: 0x5A5A x 3 = 0x10F0E
    // becomes 0x0F0E. Cutting before the multiplication would leave a larger number.
    for (uint32_t i = 0; i < 6; i++) u[i] = static_cast<float>((last[i] * 3) & 0xFFFF) * k_b0;
    const float a = 2.0f * u[0] * k_ac, b = 2.0f * u[1] * k_ac;
    const float c = u[2] * k_a8 + 2.0f, d = u[3] * k_a8 + 2.0f;
    const float e = u[4] * k_a4 + k_a0, f = u[5] * k_a4 + k_a0;
    // The numbers are drawn as a, b, c, d, e, f but stored as a, b, e, f, c, d, so the payload's
    // order must not be taken for the order of the draws.
    const float payload[6] = {a, b, e, f, c, d};
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(read_f32(particle + game::particle::payload + 4 * i), payload[i]) << i;
    // Eleven floats make the 44 bytes of the tail: the six numbers, the point's own coordinates
    // with their fractions, and two zeros.
    const float tail[11] = {a, b, e, f, c, d, px, py, pz, 0.0f, 0.0f};
    for (uint32_t i = 0; i < 11; i++) {
        EXPECT_EQ(read_f32(effect + game::asset_effect::vertex_copies + 4 * i), tail[i]) << "tail float " << i;
    }

    // The point's template, and its region under (trunc x, trunc z).
    ASSERT_EQ(templates.size(), 6u);
    const auto& t = templates[5];
    namespace pt = particle_template;
    EXPECT_EQ((std::array<float, 3>{test::float_at(t, pt::position), test::float_at(t, pt::position + 4),
                                    test::float_at(t, pt::position + 8)}),
              (std::array<float, 3>{px, py, pz}));
    EXPECT_EQ(test::word_at(t, pt::flags.offset), 0x0D00u);
    EXPECT_EQ(test::half_at(t, pt::life.offset), 300u);
    EXPECT_EQ(test::half_at(t, pt::sprite.offset), 86u);
    EXPECT_EQ((std::array<uint8_t, 4>{t[pt::motion.offset], t[pt::matrix.offset], t[pt::light_mode.offset],
                                      t[pt::alpha.offset]}),
              (std::array<uint8_t, 4>{16, 2, 2, 255}));
    EXPECT_EQ(test::word_at(t, pt::view_owner.offset), 0x80470000u);
    const auto region = neighbours.calls_to(game::fn::coltree_find_region).back();
    EXPECT_EQ((std::array<uint32_t, 2>{region.u32("x"), region.u32("z")}), (std::array<uint32_t, 2>{12, 300}));
    // The light is placed at whole coordinates truncated toward zero, so -40.25 becomes -40, while
    // the particle's template and the effect's tail keep the exact floats.
    const auto light = neighbours.calls_to(game::fn::light_at_position).back();
    const vaddr at = light.address("position");
    EXPECT_EQ((std::array<uint32_t, 3>{read_u32(at), read_u32(at + 4), read_u32(at + 8)}),
              (std::array<uint32_t, 3>{12, U32(-40), 300}));
}


// ---- Room set pieces and module resets -------------------------------------

TEST_F(RoomStart, QuartetStartsFourSetPiecesAndFindsItsRegion) {
    write_u32(room_setup_data::level_lists, 0x80500000);
    write_u32(room_setup_data::level_lists + 4, 0x80510000);
    write_u32(0x80090310, 0x1111);
    write_u32(0x80090314, 0x2222);
    uint32_t handle = 0x80600000;
    // The handle is raised before it is returned, so the first is 0x80600010. The scroll fakes
    // share the counter, which lets the four words in the block show in which order the handles
    // were obtained.
    const auto next_handle = [&](uint8_t*, recomp_context* c) { c->r2 = reg_of(handle += 0x10); };
    neighbours.fake(fn::tex_scroll_add_level, next_handle);
    neighbours.fake(fn::tex_scroll_add_dbobj, next_handle);
    neighbours.fake(fn::dbobj_find, [&](uint8_t*, recomp_context* c) {
        // The lookup answers with a base plus the requested id, so the address found in a scroll
        // call names the object it was made for: 250 first, then 249.
        c->r2 = reg_of(0x80700000 + neighbours.last(fn::dbobj_find).u32("id"));
    });
    neighbours.fake(fn::coltree_find_region, 0x80710000);
    call(setpiece_quartet_start);
    const vaddr block = read_u32(room_setpiece_data::quartet_block);
    ASSERT_NE(block, 0u);
    EXPECT_EQ((std::array<uint32_t, 4>{read_u32(block), read_u32(block + 4), read_u32(block + 8), read_u32(block + 12)}),
              (std::array<uint32_t, 4>{0x80600010, 0x80600020, 0x80600030, 0x80600040}));
    const auto lists = neighbours.calls_to(fn::tex_scroll_add_level);
    ASSERT_EQ(lists.size(), 2u);
    // The second level list comes first here, with slot 1 and its own texture, followed by the
    // first list with slot 0. The two are thus no pair with a common texture, as the other set
    // pieces use.
    EXPECT_EQ(test::declared_words(lists[0], 0, 8), (std::vector<uint32_t>{0x80510000, 0x1111, 1, 0xFFFFFFFF, 0, 1, 0, 0}));
    EXPECT_EQ(test::declared_words(lists[1], 0, 8), (std::vector<uint32_t>{0x80500000, 0x2222, 0, 0xFFFFFFFF, 0, 0, 0, 0}));
    const auto objects = neighbours.calls_to(fn::tex_scroll_add_dbobj);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(test::declared_words(objects[0], 0, 7), (std::vector<uint32_t>{0x80700000 + 250, 0x1111, 1, 0xFFFFFFFF, 0, 0, 0}));
    EXPECT_EQ(test::declared_words(objects[1], 0, 7), (std::vector<uint32_t>{0x80700000 + 249, 0x1111, 1, 0xFFFFFFFF, 0, 0, 0}));
    // A level block whose failure stops the game: size, owner, mode, direction, policy.
    EXPECT_EQ(test::last_heap_request(rdram), (std::array<uint32_t, 5>{16, 1, 0, 0, 0}));
    const auto region = neighbours.calls_to(fn::coltree_find_region).at(0);
    EXPECT_EQ(region.words({"x", "z"}), (std::vector<uint32_t>{5376, 1792}));
    // The region is looked up once for a fixed point and kept in a global word, next to the block
    // with the four handles.
    EXPECT_EQ(read_u32(room_setpiece_data::quartet_region), 0x80710000u);
}

TEST_F(RoomStart, AmbientSoundsTieAnEmitterToTheCameraAndStartFiveSounds) {
    neighbours.fake_all(fn::view_crossing_emitter_create, fn::sound_play_at_position);
    write_u32(room_setpiece_data::camera_records, 0x80520000);
    // The byte is set to 1 so that its reset to 0 at the start of the sounds can be seen.
    write_u8(0x80088B40, 1);
    call(room_ambient_sounds_start);
    EXPECT_EQ(read_u8(0x80088B40), 0u);
    const auto emitter = neighbours.calls_to(fn::view_crossing_emitter_create).at(0);
    // The emitter is handed the word stored in camera_records, that is the records' address, and
    // not the address of the variable that holds it.
    EXPECT_EQ(test::declared_words(emitter, 0, 5), (std::vector<uint32_t>{0x80520000, 0, 0, 255, 1}));
    const auto sounds = neighbours.calls_to(fn::sound_play_at_position);
    ASSERT_EQ(sounds.size(), 5u);
    const auto w = [](int32_t v) { return static_cast<uint32_t>(v); };
    const uint32_t chirp = fn::sound_cb_random_chirp.address, hold = fn::sound_owner_hold.address;
    // The first three sounds are at real coordinates. The two with id 1567 carry 26 and 27 in the
    // place of x, with y and z at 0, and use another callback and flag value, as the region set
    // piece does with its placement id.
    const std::vector<uint32_t> expected[5] = {
        {108, w(-3580), w(-546), w(-6129), 18000, 1111, 1100, chirp, 0, 0, 8, 0},
        {108, w(-2929), w(-1121), w(-2158), 18000, 1590, 1580, chirp, 0, 0, 8, 0},
        {108, 497, w(-1071), w(-2105), 18000, 2040, 2030, chirp, 0, 0, 8, 0},
        {1567, 26, 0, 0, 12000, 2500, 1800, hold, 0, 0, 72, 0},
        {1567, 27, 0, 0, 8000, 2000, 1000, hold, 0, 0, 72, 0},
    };
    for (uint32_t i = 0; i < 5; i++) EXPECT_EQ(test::declared_words(sounds[i], 0, 12), expected[i]) << i;
}

TEST_F(RoomStart, SwitchEventSpawnsTwoDelayedEventsSwapsTheLightsAndPlaysItsSound) {
    make_objects();
    neighbours.fake_all(fn::light_set_by_owner, fn::sound_play_at_position);
    // The draws 0 and 127 make the shortest and the longest delay, 10 and 137 ticks, and are used
    // up in the order the two events are spawned.
    draws->script_u32({0, 127});
    call(room_switch_event);
    ASSERT_EQ(objects_made().size(), 2u);
    const std::array<int16_t, 4> events[2] = {{1257, 338, -2988, -367}, {1901, 338, -2753, -367}};
    const int16_t lives[2] = {10, 137};
    for (uint32_t i = 0; i < 2; i++) {
        EXPECT_EQ((std::array<int16_t, 4>{read_s16(payload_of(i)), read_s16(payload_of(i) + 2), read_s16(payload_of(i) + 4),
                                          read_s16(payload_of(i) + 6)}),
                  events[i])
            << i;
        EXPECT_EQ(read_u8(payload_of(i) + 8), 1u) << i;
        EXPECT_EQ(read_s16(first_object + 0x200 * i + simple_object::timer.offset), lives[i]) << i;
    }
    const auto lights = neighbours.calls_to(fn::light_set_by_owner);
    ASSERT_EQ(lights.size(), 2u);
    // The second word is an off switch, so owner 1's light is turned on by 0 and owner 2's is
    // turned off by 1.
    EXPECT_EQ(lights[0].words({"owner", "off"}), (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(lights[1].words({"owner", "off"}), (std::vector<uint32_t>{2, 1}));
    const auto sound = neighbours.calls_to(fn::sound_play_at_position).at(0);
    EXPECT_EQ(test::declared_words(sound, 0, 12),
              (std::vector<uint32_t>{77, 765, 55, static_cast<uint32_t>(-89), 12000, 600, 300, fn::sound_owner_hold.address, 0, 0, 8, 0}));

    // Called directly it makes the same event.
    neighbours.clear_calls();
    // The object addresses start over, so that the event spawned directly is found at the first
    // address again; its draw 0x85 masks to 5 and gives 15 ticks.
    next_object = first_object;
    draws->script_u32({0x85});
    call(delayed_event_spawn, 0xFFFFFFFEu, 3u, 4u, 0xFFFFFFFBu);
    ASSERT_EQ(objects_made().size(), 1u);
    EXPECT_EQ(read_s16(first_object + simple_object::timer.offset), 15);
    EXPECT_EQ((std::array<int16_t, 4>{read_s16(payload_of(0)), read_s16(payload_of(0) + 2), read_s16(payload_of(0) + 4),
                                      read_s16(payload_of(0) + 6)}),
              (std::array<int16_t, 4>{-2, 3, 4, -5}));
}

TEST_F(RoomStart, SmallRoomRoutinesAndModuleResets) {
    make_objects();
    write_f32(0x80096540, 7.5f);
    call(room_object_30, 0x12345678u);
    ASSERT_EQ(objects_made().size(), 1u);
    EXPECT_EQ((std::array<int32_t, 4>{read_s8(first_object + simple_object::expire.offset),
                                      read_s8(first_object + simple_object::update.offset),
                                      read_u8(first_object + simple_object::kind.offset),
                                      read_s16(first_object + simple_object::timer.offset)}),
              (std::array<int32_t, 4>{-1, 30, 65, 300}));
    EXPECT_EQ(objects_made()[0].u32("group"), 1u);
    std::array<float, 8> payload{};
    for (uint32_t i = 0; i < 8; i++) payload[i] = read_f32(payload_of(0) + 4 * i);
    // The planted 7.5 fills the last of the eight floats; the others are constants, six times 50
    // and then 0. The argument passed to the routine does not appear in the object.
    EXPECT_EQ(payload, (std::array<float, 8>{50, 50, 50, 50, 50, 50, 0, 7.5f}));

    neighbours.fake_all(fn::handler_object_53, fn::effect_block_clear_b);
    // The amount starts at 0 so that the 16 read back is known to have been stored by the set-up.
    write_u8(room_setpiece_data::sound_fx_amount, 0);
    call(room_sound_fx_setup);
    EXPECT_EQ(neighbours.count(fn::handler_object_53), 1u);
    EXPECT_EQ(read_u8(room_setpiece_data::sound_fx_amount), 16u);
    call(effect_block_reset);
    EXPECT_EQ(neighbours.count(fn::effect_block_clear_b), 1u);

    write_u32(rs::screen_pass_buffer, 0x80530000);
    write_u8(rs::screen_pass_on, 1);
    write_u8(rs::screen_pass_mode, 2);
    // The byte behind the mode is marked to show that the mode is cleared as a single byte, while
    // the buffer address before it is cleared as a whole word.
    write_u8(rs::screen_pass_mode + 1, 0xEE);
    call(frame_pass_marks_clear);
    EXPECT_EQ((std::array<uint32_t, 4>{read_u32(rs::screen_pass_buffer), read_u8(rs::screen_pass_on), read_u8(rs::screen_pass_mode),
                                       read_u8(rs::screen_pass_mode + 1)}),
              (std::array<uint32_t, 4>{0, 0, 0, 0xEE}));
}

} // namespace room_start_test
