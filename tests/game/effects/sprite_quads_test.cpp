// Sprite quads and motion: the vertex builders' corners and scratch
// blocks, the texture coordinates, the sort by texture, the motion
// handlers and the kind setters.
#include <array>
#include <vector>

#include "game/camera/camera_record.h"
#include "game/hud/hud_draw.h"
#include "game/modes/object_lists.h"
#include "game/screen_globals.h"
#include "sprite_fixture.h"
#include "support/library_copies.h"

namespace {

using game::vaddr;
namespace se = game::sprite_effect;
namespace sd = game::sprite_data;
namespace qv = game::quad_vertex;

using Corner = std::array<int16_t, 3>;
using Corners = std::array<Corner, 4>;

class SpriteQuads : public test::SpriteFixture {
protected:
    void SetUp() override {
        SpriteFixture::SetUp();
        set_vec(sprite + se::position, 100, 0, 0);
        set(se::half_width, 10.0f);
        set(se::half_height, 5.0f);
        for (uint32_t i = 0; i < 4; i++) {
            write_u32(sprite + se::quad + qv::size * i + qv::s.offset, 0x11112222 * (i + 1));
            write_u32(sprite + se::quad + qv::size * i + qv::rgba.offset, 0xA0B0C0D0 + i);
        }
    }
    Corners corners(vaddr vertices) {
        Corners out;
        for (uint32_t i = 0; i < 4; i++) {
            for (uint32_t a = 0; a < 3; a++) out[i][a] = static_cast<int16_t>(read_u16(vertices + qv::size * i + 2 * a));
        }
        return out;
    }
    template <typename... Args>
    Corners build(recomp_func_t* builder, Args... args) {
        const vaddr v = U32(call(builder, sprite, args...));
        EXPECT_NE(v, 0u);
        return v == 0 ? Corners{} : corners(v);
    }
};

TEST_F(SpriteQuads, BuildersPlaceTheCorners) {
    constexpr vaddr axes = 0x80640000;
    set_vec(axes, 1, 0, 0);
    set_vec(axes + 12, 0, 1, 0);
    const Corners on_axes = {Corner{110, 5, 0}, Corner{90, 5, 0}, Corner{90, -5, 0}, Corner{110, -5, 0}};
    EXPECT_EQ(build(game::quad_from_axes, axes, axes + 12, 0u), on_axes);
    write_u32(sprite + se::tail, 0x3F800000);  // axes in the tail: (1, 0, 0) and (0, 1, 0)
    write_u32(sprite + se::tail + 16, 0x3F800000);
    EXPECT_EQ(build(game::sprite_quad_axes_tail, 0u), on_axes);

    // Upright, viewport 1 looking along z (sin 0, cos 1): scale y 0 stands
    // on P, 0.5 centres it; turned, vertex 0 gets corner 1.
    write_f32(sd::view_yaw_sin + 4, 0.0f);
    write_f32(sd::view_yaw_cos + 4, 1.0f);
    write_f32(sprite + se::scales + 4, 0.0f);
    EXPECT_EQ(build(game::sprite_quad_upright_std, 1u),
              (Corners{Corner{110, 0, 0}, Corner{90, 0, 0}, Corner{90, 5, 0}, Corner{110, 5, 0}}));
    write_f32(sprite + se::scales + 4, 0.5f);
    const Corners centred = {Corner{110, -2, 0}, Corner{90, -2, 0}, Corner{90, 2, 0}, Corner{110, 2, 0}};
    EXPECT_EQ(build(game::sprite_quad_upright_std, 1u), centred);
    EXPECT_EQ(build(game::sprite_quad_upright_turned, 1u), (Corners{centred[1], centred[2], centred[3], centred[0]}));
    // Swaying with its reference point at P: no lean, the upright corners.
    set_vec(sprite + se::angles, 100, 0, 0);
    write_f32(sprite + se::scales, 3.0f);
    EXPECT_EQ(build(game::sprite_quad_sway, 1u), centred);

    // A beam from P towards the end point (+0x40) scaled by hh, turned
    // towards the eye at (100, 25, 100); half as wide as hw each side.
    constexpr vaddr cameras = 0x80660000;
    write_u32(game::camera_records, cameras);
    set_vec(cameras + game::camera_record::eye.offset, 100, 25, 100);
    set_vec(sprite + se::angles, 100, 10, 0);
    EXPECT_EQ(build(game::sprite_quad_beam_std, 0u),
              (Corners{Corner{110, 0, 0}, Corner{110, 50, 0}, Corner{90, 50, 0}, Corner{90, 0, 0}}));
    EXPECT_EQ(build(game::sprite_quad_beam_turned, 0u),
              (Corners{Corner{90, 0, 0}, Corner{110, 0, 0}, Corner{110, 50, 0}, Corner{90, 50, 0}}));
    // The side is side x W / |side|: scaled by W / |side| first, corner 0
    // comes out at -9, not -10.
    set_vec(cameras + game::camera_record::eye.offset, 295, 0, 6);
    set_vec(sprite + se::angles, 107, 0, -1);
    EXPECT_EQ(build(game::sprite_quad_beam_std, 0u)[0], (Corner{100, -10, 0}));
    // One whose end is P collapses onto P.
    set_vec(sprite + se::angles, 100, 0, 0);
    const Corner p = {100, 0, 0};
    EXPECT_EQ(build(game::sprite_quad_beam_std, 0u), (Corners{p, p, p, p}));
}

// The rotated builders turn the local corners (±hw, ±hh, 0) by the angle
// fields and move them to P; the scaled one scales the rows first. The
// sway leans the upright corners by its sideways speed, up to its limit.
// P lies off the grid so that truncation cannot hide a wrong sign.
TEST_F(SpriteQuads, RotatedAndSwayingBuilders) {
    set_vec(sprite + se::position, 100.5f, 0.5f, 0.5f);
    set_vec(sprite + se::angles, 0, 0, 0);
    set_vec(sprite + se::scales, 1, 1, 1);
    const Corners flat = {Corner{110, 5, 0}, Corner{90, 5, 0}, Corner{90, -4, 0}, Corner{110, -4, 0}};
    EXPECT_EQ(build(game::sprite_quad_rotated, 0u), flat);
    EXPECT_EQ(build(game::sprite_quad_rotated_b, 0u), flat);
    set_vec(sprite + se::scales, 2, 3, 1);
    EXPECT_EQ(build(game::sprite_quad_rotated_scaled, 0u),
              (Corners{Corner{120, 15, 0}, Corner{80, 15, 0}, Corner{80, -14, 0}, Corner{120, -14, 0}}));
    set_vec(sprite + se::angles, 180, 0, 0);  // half a turn about x: up becomes down
    const Corners turned = {flat[3], flat[2], flat[1], flat[0]};
    EXPECT_EQ(build(game::sprite_quad_rotated, 0u), turned);
    EXPECT_EQ(build(game::sprite_quad_rotated_b, 0u), turned);
    // All three angles at once, each its own: the fields go to the matrix
    // as x, y and z (with y and z exchanged the corners would be (100, 7,
    // -8), (96, 2, 10), ...).
    set_vec(sprite + se::angles, 30, 50, 70);
    const Corners tilted = {Corner{99, 9, -5}, Corner{94, -2, 9}, Corner{101, -8, 6}, Corner{106, 3, -8}};
    EXPECT_EQ(build(game::sprite_quad_rotated, 0u), tilted);
    EXPECT_EQ(build(game::sprite_quad_rotated_b, 0u), tilted);

    // Upright for viewport 2, whose camera yaw has sine 0.6 and cosine 0.8:
    // the quad runs along (c, 0, -s), a quarter of its height below P.
    write_f32(sd::view_yaw_sin + 8, 0.6f);
    write_f32(sd::view_yaw_cos + 8, 0.8f);
    set_vec(sprite + se::scales, 1, 0.25f, 1);
    EXPECT_EQ(build(game::sprite_quad_upright, 0u, 2u),
              (Corners{Corner{108, 0, -5}, Corner{92, 0, 6}, Corner{92, 4, 6}, Corner{108, 4, -5}}));

    // Viewport 1 looks along z; the reference point 2 to the right over a
    // frame time of 0.5 gives lateral 4, a = sqrt 4 × gain 0.5 = 1, and the
    // quad leans by -1 radian; with gain 2 the angle passes the limit 2.0
    // and is held at the clamp 0.25.
    write_f32(sd::view_yaw_sin + 4, 0.0f);
    write_f32(sd::view_yaw_cos + 4, 1.0f);
    write_f32(sd::sway_limit, 2.0f);
    write_f32(sd::sway_clamp, 0.25f);
    set_vec(sprite + se::angles, 102.5f, 0, 0.5f);
    set_vec(sprite + se::scales, 0.5f, 0.5f, 1);
    EXPECT_EQ(build(game::sprite_quad_sway, 1u),
              (Corners{Corner{103, -9, 0}, Corner{92, 7, 0}, Corner{97, 10, 0}, Corner{108, -6, 0}}));
    write_f32(sprite + se::scales, 2.0f);
    EXPECT_EQ(build(game::sprite_quad_sway, 1u),
              (Corners{Corner{109, -4, 0}, Corner{90, 0, 0}, Corner{91, 5, 0}, Corner{110, 0, 0}}));
    // Viewport 2 (sine 0.6, cosine 0.8) with the reference point 2 along x
    // and 3 along z: lateral (2 × 0.8 - 3 × 0.6) × 2 = -0.4, so the quad
    // leans by +sqrt 0.4 × 0.5 radian, its corners along (c, 0, -s).
    set_vec(sprite + se::angles, 102.5f, 0, 3.5f);
    write_f32(sprite + se::scales, 0.5f);
    EXPECT_EQ(build(game::sprite_quad_sway, 2u),
              (Corners{Corner{108, 1, -5}, Corner{93, -4, 5}, Corner{92, 0, 6}, Corner{107, 5, -4}}));
}

TEST_F(SpriteQuads, ScratchBlocksCarryTheQuadToBothHalves) {
    constexpr vaddr axes = 0x80640000;
    set_vec(axes, 1, 0, 0);
    set_vec(axes + 12, 0, 1, 0);
    write_u8(game::frame_parity, 0);
    test::watch_library_copies(neighbours);
    const vaddr first = U32(call(game::quad_from_axes, sprite, axes, axes + 12, 2u));
    const vaddr block = read_u32(sprite + se::scratch + 8);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              (std::vector<std::string>{test::library_copy(block, sprite + se::quad, 64),
                                        test::library_copy(block + 64, sprite + se::quad, 64)}))
        << "a fresh block takes the quad through memcpy";
    EXPECT_EQ(first, block + 64);
    for (vaddr half : {block, block + 64}) {
        EXPECT_EQ(read_u32(half + qv::rgba.offset), 0xA0B0C0D0u);
        EXPECT_EQ(read_u32(half + 3 * qv::size + qv::s.offset), 0x44448888u);
    }
    // The next frame writes positions only, into the other half.
    write_u32(block + qv::rgba.offset, 0x01020304);
    write_u8(game::frame_parity, 1);
    neighbours.clear_calls();
    EXPECT_EQ(U32(call(game::quad_from_axes, sprite, axes, axes + 12, 2u)), block);
    EXPECT_EQ(test::library_copies(neighbours, stack_top), std::vector<std::string>{}) << "nothing copied again";
    EXPECT_EQ(read_u32(block + qv::rgba.offset), 0x01020304u);
    EXPECT_EQ(read_u16(block + qv::flag.offset), 0u);
    // No block to be had: 0, nothing written.
    EXPECT_EQ(call(game::quad_from_axes, sprite, axes, axes + 12, 7u), 0u);
}

