// Particle spawning on the real heap with recording object lists and asset
// loaders: the cap, one group per sprite id, the group's release and its
// deferred blocks, the keep flag's rooms, refusals that leave nothing.
#include <array>
#include <vector>

#include "game/effects/particles.h"
#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/gfx/asset_loader.h"
#include "game/hud/floor_contact.h"
#include "game/kernel/heap.h"
#include "game/lights/lights.h"
#include "game/modes/dl_relocate.h"
#include "game/modes/object_lists.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/heap_walk.h"
#include "support/library_copies.h"

namespace {

using game::vaddr;
namespace pt = game::particle_template;
namespace pf = game::particle_flags;
namespace pr = game::particle;
namespace pg = game::particle_group;
namespace gl = game::particle_globals;

// Allocations come from the game's real heap, while object creation, asset loading and the light
// and texture calls are fakes. A test spawns from the template at source and then checks the
// global counts, the group list, the heap's block owners and the recorded calls.
class ParticleSpawnCap : public test::GameFixture {
protected:
    static constexpr vaddr source = 0x80610000, objects = 0x80620000, contact = 0x80610100;
    // Larger than the 388 bytes of a particle record, so neighbouring objects do not overlap.
    static constexpr uint32_t object_stride = 0x200;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        // The heap has to be running before any spawn, because the loader fakes below allocate
        // from it.
        test::start_game_heap(rdram, &ctx, neighbours, 0x10000);
        // A refused request returns 0 without counting, so made is the number of objects really
        // handed out.
        neighbours.fake(game::fn::object_create, [this](uint8_t*, recomp_context* c) {
            c->r2 = heap_full ? 0 : game::reg_of(objects + object_stride * made++);
        });
        // Takes a real block, so its release can be followed in the heap. The first word is the
        // display list address that the texture loading and relocation must be given.
        neighbours.fake(game::fn::asset_download, [this](uint8_t* r, recomp_context* c) {
            const vaddr asset = game::heap::alloc(r, c, {16, game::heap::Owner::level});
            game::write_u32(r, asset, 0x06000000);
            c->r2 = game::reg_of(asset);
        });
        neighbours.fake(game::fn::light_array_alloc, [](uint8_t* r, recomp_context* c) {
            c->r2 = game::reg_of(game::heap::alloc(r, c, {32, game::heap::Owner::level}));
        });
        neighbours.fake(game::fn::light_state_alloc, [](uint8_t* r, recomp_context* c) {
            c->r2 = game::reg_of(game::heap::alloc(r, c, {32, game::heap::Owner::level}));
        });
        // These only record. Retiring or freeing an object therefore leaves its memory readable
        // after the call.
        neighbours.fake_all(game::fn::gfx_dl_load_textures, game::fn::gfx_dl_relocate, game::fn::texture_release_list,
                            game::fn::object_retire, game::fn::object_unlink_free);
        // The last index, not a count: 1 means viewports 0 and 1.
        write_u32(gl::last_view_index, 1);
        write_f32(gl::no_floor_height, -5000.0f);
        for (uint32_t i = 0; i < pt::size; i += 4) write_u32(source + i, 0);
        write_u16(source + pt::sprite, 7);
        // With y left at 0 the velocity is (3, 0, 4), of length 5.
        write_f32(source + pt::velocity, 3.0f);
        write_f32(source + pt::velocity + 8, 4.0f);
        write_u32(source + pt::flags, pf::visible);
    }

    vaddr spawn(uint32_t light_sets = 3, vaddr with_contact = 0) {
        return U32(call(game::particle_spawn, source, light_sets, 255u, with_contact, 20u, 9u, 1u));
    }
    // One signed halfword for each sprite id.
    int16_t sprite_count(uint32_t sprite) { return static_cast<int16_t>(read_u16(gl::sprite_counts + 2 * sprite)); }
    // The heap keeps a block's owner in the top byte of the word before its data. In these tests 1
    // is a block in use by the level and 4 one that has been released but not yet given back.
    uint32_t owner_of(vaddr data) { return read_u32(data - 4) >> 24; }
    // Owner 0 is a free block. Released blocks waiting to be freed still count as used here.
    size_t used_blocks() {
        size_t n = 0;
        for (const test::HeapBlock& b : test::heap_blocks(rdram)) n += b.owner != 0;
        return n;
    }

    uint32_t made = 0;
    bool heap_full = false;
};

