/*
 * Updates a character that can be linked to the player. Each call refreshes its flags and fixed
 * settings, follows its link if it has one, eases its pitch, then steps, offers a new link and
 * places itself. While linked it may also drop a puff, built in a temporary 56-byte template from
 * the follower's position and the player's motion. The link is read once before the step and again
 * at the end, so the order of these calls matters.
 */
#include "game/characters/motion.h"
#include "game/collision/height_queries.h"
#include "game/collision/world.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/angles.h"
#include "game/modes/scene_player.h"
#include "game/modes/sprite_objects.h"
// The linked follower: offers itself to a nearby player, follows the one
// linked to it with a forward pitch while its move timer runs high, and
// now and then leaves a drifting puff.
#include "character_kit.h"

namespace game {

using namespace block1_chars;

namespace {

inline constexpr uint32_t moving_flag = 0x4, follower_flag = 0x80;  // +0xF8
inline constexpr uint32_t take_player_target = 0x40;                // +0x25C
// Compared with a draw from 0 to 255, so 40 values pass: about 16 calls in 100.
inline constexpr uint32_t puff_chance = 40;                         // of 256

// The puff's 56-byte template, as object_create_from_template56 reads it.
namespace puff {
inline constexpr uint32_t size = 56;
inline constexpr RecordField<uint32_t> sprite{0x00};
inline constexpr RecordField<uint32_t> ground{0x04};
inline constexpr RecordField<int16_t> pos{0x10};
inline constexpr RecordField<int16_t> vel{0x16};
inline constexpr RecordField<int16_t> rise{0x1A};
inline constexpr RecordField<uint8_t> routine{0x1F};
inline constexpr RecordField<int16_t> fall{0x22};
inline constexpr RecordField<int16_t> growth{0x24};
inline constexpr RecordField<int16_t> size_start{0x26};
inline constexpr RecordField<int16_t> life{0x28};
inline constexpr RecordField<uint8_t> shade{0x2B};
inline constexpr RecordField<uint8_t> colour{0x2C};
} // namespace puff

uint32_t draw(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }
// The game routine leaves its result in f0, so it is picked up at once, before another call can
// overwrite it. The mask lets callers pass an angle that has run past 255.
float byte_cos(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    fn::byte_angle_cosf(rdram, ctx, a & 0xFF);
    return ctx->f0.fl;
}
float byte_sin(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    fn::byte_angle_sinf(rdram, ctx, a & 0xFF);
    return ctx->f0.fl;
}

void leave_puff(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    if ((draw(rdram, ctx) & 0xFF) >= puff_chance) return;
    // Up to 39 units from the follower at scale 1, in a random direction, and further out for a
    // larger scale.
    const float r = static_cast<float>(draw(rdram, ctx) % 40) * load(rdram, c, cr::scale_x);
    const uint32_t a = draw(rdram, ctx) & 0xFF;
    const int16_t x = static_cast<int16_t>(trunc_w_s(load(rdram, c, cr::pos[0]) + byte_cos(rdram, ctx, a) * r));
    const int16_t y = static_cast<int16_t>(trunc_w_s(load(rdram, c, cr::pos[1])));
    const int16_t z = static_cast<int16_t>(trunc_w_s(load(rdram, c, cr::pos[2]) + byte_sin(rdram, ctx, a) * r));

    StackFrame frame(rdram, ctx, 0x10 + puff::size);
    const vaddr t = frame.at(0x10);
    // Only some of the template's fields are set below; clearing it first keeps old stack contents
    // out of the rest.
    for (uint32_t i = 0; i < puff::size; i += 4) write_u32(rdram, t + i, 0);
    fn::col_select_set(rdram, ctx, 0u);
    const uint32_t ground = U32(fn::col_height_nearest(rdram, ctx, static_cast<int32_t>(x), static_cast<int32_t>(y),
                                                       static_cast<int32_t>(z), nullptr));
    const vaddr player = character_of_slot(0);
    const uint32_t p = angle::byte_of_yaw16(load(rdram, player, cr::heading));
    const float v = load(rdram, player, cr::speed);
    // The drift follows the player's heading and speed, not the follower's: speed 2 at angle 0
    // gives 128 on x and 0 on z. The z part is negated because yaw turns that way in this game's
    // axes.
    const int16_t vx = static_cast<int16_t>(trunc_w_s(byte_cos(rdram, ctx, p) * v * 64.0f));
    const int16_t vz = static_cast<int16_t>(trunc_w_s(-byte_sin(rdram, ctx, p) * v * 64.0f));
    // One draw sets growth, starting size and shade together, so a puff that starts larger also
    // grows faster.
    const uint32_t n = draw(rdram, ctx) & 0xFF;

    store(rdram, t, puff::sprite, read_u32(rdram, follower_puff_sprite));
    store(rdram, t, puff::ground, ground);
    store(rdram, t, puff::pos[0], x);
    store(rdram, t, puff::pos[1], y);
    store(rdram, t, puff::pos[2], z);
    store(rdram, t, puff::vel[0], vx);
    store(rdram, t, puff::vel[1], vz);
    store(rdram, t, puff::rise, -30);
    store(rdram, t, puff::routine, 7);
    store(rdram, t, puff::fall, -80);
    // Whole-number arithmetic: 0 gives 204, and 255 gives 1044480 / 5100 = 204, plus 204, so 408.
    store(rdram, t, puff::growth, n * 4096 / 5100 + 204);
    // By the same steps this runs from 81 to 162.
    store(rdram, t, puff::size_start, n * 4096 / 12750 + 81);
    store(rdram, t, puff::life, 400);
    store(rdram, t, puff::shade, n);
    const uint8_t colour[4] = {255, 255, 0, 255};
    for (uint32_t i = 0; i < 4; i++) store(rdram, t, puff::colour[i], colour[i]);
    fn::object_create_from_template56(rdram, ctx, ptr(t), 0u, 0u, 0xFFFFFFFFu, 255u, 0u);
}

} // namespace

RECOMP_FUNC void linked_follower_behaviour(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // The moving bit is cleared and then decided afresh from the speed, so it cannot linger after
    // the character stops.
    uint32_t flags = (load(rdram, c, cr::flags) & ~moving_flag) | follower_flag;
    if (load(rdram, c, cr::speed) > 1.0f) flags |= moving_flag;
    store(rdram, c, cr::flags, flags);
    store(rdram, c, cr::buoyancy, 25);
    store(rdram, c, cr::link, 0);
    store(rdram, c, cr::action_hold, 10);
    store(rdram, c, cr::reaction_set, 3);
    store(rdram, c, cr::hit_sound, 167);
    store(rdram, c, cr::turn_enable, 1);
    if (const uint32_t requests = load(rdram, c, cr::alert_flags); requests & take_player_target) {
        // The request bit is cleared as it is served, so one request copies the player's position
        // once. The height is left as it was.
        store(rdram, c, cr::alert_flags, requests & ~take_player_target);
        store(rdram, c, cr::prev_pos[0], load(rdram, character_of_slot(0), cr::pos[0]));
        store(rdram, c, cr::prev_pos[2], load(rdram, character_of_slot(0), cr::pos[2]));
    }

    float pitch_target = 0.0f;
    if (const uint8_t link = load(rdram, c, cr::link_back)) {
        fn::char_follow_owner(rdram, ctx, into(c));
        const vaddr linked = record_of_link(link);
        // A link that resolves to no record counts as not busy.
        const bool busy = linked != 0 && load(rdram, linked, cr::action_hold) != 0;
        // For a busy partner the tick bit lets the pitch through on four ticks of every eight,
        // such as 4 to 7 but not 0 to 3. The timer is read after char_follow_owner, so any change
        // made there counts now.
        if ((!busy || (read_u32(rdram, tick_counter) & 4)) && load(rdram, c, cr::move_timer) >= 9) pitch_target = -20.0f;
    }
    const float pitch = load(rdram, c, cr::pitch);
    // Moves a fixed fraction of the remaining way each update, which smooths both the on-off
    // target above and the return to level after the link ends.
    store(rdram, c, cr::pitch, pitch + (pitch_target - pitch) * read_f32(rdram, follower_pitch_blend));
    set_facing_from_yaw(rdram, c);
    fn::char_step(rdram, ctx, into(c));
    fn::char_try_link_player(rdram, ctx, into(c));
    set_animation(rdram, ctx, c, 0, 1.0f);
    fn::scene_char_place(rdram, ctx, into(c), 0u, 0xFFFFFFFFu);
    // Read from the record again, so a link made or dropped by the calls above takes effect in
    // this same update.
    if (load(rdram, c, cr::link_back) != 0) leave_puff(rdram, ctx, c);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(linked_follower_behaviour, 0x150B19E0, 976),
};
} // namespace

extern const FunctionTable linked_follower_functions = functions;

} // namespace game
