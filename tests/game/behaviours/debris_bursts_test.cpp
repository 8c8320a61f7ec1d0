// The segment slide, the camera-bound handler object and the death debris
// bursts over recording services.
#include "death_effect_fixture.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/char_bounds.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/attach_effects/screen_template.h"
#include "game/behaviours/block1/debris_bursts.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/modes/object_lists.h"

namespace bd = game::debris_burst_data;

// Runs the slide, camera emitter, sprite and death burst routines on planted memory and compares
// the fields they leave or the calls they make. A test plants constants and an object, runs a
// routine, then reads memory or the captured argument blocks. SetUp has to come first, because it
// replaces the burst services with captures and gives the bounds service a fake that writes a
// centre. The tuning floats are numbered from 500 upwards, so a value found in a block tells which
// table entry it came from. CameraSprites works the same way, with random draws scripted before
// the call.
class DebrisBursts : public test::DeathEffectFixture {
protected:
    static constexpr game::vaddr dbobj = 0x80540000;
    void SetUp() override {
        DeathEffectFixture::SetUp();
        capture(game::fn::particle_burst_sprite_list, 0, 0x44);
        capture(game::fn::particle_burst_from_ranges, 0, 0x3C);
        capture(game::fn::debris_burst_from_ranges, 1, 0x44);
        for (uint32_t i = 0; i < 14; i++) write_f32(bd::burst_floats + 4 * i, 500.0f + static_cast<float>(i));
        // The bounds put the centre 40 above the character.
        neighbours.fake(game::fn::char_bounds, [this](uint8_t* r, recomp_context* c) {
            // The fake finds its arguments by declared name and raises y alone, so a burst placed
            // at the character itself instead of the centre would show a y 40 too low.
            const test::DeclaredCall received = neighbours.last(game::fn::char_bounds);
            const game::vaddr ch = received.address("character");
            const game::vaddr out = received.address("centre");
            game::write_f32(r, out, game::read_f32(r, ch + 0x14));
            game::write_f32(r, out + 4, game::read_f32(r, ch + 0x18) + 40.0f);
            game::write_f32(r, out + 8, game::read_f32(r, ch + 0x1C));
        });
    }
    // A segment from (0, 100, -1000) to (1600, 100, 1000) at `phase` with `rate`.
    void segment(int16_t phase, int16_t rate) {
        // Clears 160 bytes first so that nothing from an earlier slide in the same test carries
        // over. The ends then lie at +0x7C as six shorts, start before finish.
        for (game::vaddr a = dbobj; a < dbobj + 160; a += 4) write_u32(a, 0);
        const int16_t ends[] = {0, 100, -1000, 1600, 100, 1000};
        for (uint32_t i = 0; i < 6; i++) write_u16(dbobj + 0x7C + 2 * i, static_cast<uint16_t>(ends[i]));
        write_u16(dbobj + 0x3C, static_cast<uint16_t>(rate));
        write_u16(dbobj + 0x3E, static_cast<uint16_t>(phase));
    }
    std::array<int16_t, 3> position() {
        return {static_cast<int16_t>(read_u16(dbobj + 0x10)), static_cast<int16_t>(read_u16(dbobj + 0x12)),
                static_cast<int16_t>(read_u16(dbobj + 0x14))};
    }
};

