/*
 * Runs a shower of drops in a cube of space ahead of the first view's camera. func_15179008 is the
 * per-update driver: it varies the gusts, steps the phases from idle through filling, full and
 * thinning back to idle, then moves the cube and asks for splashes. Drops move themselves in
 * weather_particle_update, wrapping round the cube, so a fixed number fills the view wherever the
 * camera goes. Both sides share the drop count and a table of drop pointers, which exists from
 * start until the last drop has gone.
 */
#include "game/framework/weather.h"

#include <cmath>

#include "scene_effect_kit.h"

#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/framework/scene_effect_routines.h"
#include "game/kernel/heap.h"
#include "game/kernel/scheduler.h"
#include "game/modes/sprite_objects.h"
#include "game/audio/sound_channels.h"
#include "game/gfx/leaf_maths.h"
#include "game/modes/object_lists.h"
#include "game/hud/angles.h"

namespace game {

using namespace weather_data;
namespace drop = weather_drop;

namespace {

constexpr uint32_t sound_id = 0x6F, sound_volume = 200, sound_pan = 0x40, sound_flags = 0x80;
constexpr uint32_t volume_param = 8, volume_scale_filling = 16384, volume_scale_thinning = 8192;
constexpr uint32_t drop_sprite = 17;

int16_t count(uint8_t* rdram) { return read_s16(rdram, weather_drop_count); }
void set_count(uint8_t* rdram, int32_t n) { write_u16(rdram, weather_drop_count, static_cast<uint16_t>(n)); }
// What the timer holds depends on the phase: ticks waited while idle, ticks passed while filling
// or full, and the starting drop count while clearing or thinning. This is why phase changes set
// it as well.
int16_t timer(uint8_t* rdram) { return read_s16(rdram, weather_timer); }
void set_timer(uint8_t* rdram, int32_t t) { write_u16(rdram, weather_timer, static_cast<uint16_t>(t)); }
void set_phase(uint8_t* rdram, Phase p) { write_u8(rdram, weather_state, static_cast<uint8_t>(p)); }
uint32_t sound(uint8_t* rdram) { return read_u16(rdram, weather_sound); }
vaddr drop_entry(uint8_t* rdram, uint32_t slot) { return read_u32(rdram, weather_drops) + 4 * slot; }

using scene_fx::rand_word;
// A random offset of -499..499.
int32_t random_offset(uint8_t* rdram, recomp_context* ctx) { return scene_fx::rand_signed_below(rdram, ctx, cube_half); }

int32_t eye(uint8_t* rdram, uint32_t axis) {
    return trunc_w_s(load(rdram, camera_of_view(rdram, 0), camera_record::eye[axis]));
}

// Calm and gust phases take turns; the gust strength is what the drops lean by.
void gust_step(uint8_t* rdram, recomp_context* ctx, int32_t ticks) {
    const int32_t left = read_u8(rdram, weather_flash_timer) - ticks;
    if (left > 0) {
        write_u8(rdram, weather_flash_timer, static_cast<uint8_t>(left));
        return;
    }
    // The two strength ranges, 20 to 35 and 170 to 185, lie on either side of 40, so the level
    // alone tells which phase is ending. Strong phases last 20 to 50 ticks and calm ones 60 to
    // 122, which fits the byte timer.
    const bool calm = read_u8(rdram, weather_flash_level) < 40;
    const uint32_t length = calm ? 20 + rand_word(rdram, ctx) % 31 : 60 + rand_word(rdram, ctx) % 63;
    const uint32_t strength = (calm ? 170 : 20) + (rand_word(rdram, ctx) & 15);
    write_u8(rdram, weather_flash_timer, static_cast<uint8_t>(length));
    write_u8(rdram, weather_flash_level, static_cast<uint8_t>(strength));
}

void start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr table = heap::alloc(rdram, ctx, {.size = 4 * max_drops, .owner = heap::Owner::level});
    // On failure the phase stays idle and the timer keeps its value, so a later update tries
    // again.
    if (table == 0) return;
    for (uint32_t i = 0; i < max_drops; i++) write_u32(rdram, table + 4 * i, 0);
    write_u32(rdram, weather_drops, table);
    set_phase(rdram, filling);
    set_timer(rdram, 0);
    write_u16(rdram, weather_sound, static_cast<uint16_t>(fn::sound_play(rdram, ctx, sound_id, sound_volume, sound_pan,
                                                                         0u, sound_flags)));
}

void set_volume(uint8_t* rdram, recomp_context* ctx, int32_t volume) {
    fn::sound_set_param(rdram, ctx, sound(rdram), volume_param, static_cast<uint32_t>(volume));
}

void fill(uint8_t* rdram, recomp_context* ctx, int32_t ticks) {
    // Tested before spawning, so the change to full comes one update after the last drop was
    // added.
    if (count(rdram) == max_drops) {
        set_phase(rdram, full);
        set_timer(rdram, 0);
        return;
    }
    // The count is checked again before each spawn because a successful spawn raises it. These
    // drops start at random heights and stay hidden until they wrap, so none pops up in mid-air.
    for (int32_t i = 0; i < drops_per_frame; i++)
        if (count(rdram) != max_drops) fn::weather_particle_spawn(rdram, ctx, 1u, uint32_t{drop::hidden_until_wrap});
    if (timer(rdram) >= 11 && count(rdram) < max_drops) {
        // Volume follows how full the shower is: half of max_drops gives 8192 of 16384.
        set_volume(rdram, ctx, count(rdram) * int32_t{volume_scale_filling} / max_drops);
        fn::sound_set_param(rdram, ctx, sound(rdram), 0x2000u, 0u);
    }
    set_timer(rdram, timer(rdram) + ticks);
}

void thin(uint8_t* rdram, recomp_context* ctx) {
    // Marked drops leave the count only when they wrap out of the cube. Sound and table have to
    // last until then, because a retiring drop still clears its entry in the table.
    if (count(rdram) == 0) {
        set_phase(rdram, idle);
        set_timer(rdram, 0);
        fn::sound_stop(rdram, ctx, sound(rdram));
        heap::free(rdram, ctx, read_u32(rdram, weather_drops));
        write_u32(rdram, weather_drops, 0);
        return;
    }
    for (int32_t i = 0; i < drops_per_frame; i++) fn::weather_particle_mark_one(rdram, ctx);
    // The timer holds the count thinning began with.
    if (timer(rdram) != 0) set_volume(rdram, ctx, count(rdram) * int32_t{volume_scale_thinning} / timer(rdram));
}

// Wraps a coordinate into the cube about the centre; true when it moved.
bool wrap(int32_t& v, int32_t centre) {
    // Moves by one cube width at most: 510 below the centre becomes 490 above it. A drop left
    // further behind needs several updates to catch up, and each counts as a wrap.
    if (v < centre - cube_half) v += 2 * cube_half;
    else if (v > centre + cube_half) v -= 2 * cube_half;
    else return false;
    return true;
}

} // namespace

