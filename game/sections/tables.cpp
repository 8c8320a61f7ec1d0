// The function table of every game subsystem. A new subsystem adds its table
// here and nowhere else.
#include "game/sections.h"
#include "game/tables.h"

namespace game {

namespace {
const FunctionTable all_tables[] = {
    console_library_functions,
    crash_functions,
    gfx_functions,
    inflate_functions,
    cart_read_functions,
    asset_tree_functions,
    asset_loader_functions,
    heap_functions,
    kernel_remnant_functions,
    matrix_functions,
    sphere_visibility_functions,
    print_engine_functions,
    segment_library_functions,
    segment_matrix_functions,
    standard_library_functions,
    view_setup_functions,
    viewport_functions,
    boot_functions,
    scheduler_functions,
    reset_functions,
    main_loop_functions,
    state_reset_functions,
    object_list_functions,
    object_message_functions,
    object_pass_functions,
    sprite_template_functions,
    builtin_object_functions,
    game_mode_functions,
    dl_relocate_functions,
    character_record_functions,
    character_size_functions,
    turning_functions,
    player_stats_functions,
    character_animation_functions,
    animation_advance_functions,
    character_action_functions,
    character_sound_functions,
    visibility_functions,
    character_creation_functions,
    placement_spawning_functions,
    type_data_functions,
    attach_set_functions,
    model_copy_functions,
    removal_functions,
    texture_animation_functions,
    frame_pass_functions,
};
} // namespace

std::span<const FunctionTable> game_function_tables() {
    return all_tables;
}

} // namespace game
