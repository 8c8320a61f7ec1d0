// The players' trigger pass over the level entities, and the zones that
// start things on entry and end them once the players have left.
#include <random>
#include <vector>

#include "entity_fixture.h"
#include "game/audio/character_sounds.h"
#include "game/audio/music_tracks.h"
#include "game/audio/positioned_sounds.h"
#include "game/emitters/ambient_sets.h"
#include "game/framework/room_warps.h"
#include "game/modes/scene_player.h"
#include "game/chardraw/model_emission.h"
#include "game/chardraw/pose.h"
#include "game/chardraw/reflections.h"

namespace trigger_pass_test {

using game::vaddr;
using namespace test;
namespace ent = game::level_entity;
namespace eg = game::entity_globals;

class TriggerPass : public EntityFixture {
protected:
    // One frame: the zones' upkeep, then the pass of each listed player.
    void frame(std::initializer_list<uint32_t> players) {
        call(game::entity_sound_zones_update, 1u);
        for (uint32_t slot : players) trigger(slot);
    }
};

TEST_F(TriggerPass, EntryOnlyActionsRunOncePerStay) {
    LevelEntities t = table(2);
    t.place(0, {0, 0, 0, 50, 100, 0, ent::upright_cylinder});
    t.set_kind(0, 13, 1);
    store(rdram, t[0], ent::param_a, 4u);
    t.place(1, {0, 0, 0, 50, 100, 0, ent::upright_cylinder});
    t.set_kind(1, 14, 3);
    store(rdram, t[1], ent::param_a, 21u);
    store(rdram, t[1], ent::param_b, 0x105u);
    store(rdram, t[1], ent::param_c, 0x12345u);
    build(t, 2);
    make_player(0);
    write_u32(0x800BE9F0, 9);
    const auto entries = [&] { return neighbours.count(game::fn::scene_start); };
    put(0, 0, 10, 0);
    trigger(0);
    trigger(0);
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(neighbours.count(game::fn::music_crossfade), 1u);
    // The music change: its sub-kind, first parameter and the low byte of
    // the second; the old track faded over the low half of the third.
    EXPECT_EQ(neighbours.calls_to(game::fn::music_crossfade).at(0).words({"id", "old_id", "mode"}), (std::vector<uint32_t>{3, 21, 5}));
    EXPECT_EQ(neighbours.calls_to(game::fn::music_set_volume).at(0).words({"id", "percent", "mask", "time"}),
              (std::vector<uint32_t>{3, 0, 0x2345, 0}));
    EXPECT_EQ(load(rdram, t[0], ent::param_b), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::scene_start)[0].u32("room"), 9u);
    EXPECT_EQ(neighbours.calls_to(game::fn::scene_start)[0].u32("scene"), 4u);
    put(0, 200, 10, 0);
    trigger(0);
    put(0, 0, 10, 0);
    trigger(0);
    EXPECT_EQ(entries(), 2u);
    EXPECT_EQ(neighbours.count(game::fn::music_crossfade), 2u);
    EXPECT_TRUE(mask_has(0, 0));
    EXPECT_TRUE(mask_has(0, 1));

    // Without a camera the player index is 255: no entry actions.
    write_u32(character(0) + 0x318, 0);
    put(0, 200, 10, 0);
    trigger(0);
    put(0, 0, 10, 0);
    trigger(0);
    EXPECT_EQ(entries(), 2u);
}

TEST_F(TriggerPass, ACameraZoneHandsItsEntityToThePlayersCamera) {
    LevelEntities t = table(2);
    t.place(0, {500, 0, 0, 10, 20, 0, ent::sphere});
    t.place(1, {0, 0, 0, 50, 100, 0, ent::upright_cylinder});
    t.set_kind(1, 0, 5);
    build(t, 2);
    make_player(0);
    put(0, 0, 10, 0);
    trigger(0);
    const auto queued = neighbours.calls_to(game::fn::camera_queue_command);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].address("camera"), read_u32(character(0) + 0x318));
    EXPECT_EQ(queued[0].words({"kind", "argument"}), (std::vector<uint32_t>{1, t[1]}));
}

