#pragma once
#include <unordered_map>
#include <vector>

#include "hostinput/bindings.h"

namespace hostinput {

// Game input to its default bindings: the first fills slot 0, the second slot 1.
std::unordered_map<int, std::vector<InputField>> builtin_controller_mapping();
std::unordered_map<int, std::vector<InputField>> builtin_keyboard_mapping();

} // namespace hostinput
