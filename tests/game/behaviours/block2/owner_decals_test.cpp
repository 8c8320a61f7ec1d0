// The owner's floor decal and joint puffs, both variants, over recording
// floor, decal, joint-effect and puff creators (the room's effect variant
// faked until its owner lands): the variants' table, the retry without a
// floor, the refresh handshake, the flicker's retargeting and the puff's
// draws.
#include <optional>
#include <vector>

#include "game/behaviours/block2/owner_decals.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"
#include "game/debris_effects/image_passes.h"
#include "game/effects/decals.h"
#include "game/effects/emitters.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/hud/floor_contact.h"
#include "support/library_copies.h"

namespace owner_decals_test {

using game::vaddr;
using game::Vec3;
namespace oc = game::owner_companions;
namespace od = game::owner_decal;
namespace jp = game::joint_puffs;
namespace cr = game::character_record;

// The creators are faked to answer with these fixed addresses, so a test can read what the
// routines store in a new object without a heap.
constexpr vaddr owner = 0x80510000, character = 0x80500000, decal = 0x80520000, effect = 0x80521000, puff = 0x80522000;

// One row of what differs between the two variants, which lets a single test body run both. The
// initialisers below are positional, so the order of the fields matters.
struct Variant {
    char name;
    recomp_func_t *refresh, *flicker, *release, *puffs_refresh, *alive, *spawn, *retire;
    // The slots are offsets into the owner where the variant keeps its decal and its puffs; kind
    // and mode are what the decal creator must receive as motion and end.
    uint32_t decal_slot, puff_slot, kind, mode;
    // A decal's half size is the base plus a unit draw times the range. A draw of 0.5 gives 125
    // for variant A and 250 for variant B.
    float size_base, size_range;
    vaddr data;
};
const Variant variants[] = {
    {'A', game::owner_decal_refresh_a, game::owner_decal_flicker_a, game::owner_decal_release_a, game::joint_puffs_refresh_a,
     game::joint_puffs_alive_a, game::joint_puff_spawn_a, game::joint_puffs_destroy_retire_a, 0x58, 0x5C, 8, 2, 100, 50,
     0x800A0410},
    {'B', game::owner_decal_refresh_b, game::owner_decal_flicker_b, game::owner_decal_release_b, game::joint_puffs_refresh_b,
     game::joint_puffs_alive_b, game::joint_puff_spawn_b, game::joint_puffs_destroy_retire_b, 0x6C, 0x70, 9, 3, 200, 100,
     0x800A0450},
};

class OwnerDecals : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        // The draws are set up on the neighbours before any routine runs, so random numbers come
        // from a script and their order can be read back.
        draws.emplace(neighbours);
        game::store(rdram, owner, oc::character, character);
        write_u8(owner + 0x0C, 0x21);
        write_u8(owner + 0x01, 2);
        write_u32(character, 1);
        // The character record needs its id and position besides the live word; the height 20 is
        // the base for the floor search and for the fallback height of the puffs.
        write_u8(character + cr::id.offset, 7);
        game::write_vec3(rdram, character + cr::pos.offset, {10, 20, 30});
        write_u32(0x800BE9E4, 1);
        // Stands in for the floor search. On success it fills the caller's contact with a height
        // of -5 and the nine triangle words; on failure it writes nothing, so the routines must go
        // by the answer in r2.
        neighbours.fake(game::fn::floor_find_cached_dynamic, [this](uint8_t* r, recomp_context* c) {
            if (floor) {
                const vaddr contact = neighbours.last(game::fn::floor_find_cached_dynamic).address("contact");
                game::write_f32(r, contact, -5.0f);
                // The nine words are stored at the offsets the triangle table gives, as the real
                // contact keeps them, so the decal can be handed the triangle by address.
                for (uint32_t i = 0; i < 9; i++)
                    game::write_u16(r, contact + game::floor_contact::triangle[i], static_cast<uint16_t>(floor_triangle[i]));
            }
            c->r2 = floor ? 1 : 0;
        });
        // Answering 2 selects the third colour. At three bytes a colour that is offset 6 in the
        // table, where the loop below plants 40, 41 and 42.
        neighbours.fake(game::fn::room_effect_variant, 2);
        neighbours.fake(game::fn::decal_on_surface_at, decal);
        neighbours.fake(game::fn::joint_effect_create, effect);
        neighbours.fake(game::fn::effect_from_template_g255, puff);
        neighbours.fake(game::fn::decal_set_handler_kinds);
        neighbours.fake(game::fn::destroy_retire_wrap);
        for (uint32_t i = 0; i < 3; i++) write_u8(game::owner_decal_data::colours + 6 + i, static_cast<uint8_t>(40 + i));
    }
    // Tests switch this to make the floor search fail; the fake reads it at each call.
    bool floor = true;
    // The floor's triangle: no corner at the origin, none of its words an address.
    const std::vector<int16_t> floor_triangle{-1200, -5, 340, 880, -7, -410, 60, -3, 990};
    std::optional<test::RandomDraws> draws;
};

