// Owned, spawned, launched and held characters and the contact callbacks,
// on planted records with every neighbour routine recorded.
#include <bit>
#include <cmath>
#include <numbers>

#include "game/attach_effects/attach_list.h"
#include "game/attach_effects/water_watch.h"
#include "game/audio/character_sounds.h"
#include "game/kernel/segment_library.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block1/death_effects.h"
#include "game/behaviours/block3/joint_guns.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/char_behaviours/event_spawning.h"
#include "game/char_behaviours/launched_items.h"
#include "game/char_behaviours/owned_characters.h"
#include "game/char_behaviours/state_handlers.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/characters/motion.h"
#include "game/characters/placements.h"
#include "game/characters/turning.h"
#include "game/characters/visibility.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/looks.h"
#include "game/emitters/attached_emitter.h"
#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/hud/angles.h"
#include "game/kernel/heap.h"
#include "game/lights/lights.h"
#include "game/lights/quad_effects.h"
#include "game/player/character_death.h"
#include "game/player/context_actions.h"
#include "game/spray_effects/joint_ribbon_trails.h"
#include "game/spray_effects/joint_trail_puffs.h"
#include "game/sprite_particles/emitter_presets.h"
#include "game/type_effects/type_handlers.h"
#include "support/handler_harness.h"

namespace owned_characters_test {

using game::vaddr;
using namespace test;
namespace bf = game::behaviour_frame;
namespace cr = game::character_record;
namespace launched = game::launched_items;
using game::character_of_slot;

// While this byte is 0, slot 0 cannot be taken over and thrown items do not look for a target by
// themselves. Tests that depend on it set it in so many words.
constexpr vaddr multiplayer_flag = 0x800BE616;
// Both words hold pointers. The second leads to one byte per placement index, which is not 0 while
// the character of that placement counts as dead.
constexpr vaddr room_placements = 0x800D20FC, placement_dead = 0x800D210C;

// Plants characters by slot and runs handlers either with a command word or with plain arguments.
// An owner is stored as its slot plus one, so 0 means nobody and slot 2 appears as 3 throughout
// these tests.
class OwnedCharacters : public HandlerHarness {
protected:
    // A record in use in a slot (not made current).
    vaddr other(uint32_t slot, uint8_t type, uint8_t owner_slot_plus_one = 0) {
        // Planting makes the new record the current character, so the pointer and the slot byte
        // are saved first and put back afterwards. Without that, a handler run next would work on
        // the wrong character.
        const vaddr saved = read_u32(bf::current_character);
        const uint8_t saved_slot = read_u8(bf::current_character_slot);
        const vaddr r = plant(slot, type);
        write_u8(r + cr::owner, owner_slot_plus_one);
        write_u32(bf::current_character, saved);
        write_u8(bf::current_character_slot, saved_slot);
        return r;
    }

    vaddr result_of(vaddr routine, uint32_t a0, uint32_t a1 = 0) {
        return static_cast<uint32_t>(game::call_address(rdram, &ctx, routine, a0, a1));
    }

