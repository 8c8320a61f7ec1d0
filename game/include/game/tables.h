#pragma once
// One function table per game subsystem, each defined beside its routines.
#include "game/kit.h"

namespace game {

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
extern const FunctionTable character_animation_functions;
extern const FunctionTable animation_advance_functions;
extern const FunctionTable character_action_functions;
extern const FunctionTable character_sound_functions;
extern const FunctionTable visibility_functions;
extern const FunctionTable character_creation_functions;
extern const FunctionTable placement_spawning_functions;
extern const FunctionTable type_data_functions;
extern const FunctionTable attach_set_functions;
extern const FunctionTable model_copy_functions;
extern const FunctionTable removal_functions;
extern const FunctionTable texture_animation_functions;
extern const FunctionTable frame_pass_functions;

} // namespace game
