// Templated effects through the real template-effect creator (object classes
// by kind), streaks, randomised effects and template objects over recording
// creators: the fixed streak length, the split origin of the template
// objects, and counts that make nothing.
#include <cmath>
#include <functional>

#include "game/effects/template_effects.h"
#include "game/attach_effects/lit_effects.h"
#include "game/attach_effects/streak_effect.h"
#include "game/behaviours/block2/ambient_effects.h"
#include "game/effects/particles.h"
#include "game/fire_effects/impact_effects.h"
#include "game/modes/object_lists.h"
#include "game/modes/sprite_objects.h"
#include "piece_burst_fixture.h"

namespace template_bursts_test {

using game::float_bits;
namespace et = game::effect_template;

// The real effect creator runs here over a fake object_create, so those tests read the finished
// object in memory. The streak, template-object and random-effect creators are only recorded, and
// their tests read the records and arguments they were handed.
class TemplateBurst : public PieceBurstFixture {
protected:
    void SetUp() override {
        PieceBurstFixture::SetUp();
        // object_create(class, group, size, ...): a fresh object each time.
        neighbours.fake(game::fn::object_create, [this](uint8_t*, recomp_context* c) {
            classes.push_back(neighbours.last(game::fn::object_create).u32("cls"));
            // Objects lie object_stride apart. next_object moves on after its use here, so the
            // tests find the newest object at next_object - 1.
            const vaddr object = made_objects + object_stride * next_object++;
            clear(object, object_stride);
            c->r2 = game::reg_of(object);
        });
        // The second argument is how many bytes of the handed record to keep, so the offsets a
        // test reads must stay below it. The random-effect creator keeps none; its test looks at
        // the call's arguments.
        creator(game::fn::class83_effect_create.address, 60);
        creator(game::fn::object_create_from_template56.address, 56);
        creator(game::fn::effect_template_random.address, 0);
    }
    // Classes asked of object_create, oldest first. The list grows across calls, so a test with
    // several cases clears it before each.
    std::vector<uint32_t> classes;
};

TEST_F(TemplateBurst, EffectKindsPickTheirObjectClasses) {
    struct Case {
        uint8_t kind;
        uint32_t object_class;
    };
    // Kinds 1 and 2 have classes of their own. Kinds 0 and 3 lie on either side of them and both
    // give 43.
    for (const Case c : {Case{1, 82}, Case{2, 71}, Case{0, 43}, Case{3, 43}}) {
        SCOPED_TRACE(int{c.kind});
        classes.clear();
        put_h(record + 0x00, 2);
        write_u8(record + 0x64, c.kind);
        write_u32(record + 0x68, 0xC0FFEE00);
        put_f(record + 0x30, 3.0f);
        call(game::ring_effect_burst, record, 0x5Au, 0x1FEu, 4u);
        EXPECT_EQ(classes, (std::vector<uint32_t>{c.object_class, c.object_class}));
        const vaddr effect = made_objects + object_stride * (next_object - 1);
        EXPECT_EQ(read_u32(effect + 0xA8), 0xC0FFEE00u) << "the 4-byte payload";
        // The template lies at object + 0x10, so 0x66 is an offset in the template. The value is
        // the burst's second argument.
        EXPECT_EQ(read_u8(effect + 0x10 + 0x66), 0x5A);
        EXPECT_EQ(read_f32(effect + 0x10 + et::width.offset), 3.0f);
    }
    // Per effect: yaw, pitch, speed, timer, frame speed, size, fall, alpha.
    EXPECT_EQ(draws->order().substr(0, 9), "UUURUURRU");
}

TEST_F(TemplateBurst, RingEffectsCopyTheirFieldsAndReadInterleavedAngles) {
    put_h(record + 0x00, 1);
    // Each byte holds its own offset, so a value read back names its source: 0x0607 comes from
    // record +0x06 and +0x07. The drawn fields are then overwritten with known minimums and zero
    // ranges.
    for (uint32_t i = 0x04; i < 0x30; i++) write_u8(record + i, static_cast<uint8_t>(i));
    for (uint32_t i = 0x5C; i < 0x64; i++) write_u8(record + i, static_cast<uint8_t>(i));
    put_h(record + 0x10, 30);  // timer 30 + draw % 1
    put_h(record + 0x12, 0);
    write_u32(record + 0x14, 7);  // frame speed 7 + draw % 1
    write_u32(record + 0x18, 0);
    write_u8(record + 0x23, 90);  // alpha 90 + draw % 1
    write_u8(record + 0x24, 0);
    // Yaw minimum 0, pitch minimum 64, both ranges 0: a range read from a
    // minimum's place would move the angle by the scripted draw.
    put_h(record + 0x44, 0);
    put_h(record + 0x46, 64);
    put_h(record + 0x48, 0);
    put_h(record + 0x4A, 0);
    put_f(record + 0x4C, 6.0f);
    // The first word goes to the count, the next two to yaw and pitch. With zero ranges the two 5s
    // must leave the angles at 0 and 64.
    draws->script_u32({0, 5, 5});
    call(game::ring_effect_burst, record, 0x5Au, 0x1FEu, 4u);
    const vaddr t = made_objects + object_stride * (next_object - 1) + 0x10;
    EXPECT_EQ(read_u8(t + 0x1D), 0x04);
    EXPECT_EQ(read_u16(t + 0x08), 0x0607);
    EXPECT_EQ(read_u32(t + 0x00), 0x08090A0Bu);
    EXPECT_EQ(read_u32(t + 0x04), 0x0C0D0E0Fu);
    // Template +0x14 to +0x1A take record +0x1C to +0x22. The run stops there because the next
    // template byte, +0x1B, is the drawn alpha, checked further down as 90.
    for (uint32_t i = 0; i < 7; i++) EXPECT_EQ(read_u8(t + 0x14 + i), 0x1C + i) << "template +0x" << std::hex << 0x14 + i;
    EXPECT_EQ(read_u8(t + 0x1C), 0x25);
    EXPECT_EQ((std::vector<uint32_t>{read_u16(t + 0x1E), read_u16(t + 0x20), read_u16(t + 0x22), read_u32(t + 0x24)}),
              (std::vector<uint32_t>{0x2627, 0x2829, 0x2A2B, 0x2C2D2E2F}));
    EXPECT_EQ(read_u32(t + 0x58), 0x5C5D5E5Fu);
    // The two byte pairs change places: record +0x62 and +0x63 come first in the template, +0x60
    // and +0x61 second.
    EXPECT_EQ((std::vector<uint32_t>{read_u8(t + 0x60), read_u8(t + 0x61), read_u8(t + 0x62), read_u8(t + 0x63)}),
              (std::vector<uint32_t>{0x62, 0x63, 0x60, 0x61}));
    EXPECT_EQ((std::vector<uint32_t>{read_u16(t + 0x0A), read_u32(t + 0x10), read_u8(t + 0x1B)}),
              (std::vector<uint32_t>{30, 7, 90}));
    const game::Vec3 v = game::read_vec3(rdram, t + 0x48);
    const game::Vec3 want = direction(0, 64, 6.0f);
    EXPECT_NEAR(v.x, want.x, 1e-4f);
    EXPECT_NEAR(v.y, want.y, 1e-4f);
    EXPECT_NEAR(v.z, want.z, 1e-4f);
}

TEST_F(TemplateBurst, StreaksAreTenLongAndGoToGroupZero) {
    put_h(record + 0x00, 3);
    put_h(record + 0x14, 255);  // any yaw
    put_h(record + 0x16, 255);  // any pitch
    write_u8(record + 0x46, 1);
    game::write_vec3(rdram, record + 0x04, {1.0f, 2.0f, 3.0f});
    call(game::class83_effect_burst, record, 0x1FEu);
    const auto& streaks = records[game::fn::class83_effect_create.address];
    // The test stops here on a wrong count, since with no streaks the loop below would check
    // nothing and pass.
    ASSERT_EQ(streaks.size(), 3u);
    for (const auto& s : streaks) {
        const float x = real(s, 0x0C), y = real(s, 0x10), z = real(s, 0x14);
        EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 10.0f, 1e-4f);
        EXPECT_EQ(real(s, 0x04), 2.0f);
    }
    // The burst is given the tag 0x1FE and the creator gets 0xFE: only the low byte is passed on.
    const auto c = neighbours.calls_to(game::fn::class83_effect_create).at(0);
    EXPECT_EQ((std::vector<uint32_t>{c.u32("kind"), c.u32("tail"), c.u32("tag"), c.u32("group")}),
              (std::vector<uint32_t>{1, 0, 0xFE, 0}));
    // Per streak: yaw, pitch, head speed, tail speed, life, width, fade.
    EXPECT_EQ(draws->order(), "U" "UURRURU" "UURRURU" "UURRURU");

