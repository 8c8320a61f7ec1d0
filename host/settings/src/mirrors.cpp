/*
 * Answers what the settings are at the moment, in two ways. Mirrored options are registered
 * through add_mirrored_option, whose callback writes each new value into an atomic Mirror, and the
 * getters read that atomic without touching the config. The remaining getters, for the graphics
 * and camera options, look the value up in its config on each call and fall back to a default when
 * the tab or a value of the right kind is not there. The mirrors are the shared state, and they
 * hold their defaults until a callback runs.
 */
#include "mirrors.h"

#include "host/hooks/switches.h"
#include "host/settings/settings.h"
#include "menus/config_registry.h"

namespace fennik {

namespace settings {

namespace mirror {
// constinit sets these at compile time, so a getter called during static initialisation already
// finds the default. The numbers are also the defaults add_mirrored_option registers, so changing
// one changes both.
constinit Mirror skip_intro{0}, aiming_crosshair{1}, skip_any_cutscene{0}, photo_mode{1}, saving_icon{1},
    launcher_poster{0};
constinit Mirror toggle_r_look{0}, toggle_crouch{0}, walk_button{0}, invert_swimming{0}, longer_breath{0},
    air_meter{0}, ledge_grab{0}, longer_tail_spin{0}, always_show_hud{0}, cash_counter{0}, reduce_motion{0},
    pause_unfocused{1};
// free_camera: "Right Stick and Mouse"; the detail mirror holds (value == 0).
constinit Mirror free_camera{2}, button_prompts{0}, detail_always_highest{1};

// The list is kept by hand: a mirror left out would carry its value from one test into the next.
// The config stores are not touched.
void reset_all() {
    for (Mirror* m : {&skip_intro, &aiming_crosshair, &skip_any_cutscene, &photo_mode, &saving_icon,
                      &launcher_poster, &toggle_r_look, &toggle_crouch, &walk_button, &invert_swimming,
                      &longer_breath, &air_meter, &ledge_grab, &longer_tail_spin, &always_show_hud, &cash_counter,
                      &reduce_motion, &pause_unfocused, &free_camera, &button_prompts, &detail_always_highest}) {
        m->reset();
    }
}
} // namespace mirror

// The callback keeps a reference, so the mirror has to outlive the config. The mirrors above do,
// being globals.
recomp::config::OptionChangeCallback store_into(Mirror& mirror) {
    return [&mirror](const recomp::config::ConfigValue& value, const recomp::config::ConfigValue&,
                     recomp::config::OptionChangeContext) {
        // get_if gives null for another kind instead of throwing, which lets an enum value pass on
        // to the branch below.
        if (const bool* flag = std::get_if<bool>(&value)) {
            mirror.store(*flag ? 1 : 0);
        } else {
            mirror.store(static_cast<int32_t>(std::get<uint32_t>(value)));
        }
    };
}

void add_mirrored_option(recomp::config::Config& config, const MirroredOption& option) {
    const std::string id = text(option.key.id);
    if (option.choices.empty()) {
        config.add_bool_option(id, text(option.key.display_name), option.description, option.mirror.initial() != 0);
    } else {
        config.add_enum_option(id, text(option.key.display_name), option.description, option.choices,
                               static_cast<uint32_t>(option.mirror.initial()));
    }
    config.add_option_change_callback(id, store_into(option.mirror));
}

// Matches the exact type and converts nothing: a bool or a double gives nullopt, even if it would
// fit.
std::optional<uint32_t> as_u32(const recomp::config::ConfigValue& value) {
    if (const uint32_t* number = std::get_if<uint32_t>(&value)) return *number;
    return std::nullopt;
}

std::optional<double> as_double(const recomp::config::ConfigValue& value) {
    if (const double* number = std::get_if<double>(&value)) return *number;
    return std::nullopt;
}

// With no such tab the empty value makes as_u32 and as_double return nothing, and the caller's
// value_or decides.
recomp::config::ConfigValue stored_value(const char* config_id, const std::string& option_id) {
    const recomp::config::Config* config = hostui::config::lookup_config(config_id);
    return config != nullptr ? config->get_option_value(option_id) : recomp::config::ConfigValue{};
}

} // namespace settings

using namespace settings;

// The switch can turn skipping on but not off: with the setting on, it is not even looked at.
bool skip_intro_requested() {
    static const FlagSwitch skip_intro_switch{"FENNIK_SKIP_INTRO"};
    return mirror::skip_intro.load() != 0 || skip_intro_switch.is_set();
}
bool aiming_crosshair_enabled() { return mirror::aiming_crosshair.load() != 0; }
bool skip_any_cutscene_enabled() { return mirror::skip_any_cutscene.load() != 0; }
bool photo_mode_enabled() { return mirror::photo_mode.load() != 0; }
bool saving_icon_enabled() { return mirror::saving_icon.load() != 0; }
int launcher_poster_choice() { return mirror::launcher_poster.load(); }

bool toggle_r_look_enabled() { return mirror::toggle_r_look.load() != 0; }
bool toggle_crouch_enabled() { return mirror::toggle_crouch.load() != 0; }
// The getters named mode return the choice's number as stored, not a yes or no.
int walk_button_mode() { return mirror::walk_button.load(); }
bool invert_swimming_enabled() { return mirror::invert_swimming.load() != 0; }
int longer_breath_mode() { return mirror::longer_breath.load(); }
bool air_meter_enabled() { return mirror::air_meter.load() != 0; }
bool ledge_grab_enabled() { return mirror::ledge_grab.load() != 0; }
bool longer_tail_spin_enabled() { return mirror::longer_tail_spin.load() != 0; }
bool always_show_hud_enabled() { return mirror::always_show_hud.load() != 0; }
int cash_counter_mode() { return mirror::cash_counter.load(); }
bool reduce_motion_enabled() { return mirror::reduce_motion.load() != 0; }
bool pause_unfocused_enabled() { return mirror::pause_unfocused.load() != 0; }

bool free_camera_enabled() { return mirror::free_camera.load() != 0; }
// A stored 1 gives the free camera without the mouse, 2 gives both, and 0 neither.
bool free_camera_uses_mouse() { return mirror::free_camera.load() == 2; }
int button_prompts_mode() { return mirror::button_prompts.load(); }
// The mirror holds whether the choice is 0, not the choice itself, so choice 0 reads as true here.
bool fennik_detail_always_highest() { return mirror::detail_always_highest.load() != 0; }

// A missing option and a stored 0 both come back as 0.
int graphics_option_int(const std::string& id) {
    return static_cast<int>(as_u32(stored_value("graphics", id)).value_or(0));
}

bool show_fps_enabled() { return graphics_option_int("show_fps") == 1; }

namespace {
uint32_t general_invert_turning() { return as_u32(stored_value("general", "camera_invert_turning")).value_or(0); }
} // namespace

// 1 inverts X, 2 inverts Y and 3 inverts both, so 3 appears in both tests.
bool camera_invert_x() {
    const uint32_t invert = general_invert_turning();
    return invert == 1 || invert == 3;
}
bool camera_invert_y() {
    const uint32_t invert = general_invert_turning();
    return invert == 2 || invert == 3;
}
// An empty optional is not equal to 1, so a missing value means false.
bool camera_turn_direct() { return as_u32(stored_value("general", "camera_turn_response")) == 1u; }
// The setting is a percentage and the result a factor: 150 gives 1.5, and a missing value gives
// 1.0.
float camera_turn_speed() {
    return static_cast<float>(as_double(stored_value("general", "camera_turn_speed")).value_or(100.0) / 100.0);
}
float camera_fov_degrees() {
    return static_cast<float>(as_double(stored_value("general", "camera_field_of_view_degrees")).value_or(50.0));
}

} // namespace fennik
