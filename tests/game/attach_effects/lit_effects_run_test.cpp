// The set piece's burst at a marker reaching the real streak effect: the
// white sparks it asks for become class-44 streaks on the real heap and
// object lists that travel, fade, draw into their own scratch and go. The
// streak burst that turns its descriptor into streaks is stood in for by a
// small routine making the descriptor's minimum count at their minimum
// values; the burst's other effects are recorded.
#include <gtest/gtest.h>

#include "game/attach_effects/streak_effect.h"
#include "game/behaviours/block1/setpiece_burst.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_frame.h"
#include "game/framework/main_loop.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/screen_globals.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"

namespace lit_effects_run_test {

using game::vaddr;
namespace sb = game::setpiece_burst_routines;
namespace sd = game::setpiece_burst_data;
namespace sk = game::streak_effect;
namespace ds = game::streak_desc;
namespace cd = game::object_class_descriptor;

constexpr vaddr sound_play_at_position = 0x1000FA64;

class LitEffectsRun : public test::GameFixture {
protected:
    static constexpr vaddr cameras = 0x80710000, list = 0x80720000;
    static constexpr game::Vec3 spot{1000, 50, -2000};

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        test::start_game_heap(rdram, &ctx, neighbours, 0x30000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(game::character_frame::frame_ticks, 1);
        write_f32(game::character_frame::frame_time, 1.0f);
        write_u32(game::camera_records, cameras);
        write_u32(game::main_loop_data::requested_last_view, 0);
        game::write_vec3(rdram, cameras + game::camera_record::eye, {spot.x, spot.y + 500, spot.z + 500});
        const vaddr d = game::object_class_descriptor_of(sk::class_plain);
        write_u32(d + cd::update, 0x151563B8);
        write_u32(d + cd::draw, 0x151564F8);
        write_u32(d + cd::destroy, 0x15156FB8);
        write_u32(d + cd::free, 0x15156FE4);
        for (uint32_t i = 0; i < 3; i++) {
            game::write_vec3(rdram, sd::markers + 16 * i, spot);
            write_u8(sd::markers + 16 * i + 12, 64);
        }
        for (uint32_t i = 0; i <= 0x48; i += 4) write_f32(sd::floats + i, 2.0f + i);
        for (vaddr a : {sb::camera_shake_start, sb::arc_spawn_callback, sb::sound_play_3d, sb::spray_burst_spawn,
                        sb::ring_piece_burst, sb::broadcast_event, sound_play_at_position}) {
            neighbours.fake(a);
        }
        neighbours.fake(sb::class83_effect_burst, [](uint8_t* r, recomp_context* c) { streaks_at_minimum(r, c); });
    }

    // The descriptor's minimum count of streaks, straight up, every value
    // at its minimum, through the real creator.
    static void streaks_at_minimum(uint8_t* rdram, recomp_context* ctx) {
        const vaddr b = U32(ctx->r4);
        const uint32_t tag = U32(ctx->r5) & 0xFF;
        game::StackFrame frame(ctx, 0x20 + ds::size);
        const vaddr d = frame.at(0x20);
        for (uint32_t i = 0; i < ds::size; i += 4) game::write_u32(rdram, d + i, 0);
        for (uint32_t i = 0; i < 12; i += 4) game::write_u32(rdram, d + ds::start + i, game::read_u32(rdram, b + 4 + i));
        game::write_f32(rdram, d + ds::direction + 4, 1.0f);
        game::write_u32(rdram, d + ds::head_speed, game::read_u32(rdram, b + 0x18));
        game::write_u32(rdram, d + ds::tail_speed, game::read_u32(rdram, b + 0x20));
        game::write_u32(rdram, d + ds::head_colour, game::read_u32(rdram, b + 0x28));
        game::write_u32(rdram, d + ds::tail_colour, game::read_u32(rdram, b + 0x2C));
        game::write_u8(rdram, d + ds::flags, game::read_u8(rdram, b + 0x30));
        game::write_u16(rdram, d + ds::life, game::read_u16(rdram, b + 0x32));
        game::write_u16(rdram, d + ds::render, game::read_u16(rdram, b + 0x36));
        game::write_u32(rdram, d + ds::half_width, game::read_u32(rdram, b + 0x38));
        game::write_u8(rdram, d + ds::alpha, game::read_u8(rdram, b + 0x40));
        game::write_u16(rdram, d + ds::fade_start, game::read_u16(rdram, b + 0x42));
        game::write_u16(rdram, d + ds::fade_rate, game::read_u16(rdram, b + 0x44));
        for (int16_t n = game::read_s16(rdram, b); n > 0; n--) {
            game::call(rdram, ctx, game::class83_effect_create, d, uint32_t{game::read_u8(rdram, b + 0x46)}, 0u, tag, 0u);
        }
    }

    std::vector<vaddr> streaks() {
        std::vector<vaddr> out;
        for (vaddr o = read_u32(game::object_list_head(0, sk::class_plain)); o != 0 && out.size() < 100;
             o = read_u32(o + game::listed_object::next)) {
            out.push_back(o);
        }
        return out;
    }
};

TEST_F(LitEffectsRun, TheSetPieceBurstLeavesRealStreaksThatTravelFadeAndGo) {
    call(game::setpiece_burst_at_marker, 1u, 0x44u);
    const std::vector<vaddr> made = streaks();
    ASSERT_EQ(made.size(), 30u) << "the burst's minimum of 30 white sparks";
    for (vaddr s : made) {
        EXPECT_EQ(read_u8(s + game::listed_object::tag), 0x44);
        EXPECT_EQ(read_f32(s + sk::head), spot.x);
        EXPECT_EQ(read_u8(s + sk::flags), 9);
        EXPECT_EQ(read_u32(s + sk::vertices + 12), 0xFFFFFFFFu);
        EXPECT_EQ(read_u8(s + sk::alpha), 127);
    }
    const vaddr s = made[0];
    call(game::streak_effect_update, s);
    EXPECT_EQ(read_f32(s + sk::head + 4), spot.y + 6.0f) << "the head at its minimum speed";
    EXPECT_EQ(read_f32(s + sk::tail + 4), spot.y + read_f32(sd::floats + 0x24)) << "the tail at its own";
    const vaddr end = U32(call(game::streak_effect_draw, list, s, 0u));
    ASSERT_GE(end, list + 16);
    EXPECT_EQ(read_u32(end - 16), 0x01003006u);
    EXPECT_EQ(read_u32(end - 12), read_u32(s + sk::scratch) + 48) << "frame parity 0 writes the upper half";
    EXPECT_EQ(read_u32(end - 8), 0x05000204u);

    // Life 16 counting down by one a tick, the fade from 10 on never
    // raising the alpha, and every streak gone once its life is spent.
    uint8_t alpha = read_u8(s + sk::alpha);
    for (int tick = 0; tick < 17; tick++) {
        for (vaddr o : streaks()) call(game::streak_effect_update, o);
        if (read_u8(s + game::listed_object::class_no) == sk::class_plain) {
            EXPECT_LE(read_u8(s + sk::alpha), alpha);
            alpha = read_u8(s + sk::alpha);
        }
    }
    EXPECT_TRUE(streaks().empty());
    EXPECT_EQ(read_u8(s + game::listed_object::class_no), game::object_data::retired_class);
}

} // namespace lit_effects_run_test
