// Electric arcs on the real heap, object lists, effect creator, maths, frame
// scratch and render-state cache, with the generator scripted where a case
// pins values: the curve weights and samples, the arc object and its glows,
// its per-frame step, the ribbon's commands and vertices, the teardown, the
// chains and the character arcs (the world ray a recording fake); and the
// scene's character effect throwing a body arc that the object draw pass
// draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/block3/electrified_char.h"
#include "game/behaviours/block4/arcs.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/room_setpieces.h"
#include "game/camera/camera_record.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/modes/frame_lists.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_passes.h"
#include "game/modes/scene_player.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/modes/object_messages.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/guarded_scratch.h"
#include "support/joint_matrices.h"
#include "support/random_draws.h"
#include "game/characters/attacks.h"
#include "game/fire_effects/impact_effects.h"
#include "game/hud/sprites.h"
#include "game/lights/light_controllers.h"
#include "support/library_copies.h"
#include "game/behaviours/common/vectors.h"
#include "support/vertex_gap.h"

namespace arcs_test {

using game::float_bits;
using game::vaddr;
namespace fn = game::fn;
namespace ae = game::arc_effect;
namespace ap = game::arc_params;
namespace ad = game::arc_data;
namespace ch = game::arc_chain;
namespace cr = game::arc_chain_ranges;
namespace so = game::simple_object;
namespace et = game::effect_template;
namespace ocd = game::object_class_descriptor;
// Emulated addresses for inputs that the cases write themselves, spaced so that no block runs into
// the next: the arc record at params is 80 bytes, the chain ranges 48, and ends holds two points
// of 12 bytes each.
constexpr vaddr params = 0x80600000, colour = 0x80600100, ranges = 0x80600200, ends = 0x80600300;
constexpr vaddr camera_records = 0x80680000, texture_frames = 0x80690000, message_data = 0x80690100;
// Slot 2 in an array of 812-byte character records: 0x800CC2D0 + 1624 = 0x800CC928. Joint matrices
// are 64 bytes apart from joints on, so joint 2 lies at joints + 128.
constexpr vaddr character = 0x800CC2D0 + 812 * 2, joints = 0x806A0000, offset = 0x806A1000;
constexpr vaddr dl_buffer = 0x806C0000;
// The class number an object takes when it is destroyed. It stays listed under this class, which
// lets a case tell a destroyed object from a living or a freed one.
constexpr uint32_t retired = game::object_data::retired_class;

struct V {
    float x, y, z;
};

// Shared ground for the arc cases. A case describes an arc with fill(), makes it with create() and
// then finds its samples and points inside the object, so changes to the parameter record have to
// come between the two calls; later ones must go to the arc itself.
class Arcs : public test::GameFixture {
protected:
    // Order matters here: the base fixture comes up first, then the routines and the heap that
    // object creation needs, then the maths and the random source. The tables written afterwards
    // hold game addresses, because the objects' handlers are looked up in emulated memory.
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x60000);
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        // Lifetimes fall by this many ticks per update. One tick keeps the arithmetic plain, and a
        // case that wants a frozen frame writes 0.
        write_u32(0x800BE9E4, 1);  // frame_ticks
        // Object sizes as asked of the real creator.
        neighbours.fake(fn::object_create, [this](uint8_t* r, recomp_context* c) {
            // Only arcs are noted, so arc_sizes leaves out glows and chains, and an empty list
            // proves that the maker gave up before it asked for an object. The real creator then
            // runs on the same context.
            const test::DeclaredCall received = neighbours.last(fn::object_create);
            if (received.u32("cls") == ae::object_class) arc_sizes.push_back(received.u32("size"));
            game::object_create(r, c);
        });
        neighbours.fake(fn::sprite_load_texture, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::sprite_load_texture);
            // One eight-byte command takes the place of the load, and r2 returns the address after
            // it, so the caller goes on writing right behind it. The second word keeps the header
            // address for the draw case to check.
            game::write_u32(r, received.address("dl"), 0xFD000000);  // stands for the texture load
            game::write_u32(r, received.address("dl") + 4, received.address("header"));
            c->r2 = game::reg_of(received.address("dl") + 8);
        });
        neighbours.fake(fn::flash_burst_spawn);
        bind(ae::object_class, ocd::update, 0x1510608C);
        bind(ae::object_class, ocd::draw, 0x151067B8);
        bind(ae::object_class, ocd::message, 0x15106F50);
        bind(ae::object_class, ocd::destroy, 0x15106EF8);
        bind(ae::object_class, ocd::free, 0x15106F24);
        bind(so::object_class, ocd::update, 0x15149264);
        bind(so::object_class, ocd::message, 0x15149434);
        bind(so::object_class, ocd::destroy, 0x15149394);
        bind(so::object_class, ocd::free, 0x151493E4);
        namespace sd = game::simple_object_data;
        // Chains are simple objects of one kind: their step is looked up by update index and the
        // other handlers by kind, in tables of four-byte addresses.
        write_u32(sd::update_handlers + 4 * ch::update_index, 0x151072BC);
        write_u32(sd::kind_destroy + 4 * ch::kind, 0x1510764C);
        write_u32(sd::kind_free + 4 * ch::kind, 0x15107678);
        write_u32(sd::kind_message + 4 * ch::kind, 0x151076A4);
        // Entry 0 follows a character's body and entry 1 a joint. An arc carries the entry number
        // in frame_cb, with -1 for no callback.
        write_u32(ad::frame_callbacks, 0x15107924);
        write_u32(ad::frame_callbacks + 4, 0x15107E48);
        write_u32(ad::release_callbacks + 4 * ad::kind_chain_link, 0x15107604);
        write_u32(ad::message_callbacks + 4 * ad::kind_char_body, 0x151078E4);
        write_u32(ad::message_callbacks + 4 * ad::kind_char_joint, 0x15107F98);
        write_f32(ad::glow_max_size, 64.0f);
        write_f32(ad::glow_size_scale, 0.02f);
        write_f32(ad::first_point_threshold, 0.01f);
        write_f32(ad::later_point_threshold, 0.01f);
        write_f32(ad::control_fraction_1, 0.25f);
        write_f32(ad::control_fraction_2, 0.75f);
        for (uint32_t i = 0; i < 3; i++) write_f32(ad::glow_offset + 4 * i, 0.5f * static_cast<float>(i));
        write_u32(game::render_state_data::effect_sprites + 12 * ad::ribbon_texture_index, texture_frames);
        write_u32(texture_frames, 0x0A0B0C0D);
        write_u32(ad::render_modes + 8, 0x00500000);
        write_u32(ad::render_modes + 12, 0x00000A48);
        write_u32(0x800DBFF0, camera_records);
        set_eye(0, {50.0f, 0.0f, 1000.0f});
        write_u32(colour, 0x10203040);
        // The id byte that an arc's anchor copies. Changing it later makes the slot look taken by
        // another character, which is how some cases bring an arc or its owner to an end.
        write_u8(character + 0x3B, 9);
        write_u32(character, 1);
        write_u32(character + 0x1D4, joints);
        test::write_float_matrix(rdram, joints + 64 * 2, test::translation_matrix(5.0f, 6.0f, 7.0f));
        // Reset last, so that the first arc drawn in a case has to send its whole render state;
        // the draw case counts on that for its 11 commands.
        game::render_state_cache_reset(rdram);
    }

    void bind(uint32_t cls, game::RecordField<uint32_t> slot, vaddr routine) {
        write_u32(game::object_class_descriptor_of(cls) + slot, routine);
    }
    void set_eye(uint32_t view, V eye) { put(camera_records + game::camera_record::size * view + game::camera_record::eye, eye); }
    void put(vaddr at, V v) {
        write_f32(at, v.x);
        write_f32(at + 4, v.y);
        write_f32(at + 8, v.z);
    }
    V get(vaddr at) { return {read_f32(at), read_f32(at + 4), read_f32(at + 8)}; }

    // A record from p0 to p3 along x with straight control points.
    void fill(int32_t n, float length = 100.0f, int16_t rejitter_min = 3, int16_t rejitter_range = 4, uint8_t kind = 0) {
        // Cleared first, because several cases fill the same block twice, and a flag, lifetime or
        // callback left from the first arc would change the second. Fields not set below therefore
        // read 0, among them flags and lifetime.
        for (uint32_t i = 0; i < ap::size; i += 4) write_u32(params + i, 0);
        put(params + ap::p0, {0, 0, 0});
        // Inner control points at thirds of a straight line make the curve run evenly, so x at t
        // is length x t while y and z stay 0: with length 100 and one sample, t = 0.5 lies at x =
        // 50.
        put(params + ap::p1, {length / 3, 0, 0});
        put(params + ap::p2, {2 * length / 3, 0, 0});
        put(params + ap::p3, {length, 0, 0});
        game::store(rdram, params, ap::samples, n);
        game::store(rdram, params, ap::jitter, 8.0f);
        game::store(rdram, params, ap::half_width, 10.0f);
        game::store(rdram, params, ap::rejitter_min, rejitter_min);
        game::store(rdram, params, ap::rejitter_range, rejitter_range);
        game::store(rdram, params, ap::frame_cb, int8_t{-1});
        write_u32(params + ap::color, 0xC8D2FF80);
        game::store(rdram, params, ap::kind, kind);
    }
    vaddr create(uint32_t extra = 0, uint32_t tag = 0x21, uint32_t group = 0) {
        return U32(call(game::arc_create, params, extra, tag, group));
    }
    uint32_t class_of(vaddr o) { return read_u8(o + game::listed_object::class_no); }
    size_t listed(uint32_t cls, uint32_t group = 0) {
        size_t n = 0;
        for (vaddr o = read_u32(game::object_list_head(group, cls)); o != 0; o = read_u32(o + game::listed_object::next)) n++;
        return n;
    }
    vaddr point(vaddr arc, uint32_t i) {
        // The object is a 0x88-byte head, then 52 bytes per sample, then 12 per point. With n
        // samples there are n + 2 points, since both ends are points too; for n = 3, point i lies
        // at 136 + 156 + 12 x i. The sample count is read from the arc itself, so arcs of
        // different lengths can be mixed in one case.
        return arc + ae::first_sample + ae::sample_size * static_cast<uint32_t>(game::load(rdram, arc, ae::samples)) +
               ae::point_size * i;
    }
    vaddr sample(vaddr arc, uint32_t i) { return arc + ae::first_sample + ae::sample_size * i; }
    // Vertices are 16 bytes made of halfwords: fields 0 to 2 are the position, 4 and 5 the texture
    // coordinates. The read is unsigned, so the cast brings back negative coordinates.
    int16_t vertex(vaddr v, uint32_t field) { return static_cast<int16_t>(read_u16(v + 2 * field)); }

    std::optional<test::RandomDraws> draws;
    std::vector<uint32_t> arc_sizes;
};

// ---- the curve ----

