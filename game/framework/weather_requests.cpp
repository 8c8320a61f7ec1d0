/*
 * Resets the weather, takes requests to change it and spawns splash sprites at random points
 * around the weather centre. State, timers, drop count and drop table pointer sit at fixed places
 * in game RAM, which the reset and request functions write directly. A request normally just
 * leaves a byte and nudges the phase, while stop_now tears everything down on the spot.
 */
#include "game/framework/weather.h"

#include "game/frame.h"
#include "game/kernel/heap.h"
#include "game/modes/sprite_objects.h"
#include "game/audio/sound_channels.h"
#include "game/collision/height_queries.h"
#include "game/modes/object_lists.h"
#include "scene_effect_kit.h"

namespace game {

using namespace weather_data;
namespace drop = weather_drop;

namespace {
constexpr uint32_t splash_sprite = 18, splash_behaviour = 14;
constexpr int32_t floor_search_height = 10000;
} // namespace

// Clears the table pointer without destroying drops or freeing the table; the stop_now path of
// weather_request does that work.
RECOMP_FUNC void weather_reset(uint8_t* rdram, recomp_context*) {
    write_u8(rdram, weather_request_byte, thin_out);
    write_u8(rdram, weather_state, idle);
    write_u16(rdram, weather_timer, start_wait);
    write_u8(rdram, weather_flash_timer, 240);
    write_u8(rdram, weather_flash_level, 20);
    write_u16(rdram, weather_drop_count, 0);
    write_u32(rdram, weather_drops, 0);
}

RECOMP_FUNC void weather_request(uint8_t* rdram, recomp_context* ctx) {
    const auto request = static_cast<int32_t>(ctx->r4);
    if (request == stop_now) {
        write_u8(rdram, weather_request_byte, thin_out);
        write_u8(rdram, weather_state, idle);
        // A zero pointer means no table is allocated. Drops are destroyed before the table that
        // holds their addresses is freed, and zero slots are skipped.
        if (const vaddr table = read_u32(rdram, weather_drops); table != 0) {
            for (uint32_t i = 0; i < max_drops; i++) {
                const vaddr d = read_u32(rdram, table + 4 * i);
                if (d == 0) continue;
                fn::object_destroy(rdram, ctx, into(d));
                write_u32(rdram, table + 4 * i, 0);
            }
            heap::free(rdram, ctx, table);
            write_u32(rdram, weather_drops, 0);
        }
        fn::sound_stop(rdram, ctx, uint32_t{read_u16(rdram, weather_sound)});
        write_u16(rdram, weather_timer, 0);
        write_u16(rdram, weather_drop_count, 0);
        return;
    }
    if (request == shower) {
        const int8_t phase = read_s8(rdram, weather_state);
        // From idle the wait starts over; from thinning the phase goes back to filling. In other
        // phases a shower request changes just the request byte.
        if (phase == idle) write_u16(rdram, weather_timer, start_wait);
        else if (phase == thinning) write_u8(rdram, weather_state, filling);
    }
    write_u8(rdram, weather_request_byte, static_cast<uint8_t>(request));
}

RECOMP_FUNC void weather_splashes_spawn(uint8_t* rdram, recomp_context* ctx) {
    const auto n = static_cast<int32_t>(ctx->r4);
    namespace qb = sprite_quad_block;
    StackFrame frame(rdram, ctx, 0x18 + qb::size);
    // as_object is biased backwards so that object field offsets, used through store, land inside
    // the block on the stack.
    const vaddr block = frame.at(0x18), as_object = block - qb::in_object;
    for (int32_t i = 0; i < n; i++) {
        const int32_t x = scene_fx::rand_signed_below(rdram, ctx, cube_half) + read_s16(rdram, weather_centre);
        const int32_t z = scene_fx::rand_signed_below(rdram, ctx, cube_half) + read_s16(rdram, weather_centre + 4);
        const auto y = static_cast<int32_t>(fn::col_height_nearest(rdram, ctx, static_cast<uint32_t>(x),
                                                                   uint32_t{floor_search_height},
                                                                   static_cast<uint32_t>(z), nullptr));
        // A point whose height equals the no-floor value gets no splash and is not retried, so
        // fewer than n may appear; n of zero or less spawns none.
        if (static_cast<float>(y) == read_f32(rdram, no_floor_height)) continue;
        // The block is reused for each splash, so it is zeroed again to keep values from the
        // previous pass out of fields not set below.
        for (uint32_t b = 0; b < qb::size; b += 4) write_u32(rdram, block + b, 0);
        store(rdram, as_object, drop::frame_speed, 128);
        store(rdram, as_object, drop::pos[0], x);
        store(rdram, as_object, drop::pos[1], y);
        store(rdram, as_object, drop::pos[2], z);
        store(rdram, as_object, drop::sizes[0], 25);
        store(rdram, as_object, drop::sizes[1], 25);
        store(rdram, as_object, drop::sprite_flags, 0x9804);
        store(rdram, as_object, drop::sprite, splash_sprite);
        store(rdram, as_object, drop::behaviour, splash_behaviour);
        fn::sprite_quad_init(rdram, ctx, into(block), 255u, 255u, 255u, 255u);
        fn::sprite_object_create(rdram, ctx, ptr(block), 0xFFu, 0u);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(weather_reset, 0x15178EB0, 0),
    GAME_FUNC(weather_request, 0x15178EFC, 0),
    GAME_FUNC(weather_splashes_spawn, 0x15179B14, 0),
};
} // namespace

extern const FunctionTable weather_request_functions = functions;

} // namespace game
