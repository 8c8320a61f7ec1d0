#pragma once
// Bindings as the input tests write them: an empty slot, a controller
// button and a stick or trigger axis, by SDL's numbers.
#include <cstdint>

#include "hostinput/bindings.h"

namespace test {

constexpr hostinput::InputField kEmpty{};
constexpr hostinput::InputField pad(int32_t id) { return {hostinput::InputType::ControllerDigital, id}; }
constexpr hostinput::InputField axis(int32_t id) { return {hostinput::InputType::ControllerAnalog, id}; }

} // namespace test
