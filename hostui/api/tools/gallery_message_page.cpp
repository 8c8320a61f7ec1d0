// The gallery's "message" page: the message modal with a message long
// enough to wrap, as the launcher shows it without a file picker.
#include "gallery_pages.h"
#include "hostui/file_dialogs.h"
#include "hostui/message_modal.h"

namespace hostui::gallery {

void build_message_page(ContextId context, Element* root) {
    const MessageWindowParts parts = build_message_window(context, root);
    // The program's name, whatever a process drawing the gallery is called.
    parts.header->set_text("Fennik LNO: Encore");
    parts.body->set_text(no_file_picker_message(
        "Without one, start the program once with --rom <path of the ROM file>: the ROM is kept for later starts."));
}

} // namespace hostui::gallery
