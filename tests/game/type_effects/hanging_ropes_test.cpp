// Hanging ropes and their rider objects on the real heap, lists and angle
// maths: the hanging start, the level blocks, the sway with pushes and the
// creak, the tube's display list and vertices, and the rider's id test.
#include <cmath>
#include <functional>
#include <optional>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kernel/heap.h"
#include "game/modes/object_lists.h"
#include "game/player/player_state.h"
#include "game/spray_effects/hanging_ropes.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/heap_walk.h"
#include "support/random_draws.h"
#include "game/audio/listeners.h"
#include "game/audio/sound_channels.h"
#include "game/hud/sprites.h"
#include "game/behaviours/common/angles.h"

namespace hanging_ropes_test {

using game::vaddr;
namespace hr = game::hanging_rope;
namespace hd = game::hanging_rope_data;
namespace rr = game::rope_rider;
namespace cr = game::character_record;
namespace ps = game::player_state;

// Runs the rope and rope-rider routines on planted game memory and compares the records they leave
// with values worked out in the tests. SetUp starts a heap, plants the physics constants and
// replaces sound and texture loading with fakes; make() then fills a template and has the game
// build a rope. Tests change fields of that rope, of the character or of its player state, step
// once with an update, grab, release or message call, and read memory back. Three records refer to
// one another: the character points at its player state, the state at the held rope, and the rope
// at its rider. SetUp links only the first pair, so a test makes the others by grabbing or by
// writing the words.
constexpr vaddr frame_ticks = 0x800BE9E4, frame_parity = 0x800BE9C0;
// Byte offsets into a character record, to be added to its address. The grab tests use them to
// break one condition at a time.
constexpr uint32_t life = 0x1CA, busy = 0x104, action = 0x8A;
constexpr vaddr entity = 0x80683000, message = 0x80684000;
// The character is record 1 of a table of 812-byte records, 0x800CC2D0 + 812 = 0x800CC5FC. The
// other addresses are scratch memory.
constexpr vaddr tmpl = 0x80681000, list = 0x80700000, rider = 0x800CC2D0 + 812 * 1, state = 0x80682000;

// The planted constants are round numbers, so that expected positions can be worked out by hand. A
// test may overwrite them, since SetUp writes them again before the next test.
class HangingRope : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        // The heap has to run before make() is called, because a rope takes its own, its nodes'
        // and its vertices' blocks from it.
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        // One tick a frame lets a single update stand for one step of the motion. The creak test
        // raises this to 5 to overrun a cooldown.
        write_u32(frame_ticks, 1);
        write_f32(hd::damping, 0.9f);
        // A push is multiplied by this at each update, so 40 becomes 20 and then 10.
        write_f32(hd::push_decay, 0.5f);
        write_f32(hd::swing_factor, 2.0f);
        // Just one unit beyond the anchor's x of 100, so a foot bent out to 130 is well past it.
        write_f32(hd::room57_x_limit, 101.0f);
        // This constant is a double, unlike its neighbours, so its 64-bit pattern is written
        // whole. Writing a float here would fill only half of it.
        write_u64(hd::smoothing, __builtin_bit_cast(uint64_t, 0.25));
        for (uint16_t s : {54, 55}) {
            write_u16(hd::sprites + 12 * s + 6, 32);
            write_u16(hd::sprites + 12 * s + 8, 17);
        }
        // The handle 7 is what a rope must store as its creak once it has started one.
        neighbours.fake(game::fn::sound_play_3d_impl, 7);
        // The flag is read when the rope asks, not when the fake is installed, so a test can end
        // or resume the creak between two updates.
        neighbours.fake(game::fn::sound_handle_valid, [this](uint8_t*, recomp_context* c) { c->r2 = creak_playing ? 1 : 0; });
        // Answers a display list pointer 16 bytes on, as if two 8-byte commands had been written.
        // The expected length and offsets in the tube test count on these 16 bytes.
        neighbours.fake(game::fn::sprite_load_texture, [this](uint8_t*, recomp_context* c) {
            c->r2 = neighbours.last(game::fn::sprite_load_texture).address("dl") + 16;
        });
        // The first class goes to the rope of room 44, the second to those of the other rooms
        // tested.
        write_u32(hd::rope_classes, 78);
        write_u32(hd::rope_classes + 4, 47);
        // Compared with a squared distance, so 10000 means 100 units. A character 10 units off
        // gives 100 and may grab; one 200 units off gives 40000 and is refused.
        write_f32(hd::grab_distance, 10000.0f);
        write_f32(hd::release_push, 0.5f);
        // The whole record is cleared before its fields are set; in the other order the clear
        // would wipe them.
        for (uint32_t i = 0; i < 812; i += 4) write_u32(rider + i, 0);
        write_u32(rider + cr::class_word, 1);
        write_u8(rider + cr::id, 1);
        write_u32(rider + cr::player_state, state);
        write_u8(rider + life, 3);
        for (uint32_t i = 0; i < 0x100; i += 4) write_u32(state + i, 0);
    }
    // Builds a rope from a fresh template and returns its address. The room is written first
    // because creation picks the class, sprite and colour by it. By default the height is 950,
    // which over the 19 gaps between 20 nodes gives segments of 50. Calling it again adds another
    // rope with the same id, 6.
    vaddr make(float top_y = 1000.0f, float bottom_y = 50.0f, int32_t room = 3) {
        write_u32(hd::current_room, static_cast<uint32_t>(room));
        for (uint32_t i = 0; i < hr::template_size; i += 4) write_u32(tmpl + i, 0);
        write_u8(tmpl, 6);
        game::write_vec3(rdram, tmpl + 0x04, {100.0f, top_y, 50.0f});
        // The bottom's x and z differ from the top's on purpose: a rope hung from the wrong end
        // would show 90 and 40 instead of 100 and 50.
        game::write_vec3(rdram, tmpl + 0x10, {90.0f, bottom_y, 40.0f});
        write_f32(tmpl + 0x1C, top_y - bottom_y);
        return U32(call(game::hanging_rope_create, tmpl, 0u));
    }
    // Nodes are 24 bytes long, position first and velocity at +12. Node 0 is the free foot and
    // node 19 the anchor.
    game::Vec3 node(vaddr rope, int i) { return game::read_vec3(rdram, read_u32(rope + hr::nodes) + 24 * static_cast<uint32_t>(i)); }
    int16_t s16(vaddr a) { return static_cast<int16_t>(read_u16(a)); }

    // Blocks in use, and of them the level's.
    size_t live_blocks(uint32_t owner = 0) {
        // A block whose owner is 0 is free and is not counted. An owner argument of 0 therefore
        // means blocks of whatever owner, and 1 selects the level's.
        size_t n = 0;
        for (const auto& b : test::heap_blocks(rdram)) n += b.owner != 0 && (owner == 0 || b.owner == owner);
        return n;
    }

    // Optional because it needs the neighbours, so it can only be built once SetUp is running.
    std::optional<test::RandomDraws> draws;
    bool creak_playing = true;
};

