/*
 * Checks the small routines that put game state back between rooms and modes, each by calling it
 * directly on prepared memory. The usual pattern is to fill the fields and their surroundings with
 * a value the routine would not leave, call it, and then compare both what changed and what had to
 * stay. Routines that create objects or start scenes have those neighbours faked, so their
 * arguments can be read back. The FloatBlocks tests use the real heap instead, since block reuse
 * and block counts are part of what they check.
 */
#include <gtest/gtest.h>

#include "game/emitters/effect_queue.h"
#include "game/framework/lens_flares.h"
#include "game/framework/state_resets.h"
#include "game/kernel/heap.h"
#include "game/kernel/scheduler.h"
#include "game/modes/scene_player.h"
#include "kernel_fixture.h"

namespace state_resets_test {

using namespace boot_test;
using namespace game::state_data;

class StateResets : public KernelFixture {};

TEST_F(StateResets, ObjectListsClearTheClassRangeOfTheMode) {
    struct Case {
        uint32_t mode, first, last;
    };
    // Mode 1 clears classes 0 to 100, mode 2 clears 101 to 103, and modes 0 and 3 clear both
    // ranges.
    for (const Case c : {Case{1, 0, 100}, Case{2, 101, 103}, Case{0, 0, 103}, Case{3, 0, 103}}) {
        for (uint32_t i = 0; i < 2 * object_classes; i++) write_u32(object_lists + 4 * i, 0xFFFFFFFF);
        // A guard word right behind the second group, to catch a clear that runs one entry too
        // far.
        write_u32(object_lists + 4 * 2 * object_classes, 0xFFFFFFFF);
        call(game::object_lists_clear, c.mode);
        for (uint32_t group = 0; group < 2; group++) {
            for (uint32_t k = 0; k < object_classes; k++) {
                const bool cleared = k >= c.first && k <= c.last;
                // The two groups lie one after the other, so class k of group 1 is at index
                // object_classes + k. Both must be cleared over the same range.
                EXPECT_EQ(read_u32(object_lists + 4 * (object_classes * group + k)), cleared ? 0u : 0xFFFFFFFFu)
                    << "mode " << c.mode << " group " << group << " class " << k;
            }
        }
        EXPECT_EQ(read_u32(object_lists + 4 * 2 * object_classes), 0xFFFFFFFFu);
    }
}

TEST_F(StateResets, TransitionHookRunsTheModesRoutine) {
    // Two made-up routine addresses, which the game reaches through the table in memory.
    constexpr vaddr hooks[2] = {0x15100000, 0x15100100};
    neighbours.fake(hooks[0]);
    neighbours.fake(hooks[1]);
    write_u32(transition_hooks, hooks[0]);
    write_u32(transition_hooks + 4, hooks[1]);
    struct Case {
        uint32_t mode;
        std::vector<uint32_t> called;
    };
    // Modes count from 1: mode 1 runs the first table entry and mode 2 the second. Modes 0 and 3
    // have no entry and must call nothing.
    for (const Case& c : {Case{1, {hooks[0]}}, Case{2, {hooks[1]}}, Case{0, {}}, Case{3, {}}}) {
        neighbours.clear_calls();
        write_u32(sprite_texture_last, 5);
        call(game::transition_hook_run, c.mode);
        EXPECT_EQ(calls_among({hooks[0], hooks[1]}), c.called) << c.mode;
        // The last texture is forgotten in every mode, even where no hook runs.
        EXPECT_EQ(read_u32(sprite_texture_last), 0xFFFFFFFFu) << c.mode;
    }
}

TEST_F(StateResets, PendingEntryPlacesThePlayer) {
    neighbours.fake(game::fn::scene_start);
    write_u32(current_room, 17);
    write_u8(pending_entry_arg4, 0x44);
    write_u32(pending_entry_arg5, 0x55667788);

    // Nothing pending: nothing changes.
    write_u8(game::cutscene_flag, 0);
    // pending_entry has not been written yet and is 0, which means that no entry is waiting.
    call(game::room_entry_pending_place);
    EXPECT_EQ(neighbours.count(game::fn::scene_start), 0u);
    EXPECT_EQ(read_u8(game::cutscene_flag), 0u);

    struct Case {
        uint8_t pending, keeps_cutscene, cutscene_after;
    };
    // The byte holds the scene number plus one, which keeps 0 free for nothing pending: 1 starts
    // scene 0 and 4 starts scene 3. The cutscene flag becomes 2 unless the keep byte is set, in
    // which case it stays at 0.
    for (const Case c : {Case{1, 0, 2}, Case{4, 1, 0}}) {
        neighbours.clear_calls();
        write_u8(game::cutscene_flag, 0);
        write_u8(pending_entry, c.pending);
        write_u8(pending_entry_keeps_cutscene, c.keeps_cutscene);
        call(game::room_entry_pending_place);
        const auto placed = neighbours.calls_to(game::fn::scene_start).at(0);
        EXPECT_EQ((std::vector<uint32_t>{placed.u32("room"), placed.u32("scene"), placed.u32("slot"), placed.u32("hook"), placed.u32("argument")}),
                  (std::vector<uint32_t>{17, c.pending - 1u, 0, 0x44, 0x55667788}));
        // The request is used up, so a second call would not place the player again.
        EXPECT_EQ(read_u8(pending_entry), 0u);
        EXPECT_EQ(read_u8(game::cutscene_flag), c.cutscene_after);
    }
}

TEST_F(StateResets, RoomEntryStateResetClearsItsFields) {
    neighbours.fake(game::fn::scene_slot_reset);
    const vaddr bytes[] = {0x800C3638, 0x800C3671, 0x800C3670, 0x800C3663, 0x800C3681, 0x800C3682, 0x800C3683};
    for (vaddr a : bytes) write_u8(a, 0xEE);
    for (uint32_t i = 0; i < 3; i++) {
        write_u32(room_entry_records + 56 * i, 0xEEEEEEEE);
        write_u32(room_entry_records + 56 * i + 0x0C, 0xEEEEEEEE);
    }
    call(game::room_entry_state_reset, 9u);
    for (vaddr a : bytes) EXPECT_EQ(read_u8(a), 0u) << std::hex << a;
    for (uint32_t i = 0; i < 3; i++) {
        // Memory is big-endian, so a cleared halfword at the start of the record zeroes the upper
        // half of the word, and a cleared byte at 0x0C zeroes its top eight bits. The rest must
        // keep its 0xEE.
        EXPECT_EQ(read_u32(room_entry_records + 56 * i), 0x0000EEEEu);
        EXPECT_EQ(read_u32(room_entry_records + 56 * i + 0x0C), 0x00EEEEEEu);
    }
    const auto resets = neighbours.calls_to(game::fn::scene_slot_reset);
    ASSERT_EQ(resets.size(), 2u);
    EXPECT_EQ(resets[0].u32("slot"), 0u);
    EXPECT_EQ(resets[1].u32("slot"), 1u);
}

TEST_F(StateResets, ViewportEffectsClearOnlyTheirFields) {
    for (vaddr a = 0x800DDDA8; a < 0x800DDE48; a += 4) write_u32(a, 0xFFFFFFFF);
    call(game::viewport_fx_clear_all);
    // Each pair is a start and an end, with the end not included. {0x800DDE08, 0x800DDE0A} is a
    // single halfword, and the odd ends at 0x800DDE39 and 0x800DDE41 come from byte fields.
    const std::pair<vaddr, vaddr> cleared[] = {{0x800DDDAC, 0x800DDDC0}, {0x800DDDC8, 0x800DDDE8}, {0x800DDE08, 0x800DDE0A},
                                               {0x800DDE18, 0x800DDE24}, {0x800DDE28, 0x800DDE39}, {0x800DDE3C, 0x800DDE41}};
    // Compared byte by byte, because some of the ranges end inside a word.
    for (vaddr a = 0x800DDDA8; a < 0x800DDE48; a++) {
        bool in = false;
        for (const auto& [from, to] : cleared) in |= a >= from && a < to;
        EXPECT_EQ(read_u8(a), in ? 0u : 0xFFu) << std::hex << a;
    }
}

// The resets that store a field each: the field set, the bytes around it kept.
TEST_F(StateResets, FieldResetsStoreTheirFieldAlone) {
    struct Case {
        const char* name;
        recomp_func_t* routine;
        vaddr field;
        uint32_t length;
        uint8_t value;
    };
    const Case cases[] = {
        {"behaviour_words_clear", game::behaviour_words_clear, 0x800D99D0, 32, 0},
        {"emitter_preset_state_reset", game::emitter_preset_state_reset, 0x800DD2A0, 4, 0xFF},
        {"morph_cache_slots_clear", game::morph_cache_slots_clear, 0x800DD460, 8, 0},
    };
    for (const Case& c : cases) {
        // The pattern changes with the address, so a store that is shifted or too wide shows up in
        // the 8 bytes on either side of the field.
        for (vaddr a = c.field - 8; a < c.field + c.length + 8; a++) write_u8(a, static_cast<uint8_t>(0x5A ^ a));
        call(c.routine);
        for (vaddr a = c.field - 8; a < c.field + c.length + 8; a++) {
            const bool in = a >= c.field && a < c.field + c.length;
            EXPECT_EQ(read_u8(a), in ? c.value : static_cast<uint8_t>(0x5A ^ a)) << c.name << " " << std::hex << a;
        }
    }
}

class FloatBlocks : public StateResets {
protected:
    // Parameter records are 24 bytes long, and i is the same number that is passed to
    // float_block_register.
    vaddr params(uint32_t i) { return wobble_strip_params + 24 * i; }
};

TEST_F(FloatBlocks, RegisteredBlockIsZeroButForItsParameter) {
    // A used and freed block leaves dirt where the new one will lie.
    const vaddr dirty = game::heap::alloc(rdram, &ctx, {512, game::heap::Owner::level});
    for (uint32_t i = 0; i < 512; i += 4) write_u32(dirty + i, 0xDEADBEEF);
    game::heap::free(rdram, &ctx, dirty);
    // The signed halfword must arrive in the new block as a float, at offset 0x1DC. Read as
    // unsigned it would come out as 65236 instead of -300.
    write_u16(params(7) + 0x14, static_cast<uint16_t>(-300));
    write_u8(params(7) + 0x17, 9);

    // Emptying the registry first puts the new strip in entry 0, where the checks below look for
    // it.
    call(game::float_block_registry_clear);
    call(game::float_block_register, 7u);

    EXPECT_EQ(read_u8(wobble_strip_count), 1u);
    EXPECT_EQ(read_u8(wobble_strip_kinds), 7u);
    const vaddr block = read_u32(wobble_strip_points);
    // The heap must hand out the dirty block again, or the zeros found below would prove nothing.
    EXPECT_EQ(block, dirty);
    EXPECT_EQ(read_u32(block - 4) >> 24, 1u);  // level lifetime
    for (uint32_t i = 0; i < wobble_strip_points_size; i += 4) {
        EXPECT_EQ(read_f32(block + i), i == 0x1DC ? -300.0f : 0.0f) << i;
    }
    // Registering also clears this byte of the parameter record, which held 9.
    EXPECT_EQ(read_u8(params(7) + 0x17), 0u);
}

TEST_F(FloatBlocks, FullRegistryRefusesANinthStrip) {
    call(game::float_block_registry_clear);
    for (uint32_t i = 0; i < wobble_strip_capacity; i++) call(game::float_block_register, i);
    const vaddr first_block = read_u32(wobble_strip_points);
    // Counted when the registry is full, so that a refused strip which still took a block from the
    // heap would be found.
    const size_t blocks = live_blocks();

    constexpr vaddr effect_asset_slots = 0x800DDE80;
    write_u32(effect_asset_slots, 0x12345678);

    // The strip number 0xAB differs from the 0 to 7 in the registry, so it would stand out if it
    // replaced one of them.
    call(game::float_block_register, 0xABu);

    EXPECT_EQ(wobble_strip_capacity, 8u);
    EXPECT_EQ(read_u8(wobble_strip_count), wobble_strip_capacity);
    EXPECT_EQ(read_u32(wobble_strip_points), first_block);
    EXPECT_EQ(read_u32(effect_asset_slots), 0x12345678u);  // a ninth pointer would land here
    EXPECT_EQ(live_blocks(), blocks);
    for (uint32_t i = 0; i < wobble_strip_capacity; i++) EXPECT_EQ(read_u8(wobble_strip_kinds + i), i);
}

TEST_F(StateResets, RoomFlareIsMadeWhenTheLevelHasOne) {
    constexpr vaddr info = 0x80300000;
    constexpr vaddr flare = 0x80310000;
    constexpr vaddr flare_list_flag = 0x800DDD61;  // byte
    vaddr created = 0;
    // The fake returns whatever created holds at the time of the call, so each case can choose
    // between a flare and a refusal.
    neighbours.fake(game::fn::flare_create, [&created](uint8_t*, recomp_context* c) { c->r2 = game::reg_of(created); });
    write_u32(level_info_header, info);
    // This 3 selects the word at sun_direction_table + 4 * 3 and is also what a new flare receives
    // at 0x2E.
    write_u8(info + 0x10, 3);
    struct Case {
        uint8_t enabled;
        uint32_t set_word;
        vaddr result;
        bool creates;
    };
    // A flare needs both the enable byte and a non-zero table word: either one missing means no
    // call. The last case makes the call but gets 0 back.
    for (const Case c : {Case{0, 1, flare, false}, Case{1, 0, flare, false}, Case{1, 1, flare, true}, Case{1, 1, 0, true}}) {
        neighbours.clear_calls();
        // Stale values, written anew for each case, because the list, its flag and the flash level
        // must be cleared whether or not a flare is made.
        write_u32(flare_list, 0x80320000);
        write_u8(flare_list_flag, 7);
        write_u8(screen_flash_level, 9);
        write_u8(room_sun_flag, c.enabled);
        write_u32(sun_direction_table + 4 * 3, c.set_word);
        write_u8(flare + 0x2E, 0);
        created = c.result;
        // A refused flare (0) must not be written through.
        call(game::room_flare_setup, 0u);
        EXPECT_EQ(read_u32(flare_list), 0u);
        EXPECT_EQ(read_u8(flare_list_flag), 0u);
        EXPECT_EQ(read_u8(screen_flash_level), 0u);
        const auto made = neighbours.calls_to(game::fn::flare_create);
        ASSERT_EQ(made.size(), c.creates ? 1u : 0u);
        if (c.creates) {
            EXPECT_EQ(made[0].u32("kind"), 0u);
            EXPECT_EQ(made[0].u32("strength"), 0xFFu);
        }
        EXPECT_EQ(read_u8(flare + 0x2E), c.creates && c.result != 0 ? 3u : 0u);
    }
}

TEST_F(StateResets, Class29SingletonKeepsTheCreatedObject) {
    // The fake's return value stands for the new object, and the routine has to store exactly that
    // address.
    neighbours.fake(game::fn::class29_create, 0x80123450);
    call(game::class29_singleton_start);
    const auto made = neighbours.calls_to(game::fn::class29_create).at(0);
    EXPECT_EQ((std::vector<uint32_t>{made.u32("limit"), made.u32("hold"), made.u32("flags")}), (std::vector<uint32_t>{12, 1000, 1}));
    EXPECT_EQ(read_u32(class29_singleton), 0x80123450u);
}

} // namespace state_resets_test
