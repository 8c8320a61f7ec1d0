// Leaning mesh pieces over synthetic display lists, the healing and spinning
// pickups with players planted as character records, and the arc throw to a
// room marker with the camera's mode calls recorded.
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "game/gfx/dbobj.h"
#include "game/setpieces/arc_throw.h"
#include "game/setpieces/leaning_mesh.h"
#include "game/setpieces/lift_pads.h"
#include "game/setpieces/pickups.h"
#include "game/tables.h"
#include "game/behaviours/block2/falling_stream.h"
#include "support/cartridge_fixture.h"
#include "support/db_objects.h"
#include "support/game_maths.h"
#include "game/audio/character_sounds.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/block1/setpiece_burst.h"
#include "game/camera/camera.h"
#include "game/characters/character_services.h"
#include "game/characters/character_sounds.h"
#include "game/chardraw/attachments.h"
#include "game/debris_effects/debris.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/framework/colour_blends.h"
#include "game/gfx/leaf_maths.h"
#include "game/kernel/segment_library.h"
#include "game/scripting/level_object_commands.h"
#include "game/scripting/room_markers.h"
#include "game/scripting/script_lists.h"
#include "game/setpieces/following.h"
#include "game/sprite_particles/model_pieces.h"

namespace leaning_pickups_test {

using game::vaddr;
namespace db = game::dbobj;

// Console addresses that the handlers read directly: the ticks covered by one call, as a float,
// and the number of the current room.
constexpr vaddr frame_time = 0x800BE9A4, current_room = 0x800BE9F0;

// Shared base for all the groups below. It makes the game's angle and trigonometry routines
// available with the data they read, sets the frame time to one tick per call and creates three
// objects in a row. The row matters to the reveal tests, where a handler acts on the objects that
// follow its own.
class MathsFixture : public test::CartridgeFixture {
protected:
    void SetUp() override {
        CartridgeFixture::SetUp();
        for (const game::FunctionTable table : {game::hud_angle_functions, game::hud_trig_functions}) {
            for (const game::GameFunction& f : table) enter(f.vram, f.func);
        }
        test::plant_game_maths(rdram);
        write_f32(frame_time, 1.0f);
        // Built here and not as a plain member, because the objects live in the console memory
        // that the base SetUp has to prepare first.
        objects.emplace(rdram, 3);
    }
    test::DbObject object(uint32_t i = 0) { return (*objects)[i]; }
    // Coordinates are signed halfwords, but read_u16 returns them unsigned; without the cast -1
    // would read as 65535.
    int16_t s16(vaddr a) { return static_cast<int16_t>(read_u16(a)); }
    std::optional<test::DbObjects> objects;
};

// ---- Leaning mesh pieces -----------------------------------------------------------------

namespace lm = game::leaning_mesh_data;

// A mesh vertex as the tests write it. A mark of 0 means the vertex belongs to no piece, which is
// how the centre and everything within the radius stay.
struct V {
    int16_t x, y, z;
    uint16_t mark = 0;
};

// Sets up one object with a source mesh, a display list and two output buffers, plus one player
// whose presence is switched by a flag. Source vertices are 16 bytes apart, with x, y, z and the
// mark in the first four halfwords; preparation writes its marks back into the source, where
// mark() reads them.
class SceneryWritersLeaning : public MathsFixture {
protected:
    static constexpr vaddr source = 0x80460000, list = 0x80470000, out_a = 0x80480000, out_b = 0x80490000;
    static constexpr vaddr player = 0x800CC2D0, player_state = 0x80450000;
    void SetUp() override {
        MathsFixture::SetUp();
        // Turns radians into 256 steps per full turn, so +x is bearing 64, -x is 192 and +z is 0.
        write_f32(lm::bearing_factor, 256.0f / 6.28318531f);
        write_f32(lm::yaw_factor, 1.0f);
        write_f32(lm::ease_rate, 0.0f);
        write_f32(lm::sway_rate, 0.05f);
        write_f32(lm::class_offset, 0.5f);
        neighbours.fake(game::fn::util_random, 0);
        // near is read when the handler asks, so a test can bring the player in or take it away
        // between ticks without installing the fake again.
        neighbours.fake(game::fn::char_of_player, [this](uint8_t*, recomp_context* c) { c->r2 = near ? player : 0; });
        object().u32(db::source_vertices, source).u32(db::display_list, list);
        object().u32(db::vertex_buffers, out_a).u32(db::vertex_buffers + 4, out_b);
        object().position(100, 200, 300);
        write_u32(player + 0x31C, player_state);
        write_u8(player_state + 0x57, 0);
    }
    // Writes the vertices and their count. Marks are written too, so a test can begin with pieces
    // already numbered and skip the preparation.
    void mesh(const std::vector<V>& vs) {
        for (uint32_t i = 0; i < vs.size(); i++) {
            write_u16(source + 16 * i, static_cast<uint16_t>(vs[i].x));
            write_u16(source + 16 * i + 2, static_cast<uint16_t>(vs[i].y));
            write_u16(source + 16 * i + 4, static_cast<uint16_t>(vs[i].z));
            write_u16(source + 16 * i + 6, vs[i].mark);
        }
        object().u16(db::vertex_count, static_cast<uint32_t>(vs.size()));
    }
    // Commands: {0x01, base} loads, {0x05, a, b, c} triangles, then the end.
    void commands(const std::vector<std::vector<uint32_t>>& cs) {
        uint32_t at = 0;
        for (const auto& c : cs) {
            // A load carries its base vertex as a byte offset, 16 per vertex. A triangle packs its
            // corners times ten, one per byte from the lowest up: corners 0, 1, 2 become 0x140A00.
            // Corner numbers count from the base of the latest load.
            uint32_t w1 = c[0] == 0x01 ? c[1] * 16 : (c[1] * 10) | (c[2] * 10) << 8 | (c[3] * 10) << 16;
            write_u32(list + 8 * at, c[0] << 24);
            write_u32(list + 8 * at + 4, w1);
            at++;
        }
        // The end command must follow the last entry, as the walk over the list has no count to
        // stop it. An empty list is this command alone.
        write_u32(list + 8 * at, 0xDF000000);
        write_u32(list + 8 * at + 4, 0);
    }
    uint16_t mark(uint32_t i) { return read_u16(source + 16 * i + 6); }
    void tick() { call(game::folding_pieces_update, object().at); }
    bool near = false;
};

TEST_F(SceneryWritersLeaning, APieceAlongZKeepsItsNumberAndTheRadiusIsExclusive) {
    // The centre, a point exactly on the radius, and a piece straight along +z.
    mesh({{0, 0, 0}, {6, 0, 8}, {0, 0, 20}, {0, 30, 20}});
    // Vertex 1 lies at 6, 8, so 36 + 64 = 100 puts it exactly on a radius of 10, and it stays
    // unmarked although both triangles use it. Vertices 2 and 3 lie further out and form piece 1.
    commands({{0x01, 0}, {0x05, 0, 1, 2}, {0x05, 1, 2, 3}});
    call(game::mesh_pieces_prepare, object().at);
    EXPECT_EQ(object().s32(lm::prepared), 1);
    EXPECT_EQ(mark(0), 0);
    EXPECT_EQ(mark(1), 0);
    EXPECT_EQ(mark(2), 1);
    EXPECT_EQ(mark(3), 1);
    EXPECT_EQ(s16(source + 16 * 2 + 4), 20);  // not turned
}

TEST_F(SceneryWritersLeaning, PiecesAreTurnedOntoTheReferenceBearingWithTheirClass) {
    // Piece 1 along +x (bearing 64), piece 2 along -x (bearing 192).
    mesh({{0, 0, 0}, {20, 0, 0}, {20, 30, 0}, {-20, 0, 0}, {-20, 30, 0}});
    // Both triangles share the centre, yet the two sides stay separate pieces, because an unmarked
    // centre does not pass the flood on. The low byte of the mark holds the bearing before the
    // turn, and the second piece adds 256.
    commands({{0x01, 0}, {0x05, 0, 1, 2}, {0x05, 0, 3, 4}});
    call(game::mesh_pieces_prepare, object().at);
    EXPECT_EQ(mark(1), 64);
    EXPECT_EQ(mark(2), 64);
    EXPECT_EQ(mark(3), 256 + 192);
    EXPECT_EQ(mark(4), 256 + 192);
    // After the turn each piece points along +z whatever its first bearing, so 20 on x becomes 20
    // on z. The tolerance of 1 covers rounding to whole coordinates.
    for (uint32_t i = 1; i < 5; i++) {
        EXPECT_NEAR(s16(source + 16 * i), 0, 1) << i;
        EXPECT_NEAR(s16(source + 16 * i + 4), 20, 1) << i;
    }
}

TEST_F(SceneryWritersLeaning, OnePositionInDifferentLoadsJoinsOnePiece) {
    // v2 and v4 share a place through two vertex loads; the wider radius of group 33.
    mesh({{0, 0, 0}, {30, 0, 0}, {30, 10, 0}, {0, 0, 0}, {30, 10, 0}, {30, 20, 0}, {1, 1, 1}});
    // The second load starts at vertex 3, so its corners 0, 1, 2 are vertices 3, 4, 5. The piece
    // passes from the first load to the second only because vertices 2 and 4 both lie at 30, 10,
    // 0. The third corner of the last triangle falls beyond the seven vertices and must be
    // ignored.
    commands({{0x01, 0}, {0x05, 0, 1, 2}, {0x01, 3}, {0x05, 0, 1, 2}, {0x05, 0, 1, 40}});
    object().u16(db::model_id, 33);
    call(game::mesh_pieces_prepare, object().at);
    for (uint32_t i : {1u, 2u, 4u, 5u}) EXPECT_EQ(mark(i), 64) << i;
    EXPECT_EQ(mark(0), 0);
    EXPECT_EQ(mark(3), 0);
    EXPECT_EQ(mark(6), 0);
}

TEST_F(SceneryWritersLeaning, NumberingStopsAt1023Pieces) {
    // 1,030 lone vertices along +z, each its own piece of bearing 0.
    std::vector<V> vs;
    // The differing heights keep two vertices from sharing a place, so with no triangles none can
    // join another. Vertex 1022 takes number 1023 and those after it keep mark 0.
    for (int i = 0; i < 1030; i++) vs.push_back({0, static_cast<int16_t>(i), 20});
    mesh(vs);
    commands({});
    call(game::mesh_pieces_prepare, object().at);
    EXPECT_EQ(mark(0), 1);
    EXPECT_EQ(mark(1022), 1023);
    EXPECT_EQ(mark(1023), 0);
    EXPECT_EQ(mark(1029), 0);
}

// The flood as a plain recursion, to hold the iterative one to its order.
void reference_flood(std::vector<V>& vs, const std::vector<std::vector<uint32_t>>& cs, V r, int32_t r2, uint16_t m) {
    // The base is local, so each level of the recursion walks the whole list again from a base of
    // 0, as it must to find triangles ahead of the one that led to it.
    uint32_t base = 0;
    for (const auto& c : cs) {
        if (c[0] == 0x01) {
            base = c[1];
            continue;
        }
        const uint32_t t[3] = {base + c[1], base + c[2], base + c[3]};
        bool touches = false;
        for (uint32_t v : t) {
            // Corners are matched by position and not by index, which is what joins copies of a
            // vertex from different loads. The first match takes the mark even if it lies within
            // the radius or was marked before, and ends the search of this triangle.
            if (v < vs.size() && vs[v].x == r.x && vs[v].y == r.y && vs[v].z == r.z) {
                vs[v].mark = m;
                touches = true;
                break;
            }
        }
        if (!touches) continue;
        for (uint32_t v : t) {
            // Only an unmarked vertex outside the radius carries the flood on; the height plays no
            // part in the distance. The vertex is marked before the call for it, so each step uses
            // up one zero mark and the recursion must end.
            if (v < vs.size() && vs[v].mark == 0 && vs[v].x * vs[v].x + vs[v].z * vs[v].z > r2) {
                vs[v].mark = m;
                reference_flood(vs, cs, vs[v], r2, m);
            }
        }
    }
}

TEST_F(SceneryWritersLeaning, TheFloodMarksWhatTheRecursionMarks) {
    // The fixed seed gives the same twenty meshes on each run, so a failure named by round and
    // vertex can be repeated.
    std::mt19937 engine(7);
    const auto rng = [&engine] { return static_cast<uint32_t>(engine()); };
    for (int round = 0; round < 20; round++) {
        std::vector<V> vs;
        for (int i = 0; i < 40; i++) {
            // About a quarter of the vertices start with a mark of 1 to 3, as if earlier pieces
            // had claimed them. The flood has to treat these as borders.
            const uint16_t pre = rng() % 4 == 0 ? static_cast<uint16_t>(1 + rng() % 3) : 0;
            // The coarse grid makes shared positions common and puts points on both sides of the
            // squared radius of 40 used below: 6, 0 gives 36 and is inside, 6, 6 gives 72 and is
            // outside.
            vs.push_back({static_cast<int16_t>(rng() % 5 * 6), static_cast<int16_t>(rng() % 3),
                          static_cast<int16_t>(rng() % 5 * 6), pre});
        }
        std::vector<std::vector<uint32_t>> cs;
        for (int k = 0; k < 60; k++) {
            // A new base every twelve triangles reaches up to 29, and corners reach 11, so a
            // triangle can name vertex 40, one past the end of the mesh.
            if (k % 12 == 0) cs.push_back({0x01, rng() % 30});
            cs.push_back({0x05, rng() % 12, rng() % 12, rng() % 12});
        }
        mesh(vs);
        commands(cs);
        // Taken as a copy, since the reference changes vs. The console copy of the mesh is written
        // before that too, so both floods start from the same marks.
        const V start = vs[rng() % vs.size()];
        write_u16(0x80440000, static_cast<uint16_t>(start.x));
        write_u16(0x80440002, static_cast<uint16_t>(start.y));
        write_u16(0x80440004, static_cast<uint16_t>(start.z));
        // The arguments are the object, the address of the start point as three halfwords, the
        // squared radius and the mark to spread.
        call(game::mesh_piece_flood, object().at, 0x80440000u, 40u, 9u);
        reference_flood(vs, cs, start, 40, 9);
        for (uint32_t i = 0; i < vs.size(); i++) ASSERT_EQ(mark(i), vs[i].mark) << "round " << round << " vertex " << i;
    }
}

TEST_F(SceneryWritersLeaning, APlayerNearSetsTheReleaseCounterAndLeavingReturnsToIdle) {
    mesh({{0, 0, 0}});
    // Puts the mesh in the state that mesh_pieces_prepare leaves behind.
    object().u32(lm::prepared, 1);
    tick();
    EXPECT_EQ(object().s32(lm::counter), 236);  // first idle frame from the loader's 0
    write_f32(player + 0x14, 130.0f);          // 50 away along x
    write_f32(player + 0x18, 200.0f);
    write_f32(player + 0x1C, 300.0f);
    near = true;
    // The counter is set to 1055 again on each tick while the player is near, so the release
    // starts only once the player has gone.
    for (int f = 0; f < 3; f++) {
        tick();
        EXPECT_EQ(object().s32(lm::counter), 1055);
    }
    near = false;
    // The counter falls by one a tick from 1055. The 31st step would reach 1024, and there it
    // drops to 0, the idle value, with the sway phase cleared as well.
    for (int f = 1; f <= 31; f++) {
        tick();
        EXPECT_EQ(object().s32(lm::counter), f == 31 ? 0 : 1055 - f) << f;
    }
    EXPECT_EQ(object().f32(lm::phase), 0.0f);
    // With this byte of the player's state set, the piece gets 1056 and not 1055. That value does
    // not count down, so two ticks without a player leave it as it is.
    write_u8(player_state + 0x57, 1);
    near = true;
    tick();
    near = false;
    tick();
    tick();
    EXPECT_EQ(object().s32(lm::counter), 1056);  // held for good
}

TEST_F(SceneryWritersLeaning, LeanedVerticesStayAboveHeightOneAndTheCentreOnlyMoves) {
    // Piece 1 (bearing 1) and the yaw byte 255 face +z; a lean of a quarter turn.
    mesh({{4, 5, 6}, {0, 3, 20, 1}, {0, 30, 1, 1}});
    // A phase of 64 out of 256 is the quarter turn, and the counter of 1056 keeps the piece
    // leaning with no player near.
    object().u32(lm::prepared, 1).u32(lm::counter, 1056).f32(lm::phase, 64.0f).angle(1, 255.0f);
    object().f32(db::scale + 4, 2.0f);
    // Selects the second vertex buffer for writing. The last check of the test confirms that the
    // first buffer stays untouched.
    write_u8(0x800BE9C0, 1);
    tick();
    // The centre vertex does not lean. It is moved by the object's position, with its height
    // doubled by the scale: 100 + 4, 200 + 5 x 2, 300 + 6.
    EXPECT_EQ(s16(out_b), 104);
    EXPECT_EQ(s16(out_b + 2), 210);
    EXPECT_EQ(s16(out_b + 4), 306);
    // y 3, z 20 tilt to height -20: one unit high, 23 out along +z.
    EXPECT_NEAR(s16(out_b + 16), 100, 1);
    // The height is raised from -20 to 1 and doubled by the scale, giving 200 + 2. The 20 that lay
    // below ground is added to the reach of 3, so z becomes 300 + 23.
    EXPECT_NEAR(s16(out_b + 16 + 2), 202, 1);
    EXPECT_NEAR(s16(out_b + 16 + 4), 323, 1);
    // y 30, z 1: height -1 is lifted to 1 and the reach grows by 1.
    EXPECT_NEAR(s16(out_b + 32 + 2), 202, 1);
    EXPECT_NEAR(s16(out_b + 32 + 4), 331, 1);
    EXPECT_EQ(read_u32(out_a), 0u);
}

// ---- The healing pickup ------------------------------------------------------------------

namespace hd = game::heal_pickup_data;

// One pickup at height 100 with fakes for the character services. Healing is reduced to a health
// byte that is full at 6, and the fake reports whether it healed, since the handler chooses
// between collecting and fading on that answer.
class SceneryWritersHeal : public MathsFixture {
protected:
    void SetUp() override {
        MathsFixture::SetUp();
        write_f32(hd::yaw_per_phase, 57.29578f);
        write_f32(hd::phase_wrap, 6.2831853f);
        write_f32(hd::phase_rate, 0.1f);
        write_f32(hd::alpha_gain, 0.0001f);
        // Height 50 and two radii unlike it: only the height reaches up.
        neighbours.fake(game::fn::func_1507C3E0, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall size = neighbours.last(game::fn::func_1507C3E0);
            game::write_u16(r, size.address("height"), 50);
            game::write_u16(r, size.address("radius"), 7);
            game::write_u16(r, size.address("radius_b"), 9);
        });
        neighbours.fake(game::fn::char_heal, [this](uint8_t* r, recomp_context* c) {
            // The character comes from the recorded call, so the fake changes whichever player the
            // handler picked. At 6 it returns 0 and leaves the health alone.
            const vaddr ch = neighbours.last(game::fn::char_heal).address("character");
            const uint8_t h = game::read_u8(r, ch + 0x1CA);
            c->r2 = h < 6 ? 1 : 0;
            if (h < 6) game::write_u8(r, ch + 0x1CA, static_cast<uint8_t>(h + 1));
        });
        neighbours.fake_all(game::fn::sound_play_character_effect, game::fn::dbobj_group_clear,
                            game::fn::floor_debris_effect_burst);
        object().position(0, 100, 0).u8(db::collision_flags, hd::solid);
    }
    // Places a player at z 0 and returns its character address for later reads and moves. At the
    // default height of 100 the distance along x alone decides whether it is in reach.
    vaddr player(uint32_t slot, float x, uint8_t health, float y = 100.0f) {
        const vaddr c = objects->player(slot, x, y, 0.0f);
        write_u8(c + 0x1CA, health);
        return c;
    }
    void tick() { call(game::heal_pickup_update, object().at); }
};