TEST_F(HangingRope, ItStartsHangingStraightFromItsAnchor) {
    const vaddr rope = make();
    ASSERT_NE(rope, 0u);
    EXPECT_EQ(read_u8(rope + game::listed_object::class_no), 47u);
    EXPECT_EQ(read_u8(rope + hr::id), 6u);
    EXPECT_EQ(read_u8(rope + hr::node_count), 20u);
    for (int i = 0; i < 20; i++) {
        SCOPED_TRACE(i);
        const game::Vec3 n = node(rope, i);
        EXPECT_EQ(n.x, 100.0f);
        // Heights grow with the index: node 0 hangs at 50 and node 19 is at 50 + 19 x 50 = 1000,
        // the template's top.
        EXPECT_EQ(n.y, 50.0f + 50.0f * static_cast<float>(i));
        EXPECT_EQ(n.z, 50.0f) << "the bottom's x and z are not used";
    }
    EXPECT_EQ(read_f32(rope + hr::segment), 50.0f);
    EXPECT_EQ(read_u16(rope + hr::sprite), 54u);
    const vaddr v = read_u32(rope + hr::vertices);
    EXPECT_EQ(v % 16, 0u);
    // Row 3, vertex 2 of the second half: s = (256 + 2 x 8) x 32, t = (256 + 3 x 16) << 5.
    const vaddr v32 = v + 64 * (20 + 3) + 32;
    // A row is four 16-byte vertices, 64 bytes, and a half is 20 rows, so 64 x (20 + 3) + 32 skips
    // one half, three rows and two vertices. Checking in the second half shows that both halves
    // are filled at creation.
    EXPECT_EQ(s16(v32 + 8), (256 + 16) * 32);
    EXPECT_EQ(read_u16(v32 + 10), static_cast<uint16_t>((256 + 48) << 5));
    EXPECT_EQ(read_u32(v32 + 12), 0xFFFFFFFFu);

    struct Case {
        int32_t room;
        uint8_t cls;
        uint16_t sprite;
        uint32_t colour, t_row1;
    };
    // Each room departs from the default in one respect: 44 in class, 11 in sprite, 57 in colour.
    // Room 11 also scales t by 16 and not 32, so its row 1 holds 272 x 16 = 4352 where the others
    // hold 8704.
    for (const Case& c : {Case{44, 78, 54, 0xFFFFFFFF, (256 + 16) << 5}, Case{11, 47, 55, 0xFFFFFFFF, (256 + 16) << 4},
                          Case{57, 47, 54, 0x584B2CFF, (256 + 16) << 5}}) {
        SCOPED_TRACE(c.room);
        const vaddr r = make(1000.0f, 50.0f, c.room);
        EXPECT_EQ(read_u8(r + game::listed_object::class_no), c.cls);
        EXPECT_EQ(read_u16(r + hr::sprite), c.sprite);
        // Adding 64 goes to row 1. Row 0 would not tell the rooms' row spacing apart from the
        // origin alone.
        EXPECT_EQ(read_u32(read_u32(r + hr::vertices) + 64 + 12), c.colour);
        EXPECT_EQ(read_u16(read_u32(r + hr::vertices) + 64 + 10), static_cast<uint16_t>(c.t_row1));
    }
}

