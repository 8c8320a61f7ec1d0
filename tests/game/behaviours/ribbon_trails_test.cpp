// Ribbon trails and lit chunk trails drawn on the real frame scratch under
// a guarded block, with the render-state routines answering the cursor
// unchanged: the
// decoded strip (vertex pairs, loads and triangles), the fades, the
// texture-coordinate wrap copies and the end of the scratch half.
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "declared_words.h"
#include "game/behaviours/block1/ribbon_trail.h"
#include "game/behaviours/common/external_routines.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/camera/camera_record.h"
#include "game/hud/angles.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/screen_globals.h"
#include "support/game_fixture.h"
#include "support/guarded_scratch.h"
#include "support/random_draws.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/behaviours/common/sprite_colours.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/hud/sprites.h"
#include "game/modes/object_lists.h"

namespace {

using game::vaddr;
using game::Vec3;
namespace rt = game::ribbon_trail;
namespace rp = game::ribbon_point;
namespace tl = game::ribbon_tail;
namespace lo = game::lit_object;
namespace lc = game::lit_chunk;
namespace cp = game::chunk_part;
namespace ba = game::behaviours_at;
namespace rr = game::ribbon_trail_routines;

// One strip vertex as decoded from its 16 bytes by vertex(): position at bytes 0, 2 and 4, texture
// s and t at 8 and 10, alpha in the last byte. The position and texture fields are signed, so a
// negative coordinate such as -128 compares as written.
struct Vertex {
    int16_t x, y, z, s, t;
    uint8_t alpha;
};

// What plant() writes into one ring slot. The coordinate is a byte, so it wraps at 256, which the
// wrap-copy test depends on; the tests expect it times 64 as the vertex s.
struct Point {
    Vec3 at;
    float half_width;
    uint8_t coordinate;
    int16_t alpha;
};

// Holds one ribbon trail and one lit chunk in emulated memory. A test plants points with plant(),
// plant_trail() or empty_ring(), changes single fields afterwards, then calls the routine and
// reads back vertices, commands or ring fields. The plant helpers overwrite the ring's size, count
// and indexes, so a test that spoils those must do it after planting.
class RibbonTrails : public test::GameFixture {
protected:
    static constexpr vaddr trail = 0x80600000, ring = 0x80601000, tail = 0x80602000, eye = 0x80603000;
    static constexpr vaddr cameras = 0x80630000;  // the camera records, view 1's eye at the origin
    static constexpr vaddr block = 0x80610000, dl = 0x80680000;
    // A view other than 0 makes the record's size count in view_eye(), so an eye read from the
    // first record would not match.
    static constexpr uint32_t view = 1;
    static constexpr vaddr chunk = 0x80620000, parts = 0x80621000, chunk_tail = 0x80622000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        // These fakes hand back the list cursor they were given, so the state calls take no room
        // in the list and the strip's own commands begin exactly at dl. segment_loads() relies on
        // this.
        test::fake_list_writers(neighbours, game::fn::rs_set_texture, game::fn::rs_set_geometry_mode,
                                game::fn::rs_set_combine, game::fn::rs_set_env_color, game::fn::rs_set_othermode);
        // The two eyes are planted apart: this one is what camera_eye_position answers, the other
        // lies in the camera record. Both start at the origin, and the eye tests move them to
        // different places to tell which one a strip uses.
        neighbours.fake(game::fn::camera_eye_position, eye);
        game::write_vec3(rdram, eye, {0, 0, 0});
        write_u32(game::camera_records, cameras);
        game::write_vec3(rdram, view_eye(), {0, 0, 0});
        game::store(rdram, trail, rt::ring, ring);
        game::store(rdram, trail, rt::tail, tail);
        // With a scale of 256 a point's alpha reaches its vertices unchanged: 200 planted is 200
        // decoded.
        game::store(rdram, tail, tl::alpha_scale, 256);
        game::store(rdram, tail, tl::grey, 0x80);
        // Lit chunk trails: the texture load and colours too.
        test::fake_list_writers(neighbours, game::fn::sprite_desc_draw, game::fn::rs_set_prim_color);
        // A recognisable answer; the chunk state test looks for it in the first word of the trail
        // sprite after a draw.
        neighbours.fake(game::fn::func_1514306C, 0x80123450);
        neighbours.fake(game::fn::func_151441A4);
        neighbours.fake(game::fn::func_151442FC);
        game::store(rdram, chunk, lo::parts, parts);
        game::store(rdram, chunk, lo::tail, chunk_tail);
        game::store(rdram, chunk_tail, lc::half_width, 5.0f);
        // Emission and ageing: the generator scripted, a moving emitter.
        for (uint32_t i = 0; i <= 64; i++) {
            // A byte angle has 256 steps to the turn, so 65 entries cover the first quarter with
            // both ends. Angles past 64 must be folded back by the routine: the phase test reaches
            // angle 200, whose cosine equals entry 56.
            write_f32(game::byte_cos_table + 4 * i, static_cast<float>(std::cos(i * std::numbers::pi / 128)));
        }
        draws.emplace(neighbours);
        neighbours.fake(game::fn::ribbon_emitter_shed_chunks);
        game::write_vec3(rdram, trail + rt::emitter, {100, 50, -20});
        game::write_vec3(rdram, tail + tl::emission, {1, 2, 3});
        game::store(rdram, tail, tl::scale, 1.0f);
        game::store(rdram, tail, tl::scale_base, 1.0f);
        game::store(rdram, tail, tl::new_half_width, 4.0f);
        game::store(rdram, tail, tl::new_life, int16_t{30});
        // One tick and a time of 1 by default, so rates and velocities read directly as amounts
        // per frame unless a test calls frame() again.
        frame(1, 1.0f);
    }

    // Points oldest first; the ring is exactly as big as given.
    void plant(const std::vector<Point>& points, uint8_t ring_size, uint8_t parity = 0) {
        game::store(rdram, trail, rt::ring_size, ring_size);
        game::store(rdram, trail, rt::live, static_cast<int8_t>(points.size()));
        game::store(rdram, trail, rt::oldest, 0);
        // The write index is the slot after the newest point; a full ring brings it back to 0,
        // equal to the oldest. The modulo needs a ring size above zero, so bad sizes are stored
        // after planting.
        game::store(rdram, trail, rt::write, static_cast<int8_t>(points.size() % ring_size));
        for (uint32_t i = 0; i < points.size(); i++) {
            const vaddr p = ring + rp::size * i;
            game::write_vec3(rdram, p, points[i].at);
            game::store(rdram, p, rp::half_width, points[i].half_width);
            game::store(rdram, p, rp::coordinate, points[i].coordinate);
            game::store(rdram, p, rp::alpha, points[i].alpha);
        }
        write_u8(game::frame_parity, parity);
        // A pair of vertices takes 32 bytes, so the block has room for one pair per ring slot plus
        // five more. The parity given here must match the one stored in frame_parity, as both name
        // the half in use. Planting again replaces the previous block.
        scratch.emplace(rdram, trail + rt::scratch_slots, view, block, 32 * ring_size + 160, parity);
    }

