// The built-in default mappings a new profile starts from.
#include "default_mappings.h"

namespace hostinput {
namespace {

constexpr InputField pad(int32_t button) { return {InputType::ControllerDigital, button}; }
// The id is the SDL axis plus one, signed by direction, because axis 0 could not carry a sign. So
// axis(-2) is SDL axis 1 toward negative, which is the left stick pushed up.
constexpr InputField axis(int32_t id) { return {InputType::ControllerAnalog, id}; }
constexpr InputField key(int32_t scancode) { return make_keyboard_binding(scancode); }

} // namespace

// Builds a fresh map on each call, so a caller may change its own. Order within a list matters:
// C_UP gets the right stick in slot 0 and button 8 in slot 1. Game and menu inputs may share a
// button, as A and ACCEPT_MENU do with button 0.
std::unordered_map<int, std::vector<InputField>> builtin_controller_mapping() {
    return {
        {Y_AXIS_POS, {axis(-2)}},  {Y_AXIS_NEG, {axis(2)}},   {X_AXIS_NEG, {axis(-1)}},
        {X_AXIS_POS, {axis(1)}},   {A, {pad(0)}},             {B, {pad(2)}},
        {Z, {axis(5)}},            {L, {pad(9)}},             {R, {axis(6)}},
        {START, {pad(6)}},         {C_UP, {axis(-4), pad(8)}}, {C_DOWN, {axis(4), pad(10)}},
        {C_LEFT, {axis(-3), pad(3)}}, {C_RIGHT, {axis(3), pad(1)}},
        {DPAD_UP, {pad(11)}},      {DPAD_DOWN, {pad(12)}},    {DPAD_LEFT, {pad(13)}},
        {DPAD_RIGHT, {pad(14)}},   {TOGGLE_MENU, {pad(4)}},   {ACCEPT_MENU, {pad(0)}},
        {BACK_MENU, {pad(2)}},     {APPLY_MENU, {pad(3), pad(6)}},
        {TAB_LEFT_MENU, {pad(9)}}, {TAB_RIGHT_MENU, {pad(10)}},
    };
}

// Each input has a single binding here, so nothing is supplied for slot 1. Return serves both
// START and ACCEPT_MENU.
std::unordered_map<int, std::vector<InputField>> builtin_keyboard_mapping() {
    // SDL scancodes: W S A D, Space, Left Shift, Q E R, Return, the arrows,
    // I K J L, Escape, Return, F15, F, F16, F17.
    return {
        {Y_AXIS_POS, {key(26)}},  {Y_AXIS_NEG, {key(22)}},   {X_AXIS_NEG, {key(4)}},
        {X_AXIS_POS, {key(7)}},   {A, {key(44)}},            {B, {key(225)}},
        {Z, {key(20)}},           {L, {key(8)}},             {R, {key(21)}},
        {START, {key(40)}},       {C_UP, {key(82)}},         {C_DOWN, {key(81)}},
        {C_LEFT, {key(80)}},      {C_RIGHT, {key(79)}},      {DPAD_UP, {key(12)}},
        {DPAD_DOWN, {key(14)}},   {DPAD_LEFT, {key(13)}},    {DPAD_RIGHT, {key(15)}},
        {TOGGLE_MENU, {key(41)}}, {ACCEPT_MENU, {key(40)}},  {BACK_MENU, {key(106)}},
        {APPLY_MENU, {key(9)}},   {TAB_LEFT_MENU, {key(107)}}, {TAB_RIGHT_MENU, {key(108)}},
    };
}

} // namespace hostinput
