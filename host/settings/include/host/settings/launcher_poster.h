#pragma once
// The launcher poster option: its description carries a preview of the
// chosen picture (all nine for Random), rebuilt whenever the choice changes.
#include <string>

#include "recomp/config.h"

namespace fennik {

std::string launcher_poster_description(unsigned choice);
void launcher_poster_changed(const recomp::config::ConfigValue& value, const recomp::config::ConfigValue& previous,
                             recomp::config::OptionChangeContext context);

} // namespace fennik