namespace {

TEST_F(DebrisBursts, SlideOvershootsOnceThenRestsOnTheEnd) {
    // With no decay the rate stays 1024, so one tick takes the phase from 16000 to 17024. The
    // position is worked out from that value, about x 1662, and the phase is held to 16384 when
    // stored, so the overshoot lasts one call.
    write_f32(bd::slide_decay, 0.0f);
    write_u32(game::behaviours_at::frame_ticks, 1);
    segment(16000, 1024);
    call(game::dbobj_segment_slide, dbobj);
    EXPECT_GT(position()[0], 1600) << "past the end for this call";
    EXPECT_GT(position()[2], 1000);
    EXPECT_EQ(read_u16(dbobj + 0x3E), 16384);
    EXPECT_EQ(read_u16(dbobj + 0x3C), 1024);
    segment(16384, 0);
    call(game::dbobj_segment_slide, dbobj);
    EXPECT_EQ(position(), (std::array<int16_t, 3>{1600, 100, 1000})) << "rate 0 stays where the phase puts it";
}

TEST_F(DebrisBursts, SlideRateDecaysAndScalesWithTicks) {
    // The decay applies first and once per call, not once per tick: 4096 is halved to 2048, and
    // the phase then advances by 2048 * 2 ticks = 4096. That is a quarter of 16384, giving x 1600
    // / 4 = 400 and z -1000 + 2000 / 4 = -500.
    write_f32(bd::slide_decay, 0.5f);
    write_u32(game::behaviours_at::frame_ticks, 2);
    segment(0, 4096);
    call(game::dbobj_segment_slide, dbobj);
    EXPECT_EQ(read_u16(dbobj + 0x3C), 2048);
    EXPECT_EQ(read_u16(dbobj + 0x3E), 4096);
    EXPECT_EQ(position(), (std::array<int16_t, 3>{400, 100, -500}));
}

TEST_F(DebrisBursts, CameraEmitterKeepsItsCamera) {
    capture(game::fn::spawn_simple_object, 0, 0, 0x80550000);
    // The pattern makes sure that the 0 expected at +0x2C comes from the spawn routine's own
    // write. That field is the wait, so a new emitter fires on its first tick.
    for (game::vaddr a = 0x80550000; a < 0x80550030; a += 4) write_u32(a, 0xAAAAAAAA);
    call(game::camera_emitter_spawn, 0x80560000u, 0x1FFu, 1u);
    const auto& k = captured(game::fn::spawn_simple_object).at(0);
    // The 0x1FF passed in arrives as 0xFF, its low byte.
    EXPECT_EQ((std::vector<uint32_t>(k.args.begin(), k.args.begin() + 9)),
              (std::vector<uint32_t>{300, 0xFFFFFFFF, 79, 0xFFFFFFFF, 0, 60, 8, 0xFF, 1}));
    EXPECT_EQ(read_u32(0x80550028), 0x80560000u);
    EXPECT_EQ(read_u16(0x8055002C), 0);
    capture(game::fn::spawn_simple_object, 0, 0, 0);
    call(game::camera_emitter_spawn, 0x80560000u, 3u, 1u);  // refused: nothing written anywhere
}

TEST_F(DebrisBursts, DeathBurstsFromTheBoundsCentre) {
    const game::vaddr c = make_character(121);
    // The two scales differ so that their mean, (2 + 3) / 2 = 2.5, can be told from either one.
    write_f32(c + 0x14C, 2.0f);
    write_f32(c + 0x150, 3.0f);
    call(game::type_death_debris_bursts, c, 0x44u, 1u);
    ASSERT_EQ(calls(game::fn::particle_burst_sprite_list), 1u);
    const auto& g = captured(game::fn::particle_burst_sprite_list)[0];
    // A count is a base word followed by the spread that may be added to it, so a 0 in the second
    // word fixes the number.
    EXPECT_EQ(g.word(0x00), 10u);
    EXPECT_EQ(g.word(0x04), 0u) << "always 10 particles";
    EXPECT_EQ(g.real(0x0C), 90.0f) << "the bounds centre";
    EXPECT_EQ(g.shalf(0x18), -64);
    // Entry 0 of the numbered floats. The ranged burst below shows entry 5 and the debris bursts
    // entries 8 and 13, so a wrong table offset would show up as a wrong number.
    EXPECT_EQ(g.real(0x24), 500.0f);
    EXPECT_EQ(g.real(0x30), 2.5f) << "the mean scale";
    EXPECT_EQ(g.real(0x3C), 1.0f);
    EXPECT_EQ(g.byte(0x40), 11);
    EXPECT_EQ((std::vector<uint32_t>(g.args.begin() + 1, g.args.begin() + 15)),
              (std::vector<uint32_t>{bd::grouped_sprites, bd::grouped_scales, 10, 0, 0, 0, 1, 0xFFFFFFFF,
                                     g.address("collision"), game::float_bits(55.0f), 0, 0, 0x44, 1}));
    const auto& r = captured(game::fn::particle_burst_from_ranges).at(0);
    EXPECT_EQ(r.word(0x00), 17u);
    EXPECT_EQ(r.word(0x04), 9u) << "17 to 26";
    EXPECT_EQ(r.real(0x30), 505.0f);
    EXPECT_EQ(r.f32("start_offset"), 10.0f);
    EXPECT_EQ((std::vector<uint32_t>{r.address("ids"), r.address("scales")}),
              (std::vector<uint32_t>{bd::ranged_sprites, bd::ranged_scales}));
    EXPECT_EQ(r.words({"n", "switch_100000", "tag", "group"}), (std::vector<uint32_t>{1, 0, 0x44, 1}));
    ASSERT_EQ(calls(game::fn::debris_burst_from_ranges), 3u);
    const uint8_t kinds[] = {0, 2, 10};
    // The order is checked too, as call i is compared with kinds[i]. Apart from the kind byte at
    // +0x34, the three calls must agree in everything read here.
    for (uint32_t i = 0; i < 3; i++) {
        const auto& d = captured(game::fn::debris_burst_from_ranges)[i];
        EXPECT_EQ(d.byte(0x34), kinds[i]);
        EXPECT_EQ(d.shalf(0x24), 4);
        EXPECT_EQ(d.shalf(0x26), 3) << "4 to 7 chunks";
        EXPECT_EQ(d.real(0x0C), 508.0f);
        EXPECT_EQ(d.real(0x20), 513.0f);
        EXPECT_EQ(d.real(0x38), 0.5f);
        EXPECT_EQ(d.address("collision"), g.address("collision")) << "one floor contact for all";
        EXPECT_EQ(d.u32("tag"), 0x44u);
    }
    const size_t before = service_calls();
    call(game::type_death_debris_bursts, 0u, 0x44u, 1u);
    EXPECT_EQ(service_calls(), before) << "no character, no burst";
}

} // namespace

