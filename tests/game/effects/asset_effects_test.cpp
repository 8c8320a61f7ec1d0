// Asset effects: creation with the vertex copies of every viewport and
// parity, update and draw through the kind tables, the family routines, and
// the projected-texture mesh built on them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "emitter_fixture.h"
#include "game/behaviours/block4/hanging_lamp.h"
#include "game/behaviours/common/angles.h"
#include "game/camera/camera_record.h"
#include "game/effects/asset_effects.h"
#include "game/effects/particles.h"
#include "game/fire_effects/char_effect_sets.h"
#include "game/framework/asset_tree.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/matrix.h"
#include "game/kernel/heap.h"
#include "game/modes/object_lists.h"
#include "game/screen_globals.h"
#include "support/game_heap.h"
#include "support/library_copies.h"

namespace {

using game::vaddr;
namespace ae = game::asset_effect;
namespace ad = game::asset_effect_data;
namespace pm = game::projected_mesh;
namespace pd = game::projected_mesh_data;

// Effects are made in the emitter fixture's object memory, at emitter, while their assets come
// from the game heap, so handing an asset back shows in the block's owner byte. vertex_bytes
// chooses which kind of asset the faked download returns.
class AssetEffects : public test::EmitterFixture {
protected:
    static constexpr vaddr dl = 0x80640000;

    void SetUp() override {
        EmitterFixture::SetUp();
        test::start_game_heap(rdram, &ctx, neighbours, 0x10000);
        neighbours.fake(game::fn::asset_download, [this](uint8_t* r, recomp_context* c) {
            asset = 0;
            // The asset starts with a pointer to its display list, and the vertices lie between
            // the header and that list, so the list's position gives the size of the vertex block.
            // The 8 extra bytes leave room for one list command.
            if (vertex_bytes >= 0) {
                const uint32_t v = static_cast<uint32_t>(vertex_bytes);
                asset = game::heap::alloc(r, c, {ae::asset_vertices + v + 8, game::heap::Owner::level});
                game::write_u32(r, asset, asset + ae::asset_vertices + v);
                // A byte pattern that repeats only after 256 bytes, so a copy that starts or ends
                // at the wrong place is noticed.
                for (uint32_t i = 0; i < v; i++) game::write_u8(r, asset + ae::asset_vertices + i, uint8_t(i * 7));
            } else if (vertex_bytes == -1) {
                asset = game::heap::alloc(r, c, {ae::asset_vertices, game::heap::Owner::level});
                // The list sits at asset + 4, ahead of the vertices, so the distance between them
                // is negative and no vertex size can be taken from it.
                game::write_u32(r, asset, asset + 4);  // the list before the vertices
            }
            c->r2 = game::reg_of(asset);
        });
        neighbours.fake(game::fn::gfx_dl_load_textures);
        write_u32(game::particle_globals::last_view_index, 0);
        for (uint32_t i = 0; i < ae::template_size; i += 4) write_u32(source + i, 0);
        // Marks two words of the zeroed template. The template lands at 0x10 in the effect, so
        // word 0x30 is looked for at 0x40.
        write_u32(source + 0x30, 9);
        write_u32(source + 0x34, 77);
    }
    vaddr create(uint32_t choice = 1, uint32_t tail = 20) {
        return U32(call(game::asset_effect_create, source, choice, tail, 21u, 1u));
    }
    // The top byte of the word before a heap block's data names its owner.
    uint32_t owner_of(vaddr data) { return read_u32(data - 4) >> 24; }
    std::vector<uint32_t> identity() {
        constexpr vaddr scratch = 0x80650000;
        call(game::mtx_identity_fixed, scratch);
        return words(scratch, 16);
    }
    std::vector<uint32_t> words(vaddr at, uint32_t n) {
        std::vector<uint32_t> w;
        for (uint32_t i = 0; i < n; i++) w.push_back(read_u32(at + 4 * i));
        return w;
    }
    // A made effect: template kinds and flags in place.
    void set(int8_t update, int8_t draw, uint8_t flags = 0, uint8_t mask = 0, uint8_t family = 0) {
        game::store(rdram, emitter, ae::update_kind, update);
        game::store(rdram, emitter, ae::draw_kind, draw);
        game::store(rdram, emitter, ae::flags, flags);
        game::store(rdram, emitter, ae::view_mask, mask);
        game::store(rdram, emitter, ae::family, family);
    }

