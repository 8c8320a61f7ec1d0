/*
 * Runs entity handlers on hand-placed level entities and checks the object, effect block or sound
 * request that comes out, down to single bytes. A test switches on the fixture's object maker,
 * fills the entity and the constant tables the handler reads, replaces neighbouring routines with
 * recording fakes, and then makes the call. Results are read back from payloads of the objects
 * made, or from argument blocks saved as bytes at the moment of the call. Payloads stay in place
 * through a test and payload_of(n) indexes them from the first object made, while clear_calls
 * empties the record of calls, so the two counts drift apart once a test clears.
 */
#include "game/behaviours/common/entity_effects.h"

#include <cmath>
#include <numbers>

#include "game/behaviours/common/handler_objects.h"
#include "game/framework/room_data.h"
#include "game/gfx/viewports.h"
#include "game/scripting/level_entity.h"
#include "level_entity_fixture.h"
#include "game/audio/character_sounds.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/block4/ground_sprites.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/gfx/dbobj.h"
#include "game/spray_effects/area_emitters.h"
#include "game/spray_effects/hanging_ropes.h"
#include "support/library_copies.h"

namespace entity_effects_test {

using namespace game;
using namespace entity_effect_data;
namespace at = behaviours_at;
namespace so = simple_object;

// The fifth field is the height, here 0, and the radius of 5 does not make up for it. Since the
// axis length is twice the height, a division by it would have no meaning; the handler still
// returns 1 but requests neither the object nor the sound.
TEST_F(LevelEntities, AxisObjectWithoutHeightMakesNothing) {
    make_objects();
    test::LevelEntities table(rdram, entity_table, 1);
    table.place(0, {10, 20, 30, 5, 0, 0, 0});
    neighbours.fake(game::fn::sound_play_at_position);
    EXPECT_EQ(call(entity_axis_object, table[0]), 1);
    EXPECT_TRUE(objects_made().empty());
    EXPECT_EQ(neighbours.count(game::fn::sound_play_at_position), 0u);
}

// A turned axis: the unit axis is (0, L, 0) turned by tilt then yaw and
// divided by L, twice the height; the sound at the top, as far as L, near
// half the height (truncated).
TEST_F(LevelEntities, AxisObjectAndItsSound) {
    make_objects();
    test::LevelEntities table(rdram, entity_table, 1);
    table.place(0, {10, 20, -30, 6, 25, 0, 0});
    const float tilt = 30.0f, yaw = 50.0f;
    store(rdram, table[0], level_entity::tilt, tilt);
    store(rdram, table[0], level_entity::yaw, yaw);
    // Both constants end up unchanged as the last two floats of the payload. They differ so that
    // an exchange of the two would show in the comparison below.
    write_f32(axis_constants, 1.5f);
    write_f32(axis_constants + 4, 2.5f);
    neighbours.fake(game::fn::sound_play_at_position, 0x55);
    test::watch_library_copies(neighbours);
    // The accepted request has to come first. The refused one then leaves next_object and the
    // first payload as they were, which lets the checks after the loop read the object of the
    // first pass.
    for (const bool refused : {false, true}) {
        refuse = refused;
        neighbours.clear_calls();
        EXPECT_EQ(call(entity_axis_object, table[0]), 1);
        // A refused request must copy nothing, since there is no object to copy into. When one is
        // made, its own 16 bytes at +0x14 are cleared before the 52 bytes of payload, 13 floats,
        // are copied from the handler's stack.
        EXPECT_EQ(test::library_copies(neighbours, stack_top),
                  (refused ? std::vector<std::string>{}
                           : std::vector<std::string>{test::library_clear(payload_of(0) - so::payload + 0x14, 16),
                                                      test::library_copy(payload_of(0), test::on_stack, 52)}))
            << "the payload by memcpy after the object's own clear, when an object was made";
        const auto sound = neighbours.calls_to(game::fn::sound_play_at_position);
        // The sound is requested in both passes, so it does not depend on whether the object was
        // made.
        ASSERT_EQ(sound.size(), 1u) << refused;
        ASSERT_EQ(objects_made().size(), 1u);
        EXPECT_EQ(objects_made()[0].u32("group"), 0u);  // group 0
        // The sound's y is 20 + 25 = 45, the position plus the full height: the tilt of 30 degrees
        // moves the axis in the payload but not the sound.
        EXPECT_EQ(
            (std::array<uint32_t, 4>{sound[0].u32("id"), sound[0].u32("x"), sound[0].u32("y"), sound[0].u32("z")}),
            (std::array<uint32_t, 4>{1660, 10, 45, U32(-30)}));
        // With a height of 25, the far distance is 2 x 25 = 50 and the near one 25 / 2 = 12, the
        // half dropped. The fourth word is the address of the routine passed along with the sound.
        const std::array<uint32_t, 8> tail{12000, 50, 12, game::fn::sound_owner_hold.address, 0, 0, 8, 0};
        EXPECT_EQ(test::declared_words(sound[0], 4, 12), std::vector<uint32_t>(tail.begin(), tail.end()));
    }
    EXPECT_EQ(next_object, first_object + 0x200);  // the refused call made none
    const vaddr p = payload_of(0);
    EXPECT_EQ(read_u8(p - so::payload + 0x13), axis_kind);
    EXPECT_EQ(game::read_s8(rdram, p - so::payload + 0x11), axis_update);
    // Row 1 of the rotation (angles in degrees, no turn about z).
    const double t = tilt * std::numbers::pi / 180.0, y = yaw * std::numbers::pi / 180.0;
    // For tilt 30 and yaw 50 this gives about (0.383, 0.866, 0.321), a vector of length 1. The
    // tolerance below allows for the double precision used here against the handler's floats.
    const float axis[3] = {static_cast<float>(std::sin(t) * std::sin(y)), static_cast<float>(std::cos(t)),
                           static_cast<float>(std::sin(t) * std::cos(y))};
    const float want[13] = {10, 20, -30, axis[0], axis[1], axis[2], 50, 6, tilt, yaw, 0, 1.5f, 2.5f};
    for (uint32_t i = 0; i < 13; i++) EXPECT_NEAR(read_f32(p + 4 * i), want[i], 1e-5f) << "payload float " << i;
}

// The partner circle of a scenery set, the id table by variant, and a
// variant past the table's eight columns.
TEST_F(LevelEntities, DbobjSetObjectPartnerAndIds) {
    make_objects();
    test::LevelEntities table(rdram, entity_table, 4);
    // The fake turns an id into a recognisable address, 10 into 0x8050000A, and answers 0 for id
    // 0. A slot filled from the wrong table cell therefore shows up as 0 or as another slot's
    // address.
    neighbours.fake(game::fn::dbobj_find, [this](uint8_t*, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::dbobj_find);
        c->r2 = reg_of(received.u32("id") == 0 ? 0 : 0x80500000 + received.u32("id"));
    });
    for (uint32_t i = 0; i < 8; i++) {
        // Only column 2 holds ids, 10 to 17 down the eight rows. Reading the table with row and
        // column exchanged would find mostly zeros.
        for (uint32_t v = 0; v < 8; v++) write_u8(dbobj_set_ids + 8 * i + v, static_cast<uint8_t>(v == 2 ? 10 + i : 0));
    }
    // The variant is the low byte alone: 0x302 gives 2 at payload +4, and the 3 above it must not
    // push the column out of the table.
    store(rdram, table[0], level_entity::param_b, 0x302u);  // variant 2
    draws->script_u32({125});
    test::watch_library_copies(neighbours);
    EXPECT_EQ(call(entity_dbobj_set_object, table[0]), 1);
    vaddr p = payload_of(0);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              (std::vector<std::string>{test::library_clear(test::on_stack, 76), test::library_clear(p - so::payload + 0x14, 16),
                                        test::library_copy(p, test::on_stack, 76)}))
        << "the payload cleared with bzero and copied in with memcpy";
    EXPECT_EQ(read_u32(p), table[0]);
    EXPECT_EQ(read_u8(p + 4), 2u);
    EXPECT_EQ(read_u8(p + 5), 0u);
    // The scripted draw of 125 gives 125 % 121 = 4, so the halfword is 304. A draw above 120 is
    // needed to see the remainder taken at all.
    EXPECT_EQ(read_u16(p + 6), 300u + 125 % 121);
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(read_u32(p + 0x0C + 4 * i), 0x80500000u + 10 + i) << i;
    // No entity matches the partner search yet, so the circle keeps its default: centre x and z at
    // 0 and a radius of 10.
    EXPECT_EQ((std::array<float, 3>{read_f32(p + 0x40), read_f32(p + 0x44), read_f32(p + 0x48)}), (std::array<float, 3>{0, 0, 10}));
    EXPECT_EQ(read_u8(first_object + 0x13), dbobj_set_kind);
    EXPECT_EQ(objects_made()[0].u32("group"), 1u);

    // Two partners (the search's kind field 3, sub-kind 21, parameter A the
    // variant): the last one.
    for (const uint32_t i : {1u, 2u}) {
        // The circle takes x, z and the radius from the partner. Entity 1 offers (100, -7, 41) and
        // entity 2 offers (200, -14, 42); the search runs on past the first match, so the second
        // set is what remains.
        table.place(i, {static_cast<int16_t>(100 * i), 0, static_cast<int16_t>(-7 * i), static_cast<int16_t>(40 + i), 0, 0, 0});
        table.set_kind(i, 3, 21);
        store(rdram, table[i], level_entity::param_a, 2u);
    }
    call(entity_dbobj_set_object, table[0]);
    p = payload_of(1);
    EXPECT_EQ((std::array<float, 3>{read_f32(p + 0x40), read_f32(p + 0x44), read_f32(p + 0x48)}), (std::array<float, 3>{200, -14, 42}));

    // Variant 9: no id is looked up, the slots stay 0; 4 and more set +5.
    neighbours.clear_calls();
    // Column 9 would read into the next row of the eight-wide table. The zero slots and the
    // absence of any dbobj_find call show that the lookup is skipped altogether, while the object
    // itself is still made.
    store(rdram, table[0], level_entity::param_b, 9u);
    call(entity_dbobj_set_object, table[0]);
    EXPECT_EQ(neighbours.count(game::fn::dbobj_find), 0u);
    p = payload_of(2);
    EXPECT_EQ(read_u8(p + 5), 1u);
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(read_u32(p + 0x0C + 4 * i), 0u);
}

