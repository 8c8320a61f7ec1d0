/*
 * Lays out a sprite quad object, its header and a camera record in emulated memory, runs the quad
 * routines on them and checks the commands, corners and cache words they leave. Most tests replace
 * the texture drawer with a fake, so that a texture load shows up as one marker command, while the
 * last test runs the drawer itself. The render state cache carries over from one draw to the next
 * within a test, so the order of draws and cache resets decides which commands are expected.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/behaviours/common/render_state_cache.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/gfx/world_sprite_quads.h"
#include "game/hud/sprites.h"
#include "game/screen_globals.h"
#include "platform/memory.h"
#include "support/game_fixture.h"

namespace world_sprite_quads_test {

using game::vaddr;
namespace q = game::sprite_quad;
namespace rs = game::render_state_cache;

// The areas are at least 0x10000 bytes apart, so a list under construction can't run into the
// object or the tables. Only frames lies below 0x80000000, and its page has to be made writable
// before a test fills it.
constexpr vaddr list = 0x80200000, object = 0x80210000, header = 0x80220000, frames = 0x15100000,
                cameras = 0x80230000;
constexpr vaddr sprite_draw = game::fn::sprite_draw.address;

struct Cmd {
    uint32_t w0, w1;
    friend bool operator==(const Cmd&, const Cmd&) = default;
};
// GoogleTest finds this operator by argument-dependent lookup and uses it to print both words in
// hex when two command lists differ.
std::ostream& operator<<(std::ostream& out, const Cmd& c) {
    return out << std::hex << c.w0 << " " << c.w1;
}

// One quad of kind 3 whose header holds an image word; sprite_draw is a
// fake that writes one marker command and records its frame argument.
class SpriteQuads : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        write_u32(game::sprite_headers + 4 * 3, header);
        write_u32(header, 0x05001234);
        write_u32(game::camera_records, cameras);
        // Sine 0 and cosine 1 leave the quad unturned, so with the half sizes below corner 0 is
        // (10, -20, 0) from the position unless a test sets another angle.
        write_f32(game::view0_yaw_sin, 0.0f);
        write_f32(game::view0_yaw_sin + 4, 1.0f);
        write_u8(object + q::payload + q::kind, 3);
        write_u16(object + q::payload + q::half_width, 10);
        write_u16(object + q::payload + q::half_height, 20);
        // State left in the cache would suppress commands, so every test starts from a cache that
        // matches nothing.
        game::render_state_cache_reset(rdram);
        neighbours.fake(game::fn::sprite_draw, [this](uint8_t* mem, recomp_context* c) {
            frames_drawn.push_back(game::arg_word(mem, c, 2));
            drawer_words.push_back({game::arg_word(mem, c, 6), game::arg_word(mem, c, 7), game::arg_word(mem, c, 8)});
            // The second word 0x7E7 tells this marker apart from a pipe sync written by the quad
            // code itself, which carries 0 there.
            game::write_u32(mem, U32(c->r4), 0xE7000000);
            game::write_u32(mem, U32(c->r4) + 4, 0x7E7);
            // The drawer returns the list pointer past what it wrote, and the quad code continues
            // from it. The cast through int32_t sign-extends the 32-bit address for the register.
            c->r2 = (gpr)(int32_t)(U32(c->r4) + 8);
        });
    }

    // Collects the 8-byte commands between the start and the returned end pointer; a quad that
    // writes nothing returns its start and gives an empty vector. Draws at the same address
    // overwrite each other, so the commands are returned as a copy that a later draw can't change.
    std::vector<Cmd> draw(vaddr at = list, uint32_t view = 0) {
        const vaddr end = U32(call(game::sprite_quad_draw, at, object, view));
        std::vector<Cmd> out;
        for (vaddr a = at; a < end; a += 8) out.push_back({read_u32(a), read_u32(a + 4)});
        return out;
    }
    void set_flags(uint16_t f) { write_u16(object + q::payload + q::flags, f); }

    // Gains one entry per call of the fake drawer, so its size counts the texture loads.
    std::vector<uint32_t> frames_drawn;
    std::vector<std::vector<uint32_t>> drawer_words;  // the drawer's last three words
};

TEST_F(SpriteQuads, TheSecondQuadOfAKindLoadsNoTexture) {
    set_flags(q::combine_1 | q::uses_alpha);
    write_u8(object + q::payload + q::alpha, 77);
    // With parity 0 the corners are written at the start of the payload. The vertex command names
    // them through the uncached segment: 0x80210000 + payload becomes 0xA0210000 + payload.
    const vaddr buffer = object + q::payload;
    EXPECT_EQ(draw(), (std::vector<Cmd>{{0xE7000000, 0x7E7},
                                         {0xFC121824, 0xFF33FFFF},
                                         {0xFA000000, 77},
                                         {0xEF082C0F, 0x00504B50},
                                         {0x01004008, (buffer & 0x1FFFFFFF) | 0xA0000000},
                                         {0x05000402, 0},
                                         {0x05000604, 0}}));
    EXPECT_EQ(draw(), (std::vector<Cmd>{{0x01004008, (buffer & 0x1FFFFFFF) | 0xA0000000},
                                         {0x05000402, 0},
                                         {0x05000604, 0}}))
        << "same kind, frame and modes";
    EXPECT_EQ(frames_drawn.size(), 1u);
    EXPECT_EQ(drawer_words.at(0), (std::vector<uint32_t>{0, 2, 3})) << "all nine words the drawer reads";
    // A mode change in the second quad pays one pipe sync first.
    set_flags(q::combine_2);
    // No drawer call comes before this mode change, so the quad code has to write the sync itself,
    // with second word 0.
    const auto third = draw();
    ASSERT_GE(third.size(), 2u);
    EXPECT_EQ(third[0], (Cmd{0xE7000000, 0}));
    EXPECT_EQ(third[1], (Cmd{0xFCFFFFFF, 0xFFFCF279}));
}

TEST_F(SpriteQuads, CombineAndOtherModesByFlags) {
    struct Row {
        const char* what;
        uint16_t flags;
        // The commands expected between the drawer's marker and the three geometry commands, in
        // the order written.
        std::vector<Cmd> modes;
        int16_t combine_id;
    };
    const Row rows[] = {
        {"0x2000 alone: two-cycle combine 6, no other mode of its own", q::combine_6,
         {{0xEF182C0F, 0x0C184B50}, {0xFC1235FF, 0xFFFFFE38}}, 6},
        {"0x0008 with 0x2000: combine 1 and no other mode", q::combine_1 | q::combine_6, {{0xFC121824, 0xFF33FFFF}}, 1},
        {"no combine bit: the default", 0, {{0xFCFF99FF, 0xFF327F3F}, {0xEF08AC0F, 0x00504B50}}, 0},
        {"other mode 1 with the palette type", q::combine_5 | q::other_mode_1,
         {{0xFCFFB3FF, 0xFF667F3F}, {0xEF08AC0F, 0x0F0A3238}}, 5},
    };
    // This value is merged into some of the other modes: the low half 0x2C0F becomes 0xAC0F in the
    // last two rows, while the combine 6 row keeps 0x2C0F.
    write_u32(game::sprite_tlut_mode, 0x8000);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        game::render_state_cache_reset(rdram);
        set_flags(r.flags);
        auto cmds = draw();
        ASSERT_GE(cmds.size(), 4u);
        // Drops the marker in front and the three geometry commands behind; the size check above
        // keeps this range valid.
        const std::vector<Cmd> modes(cmds.begin() + 1, cmds.end() - 3);
        EXPECT_EQ(modes, r.modes);
        EXPECT_EQ(static_cast<int16_t>(read_u16(rs::base + rs::combine_key)), r.combine_id);
    }
    // The default combine is written every time.
    set_flags(0);
    game::render_state_cache_reset(rdram);
    draw();
    // The cache already holds combine 0 from the draw before, yet the combine command is expected
    // again.
    const auto again = draw();
    EXPECT_EQ(again[1], (Cmd{0xFCFF99FF, 0xFF327F3F}));
}

TEST_F(SpriteQuads, FrameTablesAndParity) {
    // Frame tables lie in the game's data mapped with its code image.
    ASSERT_TRUE(platform::protect_memory(rdram + 0x80000000u + frames, 4096, platform::Protection::read_write));
    // The header word now points to a table of image words instead of being the image itself.
    write_u32(header, frames);
    for (uint32_t i = 0; i < 5; i++) write_u32(frames + 4 * i, 0x0600000 + i);
    // The high byte picks the table word: 0x0380 >> 8 = 3. The fraction 0x80 plays no part in the
    // lookup but still reaches the drawer.
    write_u16(object + q::payload + q::frame, 0x0380);
    write_u16(object + q::payload + q::pos, 100);
    write_u16(object + q::payload + q::pos + 2, 0x7FF0);
    write_u8(game::frame_parity, 1);
    // Parity 1 selects the second vertex buffer, 0x40 bytes on, just past the four 16-byte corners
    // of parity 0.
    const vaddr buffer = object + q::payload + 0x40;
    // Different fill patterns in the two buffers show both that the flag words in use get cleared
    // and that the other buffer is left alone.
    for (uint32_t i = 0; i < 4; i++) {
        write_u16(buffer + 16 * i + 6, static_cast<uint16_t>(0x6B00 + i));
        write_u16(object + q::payload + 16 * i + 6, static_cast<uint16_t>(0x5A00 + i));
    }
    const auto cmds = draw();
    EXPECT_EQ(read_u32(rs::base + rs::sprite_image), 0x0600003u) << "word 3 of the frame table";
    EXPECT_EQ(read_u32(rs::base + rs::sprite_frame), 0u);
    EXPECT_EQ(frames_drawn, (std::vector<uint32_t>{0x0380})) << "the drawer takes the frame in 1/256 frames";
    EXPECT_EQ(cmds[cmds.size() - 3], (Cmd{0x01004008, (buffer & 0x1FFFFFFF) | 0xA0000000}));
    // Corner 0 at (w·c, -h, -w·s) + position, y wrapping to 16 bits.
    EXPECT_EQ(static_cast<int16_t>(read_u16(buffer)), 110);
    // 0x7FF0 - 20 = 0x7FDC still fits a signed 16-bit value, while 0x7FF0 + 20 = 0x8004 below
    // passes its limit and has to wrap rather than clamp.
    EXPECT_EQ(read_u16(buffer + 2), 0x7FDCu);
    EXPECT_EQ(read_u16(buffer + 16 * 2 + 2), static_cast<uint16_t>(0x7FF0 + 20)) << "wraps";
    EXPECT_EQ(read_u16(object + q::payload + 2), 0u) << "parity 0's buffer untouched";
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(read_u16(buffer + 16 * i + 6), 0u) << "corner " << i << "'s flag word is cleared";
        EXPECT_EQ(read_u16(object + q::payload + 16 * i + 6), 0x5A00 + i) << "parity 0's corner " << i;
    }
}

TEST_F(SpriteQuads, TheFirstCamerasYawTurnsTheCorners) {
    // Sine 0.6, cosine 0.8: corners (w·c, -h, -w·s), (-w·c, -h, w·s),
    // (-w·c, h, w·s), (w·c, h, -w·s) around the position.
    write_f32(game::view0_yaw_sin, 0.6f);
    write_f32(game::view0_yaw_sin + 4, 0.8f);
    const int16_t pos[3] = {100, 200, 300};
    for (uint32_t k = 0; k < 3; k++) write_u16(object + q::payload + q::pos + 2 * k, static_cast<uint16_t>(pos[k]));
    draw();
    // With half width 10 the turned offsets are 10 * 0.8 = 8 in x and 10 * 0.6 = 6 in z, so corner
    // 0 is (100 + 8, 200 - 20, 300 - 6).
    const int16_t corners[4][3] = {{108, 180, 294}, {92, 180, 306}, {92, 220, 306}, {108, 220, 294}};
    for (uint32_t i = 0; i < 4; i++)
        for (uint32_t k = 0; k < 3; k++)
            EXPECT_EQ(static_cast<int16_t>(read_u16(object + q::payload + 16 * i + 2 * k)), corners[i][k]) << i << k;
}

// The first angle tilts in y and z, then the second in y and x; corners
// are rounded to the nearest unit.
TEST_F(SpriteQuads, TiltAnglesTurnTheCornersInOrder) {
    // Byte angle 32: sine 0.6, cosine 0.8; byte angle 64: sine 0.8, cosine 0.6.
    neighbours.fake(game::fn::byte_angle_sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = U32(c->r4) == 32 ? 0.6f : 0.8f; });
    // Any angle other than 32, including 0, gets sine 0.8 and cosine 0.6 from these fakes. A zero
    // angle must therefore skip its turn, or the rows with a zero high byte would come out tilted.
    neighbours.fake(game::fn::byte_angle_cosf, [](uint8_t*, recomp_context* c) { c->f0.fl = U32(c->r4) == 32 ? 0.8f : 0.6f; });
    struct Case {
        uint16_t a, b;
        // Third row, corner 0: the first tilt takes (10, -20, 0) to (10, -16, 12). The second
        // gives x = 10 * 0.6 + 16 * 0.8 = 18.8 and y = 10 * 0.8 - 16 * 0.6 = -1.6, rounded to 19
        // and -2; truncation would give 18 and -1.
        int16_t corner0[3], corner2[3];
    } cases[] = {
        {0x2000, 0, {10, -16, 12}, {-10, 16, -12}},
        {0, 0x40FF, {22, -4, 0}, {-22, 4, 0}},
        {0x20FF, 0x4000, {19, -2, 12}, {-19, 2, -12}},
        {0x00FF, 0x00FF, {10, -20, 0}, {-10, 20, 0}},  // only the high bytes are angles
    };
    const vaddr buffer = object + q::payload;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.a << " " << c.b);
        write_u16(object + q::payload + q::tilt_a, c.a);
        write_u16(object + q::payload + q::tilt_b, c.b);
        draw();
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(static_cast<int16_t>(read_u16(buffer + 2 * k)), c.corner0[k]) << "corner 0, axis " << k;
            EXPECT_EQ(static_cast<int16_t>(read_u16(buffer + 32 + 2 * k)), c.corner2[k]) << "corner 2, axis " << k;
        }
    }
}

TEST_F(SpriteQuads, AnchorsAndHiddenViews) {
    // The anchor moves the whole height of 2 * 20 to one side of the position: y runs from 0 to 40
    // with bottom and from -40 to 0 with top.
    set_flags(q::bottom);
    draw();
    EXPECT_EQ(read_u16(object + q::payload + 2), 0u);
    EXPECT_EQ(read_u16(object + q::payload + 16 * 2 + 2), 40u);
    set_flags(q::top);
    draw();
    EXPECT_EQ(static_cast<int16_t>(read_u16(object + q::payload + 2)), -40) << "hanging from its top edge";
    EXPECT_EQ(read_u16(object + q::payload + 16 * 2 + 2), 0u);
    set_flags(q::hidden_by_camera);
    // The word is set in the second camera record only, so the same object must vanish in view 1
    // and still be drawn in view 0.
    write_u32(cameras + game::camera_record_size + 0x5F0, 1);
    EXPECT_TRUE(draw(list, 1).empty());
    EXPECT_FALSE(draw(list, 0).empty());
}

TEST_F(SpriteQuads, ContinuingEntriesFinishTheDraw) {
    set_flags(q::combine_1 | q::uses_alpha);
    write_u8(object + q::payload + q::alpha, 9);
    const auto whole = draw();
    // Entering at the prim step with the modes cached and the prim alpha
    // forgotten: the prim colour and the geometry are left.
    write_u16(rs::base + rs::prim_color[3], 0xFFFF);
    // The later entry points are called with registers set by hand: r4 is the list pointer, r5 the
    // object, r6 the view, and r2 returns the new end.
    ctx.r4 = (gpr)(int32_t)list;
    ctx.r5 = (gpr)(int32_t)object;
    ctx.r6 = 0;
    // A nonzero r8 says that a pipe sync has already been made, so none appears before the prim
    // colour; the 0 set further down makes the code write one.
    ctx.r8 = 1;
    game::sprite_quad_prim(rdram, &ctx);
    std::vector<Cmd> rest;
    for (vaddr a = list; a < U32(ctx.r2); a += 8) rest.push_back({read_u32(a), read_u32(a + 4)});
    ASSERT_EQ(whole.size(), 7u);
    EXPECT_EQ(rest, (std::vector<Cmd>{whole[2], whole[4], whole[5], whole[6]})) << "the prim colour and the geometry";
    // Only r4 is set again; r5 and r6 still have to hold the object and the view from the setup
    // above.
    ctx.r4 = (gpr)(int32_t)list;
    game::sprite_quad_geometry(rdram, &ctx);
    EXPECT_EQ(U32(ctx.r2), list + 24);
    // Entering at the corners with the cache reset and nothing synced: no
    // texture, the vertices, then a pipe sync before every mode.
    game::render_state_cache_reset(rdram);
    // A filler value in corner 0's x, so that reading 10 afterwards proves this entry computes the
    // corners again.
    write_u16(object + q::payload, 0xAAAA);
    ctx.r4 = (gpr)(int32_t)list;
    ctx.r8 = 0;
    game::sprite_quad_vertices(rdram, &ctx);
    rest.clear();
    for (vaddr a = list; a < U32(ctx.r2); a += 8) rest.push_back({read_u32(a), read_u32(a + 4)});
    EXPECT_EQ(frames_drawn.size(), 1u) << "no texture load";
    EXPECT_EQ(read_u16(object + q::payload), 10u) << "corner 0's x";
    EXPECT_EQ(rest, (std::vector<Cmd>{{0xE7000000, 0}, whole[1], whole[2], whole[3], whole[4], whole[5], whole[6]}));
}

// The real drawer: an animated sprite whose header holds a frame table in
// RAM loads the texture of the quad's own frame.
class SpriteQuadTextures : public test::GameFixture {};

// Built on the plain fixture, so no fake stands in for the drawer and its own texture commands are
// in the list.
TEST_F(SpriteQuadTextures, AnAnimatedSpriteLoadsTheImageOfItsFrame) {
    enter_game_routines();
    constexpr vaddr table = 0x80240000, images = 0x80250000;
    write_u32(game::sprite_headers + 4 * 3, header);
    write_u32(header, table);
    write_u16(header + game::sprite_header::width, 8);
    write_u16(header + game::sprite_header::height, 8);
    for (uint32_t i = 0; i < 4; i++) write_u32(table + 4 * i, images + 0x100 * i);
    write_u32(game::camera_records, cameras);
    write_u8(object + q::payload + q::kind, 3);
    game::render_state_cache_reset(rdram);
    // The whole frames 0, 2 and 3 all differ, so each pass needs a new load even though the cache
    // is not reset in between; 0x0280 must give images + 0x200.
    for (const uint16_t frame : {0x0000, 0x0280, 0x0300}) {
        SCOPED_TRACE(frame);
        write_u16(object + q::payload + q::frame, frame);
        const vaddr end = U32(call(game::sprite_quad_draw, list, object, 0u));
        // The end must lie past the second command, or the reads below could pick up words left by
        // the previous pass.
        ASSERT_GT(end, list + 16);
        EXPECT_EQ(read_u32(list + 8) >> 24, 0xFDu) << "the texture image follows the drawer's pipe sync";
        EXPECT_EQ(read_u32(list + 12), images + 0x100u * (frame >> 8));
    }
}

} // namespace world_sprite_quads_test