    // The interleaved angle fields: yaw minimum, pitch minimum, yaw range,
    // pitch range.
    records.clear();
    put_h(record + 0x00, 1);
    put_h(record + 0x10, 0);
    put_h(record + 0x12, 64);
    put_h(record + 0x14, 0);
    put_h(record + 0x16, 0);
    draws->script_u32({0, 9, 9});
    call(game::class83_effect_burst, record, 0x1FEu);
    // The records were cleared after the first burst, so entry 0 is the new streak.
    const auto& s = records[game::fn::class83_effect_create.address].at(0);
    const game::Vec3 want = direction(0, 64, 10.0f);
    EXPECT_NEAR(real(s, 0x0C), want.x, 1e-4f);
    EXPECT_NEAR(real(s, 0x10), want.y, 1e-4f);
    EXPECT_NEAR(real(s, 0x14), want.z, 1e-4f);
}

// Each axis is kept as a whole halfword and a byte of 1/256 steps. 10.75 becomes 10 and 0.75 x 256
// = 0xC0; 0.25 becomes 0 and 0x40. -3.5 becomes -3 and 0x80, so the whole part is cut toward zero,
// not rounded down to -4.
TEST_F(TemplateBurst, TemplateObjectsSplitTheOriginAndShareIt) {
    game::write_vec3(rdram, record, {10.75f, -3.5f, 0.25f});
    // The origin fills the first twelve bytes of this record, so the count sits at +0x0C and not
    // at +0x00 as in the other bursts of this fixture.
    put_h(record + 0x0C, 3);
    put_h(record + 0x12, 255);
    put_f(record + 0x18, 20.0f);
    write_u8(record + 0x3C, 0x80);
    write_u8(record + 0x29, 200);
    call(game::template56_ring, record, 0x1FEu, 6u);
    const auto& objects = records[game::fn::object_create_from_template56.address];
    ASSERT_EQ(objects.size(), 3u);
    for (const auto& t : objects) {
        EXPECT_EQ(half(t, 0x10), 10);
        EXPECT_EQ(half(t, 0x12), -3);
        EXPECT_EQ(half(t, 0x14), 0);
        EXPECT_EQ((std::vector<uint32_t>{t[0x1C], t[0x1D], t[0x1E]}), (std::vector<uint32_t>{0xC0, 0x80, 0x40}));
        EXPECT_EQ((std::vector<uint32_t>{t[0x2C], t[0x2D], t[0x2E]}), (std::vector<uint32_t>{0x80, 0x80, 0x80}));
        EXPECT_EQ(half(t, 0x34), 200) << "a byte widened";
    }
    const auto c = neighbours.calls_to(game::fn::object_create_from_template56).at(0);
    EXPECT_EQ((std::vector<uint32_t>{c.u32("use_alt_class"), c.u32("extra"), c.u32("end_hook"), c.u32("tag"), c.u32("group")}),
              (std::vector<uint32_t>{0, 0, 0xFFFFFFFF, 0xFE, 6}));
}