TEST_F(LevelEntities, VolumeObjectPayloadRegionAndSound) {
    make_objects();
    test::LevelEntities table(rdram, entity_table, 1);
    table.place(0, {-40, 8, 60, 10, 30, 4, level_entity::gate});
    store(rdram, table[0], level_entity::param_a, 1u);
    // Parameter A selects the row, so 1 means one row size past the start. The rising byte values
    // make each copied byte identify its own offset within the row.
    const vaddr row = volume_params + volume_row_size;
    for (uint32_t i = 0; i < volume_row_size; i++) write_u8(row + i, static_cast<uint8_t>(i + 1));
    // A nonzero byte at +0x33 of the row goes with the sound request; the refused-object test
    // further down sets just this byte and still sees the sound started.
    write_u8(row + 0x33, 1);
    write_u8(row + 0x34, 1);
    write_f32(volume_payload_constant, 0.75f);
    neighbours.fake(game::fn::col_select_set);
    neighbours.fake(game::fn::coltree_find_region, 0x80450000);
    neighbours.fake(game::fn::sound_play_at_position, 0x1234);
    neighbours.fake(game::fn::sound_stop);
    test::watch_library_copies(neighbours);
    EXPECT_EQ(call(entity_volume_object, table[0]), 1);
    EXPECT_EQ(load(rdram, table[0], level_entity::flags) & 0x04, 0x04);
    const vaddr p = payload_of(0);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              (std::vector<std::string>{test::library_clear(p - so::payload + 0x14, 16), test::library_copy(p, test::on_stack, 112)}));
    EXPECT_EQ(read_u32(p), table[0]);
    // A gate has no area to measure, so the footprint is 1 and the top a fixed 1000, whatever the
    // radius of 10 and height of 30 say.
    EXPECT_EQ(read_f32(p + 0x04), 1.0f);     // a point's footprint
    EXPECT_EQ(read_u32(p + 0x08), read_u32(row));
    EXPECT_EQ(read_f32(p + 0x10), 1000.0f);  // and its top
    // Row bytes +0x04 to +0x32 sit 0x10 further on in the payload. The copied run stops before
    // +0x43, which must be 0 even though the row byte that would land there, +0x33, is 1.
    for (uint32_t i = 0x14; i < 0x43; i++) EXPECT_EQ(read_u8(p + i), read_u8(row + i - 0x10)) << std::hex << i;
    EXPECT_EQ(read_u8(p + 0x43), 0u);
    // The sound's handle is kept in the payload, 16 bits wide.
    EXPECT_EQ(read_u16(p + 0x44), 0x1234u);
    EXPECT_EQ(read_f32(p + 0x48), 0.75f);
    EXPECT_EQ(read_u32(p + 0x6C), 0x80450000u);
    const auto region = neighbours.calls_to(game::fn::coltree_find_region);
    ASSERT_EQ(region.size(), 1u);
    // Coordinates are passed as sign-extended words, so -40 has to arrive as 0xFFFFFFD8 and not as
    // a 16-bit value.
    EXPECT_EQ(region[0].u32("x"), U32(-40));
    EXPECT_EQ(region[0].u32("z"), 60u);
    const auto sound = neighbours.calls_to(game::fn::sound_play_at_position);
    EXPECT_EQ(sound[0].u32("id"), volume_sound);
    EXPECT_EQ((std::array<uint32_t, 3>{sound[0].u32("volume"), sound[0].u32("far"), sound[0].u32("near")}),
              (std::array<uint32_t, 3>{24000, 1000, 300}));
    EXPECT_EQ(neighbours.count(game::fn::sound_stop), 0u);

    // A cylinder: radius squared times the footprint factor, top y + height.
    table.place(0, {0, 8, 0, 10, 30, 4, level_entity::upright_cylinder});
    store(rdram, table[0], level_entity::param_a, 1u);
    // The factor is set to a round 3 in place of pi, so the result is exact: 10 x 10 x 3 = 300,
    // with the top at 8 + 30 = 38.
    write_f32(footprint_round, 3.0f);
    call(entity_volume_object, table[0]);
    EXPECT_EQ(read_f32(payload_of(1) + 0x04), 300.0f);
    EXPECT_EQ(read_f32(payload_of(1) + 0x10), 38.0f);

    // A box: four times its half width and half depth.
    table.place(0, {0, 8, 0, 10, 30, 4, level_entity::box});
    store(rdram, table[0], level_entity::param_a, 1u);
    call(entity_volume_object, table[0]);
    // The sides are 20 and 8, which gives 4 x 10 x 4 = 160. The height of 30 enters the top only.
    EXPECT_EQ(read_f32(payload_of(2) + 0x04), 160.0f);
    EXPECT_EQ(read_f32(payload_of(2) + 0x10), 38.0f);
}

