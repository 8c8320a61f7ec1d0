#include <gtest/gtest.h>

#include <array>

#include "framework_fixture.h"
#include "game/collision/dynamic_meshes.h"
#include "game/collision/probe.h"
#include "game/collision/world.h"
#include "game/framework/asset_tree.h"
#include "game/framework/level_geometry.h"
#include "game/framework/level_info.h"
#include "game/framework/level_objects.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/viewports.h"
#include "game/kernel/standard_library.h"
#include "game/setpieces/vertex_handlers.h"
#include "support/level_builder.h"
#include "support/matrix_constants.h"
#include "support/library_copies.h"

namespace level_objects_test {

using namespace framework_test;
using namespace game::level_geometry;
using test::Bytes;
using test::Command;
using test::Record;
namespace db = game::dbobj;
namespace op = game::object_placement;

constexpr uint32_t segment_one = 0x01000000;

// The commands of a display list in console memory, up to its end.
std::vector<Command> read_list(uint8_t* rdram, vaddr list) {
    std::vector<Command> out;
    for (vaddr c = list; game::read_u32(rdram, c) >> 24 != 0xDF; c += 8) out.push_back({game::read_u32(rdram, c), game::read_u32(rdram, c + 4)});
    return out;
}

class LevelGeometry : public FrameworkFixture {
protected:
    void SetUp() override {
        FrameworkFixture::SetUp();
        neighbours.fake_all(game::fn::texture_slots_reset, game::fn::col_surface_table_set, game::fn::gfx_dl_load_textures, game::fn::asset_load_inflate);
    }
};

TEST_F(LevelGeometry, GroupsArePublishedAndTheirListsMadeDrawable) {
    test::GeometryGroup main;
    main.commands = {{0x01004008, segment_one + 0x10}, {0xDE000000, 0x06000040}, {0xDC08000E, 0x100}, {0xDC08000A, 0x200}};
    main.links = {{0x10, 0x20, 7}, {0x30, 0x40, 8}};
    test::GeometryGroup far = main;
    far.links = {};
    test::LevelBuilder level;
    level.geometry(0, {main, std::nullopt, std::nullopt, std::nullopt, far});
    level.geometry(12, {main});
    level.put(cartridge);
    for (uint32_t g = 1; g < 4; g++) write_u32(display_lists + 4 * g, 0xBAD);
    write_u8(header_block + 0x4B, 0);
    test::watch_library_copies(neighbours);

    call(game::level_geometry_load, 70u);  // rooms from 69 on take room 0's geometry

    ASSERT_EQ(read_u8(group_count), 5u);
    // The two link tables are cleared over their whole length with bzero.
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              (std::vector<std::string>{test::library_clear(read_u32(group_links), 4 * 5),
                                        test::library_clear(read_u32(group_link_counts), 5)}));
    const vaddr table = read_u32(group_table);
    const vaddr rec = read_u32(table);
    const vaddr vertices = rec + 0x28;
    const vaddr list = read_u32(rec);
    EXPECT_EQ(read_u32(display_lists), list);
    EXPECT_EQ(read_u32(vertex_bases), vertices);
    EXPECT_EQ(read_u32(vertex_counts), 4u);
    EXPECT_EQ(read_u32(second_tables), read_u32(rec + 8));
    EXPECT_EQ(read_u32(rec + 8), list + 40);  // offsets became pointers
    for (uint32_t g = 1; g < 4; g++) EXPECT_EQ(read_u32(display_lists + 4 * g), 0u);
    EXPECT_EQ((read_list(rdram, list)), (std::vector<Command>{{0x01004008, vertices + 0x10},
                                                              {0xDE000000, 0x06000040},
                                                              {0xDC08000E, rec + 0x100},
                                                              {0xDC08000A, 0x200}}));
    // Groups from 4 on keep their segment addresses.
    const vaddr far_rec = read_u32(table + 32);
    EXPECT_EQ(read_list(rdram, read_u32(far_rec)).at(0), (Command{0x01004008, segment_one + 0x10}));
    EXPECT_EQ(read_list(rdram, read_u32(far_rec)).at(2), (Command{0xDC08000E, far_rec + 0x100}));
    // Links: relocated and counted; a group without links has none.
    const vaddr links = read_u32(read_u32(group_links));
    EXPECT_EQ(links, rec + read_u32(rec + 0x20));
    EXPECT_EQ(read_u32(links + 12), rec + 0x30);
    EXPECT_EQ(read_u32(links + 8), 7u);
    EXPECT_EQ(read_u8(read_u32(group_link_counts)), 2u);
    EXPECT_EQ(read_u32(read_u32(group_links) + 16), 0u);
    EXPECT_EQ(read_u8(read_u32(group_link_counts) + 4), 0u);
    // The first four groups' textures load; group 0 names its extra table.
    EXPECT_EQ(neighbours.count(game::fn::gfx_dl_load_textures), 1u);
    // Each texture gets a reference and every retention class (0x3F) keeps it.
    EXPECT_EQ(neighbours.calls_to(game::fn::gfx_dl_load_textures).at(0).words({"flag", "add_ref", "retain"}),
              (std::vector<uint32_t>{0, 1, 0x3F}));
    EXPECT_EQ(neighbours.calls_to(game::fn::col_surface_table_set).at(0).address("table"), read_u32(rec + 0x10));
    EXPECT_EQ(neighbours.count(game::fn::texture_slots_reset), 1u);
}