TEST_F(Arcs, BernsteinWeightsSumToOneAndTheDerivativesMatch) {
    recomp_func_t* const b[] = {game::bezier_b0, game::bezier_b1, game::bezier_b2, game::bezier_b3};
    recomp_func_t* const d[] = {game::bezier_d0, game::bezier_d1, game::bezier_d2, game::bezier_d3};
    const vaddr entries[] = {fn::bezier_b0.address, fn::bezier_b1.address, fn::bezier_b2.address, fn::bezier_b3.address, fn::bezier_d0.address, fn::bezier_d1.address, fn::bezier_d2.address, fn::bezier_d3.address};
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(LOOKUP_FUNC(entries[i]), b[i]);
        EXPECT_EQ(LOOKUP_FUNC(entries[4 + i]), d[i]);
    }
    auto weight = [this](recomp_func_t* f, float t) { return game::call_float(rdram, &ctx, f, t); };
    // Weights that sum to 1 move the curve along with its control points, and derivatives that sum
    // to 0 leave the tangent alone when the whole arc is shifted. The expected slopes are written
    // out with u = 1 - t; at t = 0.25 the first is -3 x 0.5625 = -1.6875.
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        float sum = 0.0f, slope = 0.0f;
        for (auto* f : b) sum += weight(f, t);
        for (auto* f : d) slope += weight(f, t);
        EXPECT_NEAR(sum, 1.0f, 1e-6f) << t;
        EXPECT_NEAR(slope, 0.0f, 1e-5f) << "the weights' derivatives cancel at " << t;
        const float u = 1.0f - t;
        const float expected[] = {-3 * u * u, 3 * u * u - 6 * t * u, 6 * t * u - 3 * t * t, 3 * t * t};
        for (uint32_t i = 0; i < 4; i++) EXPECT_NEAR(weight(d[i], t), expected[i], 1e-5f) << "d" << i << " at " << t;
    }
    EXPECT_EQ(weight(b[1], 0.5f), 0.375f);
    EXPECT_EQ(weight(d[1], 0.5f), -0.75f);
    // Where another grouping of the products or sums rounds otherwise (3t
    // first, then each factor in turn; 9t·t - 12t first, then + 3), each
    // weight gives its written form to the bit.
    for (float t : {0.2f, 0.55f, 0.6f}) {
        const float u = 1.0f - t;
        const float written[] = {u * u * u, 3.0f * t * u * u, 3.0f * t * t * u, t * t * t,
                                 -3.0f * u * u, 9.0f * t * t - 12.0f * t + 3.0f, -9.0f * t * t + 6.0f * t, 3.0f * t * t};
        for (uint32_t i = 0; i < 4; i++) {
            EXPECT_EQ(weight(b[i], t), written[i]) << "b" << i << " at " << t;
            EXPECT_EQ(weight(d[i], t), written[4 + i]) << "d" << i << " at " << t;
        }
    }
}

// The sampler asks the eight weight routines at every sample, in their
// order, so a replacement of one shapes every arc; t is accumulated step by
// step (at n = 6 the sixth sum differs from 6 x 1/7).
TEST_F(Arcs, TheSamplerTakesItsWeightsFromTheirRoutinesAtAnAccumulatedT) {
    const vaddr routines[] = {fn::bezier_b0.address, fn::bezier_b1.address, fn::bezier_b2.address, fn::bezier_b3.address,
                              fn::bezier_d0.address, fn::bezier_d1.address, fn::bezier_d2.address, fn::bezier_d3.address};
    // No set of Bernstein weights has these values, so a sampler that computed its own weights
    // could not pass. They are all short binary fractions and the points are whole numbers, which
    // makes the sums below exact.
    const float planted[] = {0.125f, 0.25f, 0.5f, 2.0f, 3.0f, -1.5f, 0.75f, 4.0f};
    std::vector<std::pair<uint32_t, float>> asked;
    for (uint32_t i = 0; i < 8; i++) {
        // i is captured by value because the lambda outlives the loop turn; a reference would
        // leave all eight fakes with a dead variable. The argument t arrives in f12 and the weight
        // goes back in f0.
        neighbours.fake(routines[i], [&, i](uint8_t*, recomp_context* c) {
            asked.emplace_back(i, c->f12.fl);
            c->f0.fl = planted[i];
        });
    }
    fill(6);
    put(params + ap::p0, {1, 2, 3});
    put(params + ap::p1, {10, -20, 30});
    put(params + ap::p2, {-7, 5, 11});
    put(params + ap::p3, {100, 40, -60});
    const vaddr arc = create();
    ASSERT_NE(arc, 0u);
    const float step = 1.0f / 7.0f;
    std::vector<float> ts;
    for (float t = step; ts.size() < 6; t += step) ts.push_back(t);
    ASSERT_NE(ts[5], 6.0f * step) << "the fixture tells the two ways of forming t apart";
    ASSERT_EQ(asked.size(), 6u * 8u);
    for (uint32_t k = 0; k < 6; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(read_f32(sample(arc, k)), ts[k]);
        for (uint32_t i = 0; i < 8; i++) {
            EXPECT_EQ(asked[8 * k + i].first, i);
            EXPECT_EQ(asked[8 * k + i].second, ts[k]);
        }
        const V p[] = {{1, 2, 3}, {10, -20, 30}, {-7, 5, 11}, {100, 40, -60}};
        // first is 0 for the position weights and 4 for the derivative weights. For x the position
        // is 1 x 0.125 + 10 x 0.25 - 7 x 0.5 + 100 x 2 = 199.125 and the tangent 3 - 15 - 5.25 +
        // 400 = 382.75, the same in all six samples since the planted weights ignore t.
        const auto along = [&](uint32_t first, float V::*axis) {
            return ((p[0].*axis * planted[first] + p[1].*axis * planted[first + 1]) + p[2].*axis * planted[first + 2]) +
                   p[3].*axis * planted[first + 3];
        };
        const V pos = get(sample(arc, k) + game::arc_sample::pos), tangent = get(sample(arc, k) + game::arc_sample::tangent);
        EXPECT_EQ(pos.x, along(0, &V::x));
        EXPECT_EQ(pos.y, along(0, &V::y));
        EXPECT_EQ(pos.z, along(0, &V::z));
        EXPECT_EQ(tangent.x, along(4, &V::x));
        EXPECT_EQ(tangent.y, along(4, &V::y));
        EXPECT_EQ(tangent.z, along(4, &V::z));
    }
}

TEST_F(Arcs, CreateSizesTheObjectSamplesTheCurveAndJittersTheInnerPoints) {
    fill(3);
    put(params + ap::p1, {0, 60, 0});  // a bent curve
    // Re-jitter interval, then per inner point a byte angle and a fraction of
    // the jitter radius, then the glows' mirror draws.
    draws->script_u32({10, 64, 0, 0x120, 1, 0, 0, 1});
    draws->script_unit({0.5f, 0.0f, 0.25f});
    test::watch_library_copies(neighbours);
    const vaddr arc = create(12);
    ASSERT_NE(arc, 0u);
    // One U for the interval, a U and an R for each of the three inner points, then two U for each
    // glow. Scripted values are handed out in this order, so an added or moved draw shifts those
    // that follow.
    EXPECT_EQ(draws->order(), "UURURURUUUU");
    // The record goes in, and the scratch slots are cleared, by the library.
    const std::vector<std::string> library = test::library_copies(neighbours, stack_top);
    const std::vector<std::string> record_and_scratch{test::library_copy(arc + 0x10, params, 80),
                                                      test::library_clear(arc + 0x74, 16)};
    ASSERT_GE(library.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(library.begin(), library.begin() + 2), record_and_scratch);
    ASSERT_EQ(arc_sizes.size(), 1u);
    // 136 + 156 + 60 + 12 = 364 bytes: head, three samples, five points and the extra block, which
    // starts at offset 352 right behind the last point.
    EXPECT_EQ(arc_sizes[0], 0x88u + 52 * 3 + 12 * 5 + 12);
    EXPECT_EQ(game::load(rdram, arc, ae::extra), arc + 0x88 + 52 * 3 + 12 * 5);
    // The step is 1 / (n + 1), which keeps the samples off both ends: 0.25, 0.5 and 0.75.
    EXPECT_EQ(game::load(rdram, arc, ae::t_step), 0.25f);
    EXPECT_EQ(game::load(rdram, arc, ae::rejitter_timer), 3 + 10 % 5);
    EXPECT_EQ(game::load(rdram, arc, ae::vertex_bytes), 48 * 5);
    EXPECT_EQ(read_u8(arc + 0x0C), 0x21u);
    for (uint32_t k = 0; k < 3; k++) {
        // p0 is the origin, p1 has only y, and p2 and p3 have only x, so x takes the last two
        // weights and y the second alone: at t = 0.5, x is 0.375 x 66.67 + 0.125 x 100 = 37.5 and
        // y is 0.375 x 60 = 22.5.
        const float t = 0.25f * static_cast<float>(k + 1), u = 1.0f - t;
        EXPECT_EQ(read_f32(sample(arc, k)), t);
        const V pos = get(sample(arc, k) + 4);
        EXPECT_NEAR(pos.x, 3 * t * t * u * (200.0f / 3) + t * t * t * 100.0f, 1e-3f) << k;
        EXPECT_NEAR(pos.y, 3 * t * u * u * 60.0f, 1e-3f) << k;
    }
    // Point 1: angle 64 (a quarter turn) at half the radius lies along perp1
    // (the landed polar_to_xz puts the sine first); point 2 has no offset;
    // point 3: angle 32 (0x120 & 0xFF, an eighth turn) at a quarter, so both
    // sides take a share.
    const V s0 = get(sample(arc, 0) + 4), q0 = get(sample(arc, 0) + 0x1C);
    // The sample's two sides are the basis vec3_perpendicular_basis gives for its tangent, in its order.
    constexpr vaddr basis = 0x806F0000;
    // The basis is worked out again from the stored tangent, so the test need not decide for
    // itself which perpendicular comes first.
    ASSERT_EQ(call(game::vec3_perpendicular_basis, sample(arc, 0) + game::arc_sample::tangent, basis, basis + 12), 1u);
    for (uint32_t k = 0; k < 6; k++) {
        EXPECT_EQ(read_f32(sample(arc, 0) + game::arc_sample::perp1 + 4 * k), read_f32(basis + 4 * k)) << k;
    }
    const V p1 = get(point(arc, 1));
    // The radius is 8 x 0.5 = 4, and at a quarter turn the cosine share is zero, so only perp1
    // moves the point.
    EXPECT_NEAR(p1.x, s0.x + 4.0f * q0.x, 1e-4f);
    EXPECT_NEAR(p1.y, s0.y + 4.0f * q0.y, 1e-4f);
    EXPECT_NEAR(p1.z, s0.z + 4.0f * q0.z, 1e-4f);
    const V s1 = get(sample(arc, 1) + 4), p2 = get(point(arc, 2));
    EXPECT_EQ(p2.x, s1.x);
    EXPECT_EQ(p2.y, s1.y);
    // Point 3 = its sample + u x perp1 + v x perp2, u and v polar_to_xz's own.
    constexpr vaddr uv = 0x806F0100;
    // 0x120 keeps its low byte 0x20, and the radius is 8 x 0.25 = 2. Both shares must be non-zero,
    // or a routine that dropped one side would still pass.
    call(game::polar_to_xz, 0x20u, float_bits(2.0f), uv, uv + 4);
    const float u = read_f32(uv), v = read_f32(uv + 4);
    ASSERT_TRUE(u != 0.0f && v != 0.0f);
    const V s2 = get(sample(arc, 2) + 4), a2 = get(sample(arc, 2) + game::arc_sample::perp1),
            b2 = get(sample(arc, 2) + game::arc_sample::perp2), p3 = get(point(arc, 3));
    // The brackets matter: the two offsets are added together before the sample, and these checks
    // are exact.
    EXPECT_EQ(p3.x, s2.x + (u * a2.x + v * b2.x));
    EXPECT_EQ(p3.y, s2.y + (u * a2.y + v * b2.y));
    EXPECT_EQ(p3.z, s2.z + (u * a2.z + v * b2.z));
    // The ends carry no offset: the arc has to start and stop exactly at p0 and p3 whatever the
    // jitter.
    const V p0 = get(point(arc, 0)), p4 = get(point(arc, 4));
    EXPECT_EQ(p0.x, 0.0f);
    EXPECT_EQ(p4.x, 100.0f);
    // The last four draws were 1, 0, 0, 1: two for the start glow and two for the end glow. A
    // non-zero first draw sets 0x40 and a non-zero second one 0x80.
    const vaddr start = game::load(rdram, arc, ae::start_glow), end = game::load(rdram, arc, ae::end_glow);
    ASSERT_NE(start, 0u);
    ASSERT_NE(end, 0u);
    EXPECT_EQ(read_u32(start + 0x10 + et::flags.offset), 0x40u) << "first draw non-zero: mirror s only";
    EXPECT_EQ(read_u32(end + 0x10 + et::flags.offset), 0x80u);
}