RECOMP_FUNC void func_15179008(uint8_t* rdram, recomp_context* ctx) {
    // Holds back only the idle and shower clocks; filling, thinning and gusts carry on.
    const bool frozen = read_u8(rdram, cutscene_flag + U32(ctx->r4)) != 0;
    const int32_t ticks = read_s32(rdram, frame_ticks);
    const uint8_t request = read_u8(rdram, weather_request_byte);
    gust_step(rdram, ctx, ticks);
    switch (read_s8(rdram, weather_state)) {
    case idle:
        // The clearing phase leaves this request behind, so the weather stays off until another
        // request replaces it.
        if (request == thin_out) break;
        if (request == start_now || timer(rdram) >= start_wait) start(rdram, ctx);
        else if (!frozen) set_timer(rdram, timer(rdram) + ticks);
        break;
    case filling:
        fill(rdram, ctx, ticks);
        break;
    case full:
        if (request == stop_quickly) {
            set_phase(rdram, clearing);
            set_timer(rdram, count(rdram));
        } else if (request == thin_out || timer(rdram) >= shower_ticks) {
            set_phase(rdram, thinning);
            set_timer(rdram, count(rdram));
        } else if (request == shower && !frozen) {
            set_timer(rdram, timer(rdram) + ticks);
        }
        break;
    case thinning:
        thin(rdram, ctx);
        break;
    case clearing:
        // Marking does not lower the count, so this loop reaches every unmarked drop in one
        // update. They still vanish one by one as they wrap.
        for (int32_t i = 0, n = count(rdram); i < n; i++) fn::weather_particle_mark_one(rdram, ctx);
        set_phase(rdram, thinning);
        write_u8(rdram, weather_request_byte, thin_out);
        break;
    default:
        break;
    }
    if (const int16_t n = count(rdram); n != 0) {
        fn::weather_anchor_update(rdram, ctx);
        // One splash for every 30 drops: 100 drops ask for 3, fewer than 30 for none.
        fn::weather_splashes_spawn(rdram, ctx, static_cast<uint32_t>(n / 30));
    }
}

