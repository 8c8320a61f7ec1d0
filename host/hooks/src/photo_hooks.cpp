// Photo mode's game hooks: the frame hook freezes the game's update and
// rebuilds only the view for the photo camera; the view set-up's arguments
// are remembered so the frozen frame can repeat them; the camera placement
// records the game's camera and puts the photo camera in; the HUD and the
// hidden player are left out of drawing.
#include "game/camera/camera.h"
#include "game/collision/point_queries.h"
#include "game/frame.h"
#include "game/gfx/view_setup.h"
#include "game/host_hooks.h"
#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/attach_traces.h"
#include "host/hooks/free_camera.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/photo_mode.h"
#include "host/hooks/scratch_call.h"
#include "photo_state.h"

namespace fennik {

namespace {

// CameraRecord: eye x and z, which the region lookup reads.
constexpr uint32_t camera_eye_x = 0x2F8;
constexpr uint32_t camera_eye_z = 0x300;
// The placement's stack frame: look-at and eye points.
constexpr uint32_t placed_look = 0xE0;
constexpr uint32_t placed_eye = 0xEC;

// The level's region visibility follows the photo eye; the camera's own eye
// words are given back afterwards.
void follow_regions(uint8_t* rdram, recomp_context* ctx, uint32_t camera) {
    const game::Vec3 eye = photo::camera_eye();
    const uint32_t saved_x = game::read_u32(rdram, camera + camera_eye_x);
    const uint32_t saved_z = game::read_u32(rdram, camera + camera_eye_z);
    game::write_f32(rdram, camera + camera_eye_x, eye.x);
    game::write_f32(rdram, camera + camera_eye_z, eye.z);
    game::fn::col_region_for_camera(rdram, ctx, 0u);
    game::write_u32(rdram, camera + camera_eye_x, saved_x);
    game::write_u32(rdram, camera + camera_eye_z, saved_z);
}

void repeat_view_call(uint8_t* rdram, recomp_context* ctx) {
    const photo::PhotoState& s = photo::state();
    call_game_on_scratch(rdram, ctx, [&](uint8_t* ram, recomp_context* c) {
        game::fn::view_set_perspective(ram, c, reg_word(s.view_args[0]), game::bits_float(s.view_args[1]),
                                       game::bits_float(s.view_args[2]), game::bits_float(s.view_args[3]),
                                       game::bits_float(s.view_fifth));
        return 0u;
    });
}

} // namespace

int photo_mode_frame(uint8_t* rdram, recomp_context* ctx) {
    attach_test(rdram, ctx);
    attach_sweep(rdram, ctx);
    photo::step(rdram, ctx);
    photo::PhotoState& s = photo::state();
    if (!s.open) return 0;
    if (s.settle_frames > 0) {
        // A hat or held item changed: the game gets whole frames to build or
        // remove what it attaches.
        s.settle_frames--;
        return 0;
    }
    const uint32_t camera = game::read_u32(rdram, game_ram::camera_records);
    if (camera != 0 && game::in_ram(camera, game_ram::camera_record_size)) {
        follow_regions(rdram, ctx, camera);
        if (s.view_call_remembered) repeat_view_call(rdram, ctx);
        game::fn::camera_compute_view(rdram, ctx, game::into(camera));
        game::fn::viewports_build_matrices(rdram, ctx);
    }
    set_reg(ctx->r2, 1);
    return 1;
}

void photo_capture_view_args(uint8_t* rdram, recomp_context* ctx) {
    photo::PhotoState& s = photo::state();
    if (s.open || reg_word(ctx->r4) != 0) return;
    s.view_args[0] = ctx->r4;
    s.view_args[1] = ctx->r5;
    s.view_args[2] = ctx->r6;
    s.view_args[3] = ctx->r7;
    s.view_fifth = game::read_u32(rdram, reg_word(ctx->r29) + 16);
    s.view_call_remembered = true;
}

int photo_hide_hud(uint8_t*, recomp_context* ctx) {
    if (!photo::state().open) return 0;
    ctx->r2 = ctx->r4;
    return 1;
}

int photo_hide_object(uint8_t* rdram, recomp_context* ctx) {
    const photo::PhotoState& s = photo::state();
    if (!s.open || s.shown || !is_owned_by_player(rdram, reg_word(ctx->r5))) return 0;
    ctx->r2 = ctx->r4;
    return 1;
}

bool photo_camera_place(uint8_t* rdram, recomp_context* ctx) {
    if (reg_word(ctx->r16) != game::read_u32(rdram, game_ram::camera_records)) return false;
    photo::PhotoState& s = photo::state();
    const uint32_t sp = reg_word(ctx->r29);
    if (!s.open) {
        s.game_eye = game::read_vec3(rdram, sp + placed_eye);
        s.game_look = game::read_vec3(rdram, sp + placed_look);
        s.camera_seen = true;
        return false;
    }
    game::write_vec3(rdram, sp + placed_eye, photo::camera_eye());
    game::write_vec3(rdram, sp + placed_look, s.target);
    return true;
}

void install_photo_hooks() {
    game::hooks::photo_mode_frame.install(photo_mode_frame);
    game::hooks::photo_capture_view_args.install(photo_capture_view_args);
    game::hooks::photo_hide_hud.install(photo_hide_hud);
    game::hooks::photo_hide_object.install(photo_hide_object);
    set_photo_camera_place(photo_camera_place);
    install_trace_hooks();
}

} // namespace fennik
