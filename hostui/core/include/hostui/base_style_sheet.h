#pragma once
// The rules every document's style starts from: a "body" rule made of the
// Body typography preset and the primary font family, then fixed rules for
// form controls and scroll bars. Each document the UI library loads after
// start-up gets them underneath its own sheets through the base style-sheet
// plugin.
#include <memory>
#include <string>

#include "uidoc/factory.h"

namespace uidoc {
class StyleSheetContainer;
}

namespace hostui {

// The text as the current Body preset and primary family make it.
std::string make_base_style_sheet();
// The text made at the first call; every later call answers the same string,
// so the preset and family are read once (the front end sets them before the
// UI starts).
const std::string& get_base_style_sheet();

// The shared base container (the base text with the program's style-sheet
// file merged into it), held by the context registry. The UI start-up stores
// it before it registers the plugin; the plugin only reads it.
void set_base_style_sheet_container(std::shared_ptr<const uidoc::StyleSheetContainer> container);
std::shared_ptr<const uidoc::StyleSheetContainer> get_base_style_sheet_container();

// Gives each loaded document the base rules: its own sheets combined over the
// base container (its rules win ties), or, without sheets of its own, a copy
// of the base rules. The base container itself is never changed.
class InitializeBaseRcssPlugin : public uidoc::Plugin {
public:
    void on_document_load(uidoc::Document* document) override;
};

// The one plugin of the process; the UI start-up registers it with
// `uidoc::register_plugin` once the base container is stored.
InitializeBaseRcssPlugin& base_rcss_plugin();

} // namespace hostui