TEST_F(TriggerPass, NarrowingTreatsBoxFacesAsOutsideAndNeverPrunesGates) {
    LevelEntities t = table(2);
    t.place(0, {0, 0, 0, 10, 0, 0, ent::sphere});
    t.place(1, {500, 0, 0, 10, 20, 0, ent::gate});
    t.set_kind(1, 11, 6);
    build(t, 2);
    make_player(0);
    put(0, 10, 0, 0);  // on the face x = 10 of entity 0's box
    trigger(0);
    EXPECT_EQ(read_u16(eg::zone_cache), 0u);
    put(0, 9, 0, 0);
    trigger(0);
    EXPECT_EQ(read_u16(eg::zone_cache), 1u);
    EXPECT_TRUE(mask_has(0, 0));

    // A gate far from every box is still tested: crossing it triggers.
    put_previous(0, 500, 5, -3);
    put(0, 500, 5, 3);
    trigger(0);
    ASSERT_EQ(neighbours.count(game::fn::player_trigger_set), 1u);
    const auto set = neighbours.calls_to(game::fn::player_trigger_set)[0];
    EXPECT_EQ(std::vector<uint32_t>({set.address("character"), set.address("entity"), set.u32("which"), set.u32("kind")}),
              (std::vector<uint32_t>{character(0), t[1], 1, 6}));
    EXPECT_TRUE(mask_has(0, 1));
    EXPECT_FALSE(mask_has(0, 0));
}

TEST_F(TriggerPass, WarpsAndCharacterZones) {
    LevelEntities t = table(3);
    t.place(0, {0, 0, 0, 50, 100, 0, ent::upright_cylinder});
    t.set_kind(0, 8, 12);
    store(rdram, t[0], ent::param_a, 5u);
    t.place(1, {0, 0, 0, 50, 100, 0, ent::upright_cylinder});
    t.set_kind(1, 1, 2);
    t.place(2, {0, 0, 0, 50, 300, 0, ent::upright_cylinder});
    t.set_kind(2, 1, 2);
    build(t, 3);
    make_player(0);
    put(0, 0, 10, 0);
    write_u8(character(0) + 0x125, 7);
    write_f32(character(0) + 0x1CC, -1.0f);
    write_u32(0x800BE9F0, 12);  // the warp's room is the current one
    trigger(0);
    EXPECT_EQ(neighbours.count(game::fn::room_warp_character), 1u);
    EXPECT_EQ(read_u8(character(0) + 0x125), 7u);
    EXPECT_EQ(read_f32(character(0) + 0x1CC), -1.0f);
    // The higher index sets the zone top.
    EXPECT_EQ(static_cast<int16_t>(read_u16(character(0) + 0x120)), 300);

    write_u32(0x800BE9F0, 3);
    trigger(0);
    EXPECT_EQ(read_u8(character(0) + 0x125), 255u);
    EXPECT_EQ(read_f32(character(0) + 0x1CC), 10.0f);

    // The character, the sub-kind as the room and the first parameter as
    // the entrance.
    const auto warp = [&](size_t k) {
        const DeclaredCall w = neighbours.calls_to(game::fn::room_warp_character).at(k);
        return std::vector<uint32_t>{w.address("character"), w.u32("room"), w.u32("entrance")};
    };
    EXPECT_EQ(warp(1), (std::vector<uint32_t>{character(0), 12, 5}));

    // During a cutscene no warp; others use warp zones unless held.
    write_u8(eg::cutscene_flag, 1);
    trigger(0);
    EXPECT_EQ(neighbours.count(game::fn::room_warp_character), 2u);
    put(20, 0, 10, 0);
    call(game::char_warp_zones_check, character(20));
    EXPECT_EQ(neighbours.count(game::fn::room_warp_character), 3u);
    EXPECT_EQ(warp(2), (std::vector<uint32_t>{character(20), 12, 5}));
    write_u8(character(20) + 0x65, 1);
    call(game::char_warp_zones_check, character(20));
    EXPECT_EQ(neighbours.count(game::fn::room_warp_character), 3u);
}