TEST_F(OwnerDecals, EachVariantLaysItsDecalInItsSlot) {
    test::watch_library_copies(neighbours);
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        // Both variants share the fakes, so the log is emptied for each; otherwise at(0) would
        // return variant A's calls during B's turn.
        neighbours.clear_calls();
        // An empty slot is what makes the refresh create a decal; a filled one is only marked.
        write_u32(owner + v.decal_slot, 0);
        draws->script_unit({0.5f});
        // The first draw gives the angle by its low byte, 0x1234 becoming 0x34. The next two give
        // one mirror bit each, and 1 and 1 make 3.
        draws->script_u32({0x1234, 1, 1});
        // The template and the tail are built on the stack. Filling 4096 bytes below its top with
        // 0xEE makes any field left unset show up as 0xEE instead of a lucky zero.
        for (vaddr a = stack_top - 0x1000; a < stack_top; a++) write_u8(a, 0xEE);  // stale stack
        call(v.refresh, owner);
        EXPECT_EQ(read_u32(owner + v.decal_slot), decal);
        // at() throws if the creator was not called, so a missing decal fails here and not in the
        // checks that follow.
        const auto c = neighbours.calls_to(game::fn::decal_on_surface_at).at(0);
        EXPECT_EQ(c.u32("motion"), v.kind);
        EXPECT_EQ(c.u32("end"), v.mode);
        EXPECT_EQ(game::bits_float(game::float_bits(c.f32("y"))), -5.0f) << "on the floor found";
        // The creator gets a pointer into the owner's own contact and not a copy, so the triangle
        // has to stay there for as long as the creator reads it.
        EXPECT_EQ(c.address("packed"), owner + oc::floor_triangle) << "the contact's triangle, by its address";
        EXPECT_EQ(c.held<int16_t>("packed", 9), floor_triangle);
        EXPECT_EQ((std::vector<float>{c.f32("half_width"), c.f32("half_length")}),
                  (std::vector<float>{v.size_base + 0.5f * v.size_range, v.size_base + 0.5f * v.size_range}))
            << "a square mark";
        EXPECT_EQ(c.u32("angle"), 0x34u) << "angle";
        EXPECT_EQ(c.u32("flip"), 3u) << "mirror";
        EXPECT_EQ(read_u8(c.address("source") + 0x12), 40) << "the room variant's colour";
        // The creator copies the whole 40-byte template: past the colour and
        // the modes it holds the template's zeros, not the tail beside it.
        const std::vector<uint8_t> decal_template = c.held<uint8_t>("source", game::decal_template::size);
        // The template is 40 bytes long; from 0x1C on, its last 12 must be zero even though the
        // stack under it was filled with 0xEE.
        EXPECT_EQ(std::vector<uint8_t>(decal_template.begin() + 0x1C, decal_template.end()), std::vector<uint8_t>(12, 0));
        // The link goes both ways: the owner's slot holds the decal, and the decal's tail holds
        // the owner so that the release can clear that slot.
        EXPECT_EQ(game::load(rdram, decal, od::owner), owner);
        EXPECT_EQ(game::load(rdram, decal, od::refreshed), 1);
        const auto floor_call = neighbours.calls_to(game::fn::floor_find_cached_dynamic).at(0);
        // The character stands at height 20, so the search starts at 220 and stops at -180.
        EXPECT_EQ(game::bits_float(game::float_bits(floor_call.f32("limit"))), -180.0f) << "200 below the point";
        EXPECT_EQ(read_f32(floor_call.address("point") + 4), 220.0f) << "searched from 200 above it";
        EXPECT_EQ(floor_call.address("contact"), owner + oc::floor_contact);
        EXPECT_EQ((std::vector<float>{c.f32("x"), c.f32("z")}),
                  (std::vector<float>{read_f32(floor_call.address("point")), read_f32(floor_call.address("point") + 8)}))
            << "under the point searched from";
        EXPECT_EQ(c.u32("tail"), 32u);
        // The tail is built on the stack and copied whole, 32 bytes, the same number the creator
        // was asked to reserve.
        EXPECT_EQ(test::library_copies(neighbours, stack_top),
                  std::vector<std::string>{test::library_copy(decal + od::tail, test::on_stack, 32)})
            << "the tail by memcpy";
    }
}

