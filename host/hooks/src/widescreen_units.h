#pragma once
// What the wide-screen units' sources share among themselves.

namespace fennik::widescreen_units {

// Each unit's state as at start-up (tests only).
void reset_frame_state();
void reset_hud_marks();
void reset_screen_pass_marks();
void reset_pause_background();
void reset_matrix_groups();

} // namespace fennik::widescreen_units