TEST_F(SceneryWritersHeal, APlayerBelowReachesUpByItsHeight) {
    // The first update hovers the pickup to 119, so it reaches down to 39. A
    // player 50 tall standing at -20 tops out at 30 and is passed over; the
    // one standing at 0 tops out at 50 and is healed.
    const vaddr low = player(0, 10.0f, 3, -20.0f), reaching = player(1, 10.0f, 3, 0.0f);
    tick();
    EXPECT_EQ(object().y(), 119);
    EXPECT_EQ(read_u8(low + 0x1CA), 3);
    EXPECT_EQ(read_u8(reaching + 0x1CA), 4);
}

TEST_F(SceneryWritersHeal, APlayerInReachIsHealedAndThePickupReturnsFadingIn) {
    const vaddr c = player(0, 79.0f, 5);
    // With this value in the params the pickup comes back after a wait. The single pickup further
    // down has its params left unset and goes for good.
    object().params(0x00020000);
    tick();
    EXPECT_EQ(read_u8(c + 0x1CA), 6);
    EXPECT_EQ(object().u8(db::collision_flags), hd::taken);
    EXPECT_EQ(object().u8(db::flags) & hd::keep_updating, hd::keep_updating);
    const auto sounds = neighbours.calls_to(game::fn::sound_play_character_effect);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].u32("id"), hd::heal_sound);
    EXPECT_EQ(sounds[0].address("character"), c);
    EXPECT_EQ(sounds[0].u32("volume"), 32000u);
    const auto burst = neighbours.calls_to(game::fn::floor_debris_effect_burst);
    ASSERT_EQ(burst.size(), 1u);
    EXPECT_EQ(burst[0].address("piece"), object().at);
    EXPECT_EQ(burst[0].address("character"), c);
    EXPECT_EQ(object().s32(hd::timer), 119);
    // The player is moved far off so that the returning pickup is neither taken again nor faded by
    // someone near it. The single heal counted at the end depends on this.
    write_f32(c + 0x14, 500.0f);
    std::vector<uint32_t> alphas;
    int ticks = 0;
    while (object().u8(db::collision_flags) != hd::solid && ticks < 200) {
        tick();
        ticks++;
        if (object().u8(db::collision_flags) == hd::translucent) alphas.push_back(object().u8(db::opacity));
    }
    // The timer stands at 119 after the collecting call and loses one a tick. The last 30 values
    // before the end fade it in by 8 a tick, from 8 to 240, and the final tick makes it solid at
    // 255.
    EXPECT_EQ(ticks, 119);
    ASSERT_EQ(alphas.size(), 30u);
    for (uint32_t k = 0; k < alphas.size(); k++) EXPECT_EQ(alphas[k], 8 * (k + 1));
    EXPECT_EQ(object().u8(db::opacity), 255);
    EXPECT_EQ(neighbours.count(game::fn::char_heal), 1u);
}