// Kind 1: the character flags each sub-kind sets or clears, a fall to
// death, the players' zone bits by slot; kind 25: the effect amount.
TEST_F(TriggerPass, CharacterZonesBySubKind) {
    constexpr vaddr zone_bits = 0x800DF0E0, effect_amount = 0x80041FD8;
    struct Case {
        const char* name;
        uint32_t kind;
        uint8_t sub_kind;
        uint32_t param_a, f8_before, f4_after, f8_after;
        size_t falls;
        uint8_t bits_0, bits_1, amount;
    };
    const Case cases[] = {
        {"0 clears bit 2", 1, 0, 0, 0xFFFFFFFF, 0, 0xFFFFFFFB, 0, 0, 0, 0x11},
        {"1 clears bit 1", 1, 1, 0, 0xFFFFFFFF, 0, 0xFFFFFFFD, 0, 0, 0, 0x11},
        {"3 sets bit 1", 1, 3, 0, 0x10, 0, 0x12, 0, 0, 0, 0x11},
        {"4 falls to death", 1, 4, 0, 0x10, 0, 0x10, 1, 0, 0, 0x11},
        {"6 sets bit 2", 1, 6, 0, 0x10, 0, 0x14, 0, 0, 0, 0x11},
        {"7 sets bit 20 of the other word", 1, 7, 0, 0x10, 0x100000, 0x10, 0, 0, 0, 0x11},
        {"8 sets the slot's bit of the first byte", 1, 8, 0, 0x10, 0, 0x10, 0, 0x08, 0, 0x11},
        {"8 with a parameter, of the second", 1, 8, 0x100, 0x10, 0, 0x10, 0, 0, 0x08, 0x11},
        {"9 sets bit 27", 1, 9, 0, 0x10, 0, 0x8000010, 0, 0, 0, 0x11},
        {"10 does nothing", 1, 10, 0, 0x10, 0, 0x10, 0, 0, 0, 0x11},
        {"25 sets the effect amount from the low byte", 25, 0, 0x12345678, 0x10, 0, 0x10, 0, 0, 0, 0x78},
        {"25 of another sub-kind does nothing", 25, 1, 0x12345678, 0x10, 0, 0x10, 0, 0, 0, 0x11},
    };
    constexpr uint32_t slot = 3;
    const vaddr r = character(slot);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelEntities t = table(1);
        t.place(0, {0, 0, 0, 50, 100, 0, ent::upright_cylinder});
        t.set_kind(0, c.kind, c.sub_kind);
        store(rdram, t[0], ent::param_a, c.param_a);
        build(t, 1);
        make_player(slot);
        put(slot, 0, 10, 0);
        write_u32(r + 0xF4, 0);
        write_u32(r + 0xF8, c.f8_before);
        write_u16(zone_bits, 0);
        write_u8(effect_amount, 0x11);
        neighbours.clear_calls();
        trigger(slot);
        EXPECT_EQ(read_u32(r + 0xF4), c.f4_after);
        EXPECT_EQ(read_u32(r + 0xF8), c.f8_after);
        ASSERT_EQ(neighbours.count(game::fn::player_die_fall), c.falls);
        if (c.falls != 0) {
            EXPECT_EQ(neighbours.calls_to(game::fn::player_die_fall)[0].address("character"), r);
        }
        EXPECT_EQ(read_u8(zone_bits), c.bits_0);
        EXPECT_EQ(read_u8(zone_bits + 1), c.bits_1);
        EXPECT_EQ(read_u8(effect_amount), c.amount);
        EXPECT_TRUE(mask_has(slot, 0));
    }
}

// The camera's pass over its own list: the eye against kind-1 entries in
// order (a later one overrides), others, outside ones and empty entries
// passed over; each pass starts from the default top with the flag clear.
TEST_F(TriggerPass, CameraZonesSetTheTopAndTheFlag) {
    constexpr vaddr list = 0x80738000;
    constexpr uint32_t zone_flag = 0x40000;
    LevelEntities t = table(6);
    t.place(0, {0, 20, 0, 50, 100, 0, ent::upright_cylinder});
    t.set_kind(0, 1, 2);  // top 120
    t.place(1, {0, 20, 0, 50, 300, 0, ent::upright_cylinder});
    t.set_kind(1, 1, 2);  // top 320
    t.place(2, {0, 0, 0, 50, 400, 0, ent::upright_cylinder});
    t.set_kind(2, 1, 0);
    t.place(3, {0, 0, 0, 50, 900, 0, ent::upright_cylinder});
    t.set_kind(3, 2, 2);  // not kind 1
    t.place(4, {500, 0, 0, 50, 700, 0, ent::upright_cylinder});
    t.set_kind(4, 1, 2);  // the eye is outside
    t.place(5, {0, 0, 0, 50, 400, 0, ent::upright_cylinder});
    t.set_kind(5, 1, 6);
    build(t, 6);
    write_f32(eg::camera_default_top, -777.5f);
    eye(0, 10.0f, 50.0f, 0.0f, 10.0f, 50.0f, 0.0f);
    const vaddr k = camera(0);
    struct Case {
        const char* name;
        std::vector<int> entries;  // entity indices; -1 an empty entry
        float top;
        bool flag;
    };
    const Case cases[] = {
        {"the later top", {0, 1, 2, 3, 4}, 320.0f, true},
        {"the later top, the other way", {1, -1, 0}, 120.0f, false},
        {"sub-kind 6 clears what 0 set", {2, 5}, -777.5f, false},
        {"and 0 sets it again", {5, 2}, -777.5f, true},
        {"none inside", {3, 4}, -777.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t j = 0; j < c.entries.size(); j++) write_u32(list + 4 * j, c.entries[j] < 0 ? 0 : t[c.entries[j]]);
        write_f32(k + 0x364, 5.0f);
        write_u32(k + 0x84, 0x80000 | zone_flag | 1);
        call(game::camera_entity_zones_update, k, list, static_cast<uint32_t>(c.entries.size()));
        EXPECT_EQ(read_f32(k + 0x364), c.top);
        EXPECT_EQ(read_u32(k + 0x84), 0x80001u | (c.flag ? zone_flag : 0));
    }

    // The trigger pass runs it over the room's camera list for a player
    // with a camera, and not when the list is empty.
    write_u32(list, t[1]);
    write_u32(eg::camera_list, list);
    write_u32(eg::camera_count, 1);
    make_player(0);
    put(0, 900, 10, 900);
    write_f32(k + 0x364, 5.0f);
    trigger(0);
    EXPECT_EQ(read_f32(k + 0x364), 320.0f);
    write_u32(eg::camera_count, 0);
    write_f32(k + 0x364, 5.0f);
    trigger(0);
    EXPECT_EQ(read_f32(k + 0x364), 5.0f);
}