TEST_F(HangingRope, ItsBlocksGoWithTheLevel) {
    // Counted first, as the heap may hold blocks before the rope is made; the later checks are on
    // the difference.
    const size_t before = live_blocks();
    ASSERT_NE(make(), 0u);
    EXPECT_EQ(live_blocks(), before + 3);
    EXPECT_EQ(live_blocks(1), 3u) << "rope, nodes and vertices are level blocks";
    call(game::heap_free_level_blocks);
    EXPECT_EQ(live_blocks(), before);
    // A right block count does not show that the heap's chain of blocks survived the frees, so the
    // heap is walked as well.
    EXPECT_TRUE(test::heap_consistent(rdram));
}

TEST_F(HangingRope, AStillRopeStaysVerticalAndAPushDecays) {
    const vaddr rope = make();
    // Each segment is upright, so gravity has no part across it and the nodes have no velocity:
    // the update must leave them where they were.
    call(game::rope_update, rope);
    // Stops at node 18, since each node is compared with the one above and the anchor has none.
    for (int i = 0; i < 19; i++) {
        SCOPED_TRACE(i);
        const game::Vec3 n = node(rope, i), above = node(rope, i + 1);
        EXPECT_FLOAT_EQ(n.x, 100.0f);
        EXPECT_FLOAT_EQ(n.z, 50.0f);
        EXPECT_FLOAT_EQ(above.y - n.y, 50.0f);
    }
    EXPECT_EQ(neighbours.count(game::fn::sound_play_3d_impl), 0u);

    write_f32(rope + hr::push, 40.0f);
    write_u8(rope + hr::push_node, 200);  // out of range: the push goes to the anchor, which never moves
    call(game::rope_update, rope);
    EXPECT_EQ(read_f32(rope + hr::push), 20.0f);
    // The velocity of node 19 takes the push although its position is not moved, which is how the
    // test knows that index 200 was brought down to 19.
    EXPECT_NE(read_f32(read_u32(rope + hr::nodes) + 24 * 19 + 12), 0.0f) << "the clamped node took the push";
    EXPECT_EQ(node(rope, 19).x, 100.0f);
    EXPECT_EQ(node(rope, 18).x, 100.0f);
    call(game::rope_update, rope);
    EXPECT_EQ(read_f32(rope + hr::push), 10.0f);

    // Top and bottom coincide, so the segment length is 0. A division by it that gave a NaN would
    // fail the comparison below, since a NaN equals nothing.
    const vaddr flat = make(500.0f, 500.0f);
    call(game::rope_update, flat);
    for (int i = 0; i < 19; i++) EXPECT_FLOAT_EQ(node(flat, i).y, 500.0f) << "segment 0: every node on the anchor";
}

