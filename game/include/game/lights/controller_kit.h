#pragma once
// What the light controller's update kinds and message routines share: the
// controller's light, the frame's time, and the sine and phase wrap they
// reach by address.
#include "game/behaviours/common/angles.h"
#include "game/characters/character_frame.h"
#include "game/frame.h"
#include "game/hud/trig.h"
#include "game/lights/external_routines.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"

namespace game::light_kit {

inline vaddr light_of(uint8_t* rdram, vaddr controller) { return load(rdram, controller, light_controller::light); }
inline vaddr block_of(vaddr controller) { return controller + light_controller::block; }
inline float frame_time(uint8_t* rdram) { return read_f32(rdram, character_frame::frame_time); }

inline void set_strength(uint8_t* rdram, vaddr controller, float level) {
    store(rdram, light_of(rdram, controller), light_record::strength, light_byte(level));
}
inline void set_position(uint8_t* rdram, vaddr controller, int32_t x, int32_t y, int32_t z) {
    const vaddr light = light_of(rdram, controller);
    store(rdram, light, light_record::pos[0], x);
    store(rdram, light, light_record::pos[1], y);
    store(rdram, light, light_record::pos[2], z);
}
// The light at three floats truncated toward zero.
inline void set_position_at_floats(uint8_t* rdram, vaddr controller, vaddr floats) {
    set_position(rdram, controller, trunc_w_s(read_f32(rdram, floats)), trunc_w_s(read_f32(rdram, floats + 4)),
                 trunc_w_s(read_f32(rdram, floats + 8)));
}

inline float sine(uint8_t* rdram, recomp_context* ctx, float radians) {
    return fn::sinf(rdram, ctx, radians);
}
// The phase at `at` advanced by rate x frame_time and wrapped into its period.
inline void advance_phase(uint8_t* rdram, recomp_context* ctx, vaddr at, float rate) {
    write_f32(rdram, at, fn::wrap_angle_360(rdram, ctx, read_f32(rdram, at) + rate * frame_time(rdram)));
}

inline void set_return(recomp_context* ctx, uint32_t v) { ctx->r2 = v; }

} // namespace game::light_kit
