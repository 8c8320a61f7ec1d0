#pragma once
// A notice pill centred at the top of the window, as photo mode shows
// "Picture saved in the Photos folder" and the save states their outcome;
// one wider than the window breaks into lines inside it.
#include <string>

#include "hostui/basic_elements.h"
#include "hostui/context.h"

namespace fennik {

struct TopNotice {
    hostui::Element* area = nullptr;  // hidden (display none) until shown
    hostui::Label* label = nullptr;
};

// Built in the open context under `root`.
TopNotice build_top_notice(hostui::ContextId context, hostui::Element* root, const std::string& text);

} // namespace fennik