    int vertex_bytes = 2240;  // -1: a list before the vertices, -2: no asset
    vaddr asset = 0;
};

TEST_F(AssetEffects, CopiesTheVertexBlockPerViewAndParity) {
    struct Case {
        // last_view is the highest index, not a count. Each viewport gets two copies of the
        // 2240-byte block, one for each frame parity: 2 * 2240 = 4480 for one view and 8960 for
        // two.
        uint32_t last_view, copies;
    } cases[] = {{0, 4480}, {1, 8960}};
    test::watch_library_copies(neighbours);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last_view);
        neighbours.clear_calls();
        write_u32(game::particle_globals::last_view_index, c.last_view);
        EXPECT_EQ(create(), emitter);
        const auto made = neighbours.calls_to(game::fn::object_create).at(0);
        EXPECT_EQ(made.u32("cls"), 84u);
        // 248 + 4480 + 20 = 4748 bytes for one view. The tail lies behind copies whose size
        // depends on the view count, so its place has to be worked out from copies_size.
        EXPECT_EQ(made.u32("size"), 0xF8u + c.copies + 20);  // the tail behind the copies
        EXPECT_EQ(made.u32("alignment"), 2u);
        EXPECT_EQ(made.u32("tag"), 21u);
        EXPECT_EQ(made.u32("request"), 1u);  // lives until the level changes
        EXPECT_EQ(game::load(rdram, emitter, ae::copies_size), c.copies);
        EXPECT_EQ(game::load(rdram, emitter, ae::asset), asset);
        EXPECT_EQ(game::load(rdram, emitter, ae::display_list), asset + 0x28 + 2240);
        EXPECT_EQ(read_u32(emitter + 0x40), 9u);  // the template copy
        std::vector<std::string> copies{test::library_copy(emitter + 0x10, source, 60)};
        for (uint32_t view = 0; view <= c.last_view; view++)
            for (uint32_t parity = 0; parity < 2; parity++)
                copies.push_back(test::library_copy(emitter + 0xF8 + 4480 * view + 2240 * parity, asset + 0x28, 2240));
        EXPECT_EQ(test::library_copies(neighbours, stack_top), copies) << "each copy through memcpy";
        for (uint32_t view = 0; view <= c.last_view; view++) {
            const vaddr even = read_u32(ae::copy_slot(emitter, 0, view)), odd = read_u32(ae::copy_slot(emitter, 1, view));
            EXPECT_EQ(even, emitter + 0xF8 + 4480 * view);
            EXPECT_EQ(odd, even + 2240);
            EXPECT_EQ(read_u8(odd + 2239), uint8_t(2239 * 7));
            EXPECT_EQ(words(even, 560), words(asset + 0x28, 560));
        }
        EXPECT_EQ(words(ae::matrix_of(emitter, 0), 16), identity());
        EXPECT_EQ(words(ae::matrix_of(emitter, 1), 16), identity());
        const auto textures = neighbours.calls_to(game::fn::gfx_dl_load_textures).at(0);
        EXPECT_EQ(textures.address("list"), asset + 0x28 + 2240);
        EXPECT_EQ(textures.u32("add_ref"), 1u);
        EXPECT_EQ(textures.u32("retain"), 0x3Eu);
    }
    neighbours.clear_calls();
    create(0);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_create).at(0).u32("cls"), 56u);
}