TEST_F(Arcs, ZeroSamplesMakeTwoPointsAndBothGlowsFromTheTemplate) {
    fill(0, 100.0f, 5, 0);
    const vaddr arc = create(0, 0x33, 1);
    ASSERT_NE(arc, 0u);
    // No samples and two points: 136 + 24 bytes, a step of 1 / (0 + 1) and 2 x 48 = 96 vertex
    // bytes. The interval is 5 for whatever is drawn, because the draw is taken modulo 1.
    EXPECT_EQ(arc_sizes[0], 0x88u + 24);
    EXPECT_EQ(game::load(rdram, arc, ae::t_step), 1.0f);
    EXPECT_EQ(game::load(rdram, arc, ae::vertex_bytes), 96);
    EXPECT_EQ(game::load(rdram, arc, ae::rejitter_timer), 5) << "range 0: exactly the minimum";
    EXPECT_EQ(read_f32(point(arc, 1)), 100.0f);
    EXPECT_EQ(listed(43, 1), 2u);
    for (const auto glow : {ae::start_glow, ae::end_glow}) EXPECT_EQ(read_u8(game::load(rdram, arc, glow) + 0x0C), 0x33u) << "the arc's tag";
    const vaddr g = game::load(rdram, arc, ae::end_glow) + 0x10;
    EXPECT_EQ(read_u32(g + et::geometry_set.offset), 0x00200005u);
    EXPECT_EQ(read_u8(g + et::combiner.offset), 0x44u);
    EXPECT_EQ(read_u8(g + et::render_mode.offset), 4u);
    EXPECT_EQ(game::load(rdram, g, et::timer), 300);
    EXPECT_EQ(read_u32(g + et::colour_a.offset), 0xFFFFFFFFu);
    EXPECT_EQ(read_u32(g + et::colour_b.offset), 0xC8D2FF80u);
    EXPECT_EQ(read_u8(g + et::animation.offset), 43u);
    EXPECT_EQ(game::load(rdram, g, et::fade_rate), 255);
    EXPECT_FLOAT_EQ(game::load(rdram, g, et::width), 10.0f * 0.02f * 200.0f);
    EXPECT_EQ(read_f32(g + et::draw_offset + 8), 1.0f);
    EXPECT_EQ(read_f32(g + et::velocity + 4), 0.5f);
    EXPECT_EQ(read_f32(g + et::position), 100.0f);
    EXPECT_EQ(read_u8(g + 0x60), 6u);
    EXPECT_EQ(game::load(rdram, g, et::update_callback), -1);
    EXPECT_EQ(read_u8(g + et::viewport_mask.offset), 255u);
    EXPECT_EQ(game::load(rdram, g, et::max_screen_size), 64.0f);
    EXPECT_EQ(read_u32(g + et::flags.offset) & game::effect_flags::timed, 0u) << "glows live until the arc lets go";
}

TEST_F(Arcs, BadCountsAndRangesNeitherTrapNorOverrun) {
    // Refusal comes before allocation: the result is 0 and the creator was not asked. In the
    // second half a range of -1 would make the divisor range + 1 zero, so the maker has to leave
    // out the division and use the minimum of 7, whatever is drawn.
    fill(-2);
    EXPECT_EQ(create(), 0u) << "a negative sample count makes no arc";
    EXPECT_TRUE(arc_sizes.empty());
    fill(2, 100.0f, 7, -1);
    draws->script_u32({12345});
    const vaddr arc = create();
    ASSERT_NE(arc, 0u);
    EXPECT_EQ(game::load(rdram, arc, ae::rejitter_timer), 7) << "range -1 yields the minimum";
}

// ---- the per-frame step ----

TEST_F(Arcs, UpdateCountsDownReJittersAndKeepsTheGlowsOnTheEnds) {
    // Interval 0 makes the first update re-jitter, and lifetime 1 lets the arc live through one
    // update and die in the second: 1, 0, then -1, which is below 0.
    fill(2, 100.0f, 0, 0);
    game::store(rdram, params, ap::flags, ap::counts_down);
    game::store(rdram, params, ap::lifetime, int16_t{1});
    const vaddr arc = create();
    const V before = get(point(arc, 1));
    // The end moves without a new sampling being asked for. Update places the glows from the arc's
    // own end points, so the end glow has to show y = 50 although the samples still follow the old
    // curve.
    put(arc + ae::p3, {100, 50, 0});
    draws->clear();
    draws->script_u32({64, 64, 5});
    draws->script_unit({0.5f, 0.5f});
    call(game::arc_update, arc);
    EXPECT_EQ(draws->order(), "URURU") << "timer 0 - 1 < 0: both points again, then a new interval";
    const V after = get(point(arc, 1));
    EXPECT_FALSE(after.y == before.y && after.z == before.z) << "point 1 jumped across the line";
    EXPECT_EQ(read_f32(game::load(rdram, arc, ae::end_glow) + 0x44), 50.0f);
    EXPECT_EQ(class_of(arc), ae::object_class);
    call(game::arc_update, arc);
    EXPECT_EQ(class_of(arc), retired) << "lifetime 1 - 2 ticks";
    EXPECT_EQ(listed(43), 0u) << "its glows went with it";

    // Lifetime 0 survives a frozen frame only.
    fill(0, 100.0f, 9, 0);
    // fill() left the lifetime at 0. With 0 ticks it stays 0 and the arc lives; with one tick it
    // falls to -1 and the arc goes.
    game::store(rdram, params, ap::flags, ap::counts_down);
    const vaddr frozen = create();
    write_u32(0x800BE9E4, 0);
    call(game::arc_update, frozen);
    EXPECT_EQ(class_of(frozen), ae::object_class);
    write_u32(0x800BE9E4, 1);
    call(game::arc_update, frozen);
    EXPECT_EQ(class_of(frozen), retired);
}

TEST_F(Arcs, ACallbackThatEndsTheArcAndAsksForResamplingGetsBoth) {
    const vaddr cb = 0x15300000;
    // A frame callback gets the arc in r4 and the address of a re-sampling flag in r5, and returns
    // 0 to end the arc. This one does both, so update must still act on the flag when the arc is
    // ending.
    neighbours.fake(cb, [this](uint8_t* r, recomp_context* c) {
        const vaddr arc = U32(c->r4);
        put(arc + ae::p1, {0, 90, 0});
        game::write_u8(r, U32(c->r5), 1);
        c->r2 = 0;
    });
    // (The table has two entries: the word after them is the release
    // callback of kind 0.)
    write_u32(ad::frame_callbacks + 4, cb);
    fill(1, 100.0f, 50, 0);
    game::store(rdram, params, ap::frame_cb, int8_t{1});
    const vaddr arc = create();
    // The curve is straight before the update, so this y is 0. With p1 at y = 90 the one sample at
    // t = 0.5 rises to 0.375 x 90 = 33.75, and the retired object's memory still holds it.
    const float y = read_f32(sample(arc, 0) + 8);
    call(game::arc_update, arc);
    EXPECT_EQ(class_of(arc), retired);
    EXPECT_GT(read_f32(sample(arc, 0) + 8), y) << "re-sampled in the same update";
}

// The curve and its points come from their own routines at every step that
// makes them, so a replacement of either shapes every arc.
TEST_F(Arcs, CreateAndUpdateSampleAndJitterThroughTheirRoutines) {
    neighbours.fake_all(fn::arc_sample_curve, fn::arc_jitter_points);
    // Returns the two routines' calls in the order they were made and empties the log, so each
    // check sees just the calls since the one before.
    const auto asked = [this] {
        std::vector<std::pair<vaddr, vaddr>> seen;
        for (const test::NeighbourCall& c : neighbours.calls()) {
            if (c.vram == fn::arc_sample_curve.address) {
                seen.emplace_back(c.vram, test::DeclaredCall(fn::arc_sample_curve.shape, c).address("arc"));
            } else if (c.vram == fn::arc_jitter_points.address) {
                seen.emplace_back(c.vram, test::DeclaredCall(fn::arc_jitter_points.shape, c).address("arc"));
            }
        }
        neighbours.clear_calls();
        return seen;
    };
    using Asked = std::vector<std::pair<vaddr, vaddr>>;
    const vaddr sample_curve = fn::arc_sample_curve.address, jitter = fn::arc_jitter_points.address;
    // Minimum 1 and range 0 make the interval 1 whatever is drawn: the first update brings the
    // timer to 0, the second to -1, which re-jitters and sets 1 again. The third update, at 0 once
    // more, therefore has only the callback's request to answer.
    fill(2, 100.0f, 1, 0);
    const vaddr arc = create();
    ASSERT_NE(arc, 0u);
    EXPECT_EQ(asked(), (Asked{{sample_curve, arc}, {jitter, arc}}));
    call(game::arc_update, arc);
    EXPECT_EQ(asked(), Asked{}) << "timer 1 - 1 is not below 0; nothing asks for resampling";
    call(game::arc_update, arc);
    EXPECT_EQ(asked(), (Asked{{jitter, arc}}));

    const vaddr cb = 0x15300000;
    neighbours.fake(cb, [](uint8_t* r, recomp_context* c) {
        game::write_u8(r, U32(c->r5), 1);
        c->r2 = 1;
    });
    write_u32(ad::frame_callbacks + 4, cb);
    game::store(rdram, arc, ae::frame_cb, int8_t{1});
    call(game::arc_update, arc);
    EXPECT_EQ(asked(), (Asked{{sample_curve, arc}})) << "the timer was set again to 1";
}

