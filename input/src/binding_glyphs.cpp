/*
 * Turns a binding into the text the UI draws for it, mostly one symbol character encoded as UTF-8.
 * InputField::to_string picks the lookup by input type, and each lookup checks the id against its
 * ranges or table before indexing. Ids may come from stored profiles, so one outside the tables
 * gives the unknown text rather than a bad read.
 */
#include "hostinput/binding_glyphs.h"

#include <array>
#include <cstdlib>

#include "hostinput/bindings.h"

namespace hostinput {

namespace {

constexpr const char* kUnknown = "UNKNOWN";

// Every glyph lies in U+0800..U+FFFF: three bytes of UTF-8.
std::string utf8(char32_t cp) {
    std::string out;
    // The lead byte carries the top 4 bits, the other two 6 bits each. U+23F5 becomes E2 8F B5: 2
    // in the lead byte, then 0x0F and 0x35 under the 0x80 marks.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
    return out;
}

struct Glyph {
    int32_t id;
    char32_t cp;
};

// Keys that do not fall in one of the runs handled in get_key_glyph.
constexpr Glyph kKeys[] = {
    {79, U'\u23F5'}, {80, U'\u23F4'}, {81, U'\u23F7'}, {82, U'\u23F6'}, // arrows
    {40, U'\u242E'}, {41, U'\u242F'}, {42, U'\u242D'}, {43, U'\u242B'}, {44, U'\u243A'},
    {57, U'\u242C'}, {70, U'\u2430'}, {71, U'\u2431'}, {72, U'\u2432'}, {73, U'\u2434'},
    {74, U'\u2435'}, {75, U'\u2436'}, {76, U'\u2437'}, {77, U'\u2438'}, {78, U'\u2439'},
    {83, U'\u2433'},
};

// Indexed by the SDL game-controller button.
constexpr std::array<char32_t, 21> kButtons = {
    U'\u21A7', U'\u21A6', U'\u21A4', U'\u21A5', U'\u21FA', U'\u21F9', U'\u21FB',
    U'\u21BA', U'\u21BB', U'\u2198', U'\u2199', U'\u219F', U'\u21A1', U'\u219E',
    U'\u21A0', U'\u21E5', U'\u2276', U'\u2277', U'\u2278', U'\u2279', U'\u21E7',
};

// Indexed by the axis id's magnitude - 1: the positive, then the negative direction.
constexpr std::array<std::array<char32_t, 2>, 6> kAxes = {{
    {U'\u21C0', U'\u21BC'}, // left stick x
    {U'\u21C2', U'\u21BE'}, // left stick y
    {U'\u21C1', U'\u21BD'}, // right stick x
    {U'\u21C3', U'\u21BF'}, // right stick y
    {U'\u2196', U'\u21DC'}, // left trigger
    {U'\u2197', U'\u21DD'}, // right trigger
}};

} // namespace

std::string get_key_glyph(int32_t scancode) {
    if (scancode >= 4 && scancode <= 29) return utf8(U'\uFF21' + (scancode - 4)); // A..Z
    if (scancode >= 30 && scancode <= 38) return utf8(U'\uFF11' + (scancode - 30)); // 1..9
    // Zero stands apart from the run above because its scancode follows 9 while its character
    // precedes 1.
    if (scancode == 39) return utf8(U'\uFF10');                                     // 0
    if (scancode >= 58 && scancode <= 69) return utf8(U'\u2460' + (scancode - 58)); // F1..F12
    // These are spelled out as text: 104 gives F13 and 115 gives F24.
    if (scancode >= 104 && scancode <= 115) return "F" + std::to_string(scancode - 104 + 13);
    if (scancode == 225) return "L" + utf8(U'\u2429'); // shifts
    if (scancode == 229) return "R" + utf8(U'\u2429');
    for (const Glyph& key : kKeys) {
        if (key.id == scancode) return utf8(key.cp);
    }
    return kUnknown;
}

std::string get_mouse_button_glyph(int32_t button) {
    constexpr std::array<char32_t, 8> kMouse = {U'\u27F5', U'\u27F7', U'\u27F6', U'\u278D',
                                                U'\u278E', U'\u278F', U'\u2790', U'\u2791'};
    // Mouse buttons count from 1, so 0 must be refused here or the lookup would read index -1.
    if (button < 1 || button > static_cast<int32_t>(kMouse.size())) return kUnknown;
    return utf8(kMouse[button - 1]);
}

std::string get_controller_button_glyph(int32_t button) {
    if (button < 0 || button >= static_cast<int32_t>(kButtons.size())) return kUnknown;
    return utf8(kButtons[button]);
}

std::string get_controller_axis_glyph(int32_t axis_id) {
    // Widened before taking the magnitude, since INT32_MIN has no positive counterpart in 32 bits.
    const int64_t magnitude = std::llabs(static_cast<int64_t>(axis_id));
    if (magnitude < 1 || magnitude > static_cast<int64_t>(kAxes.size())) return kUnknown;
    // Id -3 has magnitude 3, so it reads row 2, column 1: the right stick's x axis in its negative
    // direction.
    return utf8(kAxes[magnitude - 1][axis_id > 0 ? 0 : 1]);
}

std::string InputField::to_string() const {
    switch (input_type) {
    // An unbound slot shows as empty text, distinct from a binding that has no glyph.
    case InputType::None: return "";
    case InputType::Keyboard: return get_key_glyph(input_id);
    case InputType::Mouse: return get_mouse_button_glyph(input_id);
    case InputType::ControllerDigital: return get_controller_button_glyph(input_id);
    case InputType::ControllerAnalog: return get_controller_axis_glyph(input_id);
    }
    return kUnknown;
}

} // namespace hostinput