TEST_F(AssetEffects, RefusalsHandTheAssetBack) {
    struct Case {
        const char* name;
        int vertices;
        bool refuse;
        // Expected calls to object_create: a bad asset is refused before an object is asked for,
        // while a lack of room shows only after.
        size_t creates;
    } cases[] = {
        {"no asset", -2, false, 0},
        {"list before the vertices", -1, false, 0},
        {"no room for the object", 2240, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        vertex_bytes = c.vertices;
        refuse_objects = c.refuse;
        EXPECT_EQ(create(), 0u);
        EXPECT_EQ(neighbours.count(game::fn::object_create), c.creates);
        EXPECT_EQ(neighbours.count(game::fn::gfx_dl_load_textures), 0u);
        // With no asset there is nothing to give back. Otherwise the block must end with owner 4,
        // or it would stay held after a failed creation.
        if (asset != 0) {
            EXPECT_EQ(owner_of(asset), 4u);
        }
    }
}

TEST_F(AssetEffects, DrawEmitsMatrixSegmentAndCall) {
    // Only the slots of viewport 1 are filled, since the draw below is for that viewport; the two
    // addresses differ so that the parity is visible in the segment command.
    write_u32(ae::copy_slot(emitter, 0, 1), 0x80601000);
    write_u32(ae::copy_slot(emitter, 1, 1), 0x80602000);
    game::store(rdram, emitter, ae::display_list, 0x80603000u);
    const vaddr says_no = plant_routine(ad::draw_kinds, 1, 0);
    const vaddr says_yes = plant_routine(ad::draw_kinds, 2, 1);
    struct Case {
        const char* name;
        int8_t kind;
        // The mask counts only with view_masked set, and then bit n admits viewport n: 0x01 hides
        // the effect from viewport 1 and 0x02 shows it.
        uint8_t flags, mask, parity;
        uint32_t bytes;
    } cases[] = {
        {"no draw kind, parity 0", -1, 0, 0, 0, 24},
        {"kind says yes, parity 1", 2, 0, 0, 1, 24},
        {"kind says no", 1, 0, 0, 0, 0},
        {"masked to viewport 0", -1, ae::view_masked, 0x01, 0, 0},
        {"mask names viewport 1", -1, ae::view_masked, 0x02, 1, 24},
        {"mask bits without the flag", -1, 0, 0x01, 0, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        set(-1, c.kind, c.flags, c.mask);
        write_u8(game::frame_parity, c.parity);
        // A refused draw must not only return dl but leave the list unwritten; the planted words
        // would show a stray command.
        for (uint32_t i = 0; i < 6; i++) write_u32(dl + 4 * i, 0xEEEEEEEE);
        EXPECT_EQ(U32(call(game::asset_effect_draw, dl, emitter, 1u)), dl + c.bytes);
        if (c.bytes == 0) {
            EXPECT_EQ(read_u32(dl), 0xEEEEEEEEu);
            continue;
        }
        // The matrix follows the parity, with the two stored 64 bytes apart from 0x78. The second
        // command sets segment 1 to this view's vertex copy, which lets all copies share the one
        // display list called last.
        const std::vector<uint32_t> expected = {0xDA380003, emitter + 0x78 + 64u * c.parity,
                                                0xDB060004, c.parity ? 0x80602000u : 0x80601000u,
                                                0xDE000000, 0x80603000};
        EXPECT_EQ(words(dl, 6), expected);
        if (c.kind == 2) {
            const auto asked = neighbours.calls_to(says_yes).at(0);
            EXPECT_EQ(asked.args[0], emitter);
            EXPECT_EQ(asked.args[1], 1u);
        }
    }
    EXPECT_EQ(neighbours.count(says_no), 0u);  // from the last case
}

TEST_F(AssetEffects, UpdateEndsOnLifeOrKind) {
    // An update routine returns 1 to keep the effect and 0 to end it.
    const vaddr keeps = plant_routine(ad::update_kinds, 0, 1);
    const vaddr ends = plant_routine(ad::update_kinds, 1, 0);
    // Life is lowered by the tick first and ends the effect once it is below 0, so life 1 lasts
    // through one more update and life 0 does not. Without life_counts the value is left alone and
    // only the kind can end the effect.
    struct Case {
        const char* name;
        uint8_t flags;
        int16_t life;
        int8_t kind;
        bool destroyed;
        int16_t life_after;
        size_t kind_calls;
    } cases[] = {
        {"life 0, one tick, no kind", ae::life_counts, 0, -1, true, -1, 0},
        {"life left", ae::life_counts, 1, 0, false, 0, 1},
        {"life out: the kind is not asked", ae::life_counts, 0, 0, true, -1, 0},
        {"no countdown", 0, 0, 0, false, 0, 1},
        {"kind ends it", 0, 5, 1, true, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        set(c.kind, -1, c.flags);
        game::store(rdram, emitter, ae::life, c.life);
        call(game::asset_effect_update, emitter);
        EXPECT_EQ(destroyed(), c.destroyed);
        EXPECT_EQ(game::load(rdram, emitter, ae::life), c.life_after);
        EXPECT_EQ(neighbours.count(keeps) + neighbours.count(ends), c.kind_calls);
    }
}

TEST_F(AssetEffects, FamilyRoutines) {
    neighbours.fake_all(game::fn::lamp_message, game::fn::char_asset_effect_message);
    for (auto [family, routine] : {std::pair{uint8_t{1}, game::fn::lamp_message.address},
                                   std::pair{uint8_t{2},
                                             game::fn::char_asset_effect_message.address}, std::pair{uint8_t{3}, 0u}}) {
        SCOPED_TRACE(family);
        neighbours.clear_calls();
        set(-1, -1, 0, 0, family);
        call(game::asset_effect_message, emitter, message, 30u);
        ASSERT_EQ(neighbours.calls().size(), routine != 0 ? 1u : 0u);
        if (routine != 0) {
            EXPECT_EQ(neighbours.calls()[0].vram, routine);
            EXPECT_EQ(neighbours.calls()[0].args[1], message);
            EXPECT_EQ(neighbours.calls()[0].args[2], 30u);
        }
    }
    set(-1, -1, 0, 0, 3);
    const vaddr destroy = plant_routine(ad::family_destroy, 3), free = plant_routine(ad::family_free, 3);
    call(game::asset_effect_family_destroy, emitter);
    call(game::asset_effect_family_free, emitter);
    EXPECT_EQ(neighbours.calls_to(destroy).at(0).args[0], emitter);
    EXPECT_EQ(neighbours.calls_to(free).at(0).args[0], emitter);

    // Both endings give the asset back and differ in the call that ends the object: one retires
    // it, the other unlinks and frees it.
    for (auto [routine, ends] : {std::pair<recomp_func_t*, vaddr>{game::asset_effect_destroy_retire,
                                                                  game::fn::object_retire.address},
                                 std::pair<recomp_func_t*, vaddr>{game::asset_effect_destroy_free,
                                                                  game::fn::object_unlink_free.address}}) {
        neighbours.clear_calls();
        const vaddr block = game::heap::alloc(rdram, &ctx, {64, game::heap::Owner::level});
        game::store(rdram, emitter, ae::asset, block);
        call(routine, emitter);
        EXPECT_EQ(owner_of(block), 4u);
        EXPECT_EQ(neighbours.calls_to(ends).at(0).args[0], emitter);
    }
}

// The mesh is an asset effect with a tail of five floats behind its vertex copies: a phase, two
// scrolls and two wobbles. SetUp clears its speeds and scales and sets both base scales to 1, so a
// test starts with a mesh that stands still at scale 1.
class ProjectedMesh : public AssetEffects {
protected:
    static constexpr vaddr cameras = 0x80660000;

    void SetUp() override {
        AssetEffects::SetUp();
        write_u32(game::camera_records, cameras);
        for (vaddr a = pd::scale_u; a <= pd::wobble_v_speed; a += 4) write_f32(a, 0.0f);
        write_f32(pd::scale_u_base, 1.0f);
        write_f32(pd::scale_v_base, 1.0f);
        write_f32(game::behaviour_angle_data::wrap_span, 360.0f);
    }
    vaddr tail() { return emitter + 0xF8 + 4480; }
};

TEST_F(ProjectedMesh, ShownOnlyWhenTheCopiesTakeOneView) {
    for (uint32_t last_view = 0; last_view < 4; last_view++) {
        SCOPED_TRACE(last_view);
        neighbours.clear_calls();
        write_u32(game::particle_globals::last_view_index, last_view);
        for (uint32_t i = 0; i < 20; i += 4) write_u32(tail() + i, 0xFFFFFFFF);
        const vaddr mesh = U32(call(game::projected_mesh_create));
        EXPECT_EQ(mesh, last_view == 0 ? emitter : 0u);
        // With more than one view the object is made first and then destroyed again, and the
        // caller gets 0.
        EXPECT_EQ(destroyed(), last_view != 0);
        const auto download = neighbours.calls_to(game::fn::asset_download).at(0);
        EXPECT_EQ(download.raw().stack[0], 9u);  // the path, past the declared words
        EXPECT_EQ(download.raw().stack[1], 430u);
        const auto made = neighbours.calls_to(game::fn::object_create).at(0);
        EXPECT_EQ(made.u32("cls"), 84u);
        EXPECT_EQ(made.u32("tag"), 0xFFu);
        EXPECT_EQ(made.u32("group"), 1u);
        if (mesh != 0) {
            EXPECT_EQ(words(tail(), 5), std::vector<uint32_t>(5, 0));
            EXPECT_EQ(game::load(rdram, mesh, ae::update_kind), 2);
            EXPECT_EQ(game::load(rdram, mesh, ae::draw_kind), 5);
            EXPECT_EQ(game::load(rdram, mesh, ae::life), 300);
            EXPECT_EQ(game::load(rdram, mesh, ae::flags), 0);
            EXPECT_EQ(game::load(rdram, mesh, ae::family), 3);
            EXPECT_EQ(words(mesh + 0x18, 7),
                      (std::vector<uint32_t>{1, 0x00220205, 0x00040600, 1, 0x36, 0x80, 0x20}));
        }
    }
}

TEST_F(ProjectedMesh, ScrollStaysInRange) {
    // Going above 4096 takes 4096 off and going below 0 adds it: 5000 becomes 904, -10 becomes
    // 4086 and a bob of -1 becomes 4095. Exactly 4096 is still in range and stays.
    struct Case {
        float u, v_bob, u_after, v_after;
    } cases[] = {{5000, 0, 904, 0}, {-10, 0, 4086, 0}, {100, -1, 100, 4095}, {4096, 0, 4096, 0}};
    // The update finds the tail through copies_size, and this test creates no effect that would
    // fill it in, so the value is planted by hand.
    game::store(rdram, emitter, ae::copies_size, 4480u);
    write_f32(pd::phase_speed, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.u);
        write_f32(pd::bob_height, c.v_bob);
        game::store(rdram, tail(), pm::scroll_u, c.u);
        // 90 degrees in radians. With phase_speed 0 the phase stays there, so scroll_v equals
        // bob_height before it is brought into range.
        game::store(rdram, tail(), pm::phase, 90.0f * 3.14159265f / 180.0f);  // sine 1
        EXPECT_EQ(call(game::projected_mesh_update, emitter), 1u);
        EXPECT_EQ(game::load(rdram, tail(), pm::scroll_u), c.u_after);
        EXPECT_NEAR(game::load(rdram, tail(), pm::scroll_v), c.v_after, 1e-3f);
    }
}

// Each of the five floats steps by its own speed times the frame time; the
// bob is the sine of the phase after this frame's step.
TEST_F(ProjectedMesh, UpdateStepsEachFloatByItsOwnSpeed) {
    game::store(rdram, emitter, ae::copies_size, 4480u);
    // The frame time 0.5 halves each speed: the phase goes 10 + 3 = 13, scroll_u 100 + 20 = 120,
    // wobble_v 20 + 4 = 24, and wobble_u 350 + 15 = 365, which wraps at 360 to 5.
    set_frame(3, 0.5f);
    write_f32(pd::phase_speed, 6.0f);
    write_f32(pd::scroll_speed, 40.0f);
    write_f32(pd::bob_height, 2.0f);
    write_f32(pd::wobble_u_speed, 30.0f);
    write_f32(pd::wobble_v_speed, 8.0f);
    game::store(rdram, tail(), pm::phase, 10.0f);
    game::store(rdram, tail(), pm::scroll_u, 100.0f);
    // Must vanish: scroll_v is set from the bob each frame, not added to, so 77 leaves no trace in
    // the result.
    game::store(rdram, tail(), pm::scroll_v, 77.0f);
    game::store(rdram, tail(), pm::wobble_u, 350.0f);
    game::store(rdram, tail(), pm::wobble_v, 20.0f);
    EXPECT_EQ(call(game::projected_mesh_update, emitter), 1u);
    EXPECT_EQ(game::load(rdram, tail(), pm::phase), 13.0f);
    EXPECT_EQ(game::load(rdram, tail(), pm::scroll_u), 120.0f);
    EXPECT_NEAR(game::load(rdram, tail(), pm::scroll_v), 2.0f * std::sin(13.0f), 1e-4f);
    EXPECT_EQ(game::load(rdram, tail(), pm::wobble_u), 5.0f) << "365 wrapped";
    EXPECT_EQ(game::load(rdram, tail(), pm::wobble_v), 24.0f);
}

TEST_F(ProjectedMesh, TexcoordsAcrossTheLineOfSight) {
    game::store(rdram, emitter, ae::copies_size, 4480u);
    const vaddr copy = 0x80670000;
    write_u32(ae::copy_slot(emitter, 0, 0), copy);
    write_u8(game::frame_parity, 0);
    for (uint32_t i = 0; i < 20; i += 4) write_u32(tail() + i, 0);
    // Each group is two words, the first vertex and the count. All nine are emptied so that only
    // the groups filled in below touch the vertices.
    for (uint32_t g = 0; g < 9; g++) {
        write_u32(pd::groups + 8 * g, 0);
        write_u32(pd::groups + 8 * g + 4, 0);
    }
    // Group 0 ahead of the eye along +z; group 1 straight above it.
    write_point(pd::centres, {0, 0, 100});
    // No horizontal distance is left between eye and centre, so there is no direction to work
    // from; the across axis falls back to x and the vertex's z of 9 plays no part. Height is
    // counted from the centre, 45 - 50 = -5.
    write_point(pd::centres + 12, {0, 50, 0});
    write_u32(pd::groups + 4, 1);
    write_u32(pd::groups + 8, 1);
    write_u32(pd::groups + 12, 1);
    // With the eye at the origin, the centre of group 0 straight ahead makes x the direction
    // across, so vertex 0 gives (3, 2) unchanged at scale 1.
    write_point(cameras + game::camera_record::eye.offset, {0, 0, 0});
    auto vertex = [&](uint32_t i, int16_t x, int16_t y, int16_t z) {
        write_u16(copy + 16 * i, uint16_t(x));
        write_u16(copy + 16 * i + 2, uint16_t(y));
        write_u16(copy + 16 * i + 4, uint16_t(z));
    };
    vertex(0, 3, 2, 100);  // 3 across, 2 above its centre
    vertex(1, -4, 45, 9);  // across is x alone
    EXPECT_EQ(call(game::projected_mesh_texcoords, emitter, 0u), 1u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(copy + 8)), 3);
    EXPECT_EQ(static_cast<int16_t>(read_u16(copy + 10)), 2);
    EXPECT_EQ(static_cast<int16_t>(read_u16(copy + 16 + 8)), -4);
    EXPECT_EQ(static_cast<int16_t>(read_u16(copy + 16 + 10)), -5);
    EXPECT_EQ(words(ae::matrix_of(emitter, 0), 16), identity());
    // Scrolled by a period and a half: only the offset inside one period counts.
    game::store(rdram, tail(), pm::scroll_u, 1024.0f + 3.0f);
    // 1027 leaves an offset of 3 within a period of 1024, and the vertex lies 3 across, so u comes
    // out as 3 - 3 = 0.
    call(game::projected_mesh_texcoords, emitter, 0u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(copy + 8)), 0);
}