    // Gives a character 24 joint matrices of 64 bytes, each of them the identity: elements 0, 5,
    // 10 and 15 are 1. The block has one fixed address, so characters planted with it share the
    // same matrices.
    void joints(vaddr c) {
        const vaddr m = 0x80400000;
        for (uint32_t j = 0; j < 24; j++) {
            for (int i = 0; i < 16; i++) write_f32(m + 64 * j + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
        }
        write_u32(c + cr::joints, m);
    }

    // Room placements and the placement fakes: the id's index and the slot
    // the created character takes.
    void placements(int32_t index, uint32_t new_slot) {
        write_u32(room_placements, 0x80300000);
        write_u32(placement_dead, 0x80310000);
        neighbours.fake(game::fn::room_placement_index, static_cast<gpr>(index));
        // The fake does what the handler relies on: it plants a type-50 record in the new slot
        // without making it current, and returns the slot plus one. A test that needs another type
        // installs its own fake afterwards.
        neighbours.fake(game::fn::char_init_from_placement, [new_slot, this](uint8_t*, recomp_context* cx) {
            other(new_slot, 50);
            cx->r2 = new_slot + 1;
        });
    }
};

// The owner in slot 2 is matched by the owner byte 3, so the record in slot 5 with byte 4 belongs
// to someone else. Counting from 0, the children are slots 3 and 7, and index 2 gives 0 because
// slot 25 is left out.
TEST_F(OwnedCharacters, NthChildCountsOwnedRecordsInSlotOrder) {
    const vaddr owner = plant(2, 10);
    other(3, 11, 3);
    other(5, 11, 4);  // owned by slot 3, not 2
    other(7, 11, 3);
    other(25, 11, 3);  // the scratch slot is never searched
    EXPECT_EQ(result_of(game::fn::char_nth_child.address, owner, 0), character_of_slot(3));
    EXPECT_EQ(result_of(game::fn::char_nth_child.address, owner, 1), character_of_slot(7));
    EXPECT_EQ(result_of(game::fn::char_nth_child.address, owner, 2), 0u);
    EXPECT_EQ(result_of(game::fn::char_first_owned.address, owner), character_of_slot(3));
}

// This search differs from the counting one above: it passes over type 0xFF and records with a
// class word of 0, but it does include slot 25. With no child at all it gives 0.
TEST_F(OwnedCharacters, FirstChildSkipsUntypedAndEmptyRecordsAndSeesSlot25) {
    const vaddr owner = plant(4, 10);
    EXPECT_EQ(result_of(game::fn::char_first_child.address, owner), 0u);
    other(1, 0xFF, 5);
    const vaddr empty = other(2, 11, 5);
    write_u32(empty + cr::class_word, 0);
    other(25, 11, 5);
    EXPECT_EQ(result_of(game::fn::char_first_child.address, owner), character_of_slot(25));
}

TEST_F(OwnedCharacters, SpawnFromPlacementReplacesOrKeepsTheOldCharacter) {
    const vaddr c = plant(2, 10);
    game::write_vec3(rdram, c + cr::pos, {1.0f, 2.0f, 3.0f});
    placements(4, 9);
    const vaddr old = other(6, 50);
    neighbours.fake(game::fn::char_by_placement_index, static_cast<gpr>(static_cast<int32_t>(old)));
    write_u8(0x80310000 + 4, 1);
    // The word splits into the placement id 7 in the low byte, the link argument 0x0A in bits 8 to
    // 14, bit 15, and the key 3 from bit 16 up. The character already standing for the placement
    // is removed and its record reset before the new one is made, and the dead byte of index 4 is
    // cleared.
    run(0x15072420, 0x00038A07);
    EXPECT_EQ(neighbours.count(game::fn::char_remove), 1u);
    EXPECT_EQ(calls_to(game::fn::char_record_reset, 1), (std::vector<CallWords>{{game::fn::char_record_reset.address, {old}}}));
    EXPECT_EQ(read_u8(0x80310000 + 4), 0);  // alive again
    const vaddr n = character_of_slot(9);
    EXPECT_EQ(read_u8(n + cr::owner), 3);
    EXPECT_EQ(read_u32(n + cr::link_arg), 0x0Au);      // bits 8-14
    EXPECT_EQ(read_u8(n + cr::catch_flags), 0);        // bit 15 set
    EXPECT_EQ(read_u8(n + cr::default_key), 3);
    EXPECT_EQ(read_u8(n + cr::target), 3);
    EXPECT_EQ(read_f32(n + cr::pos + 8), 3.0f);
    // Bit 23 keeps the character that stands for the placement.
    run(0x15072420, 0x00830007);
    EXPECT_EQ(neighbours.count(game::fn::char_remove), 0u);
    EXPECT_EQ(neighbours.count(game::fn::char_by_placement_index), 0u);
    EXPECT_EQ(read_u8(n + cr::catch_flags), 4);
    EXPECT_EQ(read_u8(n + cr::default_key), 3) << "bits 16-22 only: the keep flag is no part of the key";
    // In room 63 a type-22 character comes with part flag 2 set; in another
    // room, or of another type, its part flags stay.
    for (auto [room, type, flags] : {std::tuple{63u, 22, 0x12u}, std::tuple{62u, 22, 0x10u}, std::tuple{63u, 23, 0x10u}}) {
        write_u32(0x800BE9F0, room);
        neighbours.fake(game::fn::char_init_from_placement, [this, type](uint8_t*, recomp_context* cx) {
            write_u32(other(9, static_cast<uint8_t>(type)) + cr::part_flags, 0x10);
            cx->r2 = 10;
        });
        run(0x15072420, 0x00830007);
        EXPECT_EQ(read_u32(n + cr::part_flags), flags) << room << " " << type;
    }
}

TEST_F(OwnedCharacters, TakeOverOfSlotZeroNeedsAMultiplayerGame) {
    const vaddr c = plant(4, 83);
    const vaddr player = other(0, 1);
    write_u8(c + cr::target_slot, 0);
    // The command word is in memory before the snapshot is taken, so storing the same value again
    // for the run makes no difference between the two images.
    write_u32(bf::current_command_word, 0x00070009);
    // The whole memory is compared, so outside a multiplayer game the handler may not write a
    // single byte, nor call a neighbour.
    const std::vector<uint8_t> before = snapshot();
    run(0x1507266C, 0x00070009);
    EXPECT_TRUE(snapshot() == before);
    EXPECT_TRUE(neighbours.calls().empty());
    write_u8(multiplayer_flag, 1);
    // The high half of the word, 7, becomes the link argument and the low part, 9, the key. The
    // new owner is slot 4, stored as 5.
    run(0x1507266C, 0x00070009);
    EXPECT_EQ(read_u8(player + cr::owner), 5);
    EXPECT_EQ(read_u32(player + cr::link_arg), 7u);
    EXPECT_EQ(read_u8(player + cr::default_key), 9);
    EXPECT_EQ(read_u8(player + cr::hit_immunity), 255);
    EXPECT_EQ(calls_like({{game::fn::owned_trail_83_22.address, {c, player}}}),
              (std::vector<CallWords>{{game::fn::owned_trail_83_22.address, {c, player}}}));
}

// Slot 6 owns the records whose owner byte is 7. The player in slot 0 is treated like the others,
// and the record with byte 8 keeps its script. The key is the low byte of the word, so 0x12C gives
// 0x2C.
TEST_F(OwnedCharacters, MovesRestartForEverythingTheSlotOwnsThePlayerToo) {
    plant(6, 10);
    const vaddr player = other(0, 1, 7), mine = other(9, 20, 7), theirs = other(10, 20, 8);
    for (vaddr r : {player, mine, theirs}) write_u32(r + cr::move_script, 0x80123450);
    run(0x150727F0, 0x0000012C);
    EXPECT_EQ(read_u32(player + cr::move_script), 0u);
    EXPECT_EQ(read_u8(player + cr::default_key), 0x2C);
    EXPECT_EQ(read_u32(mine + cr::move_script), 0u);
    EXPECT_EQ(read_u32(theirs + cr::move_script), 0x80123450u);
}

// Word 0 launches the player only when it stands on a character that the current one owns, and
// turns it half round: 0x1234 + 0x8000 = 0x9234. Word 1 launches it in any case, high or low
// according to the signed word at 0x2E8: 113 is high, while 112 and -5 are low. The high launch
// goes straight up, with no speed along the ground.
TEST_F(OwnedCharacters, ThePlayerIsLaunchedFromTheCurrentCharacter) {
    constexpr vaddr launch_floor = 0x80099F48;
    write_f32(launch_floor, -321.0f);
    struct Case {
        const char* name;
        uint32_t word;
        uint8_t ride;       // the player's ride slot byte
        int32_t aux;
        uint8_t lift;
        bool launched;
        uint16_t yaw;
        float floor, speed;
        uint32_t anim;
        uint8_t state;
    } const cases[] = {
        {"word 0: off the owned character it stands on", 0, 10, 0, 0, true, 0x9234, -321.0f, 7.0f, 404, 1},
        {"word 0: not standing on it", 0, 0, 0, 0, false, 0, 5.0f, 0.0f, 0, 0},
        {"high launch", 1, 0, 113, 1, true, 0, 5.0f, 0.0f, 741, 1},
        {"low launch lifting the floor", 1, 0, 112, 1, true, 0x1234, 840.0f, 7.0f, 50, 0},
        {"low launch", 1, 0, -5, 0, true, 0x1234, 5.0f, 7.0f, 50, 0},
    };
    for (const Case& k : cases) {
        const vaddr c = plant(2, 10);
        plant(0, 1, true);
        const vaddr p = character_of_slot(0);
        // Planting the player made it current, so the thrower in slot 2 has to be made current
        // again before the run.
        write_u32(bf::current_character, c);
        write_u8(bf::current_character_slot, 2);
        // The ride byte is a slot plus one as well. A ride of 10 therefore names this character in
        // slot 9, and a ride of 0 means that the player stands on nobody.
        other(9, 60, 3);  // owned by slot 2: k = 10
        const vaddr cam = 0x80520000;
        // The camera word starts with bit 0 set, so a launch has to give 0x401: it adds 0x400 and
        // keeps what was there.
        write_u32(cam + 0x5F0, 0x1);
        write_u32(p + cr::camera, cam);
        game::write_vec3(rdram, p + cr::pos, {0.0f, 40.0f, 0.0f});
        write_u8(p + cr::stood_char, k.ride);
        write_f32(p + cr::fall_start_y, 5.0f);
        write_u16(c + cr::heading, 0x1234);
        // The current character holds the launch itself: vertical speed 11, gravity 3 and ground
        // speed 7. The player takes over the first two in every launch, and the last one unless
        // the launch is high.
        write_f32(c + 0x2D8, 11.0f);
        write_f32(c + 0x2DC, 3.0f);
        write_f32(c + 0x2E0, 7.0f);
        write_u32(c + 0x2E8, static_cast<uint32_t>(k.aux));
        write_u8(c + cr::shape_selector, k.lift);
        run(game::fn::player_launch_from_current.address, k.word);
        const vaddr pps = read_u32(p + cr::player_state);
        EXPECT_EQ(read_u16(p + cr::heading), k.yaw) << k.name;
        // The fall height starts at 5 and keeps that value unless the launch sets it: word 0 takes
        // it from the game's data, and a low launch with the selector at 1 gives 840.
        EXPECT_EQ(read_f32(p + cr::fall_start_y), k.floor) << k.name;
        EXPECT_EQ(read_f32(p + cr::speed_y), k.launched ? 11.0f : 0.0f) << k.name;
        EXPECT_EQ(read_f32(p + cr::gravity), k.launched ? 3.0f : 0.0f) << k.name;
        EXPECT_EQ(read_f32(p + cr::speed), k.speed) << k.name;
        EXPECT_EQ(read_u8(p + cr::motion_state), k.launched ? 1 : 0) << k.name;
        EXPECT_EQ(read_u8(pps + 0x31), k.state) << k.name;
        EXPECT_EQ(read_u32(cam + 0x5F0), k.launched ? 0x401u : 0x1u) << k.name;
        // Word 1 leaves 50 in the thrower's word at 0x2E4, while word 0 does not touch it, whether
        // or not it launches.
        EXPECT_EQ(read_u32(c + 0x2E4), k.word != 0 ? 50u : 0u) << k.name;
        using Calls = std::vector<CallWords>;
        const Calls anim = k.launched ? Calls{{game::fn::char_set_animation.address,
                                               {p, k.anim, fbits(1.0f), fbits(2.0f), fbits(6.0f), fbits(0.0f), 0}}}
                                      : Calls{};
        EXPECT_EQ(calls_to(game::fn::char_set_animation, 7), anim) << k.name;
    }
}

TEST_F(OwnedCharacters, FadesAndRemovalsOfOwnedAndLookedUpCharacters) {
    const vaddr c = plant(2, 10);
    const vaddr owned = other(7, 60, 3);
    // The fade's third and fourth arguments are the two bytes of the command word, 5 and then 7,
    // and it goes to the character in slot 7, which the current one owns.
    run(0x150722F0, 0x0507);
    EXPECT_EQ(calls_to(game::fn::char_fade, 5), (std::vector<CallWords>{{game::fn::char_fade.address, {owned, 2, 5, 7, 0}}}));
    // By id: the plain removal takes any character, the other only an owned one.
    const vaddr free_one = other(11, 60);
    // Both handlers look a character up by the low byte of the word, 0x34. The first removes
    // whatever is found, the second only a character owned by the current one. When the lookup
    // gives 0 there must be no removal call.
    for (auto [handler, found, removed] : {std::tuple{0x150723ACu, free_one, true}, std::tuple{0x150723E0u, free_one, false},
                                           std::tuple{0x150723E0u, owned, true}, std::tuple{0x150723ACu, vaddr{0}, false}}) {
        neighbours.fake(game::fn::char_lookup, found);
        run(handler, 0x1234);
        EXPECT_EQ(calls_to(game::fn::char_lookup, 1), (std::vector<CallWords>{{game::fn::char_lookup.address, {0x34}}}));
        using Calls = std::vector<CallWords>;
        const Calls removal = removed ? Calls{{game::fn::char_remove.address, {found, 0}}} : Calls{};
        EXPECT_EQ(calls_to(game::fn::char_remove, 2), removal) << std::hex << handler << " " << found;
    }
    for (auto [handler, mode] : {std::pair{0x15072918u, 0u}, std::pair{0x15072940u, 1u}}) {
        run(handler, 0);
        EXPECT_EQ(calls_to(game::fn::char_remove, 2), (std::vector<CallWords>{{game::fn::char_remove.address, {c, mode}}}));
    }
}

TEST_F(OwnedCharacters, FirstOwnedCommandRunRestoresTheCurrentCharacter) {
    const vaddr c = plant(2, 10);
    const vaddr owned = other(8, 20, 3);
    const vaddr routine = 0x15FE0000;
    // Commands are reached through a table of four-byte routine addresses, so entry 12 is pointed
    // at a faked routine that records which character is current while it runs.
    write_u32(0x80086150 + 4 * 12, routine);
    vaddr seen = 0;
    neighbours.fake(routine, [&](uint8_t* rd, recomp_context* cx) {
        seen = game::read_u32(rd, bf::current_character);
        EXPECT_EQ(static_cast<uint32_t>(cx->r4), 12u);
        // The routine leaves a different current character behind. The handler therefore has to
        // restore the pointer it saved itself and cannot count on the routine to leave it alone.
        game::write_u32(rd, bf::current_character, 0x80777777);  // the routine moves on
    });
    run(0x15071D78, 12);
    EXPECT_EQ(seen, owned);
    EXPECT_EQ(read_u32(bf::current_character), c);
}

TEST_F(OwnedCharacters, ASixthItemTakesTheRecordOfTheLowestItem) {
    plant(2, 10);
    // Class word 4 marks a thrown item, and five of them are in use. That is the limit: the next
    // launch asks for no free slot, but removes the lowest item and builds the new one in its
    // record.
    for (uint32_t s : {4u, 6u, 8u, 9u, 11u}) write_u32(other(s, 60) + cr::class_word, 4);
    neighbours.fake(game::fn::char_find_by_class, character_of_slot(4));
    // The yaw and the speed go in as floats and the other arguments as raw words: vertical speed,
    // gravity, spawn word, kind, lowest height, scale, start, flags and the wish for an own block.
    // That is why the scale of 0.5 is passed as its bits.
    const vaddr item = static_cast<uint32_t>(game::call_with_float_pair(
        rdram, &ctx, game::func_1506C460, 90.0f, 30.0f, 0u, 0u, 100u, 7u, 0u, std::bit_cast<uint32_t>(0.5f), 0u, 0u, 0u));
    EXPECT_EQ(item, character_of_slot(4));
    EXPECT_EQ(neighbours.count(game::fn::char_alloc_slot), 0u);
    EXPECT_EQ(calls_to(game::fn::char_remove, 2), (std::vector<CallWords>{{game::fn::char_remove.address, {item, 0}}}));
    EXPECT_EQ(read_u8(item + cr::target), 3);  // the thrower's slot + 1
    // An item's id counts down from 255 by its slot, so slot 4 gives 251.
    EXPECT_EQ(read_u8(item + cr::id), 255 - 4);
    // Kind 7 has no set of its own: the default one.
    EXPECT_EQ(calls_to(game::fn::char_attach, 4),
              (std::vector<CallWords>{{game::fn::char_attach.address, {item, 0x50, fbits(1.0f), 0}}}));
}

TEST_F(OwnedCharacters, WithNoSlotLeftAnItemTakesTheLowestItemsRecord) {
    for (const bool an_item : {true, false}) {
        SCOPED_TRACE(an_item);
        write_u32(plant(2, 10) + cr::class_word, 2);  // the thrower is no item
        if (an_item) write_u32(other(6, 60) + cr::class_word, 4);
        // Slot 25 is what the allocator gives here when no slot is free. An existing item is
        // sacrificed rather than using it, and slot 25 is taken only if there is no item.
        neighbours.fake(game::fn::char_alloc_slot, character_of_slot(25));
        // The lookup is faked to answer slot 6 in both passes. In the second one that record is no
        // item, so the answer must not be used and nothing may be removed.
        neighbours.fake(game::fn::char_find_by_class, character_of_slot(6));
        neighbours.clear_calls();
        const vaddr item = game::fn::func_1506C460(rdram, &ctx, 0.0f, 30.0f, 0.0f, 0.0f, 100u, 7u, 0.0f, 0.5f, nullptr, 0u, 0u);
        EXPECT_EQ(item, character_of_slot(an_item ? 6 : 25)) << "without an item to take, the slot given";
        EXPECT_EQ(calls_to(game::fn::char_remove, 2),
                  an_item ? (std::vector<CallWords>{{game::fn::char_remove.address, {item, 0}}}) : std::vector<CallWords>{});
        // Records last from one pass to the next, so the item's class is cleared to leave the
        // second pass without any item.
        write_u32(character_of_slot(6) + cr::class_word, 0);
    }
}

// Without joint matrices there is no hand to throw from, and the item starts 50 above the
// thrower's position: 200 + 50 = 250.
TEST_F(OwnedCharacters, ItemsLeaveFiftyAboveAThrowerWithoutJoints) {
    const vaddr c = plant(2, 10);
    game::write_vec3(rdram, c + cr::pos, {100.0f, 200.0f, 300.0f});
    neighbours.fake(game::fn::char_alloc_slot, character_of_slot(10));
    const vaddr item = static_cast<uint32_t>(game::call_with_float_pair(
        rdram, &ctx, game::func_1506C460, 0.0f, 30.0f, 0u, 0u, 100u, 0u, 0u, std::bit_cast<uint32_t>(0.5f), 0u, 0u, 0u));
    EXPECT_EQ(game::read_vec3(rdram, item + cr::pos).y, 250.0f);
    EXPECT_EQ(read_u32(item + cr::class_word), 4u);
    EXPECT_EQ(neighbours.count(game::fn::light_array_alloc), 0u);  // kinds 0 and 1 have no lights
    EXPECT_EQ(calls_to(game::fn::spawn_kind_at, 3), (std::vector<CallWords>{{game::fn::spawn_kind_at.address, {item, 8, 0}}}));
}

TEST_F(OwnedCharacters, EachKindStartsItsOwnSpawnEffects) {
    constexpr vaddr effect = 0x80470000;
    neighbours.fake(game::fn::class46_effect_create, effect);
    neighbours.fake(game::fn::char_alloc_slot, character_of_slot(10));
    struct Row {
        uint32_t kind;
        std::vector<uint32_t> spawned;  // the kinds handed to spawn_kind_at
        bool follower, voice;
    };
    const Row rows[] = {{0, {8}, true, false},  {1, {1}, true, false},   {13, {12}, false, true}, {5, {12}, false, false},
                        {9, {12}, false, false}, {10, {12}, false, false}, {15, {13}, false, false}, {7, {}, false, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        plant(2, 10);
        neighbours.clear_calls();
        const vaddr item = game::fn::func_1506C460(rdram, &ctx, 0.0f, 30.0f, 0.0f, 0.0f, 100u, r.kind, 0.0f, 0.5f, nullptr, 0u, 0u);
        // The expected lists start empty and are filled from the row, so an effect that a row does
        // not name must not be started. Kind 7 starts none of the four.
        std::vector<CallWords> spawns, followers, attached, voices;
        for (uint32_t k : r.spawned) spawns.push_back({game::fn::spawn_kind_at.address, {item, k, 0}});
        if (r.follower) {
            // The follower is made for the item first. What the create call returns, the planted
            // effect address, is then attached to the item, so the second call depends on the
            // result of the first.
            followers.push_back({game::fn::class46_effect_create.address, {item, 1, 0}});
            attached.push_back({game::fn::char_attachment_add.address, {effect, item, 19}});
        }
        if (r.voice) voices.push_back({game::fn::sound_play_character_voice.address, {0x237, item, 30000, 500, 2000}});
        EXPECT_EQ(calls_to(game::fn::spawn_kind_at, 3), spawns);
        EXPECT_EQ(calls_to(game::fn::class46_effect_create, 3), followers);
        EXPECT_EQ(calls_to(game::fn::char_attachment_add, 3), attached);
        EXPECT_EQ(calls_to(game::fn::sound_play_character_voice, 5), voices);
    }
}

TEST_F(OwnedCharacters, ItemsStartAtTheirKindsOffsetFromItsJoint) {
    constexpr vaddr matrices_fixed = 0x800C3E90;
    // Kind 7's entry: the offset (5, -6, 7) from joint 4.
    const vaddr entry = game::launched_items::joint_offsets + 8 * 7;
    for (const auto& [at, v] : {std::pair{0u, 5}, {2u, -6}, {4u, 7}, {6u, 4}}) write_u16(entry + at, static_cast<uint16_t>(v));
    neighbours.fake(game::fn::char_alloc_slot, character_of_slot(10));
    // Adding 100, 200 and 300 to the point shows which input reached which output: (5, -6, 7)
    // becomes (105, 194, 307), so a swapped axis or a lost sign cannot pass.
    neighbours.fake(game::fn::mtx_xform_point, [this](uint8_t* rdram, recomp_context*) {
        const DeclaredCall m = neighbours.last(game::fn::mtx_xform_point);
        game::write_f32(rdram, m.address("out_x"), m.f32("x") + 100.0f);
        game::write_f32(rdram, m.address("out_y"), m.f32("y") + 200.0f);
        game::write_f32(rdram, m.address("out_z"), m.f32("z") + 300.0f);
    });
    // When the byte says that the matrices are in fixed point, the joint's matrix first has to be
    // converted into a float copy, and the point goes through that copy. Otherwise the joint's own
    // matrix is used and no conversion is made.
    for (const uint8_t fixed : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int{fixed});
        const vaddr c = plant(2, 10);
        joints(c);
        write_u8(matrices_fixed, fixed);
        neighbours.clear_calls();
        const vaddr item = game::fn::func_1506C460(rdram, &ctx, 0.0f, 30.0f, 0.0f, 0.0f, 100u, 7u, 0.0f, 0.5f, nullptr, 0u, 0u);
        const game::Vec3 p = game::read_vec3(rdram, item + cr::pos);
        EXPECT_EQ((std::vector<float>{p.x, p.y, p.z}), (std::vector<float>{105.0f, 194.0f, 307.0f}));
        const vaddr joint = read_u32(c + cr::joints) + 4 * 64;
        const auto converted = neighbours.calls_to(game::fn::util_mtx_fixed_to_float);
        const auto xforms = neighbours.calls_to(game::fn::mtx_xform_point);
        ASSERT_EQ(xforms.size(), 1u);
        ASSERT_EQ(converted.size(), fixed);
        if (fixed) {
            EXPECT_EQ(converted[0].address("fixed"), joint);
            EXPECT_EQ(xforms[0].address("matrix"), converted[0].address("matrix")) << "through the converted copy";
        } else {
            EXPECT_EQ(xforms[0].address("matrix"), joint);
        }
    }
    write_u8(matrices_fixed, 0);
}

TEST_F(OwnedCharacters, JointKindsAimTheLaunchAlongJointThree) {
    constexpr vaddr joint_aim_factor = 0x80099CDC, pitch_units = 0x80099D40;
    constexpr float pi = std::numbers::pi_v<float>;
    // The first factor turns radians into degrees, and the second gives 10 units per degree. 45
    // degrees up is therefore the pitch word 450, and 45 degrees down is 0x10000 - 450.
    write_f32(joint_aim_factor, 180.0f / pi);
    write_f32(pitch_units, 10.0f);
    neighbours.fake(game::fn::func_1506C460);
    // The angle routine gives 0 up to a full turn, never a negative angle. The fake keeps to that,
    // so the launch itself has to bring large angles back: the direction (-1, -1) comes as 225
    // degrees and has to leave as -135.
    neighbours.fake(game::fn::atan2f_positive, [](uint8_t*, recomp_context* x) {
        const float a = std::atan2(x->f12.fl, x->f14.fl);
        x->f0.fl = a < 0.0f ? a + 2.0f * pi : a;
    });
    struct Row {
        const char* what;
        uint32_t kind;
        game::Vec3 along;
        float yaw;
        uint32_t pitch_word;
    };
    const Row rows[] = {
        {"kind 5 across and up", 5, {1, 1, 0}, 90.0f, 450},
        {"kind 9 back and to the other side", 9, {-1, 0, -1}, -135.0f, 0},
        {"kind 10 ahead and down", 10, {0, -1, 1}, 0.0f, 0x10000 - 450},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = plant(2, 10);
        joints(c);
        const vaddr joint3 = read_u32(c + cr::joints) + 3 * 64;
        // The joint's origin is the translation at 0x30 of its matrix. The fake puts the
        // transformed point (0, 0, 1) at that origin plus the row's direction, so the launch finds
        // the direction by subtracting the two.
        game::write_vec3(rdram, joint3 + 0x30, {10.0f, 20.0f, 30.0f});
        neighbours.fake(game::fn::mtx_xform_point, [&](uint8_t* rdram, recomp_context*) {
            const DeclaredCall m = neighbours.last(game::fn::mtx_xform_point);
            game::write_f32(rdram, m.address("out_x"), 10.0f + r.along.x);
            game::write_f32(rdram, m.address("out_y"), 20.0f + r.along.y);
            game::write_f32(rdram, m.address("out_z"), 30.0f + r.along.z);
        });
        // The handler is called directly here and not through run(), so the command word with the
        // kind has to be planted by hand.
        write_u32(bf::current_command_word, r.kind);
        neighbours.clear_calls();
        game::fn::func_1506CE6C(rdram, &ctx, 0u);
        const auto xforms = neighbours.calls_to(game::fn::mtx_xform_point);
        ASSERT_EQ(xforms.size(), 1u);
        EXPECT_EQ(xforms[0].address("matrix"), joint3);
        EXPECT_EQ((std::vector<float>{xforms[0].f32("x"), xforms[0].f32("y"), xforms[0].f32("z")}), (std::vector<float>{0, 0, 1}));
        const auto launches = neighbours.calls_to(game::fn::func_1506C460);
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_NEAR(launches[0].f32("yaw"), r.yaw, 1e-3f);
        EXPECT_EQ(neighbours.calls_to(game::fn::vec_from_yaw16_pitch).at(0).u32("yaw"), r.pitch_word) << "the pitch in the game's units";
    }
}

TEST_F(OwnedCharacters, JointSpawnsStartAtTheOwnerWithoutAJointAndLightEveryView) {
    const vaddr c = plant(2, 10);
    game::write_vec3(rdram, c + cr::pos, {5.0f, 6.0f, 7.0f});
    neighbours.fake(game::fn::char_alloc_slot, character_of_slot(12));
    neighbours.fake(game::fn::light_array_alloc, 0x80201000);
    // The word holds the number of views less one. One light array is needed per view, so two are
    // allocated and the entry for a third view stays 0.
    write_u32(0x80082FA0, 1);  // two views
    auto spawn = [&](int32_t joint, uint32_t kind) {
        return static_cast<uint32_t>(game::call_address(rdram, &ctx, game::fn::char_spawn_at_joint.address, c,
                                                        static_cast<uint32_t>(joint), kind, fbits(2.0f), fbits(3.0f),
                                                        fbits(4.0f), 0u, 0u, 0u, 0u, 100u));
    };
    struct Case {
        int32_t joint;
        bool with_joints;
        uint32_t kind, flags;
        game::Vec3 pos;
    };
    // The identity transform: at a joint, the spawn stands at the offset itself.
    neighbours.fake(game::fn::mtx_xform_point, [](uint8_t* r, recomp_context* x) {
        for (unsigned i = 0; i < 3; i++) game::write_u32(r, game::arg_word(r, x, 4 + i), game::arg_word(r, x, 1 + i));
    });
    // A joint of -1 and a character without matrices both fall back to the owner's position, and
    // the offset (2, 3, 4) is then ignored. Kind 31 comes with other flags than kind 66.
    for (const Case& k : {Case{-1, true, 66, 2, {5.0f, 6.0f, 7.0f}}, Case{3, true, 66, 2, {2.0f, 3.0f, 4.0f}},
                          Case{3, false, 31, 0x100E, {5.0f, 6.0f, 7.0f}}}) {
        write_u32(c + cr::joints, 0);
        if (k.with_joints) joints(c);
        neighbours.clear_calls();
        const vaddr n = spawn(k.joint, k.kind);
        const game::Vec3 at = game::read_vec3(rdram, n + cr::pos);
        EXPECT_EQ((std::vector<float>{at.x, at.y, at.z}), (std::vector<float>{k.pos.x, k.pos.y, k.pos.z})) << k.joint;
        EXPECT_EQ(read_u32(n + cr::flags), k.flags);
        EXPECT_EQ(neighbours.count(game::fn::light_array_alloc), 2u);
        EXPECT_EQ(read_u32(n + cr::lights + 4), 0x80201000u);
        EXPECT_EQ(read_u32(n + cr::lights + 8), 0u);
        EXPECT_EQ(read_u8(n + cr::light_count), 1);
        EXPECT_EQ(read_u32(n + cr::class_word), 33u);
        EXPECT_EQ(calls_to(game::fn::char_attach, 4),
                  (std::vector<CallWords>{{game::fn::char_attach.address, {n, k.kind, fbits(1.0f), 0}}}));
    }
    // The last case of the loop left its record in slot 12, so this reads the height that kind 31
    // sets.
    EXPECT_EQ(read_f32(character_of_slot(12) + cr::type_height), 10.0f);  // kind 31
}

TEST_F(OwnedCharacters, ProjectileVariantsTakeTheirSpeedsAndSpreads) {
    const vaddr c = plant(2, 10);
    // The spread scale of variant 1: the held value read signed, -3 x 0.5.
    write_u32(c + cr::held, static_cast<uint32_t>(-3));
    // A facing past the half turn: read unsigned, a negative sum would
    // truncate the other way.
    write_u16(c + cr::yaw, 0x9000);
    // Distinct game-data values for every speed, vertical speed, gravity and
    // factor; the yaw offset's factor is no 1.
    const std::pair<vaddr, float> data[] = {{0x8009A098, 2.5f},  {0x8009A0B0, 0.5f},  {0x8009A0B4, 11.0f},
                                            {0x8009A0B8, 12.0f}, {0x8009A0BC, 13.0f}, {0x8009A0C0, 14.0f},
                                            {0x8009A0C4, 15.0f}, {0x8009A0C8, 16.0f}, {0x8009A0CC, 17.0f},
                                            {0x8009A0D0, 18.0f}, {0x8009A0D4, 19.0f}};
    for (auto [a, v] : data) write_f32(a, v);
    struct Case {
        uint32_t variant;
        std::vector<uint32_t> draws;  // r1, r2, r3 before the spawn: (draw mod 40) - 20
        uint16_t yaw;
        float speed, vel_y, gravity, angle_x;
        uint32_t flags;
    } const cases[] = {
        // r = 5, 10, 15; s = -1.5: yaw 0x9000 + 15 x -1.5 x 2.5 = 36807.75
        {1, {25, 30, 35}, 36807, 12.0f - 15.0f, 11.0f - 7.5f, 13.0f, 0.0f, 2},
        {2, {}, 0x9000 + 450, 15.0f, 16.0f, 3.5f, 180.0f, 0x100E | 0x01000000},
        {3, {21, 22, 23}, 0x9000 + 75, 18.0f + 20.0f, 17.0f + 10.0f, 19.0f, 0.0f, 0x100E},  // r = 1, 2, 3; x 10
    };
    for (const Case& k : cases) {
        neighbours.fake(game::fn::char_alloc_slot, character_of_slot(12));
        const vaddr n = character_of_slot(12);
        // The variants share slot 12. Clearing the record in between keeps a value written by one
        // variant from passing for the result of the next.
        for (uint32_t i = 0; i < cr::size; i += 4) write_u32(n + i, 0);
        for (uint32_t d : k.draws) random->script_u32({d});
        run(0x1507342C, k.variant);
        EXPECT_EQ(read_u16(n + cr::yaw), k.yaw) << k.variant;
        EXPECT_EQ(read_f32(n + cr::speed), k.speed) << k.variant;
        EXPECT_EQ(read_f32(n + cr::speed_y), k.vel_y) << k.variant;
        EXPECT_EQ(read_f32(n + cr::gravity), k.gravity) << k.variant;
        EXPECT_EQ(read_f32(n + cr::pitch), k.angle_x) << k.variant;
        EXPECT_EQ(read_u32(n + cr::flags), k.flags) << k.variant;
        EXPECT_EQ(read_u8(n + cr::landing_stance), 100) << k.variant;
    }
}

// The charge lowers the speed: 240 gives 40 and an empty charge gives 100. With bit 16 of the word
// set, the character is spawned without any speed. The charge itself is kept in the new
// character's held word.
TEST_F(OwnedCharacters, AMultiplayerThrowTakesItsSpeedFromTheCharge) {
    const vaddr c = plant(2, 10, true);
    const vaddr p = read_u32(c + cr::player_state);
    write_u16(c + cr::yaw, 0x2000);
    write_u16(p + 0x12, 0x0800);
    write_u8(multiplayer_flag, 1);
    struct {
        uint16_t charge;
        uint32_t word;
        float speed;
    } const cases[] = {{240, 0x01, 40.0f}, {0, 0x01, 100.0f}, {0, 0x10001, 0.0f}};
    for (const auto& k : cases) {
        placements(1, 14);
        write_u16(p + 0x19C, k.charge);
        // The byte is planted again for each case because the throw clears it, and the check below
        // has to see it go from 9 to 0.
        write_u8(p + 0x78, 9);
        run(0x15073FA0, k.word);
        const vaddr n = character_of_slot(14);
        EXPECT_EQ(read_f32(n + cr::speed), k.speed) << k.charge << " " << k.word;
        EXPECT_EQ(read_u32(n + cr::held), k.charge);
        EXPECT_EQ(read_f32(n + cr::gravity), 4.0f);
        EXPECT_EQ(read_f32(n + cr::speed_y), 50.0f) << "no beam mode";
        EXPECT_EQ(read_u8(p + 0x78), 0) << "the held weapon is thrown";
        // The player state's halfword at 0x12 is taken off the facing: 0x2000 - 0x0800 = 0x1800.
        EXPECT_EQ(read_u16(n + cr::yaw), 0x1800) << "the facing less the turn offset";
        EXPECT_EQ(read_u8(n + cr::default_key), 5);
        EXPECT_EQ(read_u8(n + cr::life) & 0x80, 0x80);
    }
}

TEST_F(OwnedCharacters, EventLaunchersThrowTheirKindsAtTheirSpeeds) {
    const vaddr c = plant(2, 10);
    game::write_vec3(rdram, c + cr::pos, {0.0f, 200.0f, 0.0f});
    write_f32(c + cr::facing, 90.0f);
    const vaddr block = 0x80560000;
    // The launch stores the block it gets here in the item's player_state field, so a known
    // address shows that the request was made and its result kept.
    neighbours.fake(game::fn::heap_alloc, block);  // the launch asks heap_alloc for its own block
    // The first handler chooses its kind by the word, 18 for 1 and 2 for 0. Its item starts 60
    // above the thrower at 200, as its lowest start is above the usual 50. For the other two the
    // usual 50 is enough.
    struct Case {
        vaddr handler;
        uint32_t word;
        uint16_t kind;
        float speed, lowest;
    } const cases[] = {
        {game::fn::event_launch_type4_a.address, 1, 18, 150.0f, 260.0f},
        {game::fn::event_launch_type4_a.address, 0, 2, 150.0f, 260.0f},
        {game::fn::event_launch_type4_b.address, 0, 11, 80.0f, 250.0f},  // 50 above the feet is above 40
        {game::fn::event_launch_type4_c.address, 0, 12, 60.0f, 250.0f},
    };
    for (const Case& k : cases) {
        const vaddr item = character_of_slot(12);
        for (uint32_t i = 0; i < cr::size; i += 4) write_u32(item + i, 0);
        neighbours.fake(game::fn::char_alloc_slot, item);
        run(k.handler, k.word);
        EXPECT_EQ(read_u16(item + cr::spawn_kind), k.kind) << std::hex << k.handler;
        EXPECT_EQ(read_f32(item + cr::speed), k.speed) << std::hex << k.handler;
        EXPECT_EQ(read_f32(item + cr::pos[1]), k.lowest) << "at least the minimum height above the thrower";
        EXPECT_EQ(read_f32(item + cr::scale_x), 0.5f);
        EXPECT_EQ(read_u32(item + cr::player_state), block) << "each launch has its own block";
        EXPECT_EQ(read_u8(item + cr::landing_stance), 100);
    }
}

// A shot at the camera is possible only if the eye lies in the thrower's view, and even then it is
// made for draws below 200 of 1000. 1199 mod 1000 = 199 is aimed, while 200 is not. A shot that is
// not aimed flies with the default vertical speed 7 and gravity 3.
TEST_F(OwnedCharacters, TheCameraShotAimsAtTheEyeOneTimeInFive) {
    const vaddr c = plant(2, 10);
    game::write_vec3(rdram, c + cr::pos, {0.0f, 0.0f, 0.0f});
    const vaddr camera = 0x80570000;
    game::write_vec3(rdram, camera + 0x2F8, {30.0f, 40.0f, 40.0f});  // the eye: 30 across, 40 up, 40 ahead
    write_u32(c + cr::camera, camera);
    const std::pair<vaddr, float> data[] = {{0x8009A098, 1.0f}, {0x8009A09C, 20.0f}, {0x8009A0A0, 7.0f},
                                            {0x8009A0A4, 3.0f}, {0x8009A0A8, 2.0f},  {0x8009A0AC, 100.0f}};
    for (auto [a, v] : data) write_f32(a, v);
    struct {
        uint32_t in_cone;
        uint32_t draw;  // mod 1000
        bool aimed;
        // The angle goes through two factors: 10 x 2 = 20 degrees, x 100 = 2000 units. 100 x 2 =
        // 200 degrees is past the half turn, so it becomes -160 and then -16000 units.
        float atan;     // x 2.0 degrees, then x 100 units
        uint16_t yaw;
    } const cases[] = {
        {1, 1199, true, 10.0f, static_cast<uint16_t>(2000 - 0x4000)},
        {1, 1199, true, 100.0f, static_cast<uint16_t>(-16000 - 0x4000)},  // 200 degrees is -160
        {1, 200, false, 10.0f, 0},
        {0, 0, false, 10.0f, 0},
    };
    for (const auto& k : cases) {
        neighbours.fake(game::fn::atan2f_positive, k.atan);
        const vaddr n = character_of_slot(12);
        for (uint32_t i = 0; i < cr::size; i += 4) write_u32(n + i, 0);
        // The held word starts at 7, a value the handler does not write, so both the 1 of an aimed
        // shot and the 0 of a plain one have to come from the handler.
        write_u32(n + cr::held, 7);
        neighbours.fake(game::fn::char_alloc_slot, n);
        neighbours.fake(game::fn::char_look_at_point, k.in_cone);
        // Outside the view the handler decides without a draw, so none is scripted for that case.
        if (k.in_cone != 0) random->script_u32({k.draw});
        run(0x1507342C, 0);
        const auto look = calls_to(game::fn::char_look_at_point, 8);
        ASSERT_EQ(look.size(), 1u);
        EXPECT_EQ(std::vector<uint32_t>(look[0].words.begin(), look[0].words.begin() + 6),
                  (std::vector<uint32_t>{2, 23, 23, fbits(30.0f), fbits(40.0f), fbits(40.0f)}));
        EXPECT_EQ(read_u32(n + cr::flags), 0x100Eu | 0x01000000u);
        EXPECT_EQ(read_u32(n + cr::held), k.aimed ? 1u : 0u) << k.draw;
        EXPECT_EQ(read_f32(n + cr::gravity), k.aimed ? 0.0f : 3.0f) << k.draw;
        // Aimed: the angle of (x, z) to the eye; the rise over the horizontal
        // reach (50 of the 30 across and 40 ahead) at the shot's speed; the
        // yaw from the angle less a quarter turn.
        using Calls = std::vector<CallWords>;
        const Calls angle = k.aimed ? Calls{{game::fn::atan2f_positive.address, {fbits(30.0f), fbits(40.0f)}}} : Calls{};
        EXPECT_EQ(calls_to(game::fn::atan2f_positive, 2), angle) << k.draw;
        // The rise is scaled to the flight: at speed 20, climbing 40 over a flat distance of 50
        // takes 16 per update, and there is no gravity to make up for.
        EXPECT_EQ(read_f32(n + cr::speed_y), k.aimed ? 20.0f * 40.0f / 50.0f : 7.0f) << k.draw;
        EXPECT_EQ(read_u16(n + cr::yaw), k.yaw) << k.draw << " " << k.atan;
    }
}

// 0xFFFFFFFF would be -1 if the word were read as signed, below the last variant. It has to be
// turned away like 4, before a slot is asked for.
TEST_F(OwnedCharacters, ProjectileVariantsPastThreeMakeNothing) {
    plant(2, 10);
    for (uint32_t w : {4u, 0xFFFFFFFFu}) {
        run(0x1507342C, w);
        EXPECT_TRUE(neighbours.calls().empty()) << w;
    }
}

TEST_F(OwnedCharacters, CommandSpawnOfAType123OwnerUsesTheWordsJoint) {
    const vaddr c = plant(2, 123);
    joints(c);
    placements(1, 14);
    write_u32(0x800D2104, 0x80320000);            // routes by placement
    write_u32(0x80320000 + 4 * 0, 0x80330000);
    uint32_t draw = 0;
    neighbours.fake(game::fn::rand_u32, [&](uint8_t*, recomp_context* x) { x->r2 = ++draw; });  // 1, then 2
    // The high half of the word is the joint, so 5 leads to the matrix at 5 x 64. The low half is
    // the code that decides the key and the height.
    run(0x15073FA0, 0x00050010);
    const vaddr n = character_of_slot(14);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_joint_glow).at(0).words({"character", "side", "slot", "tag", "group"}),
              (std::vector<uint32_t>{c, 1, 2, 255, 1}));
    EXPECT_EQ(calls_to(game::fn::joint_point_to_world, 3),
              (std::vector<CallWords>{{game::fn::joint_point_to_world.address, {0, n + cr::pos, read_u32(c + cr::joints) + 5 * 64}}}));
    EXPECT_EQ(read_u8(n + cr::default_key), 7);
    EXPECT_EQ(read_u8(n + cr::life) & 0x80, 0x80);
    EXPECT_EQ(read_u8(n + cr::id), 255 - 14);
    // This is y of entry 1, the first point of the new character's route. The spawn rewrites it,
    // so the character walks to a height chosen for it and not to the placed one.
    EXPECT_EQ(static_cast<int16_t>(read_u16(0x80330000 + 0xA)), 980);
    // Code 10 keeps the owner's height and gives key 14.
    game::write_vec3(rdram, c + cr::pos, {0.0f, 321.0f, 0.0f});
    // The high half is 0 this time. Code 10 takes the height from the owner, so 321 replaces
    // whatever the joint would give.
    run(0x15073FA0, 10);
    EXPECT_EQ(read_u8(n + cr::default_key), 14);
    EXPECT_EQ(read_f32(n + cr::pos + 4), 321.0f);
}