    // Answers the list cursor after the strip; a result equal to dl means that no command was
    // written.
    vaddr draw() { return U32(call(game::ribbon_trail_draw, trail, dl, view)); }
    static vaddr view_eye() { return cameras + game::camera_record::size * view + game::camera_record::eye.offset; }

    Vertex vertex(vaddr v) {
        return {static_cast<int16_t>(read_u16(v)),     static_cast<int16_t>(read_u16(v + 2)),
                static_cast<int16_t>(read_u16(v + 4)), static_cast<int16_t>(read_u16(v + 8)),
                static_cast<int16_t>(read_u16(v + 10)), read_u8(v + 15)};
    }
    // The strip's commands after the render state: (load address, triangles ok) per segment.
    std::vector<vaddr> segment_loads(vaddr end) {
        std::vector<vaddr> loads;
        // A segment is three commands of eight bytes: one load of four vertices and two triangles.
        // Vertex indexes are doubled in the triangle words, so 00 02 04 is vertices 0, 1, 2 and 02
        // 06 04 is 1, 3, 2, which share the edge from 1 to 2. An end equal to dl gives an empty
        // list.
        for (vaddr c = dl; c < end; c += 24) {
            EXPECT_EQ(read_u32(c), 0x01004008u);
            EXPECT_EQ(read_u32(c + 8), 0x05000204u);
            EXPECT_EQ(read_u32(c + 16), 0x05020604u);
            loads.push_back(read_u32(c + 4));
        }
        return loads;
    }


    // A lit chunk's trail: points oldest first from slot `first` of a ring
    // of `slots`, each with its texture row.
    void plant_trail(const std::vector<std::pair<Vec3, uint16_t>>& points, uint8_t slots, uint8_t first = 0,
                     uint8_t parity = 0) {
        game::store(rdram, chunk, lo::part_count, slots);
        game::store(rdram, chunk, lo::live, static_cast<int8_t>(points.size()));
        game::store(rdram, chunk, lo::first_part, static_cast<int8_t>(first));
        // One past the newest point, wrapped. From slot 3 of 4 with two points it is (3 + 2) % 4 =
        // 1, and the points lie in slots 3 and 0.
        game::store(rdram, chunk, lo::end_part, static_cast<int8_t>((first + points.size()) % slots));
        for (uint32_t i = 0; i < points.size(); i++) {
            const vaddr p = parts + cp::size * ((first + i) % slots);
            game::write_vec3(rdram, p, points[i].first);
            game::store(rdram, p, cp::weight, points[i].second);
        }
        write_u8(game::frame_parity, parity);
        // Room for one pair fewer than there are slots: four slots give 96 bytes, three pairs, two
        // segments. A completely full ring therefore cannot be drawn to its oldest point.
        scratch.emplace(rdram, chunk + lo::scratch_slots, view, block, 32 * (slots - 1u), parity);
    }
    vaddr draw_trail() { return U32(call(game::lit_chunk_draw, chunk, dl, view)); }

    // Emission and ageing.
    void frame(int32_t ticks, float time) {
        write_u32(0x800BE9E4, static_cast<uint32_t>(ticks));
        write_f32(0x800BE9A4, time);
    }
    // Resets the size, count and indexes only. The points themselves and the tail's settings keep
    // what they held, so a test must write each field it depends on.
    void empty_ring(uint8_t size) {
        game::store(rdram, trail, rt::ring_size, size);
        game::store(rdram, trail, rt::live, 0);
        game::store(rdram, trail, rt::oldest, 0);
        game::store(rdram, trail, rt::write, 0);
    }
    // The count and indexes are signed bytes in the record, hence the cast before widening.
    int live() { return static_cast<int8_t>(read_u8(trail + rt::live.offset)); }
    int index(game::RecordField<int8_t> f) { return static_cast<int8_t>(read_u8(trail + f.offset)); }
    vaddr point(uint32_t i) { return ring + rp::size * i; }


    // Optional because the block depends on the ring size and parity of the planted trail, so it
    // is built by the plant helpers and not in SetUp. It must exist before a test asks for
    // current() or intact().
    std::optional<test::GuardedScratch> scratch;
    std::optional<test::RandomDraws> draws;
};

TEST_F(RibbonTrails, FewerThanTwoPointsDrawNothing) {
    plant({{{0, 0, -100}, 5, 3, 255}}, 4);
    EXPECT_EQ(draw(), dl);
    // The return comes before the texture is set, so a trail too short to draw leaves the render
    // state untouched.
    EXPECT_EQ(neighbours.count(game::fn::rs_set_texture), 0u);
}

TEST_F(RibbonTrails, ARefusedScratchDrawsNothingAndHandsBackTheList) {
    plant({{{0, 0, -100}, 5, 3, 255}, {{10, 0, -100}, 8, 7, 200}}, 4);
    // No scratch this frame.
    neighbours.fake(game::fn::frame_scratch_get, [this](uint8_t* r, recomp_context*) {
        game::write_u32(r, neighbours.last(game::fn::frame_scratch_get).address("result"), 0);
    });
    EXPECT_EQ(draw(), dl);
    EXPECT_EQ(neighbours.count(game::fn::rs_set_texture), 0u);
    plant_trail({{{0, 0, -100}, 0}, {{10, 0, -100}, 16}}, 4);
    EXPECT_EQ(draw_trail(), dl) << "a lit chunk's trail alike";
}