// Kind 1 sub-kind 5: a moving player facing across the entity's heading
// takes hold of it; the heading is turned round when the entity's top is
// less than 250 above the player and the player is not rising or falling.
TEST_F(TriggerPass, AHoldZoneTakesAPlayerFacingAcrossIt) {
    constexpr vaddr state = 0x80740000;
    const vaddr r = character(0);
    write_f32(eg::attach_yaw_factor, 256.0f);  // heading 64 gives the angle 0x4000
    const auto run = [&](int16_t base_y, float y, uint16_t facing, float vertical, uint32_t param_a) {
        LevelEntities t = table(1);
        t.place(0, {0, base_y, 0, 50, 1000, 0, ent::upright_cylinder});
        t.set_kind(0, 1, 5, 8);  // always a candidate: no box to prune by
        store(rdram, t[0], ent::yaw, 64.0f);
        store(rdram, t[0], ent::param_a, param_a);
        build(t, 1);
        make_player(0);
        put(0, 0, y, 0);
        for (vaddr a = state; a < state + 0x200; a += 4) write_u32(a, 0);
        write_u32(r + 0x31C, state);
        write_u16(state + 0x4C, facing);
        write_f32(r + 0x44, 10.0f);
        write_f32(r + 0x28, vertical);
        write_u8(r + 0x8A, 0);
        trigger(0);
        return std::pair{read_u8(state + 0x95), read_u8(state + 0x97)};
    };
    const struct {
        const char* name;
        int16_t base_y;
        float y;
        uint16_t facing;
        float vertical;
        uint32_t param_a;
        uint8_t attached, flipped;
    } cases[] = {
        {"square across", 0, 10, 0x0000, 1.0f, 0, 1, 0},
        {"the variant bit", 0, 10, 0x0000, 1.0f, 3, 0x81, 0},
        {"just over 45 degrees", 0, 10, 0x1FFF, 1.0f, 0, 1, 0},
        {"exactly 45 degrees", 0, 10, 0x2000, 1.0f, 0, 0, 0},
        {"just below 135 degrees", 0, 10, 0xE001, 1.0f, 0, 1, 0},
        {"exactly 135 degrees", 0, 10, 0xE000, 1.0f, 0, 0, 0},
        {"turned round below a low top", 0, 990, 0x8000, 0.0f, 0, 1, 1},
        {"not turned while falling", 0, 990, 0x8000, 1.0f, 0, 0, 0},
        // The top 33,000 passes 16 bits: it is far above the player.
        {"a top past 16 bits", 32000, 32010, 0x0000, 0.0f, 0, 1, 0},
    };
    for (const auto& c : cases) {
        const auto [attached, flipped] = run(c.base_y, c.y, c.facing, c.vertical, c.param_a);
        EXPECT_EQ(attached, c.attached) << c.name;
        EXPECT_EQ(flipped, c.flipped) << c.name;
        EXPECT_EQ(read_u8(r + 0x8A), c.attached != 0 ? 18u : 0u) << c.name;
    }
    // Too slow, or holding an item outside room 6: no hold.
    write_f32(r + 0x44, 8.0f);
    write_u8(state + 0x95, 0);
    trigger(0);
    EXPECT_EQ(read_u8(state + 0x95), 0u);
    write_f32(r + 0x44, 10.0f);
    write_u8(state + 0x11A, 4);
    write_u32(0x800BE9F0, 5);
    trigger(0);
    EXPECT_EQ(read_u8(state + 0x95), 0u);
    write_u32(0x800BE9F0, 6);
    trigger(0);
    EXPECT_EQ(read_u8(state + 0x95), 1u);
}

