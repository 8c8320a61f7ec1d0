/*
 * Feeds whole command lines to fennik::parse_command_line and compares the fields it fills, then
 * checks the arguments meant for the runtime and the wording of the help. Lines that must be
 * refused are told apart by a non-empty error, while unknown options only leave warnings and
 * parsing goes on. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/command_line.h"

namespace {

// The table fixes who wins: --rom beats a bare path on either side of it, the first bare path
// beats later ones, and the last --rom or --seconds beats earlier ones. A refused line keeps what
// was read before the fault, as "bare.z64 --rom" does. An option's value is taken as it stands, so
// "--rom --seconds" names a cartridge "--seconds".
TEST(CommandLine, CartridgePathAndLimitRules) {
    struct Case {
        std::vector<const char*> arguments;  // after the program name
        const char* rom;
        int32_t seconds;
        bool refused;  // the line sets an error, which the program prints before ending with status 2
        bool forget = false;
    } cases[] = {
        {{}, "", 0, false},
        {{"game.z64"}, "game.z64", 0, false},
        {{"first.z64", "second.z64"}, "first.z64", 0, false},
        {{"bare.z64", "--rom", "given.z64"}, "given.z64", 0, false},
        {{"--rom", "given.z64", "bare.z64"}, "given.z64", 0, false},
        {{"--rom", "a.z64", "--rom", "b.z64"}, "b.z64", 0, false},
        {{"--rom"}, "", 0, true},
        {{"bare.z64", "--rom"}, "bare.z64", 0, true},
        {{"--rom", ""}, "", 0, true},
        {{"--seconds", "5", "game.z64"}, "game.z64", 5, false},
        {{"--seconds"}, "", 0, true},
        {{"--seconds", "0"}, "", 0, false},
        {{"--seconds", "-3"}, "", 0, true},
        {{"--seconds", "ten"}, "", 0, true},
        {{"--seconds", "12abc"}, "", 0, true},
        {{"--seconds", "4", "--seconds", "7"}, "", 7, false},
        // Other options are dropped on their own; their values read as bare paths.
        {{"--game", "--game-mode", "-x", "game.z64"}, "game.z64", 0, false},
        {{"", "game.z64"}, "game.z64", 0, false},
        {{"--rom", "--seconds"}, "--seconds", 0, false},
        {{"--forget-release"}, "", 0, false, true},
        {{"game.z64", "--forget-release", "--seconds", "3"}, "game.z64", 3, false, true},
    };
    for (const Case& c : cases) {
        // The parser expects the program's name in front, as main receives it.
        std::vector<const char*> argv{"fennik"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const fennik::CommandLine line = fennik::parse_command_line(static_cast<int>(argv.size()), argv.data());
        std::string shown;
        // The joined line goes into the failure messages, as the cases have no names.
        for (const char* a : c.arguments) shown += std::string(a) + " ";
        EXPECT_EQ(line.rom, c.rom) << shown;
        EXPECT_EQ(line.seconds, c.seconds) << shown;
        // Only the presence of an error is compared; its text is printed when the check fails.
        EXPECT_EQ(!line.error.empty(), c.refused) << shown << line.error;
        EXPECT_EQ(line.forget_release, c.forget) << shown;
    }
}

// An option the program does not know is passed over with one warning each,
// and the rest of the line is followed as without it.
TEST(CommandLine, UnknownOptionsAreWarnedAboutOneLineEach) {
    // Nine entries, the count passed below. The empty one is passed over without a warning.
    const char* argv[] = {"fennik", "--bogus", "--rom=/roms/f.z64", "--secnds", "-x", "--seconds=3", "", "--seconds", "2"};
    const fennik::CommandLine line = fennik::parse_command_line(9, argv);
    // The whole list is compared, so order and wording count. A known option joined to its value
    // by "=" gets a hint of its own instead of the unknown-option text.
    EXPECT_EQ(line.warnings, (std::vector<std::string>{
                                 "ignoring the unknown option '--bogus' (--help lists the options)",
                                 "ignoring '--rom=/roms/f.z64': --rom takes its value after a blank: --rom <path>",
                                 "ignoring the unknown option '--secnds' (--help lists the options)",
                                 "ignoring the unknown option '-x' (--help lists the options)",
                                 "ignoring '--seconds=3': --seconds takes its value after a blank: --seconds <n>",
                             }));
    // Neither "=" form takes effect: the path stays empty, and the limit is the 2 given after a
    // blank, not 3.
    EXPECT_EQ(line.rom, "");
    EXPECT_EQ(line.seconds, 2);
    EXPECT_TRUE(line.error.empty()) << line.error;
    // A line of known options brings no warnings, even with a bare path that loses to --rom.
    const char* known[] = {"fennik", "--rom", "a.z64", "--seconds", "0", "--forget-release", "b.z64"};
    EXPECT_TRUE(fennik::parse_command_line(7, known).warnings.empty());
}

// Only a limit above zero adds the --game pair; 0 and -1 both leave the program's path alone.
TEST(CommandLine, RuntimeSeesTheGameOnlyUnderALimit) {
    using Arguments = std::vector<std::string>;
    EXPECT_EQ(fennik::runtime_arguments("/opt/fennik", 0), Arguments{"/opt/fennik"});
    EXPECT_EQ(fennik::runtime_arguments("/opt/fennik", -1), Arguments{"/opt/fennik"});
    EXPECT_EQ(fennik::runtime_arguments("/opt/fennik", 2), (Arguments{"/opt/fennik", "--game", "fennik"}));
}

// The shipped program's unattended runs draw nothing; the test cartridge's
// program draws them in its window. The help says which this build does.
TEST(CommandLine, TheHelpSaysWhetherAnUnattendedRunOpensAWindow) {
    // Each text is searched for its own sentence and for the other build's, so a help that printed
    // both would fail.
    const std::string unseen = fennik::usage_text("fennik", false);
    const std::string drawn = fennik::usage_text("game_with_test_cart", true);
    EXPECT_NE(unseen.find("It opens no window"), std::string::npos) << unseen;
    EXPECT_EQ(unseen.find("It opens the window"), std::string::npos) << unseen;
    EXPECT_NE(drawn.find("It opens the window and shows the game in it"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find("no window"), std::string::npos) << drawn;
}

} // namespace