// A refused object drops its payload; the sound already started plays on.
TEST_F(LevelEntities, VolumeObjectKeepsItsSoundWhenNoObjectIsMade) {
    make_objects();
    test::LevelEntities table(rdram, entity_table, 1);
    write_u8(volume_params + 0x33, 1);
    neighbours.fake(game::fn::sound_play_at_position, 0x1234);
    neighbours.fake(game::fn::sound_stop);
    // Each of the three ways to stop a sound is faked, so a stop by whichever route would be
    // counted.
    neighbours.fake(game::fn::sound_stop_deferred);
    neighbours.fake(game::fn::sound_positional_stop_handle);
    refuse = true;
    EXPECT_EQ(call(entity_volume_object, table[0]), 1);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_at_position), 1u);
    // A request is recorded even when it is refused; the unmoved next_object is what tells that no
    // object came of it.
    EXPECT_EQ(objects_made().size(), 1u);
    EXPECT_EQ(next_object, first_object) << "the request was refused";
    EXPECT_EQ(neighbours.count(game::fn::sound_stop), 0u);
    EXPECT_EQ(neighbours.count(game::fn::sound_stop_deferred), 0u);
    EXPECT_EQ(neighbours.count(game::fn::sound_positional_stop_handle), 0u);
}

TEST_F(LevelEntities, ColumnEffectByRoomAndParameter) {
    make_objects();
    test::LevelEntities table(rdram, entity_table, 1);
    table.place(0, {10, 100, 20, 5, 40, 0, 0});
    std::vector<std::vector<uint8_t>> blocks;
    // The block is saved as bytes when the callee is entered, because the caller builds it in
    // memory that may be reused after the call.
    keep_first_argument(game::fn::hanging_rope_create.address, column_block, blocks);
    struct Case {
        uint32_t room, parameter;
        bool made;
    };
    // The room decides which parameters pass: 6 makes the column in room 11 but not in room 44,
    // where 0xFFFFFFFF does. Room 12 takes even 0. The last case must be one that makes a column,
    // as its block is the one examined after the loop.
    const Case cases[] = {{11, 5, false}, {11, 6, true}, {44, 6, false}, {44, 0xFFFFFFFF, true},
                          {38, 1, false}, {38, 2, true}, {12, 0, true}};
    for (const Case& c : cases) {
        blocks.clear();
        write_u32(current_room, c.room);
        store(rdram, table[0], level_entity::param_a, c.parameter);
        EXPECT_EQ(call(entity_column_effect, table[0]), 1);
        ASSERT_EQ(blocks.size(), c.made ? 1u : 0u) << "room " << c.room << " parameter " << c.parameter;
    }
    // Upright: the top of the axis above, the position below.
    const auto& b = blocks[0];
    EXPECT_EQ(b[0], 0u);
    EXPECT_EQ((std::array<float, 3>{test::float_at(b, 4), test::float_at(b, 8), test::float_at(b, 12)}), (std::array<float, 3>{10, 140, 20}));
    EXPECT_EQ((std::array<float, 3>{test::float_at(b, 16), test::float_at(b, 20), test::float_at(b, 24)}), (std::array<float, 3>{10, 100, 20}));
    EXPECT_EQ(test::float_at(b, 28), 40.0f);
    EXPECT_EQ(b[32], 0u);
    // Turned upside down (tilt 180): the ends swap, the height stays positive.
    store(rdram, table[0], level_entity::tilt, 180.0f);
    // This call appends to blocks, which may move the vectors and leave the reference b dangling,
    // so from here on the block is reached by index. The axis now runs from y 100 down to 60, and
    // the higher end is still stored first.
    call(entity_column_effect, table[0]);
    EXPECT_NEAR(test::float_at(blocks[1], 8), 100.0f, 1e-3f);
    EXPECT_NEAR(test::float_at(blocks[1], 20), 60.0f, 1e-3f);
    EXPECT_NEAR(test::float_at(blocks[1], 28), 40.0f, 1e-3f);
}