// A rope bent at its foot, the two lowest nodes moving: node 1 (its
// segment upright) swings by its damped velocity and the smoothing toward
// its neighbours, node 0 (its segment slanted) by its damped velocity and
// the gravity across the segment; each is then put one segment below the
// node above it. In room 57 the foot is held to the x limit.
TEST_F(HangingRope, ABentRopeSwaysByGravityAcrossItsSegmentsDampingAndSmoothing) {
    struct V3 {
        float x, y, z;
    };
    // Keeps the direction from the upper node n to the swung point k and rescales it to the
    // segment length of 50. A point 100 straight below n is scaled by 0.5 and ends 50 below it.
    const auto place = [](V3 k, V3 n) {
        const V3 r{k.x - n.x, k.y - n.y, k.z - n.z};
        const float f = 50.0f / std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
        return V3{n.x + r.x * f, n.y + r.y * f, n.z + r.z * f};
    };
    const V3 p0{130.0f, 60.0f, 35.0f}, v0{1.5f, -2.0f, 0.75f}, p1{100.0f, 100.0f, 50.0f}, v1{-0.5f, 0.25f, 1.25f};
    const V3 p2{100.0f, 150.0f, 50.0f};
    // Node 1 gets a velocity only; its place stays p1, where creation put it. At n + 24 + 12 the
    // first term skips node 0 and the second node 1's position.
    const auto bend = [&](vaddr rope) {
        const vaddr n = read_u32(rope + hr::nodes);
        game::write_vec3(rdram, n, {p0.x, p0.y, p0.z});
        game::write_vec3(rdram, n + 12, {v0.x, v0.y, v0.z});
        game::write_vec3(rdram, n + 24 + 12, {v1.x, v1.y, v1.z});
    };
    const vaddr rope = make();
    bend(rope);
    call(game::rope_update, rope);
    // Node 1: upright segment, no force; damping 0.9, then 0.25 of the way
    // from the midpoint of its neighbours' old places.
    const V3 k1{p1.x + (v1.x * 0.9f + (0.5f * (p0.x + p2.x) - p1.x) * 0.25f),
                p1.y + (v1.y * 0.9f + (0.5f * (p0.y + p2.y) - p1.y) * 0.25f),
                p1.z + (v1.z * 0.9f + (0.5f * (p0.z + p2.z) - p1.z) * 0.25f)};
    // Placed first, because node 0 hangs from where node 1 ends up. For x the swing gives 100 -
    // 0.45 + 3.75 = 103.3 before the rescaling.
    const V3 n1 = place(k1, p2);
    const game::Vec3 got1 = node(rope, 1);
    EXPECT_NEAR(got1.x, n1.x, 1e-3f);
    EXPECT_NEAR(got1.y, n1.y, 1e-3f);
    EXPECT_NEAR(got1.z, n1.z, 1e-3f);
    // Node 0: D = (30, -40, -15); gravity less its part along D.
    const V3 d{p0.x - p1.x, p0.y - p1.y, p0.z - p1.z};
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), h = std::sqrt(d.x * d.x + d.z * d.z);
    // Gravity is 9. With l = 52.2 and h = 33.5 the part across the segment is u = 5.78 and the
    // part along it 6.90, so s = 6.90 / 52.2 = 0.132. Subtracting d x s turns the pull of -9 in y
    // into about -3.7 and adds -3.96 in x, back toward the vertical.
    const float u = 9.0f * h / l, s = std::sqrt(81.0f - u * u) / l;
    const V3 k0{p0.x + (v0.x - d.x * s) * 0.9f, p0.y + (v0.y - 9.0f - d.y * s) * 0.9f, p0.z + (v0.z - d.z * s) * 0.9f};
    // Hangs from n1, the new place of node 1, and not from p1; an update that ran from the foot
    // upward would differ here.
    const V3 n0 = place(k0, n1);
    const game::Vec3 got0 = node(rope, 0);
    EXPECT_NEAR(got0.x, n0.x, 1e-3f);
    EXPECT_NEAR(got0.y, n0.y, 1e-3f);
    EXPECT_NEAR(got0.z, n0.z, 1e-3f);
    const game::Vec3 moved = game::read_vec3(rdram, read_u32(rope + hr::nodes) + 12);
    EXPECT_NEAR(moved.x, n0.x - p0.x, 1e-3f) << "the velocity is the frame's displacement";
    EXPECT_NEAR(moved.y, n0.y - p0.y, 1e-3f);
    // Without the room's limit the foot stays beyond 101, so the check in room 57 cannot pass by
    // chance.
    EXPECT_GT(got0.x, 101.0f);

    const vaddr held = make(1000.0f, 50.0f, 57);
    bend(held);
    call(game::rope_update, held);
    // Both swung nodes are past the limit: each is lowered to it before it
    // is put below the node above.
    const V3 n1_57 = place({101.0f, k1.y, k1.z}, p2), n0_57 = place({101.0f, k0.y, k0.z}, n1_57);
    EXPECT_NEAR(node(held, 1).x, n1_57.x, 1e-3f);
    EXPECT_NEAR(node(held, 0).x, n0_57.x, 1e-3f);
    EXPECT_NEAR(node(held, 0).z, n0_57.z, 1e-3f);
    // Only the foot is compared with the limit. The limit is applied before the rescaling, which
    // can carry a node past it again: node 1's 48.54 is stretched to 50 and its x ends at about
    // 101.03, while node 0 ends just under 101.
    EXPECT_LE(node(held, 0).x, 101.0f);
}

