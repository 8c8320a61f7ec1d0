#include "host/hooks/top_notice.h"

#include "hostui/host_hooks.h"

namespace fennik {

namespace {
constexpr hostui::Color notice_background{76, 180, 40, 255}, notice_border{242, 140, 62, 255},
    notice_text{255, 244, 226, 255};
} // namespace

TopNotice build_top_notice(hostui::ContextId context, hostui::Element* root, const std::string& text) {
    using hostui::Unit;
    TopNotice notice;
    hostui::Element* area = notice.area = context.create_element<hostui::Element>(root, 0, "div", false);
    area->set_position(hostui::Position::Absolute);
    area->set_left(0, Unit::Dp);
    area->set_right(0, Unit::Dp);
    area->set_top(28, Unit::Dp);
    area->set_display(hostui::Display::Flex);
    area->set_justify_content(hostui::JustifyContent::Center);
    hostui::Label* label = notice.label = context.create_element<hostui::Label>(area, text, hostui::LabelStyle::Large);
    hostui::photo_pill_style(label, 22);
    label->set_background_color(notice_background);
    label->set_border_color(notice_border);
    label->set_color(notice_text);
    // A notice wider than the window (a data folder's path in a narrow one)
    // breaks into lines inside it rather than losing both ends.
    label->set_white_space(hostui::WhiteSpace::Normal);
    label->set_overflow_wrap(hostui::OverflowWrap::BreakWord);
    label->set_text_align(hostui::TextAlign::Center);
    label->set_max_width(90, Unit::Percent);
    area->set_display(hostui::Display::None);
    return notice;
}

} // namespace fennik
