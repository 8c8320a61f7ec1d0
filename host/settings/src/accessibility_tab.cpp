// The accessibility tab: control aids, gentler rules, extra HUD, a switch
// against motion effects and pausing in the background. Every option is
// mirrored for the hooks.
#include "menus/config_registry.h"
#include "mirrors.h"

namespace fennik::settings {

// Builds the tab in three steps: create it, describe its options in one table, then hand the
// table's rows one by one to add_mirrored_option. Nothing here reads or applies a setting; each
// row only ties an option to the mirror that getters such as walk_button_mode answer from, so hook
// code on other threads never has to touch the config itself. A new option needs a row here, an id
// in fennik::options, a mirror and a getter.
void create_accessibility_tab() {
    using namespace fennik::options;
    // Kept as a reference so that the options below go into the tab that was just created and not
    // into a separate copy. The title comes before the id, and both are passed through the same
    // text call, so swapping them would still compile.
    recomp::config::Config& config =
        hostui::config::create_config_tab(text(tabs::accessibility.title), text(tabs::accessibility.id), false);

    // Each row holds the option, its description, its choices and its mirror. Empty choices mark
    // an on/off option with a bool getter. Otherwise the number in a choice is what the int getter
    // answers: picking "Toggle L" gives 2, which walk_button_mode documents as toggle L, so
    // renumbering choices changes what the hooks do. The unqualified names come from
    // fennik::options and their namesakes from mirror; a row must pair the same name on both
    // sides, or one option would drive another's getter. Adjacent string pieces join with nothing
    // between them, so a space ending a piece matters, even inside a split tag.
    const MirroredOption tab[] = {
        {toggle_r_look,
         "<recomp-color primary>Press R</recomp-color> once to start looking around and again to stop, instead of "
         "holding it down.",
         {},
         mirror::toggle_r_look},
        {toggle_crouch,
         "<recomp-color primary>Press Z</recomp-color> once to crouch and again to stand up, instead of holding it "
         "down.",
         {},
         mirror::toggle_crouch},
        {walk_button,
         "Makes Fennik <recomp-color primary>walk</recomp-color> instead of run, with his own walking animation, for "
         "tight spots and narrow ledges. You still steer with the stick, and pushing it less goes slower still. L "
         "isn't used during play.<br /><recomp-color primary>Off</recomp-color>: as in the original (a gentle push on "
         "the stick also walks).<br /><recomp-color primary>Hold L</recomp-color>: walk while you hold L.<br "
         "/><recomp-color primary>Toggle L</recomp-color>: tap L to switch between walking and running.",
         {{0, "Off", "Off"}, {1, "HoldL", "Hold L"}, {2, "ToggleL", "Toggle L"}},
         mirror::walk_button},
        {invert_swimming,
         "Underwater, <recomp-color primary>pushing up swims up</recomp-color> and pushing down swims down (on a "
         "controller or the keyboard). In the original, swimming underwater steers like a plane: pushing up dives. "
         "Swimming on the surface isn't affected.",
         {},
         mirror::invert_swimming},
        {longer_breath,
         "How long Fennik can stay <recomp-color primary>underwater</recomp-color> before he starts running out of "
         "air. His face in the bubble, the gasps and the warnings all follow it.<br /><recomp-color "
         "primary>Original</recomp-color>: as in the original (about 40 seconds).<br /><recomp-color "
         "primary>Longer</recomp-color>: twice as long (about a minute and a half).<br /><recomp-color primary>Much "
         "Longer</recomp-color>: four times as long (about three minutes).",
         {{0, "Original", "Original"}, {1, "Longer", "Longer"}, {2, "MuchLonger", "Much Longer"}},
         mirror::longer_breath},
        {air_meter,
         "Shows a <recomp-color primary>bar</recomp-color> under Fennik's face while he's underwater, emptying as his "
         "air runs out, green when full, then yellow, orange and red. It follows Longer Breath.",
         {},
         mirror::air_meter},
        {ledge_grab,
         "When Fennik <recomp-color primary>walks off</recomp-color> anything high (a platform, a table, a box), he "
         "catches the edge and hangs on instead of falling, as he does on some beams in the original. Coming down "
         "from a <recomp-color primary>jump</recomp-color> just short of a ledge, he catches it too. Small steps and "
         "jumping away from an edge work as normal.<br /><br />While hanging:<br /><recomp-color "
         "primary>A</recomp-color>: climb up.<br /><recomp-color primary>Push toward the edge</recomp-color>: hop "
         "up.<br />Press <recomp-color primary>B</recomp-color> or <recomp-color primary>push away</recomp-color>: "
         "let go.",
         {},
         mirror::ledge_grab},
        {longer_tail_spin,
         "Fennik's <recomp-color primary>tail spin</recomp-color> (press A again in the air) floats higher and glides "
         "down more slowly, so he stays up about a third longer. Off matches the original; on lets you reach a little "
         "further than the levels were made for.",
         {},
         mirror::longer_tail_spin},
        {always_show_hud,
         "Keeps Fennik's <recomp-color primary>health</recomp-color> (the chocolate) on screen all the time, instead "
         "of only for a few seconds after it changes.",
         {},
         mirror::always_show_hud},
        {cash_counter,
         "Shows your <recomp-color primary>cash</recomp-color> in the top-right corner while you play, just as on the "
         "pause screen, counting up or down when it changes. The original only shows it on the pause screen.<br "
         "/><recomp-color primary>Off</recomp-color>: as in the original.<br /><recomp-color primary>When It "
         "Changes</recomp-color>: for a few seconds after you get or spend some.<br /><recomp-color "
         "primary>Always</recomp-color>: all the time.",
         {{0, "Off", "Off"}, {1, "WhenItChanges", "When It Changes"}, {2, "Always", "Always"}},
         mirror::cash_counter},
        {reduce_motion,
         "Turns off the <recomp-color primary>motion blur</recomp-color> (the ghostly trails while Fennik is drunk) "
         "and the <recomp-color primary>camera's sway</recomp-color> (it rocks from side to side while he's drunk), "
         "which can cause motion sickness.",
         {},
         mirror::reduce_motion},
        {pause_unfocused,
         "<recomp-color primary>Pauses</recomp-color> the game while you're in another window (after alt-tab or a "
         "click elsewhere) and carries on when you come back.",
         {},
         mirror::pause_unfocused},
    };
    // Adds the rows in table order, so moving a row changes the order of registration. The table
    // is local and gone once this function returns, so nothing may hold on to a reference or
    // pointer to a row; the mirrors live outside it and stay valid for the change callbacks.
    for (const MirroredOption& option : tab) add_mirrored_option(config, option);
}

} // namespace fennik::settings
