/*
 * Checks the helpers that behaviours share for level entities, characters and drawn objects. Each
 * test writes the records a helper reads into emulated memory, scripts the random draws or fakes
 * the neighbouring routines, calls the helper and compares the registers, the memory and the order
 * of draws. The entity tests build a small table and rewrite its entries between calls, so a
 * shape, size or turn set earlier lasts until the entry is written again. Exact comparison is used
 * where the arithmetic is meant to match to the last bit, and a tolerance where a sine or cosine
 * is not exact.
 */
#include <cmath>
#include <numbers>

#include "behaviour_fixture.h"
#include "game/behaviours/common/external_routines.h"
#include "game/characters/character_record.h"
#include "game/framework/main_loop.h"
#include "game/framework/room_change.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/viewports.h"
#include "game/hud/angles.h"
#include "game/modes/object_lists.h"
#include "game/player/player_state.h"
#include "support/level_entities.h"
#include "game/scripting/entity_volumes.h"
#include "game/camera/camera.h"
#include "game/debris_effects/rumble.h"
#include "game/player/character_death.h"

namespace entities_test {

using namespace game;
using namespace game::behaviour_entity_data;
using test::expect_vec_near;

constexpr float pi = std::numbers::pi_v<float>;
constexpr vaddr entity_table = 0x80240000;

// The table holds one float for each byte angle. Sines come from it as well, shifted by a quarter
// turn of 64 entries.
float table_cos(uint8_t* rdram, uint32_t i) { return game::read_f32(rdram, byte_cos_table + 4 * i); }


TEST_F(ObjectHelpers, FootprintPointsByShapeWithScriptedDraws) {
    test::LevelEntities table(rdram, entity_table, 4);
    const vaddr x = scratch, z = scratch + 4, top = scratch + 8, bottom = scratch + 12;
    // The helper writes its four results through pointers, so the lambda reads them back from
    // scratch after each call. They are x, z, top and bottom.
    auto point = [&](uint32_t i) {
        call(entity_random_point, table[i], x, z, top, scratch + 12);
        return std::array<float, 4>{read_f32(x), read_f32(z), read_f32(top), read_f32(bottom)};
    };
    // A point: its own place and a band of H above and below, no draws.
    table.place(0, {10, 20, 30, 0, 5, 0, level_entity::gate});
    EXPECT_EQ(point(0), (std::array<float, 4>{10, 30, 25, 15}));
    EXPECT_EQ(draws->order(), "");

    // Cylinders: angle (rand_u32), then distance (rand_unit); x along the
    // cosine, z against the sine; the sphere's band reaches below too.
    table.place(1, {100, 0, 200, 50, 30, 0, level_entity::upright_cylinder});
    draws->script_u32({0x1234540});  // byte angle 64: cosine ~0, sine 1
    draws->script_unit({0.5f});
    // The low byte of the draw is 0x40, so z is 200 - 0.5 x 50 = 175 and x stays at 100. The band
    // of an upright cylinder runs from its base at 0 up to 30.
    auto p = point(1);
    EXPECT_NEAR(p[0], 100.0f, 1e-4f);
    EXPECT_EQ(p[1], 175.0f);
    EXPECT_EQ(p[2], 30.0f);
    EXPECT_EQ(p[3], 0.0f);
    EXPECT_EQ(draws->order(), "UR");
    // The bits above the shape are set too, so the helper has to mask them off before it chooses a
    // shape.
    store(rdram, table[1], level_entity::kind_shape, static_cast<uint8_t>(0x40 | level_entity::sphere));
    draws->script_u32({0});
    draws->script_unit({0.5f});
    p = point(1);
    EXPECT_EQ(p[0], 125.0f);
    EXPECT_EQ(p[3], -30.0f);

    // A box turned by its second angle as a byte angle; a negative angle
    // converts to all bits set, byte angle 255, whatever its size.
    write_f32(box_heading_bytes, 256.0f / 360.0f);
    table.place(2, {0, 0, 0, 10, 8, 4, level_entity::box});
    // The sizes 10 and 4 are half-widths: the draws span 20 and 8 and are centred, giving u = 5
    // and v = -2.
    const float u = 0.75f * 20.0f - 10.0f, v = 0.25f * 8.0f - 4.0f;
    // Byte angle 255 is one step below 0. Its cosine equals that of 1, and its sine is the
    // negative of the sine of 1, which the table holds at 64 - 1 = 63.
    const float c = table_cos(rdram, 1), s = -table_cos(rdram, 63);
    for (float angle : {-1.0f, -1000.0f}) {
        store(rdram, table[2], level_entity::yaw, angle);
        // Clearing also empties the recorded order, so each pass can expect exactly RR.
        draws->clear();
        draws->script_unit({0.75f, 0.25f});
        p = point(2);
        EXPECT_EQ(p[0], u * c + v * s) << angle;
        EXPECT_EQ(p[1], v * c - u * s) << angle;
        EXPECT_EQ(p[2], 8.0f);
        EXPECT_EQ(p[3], 0.0f);
        EXPECT_EQ(draws->order(), "RR");
    }
    EXPECT_EQ(draws->unused(), 0u);
}

TEST_F(ObjectHelpers, VolumePointsTurnWithTheEntity) {
    test::LevelEntities table(rdram, entity_table, 4);
    const vaddr out = scratch;
    auto point = [&](uint32_t i) {
        draws->clear();
        call(func_1514470C, table[i], out);
        return vec(out);
    };
    table.place(0, {10, 20, 30, 5, 5, 5, level_entity::gate});
    EXPECT_EQ(point(0), (std::array<float, 3>{10, 20, 30}));
    EXPECT_EQ(draws->order(), "");

    // A box of no width or depth: the vertical segment above the centre.
    table.place(1, {1, 2, 3, 0, 20, 0, level_entity::box});
    // With no width or depth the first and third draws have no effect, but they are still taken.
    // The height is measured from the base: 2 + 0.5 x 20 = 12.
    draws->script_unit({0.9f, 0.5f, 0.1f});
    EXPECT_EQ(point(1), (std::array<float, 3>{1, 12, 3}));
    EXPECT_EQ(draws->order(), "RRR");
    // Turned a quarter about y: local x onto -z, local z onto +x.
    table.place(1, {0, 0, 0, 10, 20, 4, level_entity::box});
    // The four numbers are the sine and cosine of the tilt, then the sine and cosine of the
    // heading.
    table.turn(1, 0.0f, 1.0f, 1.0f, 0.0f);
    draws->script_unit({0.75f, 0.5f, 0.25f});
    EXPECT_EQ(point(1), (std::array<float, 3>{-2, 10, -5}));
    // Tilted and headed at once, every sine and cosine its own value, so a
    // swapped term or sign of either turn moves the point. Local (5, 10, -2):
    // t = 10 x 0.375 + -2 x 0.75 = 2.25, y = 10 x 0.75 - -2 x 0.375 = 8.25,
    // x = 5 x 0.625 + 2.25 x 0.25, z = 2.25 x 0.625 - 5 x 0.25.
    table.place(1, {7, -3, 11, 10, 20, 4, level_entity::box});
    table.turn(1, 0.375f, 0.75f, 0.25f, 0.625f);
    draws->script_unit({0.75f, 0.5f, 0.25f});
    EXPECT_EQ(point(1), (std::array<float, 3>{7 + 3.6875f, -3 + 8.25f, 11 + 0.15625f}));

    // An upright cylinder: radius, angle, then height.
    table.place(2, {100, 0, 0, 10, 20, 0, level_entity::upright_cylinder});
    draws->script_unit({0.5f, 0.25f});
    draws->script_u32({64});
    // Byte angle 64 moves the point along x here, to 100 + 0.5 x 10 = 105. In the footprint helper
    // the same angle moves it along z, so the two do not share a convention.
    const auto q = point(2);
    EXPECT_EQ(draws->order(), "RUR");
    expect_vec_near(q, {105, 5, 0}, 1e-5f);
    // The cylinder turns with the volume too: local (5, 5, 0) gives
    // t = 1.875, y = 3.75, x = 3.125 + 0.46875, z = 1.171875 - 1.25.
    table.turn(2, 0.375f, 0.75f, 0.25f, 0.625f);
    draws->script_unit({0.5f, 0.25f});
    draws->script_u32({64});
    expect_vec_near(point(2), {100 + 3.59375f, 3.75f, -0.078125f}, 1e-5f);

    // A sphere: two angles and a length, not turned.
    write_f32(sphere_angle_scale, 2 * pi);
    table.place(3, {0, 50, 0, 10, 0, 0, level_entity::sphere});
    // The turn is set to a quarter on both axes, so a sphere that was turned by mistake would
    // leave the expected point.
    table.turn(3, 1.0f, 0.0f, 1.0f, 0.0f);
    draws->script_unit({0.25f, 0.0f, 1.0f});
    expect_vec_near(point(3), {10, 50, 0}, 1e-5f);
    EXPECT_EQ(draws->order(), "RRR");
}

// Both helpers return a float, which is read from f0 after the call. The constants are written
// first because the helpers load them from memory.
TEST_F(ObjectHelpers, FootprintsAndVolumesByShape) {
    test::LevelEntities table(rdram, entity_table, 4);
    write_f32(footprint_round, pi);
    write_f32(shape_volume_cylinder, pi);
    write_f32(shape_volume_sphere, 4 * pi / 3);
    struct Row {
        uint8_t shape;
        float footprint, volume;
    };
    // The sizes 3, 4 and 5 tell the axes apart. The box's footprint of 60 is the full width 6
    // times the full depth 10, without the height. The sphere's product is written in a fixed
    // order because its rounding has to match exactly.
    const Row rows[] = {
        {level_entity::upright_cylinder, 9 * pi, (9 * pi) * 4},
        {level_entity::sphere, 9 * pi, ((3 * (4 * pi / 3)) * 3) * 3},
        {level_entity::box, 60, 60},
        {level_entity::gate, 1, 1},
    };
    for (const Row& r : rows) {
        table.place(0, {0, 0, 0, 3, 4, 5, r.shape});
        call(object_scale_by_mode, table[0]);
        EXPECT_EQ(ctx.f0.fl, r.footprint) << int{r.shape};
        call(entity_shape_volume, table[0]);
        EXPECT_EQ(ctx.f0.fl, r.volume) << int{r.shape};
    }
    // A box without width or depth has footprint 0; only the gate shape gets the fixed 1.
    table.place(0, {0, 0, 0, 0, 9, 0, level_entity::box});
    call(object_scale_by_mode, table[0]);
    EXPECT_EQ(ctx.f0.fl, 0.0f);
}

// The mask picks the fields to compare, and bit 0x1000 asks for all of them to match instead of
// any one. The search returns the last match in the range, so the expected index is the highest
// that fits.
TEST_F(ObjectHelpers, EntitySearchByFieldMask) {
    test::LevelEntities table(rdram, entity_table, 5);
    const vaddr pattern = scratch;
    for (uint32_t i = 0; i < 5; i++) {
        table.place(i, {static_cast<int16_t>(i), 0, 0, 1, 1, 1, level_entity::box});
        // Even entries get kind 7 and odd ones kind 9, stored above the two shape bits. The words
        // count 0, 10, 20, 30, 40, so each identifies one entity.
        store(rdram, table[i], level_entity::kind_shape, static_cast<uint8_t>((i % 2 == 0 ? 7 : 9) << 2 | level_entity::box));
        store(rdram, table[i], level_entity::param_b, i * 10);
    }
    for (uint32_t i = 0; i < level_entity::size; i += 4) write_u32(pattern + i, 0);
    store(rdram, pattern, level_entity::kind_shape, 7);  // the kind unshifted
    // The pattern mixes fields of different entities: the word 30 belongs to entity 3, whose kind
    // is 9, and position 1 to entity 1. Requiring two such fields together therefore finds
    // nothing, while requiring either one does.
    store(rdram, pattern, level_entity::param_b, 30);
    store(rdram, pattern, level_entity::pos[0], 1);
    struct Row {
        int32_t first, end;
        uint32_t mask;
        int32_t expected;  // entity index, -1 none
    };
    const Row rows[] = {
        {0, 5, 0x0000, -1},     // nothing selected matches nothing
        {0, 5, 0x1000, 4},      // all of nothing passes: the last of the range
        {0, 99, 0x1000, 4},     // the range is clamped to the table
        {3, 3, 0x1000, -1},     // empty
        {5, 2, 0x1000, 4},      // reversed: ordered, then 2..4
        {0, 5, 0x020, 4},       // kind 7: entities 0, 2, 4
        {0, 4, 0x020, 2},
        {0, 5, 0x220, 4},       // kind or the word: any one
        {0, 5, 0x1220, -1},     // both: none
        {0, 5, 0x1201, -1},
        {0, 5, 0x1200, 3},
        {0, 5, 0x001, 1},       // position: all three coordinates
    };
    for (const Row& r : rows) {
        const gpr got = call(entity_find_by_fields, r.first, r.end, r.mask, pattern);
        EXPECT_EQ(got, r.expected < 0 ? 0 : reg_of(table[U32(r.expected)]))
            << r.first << ".." << r.end << " mask 0x" << std::hex << r.mask;
    }
    EXPECT_EQ(call(entity_find_by_fields, 0, 5, 0x1000, 0), 0u) << "no pattern";
    // Without its high half the mask is 0x0020, the plain search for kind 7, which ends at entity
    // 4.
    EXPECT_EQ(call(entity_find_by_fields, 0, 5, 0xFFFF0020, pattern), reg_of(table[4])) << "the mask's low 16 bits";
}

// The helper turns the character into its slot and passes on the listed ids. Its answer is 0 for a
// result of -1 and 1 for an entity index, with 0 counting as an index.
TEST_F(ObjectHelpers, PlayerEntityCheckHandsOverTheListedIds) {
    for (uint32_t i = 0; i < entity_player_count; i++) write_u32(entity_player_list + 4 * i, 40 + i);
    std::vector<uint32_t> seen;
    gpr answer = 0xFFFFFFFF;
    using game::fn::entity_list_test_for_player;
    // The ids are read while the call is running, through the pointer as the callee would see it.
    neighbours.fake(entity_list_test_for_player, [&](uint8_t* r, recomp_context* x) {
        const test::DeclaredCall test = neighbours.calls_to(entity_list_test_for_player).back();
        seen = {test.u32("slot"), test.u32("count")};
        for (uint32_t i = 0; i < 6; i++) seen.push_back(game::read_u32(r, test.address("ids") + 4 * i));
        x->r2 = answer;
    });
    const vaddr c = character_of_slot(2);
    EXPECT_EQ(call(player_entity_check, c), 0u);
    EXPECT_EQ(seen, (std::vector<uint32_t>{2, 6, 40, 41, 42, 43, 44, 45}));
    answer = 43;
    EXPECT_EQ(call(player_entity_check, c), 1u);
    answer = 0;
    EXPECT_EQ(call(player_entity_check, c), 1u) << "entity 0 is an entity";
}

TEST_F(ObjectHelpers, ShakeAndRumbleWhenALivingPlayerStandsInTheEntity) {
    const vaddr records = 0x80300000;
    write_u32(camera_records, records);
    // This word and the one below differ on purpose: 1 bounds the slots that are asked, and 3
    // picks the camera to shake. Using one for the other gives a wrong count or a wrong camera.
    write_u32(last_view_index, 1);
    write_u32(main_loop_data::requested_last_view, 3);
    uint32_t inside_player = 1;
    // The fake answers 0 for the player who is inside and 1 for the others, so here 0 is the hit.
    neighbours.fake(game::fn::entity_test_for_player, [&](uint8_t*, recomp_context* x) {
        x->r2 = neighbours.last(game::fn::entity_test_for_player).u32("slot") == inside_player ? 0 : 1;
    });
    neighbours.fake(game::fn::camera_shake_start);
    std::array<uint8_t, 8> rumble{};
    // The eight descriptor bytes are copied during the call, so later writes to that memory cannot
    // change what is compared.
    neighbours.fake(game::fn::rumble_start, [&](uint8_t* r, recomp_context* x) {
        game::read_bytes(r, neighbours.last(game::fn::rumble_start).address("descriptor"), rumble.data(), 8);
    });

    // Nobody alive: nothing asked, nothing drawn.
    EXPECT_EQ(call(player_entity_shake_rumble, 4, 77), 0u);
    EXPECT_EQ(neighbours.count(game::fn::entity_test_for_player), 0u);
    store(rdram, character_of_slot(0), character_record::life, 3);
    inside_player = 9;
    EXPECT_EQ(call(player_entity_shake_rumble, 4, 77), 0u) << "alive but outside";
    // No slot matches 9, so the search runs through slots 0 and 1 and stops at the last view.
    EXPECT_EQ(neighbours.count(game::fn::entity_test_for_player), 2u);

    inside_player = 1;
    draws->script_u32({0x13, 0x6});
    EXPECT_EQ(call(player_entity_shake_rumble, 4, 77), 1u);
    const auto shakes = neighbours.calls_to(game::fn::camera_shake_start);
    ASSERT_EQ(shakes.size(), 1u);
    EXPECT_EQ(shakes[0].address("camera"), records + 3 * camera_record_size) << "the camera the word names";
    EXPECT_EQ(shakes[0].u32("preset"), 4u);
    EXPECT_EQ(shakes[0].u32("tracking"), 1u);
    EXPECT_EQ(rumble, (std::array<uint8_t, 8>{1, 0, 0, 23, 6, 1, 0xFF, 0}));
    const auto rumbles = neighbours.calls_to(game::fn::rumble_start);
    ASSERT_EQ(rumbles.size(), 1u);
    EXPECT_EQ(rumbles[0].u32("block_size"), 0u);
    EXPECT_EQ(rumbles[0].u32("tag"), 255u);
    EXPECT_EQ(rumbles[0].u32("group"), 0u);
}

TEST_F(ObjectHelpers, WorldLimitsFlagsAndViews) {
    write_f32(world_limit, 1000.0f);
    write_f32(world_floor, -500.0f);
    struct Row {
        float x, y, z;
        uint32_t inside;
    };
    // The limits themselves count as inside. One limit serves x, z and the upper end of y, while
    // the lower end of y has its own floor, so -500 passes and -500.1 fails.
    const Row rows[] = {{1000, 0, 0, 1}, {-1000, 1000, 1000, 1}, {1000.1f, 0, 0, 0}, {0, 0, -1000.1f, 0},
                        {0, 1000.1f, 0, 0}, {0, -500, 0, 1}, {0, -500.1f, 0, 0}};
    for (const Row& r : rows) {
        EXPECT_EQ(call(pos_in_world_bounds, vec(scratch, r.x, r.y, r.z)), r.inside) << r.x << " " << r.y << " " << r.z;
    }

    // A negative index is flagged without reading a record (there is none).
    write_u32(dbobjs, 0);
    EXPECT_EQ(call(dbobj_flag_test, -1), 1u);
    write_u32(dbobjs, 0x80250000);
    write_u8(dbobj_at(rdram, 2) + dbobj::state, 0x80);
    EXPECT_EQ(call(dbobj_flag_test, 2), 1u);
    // 0x7F sets every bit but the top one, so only bit 0x80 of the state byte counts as the flag.
    write_u8(dbobj_at(rdram, 2) + dbobj::state, 0x7F);
    EXPECT_EQ(call(dbobj_flag_test, 2), 0u);

    const vaddr object = scratch + 0x40;
    struct ViewRow {
        int32_t last_view;
        uint8_t mask;
        uint32_t hidden;
    };
    // Only the bits of views 0 to last_view count. Mask 8 is view 3: seen with last view 3, hidden
    // with 2. Mask 0xF0 has no bit for any of four views, so the object is hidden although its
    // mask is not 0.
    const ViewRow views[] = {{0, 2, 1}, {0, 1, 0}, {1, 2, 0}, {3, 8, 0}, {2, 8, 1}, {3, 0xF0, 1}};
    for (const ViewRow& r : views) {
        write_u32(last_view_index, U32(r.last_view));
        store(rdram, object, listed_object::view_mask, r.mask);
        EXPECT_EQ(call(object_hidden_in_all_views, object), r.hidden) << r.last_view << " " << int{r.mask};
    }
}

// Marking a character finished sets its status byte to 3 in each case. Depending on room, mode and
// state it then either moves the state to 5 and clears a byte of the player state, or keeps the
// state and starts the fading body.
TEST_F(ObjectHelpers, FinishedCharactersMoveOnTowardsRemoval) {
    neighbours.fake(game::fn::char_set_fading_body);
    const vaddr c = character_of_slot(4), ps = 0x80260000;
    struct Row {
        uint32_t room;
        uint8_t multiplayer;
        uint32_t state, state_after;
        bool corpse;
    };
    const Row rows[] = {
        {51, 0, 9, 9, false},  // only the status byte in that room
        {3, 1, 9, 5, false},   // multiplayer
        {3, 0, 21, 5, false},  {3, 0, 1, 5, false}, {3, 0, 5, 5, false},
        {3, 0, 9, 9, true},
    };
    for (const Row& r : rows) {
        // The calls are cleared in each row, so the fading-body count belongs to that row alone.
        neighbours.clear_calls();
        write_u32(current_room, r.room);
        write_u8(room_state::mp_room_flag, r.multiplayer);
        store(rdram, c, character_record::class_word, r.state);
        store(rdram, c, character_record::sub_kind, 0);
        store(rdram, c, character_record::player_state, ps);
        write_u8(ps + 0x78, 7);
        call(char_mark_finished, c);
        EXPECT_EQ(load(rdram, c, character_record::sub_kind), 3) << r.room << " " << r.state;
        EXPECT_EQ(load(rdram, c, character_record::class_word), r.state_after) << r.room << " " << r.state;
        // A row that starts in state 5 shows no change of state, so it is named separately: its
        // byte is cleared all the same.
        EXPECT_EQ(read_u8(ps + 0x78), r.state_after != r.state || r.state == 5 ? 0 : 7);
        EXPECT_EQ(neighbours.count(game::fn::char_set_fading_body), r.corpse ? 1u : 0u);
    }
    // The blend test of the animation state.
    const vaddr anim = 0x80261000;
    store(rdram, c, character_record::anim_state, anim);
    // The halfword is signed: -1 is stored as 0xFFFF and still counts as not blending. The answer
    // is 1, not the value itself, and 300 needs more than one byte, so a read of the low half
    // alone would see 44.
    for (auto [blend, expected] : {std::pair{1, 1u}, {0, 0u}, {-1, 0u}, {300, 1u}}) {
        write_u16(anim + 0x3C, static_cast<uint16_t>(blend));
        EXPECT_EQ(call(char_anim_blending, c), expected) << blend;
    }
}

} // namespace entities_test