TEST_F(HangingRope, ARiderSwingsItAndAFastRopeCreaksOnce) {
    const vaddr rope = make();
    // Only the rope's link is written. The update reaches the swing fields through the rider's
    // player state pointer, which SetUp has planted.
    write_u32(rope + hr::rider, rider);
    write_u8(state + ps::hold_node, 10);
    write_f32(state + ps::swing_strength, 100.0f);
    write_u8(state + ps::swing_frames, 1);
    write_f32(rider + cr::speed, 30.0f);
    // With 5 ticks in the frame a cooldown of 3 would fall to -2; it must stop at 0.
    write_u16(rope + hr::cooldown, 3);
    write_u32(frame_ticks, 5);
    draws->script_u32({4});
    // The stored creak is reported as finished, so a fast rope is free to start one.
    creak_playing = false;
    call(game::rope_update, rope);
    EXPECT_EQ(s16(rope + hr::cooldown), 0);
    EXPECT_EQ(read_f32(state + ps::swing_strength), 0.0f) << "the last swing frame spends it";
    EXPECT_EQ(read_u8(state + ps::swing_frames), 0u);
    EXPECT_GT(node(rope, 10).x, 100.0f) << "yaw 0 pushes along +x";
    const auto creaks = neighbours.calls_to(game::fn::sound_play_3d_impl);
    ASSERT_EQ(creaks.size(), 1u);
    EXPECT_EQ(creaks[0].u32("id"), 1291u);
    EXPECT_EQ(creaks[0].u32("near"), 250u);
    EXPECT_EQ(read_u16(rope + hr::creak), 7u);
    creak_playing = true;
    write_f32(state + ps::swing_strength, 100.0f);
    write_u8(state + ps::swing_frames, 3);
    call(game::rope_update, rope);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_3d_impl), 1u) << "not restarted while it plays";
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_play_3d_impl)[0].words({"handle", "volume", "pitch", "fx", "near", "far"}),
              (std::vector<uint32_t>{0, 30000, 0, 0, 250, 0xFFFF81F4}))
        << "a creak heard from 250 to 0x81F4, its far word sign-extended";
    // The frames left are an unsigned byte: a long swing keeps its strength.
    for (uint8_t frames : {3, 200}) {
        write_f32(state + ps::swing_strength, 100.0f);
        write_u8(state + ps::swing_frames, frames);
        call(game::rope_update, rope);
        // Read as a signed byte, 200 would be -56 and look like a swing already over, and the
        // strength would be spent at once.
        EXPECT_EQ(read_u8(state + ps::swing_frames), frames - 1) << int{frames};
        EXPECT_EQ(read_f32(state + ps::swing_strength), 100.0f) << int{frames};
    }
}

TEST_F(HangingRope, TheTubeDrawsNineteenSegmentsWithACap) {
    const vaddr rope = make();
    // The parity picks which half of the vertex block this frame writes and draws.
    write_u8(frame_parity, 1);
    const vaddr end = U32(call(game::rope_draw, list, rope, 0u));
    // 4 words pairs, the texture load (16 bytes here), 2, then 11 a segment and the cap's 2.
    EXPECT_EQ(end, list + 8 * 4 + 16 + 8 * 2 + 8 * (19 * 11 + 2));
    EXPECT_EQ(read_u32(list), 0xD9FFFFFFu);
    // The first four commands take 32 bytes and the faked texture load 16, so this is the second
    // command after the load. The segments start 16 bytes past the load, at 64.
    EXPECT_EQ(read_u32(list + 48 + 8), 0xEF082C0Fu);
    EXPECT_EQ(neighbours.last(game::fn::sprite_load_texture)
                  .words({"frame", "tmem", "tile", "s_fraction", "wrap", "s_origin", "t_origin", "keep"}),
              (std::vector<uint32_t>{0, 0, 0, 0, 0, 256, 256, 62}))
        << "the texture's origin at texel (256, 256)";
    const vaddr seg = list + 64;
    const vaddr half = read_u32(rope + hr::vertices) + 64 * 20;
    EXPECT_EQ(read_u32(seg), 0x01008010u);
    EXPECT_EQ(read_u32(seg + 4), half) << "parity 1 draws the second half";
    EXPECT_EQ(read_u32(seg + 56), 0x02140000u);
    // The high half is s, 288 x 32 = 0x2400, and the low half t, 256 x 32 = 0x2000. The four
    // vertices of a row reach only 24 texels past the origin, so 32 is one step further, a whole
    // sprite width.
    EXPECT_EQ(read_u32(seg + 60), (static_cast<uint32_t>((256 + 32) * 32) << 16) | (256u << 5));
    EXPECT_EQ(read_u32(seg + 88), 0x05040200u) << "the bottom cap after the first segment";
    // A vertical rope: A = (0, 0, -4), B = (-4, 0, 0) around each node.
    EXPECT_EQ(s16(half + 4), 46);
    // A vertex starts with x, y and z as signed halfwords. Node 0 is at (100, 50, 50), so vertex 0
    // has z = 50 - 4, vertex 1 has x = 100 - 4 and vertex 2 has z = 50 + 4; row 1 lies at node 1's
    // height, 100.
    EXPECT_EQ(s16(half + 16), 96);
    EXPECT_EQ(s16(half + 32 + 4), 54);
    EXPECT_EQ(s16(half + 64 + 2), 100);
}

