// The game's own tab, "Fennik": the experience presets, start-up and
// cutscene switches, the crosshair, photo mode, the autosave icon and the
// launcher's picture.
#include "host/settings/launcher_poster.h"
#include "host/settings/presets.h"
#include "host/settings/settings.h"
#include "menus/config_registry.h"
#include "mirrors.h"

namespace fennik::settings {

namespace {

// The numbers are the Experience values that experience_changed hands to the preset code, so a
// choice listed here needs handling there too. The list is built at the first call and then shared
// by reference.
const std::vector<recomp::config::EnumChoice>& experience_choices() {
    static const std::vector<recomp::config::EnumChoice> choices{
        {Experience::classic, "Classic", "Classic"}, {Experience::modern, "Modern", "Modern"},
        {Experience::custom, "Custom", "Custom"}};
    return choices;
}

// The number is what the setting stores and also picks the preview image: 3 shows
// poster_preview_3. 0 to 8 are pictures and 9 is Random. launcher_poster_description has the bound
// 8 written into it, so a new picture means changing that bound and keeping Random outside the
// picture range.
const std::vector<recomp::config::EnumChoice>& poster_choices() {
    static const std::vector<recomp::config::EnumChoice> choices{
        {0, "Current", "Current"},     {1, "Old", "Old"},           {2, "Prelude", "Prelude"},
        {3, "Lantern", "Lantern"},     {4, "NightSky", "Night Sky"}, {5, "StoneGate", "Stone Gate"},
        {6, "SideShow", "Side Show"}, {7, "Visitor", "Visitor"},   {8, "Stranger", "Stranger"},
        {9, "Random", "Random"}};
    return choices;
}

// This text describes by hand what the experience_presets() table sets, so a change to that table
// may need one here. The greying out it mentions is done by update_preset_locks, and the settings
// it says stay as they are have no rows in the table.
const char* const experience_description =
    "A quick way to set up the whole game.<br /><br /><recomp-color primary>Classic</recomp-color>: as it was on the "
    "N64 (4:3, 30 frames per second, the original resolution, the full intro, and the game's own camera and field "
    "of view).<br /><br /><recomp-color primary>Modern</recomp-color>: the recommended settings (widescreen, your "
    "display's frame rate, full resolution, anti-aliasing, smooth textures and lighting, straight to the save menu, "
    "the free camera, the aiming crosshair, mouse control, the air meter, and button prompts that follow your "
    "keyboard, mouse or controller).<br /><br /><recomp-color primary>Custom</recomp-color>: set everything "
    "yourself.<br /><br />While Classic or Modern is picked, the settings it decides are greyed out. Invert, turning "
    "speed, rumble and gyro always stay as you set them.";

} // namespace

// Each option is added to the tab before its callback is attached by the same id. The tab has to
// exist before the preset code or launcher_poster_changed runs, as both look it up by that id.
void create_fennik_tab() {
    using namespace fennik::options;
    recomp::config::Config& config =
        hostui::config::create_config_tab(text(tabs::fennik.title), text(tabs::fennik.id), false);

    // Modern is the default, so a first start with no file gets the recommended settings:
    // apply_experience_at_start reads this value and applies its preset.
    config.add_enum_option(text(experience.id), text(experience.display_name), experience_description,
                           experience_choices(), Experience::modern);
    // experience_changed ignores the Loaded context, so reading the file does not apply a preset
    // halfway through loading. It also ignores changes made while a preset is being written, which
    // keeps a preset from starting itself again.
    config.add_option_change_callback(text(experience.id), experience_changed);
    // The start says what an experience it could not read means for the
    // presets (apply_experience_at_start).
    config.tell_unread_value_itself(text(experience.id));

    // The empty braces are the choices: with none, add_mirrored_option makes a Bool option. Its
    // default comes from the mirror's start value, so skip_intro (0) starts off and photo_mode (1)
    // starts on. The array can go away when this function returns, because the callbacks keep a
    // reference to the mirror and not to the entry.
    const MirroredOption switches[] = {
        {skip_intro,
         "Starts the game <recomp-color primary>straight at the save menu</recomp-color> in the bar, skipping the "
         "legal screens, the Nintendo logo and the opening scene.",
         {},
         mirror::skip_intro},
        {aiming_crosshair,
         "Shows a <recomp-color primary>red dot</recomp-color> in the middle of the screen while Fennik aims a gun "
         "that shoots straight (the shotgun, the magnum), where the shot goes. Not for thrown things (the knives, the "
         "slingshot): they fly in an arc, so no one spot is right at every distance. It stays hidden when you just "
         "look around with R, and during cutscenes. The sniper scope keeps its own crosshair; the original game has "
         "none elsewhere.",
         {},
         mirror::aiming_crosshair},
        {skip_any_cutscene,
         "<recomp-color primary>Hold L</recomp-color> to skip any cutscene, even the first time you see it and the "
         "ones the original never lets you skip, like the opening. \"Hold to Skip\" shows in the corner with a ring "
         "that fills while you hold, so a quick press never skips by accident.",
         {},
         mirror::skip_any_cutscene},
        {photo_mode,
         "<recomp-color primary>Experimental.</recomp-color> Press <recomp-color primary>P</recomp-color> (or hold "
         "<recomp-color primary>L</recomp-color> and press <recomp-color primary>D-pad Down</recomp-color>) while "
         "playing to freeze the game and take pictures. The HUD hides and the camera is yours:<br /><recomp-color "
         "primary>Right stick / mouse</recomp-color>: turn around the scene.<br /><recomp-color primary>Left "
         "stick</recomp-color>: move (hold <recomp-color primary>L</recomp-color>: up and down).<br /><recomp-color "
         "primary>Z / R / scroll wheel</recomp-color>: closer and further.<br /><recomp-color "
         "primary>D-pad</recomp-color>: the panel. Show or hide Fennik, pick his pose (his idle animations), give "
         "him a hat or something to hold (from the game's own), play or pause the pose and step a frame at a time, "
         "and set the lens, tilt, filter and vignette.<br /><recomp-color primary>A</recomp-color>: save a picture "
         "(in the Photos folder, next to your settings).<br />The hints at the bottom of the screen show your own "
         "buttons or keys.<br /><recomp-color primary>Start</recomp-color>: hide the panel. <recomp-color "
         "primary>B</recomp-color> or <recomp-color primary>P</recomp-color>: back to the game.",
         {},
         mirror::photo_mode},
        {saving_icon,
         "Shows Fennik's head in the <recomp-color primary>bottom-right corner</recomp-color> while the game saves (at "
         "checkpoints and on the save menu), so you know your progress is safe. The original game shows none.",
         {},
         mirror::saving_icon},
    };
    for (const MirroredOption& option : switches) add_mirrored_option(config, option);

    // The poster is not in the array above because its description has to be rebuilt whenever the
    // choice changes, which store_into does not do. The description made here is for choice 0, the
    // mirror's start value; the callback replaces it when another one is set.
    config.add_enum_option(text(launcher_poster.id), text(launcher_poster.display_name),
                           launcher_poster_description(0), poster_choices(),
                           static_cast<uint32_t>(mirror::launcher_poster.initial()));
    config.add_option_change_callback(text(launcher_poster.id), launcher_poster_changed);
}

} // namespace fennik::settings