TEST_F(LevelGeometry, AbsentGeometryStillPreloadsTheLevelsGraphics) {
    constexpr vaddr list = 0x80614000;
    write_u16(list, 5);
    write_u16(list + 2, 900);
    write_u16(list + 4, 0);
    write_u32(preload_lists + 4 * 3, list);
    write_u8(header_block + 0x4B, 3);
    call(game::level_geometry_load, 9u);
    EXPECT_EQ(read_u32(group_table), 0u);
    const std::vector<Logged> expected = {{game::fn::asset_load_inflate.address, {5}}, {game::fn::asset_load_inflate.address, {900}}};
    EXPECT_TRUE(same_log(log_of(expected), expected));
    EXPECT_EQ(neighbours.calls_to(game::fn::asset_load_inflate).at(0).u32("retain"), 0x3Eu);
}

// A 68-byte level-object placement.
Record object(uint32_t kind, uint32_t model, uint32_t type = 0) {
    Record r(68);
    r.u16(op::pos, 100).u16(op::pos + 2, 200).u16(op::pos + 4, 300);
    r.u32(op::model_kind, kind).u32(op::model, model).u32(op::type, type);
    for (uint32_t k = 0; k < 3; k++) r.f32(op::scale + 4 * k, 1.0f);
    return r;
}

class LevelObjects : public LevelGeometry {
protected:
    void SetUp() override {
        LevelGeometry::SetUp();
        test::plant_matrix_constants(rdram);
        neighbours.fake_all(game::fn::col_select_set, game::fn::col_update_dynamic_meshes, game::fn::col_probe_surfaces);
    }

    void build(uint32_t room) { call(game::dbobj_table_build, room, 1u); }
    vaddr object_at(uint32_t i) { return game::dbobj_at(rdram, i); }
};