// ---- the ribbon ----

TEST_F(Arcs, DrawSetsStateInOrderThenOneSegmentOfFourTriangles) {
    fill(0);
    const vaddr arc = create();
    write_u8(0x800BE9C0, 1);
    test::GuardedScratch scratch(rdram, arc + ae::scratch, 0, 0x806B0000, 96, 1);
    const vaddr end = U32(call(game::arc_draw, dl_buffer, arc, 0u));
    std::vector<uint32_t> w;
    for (vaddr a = dl_buffer; a < end; a += 4) w.push_back(read_u32(a));
    // Eleven commands of two words: texture, colour, two for geometry, combine, render mode, one
    // vertex load and four triangles.
    ASSERT_EQ(w.size(), 2 * 11u);
    EXPECT_EQ(w[0], 0xFD000000u) << "the texture load first";
    EXPECT_EQ(w[1], ad::ribbon_texture);
    EXPECT_EQ(w[2], 0xFB000000u) << "no pipe sync: the load owed it";
    EXPECT_EQ(w[3], 0xC8D2FF80u);
    EXPECT_EQ((std::vector<uint32_t>(w.begin() + 4, w.begin() + 8)), (std::vector<uint32_t>{0xD9E0F9FF, 0, 0xD9FFFFFF, 0x00200005}))
        << "geometry: clear 0x1F0600, then set 0x200005";
    EXPECT_EQ(w[8] >> 24, 0xFCu) << "combine 68";
    EXPECT_EQ(w[10], 0xEF000000u | ((0x00082CA0u | 0xF) & 0xFFFFFF));
    EXPECT_EQ(w[11], 0x00500A48u);
    EXPECT_EQ(w[12], 0x0100600Cu);
    EXPECT_EQ(w[13], scratch.current());
    // Triangle bytes are vertex numbers times two, so the four are 0-1-3, 1-4-3, 1-2-5 and 1-5-4.
    // Vertices 0 to 2 belong to the first point and 3 to 5 to the second, with 1 and 4 on the
    // centre line, so each half of the band is two triangles.
    const uint32_t triangles[] = {0x05000206, 0x05020806, 0x0502040A, 0x05020A08};
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(w[14 + 2 * i], triangles[i]);
        EXPECT_EQ(w[15 + 2 * i], 0u);
    }
    // The eye above the middle: both points' sides go up and down in y, the
    // same side first at both ends; s across 0, 512, 1024.
    const vaddr v = scratch.current();
    // Three vertices per point: one side, the middle, the other side. The line runs along x and
    // the eye looks along z, so the half width of 10 goes fully into y.
    const int16_t expected[6][3] = {{0, 10, 0}, {0, 0, 0}, {0, -10, 0}, {100, 10, 0}, {100, 0, 0}, {100, -10, 0}};
    for (uint32_t i = 0; i < 6; i++) {
        for (uint32_t k = 0; k < 3; k++) EXPECT_EQ(vertex(v + 16 * i, k), expected[i][k]) << i << " " << k;
        EXPECT_EQ(vertex(v + 16 * i, 4), static_cast<int16_t>(512 * (i % 3))) << i;
        EXPECT_EQ(vertex(v + 16 * i, 5), 0);
    }
    EXPECT_TRUE(scratch.intact());

    // A second arc of the same colour: nothing but its segment.
    const vaddr second = create();
    test::GuardedScratch scratch2(rdram, second + ae::scratch, 0, 0x806B1000, 96, 1);
    const vaddr end2 = U32(call(game::arc_draw, end, second, 0u));
    // The render-state cache already holds this state, so what is left is one vertex load and four
    // triangles, 5 x 8 = 40 bytes.
    ASSERT_EQ(end2 - end, 8 * 5u);
    EXPECT_EQ(read_u32(end), 0x0100600Cu);
    EXPECT_EQ(read_u32(end + 4), scratch2.current());
}

TEST_F(Arcs, AnEyeOnTheLinePinchesTheBandWithoutDividing) {
    fill(2, 100.0f);
    // Without jitter all points stay on the x axis, and an eye at x = 300 lies on the same line.
    // The cross product of line and view direction is then zero, below the 0.01 threshold, and
    // scaling it to the half width would mean dividing by a zero length.
    write_f32(params + ap::jitter, 0.0f);
    const vaddr arc = create();
    set_eye(1, {300.0f, 0.0f, 0.0f});
    test::GuardedScratch scratch(rdram, arc + ae::scratch, 1, 0x806B0000, 4 * 48, 0);
    write_u8(0x800BE9C0, 0);
    const vaddr end = U32(call(game::arc_draw, dl_buffer, arc, 1u));
    const vaddr v = scratch.current();
    for (uint32_t p = 0; p < 4; p++) {
        for (uint32_t k = 0; k < 3; k++) {
            EXPECT_EQ(vertex(v + 48 * p, k), vertex(v + 48 * p + 16, k)) << p;
            EXPECT_EQ(vertex(v + 48 * p + 32, k), vertex(v + 48 * p + 16, k)) << p;
        }
    }
    EXPECT_EQ(vertex(v + 48 * 3 + 16, 0), 100);
    size_t loads = 0;
    for (vaddr a = dl_buffer; a < end; a += 8) loads += read_u32(a) == 0x0100600C;
    EXPECT_EQ(loads, 3u) << "three segments for four points";
    EXPECT_TRUE(scratch.intact());
}

// A slanted arc seen from off every axis: each point's offset is its half
// width long, measured across all three axes.
TEST_F(Arcs, TheSidesOfASlantedArcAreTheirHalfWidthLong) {
    fill(2, 100.0f);
    write_f32(params + ap::jitter, 0.0f);
    game::store(rdram, params, ap::half_width, 40.0f);
    put(params + ap::p1, {30, 20, -10});
    put(params + ap::p2, {70, 40, -20});
    put(params + ap::p3, {100, 60, -30});
    const vaddr arc = create();
    set_eye(1, {40.0f, 300.0f, 500.0f});
    test::GuardedScratch scratch(rdram, arc + ae::scratch, 1, 0x806B0000, 4 * 48, 0);
    write_u8(0x800BE9C0, 0);
    call(game::arc_draw, dl_buffer, arc, 1u);
    // Coordinates are cut to whole units, which moves a vertex by less than 1 per axis; that is
    // why a half width of 40 is checked with a tolerance of 1.0.
    for (vaddr v = scratch.current(); v < scratch.current() + 3 * 48; v += 48) {
        EXPECT_NEAR(test::half_gap(rdram, v, v + 32), 40.0f, 1.0f) << v;
    }
}

// The same arc: each vertex lies where the written cross product d x e puts
// it (all three components at work), and point 0 is tested against its own
// threshold, every later point against the other.
TEST_F(Arcs, EachOffsetIsTheWrittenCrossProductTestedAgainstItsPointsThreshold) {
    fill(2, 100.0f);
    write_f32(params + ap::jitter, 0.0f);
    game::store(rdram, params, ap::half_width, 40.0f);
    put(params + ap::p1, {30, 20, -10});
    put(params + ap::p2, {70, 40, -20});
    put(params + ap::p3, {100, 60, -30});
    const vaddr arc = create();
    const V eye{40.0f, 300.0f, 500.0f};
    set_eye(1, eye);
    test::GuardedScratch scratch(rdram, arc + ae::scratch, 1, 0x806B0000, 4 * 48, 0);
    write_u8(0x800BE9C0, 0);
    struct Offset {
        V o;
        float squared;
    };
    // Works out one point's offset again: d runs to the neighbouring point, the next one for point
    // 0 and the previous one for the others, e runs from the eye to the point, and d x e is at
    // right angles to both. The result is scaled to the half width of 40. The squared length is
    // kept as well, because that is what the thresholds are compared with.
    const auto offset = [&](uint32_t j) {
        const V p = get(point(arc, j)), q = get(point(arc, j == 0 ? 1 : j - 1));
        const V d{q.x - p.x, q.y - p.y, q.z - p.z}, e{p.x - eye.x, p.y - eye.y, p.z - eye.z};
        const V c{d.y * e.z - e.y * d.z, d.z * e.x - e.z * d.x, d.x * e.y - e.x * d.y};
        const float cc = c.x * c.x + c.y * c.y + c.z * c.z, k = 40.0f / std::sqrt(cc);
        return Offset{{c.x * k, c.y * k, c.z * k}, cc};
    };
    const auto drawn = [&](float first, float later) {
        write_f32(ad::first_point_threshold, first);
        write_f32(ad::later_point_threshold, later);
        call(game::arc_draw, dl_buffer, arc, 1u);
    };
    // The sides: point 0 takes p + o first, later points p - o (their d points back).
    const auto expect_point = [&](uint32_t j, bool spread) {
        SCOPED_TRACE(j);
        const V p = get(point(arc, j));
        const V o = spread ? offset(j).o : V{0, 0, 0};
        // d points forward at point 0 and back at later points, which turns the cross product
        // round. Flipping the sign keeps the same side first along the whole band; without it the
        // first segment would be twisted.
        const float side = j == 0 ? 1.0f : -1.0f;
        const vaddr v = scratch.current() + 48 * j;
        const float first[] = {p.x + side * o.x, p.y + side * o.y, p.z + side * o.z};
        const float last[] = {p.x - side * o.x, p.y - side * o.y, p.z - side * o.z};
        for (uint32_t k = 0; k < 3; k++) {
            EXPECT_EQ(vertex(v, k), static_cast<int16_t>(std::trunc(first[k]))) << k;
            EXPECT_EQ(vertex(v + 32, k), static_cast<int16_t>(std::trunc(last[k]))) << k;
        }
    };
    float later_most = 0.0f;
    // The largest squared length among points 1 to 3 serves as the later threshold below, so one
    // value pinches all three. The assertion after it makes sure that point 0's own value differs,
    // or swapped thresholds could go unnoticed.
    for (uint32_t j = 1; j < 4; j++) later_most = std::max(later_most, offset(j).squared);
    const float first_squared = offset(0).squared;
    ASSERT_NE(first_squared, later_most);

    drawn(0.01f, 0.01f);
    for (uint32_t j = 0; j < 4; j++) expect_point(j, true);
    // A squared length equal to its threshold does not pass: the test is greater than, not at
    // least.
    drawn(first_squared, 0.01f);  // at its threshold point 0 pinches; the rest keep their sides
    expect_point(0, false);
    for (uint32_t j = 1; j < 4; j++) expect_point(j, true);
    drawn(0.01f, later_most);
    expect_point(0, true);
    for (uint32_t j = 1; j < 4; j++) expect_point(j, false);
    EXPECT_TRUE(scratch.intact());
}

