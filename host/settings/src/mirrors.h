#pragma once
// The atomic values mirrored settings keep, and the helpers every tab builder
// shares. Internal to the settings.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/shared_keys.h"
#include "recomp/config.h"

namespace fennik::settings {

// One setting's value as hook code reads it (a bool as 0 or 1). It starts
// at the option's default, so a getter answers the default before the files
// are read.
class Mirror {
public:
    constexpr explicit Mirror(int32_t initial) : value_(initial), initial_(initial) {}
    Mirror(const Mirror&) = delete;
    Mirror& operator=(const Mirror&) = delete;

    int32_t load() const { return value_.load(); }
    void store(int32_t value) { value_.exchange(value); }
    int32_t initial() const { return initial_; }
    void reset() { value_.store(initial_); }

private:
    std::atomic<int32_t> value_;
    const int32_t initial_;
};

namespace mirror {
extern Mirror skip_intro, aiming_crosshair, skip_any_cutscene, photo_mode, saving_icon, launcher_poster;
extern Mirror toggle_r_look, toggle_crouch, walk_button, invert_swimming, longer_breath, air_meter, ledge_grab,
    longer_tail_spin, always_show_hud, cash_counter, reduce_motion, pause_unfocused;
extern Mirror free_camera, button_prompts, detail_always_highest;
// Tests call it: every mirror back to its default.
void reset_all();
} // namespace mirror

inline std::string text(std::string_view view) { return std::string(view); }

// An option whose value hook code reads through a mirror: a Bool option
// when it has no choices, else an Enum option; its default is the mirror's
// start value.
struct MirroredOption {
    const OptionKey& key;
    std::string description;
    std::vector<recomp::config::EnumChoice> choices;
    Mirror& mirror;
};

// The change callback that exchanges each new value (a bool or an enum
// value) into the mirror, in every context. Another kind raises
// std::bad_variant_access.
recomp::config::OptionChangeCallback store_into(Mirror& mirror);
void add_mirrored_option(recomp::config::Config& config, const MirroredOption& option);

// A value as a number or an integer, when it is one.
std::optional<uint32_t> as_u32(const recomp::config::ConfigValue& value);
std::optional<double> as_double(const recomp::config::ConfigValue& value);
// A value of a tab that may not exist yet (none then).
recomp::config::ConfigValue stored_value(const char* config_id, const std::string& option_id);

// The builders of the game's tabs and options, in init_settings' order.
void create_fennik_tab();
void create_accessibility_tab();
void add_button_prompts_option(recomp::config::Config& general);
void set_game_input_descriptions();

// The migrated free-camera value, until the files are loaded.
extern std::optional<int32_t> pending_free_camera;
// Set while a preset writes its values.
extern bool applying_preset;

} // namespace fennik::settings