TEST_F(OwnedCharacters, MoreContactCallbacks) {
    const vaddr a = plant(2, 40);
    const vaddr b = other(5, 60);
    const vaddr result = 0x80250010;
    // Calls a contact callback with a as the first character and b as the second. The calls are
    // cleared first, so the counts after it belong to this meeting alone.
    auto meet = [&](const auto& callback) {
        neighbours.clear_calls();
        callback(rdram, &ctx, game::into(a), game::into(b), game::into(result));
    };
    // A burst only when b's move parameter is 5 in its low seven bits.
    for (auto [param, bursts] : {std::pair{0x85, true}, std::pair{0x04, false}}) {
        write_u8(b + cr::reaction_set, static_cast<uint8_t>(param));
        meet(game::fn::contact_cb_burst_if_239);
        const std::vector<CallWords> burst = calls_to(game::fn::particle_burst_dir_wrap, 6);
        ASSERT_EQ(burst.size(), bursts ? 1u : 0u) << param;
        if (bursts) {
            const std::vector<uint32_t>& w = burst[0].words;
            EXPECT_EQ(w[0], 0x800CC2C0u) << "at the last hit";
            EXPECT_EQ(std::vector<uint32_t>(w.begin() + 2, w.end()), (std::vector<uint32_t>{22, 1, 255, 0}));
        }
    }
    meet(game::fn::contact_cb_mark_2e8);
    EXPECT_EQ(read_u32(a + 0x2E8), 1u);
    meet(game::fn::contact_cb_emitters);
    EXPECT_EQ(calls_to(game::fn::char_emitter_create, 4),
              (std::vector<CallWords>{{game::fn::char_emitter_create.address, {5, 180, 255, 0}}}));
    EXPECT_EQ(calls_to(game::fn::func_1518D1C0, 5),
              (std::vector<CallWords>{{game::fn::func_1518D1C0.address, {b, 11, 0, 1, 255}}}));
    // a takes its move from b's hit byte; gravity 5.
    write_u32(a + cr::move_script, 0x80123450);
    write_u8(b + cr::hold_brake, 0x17);
    meet(game::fn::contact_cb_set_move);
    EXPECT_EQ(read_u32(a + cr::move_script), 0u);
    EXPECT_EQ(read_u8(a + cr::default_key), 0x17);
    meet(game::fn::contact_cb_gravity5);
    EXPECT_EQ(read_f32(a + cr::gravity), 5.0f);
    // Towards the game's fixed point, at a speed by its distance.
    write_f32(0x8009A108, 130.0f);
    write_f32(0x8009A10C, -40.0f);
    write_f32(0x8009A110, 0.5f);
    game::write_vec3(rdram, a + cr::pos, {100.0f, 0.0f, 0.0f});
    neighbours.fake(game::fn::yaw16_from_delta, 0x3456u);
    meet(game::fn::contact_cb_launch_to_point);
    EXPECT_EQ(calls_to(game::fn::yaw16_from_delta, 2),
              (std::vector<CallWords>{{game::fn::yaw16_from_delta.address, {fbits(30.0f), fbits(40.0f)}}}));
    EXPECT_EQ(read_u16(b + cr::heading), 0x3456);
    EXPECT_EQ(read_f32(b + cr::speed), 25.0f);
    EXPECT_EQ(calls_to(game::fn::func_15194408, 2), (std::vector<CallWords>{{game::fn::func_15194408.address, {a, b}}}));
    // The grabs take a player only, at joints 6 and 7.
    const auto grab = [&](const auto& callback, uint32_t joint, bool bursts) {
        for (uint32_t klass : {1u, 4u}) {
            write_u32(b + cr::class_word, klass);
            write_u8(a + cr::target_slot, 5);
            write_u8(b + cr::owner, 0);
            write_u8(b + cr::hit_immunity, 0);
            write_u32(bf::current_command_word, 0);
            meet(callback);
            EXPECT_EQ(read_u8(b + cr::owner), klass == 1 ? 3 : 0) << std::hex << callback.address << " " << klass;
            EXPECT_EQ(read_u8(b + cr::hit_immunity), klass == 1 ? 200 : 0);
            EXPECT_EQ(read_u32(bf::current_command_word), klass == 1 ? joint << 16 : 0u);
            if (klass == 1) { EXPECT_EQ(read_u32(b + cr::link_arg), joint); }
            // The burst grab bursts whoever it meets.
            EXPECT_EQ(neighbours.count(game::fn::func_15194794), bursts ? 1u : 0u);
        }
    };
    // The burst grab hands the burst a byte of its own frame: a burst that
    // writes the byte it is handed leaves the callback's result byte alone.
    vaddr handed = 0;
    neighbours.fake(game::fn::func_15194794, [&handed](uint8_t* r, recomp_context* x) {
        handed = U32(x->r6);
        if (game::in_ram(handed)) game::write_u8(r, handed, 0x5A);
    });
    // The result byte gets a value that neither the callback nor the fake writes. If the callback
    // passed its own result on, the 0x5A from the fake would appear there.
    write_u8(result, 0x11);
    const vaddr caller_sp = U32(ctx.r29);
    grab(game::fn::contact_cb_burst_grab, 6, true);
    EXPECT_EQ(read_u8(result), 0x11);
    EXPECT_LT(handed, caller_sp) << "a byte below the caller's stack";
    EXPECT_GE(handed, caller_sp - 0x40);
    grab(game::fn::contact_cb_grab, 7, false);
    // The finishing blow on a type-136 character passes three of a's events while a was hit lately.
    write_u8(b + cr::type, 136);
    // At 54 the hit is recent enough and the next event moves from 4 to 7, while at 55 it stays.
    // The boundary is tested from both sides.
    for (auto [countdown, index] : {std::pair{54, 7}, std::pair{55, 4}}) {
        write_u8(a + cr::catch_timer, static_cast<uint8_t>(countdown));
        write_u8(a + cr::anim_event_next, 4);
        meet(game::fn::contact_cb_finish_target);
        EXPECT_EQ(read_u8(a + cr::anim_event_next), index) << countdown;
        EXPECT_EQ(calls_to(game::fn::func_15194794, 3),
                  (std::vector<CallWords>{{game::fn::func_15194794.address, {a, b, result}}}));
        // Here the burst is handed the callback's own result byte, and the fake from above still
        // writes 0x5A into it. Reading 39 shows that the callback stores its result after the
        // burst.
        EXPECT_EQ(read_u8(result), 39);
    }
}