TEST_F(TriggerPass, KindTwelveActsBySubKindAndNeedsAPlayerForItsFirstThree) {
    LevelEntities t = table(1);
    t.set_kind(0, 12);
    const vaddr e = t[0], r = character(2);
    store(rdram, e, ent::param_a, 0x123456A1u);
    store(rdram, e, ent::param_b, 0x0000B2C3u);
    store(rdram, e, ent::param_c, 0x00D4E5F6u);
    constexpr vaddr view_bytes = 0x800D9EB8;
    namespace fn = game::fn;
    const RoutineList actions = routines(fn::scripted_quake_effect, fn::script_handler_object, fn::entity_touch_broadcast,
                                         fn::entity_action_dispatch, fn::column_hit_test);
    struct Row {
        uint8_t sub_kind;
        uint32_t player;
        std::vector<std::string> calls;
    } rows[] = {
        {1, 1, {"scripted_quake_effect view=1 tag=255 group=0"}},
        {1, 255, {}},
        {3, 1, {"script_handler_object character=0x800CC928 not_read_a=1 not_read_b=0x80720000 preset=161"}},
        {3, 255, {}},
        {8, 255, {"entity_touch_broadcast character=0x800CC928 entity=0x80720000"}},
        {9, 1, {"entity_action_dispatch character=0x800CC928 entity=0x80720000"}},
        {10, 1, {"column_hit_test entity=0x80720000"}},
        {4, 1, {}},
        {11, 1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int{row.sub_kind} << " " << row.player);
        store(rdram, e, ent::sub_kind, row.sub_kind);
        neighbours.clear_calls();
        call(game::func_150A25D4, e, r, row.player, 0u, 0u, 0u);
        EXPECT_EQ(described_calls(neighbours, actions), row.calls);
    }
    // Sub-kind 2 aims the player's view at the low bytes of the three words.
    store(rdram, e, ent::sub_kind, uint8_t{2});
    call(game::func_150A25D4, e, r, 2u, 0u, 0u, 0u);
    EXPECT_EQ(read_bytes(view_bytes, 12), (Bytes{0, 0, 0, 0, 0, 0, 0xA1, 0xC3, 0xF6, 0, 0, 0}));
    call(game::func_150A25D4, e, r, 255u, 0u, 0u, 0u);
    EXPECT_EQ(read_bytes(view_bytes, 12), (Bytes{0, 0, 0, 0, 0, 0, 0xA1, 0xC3, 0xF6, 0, 0, 0})) << "no player, no view";
}

// Over random levels, points and players, the narrowed pass finds exactly
// what testing every candidate would.
TEST_F(TriggerPass, NarrowedPassMatchesBruteForce) {
    std::mt19937 rng(1234);
    const auto uniform = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    for (uint32_t level = 0; level < 6; level++) {
        const uint32_t count = static_cast<uint32_t>(uniform(60, 192));
        LevelEntities t = table(count);
        for (uint32_t i = 0; i < count; i++) {
            const uint8_t shape = static_cast<uint8_t>(uniform(0, 2));
            t.place(i, {static_cast<int16_t>(uniform(-400, 400)), static_cast<int16_t>(uniform(-50, 50)), static_cast<int16_t>(uniform(-400, 400)),
                        static_cast<int16_t>(uniform(5, 120)), static_cast<int16_t>(uniform(5, 150)), static_cast<int16_t>(uniform(5, 120)), shape});
            t.set_kind(i, 40, 0, uniform(0, 9) == 0 ? 4 : uniform(0, 9) == 0 ? 8 : 0);
        }
        build(t, count);
        for (uint32_t slot = 0; slot < 16; slot++) make_player(slot);
        for (uint32_t step = 0; step < 200; step++) {
            const uint32_t slot = static_cast<uint32_t>(uniform(0, 15));
            // Whole-unit places: the boxes are whole units, and a fraction
            // truncated before or after taking the offset may differ by one.
            const float p[3] = {static_cast<float>(uniform(-450, 450)), static_cast<float>(uniform(-60, 200)),
                                static_cast<float>(uniform(-450, 450))};
            put(slot, p[0], p[1], p[2]);
            put_previous(slot, p[0], p[1], p[2]);
            trigger(slot);
            for (uint32_t i = 0; i < count; i++) {
                const bool never = (load(rdram, t[i], ent::flags) & 4) != 0;
                const bool expected = !never && call(game::entity_volume_test, character(slot), t[i], 0u) == 0;
                ASSERT_EQ(mask_has(slot, i), expected) << "level " << level << " step " << step << " entity " << i;
            }
        }
    }
}