RECOMP_FUNC void weather_anchor_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = camera_of_view(rdram, 0);
    const float a = load(rdram, camera, camera_record::pitch_radians);
    const float b = load(rdram, camera, camera_record::view_yaw_radians);
    const float cos_a = fn::fast_cosf(rdram, ctx, a);
    const float sin_a = fn::fast_sinf(rdram, ctx, a);
    const float sin_b = fn::fast_sinf(rdram, ctx, b);
    const float cos_b = fn::fast_cosf(rdram, ctx, b);
    const float ahead = static_cast<float>(cube_half);
    // The centre lies half a cube ahead along the line of sight, so no drops are spent far behind
    // the camera. With pitch and yaw 0 it is the eye position with cube_half taken from z.
    const float centre[3] = {static_cast<float>(eye(rdram, 0)) - ahead * cos_a * sin_b,
                             static_cast<float>(eye(rdram, 1)) + ahead * sin_a,
                             static_cast<float>(eye(rdram, 2)) - ahead * cos_a * cos_b};
    for (uint32_t i = 0; i < 3; i++) write_u16(rdram, weather_centre + 2 * i, static_cast<uint16_t>(trunc_w_s(centre[i])));
}

RECOMP_FUNC void weather_particle_spawn(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t mode = U32(ctx->r4), flags = U32(ctx->r5);
    namespace qb = sprite_quad_block;
    StackFrame frame(rdram, ctx, 0x18 + qb::size);
    // Drop fields are offsets from the start of an object, while the block is only the part from
    // in_object on. Shifting the base back lets the same field names write into the block.
    const vaddr block = frame.at(0x18), as_object = block - qb::in_object;
    for (uint32_t i = 0; i < qb::size; i += 4) write_u32(rdram, block + i, 0);
    store(rdram, block, qb::sprite, drop_sprite);
    fn::sprite_quad_init(rdram, ctx, into(block), 255u, 255u, 255u, 0x50u);
    const int32_t x = eye(rdram, 0) + random_offset(rdram, ctx);
    const int32_t z = eye(rdram, 2) + random_offset(rdram, ctx);
    const int32_t y = eye(rdram, 1) + (mode == 0 ? cube_half : random_offset(rdram, ctx));
    // One roll sets both length and speed, so longer drops fall faster: 35 with 10, up to 44 with
    // 19.
    const uint32_t r = rand_word(rdram, ctx) % 10;
    const int16_t n = count(rdram);
    store(rdram, as_object, drop::flags, flags);
    store(rdram, as_object, drop::slot, n);
    store(rdram, as_object, drop::frame_pos, 0);
    store(rdram, as_object, drop::frame_speed, 0x33);
    store(rdram, as_object, drop::pos[0], x);
    store(rdram, as_object, drop::pos[1], y);
    store(rdram, as_object, drop::pos[2], z);
    store(rdram, as_object, drop::sizes[0], 4);
    store(rdram, as_object, drop::sizes[1], 35 + r);
    store(rdram, as_object, drop::sprite_flags, 0x8C00);
    store(rdram, as_object, drop::fall_speed, 10 + r);
    store(rdram, as_object, drop::behaviour, 1);
    const vaddr object = U32(fn::sprite_object_create(rdram, ctx, ptr(block), 0xFFu, 0u));
    // The count rises only after a successful create, so a failure leaves no gap and the next drop
    // reuses the slot.
    if (object == 0) return;
    write_u32(rdram, drop_entry(rdram, U32(n)), object);
    set_count(rdram, n + 1);
}

