#pragma once
// A mod's special option that switches its texture pack.
#include "recomp/config.h"

namespace hostui::renderer {

// True for an option with the texture-pack id that is a bool or an enum of
// exactly two values. With the id but another shape it is false and, when
// `report_errors` is set, the user is told why in an error box.
bool is_texture_pack_option(const recomp::config::ConfigOption& option, bool report_errors);

} // namespace hostui::renderer
