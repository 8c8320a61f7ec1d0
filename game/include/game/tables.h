/*
 * Declares, without defining, the constant function tables through which code elsewhere can name a
 * subsystem's routines as one object. The declarations create no storage and run nothing, so
 * including the header neither builds a table nor puts one into use. Their order here sets no
 * order of initialization or lookup.
 */
#pragma once
// One function table per game subsystem, each defined beside its routines.
#include "game/kit.h"

namespace game {

// A const object at namespace scope has internal linkage by default in C++. The extern declaration
// must therefore be visible where the table is defined, or the definition must say extern itself;
// otherwise the table stays private to its source file and users of it fail to link.
extern const FunctionTable console_library_functions;
extern const FunctionTable crash_functions;
extern const FunctionTable gfx_functions;
extern const FunctionTable inflate_functions;
extern const FunctionTable cart_read_functions;
extern const FunctionTable asset_tree_functions;
extern const FunctionTable asset_loader_functions;
extern const FunctionTable heap_functions;
extern const FunctionTable kernel_remnant_functions;
extern const FunctionTable matrix_functions;
extern const FunctionTable sphere_visibility_functions;
extern const FunctionTable print_engine_functions;
extern const FunctionTable segment_library_functions;
extern const FunctionTable segment_matrix_functions;
extern const FunctionTable standard_library_functions;
extern const FunctionTable view_setup_functions;
extern const FunctionTable viewport_functions;
extern const FunctionTable boot_functions;
extern const FunctionTable scheduler_functions;
extern const FunctionTable reset_functions;
extern const FunctionTable main_loop_functions;
extern const FunctionTable state_reset_functions;
extern const FunctionTable object_list_functions;
extern const FunctionTable object_message_functions;
extern const FunctionTable object_pass_functions;
extern const FunctionTable sprite_template_functions;
extern const FunctionTable builtin_object_functions;
extern const FunctionTable game_mode_functions;
extern const FunctionTable dl_relocate_functions;
extern const FunctionTable character_record_functions;
extern const FunctionTable character_size_functions;
extern const FunctionTable turning_functions;
extern const FunctionTable player_stats_functions;
extern const FunctionTable hud_trig_functions;
extern const FunctionTable hud_angle_functions;
extern const FunctionTable hud_vector_functions;
// A separate object from matrix_functions above. Both have the same type, so naming one in place
// of the other still compiles.
extern const FunctionTable hud_matrix_functions;
extern const FunctionTable hud_look_at_functions;
extern const FunctionTable hud_quaternion_functions;
extern const FunctionTable hud_projection_functions;
extern const FunctionTable matrix_decompose_functions;
extern const FunctionTable sprite_load_functions;
extern const FunctionTable sprite_rect_functions;
extern const FunctionTable tiled_image_functions;
extern const FunctionTable screen_rect_functions;
extern const FunctionTable panel_functions;
extern const FunctionTable room_change_functions;
extern const FunctionTable room_reset_functions;
extern const FunctionTable room_entry_step_functions;
extern const FunctionTable room_data_functions;
extern const FunctionTable dbobj_functions;
extern const FunctionTable level_geometry_functions;
extern const FunctionTable level_object_functions;
extern const FunctionTable level_sky_functions;
extern const FunctionTable level_reset_functions;
extern const FunctionTable camera_setup_functions;
extern const FunctionTable entity_bounds_functions;
extern const FunctionTable script_progress_functions;
extern const FunctionTable font_glyph_functions;
extern const FunctionTable room_music_functions;
// A new table needs a line here and one definition in namespace game with the same name and type.
// A missing definition goes unnoticed by the compiler and surfaces at link time, once something
// uses the table.
extern const FunctionTable collision_functions;

} // namespace game
