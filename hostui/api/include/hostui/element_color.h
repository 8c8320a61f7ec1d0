#pragma once
// Theme-coloured inline text in markup: `<recomp-color primary>Sharp</recomp-color>`
// shows "Sharp" in the theme's Primary. The attribute's name picks the
// colour ("primary", "secondary", "warning", "danger", "success"); its value
// is ignored, and other names leave the colour the style sheet gives.
#include <string>
#include <vector>

#include "uidoc/element.h"

namespace hostui {

class ElementColor : public uidoc::Element {
public:
    explicit ElementColor(std::string tag);

protected:
    void on_attribute_change(const std::vector<std::string>& changed) override;
};

// Makes the UI library build the program's custom elements ("recomp-color")
// from markup. Called once at start-up, before documents are loaded; calling
// it again changes nothing.
void register_custom_rml_elements();

} // namespace hostui