TEST_F(Arcs, NoScratchDrawsNothing) {
    fill(0);
    const vaddr arc = create();
    EXPECT_EQ(U32(call(game::arc_draw, dl_buffer, arc, 7u)), dl_buffer) << "view 7 has no slot";
}

// ---- teardown and messages ----

TEST_F(Arcs, TeardownRunsTheKindsReleaseFirstThenTheGlowsAndTheScratch) {
    std::vector<uint32_t> seen;
    const vaddr release = 0x15300100, message = 0x15300200;
    // Looks at the start glow's class at the very moment the release callback runs. If teardown
    // destroyed the glows first, this would read the retired class instead of 43.
    neighbours.fake(release, [&](uint8_t* r, recomp_context* c) {
        seen.push_back(game::read_u8(r, game::read_u32(r, U32(c->r4) + ae::start_glow.offset)));
    });
    neighbours.fake(message);
    write_u32(ad::release_callbacks, release);
    write_u32(ad::message_callbacks, message);
    fill(1, 100.0f, 3, 0, ad::kind_ground_strike);
    const vaddr arc = create();
    call(game::arc_draw, dl_buffer, arc, 0u);
    const vaddr block = read_u32(arc + ae::scratch);
    ASSERT_NE(block, 0u);
    call(game::arc_message, arc, message_data, 0x12Eu);
    ASSERT_EQ(neighbours.count(message), 1u);
    EXPECT_EQ(neighbours.calls_to(message)[0].args[1], message_data);
    EXPECT_EQ(neighbours.calls_to(message)[0].args[2], 0x2Eu);
    call(game::object_free, arc);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], 43u) << "the glow still stood when the kind was told";
    EXPECT_EQ(listed(43), 0u);
    EXPECT_EQ(listed(retired), 2u) << "glows retired, the arc itself freed";
    EXPECT_EQ(read_u32(block - 4) >> 24, 3u) << "scratch handed back";

    // A kind whose entries are 0, and one beyond the tables' four (whose
    // words would be the next table's): torn down and messaged with no call.
    write_u32(ad::release_callbacks + 4 * 3, 0);
    write_u32(ad::message_callbacks + 4 * 3, 0);
    // Kind 3 has a table slot holding 0, while 4 and 7 lie past the end. The kind must be checked
    // against the table size before the word is read, and the word against 0 before it is called.
    for (uint8_t kind : {uint8_t{3}, uint8_t{4}, uint8_t{7}}) {
        fill(1, 100.0f, 3, 0, kind);
        const vaddr quiet = create();
        neighbours.clear_calls();
        call(game::arc_message, quiet, message_data, 0u);
        call(game::object_destroy, quiet);
        EXPECT_EQ(class_of(quiet), retired) << int{kind};
        EXPECT_EQ(neighbours.count(release) + neighbours.count(message), 0u) << int{kind};
    }
}

// ---- chains ----

class ArcChains : public Arcs {
protected:
    // Starts from zeroed ranges with only minimums set, so the widths, arms, lifetimes and sample
    // counts of a chain's arcs are fixed unless a case adds a range of its own. The two ends lie
    // 400 apart on x, which gives whole-number division points.
    void SetUp() override {
        Arcs::SetUp();
        for (uint32_t i = 0; i < 48; i += 4) write_u32(ranges + i, 0);
        game::store(rdram, ranges, cr::width_min, 3.0f);
        game::store(rdram, ranges, cr::jitter, 5.0f);
        game::store(rdram, ranges, cr::arm_min, 10.0f);
        game::store(rdram, ranges, cr::life_min, int16_t{1});
        game::store(rdram, ranges, cr::samples_min, 1);
        write_u32(ranges + cr::rgb, 0x102030C8);  // alpha minimum 200
        put(ends, {0, 0, 0});
        put(ends + 12, {400, 0, 0});
    }
    vaddr chain(uint32_t depth, float spread = 0.0f) {
        // A chain of depth n has 2^n segments and 2^n + 1 points. It is made here with sub-kind 0,
        // tag 0x44 and group 1, so the arcs it throws are looked for in the lists of group 1.
        return U32(call(game::arc_chain_create, ends, ends + 12, depth, ranges, float_bits(spread), 0u, 0x44u, 1u));
    }
    vaddr current(vaddr c) { return game::load(rdram, c + so::payload, ch::current_arc); }
    void step(vaddr c) { call(game::simple_object_update, c); }
};

TEST_F(ArcChains, SpreadZeroPutsTheDivisionPointsAtTheMiddles) {
    test::watch_library_copies(neighbours);
    put(ends, {40, 7, -9});  // off the origin: the first point is the start's own
    put(ends + 12, {440, 7, -9});
    const vaddr c = chain(2);
    ASSERT_NE(c, 0u);
    const auto copies = neighbours.calls_to(game::fn::memcpy);
    ASSERT_FALSE(copies.empty());
    EXPECT_EQ(copies[0].words({"destination", "length"}), (std::vector<uint32_t>{c + so::payload + ch::ranges, 48}))
        << "the ranges by memcpy";
    // Depth 2 has three inner points and takes three draws. Making them even when spread 0 leaves
    // nothing to vary means that the random sequence does not depend on the spread.
    EXPECT_EQ(draws->order(), "RRR") << "one fraction per division point, drawn even at spread 0";
    const vaddr payload = c + so::payload;
    EXPECT_EQ(game::load(rdram, payload, ch::point_count), 5);
    EXPECT_EQ(game::load(rdram, payload, ch::points), payload + 0x48);
    EXPECT_EQ(read_u8(c + so::kind.offset), ch::kind);
    EXPECT_EQ(game::load(rdram, c, so::update), ch::update_index);
    for (uint32_t i = 0; i < 5; i++) {
        EXPECT_EQ(read_f32(payload + 0x48 + 12 * i), 40.0f + 100.0f * static_cast<float>(i)) << i;
        EXPECT_EQ(read_f32(payload + 0x48 + 12 * i + 4), 7.0f) << i;
        EXPECT_EQ(read_f32(payload + 0x48 + 12 * i + 8), -9.0f) << i;
    }

    // Depth first: the left half is split before the right half's middle.
    draws->script_unit({0.5f, 0.0f, 1.0f});
    // With spread 0.25 a draw from 0 to 1 gives a fraction from 0.25 to 0.75. The first draw, 0.5,
    // puts the middle at 240; the second, 0, puts point 1 at 40 + 200 x 0.25 = 90; the third, 1,
    // puts point 3 at 240 + 200 x 0.75 = 390.
    const vaddr d = chain(2, 0.25f);
    const vaddr q = d + so::payload + 0x48;
    EXPECT_EQ(read_f32(q + 12 * 2), 240.0f);
    EXPECT_EQ(read_f32(q + 12 * 1), 90.0f) << "0.25 of the way to the middle";
    EXPECT_EQ(read_f32(q + 12 * 3), 240.0f + 200.0f * 0.75f);
}

TEST_F(ArcChains, SegmentsFollowEachOtherThroughTheArcsRelease) {
    const vaddr c = chain(1);
    ASSERT_NE(c, 0u);
    draws->clear();
    draws->script_u32({0, 0, 0, 0, 0, 0, 0});  // arm yaws and pitches, lifetime, alpha, samples
    step(c);
    EXPECT_EQ(draws->order().substr(0, 9), "RUURUURUU") << "width, two arms, then lifetime";
    const vaddr first = current(c);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(game::load(rdram, first, ae::kind), ad::kind_chain_link);
    // The arc's extra bytes hold the chain's address, which is how its release callback can find
    // the chain later and clear current_arc.
    EXPECT_EQ(read_u32(game::load(rdram, first, ae::extra)), c);
    EXPECT_EQ(read_u8(first + 0x0C), 0x44u);
    EXPECT_EQ(read_u8(first + 0x01), 1u);
    EXPECT_EQ(game::load(rdram, first, ae::half_width), 3.0f);
    EXPECT_EQ(game::load(rdram, first, ae::samples), 1);
    EXPECT_EQ(read_u32(first + ae::color), 0x102030C8u);
    EXPECT_EQ(game::load(rdram, first, ae::flags), 1u);
    EXPECT_EQ(game::load(rdram, first, ae::frame_cb), -1);
    EXPECT_EQ(read_f32(first + ae::p3), 200.0f);
    // The arm length is 10 and the pitch, with no spread, exactly -64; a negative pitch points up,
    // so p1 is p0 + (0, 10, 0).
    EXPECT_NEAR(read_f32(first + ae::p1 + 4), 10.0f, 1e-5f) << "pitch -64 points the arm straight up";
    step(c);
    EXPECT_EQ(current(c), first) << "waits while its segment shows";
    // Lifetime 1 takes two updates to fall below 0. The second one destroys the arc, and its
    // release callback has to clear current_arc there and then, which lets the next step make the
    // arc for segment 1.
    call(game::arc_update, first);
    call(game::arc_update, first);
    EXPECT_EQ(class_of(first), retired);
    EXPECT_EQ(current(c), 0u) << "the arc's release told the chain";
    step(c);
    const vaddr second = current(c);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(read_f32(second + ae::p0), 200.0f);
    EXPECT_EQ(read_f32(second + ae::p3), 400.0f);
    call(game::arc_update, second);
    call(game::arc_update, second);
    step(c);
    EXPECT_EQ(class_of(c), retired) << "after the last segment the chain ends itself";
}

