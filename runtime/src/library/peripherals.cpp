// Controller, rumble and audio interface replacements.
#include "arguments.h"
#include "osemu/audio.h"
#include "osemu/controllers.h"
#include "recomp/console_library.h"

using namespace recomp::library;

namespace {

// The console's pad record: 16-bit buttons, signed stick x and y, error byte.
constexpr uint32_t pad_record_size = 6;
// What a host record holds until the service fills it.
constexpr uint8_t pad_not_polled = 0xFF;

} // namespace

extern "C" {

// The presence bits come back in a host byte and are then stored at a1.
RECOMP_FUNC void controller_init_recomp(uint8_t* rdram, recomp_context* ctx) {
    uint8_t presence = 0;
    const int32_t result = osemu::controller_init(rdram, a0(ctx), &presence, a2(ctx));
    MEM_BU(0, ctx->r5) = presence;
    return_s32(ctx, result);
}

RECOMP_FUNC void controller_start_read_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_s32(ctx, osemu::controller_start_read(rdram, a0(ctx)));
}

// A pad the service reports without an error is written whole; one it
// reports with an error gets only that error byte, which is how the game
// tells an empty port (its other bytes keep what they held). The record of
// a port the service did not poll keeps all its bytes.
RECOMP_FUNC void controller_get_read_data_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::ControllerPad pads[4];
    for (osemu::ControllerPad& pad : pads) {
        pad = {0, 0, 0, pad_not_polled, 0};
    }
    osemu::controller_get_read_data(pads);
    for (uint32_t i = 0; i < 4; i++) {
        if (pads[i].err_no == pad_not_polled) {
            continue;
        }
        const gpr record = (gpr)(int64_t)(int32_t)(ctx_arg_0(ctx) + pad_record_size * i);
        MEM_BU(4, record) = pads[i].err_no;
        if (pads[i].err_no != 0) {
            continue;
        }
        MEM_HU(0, record) = pads[i].buttons;
        MEM_B(2, record) = pads[i].stick_x;
        MEM_B(3, record) = pads[i].stick_y;
    }
}

RECOMP_FUNC void controller_start_query_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_s32(ctx, osemu::controller_start_query(rdram, a0(ctx)));
}

RECOMP_FUNC void controller_get_query_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::controller_get_query(rdram, a0(ctx));
}

RECOMP_FUNC void controller_reset_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_s32(ctx, osemu::controller_reset(rdram, a0(ctx), a1(ctx)));
}

RECOMP_FUNC void controller_set_channels_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_s32(ctx, osemu::controller_set_channels(rdram, ctx_arg_0_u8(ctx)));
}

RECOMP_FUNC void motor_init_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_s32(ctx, osemu::motor_init(rdram, a0(ctx), a1(ctx), a2(ctx)));
}

RECOMP_FUNC void motor_start_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_s32(ctx, osemu::motor_start(rdram, a0(ctx)));
}

RECOMP_FUNC void motor_stop_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_s32(ctx, osemu::motor_stop(rdram, a0(ctx)));
}

RECOMP_FUNC void motor_access_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_s32(ctx, osemu::motor_access(rdram, a0(ctx), a1(ctx)));
}

// The game hears back the rate it asked for, whatever the output makes of it.
RECOMP_FUNC void ai_set_frequency_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_u32(ctx, ctx_arg_0(ctx));
    osemu::ai_set_frequency(ctx_arg_0(ctx));
}

RECOMP_FUNC void ai_set_next_buffer_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::ai_set_next_buffer(rdram, a0(ctx), ctx_arg_1(ctx));
    ctx->r2 = 0;
}

RECOMP_FUNC void ai_get_length_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_u32(ctx, osemu::ai_get_length());
}

RECOMP_FUNC void ai_get_status_recomp(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = 0;
}

} // extern "C"