// Off the axes, with the wobbles and scrolls under way: the centre 24
// across and 7 ahead of the eye gives (a, b) = (7, -24) / 25; su = sin 1 ×
// 2 + 1.5 and sv = sin 2 × -1 + 3 differ, and the scrolls leave offsets 6
// and 12.5 inside their periods.
TEST_F(ProjectedMesh, TexcoordsWithScalesAndOffsetsApart) {
    game::store(rdram, emitter, ae::copies_size, 4480u);
    const vaddr copy = 0x80670000;
    // Parity 1 must write through the odd slot. The even slot points 0x1000 further on, so texture
    // coordinates written to the wrong copy would be missing where the checks read.
    write_u8(game::frame_parity, 1);
    write_u32(ae::copy_slot(emitter, 1, 0), copy);
    write_u32(ae::copy_slot(emitter, 0, 0), copy + 0x1000);
    write_f32(pd::scale_u, 2.0f);
    write_f32(pd::scale_u_base, 1.5f);
    write_f32(pd::scale_v, -1.0f);
    write_f32(pd::scale_v_base, 3.0f);
    game::store(rdram, tail(), pm::scroll_u, 1030.0f);
    game::store(rdram, tail(), pm::scroll_v, 2060.5f);
    game::store(rdram, tail(), pm::wobble_u, 1.0f);
    game::store(rdram, tail(), pm::wobble_v, 2.0f);
    for (uint32_t g = 0; g < 9; g++) {
        write_u32(pd::groups + 8 * g, g == 1 ? 1 : 0);
        write_u32(pd::groups + 8 * g + 4, g < 2 ? 1 : 0);
    }
    // The eye is off the origin, so the centre's distance has to be taken from it: (18 + 6, 9 - 2)
    // = (24, 7), of length 25.
    write_point(cameras + game::camera_record::eye.offset, {-6, 40, 2});
    write_point(pd::centres, {18, 5, 9});
    write_point(pd::centres + 12, {-6, 90, 2});  // straight above the eye
    // Relative to their centres the two vertices are (3, 4, 4) and (-4, -20, 48).
    const int16_t vertices[2][3] = {{21, 9, 13}, {-10, 70, 50}};
    for (uint32_t i = 0; i < 2; i++) {
        for (uint32_t a = 0; a < 3; a++) write_u16(copy + 16 * i + 2 * a, uint16_t(vertices[i][a]));
    }
    // su is about 3.183 and sv about 2.091. The first vertex is (21 - 96) / 25 = -3 across, so u =
    // -9.55 - 6 = -15.55, and v = 8.36 - 12.5 = -4.14. The second gives -12.73 - 6 = -18.73 and
    // -41.81 - 12.5 = -54.31. The conversion drops the fraction toward zero, so -15.55 is stored
    // as -15, not -16.
    EXPECT_EQ(call(game::projected_mesh_texcoords, emitter, 0u), 1u);
    // ((3 × 7 + 4 × -24) / 25 × su - 6, 4 × sv - 12.5) and (-4 × su - 6,
    // -20 × sv - 12.5), truncated.
    EXPECT_EQ(static_cast<int16_t>(read_u16(copy + 8)), -15);
    EXPECT_EQ(static_cast<int16_t>(read_u16(copy + 10)), -4);
    EXPECT_EQ(static_cast<int16_t>(read_u16(copy + 16 + 8)), -18);
    EXPECT_EQ(static_cast<int16_t>(read_u16(copy + 16 + 10)), -54);
    EXPECT_EQ(words(ae::matrix_of(emitter, 1), 16), identity());
}

} // namespace