TEST_F(OwnedCharacters, ContactCallbacks) {
    const vaddr a = plant(2, 142);
    const vaddr b = other(0, 1);
    write_u32(b + cr::class_word, 1);
    write_u8(a + cr::target_slot, 0);
    // A projectile of kind 3 sticks in a dead target only; it dies either way.
    write_u16(a + cr::spawn_kind, 3);
    // The projectile's life is set again for each health, because the callback ends it whether the
    // projectile sticks or not. Only the attachment depends on the target being dead.
    for (uint8_t health : {0, 4}) {
        write_u8(a + cr::life, 1);
        write_u8(b + cr::life, health);
        neighbours.clear_calls();
        game::call_address(rdram, &ctx, 0x15074C80, a, b, 0u);
        EXPECT_EQ(calls_to(game::fn::char_attach_to_joint, 6).size(), health == 0 ? 1u : 0u);
        if (health == 0) {
            EXPECT_EQ(calls_to(game::fn::char_attach_to_joint, 6)[0].words, (std::vector<uint32_t>{a, b, 57, 12, 1, 0}));
        }
        EXPECT_EQ(read_u8(a + cr::life), 0);
    }
    // A projectile meeting a surface marks it, tilted by its climb and turned by its heading.
    write_u16(a + cr::spawn_kind, 0);
    write_u32(b + cr::class_word, 25);
    write_f32(a + cr::speed_y, 3.0f);
    write_f32(a + cr::speed, 4.0f);
    write_u16(a + cr::heading, 0x2000);
    game::write_vec3(rdram, a + cr::pos, {12.7f, -3.2f, 40.9f});
    write_f32(0x8009A104, 100.0f);
    neighbours.fake(game::fn::atan2f_positive, 0.5f);
    neighbours.clear_calls();
    game::fn::contact_cb_projectile(rdram, &ctx, game::into(a), game::into(b), game::into(0x80250010u));
    EXPECT_EQ(calls_to(game::fn::atan2f_positive, 2),
              (std::vector<CallWords>{{game::fn::atan2f_positive.address, {fbits(3.0f), fbits(4.0f)}}}));
    EXPECT_EQ(neighbours.calls_to(game::fn::class4_surface_effect).at(0).words({"tilt_a", "tilt_b", "x", "y", "z", "rate",
                                                                                 "lifetime", "spare", "tag", "group"}),
              (std::vector<uint32_t>{256 - 50, 192 - 0x20, 12, static_cast<uint32_t>(-3), 40, 16, 20, 0, 255, 0}));
    write_u32(b + cr::class_word, 1);
    // A type-142 grab stores its joint word before the take-over.
    game::call_address(rdram, &ctx, 0x15074FD4, a, b, 0x80250000u);
    EXPECT_EQ(read_u32(bf::current_command_word), 0x00140000u);
    EXPECT_EQ(read_u8(b + cr::owner), 3);
    EXPECT_EQ(read_u32(b + cr::link_arg), 0x14u);
    EXPECT_EQ(read_u8(b + cr::hit_immunity), 200);
    EXPECT_EQ(read_u8(a + cr::hit_immunity), 255);
    // A bounce turns by the sign of the speed.
    for (auto [speed, angle] : {std::pair{0.0f, 5.0f}, std::pair{3.0f, -5.0f}}) {
        write_f32(a + cr::speed, speed);
        game::call_address(rdram, &ctx, 0x15075050, a, b, 0u);
        EXPECT_EQ(read_f32(a + cr::pitch), angle);
        EXPECT_EQ(read_f32(a + cr::speed_y), 12.0f);
    }
    // A finishing blow spares type 83 and leaves its result byte.
    write_u8(0x80250000, 7);
    write_u8(b + cr::type, 83);
    game::call_address(rdram, &ctx, 0x150750C4, a, b, 0x80250000u);
    EXPECT_EQ(read_u8(0x80250000), 7);
    write_u8(b + cr::type, 84);
    game::call_address(rdram, &ctx, 0x150750C4, a, b, 0x80250000u);
    EXPECT_EQ(read_u8(0x80250000), 39);
}

