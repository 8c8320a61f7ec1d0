#include "host/settings/presets.h"

#include "host/settings/renderer_link.h"
#include "menus/config_registry.h"
#include "menus/standard_tabs.h"
#include "mirrors.h"

namespace fennik {

namespace settings {
bool applying_preset = false;
} // namespace settings

namespace {

using recomp::config::Config;
using recomp::config::ConfigValue;
using recomp::config::OptionChangeContext;

enum Group : int { graphics_group = 0, game_group = 1, accessibility_group = 2, general_group = 3 };

Config& preset_target_config(int group) {
    switch (group) {
        case graphics_group: return hostui::config::get_graphics_config();
        case accessibility_group: return hostui::config::get_config(settings::text(tabs::accessibility.id));
        case general_group: return hostui::config::get_general_config();
        default: return hostui::config::get_config(settings::text(tabs::fennik.id));
    }
}

const std::optional<ConfigValue>& preset_value(const ExperiencePresetEntry& row, int preset) {
    return preset == Experience::classic ? row.classic : row.modern;
}

int stored_experience() {
    const ConfigValue stored = preset_target_config(game_group).get_option_value(settings::text(options::experience.id));
    return static_cast<int>(std::get<uint32_t>(stored));
}

// The game, accessibility and general stores but those the preset saved
// already: each store is written once, so a write that fails is told once.
void save_game_accessibility_general(unsigned saved) {
    for (int group : {game_group, accessibility_group, general_group}) {
        if ((saved & (1u << group)) == 0) preset_target_config(group).save_config();
    }
}

// Locks, then sets the preset's values and writes the stores it changed
// (see apply_experience_preset); at start the start writes them once.
unsigned apply_preset(int preset, bool at_start) {
    update_preset_locks(preset);
    if (preset == Experience::custom) return 0;
    settings::applying_preset = true;
    unsigned saved = 0;  // by bit, 1 << group
    for (int group : {graphics_group, game_group, accessibility_group, general_group}) {
        Config& config = preset_target_config(group);
        bool changed = false;
        for (const ExperiencePresetEntry& row : experience_presets()) {
            if (row.group != group || !preset_value(row, preset)) continue;
            config.set_option_value(row.option_id, *preset_value(row, preset));
            // A store that stages changes until they are applied takes the
            // preset's value as applied: at start nothing else applies it.
            config.refresh_option(row.option_id);
            changed = true;
        }
        // The game's own store is saved by the caller.
        if (changed && group != game_group && !at_start) {
            config.save_config();
            saved |= 1u << group;
        }
    }
    settings::applying_preset = false;
    renderer_link().request_config_update();
    return saved;
}

// Why the game store's experience is not the player's last choice, as the
// start of a sentence; empty when it is, or when there was no file at all
// (a first start). A backup is an earlier content of the file, and a value
// the load did not read (a newer version's name, a typo, none at all) is
// the default, not the player's.
std::string experience_not_read(const Config& game, const std::string& experience) {
    const std::string file = game.get_file_name();
    const std::string holds = file + ", which holds the choice, ";
    if (game.values_from_backup()) {
        return holds + (game.file_missing() ? "is missing" : "could not be read") +
               ", and its backup may hold an earlier one";
    }
    if (game.lost_file_values()) return holds + "could not be read";
    const std::optional<std::string> why = game.unread_value(experience);
    if (!why) return {};
    return why->empty() ? file + " has no \"" + experience + "\""
                        : "\"" + experience + "\" in " + file + " could not be read (" + *why + ")";
}

} // namespace

const std::vector<ExperiencePresetEntry>& experience_presets() {
    static const std::vector<ExperiencePresetEntry> table = [] {
        const auto choice = [](uint32_t value) { return std::optional<ConfigValue>{value}; };
        const auto flag = [](bool value) { return std::optional<ConfigValue>{value}; };
        const auto number = [](double value) { return std::optional<ConfigValue>{value}; };
        const std::optional<ConfigValue> none;
        return std::vector<ExperiencePresetEntry>{
            {graphics_group, "res_option", choice(0), choice(2)},
            {graphics_group, "ar_option", choice(0), choice(1)},
            {graphics_group, "rr_option", choice(0), choice(1)},
            {graphics_group, "msaa_option", choice(0), choice(2)},
            {graphics_group, "hr_option", choice(0), choice(1)},
            {graphics_group, "fennik_texture_filter", choice(0), choice(1)},
            {graphics_group, "fennik_upscale_2d", choice(0), choice(2)},
            {graphics_group, "fennik_shading", choice(0), choice(1)},
            {graphics_group, "fennik_detail", choice(1), choice(0)},
            {graphics_group, "fennik_screen_filter", choice(0), none},
            {game_group, "skip_intro", flag(false), flag(true)},
            {general_group, "free_camera", choice(0), choice(2)},
            {game_group, "aiming_crosshair", flag(false), flag(true)},
            {game_group, "saving_icon", flag(false), flag(true)},
            {accessibility_group, "pause_unfocused", flag(false), flag(true)},
            {game_group, "skip_any_cutscene", flag(false), flag(true)},
            {general_group, "mouse_sensitivity", number(0.0), number(50.0)},
            {general_group, "look_mouse_response", choice(0), choice(1)},
            {accessibility_group, "air_meter", flag(false), flag(true)},
            {accessibility_group, "ledge_grab", flag(false), flag(true)},
            {accessibility_group, "longer_tail_spin", flag(false), flag(true)},
            {general_group, "camera_field_of_view_degrees", number(50.0), none},
            {general_group, "button_prompts", choice(1), choice(0)},
            {general_group, "aim_swap_sticks", choice(0), choice(1)},
            {general_group, "aim_move_while_shooting", choice(0), choice(1)},
            {general_group, "aim_face_camera", choice(0), choice(1)},
        };
    }();
    return table;
}

std::string preset_lock_reason(int preset) {
    return "Set by the " + std::string(preset == Experience::classic ? "Classic" : "Modern") +
           " experience: choose Custom under Experience (" + settings::text(tabs::fennik.title) +
           " tab) to change it.";
}

void update_preset_locks(int preset) {
    const bool sample_positions = renderer_link().get_sample_positions_supported();
    const std::string reason = preset != Experience::custom ? preset_lock_reason(preset) : std::string{};
    for (const ExperiencePresetEntry& row : experience_presets()) {
        // Without programmable sample positions the graphics tab keeps
        // multisampling off and greyed out.
        if (row.option_id == "msaa_option" && !sample_positions) continue;
        const bool decided = preset != Experience::custom && preset_value(row, preset).has_value();
        Config& config = preset_target_config(row.group);
        config.set_option_disabled(row.option_id, decided);
        config.set_option_disabled_reason(row.option_id, decided ? reason : std::string{});
    }
}

unsigned apply_experience_preset(int preset) { return apply_preset(preset, false); }

void experience_changed(const ConfigValue& value, const ConfigValue&, OptionChangeContext context) {
    if (context == OptionChangeContext::Loaded || settings::applying_preset) return;
    save_game_accessibility_general(apply_experience_preset(static_cast<int>(std::get<uint32_t>(value))));
}

void update_stored_preset_locks() { update_preset_locks(stored_experience()); }

void apply_experience_at_start() {
    Config& game = preset_target_config(game_group);
    const std::string experience = settings::text(options::experience.id);
    // An experience that is not the player's decides nothing. Custom keeps
    // every other store as its own file has it, for this run and (written
    // where the file can be) the next.
    if (const std::string not_read = experience_not_read(game, experience); !not_read.empty()) {
        // An experience this version does not understand may be another's:
        // a file that was read keeps it until the player chooses one. A
        // file from before the key is brought up to date (Custom, once),
        // and so is one whose values are its backup's or the defaults.
        settings::applying_preset = true;
        game.stand_in_for_unread_value(experience, ConfigValue{static_cast<uint32_t>(Experience::custom)});
        settings::applying_preset = false;
        update_preset_locks(Experience::custom);
        const bool file_read = !game.values_from_backup() && !game.lost_file_values();
        const std::string file = game.get_file_name();
        // A file kept as it stands is read again by the next start.
        const std::string until = game.is_file_held()
                                      ? "for this run: the next start that can read " + file +
                                            " applies the experience it holds."
                                      : "until you choose another.";
        recomp::config::report_file_problem(
            "No experience was applied: " + not_read + ". Your settings in " + (file_read ? file + ", " : "") +
            preset_target_config(graphics_group).get_file_name() + ", " +
            preset_target_config(general_group).get_file_name() + " and " +
            preset_target_config(accessibility_group).get_file_name() +
            " are kept as they are, and Experience is Custom " + until);
        return;
    }
    apply_preset(stored_experience(), true);
}

} // namespace fennik