TEST_F(LevelEntities, GroundSpriteDescriptor) {
    make_objects();
    test::LevelEntities table(rdram, entity_table, 1);
    table.place(0, {1, 2, 3, 10, 20, 0, 0});
    write_f32(ground_sizes, 2.0f);
    write_f32(ground_sizes + 4, 0.5f);
    // The extents 1 to 5 are all different, so the mixed order in which the descriptor uses them
    // can be told apart.
    for (uint32_t i = 0; i < 5; i++) write_f32(ground_extents + 4 * i, static_cast<float>(i + 1));
    for (uint32_t i = 0; i < 3; i++) write_f32(ground_tail + 4 * i, 7.0f + static_cast<float>(i));
    std::vector<std::vector<uint8_t>> d;
    keep_first_argument(game::fn::ground_sprite_effect.address, ground_descriptor, d);
    draws->script_u32({57});
    // The parameter picks the variant handed on: 0 gives 1 and 3 gives 2. The scripted draw is
    // checked on the first descriptor alone.
    for (const uint32_t parameter : {0u, 3u}) {
        store(rdram, table[0], level_entity::param_a, parameter);
        EXPECT_EQ(call(entity_ground_sprite, table[0]), 1);
    }
    EXPECT_EQ(load(rdram, table[0], level_entity::flags) & 0x04, 0x04);
    ASSERT_EQ(d.size(), 2u);
    // The radius of 10 times 2.0 gives 20, and the height of 20 times 0.5 gives 10. The five
    // extents then become 20, 30, 40, 40 and 50, with the first and second scaled by a and the
    // others by b.
    const float a = 20.0f, b = 10.0f;
    const float want[8] = {1, 2, 3, a * 1, b * 3, a * 2, b * 4, b * 5};
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(test::float_at(d[0], 4 * i), want[i]) << i;
    EXPECT_EQ(test::half_at(d[0], 0x20), 25137u);
    EXPECT_EQ(test::half_at(d[0], 0x22), 6733u);
    EXPECT_EQ(test::half_at(d[0], 0x24), 300u);
    EXPECT_EQ(d[0][0x29], 255u);
    // 57 % 56 = 1, so the byte is 201; the remainder keeps it within 200 to 255.
    EXPECT_EQ(d[0][0x2C], 200u + 57 % 56);
    EXPECT_EQ(d[0][0x2D], 255u);
    EXPECT_EQ(test::float_at(d[0], 0x44), 9.0f);
    const auto calls = neighbours.calls_to(game::fn::ground_sprite_effect);
    EXPECT_EQ((std::array<uint32_t, 3>{calls[0].u32("vertex"), calls[0].u32("region"), calls[0].u32("variant")}),
              (std::array<uint32_t, 3>{10, 1, 1}));
    EXPECT_EQ(calls[1].u32("variant"), 2u);
    EXPECT_EQ((std::array<uint32_t, 2>{calls[0].u32("tag"), calls[0].u32("group")}), (std::array<uint32_t, 2>{255, 1}));
}

