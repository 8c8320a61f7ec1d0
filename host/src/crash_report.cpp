#include <string>
#include <vector>

#include "game/sections.h"
#include "host/host_state.h"
#include "platform/crash_handler.h"
#include "platform/paths.h"

namespace fennik {

namespace {

// The game's routines by their native addresses, named as the report prints
// them when the program's symbol table cannot.
void name_game_routines() {
    static std::vector<std::string> names;
    static std::vector<platform::CrashRoutine> routines;
    if (!routines.empty()) return;
    for (const game::FunctionTable& table : game::game_function_tables()) {
        for (const game::GameFunction& function : table) names.push_back(std::string("game::") + function.name);
    }
    size_t index = 0;
    for (const game::FunctionTable& table : game::game_function_tables()) {
        for (const game::GameFunction& function : table) {
            routines.push_back({reinterpret_cast<uintptr_t>(function.func), function.vram, names[index++].c_str()});
        }
    }
    platform::set_crash_routines(routines);
}

} // namespace

void install_crash_report() {
    name_game_routines();
    platform::install_crash_handler(platform::program_directory() / "crash.log", &host_rdram);
}

} // namespace fennik
