// Photo mode's overlay: the panel of ten rows in the top-left corner, a bar
// of control hints with the player's own keys or buttons at the bottom, and
// the saved notice at the top. A UI context of its own that never takes
// input; it is updated from the game side's snapshot once a UI frame and
// only changes what changed.
#include "host/hooks/photo_overlay.h"

#include <array>

#include "host/hooks/photo_capture.h"
#include "host/hooks/photo_mode.h"
#include "host/hooks/ready_flags.h"
#include "host/hooks/top_notice.h"
#include "host/settings/prompt_device.h"
#include "hostinput/bindings.h"
#include "hostinput/profiles.h"
#include "hostui/basic_elements.h"
#include "hostui/context.h"
#include "hostui/document.h"
#include "hostui/element.h"
#include "hostui/host_hooks.h"
#include "hostui/ui_state.h"

namespace fennik {

namespace {

using hostui::Color;
using hostui::Unit;
using namespace hostinput;

// build_keys cuts a key string at this byte and drops it. A pill runs on to the next marker or the
// end of the string, so glyph text has to come before any pill in the same entry.
constexpr char pill_marker = '\x01';

constexpr Color box_background{20, 14, 10, 216}, box_border{110, 116, 124, 255}, title_text{110, 60, 176, 255};
constexpr Color label_normal{240, 212, 138, 255}, label_selected{168, 240, 110, 255};
constexpr Color pill_background_normal{0, 0, 0, 0}, pill_background_selected{76, 180, 40, 255};
constexpr Color pill_border_normal{110, 116, 124, 255}, pill_border_selected{242, 140, 62, 255};
constexpr Color pill_text_normal{200, 188, 168, 255}, pill_text_selected{255, 244, 226, 255};
constexpr Color legend_keys{238, 226, 204, 255}, legend_labels{240, 212, 138, 255};

// The live elements together with the last values written to them. photo_ui_frame compares against
// those values, so the defaults here must describe what build leaves on screen: empty pills, no
// highlighted row, panel visible, notice hidden.
struct Overlay {
    hostui::ContextId context = hostui::null_context;
    bool built = false;
    hostui::Element* panel = nullptr;
    hostui::Element* legend_bar = nullptr;
    hostui::Element* notice_area = nullptr;
    std::array<hostui::Element*, photo_row_count> labels{};
    std::array<hostui::Element*, photo_row_count> pills{};
    std::array<std::string, photo_row_count> shown_texts;
    // -1 matches no row, so the first frame after a build always highlights the selected one.
    int shown_row = -1;
    std::string shown_legend;
    bool panel_shown = true;
    bool notice_shown = false;
};
Overlay overlay;

// Works through overlay.context, so it can only be called once build has created the context.
hostui::Element* div(hostui::Element* parent) {
    return overlay.context.create_element<hostui::Element>(parent, 0, "div", false);
}

hostui::Element* box(hostui::Element* parent) {
    hostui::Element* b = div(parent);
    b->set_background_color(box_background);
    b->set_border_width(3, Unit::Dp);
    b->set_border_color(box_border);
    b->set_border_radius(18, Unit::Dp);
    return b;
}

// Also turns the element into a flex container. photo_ui_frame relies on this when it brings the
// panel and the bar back with Display::Flex after hiding them.
void flex(hostui::Element* e, hostui::FlexDirection direction, float gap) {
    e->set_display(hostui::Display::Flex);
    e->set_flex_direction(direction);
    e->set_gap(gap, Unit::Dp);
}

// Indexes the arrays without a check: row must lie in 0 to photo_row_count - 1, and build must
// have filled that row's label and pill.
void highlight(int row, bool selected) {
    overlay.labels[row]->set_color(selected ? label_selected : label_normal);
    hostui::Element* p = overlay.pills[row];
    p->set_background_color(selected ? pill_background_selected : pill_background_normal);
    p->set_border_color(selected ? pill_border_selected : pill_border_normal);
    p->set_color(selected ? pill_text_selected : pill_text_normal);
}

// Runs on the first active frame and again only after reset_photo_overlay. It creates the elements
// but does not show the context; photo_ui_frame does that once the current values are in.
void build() {
    overlay.context = hostui::create_context();
    hostui::ContextId& c = overlay.context;
    c.open();
    c.set_captures_input(false);
    c.set_captures_mouse(false);
    hostui::Element* root = c.get_root_element();

    hostui::Element* panel = overlay.panel = box(root);
    panel->set_position(hostui::Position::Absolute);
    panel->set_left(24, Unit::Dp);
    panel->set_top(24, Unit::Dp);
    panel->set_padding_left(22, Unit::Dp);
    panel->set_padding_right(22, Unit::Dp);
    panel->set_padding_top(10, Unit::Dp);
    panel->set_padding_bottom(16, Unit::Dp);
    flex(panel, hostui::FlexDirection::Column, 10);

    auto* title = c.create_element<hostui::Label>(panel, "Photo Mode", hostui::LabelStyle::Large);
    hostui::photo_text_style(title, 36);
    title->add_class("fennik-title");
    title->set_color(title_text);
    title->set_margin_bottom(4, Unit::Dp);

    for (int row = 0; row < photo_row_count; row++) {
        hostui::Element* line = div(panel);
        flex(line, hostui::FlexDirection::Row, 24);
        line->set_align_items(hostui::AlignItems::Center);
        line->set_justify_content(hostui::JustifyContent::SpaceBetween);
        auto* label = c.create_element<hostui::Label>(line, photo_row_labels()[row], hostui::LabelStyle::Large);
        hostui::photo_text_style(label, 22);
        label->add_class("fennik-name");
        // Starts empty to match the empty shown_texts, so the first frame writes every value that
        // is not itself empty.
        auto* value = c.create_element<hostui::Label>(line, "", hostui::LabelStyle::Normal);
        hostui::photo_pill_style(value, 17);
        overlay.labels[row] = label;
        overlay.pills[row] = value;
        // Every row starts in its normal colours; photo_ui_frame picks out the selected one, as
        // shown_row is still -1.
        highlight(row, false);
    }

    // An unboxed strip across the full width whose only task is to centre the bar. Hiding the
    // panel later hides the bar alone and leaves this strip in place.
    hostui::Element* legend = div(root);
    legend->set_position(hostui::Position::Absolute);
    legend->set_left(0, Unit::Dp);
    legend->set_right(0, Unit::Dp);
    legend->set_bottom(20, Unit::Dp);
    legend->set_display(hostui::Display::Flex);
    legend->set_justify_content(hostui::JustifyContent::Center);
    hostui::Element* bar = overlay.legend_bar = box(legend);
    flex(bar, hostui::FlexDirection::Row, 22);
    // Entries that do not fit in 92 percent of the width go on to another line instead of running
    // off the screen.
    bar->set_flex_wrap(hostui::FlexWrap::Wrap);
    bar->set_justify_content(hostui::JustifyContent::Center);
    bar->set_align_items(hostui::AlignItems::Center);
    bar->set_max_width(92, Unit::Percent);
    bar->set_padding_left(20, Unit::Dp);
    bar->set_padding_right(20, Unit::Dp);
    bar->set_padding_top(8, Unit::Dp);
    bar->set_padding_bottom(8, Unit::Dp);

    overlay.notice_area = build_top_notice(c, root, "Picture saved in the Photos folder").area;
    overlay.notice_shown = false;

    c.close();
    overlay.built = true;
}

// The pieces before an entry's tab: each piece starting with the marker is a
// text pill, any other glyph text.
void build_keys(hostui::Element* entry, const std::string& keys) {
    // For the text "ab", a marker and "Wheel" (8 characters), the first pass takes 0 to 2 as the
    // glyph piece "ab". The second starts on the marker at 2, ends at 8 and takes the five
    // characters from 3 as the pill "Wheel".
    size_t start = 0;
    while (start < keys.size()) {
        // The search begins one past start. A marker at start would otherwise be found again, end
        // would equal start and the loop would never move on.
        size_t end = keys.find(pill_marker, start + 1);
        if (end == std::string::npos) end = keys.size();
        const bool is_pill = keys[start] == pill_marker;
        const std::string text = keys.substr(is_pill ? start + 1 : start, end - start - (is_pill ? 1 : 0));
        start = end;
        // A marker with nothing behind it yields no element; start has already moved, so skipping
        // here cannot stall the loop.
        if (text.empty()) continue;
        auto* piece = overlay.context.create_element<hostui::Label>(entry, text, hostui::LabelStyle::Normal);
        if (is_pill) {
            hostui::photo_pill_style(piece, 15);
        } else {
            piece->set_font_family("promptfont");
            piece->set_font_weight(400);
            piece->set_font_size(26, Unit::Dp);
        }
        // Comes after the styling so that the legend's own key colour is the last one set, for
        // pills and glyphs alike.
        piece->set_color(legend_keys);
    }
}

// Takes the format photo_legend_text writes: entries separated by '|', each with its keys, a tab
// and a label. The bar is emptied and filled again as a whole; overlay keeps no pointer to the
// entries, so none is left dangling.
void build_legend(const std::string& legend) {
    overlay.legend_bar->clear_children();
    size_t start = 0;
    // After the last entry start becomes size + 1, which ends the loop. An empty legend still gets
    // one pass, with an empty entry that the tab test drops.
    while (start <= legend.size()) {
        size_t end = legend.find('|', start);
        if (end == std::string::npos) end = legend.size();
        const std::string entry = legend.substr(start, end - start);
        start = end + 1;
        const size_t tab = entry.find('\t');
        if (tab == std::string::npos) continue;
        hostui::Element* item = div(overlay.legend_bar);
        flex(item, hostui::FlexDirection::Row, 6);
        item->set_align_items(hostui::AlignItems::Center);
        build_keys(item, entry.substr(0, tab));
        auto* label =
            overlay.context.create_element<hostui::Label>(item, entry.substr(tab + 1), hostui::LabelStyle::Normal);
        hostui::photo_text_style(label, 18);
        label->add_class("fennik-name");
        label->set_color(legend_labels);
    }
}

// The keys of a run of game inputs, each the first bound slot's text,
// skipping texts already among them.
std::string gather(int profile, std::initializer_list<GameInput> inputs, std::string keys = {}) {
    for (GameInput input : inputs) {
        std::string text;
        // Stops at the first slot that gives a text. With a negative profile no binding is looked
        // up at all, and the result is just the keys passed in.
        for (int slot = 0; slot < kBindingSlots && text.empty() && profile >= 0; slot++) {
            text = get_binding(profile, input, slot).to_string();
        }
        if (!text.empty() && keys.find(text) == std::string::npos) keys += text;
    }
    return keys;
}

std::string pill_text(const char* text) { return std::string(1, pill_marker) + text; }

} // namespace

std::string photo_legend_text(bool keyboard) {
    const int profile = keyboard ? get_sp_keyboard_profile_index() : get_sp_controller_profile_index();
    // On a pad the stick's one direction stands for the whole stick.
    const std::string move = keyboard ? gather(profile, {Y_AXIS_POS, X_AXIS_NEG, Y_AXIS_NEG, X_AXIS_POS})
                                      : gather(profile, {Y_AXIS_POS});
    const std::string lift = gather(profile, {L});
    // The order here is the order on screen. Without a profile (index below 0) the keyboard list
    // shrinks to the entries with fixed pills, Mouse, Wheel and P, and the pad list to its stick
    // entry.
    const std::string entries[][2] = {
        {keyboard ? pill_text("Mouse") : InputField{InputType::ControllerAnalog, 3}.to_string(), "Turn"},
        {move, "Move"},
        {lift.empty() && move.empty() ? std::string() : lift + "+" + move, "Up / Down"},
        {gather(profile, {Z, R}) + (keyboard ? pill_text("Wheel") : ""), "Closer / Further"},
        {gather(profile, {DPAD_UP, DPAD_DOWN}), "Choose"},
        {gather(profile, {DPAD_LEFT, DPAD_RIGHT}), "Change"},
        {gather(profile, {A}), "Picture"},
        {gather(profile, {START}), "Hide Panel"},
        {gather(profile, {B}) + (keyboard ? pill_text("P") : ""), "Close"},
    };
    std::string legend;
    for (const auto& [keys, label] : entries) {
        // An action with nothing bound gets no hint at all, rather than a label with no key.
        if (keys.empty()) continue;
        if (!legend.empty()) legend += '|';
        legend += keys + '\t' + label;
    }
    return legend;
}

// Brings the elements in line with the game side, one compared value at a time. When photo mode
// ends the context is only hidden: elements and remembered values stay, so the next opening
// updates just what differs.
void photo_ui_frame() {
    if (!photo_mode_ready() || !photo_mode_active()) {
        // The built test has to come first, since the context is still null before the first
        // build.
        if (overlay.built && hostui::is_context_shown(overlay.context)) hostui::hide_context(overlay.context);
        return;
    }
    if (!overlay.built) build();
    // Taken once, so the rows, the selection and the visibility below all come from the same
    // reading.
    const PhotoPanelSnapshot snapshot = photo_panel_snapshot();
    const bool notice = photo_saved_notice_showing();
    // The keys in use, even where a preset locks the game's prompts to a pad.
    const std::string legend = photo_legend_text(device_in_use() == prompt_device_keyboard);

    overlay.context.open();
    for (int row = 0; row < photo_row_count; row++) {
        if (snapshot.values[row] == overlay.shown_texts[row]) continue;
        overlay.pills[row]->set_text(snapshot.values[row]);
        overlay.shown_texts[row] = snapshot.values[row];
    }
    if (snapshot.selected_row != overlay.shown_row) {
        // Skips the -1 of a fresh overlay, which has no earlier row to put back to normal.
        if (overlay.shown_row >= 0 && overlay.shown_row < photo_row_count) highlight(overlay.shown_row, false);
        highlight(snapshot.selected_row, true);
        overlay.shown_row = snapshot.selected_row;
    }
    if (legend != overlay.shown_legend) {
        build_legend(legend);
        overlay.shown_legend = legend;
    }
    // The panel and the bar go together, while the notice below has its own flag and can appear
    // with the panel hidden.
    if (snapshot.panel_visible != overlay.panel_shown) {
        const hostui::Display display = snapshot.panel_visible ? hostui::Display::Flex : hostui::Display::None;
        overlay.panel->set_display(display);
        overlay.legend_bar->set_display(display);
        overlay.panel_shown = snapshot.panel_visible;
    }
    if (notice != overlay.notice_shown) {
        overlay.notice_area->set_display(notice ? hostui::Display::Flex : hostui::Display::None);
        overlay.notice_shown = notice;
    }
    overlay.context.close();
    // Shown only after the updates, so a newly built or reopened overlay does not appear with old
    // contents.
    if (!hostui::is_context_shown(overlay.context)) hostui::show_context(overlay.context);
}

// Null until the first build and again after a reset.
hostui::ContextId photo_overlay_context() { return overlay.context; }

// The texts and flags are copies, but the element pointers are the live ones. They belong to the
// context and must not be used after reset_photo_overlay.
PhotoOverlayView photo_overlay_view() {
    PhotoOverlayView view;
    view.built = overlay.built;
    view.pills = overlay.pills;
    view.labels = overlay.labels;
    view.panel = overlay.panel;
    view.legend_bar = overlay.legend_bar;
    view.notice_area = overlay.notice_area;
    view.texts = overlay.shown_texts;
    view.highlighted_row = overlay.shown_row;
    view.panel_shown = overlay.panel_shown;
    view.notice_shown = overlay.notice_shown;
    view.legend = overlay.shown_legend;
    return view;
}

// The context is destroyed before its id is overwritten, as nothing else here holds it. Back at
// the defaults, the next active frame builds everything anew.
void reset_photo_overlay() {
    if (!overlay.context.is_null()) hostui::destroy_context(overlay.context);
    overlay = {};
}

} // namespace fennik