TEST_F(RibbonTrails, TwoPointsMakeOneSegmentFacingTheCamera) {
    // Newest P = (10, 0, -100) seen from the origin: the side is straight up.
    plant({{{0, 0, -100}, 5, 3, 255}, {{10, 0, -100}, 8, 7, 200}}, 4);
    const vaddr end = draw();
    ASSERT_EQ(end, dl + 24);
    const std::vector<vaddr> loads = segment_loads(end);
    EXPECT_EQ(loads, std::vector<vaddr>{scratch->current()});
    // Both pairs take their width and s from the older end of the segment: half-width 5, and
    // coordinate 3 x 64 = 192. The newest point's own 8 and 7 do not appear. Alpha stays each
    // point's own, 200 for the newest and 255 for the oldest. The two sides differ in t, 0x43C0
    // against 0x4000.
    const Vertex expected[4] = {{10, 5, -100, 192, 0x43C0, 200}, {10, -5, -100, 192, 0x4000, 200},
                                {0, 5, -100, 192, 0x43C0, 255},  {0, -5, -100, 192, 0x4000, 255}};
    for (uint32_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const Vertex v = vertex(loads[0] + 16 * i);
        EXPECT_EQ(std::vector<int>({v.x, v.y, v.z, v.s, v.t, v.alpha}),
                  std::vector<int>({expected[i].x, expected[i].y, expected[i].z, expected[i].s, expected[i].t,
                                    expected[i].alpha}));
    }
    // The last word of the first vertex is its colour: three bytes of 0xFF, then 0xC8, which is
    // 200.
    EXPECT_EQ(read_u32(scratch->current() + 12), 0xFFFFFFC8u) << "white, the first pair with P's alpha";
    EXPECT_TRUE(scratch->intact());
    const auto env = neighbours.calls_to(game::fn::rs_set_env_color).at(0);
    // The tail's grey fills red, green and blue alike.
    EXPECT_EQ(test::declared_words(env, 1, 4), (std::vector<uint32_t>{0x80, 0x80, 0x80}));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_geometry_mode).at(0).words({"set", "clear"}),
              (std::vector<uint32_t>{0x1, 0x00160600}));
}

// The render state before the strip, in its order, every call after the
// texture sharing the one pending-sync flag; the palette bits of the last
// sprite texture join the high other-mode word.
// The eye is the view's camera record's own, read in place: an answer of
// camera_eye_position (here an eye straight above the points) is not taken.
TEST_F(RibbonTrails, TheEyeIsReadFromTheViewsCameraRecord) {
    plant({{{0, 0, -100}, 5, 3, 255}, {{10, 0, -100}, 8, 7, 200}}, 4);
    game::write_vec3(rdram, eye, {5, 400, -100});
    game::write_vec3(rdram, view_eye(), {-30, 20, 40});
    const std::vector<vaddr> loads = segment_loads(draw());
    ASSERT_EQ(loads.size(), 1u);
    // c = (10, 0, 0) x ((10, 0, -100) - eye) = (0, 1400, -200): the side c x (5 / |c|).
    const Vertex plus = vertex(loads[0]), minus = vertex(loads[0] + 16);
    // |c| is about 1414.2, so the side is about (0, 4.95, -0.71). Vertices are cut towards zero: y
    // 4.95 gives 4, z -100.71 gives -100 and z -99.29 gives -99. With the other eye c would be (0,
    // 0, -4000) and the pair would split along z instead.
    EXPECT_EQ(std::vector<int>({plus.x, plus.y, plus.z, minus.x, minus.y, minus.z}),
              std::vector<int>({10, 4, -100, 10, -4, -99}));
    EXPECT_EQ(neighbours.count(game::fn::camera_eye_position), 0u);
}

TEST_F(RibbonTrails, TheRenderStateInItsOrder) {
    plant({{{0, 0, -100}, 5, 3, 255}, {{10, 0, -100}, 8, 7, 200}}, 4);
    game::store(rdram, tail, tl::grey, 0x5A);
    // This bit must turn up in the high other-mode word expected below: 0x8ACA0 is 0x82CA0 with
    // 0x8000 joined in.
    write_u32(0x800D2C9C, 0x00008000);
    draw();
    EXPECT_EQ(test::described_calls(neighbours, test::routines(game::fn::rs_set_texture, game::fn::rs_set_geometry_mode,
                                                               game::fn::rs_set_combine, game::fn::rs_set_env_color,
                                                               game::fn::rs_set_othermode)),
              (std::vector<std::string>{"rs_set_texture sprite_header=0x80091238 frame=0 clamp_mode=0 "
                                        "s_offset=0 t_offset=0 selector=146 source_kind=0 retention=3",
                                        "rs_set_geometry_mode set=1 clear=0x160600",
                                        "rs_set_combine mode=77",
                                        "rs_set_env_color r=90 g=90 b=90 a=255",
                                        "rs_set_othermode high=0x8ACA0 low=0x5049D8"}));
    // The flag is compared by address: the combine, colour and other-mode calls must be handed the
    // same variable as the texture call, so that a sync still pending after one is known to the
    // next.
    const vaddr flag = neighbours.calls_to(game::fn::rs_set_texture).at(0).address("flag");
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_texture).at(0).address("descriptor"), 0u);
    for (const vaddr f : {neighbours.calls_to(game::fn::rs_set_combine).at(0).address("flag"),
                          neighbours.calls_to(game::fn::rs_set_env_color).at(0).address("flag"),
                          neighbours.calls_to(game::fn::rs_set_othermode).at(0).address("flag")}) {
        EXPECT_EQ(f, flag);
    }
}

// Two points give two segments here, because the emitter's position adds a pair in front of the
// newest point. The emitter and flags can be set before plant(), which leaves both alone.
TEST_F(RibbonTrails, FromTheEmitterTheStripStartsThere) {
    game::write_vec3(rdram, trail + rt::emitter, {20, 0, -100});
    game::store(rdram, trail, rt::flags, rt::from_emitter);
    plant({{{0, 0, -100}, 5, 3, 255}, {{10, 0, -100}, 8, 7, 200}}, 4, 1);
    const std::vector<vaddr> loads = segment_loads(draw());
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0], scratch->current());
    // Neighbouring segments share a pair, so the second load starts one pair, 32 bytes, after the
    // first and not two.
    EXPECT_EQ(loads[1], scratch->current() + 32);
    const Vertex first = vertex(loads[0]);
    // The newest point is the older end of this first segment, so its width 8 and coordinate 7 are
    // used for the emitter's pair as well. The emitter has no alpha of its own and borrows the
    // 200.
    EXPECT_EQ(std::vector<int>({first.x, first.y, first.s, first.alpha}), std::vector<int>({20, 8, 7 * 64, 200}))
        << "the newest point's width, coordinate and alpha";
    EXPECT_TRUE(scratch->intact());
}

