#include "game/kit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace game {

namespace {

struct FloatRoutine {
    vaddr at;
    uint8_t floats;  // leading arguments in f12 (1) or f12 and f14 (2)
};

// Every routine whose first arguments are floats, by console address.
constexpr FloatRoutine float_routines[] = {
    {0x1000B060, 2},  // sound_pan_from_direction
    {0x1001CBF0, 2},  // filter_design_lowpass
    {0x10020E18, 2},  // env_ramp_rate
    {0x10026530, 1},  // sqrtf
    {0x10026540, 1},  // sinf_boot
    {0x1500F290, 2},  // decal_anim_at_point
    {0x150432BC, 1},  // text_set_scale
    {0x15044380, 2},  // char_col_probe_sets
    {0x15047C00, 1},  // cosf
    {0x15047D60, 1},  // sinf
    {0x15048360, 1},  // acos_table_f
    {0x15048408, 1},  // asinf_fixed
    {0x150484A0, 2},  // atan2f_positive
    {0x15048720, 2},  // angle_lerp_deg
    {0x150487E0, 1},  // asinf_table
    {0x15048864, 1},  // asin_byte_angle
    {0x150488C8, 1},  // asinf_table_lerp
    {0x15048A70, 2},  // angle_delta_deg
    {0x15048C30, 1},  // atanf
    {0x15049260, 2},  // col_box_query
    {0x150492CC, 2},  // probe_box_set
    {0x15049350, 2},  // plane_from_points
    {0x1504A2B0, 1},  // expf
    {0x1504A400, 2},  // powf
    {0x1504A5E0, 1},  // tanf
    {0x1504A620, 1},  // logf
    {0x1505A250, 2},  // move_towards_xz
    {0x1505A3A8, 1},  // char_move_speed_update
    {0x1505A630, 2},  // yaw16_from_delta
    {0x1505D1C4, 2},  // area_attack_at
    {0x1505D34C, 2},  // offset_rotate_deg
    {0x1506C460, 2},  // projectile
    {0x15081C20, 2},  // char_ray_hit_body
    {0x15085DA8, 1},  // marker_layer_of_height
    {0x15085DF8, 2},  // marker_find_nearest
    {0x15086098, 2},  // marker_route_step
    {0x15086D94, 2},  // marker_barrier_crossing
    {0x1508B20C, 2},  // sequence_add_sphere
    {0x1509563C, 2},  // viewport_project_point
    {0x150A3FC4, 2},  // col_tri_height_at
    {0x150A8414, 2},  // skel_pose_blend_path
    {0x150AAD98, 2},  // col_box_tri_test
    {0x150AB1F0, 2},  // col_sweep_dynamic
    {0x150AC3E4, 2},  // ledge_search
    {0x150AC9C0, 2},  // col_segment_test
    {0x150AD780, 1},  // fast_cosf
    {0x150AD78C, 1},  // fast_sinf
    {0x150C1660, 2},  // launch_ring_points
    {0x150C2898, 2},  // impact_spray_effect
    {0x150C60D8, 2},  // joint_puff_spawn_a
    {0x150C6A08, 2},  // joint_puff_spawn_b
    {0x150CCD90, 1},  // ground_tint_by_depth
    {0x150E03F8, 2},  // smoke_puff_trail
    {0x150E4550, 2},  // surface_impact_effect
    {0x150E4E04, 2},  // impact_chip_spray
    {0x150E5558, 2},  // impact_bounce_chip
    {0x150E76D0, 1},  // screen_crack_at_edge
    {0x150E7FEC, 1},  // splat_random_on_surface
    {0x150EA5CC, 2},  // trail_puff_emit
    {0x150ED1D0, 2},  // angle_delta_signed
    {0x15102920, 1},  // surface_kind_decal
    {0x15104608, 2},  // hit
    {0x15104634, 2},  // col_height_nearest_at
    {0x151064B4, 1},  // bezier_b0
    {0x151064DC, 1},  // bezier_b1
    {0x15106510, 1},  // bezier_b2
    {0x15106540, 1},  // bezier_b3
    {0x15106558, 1},  // bezier_d0
    {0x15106584, 1},  // bezier_d1
    {0x151065BC, 1},  // bezier_d2
    {0x151065EC, 1},  // bezier_d3
    {0x1510F648, 2},  // col_height_dynamic
    {0x151108C4, 2},  // func_151108C4
    {0x15136698, 2},  // scatter_sprites_random
    {0x15136918, 1},  // decal_mark_fading
    {0x15136AE4, 2},  // path_piece_emit
    {0x15142A80, 1},  // cubic_weight_prev
    {0x15142AC0, 1},  // cubic_weight_from
    {0x15142B04, 1},  // cubic_weight_to
    {0x15142B44, 1},  // cubic_weight_next
    {0x151436B4, 2},  // dir_from_angles_rad
    {0x1514373C, 2},  // polar_to_xz
    {0x15144528, 2},  // wrap_float_range
    {0x15144B68, 1},  // wrap_angle_360
    {0x15144BC8, 1},  // wrap_angle_360b
    {0x15144C8C, 2},  // angle_difference
    {0x15145A0C, 2},  // curve_table_lookup
    {0x1514AB5C, 2},  // ground_sprite_ring
    {0x1514C2F0, 2},  // ring_walk_spawn
    {0x1514C470, 2},  // line_points_walk
    {0x1514C678, 2},  // ring_spawn_callback
    {0x1514C858, 2},  // tilted_ring_spawn
    {0x15159BB0, 2},  // bubble_spawn_at
    {0x1515F040, 1},  // light_proj_store_fixed
    {0x1515F0AC, 1},  // light_proj_store_int
    {0x151718F0, 2},  // particle_ring_burst
    {0x15171D4C, 2},  // floor_decal_create
    {0x15171F04, 2},  // floor_decal_create_b
    {0x151745F0, 2},  // depth_probe_start
    {0x1517A644, 1},  // chunk_spawn
    {0x1517AA20, 1},  // chunk_burst
    {0x1517EAAC, 2},  // sun_screen_position
    {0x151875E0, 2},  // effect_class6_create
    {0x151A0E40, 2},  // effect_stub_call_a
    {0x151A0F28, 2},  // effect_stub_call_b
    {0x151A1010, 2},  // effect
    {0x151A11CC, 2},  // empty
    {0x151A4638, 2},  // puff_effect_spawn
    {0x151A5D58, 1},  // random_decal_b
    {0x151A7610, 2},  // spray_trail_droplet
    {0x151AB3A4, 2},  // bubble_joint_spawn
    {0x151AE890, 2},  // trail_emit_puff_or_chip
    {0x151AF338, 2},  // trail_emit_puff_b
    {0x151B4E4C, 2},  // trail_puff_by_variant
    {0x151B50A4, 2},  // trail_puff_plain
    {0x151B86F4, 2},  // projectile_trail_droplet
    {0x151BC370, 2},  // spray_piece_from_point
    {0x151EF080, 1},  // util_sqrtf
    {0x16001A6C, 1},  // crash_float_is_special
};
static_assert(std::is_sorted(std::begin(float_routines), std::end(float_routines),
                             [](const FloatRoutine& a, const FloatRoutine& b) { return a.at < b.at; }));

} // namespace