TEST_F(SceneryWritersHeal, AFullPlayerSeesItTranslucentAndOnlyTheFirstIsServed) {
    const vaddr full = player(0, 79.0f, 6), hurt = player(1, 10.0f, 3);
    tick();
    EXPECT_EQ(object().u8(db::collision_flags), hd::translucent);
    // 79 squared is 6241, so the fraction is 0.25 + 0.6241 = 0.8741 and the opacity 222. Only the
    // distance across the floor counts: the pickup's hover above the player adds nothing.
    EXPECT_EQ(object().u8(db::opacity), static_cast<uint32_t>((0.25f + 6241.0f * 0.0001f) * 255.0f));
    EXPECT_EQ(neighbours.count(game::fn::sound_play_character_effect), 0u);
    EXPECT_EQ(read_u8(hurt + 0x1CA), 3);  // the loop ended at the full player
    write_f32(full + 0x14, 80.0f);        // out of reach: the next player is served
    tick();
    EXPECT_EQ(read_u8(hurt + 0x1CA), 4);
}

TEST_F(SceneryWritersHeal, ASinglePickupGoesForGoodAndBit31KeepsEveryoneOff) {
    player(0, 0.0f, 2);
    // The second object is used so that the id handed to the group clear, 1, can be told from a
    // default of 0.
    object(1).position(0, 100, 0);
    call(game::heal_pickup_update, object(1).at);
    EXPECT_EQ(object(1).u8(db::no_collision), 1);
    const auto clears = neighbours.calls_to(game::fn::dbobj_group_clear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].u32("kind"), 2u);
    EXPECT_EQ(clears[0].u32("id"), 1u);
    EXPECT_EQ(object(1).s32(hd::timer), 0);

    // Bit 31 is set on top of the value that makes a pickup return. The player at x 0 still has
    // health to gain, so only this bit can stop the heal. The odd flags and opacity show that
    // neither is rewritten.
    object().params(0x80020000).u8(db::collision_flags, 0x21).u8(db::opacity, 77);
    tick();
    EXPECT_EQ(object().u8(db::collision_flags), 0x21);
    EXPECT_EQ(object().u8(db::opacity), 77);
    EXPECT_EQ(neighbours.count(game::fn::char_heal), 1u);
    // The resting height is kept apart from the current one, so the hover swings about 100 and
    // does not drift from wherever the last call left it.
    EXPECT_EQ(object().s32(hd::home), 100);
    EXPECT_NE(object().y(), 100);  // the hover still runs
}