TEST_F(HangingRope, OnlyCharacterOneGetsARider) {
    const vaddr r = U32(call(game::rope_rider_create, rider, game::float_bits(20.0f), 0u));
    ASSERT_NE(r, 0u);
    EXPECT_EQ(read_u32(r + rr::owner), rider);
    EXPECT_EQ(read_u32(r + rr::owner_slot), 1u);
    EXPECT_EQ(read_f32(r + rr::hang_offset), 20.0f);
    EXPECT_EQ(read_u8(r + rr::id_test), 1u);
    // The state claims to hold rope 6, but the word is no rope's address. The update must check it
    // against the ropes that exist before it reads nodes through it.
    write_u32(state + ps::pole, 0x80600000);
    write_u8(state + ps::on_pole, 6);
    call(game::rope_rider_update, r);
    EXPECT_EQ(read_f32(rider + cr::pos[0]), 0.0f) << "a held word that names no rope moves nothing";

    // The id is tested after the rider's block has been taken, so a refusal has to give the block
    // back; the count would grow by one otherwise.
    const size_t before = live_blocks();
    write_u8(rider + cr::id, 2);
    EXPECT_EQ(call(game::rope_rider_create, rider, game::float_bits(20.0f), 0u), 0u);
    EXPECT_EQ(live_blocks(), before) << "the block was freed again";
    EXPECT_EQ(call(game::rope_rider_create, 0u, game::float_bits(20.0f), 0u), 0u);
}

// The rider's words as made, and its messages through the shared owner
// routine: a hand-over moves its owner and id, a removal naming the owner's
// id ends it.
TEST_F(HangingRope, TheRiderFollowsItsOwnerThroughMessages) {
    const vaddr r = U32(call(game::rope_rider_create, rider, game::float_bits(20.0f), 0u));
    ASSERT_NE(r, 0u);
    EXPECT_EQ((std::vector<uint32_t>{read_u32(r + rr::one), read_u32(r + rr::zero), read_u8(r + rr::owner_id)}),
              (std::vector<uint32_t>{1, 0, 1}));
    // With the destroy faked, the rider object stays readable after its removal and the requests
    // can be counted.
    neighbours.fake(game::fn::object_destroy);
    // Record 4 carries id 5 in the message, so an update that took the table index for the id
    // would be caught.
    constexpr vaddr other = 0x800CC2D0 + 812 * 4;
    write_u32(message, rider);
    write_u32(message + 4, other);
    write_bytes(message + 8, {1, 5});
    call(game::rope_rider_message, r, message, 45u);
    EXPECT_EQ(read_u32(r + rr::owner), other);
    EXPECT_EQ(read_u8(r + rr::owner_id), 5u) << "B's id byte, +9";
    // A removal has an address and then an id byte. Id 1 was the owner's until the hand-over, so
    // this also shows that the old id no longer counts.
    write_u32(message, 0x80001234);
    write_u8(message + 4, 1);
    call(game::rope_rider_message, r, message, 0u);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u) << "a removal naming neither";
    // The address still matches nothing; the id alone is enough to end the rider.
    write_u8(message + 4, 5);
    call(game::rope_rider_message, r, message, 0u);
    ASSERT_EQ(neighbours.count(game::fn::object_destroy), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_destroy).at(0).address("object"), r);
}

using RopeHold = HangingRope;

TEST_F(RopeHold, TheHoldParameterRunsFromBottomToTheHighestUsableNode) {
    const vaddr rope = make();
    struct Case {
        float y, t;
    };
    // On a rope with 17 usable nodes the whole segments are divided by 17 and the fraction by 19.
    // A height of 125 is 1.5 segments up, which gives 1/17 + 0.5/19 = 0.085. Below the foot the
    // result is 0; 920 is 17.4 segments up, past the last usable node, and gives 1.
    for (const Case& c : {Case{20.0f, 0.0f}, Case{50.0f, 0.0f}, Case{125.0f, 1.0f / 17.0f + 0.5f / 19.0f},
                          Case{920.0f, 1.0f}, Case{2000.0f, 1.0f}}) {
        SCOPED_TRACE(c.y);
        // The result comes back through this address. No case expects -1, so a call that wrote
        // nothing would be noticed.
        write_f32(0x80685000, -1.0f);
        call(game::rope_height_param, 0x80685000u, rope, game::float_bits(0.0f), game::float_bits(c.y), game::float_bits(0.0f));
        EXPECT_FLOAT_EQ(read_f32(0x80685000), c.t);
    }
}