// A link is stored as 100 plus a slot: the holder in slot 2 names 107 and the held one in slot 7
// names 102. The release acts on the held character only if it still points back at the holder.
// Otherwise the holder drops its own link and leaves the other record alone, whoever that has
// joined since.
TEST_F(OwnedCharacters, HeldCharactersAreThrownDroppedOrOnlyUnlinked) {
    constexpr vaddr thrown_floor = 0x80099DA0, dropped_floor = 0x80099DA4;
    write_f32(thrown_floor, -123.0f);
    write_f32(dropped_floor, -456.0f);
    neighbours.fake(game::fn::char_action_index, 9u);
    struct Case {
        const char* name;
        vaddr handler;
        uint8_t type, link_back;
        float speed, vel_y, gravity, floor;
        bool acts;
    } const cases[] = {
        {"thrown", game::fn::char_throw_held.address, 50, 102, 18.0f, 40.0f, 6.0f, -123.0f, true},
        {"type 0x20 released in place", game::fn::char_throw_held.address, 0x20, 102, 0.0f, 0.0f, 0.0f, -123.0f, true},
        {"dropped", game::fn::char_drop_carried.address, 50, 102, 0.0f, 0.0f, 6.0f, -456.0f, true},
        {"thrown: the other side let go", game::fn::char_throw_held.address, 50, 99, 7.0f, 8.0f, 9.0f, 1.0f, false},
        {"dropped: the other side let go", game::fn::char_drop_carried.address, 50, 0, 7.0f, 8.0f, 9.0f, 1.0f, false},
    };
    for (const Case& k : cases) {
        const vaddr c = plant(2, 10);
        const vaddr x = other(7, k.type, 3);
        write_u8(c + cr::link, 107);
        write_u16(c + cr::yaw, 0x1234);
        write_u8(x + cr::link_back, k.link_back);
        // The motion fields start with four values of their own, so a case can tell a field that
        // was set to 0 from one that was never touched.
        write_f32(x + cr::speed, 7.0f);
        write_f32(x + cr::speed_y, 8.0f);
        write_f32(x + cr::gravity, 9.0f);
        write_f32(x + cr::fall_start_y, 1.0f);
        write_u32(x + cr::flags, 0x5);
        write_u32(x + cr::alert_flags, 0x1);
        run(k.handler, 0);
        EXPECT_EQ(read_u8(c + cr::link), 0) << k.name;
        EXPECT_EQ(read_u8(x + cr::link_back), k.acts ? 0 : k.link_back) << k.name;
        EXPECT_EQ(read_u8(x + cr::owner), k.acts ? 0 : 3) << k.name;
        EXPECT_EQ(read_f32(x + cr::speed), k.speed) << k.name;
        EXPECT_EQ(read_f32(x + cr::speed_y), k.vel_y) << k.name;
        EXPECT_EQ(read_f32(x + cr::gravity), k.gravity) << k.name;
        EXPECT_EQ(read_f32(x + cr::fall_start_y), k.floor) << k.name;
        // Type 0x20 gets no speed but still goes through the rest of the throw: heading, action
        // and animation are reset and its move is started. It also gains flag 0x200. A dropped
        // character gets none of this.
        const bool thrown = k.acts && k.handler == game::fn::char_throw_held.address;
        EXPECT_EQ(read_u32(x + cr::flags), k.acts && k.type == 0x20 ? 0x205u : 0x5u) << k.name;
        EXPECT_EQ(read_u16(x + cr::heading), thrown ? 0x1234 : 0) << k.name;
        EXPECT_EQ(read_u8(x + cr::action_hold), thrown ? 0xFE : 0) << k.name;
        EXPECT_EQ(read_u8(x + cr::action_index), thrown ? 9 : 0) << k.name;
        EXPECT_EQ(read_u16(x + cr::anim_id), thrown ? 0xFFFF : 0) << k.name;
        EXPECT_EQ(read_u32(x + cr::alert_flags), thrown ? 0x41u : 0x1u) << k.name;
        using Calls = std::vector<CallWords>;
        const Calls index = thrown ? Calls{{game::fn::char_action_index.address, {12, x}}} : Calls{};
        const Calls start = thrown ? Calls{{game::fn::func_1505E874.address, {7, x}}} : Calls{};
        EXPECT_EQ(calls_to(game::fn::char_action_index, 2), index) << k.name;
        EXPECT_EQ(calls_to(game::fn::func_1505E874, 2), start) << k.name;
    }
}