// ---- Spinning pickups --------------------------------------------------------------------

namespace pd = game::pickup_data;
namespace ps = game::pickup_state;

// One pickup of full scale 2 and up to four players. Each player gets a state block 0x200 bytes
// from the next and an id of 40 plus its slot, which is what the pickup stores as its collector. A
// player built here qualifies if it has moved and is within a reach of 100.
class SceneryWritersPickups : public MathsFixture {
protected:
    static constexpr vaddr states = 0x80450000;
    void SetUp() override {
        MathsFixture::SetUp();
        write_f32(pd::spin, 2.0f);
        write_f32(pd::tilt_factor, 0.001f);
        write_f32(pd::bob_factor, 0.003f);
        write_f32(pd::tilt_step, 100.0f);
        write_f32(pd::bob_step, 50.0f);
        write_f32(pd::reach_boost, 2.0f);
        write_f32(pd::growth, 0.25f);
        write_f32(pd::settle_start, 0.2f);
        write_f32(pd::settle_decay, 0.04f);
        write_f32(pd::settle_factor, 0.0005f);
        write_f32(pd::shrink, 0.5f);
        // The size routine writes signed halfwords: height 50, radii unlike it.
        neighbours.fake(game::fn::func_1507C3E0, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall size = neighbours.last(game::fn::func_1507C3E0);
            game::write_u16(r, size.address("height"), 50);
            game::write_u16(r, size.address("radius"), 7);
            game::write_u16(r, size.address("radius_b"), 9);
        });
        neighbours.fake(game::fn::rand_u32, [this](uint8_t*, recomp_context* c) { c->r2 = random; });
        neighbours.fake_all(game::fn::sound_play_character_once, game::fn::sound_play_character_effect_later,
                            game::fn::char_burst_rooms_50_51, game::fn::char_find_attachment, game::fn::script_data);
        object().position(0, 100, 0).f32(db::scale, 2.0f);
    }
    vaddr player(uint32_t slot, float x, bool moved, float y = 100.0f) {
        const vaddr c = objects->player(slot, x, y, 0.0f), state = states + 0x200 * slot;
        write_u8(c + 0x1CA, 3);
        write_u8(c + 0x300, moved ? 1 : 0);
        write_u8(c + 0x3B, static_cast<uint8_t>(40 + slot));
        write_f32(c + 0x17C, 1000.0f);
        write_u32(c + 0x31C, state);
        write_u8(state + 0x1AF, 64);  // reach 100
        write_u8(state + 0x84, 0);
        return c;
    }
    // The block is allocated by the first update and its address kept in the object. Before that
    // call there is no block, so state() and phase() may be used only after a tick.
    vaddr state() { return object().u32(pd::state_word); }
    uint16_t phase() { return read_u16(state() + ps::state); }
    void tick() { call(game::pickup_update, object().at); }
    uint32_t random = 0;
};

TEST_F(SceneryWritersPickups, APickupGrowsInSettlesAndWaits) {
    const size_t blocks = live_blocks();
    tick();
    EXPECT_EQ(live_blocks(), blocks + 1);
    EXPECT_FLOAT_EQ(read_f32(state() + ps::full), 2.0f);
    // Growth is a quarter of the full scale per call: 0.25 x 2 = 0.5. Four calls therefore reach
    // 2, and the fourth changes the phase to settling.
    EXPECT_FLOAT_EQ(object().f32(db::scale), 0.5f);
    EXPECT_FLOAT_EQ(object().f32(db::scale + 4), 0.5f);
    EXPECT_FLOAT_EQ(object().angle(1), 2.0f);
    EXPECT_FLOAT_EQ(object().angle(0), 8.0f);  // the tilt phase was 0
    EXPECT_EQ(read_u16(state() + ps::tilt), 100);
    // The tilt and the bob each follow their own phase and factor.
    tick();
    // The angle uses the phase stored by the call before, here 100, and the phase moves on
    // afterwards. That is why the first call gave the full 8 degrees.
    EXPECT_NEAR(object().angle(0), 8.0f * std::cos(100.0f * 0.001f), 1e-4f);
    EXPECT_NEAR(object().f32(db::height_offset), 12.0f * std::cos(50.0f * 0.003f), 1e-4f);
    EXPECT_EQ(read_u16(state() + ps::bob), 100);
    for (int i = 0; i < 2; i++) tick();
    EXPECT_FLOAT_EQ(object().f32(db::scale + 8), 2.0f);
    EXPECT_EQ(phase(), ps::settling);
    // The wobble shrinks by 0.08 a call about the full scale, its phase 5651 a tick.
    tick();
    // The wobble goes 0.2 - 0.08 = 0.12, then 0.04, and the next step would take it below zero. So
    // the third settling call sets the exact full scale and starts the wait.
    EXPECT_NEAR(object().f32(db::scale + 8), 2.0f + 0.12f, 1e-4f);
    EXPECT_EQ(read_u16(state() + ps::wobble_phase), 5651);
    tick();
    EXPECT_NEAR(object().f32(db::scale + 8), 2.0f + 0.04f * std::cos(5651.0f * 0.0005f), 1e-4f);
    EXPECT_EQ(phase(), ps::settling);
    tick();
    EXPECT_EQ(phase(), ps::waiting);
    EXPECT_FLOAT_EQ(object().f32(db::scale), 2.0f);
    object().u16(db::model_id, 89);
    const float yaw = object().angle(1);
    tick();
    EXPECT_EQ(object().angle(1), yaw);  // kind 89 neither spins nor bobs
}

