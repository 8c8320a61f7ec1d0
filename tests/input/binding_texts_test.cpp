// The game-input table and the on-screen texts of bindings.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "hostinput/binding_glyphs.h"
#include "hostinput/bindings.h"
#include "hostinput/game_input_texts.h"

namespace binding_texts_test {

using namespace hostinput;

// Checks the texts shown for game inputs and for bindings. The first three tests share one table
// of 24 game inputs, indices 0 to 23, which outlives each test, so a test that changes a row puts
// it back. The last test needs no setup: it turns InputField values into text and compares the
// UTF-8 bytes.
TEST(GameInputTexts, RowsKeepTheirNamesAndDefaultTexts) {
    struct Row {
        int input;
        const char* name;
        const char* display;
        const char* description;
    };
    const Row rows[] = {
        {0, "Y_AXIS_POS", "Up", ""},
        {9, "START", "Start", ""},
        {14, "DPAD_UP", "D-Pad Up", ""},
        {18, "TOGGLE_MENU", "Toggle Menu", "Open or close this configuration menu from in game."},
        {20, "BACK_MENU", "Back (Menu)",
         "In the recomp interface, returns to the header or backs out to a previous menu."},
        {23, "TAB_RIGHT_MENU", "Tab Right (Menu)",
         "In the recomp interface, switches the active tab to the one on the right of the current tab."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(get_game_input_name(row.input), row.name);
        EXPECT_EQ(get_game_input_display_name(row.input), row.display);
        EXPECT_EQ(get_game_input_description(row.input), row.description);
    }
}

// -1 and 24 are the nearest indices on either side of the table. Writes must throw as reads do.
TEST(GameInputTexts, InputsOutsideTheTableThrowAndChangeNothing) {
    for (int input : {-1, 24, 1000}) {
        SCOPED_TRACE(input);
        EXPECT_THROW(get_game_input_name(input), std::out_of_range);
        EXPECT_THROW(get_game_input_display_name(input), std::out_of_range);
        EXPECT_THROW(get_game_input_description(input), std::out_of_range);
        EXPECT_THROW(set_game_input_display_name(input, "x"), std::out_of_range);
        EXPECT_THROW(set_game_input_description(input, "x"), std::out_of_range);
    }
    // Row 23 is the last one, so a write to 24 that was clamped instead of refused would show
    // here.
    EXPECT_EQ(get_game_input_display_name(23), "Tab Right (Menu)");
}

TEST(GameInputTexts, DisplayNamesAndTheDisabledSetCanChange) {
    set_game_input_display_name(6, "Crouch");
    EXPECT_EQ(get_game_input_display_name(6), "Crouch");
    // The display name is separate from the name, which stays fixed when the shown text changes.
    EXPECT_EQ(get_game_input_name(6), "Z");
    set_game_input_display_name(6, "Z");

    // Unlike the text functions, this query accepts an index past the table and answers false
    // instead of throwing.
    EXPECT_FALSE(is_game_input_disabled(24));
    EXPECT_FALSE(is_game_input_disabled(12));
    set_game_input_disabled(12, true);
    // Disabling twice and enabling once must leave the input enabled: the state is a set, not a
    // count.
    set_game_input_disabled(12, true);
    EXPECT_TRUE(is_game_input_disabled(12));
    EXPECT_FALSE(is_game_input_disabled(13));
    set_game_input_disabled(12, false);
    EXPECT_FALSE(is_game_input_disabled(12));
}

// An empty slot gives an empty text, while a binding that is set but has no glyph gives UNKNOWN,
// so a menu can tell the two apart.
TEST(BindingGlyphs, EachKindOfBindingGivesItsText) {
    struct Case {
        InputField field;
        std::string text; // the compiler encodes the escapes as UTF-8
    };
    // The rows sit mostly at the ends of each id range, where an offset error shows: letters run
    // from 4 to 29, and in the digit row 0 comes last, at 39. Controller buttons end at 20. Axis
    // ids run from 1 to 6, with the sign giving the direction, so 0 names no axis. INT32_MIN has
    // no positive counterpart in 32 bits, so it must be refused without negating it.
    const Case cases[] = {
        {{}, ""},
        {{static_cast<InputType>(5), 1}, "UNKNOWN"},
        // keys
        {{InputType::Keyboard, 4}, "\uFF21"},
        {{InputType::Keyboard, 29}, "\uFF3A"},
        {{InputType::Keyboard, 30}, "\uFF11"},
        {{InputType::Keyboard, 39}, "\uFF10"},
        {{InputType::Keyboard, 58}, "\u2460"},
        {{InputType::Keyboard, 69}, "\u246B"},
        {{InputType::Keyboard, 104}, "F13"},
        {{InputType::Keyboard, 110}, "F19"},
        {{InputType::Keyboard, 115}, "F24"},
        {{InputType::Keyboard, 82}, "\u23F6"},
        {{InputType::Keyboard, 41}, "\u242F"},
        {{InputType::Keyboard, 83}, "\u2433"},
        {{InputType::Keyboard, 225}, "L\u2429"},
        {{InputType::Keyboard, 229}, "R\u2429"},
        {{InputType::Keyboard, 224}, "UNKNOWN"},
        {{InputType::Keyboard, 84}, "UNKNOWN"},
        {{InputType::Keyboard, -4}, "UNKNOWN"},
        // mouse buttons
        {{InputType::Mouse, 1}, "\u27F5"},
        {{InputType::Mouse, 8}, "\u2791"},
        {{InputType::Mouse, 0}, "UNKNOWN"},
        {{InputType::Mouse, 9}, "UNKNOWN"},
        // controller buttons
        {{InputType::ControllerDigital, 0}, "\u21A7"},
        {{InputType::ControllerDigital, 11}, "\u219F"},
        {{InputType::ControllerDigital, 20}, "\u21E7"},
        {{InputType::ControllerDigital, 21}, "UNKNOWN"},
        {{InputType::ControllerDigital, -1}, "UNKNOWN"},
        // controller axis directions
        {{InputType::ControllerAnalog, 1}, "\u21C0"},
        {{InputType::ControllerAnalog, -3}, "\u21BD"},
        {{InputType::ControllerAnalog, 6}, "\u2197"},
        {{InputType::ControllerAnalog, -6}, "\u21DD"},
        {{InputType::ControllerAnalog, 0}, "UNKNOWN"},
        {{InputType::ControllerAnalog, 7}, "UNKNOWN"},
        {{InputType::ControllerAnalog, -7}, "UNKNOWN"},
        {{InputType::ControllerAnalog, INT32_MIN}, "UNKNOWN"},
    };
    for (const Case& c : cases) {
        // Many rows expect the same UNKNOWN, so the message names the type and id.
        EXPECT_EQ(c.field.to_string(), c.text)
            << "type " << static_cast<int>(c.field.input_type) << " id " << c.field.input_id;
    }
}

} // namespace binding_texts_test