TEST_F(OwnedCharacters, APlacedCharacterIsSentOffAlongItsRoute) {
    constexpr vaddr placed_gravity = 0x80099D44, routes = 0x800D2104, route = 0x80340000;
    write_f32(placed_gravity, 3.5f);
    // The split direction as distinct values: x 100, z -200, y 30.
    neighbours.fake(game::fn::vec_from_yaw16_pitch, [this](uint8_t* r, recomp_context* x) {
        game::write_f32(r, U32(x->r7), 100.0f);
        game::write_f32(r, game::arg_word(r, x, 4), -200.0f);
        game::write_f32(r, game::arg_word(r, x, 5), 30.0f);
    });
    // Bit 8 of the word sends the character up. It then starts at a height of 120 without speed,
    // and the camera's angle raises the aim. Without the bit the aim is level, and it leaves with
    // speed -15, vertical speed 34 and the planted gravity. In both cases it loses its owner and
    // its running move.
    for (bool up : {false, true}) {
        const vaddr c = plant(2, 10);
        game::write_vec3(rdram, c + cr::pos, {1000.0f, 50.0f, -3000.0f});
        write_u16(c + cr::yaw, 0x2345);
        const vaddr cam = 0x80350000;
        write_f32(cam + 0x780, 40.0f);
        write_u32(c + cr::camera, cam);
        const vaddr x = other(9, 60, 3);
        write_u8(x + cr::placement, 6);
        write_u32(routes, 0x80341000);
        write_u32(0x80341000 + 4 * 6, route);
        write_u32(x + cr::move_script, 0x80360000);
        neighbours.fake(game::fn::room_placement_index, 6u);
        neighbours.fake(game::fn::char_by_placement_index, x);
        run(game::fn::current_char_send_placed.address, up ? 0x0105u : 0x0005u);
        EXPECT_EQ(calls_to(game::fn::room_placement_index, 1),
                  (std::vector<CallWords>{{game::fn::room_placement_index.address, {5}}}));
        EXPECT_EQ(calls_to(game::fn::char_sound_effect_group4, 2),
                  (std::vector<CallWords>{{game::fn::char_sound_effect_group4.address, {x, 0xFF}}}));
        const auto split = calls_to(game::fn::vec_from_yaw16_pitch, 3);
        ASSERT_EQ(split.size(), 1u);
        EXPECT_EQ(split[0].words, (std::vector<uint32_t>{0x2345, fbits(5000.0f), fbits(up ? 25.0f : 0.0f)}));
        EXPECT_EQ(static_cast<int16_t>(read_u16(route + 8)), 1100) << up;
        EXPECT_EQ(static_cast<int16_t>(read_u16(route + 0xA)), 80) << up;
        EXPECT_EQ(static_cast<int16_t>(read_u16(route + 0xC)), -3200) << up;
        for (auto f : {cr::heading_target, cr::yaw, cr::heading}) EXPECT_EQ(read_u16(x + f), 0x2345) << up;
        EXPECT_EQ(read_u8(x + cr::owner), 0);
        EXPECT_EQ(read_u32(x + cr::move_script), 0u);
        EXPECT_EQ(read_f32(x + cr::scale_x), 0.5f);
        EXPECT_EQ(read_f32(x + cr::scale_y), 0.5f);
        EXPECT_EQ(read_u8(x + cr::default_key), up ? 4 : 2);
        EXPECT_EQ(read_f32(x + cr::pos[1]), up ? 120.0f : 0.0f);
        EXPECT_EQ(read_f32(x + cr::speed), up ? 0.0f : -15.0f);
        EXPECT_EQ(read_f32(x + cr::speed_y), up ? 0.0f : 34.0f);
        EXPECT_EQ(read_f32(x + cr::gravity), up ? 0.0f : 3.5f);
    }
}

TEST_F(OwnedCharacters, OnlyTheFirstOwnedCharacterWithTheTagIsFlagged) {
    plant(2, 10);
    struct {
        // Slot 3 has the right tag but another owner, slot 5 the right owner but another tag, and
        // slot 11 matches after slot 8 already has. Only slot 8 changes: 0x03 gains 0x40 and loses
        // bit 0.
        uint32_t slot;
        uint8_t tag, owner;
    } const others[] = {{3, 5, 4}, {5, 6, 3}, {8, 5, 3}, {11, 5, 3}};
    for (const auto& o : others) {
        const vaddr r = other(o.slot, 60, o.owner);
        write_u8(r + cr::sub_arg, o.tag);
        write_u8(r + cr::catch_flags, 0x03);
    }
    run(game::fn::owned_tag_flag_set.address, 0x4005);
    for (const auto& o : others) {
        EXPECT_EQ(read_u8(character_of_slot(o.slot) + cr::catch_flags), o.slot == 8 ? 0x42 : 0x03) << o.slot;
    }
}

TEST_F(OwnedCharacters, AKind17LaunchLeadsTheThrowersTargetAndRemembersIt) {
    const vaddr c = plant(2, 10);
    write_u8(c + cr::target_slot, 6);
    other(6, 70);
    neighbours.fake(game::fn::char_alloc_slot, character_of_slot(12));
    // Half the length in x, a quarter of it negated in z.
    neighbours.fake(game::fn::vec_from_yaw16_pitch, [this](uint8_t* r, recomp_context* x) {
        const float length = game::bits_float(x->r5);
        game::write_f32(r, U32(x->r7), length * 0.5f);
        game::write_f32(r, game::arg_word(r, x, 4), length * -0.25f);
        game::write_f32(r, game::arg_word(r, x, 5), 0.0f);
    });
    run(game::fn::func_1506CE6C.address, 17);
    const vaddr item = character_of_slot(12);
    EXPECT_EQ(read_u16(item + cr::spawn_kind), 17);
    // Speed 150 split at pitch 0 gives 75 across and 37.5 up; the lead splits 75 again.
    EXPECT_EQ(read_f32(item + cr::speed), 37.5f);
    EXPECT_EQ(read_f32(item + cr::speed_y), 18.75f);
    // The slot itself, so homing is on and reads the target's own record.
    EXPECT_EQ(read_u8(item + cr::turn_enable), 6);
    EXPECT_EQ(read_u8(item + cr::homing_slot), 6);
    // The first split is the throw itself, level and at the full speed of 150. The lead's split
    // has to come after it, as it needs the speed found there.
    EXPECT_EQ(calls_to(game::fn::vec_from_yaw16_pitch, 2).front().words, (std::vector<uint32_t>{0, fbits(150.0f)}));
}