// Both points lie on the line of sight, so the cross product of the segment and the view direction
// is zero and has no length to divide by. Each pair must then fall together on its centre point;
// the loop steps by two to compare the two vertices of a pair.
TEST_F(RibbonTrails, SegmentsPointingAtTheCameraCollapse) {
    plant({{{0, 0, -50}, 5, 3, 255}, {{0, 0, -100}, 8, 3, 255}}, 4);
    const std::vector<vaddr> loads = segment_loads(draw());
    ASSERT_EQ(loads.size(), 1u);
    for (uint32_t i = 0; i < 4; i += 2) {
        const Vertex plus = vertex(loads[0] + 16 * i), minus = vertex(loads[0] + 16 * (i + 1));
        EXPECT_EQ(std::vector<int>({plus.x, plus.y, plus.z}), std::vector<int>({minus.x, minus.y, minus.z}));
    }
}

TEST_F(RibbonTrails, FadesRampTheEnds) {
    struct Case {
        const char* name;
        uint8_t flags, in_count, out_count;
        std::vector<int16_t> alphas;  // oldest first
    };
    // With a step of 51 the fade-in gives the oldest points 0, 51, 102 and so on, and the fade-out
    // does the same from the newest backwards. A fade-in count of 0 covers the whole trail and the
    // value wraps as a byte: the seventh point gets 6 x 51 = 306, less 256 = 50. In the last case
    // the fifth point would be 204 by fade-in but takes the fade-out's 102.
    const Case cases[] = {
        {"fade-in 5", 2, 5, 0, {0, 51, 102, 153, 204, 255, 255}},
        {"fade-out 2", 4, 0, 2, {255, 255, 255, 255, 255, 51, 0}},
        {"fade-in over all", 2, 0, 0, {0, 51, 102, 153, 204, 255, 50}},
        {"both, fade-out wins", 6, 5, 3, {0, 51, 102, 153, 102, 51, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Point> points;
        for (int i = 0; i < 7; i++) points.push_back({{static_cast<float>(10 * i), 0, -100}, 5, 3, 255});
        plant(points, 8);
        game::store(rdram, tail, tl::flags, c.flags);
        game::store(rdram, tail, tl::fade_in_count, c.in_count);
        game::store(rdram, tail, tl::fade_in_step, 51);
        game::store(rdram, tail, tl::fade_out_count, c.out_count);
        game::store(rdram, tail, tl::fade_out_step, 51);
        draw();
        std::vector<int16_t> alphas;
        // Drawing writes the faded alphas back into the ring's points, so they are read from there
        // and not from the vertices. Ageing sets them to 255 again.
        for (uint32_t i = 0; i < 7; i++) alphas.push_back(game::load(rdram, ring + rp::size * i, rp::alpha));
        EXPECT_EQ(alphas, c.alphas);
    }
}

TEST_F(RibbonTrails, AWrappingCoordinateIsCopiedUnwrapped) {
    // From the newest point back the coordinates run 6, 2, 254, 250, so the step from 2 to 254
    // crosses the byte's wrap. Left alone, that segment would stretch the texture over 252 units
    // instead of 4.
    plant({{{0, 0, -100}, 5, 250, 255}, {{10, 0, -100}, 5, 254, 255}, {{20, 0, -100}, 5, 2, 255},
           {{30, 0, -100}, 5, 6, 255}},
          4);
    const std::vector<vaddr> loads = segment_loads(draw());
    ASSERT_EQ(loads.size(), 3u);
    const vaddr v = scratch->current();
    // The third load skips the pair at 64. The second segment ends on that unwrapped copy, and the
    // third starts from the same point's plain pair at 96, so the two do not share a pair.
    EXPECT_EQ(loads, (std::vector<vaddr>{v, v + 32, v + 96}));
    std::vector<int> s;
    for (vaddr at = v; at < v + 160; at += 32) s.push_back(vertex(at).s);
    // A full turn of the coordinate is 256 x 64 = 0x4000. The copy therefore holds 16256 - 16384 =
    // -128, which continues evenly from 128, and the next pair goes back to 16256. Four points
    // take five pairs, 160 bytes.
    EXPECT_EQ(s, (std::vector<int>{2 * 64, 2 * 64, 254 * 64 - 0x4000, 254 * 64, 250 * 64}));
    EXPECT_EQ(vertex(v + 112).s, 254 * 64) << "both vertices of the copy";
    EXPECT_TRUE(scratch->intact());
}

TEST_F(RibbonTrails, StripsStopAtTheEndOfTheirHalf) {
    // Coordinates rising towards the oldest point wrap at every segment:
    // two pairs per point do not fit in 32 n + 160 bytes.
    std::vector<Point> points;
    for (int i = 0; i < 12; i++) points.push_back({{static_cast<float>(10 * i), 0, -100}, 5, static_cast<uint8_t>(120 - 10 * i), 255});
    for (uint8_t parity : {0, 1}) {
        SCOPED_TRACE(int{parity});
        plant(points, 12, parity);
        // The block holds 32 x 12 + 160 = 544 bytes, 17 pairs. Twelve points would make 11
        // segments, and with a copy at each wrap they need more than 20 pairs, so the strip has to
        // end early but still draw something.
        const std::vector<vaddr> loads = segment_loads(draw());
        EXPECT_FALSE(loads.empty());
        EXPECT_LT(loads.size(), 11u);
        for (vaddr load : loads) {
            EXPECT_GE(load, scratch->current());
            // A load reads four vertices, 64 bytes, so its end and not just its start must lie
            // inside the block.
            EXPECT_LE(load + 64, scratch->current() + 32 * 12 + 160);
        }
        EXPECT_TRUE(scratch->intact());
    }
}

TEST_F(RibbonTrails, RingsOutOfShapeAreNotDrawn) {
    struct Case {
        uint8_t size;
        int8_t live, oldest, write;
    };
    // Each case breaks one rule: a size of zero, a size past what the signed index bytes can hold,
    // more live points than slots, an oldest index outside the ring, and a negative write index.
    // The other fields stay consistent, such as (4 + 2) % 4 = 2 in the fourth case, so no second
    // fault can hide a missing check.
    for (const Case& c : {Case{0, 2, 0, 0}, Case{128, 2, 0, 2}, Case{4, 5, 0, 1}, Case{4, 2, 4, 2}, Case{4, 2, 0, -1}}) {
        SCOPED_TRACE(int{c.size});
        // A drawable trail is planted again for each case, so the fields stored after it are the
        // sole reason for drawing nothing.
        plant({{{0, 0, -100}, 5, 3, 255}, {{10, 0, -100}, 8, 7, 200}}, 4);
        game::store(rdram, trail, rt::ring_size, c.size);
        game::store(rdram, trail, rt::live, c.live);
        game::store(rdram, trail, rt::oldest, c.oldest);
        game::store(rdram, trail, rt::write, c.write);
        EXPECT_EQ(draw(), dl);
    }
}

// Lit chunk trails: the same strip laid out by rows (texture rows along t,
// the sides along s), drawn from the newest point back to the oldest.

TEST_F(RibbonTrails, ChunkOnePointDrawsNothing) {
    plant_trail({{{0, 0, -100}, 0}}, 4);
    EXPECT_EQ(draw_trail(), dl);
    EXPECT_EQ(neighbours.count(game::fn::rs_set_geometry_mode), 0u);
}

TEST_F(RibbonTrails, ChunkTwoPointsMakeOneSegmentTexturedByRows) {
    // The oldest point sits in slot 3 and the newest in slot 0, so the walk back has to cross the
    // ring's end.
    plant_trail({{{0, 0, -100}, 0}, {{10, 0, -100}, 0x1000}}, 4, 3, 1);
    const std::vector<vaddr> loads = segment_loads(draw_trail());
    ASSERT_EQ(loads, std::vector<vaddr>{scratch->current()});
    // The texture row is added to 0x4000: row 0x1000 gives t 0x5000 and row 0 gives 0x4000. Unlike
    // the ribbon, each pair here uses its own point's row, while the half-width 5 comes from the
    // chunk's tail for both.
    const Vertex expected[4] = {{10, 5, -100, 0x43C0, 0x5000, 255}, {10, -5, -100, 0x4000, 0x5000, 255},
                                {0, 5, -100, 0x43C0, 0x4000, 255},  {0, -5, -100, 0x4000, 0x4000, 255}};
    for (uint32_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const Vertex v = vertex(loads[0] + 16 * i);
        EXPECT_EQ(std::vector<int>({v.x, v.y, v.z, v.s, v.t, v.alpha}),
                  std::vector<int>({expected[i].x, expected[i].y, expected[i].z, expected[i].s, expected[i].t,
                                    expected[i].alpha}));
        EXPECT_EQ(read_u32(loads[0] + 16 * i + 12), 0xFFFFFFFFu);
    }
    EXPECT_TRUE(scratch->intact());
}

// The side is c x (half-width / |c|) with c = (A - B) x (P - eye) and |c|
// summed x and y first: on this oblique segment, (c x half-width) / |c|
// would put B's pair at z 2 and -2. The eye is camera_eye_position's answer.
TEST_F(RibbonTrails, ChunkSidesScaleTheCrossByHalfWidthOverItsLength) {
    game::store(rdram, chunk_tail, lc::half_width, 6.0f);
    game::write_vec3(rdram, eye, {-36, -9, 6});
    // A decoy: the camera record's eye is far off, so a strip that read it, as the ribbon trail
    // does, would get other sides.
    game::write_vec3(rdram, view_eye(), {500, 500, 500});
    plant_trail({{{10, 34, 0}, 0}, {{-11, 4, -18}, 0x1000}}, 4, 2);
    const std::vector<vaddr> loads = segment_loads(draw_trail());
    ASSERT_EQ(loads.size(), 1u);
    // A - B = (-21, -30, -18) and P - eye = (25, 13, -24) give c = (954, -954, 477), of length
    // 1431, so the side is (4, -4, 2). In floats 6 / |c| times 477 lands just under 2. Around B's
    // z of 0 that is cut to 1 and -1, while around P's z of -18 the sum rounds to -16 and -20.
    const Vertex expected[4] = {{-7, 0, -16, 0x43C0, 0x5000, 255}, {-15, 8, -20, 0x4000, 0x5000, 255},
                                {14, 30, 1, 0x43C0, 0x4000, 255},  {6, 38, -1, 0x4000, 0x4000, 255}};
    for (uint32_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const Vertex v = vertex(loads[0] + 16 * i);
        EXPECT_EQ(std::vector<int>({v.x, v.y, v.z, v.s, v.t}),
                  std::vector<int>({expected[i].x, expected[i].y, expected[i].z, expected[i].s, expected[i].t}));
    }
    EXPECT_TRUE(scratch->intact());
}

// Both strips are reached through the lit objects' class draw, by the draw
// index each object names in the draw table.
TEST_F(RibbonTrails, StripsAreDrawnThroughTheLitObjectDraw) {
    // The table holds the routines' addresses in the game, four bytes an entry. Just the two
    // entries used here are filled in, and each object picks its own through its draw byte.
    write_u32(game::lit_object_data::draw_routines + 4 * 1, 0x1514803C);
    write_u32(game::lit_object_data::draw_routines + 4 * 7, 0x150B4710);
    for (const auto& [object, index] : {std::pair{chunk, 1u}, {trail, 7u}}) {
        SCOPED_TRACE(index);
        if (object == chunk) {
            plant_trail({{{0, 0, -100}, 0}, {{10, 0, -100}, 0x1000}}, 4);
        } else {
            plant({{{0, 0, -100}, 4, 0, 255}, {{10, 0, -100}, 4, 8, 255}}, 4);
        }
        game::store(rdram, object, lo::draw, static_cast<uint8_t>(index));
        // The class draw takes the list first and the object second, the other way round from the
        // two strip routines called directly.
        const vaddr end = U32(call(game::lit_object_draw, dl, object, view));
        EXPECT_EQ(segment_loads(end), std::vector<vaddr>{scratch->current()});
        EXPECT_TRUE(scratch->intact());
    }
}

TEST_F(RibbonTrails, ChunkPointsAtTheEyeGiveZeroOffsets) {
    // Every point equals the eye, so both factors of the cross product are zero. The offsets must
    // come out as zero rather than as the result of a division by zero. Three points give three
    // pairs, which just fill the 96 bytes.
    plant_trail({{{0, 0, 0}, 0}, {{0, 0, 0}, 0x800}, {{0, 0, 0}, 0x1000}}, 4);
    const std::vector<vaddr> loads = segment_loads(draw_trail());
    ASSERT_EQ(loads.size(), 2u);
    for (uint32_t i = 0; i < 6; i++) {
        const Vertex v = vertex(scratch->current() + 16 * i);
        EXPECT_EQ(std::vector<int>({v.x, v.y, v.z}), std::vector<int>({0, 0, 0})) << i;
    }
}

TEST_F(RibbonTrails, ChunkStateGoesThroughTheCacheAndTheTextureLoadsOnChange) {
    write_u8(chunk_tail + 0x18, 0x80);
    write_u32(chunk_tail + 0x28, 0x100000);
    write_u32(chunk_tail + 0x3C, 0x80);
    write_u32(chunk_tail + 0x40, 0x20);
    // The index 2 picks the third pair of words in the table, 2 x 8 = 16 bytes in, which is where
    // the next two writes go. The pair's two halves are joined to make the low other-mode word
    // 0x0F0A0104.
    write_u32(chunk_tail + 0x34, 2);
    write_u32(game::lit_chunk_data::othermode_pairs + 16, 0x0F0A0000);
    write_u32(game::lit_chunk_data::othermode_pairs + 20, 0x00000104);
    write_u32(game::lit_chunk_data::sprite_tlut_mode, 0x8000);
    write_u8(chunk_tail + 0x3B, 16);
    plant_trail({{{0, 0, -100}, 0}, {{10, 0, -100}, 0x1000}}, 4);
    draw_trail();
    const auto load = neighbours.calls_to(game::fn::sprite_desc_draw).at(0);
    EXPECT_EQ(load.address("descriptor"), game::lit_chunk_data::trail_sprite);
    EXPECT_EQ(load.u32("keep"), 62u) << "flag 0x80 keeps the texture";
    EXPECT_EQ(load.words({"tmem", "tile", "strip", "s_fraction", "wrap", "s_origin", "t_origin"}),
              (std::vector<uint32_t>{0, 0, 0, 0, 2, 0x100, 0x100}))
        << "the whole image from tile 0, wrapping in t";
    EXPECT_EQ(read_u32(game::lit_chunk_data::trail_sprite), 0x80123450u);
    const auto other = neighbours.calls_to(game::fn::rs_set_othermode).at(0);
    // The high word is built by joining the tail's three words (0x100000, 0x80 and 0x20) and the
    // sprite's 0x8000 with the fixed bits 0x80000 and 0x2C00. Each planted value is a bit of its
    // own, so a missing one shows.
    EXPECT_EQ(other.u32("high"), 0x100000u | 0x80000 | 0x2C00 | 0x8000 | 0x80 | 0x20);
    EXPECT_EQ(other.u32("low"), 0x0F0A0104u);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_combine).at(0).u32("mode"), 16u);
    std::vector<vaddr> order;
    for (const auto& c : neighbours.calls()) {
        if (c.vram == game::fn::rs_set_geometry_mode.address || c.vram == game::fn::rs_set_env_color.address || c.vram == game::fn::rs_set_prim_color.address ||
            c.vram == game::fn::rs_set_combine.address || c.vram == game::fn::rs_set_othermode.address) {
            order.push_back(c.vram);
        }
    }
    EXPECT_EQ(order, (std::vector<vaddr>{game::fn::rs_set_geometry_mode.address, game::fn::rs_set_env_color.address, game::fn::rs_set_prim_color.address,
                                         game::fn::rs_set_combine.address, game::fn::rs_set_othermode.address}));
    // Clearing the recorded calls leaves the memory of the loaded image in place, so the second
    // draw finds the same sprite and skips the load.
    neighbours.clear_calls();
    draw_trail();
    EXPECT_EQ(neighbours.count(game::fn::sprite_desc_draw), 0u) << "the same image is already loaded";
}

