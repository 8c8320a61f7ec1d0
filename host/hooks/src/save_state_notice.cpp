// The save states' notice in the window: the slot and what became of the
// last save, load or slot change, at the top, for a while. A UI context of
// its own that never takes input, made on first use.
#include "host/hooks/save_state_notice.h"

#include "host/hooks/save_states.h"
#include "host/hooks/top_notice.h"
#include "hostui/ui_frame.h"
#include "hostui/ui_state.h"

namespace fennik {

namespace {

struct NoticeOverlay {
    hostui::ContextId context = hostui::null_context;
    TopNotice notice;
    std::string shown;
};
NoticeOverlay notice_overlay;

void build_notice_overlay() {
    notice_overlay.context = hostui::create_context();
    notice_overlay.context.open();
    notice_overlay.context.set_captures_input(false);
    notice_overlay.context.set_captures_mouse(false);
    notice_overlay.notice = build_top_notice(notice_overlay.context, notice_overlay.context.get_root_element(), "");
    notice_overlay.context.close();
}

} // namespace

void savestate_notice_frame() {
    const std::string text = savestate_notice_showing();
    // No window (an unattended run): the terminal's line is all.
    if (text == notice_overlay.shown || hostui::get_ui_state() == nullptr) return;
    if (notice_overlay.context.is_null()) build_notice_overlay();
    notice_overlay.context.open();
    notice_overlay.notice.label->set_text(text);
    notice_overlay.notice.area->set_display(text.empty() ? hostui::Display::None : hostui::Display::Flex);
    notice_overlay.context.close();
    notice_overlay.shown = text;
    if (text.empty() == hostui::is_context_shown(notice_overlay.context)) {
        if (text.empty()) {
            hostui::hide_context(notice_overlay.context);
        } else {
            hostui::show_context(notice_overlay.context);
        }
    }
}

hostui::ContextId savestate_notice_context() { return notice_overlay.context; }

} // namespace fennik
