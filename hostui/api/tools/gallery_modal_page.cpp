// The gallery's "modal" page: the frame of the settings menus, a tabbed
// modal whose first tab holds a page with header, two columns and footer.
#include <string>

#include "gallery_pages.h"
#include "hostui/basic_elements.h"
#include "hostui/buttons.h"
#include "hostui/config_frame.h"
#include "hostui/tabs.h"

namespace hostui::gallery {
namespace {

// Fills the first tab of a modal that is assembled, then opened, by build_modal_page. This
// function is handed to add_tab as the tab's builder and gets the body to fill as its parent.
// Header and footer exist as left and right groups, so a widget's place depends on the group it is
// created under.
void build_sample_page(ContextId context, Element* body) {
    auto* page = context.create_element<ConfigPage>(body, 0u);
    ConfigHeaderFooter* header = page->show_header();
    context.create_element<Label>(header->get_left(), "Header, left group", LabelStyle::Normal);
    context.create_element<Label>(header->get_right(), "right group", LabelStyle::Normal);
    for (int row = 1; row <= 3; ++row) {
        context.create_element<Label>(page->get_body()->get_left(), "Left column, row " + std::to_string(row),
                                      LabelStyle::Normal);
    }
    context.create_element<Label>(page->get_body()->get_right(), "Right column", LabelStyle::Normal);
    ConfigHeaderFooter* footer = page->show_footer();
    context.create_element<Button>(footer->get_left(), "Reset", ButtonStyle::Warning, 48);
    context.create_element<Button>(footer->get_right(), "Cancel", ButtonStyle::Secondary, 48);
    context.create_element<Button>(footer->get_right(), "Apply", ButtonStyle::Primary, 48);
}

} // namespace

void build_modal_page(ContextId context, Element* root) {
    auto* modal = context.create_element<TabbedModal>(root, context, ModalType::Fullscreen);
    modal->add_tab("General", "general", build_sample_page);
    for (const char* title : {"Controls", "Graphics", "Sound", "Mods"}) {
        // The title serves as both strings, unlike General with its lower-case second one, so
        // Sound below names its tab either way. The empty builder leaves the tab without content.
        modal->add_tab(title, title, [](ContextId, Element*) {});
    }
    // Comes after the loop, since the tab must have been added before it can be disabled.
    modal->set_tab_enabled("Sound", false);
    modal->open();
}

} // namespace hostui::gallery
