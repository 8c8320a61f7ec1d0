// Callers of other subsystems through the real bursts and effects, no fake
// between them: the break-up pieces' class burst through the real
// sprite-list burst, and the room set piece's burst through the real streak
// burst and streak effect (streaks that travel, fade, draw into their own
// scratch and go) and the real ring pieces, lit chunk creator and lit
// objects, on the real heap and object lists. Only the creators beyond them
// are recorded: the particle creator and the set piece's sprays, rings,
// sounds and shake.
#include <cmath>
#include <numbers>
#include <set>

#include "game/attach_effects/streak_effect.h"
#include "game/behaviours/block1/ribbon_trail.h"
#include "game/behaviours/block1/setpiece_burst.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_frame.h"
#include "game/effects/break_pieces.h"
#include "game/effects/particles.h"
#include "game/framework/main_loop.h"
#include "game/hud/angles.h"
#include "game/modes/object_lists.h"
#include "piece_burst_fixture.h"
#include "game/attach_effects/spawn_patterns.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/camera/camera.h"
#include "game/spray_effects/spray_debris.h"
#include "game/modes/object_messages.h"

namespace lit_effects_run_test {

using game::float_bits;
namespace ptl = game::particle_template;
namespace lo = game::lit_object;
namespace sk = game::streak_effect;
namespace cd = game::object_class_descriptor;

class LitEffectsRun : public PieceBurstFixture {
protected:
    void SetUp() override {
        PieceBurstFixture::SetUp();
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(0x80082FA0, 1);  // last_view_index: two views
        write_u32(game::character_frame::frame_ticks, 1);
        write_f32(game::character_frame::frame_time, 1.0f);
        // The streak class's routines, as the game's class table holds them.
        const vaddr d = game::object_class_descriptor_of(sk::class_plain);
        write_u32(d + cd::update, game::fn::streak_effect_update.address);
        write_u32(d + cd::draw, game::fn::streak_effect_draw.address);
        write_u32(d + cd::destroy, game::fn::streak_effect_destroy.address);
        write_u32(d + cd::free, game::fn::streak_effect_free.address);
        for (uint32_t i = 0; i <= 64; i++) {
            write_f32(game::byte_cos_table + 4 * i, static_cast<float>(std::cos(i * std::numbers::pi / 128)));
        }
    }
};

TEST_F(LitEffectsRun, ClassPieceBurstSpawnsItsPiecesThroughTheSpriteListBurst) {
    creator(game::fn::particle_spawn.address, ptl::size);
    neighbours.fake(game::fn::object_broadcast_classes);
    const uint32_t sprite_ids[4] = {5, 6, 7, 8};
    for (uint32_t i = 0; i < 4; i++) {
        write_u32(ids + 4 * i, sprite_ids[i]);
        write_f32(scales + 4 * i, 1.0f);
    }
    game::write_vec3(rdram, 0x80600380, {1.0f, 2.0f, 3.0f});
    const size_t blocks = live_blocks();
    // Four pieces of class 7 (drawn count 40 limited to the list), scale 2.
    call(game::class_piece_burst, 0x80600380u, ids, scales, 4u, float_bits(2.0f), 7u, 3u, 0u, 0x80600390u, 0x1FEu,
         6u);
    const auto& pieces = records[game::fn::particle_spawn.address];
    ASSERT_EQ(pieces.size(), 4u);
    std::set<uint16_t> used;
    for (const auto& p : pieces) {
        used.insert(static_cast<uint16_t>(half(p, ptl::sprite.offset)));
        EXPECT_EQ(word(p, ptl::flags.offset) & 0x4080u, 0x4080u) << "counting down, large";
        EXPECT_EQ(p[ptl::variant.offset], game::break_pieces_data::class_piece_variant);
        EXPECT_EQ(static_cast<int8_t>(p[ptl::draw_callback.offset]), -1);
        EXPECT_EQ(real(p, ptl::width.offset), 2.0f);
    }
    EXPECT_EQ(used, (std::set<uint16_t>{5, 6, 7, 8}));
    for (vaddr made : answers[game::fn::particle_spawn.address]) {
        EXPECT_EQ(static_cast<int32_t>(read_u32(made + game::particle::payload)), game::piece_countdown::start)
            << "the countdown payload";
    }
    const auto c = neighbours.calls_to(game::fn::particle_spawn).at(0);
    EXPECT_EQ(c.address("contact"), 0x80600390u) << "the floor contact";
    EXPECT_EQ(c.u32("payload"), game::piece_countdown::size);
    EXPECT_EQ(live_blocks(), blocks);
}

TEST_F(LitEffectsRun, SetPieceBurstLeavesRealStreaksAndLitChunks) {
    namespace sd = game::setpiece_burst_data;
    constexpr vaddr cameras = 0x80710000, list = 0x80720000;
    write_u32(game::camera_records, cameras);
    write_u32(game::main_loop_data::requested_last_view, 0);
    game::write_vec3(rdram, cameras + game::camera_record::eye, {1000.0f, 550.0f, -1500.0f});
    for (uint32_t i = 0; i < 3; i++) {
        game::write_vec3(rdram, sd::burst_markers + 16 * i, {1000.0f, 50.0f, -2000.0f});
        write_u8(sd::burst_markers + 16 * i + 12, 16);
    }
    for (uint32_t i = 0; i <= 0x48; i += 4) write_f32(sd::floats + i, 100.0f + i);
    neighbours.fake_all(game::fn::camera_shake_start, game::fn::arc_spawn_callback, game::fn::sound_play_3d,
                        game::fn::spray_burst_spawn, game::fn::broadcast_event, game::fn::sound_play_at_position,
                        game::fn::sound_stop_at_position);
    call(game::setpiece_burst_at_marker, 0u, 0x33u);

    // The streak burst made real streaks at the marker...
    auto live_streaks = [this] {
        std::vector<vaddr> out;
        for (vaddr o = read_u32(game::object_list_head(0, sk::class_plain)); o != 0 && out.size() < 1000;
             o = read_u32(o + game::listed_object::next)) {
            out.push_back(o);
        }
        return out;
    };
    const std::vector<vaddr> made = live_streaks();
    ASSERT_FALSE(made.empty());
    for (vaddr s : made) {
        EXPECT_EQ(read_u8(s + game::listed_object::tag), 0x33);
        EXPECT_EQ(read_f32(s + sk::head), 1000.0f);
    }
    // ... that draw their quad from their own scratch ...
    const vaddr s = made[0];
    const vaddr end = U32(call(game::streak_effect_draw, list, s, 0u));
    ASSERT_GE(end, list + 16);
    EXPECT_EQ(read_u32(end - 16), 0x01003006u);
    EXPECT_EQ(read_u32(end - 8), 0x05000204u);
    // ... fade without brightening, and all go once their lives are spent.
    uint8_t alpha = read_u8(s + sk::alpha);
    for (int tick = 0; tick < 1000 && !live_streaks().empty(); tick++) {
        for (vaddr o : live_streaks()) call(game::streak_effect_update, o);
        if (read_u8(s + game::listed_object::class_no) == sk::class_plain) {
            EXPECT_LE(read_u8(s + sk::alpha), alpha);
            alpha = read_u8(s + sk::alpha);
        }
    }
    EXPECT_TRUE(live_streaks().empty());

    // Both waves of ring pieces made lit chunks in group 1.
    size_t chunks = 0;
    for (vaddr o = read_u32(game::object_list_head(1, lo::object_class)); o != 0; o = read_u32(o + 8)) {
        if (game::load(rdram, o, lo::kind) != game::lit_chunk::kind) continue;
        chunks++;
        EXPECT_EQ(game::load(rdram, o, lo::flags), 1u);
        const vaddr tail = game::load(rdram, o, lo::tail);
        EXPECT_EQ(read_u32(tail + game::lit_chunk::render + 8), 0x160600u) << "the fixed material";
        EXPECT_EQ(read_f32(o + lo::position), 1000.0f);
    }
    EXPECT_GE(chunks, 2u * 5u);
}

} // namespace lit_effects_run_test