// The camera emitter's sprites: one per 25 to 175 ticks, rising to 120.
class CameraSprites : public test::DeathEffectFixture {
protected:
    using vaddr = game::vaddr;
    static constexpr vaddr o = 0x80550000, camera = 0x80560000, data = 0x80557000, sprite = 0x80558000;
    void SetUp() override {
        DeathEffectFixture::SetUp();
        // The clear must come before the writes at +0x0C and +0x28, which lie inside it. It leaves
        // the wait at +0x2C at 0, which lets the first tick fire.
        for (vaddr a = o; a < o + 0x30; a += 4) write_u32(a, 0);
        write_u8(o + 0x0C, 0x31);
        write_u32(o + 0x28, camera);
        write_u8(camera + 0x23D, 2);
        // A rise speed is the first entry times a draw, plus the second: a draw of 0.5 gives 4 *
        // 0.5 + 1 = 3.
        write_f32(bd::rise_speeds, 4.0f);
        write_f32(bd::rise_speeds + 4, 1.0f);
        write_u32(game::behaviours_at::frame_ticks, 1);
        // Answers 0, which stands for a refused creation. A test that wants a sprite captures the
        // service again with an address.
        capture(game::fn::effect_template_create, 0, 88, 0);
        capture(game::fn::object_destroy, 0, 0);
    }
};

TEST_F(CameraSprites, FirstTickFiresAndARefusalStillRearms) {
    draws->script_unit({0.5f, 0.0f, 1.0f, 0.5f});
    // Both integer draws get a fixed amount added: 55 becomes the byte 155 at +0x1E, and 150
    // becomes a wait of 150 + 25 = 175.
    draws->script_u32({55, 150});
    call(game::camera_sprite_spawner_tick, o);
    ASSERT_EQ(calls(game::fn::effect_template_create), 1u);
    const auto& t = captured(game::fn::effect_template_create)[0];
    EXPECT_EQ(t.real(0x00), 0.0f);
    EXPECT_EQ(t.real(0x04), -120.0f);
    EXPECT_EQ(t.real(0x0C), 26.0f);
    EXPECT_EQ(t.byte(0x1E), 155);
    EXPECT_EQ(t.byte(0x44), 2) << "the camera's index";
    // Every word of the template: the fixed look (flags 49 make class 87),
    // the draws in their places, the bytes not named left 0.
    using game::float_bits;
    const uint32_t words[22] = {float_bits(0.0f), float_bits(-120.0f), float_bits(3.0f), float_bits(26.0f),
                                0xAB0003E8, 0x00310001, 0x00FF07FF, 0xFFFF9BFF, 0xFFFFFFFF, 0,
                                0x00200004, 0x001F0601, 3, 34, 128, 32, 0x00070000, 0x02000000,
                                float_bits(1.0f), float_bits(1.0f), 0, 0};
    for (uint32_t i = 0; i < 22; i++) EXPECT_EQ(t.word(4 * i), words[i]) << "template +0x" << std::hex << 4 * i;
    EXPECT_EQ((std::vector<uint32_t>(t.args.begin() + 1, t.args.begin() + 7)), (std::vector<uint32_t>{10, 0, 0, 88, 0x31, 0}));
    EXPECT_EQ(read_u16(o + 0x2C), 175) << "refused, and re-armed all the same";
    call(game::camera_sprite_spawner_tick, o);
    EXPECT_EQ(calls(game::fn::effect_template_create), 1u) << "waiting";
}

