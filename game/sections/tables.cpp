// The function table of every game subsystem. A new subsystem adds its table
// here and nowhere else.
#include "game/sections.h"
#include "game/tables.h"

namespace game {

namespace {
// register_game_sections sees only the tables listed here; the functions of an unlisted table are
// not placed in any section by it. Order matters only when two entries clash, where the earlier
// one is kept. The elements are copied from objects defined in other files, and C++ sets no order
// between files for dynamic initialisation, so a new table should be a compile-time constant like
// a plain array of entries.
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
    hud_trig_functions,
    hud_angle_functions,
    hud_vector_functions,
    hud_matrix_functions,
    hud_look_at_functions,
    hud_quaternion_functions,
    hud_projection_functions,
    matrix_decompose_functions,
    sprite_load_functions,
    sprite_rect_functions,
    tiled_image_functions,
    screen_rect_functions,
    panel_functions,
    room_change_functions,
    room_reset_functions,
    room_entry_step_functions,
    room_data_functions,
    dbobj_functions,
    level_geometry_functions,
    level_object_functions,
    level_sky_functions,
    level_reset_functions,
    camera_setup_functions,
    entity_bounds_functions,
    script_progress_functions,
    font_glyph_functions,
    room_music_functions,
    collision_functions,
};
} // namespace

// Returns a view of the static array, so the result stays valid for the whole run and its length
// follows the list.
std::span<const FunctionTable> game_function_tables() {
    return all_tables;
}

} // namespace game