// The real colour choosers: the tail's alpha is the second colour's alpha,
// its fade level the level, and each chooser's four halfwords go to its own
// setter (primitive mode 1 gives (0, 0, 0, alpha), environment mode 9
// (level, level, level, alpha)).
TEST_F(RibbonTrails, ChunkColoursComeFromTheTailsAlphaAndFadeLevel) {
    neighbours.fake(game::fn::func_151441A4, game::func_151441A4);
    neighbours.fake(game::fn::func_151442FC, game::func_151442FC);
    game::store(rdram, chunk_tail, lc::alpha, uint8_t{0x60});
    game::store(rdram, chunk_tail, lc::fade_level, uint8_t{0x30});
    game::store(rdram, chunk_tail, game::lit_chunk_render::prim_mode, uint8_t{1});
    game::store(rdram, chunk_tail, game::lit_chunk_render::env_mode, uint8_t{9});
    plant_trail({{{0, 0, -100}, 0}, {{10, 0, -100}, 0x1000}}, 4);
    draw_trail();
    const auto prim = neighbours.calls_to(game::fn::rs_set_prim_color).at(0);
    // The words from 1 up to but not including 7 are compared: two leading zeros, then the four
    // colour parts with the tail's alpha last.
    EXPECT_EQ(test::declared_words(prim, 1, 7), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0x60}));
    const auto env = neighbours.calls_to(game::fn::rs_set_env_color).at(0);
    EXPECT_EQ(test::declared_words(env, 1, 5), (std::vector<uint32_t>{0x30, 0x30, 0x30, 0x60}));
}