// The directions come from the game's dir_from_angles, so a routine put in
// its place reaches every piece: a fake that answers its own yaw, pitch and
// length as the vector shows each word reaching it and its answer used.
TEST_F(TemplateBurst, DirectionsComeFromTheAngleRoutine) {
    // The arguments themselves become the vector: x is the yaw, y the pitch and z the length, with
    // no trigonometry to blur which word arrived where.
    neighbours.fake(game::fn::dir_from_angles, [this](uint8_t*, recomp_context*) {
        const auto c = neighbours.last(game::fn::dir_from_angles);
        game::write_vec3(rdram, c.address("out"), {float(c.u32("yaw")), float(c.u32("pitch")), c.f32("length")});
    });
    // The direction each burst hands on: the effect's velocity (template
    // +0x48), the streak's direction (+0x0C) and the template object's three
    // truncated velocity halfwords (x +0x16, y +0x20, z +0x18).
    const auto effect_velocity = [this] {
        return game::read_vec3(rdram, made_objects + object_stride * (next_object - 1) + 0x10 + 0x48);
    };
    const auto streak_direction = [this] {
        const auto& r = records[game::fn::class83_effect_create.address].at(0);
        return game::Vec3{real(r, 0x0C), real(r, 0x10), real(r, 0x14)};
    };
    const auto object_velocity = [this] {
        const auto& r = records[game::fn::object_create_from_template56.address].at(0);
        return game::Vec3{float(half(r, 0x16)), float(half(r, 0x20)), float(half(r, 0x18))};
    };
    struct Case {
        const char* name;
        // Record offsets that the loop fills. The layouts differ: the pitch follows the yaw by two
        // bytes in the first two bursts and by four in the template objects.
        uint32_t count_at, yaw_at, pitch_at, speed_at;  // speed_at 0: none
        // The length expected back. The speed written is 6.75, but the template objects keep their
        // velocity in halfwords, so theirs is cut to 6, and the streaks have their fixed 10.
        float length;
        std::function<void()> run;
        std::function<game::Vec3()> direction;
    };
    const Case cases[] = {
        {"templated effects", 0x00, 0x44, 0x46, 0x4C, 6.75f, [this] { call(game::ring_effect_burst, record, 0u, 0u, 0u); },
         effect_velocity},
        {"streaks", 0x00, 0x10, 0x12, 0, 10.0f, [this] { call(game::class83_effect_burst, record, 0u); },
         streak_direction},
        {"template objects", 0x0C, 0x10, 0x14, 0x18, 6.0f, [this] { call(game::template56_ring, record, 0u, 0u); },
         object_velocity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(record, 0x100);
        records.clear();
        neighbours.clear_calls();
        put_h(record + c.count_at, 1);
        put_h(record + c.yaw_at, 37);
        put_h(record + c.pitch_at, 21);
        // Without this check the streaks' speed_at of 0 would send the float to record +0x00, over
        // the count just written.
        if (c.speed_at != 0) put_f(record + c.speed_at, 6.75f);
        c.run();
        // One piece means one call. This has to hold before c.direction(), which reads the piece
        // that the burst made.
        ASSERT_EQ(neighbours.count(game::fn::dir_from_angles), 1u);
        const game::Vec3 v = c.direction();
        EXPECT_EQ(v.x, 37.0f) << "the yaw";
        EXPECT_EQ(v.y, 21.0f) << "the pitch";
        EXPECT_EQ(v.z, c.length) << "the length";
    }
}

TEST_F(TemplateBurst, SpraysWithCountsNotAboveZeroMakeNothing) {
    // Each of the two calls draws its count and stops, which leaves one U per call. The -2 shows
    // that a negative count is refused as well as 0.
    for (int16_t count : {0, -2}) {
        put_h(record + 0x00, count);
        call(game::effect_spray_ranges, record, 0x1FEu, 1u);
    }
    EXPECT_EQ(neighbours.count(game::fn::effect_template_random), 0u);
    EXPECT_EQ(draws->order(), "UU");

    // The draw log is not cleared here, so the order expected at the end still begins with the two
    // U of the empty sprays.
    put_h(record + 0x00, 1);
    // The stored word itself is handed on as the position address, not the address of this field.
    write_u32(record + 0x04, 0x80600380);
    put_f(record + 0x20, 4.5f);
    put_f(record + 0x34, 1.0f);  // argument 8 always 1
    write_u32(record + 0x38, 77);
    call(game::effect_spray_ranges, record, 0x1FEu, 1u);
    const auto c = neighbours.calls_to(game::fn::effect_template_random).at(0);
    EXPECT_EQ(c.address("position"), 0x80600380u);
    EXPECT_EQ(c.f32("tail"), 4.5f);
    EXPECT_EQ((std::vector<uint32_t>{c.u32("flag"), c.address("floor"), c.u32("tag"), c.u32("group")}),
              (std::vector<uint32_t>{1, 77, 0xFE, 1}));
    // The count, then a full-circle yaw, pitch, speed, a3, a5, a6, a7, a8.
    EXPECT_EQ(draws->order(), "UU" "U" "UURRUURR");
}

} // namespace template_bursts_test

