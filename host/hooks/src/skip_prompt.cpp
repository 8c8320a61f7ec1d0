// The "Hold to Skip" ring: 24 dots in the lower-right corner that fill while
// L is held in a cutscene, with the bound key's name on the keyboard.
#include <algorithm>
#include <array>
#include <cmath>

#include "host/hooks/cutscene_skip.h"
#include "host/hooks/field_of_view.h"
#include "host/hooks/input_filters.h"
#include "host/hooks/ready_flags.h"
#include "host/settings/prompt_device.h"
#include "host/settings/settings.h"
#include "hostui/basic_elements.h"
#include "hostui/context.h"
#include "hostui/document.h"
#include "hostui/ui_state.h"

namespace fennik {

namespace {

// The ring's geometry below is written for 24 dots: 24 steps of 15 degrees make one full turn, so
// a different count needs a different step.
constexpr int dot_count = 24;
constexpr hostui::Color dot_empty{255, 244, 214, 80};
constexpr hostui::Color dot_full{240, 122, 30, 255};
constexpr hostui::Color text_colour{255, 244, 214, 255};
constexpr hostui::Color caption_colour{255, 233, 194, 255};
constexpr float degrees = 0.017453292f;

// UI thread only.
struct SkipPrompt {
    hostui::ContextId context;
    std::array<hostui::Element*, dot_count> dots{};
    hostui::Element* l_label = nullptr;
    hostui::Element* key_label = nullptr;
    // Dots painted full at the last repaint. -1 matches no real count, which runs from 0 to 24, so
    // the next visible frame has to repaint.
    int shown_dots = -1;
    bool key_shown = false;
    std::string key_text;
};
SkipPrompt prompt;

// Adds a label to the root element, placed by its distance from the right and bottom edges. The
// context must be open, as it is while skip_prompt_build runs.
hostui::Label* text_at(float right, float bottom, const char* text, hostui::Color colour) {
    using hostui::Unit;
    hostui::Label* label =
        prompt.context.create_element<hostui::Label>(prompt.context.get_root_element(), text, hostui::LabelStyle::Normal);
    label->set_position(hostui::Position::Absolute);
    label->set_right(right, Unit::Dp);
    label->set_bottom(bottom, Unit::Dp);
    label->set_color(colour);
    return label;
}

// Expects a null context, and leaves the finished one unshown for skip_prompt_frame to show.
// Elements are created and styled between open and close.
void skip_prompt_build() {
    using hostui::Unit;
    prompt.context = hostui::create_context();
    prompt.context.open();
    prompt.context.set_captures_input(false);
    prompt.context.set_captures_mouse(false);
    for (int i = 0; i < dot_count; i++) {
        // Dot 0 sits at -90 degrees, the top of the ring, and the dots run clockwise: dot 6 is at
        // 0 degrees, 34 dp from the right edge, which is the rightmost place.
        const float a = static_cast<float>(15 * i - 90) * degrees;
        hostui::Element* dot = prompt.context.create_element<hostui::Element>(prompt.context.get_root_element(), 0, "div", false);
        dot->set_position(hostui::Position::Absolute);
        // The ring's centre lies 66 dp from the right and bottom edges and its radius is 28 dp.
        // Taking off 4, half a dot's width, puts the dot's middle on the circle rather than its
        // edge.
        dot->set_right(66.0f - 28.0f * std::cos(a) - 4.0f, Unit::Dp);
        dot->set_bottom(66.0f - 28.0f * std::sin(a) - 4.0f, Unit::Dp);
        dot->set_width(8.0f, Unit::Dp);
        dot->set_height(8.0f, Unit::Dp);
        dot->set_border_radius(4.0f, Unit::Dp);
        dot->set_background_color(dot_empty);
        prompt.dots[static_cast<size_t>(i)] = dot;
    }
    prompt.l_label = text_at(57.0f, 50.0f, "L", text_colour);
    // With the 56 dp width set below, a right offset of 38 puts the label's middle at 38 + 28 = 66
    // dp, the ring's centre, so names of different lengths stay centred.
    prompt.key_label = text_at(38.0f, 51.0f, "", text_colour);
    prompt.key_label->set_width(56.0f, Unit::Dp);
    prompt.key_label->set_text_align(hostui::TextAlign::Center);
    prompt.key_label->set_font_family("promptfont");
    prompt.key_label->set_font_weight(400);
    // Hidden to agree with key_shown being false: skip_prompt_key_label returns early while the
    // name is empty, and "L" must already be the visible label then.
    prompt.key_label->set_display(hostui::Display::None);
    text_at(112.0f, 50.0f, "Hold to Skip", caption_colour);
    prompt.key_shown = false;
    prompt.context.close();
}

// The bound key's name in place of "L" while the keyboard is the prompt
// device.
void skip_prompt_key_label() {
    const std::string name = prompt_device_kind() == prompt_device_keyboard ? skip_key_name() : std::string();
    // Opens the context only when the name or its visibility has changed, since this runs on each
    // visible frame. An empty name brings "L" back.
    if (prompt.key_shown == !name.empty() && name == prompt.key_text) return;
    prompt.key_shown = !name.empty();
    prompt.key_text = name;
    prompt.context.open();
    if (!name.empty()) prompt.key_label->set_text(name);
    prompt.l_label->set_display(name.empty() ? hostui::Display::Block : hostui::Display::None);
    prompt.key_label->set_display(name.empty() ? hostui::Display::None : hostui::Display::Block);
    prompt.context.close();
}

} // namespace

void skip_prompt_frame() {
    const bool visible = hud_overlays_ready() && skip_any_cutscene_enabled() && cutscene_hook_recent() &&
                         (last_buttons() & pad::l) != 0 && !cutscene_skip_hold_consumed();
    if (!visible) {
        // The null test comes first because no context exists until the prompt has been visible
        // once.
        if (!prompt.context.is_null() && hostui::is_context_shown(prompt.context)) hostui::hide_context(prompt.context);
        return;
    }
    if (prompt.context.is_null()) skip_prompt_build();
    if (!hostui::is_context_shown(prompt.context)) {
        hostui::show_context(prompt.context);
        // Makes the comparison below fail, so each new showing repaints the ring whatever count it
        // was hidden with.
        prompt.shown_dots = -1;
    }
    skip_prompt_key_label();
    // Rounds to the nearest dot: progress 0.02 gives 0.48 and no dot, 0.03 gives 0.72 and one dot,
    // 0.5 gives 12. The clamp keeps the count inside the array's range.
    const int n = std::clamp(static_cast<int>(std::lround(cutscene_skip_progress() * dot_count)), 0, dot_count);
    if (n == prompt.shown_dots) return;
    prompt.context.open();
    // Recolours the whole ring, so a count that has dropped empties dots as well as filling them.
    for (int i = 0; i < dot_count; i++) prompt.dots[static_cast<size_t>(i)]->set_background_color(i < n ? dot_full : dot_empty);
    prompt.context.close();
    prompt.shown_dots = n;
}

hostui::ContextId skip_prompt_context() { return prompt.context; }
int skip_prompt_dots() { return prompt.shown_dots; }
const std::string& skip_prompt_key_text() { return prompt.key_text; }

void reset_skip_prompt() {
    // The context goes before its handle is overwritten. Clearing the struct also drops the dot
    // and label pointers into it, and the next visible frame builds a new one.
    if (!prompt.context.is_null()) hostui::destroy_context(prompt.context);
    prompt = {};
}

} // namespace fennik
