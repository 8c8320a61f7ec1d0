#include "hostinput/game_input_texts.h"

#include <array>
#include <mutex>
#include <stdexcept>

#include "hostinput/bindings.h"

namespace hostinput {

namespace {
std::mutex texts_mutex;
std::array<std::string, kGameInputCount> descriptions;

size_t checked(int input) {
    if (input < 0 || input >= kGameInputCount) throw std::out_of_range("game input " + std::to_string(input));
    return static_cast<size_t>(input);
}
} // namespace

void set_game_input_description(int input, std::string text) {
    const size_t index = checked(input);
    std::lock_guard lock{texts_mutex};
    descriptions[index] = std::move(text);
}

std::string get_game_input_description(int input) {
    const size_t index = checked(input);
    std::lock_guard lock{texts_mutex};
    return descriptions[index];
}

} // namespace hostinput
