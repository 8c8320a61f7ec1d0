// The effect-stream and ground-sprite handler objects over recording
// creators, with the generator scripted: the records they hand over, their
// accumulators and timers.
#include "death_effect_fixture.h"
#include "game/attach_effects/screen_template.h"
#include "game/behaviours/block1/effect_streams.h"
#include "game/behaviours/block1/ground_sprite_emitters.h"
#include "game/behaviours/block1/owner_objects.h"
#include "game/behaviours/block4/arcs.h"
#include "game/behaviours/block4/ground_sprites.h"
#include "game/behaviours/common/angles.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/debris_effects/pickers.h"
#include "game/effects/template_effects.h"
#include "support/library_copies.h"

namespace {

namespace stream_at {
constexpr game::vaddr frame_time = 0x800BE9A4, frame_ticks = 0x800BE9E4;
} // namespace stream_at

class EffectStreams : public test::DeathEffectFixture {
protected:
    static constexpr vaddr h = 0x80574000, made = 0x80575000, eye_at = 0x80576000;
    void SetUp() override {
        DeathEffectFixture::SetUp();
        // The whole record is cleared because the accumulators and timers from 0x28 on carry over
        // from one update to the next, and a field that a test does not write has to start from 0.
        for (vaddr a = h; a < h + 0x40; a += 4) write_u32(a, 0);
        // This byte and the one at 0x0C get different values because the updates pass both on:
        // they come back as the pair 0x33, 1 at the end of the creators' expected arguments.
        write_u8(h + 0x01, 1);
        write_u8(h + 0x0C, 0x33);
        vec(h + 0x28, 10.0f, 20.0f, 30.0f);
        write_f32(stream_at::frame_time, 1.0f);
        write_u32(stream_at::frame_ticks, 1);
        capture(game::fn::effect_from_template, 0, 112, made);
        capture(game::fn::effect_template_create, 0, 88, made);
        // The pick has no record to keep. Its answer of 77 shows up again as byte 0x10 of the
        // second twin sprite.
        capture_at(game::fn::look_pick3_bytes.address, 0, 0, 77);
    }
};

TEST_F(EffectStreams, PointPuffsKeepTheFractionAndTheirLook) {
    // Smoke puffs: rate (base + R x range) x frame time.
    write_f32(0x8009F8E0, 2.5f);
    write_f32(0x8009F8E4, 0.0f);
    write_f32(0x8009F8E8, 0.125f);
    write_f32(0x8009F8F0, 40.0f);
    write_f32(0x8009F8F4, 10.0f);
    // A unit is spent only while more than 1 is left. 0 + 2.5 x 1.0 gives 2.5, so two puffs and
    // 0.5 kept; 2.5 x 0.4 gives 1.0, so no puff, and the whole 1.0 waits for the next update; 0.25
    // + 2.5 x 0.5 gives 1.5, so one puff and 0.5 kept. With a frame time of 0 the 0.5 stays as it
    // was.
    const struct {
        float start, frame;
        size_t puffs;
        float left;
    } rows[] = {{0.0f, 1.0f, 2, 0.5f}, {0.0f, 0.4f, 0, 1.0f}, {0.5f, 0.0f, 0, 0.5f}, {0.25f, 0.5f, 1, 0.5f}};
    for (const auto& row : rows) {
        capture(game::fn::effect_from_template, 0, 112, 0);  // refused puffs still use their unit
        write_f32(h + 0x34, row.start);
        write_f32(stream_at::frame_time, row.frame);
        call(game::point_effect_emitter_update, h);
        EXPECT_EQ(calls(game::fn::effect_from_template), row.puffs) << row.start << " " << row.frame;
        EXPECT_FLOAT_EQ(read_f32(h + 0x34), row.left);
    }
    capture(game::fn::effect_from_template, 0, 112, made);
    write_f32(h + 0x34, 0.0f);
    write_f32(stream_at::frame_time, 1.0f);
    // A base of 1.5 on an empty accumulator makes exactly one puff, so all the draws scripted
    // below belong to that puff and its rate.
    write_f32(0x8009F8E0, 1.5f);
    // The first unit goes to the rate, where the range of 0 cancels it. A later 0.5 gives 40 + 0.5
    // x 10 = 45, checked at 0x28 and 0x2C.
    draws->script_unit({0.0f, 0.5f, 0.25f, 0.0f, 0.5f});
    // In order: the two tail bytes, the two flag draws, the alpha and the halfword at 0x0A. The
    // values differ enough that a changed order of draws lands in the wrong field and fails.
    draws->script_u32({3, 9, 1, 0, 100, 77});
    test::watch_library_copies(neighbours);
    call(game::point_effect_emitter_update, h);
    ASSERT_EQ(calls(game::fn::effect_from_template), 1u);
    // The source is compared only as being on the stack, so the size of the callee's frame does
    // not matter; the target and the 16 bytes are exact.
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>{test::library_copy(made + 0xA8, test::on_stack, 16)})
        << "the puff's tail goes in with memcpy";
    const auto& k = captured(game::fn::effect_from_template)[0];
    EXPECT_EQ((std::vector<uint32_t>(k.args.begin() + 1, k.args.begin() + 6)), (std::vector<uint32_t>{1, 0, 16, 0x33, 1}));
    EXPECT_EQ(k.word(0x00), 0x00200005u);
    EXPECT_EQ(k.half(0x08), 0x5103u);
    // 77 is the largest remainder of 78, so this is the top of the range 126 to 203.
    EXPECT_EQ(k.shalf(0x0A), 126 + 77 % 78);
    EXPECT_EQ((std::vector<uint8_t>(k.record.begin() + 0x14, k.record.begin() + 0x1E)),
              (std::vector<uint8_t>{103, 108, 108, 255, 22, 11, 0, 200, 255, 108})) << "alpha 100 + 100";
    EXPECT_EQ(k.word(0x58), 0x0090DE07u | 0x80u) << "first flag draw odd: 0x80; second even";
    EXPECT_EQ(k.real(0x28), 45.0f);
    EXPECT_EQ(k.real(0x2C), 45.0f);
    EXPECT_EQ((std::vector<float>{k.real(0x30), k.real(0x34), k.real(0x38)}), (std::vector<float>{10, 20, 30}));
    EXPECT_EQ((std::vector<uint8_t>(k.record.begin() + 0x60, k.record.begin() + 0x66)),
              (std::vector<uint8_t>{8, 6, 22, 255, 255, 0}));
    EXPECT_EQ(k.word(0x68), 0u) << "unwritten bytes are zero";
    EXPECT_EQ(read_u32(made + 0xA8), 0x00000708u) << "tail bytes 0, 0, 4 + 3, 4 + 9 % 5";
    EXPECT_EQ(read_f32(made + 0xAC), 13.5f);
    EXPECT_EQ(read_f32(made + 0xB4), 0.125f);
}