RECOMP_FUNC void weather_particle_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4);
    const vaddr camera = camera_of_view(rdram, 0);
    int32_t pos[3];
    for (uint32_t i = 0; i < 3; i++) pos[i] = load(rdram, d, drop::pos[i]);
    const float ex = static_cast<float>(pos[0]) - load(rdram, camera, camera_record::eye[0]);
    const float ez = static_cast<float>(pos[2]) - load(rdram, camera, camera_record::eye[2]);
    // Opacity is 80 at the camera, 40 at a horizontal distance of 500 and 0 from 1000 on.
    const int32_t fade = trunc_w_s(80.0f - 80.0f * std::sqrt(ex * ex + ez * ez) / 1000.0f);
    store(rdram, d, drop::opacity, fade < 0 ? 0 : fade);
    // The lean follows the gust strength, damped each tick.
    const uint32_t push = ((uint32_t{read_u8(rdram, weather_flash_level)} * 16) * ((rand_word(rdram, ctx) & 0xFF) + 128)) >> 9;
    const uint32_t lean = load(rdram, d, drop::slant) + push;
    int32_t slant = trunc_w_s(static_cast<float>(lean) * read_f32(rdram, slant_damping));
    if (slant > drop::max_slant) slant = drop::max_slant;
    store(rdram, d, drop::slant, slant);
    const float fall = static_cast<float>(load(rdram, d, drop::fall_speed) * read_s32(rdram, frame_ticks));
    // The sine and cosine take only the high byte of the slant, so 0x0A80 counts as 10.
    const uint32_t angle = load(rdram, d, drop::slant) >> 8;
    pos[0] = trunc_w_s(static_cast<float>(pos[0]) + fall * fn::byte_angle_sinf(rdram, ctx, angle));
    pos[1] = trunc_w_s(static_cast<float>(pos[1]) - fall * fn::byte_angle_cosf(rdram, ctx, angle));
    bool wrapped = false;
    for (uint32_t i = 0; i < 3; i++) {
        // The |= still calls wrap when an earlier axis has wrapped; a short-circuiting || would
        // leave the later axes outside the cube.
        wrapped |= wrap(pos[i], read_s16(rdram, weather_centre + 2 * i));
        store(rdram, d, drop::pos[i], pos[i]);
    }
    const uint32_t flags = load(rdram, d, drop::flags);
    // A retiring drop is removed only as it crosses the cube's edge, so it does not vanish in full
    // view.
    if ((flags & drop::retiring) && wrapped) {
        // A drop that outlived its weather (cleared at once, which leaves
        // the count 0 and the table gone) must not take the count below 0,
        // where the next drop would be stored before the table; nor may a
        // slot outside the table be written.
        const auto slot = load(rdram, d, drop::slot);
        if (slot >= 0 && slot < max_drops && count(rdram) > 0) {
            set_count(rdram, count(rdram) - 1);
            write_u32(rdram, drop_entry(rdram, U32(slot)), 0);
        }
        fn::object_destroy(rdram, ctx, into(d));
        return;
    }
    if (flags & drop::hidden_until_wrap) {
        if (wrapped) store(rdram, d, drop::flags, flags & ~uint32_t{drop::hidden_until_wrap});
        else store(rdram, d, drop::opacity, 0);
    }
}

RECOMP_FUNC void weather_particle_mark_one(uint8_t* rdram, recomp_context*) {
    // Marking from the top keeps the unmarked drops in the lowest slots, which stay below the
    // count as others leave. With 10 drops, 4 marked and 3 of those gone, the count is 7 and the
    // unmarked ones are slots 0 to 5. An upward search would leave some beyond the count, out of
    // reach.
    for (int32_t slot = count(rdram) - 1; slot >= 0; slot--) {
        const vaddr d = read_u32(rdram, drop_entry(rdram, U32(slot)));
        // Empty entries belong to retired drops that have already been destroyed.
        if (d == 0) continue;
        const uint32_t flags = load(rdram, d, drop::flags);
        if (flags & drop::retiring) continue;
        store(rdram, d, drop::flags, flags | drop::retiring);
        return;
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_15179008, 0x15179008, 0),
    GAME_FUNC(weather_anchor_update, 0x151794C8, 0),
    GAME_FUNC(weather_particle_spawn, 0x15179600, 0),
    GAME_FUNC(weather_particle_update, 0x151797B0, 0),
    GAME_FUNC(weather_particle_mark_one, 0x15179AB8, 0),
};
} // namespace

extern const FunctionTable weather_functions = functions;

} // namespace game
