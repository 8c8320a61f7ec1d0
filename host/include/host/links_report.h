#pragma once
// The program's replaceable links as they stand: each link its set-up is
// meant to fill, and what fills it, or "stand-in" where the default (which
// does nothing, or knows nothing) is still there. With FENNIK_PROBE_LINKS
// set, a run prints them once the game has started.
#include <cstdint>
#include <string>
#include <vector>

namespace fennik {

struct LinkState {
    std::string name;
    std::string installed;
};

inline constexpr const char* stand_in = "stand-in";

std::vector<LinkState> installed_links();

// The per-retrace step: at the first retrace after the game started, one
// "[links] <name>: <installed>" line a link when the switch is set.
void links_report_tick(uint8_t* rdram);

} // namespace fennik
