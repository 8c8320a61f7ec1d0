#pragma once
// The "Experience" presets: Classic restores the console's look and
// behaviour, Modern the recommended settings, Custom leaves everything to
// the player. A preset writes fixed values into options of four tabs and
// greys out every option it decides.
#include <optional>
#include <string>
#include <vector>

#include "recomp/config.h"

namespace fennik {

enum Experience : int { classic = 0, modern = 1, custom = 2 };

// Which store a row writes: 0 graphics, 1 the game's own, 2 accessibility,
// 3 general.
struct ExperiencePresetEntry {
    int group;
    std::string option_id;
    std::optional<recomp::config::ConfigValue> classic;
    std::optional<recomp::config::ConfigValue> modern;
};

const std::vector<ExperiencePresetEntry>& experience_presets();

// Greys out each row the preset decides, saying that the preset decides it
// and how to change it, and enables the others (msaa_option keeps its state
// on a device without programmable sample positions).
void update_preset_locks(int preset);
// The same for the stored experience, once the renderer has told whether its
// device has programmable sample positions (the start-up locks came before).
void update_stored_preset_locks();
// "Set by the Modern experience: choose Custom under Experience (Fennik tab)
// to change it."
std::string preset_lock_reason(int preset);
// Locks, then (Classic, Modern) writes the preset's values, saving each
// store it changed but the game's own, and asks the renderer to re-read its
// configuration. Custom only unlocks. Gives the groups it saved (bit 1 <<
// group), which its callers do not save again.
unsigned apply_experience_preset(int preset);
// At start-up, once the files are read: applies the stored experience,
// writing nothing (the start then writes each store it changed once). A
// game store whose file was there and gave no values, whose values are its
// backup's, or whose file was read but its experience not (unknown to this
// version, or none), decides nothing: its experience becomes Custom, nothing
// else is changed, and the player is told which value was not read, what
// was kept and what the next start does. A file whose experience this
// version does not know keeps it until the player chooses one; one with
// none is given Custom.
void apply_experience_at_start();

// The change callback of "experience": a change by the player applies the
// preset and saves the game, accessibility and general stores; loading a
// file never applies one.
void experience_changed(const recomp::config::ConfigValue& value, const recomp::config::ConfigValue& previous,
                        recomp::config::OptionChangeContext context);

} // namespace fennik