// Every range at work, each draw a value of its own: the record's fields
// show which draw went where and by which form (minimum + draw x range,
// minimum + draw mod (range + 1), the pitch about a quarter turn up).
TEST_F(ArcChains, EachArcTakesItsDrawsInOrderFromTheRanges) {
    game::store(rdram, ranges, cr::width_range, 2.0f);
    game::store(rdram, ranges, cr::arm_range, 4.0f);
    game::store(rdram, ranges, cr::arm_pitch_spread, int16_t{6});
    game::store(rdram, ranges, cr::rejitter_min, int16_t{2});
    game::store(rdram, ranges, cr::rejitter_range, int16_t{5});
    game::store(rdram, ranges, cr::life_min, int16_t{20});
    game::store(rdram, ranges, cr::life_range, int16_t{9});
    game::store(rdram, ranges, cr::samples_range, 2);
    game::store(rdram, ranges, cr::alpha_min, uint8_t{100});
    game::store(rdram, ranges, cr::alpha_range, uint8_t{50});
    const vaddr c = chain(1);
    ASSERT_NE(c, 0u);
    draws->clear();
    // Arm 1's yaw and pitch, arm 2's, then lifetime, alpha and samples.
    draws->script_u32({0x141, 11, 7, 5, 13, 77, 5});
    draws->script_unit({0.5f, 0.25f, 0.75f});  // width, arm 1's length, arm 2's
    step(c);
    EXPECT_EQ(draws->order().substr(0, 10), "RUURUURUUU");
    const vaddr arc = current(c);
    ASSERT_NE(arc, 0u);
    EXPECT_EQ(game::load(rdram, arc, ae::half_width), 3.0f + 0.5f * 2.0f);
    EXPECT_EQ(game::load(rdram, arc, ae::jitter), 5.0f);
    // Whole-number ranges include their upper end, so the divisor is one above the range: lifetime
    // 20 + 13 % 10 = 23, alpha 100 + 77 % 51 = 126, samples 1 + 5 % 3 = 3.
    EXPECT_EQ(game::load(rdram, arc, ae::lifetime), 20 + 13 % 10);
    EXPECT_EQ(read_u8(arc + ae::color + 3), 100u + 77 % 51);
    EXPECT_EQ(game::load(rdram, arc, ae::samples), 1 + 5 % 3);
    EXPECT_EQ(game::load(rdram, arc, ae::rejitter_min), 2);
    EXPECT_EQ(game::load(rdram, arc, ae::rejitter_range), 5);
    EXPECT_EQ(read_u32(arc + ae::color) >> 8, 0x102030u);
    // The arms: p1 = p0 + arm 1, p2 = p3 + arm 2, each from dir_from_angles.
    constexpr vaddr arm = 0x806F0200;
    const auto expect_arm = [&](uint32_t end, uint32_t control, uint32_t yaw, int32_t pitch, float length) {
        call(game::dir_from_angles, yaw, U32(pitch), float_bits(length), arm);
        const V e = get(c + so::payload + ch::first_point + 12 * end), a = get(arm), got = get(arc + control);
        EXPECT_EQ(got.x, e.x + a.x);
        EXPECT_EQ(got.y, e.y + a.y);
        EXPECT_EQ(got.z, e.z + a.z);
    };
    // The yaw keeps its low byte, 0x141 to 0x41. The pitch is the draw modulo 7, less half the
    // spread and a quarter turn: 4 - 3 - 64 = -63 for arm 1 and 5 - 3 - 64 = -62 for arm 2.
    expect_arm(0, ae::p1, 0x41, 11 % 7 - 3 - 64, 10.0f + 0.25f * 4.0f);
    expect_arm(1, ae::p2, 7, 5 % 7 - 3 - 64, 10.0f + 0.75f * 4.0f);
}

TEST_F(ArcChains, AFailedArcIsSkippedAndTheChainStillEnds) {
    // A minimum of -3 with range 0 gives a negative sample count, which the arc maker refuses. The
    // chain must advance its segment all the same, or it would try the same one for ever: steps 1
    // and 2 fail on segments 0 and 1, and step 3 ends the chain.
    game::store(rdram, ranges, cr::samples_min, -3);
    const vaddr c = chain(1);
    step(c);
    EXPECT_EQ(current(c), 0u);
    EXPECT_EQ(game::load(rdram, c + so::payload, ch::segment), 1);
    step(c);
    EXPECT_EQ(class_of(c), so::object_class);
    step(c);
    EXPECT_EQ(class_of(c), retired) << "on its point_count-th update";
}

TEST_F(ArcChains, DestroyingAChainInItsSecondSegmentDestroysOneArc) {
    const vaddr c = chain(1);
    step(c);
    const vaddr first = current(c);
    call(game::arc_update, first);
    call(game::arc_update, first);
    step(c);
    const vaddr second = current(c);
    ASSERT_EQ(listed(ae::object_class, 1), 1u);
    // Counted after the first arc and its glows have gone, so the difference of 4 belongs to this
    // destruction alone. A chain that still remembered its first arc would go for that one and
    // miss the second.
    const size_t before = listed(retired, 1);
    call(game::object_destroy, c);
    EXPECT_EQ(class_of(second), retired);
    EXPECT_EQ(listed(ae::object_class, 1), 0u);
    EXPECT_EQ(listed(retired, 1), before + 4) << "the chain, its one arc and that arc's two glows";
}

TEST_F(ArcChains, MessagesGoToTheSubKindsCallback) {
    const vaddr cb = 0x15300300;
    neighbours.fake(cb);
    write_u32(ch::message_callbacks + 4 * 3, cb);
    const vaddr c = U32(call(game::arc_chain_create, ends, ends + 12, 0u, ranges, 0u, 3u, 0x44u, 1u));
    call(game::simple_object_message, c, message_data, 7u);
    ASSERT_EQ(neighbours.count(cb), 1u);
    EXPECT_EQ(neighbours.calls_to(cb)[0].args[0], c);
    EXPECT_EQ(neighbours.calls_to(cb)[0].args[2], 7u);
}

// ---- character arcs ----

class CharacterArcs : public Arcs {
protected:
    void SetUp() override {
        Arcs::SetUp();
        write_u8(character + 0x04, 5);
        // The character stands at (100, 0, 200) with a centre height of 40, so its centre is (100,
        // 40, 200); the radius is 20 and the stretch 1. Expected points below are this centre plus
        // the radius along the wanted direction.
        put(character + 0x14, {100, 0, 200});
        write_u16(character + 0xE4, 20);  // bounds radius
        write_u16(character + 0xE6, 80);
        write_u16(character + 0xE8, 40);  // centre height
        write_f32(character + 0xF0, 1.0f);
        // Records the ray and answers with the fixed point (500, 40, 200) and the kind in
        // hit_kind, where 0 means that nothing was struck. The point is written even then, so a
        // caller that ignored the kind would show by ending its arc there.
        neighbours.fake(fn::ray_cast_world_chars, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::ray_cast_world_chars);
            const vaddr hit = received.address("hit");
            rays.push_back({received.f32("dx"), received.f32("dy"), received.f32("dz")});
            origins.push_back({received.f32("x"), received.f32("y"), received.f32("z")});
            reaches.push_back(received.f32("range"));
            game::write_u8(r, hit + 0x59, hit_kind);
            put(hit + 8, {500, 40, 200});
        });
    }
    // Negative lifetimes and angles widen from int16_t with their sign, as an argument register
    // would hold them. The colour pointer is one byte past colour, an odd address at which a word
    // read would not be aligned.
    vaddr body_arc(int16_t lifetime, int16_t yaw = 64, int16_t pitch = 0) {
        return U32(call(game::char_type_effect_block4, character, static_cast<uint32_t>(yaw), static_cast<uint32_t>(pitch),
                        static_cast<uint32_t>(lifetime), 4u, float_bits(40.0f), float_bits(25.0f), 0u, 2u, colour + 1,
                        0x21u, 1u));
    }
    vaddr joint_arc(int16_t lifetime, int16_t yaw = 0, int16_t pitch = 0) {
        put(offset, {0, 0, 0});
        return U32(call(game::char_joint_arc, character, 2u, offset, static_cast<uint32_t>(yaw),
                        static_cast<uint32_t>(pitch), static_cast<uint32_t>(lifetime), 4u,
                        float_bits(40.0f), float_bits(25.0f), 0u, 2u, colour, 0x21u, 1u));
    }
    uint8_t hit_kind = 1;
    V flash{};
    std::vector<V> rays, origins;
    std::vector<float> reaches;
};

TEST_F(CharacterArcs, ABodyArcRunsFromTheBoundsToWhereTheRayStruck) {
    hit_kind = 0;
    EXPECT_EQ(body_arc(12), 0u) << "nothing struck";
    EXPECT_TRUE(arc_sizes.empty());
    write_u32(character + 0x1D4, 0);
    EXPECT_EQ(body_arc(12), 0u) << "no model";
    EXPECT_EQ(rays.size(), 1u) << "no ray without a model";
    write_u32(character + 0x1D4, joints);

    hit_kind = 1;
    const vaddr arc = body_arc(12);
    ASSERT_NE(arc, 0u);
    EXPECT_EQ(arc_sizes.back(), ae::size(4, 12));
    // Yaw 64 (a quarter turn from +z), pitch 0: level along +x at the bounds radius.
    const V p0 = get(arc + ae::p0);
    // Centre x 100 plus radius 20. The ray direction below is point minus centre, (20, 0, 0), and
    // is not brought to length 1.
    EXPECT_NEAR(p0.x, 120.0f, 1e-4f);
    EXPECT_NEAR(p0.y, 40.0f, 1e-4f);
    EXPECT_NEAR(rays.back().x, 20.0f, 1e-4f) << "the ray leaves the centre through the point";
    EXPECT_NEAR(origins.back().y, 40.0f, 1e-4f) << "from the arc's first point";
    EXPECT_NEAR(origins.back().z, 200.0f, 1e-4f);
    EXPECT_EQ(reaches.back(), 0.0f) << "the ray's default reach";
    EXPECT_EQ(get(arc + ae::p3).x, 500.0f);
    // The inner control points sit at the planted fractions between start and strike, 120 + 380 x
    // 0.25 = 215 and 120 + 380 x 0.75 = 405, so the undisturbed curve is a straight line.
    EXPECT_NEAR(get(arc + ae::p1).x, 120.0f + 380.0f * 0.25f, 1e-3f);
    EXPECT_NEAR(get(arc + ae::p2).x, 120.0f + 380.0f * 0.75f, 1e-3f);
    EXPECT_EQ(game::load(rdram, arc, ae::lifetime), 12);
    EXPECT_EQ(game::load(rdram, arc, ae::flags), 1u);
    EXPECT_EQ(game::load(rdram, arc, ae::frame_cb), 0);
    EXPECT_EQ(game::load(rdram, arc, ae::kind), ad::kind_char_body);
    EXPECT_EQ(read_u32(arc + ae::color), 0x20304000u) << "colour bytes from an odd address";
    const vaddr anchor = game::load(rdram, arc, ae::extra);
    EXPECT_EQ(read_u32(anchor), character);
    EXPECT_EQ(read_u8(anchor + 4), 9u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(anchor + 6)), 64);

    const vaddr forever = body_arc(-1);
    // Lifetime -1 stores 300 but leaves the count-down flag off, so age alone does not end this
    // arc.
    EXPECT_EQ(game::load(rdram, forever, ae::lifetime), 300);
    EXPECT_EQ(game::load(rdram, forever, ae::flags), 0u);
    // 40 - 20 = 20 with a full stretch; the checks below get 40 - 20 x 0.5 = 30 with half and 40
    // with none, since the stretch scales only the height above or below the centre.
    EXPECT_NEAR(read_f32(body_arc(12, 64, 64) + ae::p0 + 4), 20.0f, 1e-4f) << "pitch 64 points down";
    // The stretch scales the vertical part before the centre is added.
    write_f32(character + 0xF0, 0.5f);
    EXPECT_NEAR(read_f32(body_arc(12, 64, 64) + ae::p0 + 4), 30.0f, 1e-4f) << "half the drop";
    EXPECT_NEAR(rays.back().y, -10.0f, 1e-4f) << "the ray leaves the centre through the stretched point";
    write_f32(character + 0xF0, 0.0f);
    EXPECT_NEAR(read_f32(body_arc(12, 64, 64) + ae::p0 + 4), 40.0f, 1e-4f) << "no stretch: the centre's height";
    write_f32(character + 0xF0, 1.0f);
    EXPECT_EQ(U32(call(game::char_type_effect_block4, character, 0u, 0u, 5u, 4u, 0u, 0u, 0u, 0u, 0xBAD2FF80u, 0u, 1u)), 0u)
        << "a colour word where the pointer belongs makes no arc";
}