TEST_F(RibbonTrails, ChunkAFullRingStopsAtTheEndOfItsHalf) {
    for (uint8_t parity : {0, 1}) {
        SCOPED_TRACE(int{parity});
        // The ring is full, so its first and end indexes are both 1 and the live count alone tells
        // it from an empty one. Drawing starts at the newest point, so the oldest one is left out
        // when the room ends.
        plant_trail({{{0, 0, -100}, 0}, {{10, 0, -100}, 1}, {{20, 0, -100}, 2}, {{30, 0, -100}, 3}}, 4, 1, parity);
        EXPECT_EQ(segment_loads(draw_trail()).size(), 2u) << "three pairs fit";
        EXPECT_TRUE(scratch->intact());
    }
}

// Emission and ageing: a trail with a ring of its own size, the generator
// scripted, the frame's ticks and time set per test.


TEST_F(RibbonTrails, EmissionPaysThePointsOwedAndKeepsTheFraction) {
    frame(2, 2.0f);
    game::store(rdram, tail, tl::rate, 30.0f);
    // A rate of 30 over a time of 2 owes 60 points. Points are paid while more than one is owed,
    // so starting from 0 exactly 1 stays owed and 59 come out; starting from 0.5, 60 come out and
    // 0.5 stays. The remainder therefore lies above 0 and at most at 1.
    for (const auto& [carried, emitted] : {std::pair{0.0f, 59}, {0.5f, 60}}) {
        SCOPED_TRACE(carried);
        empty_ring(127);
        game::store(rdram, tail, tl::owed, carried);
        EXPECT_EQ(call(game::ribbon_trail_emit, trail), 1);
        EXPECT_EQ(live(), emitted);
        EXPECT_LE(game::load(rdram, tail, tl::owed), 1.0f);
        EXPECT_GT(game::load(rdram, tail, tl::owed), 0.0f);
    }
}