TEST_F(TriggerPass, SoundZoneStartsOnceAndStopsOnTheSecondUpkeepAfterLeaving) {
    LevelEntities t = table(1);
    t.place(0, {10, 20, 30, 50, 100, 0, ent::upright_cylinder});
    t.set_kind(0, 2, 0x85);
    store(rdram, t[0], ent::param_a, 0x40u);
    store(rdram, t[0], ent::param_b, 0x01230456u);
    build(t, 1);
    make_player(0);
    put(0, 10, 30, 30);
    for (int f = 0; f < 5; f++) frame({0});
    ASSERT_EQ(neighbours.count(game::fn::sound_play_at_position), 1u);
    const DeclaredCall play = neighbours.calls_to(game::fn::sound_play_at_position)[0];
    EXPECT_EQ(play.u32("id"), 0x123u);
    EXPECT_EQ(play.u32("volume"), 5u * 327);
    EXPECT_EQ(play.u32("far"), 0x8040u);  // the entity's word with the cylinder's bit
    EXPECT_EQ(play.u32("near"), 0x456u);
    EXPECT_EQ(play.words({"x", "y", "z", "callback", "data1", "data2", "flags", "pitch"}),
              (std::vector<uint32_t>{10, 20, 30, 0, 0, 0, 0x108, 0}))
        << "at the entity's place, with the flags of a kind whose top bit is set";
    put(0, 500, 30, 30);
    frame({0});
    EXPECT_EQ(neighbours.count(game::fn::sound_stop_at_position), 0u);
    frame({0});
    ASSERT_EQ(neighbours.count(game::fn::sound_stop_at_position), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_stop_at_position)[0].words({"id", "x", "y", "z", "far"}),
              (std::vector<uint32_t>{0x123, 10, 20, 30, 0x40}))
        << "the sound stopped where it was started, by the entity's own word";
    EXPECT_EQ(load(rdram, t[0], ent::param_c), 0u);

    // In a cut-scene (its flag exactly 1) the upkeep alone starts the first
    // player's zone, with no trigger pass.
    put(0, 10, 30, 30);
    write_u8(eg::cutscene_flag, 2);
    frame({});
    EXPECT_EQ(neighbours.count(game::fn::sound_play_at_position), 1u);
    write_u8(eg::cutscene_flag, 1);
    frame({});
    EXPECT_EQ(neighbours.count(game::fn::sound_play_at_position), 2u);
    put(0, 500, 30, 30);
    frame({});
    frame({});
    EXPECT_EQ(neighbours.count(game::fn::sound_play_at_position), 2u);
    EXPECT_EQ(neighbours.count(game::fn::sound_stop_at_position), 2u) << "stopped once the player is out";
}

TEST_F(TriggerPass, MusicLayersSwitchOnceForTwoPlayers) {
    LevelEntities t = table(1);
    t.place(0, {0, 0, 0, 50, 100, 0, ent::upright_cylinder});
    t.set_kind(0, 7, 9);
    store(rdram, t[0], ent::param_a, 0x3u);
    store(rdram, t[0], ent::param_b, 0xCu);
    build(t, 1);
    make_player(0);
    make_player(1);
    put(0, 0, 10, 0);
    put(1, 5, 10, 0);
    const auto volumes = [&] { return neighbours.calls_to(game::fn::music_set_volume); };
    for (int f = 0; f < 3; f++) frame({0, 1});
    ASSERT_EQ(volumes().size(), 2u);
    EXPECT_EQ(volumes()[0].u32("percent"), 100u);
    EXPECT_EQ(volumes()[0].u32("mask"), 0x3u);
    EXPECT_EQ(volumes()[1].u32("percent"), 0u);
    put(0, 500, 10, 0);
    for (int f = 0; f < 3; f++) frame({0, 1});
    EXPECT_EQ(volumes().size(), 2u);
    put(1, 500, 10, 0);
    frame({0, 1});
    frame({0, 1});
    ASSERT_EQ(volumes().size(), 4u);
    EXPECT_EQ(volumes()[2].u32("percent"), 0u);
    EXPECT_EQ(volumes()[2].u32("mask"), 0x3u);
    EXPECT_EQ(volumes()[3].u32("percent"), 100u);
}