TEST_F(CameraSprites, MadeSpriteKeepsItsCameraAndRises) {
    capture(game::fn::effect_template_create, 0, 88, sprite);
    for (vaddr a = sprite + 0x70; a < sprite + 0xC8; a += 4) write_u32(a, 0xAAAAAAAA);
    draws->script_unit({0.0f, 0.0f, 0.0f, 0.5f});
    call(game::camera_sprite_spawner_tick, o);
    EXPECT_EQ(read_u32(sprite + 0x70), camera);
    EXPECT_EQ(read_u16(sprite + 0x7C), 0) << "tail bytes +0x0C and +0x0D";
    EXPECT_EQ(read_f32(sprite + 0x80), 3.0f);
    // The speed of 3 is scaled by the frame time: 118 + 3 * 0.5 = 119.5, then 3 / 6 more makes
    // exactly 120, and another 0.5 makes 120.5. The limit itself still answers 1.
    write_f32(sprite + 0x14, 118.0f);
    write_f32(game::behaviours_at::frame_time, 0.5f);
    EXPECT_EQ(U32(call(game::camera_sprite_rise, sprite)), 1u) << "at 119.5";
    write_f32(game::behaviours_at::frame_time, 1.0f / 6.0f);
    EXPECT_EQ(U32(call(game::camera_sprite_rise, sprite)), 1u) << "exactly 120";
    EXPECT_EQ(U32(call(game::camera_sprite_rise, sprite)), 0u) << "above 120";
    // With no speed the height stays at 120.5, so the answer depends on where the sprite is and
    // not on whether it moved.
    write_f32(sprite + 0x80, 0.0f);
    EXPECT_EQ(U32(call(game::camera_sprite_rise, sprite)), 0u);
}

TEST_F(CameraSprites, CameraChangeOrOwnerRemovalEndsOnlyItsOwn) {
    // Code 33 names a camera in its first word, while code 0 names a character whose word at
    // +0x318 leads to the camera. 0x100 is handled like 0, so the bits above the low byte do not
    // count. Code 45 is ignored although both addresses match.
    const struct {
        const char* what;
        uint32_t code;
        vaddr named;
        vaddr link;
        size_t destroyed;
    } rows[] = {
        {"another camera", 33, 0x80561000, 0, 0},
        {"its camera", 33, camera, 0, 1},
        {"a character of another camera", 0, 0x80300000, 0x80561000, 0},
        {"the character owning its camera", 0x100, 0x80300000, camera, 1},
        {"another code", 45, camera, camera, 0},
    };
    for (const auto& row : rows) {
        // Capturing again restarts the call count for the row. The service is only recorded and
        // removes nothing, so one emitter serves the whole table.
        capture(game::fn::object_destroy, 0, 0);
        write_u32(data, row.named);
        write_u32(0x80300000 + 0x318, row.link);
        call(game::camera_sprite_spawner_message, o, data, row.code);
        EXPECT_EQ(calls(game::fn::object_destroy), row.destroyed) << row.what;
    }
    // Messages that carry no word may come with no data at all.
    capture(game::fn::object_destroy, 0, 0);
    // Codes 33 and 0 can end an emitter in the rows above, but with data 0 there is no name to
    // compare, so it must stay.
    for (const uint32_t code : {45u, 33u, 0u}) call(game::camera_sprite_spawner_message, o, 0u, code);
    EXPECT_EQ(calls(game::fn::object_destroy), 0u);
}