TEST_F(LevelObjects, SharedModelsDownloadOnceAndFirstListModelsNever) {
    test::LevelBuilder level;
    level.model(7, {{{10, 0, 0}, {0, -20, 0}}, {{0xDC08000E, 0x40}, {0xDC08000E, 0x80001000}}});
    level.model(8, {});
    // Scaled, the first vertex lies 15.997 from the centre: its square 255.9
    // truncates to 255, whose root 15.97 truncates to 15 (rounding either
    // gives 16); the second, at 10, is the shorter.
    Record first_object = object(0, 7);
    first_object.f32(op::scale, 1.5997f).f32(op::scale + 4, 0.5f);
    level.records(test::level_path::first_objects(30), {first_object});
    level.records(test::level_path::room_table(30, 2), {object(0, 7), object(0, 8), object(0, 7)});
    level.put(cartridge);
    // Each model download is handed a word for the asset's size, as the
    // geometry's is.
    std::vector<std::pair<vaddr, uint32_t>> sizes;
    neighbours.fake(game::fn::asset_download, [&](uint8_t* r, recomp_context* c) {
        const vaddr word = U32(c->r4);
        game::asset_download(r, c);
        sizes.emplace_back(word, word != 0 ? game::read_u32(r, word) : 0);
    });
    build(30);
    ASSERT_EQ(sizes.size(), 3u);  // models 7 (both lists) and 8
    for (const auto& [word, size] : sizes) {
        EXPECT_NE(word, 0u);
        EXPECT_GT(size, 0x28u) << "the asset's size in the word";
    }
    ASSERT_EQ(read_u32(game::dbobj_count), 4u);
    EXPECT_EQ(read_u8(game::level_objects::first_list_count), 1u);
    EXPECT_EQ(read_u32(game::dbobj_group_count), 3u);
    const vaddr first = object_at(0), second = object_at(1), fourth = object_at(3);
    // The first-list object loads its own copy; the second list's repeat shares.
    EXPECT_NE(read_u32(first + db::model), 0u);
    EXPECT_NE(read_u32(second + db::model), read_u32(first + db::model));
    EXPECT_EQ(read_u32(fourth + db::model), 0u);
    EXPECT_EQ(read_u32(fourth + db::display_list), read_u32(second + db::display_list));
    EXPECT_EQ(read_u16(second + db::vertex_count), 2u);
    EXPECT_EQ(read_u32(second + db::source_vertices), read_u32(second + db::model) + 0x28);
    // Textures load and move-memory commands rebase once per own model.
    EXPECT_EQ(neighbours.count(game::fn::gfx_dl_load_textures), 3u);
    const auto list = read_list(rdram, read_u32(second + db::display_list));
    EXPECT_EQ(list.at(0).second, read_u32(second + db::model) + 0x40);
    EXPECT_EQ(list.at(1).second, 0x80001000u);
    // Radius from the scaled vertices when the placement gives none.
    EXPECT_EQ(read_u16(first + db::radius), 15u);
    EXPECT_EQ(read_u16(first + db::half_height), 15u);
    EXPECT_EQ(read_u16(second + db::radius), 20u);
}

// Objects that keep world-space copies get two blocks of their own holding
// the model's vertices whole; the build copies them itself, entering no
// library routine a mod could replace.
TEST_F(LevelObjects, OwnVertexCopiesAreTheBuildsOwn) {
    test::LevelBuilder level;
    test::Model model{{{3, -4, 5}, {-6, 7, -8}, {9, 10, -11}}, {}, {{0x111, -0x222}, {0x333, 0x44}, {-0x55, 0x666}},
                      {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}};
    level.model(6, model);
    Record copies = object(0, 6);
    copies.u8(op::flags, 0x01);
    level.records(test::level_path::first_objects(34), {copies, object(0, 6)});
    level.put(cartridge);
    neighbours.fake(game::fn::bcopy, [](uint8_t* r, recomp_context* c) { game::bcopy(r, c); });
    build(34);
    const vaddr own = object_at(0), plain = object_at(1);
    const vaddr source = read_u32(own + db::source_vertices);
    const vaddr a = read_u32(own + db::vertex_buffers), b = read_u32(own + db::vertex_buffers + 4);
    for (const auto& copy : neighbours.calls_to(game::fn::bcopy)) {
        EXPECT_NE(copy.address("source"), source) << "the asset tree's own copies only";
    }
    EXPECT_NE(a, source);
    EXPECT_NE(b, source);
    EXPECT_NE(a, b);
    for (const vaddr buffer : {a, b}) {
        EXPECT_EQ(read_u32(buffer - 4) >> 24, 1u) << "a level block";
        for (uint32_t i = 0; i < 3 * 16; i += 4) EXPECT_EQ(read_u32(buffer + i), read_u32(source + i)) << std::hex << buffer + i;
    }
    // Without the flag both buffers are the source itself.
    EXPECT_EQ(read_u32(plain + db::vertex_buffers), read_u32(plain + db::source_vertices));
    EXPECT_EQ(read_u32(plain + db::vertex_buffers + 4), read_u32(plain + db::source_vertices));
}