// The launch routine is faked, so the test sees exactly what the handler hands it for each kind:
// speed, gravity, scale, start and whether the item gets its own block. The planted speeds and
// gravities all differ, so a value taken from the wrong word would show.
TEST_F(OwnedCharacters, TheLaunchHandlerTakesItsKindsSpeedsGravityAndBlock) {
    constexpr vaddr default_speed = 0x80099CD8, aim_pitch_low = 0x80099CE0, aim_pitch_high = 0x80099CE4;
    constexpr vaddr kind15_pitch_factor = 0x80099D30, kind15_gravity = 0x80099D34, kind1_gravity = 0x80099D38;
    constexpr vaddr joint_kind_speed = 0x80099D3C, pitch_units = 0x80099D40;
    write_f32(default_speed, 300.0f);
    // Factors apart from each other and from -0.5, so a swap of the two
    // aim floats or a lost term shows.
    write_f32(aim_pitch_low, 0.375f);
    write_f32(aim_pitch_high, 0.625f);
    write_f32(kind15_pitch_factor, 0.75f);
    write_f32(kind15_gravity, 1.25f);
    write_f32(kind1_gravity, 2.5f);
    write_f32(joint_kind_speed, 700.0f);
    write_f32(pitch_units, 10.0f);
    // Half the length across, a quarter of it up.
    neighbours.fake(game::fn::vec_from_yaw16_pitch, [](uint8_t* r, recomp_context* x) {
        const float length = game::bits_float(x->r5);
        game::write_f32(r, U32(x->r7), length * 0.5f);
        game::write_f32(r, game::arg_word(r, x, 4), length * -0.25f);
    });
    neighbours.fake(game::fn::angles_from_vector, [](uint8_t* r, recomp_context* x) {
        game::write_f32(r, U32(x->r5), 33.0f);
        game::write_f32(r, U32(x->r6), 12.0f);
    });
    neighbours.fake(game::fn::func_1506C460);
    // Kind 3 starts from a point in the player's state, at 0xDC, so the player is planted with
    // such a state. Its yaw 33 comes from the faked angles, and the pitch 12 is turned over: -120
    // units is 0xFF88.
    const vaddr player = plant(0, 1, true);
    const vaddr aim = read_u32(player + cr::player_state);
    const vaddr camera = 0x80450000;
    struct Row {
        const char* what;
        uint32_t kind;
        uint32_t camera_mode;  // 0: no camera
        float camera_angle;
        uint32_t pitch_word;
        float yaw, speed, gravity, scale;
        vaddr start;
        uint32_t flags, own;
    };
    const Row rows[] = {
        {"kind 1 falls by its gravity", 1, 0, 0.0f, 80, 90.0f, 300.0f, 2.5f, 0.5f, 0, 0, 0},
        {"kind 2 has a block", 2, 0, 0.0f, 80, 90.0f, 300.0f, 0.0f, 0.5f, 0, 0, 1},
        {"kind 11", 11, 0, 0.0f, 80, 90.0f, 300.0f, 0.0f, 0.5f, 0, 0, 1},
        {"kind 12", 12, 0, 0.0f, 80, 90.0f, 300.0f, 0.0f, 0.5f, 0, 0, 1},
        {"kind 18", 18, 0, 0.0f, 80, 90.0f, 300.0f, 0.0f, 0.5f, 0, 0, 1},
        {"kind 3 follows the player's aim", 3, 0, 0.0f, 0xFF88, 33.0f, 500.0f, 0.0f, 0.5f, aim + 0xDC, 0, 1},
        {"kind 4 is slower", 4, 0, 0.0f, 80, 90.0f, 250.0f, 0.0f, 0.5f, 0, 0, 0},
        {"kind 5 without joints", 5, 0, 0.0f, 450, 90.0f, 700.0f, 5.0f, 1.5f, 0, 0, 1},
        {"kind 6 goes level", 6, 0, 0.0f, 0, 90.0f, 500.0f, 0.0f, 0.5f, 0, 0, 1},
        {"kind 15 lobs", 15, 0, 0.0f, 130, 90.0f, 300.0f, 1.25f, 0.5f, 0, 0, 0},
        {"another kind", 7, 0, 0.0f, 80, 90.0f, 300.0f, 0.0f, 0.5f, 0, 0, 0},
        {"aiming low", 7, 0x100, -10.0f, 116, 90.0f, 300.0f, 0.0f, 0.5f, 0, 0, 0},
        {"aiming high", 7, 0x100, 20.0f, 210, 90.0f, 300.0f, 0.0f, 0.5f, 0, 0, 0},
        {"a camera in another view", 7, 0x80, 20.0f, 80, 90.0f, 300.0f, 0.0f, 0.5f, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = plant(2, 10);
        // The lean is a signed byte, and its sign is turned for the pitch: -8 gives 8 degrees, or
        // 80 units. That is the pitch word of the rows that change nothing about it.
        write_u8(c + cr::lean, static_cast<uint8_t>(-8));  // leaning back 8: pitch 8
        // The camera's angle counts only in mode 0x100. The row with mode 0x80 has the same angle
        // of 20 as the high aim, but keeps the plain pitch word 80.
        if (r.camera_mode != 0) {
            write_u32(c + cr::camera, camera);
            write_u32(camera + 0x2C, r.camera_mode);
            write_f32(camera + 0x780, r.camera_angle);
        }
        run(game::fn::func_1506CE6C.address, r.kind);
        const auto splits = neighbours.calls_to(game::fn::vec_from_yaw16_pitch);
        ASSERT_EQ(splits.size(), 1u);
        EXPECT_EQ(splits[0].u32("yaw"), r.pitch_word) << "the pitch in the game's units";
        EXPECT_EQ(splits[0].f32("length"), r.speed);
        const auto launches = neighbours.calls_to(game::fn::func_1506C460);
        ASSERT_EQ(launches.size(), 1u);
        const test::DeclaredCall& l = launches[0];
        // The split gives a negative second part, a quarter of the length, and the handler turns
        // its sign to get a vertical speed that points up. The first part is the speed along the
        // ground.
        EXPECT_EQ((std::vector<float>{l.f32("yaw"), l.f32("speed"), l.f32("vel_y"), l.f32("gravity"), l.f32("min_height"), l.f32("scale")}),
                  (std::vector<float>{r.yaw, r.speed * 0.5f, r.speed * 0.25f, r.gravity, 0.0f, r.scale}));
        EXPECT_EQ(l.words({"spawn_word", "kind", "flags", "own_block"}), (std::vector<uint32_t>{100, r.kind, r.flags, r.own}));
        EXPECT_EQ(l.address("start"), r.start);
    }
}

TEST_F(OwnedCharacters, AMultiplayerLaunchAimsAtATargetItFinds) {
    const vaddr target = other(6, 70);
    write_f32(target + cr::pos + 4, 100.0f);
    neighbours.fake(game::fn::char_alloc_slot, character_of_slot(12));
    neighbours.fake(game::fn::yaw16_from_delta, uint16_t{0x2345});
    neighbours.fake(game::fn::char_distance_xz, 200.0f);
    uint16_t aimed_from = 0;
    struct Row {
        const char* what;
        uint8_t multiplayer;
        uint32_t kind, flags;
        uint8_t found;
        bool aims;
        float vel_y;
    };
    const Row rows[] = {
        // From the thrower's height 20 to the target's 100 in 200 / 50 updates.
        {"a target found", 1, 7, 0, 6, true, 20.0f},
        {"kind 2 aims 30 lower", 1, 2, 0, 6, true, 12.5f},
        {"nothing found", 1, 7, 0, 0xFF, false, 0.0f},
        {"told not to aim", 1, 7, 0x01, 6, false, 0.0f},
        {"kind 4 never aims", 1, 4, 0, 6, false, 0.0f},
        {"alone", 0, 7, 0, 6, false, 0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        write_u8(multiplayer_flag, r.multiplayer);
        // The yaw is handed over by address and goes both ways. The fake notes what the launch put
        // in, then writes the yaw of the target it claims to have found. It returns a slot, or
        // 0xFF for none.
        neighbours.fake(game::fn::char_find_target, [&, found = r.found](uint8_t* rd, recomp_context* x) {
            const vaddr e = U32(x->r5);
            aimed_from = game::read_u16(rd, e);
            game::write_u16(rd, e, 0x1234);
            x->r2 = found;
        });
        const vaddr c = plant(2, 10);
        game::write_vec3(rdram, c + cr::pos, {0.0f, 20.0f, 0.0f});
        game::call_with_float_pair(rdram, &ctx, game::func_1506C460, 90.0f, 50.0f, std::bit_cast<uint32_t>(-7.0f),
                                   std::bit_cast<uint32_t>(3.0f), 100u, r.kind, 0u, std::bit_cast<uint32_t>(0.5f), 0u, r.flags, 0u);
        const vaddr item = character_of_slot(12);
        const auto finds = calls_to(game::fn::char_find_target, 5);
        // The search is made only in a multiplayer game, without flags and for kinds other than 4.
        // For the other rows the call itself must not happen, not just its result be ignored.
        const bool asks = r.multiplayer && r.flags == 0 && r.kind != 4;
        ASSERT_EQ(finds.size(), asks ? 1u : 0u);
        if (asks) {
            EXPECT_EQ(finds[0].words[0], item);
            EXPECT_EQ((std::vector<uint32_t>{finds[0].words[2], finds[0].words[3], finds[0].words[4]}), (std::vector<uint32_t>{0x23, 0xFF, 20}));
            EXPECT_EQ(aimed_from, 0x2345) << "the elevation of the throw";
        }
        // An aimed item flies straight, so gravity becomes 0 and the climb is spread over the
        // flight: 80 / 4 = 20, or 50 / 4 = 12.5 for kind 2. Without a target the thrown -7 and 3
        // stay.
        EXPECT_EQ(read_f32(item + cr::speed_y), r.aims ? r.vel_y : -7.0f);
        EXPECT_EQ(read_f32(item + cr::gravity), r.aims ? 0.0f : 3.0f);
        EXPECT_EQ(read_u16(item + cr::heading), r.aims ? 0x1234 : 0xC000) << "else the thrown yaw (no units per degree planted)";
    }
}

// The aim flags, each alone, from an item 50 above a thrower without joints
// at (100, 20, -50): at the player, to the player's height, a random spread
// and a lead on the thrower's target. Every fake reads what it is handed.
TEST_F(OwnedCharacters, TheAimFlagsTurnTheItemAtThePlayerOrItsTarget) {
    constexpr vaddr units_per_degree = 0x80099C90, lead_pitch_factor = 0x80099C94;
    // Yaws count from another axis than the thrown angle, so a quarter turn is taken off. 9000 -
    // 16384 = -7384, which is 0xE328 as a halfword.
    write_f32(units_per_degree, 100.0f);  // 90 degrees: 9000 - 0x4000 = 0xE328
    write_f32(lead_pitch_factor, 4000.0f);
    write_u8(multiplayer_flag, 0);
    neighbours.fake(game::fn::char_alloc_slot, character_of_slot(12));
    neighbours.fake(game::fn::yaw16_from_delta, uint16_t{0x3456});
    neighbours.fake(game::fn::char_distance_xz, 600.0f);
    neighbours.fake(game::fn::atan2f_positive, 0.25f);
    // Half the length across, a quarter of it negated along z.
    neighbours.fake(game::fn::vec_from_yaw16_pitch, [](uint8_t* r, recomp_context* x) {
        const float length = game::bits_float(x->r5);
        game::write_f32(r, U32(x->r7), length * 0.5f);
        game::write_f32(r, game::arg_word(r, x, 4), length * -0.25f);
        game::write_f32(r, game::arg_word(r, x, 5), 0.0f);
    });
    const vaddr player = other(0, 1);
    game::write_vec3(rdram, player + cr::pos, {400.0f, 160.0f, -450.0f});
    // The target ahead: its lead point (250 + 10, 40 + 30 + 2.5 x 4, -165 - 5)
    // lies (160, 10, -120) from the item.
    const vaddr target = other(6, 70);
    game::write_vec3(rdram, target + cr::pos, {250.0f, 40.0f, -165.0f});
    write_u16(target + cr::heading, 0x1111);
    write_f32(target + cr::speed, 5.0f);
    write_f32(target + cr::speed_y, 2.5f);
    struct Row {
        const char* what;
        uint32_t flags;
        uint16_t yaw;
        float vel_y, speed;
    };
    // The item starts at 20 + 50 = 70, and 150 more is 220, which is 60 above the player's
    // position at 160. Over 600 / 30 = 20 updates that is 7.5. For the spread, 0x12345 mod 0x1200
    // is 837, less 2304 is -1467, and 0xE328 - 1467 = 0xDD6D.
    const Row rows[] = {
        {"at the player", launched::aim_at_player, 0x3456, -7.0f, 30.0f},
        {"to the player's height: 150 up in 600 / 30 updates", launched::reach_player_height, 0xE328, 7.5f, 30.0f},
        {"a spread of 0x12345 mod 0x1200 - 0x900", launched::random_spread, 0xDD6D, -7.0f, 30.0f},
        {"a lead on the target", launched::lead_target, 0x3456, 7.5f, 15.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = plant(2, 10);
        game::write_vec3(rdram, c + cr::pos, {100.0f, 20.0f, -50.0f});
        write_u8(c + cr::target_slot, 6);
        const bool spread = r.flags == launched::random_spread;
        if (spread) random->script_u32({0x12345});
        random->clear();
        neighbours.clear_calls();
        const vaddr item =
            game::fn::func_1506C460(rdram, &ctx, 90.0f, 30.0f, -7.0f, 3.0f, 100u, 7u, 0.0f, 0.5f, nullptr, r.flags, 0u);
        EXPECT_EQ(read_u16(item + cr::heading), r.yaw);
        EXPECT_EQ(read_f32(item + cr::speed_y), r.vel_y);
        EXPECT_EQ(read_f32(item + cr::speed), r.speed);
        EXPECT_EQ(random->u32_draws(), spread ? 1u : 0u) << "one draw, for the spread only";
        EXPECT_EQ(random->unused(), 0u);
        const auto deltas = neighbours.calls_to(game::fn::yaw16_from_delta);
        const auto splits = neighbours.calls_to(game::fn::vec_from_yaw16_pitch);
        if (r.flags == launched::aim_at_player) {
            ASSERT_EQ(deltas.size(), 1u);
            EXPECT_EQ((std::vector<float>{deltas[0].f32("a"), deltas[0].f32("b")}), (std::vector<float>{300.0f, 400.0f}));
        }
        if (r.flags == launched::reach_player_height) {
            EXPECT_EQ(calls_to(game::fn::char_distance_xz, 2),
                      (std::vector<CallWords>{{game::fn::char_distance_xz.address, {item, player}}}));
        }
        if (r.flags == launched::lead_target) {
            // The first split moves the target ahead and the second divides the item's speed. The
            // second needs the pitch to the lead point, so the order is fixed. Its parts give the
            // speed 30 x 0.5 = 15 and the climb 30 x 0.25 = 7.5.
            ASSERT_EQ(splits.size(), 2u);
            EXPECT_EQ((std::vector<uint32_t>{splits[0].u32("yaw"), fbits(splits[0].f32("length")), fbits(splits[0].f32("pitch"))}),
                      (std::vector<uint32_t>{0x1111, fbits(20.0f), fbits(0.0f)})) << "ahead by four of the target's steps";
            const auto pitch = neighbours.calls_to(game::fn::atan2f_positive);
            ASSERT_EQ(pitch.size(), 1u);
            EXPECT_EQ((std::vector<float>{pitch[0].f32("y"), pitch[0].f32("x")}), (std::vector<float>{10.0f, 200.0f}));
            EXPECT_EQ((std::vector<uint32_t>{splits[1].u32("yaw"), fbits(splits[1].f32("length"))}),
                      (std::vector<uint32_t>{1000, fbits(30.0f)})) << "0.25 x 4000, the speed split";
            ASSERT_EQ(deltas.size(), 1u);
            // The yaw is taken from the item to the lead point, not to the target itself. Its
            // second argument is the z difference with the sign turned, so -120 is passed as 120.
            EXPECT_EQ((std::vector<float>{deltas[0].f32("a"), deltas[0].f32("b")}), (std::vector<float>{160.0f, 120.0f}));
        }
    }
}

TEST_F(OwnedCharacters, TheFirstOwnedCharacterIsRemovedWithAMessage) {
    const vaddr c = plant(2, 10);
    const vaddr owned = other(7, 50, 3);
    // The second pass answers the search with 0. The handler then has to end without the removal
    // call, which would otherwise get a null character.
    for (const vaddr first : {owned, vaddr{0}}) {
        neighbours.fake(game::fn::char_nth_child, first);
        run(game::fn::current_char_remove_first_owned.address, 0);
        EXPECT_EQ(calls_to(game::fn::char_nth_child, 2), (std::vector<CallWords>{{game::fn::char_nth_child.address, {c, 0}}}));
        EXPECT_EQ(calls_to(game::fn::char_remove_with_message, 2),
                  first != 0 ? (std::vector<CallWords>{{game::fn::char_remove_with_message.address, {owned, c}}}) : std::vector<CallWords>{});
    }
}

TEST_F(OwnedCharacters, CommandSpawnsLeaveTheHandOfTheirOwnersTypeAndTakeItsRules) {
    placements(1, 14);
    write_u32(0x800D2104, 0x80320000);  // routes by placement
    write_u32(0x80320000, 0x80330000);
    const vaddr player = other(0, 1);
    game::write_vec3(rdram, player + cr::pos, {123.7f, 0.0f, -45.2f});
    struct Hand {
        uint8_t type;
        int32_t joint;  // -1: above the owner
    };
    // The type of the owner decides the joint that the new character leaves from. Type 91 has no
    // joint in this list although its matrices are planted, so its character appears 100 above the
    // owner, at 2 + 100 = 102.
    for (const Hand& h : {Hand{90, 19}, Hand{117, 4}, Hand{128, 4}, Hand{91, -1}}) {
        SCOPED_TRACE(int{h.type});
        const vaddr c = plant(2, h.type);
        joints(c);
        game::write_vec3(rdram, c + cr::pos, {1.0f, 2.0f, 3.0f});
        run(game::fn::char_spawn_from_command.address, 1);
        const vaddr n = character_of_slot(14);
        const auto placed = calls_to(game::fn::joint_point_to_world, 3);
        if (h.joint < 0) {
            EXPECT_TRUE(placed.empty());
            EXPECT_EQ(read_f32(n + cr::pos + 4), 102.0f);
        } else {
            EXPECT_EQ(placed, (std::vector<CallWords>{{game::fn::joint_point_to_world.address,
                                                      {0, n + cr::pos, read_u32(c + cr::joints) + 64 * static_cast<uint32_t>(h.joint)}}}));
        }
    }

    // Type 74 runs to where the player stands.
    vaddr c = plant(2, 74);
    // The owner moves at 9, so a speed of 0 on the spawned character shows that the owner's speed
    // is not handed on. Its first route point is set to the player's x and z, with the fractions
    // cut off.
    write_f32(c + cr::speed, 9.0f);
    run(game::fn::char_spawn_from_command.address, 1);
    vaddr n = character_of_slot(14);
    EXPECT_EQ(read_u8(n + cr::default_key), 5);
    EXPECT_EQ(read_f32(n + cr::speed), 0.0f);
    EXPECT_EQ(calls_to(game::fn::char_sound_effect_group4, 2), (std::vector<CallWords>{{game::fn::char_sound_effect_group4.address, {n, 255}}}));
    EXPECT_EQ((std::vector<int16_t>{static_cast<int16_t>(read_u16(0x80330008)), static_cast<int16_t>(read_u16(0x8033000C))}),
              (std::vector<int16_t>{123, -45}));

    // A type-123 owner's other codes drop the character from high up, still.
    c = plant(2, 123);
    run(game::fn::char_spawn_from_command.address, 5);
    n = character_of_slot(14);
    EXPECT_EQ(read_u8(n + cr::default_key), 4);
    EXPECT_EQ(read_u8(n + cr::id), 18);
    EXPECT_EQ(read_f32(n + cr::pos + 4), 1040.0f);
    EXPECT_EQ(read_f32(n + cr::speed), 0.0f);

    // Type 154 sheds one behind it, off to a side drawn at random.
    write_f32(0x8009A0E0, 0.5f);
    write_f32(0x8009A0E4, 0.25f);
    // The fake's third output is 99 so that its use would be seen. The spawn takes only the first
    // two, subtracted from the owner's x and z: 10 - 2 = 8 and 20 - 3 = 17. Its height is 40 below
    // the owner's, not a part of the split.
    neighbours.fake(game::fn::vec_from_yaw16_pitch, [](uint8_t* r, recomp_context* x) {
        game::write_f32(r, U32(x->r7), 2.0f);
        game::write_f32(r, game::arg_word(r, x, 4), 3.0f);
        game::write_f32(r, game::arg_word(r, x, 5), 99.0f);
    });
    c = plant(2, 154);
    game::write_vec3(rdram, c + cr::pos, {10.0f, 50.0f, 20.0f});
    write_u16(c + cr::heading, 0x1000);
    write_f32(c + cr::speed, 12.0f);
    write_f32(c + cr::speed_y, -3.0f);
    write_u8(c + cr::target_slot, 6);
    random->script_u32({0x1900, 850});
    run(game::fn::char_spawn_from_command.address, 1);
    n = character_of_slot(14);
    EXPECT_EQ(calls_to(game::fn::vec_from_yaw16_pitch, 3),
              (std::vector<CallWords>{{game::fn::vec_from_yaw16_pitch.address, {0x1100, fbits(5.0f), fbits(0.0f)}}}))
        << "the heading and 0x100 of spread; 30 less 50 draws of 0.5";
    EXPECT_EQ((std::vector<float>{read_f32(n + cr::pos), read_f32(n + cr::pos + 4), read_f32(n + cr::pos + 8)}),
              (std::vector<float>{8.0f, 10.0f, 17.0f}));
    // The new character keeps a quarter of the owner's speed and adds 6: 12 x 0.25 + 6 = 9. The
    // vertical speed is passed on unchanged.
    EXPECT_EQ(read_f32(n + cr::speed), 12.0f * 0.25f + 6.0f);
    EXPECT_EQ(read_f32(n + cr::speed_y), -3.0f);
    EXPECT_EQ(read_u8(n + cr::hit_immunity), 255);
    EXPECT_EQ(read_u8(n + cr::target_slot), 6);
    EXPECT_EQ(read_u8(n + cr::default_key), 7);
    EXPECT_EQ(random->unused(), 0u);
}

TEST_F(OwnedCharacters, AMultiplayerThrowOfABeamAimsUpAndTakesTheHeldItemsSound) {
    write_u8(multiplayer_flag, 1);
    placements(1, 14);
    write_f32(0x8009A0DC, 100.0f);
    neighbours.fake(game::fn::vec_from_yaw16_pitch, [](uint8_t* r, recomp_context* x) {
        game::write_f32(r, U32(x->r7), 1.0f);
        game::write_f32(r, game::arg_word(r, x, 4), -7.0f);
    });
    const vaddr held = 0x80460000;
    write_u32(held + 0x3C, 0x00ABCDEF);
    for (const uint8_t type : {117, 10}) {
        SCOPED_TRACE(int{type});
        // The held item is looked for in set 100 for an owner of type 117 and in set 44 for
        // another type. The fake answers only the right set, so a wrong lookup finds no item and
        // the sound checks fail.
        neighbours.fake(game::fn::char_find_attachment, [&, type](uint8_t*, recomp_context* x) {
            x->r2 = U32(x->r5) == (type == 117 ? 100u : 44u) ? held : 0u;
        });
        const vaddr c = plant(2, type, true);
        const vaddr p = read_u32(c + cr::player_state);
        write_u8(p + 0x198, 1);         // a beam weapon
        // The angle is measured from 45, so 40 gives 5 degrees, and at 100 units per degree that
        // is 500. The split's second part, -7, is turned into a climb of 7.
        write_f32(p + 0x170, 40.0f);   // aimed 5 below 45
        run(game::fn::char_spawn_from_command.address, 1);
        const vaddr n = character_of_slot(14);
        EXPECT_EQ(calls_to(game::fn::vec_from_yaw16_pitch, 2),
                  (std::vector<CallWords>{{game::fn::vec_from_yaw16_pitch.address, {500, fbits(400.0f)}}}));
        EXPECT_EQ(read_f32(n + cr::speed_y), 7.0f);
        EXPECT_EQ(read_u16(n + cr::voice_sound), 0xCDEF) << "the sound handle of the held item";
        // The held item's sound is not started again but handed over: it is found by its old
        // callback, item and owner, and then belongs to the new character, named by record and id.
        // The low half of the item's word at 0x3C goes along as the handle.
        const auto rekeys = calls_to(game::fn::sound_positional_rekey, 6);
        ASSERT_EQ(rekeys.size(), 1u);
        EXPECT_EQ(rekeys[0].words, (std::vector<uint32_t>{game::fn::attach_sound_callback.address, held, c,
                                                          game::fn::sound_owner_character.address, n, read_u8(n + cr::id)}));
    }
}

TEST_F(OwnedCharacters, TheAttachmentTimerWordIsSetOnSet60Only) {
    const vaddr c = plant(2, 10);
    const vaddr a = 0x80470000;
    write_u32(a + 0x38, 7);
    // The second pass finds no attachment, and the handler must then write nothing. The 2400 read
    // in that pass is what the first pass left.
    for (const vaddr found : {a, vaddr{0}}) {
        neighbours.fake(game::fn::char_find_attachment, found);
        run(game::fn::char_attachment_word_set.address, 0);
        EXPECT_EQ(calls_to(game::fn::char_find_attachment, 3),
                  (std::vector<CallWords>{{game::fn::char_find_attachment.address, {c, 60, 0}}}));
        EXPECT_EQ(read_u32(a + 0x38), 2400u);
    }
}

} // namespace owned_characters_test
