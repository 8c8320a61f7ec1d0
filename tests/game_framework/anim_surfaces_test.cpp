/*
 * Runs the animated surface routines over emulated memory and checks the records, heap blocks and
 * display list words they leave behind. Points planted in a table go through the update, which
 * walks them in sorted order and builds one quad for each point in reach. The draw step then turns
 * the quad buffer into commands, with queued flipbook billboards added behind the surfaces.
 * AnimSurfaces covers the first half from planted points; SurfaceDrawing skips the update and
 * plants quads directly. Sort axis, phases, use flags and counts live in emulated memory and carry
 * over between calls in one test, so tests that call repeatedly reset what they depend on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/framework/anim_surfaces.h"
#include "game/framework/scene_effect_routines.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/world_pass.h"
#include "game/hud/trig.h"
#include "game/kernel/cart_reads.h"
#include "game/kernel/heap.h"
#include "game/kernel/inflate.h"
#include "game/kernel/segment_library.h"
#include "game/screen_globals.h"
#include "game/sprite_particles/particle_bursts.h"
#include "support/display_list_decoder.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/heap_walk.h"

namespace anim_surfaces_test {

using game::vaddr;
using namespace game::anim_surface_data;
namespace sp = game::surface_point;
namespace sq = game::surface_quad;

constexpr vaddr point_table = 0x80300000, camera = 0x80310000, list = 0x80320000, strip = 0x80330000;
constexpr float pi = 3.14159265f;

// The fields of a point record that the tests vary. Phases are stored four to a kind, two bytes
// each, so the default phase index 60 lies outside the phases of the low kinds that the tests set
// by hand. The defaults give a quad reaching 4 x 2 = 8 units to each side and 4 x 5 = 20 units
// high.
struct Point {
    int16_t x, y, z;
    uint8_t kind = 0, phase_index = 60;
    int8_t width = 2, height = 5;
};

// A room's surfaces: kinds of type 1 (quiet) with two frames, the camera
// high above the player, no callbacks; the real heap and maths, the sparks,
// the cartridge read and the inflate recorded.
class AnimSurfaces : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        neighbours.fake(game::fn::rom_dma_read);
        neighbours.fake(game::fn::inflate);
        neighbours.fake(game::fn::surface_emitter_spawn);
        // Answers with the list pointer it was given, so the colour step adds no commands and the
        // draw tests can count display list words from a known place.
        neighbours.fake(game::fn::gfx_level_colours, [this](uint8_t*, recomp_context* c) {
            c->r2 = game::reg_of(neighbours.last(game::fn::gfx_level_colours).address("list"));
        });
        // Recorded but still computed by the real routine. Distances therefore stay true while the
        // tests can count how often points were measured.
        neighbours.fake(game::fn::dist3d_approx, [](uint8_t* r, recomp_context* c) { game::dist3d_approx(r, c); });
        write_f32(heading_bound, 315.0f);
        write_f32(heading_to_radians, pi / 180.0f);
        write_f32(billboard_to_radians, pi / 180.0f);
        write_u32(quad_limit, 110);
        write_u32(points, point_table);
        write_u32(game::scene_fx_data::frame_ticks, 1);
        write_u32(sort_axis, 0);
        // In a type's row, the byte at 1 is the number of frames and the halfword at 2 the bytes
        // per frame. Type 1 therefore needs a block of 2 x 0x100 bytes for its textures, the size
        // the loading tests expect.
        write_u8(surface_types + surface_type_row * 1 + 1, 2);
        write_u16(surface_types + surface_type_row * 1 + 2, 0x100);
        for (uint32_t k = 0; k < kinds; k++) {
            write_u8(kind_types + k, 1);
            write_u8(kind_frame_counts + k, 2);
            write_u8(kind_draw_modes + k, 1);
            // Texture extents are in 1/32 texel and stop one unit short of the edge: 16 texels
            // wide gives 511 and 8 texels high gives 255, the s and t found later at the quad's
            // far corners.
            write_u16(kind_extents + 4 * k, 32 * 16 - 1);
            write_u16(kind_extents + 4 * k + 2, 32 * 8 - 1);
        }
        write_u32(game::camera_records, camera);
        write_f32(camera + game::camera_record::eye[1], 5000.0f);
    }

    // Writes the records in the order given and sets the count, leaving a record's other bytes,
    // such as its disturbed state, as they were. Tests that go on to update list their points by
    // ascending x, which is the order that sort_axis 0 stands for; a list in another order would
    // contradict the axis in memory.
    void plant(const std::vector<Point>& ps) {
        for (size_t i = 0; i < ps.size(); i++) {
            const vaddr p = point_table + sp::size * static_cast<uint32_t>(i);
            write_u16(p + sp::x, static_cast<uint16_t>(ps[i].x));
            write_u16(p + sp::y, static_cast<uint16_t>(ps[i].y));
            write_u16(p + sp::z, static_cast<uint16_t>(ps[i].z));
            write_u8(p + sp::kind, ps[i].kind);
            write_u8(p + sp::phase_index, ps[i].phase_index);
            write_u8(p + sp::width, static_cast<uint8_t>(ps[i].width));
            write_u8(p + sp::height, static_cast<uint8_t>(ps[i].height));
        }
        write_u32(point_count, static_cast<uint32_t>(ps.size()));
    }

    // Places the player at (px, 0, pz) and the camera's eye at (0, 5000, 0), too far from the
    // points for the camera fade to act. The heading travels as raw float bits because the
    // arguments are passed as words.
    void update(float heading, int32_t px = 0, int32_t pz = 0) {
        call(game::anim_surface_update, static_cast<uint32_t>(px), 0u, static_cast<uint32_t>(pz), update_radius,
             game::float_bits(heading), 0u, 5000u, 0u);
    }

    // There are two buffer pointers, and the low bit of the frame parity picks one. Zero means
    // that the update found nothing to build, so a test that expects quads should check the count
    // before reading through it.
    vaddr buffer() { return read_u32(quad_buffers + 4 * (read_u8(game::frame_parity) & 1)); }
    uint32_t built() { return read_u32(quad_count); }
    // The texture tags of the built quads, in walk order.
    std::vector<uint16_t> textures() {
        std::vector<uint16_t> out;
        for (uint32_t q = 0; q < built(); q++) out.push_back(read_u16(buffer() + sq::size * q + sq::texture));
        return out;
    }
    int16_t s16(vaddr a) { return static_cast<int16_t>(read_u16(a)); }
};

TEST_F(AnimSurfaces, TheHeadingPicksTheAxisAndDirectionOfTheWalk) {
    struct Case {
        float heading;
        uint32_t axis;
        bool ascending;
    };
    const Case cases[] = {{100.0f, 0, true}, {200.0f, 1, false}, {300.0f, 0, false}, {10.0f, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        // Kind k lies at x = 100 k and z = -100 k: the two axes sort them
        // in opposite orders, so the walk's order names the axis too.
        std::vector<Point> ps;
        for (uint8_t k = 0; k < 5; k++)
            ps.push_back({static_cast<int16_t>(100 * k - 200), 0, static_cast<int16_t>(200 - 100 * k), k});
        plant(ps);
        // The fresh table is in x order again, so the axis has to say so. Left at 1 from the case
        // before, it would claim a z order that the new records do not have.
        write_u32(sort_axis, 0);
        update(c.heading);
        EXPECT_EQ(read_u32(sort_axis), c.axis);
        std::vector<uint16_t> by_x = {0, 26, 52, 78, 104};
        std::vector<uint16_t> expected = by_x;
        // by_x lists the tags by rising kind, which is rising x and falling z. The walk runs the
        // other way when it ascends on z or descends on x, and the comparison is true in just
        // those two cases: heading 10 (axis 1, ascending) and heading 300 (axis 0, descending).
        if (c.ascending == (c.axis == 1)) std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(textures(), expected);
    }
}

TEST_F(AnimSurfaces, AQuadFacesTheCameraWithItsTagsColoursAndExtents) {
    // The low bits of the kind byte select kind 3, and the 0x40 above them goes with the vertex
    // colour checked below. Phase index 12 is 4 x 3, the first of kind 3's own phases.
    plant({{100, 20, 300, static_cast<uint8_t>(0x40 | 3), 12, 2, 5}});
    write_u16(kind_phases + 2 * 12, 0x1C0);  // frame 1
    update(0.0f);
    ASSERT_EQ(built(), 1u);
    const vaddr q = buffer();
    EXPECT_EQ(read_u16(q + sq::texture), 26 * 3 + 1);
    EXPECT_EQ(read_u16(q + sq::layer), 1);
    EXPECT_EQ(read_u16(q + sq::width), 2);
    EXPECT_EQ(read_u16(q + sq::height), 5);
    // Heading 0: the quad's horizontal edge runs along x, 4 x width each side.
    const int16_t corners[4][5] = {{108, 20, 300, 0, 0}, {92, 20, 300, 511, 0}, {92, 40, 300, 511, 255}, {108, 40, 300, 0, 255}};
    for (uint32_t v = 0; v < 4; v++) {
        SCOPED_TRACE(v);
        const vaddr vertex = q + game::dl_vertex::size * v;
        EXPECT_EQ(s16(vertex), corners[v][0]);
        EXPECT_EQ(s16(vertex + 2), corners[v][1]);
        EXPECT_EQ(s16(vertex + 4), corners[v][2]);
        EXPECT_EQ(s16(vertex + sq::s), corners[v][3]);
        EXPECT_EQ(s16(vertex + sq::t), corners[v][4]);
        EXPECT_EQ(read_u8(vertex + sq::colour), 0xDF) << "brightness 2";
        EXPECT_EQ(read_u8(vertex + sq::colour + 3), read_u8(q + sq::opacity));
    }
    // With a single point, the kind's nearest distance is that point's own. Opacity is half of
    // what remains to the radius of 1500, capped at 255, so a point is fully opaque up to a
    // distance of 990: (1500 - 990) >> 1 = 255. This one is well inside that.
    EXPECT_EQ(read_u8(q + sq::opacity), std::min((1500 - read_u32(kind_nearest + 4 * 3)) >> 1, 255u));
}

// The turn of the quads: the heading times K handed to cosf and sinf (faked
// to answer 0.6 and 0.8: cw 76, sw 102), dx = (w cw) >> 5 and dz = (w sw) >> 5
// by arithmetic shifts, so a width of -3 gives (-8, -10), a division (-7, -9).
TEST_F(AnimSurfaces, QuadsTurnByTheHeadingsCosineAndSine) {
    neighbours.fake(game::fn::cosf, [](uint8_t*, recomp_context* c) { c->f0.fl = 0.6f; });
    neighbours.fake(game::fn::sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = 0.8f; });
    plant({{100, 20, 300, 0, 60, 2, 5}, {100, 40, 400, 1, 60, -3, 6}});
    update(30.0f);
    ASSERT_EQ(built(), 2u);
    EXPECT_EQ(neighbours.last(game::fn::cosf).f32("x"), 30.0f * (pi / 180.0f));
    EXPECT_EQ(neighbours.last(game::fn::sinf).f32("x"), 30.0f * (pi / 180.0f));
    // The first quad has dx = (2 x 76) >> 5 = 4 and dz = (2 x 102) >> 5 = 6. Corner 0 is the point
    // plus dx in x and minus dz in z, (104, 294), and corner 1 mirrors it. The second quad's
    // negative width swaps the sides: 100 - 8 = 92 and 400 + 10 = 410. Heights 5 and 6 raise the
    // tops by 20 and 24.
    const int16_t corners[2][4][3] = {{{104, 20, 294}, {96, 20, 306}, {96, 40, 306}, {104, 40, 294}},
                                      {{92, 40, 410}, {108, 40, 390}, {108, 64, 390}, {92, 64, 410}}};
    for (uint32_t q = 0; q < 2; q++) {
        for (uint32_t v = 0; v < 4; v++) {
            SCOPED_TRACE(std::to_string(q) + " " + std::to_string(v));
            const vaddr vertex = buffer() + sq::size * q + game::dl_vertex::size * v;
            EXPECT_EQ((std::array{s16(vertex), s16(vertex + 2), s16(vertex + 4)}),
                      (std::array{corners[q][v][0], corners[q][v][1], corners[q][v][2]}));
        }
    }
}

TEST_F(AnimSurfaces, APointOnTheBandsNearEdgeStartsTheWalkAndOneAtItsFarEdgeEndsIt) {
    // Heading 100 walks x upwards and stops below player x + 1500.
    plant({{0, 0, 100}, {100, 0, 100}, {1500, 0, 0}});
    update(100.0f);
    EXPECT_EQ(built(), 2u);
    // Each point that is shown is measured twice, once from the player and once from the camera,
    // so two quads make four calls. The point at x 1500 ends the walk before it is measured.
    EXPECT_EQ(neighbours.count(game::fn::dist3d_approx), 4u) << "the edge point is never measured";
    // Heading 300 walks x downwards and stops above player x - 1500: with
    // every point at or below that edge there is no buffer and nothing moves.
    plant({{-1600, 0, 0}, {-1500, 0, 0}});
    write_u16(disturbance_point, 7);
    write_u16(kind_phases, 0x40);
    update(300.0f);
    EXPECT_EQ(buffer(), 0u);
    EXPECT_EQ(built(), 0u);
    EXPECT_EQ(read_u16(kind_phases), 0x40);
    EXPECT_EQ(read_u16(disturbance_point), 7) << "the disturbance point waits for a frame with quads";

    // A point exactly on the near edge is where the search stops: the walk
    // starts with it, measures it and, at the radius, makes no quad of it.
    plant({{-1600, 0, 0}, {-1500, 0, 0}, {0, 0, 0}, {100, 0, 0}});
    write_u32(sort_axis, 0);
    // Calls recorded by the first update would otherwise be added to this count. Expected here is
    // one call for the point at -1500, which fails on the player's distance and never reaches the
    // camera's, plus two each for the points at 0 and 100.
    neighbours.clear_calls();
    update(100.0f);
    EXPECT_EQ(built(), 2u);
    EXPECT_EQ(neighbours.count(game::fn::dist3d_approx), 5u) << "the edge point once, out of reach; the others twice";
}

TEST_F(AnimSurfaces, AtMost110QuadsAreBuilt) {
    std::vector<Point> ps;
    for (int16_t i = 0; i < 120; i++) ps.push_back({static_cast<int16_t>(-600 + 10 * i), 0, 200});
    plant(ps);
    update(100.0f);
    EXPECT_EQ(built(), 110u);
    // The buffer is sized for the points plus three flipbook quads, but for no more than the quad
    // limit: 120 + 3 is cut to 110 here, while the two points below get 2 + 3 = 5.
    EXPECT_EQ(game::heap::data_size(rdram, buffer()), 110u * sq::size);
    const vaddr last = buffer() + sq::size * 109;
    // Corners 0 and 1 lie the same distance to either side of the point, so their mean gives back
    // its x. For the quad at index 109 that is -600 + 1090 = 490, which shows that the surplus is
    // cut from the end of the walk.
    EXPECT_EQ((s16(last) + s16(last + game::dl_vertex::size)) / 2, -600 + 10 * 109) << "the first 110 in walk order";
    // A small room gets room for the three flipbook quads behind its own.
    plant({{0, 0, 200}, {10, 0, 200}});
    update(100.0f);
    EXPECT_EQ(game::heap::data_size(rdram, buffer()), (2u + flipbook_capacity) * sq::size);
}

TEST_F(AnimSurfaces, NearAndFarPointsAndTheCameraFade) {
    struct Case {
        int16_t x;
        bool shown;
        uint8_t opacity;
    };
    // The player at x 1000, the camera at 0. At 190 from the camera the
    // fade distance is halfway between the player's 810 and the radius.
    const Case cases[] = {{140, false, 0}, {190, true, (1500 - 1155) >> 1}, {2400, true, (1500 - 1400) >> 1}, {-600, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        plant({{c.x, 0, 0}});
        call(game::anim_surface_update, 1000u, 0u, 0u, update_radius, game::float_bits(100.0f), 0u, 0u, 0u);
        ASSERT_EQ(built(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(read_u8(buffer() + sq::opacity), c.opacity);
        }
    }
}

TEST_F(AnimSurfaces, FirstUseLoadsTheFramesThatTheNextStepInflates) {
    write_u32(kind_sources + source_rom, 0x00123400);
    write_u32(kind_sources + source_size, 0x80);
    plant({{0, 0, 300}});
    update(100.0f);
    const vaddr frames = read_u32(kind_textures), staged = read_u32(kind_sources + source_staged);
    ASSERT_NE(frames, 0u);
    ASSERT_NE(staged, 0u);
    EXPECT_EQ(read_u8(kind_sources + source_used), 1);
    EXPECT_EQ(game::heap::data_size(rdram, frames), 2u * 0x100);
    EXPECT_EQ(read_u32(kind_textures + 4), frames + 0x100);
    // The pointer row has 26 slots and is filled to its end at the type's frame stride, although
    // the block holds just two frames. A frame number therefore has to stay below the type's frame
    // count, or its pointer leads past the block.
    EXPECT_EQ(read_u32(kind_textures + 4 * 25), frames + 25 * 0x100);
    const auto reads = neighbours.calls_to(game::fn::rom_dma_read);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].u32("addr"), 0x00123400u);
    EXPECT_EQ(reads[0].address("dst"), staged);
    EXPECT_EQ(reads[0].u32("size"), 0x80u);
    EXPECT_EQ(reads[0].u32("wait"), 1u);
    // The next frame inflates into the frames and frees the staged block.
    write_u32(0x8003809C, 0x80370000);
    call(game::anim_surface_inflate_pending);
    const auto inflates = neighbours.calls_to(game::fn::inflate);
    ASSERT_EQ(inflates.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{inflates[0].address("source"), inflates[0].address("destination"), inflates[0].address("work_area")}),
              (std::vector<uint32_t>{staged, frames, 0x80370000u}));
    EXPECT_EQ(read_u32(kind_sources + source_staged), 0u);
    // Used again: no second read.
    update(100.0f);
    EXPECT_EQ(neighbours.count(game::fn::rom_dma_read), 1u);
    // A frame's first use of loaded frames renews their three-frame life.
    write_u32(frames - 4, (read_u32(frames - 4) & 0x00FFFFFF) | 0x03000000);
    write_u8(kind_sources + source_used, 0);
    update(100.0f);
    EXPECT_EQ(read_u8(kind_sources + source_used), 1);
    EXPECT_EQ(read_u32(frames - 4) >> 24, 4u);
    EXPECT_EQ(neighbours.count(game::fn::rom_dma_read), 1u);
}

// Frames or a staged block the heap cannot hold: whatever was taken goes
// back and nothing is read; the kind stays unloaded for a later frame.
TEST_F(AnimSurfaces, BlocksTheHeapCannotHoldLeaveTheKindUnloaded) {
    write_u32(kind_sources + source_rom, 0x00123400);
    write_u32(kind_sources + source_size, 0x80);
    uint32_t refused = 2 * 0x100;  // the frames, then the staged block
    // Refuses requests of exactly one size and passes the others to the real heap. The size is
    // captured by reference, so the loop can move the refusal from the frames to the staged block
    // without a new fake. The quad buffer for one point takes neither size and is still allocated.
    neighbours.fake(game::fn::heap_alloc_block, [&refused](uint8_t* r, recomp_context* c) {
        if (U32(c->r4) == refused) {
            c->r2 = 0;
            return;
        }
        game::heap_alloc_block(r, c);
    });
    plant({{0, 0, 300}});
    for (uint32_t size : {2u * 0x100, 0x80u}) {
        SCOPED_TRACE(size);
        refused = size;
        // Counted anew for each size, before the update takes anything. The update does keep its
        // quad buffer, so that is freed by hand below; any block still extra after that would be a
        // frames or staged block that was not given back.
        const size_t before = test::heap_blocks(rdram).size();
        update(100.0f);
        EXPECT_EQ(read_u32(kind_textures), 0u);
        EXPECT_EQ(read_u32(kind_sources + source_staged), 0u);
        EXPECT_EQ(neighbours.count(game::fn::rom_dma_read), 0u);
        game::heap::free(rdram, &ctx, buffer());
        EXPECT_EQ(test::heap_blocks(rdram).size(), before) << "nothing kept";
        EXPECT_TRUE(test::heap_consistent(rdram));
    }
}

TEST_F(AnimSurfaces, TheDriverDropsUnusedKindsButKeepsTheirBlocks) {
    write_u32(kind_sources + 16 * 4 + source_rom, 0x00200000);
    write_u32(kind_sources + 16 * 4 + source_size, 0x40);
    plant({{0, 0, 300, 4}});
    // Player 0 and camera 0's eye at places that tell x from z: the eye 173
    // from the point, within the camera fade.
    write_f32(game::character_of_slot(0) + game::character_record::pos[0], 11.0f);
    write_f32(game::character_of_slot(0) + game::character_record::pos[1], 30.0f);
    write_f32(game::character_of_slot(0) + game::character_record::pos[2], -17.0f);
    write_f32(camera + game::camera_record::view_yaw, 100.0f);
    write_f32(camera + game::camera_record::eye[0], -150.0f);
    write_f32(camera + game::camera_record::eye[1], 40.0f);
    write_f32(camera + game::camera_record::eye[2], 260.0f);
    call(game::anim_surface_frame_driver);
    // The expected arguments are point minus player: 0 - 11, 0 - 30 and 300 + 17 = 317. Since the
    // three differ in size, a swapped axis or a distance taken from the eye would give another
    // result.
    EXPECT_EQ(read_u32(kind_nearest + 4 * 4), call(game::dist3d_approx, static_cast<uint32_t>(-11), static_cast<uint32_t>(-30), 317u))
        << "measured from the player";
    ASSERT_EQ(built(), 1u);
    // The figures agree with a fade that starts 140 from the eye and runs over 100 units: 173 -
    // 140 = 33, (1500 - 329) x 33 / 100 = 386, and 1500 - 386 = 1114. The opacity is then 386 >> 1
    // = 193.
    EXPECT_EQ(read_u8(buffer() + sq::opacity), (1500 - 1114) >> 1) << "329 from the player, faded by the eye's 173";
    const vaddr frames = read_u32(kind_textures + kind_textures_stride * 4);
    const vaddr staged = read_u32(kind_sources + 16 * 4 + source_staged);
    ASSERT_NE(frames, 0u);
    EXPECT_EQ(neighbours.count(game::fn::rom_dma_read), 1u);
    // The point goes out of reach in the frame its data was staged: the
    // kind loses both references, and the inflate step finds nothing.
    write_f32(game::character_of_slot(0) + game::character_record::pos[0], 10000.0f);
    write_u8(kind_sources + source_used, 1);  // kind 0, used in an earlier frame
    call(game::anim_surface_frame_driver);
    EXPECT_EQ(read_u8(kind_sources + source_used), 0) << "every kind starts the frame unused";
    EXPECT_EQ(read_u32(kind_textures + kind_textures_stride * 4), 0u);
    EXPECT_EQ(read_u32(kind_sources + 16 * 4 + source_staged), 0u);
    EXPECT_EQ(read_u8(kind_sources + 16 * 4 + source_used), 0) << "not used this frame";
    call(game::anim_surface_inflate_pending);
    EXPECT_EQ(neighbours.count(game::fn::inflate), 0u);
    // The staged block stays a level block: the level's release reclaims it.
    EXPECT_EQ(read_u32(staged - 4) >> 24, 1u);
    // No points: the driver does nothing at all.
    write_u32(point_count, 0);
    // Set by hand so that the driver's early return can be seen: with no points it leaves before
    // the step that clears the use flags, and the 1 survives.
    write_u8(kind_sources + 16 * 4 + source_used, 1);
    call(game::anim_surface_frame_driver);
    EXPECT_EQ(read_u8(kind_sources + 16 * 4 + source_used), 1);
}

TEST_F(AnimSurfaces, ReactingPointsSparkWhenDisturbedOrTouched) {
    write_u8(kind_types + 2, 0);  // type 0 reacts
    write_u8(kind_disturbed_frames + 2, 1);
    plant({{0, 0, 40, 2}, {300, 0, 0, 2}, {600, 0, 0, 1}});
    // Marks a spot 10 units from the second point. The update consumes the mark, which is why
    // disturbance_point reads 0 afterwards; the first point is set off by the player, who stands
    // 40 away from it.
    call(game::anim_surface_set_point, 310u, 0u, 0u);
    update(100.0f);
    // Indexes the table after the update may have sorted it. Heading 100 walks along x and the
    // points were planted by rising x, so index i still means the i-th planted point.
    auto state = [&](uint32_t i) { return read_u8(point_table + sp::size * i + sp::disturbed); };
    EXPECT_EQ(state(0), 34) << "touched by the player";
    EXPECT_EQ(state(1), 33) << "near the marked spot";
    EXPECT_EQ(state(2), 0) << "a quiet type never reacts";
    EXPECT_EQ(read_u16(disturbance_point), 0);
    const auto sparks = neighbours.calls_to(game::fn::surface_emitter_spawn);
    ASSERT_GE(sparks.size(), 2u);
    EXPECT_EQ((std::vector<uint32_t>{sparks[0].u32("x"), sparks[0].u32("y"), sparks[0].u32("z"), sparks[0].u32("tag")}),
              (std::vector<uint32_t>{0, 68, 40, 0xFF}));
    // A touched point counts down to the disturbed state and stays there,
    // showing the kind's disturbed frame.
    for (int f = 0; f < 3; f++) update(100.0f);
    EXPECT_EQ(state(0), 33);
    EXPECT_EQ(textures()[0], 26 * 2 + 1);
}

TEST_F(AnimSurfaces, AReactingKindOnItsFirstFrameSparksOnceAtARandomQuad) {
    write_u8(kind_types + 2, 0);
    // At 300 from the player, with no spot marked, the point itself is not set off. The one spark
    // expected here therefore comes from its kind being on its first frame, and it appears 68
    // above the point's y.
    plant({{0, 0, 300, 2}});
    neighbours.fake(game::fn::util_random, 0);  // the first quad
    update(100.0f);
    const auto sparks = neighbours.calls_to(game::fn::surface_emitter_spawn);
    ASSERT_EQ(sparks.size(), 1u);
    EXPECT_EQ(sparks[0].words({"x", "y", "z", "angle", "single", "tag", "group"}),
              (std::vector<uint32_t>{0, 68, 300, 0, 1, 0xFF, 0}))
        << "a single spark above the quad";
}

TEST_F(AnimSurfaces, PhasesAdvanceByFrameTicksAndPingPongBounces) {
    plant({{0, 0, 300}});
    write_u32(game::scene_fx_data::frame_ticks, 4);
    // Kind 0 loops through two frames; kind 1 has three and bounces; kind 2
    // has one frame and never moves.
    write_u8(kind_frame_counts + 1, 3);
    write_u32(ping_pong_kinds, 1u << 1);
    write_u8(kind_frame_counts + 2, 1);
    write_u16(kind_phases + 8 * 2, 0x80);
    // A looping kind moves 48 per tick, 192 here; 384 + 192 = 576 is past two frames and comes
    // back as 576 - 511 = 65. A bouncing kind moves 64 per tick, 256 here, between 0 and 3 x 256 -
    // 1 = 767: 768 is mirrored to 766 at the top, and 254 - 256 = -2 is mirrored to 2 at the
    // bottom.
    const int16_t bounce[] = {256, 512, 766, 510, 254, 2, 258};
    const int16_t loop[] = {192, 384, 65, 257, 449, 130, 322};
    for (size_t f = 0; f < std::size(bounce); f++) {
        SCOPED_TRACE(f);
        update(100.0f);
        EXPECT_EQ(s16(kind_phases + 8 * 1), bounce[f]);
        EXPECT_EQ(s16(kind_phases), loop[f]);
        EXPECT_EQ(s16(kind_phases + 8 * 2), 0x80);
    }
    // Nothing moves while the scene's animation stands.
    write_u8(game::scene_fx_data::anim_hold, 1);
    update(100.0f);
    EXPECT_EQ(s16(kind_phases + 8 * 1), bounce[std::size(bounce) - 1]);
}

// A bouncing kind with random turns: one draw in ten turns some phases back
// and holds, one in ten turns some forward and creeps, the rest go at half speed.
TEST_F(AnimSurfaces, RandomTurnsOfABouncingKind) {
    std::vector<int32_t> draws;  // the turns' draws; the spark step's quad draw after them takes 0
    neighbours.fake(game::fn::util_random, [&](uint8_t*, recomp_context* c) {
        if (draws.empty()) {
            c->r2 = 0;
            return;
        }
        c->r2 = draws.front();
        draws.erase(draws.begin());
    });
    plant({{0, 0, 300}});
    write_u32(game::scene_fx_data::frame_ticks, 4);
    write_u8(kind_frame_counts + 1, 3);
    write_u32(ping_pong_kinds, 1u << 1);
    write_u32(random_turn_kinds, 1u << 1);
    struct Case {
        std::vector<int32_t> draws;
        uint8_t directions, directions_after;
        std::array<int16_t, 4> phases_after;
    };
    // A set direction bit means backwards for that phase. Draw 20 ends in 0, so the second draw's
    // low four bits are added: 0x2 | 0x5 = 0x7, and nothing moves. Draw 31 ends in 1, so the
    // second draw is a mask: 0x6 & 0xC = 0x4, and only the third phase goes back, 300 to 299. Draw
    // 57 leaves the directions alone; phase 100 moves back by 128 to -28, is mirrored to 28 and
    // has its bit cleared.
    const Case cases[] = {
        {{20, 0x15}, 0x2, 0x7, {100, 200, 300, 400}},  // turned back, held
        {{31, 0x0C}, 0x6, 0x4, {101, 201, 299, 401}},  // turned forward, by 1
        {{57}, 0x1, 0x0, {28, 328, 428, 528}},         // 32 x 4, bouncing off 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draws.front());
        draws = c.draws;
        write_u8(kind_directions + 1, c.directions);
        for (uint32_t i = 0; i < 4; i++) write_u16(kind_phases + 8 * 1 + 2 * i, static_cast<uint16_t>(100 * (i + 1)));
        update(100.0f);
        // Shows that the update took at least the listed draws. Further draws are answered with 0
        // by the fake and are not counted.
        EXPECT_TRUE(draws.empty());
        EXPECT_EQ(read_u8(kind_directions + 1), c.directions_after);
        for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(s16(kind_phases + 8 * 1 + 2 * i), c.phases_after[i]) << i;
    }
}

TEST_F(AnimSurfaces, TheSortOrdersRecordsOnTheSelectedKey) {
    std::mt19937 generator(7);
    for (uint32_t axis : {0u, 1u}) {
        for (uint32_t n : {1u, 2u, 4u, 9u, 40u}) {
            std::vector<Point> ps;
            for (uint32_t i = 0; i < n; i++) {
                const auto v = static_cast<int16_t>(std::uniform_int_distribution<int>(-50, 50)(generator));
                // z is the negative of x, so a sort on the wrong key would leave the checked one
                // in falling order. The y holds the record's number, which lets the test recognise
                // the records after they have moved.
                ps.push_back({v, static_cast<int16_t>(i), static_cast<int16_t>(-v)});
            }
            if (n == 4) ps = {{9, 0, -9}, {1, 1, -1}, {8, 2, -8}, {5, 3, -5}};
            plant(ps);
            write_u32(sort_axis, axis);
            // Both bounds are inclusive indices, so a single record is sorted as the range 0 to 0.
            call(game::anim_surface_sort, 0u, n - 1);
            std::vector<int16_t> keys, heights;
            for (uint32_t i = 0; i < n; i++) {
                keys.push_back(s16(point_table + sp::size * i + (axis == 0 ? 0 : 4)));
                heights.push_back(s16(point_table + sp::size * i + 2));
            }
            EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << "axis " << axis << ", " << n << " records";
            std::sort(heights.begin(), heights.end());
            // The heights are put back in order first, since the sort shuffles them. Finding each
            // number from 0 to n - 1 shows that no record was lost or written twice.
            for (uint32_t i = 0; i < n; i++) EXPECT_EQ(heights[i], static_cast<int16_t>(i)) << "records move whole";
        }
    }
}

TEST_F(AnimSurfaces, PointCallbacksShapeTheirQuads) {
    struct Case {
        vaddr routine;
        int32_t phase_in, phase_out;
        uint32_t result;
        int16_t quad_y;
    };
    constexpr vaddr hold = game::fn::anim_surface_cb_hold.address, hop = game::fn::anim_surface_cb_hop.address;
    // Phase is read and written back through its pointer. The point's y is 100, so results of 313
    // and 236 are hops of 213 and 136 above it. The last row answers 1, which means no quad: the
    // phase is left as it came, and the quad's y keeps the 0 written before the call.
    const Case cases[] = {
        {hold, 0x2FF, 0x2FF, 0, 100}, {hold, 0x400, 0x300, 0, 100}, {hold, 0x600, 0x400, 0, 100},
        {hop, 0x80, 0x80, 0, 100},   {hop, 0x600, 0x200, 0, 313}, {hop, 0x900, 0x200, 0, 236},
        {hop, 0xB00, 0x300, 0, 100},
        {hop, 0xD00, 0xD00, 1, 0},
    };
    constexpr vaddr point = 0x80340000, quad = 0x80340100, phase = 0x80340200, opacity = 0x80340204;
    write_u16(point + sp::x, 5);
    write_u16(point + sp::y, 100);
    write_u16(point + sp::z, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase_in);
        write_u16(quad + sq::y, 0);
        write_u32(phase, static_cast<uint32_t>(c.phase_in));
        EXPECT_EQ(static_cast<uint32_t>(game::call_address(rdram, &ctx, c.routine, point, quad, phase, opacity)), c.result);
        EXPECT_EQ(static_cast<int32_t>(read_u32(phase)), c.phase_out);
        EXPECT_EQ(s16(quad + sq::y), c.quad_y);
    }
}

// A point whose callback answers non-zero makes no quad; the next point
// takes its place in the buffer.
TEST_F(AnimSurfaces, APointsCallbackCanDropItsQuad) {
    // The callback is reached through a chain of tables: kind 1 is given class 1, the selector
    // written next is 2, and row 2 of the callback table holds the routine's address at offset 4.
    // Kinds 0 and 2 keep class 0 and make no call, which is why one call is expected for three
    // points.
    write_u8(kind_callback_classes + 1, 1);
    write_u16(callback_selectors + 32 * 1, 2);
    write_u32(callback_table + callback_row * 2 + 4, game::fn::anim_surface_cb_hop.address);
    neighbours.fake(game::fn::anim_surface_cb_hop, 1u);
    plant({{0, 0, 0, 0}, {100, 0, 0, 1}, {200, 0, 0, 2}});
    update(100.0f);
    EXPECT_EQ(neighbours.count(game::fn::anim_surface_cb_hop), 1u);
    EXPECT_EQ(textures(), (std::vector<uint16_t>{0, 52})) << "kinds 0 and 2";
}

// The wobble speeds the phase by half within the type's frames and walks
// the height towards 41 by successive random values.
TEST_F(AnimSurfaces, TheWobbleWalksTheHeightTowards41) {
    std::vector<int32_t> draws;
    neighbours.fake(game::fn::util_random, [&](uint8_t*, recomp_context* c) {
        c->r2 = draws.front();
        draws.erase(draws.begin());
    });
    struct Case {
        int8_t height;
        std::vector<int32_t> draws;
        int8_t after;
    };
    // At 41 one draw is taken, and 13 mod 8 = 5 gives 41 - 5 + 4 = 40. Elsewhere a second draw is
    // reduced by the distance to 41, which is 9 from 50 and 11 from 30, then halved and used as a
    // step towards 41: 7 gives 3 in both cases. With 11 mod 8 = 3, the results are 50 - 3 - 3 + 4
    // = 48 and 30 + 3 + 3 - 4 = 32.
    const Case cases[] = {
        {41, {13}, 40},       // 41 - 5 + 4
        {50, {11, 7}, 48},    // 50 - (7 mod 9 >> 1) - 11 mod 8 + 4
        {30, {11, 7}, 32},    // 30 + (7 mod 11 >> 1) + 11 mod 8 - 4
    };
    constexpr vaddr point = 0x80340000, quad = 0x80340100, phase = 0x80340200, opacity = 0x80340204;
    // The number of frames that bounds the phase comes from the type in the point record, so the
    // wobble needs this byte set as well as the type's row.
    write_u8(point + sp::surface_type, 2);
    write_u8(surface_types + surface_type_row * 2 + 1, 4);  // 4 frames: phases below 1024
    write_u16(point + sp::x, 5);
    write_u16(point + sp::y, 100);
    write_u16(point + sp::z, 7);
    const auto& wobble = game::fn::anim_surface_cb_wobble;
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.height});
        draws = c.draws;
        write_u8(point + sp::height, static_cast<uint8_t>(c.height));
        write_u32(phase, 0x200);
        EXPECT_EQ(wobble(rdram, &ctx, game::into(point), game::into(quad), game::into(phase), game::into(opacity)), 0u);
        EXPECT_TRUE(draws.empty());
        EXPECT_EQ(static_cast<int8_t>(read_u8(point + sp::height)), c.after);
        EXPECT_EQ(read_u32(phase), 0x300u);
        EXPECT_EQ((std::array{s16(quad + sq::x), s16(quad + sq::y), s16(quad + sq::z)}), (std::array<int16_t, 3>{5, 100, 7}));
    }
    // Past the frames the phase comes round by them.
    draws = {0};
    write_u8(point + sp::height, 41);
    write_u32(phase, 0x300);
    wobble(rdram, &ctx, game::into(point), game::into(quad), game::into(phase), game::into(opacity));
    EXPECT_EQ(read_u32(phase), 1152u - 1024u);
}

TEST_F(AnimSurfaces, OffsetByDistanceDriftsAndFadesFrom1536) {
    struct Case {
        int32_t distance;
        uint8_t alpha;
        int16_t x, y;
        uint8_t alpha_out;
        int32_t distance_out;
    };
    // Distance and alpha are passed by address and changed in place. Up to and including 1536
    // nothing changes. At 4096 the position moves by (10, 40), alpha becomes 25600 / 41 = 624 and
    // 624 >> 4 = 39, and the distance is cut back to 1536; z is copied as it is.
    const Case cases[] = {
        {1535, 200, 10, 20, 200, 1535},
        {1536, 200, 10, 20, 200, 1536},
        {4096, 200, 10 + 16 - 6, 20 + 64 - 24, (200 * 128 / 41) >> 4, 1536},
    };
    constexpr vaddr source = 0x80340000, destination = 0x80340100, distance = 0x80340200, alpha = 0x80340204;
    write_u16(source, 10);
    write_u16(source + 2, 20);
    write_u16(source + 4, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        write_u32(distance, static_cast<uint32_t>(c.distance));
        write_u8(alpha, c.alpha);
        EXPECT_EQ(call(game::offset_by_distance, source, destination, distance, alpha), 0);
        EXPECT_EQ(s16(destination), c.x);
        EXPECT_EQ(s16(destination + 2), c.y);
        EXPECT_EQ(s16(destination + 4), 30);
        EXPECT_EQ(read_u8(alpha), c.alpha_out);
        EXPECT_EQ(static_cast<int32_t>(read_u32(distance)), c.distance_out);
    }
}

// Tests the drawing half alone. Its quads are written by hand with tags and extents but no
// positions, so the tests look at the commands, and at vertices only for the billboards that the
// draw step adds itself.
class SurfaceDrawing : public AnimSurfaces {
protected:
    // Three quads in this frame's buffer: textures and layers as given.
    void quads(std::initializer_list<std::pair<uint16_t, uint16_t>> tags) {
        write_u32(quad_buffers, 0x80350000);
        write_u32(point_count, 3);
        uint32_t q = 0;
        for (auto [texture, layer] : tags) {
            const vaddr at_q = 0x80350000 + sq::size * q++;
            write_u16(at_q + sq::texture, texture);
            write_u16(at_q + sq::layer, layer);
            write_u16(at_q + sq::extent_s, 32 * 16 - 1);
            write_u16(at_q + sq::extent_t, 32 * 8 - 1);
        }
        write_u32(quad_count, q);
    }
    // The draw step takes the address of a list pointer and advances the pointer past what it
    // writes. Resetting it first and decoding from the start up to the new value yields just the
    // commands of this call.
    std::vector<std::string> draw(uint32_t layer) {
        write_u32(0x80360000, list);
        call(game::anim_surface_draw, 0x80360000u, layer);
        return test::display_list_texts(rdram, list, read_u32(0x80360000));
    }
    static std::vector<std::string> only(const std::vector<std::string>& all, const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& t : all)
            if (t.rfind(prefix, 0) == 0) out.push_back(t);
        return out;
    }
};

TEST_F(SurfaceDrawing, QuadsOfOneTextureShareALoad) {
    for (uint32_t t : {0u, 1u, 26u}) write_u32(kind_textures + 4 * t, 0x80380000 + 0x1000 * t);
    // The tags run A, B, A. After drawing the first quad, the step looks for others with the
    // loaded texture and draws the third before it loads B for the second, so vertices 8 to 11
    // come before 4 to 7 and two loads serve three quads.
    quads({{0, 1}, {26, 1}, {0, 1}});
    const auto texts = draw(1);
    EXPECT_EQ(texts.front(), "call display list 0x8008CFA0");
    // Both alphas full and viewport 0's tint, whichever view draws.
    const auto colours = neighbours.calls_to(game::fn::gfx_level_colours).at(0);
    EXPECT_EQ((std::vector<uint32_t>{colours.u32("prim_alpha"), colours.u32("env_alpha"), colours.u32("view")}),
              (std::vector<uint32_t>{255, 255, 0}));
    EXPECT_EQ(only(texts, "vertex load"), (std::vector<std::string>{"vertex load 12 into slot 0 from 0x80350000"}));
    EXPECT_EQ(only(texts, "texture image"),
              (std::vector<std::string>{"texture image rgba 16b width 1 0x80380000", "texture image rgba 16b width 1 0x8039A000"}));
    EXPECT_EQ(only(texts, "triangle"), (std::vector<std::string>{"triangle 0 2 1", "triangle 0 3 2", "triangle 8 10 9",
                                                                  "triangle 8 11 10", "triangle 4 6 5", "triangle 4 7 6"}));
    EXPECT_EQ(texts.back(), "pipe sync");
    for (uint32_t q = 0; q < 3; q++) EXPECT_EQ(read_u16(0x80350000 + sq::size * q + sq::texture), 0) << "tags cleared";
}

// The scan for a quad of the loaded texture goes on from the slot where the
// last step stopped, from batch to batch: the second batch starts at its slot
// 3, finds no A there, loads B for its first quad and draws its A last.
TEST_F(SurfaceDrawing, TheScanForTheLoadedTextureGoesOnFromBatchToBatch) {
    for (uint32_t t : {0u, 26u}) write_u32(kind_textures + 4 * t, 0x80380000 + 0x1000 * t);
    // One vertex load holds 16 vertices, so eight quads make two batches. The second batch has the
    // tags B, A, B, B: from slot 3 on there is no A, so B is loaded for slot 0 and also serves
    // slots 2 and 3, and A is loaded again for slot 1. That makes three loads in all.
    quads({{0, 1}, {0, 1}, {0, 1}, {0, 1}, {26, 1}, {0, 1}, {26, 1}, {26, 1}});
    const auto texts = draw(1);
    EXPECT_EQ(only(texts, "vertex load"), (std::vector<std::string>{"vertex load 16 into slot 0 from 0x80350000",
                                                                     "vertex load 16 into slot 0 from 0x80350100"}));
    EXPECT_EQ(only(texts, "texture image"),
              (std::vector<std::string>{"texture image rgba 16b width 1 0x80380000", "texture image rgba 16b width 1 0x8039A000",
                                        "texture image rgba 16b width 1 0x80380000"}));
    EXPECT_EQ(only(texts, "triangle"),
              (std::vector<std::string>{"triangle 0 2 1", "triangle 0 3 2", "triangle 4 6 5", "triangle 4 7 6",
                                        "triangle 8 10 9", "triangle 8 11 10", "triangle 12 14 13", "triangle 12 15 14",
                                        "triangle 0 2 1", "triangle 0 3 2", "triangle 8 10 9", "triangle 8 11 10",
                                        "triangle 12 14 13", "triangle 12 15 14", "triangle 4 6 5", "triangle 4 7 6"}));
}

TEST_F(SurfaceDrawing, ABatchOfTheOtherLayerStillLoadsItsVertices) {
    // The vertex load is written for the whole batch whatever layers its quads have. Quads of
    // layer 2 give no triangles in a draw of layer 1, and their tags are kept so that a later call
    // for layer 2 can still find them.
    quads({{0, 2}, {0, 2}, {0, 2}});
    const auto texts = draw(1);
    EXPECT_EQ(only(texts, "vertex load").size(), 1u);
    EXPECT_TRUE(only(texts, "triangle").empty());
    EXPECT_EQ(read_u16(0x80350000 + sq::layer), 2) << "left for the other layer";
}

TEST_F(SurfaceDrawing, TheTextureLoadForOneSurfaceTexture) {
    write_u32(kind_textures + 4 * 5, 0x80390000);
    quads({{5, 1}});
    // The load takes its size from the quad's extents: (1023 + 1) / 32 = 32 texels across and
    // (2047 + 1) / 32 = 64 down. Below the 64 colour rows lie the 4-bit intensities, 32 x 64 / 2 =
    // 1024 bytes or 16 rows of 64 bytes, which makes 80 rows. That is 2560 texels, so the count in
    // the load command is held at 2047.
    write_u16(0x80350000 + sq::extent_s, 32 * 32 - 1);
    write_u16(0x80350000 + sq::extent_t, 32 * 64 - 1);
    draw(1);
    // 32 x 64 texels: 80 rows of 16 bits, a load clamped to 2047 texels,
    // lines of 8 words for the colour tile and 2 for the intensity tile.
    const uint32_t load[][2] = {
        {0xFD100000, 0x80390000}, {0xF5100000, 0x07080200}, {0xE6000000, 0}, {0xF3000000, 0x077FF100},
        {0xE7000000, 0},          {0xF5101000, 0x00080200}, {0xF2000000, 0x0007C13C},
        {0xF5800400, 0x01080200}, {0xF2000000, 0x0107C0FC},
    };
    const vaddr first = list + 8 * 2;  // after the set-up call and the vertex load
    for (uint32_t i = 0; i < std::size(load); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read_u32(first + 8 * i), load[i][0]);
        EXPECT_EQ(read_u32(first + 8 * i + 4), load[i][1]);
    }
}

TEST_F(SurfaceDrawing, FlipbookQuadsQueueUpToThreeAndDrawLastInFirstOut) {
    quads({{0, 1}});
    write_u32(kind_textures, 0x80380000);
    write_u32(flipbook_strip, strip);
    for (uint32_t i = 0; i < 4; i++) {
        // The arguments are the position, the heading as float bits, half the width, half the
        // height and the frame. x and frame change with i so that the order in which the quads are
        // drawn can be read from the image addresses and positions.
        call(game::flipbook_quad_add, 10u * i, 5u, static_cast<uint32_t>(-7), game::float_bits(0.0f), 8u, 16u, i);
    }
    EXPECT_EQ(read_u8(flipbook_count), 3) << "the fourth is dropped";
    const auto texts = draw(1);
    EXPECT_EQ(read_u8(flipbook_count), 0);
    EXPECT_EQ(read_u32(quad_count), 1u) << "the surfaces still see their own count";
    // The strip's images lie 0x500 bytes apart: 16 x 32 texels of 16 bits take 0x400, and their
    // 4-bit intensities 0x100. Frame 2 is therefore at 0xA00, and the addresses fall from frame 2
    // to frame 0 before the surface's own texture follows.
    EXPECT_EQ(only(texts, "texture image"), (std::vector<std::string>{"texture image rgba 16b width 1 0x80330A00",
                                                                       "texture image rgba 16b width 1 0x80330500",
                                                                       "texture image rgba 16b width 1 0x80330000",
                                                                       "texture image rgba 16b width 1 0x80380000"}));
    // Billboard 2 went into slot 1 behind the surface: heading 0, 2 x 8 wide,
    // 32 high from its y, at its z.
    const vaddr slot = 0x80350000 + sq::size * 1;
    EXPECT_EQ(s16(slot), 20 + 8);
    EXPECT_EQ(s16(slot + 4), -7);
    EXPECT_EQ(s16(slot + game::dl_vertex::size * 2 + 2), 5 + 32);
    EXPECT_EQ(s16(slot + game::dl_vertex::size * 2 + sq::s), 32 * 16 - 1);
    EXPECT_EQ(s16(slot + game::dl_vertex::size * 2 + sq::t), 32 * 32 - 1);
}

// A view's flipbook quad takes that view's camera heading and is drawn turned
// by it: 8 x (cos 40, sin 40) is (6.1, 5.1).
TEST_F(SurfaceDrawing, AViewsFlipbookQuadIsTurnedByItsCamerasHeading) {
    quads({{0, 1}});
    write_u32(kind_textures, 0x80380000);
    write_u32(flipbook_strip, strip);
    write_u32(game::camera_records, camera);
    write_f32(camera + game::camera_record::view_yaw, 100.0f);
    // View 2 reads the third camera record. View 0 holds a different heading, 100, so taking the
    // wrong record would show in the stored angle.
    write_f32(camera + 2 * game::camera_record::size + game::camera_record::view_yaw, 40.0f);
    // The frame is the phase divided by eight: 95 >> 3 = 11. Its image then lies 11 x 0x500 =
    // 0x3700 into the strip.
    write_u8(flipbook_phase, 95);
    call(game::flipbook_quad_add_for_view, 3u, 4u, 5u, 2u, 8u, 16u);
    EXPECT_EQ(read_f32(flipbook_quads + game::flipbook_quad::angle), 40.0f);
    EXPECT_EQ(read_u8(flipbook_quads + game::flipbook_quad::frame), 11);
    const auto texts = draw(1);
    EXPECT_EQ(only(texts, "texture image").front(), "texture image rgba 16b width 1 0x80333700") << "frame 11's image";
    const vaddr slot = 0x80350000 + sq::size * 1;
    EXPECT_EQ((std::array{s16(slot), s16(slot + 2), s16(slot + 4)}), (std::array<int16_t, 3>{3 + 6, 4, 5 - 5}));
    const vaddr second = slot + game::dl_vertex::size;
    EXPECT_EQ((std::array{s16(second), s16(second + 2), s16(second + 4)}), (std::array<int16_t, 3>{3 - 6, 4, 5 + 5}));
}

TEST_F(SurfaceDrawing, AFlushWithoutAStripOnlyEmptiesTheQueueAndTurnsThePhase) {
    for (int i = 0; i < 2; i++) call(game::flipbook_quad_add, 0u, 0u, 0u, 0u, 8u, 16u, 0u);
    EXPECT_EQ(static_cast<vaddr>(call(game::flipbook_quads_flush, list, 0u)), list);
    EXPECT_EQ(read_u8(flipbook_count), 0);
    // Forty steps of five make the phase's round; its frame runs 0..24.
    for (int i = 0; i < 39; i++) call(game::flipbook_quads_flush, list, 0u);
    EXPECT_EQ(read_u8(flipbook_phase), 0);
    call(game::flipbook_quads_flush, list, 0u);
    EXPECT_EQ(read_u8(flipbook_phase), 5);
    write_u8(flipbook_phase, 195);
    write_u32(game::camera_records, camera);
    call(game::flipbook_quad_add_for_view, 3u, 4u, 5u, 0u, 8u, 16u);
    EXPECT_EQ(read_u8(flipbook_quads + game::flipbook_quad::frame), 24);
    EXPECT_EQ((std::array{s16(flipbook_quads + game::flipbook_quad::x), s16(flipbook_quads + game::flipbook_quad::y),
                          s16(flipbook_quads + game::flipbook_quad::z)}),
              (std::array<int16_t, 3>{3, 4, 5}));
}

// A billboard 20 half-wide and 12 half-high at (100, -20, 300), textured 8 x
// 4, turned by 40 and by 130 degrees: its edge is (20 cos a, -20 sin a), each
// truncated toward zero (-12.86 gives -12), the texture load is sized by 8 x 4.
TEST_F(SurfaceDrawing, ABillboardTurnsItsEdgeAndWritesItsCommands) {
    struct Case {
        float angle;
        int16_t c, s;
    };
    for (const Case& k : {Case{40.0f, 15, 12}, Case{130.0f, -12, 15}}) {
        SCOPED_TRACE(k.angle);
        // Sets the quad count back to 1 for each angle. Without this the second billboard would go
        // into the slot after the one whose colours are planted and checked.
        quads({{0, 1}});
        const vaddr slot = 0x80350000 + sq::size;
        // Gives each corner a different colour, so that the check further down notices a billboard
        // that writes over colours or copies them from one corner to another.
        for (uint32_t v = 0; v < 4; v++) write_u32(slot + game::dl_vertex::size * v + sq::colour, 0x11223340 + v);
        const vaddr end = static_cast<vaddr>(call(game::billboard_quad_draw, list, 100u, static_cast<uint32_t>(-20), 300u,
                                                  game::float_bits(k.angle), 20u, 12u, 8u, 4u, 0x80390000u));
        // The load is for 8 x 4 texels plus one row of intensities: 8 x 5 = 40 texels, counted as
        // 39 (0x027) in the load command. The intensity tile starts 8 words in, after four colour
        // rows of two words each. The two triangle words hold doubled vertex numbers, 0 2 1 and 0
        // 3 2.
        const uint32_t words[][2] = {
            {0xDE000000, 0x8008CFA0}, {0xFCFFFFFF, 0xFFFCF438}, {0xD9FFFBFF, 0},          {0xEF182C3F, 0x0C184B50},
            {0x01004008, slot},       {0xFD100000, 0x80390000}, {0xF5100000, 0x07080200}, {0xE6000000, 0},
            {0xF3000000, 0x07027400}, {0xE7000000, 0},          {0xF5100400, 0x00080200}, {0xF2000000, 0x0001C010},
            {0xF5800208, 0x01080200}, {0xF2000000, 0x0101C00C}, {0x05000402, 0},          {0x05000604, 0},
            {0xD9FFFFFF, 0x00200000},
        };
        ASSERT_EQ(end, list + 8 * static_cast<vaddr>(std::size(words)));
        for (uint32_t i = 0; i < std::size(words); i++) {
            EXPECT_EQ(read_u32(list + 8 * i), words[i][0]) << i;
            EXPECT_EQ(read_u32(list + 8 * i + 4), words[i][1]) << i;
        }
        // x, y, z, s, t of each corner: the bottom edge at y, the top 24 above.
        const int16_t corners[4][5] = {{static_cast<int16_t>(100 + k.c), -20, static_cast<int16_t>(300 - k.s), 0, 0},
                                       {static_cast<int16_t>(100 - k.c), -20, static_cast<int16_t>(300 + k.s), 255, 0},
                                       {static_cast<int16_t>(100 - k.c), 4, static_cast<int16_t>(300 + k.s), 255, 127},
                                       {static_cast<int16_t>(100 + k.c), 4, static_cast<int16_t>(300 - k.s), 0, 127}};
        for (uint32_t v = 0; v < 4; v++) {
            const vaddr at = slot + game::dl_vertex::size * v;
            EXPECT_EQ((std::array{s16(at), s16(at + 2), s16(at + 4), s16(at + sq::s), s16(at + sq::t)}),
                      (std::array{corners[v][0], corners[v][1], corners[v][2], corners[v][3], corners[v][4]}))
                << v;
            EXPECT_EQ(read_u16(at + sq::flag), 0) << v;
            EXPECT_EQ(read_u32(at + sq::colour), 0x11223340 + v) << "colours untouched";
        }
        EXPECT_EQ(read_u32(quad_count), 2u);
    }
}

TEST_F(SurfaceDrawing, ABillboardIntoAFullBufferWritesNothing) {
    quads({{0, 1}});
    // The one surface already fills the buffer, so there is no slot for the billboard. The caller
    // gets its list pointer back unchanged and can go on writing from there.
    write_u32(quad_limit, 1);
    write_u32(list, 0xDEADBEEF);
    EXPECT_EQ(static_cast<vaddr>(call(game::billboard_quad_draw, list, 0u, 0u, 0u, 0u, 8u, 16u, 16u, 32u, strip)), list);
    EXPECT_EQ(read_u32(list), 0xDEADBEEFu);
    EXPECT_EQ(read_u32(quad_count), 1u);
}

TEST_F(SurfaceDrawing, NoBufferOrNoQuadsDrawsNothing) {
    // The first call has no buffer, and the list pointer must stay where it was. The second has a
    // buffer with a count of zero, in which case even the set-up call at the head of the list is
    // left out.
    write_u32(0x80360000, list);
    call(game::anim_surface_draw, 0x80360000u, 1u);
    EXPECT_EQ(read_u32(0x80360000), list);
    quads({});
    EXPECT_TRUE(draw(1).empty());
}

} // namespace anim_surfaces_test