TEST_F(CharacterArcs, BodyArcsFollowTheCharacterAndEndWithIt) {
    const vaddr arc = body_arc(100);
    const vaddr resample = 0x80690200;
    // Starts at 7, a value that is neither answer, so the 0 read back proves that the flag was
    // cleared and not just left alone.
    write_u8(resample, 7);
    EXPECT_EQ(call(game::char_arc_follow, arc, resample), 1u);
    EXPECT_EQ(read_u8(resample), 0u) << "standing still: no re-sampling";
    put(character + 0x14, {110, 0, 200});
    EXPECT_EQ(call(game::char_arc_follow, arc, resample), 1u);
    EXPECT_EQ(read_u8(resample), 1u);
    EXPECT_NEAR(read_f32(arc + ae::p0), 130.0f, 1e-4f);
    EXPECT_NEAR(read_f32(arc + ae::p1), 130.0f + 370.0f * 0.25f, 1e-3f);
    EXPECT_EQ(read_f32(arc + ae::p3), 500.0f) << "the end stays where it struck";

    // The arc keeps the id 9 it saw at its making. With another id in the same slot the callback
    // asks for the end, even though the address still holds a character, and update destroys the
    // arc.
    write_u8(character + 0x3B, 10);  // the slot holds another character now
    call(game::arc_update, arc);
    EXPECT_EQ(class_of(arc), retired);

    write_u8(character + 0x3B, 9);
    const vaddr second = body_arc(100);
    write_u32(message_data, character);
    write_u8(message_data + 4, 0);
    call(game::arc_message, second, message_data, 0u);
    EXPECT_EQ(class_of(second), retired) << "message 0 naming its character";
}

TEST_F(CharacterArcs, AJointArcThatStrikesNothingEndsThreeHundredOut) {
    hit_kind = 0;
    // Turned and tilted, so the direction has all three components.
    const vaddr tilted = joint_arc(-1, 40, 20);
    ASSERT_NE(tilted, 0u);
    const V d = rays.back(), start = get(tilted + ae::p0), end = get(tilted + ae::p3);
    ASSERT_TRUE(d.x != 0.0f && d.y != 0.0f && d.z != 0.0f);
    EXPECT_EQ(end.x, start.x + d.x * 300.0f);
    EXPECT_EQ(end.y, start.y + d.y * 300.0f);
    EXPECT_EQ(end.z, start.z + d.z * 300.0f);

    const vaddr arc = joint_arc(-1);
    ASSERT_NE(arc, 0u);
    // A joint anchor is longer than a body anchor, 24 bytes against 12; it also holds the offset,
    // and the joint number at 0x14.
    EXPECT_EQ(arc_sizes.back(), ae::size(4, 24));
    EXPECT_EQ(reaches.back(), 300.0f);
    const V p0 = get(arc + ae::p0), p3 = get(arc + ae::p3);
    EXPECT_EQ(p0.x, 5.0f) << "a zero offset starts at the joint's origin";
    EXPECT_EQ(p0.y, 6.0f);
    EXPECT_NEAR(p3.z, 7.0f + 300.0f, 1e-3f) << "yaw 0, pitch 0: along +z";
    EXPECT_EQ(game::load(rdram, arc, ae::lifetime), 300);
    EXPECT_EQ(game::load(rdram, arc, ae::flags), 0u);
    EXPECT_EQ(game::load(rdram, arc, ae::frame_cb), 1);
    const vaddr anchor = game::load(rdram, arc, ae::extra);
    EXPECT_EQ(read_u8(anchor + 0x14), 2u);

    // It follows the joint, and ends when the model goes.
    test::write_float_matrix(rdram, joints + 64 * 2, test::translation_matrix(5.0f, 16.0f, 7.0f));
    // The follow callback reads the joint's matrix anew, so raising the joint from 6 to 16 raises
    // the arc's start with it. With the model pointer at 0 there is no matrix to read, and the arc
    // ends.
    call(game::arc_update, arc);
    EXPECT_EQ(read_f32(arc + ae::p0 + 4), 16.0f);
    EXPECT_EQ(class_of(arc), ae::object_class);
    write_u32(character + 0x1D4, 0);
    call(game::arc_update, arc);
    EXPECT_EQ(class_of(arc), retired);
    EXPECT_EQ(joint_arc(10), 0u);
}

// A joint arc's messages go to the owner helper with its anchor's
// character and id fields, so message 0 naming the character ends it.
TEST_F(CharacterArcs, AJointArcsMessagesNameItsAnchorsCharacter) {
    const vaddr arc = joint_arc(-1);
    ASSERT_NE(arc, 0u);
    const vaddr anchor = game::load(rdram, arc, ae::extra);
    const vaddr data = 0x80590000;
    neighbours.fake(fn::object_message_owner_helper);
    call(game::char_joint_arc_message, arc, data, 0x12Du);
    ASSERT_EQ(neighbours.count(fn::object_message_owner_helper), 1u);
    EXPECT_EQ(neighbours.last(fn::object_message_owner_helper).words({"data", "message", "owner_word", "owner_id", "object"}),
              (std::vector<uint32_t>{data, 0x2D, anchor + game::joint_arc_anchor::character.offset,
                                     anchor + game::joint_arc_anchor::id.offset, arc}));
}

// The body and joint points and the inner control points come from their
// routines, at the arc's making and at every step that follows its start.
TEST_F(CharacterArcs, MakingAndFollowingAskThePointRoutines) {
    // The fakes below capture this by reference: raising it between calls moves the character, and
    // the starts of the arcs must follow by the same amount.
    float moved = 0;
    neighbours.fake(fn::char_bounds_point, [&](uint8_t*, recomp_context*) {
        const test::DeclaredCall c = neighbours.last(fn::char_bounds_point);
        put(c.address("out"), {300 + moved, 40, 200});
        if (c.address("centre") != 0) put(c.address("centre"), {280, 40, 200});
    });
    neighbours.fake(fn::char_joint_point, [&](uint8_t*, recomp_context*) {
        put(neighbours.last(fn::char_joint_point).address("out"), {5 + moved, 6, 7});
    });
    neighbours.fake(fn::arc_control_points);
    using Words = std::vector<uint32_t>;
    const auto placed = [this] {
        std::vector<Words> seen;
        for (const test::DeclaredCall& c : neighbours.calls_to(fn::arc_control_points)) {
            seen.push_back({c.address("p0"), c.address("p3"), c.address("p1"), c.address("p2")});
        }
        return seen;
    };
    const auto on = [](vaddr base, uint32_t p0, uint32_t p3, uint32_t p1, uint32_t p2) {
        return std::vector<Words>{{base + p0, base + p3, base + p1, base + p2}};
    };
    const vaddr resample = 0x80690200;

    const vaddr body = body_arc(12, 40, 24);
    ASSERT_NE(body, 0u);
    ASSERT_EQ(neighbours.count(fn::char_bounds_point), 1u);
    const test::DeclaredCall made = neighbours.calls_to(fn::char_bounds_point)[0];
    EXPECT_EQ(made.words({"character", "yaw", "pitch"}), (Words{character, 40, 24}));
    // The maker works on a record of its own whose address is not known here; stepping back from
    // the out address by the offset of p0 finds it.
    const vaddr record = made.address("out") - ap::p0;
    EXPECT_NE(made.address("centre"), 0u);
    EXPECT_EQ(get(body + ae::p0).x, 300.0f);
    EXPECT_EQ(rays.back().x, 20.0f) << "the ray leaves the routine's centre";
    EXPECT_EQ(placed(), on(record, ap::p0, ap::p3, ap::p1, ap::p2));
    // The control-point fake writes nothing, so a value other than 0 would mean that the maker had
    // placed the point by itself.
    EXPECT_EQ(get(body + ae::p1).x, 0.0f) << "placed by the routine alone";

    neighbours.clear_calls();
    moved = 10;
    EXPECT_EQ(call(game::char_arc_follow, body, resample), 1u);
    const test::DeclaredCall followed = neighbours.calls_to(fn::char_bounds_point).at(0);
    EXPECT_EQ(followed.words({"character", "yaw", "pitch", "out", "centre"}), (Words{character, 40, 24, body + ae::p0, 0}));
    EXPECT_EQ(read_u8(resample), 1u);
    EXPECT_EQ(placed(), on(body, ae::p0, ae::p3, ae::p1, ae::p2));

    neighbours.clear_calls();
    const vaddr joint = joint_arc(10);
    ASSERT_NE(joint, 0u);
    const test::DeclaredCall at_joint = neighbours.calls_to(fn::char_joint_point).at(0);
    EXPECT_EQ(at_joint.words({"character", "joint", "offset"}), (Words{character, 2, offset}));
    EXPECT_EQ(get(joint + ae::p0).x, 15.0f);
    EXPECT_EQ(placed(), on(at_joint.address("out") - ap::p0, ap::p0, ap::p3, ap::p1, ap::p2));

    neighbours.clear_calls();
    moved = 20;
    EXPECT_EQ(call(game::char_joint_arc_follow, joint, resample), 1u);
    const vaddr anchor = game::load(rdram, joint, ae::extra);
    // The offset is now read from the anchor's copy, not from the address the maker was given.
    EXPECT_EQ(neighbours.calls_to(fn::char_joint_point).at(0).words({"character", "joint", "offset", "out"}),
              (Words{character, 2, anchor + game::joint_arc_anchor::offset, joint + ae::p0}));
    EXPECT_EQ(placed(), on(joint, ae::p0, ae::p3, ae::p1, ae::p2));
}