TEST_F(OwnerDecals, WithoutAFloorTheNextFrameTriesAgain) {
    floor = false;
    call(game::owner_decal_refresh_a, owner);
    // The slot must stay empty on failure, because an empty slot is what makes the next refresh
    // try again.
    EXPECT_EQ(read_u32(owner + 0x58), 0u);
    EXPECT_EQ(neighbours.count(game::fn::decal_on_surface_at), 0u);
    floor = true;
    call(game::owner_decal_refresh_a, owner);
    EXPECT_EQ(read_u32(owner + 0x58), decal);
}

TEST_F(OwnerDecals, TheRefreshHandshakeAndTheFlicker) {
    call(game::owner_decal_refresh_a, owner);
    // The creation frame's refresh already counts.
    draws->script_u32({5});
    draws->script_unit({0.5f});
    // The flicker answers 1 while its decal has been refreshed since the last call, and takes the
    // mark away as it does so. The owner must therefore refresh before every flicker.
    EXPECT_EQ(call(game::owner_decal_flicker_a, decal), 1u);
    EXPECT_EQ(game::load(rdram, decal, od::ticks), 15) << "10 + 5 of 0..10";
    const float target = game::load(rdram, decal, od::target);
    // The target is picked by the unit draw: 0.5 puts it 16384 above the decal's minimum.
    EXPECT_EQ(target, game::load(rdram, decal, od::target_min) + 16384.0f);
    EXPECT_EQ(call(game::owner_decal_flicker_a, decal), 0u) << "not refreshed";
    // The slot is already filled, so this refresh only sets the mark again and the flicker accepts
    // it.
    call(game::owner_decal_refresh_a, owner);
    EXPECT_EQ(call(game::owner_decal_flicker_a, decal), 1u);
    // The release undoes both links, the owner's slot and the decal's owner, so neither side keeps
    // a stale address, and it sets the fade flag with value 2.
    EXPECT_EQ(call(game::owner_decal_release_a, decal), 0u);
    EXPECT_EQ(read_u32(owner + 0x58), 0u);
    EXPECT_EQ(game::load(rdram, decal, od::owner), 0u);
    EXPECT_EQ(game::load(rdram, decal, od::fade_flags) & 2u, 2u);
}

