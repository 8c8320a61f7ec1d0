// The gallery's "message" page: the message modal with a message long
// enough to wrap, as the launcher shows it without a file picker, over a
// page of text.
#include "gallery_pages.h"
#include <string>

#include "hostui/basic_elements.h"
#include "hostui/file_dialogs.h"
#include "hostui/message_modal.h"

namespace hostui::gallery {

void build_message_page(ContextId context, Element* root) {
    // A page of text under it, as the Mods tab's "You have no mods" lies
    // under a message: none of it may show through the panel.
    auto* behind = context.create_element<Label>(root, "", LabelStyle::Large);
    behind->set_position(Position::Absolute);
    behind->set_inset(0, Unit::Dp);
    std::string lines;
    for (int i = 0; i < 12; i++) lines += "You have no mods. Open Mods Folder to add some. ";
    behind->set_text(lines);
    const MessageWindowParts parts = build_message_window(context, root);
    // The program's name, whatever a process drawing the gallery is called.
    parts.header->set_text("Fennik LNO: Encore");
    parts.body->set_text(no_file_picker_message(
        "Without one, start the program once with --rom <path of the ROM file>: the ROM is kept for later starts."));
}

} // namespace hostui::gallery