TEST_F(RopeHold, AGrabNeedsALiveFreeCharacterNearTheHoldPoint) {
    const vaddr rope = make();
    EXPECT_EQ(U32(call(game::rope_find_by_id, 6u)), rope);
    EXPECT_EQ(call(game::rope_find_by_id, 9u), 0u);
    // Restores a state from which a grab succeeds. It leaves the character's id alone, which is
    // why the loop below puts that back itself.
    const auto reset = [&] {
        game::write_vec3(rdram, rider + cr::pos, {110.0f, 125.0f, 50.0f});
        write_u8(state + ps::on_pole, 0);
        write_u32(state + ps::pole, 0);
        write_u32(rope + hr::rider, 0);
        write_u16(rope + hr::cooldown, 0);
        write_u8(rider + life, 3);
        write_u8(rider + busy, 0);
        write_u8(rider + action, 0);
    };
    // One broken condition for a grab that would otherwise succeed, so a refusal can be put down
    // to that condition. The id is the rope the entity names.
    struct Refusal {
        const char* what;
        std::function<void()> set;
        uint8_t id;
    };
    const Refusal refusals[] = {
        {"cooldown", [&] { write_u16(rope + hr::cooldown, 4); }, 6},
        {"no life", [&] { write_u8(rider + life, 0); }, 6},
        {"busy", [&] { write_u8(rider + busy, 1); }, 6},
        {"too far", [&] { write_f32(rider + cr::pos[0], 300.0f); }, 6},
        {"no such rope", [] {}, 9},
        {"not character 1", [&] { write_u8(rider + cr::id, 2); }, 6},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        reset();
        r.set();
        write_u8(entity + 0x1B, r.id);
        call(game::rope_grab_from_entity, rider, entity);
        // A refusal must leave all three records as they were: the player state, the rope and the
        // character.
        EXPECT_EQ(read_u8(state + ps::on_pole), 0u);
        EXPECT_EQ(read_u32(rope + hr::rider), 0u);
        EXPECT_EQ(read_u8(rider + action), 0u);
        write_u8(rider + cr::id, 1);
    }
    // The same grab with nothing broken, to prove that the refusals above came from their
    // conditions.
    reset();
    write_u8(entity + 0x1B, 6);
    call(game::rope_grab_from_entity, rider, entity);
    EXPECT_EQ(read_u8(state + ps::on_pole), 6u);
    EXPECT_EQ(read_u32(state + ps::pole), rope);
    EXPECT_EQ(read_u32(rope + hr::rider), rider);
    EXPECT_EQ(read_u8(rider + action), 18u);

    // The rider object keeps the character on the hold point, its offset
    // behind it: usable = 20 - trunc(140 / 50) - 1 = 17 nodes.
    const vaddr r = U32(call(game::rope_rider_create, rider, game::float_bits(20.0f), 0u));
    ASSERT_NE(r, 0u);
    write_u16(rider + 0x7A, 0);
    call(game::rope_rider_update, r);
    EXPECT_EQ(read_u8(state + ps::hold_node), 1u);
    // The position stored by the grab is 0.085, and 17 times that is 1.447: node 1 and 0.447 of a
    // segment. The character thus hangs at about 122.4 and not at the 125 it grabbed from, because
    // the fraction was divided by 19 and is multiplied by 17.
    const float f = 17.0f * read_f32(state + ps::pole_position) - 1.0f;
    EXPECT_FLOAT_EQ(read_f32(rider + cr::pos[1]), 100.0f + 50.0f * f);
    EXPECT_FLOAT_EQ(read_f32(rider + cr::pos[0]), 120.0f) << "yaw 0: the routine's value half a turn back is -1";
    EXPECT_FLOAT_EQ(read_f32(rider + cr::pos[2]), 50.0f);
    // Off the axes, from the yaw (+0x7A) and not the yaw target (+0x76):
    // byte angle 42 + 64 - 128 = -22, so the pair is the routine at -86
    // and -22.
    write_u16(rider + 0x7A, 0x2A00);
    // A heading unlike the yaw, so that reading the wrong one of the two fields gives another
    // position.
    write_u16(rider + cr::heading, 0x9100);
    call(game::rope_rider_update, r);
    const float across_x = game::fn::cos_byte_angle(rdram, &ctx, uint32_t{(256 - 86) & 0xFF});
    const float across_z = game::fn::cos_byte_angle(rdram, &ctx, uint32_t{(256 - 22) & 0xFF});
    EXPECT_EQ(read_f32(rider + cr::pos[0]), 100.0f - 20.0f * across_x);
    EXPECT_EQ(read_f32(rider + cr::pos[2]), 50.0f - 20.0f * across_z);
    write_u16(rider + 0x7A, 0);

    // Touching the same rope's entity again does nothing.
    call(game::rope_grab_from_entity, rider, entity);
    // Letting go would have set a cooldown of 20, so 0 shows that the rope was not released and
    // grabbed again.
    EXPECT_EQ(read_u16(rope + hr::cooldown), 0u);
}