TEST_F(OwnerDecals, JointPuffsLiveWhileRefreshedAndClearTheirSlot) {
    test::watch_library_copies(neighbours);
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        neighbours.clear_calls();
        write_u32(owner + v.puff_slot, 0);
        // Without a floor the puffs are still made, unlike the decal. Their floor height falls
        // back to the character's height plus the variant's constant, here 20 + 3 = 23.
        floor = false;
        write_f32(v.data + 4, 3.0f);
        call(v.puffs_refresh, owner);
        EXPECT_EQ(read_u32(owner + v.puff_slot), effect);
        EXPECT_EQ(game::load(rdram, effect, jp::floor_height), 23.0f) << "no floor: the fallback above the character";
        // The payload asked of the creator must cover the tail copied into the effect afterwards,
        // 12 bytes.
        EXPECT_EQ(neighbours.calls_to(game::fn::joint_effect_create).at(0).u32("payload"), jp::tail_size);
        EXPECT_EQ(test::library_copies(neighbours, stack_top),
                  std::vector<std::string>{test::library_copy(effect + jp::tail, test::on_stack, 12)})
            << "the tail by memcpy";
        EXPECT_EQ(game::load(rdram, effect, jp::owner), owner);
        EXPECT_EQ(game::load(rdram, effect, jp::refreshed), 1);
        // The same handshake as the flicker's: the first call uses up the mark set at creation,
        // and the second finds none and answers 0.
        EXPECT_EQ(call(v.alive, effect), 1u);
        EXPECT_EQ(call(v.alive, effect), 0u);
        // Retiring clears the owner's slot before a new effect is wanted, and passes on to the
        // shared retire routine exactly once.
        call(v.retire, effect);
        EXPECT_EQ(read_u32(owner + v.puff_slot), 0u);
        EXPECT_EQ(neighbours.count(game::fn::destroy_retire_wrap), 1u);
    }
}

// A missing companion is made by the variant's own creator routine, reached
// through its address, so a replaced creator is what the refresh runs: its
// answer fills the slot, and a filled slot is only marked refreshed.
TEST_F(OwnerDecals, TheRefreshesMakeTheirCompanionsThroughTheCreators) {
    constexpr vaddr made_decal = 0x80523000, made_puffs = 0x80524000;
    // The creators are held by address because the call log is asked by address, while the
    // refreshes are called directly.
    struct Case {
        char name;
        recomp_func_t *decal_refresh, *puffs_refresh;
        uint32_t decal_slot, puff_slot, decal_creator, puffs_creator;
    };
    const Case cases[] = {
        {'A', game::owner_decal_refresh_a, game::joint_puffs_refresh_a, 0x58, 0x5C, game::fn::owner_decal_create_a.address,
         game::fn::joint_puffs_create_a.address},
        {'B', game::owner_decal_refresh_b, game::joint_puffs_refresh_b, 0x6C, 0x70, game::fn::owner_decal_create_b.address,
         game::fn::joint_puffs_create_b.address},
    };
    // These fakes cover the creators themselves, one level above the decal and joint-effect
    // creators faked in SetUp.
    neighbours.fake(game::fn::owner_decal_create_a, made_decal);
    neighbours.fake(game::fn::owner_decal_create_b, made_decal);
    neighbours.fake(game::fn::joint_puffs_create_a, made_puffs);
    neighbours.fake(game::fn::joint_puffs_create_b, made_puffs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        write_u32(owner + c.decal_slot, 0);
        write_u32(owner + c.puff_slot, 0);
        // Both cases share the made objects. Clearing the marks keeps variant A's result from
        // passing for variant B's.
        write_u8(made_decal + od::refreshed.offset, 0);
        write_u8(made_puffs + jp::refreshed.offset, 0);
        call(c.decal_refresh, owner);
        call(c.puffs_refresh, owner);
        ASSERT_EQ(neighbours.count(c.decal_creator), 1u);
        EXPECT_EQ(neighbours.calls_to(c.decal_creator)[0].args[0], owner);
        ASSERT_EQ(neighbours.count(c.puffs_creator), 1u);
        // The decal's creator takes the owner alone, while the puffs' creator takes the character
        // first and the owner second.
        EXPECT_EQ((std::vector<uint32_t>{U32(neighbours.calls_to(c.puffs_creator)[0].args[0]),
                                         U32(neighbours.calls_to(c.puffs_creator)[0].args[1])}),
                  (std::vector<uint32_t>{character, owner}))
            << "the owner's character, then the owner";
        EXPECT_EQ(read_u32(owner + c.decal_slot), made_decal);
        EXPECT_EQ(read_u32(owner + c.puff_slot), made_puffs);
        // Any call here would mean that a refresh built its companion inline and went round its
        // creator.
        EXPECT_EQ(neighbours.count(game::fn::decal_on_surface_at) + neighbours.count(game::fn::joint_effect_create), 0u)
            << "nothing made but by the creators";
        call(c.decal_refresh, owner);
        call(c.puffs_refresh, owner);
        // The total over both creators stays at one call each, so the second pair of refreshes
        // took the filled slots.
        EXPECT_EQ(neighbours.count(c.decal_creator) + neighbours.count(c.puffs_creator), 2u) << "no second companion";
        EXPECT_EQ(read_u8(made_decal + od::refreshed.offset), 1);
        EXPECT_EQ(read_u8(made_puffs + jp::refreshed.offset), 1);
    }
}