// The count is compared before it is raised, so 300 still lets one more in and 301 refuses. The
// refusal comes before an object is asked for, which is why made stays at 1.
TEST_F(ParticleSpawnCap, CapAllowsThreeHundredAndOne) {
    write_u32(gl::particle_count, 300);
    const vaddr p = spawn();
    ASSERT_NE(p, 0u);
    EXPECT_EQ(read_u32(gl::particle_count), 301u);
    const vaddr head = read_u32(gl::groups_head);
    EXPECT_EQ(spawn(), 0u);
    EXPECT_EQ(read_u32(gl::particle_count), 301u);
    EXPECT_EQ(sprite_count(7), 1);
    EXPECT_EQ(read_u32(gl::groups_head), head);
    EXPECT_EQ(made, 1u);
}

TEST_F(ParticleSpawnCap, NewParticleRecord) {
    // Has to be in place before the spawn, or the copies would go unrecorded.
    test::watch_library_copies(neighbours);
    const vaddr p = spawn();
    ASSERT_NE(p, 0u);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>{test::library_copy(p + pr::body, source, pt::size)})
        << "the template goes in with memcpy";
    const auto create = neighbours.calls_to(game::fn::object_create).at(0);
    EXPECT_EQ((std::vector<uint32_t>{create.u32("cls"), create.u32("group"), create.u32("size"), create.u32("alignment"),
                                     create.u32("tag"),
                                     create.u32("request")}),
              (std::vector<uint32_t>{25, 1, 388, 1, 9, 1}));
    // The length of the template's velocity (3, 0, 4). The inverse starts at 1 and is not 1/5
    // until an impact sets it.
    EXPECT_FLOAT_EQ(game::load(rdram, p, pr::impact_speed), 5.0f);
    EXPECT_FLOAT_EQ(game::load(rdram, p, pr::inverse_impact_speed), 1.0f);
    // The template asks for visible, but a new particle starts with the flag cleared.
    EXPECT_EQ(game::load(rdram, p + pr::body, pt::flags) & pf::visible, 0u);
    // Without a contact from the caller, the height at the start of the contact is the no-floor
    // value and its flags are 0.
    EXPECT_FLOAT_EQ(read_f32(p + pr::contact), -5000.0f);
    EXPECT_EQ(game::load(rdram, p + pr::contact, game::floor_contact::flags), 0);
    // Light arrays for viewports 0 and 1 only, and the state record.
    EXPECT_NE(game::load(rdram, p, pr::light_arrays[1]), 0u);
    EXPECT_EQ(game::load(rdram, p, pr::light_arrays[2]), 0u);
    EXPECT_NE(game::load(rdram, p, pr::light_state), 0u);
    EXPECT_EQ(game::load(rdram, p, pr::lights_per_array), 3u);

    // Bytes 1 to 36, all different, so the last one read back shows the contact arrived whole and
    // in place.
    for (uint32_t i = 0; i < 36; i++) write_u8(contact + i, static_cast<uint8_t>(i + 1));
    write_u32(source + pt::flags, pf::class72 | pf::spawns_while_heap_low);
    neighbours.clear_calls();
    const vaddr q = spawn(0, contact);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              (std::vector<std::string>{test::library_copy(q + pr::body, source, pt::size),
                                        test::library_copy(q + pr::contact, contact, 36)}))
        << "and the contact after it";
    const auto second = neighbours.calls_to(game::fn::object_create).at(0);
    EXPECT_EQ(second.u32("cls"), 72u);
    EXPECT_EQ(second.u32("request"), 2u) << "the may-fail policy";
    EXPECT_EQ(read_u8(q + pr::contact + 35), 36);
    EXPECT_EQ(game::load(rdram, q, pr::light_state), 0u);
    EXPECT_EQ(neighbours.count(game::fn::light_state_alloc), 0u) << "no light sets: no state";
}

// The first spawn makes the group and loads asset and textures; the second only raises the
// sprite's count. Each destroy lowers it, and the one that reaches zero unlinks the group and
// releases its asset and textures.
TEST_F(ParticleSpawnCap, ParticlesOfOneSpriteShareAGroup) {
    const vaddr a = spawn(), b = spawn();
    const vaddr group = game::load(rdram, a, pr::group);
    ASSERT_NE(group, 0u);
    EXPECT_EQ(game::load(rdram, b, pr::group), group);
    EXPECT_EQ(sprite_count(7), 2);
    EXPECT_EQ(neighbours.count(game::fn::asset_download), 1u);
    const auto textures = neighbours.calls_to(game::fn::gfx_dl_load_textures);
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].words({"flag", "add_ref", "retain"}), (std::vector<uint32_t>{0, 1, 0x3E}))
        << "the sprite's textures loaded with a reference, kept";
    EXPECT_EQ(read_u32(gl::groups_head), group);
    EXPECT_EQ(read_u32(gl::groups_tail), group);
    // Read before the destroys, while group and particle still hold these addresses.
    const vaddr asset = game::load(rdram, group, pg::asset), lights = game::load(rdram, a, pr::light_arrays[0]);

    call(game::destroy_retire_group, a);
    EXPECT_EQ(sprite_count(7), 1);
    // One particle is left, so the group stays in use, while the light array belonged to the first
    // particle alone and is released with it.
    EXPECT_EQ(owner_of(group), 1u);
    EXPECT_EQ(owner_of(lights), 4u);
    call(game::destroy_free_group, b);
    EXPECT_EQ(sprite_count(7), 0);
    EXPECT_EQ(read_u32(gl::particle_count), 0u);
    EXPECT_EQ(read_u32(gl::groups_head), 0u);
    EXPECT_EQ(read_u32(gl::groups_tail), 0u);
    EXPECT_EQ(owner_of(group), 4u);
    EXPECT_EQ(owner_of(asset), 4u);
    // Once for the group, not once for each particle.
    EXPECT_EQ(neighbours.count(game::fn::texture_release_list), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_retire).at(0).address("object"), a);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_unlink_free).at(0).address("object"), b);
}