TEST_F(RibbonTrails, AFullRingKeepsTheNewestPoints) {
    empty_ring(4);
    // Ten points go into four slots. One slot stays free so that a full ring differs from an empty
    // one. The write index ends at 10 % 4 = 2 and the oldest at 3, leaving slots 3, 0 and 1 live.
    game::store(rdram, tail, tl::rate, 10.5f);
    call(game::ribbon_trail_emit, trail);
    EXPECT_EQ(live(), 3) << "a ring of four holds three";
    EXPECT_EQ(index(rt::write), 2);
    EXPECT_EQ(index(rt::oldest), 3);
    // The last point written flew the least: a tenth of the frame and less.
    EXPECT_LT(read_f32(point(1) + 4), read_f32(point(0) + 4));
}

TEST_F(RibbonTrails, PointsSpreadOverTheFrameAndTheScaleMovesToItsTarget) {
    empty_ring(8);
    game::store(rdram, tail, tl::rate, 2.5f);
    game::store(rdram, tail, tl::scale_amplitude, 2.0f);
    game::store(rdram, tail, tl::phase, uint8_t{0x40});  // sine 1: target 3
    game::store(rdram, tail, tl::lift, -1.0f);
    // A draw of 0 adds nothing to the phase, so it stays at 0x40, where the sine is 1 and the
    // target is 1 x 2 + 1 = 3.
    draws->script_u32({0});
    call(game::ribbon_trail_emit, trail);
    ASSERT_EQ(live(), 2);
    EXPECT_EQ(game::load(rdram, tail, tl::target_scale), 3.0f);
    // Scale 1 then 1.8; times 1 then 0.6.
    const game::Vec3 first = game::read_vec3(rdram, point(0)), second = game::read_vec3(rdram, point(1));
    // The first point flies for the whole frame at scale 1. The lift changes the velocity before
    // the move: y speed is 2 - 1 = 1, so y is 51. The 2.5 points owed set both steps: the time
    // left drops by 1 / 2.5 = 0.4 and the scale rises by (3 - 1) / 2.5 = 0.8 per point, which
    // gives 1.8 and 0.6 for the second and leaves the scale at 2.6.
    EXPECT_EQ(std::vector<float>({first.x, first.y, first.z}), std::vector<float>({101, 51, -17}));
    EXPECT_NEAR(second.x, 100 + 1.8f * 0.6f, 1e-5f);
    EXPECT_NEAR(second.y, 50 + (3.6f - 0.6f) * 0.6f, 1e-5f);
    EXPECT_NEAR(game::load(rdram, tail, tl::scale), 2.6f, 1e-5f);
    EXPECT_EQ(game::load(rdram, point(1), rp::half_width), 4.0f);
    EXPECT_EQ(game::load(rdram, point(1), rp::life), 30);
}

// The phase steps by the draw (mod range + 1) times the ticks, as a byte;
// the target is amplitude x sine + base at a sine other than 1, where the two
// factors cannot stand in for each other.
TEST_F(RibbonTrails, ThePhaseStepsByTheDrawTimesTheTicksAndSetsTheTarget) {
    empty_ring(8);
    // With a rate of 0 no point is emitted, yet the phase and target must still move on and the
    // call still answers 1.
    game::store(rdram, tail, tl::rate, 0.0f);
    game::store(rdram, tail, tl::phase_range, uint8_t{4});
    game::store(rdram, tail, tl::scale_base, 0.5f);
    game::store(rdram, tail, tl::scale_amplitude, 2.0f);
    frame(3, 1.0f);
    const struct {
        uint8_t phase;
        uint32_t drawn;
        uint8_t after;
    } rows[] = {{0x4F, 7, 0x55}, {0xFC, 9, 0x08}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.drawn);
        game::store(rdram, tail, tl::phase, row.phase);
        draws->script_u32({row.drawn});
        EXPECT_EQ(call(game::ribbon_trail_emit, trail), 1);
        EXPECT_EQ(game::load(rdram, tail, tl::phase), row.after);
        const float sine = static_cast<float>(std::cos(((row.after - 64) & 0xFF) * std::numbers::pi / 128));
        EXPECT_NEAR(game::load(rdram, tail, tl::target_scale), sine * 2.0f + 0.5f, 1e-6f);
        EXPECT_EQ(live(), 0);
    }
}

TEST_F(RibbonTrails, TheCoordinateStepsByBaseAndRangeAndWraps) {
    empty_ring(8);
    game::store(rdram, tail, tl::rate, 3.5f);
    game::store(rdram, tail, tl::coordinate_step, uint8_t{2});
    game::store(rdram, tail, tl::coordinate_range, uint8_t{5});
    game::store(rdram, tail, tl::coordinate, uint8_t{250});
    draws->script_u32({0});
    // The step is 2 plus the whole part of the draw times 5: 0.99 gives 2 + 4 = 6, 0 gives 2, and
    // 0.5 gives 2 + 2 = 4. A point takes the coordinate before its step is added, so the points
    // get 250, then 256 wrapped to 0, then 2, and 6 is kept for the next frame.
    draws->script_unit({0.99f, 0.0f, 0.5f});
    call(game::ribbon_trail_emit, trail);
    EXPECT_EQ(std::vector<int>({read_u8(point(0) + 0x20), read_u8(point(1) + 0x20), read_u8(point(2) + 0x20)}),
              std::vector<int>({250, 0, 2}));
    EXPECT_EQ(game::load(rdram, tail, tl::coordinate), 6u);
    // One whole-number draw for the phase comes first, then one unit draw per point. Changing this
    // order would shift the random sequence for whatever draws next.
    EXPECT_EQ(draws->order(), "URRR");
}