// The first half spawns a handler from a source object and a point and checks its starting fields.
// The second half runs the matching update on h, not on the spawned object, so its accumulator and
// position come from SetUp.
TEST_F(EffectStreams, EmberEmitterSpawnAndUpdate) {
    const vaddr source = 0x80577000, point = 0x80577100;
    write_u8(source + 0x01, 1);
    write_u8(source + 0x0C, 0x44);
    vec(point, 1.0f, 2.0f, 3.0f);
    // The spawn links its object into the game's own object lists, so these must be ready first;
    // the new handler is then found as the head of list 1.
    start_handler_objects();
    draws->script_u32({132});
    EXPECT_EQ(U32(call(game::point_effect_emitter_spawn_b, source, point)), 1u);
    const vaddr o = read_u32(game::object_list_head(1, game::simple_object::object_class));
    ASSERT_NE(o, 0u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x0E)), 69 + 132);
    EXPECT_EQ(read_u8(o + 0x11), 73);
    EXPECT_EQ(read_u8(o + 0x0C), 0x44);
    EXPECT_EQ(vec(o + 0x28), (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(read_f32(o + 0x34), 0.0f);

    // (R x range + 1352) x scale x frame time.
    write_f32(0x8009F7B8, 0.0f);
    // The scale is the inverse of 1352 and the range is 0, so the rate equals the frame time. 2.5
    // makes two sprites and lies far enough from a whole number that rounding of the inverse
    // cannot change the count.
    write_f32(0x8009F7BC, 1.0f / 1352);
    write_f32(stream_at::frame_time, 2.5f);
    test::watch_library_copies(neighbours);
    call(game::point_effect_emitter_update_b, h);
    ASSERT_EQ(calls(game::fn::effect_from_template), 2u);
    EXPECT_EQ(neighbours.count(game::fn::memcpy), 0u) << "this emitter writes its tails itself";
    EXPECT_EQ(captured(game::fn::effect_from_template)[0].u32("kind"), 0u) << "class 43";
    // Bits 0x80 and 0x40 are masked off because no draws are scripted for this update, and the
    // check is meant for the fixed bits only.
    EXPECT_EQ(captured(game::fn::effect_from_template)[0].word(0x58) & ~0xC0u, 0x0080DE07u);
    EXPECT_EQ(captured(game::fn::effect_from_template)[0].byte(0x14), 199);
}

TEST_F(EffectStreams, TwinStreamsFireOnceAnUpdateAndNeverOutliveTheirHandler) {
    write_u16(h + 0x0E, 12);      // the handler has 12 ticks left
    write_u16(h + 0x28, 2);
    write_u16(h + 0x2A, 0);
    // The timers reach 2 - 100 = -98 and 0 - 100 = -100. A timer that has run out makes one sprite
    // and is then set from a new draw; the amount below 0 is dropped, so a long frame cannot
    // release several sprites at once.
    write_u32(stream_at::frame_ticks, 100);  // both timers fall far below 0
    draws->script_unit({0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f});
    // Two groups, one for each stream, each opening with the lifetime draw and closing with the
    // timer draw: 70, 0, 40 and then 6, 1, 0, 0, 10.
    draws->script_u32({70, 0, 40, 6, 1, 0, 0, 10});
    call(game::twin_sprite_stream_update, h);
    ASSERT_EQ(calls(game::fn::effect_template_create), 2u) << "one sprite of each stream";
    const auto& s1 = captured(game::fn::effect_template_create)[0];
    const auto& s2 = captured(game::fn::effect_template_create)[1];
    EXPECT_EQ((std::vector<uint32_t>(s1.args.begin() + 1, s1.args.begin() + 7)), (std::vector<uint32_t>{6, 0, 0, 16, 0x33, 1}));
    EXPECT_EQ(s1.shalf(0x12), 12) << "20 + 70 cut to the handler's 12";
    EXPECT_EQ(s1.half(0x14), 0x21u);
    EXPECT_EQ(s1.byte(0x10), 255);
    EXPECT_EQ(s1.byte(0x1E), 40);
    EXPECT_EQ(s1.real(0x0C), 115.0f);
    EXPECT_EQ(s1.word(0x34), 84u);
    EXPECT_EQ(s1.byte(0x41), 10);
    EXPECT_EQ(read_f32(made + 0x70), 0.0f) << "sway base 0.5 x 280 - 140";
    EXPECT_EQ(read_f32(made + 0x74), 50.0f);
    // 40 is the largest remainder of 41, so the new wait is 85, the top of its range. Nothing of
    // the old -98 is added to it.
    EXPECT_EQ(static_cast<int16_t>(read_u16(h + 0x28)), 45 + 40 % 41);

    EXPECT_EQ((std::vector<uint32_t>(s2.args.begin() + 1, s2.args.begin() + 7)), (std::vector<uint32_t>{0, 0, 0, 0, 0x33, 1}));
    EXPECT_EQ(s2.real(0x00), -140.0f);
    EXPECT_EQ(s2.real(0x04), 100.0f);
    EXPECT_EQ(s2.real(0x08), 2.0f);
    EXPECT_EQ(s2.real(0x0C), 2.0f);
    EXPECT_EQ(s2.byte(0x10), 77);
    EXPECT_EQ(s2.shalf(0x12), 11) << "5 + 6 under the handler's 12";
    EXPECT_EQ(s2.half(0x14), 0x23u) << "bit 2 from a non-zero draw, bit 4 not";
    EXPECT_EQ(s2.byte(0x1E), 80);
    EXPECT_EQ(s2.word(0x34), 85u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(h + 0x2A)), 3 + 10 % 11);
    // All scripted draws are used up, so the lifetime that was cut to 12 still cost its draw and
    // both streams stay in step with the script.
    EXPECT_EQ(draws->unused(), 0u);

    capture(game::fn::effect_template_create, 0, 88, 0);
    // This update starts from the timers the first one left, 45 + 40 = 85 and 3 + 10 = 13, and one
    // tick brings them to 84 and 12.
    write_u32(stream_at::frame_ticks, 1);
    call(game::twin_sprite_stream_update, h);
    EXPECT_EQ(calls(game::fn::effect_template_create), 0u) << "both timers still running";
    EXPECT_EQ((std::vector<int16_t>{static_cast<int16_t>(read_u16(h + 0x28)), static_cast<int16_t>(read_u16(h + 0x2A))}),
              (std::vector<int16_t>{84, 12}))
        << "each counted down by the tick";
}