TEST_F(SceneryWritersPickups, OnlyTheLowestQualifyingMovingPlayerCollectsAndItShrinksAway) {
    for (int i = 0; i < 4; i++) tick();  // grown in, nobody about
    // Each player tests one rule: slot 0 has not moved, slot 1 qualifies just within reach, slot 2
    // is nearer but comes later, and slot 3 is exactly at the reach. Slot order beats distance, so
    // the collector is 41.
    player(0, 10.0f, false);  // standing still
    const vaddr first = player(1, 99.0f, true);
    player(2, 5.0f, true);
    player(3, 100.0f, true);  // at the reach: not within it
    tick();
    EXPECT_EQ(phase(), ps::collected);
    EXPECT_EQ(object().s32(pd::collector), 41);
    const auto hooks = neighbours.calls_to(game::fn::char_burst_rooms_50_51);
    ASSERT_EQ(hooks.size(), 1u);
    EXPECT_EQ(hooks[0].address("character"), first) << "the collector, the one word the hook reads";
    EXPECT_FLOAT_EQ(object().f32(db::scale), 1.0f);  // half of full per call
    EXPECT_EQ(object().u8(db::no_collision), 0);
    // The second half step takes the scale from 1 to 0. The pickup is then switched off and its
    // phase put back to growing, while the hook stays at its single call from the moment of
    // collecting.
    tick();
    EXPECT_EQ(neighbours.count(game::fn::char_burst_rooms_50_51), 1u);
    EXPECT_EQ(object().u8(db::no_collision), 1);
    EXPECT_EQ(phase(), ps::growing);
    EXPECT_EQ(object().f32(db::scale), 0.0f);
}

TEST_F(SceneryWritersPickups, APlayerBelowReachesUpByItsHeight) {
    // The pickup at 100 with reach 100 reaches down to 0: a player 50 tall at
    // -60 tops out at -10 and is passed over; the one at -30 tops out at 20.
    for (int i = 0; i < 4; i++) tick();  // grown in, nobody about
    player(0, 10.0f, true, -60.0f);
    player(1, 10.0f, true, -30.0f);
    tick();
    EXPECT_EQ(phase(), ps::collected);
    EXPECT_EQ(object().s32(pd::collector), 41);
}

TEST_F(SceneryWritersPickups, TheSelectionRuleAndTheCeilingDecideWhoMayCollect) {
    // The reach is 100, twice that with the boost flag: a player 150 away
    // collects only with it.
    struct Case {
        uint32_t rule;
        uint8_t setup;
        float ceiling, x;
        uint8_t boost;
        bool collects;
    } cases[] = {{1, 0, 1000, 0, 0, true},    {1, 2, 1000, 0, 0, false}, {2, 0, 1000, 0, 0, false},
                 {2, 2, 1000, 0, 0, true},    {3, 1, 1000, 0, 0, false}, {3, 2, 1000, 0, 0, true},
                 {7, 5, 1000, 0, 0, true},    {0, 0, 100, 0, 0, false},  {0, 0, 1000, 150, 0, false},
                 {0, 0, 1000, 150, 1, true}};
    for (const Case& k : cases) {
        // Clearing the state word makes the object a new pickup on each pass, and clearing the
        // collector removes the last result. One call is enough, as a pickup can be taken while it
        // is still growing.
        object(1).position(0, 100, 0).u32(pd::selection, k.rule).u32(pd::state_word, 0).u32(pd::collector, 0);
        const vaddr c = player(0, k.x, true);
        write_u8(read_u32(c + 0x31C) + 0x84, k.boost);
        write_u8(c + 0x128, k.setup);
        write_f32(c + 0x17C, k.ceiling);
        call(game::pickup_update, object(1).at);
        EXPECT_EQ(object(1).s32(pd::collector) == 40, k.collects) << k.rule << " " << int{k.setup};
    }
}

TEST_F(SceneryWritersPickups, Group84NeedsNoCarriedKind23AndInRoom45AScriptCount) {
    constexpr vaddr block = 0x80448000;
    neighbours.fake(game::fn::script_data, block);
    struct Case {
        int32_t room, count;
        uint32_t attachment;
        bool collects;
    } cases[] = {{45, 0, 0, false}, {45, 1, 0, true}, {12, 0, 0, true}, {12, 0, 0x80449000, false}};
    // Group 84 has two conditions. An attachment found on the character blocks it in room 12, and
    // in room 45 the count in the script block must not be zero. The fake is installed again on
    // each pass because it holds a fixed return value.
    for (const Case& k : cases) {
        write_u32(current_room, static_cast<uint32_t>(k.room));
        write_u32(block + 0x1FE4, static_cast<uint32_t>(k.count));
        neighbours.fake(game::fn::char_find_attachment, k.attachment);
        object(1).position(0, 100, 0).u16(db::model_id, 84).u32(pd::state_word, 0).u32(pd::collector, 0);
        player(0, 0.0f, true);
        call(game::pickup_update, object(1).at);
        EXPECT_EQ(object(1).s32(pd::collector) == 40, k.collects) << k.room << " " << k.count;
    }
}

TEST_F(SceneryWritersPickups, CollectSoundsFollowTheGroupAndTheCollectorsType) {
    struct Case {
        uint16_t group;
        uint8_t type;
        uint32_t random;
        std::vector<uint32_t> sounds;  // in order, through the once call
        uint32_t volume;               // of the last
        bool later;
    } cases[] = {
        {58, 59, 0, {1342}, 26000, false},      {58, 59, 1, {1343}, 26000, false},
        {58, 128, 0, {1383}, 26000, false},     {58, 3, 0, {1546}, 26000, false},
        {57, 59, 0, {1346, 688}, 26000, false}, {94, 128, 0, {1383, 688}, 26000, false},
        {83, 128, 0, {687}, 26000, true},       {85, 3, 1, {12}, 26000, false},
        {87, 3, 0, {81}, 9000, false},          {101, 3, 0, {1577}, 32767, false},
        {63, 3, 0, {}, 0, false},               {200, 59, 0, {}, 0, false},
    };
    // A single character serves all rows: its type byte is rewritten for each, and the sound
    // routine is called directly, so no pickup has to be grown and collected.
    const vaddr c = player(0, 0.0f, true);
    for (const Case& k : cases) {
        // Without this the counts below would include sounds from earlier rows, and the rows that
        // expect silence would fail.
        neighbours.clear_calls();
        random = k.random;
        object().u16(db::model_id, k.group);
        write_u8(c + 0x04, k.type);
        call(game::pickup_sound_by_group, object().at, c);
        const auto played = neighbours.calls_to(game::fn::sound_play_character_once);
        ASSERT_EQ(played.size(), k.sounds.size()) << k.group;
        for (uint32_t i = 0; i < played.size(); i++) {
            EXPECT_EQ(played[i].u32("id"), k.sounds[i]) << k.group;
            EXPECT_EQ(played[i].address("character"), c);
        }
        if (!played.empty()) { EXPECT_EQ(played.back().u32("volume"), k.volume) << k.group; }
        // Only group 83 uses the delayed call: its own sound 687 plays at once and the voice for
        // type 128 follows 30 ticks later, so the two do not start together.
        const auto delayed = neighbours.calls_to(game::fn::sound_play_character_effect_later);
        ASSERT_EQ(delayed.size(), k.later ? 1u : 0u) << k.group;
        if (k.later) {
            EXPECT_EQ(delayed[0].u32("id"), 1383u);
            EXPECT_EQ(delayed[0].u32("volume"), 32000u);
            EXPECT_EQ(delayed[0].u32("delay"), 30u);
        }
    }
}

