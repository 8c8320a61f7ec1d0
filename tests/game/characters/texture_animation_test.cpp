/*
 * Runs the per-frame texture animation on hand-built memory: display lists, vertex buffers and
 * character records get known values, an update is called, and the moved words are read back. The
 * update picks the effect by each character's type. What lasts between frames, such as the
 * ping-pong position, the jitter, the angles and the phases, sits in one shared state block that
 * the tests seed directly. Rotation and gradient calls go to fakes whose arguments are checked,
 * and random numbers come from a queue. Scrolling a display list needs an active character and a
 * nonzero model pointer for its type.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "character_fixture.h"
#include "game/behaviours/block3/room_scenery.h"
#include "game/characters/character_frame.h"
#include "game/characters/texture_animation.h"
#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/vertex_gradients.h"
#include "game/gfx/viewports.h"
#include "game/hud/angles.h"
#include "game/hud/projection.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;
namespace ts = game::texanim_state;
namespace td = game::texture_animation_data;
namespace ld = game::character_life_data;

// Base of the shared state block; the ts:: names added to it are offsets.
constexpr vaddr state = ts::address;

// Fixes the frame at two ticks and replaces the random source with a queue. Once the queue is
// empty each draw is 0, so a test that queues nothing still behaves the same on every run.
class TextureAnimation : public test::CharacterFixture {
protected:
    void SetUp() override {
        CharacterFixture::SetUp();
        fake_neighbours(neighbours, {"vtx2d_rotate", "char_vertex_colour_ramp", "char_type123_texture_frames"});
        neighbours.fake(game::fn::rand_u32, [this](uint8_t*, recomp_context* c) {
            c->r2 = randoms.empty() ? 0 : randoms.front();
            if (!randoms.empty()) randoms.pop_front();
        });
        write_u32(game::character_frame::frame_ticks, 2);
    }

    // A type whose model is loaded, with display list 0 of `commands`
    // texture-coordinate commands: origin (s, t) = (10, 50), limits (100, 200).
    vaddr loaded_type(uint8_t type, uint32_t commands = 600) {
        // Builds the chain the game follows: the type's entry points to a table of lists, whose
        // entry 0 points to the commands. A nonzero type_models entry marks the type as loaded.
        // All commands start alike, so one that moves stands out wherever it is.
        const vaddr lists = data(4), dl = data(8 * commands);
        write_u32(lists, dl);
        write_u32(td::type_display_lists + 4 * type, lists);
        write_u32(ld::type_models + 4 * type, data(16));
        for (uint32_t i = 0; i < commands; i++) {
            // The opcode is in the top byte, s in bits 12 to 23 and t in bits 0 to 11. The second
            // word holds the limits in the same two fields.
            write_u32(dl + 8 * i, 0xF2000000 | (10 << 12) | 50);
            write_u32(dl + 8 * i + 4, (100 << 12) | 200);
        }
        return dl;
    }
    // A record from character() alone does not count as active; tests use that for slots that must
    // be skipped.
    vaddr active(uint32_t slot, uint8_t type) {
        const vaddr r = character(slot, type);
        write_u8(r + cr::active, 1);
        return r;
    }
    uint32_t s_of(vaddr dl, uint32_t command) { return (read_u32(dl + 8 * command) >> 12) & 0xFFF; }
    uint32_t t_of(vaddr dl, uint32_t command) { return read_u32(dl + 8 * command) & 0xFFF; }
    void update() { call(game::char_texture_anim_update); }

    std::deque<uint32_t> randoms;
};

// Type 19 moves t by -1 once, however many characters share the list. Type 67 adds (20, 8) for
// each character, so two of them take (10, 50) to (50, 66).
TEST_F(TextureAnimation, SharedDisplayListsScrollOncePerFrameUnlessTheEffectIsPerCharacter) {
    const vaddr shared = loaded_type(19), each = loaded_type(67);
    active(1, 19);
    active(4, 19);
    active(2, 67);
    active(6, 67);
    update();
    EXPECT_EQ(t_of(shared, 94), 49u) << "two characters of type 19, one scroll";
    EXPECT_EQ(t_of(shared, 100), 49u);
    EXPECT_EQ(t_of(shared, 95), 50u);
    EXPECT_EQ(s_of(each, 4), 50u) << "two characters of type 67, two scrolls";
    EXPECT_EQ(t_of(each, 4), 66u);
    update();
    EXPECT_EQ(t_of(shared, 94), 48u) << "once again the next frame";
}

// Two characters of the type are active in each row, so a scroll made per character would show as
// twice the offset. All 600 commands are compared, which catches a stray move as well as a missed
// one.
TEST_F(TextureAnimation, EachScrollingTypeMovesItsOwnCommandsOncePerFrame) {
    struct Scroll {
        uint32_t command;
        int32_t ds, dt;
    };
    struct Row {
        uint8_t type;
        std::vector<Scroll> scrolls;
    };
    const Row rows[] = {
        {19, {{94, 0, -1}, {96, 0, -1}, {98, 0, -1}, {100, 0, -1}}},
        {35, {{489, 0, -1}, {491, 0, -1}, {493, 0, -1}, {495, 0, -1}}},
        {63, {{4, 0, -4}}},
        {75, {{371, -4, 0}, {373, -2, 0}, {375, -1, 0}}},
        {146, {{4, 0, -2}, {315, 0, -2}, {525, 0, -2}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(int{r.type});
        const vaddr dl = loaded_type(r.type);
        active(1, r.type);
        active(3, r.type);
        update();
        for (uint32_t command = 0; command < 600; command++) {
            int32_t ds = 0, dt = 0;
            for (const Scroll& s : r.scrolls) {
                if (s.command == command) ds = s.ds, dt = s.dt;
            }
            ASSERT_EQ((std::vector<uint32_t>{s_of(dl, command), t_of(dl, command)}),
                      (std::vector<uint32_t>{static_cast<uint32_t>(10 + ds), static_cast<uint32_t>(50 + dt)}))
                << "command " << command;
        }
        for (uint32_t slot : {1u, 3u}) write_u32(game::character_of_slot(slot), 0);
    }
}

// Each axis wraps by its limit + 2, here 102 and 202: 10 + 92 = 102 stays, 10 + 93 = 103 becomes
// 1, and 10 - 12 = -2 becomes 100. An absolute value is not wrapped but cut to the field's 12
// bits, 0x1FFF to 0xFFF.
TEST_F(TextureAnimation, RelativeScrollsWrapOnceByTheLimitPlusTwo) {
    const vaddr dl = loaded_type(5, 4);
    struct Row {
        const char* what;
        int32_t s, t;
        uint32_t absolute;
        uint32_t expected_s, expected_t;
    };
    const Row rows[] = {
        {"onto the limit + 2", 92, 152, 0, 102, 202},
        {"one beyond it", 93, 153, 0, 1, 1},
        {"below 0", -12, -51, 0, 100, 201},
        {"absolute", 5, 0x1FFF, 1, 5, 0xFFF},
    };
    for (const Row& row : rows) {
        // Only the origin is put back. The limits in the second word are not rewritten, so each
        // row relies on the scroll having left them alone.
        write_u32(dl, 0xF2000000 | (10 << 12) | 50);
        call(game::char_type_tile_scroll, 5u, 0u, static_cast<uint32_t>(row.s), static_cast<uint32_t>(row.t), 0u, row.absolute);
        EXPECT_EQ(s_of(dl, 0), row.expected_s) << row.what;
        EXPECT_EQ(t_of(dl, 0), row.expected_t) << row.what;
        EXPECT_EQ(read_u32(dl) >> 24, 0xF2u) << row.what << ": the opcode is kept";
    }
    // The list is still in place, so only the missing model can stop this call; the absolute row
    // left t at 0xFFF.
    write_u32(ld::type_models + 4 * 5, 0);
    call(game::char_type_tile_scroll, 5u, 0u, 1u, 1u, 0u, 0u);
    EXPECT_EQ(t_of(dl, 0), 0xFFFu) << "no model loaded: nothing";
}

// The position moves by one per update, and the direction is a signed byte, -1 being stored as
// 0xFF. From 2 the position goes to 1 and 0, then turns.
TEST_F(TextureAnimation, Type44PingPongsBetween0And41) {
    loaded_type(44);
    active(3, 44);
    write_u8(state + ts::ping_pong, 2);
    write_u8(state + ts::direction, static_cast<uint8_t>(-1));
    std::vector<int> positions;
    for (int frame = 0; frame < 4; frame++) {
        update();
        positions.push_back(static_cast<int8_t>(read_u8(state + ts::ping_pong)));
    }
    EXPECT_EQ(positions, (std::vector<int>{1, 0, 1, 2})) << "turning back up at 0";
}

// The state moves apart from the display list: without a model the position still goes from 40 to
// 41, turns there and comes down to 38, while the list keeps its starting s.
TEST_F(TextureAnimation, UnloadedTypesKeepTheirStateMovingAndInactiveCharactersGetNothing) {
    const vaddr dl = loaded_type(44);
    write_u32(ld::type_models + 4 * 44, 0);
    active(3, 44);
    write_u8(state + ts::ping_pong, 40);
    write_u8(state + ts::direction, 1);
    std::vector<int> positions;
    for (int frame = 0; frame < 4; frame++) {
        update();
        positions.push_back(static_cast<int8_t>(read_u8(state + ts::ping_pong)));
    }
    EXPECT_EQ(positions, (std::vector<int>{41, 40, 39, 38}));
    EXPECT_EQ(s_of(dl, 170), 10u) << "the display list is not touched";

    const vaddr lazy = loaded_type(19);
    character(8, 19);  // not active
    // This update also moves type 44 on from 38 to 37, so the next one, with the model back,
    // writes 36.
    update();
    EXPECT_EQ(t_of(lazy, 94), 50u);
    write_u32(ld::type_models + 4 * 44, data(16));
    update();
    EXPECT_EQ(s_of(dl, 170), 36u) << "set absolutely to the position";
}

// Type 69 makes face_a from eye_b: 4 gives 10 + 4 = 14 and 13 gives 13 - 10 = 3. Type 91 uses
// eye_a as an index into the word table, and eye_b for face_b, 12 - 10 = 2. Type 66 shows 13 in
// animation 5; in animations 1 and 2 it shows 12 or 21, and of the draws used here 4 and 0 toggle
// it while 1 does not.
TEST_F(TextureAnimation, FacesFlickerByType) {
    struct Row {
        const char* what;
        uint8_t type;
        uint8_t eye_a, eye_b, face_a;
        uint16_t anim;
        std::deque<uint32_t> randoms;
        uint8_t face_a_after, face_b_after;
    };
    write_u32(td::face_words + 4 * 3, 44);
    const Row rows[] = {
        {"type 69 below 10", 69, 0, 4, 0, 0, {}, 14, 0},
        {"type 69 from 10", 69, 0, 13, 0, 0, {}, 3, 0},
        {"type 91 from the word table and beyond", 91, 3, 12, 0, 0, {}, 44, 2},
        {"type 66 idle", 66, 0, 0, 21, 5, {}, 13, 0},
        {"type 66 talking, no toggle", 66, 0, 0, 13, 1, {1}, 12, 0},
        {"type 66 talking, toggle", 66, 0, 0, 12, 2, {4}, 21, 0},
        {"type 66 toggling back", 66, 0, 0, 21, 2, {0}, 12, 0},
    };
    for (const Row& row : rows) {
        const vaddr r = active(5, row.type);
        write_u8(r + cr::eye_a, row.eye_a);
        write_u8(r + cr::eye_b, row.eye_b);
        write_u8(r + cr::face_a, row.face_a);
        write_u16(r + cr::anim_id, row.anim);
        randoms = row.randoms;
        update();
        EXPECT_EQ(read_u8(r + cr::face_a), row.face_a_after) << row.what;
        EXPECT_EQ(read_u8(r + cr::face_b), row.face_b_after) << row.what;
    }

    // Type 75 steps its face every fifth tick count: 15, 16, 17, 17, 16, 15.
    const vaddr r = active(5, 75);
    // At four ticks an update the counter needs two updates to reach five. Seeded with 4, it steps
    // the face on the first update and only counts on the second, so each pass of the loop updates
    // twice and reads in between.
    write_u8(state + ts::face_counter, 4);
    write_u32(game::character_frame::frame_ticks, 4);
    std::vector<int> faces;
    for (int step = 0; step < 6; step++) {
        update();  // steps the face
        faces.push_back(read_u8(r + cr::face_a));
        update();  // counts
    }
    EXPECT_EQ(faces, (std::vector<int>{16, 17, 17, 16, 15, 15}));

    active(5, 123);
    update();
    EXPECT_EQ(neighbours.calls_to(game::fn::char_type123_texture_frames).at(0).address("character"), game::character_of_slot(5));
}

// Both characters are of the type, but only slot 3 has a vertex buffer, so only that one is
// rotated, while the shared list moves once for the two.
TEST_F(TextureAnimation, Type36JittersAndRotatesItsGroups) {
    const vaddr dl = loaded_type(36);
    active(2, 36);
    const vaddr r = active(3, 36);
    const vaddr groups = data(8), points = data(64), sizes = data(36), buffer = data(16 * 100);
    write_u32(groups, 3);
    write_u32(groups + 4, 60);
    write_u32(td::type_vertex_groups + 4 * 36, groups);
    write_u32(td::quad_points + 4 * 36, points);
    write_u32(td::quad_sizes + 4 * 36, sizes);
    // Size entries are 12 bytes, with the height at +8 and the width at +0xA. This effect hands
    // both on doubled: 7 as 14 and 9 as 18.
    write_u16(sizes + 24 + 8, 7);    // entry 2
    write_u16(sizes + 24 + 0xA, 9);
    write_u32(r + cr::models[0], buffer);
    write_f32(state + ts::angle_a, 2.0f);
    write_f32(state + ts::angle_b, 1.0f);
    // The first draw, 250, allows a new jitter and the second sets it: 9 mod 5 - 2 = 2, which is
    // added to t. In the next update a draw of 300 keeps the 2, so t goes 50, 52, 54.
    randoms = {250, 9};
    update();
    EXPECT_EQ(static_cast<int8_t>(read_u8(state + ts::jitter)), 2) << "9 mod 5 - 2";
    EXPECT_EQ(s_of(dl, 4), 6u);
    EXPECT_EQ(t_of(dl, 4), 52u);
    const auto rotated = neighbours.calls_to(game::fn::vtx2d_rotate);
    ASSERT_EQ(rotated.size(), 2u) << "only the character with a buffer, once per group";
    EXPECT_EQ(rotated[0].address("out"), buffer + 16 * 3);
    EXPECT_EQ(rotated[0].address("in"), points);
    EXPECT_EQ(rotated[0].u32("count"), 55u);
    EXPECT_EQ(rotated[0].f32("angle"), 1.0f) << "angle B";
    EXPECT_EQ(rotated[0].u32("width"), 18u) << "height doubled";
    EXPECT_EQ(rotated[0].u32("height"), 14u);
    // Vertices are 16 bytes and points 4. The second group writes from its own first vertex, 60,
    // and reads its points after the 55 of the first group.
    EXPECT_EQ(rotated[1].address("out"), buffer + 16 * 60);
    EXPECT_EQ(rotated[1].address("in"), points + 4 * 55);
    EXPECT_EQ(rotated[1].f32("angle"), 2.0f) << "angle A";
    // The rotations above were handed 2 and 1, the angles before this step. Afterwards 2 - 8 = -6
    // becomes 354, and 1 - 1 = 0 becomes 360.
    EXPECT_EQ(read_f32(state + ts::angle_a), 354.0f) << "2 - 8, wrapped";
    EXPECT_EQ(read_f32(state + ts::angle_b), 360.0f) << "0 wraps too";
    randoms = {300};
    update();
    EXPECT_EQ(t_of(dl, 4), 54u) << "no new jitter at 300";
}

// With a type_word of 1 the glow rises by 20 an update and stops at 255; with 0 it falls by 20.
// The position handed on is the new glow times the scale, 250 x 0.5 = 125. The flag in r6 is 0 for
// the glow and 1 for type 58's ramp.
TEST_F(TextureAnimation, GlowsAndColourRampsRecolourTheVertices) {
    write_f32(td::glow_scale, 0.5f);
    const vaddr glowing = active(2, 84);
    write_u32(glowing + cr::type_word, 1);
    write_u8(state + ts::glow, 230);
    std::vector<float> positions;
    neighbours.fake(game::fn::char_vertex_gradients_apply, [&](uint8_t* m, recomp_context* c) {
        positions.push_back(game::read_f32(m, U32(c->r5)));
        positions.push_back(static_cast<float>(U32(c->r6)));
    });
    update();
    EXPECT_EQ(read_u8(state + ts::glow), 250);
    update();
    EXPECT_EQ(read_u8(state + ts::glow), 255);
    write_u32(glowing + cr::type_word, 0);
    update();
    EXPECT_EQ(read_u8(state + ts::glow), 235);
    EXPECT_EQ(positions, (std::vector<float>{125.0f, 0.0f, 127.5f, 0.0f, 117.5f, 0.0f}));

    // Type 58: four phases, counted only for a drawn character. The cosine
    // fake answers by the byte it is handed, at values where (c + 1) x 0.5
    // is not c.
    character(2, 0);
    const uint8_t phases[4] = {0x10, 0x50, 0x90, 0xD0};
    const float cosines[4] = {0.5f, -0.25f, -0.75f, 0.25f};
    neighbours.fake(game::fn::byte_angle_cosf, [&](uint8_t*, recomp_context* c) {
        // The answer for any other byte. It would put (9 + 1) x 0.5 = 5 into the ramp, which no
        // expectation holds.
        c->f0.fl = 9.0f;
        for (uint32_t i = 0; i < 4; i++) {
            if (U32(c->r4) == phases[i]) c->f0.fl = cosines[i];
        }
    });
    std::vector<float> ramp;
    neighbours.fake(game::fn::char_vertex_gradients_apply, [&](uint8_t* m, recomp_context* c) {
        ramp.clear();
        for (uint32_t i = 0; i < 4; i++) ramp.push_back(game::read_f32(m, U32(c->r5) + 4 * i));
        ramp.push_back(static_cast<float>(U32(c->r6)));
    });
    for (uint32_t i = 0; i < 4; i++) {
        write_u8(td::phase_speeds + i, static_cast<uint8_t>(i + 1));
        write_u8(state + ts::phases[i], phases[i]);
    }
    // Without a joints pointer this character does not count as drawn, so the update leaves the
    // phases where they were. That is why they have advanced once at the end, not twice.
    active(3, 58);
    update();
    EXPECT_TRUE(ramp.empty()) << "not drawn yet";
    const vaddr drawn = active(4, 58);
    write_u32(drawn + cr::joints, data(64));
    update();
    EXPECT_EQ(ramp, (std::vector<float>{0.75f, 0.375f, 0.125f, 0.625f, 1.0f})) << "(cosine + 1) x 0.5 per phase, per-group flag";
    // A phase advances by its speed alone, without the two ticks, and only after its cosine was
    // taken: the fake still recognised the old bytes.
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(read_u8(state + ts::phases[i]), phases[i] + i + 1);
}

// A model pair has two buffers that alternate by frame parity: pair 1 with parity 1 writes
// models[3] as models[2] plus the step. Whether to wrap is decided by the first vertex of the run
// in the buffer being written, and then holds for the whole run. That vertex is -5 here, so
// vertices 3 to 14 all gain 4096: 103 - 80 + 4096 = 4119.
TEST_F(TextureAnimation, VertexScrollsStepFromLastFramesBuffer) {
    // The character's second model pair, its group 0 from vertex 3; the
    // first pair holds other vertices that must not be read or written.
    const vaddr r = active(6, 138);
    const vaddr now = data(16 * 15), last = data(16 * 15), other_now = data(16 * 15), other_last = data(16 * 15);
    const vaddr groups = data(8);
    write_u32(groups, 3);
    write_u32(groups + 4, 9);
    write_u32(td::type_vertex_groups + 4 * 138, groups);
    write_u8(game::frame_parity, 1);
    write_u8(r + cr::model_pair, 1);
    write_u32(r + cr::models[3], now);
    write_u32(r + cr::models[2], last);
    write_u32(r + cr::models[1], other_now);
    write_u32(r + cr::models[0], other_last);
    for (uint32_t k = 0; k < 15; k++) {
        write_u16(last + 16 * k + 0xA, static_cast<uint16_t>(100 + k));
        write_u16(last + 16 * k + 8, 7);
        // A value that would turn up in the results if the wrong pair were read.
        write_u16(other_last + 16 * k + 0xA, 900);
    }
    write_u16(now + 16 * 2 + 0xA, 0x1111);                // before the group: kept
    write_u16(now + 16 * 3 + 0xA, static_cast<uint16_t>(-5));  // written two frames ago, below 0
    write_u32(game::current_room, 48);
    write_u16(r + cr::anim_id, 1);
    update();
    EXPECT_EQ(read_u16(now + 16 * 3 + 0xA), static_cast<uint16_t>(103 - 80 + 4096)) << "from the group's first vertex";
    EXPECT_EQ(read_u16(now + 16 * 14 + 0xA), static_cast<uint16_t>(114 - 80 + 4096)) << "step -40 x 2 ticks, raised by the wrap";
    EXPECT_EQ(read_u16(now + 16 * 14 + 8), 7) << "s step 0";
    EXPECT_EQ(read_u16(now + 16 * 2 + 0xA), 0x1111) << "12 vertices from the group's start only";
    EXPECT_EQ(read_u16(other_now + 0xA), 0) << "the character's current pair only";

    // A step wraps down when this buffer's first vertex lies above the wrap;
    // group -1 starts at the buffer's start.
    write_u16(now + 8, 150);
    write_u16(last + 8, 120);
    write_u16(last + 16 + 8, 130);
    // The wrap in s is 100, the count 2 and the step in s 3. The first s, 150, is above 100, so
    // both vertices are lowered by 100: 120 + 3 - 100 = 23 and 130 + 3 - 100 = 33.
    call(game::char_vertex_uv_scroll, r, 0xFFFFFFFFu, 0u, 100u, 4096u, 2u, 3u, 0u);
    EXPECT_EQ(read_s16(now + 8), 120 + 3 - 100);
    EXPECT_EQ(read_s16(now + 16 + 8), 130 + 3 - 100);
    EXPECT_EQ(read_u16(now + 16 * 2 + 8), 0) << "count vertices only";

    // Outside room 48 the type scrolls its display list instead.
    const vaddr dl = loaded_type(138);
    // The room number switches the same character over to its display list, where t grows by 16 on
    // command 595 and by 4 on 599.
    write_u32(game::current_room, 47);
    update();
    EXPECT_EQ(t_of(dl, 595), 66u);
    EXPECT_EQ(t_of(dl, 599), 54u);

    write_u32(r + cr::models[3], 0);
    call(game::char_vertex_uv_scroll, r, 0xFFFFFFFFu, 0u, 100u, 100u, 12u, 1u, 1u);  // no buffer: nothing
}

// Only slot 1 qualifies: slot 2 is not active and slot 3 is of type 10. The output starts at
// vertex 2 (16 bytes each), the input at point 1 (4 bytes each) and the size at entry 1 (12 bytes
// each). Width 6 and height 5 are passed without doubling, and the integer -30 arrives as a float.
TEST_F(TextureAnimation, QuadRotationFindsVisibleCharactersOfTheType) {
    const vaddr points = data(32), sizes = data(24), buffer = data(64);
    write_u32(td::quad_points + 4 * 9, points);
    write_u32(td::quad_sizes + 4 * 9, sizes);
    write_u16(sizes + 12 + 8, 5);
    write_u16(sizes + 12 + 0xA, 6);
    const vaddr shown = active(1, 9);
    write_u32(shown + cr::models[0], buffer);
    const vaddr hidden = character(2, 9);
    write_u32(hidden + cr::models[0], buffer);
    const vaddr other = active(3, 10);
    write_u32(other + cr::models[0], buffer);
    call(game::chars_texture_quads_rotate, 9u, 2u, 4u, 1u, static_cast<uint32_t>(-30), 1u, 0u);
    const auto rotated = neighbours.calls_to(game::fn::vtx2d_rotate);
    ASSERT_EQ(rotated.size(), 1u);
    EXPECT_EQ(rotated[0].address("out"), buffer + 32);
    EXPECT_EQ(rotated[0].address("in"), points + 4);
    EXPECT_EQ(rotated[0].f32("angle"), -30.0f);
    EXPECT_EQ(rotated[0].u32("width"), 6u);
    EXPECT_EQ(rotated[0].u32("height"), 5u);
    write_u32(td::quad_points + 4 * 9, 0);
    call(game::chars_texture_quads_rotate, 9u, 2u, 4u, 1u, 0u, 1u, 0u);
    EXPECT_EQ(neighbours.count(game::fn::vtx2d_rotate), 1u) << "a type without points";
}

} // namespace