// The handler keeps a pointer to its character and the id that character had. While both still
// agree it tints the character and adds arcs and flash bursts; otherwise it ends itself.
TEST_F(EffectStreams, ArcTintFollowsItsCharacter) {
    capture(game::fn::char_tint_set, 0, 0);
    capture(game::fn::char_type_effect_block4, 9, 4);
    capture(game::fn::char_flash_burst, 0, 0);
    make_character(5);
    write_u32(h + 0x28, character);
    // The top byte, 7, is the remembered id. It is compared with the byte at 0x3B of the
    // character.
    write_u32(h + 0x2C, 0x07000000);
    write_f32(h + 0x30, 0.0f);
    write_f32(h + 0x34, 0.0f);
    write_u16(h + 0x0E, 50);
    // The arcs and the flash bursts have an accumulator each, at 0x30 and 0x34. With both ranges
    // 0, a rate of 2.5 gives two arcs and keeps 0.5, while the 1.5 written below gives one burst.
    write_f32(0x8009FC20, 2.5f);
    write_f32(0x8009FC24, 0.0f);
    write_f32(0x8009FC28, 1.5f);
    write_f32(0x8009FC2C, 0.0f);
    draws->script_u32({125, 0x1FF, 163, 31, 0, 0, 0, 0, 0x102, 237});  // each pitch draw past the range
    call(game::char_arc_tint_update, h);
    ASSERT_EQ(calls(game::fn::char_tint_set), 1u);
    EXPECT_EQ((std::vector<uint32_t>(captured(game::fn::char_tint_set)[0].args.begin(),
                                     captured(game::fn::char_tint_set)[0].args.begin() + 7)),
              (std::vector<uint32_t>{character, 255, 255, 255, 30, 0, 10}));
    ASSERT_EQ(calls(game::fn::char_type_effect_block4), 2u);
    const auto& a = captured(game::fn::char_type_effect_block4)[0];
    // 163 % 101 is 62, so the pitch is -63 + 62 = -1, which arrives as a sign-extended word; hence
    // the cast to unsigned. The first value is the low byte of the draw 0x1FF.
    EXPECT_EQ((std::vector<uint32_t>(a.args.begin(), a.args.begin() + 5)),
              (std::vector<uint32_t>{character, 0xFF, static_cast<uint32_t>(-63 + 163 % 101), 15 + 15, 4}));
    EXPECT_EQ(a.arg_float(5), 129.0f);
    EXPECT_EQ((std::vector<uint32_t>(a.args.begin() + 7, a.args.begin() + 9)), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(a.word(0), 0xBAD2FFFFu) << "the colour bytes behind the pointer";
    EXPECT_EQ((std::vector<uint32_t>(a.args.begin() + 10, a.args.begin() + 12)), (std::vector<uint32_t>{0x33, 1}));
    EXPECT_FLOAT_EQ(read_f32(h + 0x30), 0.5f);
    ASSERT_EQ(calls(game::fn::char_flash_burst), 1u);
    // The draw 0x102 arrives as its low byte, 2. 237 % 101 is 35, so the pitch is -28.
    EXPECT_EQ((std::vector<uint32_t>(captured(game::fn::char_flash_burst)[0].args.begin(),
                                     captured(game::fn::char_flash_burst)[0].args.begin() + 5)),
              (std::vector<uint32_t>{character, 2, static_cast<uint32_t>(-63 + 237 % 101), 0x33, 1}));
    // With the character present the update leaves the handler's own life alone, so the 50 written
    // above is still there.
    EXPECT_EQ(read_u16(h + 0x0E), 50u);

    // Each row breaks one condition and keeps the other two: the character's first word is 0, its
    // id is no longer the remembered 7, or its type is 0xFF. An id of 8 covers a record that now
    // belongs to a different character.
    const struct {
        uint32_t word;
        uint8_t id, type;
    } gone[] = {{0, 7, 5}, {2, 8, 5}, {2, 7, 0xFF}};
    for (const auto& row : gone) {
        capture(game::fn::char_tint_set, 0, 0);
        write_u32(character, row.word);
        write_u8(character + 0x3B, row.id);
        write_u8(character + 0x04, row.type);
        write_u16(h + 0x0E, 50);
        call(game::char_arc_tint_update, h);
        EXPECT_EQ(static_cast<int16_t>(read_u16(h + 0x0E)), -1) << int{row.id} << " " << int{row.type};
        EXPECT_EQ(calls(game::fn::char_tint_set), 0u) << "ends before any tint";
    }
}

// Adds the ground-sprite creator and the camera to the recorded calls. The sprite memory at made
// serves twice: as the result of a creation, where the ring emitter stores its angle, and as the
// sprite handed to the per-frame callbacks.
class GroundSpriteEmitters : public EffectStreams {
protected:
    void SetUp() override {
        EffectStreams::SetUp();
        capture(game::fn::ground_sprite_effect, 0, 72, made);
        // The camera routine returns a pointer, so moving the eye means writing three floats at
        // eye_at; the capture itself stays the same.
        capture(game::fn::camera_eye_position, 0, 0, eye_at);
        // Each game float its own value, none 1, so a swapped address or a
        // dropped factor shows.
        for (vaddr a = 0x800A02A0; a < 0x800A0318; a += 4) write_f32(a, 1.0f + 0.0625f * ((a - 0x800A029C) / 4));
        // The clear reaches past 0x160, where a ring sprite keeps its angle.
        for (vaddr a = made; a < made + 0x170; a += 4) write_u32(a, 0);
    }
    void eye_at_xz(float x, float z) { vec(eye_at, x, 0.0f, z); }
};

TEST_F(GroundSpriteEmitters, ScatterDropsOneSpriteAndReArms) {
    vec(h + 0x28, 100.0f, -50.0f, 40.0f);  // centre x, centre z, radius
    write_f32(h + 0x34, 7.0f);               // height
    write_f32(0x800A02AC, 3.0f);
    // 64 is the byte angle, a quarter turn, and the last number, 50, re-arms the timer.
    draws->script_u32({64, 200, 50});
    // The 0.5 scales the radius: 0.5 x 40 = 20, which moves x from 100 to 120 and leaves z at -50.
    // The 0.0 and 1.0 give the factors s = 1.0 and t = 1.5, kept apart so that a size using the
    // wrong one fails.
    draws->script_unit({0.5f, 0.0f, 1.0f});
    call(game::ground_sprite_scatter_tick, h);
    ASSERT_EQ(calls(game::fn::ground_sprite_effect), 1u);
    const auto& k = captured(game::fn::ground_sprite_effect)[0];
    EXPECT_EQ((std::vector<uint32_t>(k.args.begin() + 1, k.args.begin() + 6)), (std::vector<uint32_t>{10, 1, 0, 0x33, 1}));
    EXPECT_NEAR(k.real(0x00), 120.0f, 1e-3f) << "a = 64: x gains d S(0), z d S(64) = 0";
    EXPECT_EQ(k.real(0x04), 7.0f);
    EXPECT_NEAR(k.real(0x08), -50.0f, 1e-3f);
    EXPECT_EQ(k.real(0x0C), 3.0f) << "s = 1.0";
    const auto rom = [this](vaddr a) { return read_f32(a); };
    EXPECT_EQ(k.real(0x10), 1.5f * rom(0x800A02B4)) << "t = 1.5";
    EXPECT_EQ(k.real(0x14), 1.0f * rom(0x800A02B0));
    EXPECT_EQ(k.real(0x18), 1.5f * rom(0x800A02B8));
    EXPECT_EQ(k.real(0x1C), 1.5f * rom(0x800A02BC));
    EXPECT_EQ(k.word(0x20), 0x62311A4Du);
    EXPECT_EQ(k.real(0x38), 0.0f);
    EXPECT_EQ((std::array<float, 3>{k.real(0x3C), k.real(0x40), k.real(0x44)}),
              (std::array<float, 3>{rom(0x800A02A8), rom(0x800A02A0), rom(0x800A02A4)}));
    EXPECT_EQ(k.shalf(0x24), 300);
    EXPECT_EQ((std::vector<uint8_t>(k.record.begin() + 0x26, k.record.begin() + 0x30)),
              (std::vector<uint8_t>{0, 0, 0, 255, 0, 1, 255, 255, 0, 1}));
    EXPECT_EQ(k.byte(0x34), 15);
    EXPECT_EQ(static_cast<int16_t>(read_u16(h + 0x0E)), 75) << "25 + 50 % 51";
    // A refused sprite still re-arms the timer.
    capture(game::fn::ground_sprite_effect, 0, 72, 0);
    // Draws of 0 give the shortest wait, 25 + 0 % 51 = 25. It differs from the 75 left by the
    // first call, so an update that skipped the re-arm would be noticed.
    draws->script_u32({0, 0, 0});
    call(game::ground_sprite_scatter_tick, h);
    EXPECT_EQ(static_cast<int16_t>(read_u16(h + 0x0E)), 25);
}

TEST_F(GroundSpriteEmitters, RingPlacesOnlyOnTheCamerasSide) {
    // Rate: R x 20 x 0.75 x frame time x 1.5; the camera window 1 degree wide.
    write_f32(0x800A02C0, 0.75f);
    write_f32(0x800A02C4, 1.5f);
    write_f32(0x800A02C8, 100.0f);  // axis radius squared
    write_f32(0x800A02D4, 1.0f);
    write_f32(stream_at::frame_time, 0.125f);
    // The squared distance 9 + 16 = 25 is under the axis radius squared of 100. So close to the
    // axis the camera has no useful bearing, and no sprite is placed.
    eye_at_xz(3.0f, 4.0f);  // 25: on the axis
    // The one draw is for the rate: 1.0 x 20 x 0.75 x 0.125 x 1.5 = 2.8125. The attempts are spent
    // although they place nothing, so no backlog builds up while the camera stands on the axis.
    draws->script_unit({1.0f});
    call(game::view_ring_sprite_emitter, h);
    EXPECT_EQ(calls(game::fn::ground_sprite_effect), 0u);
    EXPECT_FLOAT_EQ(read_f32(h + 0x28), 0.8125f) << "2.8125: two attempts used up";

    write_f32(h + 0x28, 0.0f);
    eye_at_xz(0.0f, 100.0f);  // bearing 0 degrees
    write_f32(0x800A02DC, 90.0f);
    write_f32(0x800A02D8, 0.0f);
    write_f32(0x800A02E8, 250.0f);  // the ring's least radius
    // The rate is 2.8125 again, so there are two attempts. The first angle is 0.0 x 90 + 0 = 0 and
    // is followed by the draws for its sprite; the last 1.0 is the second angle, 90, outside the
    // window of 1 degree.
    draws->script_unit({1.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f});
    call(game::view_ring_sprite_emitter, h);
    ASSERT_EQ(calls(game::fn::ground_sprite_effect), 1u) << "angle 0 faces the camera; angle 90 does not";
    const auto& k = captured(game::fn::ground_sprite_effect)[0];
    EXPECT_EQ((std::array<float, 3>{k.real(0x00), k.real(0x04), k.real(0x08)}),
              (std::array<float, 3>{0.0f, -390.0f, 250.0f}))
        << "at angle 0, 250 out along z";
    EXPECT_EQ(k.byte(0x2E), 20);
    EXPECT_EQ(k.word(0x30), 4u);
    EXPECT_EQ(k.byte(0x34), 25);
    EXPECT_EQ(read_f32(made + 0x160), 0.0f);
}

// A ring sprite from its draws, in their order (the accumulator, then per
// attempt the angle; for one facing the camera the radius, f1, f2, the life,
// the acceleration and the byte), every field of its parameters and the
// ring angle kept in the sprite.
TEST_F(GroundSpriteEmitters, RingSpriteFromItsDraws) {
    const auto rom = [this](vaddr a) { return read_f32(a); };
    write_f32(0x800A02C0, 0.0625f);
    write_f32(0x800A02C4, 3.25f);   // rate 20 x 0.0625 x 0.5 x 3.25: 2.03125
    write_f32(h + 0x28, 0.0f);
    write_f32(0x800A02C8, 100.0f);
    write_f32(0x800A02D4, 10.0f);   // the window
    write_f32(0x800A02DC, 40.0f);
    write_f32(0x800A02D8, 2.0f);    // angles 42 (outside), then 4.5
    write_f32(stream_at::frame_time, 0.5f);
    eye_at_xz(0.0f, 100.0f);        // bearing 0
    std::vector<float> polar;
    // The fake returns coordinates that no angle and radius here would give. Finding 11.5 and
    // -22.25 in the record proves that the emitter takes its position from this routine.
    neighbours.fake(game::fn::polar_to_xz_rad, [&](uint8_t* r, recomp_context*) {
        const test::DeclaredCall received = neighbours.last(game::fn::polar_to_xz_rad);
        polar = {received.f32("angle"), received.f32("radius")};
        game::write_f32(r, received.address("x"), 11.5f);
        game::write_f32(r, received.address("z"), -22.25f);
    });
    // After the rate come the angles 1.0 x 40 + 2 = 42, outside the window of 10, and 0.0625 x 40
    // + 2 = 4.5, inside it. The remaining four are the radius, f1, f2 and the acceleration.
    draws->script_unit({1.0f, 1.0f, 0.0625f, 0.5f, 0.25f, 0.75f, 0.375f});
    draws->script_u32({70, 30});
    call(game::view_ring_sprite_emitter, h);
    // R is a unit draw and U a whole number. The rejected angle costs a single R; the other draws
    // follow only for an angle that passes, and the life's U comes before the acceleration's R.
    EXPECT_EQ(draws->order(), "RRRRRRURU");
    EXPECT_EQ(read_f32(h + 0x28), 0.03125f);
    ASSERT_EQ(calls(game::fn::ground_sprite_effect), 1u);
    EXPECT_EQ(polar, (std::vector<float>{4.5f, 0.5f * rom(0x800A02E4) + rom(0x800A02E8)}));
    const auto& k = captured(game::fn::ground_sprite_effect)[0];
    // K multiplies both size factors and the acceleration, but neither the radius nor the fixed
    // height of -390.
    const float K = rom(0x800A02E0);
    const float f1 = (0.25f * rom(0x800A02EC) + rom(0x800A02F0)) * K;
    const float f2 = (0.75f * rom(0x800A02FC) + rom(0x800A0300)) * K;
    EXPECT_EQ((std::array<float, 3>{k.real(0x00), k.real(0x04), k.real(0x08)}), (std::array<float, 3>{11.5f, -390.0f, -22.25f}));
    EXPECT_EQ(k.real(0x0C), rom(0x800A02F4) * f1);
    EXPECT_EQ(k.real(0x10), rom(0x800A0304) * f2);
    EXPECT_EQ(k.real(0x14), rom(0x800A02F8) * f1);
    EXPECT_EQ(k.real(0x18), rom(0x800A0308) * f2);
    EXPECT_EQ(k.real(0x1C), rom(0x800A030C) * f2);
    EXPECT_EQ(k.word(0x20), 0x62311A4Du);
    EXPECT_EQ(k.shalf(0x24), 120) << "50 + 70 % 151";
    EXPECT_EQ((std::vector<uint8_t>(k.record.begin() + 0x26, k.record.begin() + 0x30)),
              (std::vector<uint8_t>{0, 0, 0, 255, 0, 1, 130, 255, 20, 1}));
    EXPECT_EQ(k.word(0x30), 4u);
    EXPECT_EQ(k.byte(0x34), 25);
    EXPECT_EQ(k.real(0x38), 0.375f * 500.0f * K);
    EXPECT_EQ(k.real(0x3C), 0.0f);
    EXPECT_EQ(k.real(0x40), rom(0x800A02CC));
    EXPECT_EQ(k.real(0x44), rom(0x800A02D0));
    EXPECT_EQ(read_f32(made + 0x160), 4.5f) << "the ring angle";
}

// In a split screen both the emitter and the cull look from the camera of
// the view being processed: the whole word, not its top byte.
TEST_F(GroundSpriteEmitters, RingAndCullAskTheEyeOfTheCurrentView) {
    // Stored big-endian, the word 2 has 0 as its top byte, so reading only a byte at this address
    // would ask for view 0.
    write_u32(game::ground_sprite_emitters::current_view_index, 2);
    write_f32(stream_at::frame_time, 1.0f);
    eye_at_xz(0.0f, 0.0f);
    draws->script_unit({1.0f});
    call(game::view_ring_sprite_emitter, h);
    // 40 is above the 5 that the cull shortens a life to, so the cull still has something to
    // decide for this sprite.
    write_u16(made + 0x1C, 40);
    call(game::view_ring_sprite_cull, made);
    const auto& asked = captured(game::fn::camera_eye_position);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].args[0], 2u) << "the emitter";
    EXPECT_EQ(asked[1].args[0], 2u) << "the cull";
}