namespace fennik {

// Builds the whole description anew for one choice, the fixed text first and then the pictures. A
// choice up to 8 gets one large preview, and a higher one, such as 9 for Random, gets small
// previews of the nine pictures Random stands for.
std::string launcher_poster_description(unsigned choice) {
    std::string description =
        "The picture behind the launcher's menu. It changes as soon as you pick one, and the picture below shows "
        "it.<br /><recomp-color primary>Current</recomp-color>: the collage of the game's moments. <recomp-color "
        "primary>Old</recomp-color>: Fennik at the bar, from before 1.4.0. <recomp-color primary>Prelude</recomp-color>, "
        "<recomp-color primary>Lantern</recomp-color>, <recomp-color primary>Night Sky</recomp-color>, <recomp-color "
        "primary>Stone Gate</recomp-color> and <recomp-color primary>Side Show</recomp-color>: scenes from the game's "
        "opening. <recomp-color primary>Visitor</recomp-color> and <recomp-color primary>Stranger</recomp-color>: two "
        "of the characters you meet. <recomp-color primary>Random</recomp-color>: a different one each time you "
        "start.<br /><br />";
    // The choice is unsigned, so a negative number cast to it becomes very large and takes the
    // branch with the small previews instead of naming an image like poster_preview_-1.
    if (choice <= 8) {
        description += "<img src=\"?/fennik/poster_preview_" + std::to_string(choice) +
                       "\" style=\"width: 480dp; height: 270dp;\" />";
    } else {
        // At 160 by 90 a small preview is a third of the large one in each direction, so three
        // take 480dp of width before their margins of 6dp.
        for (unsigned picture = 0; picture <= 8; picture++) {
            description += "<img src=\"?/fennik/poster_preview_" + std::to_string(picture) +
                           "\" style=\"width: 160dp; height: 90dp; margin: 0 6dp 6dp 0;\" />";
        }
    }
    return description;
}

// Runs in every context, so a choice read from the file updates the mirror and the preview just as
// a click does. A value that is not a uint32_t makes std::get throw before anything is changed.
void launcher_poster_changed(const recomp::config::ConfigValue& value, const recomp::config::ConfigValue&,
                             recomp::config::OptionChangeContext) {
    // The store has to come first: the description below is built from launcher_poster_choice(),
    // which reads this mirror. The other way round, picking 4 after 2 would still show picture 2.
    settings::mirror::launcher_poster.store(static_cast<int32_t>(std::get<uint32_t>(value)));
    // The callback is not given the config it belongs to, so the tab is looked up by its id.
    hostui::config::get_config(settings::text(tabs::fennik.id))
        .set_option_description(settings::text(options::launcher_poster.id),
                                launcher_poster_description(static_cast<unsigned>(launcher_poster_choice())));
}

} // namespace fennik