// The keep flag counts only in single player and outside rooms 2, 6, 0x13 and 0x3B. Elsewhere the
// group is made as usual but goes away with its last particle.
TEST_F(ParticleSpawnCap, KeepFlagHoldsOutsideSomeRoomsAndMultiplayer) {
    struct Case {
        int32_t room;
        uint8_t multiplayer;
        uint8_t keep;
    };
    const Case cases[] = {{1, 0, 1}, {2, 0, 0}, {6, 0, 0}, {0x13, 0, 0}, {0x3B, 0, 0}, {1, 1, 0}};
    uint16_t sprite = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.room << " " << int{c.multiplayer});
        write_u32(gl::current_room, static_cast<uint32_t>(c.room));
        write_u8(gl::multiplayer_flag, c.multiplayer);
        write_u32(source + pt::flags, pf::keep_group);
        // A new sprite id for each case, since the group kept by the first one would otherwise be
        // found and shared.
        write_u16(source + pt::sprite, ++sprite);
        const vaddr p = spawn(0);
        const vaddr group = game::load(rdram, p, pr::group);
        EXPECT_EQ(game::load(rdram, group, pg::keep), c.keep);
        call(game::particle_release, p);
        EXPECT_EQ(sprite_count(sprite), c.keep);  // a kept group rests at 1
        // Compared with this group and not with zero: the first case's group stays in the list
        // through all later cases.
        EXPECT_EQ(read_u32(gl::groups_head) == group, c.keep == 1);
    }
}