namespace records_start_clean_test {

// Every record a burst builds on its stack and hands on starts from zero:
// with the stack below sp full of set bytes, the bytes no field names reach
// the creators as 0.
class RecordsStartClean : public PieceBurstFixture {
protected:
    // The stack grows downwards from r29, so the 0x2000 bytes below it are where a burst's frame
    // and its record will lie. The words from sp upwards stay untouched.
    void dirty_stack() {
        const vaddr sp = U32(ctx.r29);
        for (vaddr a = sp - 0x2000; a < sp; a += 4) write_u32(a, 0xFFFFFFFF);
    }
};

TEST_F(RecordsStartClean, OverADirtyStack) {
    struct Case {
        const char* name;
        vaddr creator;
        uint32_t size;
        std::function<void()> run;
        // Offsets expected to arrive as 0. Each must be below size, or the check would read past
        // the copied record.
        std::vector<uint32_t> unnamed;
        uint32_t count_at = 0;   // a count of one there
        bool count_is_half = false;
    };
    const Case cases[] = {
        {"sprite-list particle", game::fn::particle_spawn.address, 124,
         [&] {
             write_u32(ids, 1);
             call(game::particle_burst_sprite_list, record, ids, scales, 1u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u,
                  0u, 0u);
         },
         {0x5C, 0x5D, 0x5E, 0x5F, 0x62, 0x64, 0x6A, 0x6C, 0x70}},
        {"level ring particle", game::fn::particle_spawn_simple.address, 124,
         [&] {
             call(game::particle_ring_spawn, record, game::float_bits(1.0f), 0u, 0u, game::float_bits(1.0f), 0u, 0u);
         },
         {0x10, 0x18, 0x34, 0x4C, 0x58, 0x62, 0x6C}},
        {"templated effect", game::fn::effect_from_template.address, 112,
         [&] { call(game::ring_effect_burst, record, 0u, 0u, 0u); },
         {0x0C, 0x3C, 0x40, 0x44, 0x5F, 0x64, 0x6C},
         0,
         true},
        {"template object", game::fn::object_create_from_template56.address, 56,
         [&] { call(game::template56_ring, record, 0u, 0u); },
         {0x02, 0x04, 0x08, 0x0C, 0x30, 0x32, 0x36},
         0x0C,
         true},
        {"sprite piece", game::fn::flutter_sprite_spawn.address, 52, [&] {
             // Written inside run because the loop clears the record before it calls run.
             write_u8(record + 0x30, 0xFF);
             call(game::sprite_piece_burst, record, 0u, 0u);
         },
         {0x2C, 0x2D, 0x2E, 0x2F}},
        {"model piece template", game::fn::lit_matrix_motion_create.address, 88,
         [&] { call(game::func_15152520, record, 0u, 0u); }, {0x01, 0x05, 0x10, 0x2C, 0x38, 0x3C, 0x40, 0x50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(record, 0x100);
        if (c.count_is_half) {
            // The width matters in big-endian memory. A word of 1 has 0 in its first halfword, so
            // a halfword count would read 0, while a halfword of 1 read as a word would be
            // 0x10000.
            put_h(record + c.count_at, 1);
        } else {
            write_u32(record + c.count_at, 1);
        }
        creator(c.creator, c.size);
        // Dirtied after the set-up and right before the run, so the burst's own frame lands on the
        // set bytes. Any byte it fails to clear then reads 0xFF in the check below.
        dirty_stack();
        records.clear();
        c.run();
        ASSERT_EQ(records[c.creator].size(), 1u);
        for (uint32_t at_byte : c.unnamed) EXPECT_EQ(records[c.creator][0][at_byte], 0) << "byte " << at_byte;
    }
}

} // namespace records_start_clean_test
