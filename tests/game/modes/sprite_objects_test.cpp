/*
 * Runs the game's object routines for template-made sprites, textured quads, models and screen
 * sprites against emulated memory, and checks the bytes, calls and display-list words they leave
 * behind. A test writes a template or record at source, has a creator turn it into an object, runs
 * the update or draw routine through call(), then reads the object's fields back. Calls into other
 * subsystems land in neighbours, which records their arguments for inspection. The fixtures share
 * one sprite header, one frame table, the frame tick count and a recording event hook, so values
 * set there hold until a test overwrites them. Animation positions are in 1/256 frames throughout,
 * which explains most expected numbers.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/behaviours/common/render_state_cache.h"
#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/hud/matrices.h"
#include "game/hud/sprites.h"
#include "game/kernel/scheduler.h"
#include "game/modes/frame_lists.h"
#include "game/kernel/standard_library.h"
#include "game/modes/object_lists.h"
#include "game/modes/sprite_objects.h"
#include "modes/object_fixture.h"

namespace sprite_objects_test {

using game::vaddr;
using namespace game::sprite_data;
namespace lo = game::listed_object;
namespace t24 = game::template24_object;
namespace s56 = game::sprite_object;
namespace quad = game::sprite_quad_block;
namespace model = game::model_object;
namespace ss = game::screen_sprite;

// These regions of emulated memory must not overlap: a write past one 0x1000-byte block would
// change the next one. The source block serves as template, record or quad by turns, so several
// tests zero it before filling in fields.
constexpr vaddr header = 0x80310000;
constexpr vaddr frame_table = 0x80311000;
constexpr vaddr source = 0x80312000;  // templates and records
constexpr vaddr dl_start = 0x80400000;

// One sprite header with a frame table, hook tables whose entries are
// recording fakes, and the render-state setters and sprite drawing of
// other subsystems as fakes that pass the list on.
class SpriteObjects : public test::ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        set_frames(4);
        write_u32(header + header_image, frame_table);
        // Image words differ by frame index, so the word a draw passes on shows which frame it
        // picked: frame 2 gives 0x05000002.
        for (uint32_t i = 0; i < 8; i++) write_u32(frame_table + 4 * i, 0x05000000 + i);
        // Updates scale animation, motion and lifetime by this count. At 1 tick an update moves by
        // exactly one speed step, which keeps the expected positions in most tests simple.
        write_u32(game::frame_ticks, 1);
        // The hook takes the object's address from r4, the first argument register, so hook_calls
        // tells both how often the hook ran and for which object.
        event_hook = handler([this](uint8_t*, recomp_context* c) { hook_calls.push_back(U32(c->r4)); });
        // Hook table entries are 4-byte addresses and this fills entry 2. Templates and creator
        // calls in the tests therefore use the number 2 where they want the recording hook.
        write_u32(object_event_hooks + 4 * 2, event_hook);
        // Each display-list builder hands back the list it was given.
        const auto gives_back_its_list = [this](const auto& routine) {
            // A display-list routine returns the position for the next command. Returning the
            // incoming list unchanged means a faked call takes up no space, so commands written by
            // the draw under test stay contiguous from dl_start and the returned end can be
            // checked exactly.
            neighbours.fake(routine, [this](uint8_t*, recomp_context* c) {
                // The fake runs while its own call is already the newest record, so the first
                // declared argument of that record is the list pointer. It goes back in r2, the
                // result register.
                c->r2 = game::reg_of(test::declared_words(neighbours.calls().back(), 1)[0]);
            });
        };
        gives_back_its_list(game::fn::rs_set_texture);
        gives_back_its_list(game::fn::rs_set_othermode);
        gives_back_its_list(game::fn::rs_set_prim_color);
        gives_back_its_list(game::fn::rs_set_env_color);
        gives_back_its_list(game::fn::rs_set_geometry_mode);
        gives_back_its_list(game::fn::rs_set_combine);
        gives_back_its_list(game::fn::sprite_draw_at_world);
        gives_back_its_list(game::fn::sprite_draw);
        gives_back_its_list(game::fn::sprite_draw_transformed);
        neighbours.fake(game::fn::mtx_fixed_rot_scale_trans);
    }

    // With F frames the highest valid position is F * 256 - 1, so 4 frames end at 1023 and 3
    // frames at 767.
    void set_frames(uint8_t frames) { write_u8(header + header_frame_count, frames); }

    // Ending an object changes its class number and leaves its other fields readable, which lets
    // the tests inspect final alpha, position and lifetime after the end.
    bool retired(vaddr o) { return read_u8(o + lo::class_no) == game::object_data::retired_class; }


    vaddr event_hook = 0;
    std::vector<vaddr> hook_calls;
};

// Speed 0x100 at 1 tick is one frame per update. Without a fade, 4 frames reach 0x400 on the
// fourth update and end. Step 100 takes alpha 255 to 155 and 55, and the third update cannot take
// another 100. Step -10 with 3 frames leaves alpha alone for two updates, then drops it 25 times
// to 5, and update 28 ends it.
TEST_F(SpriteObjects, TemplateObjectsPlayOnceAndFadeAsTheirStepSays) {
    struct Row {
        const char* what;
        int8_t fade;
        uint8_t frames;
        int updates_to_end;
        uint8_t alpha_at_end;
    };
    const Row rows[] = {
        {"no fade ends on update F", 0, 4, 4, 255},
        {"fading from the start ends when the alpha runs out", 100, 4, 3, 55},
        {"fade -10 holds the last frame until the alpha cannot drop", -10, 3, 28, 5},
        {"no frames ends at once", 0, 0, 1, 255},
    };
    for (const Row& row : rows) {
        set_frames(row.frames);
        write_u32(source, header);
        write_u16(source + 4, 0);
        write_u16(source + 6, 0x100);
        // The step is a signed byte, and its sign selects the behaviour: positive fades from the
        // first update, negative waits for the last frame. The cast keeps the bit pattern, so -10
        // is stored as 0xF6.
        write_u8(source + 0x12, static_cast<uint8_t>(row.fade));
        write_u8(source + 0x13, 7);  // replaced by 255
        write_u8(source + 0x14, 2);  // event hook
        call(game::object_create_from_template24, source, 5u, 1u);
        // The object is looked up in list 1, the list number given to the creator. Objects from
        // earlier rows have taken the retired class by now, so the first one of this class belongs
        // to the current row.
        const vaddr o = list(1, t24::cls).front();
        EXPECT_EQ(read_u8(o + t24::alpha), 255) << row.what;
        EXPECT_EQ(read_u8(o + lo::tag), 5);
        hook_calls.clear();
        int updates = 0;
        // The limit of 100 turns an object that fails to end into a failed count instead of an
        // endless loop. The longest row needs 28 updates.
        while (!retired(o) && updates < 100) {
            call(game::template24_update, o);
            updates++;
            // From the third update on, the position would pass the end of 3 frames, and a
            // negative step pins it to the start of frame 2, 2 * 256, while the alpha runs down.
            if (row.fade < 0 && updates > 2 && !retired(o)) {
                EXPECT_EQ(read_u16(o + t24::frame_pos), 2 * 256) << row.what << ": holds the last frame";
            }
        }
        EXPECT_EQ(updates, row.updates_to_end) << row.what;
        EXPECT_EQ(read_u8(o + t24::alpha), row.alpha_at_end) << row.what;
        EXPECT_EQ(hook_calls.size(), static_cast<size_t>(updates)) << "the event hook runs every update";
    }
}

// Without an object from the lists neither creator copies its template,
// and the sprite object's creator answers 0.
TEST_F(SpriteObjects, ARefusedObjectLeavesTheCreatorsWithout) {
    neighbours.fake(game::fn::object_create, 0);
    neighbours.fake(game::fn::bcopy);
    write_u32(source, header);
    call(game::object_create_from_template24, source, 5u, 1u);
    EXPECT_EQ(U32(call(game::object_create_from_template56, source, 0u, 16u, 2u, 0xFFu, 0u)), 0u);
    EXPECT_EQ(neighbours.count(game::fn::object_create), 2u);
    EXPECT_EQ(neighbours.count(game::fn::bcopy), 0u);
}

// Adds a maker for sprite objects whose fields are zero unless a test sets them, so each test sees
// the effect of just the fields it writes.
class SpriteObjectUpdate : public SpriteObjects {
protected:
    // A sprite object from a zeroed template with the given fields.
    vaddr make(int16_t position, int16_t speed, uint16_t flags, int16_t lifetime = s56::unlimited) {
        for (uint32_t i = 0; i < s56::template_size; i += 4) write_u32(source + i, 0);
        write_u32(source, header);
        // Field constants are offsets within the finished object, while a template begins at the
        // object's payload. Subtracting the payload offset turns one into the other; using the
        // constants directly would write beyond the intended template fields.
        const uint32_t base = lo::payload;
        write_u16(source + (s56::frame_pos - base), static_cast<uint16_t>(position));
        write_u16(source + (s56::frame_speed - base), static_cast<uint16_t>(speed));
        write_u16(source + (s56::flags - base), flags);
        write_u16(source + (s56::lifetime - base), static_cast<uint16_t>(lifetime));
        write_u8(source + (s56::kind - base), 0xFF);
        write_u8(source + (s56::prim[3] - base), 200);
        // The last two arguments are the tag and the list number, as in the other creators. The 2
        // before them matches the entry where SetUp put the recording hook.
        const vaddr o = static_cast<vaddr>(call(game::object_create_from_template56, source, 0u, 16u, 2u, 0xFFu, 0u));
        EXPECT_NE(o, 0u);
        return o;
    }
};

// The end of 4 frames is 1023. Ping-pong mirrors the overshoot and negates the speed: 1030 becomes
// 2 * 1023 - 1030 = 1016. Looping subtracts 1023 until the position fits, so 1100 becomes 77 and
// 3100 becomes 31, and a negative position gains 1023, -20 becoming 1003. The wrapped flag is set
// for passing the end and not for passing the start, and an ending object keeps its out-of-range
// position.
TEST_F(SpriteObjectUpdate, AnimationLoopsBouncesOrEndsByItsFlags) {
    struct Row {
        const char* what;
        int16_t position, speed;
        uint16_t flags;
        int16_t position_after, speed_after;
        bool wrapped, ended;
    };
    const Row rows[] = {
        {"ping-pong past the end", 1000, 30, s56::ping_pong, 1016, -30, true, false},
        {"ping-pong before the start", 10, -30, s56::ping_pong, 20, 30, false, false},
        {"loop past the end", 1000, 100, 0, 77, 100, true, false},
        {"loop far past the end", 1000, 2100, 0, 3100 - 3 * 1023, 2100, true, false},
        {"loop before the start", 10, -30, 0, 1003, -30, false, false},
        {"ends past the end", 1000, 30, s56::end_past_last, 1030, 30, false, true},
        {"ends before the start", 10, -30, s56::end_before_first, -20, -30, false, true},
        {"within the frames", 100, 30, s56::end_past_last, 130, 30, false, false},
    };
    for (const Row& row : rows) {
        const vaddr o = make(row.position, row.speed, row.flags);
        hook_calls.clear();
        call(game::template56_update, o);
        EXPECT_EQ(static_cast<int16_t>(read_u16(o + s56::frame_pos)), row.position_after) << row.what;
        EXPECT_EQ(static_cast<int16_t>(read_u16(o + s56::frame_speed)), row.speed_after) << row.what;
        EXPECT_EQ((read_u16(o + s56::flags) & s56::wrapped) != 0, row.wrapped) << row.what;
        EXPECT_EQ(retired(o), row.ended) << row.what;
        EXPECT_EQ(hook_calls.size(), row.ended ? 1u : 0u) << row.what << ": the end hook runs when the update ends it";
    }
}

// With 6 ticks against a lifetime of 5 the subtraction would go below zero. The stored lifetime
// must stop at 0, and the update must end the object before applying speed_x, so the position
// stays 0.
TEST_F(SpriteObjectUpdate, LifetimeEndsTheObjectBeforeItMoves) {
    write_u32(game::frame_ticks, 6);
    const vaddr o = make(0, 0, 0, 5);
    write_u16(o + s56::speed_x, 0x100);
    call(game::template56_update, o);
    EXPECT_TRUE(retired(o));
    EXPECT_EQ(read_u16(o + s56::lifetime), 0);
    EXPECT_EQ(hook_calls, std::vector<vaddr>{o});
    EXPECT_EQ(read_u16(o + s56::pos[0]), 0) << "no motion in the update that ends it";

    // The second object runs with the same 6 ticks but an unlimited lifetime, so 100 updates must
    // neither count it down nor end it as its animation wraps.
    const vaddr forever = make(0, 0x40, 0);
    for (int i = 0; i < 100; i++) call(game::template56_update, forever);
    EXPECT_FALSE(retired(forever)) << "unlimited, no fade, looping";
}

// A position is a whole part plus a fraction byte, joined into one value in 1/256 units. Gravity
// is added to the speed once per update, not once per tick, and before the move: 0x80 becomes 0x90
// even though 2 ticks pass, and the move then uses 0x90 twice.
TEST_F(SpriteObjectUpdate, MotionCarriesFractionsAndGravity) {
    write_u32(game::frame_ticks, 2);
    const vaddr o = make(0, 0, 0);
    write_u16(o + s56::pos[1], 10);
    write_u8(o + s56::fraction_y, 0x80);
    write_u16(o + s56::speed_y, 0x80);
    write_u16(o + s56::gravity, 0x10);
    // A negative coordinate checks that the carry rounds down. The fraction byte is unsigned, so
    // -320 is stored as -2 and 0xC0, not as -1 with a negative fraction.
    write_u16(o + s56::pos[0], static_cast<uint16_t>(-1));
    write_u16(o + s56::speed_x, static_cast<uint16_t>(-0x20));
    call(game::template56_update, o);
    // y: 10 * 256 + 0x80 + 0x90 * 2 = 2976 = 11 * 256 + 0xA0.
    EXPECT_EQ(read_u16(o + s56::speed_y), 0x90);
    EXPECT_EQ(read_u16(o + s56::pos[1]), 11);
    EXPECT_EQ(read_u8(o + s56::fraction_y), 0xA0);
    // x: -256 - 0x40 = -320 = -2 * 256 + 0xC0.
    EXPECT_EQ(static_cast<int16_t>(read_u16(o + s56::pos[0])), -2);
    EXPECT_EQ(read_u8(o + s56::fraction_x), 0xC0);
}

// A positive fade step takes alpha each update while it can; when the alpha
// is no longer above the step the object ends. Other steps leave it.
TEST_F(SpriteObjectUpdate, AFadeStepSpendsTheAlphaThenEnds) {
    struct Row {
        int8_t fade;
        uint8_t alpha, alpha_after;
        bool ended;
    } const rows[] = {{90, 200, 110, false}, {-90, 200, 200, false}, {0, 200, 200, false}, {100, 100, 100, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int{row.fade});
        const vaddr o = make(0, 0, 0);
        write_u8(o + s56::fade, static_cast<uint8_t>(row.fade));
        write_u8(o + s56::prim[3], row.alpha);
        // Making the object happens first, so clearing here leaves room for nothing but hook calls
        // caused by the update.
        hook_calls.clear();
        call(game::template56_update, o);
        EXPECT_EQ(read_u8(o + s56::prim[3]), row.alpha_after);
        EXPECT_EQ(retired(o), row.ended);
    }
    // Several updates in a row show the order of steps. Alpha goes 200, 110, 20 while the position
    // advances 0x40 twice to 0x80. The third update finds 20 too small, sets the lifetime to 0,
    // runs the hook and stops before the animation step.
    const vaddr o = make(0, 0x40, 0);
    write_u8(o + s56::fade, 90);
    call(game::template56_update, o);
    call(game::template56_update, o);
    EXPECT_EQ(read_u8(o + s56::prim[3]), 20u);
    EXPECT_FALSE(retired(o));
    hook_calls.clear();
    call(game::template56_update, o);
    EXPECT_TRUE(retired(o)) << "20 is not above 90";
    EXPECT_EQ(read_u16(o + s56::lifetime), 0u);
    EXPECT_EQ(read_u8(o + s56::prim[3]), 20u);
    EXPECT_EQ(hook_calls, std::vector<vaddr>{o});
    EXPECT_EQ(read_u16(o + s56::frame_pos), 0x80u) << "no animation in the update that ends it";
}

// The hook keeps an object alive by raising its lifetime to 30 while it still has holding or
// fading to do. Two runs use up the hold count, the third takes 90 from 180, and the fourth finds
// 90 not above 90 and sets the lifetime to 0. The fifth run shows that a spent object is not
// revived.
TEST_F(SpriteObjectUpdate, HoldThenFadeKeepsTheObjectAliveUntilItsAlphaIsSpent) {
    const vaddr o = make(0, 0, 0, 1);
    write_u16(o + s56::hold_count, 2);
    write_u16(o + s56::fade_out_step, 90);
    // An alpha of 180 fades to exactly one step: that step is not taken.
    write_u8(o + s56::prim[3], 180);
    std::vector<std::pair<uint16_t, uint8_t>> seen;  // (lifetime, alpha) after each run
    for (int i = 0; i < 5; i++) {
        call(game::template56_hold_fade_hook, o);
        seen.push_back({read_u16(o + s56::lifetime), read_u8(o + s56::prim[3])});
    }
    const std::vector<std::pair<uint16_t, uint8_t>> expected = {{30, 180}, {30, 180}, {30, 90}, {0, 90}, {0, 90}};
    EXPECT_EQ(seen, expected);
}

// The template's position 0x0280 is frame 2 and a half. The texture call gets it with 8 more
// fraction bits, 0x00028000, while the image word comes from the whole frame, 2. Five consecutive
// template halfwords, 100 to 104, supply the billboard's position, width and height, so pos[2] is
// 102 and height is 104.
TEST_F(SpriteObjects, TemplateDrawLoadsTheFrameAndDrawsABillboard) {
    write_u32(source, header);
    write_u16(source + 4, 0x0280);  // frame 2
    for (uint32_t i = 0; i < 5; i++) write_u16(source + 8 + 2 * i, static_cast<uint16_t>(100 + i));
    call(game::object_create_from_template24, source, 0xFFu, 0u);
    const vaddr o = list(0, t24::cls).front();
    // A mode table entry is two words that the draw ORs together, and then ORs with 4: 0x00500000
    // | 0xA50 | 4 gives 0x00500A54.
    write_u32(othermode_table + 8 * 3, 0x00500000);
    write_u32(othermode_table + 8 * 3 + 4, 0x00000A50);

    EXPECT_EQ(static_cast<vaddr>(call(game::template24_draw, dl_start, o, 0u)), dl_start);
    const auto texture = neighbours.calls_to(game::fn::rs_set_texture);
    ASSERT_EQ(texture.size(), 1u);
    EXPECT_EQ(texture[0].address("sprite_header"), header);
    EXPECT_EQ(texture[0].u32("frame"), 0x00028000u);
    EXPECT_EQ(texture[0].u32("selector"), 0x05000002u) << "the frame's image word";
    EXPECT_EQ(texture[0].words({"clamp_mode", "s_offset", "t_offset", "source_kind", "retention"}),
              (std::vector<uint32_t>{2, 0x100, 0x100, 5, 3}));
    const auto othermode = neighbours.calls_to(game::fn::rs_set_othermode);
    ASSERT_EQ(othermode.size(), 1u);
    EXPECT_EQ(othermode[0].u32("high"), 0x00002C00u);
    EXPECT_EQ(othermode[0].u32("low"), 0x00500A54u) << "entry 3 | 4";
    const vaddr b = neighbours.calls_to(game::fn::sprite_draw_at_world).at(0).address("instance");
    EXPECT_EQ(read_u16(b + game::billboard_params::pos[2]), 102);
    EXPECT_EQ(read_u16(b + game::billboard_params::height), 104);
    EXPECT_EQ(read_u8(b + game::billboard_params::alpha), 255);
    EXPECT_EQ(read_u8(b + game::billboard_params::flip), 0);
}

// The draw takes its state from three places: the object's flags, the sprite header's format and
// the camera record for the view. The parts below test the render state, colours, width, height
// and built-in environment colours in turn, clearing the recorded calls before each draw so that
// index 0 is that draw's own call.
TEST_F(SpriteObjectUpdate, SpriteDrawPicksBlendingAndSizesFromFlagsAndTheView) {
    const vaddr cameras = 0x80500000;
    write_u32(game::camera_records, cameras);
    // These bits are merged into the high mode word. The draw's own 0x2CA0 together with 0x300
    // gives the 0x2FA0 in the table.
    write_u32(othermode_high_bits, 0x00000300);
    // A factor of -1 makes a negative stored width produce a positive result, so the expected
    // widths are simply the stored size times the angle in degrees.
    write_f32(edge_width_factor, -1.0f);
    // Each entry used by the table holds its own index shifted left by 8, so the low word passed
    // on reveals which entry was chosen.
    for (uint32_t e : {3u, 9u, 17u, 18u}) write_u32(othermode_table + 8 * e, e << 8);
    struct Row {
        const char* what;
        uint16_t flags;
        uint8_t format;
        uint32_t combine, high, entry;
    };
    // An object's own render mode wins over header format 5 and brings its own combine mode and
    // table entry. The extra high bit has an effect only together with that own mode. Without it,
    // format 5 selects entry 17 and the extra bit, or entry 18 and the plain high word when the
    // alternative blend flag is set.
    const Row rows[] = {
        {"plain", 0, 0, 13, 0x2FA0, 3},
        {"kind 5", 0, 5, 15, 0x102FA0, 17},
        {"kind 5, alternative", s56::alt_blend, 5, 13, 0x2FA0, 18},
        {"own mode", s56::own_render_mode, 5, 0x21, 0x2FA0, 9},
        {"own mode, extra bit", s56::own_render_mode | s56::extra_high_bits, 0, 0x21, 0x102FA0, 9},
        {"extra bit alone", s56::extra_high_bits, 0, 13, 0x2FA0, 3},
    };
    for (const Row& row : rows) {
        write_u8(header + header_format, row.format);
        const vaddr o = make(0, 0, row.flags);
        write_u8(o + s56::combine_mode, 0x21);
        write_u8(o + s56::othermode_entry, 9);
        neighbours.clear_calls();
        call(game::sprite_object_draw, dl_start, o, 1u);
        EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_combine).at(0).u32("mode"), row.combine) << row.what;
        EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode).at(0).u32("high"), row.high) << row.what;
        EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode).at(0).u32("low"), (row.entry << 8) | 4) << row.what;
        EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_geometry_mode).size(), (row.flags & s56::own_render_mode) ? 1u : 0u) << row.what;
        if (row.flags & s56::own_render_mode) {
            EXPECT_EQ(neighbours.last(game::fn::rs_set_geometry_mode).words({"set", "clear"}), (std::vector<uint32_t>{5, 0}));
        }
        EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_combine).at(0).address("flag"),
                  neighbours.calls_to(game::fn::rs_set_othermode).at(0).address("flag"))
            << "one pipe-sync flag for the whole draw";
    }

    // The sprite's own primitive and environment colours.
    const vaddr coloured = make(0, 0, s56::use_env);
    write_bytes(coloured + s56::prim[0].offset, {0x11, 0x22, 0x33, 0x44});
    write_bytes(coloured + s56::env[0].offset, {0x55, 0x66, 0x77});
    neighbours.clear_calls();
    call(game::sprite_object_draw, dl_start, coloured, 1u);
    EXPECT_EQ(neighbours.last(game::fn::rs_set_prim_color).words({"min_level", "fraction", "r", "g", "b", "a"}),
              (std::vector<uint32_t>{1, 0, 0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(neighbours.last(game::fn::rs_set_env_color).words({"r", "g", "b", "a"}),
              (std::vector<uint32_t>{0x55, 0x66, 0x77, 0}));

    // Edge-on widths: the view's yaw plus the sprite's own, folded to 0..90.
    write_u8(header + header_format, 0);
    struct Size {
        float view_yaw;
        uint8_t own_yaw;
        int16_t width, expected;
    };
    // A negative width asks for a width that depends on the view; 500 is positive and passes
    // unchanged. Own yaw 32 adds 45 degrees, so 45 + 45 = 90 gives 100 * 90 = 9000. A yaw of 135
    // folds back to 45 and gives 4500, and -400 folds to 40 and gives 4000. An angle of 0 yields
    // 1024 instead of a zero width.
    const Size sizes[] = {{0.0f, 0, -100, 1024},   {180.0f, 0, -100, 1024}, {45.0f, 32, -100, 9000},
                          {135.0f, 0, -100, 4500}, {-400.0f, 0, -100, 4000}, {10.0f, 0, 500, 500}};
    for (const Size& s : sizes) {
        // The draw is called for view 1, so the angles go into the second camera record, one
        // record size past the start.
        write_f32(cameras + game::camera_record::size + game::camera_record::view_yaw, s.view_yaw);
        const vaddr o = make(0, 0, 0);
        write_u16(o + s56::width, static_cast<uint16_t>(s.width));
        write_u8(o + s56::own_yaw, s.own_yaw);
        neighbours.clear_calls();
        call(game::sprite_object_draw, dl_start, o, 1u);
        const vaddr b = neighbours.calls_to(game::fn::sprite_draw_at_world).at(0).address("instance");
        EXPECT_EQ(static_cast<int16_t>(read_u16(b + game::billboard_params::width)), static_cast<int16_t>(s.expected))
            << s.view_yaw << " + " << int(s.own_yaw);
    }

    // Pitch-dependent heights: |pitch| x (the stored width, at least 0, + h)
    // x K2 - h.
    write_f32(pitch_height_factor, 0.5f);
    write_f32(cameras + game::camera_record::size + game::camera_record::pitch, -30.0f);
    write_f32(cameras + game::camera_record::size + game::camera_record::view_yaw, 45.0f);
    struct Height {
        int16_t width, height, expected;
    } const heights[] = {{100, -20, 1220}, {-100, -20, -280}, {100, 40, 40}};
    for (const Height& h : heights) {
        const vaddr o = make(0, 0, 0);
        write_u16(o + s56::width, static_cast<uint16_t>(h.width));
        write_u16(o + s56::height, static_cast<uint16_t>(h.height));
        neighbours.clear_calls();
        call(game::sprite_object_draw, dl_start, o, 1u);
        const vaddr b = neighbours.calls_to(game::fn::sprite_draw_at_world).at(0).address("instance");
        EXPECT_EQ(static_cast<int16_t>(read_u16(b + game::billboard_params::height)), h.expected)
            << "width " << h.width << ", height " << h.height;
    }

    // Two sprite headers bring their own environment colours; the object's
    // own colour comes first.
    struct Env {
        vaddr header;
        uint16_t flags;
        std::vector<uint32_t> rgb;
    } const envs[] = {{blue_env_header, 0, {0x80, 0x80, 0xFF}},
                      {white_env_header, 0, {0xFF, 0xFF, 0xFF}},
                      {header, 0, {0, 0, 0}},
                      {blue_env_header, s56::use_env, {0x55, 0x66, 0x77}}};
    for (const Env& e : envs) {
        // The two special headers live at fixed addresses outside the fixture's memory setup, so
        // they need an image table and a frame count of their own before a draw can look up a
        // frame.
        if (e.header != header) {
            write_u32(e.header + header_image, frame_table);
            write_u8(e.header + header_frame_count, 4);
        }
        const vaddr o = make(0, 0, e.flags);
        // The header is swapped after creation, which shows that the draw decides by the header
        // address it finds in the object at that moment.
        write_u32(o + s56::header, e.header);
        write_bytes(o + s56::env[0].offset, {0x55, 0x66, 0x77});
        neighbours.clear_calls();
        call(game::sprite_object_draw, dl_start, o, 1u);
        EXPECT_EQ(neighbours.last(game::fn::rs_set_env_color).words({"r", "g", "b"}), e.rgb) << std::hex << e.header;
    }
}

// Texture coordinates count 32 units per texel and start at texel 256, so a 32 by 16 sprite spans
// 0x2000 to 288 * 32 across and 0x2000 to 272 * 32 down. Preparation works on the block in place,
// without creating an object.
TEST_F(SpriteObjects, QuadPreparationMirrorsTextureCorners) {
    write_u16(header + header_width, 32);
    write_u16(header + header_height, 16);
    write_u32(sprite_table + 4 * 6, header);
    const int16_t s0 = 0x2000, t0 = 0x2000, s1 = (32 + 256) * 32, t1 = (16 + 256) * 32;
    // Vertex 0 takes (S1, T1) and vertex 6 (S0, T0), after the mirrors
    // exchange their axis's pair.
    struct Row {
        uint16_t flags;
        int16_t v0_s, v0_t, v6_s, v6_t;
    };
    const Row rows[] = {
        {0, s1, t1, s0, t0},
        {quad::mirror_s | quad::mirror_t, s0, t0, s1, t1},
        {quad::mirror_t, s1, t0, s0, t1},
    };
    for (const Row& row : rows) {
        write_u8(source + quad::sprite, 6);
        write_u16(source + quad::flags, row.flags);
        // A nonzero starting position proves that preparation resets the animation to its first
        // frame.
        write_u16(source + quad::frame_pos, 0x123);
        // The four numbers are the red, green, blue and alpha bytes, which end up packed in each
        // checked vertex as 0x01020304.
        call(game::sprite_quad_init, source, 1u, 2u, 3u, 4u);
        const vaddr v6 = source + 6 * game::dl_vertex::size;
        EXPECT_EQ(static_cast<int16_t>(read_u16(source + quad::vertex_s)), row.v0_s) << row.flags;
        EXPECT_EQ(static_cast<int16_t>(read_u16(source + quad::vertex_t)), row.v0_t) << row.flags;
        EXPECT_EQ(static_cast<int16_t>(read_u16(v6 + quad::vertex_s)), row.v6_s) << row.flags;
        EXPECT_EQ(static_cast<int16_t>(read_u16(v6 + quad::vertex_t)), row.v6_t) << row.flags;
        EXPECT_EQ(read_u32(v6 + quad::vertex_rgba), 0x01020304u);
        EXPECT_EQ(read_u16(source + quad::frame_pos), 0);
    }
}

TEST_F(SpriteObjects, QuadsEndAtAnAnimationEndOnlyWhenAsked) {
    write_u32(sprite_table + 4 * 6, header);  // 4 frames: last position 1023
    struct Row {
        const char* what;
        int16_t position, speed;
        uint16_t flags;
        bool ended;
        int16_t position_after;
    };
    // Speed 0 does not end a quad even with the end flag set. Passing 1023 with that flag ends it
    // and stores -1 as the position; without the flag, 1030 wraps to 7. Ping-pong takes precedence
    // over the end flag and reflects 1030 to 1016.
    const Row rows[] = {
        {"still", 1000, 0, quad::end_at_either_end, false, 1000},
        {"passes the last frame", 1000, 30, quad::end_at_either_end, true, -1},
        {"loops", 1000, 30, 0, false, 7},
        {"bounces", 1000, 30, quad::ping_pong | quad::end_at_either_end, false, 1016},
    };
    for (const Row& row : rows) {
        for (uint32_t i = 0; i < quad::size; i += 4) write_u32(source + i, 0);
        write_u8(source + quad::sprite, 6);
        write_u8(source + quad::kind, 0xFF);
        write_u16(source + quad::frame_pos, static_cast<uint16_t>(row.position));
        write_u16(source + quad::frame_speed, static_cast<uint16_t>(row.speed));
        write_u16(source + quad::flags, row.flags);
        const vaddr o = static_cast<vaddr>(call(game::sprite_object_create, source, 0xFFu, 0u));
        ASSERT_NE(o, 0u);
        EXPECT_EQ(read_u8(o + lo::class_no), quad::cls);
        call(game::sprite_quad_update, o);
        EXPECT_EQ(retired(o), row.ended) << row.what;
        // The creator copies the quad block into the object, so the updated position is found at
        // the block's offset inside the object. The source block is just the input.
        EXPECT_EQ(static_cast<int16_t>(read_u16(o + quad::in_object + quad::frame_pos)), row.position_after) << row.what;
    }
}

// The draw writes most of its commands directly into the list, so this test compares the words
// themselves and their order, along with the arguments of the faked matrix builder.
TEST_F(SpriteObjects, ModelObjectsNeedAModelAndDrawWithTheirOwnMatrix) {
    // The record is a slice of the object starting at model::record. Subtracting that start from
    // the object offsets gives positions inside the record, as with the sprite templates.
    const uint32_t record = model::record;
    for (uint32_t i = 0; i < model::record_size; i += 4) write_u32(source + i, 0);
    EXPECT_EQ(call(game::object_create_class16, source, 0xFFu, 0u), 0u);
    EXPECT_TRUE(list(0, model::cls).empty()) << "no display list, no object";

    write_u32(source + (model::model_dl - record), 0x06004000);
    write_f32(source + (model::scale[1] - record), 2.0f);
    for (uint32_t i = 0; i < 3; i++) {
        write_f32(source + (model::angles[i] - record), 10.0f * static_cast<float>(i + 1));
        write_f32(source + (model::translation[i] - record), 100.0f * static_cast<float>(i + 1));
    }
    write_u8(source + (model::alpha - record), 0x80);
    write_u8(source + (model::texture_scroll - record), 0x10);
    write_u8(source + (model::render_mode - record), 2);
    write_u8(source + (model::fixed_combine - record), 1);
    const vaddr made = static_cast<vaddr>(call(game::object_create_class16, source, 0xFFu, 0u));
    const vaddr o = list(0, model::cls).at(0);
    EXPECT_EQ(made, o) << "the piece is the result";
    // The object holds two 64-byte matrices, selected by frame parity. Parity 1 must use the
    // second, at matrices + 64, so that one frame's matrix is not overwritten while the next is
    // being built.
    write_u8(game::frame_parity, 1);
    const vaddr end = static_cast<vaddr>(call(game::object_class16_draw, dl_start, o, 0u));
    const vaddr matrix = o + model::matrices + 64;
    const auto mtx = neighbours.calls_to(game::fn::mtx_fixed_rot_scale_trans);
    ASSERT_EQ(mtx.size(), 1u);
    EXPECT_EQ(mtx[0].address("fixed"), matrix);
    EXPECT_EQ(game::float_bits(mtx[0].f32("scale_y")), game::float_bits(2.0f)) << "scale y";
    EXPECT_EQ((std::array{mtx[0].f32("angle_x"), mtx[0].f32("angle_y"), mtx[0].f32("angle_z"), mtx[0].f32("x"),
                          mtx[0].f32("y"), mtx[0].f32("z")}),
              (std::array{10.0f, 20.0f, 30.0f, 100.0f, 200.0f, 300.0f}))
        << "the piece's own turn and place";
    // The words must match in order: the command carrying the matrix address comes before the one
    // that calls the model's display list, since the model is transformed by the matrix current at
    // that point. The alpha 0x80 from the record appears in the second command.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0xE7000000, 0}, {0xFA000000, 0x80}, {0xFB000000, 0}, {0xF2002010, 0x0007E0FE},
        {0xFC123824, 0xFF73FFFF}, {0xDA380003, matrix}, {0xDE000000, 0x06004000},
    };
    std::vector<std::pair<uint32_t, uint32_t>> got;
    // A command is two 32-bit words. Reading stops at the returned end, so an extra or missing
    // command changes the length of the vector and fails the comparison.
    for (vaddr p = dl_start; p < end; p += 8) got.push_back({read_u32(p), read_u32(p + 4)});
    EXPECT_EQ(got, expected);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode).at(0).u32("low"), 0x00504A50u);
    EXPECT_EQ(read_u16(0x800DD1C6), 0x80) << "the cache knows the primitive alpha";
}

// This type keeps its own frame count in the template and wraps by the full length: 0x300 + 2 *
// 0x80 = 0x400, less 4 * 256, is 0. The sprite and quad updates subtract 1023 instead, which would
// have left 1. The lifetime goes from 3 to 1, and the second update's 2 ticks exhaust it. The
// event hook runs in both updates.
TEST_F(SpriteObjects, ScreenSpritesAnimateExpireAndDrawScaled) {
    for (uint32_t i = 0; i < ss::template_size; i += 4) write_u32(source + i, 0);
    const uint32_t base = lo::payload;
    write_u32(source + (ss::header - base), header);
    write_u16(source + (ss::lifetime - base), 3);
    write_u16(source + (ss::frame_pos - base), 0x300);
    write_u16(source + (ss::frame_speed - base), 0x80);
    write_u8(source + (ss::frame_count - base), 4);
    write_u8(source + (ss::event_hook - base), 2);
    write_u32(game::frame_ticks, 2);
    const vaddr o = static_cast<vaddr>(call(game::object_create_class94_untagged, source));
    ASSERT_NE(o, 0u);
    EXPECT_EQ(read_u8(o + lo::tag), 0xFF);
    call(game::object_class94_update, o);
    EXPECT_EQ(read_u16(o + ss::frame_pos), 0) << "0x300 + 0x100 wraps once";
    EXPECT_EQ(read_u16(o + ss::lifetime), 1);
    EXPECT_FALSE(retired(o));
    call(game::object_class94_update, o);
    EXPECT_TRUE(retired(o)) << "lifetime 3 at 2 ticks: the second update";
    EXPECT_EQ(hook_calls.size(), 2u);

    // Scale 0 on either axis draws nothing and sets no state.
    for (auto [x, y] : {std::pair{0, 0x1000}, std::pair{0x1000, 0}}) {
        write_u16(o + ss::scale_x, static_cast<uint16_t>(x));
        write_u16(o + ss::scale_y, static_cast<uint16_t>(y));
        neighbours.clear_calls();
        write_u32(dl_start, 0xAAAAAAAA);
        EXPECT_EQ(static_cast<vaddr>(call(game::object_class94_draw, dl_start, o, 0u)), dl_start);
        EXPECT_TRUE(neighbours.calls().empty());
        EXPECT_EQ(read_u32(dl_start), 0xAAAAAAAAu);
    }

    // The object has already been retired at this point. The draw still works on it because it is
    // called directly and takes what it needs from the fields set here.
    write_u16(o + ss::scale_x, 0x2000);
    write_u16(o + ss::scale_y, 0x0800);
    write_bytes(o + ss::prim, {0x11, 0x22, 0x33, 0x44});
    write_u8(o + ss::flags, ss::mirror_t | ss::shrink | ss::prim_depth);
    write_u16(o + ss::width, 24);
    write_u16(o + ss::height, 12);
    neighbours.clear_calls();
    const vaddr end = static_cast<vaddr>(call(game::object_class94_draw, dl_start, o, 0u));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode).at(0).words({"high", "low"}),
              (std::vector<uint32_t>{0x2CA0, 4}))
        << "the sprite modes' high word, the entry's low word";
    // Two 8-byte commands are expected: the primitive colour, whose second word is the four colour
    // bytes, and the one requested by the prim_depth flag.
    EXPECT_EQ(end, dl_start + 16);
    EXPECT_EQ(read_u32(dl_start), 0xFA000100u);
    EXPECT_EQ(read_u32(dl_start + 4), 0x11223344u);
    EXPECT_EQ(read_u32(dl_start + 8), 0xEE000000u);
    const auto drawn = neighbours.calls_to(game::fn::sprite_draw_transformed);
    ASSERT_EQ(drawn.size(), 1u);
    // The drawing reads its scales as the 4.12 integers themselves, 4096.0
    // for 1.0: 0x2000 and 0x0800 are handed as 8192.0 and 2048.0.
    EXPECT_EQ(game::float_bits(drawn[0].f32("scale_x")), game::float_bits(8192.0f)) << "4.12 integers as floats";
    EXPECT_EQ(game::float_bits(drawn[0].f32("scale_y")), game::float_bits(2048.0f));
    EXPECT_EQ(game::float_bits(drawn[0].f32("x")), read_u32(o + ss::screen_x));
    EXPECT_EQ(drawn[0].words({"width", "height"}), (std::vector<uint32_t>{24, 12}));
    EXPECT_TRUE(neighbours.calls_to(game::fn::sprite_draw).empty()) << "no texture load without flag 0x01";
}

} // namespace sprite_objects_test