// Segments longer than the body leave none free at the top: all nineteen
// are usable, up to the anchor itself.
TEST_F(RopeHold, ARopeOfLongSegmentsIsHeldUpToItsAnchor) {
    const vaddr rope = make(3090.0f, 50.0f);  // segments of 160
    // Leaves no slack: the character must be within one unit of the hold point.
    write_f32(hd::grab_distance, 1.0f);
    game::write_vec3(rdram, rider + cr::pos, {100.0f, 3090.0f, 50.0f});
    write_u32(rider + cr::player_state, 0);
    call(game::rope_grab, rider, 6u);
    EXPECT_EQ(read_u32(rope + hr::rider), 0u) << "a character without a player state grabs nothing";
    write_u32(rider + cr::player_state, state);
    call(game::rope_grab, rider, 6u);
    EXPECT_EQ(read_f32(state + ps::pole_position), 1.0f);
    EXPECT_EQ(read_u32(rope + hr::rider), rider) << "the hold point is the anchor, where the character is";

    write_u8(state + ps::on_pole, 6);
    write_u32(state + ps::pole, rope);
    const vaddr r = U32(call(game::rope_rider_create, rider, game::float_bits(0.0f), 0u));
    ASSERT_NE(r, 0u);
    struct Case {
        float t;
        uint8_t node;
        float y;
    };
    // The position is multiplied by 19: 0.5 gives 9.5, node 9 and half a segment, and 0.25 gives
    // 4.75. At 1 the node is 19, which has no node above to go toward, so the height is the
    // anchor's own.
    for (const Case& c : {Case{0.5f, 9, 50.0f + 160.0f * 9.5f}, Case{0.25f, 4, 50.0f + 160.0f * 4.75f},
                          Case{1.0f, 19, 3090.0f}}) {
        SCOPED_TRACE(c.t);
        write_f32(state + ps::pole_position, c.t);
        call(game::rope_rider_update, r);
        EXPECT_EQ(read_u8(state + ps::hold_node), c.node);
        EXPECT_FLOAT_EQ(read_f32(rider + cr::pos[1]), c.y);
    }
    call(game::rope_release, rider);
    EXPECT_EQ(read_u8(rope + hr::push_node), 19u);
}

TEST_F(RopeHold, ReleasePushesTheRopeAndAnotherRopeIsGrabbedAfter) {
    const vaddr first = make();
    write_u8(tmpl, 7);
    // Created directly, because make() would write id 6 into the template again. The second rope
    // hangs in the same place as the first, so the character is near enough to both.
    const vaddr second = U32(call(game::hanging_rope_create, tmpl, 0u));
    ASSERT_NE(second, 0u);
    write_u8(second + hr::id, 7);
    game::write_vec3(rdram, rider + cr::pos, {100.0f, 125.0f, 50.0f});
    call(game::rope_grab, rider, 6u);
    ASSERT_EQ(read_u32(first + hr::rider), rider);
    write_u8(state + ps::hold_node, 30);  // out of range: kept on the last node
    write_f32(rider + cr::speed, 40.0f);
    write_u16(rider + cr::heading, 0x8000);
    write_u8(entity + 0x1B, 7);
    // One call has to do both halves in order: let the first rope go with a push, then take the
    // second.
    call(game::rope_grab_from_entity, rider, entity);
    // The character's speed of 40 times the release factor 0.5. The angle below is the high byte
    // of the heading 0x8000.
    EXPECT_EQ(read_f32(first + hr::push), 20.0f);
    EXPECT_EQ(read_u8(first + hr::push_angle), 0x80u);
    EXPECT_EQ(read_u8(first + hr::push_node), 19u);
    // A rope refuses grabs while its cooldown runs, so the character cannot catch the one just
    // released in the same moment.
    EXPECT_EQ(s16(first + hr::cooldown), 20);
    EXPECT_EQ(read_u32(first + hr::rider), 0u);
    EXPECT_EQ(read_u32(second + hr::rider), rider) << "then the second rope is grabbed";
    EXPECT_EQ(read_u8(state + ps::on_pole), 7u);

    // A held word that names another rope than the held id: nothing is pushed.
    write_u8(state + ps::on_pole, 6);
    // The word still names the second rope while the id is the first's. The release clears the
    // word but leaves the second rope's rider in place.
    call(game::rope_release, rider);
    EXPECT_EQ(read_u32(second + hr::rider), rider);
    EXPECT_EQ(read_u32(state + ps::pole), 0u);
}

TEST_F(RopeHold, TheRopeFollowsItsRiderThroughMessages) {
    const vaddr rope = make();
    write_u32(rope + hr::rider, rider);
    write_u32(message, 0x80001000);
    write_u32(message + 4, rider);
    // Message 45 carries two characters. Whichever of them is the rope's rider is replaced by the
    // other, so sending the same block again undoes the change.
    call(game::rope_message, rope, message, 45u);
    EXPECT_EQ(read_u32(rope + hr::rider), 0x80001000u) << "named second, handed to the first";
    call(game::rope_message, rope, message, 45u);
    EXPECT_EQ(read_u32(rope + hr::rider), rider) << "named first, handed to the second";
    call(game::rope_message, rope, message, 45u);
    call(game::rope_message, rope, message, 7u);
    // The third exchange leaves the first character as rider, and message 7 after it must change
    // nothing.
    EXPECT_EQ(read_u32(rope + hr::rider), 0x80001000u);
    // Message 0 removes the character in the block's first word, which is now the rider, so the
    // rope is left without one.
    call(game::rope_message, rope, message, 0u);
    EXPECT_EQ(read_u32(rope + hr::rider), 0u);
}

} // namespace hanging_ropes_test