// ---- The arc throw -----------------------------------------------------------------------

namespace ad = game::arc_throw_data;

// Camera memory for one view, a room marker that can be taken away, and two players at the same
// place. The camera's push and pop are recorded but change nothing, so a test has to write
// whatever the real camera would have left in memory.
class SceneryWritersThrow : public MathsFixture {
protected:
    static constexpr vaddr cameras = 0x80440000;
    void SetUp() override {
        MathsFixture::SetUp();
        write_f32(ad::angle_factor, 3.14159265f);
        write_u32(0x800DBFF0, cameras);
        write_u32(0x80082FA0, 0);  // one view
        neighbours.fake_all(game::fn::camera_push_mode, game::fn::camera_pop_mode);
        // A missing marker is reported as index 0xFF. The position fake answers for index 3 only,
        // so a handler that ignored the missing marker would get no position either.
        neighbours.fake(game::fn::room_marker_index_of_id,
                        [this](uint8_t*, recomp_context* c) { c->r2 = marker ? 3 : 0xFF; });
        neighbours.fake(game::fn::room_marker_position, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::room_marker_position);
            c->r2 = 0;
            if (!marker || S32(received.u32("index")) != 3) return;
            game::write_f32(r, received.address("x"), 200.0f);
            // A height far from anything expected, so that an arc aimed at the marker's own height
            // would be plain to see.
            game::write_f32(r, received.address("y"), 999.0f);
            game::write_f32(r, received.address("z"), -100.0f);
            c->r2 = 1;
        });
        // Off the origin, so the arc's centre is the player plus the half distance.
        objects->player(0, 40.0f, 50.0f, -30.0f);
        objects->player(1, 40.0f, 50.0f, -30.0f);
    }
    void tick() { call(game::arc_throw_update, object().at); }
    bool marker = true;
};

TEST_F(SceneryWritersThrow, TheThrownObjectArcsToTheMarkerAtStartingHeightWithTheCameraWatching) {
    write_u32(cameras + game::arc_camera::profile, 7);  // the camera's own profile, apart from the save slot
    object().u32(ad::command, 1);
    tick();
    EXPECT_EQ(neighbours.calls_to(game::fn::camera_push_mode).at(0).words({"kind", "preset", "slot"}),
              (std::vector<uint32_t>{0, 7, ad::save_slot}));
    EXPECT_EQ(object().s32(ad::command), 2);
    EXPECT_EQ(object().y(), 150);
    EXPECT_EQ(neighbours.count(game::fn::camera_push_mode), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::camera_push_mode)[0].address("camera"), cameras);
    EXPECT_EQ(neighbours.calls_to(game::fn::camera_push_mode)[0].u32("flags"), ad::camera_mode);
    EXPECT_EQ(read_f32(cameras + 0x2FC), 300.0f);
    int16_t top = 0;
    int ticks = 1;
    while (object().s32(ad::command) == 2 && ticks < 400) {
        // The fake push leaves the camera's mode alone, so the test stores it here before each
        // tick, as the handler looks at the camera while the object flies.
        write_u32(cameras + 0x2C, ad::camera_mode);  // the camera took the mode
        tick();
        ticks++;
        top = std::max(top, object().y());
    }
    // The angle goes from -90 to 90 by one degree a tick. After 180 steps it stands at 90, which
    // is not yet past the end, so step 181 finishes the throw.
    EXPECT_EQ(ticks, 181);
    EXPECT_EQ(object().u8(db::no_collision), 1);
    EXPECT_NEAR(object().x(), 200, 1);
    EXPECT_NEAR(object().z(), -100, 1);
    EXPECT_NEAR(object().y(), 150, 1);  // not the marker's height
    // From the player at 40, -30 to the marker at 200, -100 is 160, -70; half of that is 80, -35,
    // about 87 long. This half distance is the radius of the arc, and so also its height above the
    // base.
    EXPECT_NEAR(top, 150 + 87, 1);      // base plus the half distance, |(80, -35)|
    EXPECT_EQ(neighbours.count(game::fn::camera_push_mode), 1u);
    ASSERT_EQ(neighbours.count(game::fn::camera_pop_mode), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::camera_pop_mode)[0].u32("slot"), ad::save_slot);
}

TEST_F(SceneryWritersThrow, ASlotWithoutAViewTouchesNoCameraAndSlowFramesClamp) {
    object().u32(ad::slot, 1).u32(ad::command, 1);
    objects->ticks(50);
    int ticks = 0;
    // The first pass is forced, because the command is still 1 before the handler has seen it and
    // the test for 2 would end the loop at once.
    while (ticks == 0 || (object().s32(ad::command) == 2 && ticks < 20)) {
        tick();
        ticks++;
    }
    EXPECT_EQ(ticks, 4);  // -90, -40, 10, 60, then past 90
    // The fourth step would give 60 + 50 = 110. The angle is held at 90, so a slow frame still
    // ends exactly on the marker.
    EXPECT_EQ(read_f32(object().u32(ad::state_word) + game::arc_throw_state::angle), 90.0f);
    EXPECT_EQ(neighbours.count(game::fn::camera_push_mode) + neighbours.count(game::fn::camera_pop_mode), 0u);
    // Slot 1's camera record would start 2464 bytes after the first; it has to stay all zero as
    // that view does not exist.
    for (uint32_t w = 0; w < 0x400; w += 4) ASSERT_EQ(read_u32(cameras + 2464 + w), 0u);
}

TEST_F(SceneryWritersThrow, WithoutMarker40NothingFlies) {
    marker = false;
    object().position(7, 8, 9).u32(ad::command, 1);
    tick();
    // The second tick shows that the request was dropped and not merely put off: the command is
    // back at 0 and the object has not moved.
    tick();
    EXPECT_EQ(object().s32(ad::command), 0);
    EXPECT_EQ(object().x(), 7);
    EXPECT_EQ(object().y(), 8);
    EXPECT_EQ(object().u8(db::no_collision), 0);
    EXPECT_EQ(neighbours.count(game::fn::camera_push_mode), 0u);
}


// ---- Room 10's lift pads -----------------------------------------------------------------

namespace lp = game::lift_pad_data;

