/*
 * Runs the game's scenery drawing and matrix routines against hand-written object records, then
 * checks the bytes they leave in game memory. The fixture sets up a frame list, a visible list and
 * a matrix buffer, and replaces the routines they call with fakes that record their arguments. A
 * test fills in objects, runs one routine for an object, a whole pass or the matrix build, and
 * compares the display list commands, the recorded calls or the stored matrices. State lives in
 * game memory, so a test that draws repeatedly works on the same list and object fields and must
 * reset what matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>

#include "game/behaviours/block2/ambient_effects.h"
#include "game/characters/character_record.h"
#include "game/characters/player_stats.h"
#include "game/frame.h"
#include "game/framework/screen_passes.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/cone_filter.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/matrix.h"
#include "game/gfx/scenery.h"
#include "game/gfx/setpiece_links.h"
#include "game/gfx/viewports.h"
#include "game/gfx/world_pass.h"
#include "game/lights/lights.h"
#include "game/modes/frame_lists.h"
#include "game/screen_globals.h"
#include "support/display_list_decoder.h"
#include "support/game_fixture.h"

namespace scenery_drawing_test {

using game::vaddr;
namespace dbobj = game::dbobj;
using namespace game::scenery_state;

// These regions must not overlap. Tests also use offsets inside them, such as matrices + 0x1000
// for parity 1 and list_buffer + 0x200 for view 2.
constexpr vaddr objects = 0x80100000;
constexpr vaddr list_word = 0x80110000, list_buffer = 0x80110100;
constexpr vaddr matrix_word = 0x80110040, matrices = 0x80140000;
constexpr vaddr frame_list = 0x80300000;
// Counted in commands of 8 bytes, so one list spans 0x8000 bytes and the other parity's list
// starts at 0x80308000.
constexpr uint32_t frame_commands = 4096;
constexpr vaddr model = 0x80150000, vertices = 0x80160000;

// One display list command as its two words. The defaulted comparison lets EXPECT_EQ compare whole
// vectors and std::count search for a single command.
struct Cmd {
    uint32_t w0, w1;
    friend bool operator==(const Cmd&, const Cmd&) = default;
};
// GoogleTest finds this through argument-dependent lookup, so it must stay in Cmd's namespace.
// Without it a mismatch would print raw bytes, not a described command.
std::ostream& operator<<(std::ostream& out, const Cmd& c) {
    return out << test::describe_command(c.w0, c.w1);
}

// One view's frame list, its visible list and matrix buffer; the drawing
// routines of other Parts are fakes that draw nothing and answer the list.
class SceneryDrawing : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        write_u32(game::frame_data::frame_display_lists, frame_list);
        write_u32(game::frame_data::frame_display_lists + 4, frame_list + 8 * frame_commands);
        // Leaves 100 commands of room before the end of the buffer: the limit is command 3996.
        write_u32(game::frame_data::dl_command_limit, frame_commands - 100);
        write_u32(game::dbobjs, objects);
        // A visible list is reached in two steps: the view's table entry holds the address of a
        // word, and that word holds the buffer's address. Matrix buffers work the same way, with
        // one entry per parity.
        write_u32(dbobj_visible_lists, list_word);
        write_u32(list_word, list_buffer);
        write_u32(dbobj_matrix_buffers, matrix_word);
        write_u32(matrix_word, matrices);
        neighbours.fake(game::fn::func_150859AC, 1);
        // These routines get the list position in r4 and return the next free one in r2. Handing
        // r4 straight back means they add no commands, so the lists compared below hold just what
        // the drawing code writes itself.
        const test::Neighbours::Body answer_list = [](uint8_t*, recomp_context* c) { c->r2 = c->r4; };
        neighbours.fake(game::fn::draw_nothing, answer_list);
        neighbours.fake(game::fn::light_set_emit_cached, answer_list);
        neighbours.fake(game::fn::gfx_level_colours, answer_list);
        neighbours.fake(game::fn::segment_override_emit, answer_list);
        neighbours.fake(game::fn::texture_scroll_tiles, answer_list);
        neighbours.fake(game::fn::draw_stub_a, answer_list);
        neighbours.fake(game::fn::draw_stub_b, answer_list);
        // Here the list position is the second argument, so r5 has to come back. Answering r4
        // would give the caller a wrong position to go on from.
        neighbours.fake(game::fn::dl_copy_cull_triangles, [](uint8_t*, recomp_context* c) { c->r2 = c->r5; });
    }

    vaddr object(uint32_t i) { return objects + dbobj::size * i; }

    void write_s16_pos(uint32_t i, int16_t x, int16_t y, int16_t z) {
        write_u16(object(i) + dbobj::pos, static_cast<uint16_t>(x));
        write_u16(object(i) + dbobj::pos + 2, static_cast<uint16_t>(y));
        write_u16(object(i) + dbobj::pos + 4, static_cast<uint16_t>(z));
    }

    // The count becomes i + 1, so objects must be added in ascending order or the table shrinks.
    // Only view 0's fade byte is set; a test for another view writes its own. The two vertex
    // buffers, 0x1000 apart, belong to the two frame parities.
    void add(uint32_t i, uint8_t fade, uint8_t alpha) {
        write_u32(game::dbobj_count, i + 1);
        write_u8(object(i) + dbobj::view_fades, fade);
        write_u8(object(i) + dbobj::opacity, alpha);
        write_u32(object(i) + dbobj::display_list, model);
        write_u32(object(i) + dbobj::vertex_buffers, vertices);
        write_u32(object(i) + dbobj::vertex_buffers + 4, vertices + 0x1000);
    }

    // Pass 16 is the first pass and 0 the second. Recorded calls are cleared beforehand, so later
    // counts belong to this draw alone. The result is the list position after the last command,
    // equal to the starting one when nothing was drawn.
    vaddr draw(uint32_t i, uint32_t pass, vaddr at = frame_list, uint32_t view = 0) {
        neighbours.clear_calls();
        return U32(call(game::dbobj_draw, at, object(i), matrices + 64 * i, view, 0u, pass));
    }

    // Reads from the first address up to but not including the second, so equal addresses give an
    // empty vector.
    std::vector<Cmd> commands(vaddr from, vaddr to) {
        std::vector<Cmd> out;
        for (vaddr a = from; a < to; a += 8) out.push_back({read_u32(a), read_u32(a + 4)});
        return out;
    }
};

TEST_F(SceneryDrawing, AFadingObjectInTheSecondPass) {
    add(0, 255, 128);
    // Parity 1 selects the second vertex buffer, hence vertices + 0x1000 in the expected list.
    write_u8(game::frame_parity, 1);
    const vaddr end = draw(0, 0);
    // The whole list is compared, so an extra, missing or moved command fails. The faked colour
    // and override routines leave no trace in it, which is why their calls are checked separately.
    EXPECT_EQ(commands(frame_list, end), (std::vector<Cmd>{
                                             {0xE7000000, 0},
                                             {0xDB060020, 0x80083D40},
                                             {0xD9BFFFFF, 0},
                                             {0xD9FFFFFF, 0x00020000},
                                             {0xD9FFFFFF, 0x00110000},
                                             {0xDB060004, vertices + 0x1000},
                                             {0xDA380003, matrices},
                                             {0xD9F7FFFF, 0},
                                             {0xDE000000, model},
                                             {0xD9EEFFFF, 0},
                                             {0xE7000000, 0},
                                         }));
    const auto colours = neighbours.calls_to(game::fn::gfx_level_colours);
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0].u32("prim_alpha"), 255u);
    EXPECT_EQ(colours[0].u32("env_alpha"), 128u) << "the environment alpha is the opacity";
    EXPECT_EQ(neighbours.count(game::fn::segment_override_emit), 1u);
}

TEST_F(SceneryDrawing, OpacityDecidesThePass) {
    // The looks value goes into collision_flags, where second_pass chooses the pass of an opaque
    // object. The block is the address expected in the second command.
    struct Row {
        const char* what;
        uint8_t fade, alpha, looks;
        uint32_t pass;
        bool drawn;
        uint32_t block;
    };
    // An object is opaque only when fade and opacity are both 255. A fading one is left for the
    // second pass even though its second_pass bit is clear. With fade 1 and opacity 254 the
    // product 254 is less than 255, so the combined value is cut to 0 and neither pass has
    // anything to draw.
    const Row rows[] = {
        {"fading, first pass", 255, 128, 0, 16, false, 0},
        {"fade 254: fading", 254, 255, 0, 0, true, 0x80083D40},
        {"fade 254 never in the first pass", 254, 255, 0, 16, false, 0},
        {"fade 1 and alpha 254 round to nothing", 1, 254, 0, 0, false, 0},
        {"opaque first-pass object, first pass", 255, 255, 0, 16, true, 0x80083EC0},
        {"opaque first-pass object, second pass", 255, 255, 0, 0, false, 0},
        {"opaque second-pass object, second pass", 255, 255, dbobj::second_pass, 0, true, 0x80083EC0},
        {"opaque second-pass object, first pass", 255, 255, dbobj::second_pass, 16, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        add(0, r.fade, r.alpha);
        write_u8(object(0) + dbobj::collision_flags, r.looks);
        // The rows share one list, so the second command is zeroed first. Otherwise a command left
        // by a drawn row would look like a write made by this one.
        write_u64(frame_list + 8, 0);
        const vaddr end = draw(0, r.pass);
        EXPECT_EQ(end != frame_list, r.drawn);
        // Byte 12 is the second word of the second command (8 + 4), the place where 0x80083D40
        // stands in the fading object's list.
        if (r.drawn) { EXPECT_EQ(read_u32(frame_list + 12), r.block); }
        if (!r.drawn) { EXPECT_EQ(read_u64(frame_list + 8), 0u) << "nothing written"; }
    }
}

// Drawn for view 2: its fade byte, its colours and its view matrix; view
// 0's fade of 0 would draw nothing.
TEST_F(SceneryDrawing, AttachedLightGeometryScrollAndCulledCopy) {
    add(0, 0, 255);
    write_u8(object(0) + dbobj::view_fades + 2, 255);
    write_s16_pos(0, 10, 20, 30);
    write_f32(object(0) + dbobj::height_offset, 5.0f);
    write_f32(object(0) + 4, 90.0f);
    write_u16(object(0) + dbobj::tree_test, dbobj::light_by_yaw | dbobj::light_plain | dbobj::scroll_texture);
    write_u8(object(0) + dbobj::collision_flags, dbobj::geometry_bit);
    write_u8(object(0) + dbobj::flags, dbobj::cull_triangles);
    const vaddr end = draw(0, 16, frame_list, 2);
    const auto stub = neighbours.calls_to(game::fn::draw_stub_a);
    ASSERT_EQ(stub.size(), 1u);
    EXPECT_EQ(neighbours.count(game::fn::draw_stub_b), 0u) << "only the first matching light routine";
    // The light sits at the raised point: 20 from the position plus the height offset of 5.
    EXPECT_EQ(stub[0].f32("y"), 25.0f);
    EXPECT_EQ(stub[0].f32("value"), 90.0f) << "the yaw";
    EXPECT_EQ(stub[0].u32("view"), 2u);
    const auto colours = neighbours.calls_to(game::fn::gfx_level_colours);
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0].u32("view"), 2u);
    EXPECT_EQ(neighbours.count(game::fn::texture_scroll_tiles), 1u);
    const auto copy = neighbours.calls_to(game::fn::dl_copy_cull_triangles);
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy[0].address("source"), model);
    EXPECT_EQ(copy[0].address("matrix"), 0x800D9C10u + 2 * 64) << "view 2's matrix";
    // Adding the bias moves addresses based at 0x01000000 into the vertex buffer: 0x01000010
    // becomes vertices + 0x10. The parity is not set to 1 here, so the first buffer is the one
    // used.
    EXPECT_EQ(copy[0].u32("bias"), vertices - 0x01000000);
    const auto cmds = commands(frame_list, end);
    EXPECT_EQ(cmds[2], (Cmd{0xD9FFFFFF, 0x00400000}));
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), Cmd{0xDE000000, model}), 0) << "copied, not called";
}

TEST_F(SceneryDrawing, TheSecondLightRoutineTakesTheObjectsWordAsAFloatAndTheThirdNone) {
    add(0, 255, 255);
    write_s16_pos(0, 10, 20, 30);
    write_f32(object(0) + 4, 90.0f);
    // Stored as the signed integer 0xFFFFFFF9, which has to be converted to -7.0. Handing the bits
    // over as they are would give a NaN, and reading them as unsigned would give about 4.29
    // billion.
    write_u32(object(0) + dbobj::attached_light, static_cast<uint32_t>(-7));
    write_u16(object(0) + dbobj::tree_test, dbobj::light_by_word | dbobj::light_plain);
    draw(0, 16);
    const auto stub = neighbours.calls_to(game::fn::draw_stub_a);
    ASSERT_EQ(stub.size(), 1u);
    EXPECT_EQ(stub[0].f32("value"), -7.0f) << "the word at +0x7C, not the yaw";
    // No height offset has been written yet, so y stays at 20.
    EXPECT_EQ(stub[0].words({"x", "y", "z"}),
              (std::vector<uint32_t>{game::float_bits(10.0f), game::float_bits(20.0f), game::float_bits(30.0f)}));
    EXPECT_EQ(neighbours.count(game::fn::draw_stub_b), 0u);
    // Bit 5 alone: the plain light routine at the raised point, in the view.
    neighbours.clear_calls();
    write_f32(object(0) + dbobj::height_offset, 2.5f);
    write_u16(object(0) + dbobj::tree_test, dbobj::light_plain);
    draw(0, 16);
    EXPECT_EQ(neighbours.count(game::fn::draw_stub_a), 0u);
    const auto plain = neighbours.calls_to(game::fn::draw_stub_b);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].words({"x", "y", "z"}),
              (std::vector<uint32_t>{game::float_bits(10.0f), game::float_bits(22.5f), game::float_bits(30.0f)}));
}

TEST_F(SceneryDrawing, AnObjectCrossingTheLimitIsTakenBackOut) {
    add(0, 255, 255);
    // The start is two commands in, so a limit of 5 leaves room for three, fewer than the object
    // needs. Returning the start drops the object whole, because the next one is then written over
    // its commands. A limit of 100 lets the same draw through.
    write_u32(game::frame_data::dl_command_limit, 5);
    const vaddr start = frame_list + 8 * 2;
    EXPECT_EQ(draw(0, 16, start), start);
    write_u32(game::frame_data::dl_command_limit, 100);
    EXPECT_GT(draw(0, 16, start), start);
}

// View 2 at parity 1: its list and count, its light set and ambient
// record, and parity 1's matrix buffer.
TEST_F(SceneryDrawing, PassDrawsTheListInOrderAndClosesWithTheIdentity) {
    constexpr vaddr list2_word = list_word + 8, list2 = list_buffer + 0x200;
    constexpr vaddr matrix1_word = matrix_word + 4, matrices1 = matrices + 0x1000;
    write_u32(dbobj_visible_lists + 8, list2_word);
    write_u32(list2_word, list2);
    write_u32(dbobj_matrix_buffers + 4, matrix1_word);
    write_u32(matrix1_word, matrices1);
    write_u8(game::frame_parity, 1);
    add(0, 0, 255);
    add(1, 0, 255);
    for (uint32_t i = 0; i < 2; i++) write_u8(object(i) + dbobj::view_fades + 2, 255);
    write_u8(object(1) + dbobj::collision_flags, dbobj::second_pass);
    write_u16(dbobj_visible_counts + 4, 2);
    // An entry has the object index in its high half and the depth in its low half: object 1 comes
    // first, then object 0 at depth 2. The skipped object 1 must therefore not end the walk.
    write_u32(list2, 0x00010000);
    write_u32(list2 + 4, 0x00000002);
    // The view's light set, its slot count and its cached count byte.
    namespace wp = game::world_pass_state;
    // Entries 1 and 2 hold different addresses, so a lookup by parity, which is 1 here, would be
    // told apart from the right one by view.
    write_u32(wp::view_light_sets + 4, 0x80630000);
    write_u32(wp::view_light_sets + 8, 0x80640000);
    write_u8(wp::view_light_set_size, 3);
    write_u8(wp::light_cache_byte, 0x82);
    // Argument 1 asks for the first pass, which dbobj_draw knows as 16.
    const vaddr end = U32(call(game::dbobj_draw_pass, frame_list, 1u, 2u));
    const auto cmds = commands(frame_list, end);
    // Stops the test here if the list is too short, before the indexing and the three-command tail
    // below could step outside the vector.
    ASSERT_GE(cmds.size(), 6u);
    EXPECT_EQ(cmds[0], (Cmd{0xD9A3FFFF, 0}));
    EXPECT_EQ(cmds[1], (Cmd{0xD9FFFFFF, 0x00020000}));
    const std::vector<Cmd> tail(cmds.end() - 3, cmds.end());
    EXPECT_EQ(tail, (std::vector<Cmd>{{0xDA380003, 0x80089470}, {0xD9AFFDFF, 0}, {0xD9FFFFFF, 0x00020000}}));
    // Object 1 belongs to the second pass: only object 0's matrix is loaded.
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), Cmd{0xDA380003, matrices1}), 1);
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), Cmd{0xDA380003, matrices1 + 64}), 0);
    const auto lights = neighbours.calls_to(game::fn::light_set_emit_cached);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0].address("lights"), 0x80640000u);
    EXPECT_EQ(lights[0].u32("slots"), 3u);
    EXPECT_EQ(lights[0].u32("count"), 0x82u);
    // Records take 16 bytes per view and 8 per parity, so view 2 at parity 1 is 0x800D9BD0 + 32 +
    // 8 = 0x800D9BF8.
    EXPECT_EQ(lights[0].address("ambient"), 0x800D9BD0u + 16 * 2 + 8) << "view 2's record of parity 1";
}

TEST_F(SceneryDrawing, MatricesByKind) {
    // Object 0: identity; 1: kind 3 keeps its slot; 2: follows character 10
    // without joints; 3: its own matrix; 4: the shared matrix.
    for (uint32_t i = 0; i < 5; i++) {
        add(i, 255, 255);
        write_u32(list_buffer + 4 * i, i << 16);
        // Scales 2, 3 and 4 differ from each other and from 1, so swapped axes or an identity in
        // the wrong slot would show.
        for (uint32_t k = 0; k < 3; k++) write_f32(object(i) + dbobj::scale + 4 * k, 2.0f + static_cast<float>(k));
    }
    write_u16(dbobj_visible_counts, 5);
    write_u8(object(0) + dbobj::flags, dbobj::identity_matrix);
    write_u8(object(1) + dbobj::matrix_kind, 3);
    // A marker in object 1's slot. Kind 3 must write nothing there, so the word has to survive the
    // build.
    write_u32(matrices + 64, 0xAAAAAAAA);
    // The character slot is the kind minus 100: 110 means slot 10 here, as 101 means slot 1 in the
    // joint test.
    write_u8(object(2) + dbobj::matrix_kind, 110);
    write_s16_pos(2, 1, 2, 3);
    const vaddr c10 = game::character_of_slot(10);
    write_f32(c10 + 0x14, 100.0f);
    write_f32(c10 + 0x18, 200.0f);
    write_f32(c10 + 0x1C, 300.0f);
    write_s16_pos(3, 7, 8, 9);
    write_u8(object(4) + dbobj::matrix_kind, 50);
    // The expected 3 and 0 cannot come from object 4's own scales, which would put 2 and 3 in
    // those places.
    write_f32(dbobj_shared_matrices, 3.0f);  // parity 0's shared matrix: element 0 only
    call(game::dbobj_matrices_build);
    // A fixed-point matrix stores its sixteen signed whole parts first and the sixteen fractions
    // after them, so element e's whole part is at byte 2e. Elements 12 to 14 are the translation.
    auto integer = [&](uint32_t i, uint32_t e) { return static_cast<int16_t>(read_u16(matrices + 64 * i + 2 * e)); };
    EXPECT_EQ(integer(0, 0), 1);
    EXPECT_EQ(integer(0, 12), 0);
    EXPECT_EQ(read_u32(matrices + 64), 0xAAAAAAAAu);
    EXPECT_EQ((std::vector<int16_t>{integer(2, 0), integer(2, 5), integer(2, 10)}), (std::vector<int16_t>{2, 3, 4}))
        << "scaled along x, y and z";
    EXPECT_EQ(integer(2, 1), 0) << "no rotation";
    EXPECT_EQ(integer(2, 12), 100);
    EXPECT_EQ(integer(2, 14), 300);
    EXPECT_EQ(static_cast<int16_t>(read_u16(object(2) + dbobj::pos)), 1) << "position not rewritten";
    // Its own matrix is the object's matrix in fixed point.
    constexpr vaddr scratch = 0x80180000;
    // The float matrix is built at scratch and then converted into the 64 bytes after it. All 16
    // words are compared, so the fractions must match as well as the whole parts.
    call(game::dbobj_build_matrix, scratch, object(3));
    call(game::mtx_to_fixed, scratch, scratch + 64);
    for (uint32_t w = 0; w < 16; w++) EXPECT_EQ(read_u32(matrices + 3 * 64 + 4 * w), read_u32(scratch + 64 + 4 * w)) << w;
    EXPECT_EQ(integer(3, 12), 7);
    EXPECT_EQ(integer(4, 0), 3);
    EXPECT_EQ(integer(4, 5), 0);
}

TEST_F(SceneryDrawing, AViewWhosePlayerIsAbsentGetsNoMatrices) {
    add(0, 255, 255);
    write_u16(dbobj_visible_counts, 1);
    write_u8(object(0) + dbobj::flags, dbobj::identity_matrix);
    // The object is listed and flagged for an identity matrix, so a build for this view would
    // overwrite the marker. Its survival shows that the absent player stopped the view.
    write_u32(matrices, 0xAAAAAAAA);
    write_u32(game::last_view_index, 1);  // two views, neither player present
    neighbours.fake(game::fn::func_150859AC, 0);
    call(game::dbobj_matrices_build);
    EXPECT_EQ(read_u32(matrices), 0xAAAAAAAAu);
    const auto asked = neighbours.calls_to(game::fn::func_150859AC);
    ASSERT_EQ(asked.size(), 2u);
    for (uint32_t v = 0; v < 2; v++) {
        EXPECT_EQ(asked[v].words({"player", "field"}), (std::vector<uint32_t>{v, 0})) << "view " << v << "'s player's presence";
    }
}

TEST_F(SceneryDrawing, AJointFollowerTakesTheJointPositionLiftedByTheHeight) {
    add(0, 255, 255);
    write_u16(dbobj_visible_counts, 1);
    write_u8(object(0) + dbobj::matrix_kind, 101);
    // Scaled unevenly: the lift goes through the scaled y row.
    const float scales[3] = {1.5f, 2.5f, 0.5f};
    for (uint32_t k = 0; k < 3; k++) write_f32(object(0) + dbobj::scale + 4 * k, scales[k]);
    const vaddr c1 = game::character_of_slot(1), joints = 0x80170000;
    // A joints pointer is what separates this case from character 10's above. A matrix of 4x4
    // floats has its translation in elements 12 to 14, which start at byte 48.
    write_u32(c1 + 0x1D4, joints);
    write_f32(joints + 48, 10.5f);
    write_f32(joints + 52, 20.0f);
    write_f32(joints + 56, -30.7f);
    // The lift of 40 is multiplied by the y scale of 2.5, which adds 100 to the joint's 20. The x
    // scale would give 80 in all and the z scale 40.
    write_u16(c1 + 0x90, 40);
    call(game::dbobj_matrices_build);
    // Here the result is written back to the object's halfword position, cut toward zero: 10.5
    // becomes 10 and -30.7 becomes -30, where rounding down would give -31.
    EXPECT_EQ(static_cast<int16_t>(read_u16(object(0) + dbobj::pos)), 10);
    EXPECT_EQ(static_cast<int16_t>(read_u16(object(0) + dbobj::pos + 2)), 120) << "20 + 40 x 2.5";
    EXPECT_EQ(static_cast<int16_t>(read_u16(object(0) + dbobj::pos + 4)), -30);
}

} // namespace scenery_drawing_test