TEST_F(SpriteQuads, TexcoordsByFlip) {
    struct Case {
        uint8_t sprite, flip;
        std::array<uint16_t, 4> s, t;
    };
    const Case cases[] = {
        {sprite_index, 0, {0, 1984, 1984, 0}, {0, 0, 960, 960}},
        {sprite_index, 1, {1984, 0, 0, 1984}, {0, 0, 960, 960}},
        {sprite_index, 2, {0, 1984, 1984, 0}, {960, 960, 0, 0}},
        {se::untextured, 3, {7, 7, 7, 7}, {7, 7, 7, 7}},
    };
    constexpr vaddr quad = 0x80640000;
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.flip});
        for (uint32_t i = 0; i < 4; i++) write_u32(quad + qv::size * i + qv::s.offset, 0x00070007);
        call(game::quad_set_texcoords, quad, uint32_t{c.sprite}, uint32_t{c.flip});
        std::array<uint16_t, 4> s, t;
        for (uint32_t i = 0; i < 4; i++) {
            s[i] = read_u16(quad + qv::size * i + qv::s.offset);
            t[i] = read_u16(quad + qv::size * i + qv::t.offset);
        }
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(t, c.t);
    }
}

TEST_F(SpriteQuads, SortByTextureIsStable) {
    constexpr uint32_t cls = 28, group = 1;
    const vaddr head = game::object_list_head(group, cls);
    const int32_t keys[] = {5, 3, 5, 1};
    std::vector<vaddr> objects;
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr o = 0x80640000 + 0x100 * i;
        write_u8(o + se::sprite, 0);
        write_u32(o + se::frame_position, static_cast<uint32_t>(keys[i]) << 16);
        game::store(rdram, o, game::listed_object::prev, i == 0 ? 0u : o - 0x100);
        game::store(rdram, o, game::listed_object::next, i == 3 ? 0u : o + 0x100);
        objects.push_back(o);
    }
    write_u32(head, objects[0]);
    auto order = [&] {
        std::vector<vaddr> out;
        vaddr prev = 0;
        for (vaddr o = read_u32(head); o != 0; o = game::load(rdram, o, game::listed_object::next)) {
            EXPECT_EQ(game::load(rdram, o, game::listed_object::prev), prev);
            out.push_back(o);
            prev = o;
        }
        return out;
    };
    constexpr vaddr list = 0x80680000;
    EXPECT_EQ(U32(call(game::object_list_sort_by_texture, list, cls, group, 1u)), list);
    EXPECT_EQ(order(), objects) << "viewport 1 leaves the order";
    EXPECT_EQ(U32(call(game::object_list_sort_by_texture, list, cls, group, 0u)), list);
    EXPECT_EQ(order(), (std::vector<vaddr>{objects[3], objects[1], objects[0], objects[2]}));
}