// One pad at height 500 and one rider, whom the first camera follows. The pad finds the rider
// through that camera's record, which holds both the character and its state block, so clearing
// the record leaves nobody to catch.
class SceneryWritersPads : public MathsFixture {
protected:
    static constexpr vaddr cameras = 0x80440000, states = 0x80450000;
    void SetUp() override {
        MathsFixture::SetUp();
        write_f32(lp::centre_height, 20.0f);
        write_f32(lp::rise_rate, 2.0f);
        write_u32(current_room, lp::room);
        write_u32(0x800DBFF0, cameras);
        neighbours.fake_all(game::fn::dbobj_face_camera, game::fn::char_effect_sound, game::fn::sound_play_3d,
                            game::fn::setpiece_fall_stream_start);
        rider = objects->player(0, 0.0f, 0.0f, 0.0f);
        write_u32(rider + 0x31C, states);
        write_u32(cameras + 0x3D0, rider);
        write_u32(cameras + 0x3D4, states);
        object().position(7, 500, 9).u8(db::set_up_byte, 0);
    }
    // The pad centre is at 500 + 20; a rider's feet must be more than 40 below it.
    void stand(bool on) { write_f32(rider + 0x18, on ? 520.0f - 40.5f : 2000.0f); }
    uint8_t hold() { return read_u8(states + lp::hold); }
    // One word holds two signed halves: the wait timer in the upper and the pad's home height in
    // the lower. A test that plants only a small number there sets the home height and a timer of
    // 0.
    int16_t timer() { return static_cast<int16_t>(object().u32(lp::heights) >> 16); }
    void tick() { call(game::sinking_pad_update, object().at); }
    vaddr rider = 0;
};

TEST_F(SceneryWritersPads, OutsideRoom10OnlyTheFacingRuns) {
    write_u32(current_room, 11);
    stand(true);
    tick();
    EXPECT_EQ(neighbours.count(game::fn::dbobj_face_camera), 1u);
    // The total number of calls is checked too, so sounds, streams and the catching of riders are
    // all ruled out, even with the rider standing in place.
    EXPECT_EQ(neighbours.calls().size(), 1u);
    EXPECT_EQ(object().u32(lp::heights), 0u);
    EXPECT_EQ(hold(), 0);
}

TEST_F(SceneryWritersPads, ARiderIsHeldForTheWaitThenSinksAndThePadRisesBack) {
    stand(true);
    tick();
    EXPECT_EQ(object().state(), lp::mode_triggered);
    EXPECT_EQ(neighbours.count(game::fn::setpiece_fall_stream_start), 1u);
    EXPECT_EQ(neighbours.count(game::fn::char_effect_sound), 1u);
    EXPECT_EQ(hold(), 1);
    EXPECT_EQ(timer(), 49);
    EXPECT_EQ((std::vector<int16_t>{s16(states + lp::held_at), s16(states + lp::held_at + 2), s16(states + lp::held_at + 4)}),
              (std::vector<int16_t>{7, 520, 9}))
        << "held at the pad's centre";
    // The catching tick already used one of fifty, so 49 more bring the timer to 0. The pad has
    // not moved yet, but the start sound is out.
    for (int i = 0; i < 49; i++) tick();
    EXPECT_EQ(timer(), 0);
    EXPECT_EQ(object().y(), 500);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_play_3d).at(0).u32("id"), lp::start_sound);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_play_3d).at(0).words({"volume", "pitch", "fx", "spare", "x", "y", "z", "near", "far"}),
              (std::vector<uint32_t>{32767, 0, 0, 0, 7, 500, 9, 1500, 3500}))
        << "at the pad, full volume, heard from 1500 to 3500";
    // From here the sinking must not depend on the rider, who is moved far above the pad.
    stand(false);  // the player leaves: the pad still sinks
    int ticks = 0;
    std::vector<int16_t> ys;
    while (object().state() == lp::mode_triggered && ticks < 100) {
        tick();
        ys.push_back(object().y());
        ticks++;
    }
    ASSERT_GE(ys.size(), 3u);
    // Speeds of 1, 2 and 3 add up, giving 499, 497 and 494. The bottom lies 300 below home, at
    // 200.
    EXPECT_EQ(ys[0], 499);  // the speed grows by one a call
    EXPECT_EQ(ys[1], 497);
    EXPECT_EQ(ys[2], 494);
    EXPECT_EQ(object().y(), 200);
    EXPECT_EQ(object().state(), lp::mode_down);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_play_3d).back().u32("id"), lp::bottom_sound);
    // The tick count runs on from the sinking loop, so the bound of 400 covers both ways. Counter
    // and speed must be back at zero afterwards, or the next ride would start with leftovers.
    while (object().state() != lp::mode_rest && ticks < 400) {
        tick();
        ticks++;
    }
    EXPECT_EQ(object().y(), 500);
    EXPECT_EQ(object().s32(lp::counter), 0);
    EXPECT_EQ(object().f32(lp::speed), 0.0f);
}

TEST_F(SceneryWritersPads, ALockedPadHoldsFiftyTicksThenReleasesForGood) {
    object().u8(db::set_up_byte, 4);  // as loaded
    stand(true);
    // The rider is held with value 3, not the 1 of a moving pad, for fifty ticks. The next tick
    // turns it into 4, which marks a released rider whom the pad passes over from then on, though
    // still standing there.
    for (int i = 0; i < 50; i++) {
        tick();
        ASSERT_EQ(hold(), 3) << i;
    }
    tick();
    EXPECT_EQ(hold(), 4);
    tick();
    EXPECT_EQ(hold(), 4);  // the released player is no longer caught
    EXPECT_EQ(object().state(), lp::mode_rest);
    EXPECT_EQ(object().y(), 500);
    EXPECT_EQ(neighbours.count(game::fn::setpiece_fall_stream_start), 0u);
}

TEST_F(SceneryWritersPads, FeetTooHighOrNoFollowedCharacterCatchNobodyAndHeightZeroStartsAtOne) {
    // 39 below the centre is short of the 40 needed, so nothing happens. stand() puts the feet
    // 40.5 below, just past the limit.
    write_f32(rider + 0x18, 520.0f - 39.0f);  // close, but the feet are not 40 below the centre
    tick();
    EXPECT_EQ(object().state(), lp::mode_rest);
    write_u32(cameras + 0x3D0, 0);
    stand(true);
    tick();
    EXPECT_EQ(hold(), 0);
    // A pad placed at height 0 is moved to 1 and records 1 as its home, so the lower half of its
    // heights word is not zero even there.
    object(1).position(0, 0, 0).u8(db::set_up_byte, 0);
    call(game::sinking_pad_update, object(1).at);
    EXPECT_EQ(object(1).y(), 1);
    EXPECT_EQ(object(1).u32(lp::heights) & 0xFFFF, 1u);
}

TEST_F(SceneryWritersPads, AStayDownPadStaysAtTheBottom) {
    // The pad starts at the bottom with its home height of 500 already recorded. An ordinary pad
    // would begin to rise from here; the extra bit keeps it at 200 for both ticks.
    object().u8(db::set_up_byte, lp::mode_down | lp::stay_down).u32(lp::heights, 500).position(0, 200, 0);
    stand(false);
    tick();
    tick();
    EXPECT_EQ(object().y(), 200);
    EXPECT_EQ(object().state(), lp::mode_down);
}

// ---- The colour-group reveal -------------------------------------------------------------

namespace gr = game::group_reveal_data;