TEST_F(OwnerDecals, APuffDrawsInItsOrderAndPushesAgainstTheMotion) {
    // The floor height is planted in the effect, which the spawn receives as its last argument,
    // and must arrive in the puff's tail at 0x24.
    game::store(rdram, effect, jp::floor_height, -7.0f);
    // The push factor sits at 0x0C in variant A's data block.
    write_f32(0x800A041C, 2.0f);
    test::watch_library_copies(neighbours);
    // In the MIPS o32 convention the first two float arguments travel in f12 and f14, so they are
    // placed there as well as in the argument list.
    ctx.f12.fl = 1.0f;
    ctx.f14.fl = 2.0f;
    draws->script_u32({1, 0, 7, 9, 1, 3, 2, 4});  // flips, life, alpha, four tail bytes
    call(game::joint_puff_spawn_a, game::float_bits(1.0f), game::float_bits(2.0f), game::float_bits(3.0f),
         game::float_bits(4.0f), game::float_bits(5.0f), game::float_bits(6.0f), effect);
    // U stands for an integer draw and R for a unit draw. The eight U's match the eight scripted
    // integers, so an extra, missing or reordered draw fails here before the values are looked at.
    EXPECT_EQ(draws->order(), "UUUURUURRUURRR");
    const auto c = neighbours.calls_to(game::fn::effect_from_template_g255).at(0);
    EXPECT_EQ(c.u32("kind"), 2u);
    // The motion is (4, 5, 6) and the factor 2, so the puff's velocity is -2 x 4 = -8 along x and
    // -2 x 6 = -12 along z.
    const Vec3 v = game::read_vec3(rdram, c.address("source") + 0x48);
    EXPECT_EQ(v.x, -8.0f);
    EXPECT_EQ(v.z, -12.0f);
    // The position comes from the first three arguments unchanged; its height is 2.
    EXPECT_EQ(game::read_vec3(rdram, c.address("source") + 0x30).y, 2.0f);
    EXPECT_EQ(read_f32(puff + 0xA8 + 0x24), -7.0f);
    // The draws 1, 3, 2 and 4 fill the bytes at 0x06, 0x07, 0x1A and 0x1B in that order. Each byte
    // can range from 4 to 8.
    EXPECT_EQ((std::vector<uint32_t>{read_u8(puff + 0xA8 + 0x06), read_u8(puff + 0xA8 + 0x07), read_u8(puff + 0xA8 + 0x1A),
                                     read_u8(puff + 0xA8 + 0x1B)}),
              (std::vector<uint32_t>{4 + 1, 4 + 3, 4 + 2, 4 + 4}))
        << "each tail byte 4 + its draw mod 5";
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>{test::library_copy(puff + 0xA8, test::on_stack, 40)})
        << "the tail by memcpy";
}

} // namespace owner_decals_test