TEST_F(SpriteQuads, MotionHandlers) {
    constexpr vaddr tail = sprite + se::tail;
    // Gravity and movement in one frame: vy −4, y drops by 8.
    set(se::flags, game::sprite_flags::gravity | game::sprite_flags::moves);
    set_vec(sprite + se::position, 0, 10, 0);
    write_f32(tail + 0x2C, -2.0f);
    set_frame(1, 2.0f);
    EXPECT_EQ(call(game::sprite_motion_by_flags, sprite), 1u);
    EXPECT_EQ(read_f32(tail + 0x0C), -4.0f);
    EXPECT_EQ(read_f32(sprite + se::position + 4), 2.0f);
    EXPECT_EQ(get(se::grey_level), 0xFF);

    // Spin and growth each by their own bit, from their own rates.
    for (uint32_t i = 0; i < 3; i++) {
        write_f32(sprite + se::angles + 4 * i, 10.0f * float(i + 1));
        write_f32(sprite + se::scales + 4 * i, 100.0f * float(i + 1));
        write_f32(tail + 0x14 + 4 * i, float(i + 1));
        write_f32(tail + 0x20 + 4 * i, -float(i + 1));
    }
    for (const uint32_t bit : {game::sprite_flags::spins, game::sprite_flags::grows}) {
        SCOPED_TRACE(bit);
        const std::array<float, 6> before{read_f32(sprite + se::angles), read_f32(sprite + se::angles + 4),
                                          read_f32(sprite + se::angles + 8), read_f32(sprite + se::scales),
                                          read_f32(sprite + se::scales + 4), read_f32(sprite + se::scales + 8)};
        set(se::flags, bit);
        call(game::sprite_motion_by_flags, sprite);
        const bool spins = bit == game::sprite_flags::spins;
        for (uint32_t i = 0; i < 3; i++) {
            EXPECT_EQ(read_f32(sprite + se::angles + 4 * i), before[i] + (spins ? 2.0f * float(i + 1) : 0.0f));
            EXPECT_EQ(read_f32(sprite + se::scales + 4 * i), before[3 + i] - (spins ? 0.0f : 2.0f * float(i + 1)));
        }
    }
    EXPECT_EQ(read_f32(sprite + se::position + 4), 2.0f) << "no move without its bit";

    // Drag 0.5 over 2 ticks, frame time 1: vx 8 → 2, x advances by 5.
    set_vec(sprite + se::position, 0, 0, 0);
    set_vec(tail, 8, 0, 0);
    write_f32(tail + 0x0C, 0.0f);
    write_f32(tail + 0x10, 0.5f);
    set_frame(2, 1.0f);
    EXPECT_EQ(call(game::sprite_motion_drag, sprite), 1u);
    EXPECT_EQ(read_f32(tail), 2.0f);
    EXPECT_EQ(read_f32(sprite + se::position), 5.0f);
    // Its spin rates sit at +0x14 too: angles step by them × frame time.
    EXPECT_EQ(read_f32(sprite + se::angles), 10.0f + 2.0f + 1.0f);

    // Growth 3 at frame time 2.
    write_f32(tail + 0x18, 3.0f);
    set_frame(4, 2.0f);
    call(game::sprite_grow, sprite);
    EXPECT_EQ(get(se::half_width), 16.0f);
    EXPECT_EQ(get(se::half_height), 11.0f);

    call(game::sprite_set_handler_kinds, sprite, 1u, 13u, 3u, 4u);
    EXPECT_EQ((std::array<uint8_t, 4>{get(se::motion), get(se::motion2), get(se::end), get(se::builder)}),
              (std::array<uint8_t, 4>{1, 13, 3, 4}));
    // A decal's two kinds sit at +0x80 and +0x81.
    write_u8(sprite + 0x80, 9);
    write_u8(sprite + 0x81, 9);
    call(game::decal_set_handler_kinds, sprite, 6u, 2u);
    EXPECT_EQ((std::array<uint8_t, 2>{read_u8(sprite + 0x80), read_u8(sprite + 0x81)}), (std::array<uint8_t, 2>{6, 2}));
}

} // namespace