// Three objects in a row, the first being the switch under test in state 2 with colour group 7.
// The random fake hands out the draws list in order and starts over at its end, or returns 0 if
// the list is empty, so a test fixes the choices by filling it.
class SceneryWritersReveal : public MathsFixture {
protected:
    void SetUp() override {
        MathsFixture::SetUp();
        neighbours.fake_all(game::fn::level_group_draw, game::fn::sound_play, game::fn::sound_play_at_position,
                            game::fn::effect_model_burst, game::fn::setpiece_burst_at_marker);
        neighbours.fake(game::fn::rand_u32, [this](uint8_t*, recomp_context* c) { c->r2 = draws.empty() ? 0 : draws[pick++ % draws.size()]; });
        write_u16(gr::chord_ids, 901);
        write_u16(gr::chord_ids + 2, 902);
        write_u16(gr::chord_ids + 4, 903);
        object().state(2).params(7).position(1, 2, 3);
        write_u32(current_room, 5);
    }
    void tick() { call(game::group_blend_switch_update, object().at); }
    std::vector<uint32_t> draws;
    size_t pick = 0;
};

TEST_F(SceneryWritersReveal, ARevealFiresOnceSwitchesTheNextOffAndBlendsToFull) {
    // The params of the following object choose the effect; its low byte picks the kind, here a
    // model burst.
    object(1).params(1);  // a model burst
    std::vector<uint32_t> levels;
    for (int i = 0; i < 12 && object().state() == 2; i++) tick();
    EXPECT_EQ(object().state(), 3u);
    EXPECT_EQ(neighbours.count(game::fn::effect_model_burst), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::effect_model_burst)[0].address("object"), object(1).at);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_play)[0].words({"id", "volume", "pan", "pitch", "fx"}),
              (std::vector<uint32_t>{702, 32767, 64, 0, 0}));
    for (const auto& c : neighbours.calls_to(game::fn::level_group_draw)) levels.push_back(c.u32("blend"));
    // The level rises by 30 a call. Eight calls give 240, the ninth would give 270 and is held at
    // 255, and that call also sets state 3 and resets the level to 0.
    EXPECT_EQ(levels, (std::vector<uint32_t>{30, 60, 90, 120, 150, 180, 210, 240, 255}));
    EXPECT_EQ(neighbours.calls_to(game::fn::level_group_draw)[0].u32("item"), 7u);
    EXPECT_EQ(object(1).u8(db::no_collision), 1);
    EXPECT_EQ(object(2).u8(db::no_collision), 0);  // only room 4 switches a second one
    EXPECT_EQ(object().u8(db::opacity), 255);
    EXPECT_EQ(object().s32(gr::level), 0);
    // Switching back is not a fade: one call goes straight to state 0, draws a blend of 0 and
    // turns the next object on again.
    object().state(1);
    tick();
    EXPECT_EQ(object().state(), 0u);
    EXPECT_EQ(object(1).u8(db::no_collision), 0);
    EXPECT_EQ(object().u8(db::opacity), 0);
    EXPECT_EQ(neighbours.calls_to(game::fn::level_group_draw).back().u32("blend"), 0u);
}

TEST_F(SceneryWritersReveal, GroupFFBlendsNothingButActsAndADelayWaits) {
    // The delay is negative and counts up by one a call. For three ticks the handler calls nothing
    // at all, and the fourth, finding 0, sets off the effect.
    object().params(gr::no_group).u32(gr::delay, static_cast<uint32_t>(-3));
    // The low byte 3 picks the explosion and the byte above it, 0x12, is the marker passed on.
    object(1).params(0x1203);  // an explosion at point 0x12
    write_u32(current_room, 4);
    for (int i = 0; i < 3; i++) tick();
    EXPECT_EQ(neighbours.calls().size(), 0u);
    EXPECT_EQ(object().s32(gr::delay), 0);
    tick();
    ASSERT_EQ(neighbours.count(game::fn::setpiece_burst_at_marker), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::setpiece_burst_at_marker)[0].u32("marker"), 0x12u);
    EXPECT_EQ(neighbours.count(game::fn::level_group_draw), 0u);
    EXPECT_EQ(object(1).u8(db::no_collision), 1);
    EXPECT_EQ(object(2).u8(db::no_collision), 1);
}

TEST_F(SceneryWritersReveal, ChordIdsNeverRepeat) {
    for (uint32_t a = 0; a < 6; a++) {
        for (uint32_t b = 0; b < 4; b++) {
            neighbours.clear_calls();
            // The 24 sequences mix equal and different neighbouring draws, so picks that would
            // collide come up as well. pick returns to 0 so that each pass reads its list from the
            // start.
            draws = {a, b, a + 1, b + 2, a + 3, b + 1};
            pick = 0;
            // Setting state and level back lets the same object fire again, as the effect belongs
            // to the first call of a reveal.
            object().state(2).u32(gr::level, 0);
            object(1).params(0);
            tick();
            const auto sounds = neighbours.calls_to(game::fn::sound_play);
            ASSERT_EQ(sounds.size(), 3u);
            EXPECT_EQ(sounds[0].u32("id"), 695u);
            EXPECT_NE(sounds[1].u32("id"), sounds[2].u32("id"));
            const uint32_t pans[] = {64, 10, 54};
            for (size_t i = 0; i < 3; i++)  // volume, pan, pitch, fx
                EXPECT_EQ(test::declared_words(sounds[i], 1, 5), (std::vector<uint32_t>{32767, pans[i], 0, 0}));
            const auto placed = neighbours.calls_to(game::fn::sound_play_at_position);
            ASSERT_EQ(placed.size(), 4u);
            // The placed sounds come in two pairs, and only the two ids within a pair must differ.
            // All four come from the five ids 689 to 693, so an id may return in the other pair.
            EXPECT_NE(placed[0].u32("id"), placed[1].u32("id"));
            EXPECT_NE(placed[2].u32("id"), placed[3].u32("id"));
            for (const auto& p : placed) {
                EXPECT_GE(p.u32("id"), 689u);
                EXPECT_LE(p.u32("id"), 693u);
                // at the object's (1, 2, 3): volume, far, near
                EXPECT_EQ(test::declared_words(p, 1, 7), (std::vector<uint32_t>{1, 2, 3, 16384, 10001, 10000}));
            }
            EXPECT_EQ(placed[0].u32("data1"), 65566u);
            EXPECT_EQ(placed[2].u32("flags"), 768u);
        }
    }
}

TEST_F(SceneryWritersReveal, ARoomEntrySetsTheLookByStateAndTheLastObjectSwitchesNothing) {
    // With the room-entry flag set, a finished state is shown at once, with no blend: state 3
    // hides the next object at full opacity and state 0 does the reverse. It is cleared before the
    // last part, which needs an ordinary tick.
    write_u8(0x800BE9B4, 1);
    object().state(3);
    object(1).u8(db::no_collision, 0);
    tick();
    EXPECT_EQ(object(1).u8(db::no_collision), 1);
    EXPECT_EQ(object().u8(db::opacity), 255);
    object().state(0);
    tick();
    EXPECT_EQ(object(1).u8(db::no_collision), 0);
    EXPECT_EQ(object().u8(db::opacity), 0);
    write_u8(0x800BE9B4, 0);
    object(2).state(2).params(gr::no_group);
    // This is the last of the three objects. The handler has to cope with finding none after it,
    // yet the level still rises to 30, even without a colour group to draw.
    call(game::group_blend_switch_update, object(2).at);  // no object after it
    EXPECT_EQ(object(2).state(), 2u);
    EXPECT_EQ(object(2).s32(gr::level), 30);
}

} // namespace leaning_pickups_test