TEST_F(TriggerPass, DrainZoneReentryAndCameraFocusAndFullEffectSlots) {
    LevelEntities t = table(3);
    t.place(0, {0, 0, 0, 50, 100, 0, ent::upright_cylinder});
    t.set_kind(0, 12, 6);
    t.place(1, {7, 8, 9, 44, 0, 0, ent::sphere});
    t.set_kind(1, 0, 12);
    store(rdram, t[1], ent::param_a, 0x1234u);
    t.place(2, {300, 0, 0, 50, 100, 0, ent::upright_cylinder});
    t.set_kind(2, 4, 3);
    build(t, 3);
    make_player(0);
    write_u16(character(0) + 0xB2, 1000);
    put(0, 0, 10, 0);
    frame({0});
    EXPECT_EQ(read_u8(eg::effect_zone_ticks), 0u);  // 30 + a tick acts at once
    EXPECT_EQ(read_u16(character(0) + 0xB2), 760u);
    frame({0});
    EXPECT_EQ(read_u8(eg::effect_zone_ticks), 1u);
    put(0, 200, 10, 0);
    frame({0});
    put(0, 0, 10, 0);
    frame({0});
    EXPECT_EQ(neighbours.count(game::fn::sound_play_character_effect), 2u);
    EXPECT_EQ(read_u16(character(0) + 0xB2), 520u);

    // One view: only camera 0 gets the focus point.
    EXPECT_EQ(read_u8(camera(0) + 0x948), 1u);
    EXPECT_EQ(read_u8(camera(0) + 0x949), 0x34u);
    EXPECT_EQ(read_f32(camera(0) + 0x938), 44.0f);
    EXPECT_EQ(read_f32(camera(0) + 0x944), 9.0f);
    EXPECT_EQ(read_u8(camera(1) + 0x948), 0u);

    // All effect slots busy: the next pass inside tries again.
    int32_t answer = -1;
    neighbours.fake(game::fn::func_15183290, [&answer](uint8_t*, recomp_context* c) { c->r2 = static_cast<uint32_t>(answer); });
    put(0, 300, 10, 0);
    frame({0});
    EXPECT_EQ(load(rdram, t[2], ent::param_b) & 0xFFFF, 0u);
    answer = 2;
    frame({0});
    EXPECT_EQ(neighbours.count(game::fn::func_15183290), 2u);
    EXPECT_EQ(load(rdram, t[2], ent::param_b) & 0xFFFF, 0x2F0u);
    frame({0});
    EXPECT_EQ(neighbours.count(game::fn::func_15183290), 2u);  // kept alive, not restarted
}

// An effect-set zone hands its place and its parameter bytes to the set's
// start, each from its own field, keeps the set's slot and a countdown of
// 240 upkeep passes, and once the player has left ends the slot when the
// countdown runs out; switched off it ends at the next upkeep. Kind 9 starts
// afresh on every pass and keeps nothing; a player without a view starts none.
TEST_F(TriggerPass, EffectSetZonesCountDownAndEndTheirSlot) {
    namespace ad = game::ambient_data;
    LevelEntities t = table(1);
    t.place(0, {300, 20, -40, 50, 100, 0, ent::upright_cylinder});
    t.set_kind(0, 4, 3);
    store(rdram, t[0], ent::param_a, 0xFB2E5A6Bu);  // s16 -1234, bytes 0x5A and 0x6B
    store(rdram, t[0], ent::param_b, 0x7C030000u);  // byte 0x7C, 3 steps of 16 up, slot, countdown
    store(rdram, t[0], ent::param_c, 0x0BADF00Du);
    build(t, 1);
    make_player(2);
    neighbours.fake(game::fn::func_15183290, 1);
    write_u8(ad::ambient_set_in_use + 1, 1);
    put(2, 300, 30, -40);
    frame({2});
    const auto starts = neighbours.calls_to(game::fn::func_15183290);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].words({"x", "y", "z", "count", "kind", "not_read_a", "camera", "size1", "size2", "size3", "extra"}),
              (std::vector<uint32_t>{300, 68, static_cast<uint32_t>(-40), 0x6B, 3, 50, 2, static_cast<uint32_t>(-1234), 0x5A,
                                     0x7C, 0x0BADF00D}));
    EXPECT_EQ(load(rdram, t[0], ent::param_b), 0x7C0301F0u);

    put(2, 900, 30, -40);
    for (int f = 0; f < 239; f++) frame({2});
    EXPECT_EQ(load(rdram, t[0], ent::param_b), 0x7C030101u);
    EXPECT_EQ(read_u8(ad::ambient_set_in_use + 1), 1u);
    frame({2});
    EXPECT_EQ(load(rdram, t[0], ent::param_b), 0x7C030000u) << "slot and countdown cleared";
    EXPECT_EQ(read_u8(ad::ambient_set_in_use + 1), 0u);

    // Started again and switched off: the next upkeep ends it.
    put(2, 300, 30, -40);
    frame({2});
    write_u8(ad::ambient_set_in_use + 1, 1);
    store(rdram, t[0], ent::state, uint8_t{1});
    frame({2});
    EXPECT_EQ(load(rdram, t[0], ent::param_b), 0x7C030000u);
    EXPECT_EQ(read_u8(ad::ambient_set_in_use + 1), 0u);

    // Kind 9: a start on every pass inside, nothing kept.
    store(rdram, t[0], ent::state, uint8_t{0});
    store(rdram, t[0], ent::sub_kind, uint8_t{9});
    neighbours.clear_calls();
    for (int f = 0; f < 3; f++) frame({2});
    EXPECT_EQ(neighbours.count(game::fn::func_15183290), 3u);
    EXPECT_EQ(load(rdram, t[0], ent::param_b), 0x7C030000u);

    // No view, no player index: no start.
    write_u32(character(2) + 0x318, 0);
    frame({2});
    EXPECT_EQ(neighbours.count(game::fn::func_15183290), 3u);
}

} // namespace trigger_pass_test