TEST_F(ParticleSpawnCap, RefusalsLeaveNothingBehind) {
    struct Case {
        const char* name;
        uint16_t sprite;
        bool heap_full, asset_missing;
        // Only the missing display list is noticed after the object exists, so only there must the
        // object be given back.
        size_t frees;
    };
    const Case cases[] = {
        {"sprite past the table", 233, false, false, 0},
        {"no object", 7, true, false, 0},
        {"display list missing", 7, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        heap_full = c.heap_full;
        // This fake is not taken back, so the case has to stay last.
        if (c.asset_missing) neighbours.fake(game::fn::asset_download, 0);
        write_u16(source + pt::sprite, c.sprite);
        const size_t blocks_in_use = used_blocks();
        EXPECT_EQ(spawn(), 0u);
        EXPECT_EQ(read_u32(gl::particle_count), 0u);
        EXPECT_EQ(read_u32(gl::groups_head), 0u);
        EXPECT_EQ(sprite_count(7), 0);
        EXPECT_EQ(neighbours.count(game::fn::object_unlink_free), c.frees);
        // Counts the group's block too: it must be freed at once, since a block merely marked as
        // released would still be counted.
        EXPECT_EQ(used_blocks(), blocks_in_use);
    }
}

// The template's flag gives the particle's request and its group's the
// may-fail policy; without it both are refused while the heap runs low.
TEST_F(ParticleSpawnCap, WhileTheHeapRunsLowOnlyTheFlaggedTemplateMakesAGroup) {
    struct Case {
        const char* what;
        uint32_t flags, policy;
        bool made;
    };
    const Case cases[] = {
        {"refused", pf::visible, 1, false},
        {"served", pf::visible | pf::spawns_while_heap_low, 2, true},
    };
    std::vector<std::array<uint32_t, 4>> requests;  // size, owner, mode, policy
    // The arguments are taken from the registers before the real allocator runs, as it may change
    // them.
    neighbours.fake(game::fn::heap_alloc, [&](uint8_t* mem, recomp_context* x) {
        requests.push_back({U32(x->r4), U32(x->r5), U32(x->r6), U32(x->r7)});
        game::heap_alloc(mem, x);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new heap because the next line fills it.
        test::start_game_heap(rdram, &ctx, neighbours, 0x10000);
        test::use_up_game_heap(rdram, &ctx, {100});  // the group and the sprite's asset
        // Filling the heap goes through the same allocator, so the list is cleared to make the
        // spawn's group request the first entry.
        requests.clear();
        neighbours.clear_calls();
        write_u32(source + pt::flags, c.flags);
        const vaddr p = spawn(0);
        // Object creation is a fake that succeeds under either policy. The refusal therefore comes
        // from the group's allocation, and the object already made has to be freed again.
        EXPECT_EQ(neighbours.calls_to(game::fn::object_create).at(0).u32("request"), c.policy);
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests[0], (std::array<uint32_t, 4>{16, 1, 2, c.policy})) << "the group";
        EXPECT_EQ(p != 0, c.made);
        EXPECT_EQ(read_u32(gl::groups_head) != 0, c.made);
        EXPECT_EQ(neighbours.count(game::fn::object_unlink_free), c.made ? 0u : 1u);
    }
}

TEST_F(ParticleSpawnCap, GroupSearchLooksAtAHundredGroups) {
    // Sprite 7's group with 99 groups of other sprites in front of it: the
    // hundredth from the head, still found.
    ASSERT_NE(spawn(0), 0u);
    // Sprites 101 to 199 make 99 groups, each put at the head, which pushes sprite 7's group to
    // the hundredth place.
    for (uint16_t s = 1; s < 100; s++) {
        write_u16(source + pt::sprite, 100 + s);
        ASSERT_NE(spawn(0), 0u) << s;
    }
    write_u16(source + pt::sprite, 7);
    EXPECT_NE(spawn(0), 0u) << "the hundredth group is looked at";
    EXPECT_EQ(sprite_count(7), 2);
    // One more in front: the hundred and first is not.
    write_u16(source + pt::sprite, 200);
    ASSERT_NE(spawn(0), 0u);
    write_u16(source + pt::sprite, 7);
    // The group still exists in place 101 but is not reached. The spawn is refused and the count
    // stays at 2, with no second group for the sprite.
    EXPECT_EQ(spawn(0), 0u);
    EXPECT_EQ(sprite_count(7), 2);
}

// The group's display list comes from the sprite's own asset entry, its
// textures are recorded in the sprite's own list slot, and the last
// particle's release hands back that list.
TEST_F(ParticleSpawnCap, GroupLoadsAndReleasesTheSpritesOwnAssetAndTextures) {
    constexpr uint16_t sprite = 37;
    constexpr vaddr ids = 0x80655550;
    // A different asset id in every entry, so the download shows which one was read: sprite 37
    // must ask for 0x00A00025.
    for (uint32_t s = 0; s < gl::sprite_ids; s++) write_u32(gl::particle_assets + 4 * s, 0x00A00000 + s);
    // The texture loader is a fake that stores nothing, so the list it would have left in the slot
    // is written by hand.
    write_u32(gl::texture_lists + 4 * sprite, ids);
    write_u16(source + pt::sprite, sprite);
    const vaddr p = spawn(0);
    ASSERT_NE(p, 0u);
    const vaddr group = game::load(rdram, p, pr::group), asset = game::load(rdram, group, pg::asset);
    ASSERT_NE(asset, 0u);

    // The last two arguments lie on the stack: the tag 9 that was passed to the spawn and the
    // sprite's asset id.
    const auto d = neighbours.calls_to(game::fn::asset_download).at(0);
    EXPECT_EQ((std::vector<uint32_t>{d.address("size"), d.u32("relocate"), d.address("count"), d.u32("n"),
                                     d.raw().stack[0], d.raw().stack[1]}),
              (std::vector<uint32_t>{0, 0, 0, 2, 9, 0x00A00000 + sprite}));
    // Loading is given the address of the slot, so that it can store a list there.
    const auto t = neighbours.calls_to(game::fn::gfx_dl_load_textures).at(0);
    EXPECT_EQ((std::vector<uint32_t>{t.address("list"), t.address("ids")}),
              (std::vector<uint32_t>{0x06000000, gl::texture_lists + 4 * sprite}));
    // The list address came from the first word of the asset, and the offset is the address of the
    // asset block itself.
    const auto r = neighbours.calls_to(game::fn::gfx_dl_relocate).at(0);
    EXPECT_EQ((std::vector<uint32_t>{r.address("list"), r.u32("offset")}), (std::vector<uint32_t>{0x06000000, asset}));

    call(game::particle_release, p);
    const auto released = neighbours.calls_to(game::fn::texture_release_list);
    ASSERT_EQ(released.size(), 1u);
    // Releasing is given what the slot holds, not the slot's address as in loading.
    EXPECT_EQ(released[0].address("ids"), ids);
}

} // namespace
