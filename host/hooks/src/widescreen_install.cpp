/*
 * Connects the widescreen functions to the game's hook slots and returns their shared state to its
 * starting values. Installing walks a table that pairs each slot with the function of the same
 * name; resetting calls each unit's own reset in turn and has no step that installs anything. The
 * hooks talk to each other through that state, so the table and the reset have to be kept in step
 * with the units behind them.
 */
#include "game/host_hooks.h"
#include "host/hooks/display_list_pool.h"
#include "host/hooks/host_display_lists.h"
#include "host/hooks/matrix_groups.h"
#include "host/hooks/pause_background.h"
#include "host/hooks/widescreen.h"
#include "host/hooks/widescreen_culling.h"
#include "widescreen_units.h"

namespace fennik {

void install_widescreen_hooks() {
    namespace hooks = game::hooks;
    // The slot is held by reference, so install acts on the game's own slot and not on a copy. The
    // hooks:: prefix is what tells a slot from the function of the same name.
    const struct {
        game::HostHook& slot;
        recomp_func_t* body;
    } bodies[] = {
        {hooks::widescreen_frame_start, widescreen_frame_start},
        {hooks::widescreen_enable_extended_gbi, widescreen_enable_extended_gbi},
        {hooks::widescreen_emit_enable, widescreen_emit_enable},
        {hooks::widescreen_emit_rect, widescreen_emit_rect},
        {hooks::widescreen_offscreen_rect, widescreen_offscreen_rect},
        {hooks::avoid_small_scale, avoid_small_scale},
        {hooks::widescreen_texrect_clamp_begin, widescreen_texrect_clamp_begin},
        {hooks::widescreen_texrect_clamp_end, widescreen_texrect_clamp_end},
        {hooks::hud_dl_mark_start, hud_dl_mark_start},
        {hooks::hud_dl_rewrite, hud_dl_rewrite},
        {hooks::hud_panel_mark_start, hud_panel_mark_start},
        {hooks::hud_panel_rewrite, hud_panel_rewrite},
        {hooks::screen_pass_mark_start, screen_pass_mark_start},
        {hooks::screen_pass_mark_flagged, screen_pass_mark_flagged},
        {hooks::screen_pass_rewrite, screen_pass_rewrite},
        {hooks::widescreen_widen_cull_angle, widescreen_widen_cull_angle},
        {hooks::widen_view_left_bound, widen_view_left_bound},
        {hooks::widen_view_right_bound, widen_view_right_bound},
        {hooks::skip_age_limit_hook, skip_age_limit_hook},
        {hooks::widescreen_shift_element_left, widescreen_shift_element_left},
        {hooks::widescreen_shift_element_right, widescreen_shift_element_right},
        {hooks::widescreen_shift_item_left, widescreen_shift_item_left},
        {hooks::widescreen_shift_item_right, widescreen_shift_item_right},
        {hooks::widescreen_stretch_span, widescreen_stretch_span},
        {hooks::display_list_bytes_a, display_list_bytes_a},
        {hooks::display_list_bytes_b, display_list_bytes_b},
        {hooks::display_list_enlarge, display_list_enlarge},
        {hooks::quadruple_buffer_sizes, quadruple_buffer_sizes},
        {hooks::frame_clear_force, frame_clear_force},
        {hooks::pause_snapshot_hook, pause_snapshot_hook},
        {hooks::pause_background_edges, pause_background_edges},
        {hooks::tag_object_matrix_push, tag_object_matrix_push},
        {hooks::tag_object_matrix_pop, tag_object_matrix_pop},
        {hooks::tag_effect_matrix_push, tag_effect_matrix_push},
        {hooks::tag_effect_matrix_pop, tag_effect_matrix_pop},
    };
    // Some entries depend on each other. Without widescreen_texrect_clamp_begin its end hook finds
    // no mark and does nothing; without the end hook, sprites stay where the begin hook moved
    // them. Without widescreen_enable_extended_gbi, both this pair and widescreen_offscreen_rect
    // leave the game's drawing as it is.
    for (const auto& entry : bodies) entry.slot.install(entry.body);
}

void reset_widescreen() {
    // Drops extended_enabled with the rest, so in-place rewrites wait until an enable command is
    // written again.
    widescreen_units::reset_frame_state();
    widescreen_units::reset_hud_marks();
    widescreen_units::reset_screen_pass_marks();
    widescreen_units::reset_pause_background();
    widescreen_units::reset_matrix_groups();
    widescreen_ring().reset();
}

} // namespace fennik