namespace trigger_pass_test {

namespace rr = game::reflection_record;

// A water zone hands the characters in it to the reflection list: a plane at
// their floor for a zone with a sub-kind, a turned mirror at the zone for one
// without. The real reflection routine takes the words where its owner
// reads them: a record's alpha tells whether near, far and alpha arrived in
// their places, the mirrored joint where the plane or the mirror lies.
TEST_F(TriggerPass, WaterZonesHandTheirCharactersToTheReflections) {
    namespace fn = game::fn;
    enter(fn::char_reflection_add.address, game::char_reflection_add);
    neighbours.fake(fn::func_1502DB20, 1u);      // one joint matrix
    neighbours.fake(fn::reflection_culled, 0u);  // in view
    neighbours.fake(fn::char_light_shade);
    write_f32(eg::ripple_inner_share, 0.5f);
    struct Row {
        const char* what;
        uint8_t sub_kind;
        float y;  // of the character; its floor is at 0
        int16_t zone_x, zone_z;
        float zone_yaw;
        uint8_t alpha;
        std::vector<float> mirrored;  // the joint's axes' own components, then its place
    } rows[] = {
        // 50 above the plane, within its near 100: the full 255. Upside down below the floor.
        {"plane at the floor", 1, 50.0f, 0, 0, 0.0f, 255, {1, -1, 1, 10, -50, 0}},
        // 40 from the mirror (20 + 30 less half of 20), within its near of
        // 100 - 50: the full 255. A quarter turn stands the mirror across z
        // at the zone's 30: the joint at z 0 is seen at 60, its z axis reversed.
        {"mirror at the zone", 0, 10.0f, 30, 30, 90.0f, 255, {1, 1, -1, 10, 10, 60}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        LevelEntities t = table(1);
        const vaddr zone = t.place(0, {r.zone_x, 0, r.zone_z, 100, 100, 0, ent::upright_cylinder});
        store(rdram, zone, ent::yaw, r.zone_yaw);
        t.set_kind(0, 6, r.sub_kind);
        build(t, 1);
        const vaddr c = character(0);
        put(0, 10.0f, r.y, 0.0f);
        put_previous(0, 10.0f, r.y, 0.0f);
        write_f32(c + 0x180, 0.0f);  // floor height
        write_u8(c + 0x07, 255);     // fully shown
        const vaddr joints = 0x80740000, matrices = 0x80741000;
        const float joint_at[3] = {10.0f, r.y, 0.0f};  // where the character stands
        for (uint32_t k = 0; k < 16; k++) write_f32(joints + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
        for (uint32_t k = 0; k < 3; k++) write_f32(joints + 48 + 4 * k, joint_at[k]);
        write_u32(c + 0x1D4, joints);
        write_u32(game::pose_data::char_matrix_base, matrices);
        write_u32(game::pose_data::char_matrix_cursor, matrices);
        write_u16(game::pose_data::char_matrix_capacity, 4);
        eye(0, 10.0f, 100.0f, 200.0f, 0.0f, 0.0f, 0.0f);
        write_u8(game::reflection_data::reflection_count, 0);
        call(game::entity_proximity_update);
        ASSERT_EQ(read_u8(game::reflection_data::reflection_count), 1u);
        EXPECT_EQ(load(rdram, game::reflection_data::reflection_records, rr::alpha), r.alpha);
        EXPECT_EQ(load(rdram, game::reflection_data::reflection_records, rr::slot), 0u);
        for (uint32_t k = 0; k < 6; k++) {
            const uint32_t at = k < 3 ? 20 * k : 48 + 4 * (k - 3);
            EXPECT_NEAR(read_f32(matrices + at), r.mirrored[k], 1e-3f) << "value " << k;
        }
    }
}

} // namespace trigger_pass_test
