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
    {0x1001CBF0, 2},  // filter_design_lowpass
    {0x10020E18, 2},  // env_ramp_rate
    {0x10026530, 1},  // sqrtf
    {0x10026540, 1},  // sinf_boot
    {0x15044380, 2},  // char_col_probe_sets
    {0x15047C00, 1},  // cosf
    {0x15047D60, 1},  // sinf
    {0x150484A0, 2},  // atan2f_positive
    {0x15048720, 2},  // angle_lerp_deg
    {0x15048A70, 2},  // angle_delta_deg
    {0x15048C30, 1},  // atanf
    {0x150492CC, 2},  // probe_box_set
    {0x1504A620, 1},  // logf
    {0x1505A250, 2},  // move_towards_xz
    {0x1505A3A8, 1},  // char_move_speed_update
    {0x1505A630, 2},  // yaw16_from_delta
    {0x1505D1C4, 2},  // area_attack_at
    {0x1506C460, 2},  // projectile launch (yaw, speed)
    {0x1508B20C, 2},  // sequence_add_sphere
    {0x1509563C, 2},  // viewport_project_point
    {0x150A3FC4, 2},  // col_tri_height_at
    {0x150AC9C0, 2},  // col_segment_test
    {0x150AD780, 1},  // fast_cosf
    {0x150AD78C, 1},  // fast_sinf
    {0x150C1660, 2},  // launch_ring_points
    {0x150C2898, 2},  // impact_spray_effect
    {0x150CCD90, 1},  // ground_tint_by_depth
    {0x150E7FEC, 1},  // splat_random_on_surface
    {0x15102920, 1},  // surface_kind_decal
    {0x15104608, 2},  // hit point callback (empty)
    {0x15104634, 2},  // col_height_nearest_at
    {0x15136698, 2},  // scatter_sprites_random
    {0x15142A80, 1},  // cubic_weight_prev
    {0x15142AC0, 1},  // cubic_weight_from
    {0x15142B04, 1},  // cubic_weight_to
    {0x15142B44, 1},  // cubic_weight_next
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
    {0x15171D4C, 2},  // floor_decal_create
    {0x151745F0, 2},  // depth_probe_start
    {0x151A0E40, 2},  // effect_stub_call_a
    {0x151A0F28, 2},  // effect_stub_call_b
    {0x151A1010, 2},  // effect parameters (unused)
    {0x151A11CC, 2},  // empty callback
    {0x151A4638, 2},  // puff_effect_spawn
    {0x151A5D58, 1},  // random_decal_b
    {0x151A7610, 2},  // spray_trail_droplet
    {0x151AB3A4, 2},  // bubble_joint_spawn
    {0x151AE890, 2},  // trail_emit_puff_or_chip
    {0x151AF338, 2},  // trail_emit_puff_b
    {0x151B4E4C, 2},  // trail_puff_by_variant
    {0x151B50A4, 2},  // trail_puff_plain
    {0x151B86F4, 2},  // projectile_trail_droplet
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
    const gpr saved_sp = ctx->r29;
    if (count > 4) {
        // The callee finds its fifth argument at sp+0x10: the caller's frame
        // keeps home slots for a0-a3 below it. Frames stay 8-byte aligned.
        const uint32_t frame = (0x10 + 4 * static_cast<uint32_t>(count - 4) + 7) & ~7u;
        ctx->r29 = saved_sp - frame;
        for (size_t i = 4; i < count; i++) {
            MEM_W(0x10 + 4 * (i - 4), ctx->r29) = static_cast<int32_t>(args[i]);
        }
    }
    func(rdram, ctx);
    ctx->r29 = saved_sp;
    return ctx->r2;
}

} // namespace game
