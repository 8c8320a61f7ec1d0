/*
 * Checks the text shown beside the launcher poster option and the way a choice reaches it. The
 * description is a fixed part followed by image markup, one large preview for choices 0 to 8 or a
 * sheet of all nine for choice 9. Loading a file and setting the option must both leave the
 * description that fits the current choice.
 */
#include <string>

#include "host/settings/launcher_poster.h"
#include "settings_fixture.h"

namespace {

using recomp::config::ConfigValue;
using LauncherPoster = test::SettingsFixture;

// Compared byte for byte, so spaces and tags count, also where a tag runs over two of the joined
// literals.
const std::string fixed =
    "The picture behind the launcher's menu. It changes as soon as you pick one, and the picture below shows it.<br "
    "/><recomp-color primary>Current</recomp-color>: the collage of the game's moments. <recomp-color "
    "primary>Old</recomp-color>: Fennik at the bar, from before 1.4.0. <recomp-color primary>Prelude</recomp-color>, "
    "<recomp-color primary>Lantern</recomp-color>, <recomp-color primary>Night Sky</recomp-color>, <recomp-color "
    "primary>Stone Gate</recomp-color> and <recomp-color primary>Side Show</recomp-color>: scenes from the game's "
    "opening. <recomp-color primary>Visitor</recomp-color> and <recomp-color primary>Stranger</recomp-color>: two of "
    "the characters you meet. <recomp-color primary>Random</recomp-color>: a different one each time you start.<br "
    "/><br />";

std::string large(int n) {
    return "<img src=\"?/fennik/poster_preview_" + std::to_string(n) + "\" style=\"width: 480dp; height: 270dp;\" />";
}

TEST_F(LauncherPoster, TheDescriptionShowsTheChosenPictureOrAllNine) {
    EXPECT_EQ(fennik::launcher_poster_description(0), fixed + large(0));
    EXPECT_EQ(fennik::launcher_poster_description(4), fixed + large(4));
    std::string sheet;
    for (int n = 0; n <= 8; n++) {
        sheet += "<img src=\"?/fennik/poster_preview_" + std::to_string(n) +
                 "\" style=\"width: 160dp; height: 90dp; margin: 0 6dp 6dp 0;\" />";
    }
    EXPECT_EQ(fennik::launcher_poster_description(9), fixed + sheet);
}

TEST_F(LauncherPoster, TheChoiceLoadsAndChangesTheShownDescription) {
    EXPECT_EQ(fennik::launcher_poster_choice(), 0);
    start_custom(R"(, "launcher_poster": "Random")");
    recomp::config::Config& game = config("fennik");
    // Random stays 9, one past the last picture, and is not replaced by the number of a picture.
    EXPECT_EQ(fennik::launcher_poster_choice(), 9);
    EXPECT_EQ(game.get_option_by_id("launcher_poster").description, fennik::launcher_poster_description(9));

    // Empties what loading may have queued, so the check below can only see the notification of
    // the next change.
    game.take_notifications();
    game.set_option_value("launcher_poster", ConfigValue{4u});
    EXPECT_EQ(fennik::launcher_poster_choice(), 4);
    EXPECT_EQ(game.get_option_by_id("launcher_poster").description, fixed + large(4));
    EXPECT_FALSE(game.take_notifications().empty()) << "an open menu is told";
    game.save_config();
    // The file holds the key NightSky for choice 4, not the label "Night Sky" of the description.
    EXPECT_NE(read("fennik.json").find("\"launcher_poster\": \"NightSky\""), std::string::npos);
}

} // namespace