unsigned leading_float_arguments(vaddr target) {
    const auto it = std::lower_bound(std::begin(float_routines), std::end(float_routines), target,
                                     [](const FloatRoutine& r, vaddr at) { return r.at < at; });
    return it != std::end(float_routines) && it->at == target ? it->floats : 0;
}

void check_float_arguments(const recomp_context* ctx, vaddr target, const uint32_t* words, size_t count) {
    const unsigned floats = leading_float_arguments(target);
    // A call that passes no words for them set the registers itself.
    if (floats == 0 || count < floats) return;
    const bool first = ctx->f12.u32l == words[0], second = floats < 2 || ctx->f14.u32l == words[1];
    if (first && second) return;
    std::fprintf(stderr,
                 "routine 0x%08X takes its first %u argument(s) in f12/f14, which do not hold the words passed: "
                 "call it with call_with_float_pair\n",
                 target, floats);
    std::abort();
}

gpr call_function(uint8_t* rdram, recomp_context* ctx, recomp_func_t* func, const uint32_t* args, size_t count) {
    gpr* const arg_regs[4] = {&ctx->r4, &ctx->r5, &ctx->r6, &ctx->r7};
    for (size_t i = 0; i < count && i < 4; i++) {
        *arg_regs[i] = (gpr)(int64_t)(int32_t)args[i];
    }
    const size_t passed_on_stack = count > 4 ? count - 4 : 0;
#ifndef NDEBUG
    // The words past the call's own are poisoned, so that a callee reading a
    // word its caller did not pass reads one that no test can mistake for an
    // argument, not what the last call left there.
    for (size_t i = count; i < 4; i++) *arg_regs[i] = (gpr)(int64_t)(int32_t)argument_poison(i);
#endif
    const gpr saved_sp = ctx->r29;
    if (const uint32_t frame = call_frame_bytes(count); frame != 0) {
        // The callee finds its fifth argument at sp+0x10: the caller's frame
        // keeps home slots for a0-a3 below it.
        ctx->r29 = saved_sp - frame;
        for (size_t i = 4; i < count; i++) {
            MEM_W(0x10 + 4 * (i - 4), ctx->r29) = static_cast<int32_t>(args[i]);
        }
        for (size_t k = passed_on_stack; k < passed_on_stack + poisoned_stack_words; k++) {
            MEM_W(0x10 + 4 * k, ctx->r29) = static_cast<int32_t>(argument_poison(4 + k));
        }
    }
    func(rdram, ctx);
    ctx->r29 = saved_sp;
    return ctx->r2;
}

} // namespace game