TEST_F(CharacterArcs, FlashBurstAtTheBoundsPoint) {
    neighbours.fake(fn::flash_burst_spawn, [this](uint8_t*, recomp_context* c) {
        flash = get(neighbours.last(fn::flash_burst_spawn).address("point"));
    });
    call(game::char_flash_burst, character, 64u, 64u, 0x21u, 1u);
    ASSERT_EQ(neighbours.count(fn::flash_burst_spawn), 1u);
    EXPECT_NEAR(flash.y, 20.0f, 1e-4f) << "pitch 64: the bottom of the bounds";
    EXPECT_NEAR(flash.x, 100.0f, 1e-4f);
    write_f32(character + 0xF0, 0.25f);
    call(game::char_flash_burst, character, 64u, 64u, 0x21u, 1u);
    EXPECT_NEAR(flash.y, 35.0f, 1e-4f) << "a quarter of the drop with a stretch of 0.25";
    write_f32(character + 0xF0, 1.0f);
    neighbours.clear_calls();
    call(game::char_flash_burst, character, 64u, 64u, 0x21u, 1u);
    const auto k = neighbours.calls_to(fn::flash_burst_spawn)[0];
    EXPECT_EQ(k.u32("tag"), 0x21u);
    EXPECT_EQ(k.u32("group"), 1u);
    write_u32(character + 0x1D4, 0);
    call(game::char_flash_burst, character, 64u, 64u, 0x21u, 1u);
    EXPECT_EQ(neighbours.count(fn::flash_burst_spawn), 1u) << "none without a model";
}

// ---- the real callers ----

class ArcsRun : public CharacterArcs {};

TEST_F(ArcsRun, SceneCharacterEffect15ThrowsABodyArcTheDrawPassDraws) {
    namespace fd = game::frame_data;
    write_u32(fd::frame_display_lists, dl_buffer);
    write_u32(fd::frame_display_lists + 4, dl_buffer + 0x8000);
    write_u8(0x800BE9C0, 0);
    write_u32(fd::dl_command_limit, 2000);
    const vaddr record = 0x80690300, position = 0x80690400;
    write_u8(record, 5);
    write_u16(record + 2, 95);
    write_u8(record + 4, 15);
    put(position, {1, 2, 3});
    draws->script_u32({64, 0});  // yaw, pitch 40 + 0 % 40
    const gpr taken = call(game::func_150265CC, record, 0u, 0u, 0u, 0u, character, 0u, position, 3u, 0u);
    EXPECT_EQ(taken, 1u);
    ASSERT_EQ(listed(ae::object_class, 1), 1u);
    const vaddr arc = read_u32(game::object_list_head(1, ae::object_class));
    EXPECT_EQ(read_u8(arc + 0x0C), 3u) << "the scene's tag";
    // Byte angles have 256 to the turn, so pitch 40 is pi x 40 / 128, about 0.98 radians. The
    // start is then near x = 100 + 11.1 and y = 40 - 16.6.
    const float lean = static_cast<float>(M_PI) * 40.0f / 128.0f;
    EXPECT_NEAR(read_f32(arc + ae::p0), 100.0f + 20.0f * std::cos(lean), 0.05f) << "yaw 64, pitch 40";
    EXPECT_NEAR(read_f32(arc + ae::p0 + 4), 40.0f - 20.0f * std::sin(lean), 0.05f);
    EXPECT_EQ(game::load(rdram, arc, ae::samples), 4);
    EXPECT_EQ(read_u32(arc + ae::color), 0xAED2FFFFu);

    const vaddr end = U32(call(game::objects_draw_pass, dl_buffer + 0x100, 0u, 0u, 1u));
    size_t loads = 0;
    for (vaddr a = dl_buffer + 0x100; a < end; a += 8) loads += read_u32(a) == 0x0100600C;
    EXPECT_EQ(loads, 5u) << "six points, five segments";
}

TEST_F(ArcsRun, TheElectrifiedCharactersFirstUpdateFiresLightArcsAndBurstTogether) {
    namespace ec = game::electrified_char;
    neighbours.fake(fn::light_at_position_c);
    neighbours.fake(fn::light_at_position);
    write_u32(game::simple_object_data::update_handlers + 4 * ec::update_index, 0x150DFEFC);
    write_u32(game::simple_object_data::kind_message + 4 * ec::kind, 0x150E02C0);
    write_u32(game::simple_object_data::kind_destroy + 4 * ec::kind, 0x1514933C);
    call(game::char_follow_light_object, character);  // the landed creator
    const vaddr o = read_u32(game::object_list_head(1, so::object_class));
    ASSERT_NE(o, 0u);
    write_u8(o + 0x0C, 0x21);  // a tag apart from the light's full colour
    neighbours.fake(fn::flash_burst_spawn, [this](uint8_t*, recomp_context* c) {
        flash = get(neighbours.last(fn::flash_burst_spawn).address("point"));
    });
    // Light: duration, range, next interval; arcs: count 3, then per arc
    // alpha and a, b, d, f (the rays strike nothing here, so the arcs make
    // no draws of their own); the arc timer; the burst's two angles, timer.
    hit_kind = 0;
    // Traced through: the light lasts 5 + 4 % 11 = 9 ticks with strength 50 + 70 % 121 = 120 and
    // is due again after 69 + 10 % 81 = 79; 2 + 1 % 3 = 3 arcs are tried; the arc timer becomes 25
    // + 300 % 141 = 43, the burst angles 64 and 6, and the flash timer 15 + 30 % 26 = 19.
    draws->script_u32({4, 70, 10, 1, 0, 200, 129 + 5, 20, 0, 64, 0, 20, 0, 64, 0, 20, 300, 64 + 256, 70, 30});
    draws->script_unit({0.5f, 0.0f, 1.0f});
    call(game::simple_object_update, o);
    EXPECT_EQ(draws->unused(), 0u);
    ASSERT_EQ(neighbours.count(fn::light_at_position), 1u);
    const auto light = neighbours.calls_to(fn::light_at_position)[0];
    EXPECT_EQ(read_u32(light.address("templ")), 0x03FF0009u) << "flags 3, 255, 5 + 4 % 11 ticks";
    EXPECT_EQ(game::read_s32(rdram, light.address("position")), 100) << "the position in whole units";
    EXPECT_EQ(light.u32("strength"), 50u + 70 % 121);
    EXPECT_EQ(light.words({"red", "green", "blue", "tag"}), (std::vector<uint32_t>{255, 255, 255, 0x21}));
    EXPECT_EQ(rays.size(), 3u) << "2 + 1 % 3 arcs tried";
    EXPECT_EQ(neighbours.count(fn::flash_burst_spawn), 1u);
    {
        // The burst's angles: yaw 320 & 255, pitch 70 % 128 - 64, as a direct burst takes them.
        const auto burst = flash;
        // Repeats the burst with the angles worked out by hand and compares the two points. The
        // earlier point had to be copied first, because this call overwrites flash.
        call(game::char_flash_burst, character, 64u, 6u, 0x21u, 1u);
        EXPECT_EQ(burst.x, flash.x);
        EXPECT_EQ(burst.y, flash.y);
        EXPECT_EQ(burst.z, flash.z);
    }
    const vaddr payload = o + so::payload;
    EXPECT_EQ(game::load(rdram, payload, ec::light_timer), 69 + 10 % 81);
    EXPECT_EQ(game::load(rdram, payload, ec::arc_timer), 25 + 300 % 141);
    EXPECT_EQ(game::load(rdram, payload, ec::flash_timer), 15 + 30 % 26);

    // Arcs that strike: made by the real arc routine with the crackle's looks,
    // each from its own alpha, a, b, d and f.
    hit_kind = 1;
    // Only the arc timer is due; the light and flash timers still have ticks to run, so this
    // update makes arcs and nothing else.
    game::store(rdram, payload, ec::arc_timer, int16_t{0});
    // Count 2 + 0, then per arc alpha, a, b, d and f before the arc's own
    // nine words and four units (0 here), then the arc timer.
    const std::initializer_list<uint32_t> arc_words = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::initializer_list<float> arc_units = {0, 0, 0, 0};
    // The first arc gets alpha 150 + 37 = 187 = 0xBB, yaw 0x1C3 & 255 = 0xC3, pitch 200 % 129 - 63
    // = 8 and lifetime 47 % 21 + 10 = 15; the second gets alpha 155 = 0x9B, yaw 0x40, pitch 10 -
    // 63 = -53 and lifetime 3 + 10 = 13.
    draws->script_u32({0, 37, 0x1C3, 200, 47});
    draws->script_u32(arc_words);
    draws->script_u32({5, 0x40, 10, 3});
    draws->script_u32(arc_words);
    draws->script_u32({9});
    draws->script_unit({0.25f});
    draws->script_unit(arc_units);
    draws->script_unit({0.75f});
    draws->script_unit(arc_units);
    call(game::simple_object_update, o);
    EXPECT_EQ(draws->unused(), 0u);
    ASSERT_EQ(listed(ae::object_class, 1), 2u);
    namespace ca = game::char_arc_anchor;
    struct Arc {
        uint32_t colour;
        float half_width;
        int16_t lifetime, yaw, pitch;
    } const made[] = {
        {0xAED2FF9Bu, 40.0f, 13, 0x40, 10 - 63},        // the second: alpha 150 + 5, f 0.75, d 3
        {0xAED2FFBBu, 30.0f, 15, 0xC3, 200 % 129 - 63},  // the first: alpha 150 + 37, f 0.25, d 47
    };
    // New objects go to the head of the list, so the walk meets the second arc first, and made is
    // written in that order.
    vaddr arc = read_u32(game::object_list_head(1, ae::object_class));
    for (const Arc& want : made) {
        SCOPED_TRACE(want.yaw);
        ASSERT_NE(arc, 0u);
        EXPECT_EQ(read_u32(arc + ae::color), want.colour);
        EXPECT_EQ(game::load(rdram, arc, ae::samples), 4);
        EXPECT_EQ(game::load(rdram, arc, ae::jitter), 40.0f);
        EXPECT_EQ(game::load(rdram, arc, ae::half_width), want.half_width) << "f x 20 + 25";
        EXPECT_EQ(game::load(rdram, arc, ae::lifetime), want.lifetime) << "d mod 21 + 10";
        EXPECT_EQ(game::load(rdram, arc, ae::rejitter_range), 2);
        const vaddr anchor = game::load(rdram, arc, ae::extra);
        EXPECT_EQ(game::load(rdram, anchor, ca::yaw), want.yaw) << "a and 255";
        EXPECT_EQ(game::load(rdram, anchor, ca::pitch), want.pitch) << "b mod 129 - 63";
        arc = read_u32(arc + game::listed_object::next);
    }
    EXPECT_EQ(game::load(rdram, payload, ec::arc_timer), 25 + 9);

    // The slot taken by another character: the object ends, nothing fires.
    write_u8(character + 0x3B, 1);
    // All three timers are due at once, so only the id check can keep the object quiet. It has to
    // come before any draw, or the random sequence would move on for an object that is ending.
    for (auto t : {ec::light_timer, ec::arc_timer, ec::flash_timer}) game::store(rdram, payload, t, int16_t{0});
    neighbours.clear_calls();
    draws->clear();
    call(game::simple_object_update, o);
    EXPECT_EQ(class_of(o), retired);
    EXPECT_TRUE(draws->order().empty());
    EXPECT_EQ(neighbours.count(fn::light_at_position) + neighbours.count(fn::flash_burst_spawn), 0u);
}

} // namespace arcs_test