TEST_F(LevelEntities, RegionObjectBlock) {
    make_objects();
    test::LevelEntities table(rdram, entity_table, 1);
    write_f32(region_constants, 4.0f);
    write_f32(region_constants + 4, 5.0f);
    std::vector<std::vector<uint8_t>> blocks;
    keep_first_argument(game::fn::region_handler_object.address, region_block, blocks, 0x80460000);
    // The handler returns the made object's address, sign-extended from 32 bits as a register
    // holds it. The junk second argument must not reach the callee, whose extra word is checked to
    // be 0 below.
    EXPECT_EQ(call(entity_region_object, table[0], 0xDEADBEEFu), static_cast<gpr>(static_cast<int32_t>(0x80460000)));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0][0], 7u);
    EXPECT_EQ(test::word_at(blocks[0], 4), table[0]);
    EXPECT_EQ(test::float_at(blocks[0], 8), 4.0f);
    EXPECT_EQ(test::float_at(blocks[0], 12), 5.0f);
    EXPECT_EQ((std::array<uint8_t, 3>{blocks[0][0x24], blocks[0][0x25], blocks[0][0x26]}), (std::array<uint8_t, 3>{0, 255, 3}));
    const auto calls = neighbours.calls_to(game::fn::region_handler_object);
    EXPECT_EQ(calls[0].u32("life"), 0xFFFFFFFFu);
    EXPECT_EQ(calls[0].u32("extra"), 0u);
    EXPECT_EQ(calls[0].u32("tag"), 0xFFu);
    EXPECT_EQ(calls[0].u32("group"), 0u);
}

} // namespace entity_effects_test