TEST_F(RibbonTrails, AnExpiredPointDropsAllOlderOnes) {
    empty_ring(8);
    // Ageing goes from the newest point back. With two ticks slot 7 falls to 18 and slot 6 to -1,
    // which ends the walk there; slots 5, 4 and 3 are dropped with their lives unchanged.
    const int16_t lives[5] = {20, 0, 20, 1, 20};  // oldest first, slots 3..7
    game::store(rdram, trail, rt::oldest, 3);
    game::store(rdram, trail, rt::write, 0);
    game::store(rdram, trail, rt::live, 5);
    for (uint32_t i = 0; i < 5; i++) {
        game::write_vec3(rdram, point(3 + i), {float(i), 0, 0});
        game::store(rdram, point(3 + i), rp::life, lives[i]);
    }
    frame(2, 1.0f);
    EXPECT_EQ(call(game::ribbon_trail_age, trail), 1);
    EXPECT_EQ(index(rt::oldest), 6) << "the newest point to run out stays as the end";
    EXPECT_EQ(live(), 2);
    EXPECT_EQ(game::load(rdram, point(6), rp::life), -1);
    EXPECT_EQ(game::load(rdram, point(5), rp::life), 20) << "not aged past the drop";
    // Each point's x is its place in the list, so 3.0 identifies slot 6, the new oldest point.
    EXPECT_EQ(read_f32(trail + 0x54), 3.0f) << "the light follows the oldest point";
}

// Ageing moves each live point by the frame time: its lift first, then the
// move with the new velocity, and its width grows; its alpha is reset.
TEST_F(RibbonTrails, AgeingFliesEachPointByTheFrameTime) {
    empty_ring(4);
    game::store(rdram, trail, rt::oldest, 1);
    game::store(rdram, trail, rt::write, 3);
    game::store(rdram, trail, rt::live, 2);
    game::store(rdram, tail, tl::lift, -3.0f);
    game::store(rdram, tail, tl::growth, 4.0f);
    const struct {
        uint32_t slot;
        game::Vec3 at, velocity;
        float half_width;
    } points[] = {{1, {1, 2, 3}, {1, 1, 1}, 1.0f}, {2, {10, 20, 30}, {2, 6, -4}, 5.0f}};
    for (const auto& q : points) {
        game::write_vec3(rdram, point(q.slot) + rp::position, q.at);
        game::write_vec3(rdram, point(q.slot) + rp::velocity, q.velocity);
        game::store(rdram, point(q.slot), rp::half_width, q.half_width);
        game::store(rdram, point(q.slot), rp::alpha, int16_t{7});
        game::store(rdram, point(q.slot), rp::life, int16_t{9});
    }
    frame(2, 0.5f);
    EXPECT_EQ(call(game::ribbon_trail_age, trail), 1);
    const auto three = [](const game::Vec3& v) { return std::vector<float>{v.x, v.y, v.z}; };
    // The lift takes -3 x 0.5 = -1.5 from the y speed, 6 to 4.5, and the move then adds 4.5 x 0.5
    // to y, 20 to 22.25. Moving before the lift would give 23. The width grows by 4 x 0.5 to 7,
    // and the life drops by the 2 ticks to 7.
    EXPECT_EQ(three(game::read_vec3(rdram, point(2) + rp::velocity)), (std::vector<float>{2, 4.5f, -4}));
    EXPECT_EQ(three(game::read_vec3(rdram, point(2) + rp::position)), (std::vector<float>{11, 22.25f, 28}));
    EXPECT_EQ(game::load(rdram, point(2), rp::half_width), 7.0f);
    EXPECT_EQ(game::load(rdram, point(2), rp::alpha), 255);
    EXPECT_EQ(game::load(rdram, point(2), rp::life), 7);
    EXPECT_EQ(three(game::read_vec3(rdram, point(1) + rp::position)), (std::vector<float>{1.5f, 1.75f, 3.5f}));
    EXPECT_EQ(game::load(rdram, point(1), rp::half_width), 3.0f);
    EXPECT_EQ(three(game::read_vec3(rdram, trail + 0x54)), (std::vector<float>{1.5f, 1.75f, 3.5f}))
        << "the light follows the oldest point";
}

TEST_F(RibbonTrails, AStoppedTrailEndsBelowTwoPoints) {
    empty_ring(4);
    game::store(rdram, tail, tl::flags, tl::stopped);
    game::store(rdram, trail, rt::live, 1);
    game::store(rdram, trail, rt::write, 1);
    // An answer of 0 says that the trail is over. With two points left there is still a segment to
    // show, so the stopped trail answers 1 and goes on ageing them.
    EXPECT_EQ(call(game::ribbon_trail_age, trail), 0);
    game::store(rdram, trail, rt::live, 2);
    game::store(rdram, trail, rt::write, 2);
    game::store(rdram, point(0), rp::life, int16_t{9});
    game::store(rdram, point(1), rp::life, int16_t{9});
    EXPECT_EQ(call(game::ribbon_trail_age, trail), 1);
    EXPECT_EQ(game::load(rdram, point(0), rp::life), 8);
}

TEST_F(RibbonTrails, DestroyStopsTheSoundWhereItStarted) {
    neighbours.fake(game::fn::frame_scratch_release);
    neighbours.fake(game::fn::object_retire);
    neighbours.fake(game::fn::sound_stop_at_position);
    // The position is cut to a whole number and kept in 16 signed bits before it is widened again.
    // 40000 becomes 40000 - 65536 = -25536, which is 0xFFFF9C40, and -40000 becomes 25536. The y
    // of -5.5 is cut towards zero to -5.
    for (const auto& [x, wrapped] : {std::pair{100.9f, 100u}, {40000.5f, 0xFFFF9C40u}, {-40000.5f, 25536u}}) {
        neighbours.clear_calls();
        game::write_vec3(rdram, trail + rt::emitter, {x, -5.5f, 7});
        call(game::ribbon_trail_destroy_retire, trail);
        const auto stop = neighbours.calls_to(game::fn::sound_stop_at_position).at(0);
        EXPECT_EQ(std::vector<uint32_t>({stop.u32("id"), stop.u32("x"), stop.u32("y"), stop.u32("z"), stop.u32("far")}),
                  (std::vector<uint32_t>{545, wrapped, 0xFFFFFFFBu, 7, 4000}));
        EXPECT_EQ(neighbours.calls_to(game::fn::object_retire).at(0).address("object"), trail);
    }
}

} // namespace