TEST_F(GroundSpriteEmitters, SpriteCallbacks) {
    const vaddr s = made;
    // Both sizes are halved by the 0.5 at 0x150. Two halves of 40 survive, while 19 or 19.99 in
    // just one of the two ends the sprite, so both sizes are tested.
    const struct {
        float a, b;
        uint32_t lives;
    } rows[] = {{40.0f, 40.0f, 1}, {19.0f, 40.0f, 0}, {40.0f, 19.99f, 0}};
    for (const auto& row : rows) {
        write_f32(s + 0x2C, row.a);
        write_f32(s + 0x30, row.b);
        write_f32(s + 0x150, 0.5f);
        write_f32(s + 0x38, 0.0f);
        write_f32(s + 0x50, 2.0f);
        write_f32(s + 0x4C, 4.0f);
        write_f32(stream_at::frame_time, 1.0f);
        EXPECT_EQ(U32(call(game::sprite_shrink_rise_update, s)), row.lives) << row.a << " " << row.b;
        // The size, height and speed are checked in every row: they are written even in the update
        // that answers 0.
        EXPECT_EQ(read_f32(s + 0x2C), row.a / 2);
        EXPECT_EQ(read_f32(s + 0x38), 4.0f) << "2 x 1 + 0.5 x 4 x 1";
        EXPECT_EQ(read_f32(s + 0x50), 6.0f);
    }
    // The rise v t + 0.5 a t t is summed before it joins the height: the
    // height plus v t first comes out a step lower.
    write_f32(s + 0x38, 101.3f);
    write_f32(s + 0x50, 5.1f);
    write_f32(s + 0x4C, 9.3f);
    write_f32(stream_at::frame_time, 1.3f);
    call(game::sprite_shrink_rise_update, s);
    EXPECT_EQ(read_f32(s + 0x38), 115.78850555419922f);
    EXPECT_EQ(read_f32(s + 0x50), 17.190000534057617f);

    write_f32(0x800A0310, 100.0f);
    write_f32(0x800A0314, 45.0f);
    // The eye at 0, 0 or 1, 1 is on the axis, 2 being under 100. At 0, 100 the bearing is 0, so a
    // sprite at 30 lies within the window of 45 and one at 60 does not. Lives of 5 and 3 stay as
    // they are: the cull only shortens a life to 5 and never lengthens it.
    const struct {
        int16_t life;
        float x, z, angle;
        int16_t after;
    } cull[] = {{5, 0, 0, 0, 5}, {3, 0, 0, 0, 3}, {40, 1, 1, 0, 5}, {40, 0, 100, 30, 40}, {40, 0, 100, 60, 5}};
    for (const auto& row : cull) {
        write_u16(s + 0x1C, static_cast<uint16_t>(row.life));
        write_f32(s + 0x160, row.angle);
        eye_at_xz(row.x, row.z);
        // The answer is 1 even for a culled sprite. The cull does not remove it at once but lets
        // it run out over its last 5 ticks.
        EXPECT_EQ(U32(call(game::view_ring_sprite_cull, s)), 1u);
        EXPECT_EQ(static_cast<int16_t>(read_u16(s + 0x1C)), row.after) << row.life << " " << row.angle;
    }
}

} // namespace