// A table the heap cannot hold leaves the level without objects: every
// count back at 0.
TEST_F(LevelObjects, ATableTheHeapCannotHoldLeavesNoObjects) {
    test::LevelBuilder level;
    level.model(7, {});
    level.records(test::level_path::first_objects(30), {object(0, 7)});
    level.records(test::level_path::room_table(30, 2), {object(0, 7), object(0, 7)});
    level.put(cartridge);
    neighbours.fake(game::fn::heap_alloc, [](uint8_t* r, recomp_context* c) {
        if (U32(c->r4) == 3 * 160) {
            c->r2 = 0;
            return;
        }
        game::heap_alloc(r, c);
    });
    build(30);
    EXPECT_EQ((std::vector<uint32_t>{read_u32(game::dbobjs), read_u32(game::dbobj_count), read_u32(game::dbobj_group_count),
                                     read_u8(game::level_objects::first_list_count)}),
              (std::vector<uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(neighbours.count(game::fn::asset_download), 0u) << "no model is fetched";
}

TEST_F(LevelObjects, FieldsAndIdsOfBothLists) {
    // Model parameters of model 113 (second list).
    const vaddr params = game::level_objects::model_params + 12 * 113;
    write_u8(params, 1);
    write_u8(params + 1, 2);
    write_u16(params + 2, 33);
    write_u16(params + 4, 44);
    write_u16(params + 6, 55);
    write_u8(params + 8, 0x60);
    write_u8(params + 9, 0x09);
    write_u16(params + 0x0A, 0x0100);
    // Type 40 carries riders; type table entry.
    const vaddr type40 = game::level_objects::type_table + 12 * 40;
    write_u32(type40, 0x15300000);
    write_u32(type40 + 4, 0x15300100);
    write_u32(type40 + 8, 0x1234);
    test::LevelBuilder level;
    level.model(113, {});
    Record routine_object = object(0, 113, 0x15400000);
    routine_object.u32(op::collision_data, 99).u8(op::id, 0).u16(op::angles, static_cast<uint16_t>(-45));
    Record with_radius = object(0, 113);
    with_radius.u16(op::radii, 5).u16(op::radii + 2, 6).u8(op::id, 0).u16(op::draw_distance, 0x0E74);
    with_radius.u8(op::collision, 0x42).u8(op::shadow, 3).u8(op::shadow + 1, 0x1B);
    level.records(test::level_path::first_objects(31), {routine_object, with_radius});
    Record carried = object(0, 113, 40);
    carried.u8(op::id, 0);
    level.records(test::level_path::room_table(31, 2), {carried, object(0, 113).u8(op::id, 2), object(0, 113).u8(op::id, 0)});
    level.put(cartridge);
    build(31);
    const vaddr a = object_at(0), b = object_at(1), c = object_at(2), d = object_at(3), e = object_at(4);
    // Routine given as an address: no contact routine.
    EXPECT_EQ(read_u32(a + db::routine), 0x15400000u);
    EXPECT_EQ(read_u32(a + db::contact_routine), 0u);
    EXPECT_EQ(read_u32(a + db::collision_a), 14u);  // model 113
    EXPECT_EQ(read_u16(b + db::radius), 5u);        // the placement's radii stay
    EXPECT_EQ(read_u16(b + db::half_height), 6u);
    // A first-list object keeps its placement's draw distance, collision
    // and shadow bytes.
    EXPECT_EQ(read_u16(b + db::draw_distance), 0x0E74u);
    EXPECT_EQ((std::array{read_u8(b + db::collision_flags), read_u8(b + db::wants_shadow), read_u8(b + db::shadow_size)}),
              (std::array<uint8_t, 3>{0x42, 3, 0x1B}));
    // First-list ids count down from 255 - F; second-list ids up from 1.
    EXPECT_EQ(read_u8(a + db::id), 253u);
    EXPECT_EQ(read_u8(b + db::id), 252u);
    EXPECT_EQ(read_u8(c + db::id), 1u);
    EXPECT_EQ(read_u8(d + db::id), 2u);
    EXPECT_EQ(read_u8(e + db::id), 3u);
    // The second list takes the model's parameters; type 40 sets the rider
    // bit on its object and on the objects after it.
    EXPECT_EQ(read_u32(c + db::routine), 0x15300000u);
    EXPECT_EQ(read_u32(c + db::contact_routine), 0x15300100u);
    EXPECT_EQ(read_u8(c + db::contact_any), 0x34u);
    EXPECT_EQ(read_u16(c + db::radius), 44u);
    EXPECT_EQ(read_u16(c + db::draw_distance), 55u);
    EXPECT_EQ(read_u8(c + db::collision_flags), 0x60u);
    EXPECT_EQ(read_u8(c + db::flags), 0x05u);
    EXPECT_EQ(read_u8(e + db::flags), 0x05u);
    EXPECT_EQ(read_u16(e + db::tree_test), 0x0100u);
    // Defaults.
    EXPECT_EQ(read_u8(a + db::set_up_byte), 4u);
    EXPECT_EQ(read_u8(a + db::opacity + 4), 0xFFu);
    EXPECT_EQ(read_u8(e + db::index), 4u);
    EXPECT_EQ(read_f32(a + db::angles), -45.0f);
    // Objects without a routine get a floor probe and are updated; with one,
    // they are visible in every view.
    EXPECT_EQ(read_u8(d + db::state), 0x80u | 0x20u);
    EXPECT_EQ(read_u8(c + db::state), 0x0Fu);
    // Side arrays for every object, contact masks cleared.
    const vaddr masks = read_u32(game::dbobj_contact_masks);
    for (uint32_t i = 0; i < 5; i++) EXPECT_EQ(read_u32(masks + 4 * i), 0u);
    EXPECT_NE(read_u32(game::level_objects::matrix_arrays + 4), 0u);
}

TEST_F(LevelObjects, GroupObjectsAndPlacementsWithoutAModel) {
    test::GeometryGroup group;
    test::LevelBuilder level;
    level.geometry(32, {group, group, group, group, group});
    Record far = object(1, 4);
    far.u16(op::tree_test, 0x0100);
    level.records(test::level_path::first_objects(32), {far, object(2, 4), object(7, 4), object(1, 9), object(1, 4)});
    level.put(cartridge);
    call(game::level_geometry_load, 32u);
    neighbours.clear_calls();
    build(32);
    const vaddr rec = read_u32(read_u32(group_table) + 32);
    const vaddr a = object_at(0), b = object_at(1), c = object_at(2), d = object_at(3);
    EXPECT_EQ(read_u32(a + db::display_list), read_u32(rec));
    EXPECT_EQ(read_u32(a + db::source_vertices), rec + 0x28);
    EXPECT_EQ(read_u16(a + db::vertex_count), 4u);
    EXPECT_EQ(read_u16(a + db::model_id), 0x8004u);
    EXPECT_EQ(read_u16(a + db::tree_test), 0x0100u);
    EXPECT_EQ(read_u8(a + db::state) & 0x80, 0x80u);
    EXPECT_EQ(read_u8(b + db::state) & 0x80, 0u);  // kind 2
    EXPECT_EQ(read_u32(b + db::display_list), read_u32(rec));
    // Kind 7 and a group the level lacks: no model, nothing to draw or load.
    for (const vaddr o : {c, d}) {
        EXPECT_EQ(read_u32(o + db::display_list), 0u);
        EXPECT_EQ(read_u32(o + db::source_vertices), 0u);
        EXPECT_EQ(read_u32(o + db::vertex_buffers), 0u);
    }
    EXPECT_EQ(read_u16(c + db::model_id), 0x8004u);
    // A second kind-1 object of group 4 shares the first's model.
    const vaddr e = object_at(4);
    EXPECT_EQ((std::vector<uint32_t>{read_u32(e + db::display_list), read_u32(e + db::source_vertices), read_u16(e + db::vertex_count)}),
              (std::vector<uint32_t>{read_u32(rec), rec + 0x28, 4}));
    // Each object that resolved its own group loads the textures once more,
    // as the level's own do; one that shares loads nothing.
    EXPECT_EQ(neighbours.count(game::fn::gfx_dl_load_textures), 2u);
    for (const auto& load : neighbours.calls_to(game::fn::gfx_dl_load_textures)) {
        EXPECT_EQ(load.words({"flag", "add_ref", "retain"}), (std::vector<uint32_t>{0, 1, 0x3F}));
    }
}

TEST_F(LevelObjects, PlacementWritesMatricesOrWorldVerticesAndProbesFloors) {
    test::LevelBuilder level;
    level.model(5, {{{1, 0, 3}, {0, 2, 0}, {-91, -171, -251}}, {}});
    // Scaled by 1.25 the copies' world vertices fall between whole numbers,
    // the third below zero: each truncates toward zero.
    Record copies = object(0, 5);
    copies.u8(op::flags, 0x01);
    for (uint32_t k = 0; k < 3; k++) copies.f32(op::scale + 4 * k, 1.25f);
    Record no_mesh = object(0, 5, 40);
    no_mesh.u8(op::collision, 0x20);
    Record cleared = object(0, 5);
    cleared.u8(op::no_collision, 1);
    level.records(test::level_path::first_objects(33), {object(0, 5), copies, no_mesh, cleared});
    level.put(cartridge);
    build(33);
    write_u32(object_at(2) + db::routine, game::fn::dbobj_handler_unset.address);  // a placeholder routine
    write_u8(object_at(2) + db::state, 0x80);
    // Two routines whose objects take the fixed matrix as routine-less ones do.
    write_u32(object_at(1) + db::routine, game::fn::event_start_update.address);
    write_u32(object_at(3) + db::routine, game::fn::texture_scroll_update.address);
    // Last level's words and bytes in the objects' side arrays.
    for (uint32_t i = 0; i < 4; i++) {
        write_u32(read_u32(game::dbobj_vertex_buffers) + 4 * i, 0x80700000 + i);
        write_u8(read_u32(game::dbobj_buffer_timers) + i, static_cast<uint8_t>(0x40 + i));
    }
    write_f32(game::level_objects::probe_extents, -150.5f);
    write_f32(game::level_objects::probe_extents + 4, 325.25f);
    write_u32(game::level_objects::parity_matrix_words, game::level_objects::matrix_arrays);
    write_u32(game::level_objects::parity_matrix_words + 4, game::level_objects::matrix_arrays + 4);
    write_u8(game::frame_parity, 1);
    std::vector<uint32_t> refreshed;
    neighbours.fake(game::fn::col_update_dynamic_meshes, [&](uint8_t*, recomp_context*) {
        const test::DeclaredCall update = neighbours.last(game::fn::col_update_dynamic_meshes);
        EXPECT_EQ(update.words({"n", "mode"}), (std::vector<uint32_t>{1, 1})) << "one id a call";
        refreshed.push_back(read_u16(update.address("ids")));
    });
    neighbours.fake(game::fn::col_probe_surfaces, [this](uint8_t* rdram, recomp_context*) {
        const test::DeclaredCall probe = neighbours.last(game::fn::col_probe_surfaces);
        game::write_u32(rdram, probe.address("tri_out"), 0x5151);
        game::write_f32(rdram, probe.address("floor_out"), -77.0f);
    });
    call(game::dbobj_place_all, 33u);

    const vaddr parity0 = read_u32(game::level_objects::matrix_arrays);
    const vaddr parity1 = read_u32(game::level_objects::matrix_arrays + 4);
    // Object 0: the same fixed-point matrix in both parities, translation 100.
    EXPECT_EQ(read_u32(parity0 + 12 * 2), read_u32(parity1 + 12 * 2));
    EXPECT_EQ(read_u16(parity1 + 24), 100u);
    // Object 1: world-space vertices in both buffers, no matrix.
    const vaddr a = read_u32(object_at(1) + db::vertex_buffers), b = read_u32(object_at(1) + db::vertex_buffers + 4);
    EXPECT_NE(a, b);
    EXPECT_EQ(static_cast<int16_t>(read_u16(a + 16 + 2)), 202);
    EXPECT_EQ(read_u16(b + 16 + 2), read_u16(a + 16 + 2));
    const auto s16 = [&](vaddr at) { return static_cast<int16_t>(read_u16(at)); };
    EXPECT_EQ(s16(a) - s16(a + 16), 1) << "vertex 0 is 1.25 along x and 3.75 along z from vertex 1";
    EXPECT_EQ(s16(a + 4) - s16(a + 16 + 4), 3);
    EXPECT_EQ((std::array{s16(a + 32), s16(a + 32 + 2), s16(a + 32 + 4)}), (std::array<int16_t, 3>{-13, -13, -13}))
        << "(-91, -171, -251) x 1.25 + (100, 200, 300) is -13.75 on each axis";
    for (uint32_t i = 0; i < 3 * 16; i += 4) EXPECT_EQ(read_u32(b + i), read_u32(a + i)) << i;
    EXPECT_EQ(read_u32(parity1 + 64 + 24), 0u);
    // Matrix kind 3 for objects without a routine and for the two routines;
    // the placeholder is gone.
    for (const uint32_t i : {0u, 1u, 3u}) EXPECT_EQ(read_u8(object_at(i) + db::matrix_kind), 3u) << i;
    EXPECT_EQ(read_u8(object_at(2) + db::matrix_kind), 0u);
    EXPECT_EQ(read_u32(object_at(2) + db::routine), 0u);
    // The side arrays start the level clear.
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(read_u32(read_u32(game::dbobj_vertex_buffers) + 4 * i), 0u) << i;
        EXPECT_EQ(read_u8(read_u32(game::dbobj_buffer_timers) + i), 0u) << i;
    }
    // Updated objects refresh their collision mesh, but object 2 keeps out
    // of collision.
    EXPECT_EQ(refreshed, (std::vector<uint32_t>{0, 1, 3}));
    // Floor probes: not for the object with no_collision 1.
    const auto probes = neighbours.calls_to(game::fn::col_probe_surfaces);
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ((std::array{probes[0].f32("x"), probes[0].f32("y"), probes[0].f32("z"), probes[0].f32("y_ref")}),
              (std::array{100.0f, 200.0f, 300.0f, 200.0f}))
        << "under the object, from its own height";
    EXPECT_EQ(probes[0].u32("skip_object"), 1u) << "the object's own id + 1";
    EXPECT_EQ((std::array{probes[0].f32("gather_lo"), probes[0].f32("gather_hi")}), (std::array{-150.5f, 325.25f}));
    // Only the floor is asked for: an upper surface would have the probe
    // gather the second window's objects and cache their meshes too.
    EXPECT_EQ(probes[0].words({"corners_out", "upper_out", "set_out", "character"}), (std::vector<uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(read_u32(object_at(0) + db::update_state), 0x5151u);
    EXPECT_EQ(read_f32(object_at(0) + db::update_state_b), -77.0f);
}

} // namespace level_objects_test
