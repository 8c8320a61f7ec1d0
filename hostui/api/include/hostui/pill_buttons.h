#pragma once
// Two more buttons. PillButton: a fully rounded button with an optional icon
// and an optional text, coloured by a ButtonStyle, in a few fixed heights.
// BindingButton: the button of one input binding on the controls page,
// showing the binding as glyphs of the button-prompt font, a question mark
// for "UNKNOWN", and a pulsing red dot while the page waits for the new
// input.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hostui/buttons.h"

namespace hostui {

class Label;
class Svg;

class PillButton : public Element {
public:
    // `size` is the nominal height in dp (20, 32, 48 and 72 have their own
    // padding and icon sizes). An empty `svg_src` or `text` leaves that
    // child out.
    PillButton(ResourceId id, Element* parent, const std::string& text, const std::string& svg_src,
               ButtonStyle style, int size);

    void add_pressed_callback(std::function<void()> callback);
    ButtonStyle get_style() const { return style; }
    int get_size() const { return size; }
    Svg* get_icon() const { return icon; }
    Label* get_label() const { return label; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "PillButton"; }

private:
    // The ButtonStyle's colours on the pill and its state styles; a style
    // outside the table leaves the pill without them.
    void apply_colors();

    ButtonStyle style;
    int size = 56;
    ButtonStateStyles states;
    std::vector<std::function<void()>> pressed_callbacks;
    Svg* icon = nullptr;
    Label* label = nullptr;
};

// The text that stands for a binding nothing is known of.
inline constexpr std::string_view unknown_binding = "UNKNOWN";

class BindingButton : public Element {
public:
    BindingButton(ResourceId id, Element* parent, const std::string& binding);

    // A click runs these (they see the recording flag as it was), then
    // toggles recording.
    void add_pressed_callback(std::function<void()> callback);
    // Glyphs in the "promptfont" family; "UNKNOWN" shows the question icon.
    void set_binding(const std::string& binding);
    // Recording hides glyphs and icon (by opacity) and shows the pulsing dot.
    void set_is_binding(bool binding);
    bool get_is_binding() const { return is_binding; }
    const std::string& get_binding() const { return binding; }
    // A binding another input of the same list also has: a warning-coloured
    // border (the state "duplicate").
    void set_duplicate(bool duplicate);

    Element* get_glyph_label() const { return glyph_label; }
    Svg* get_question_icon() const { return question_icon; }
    Element* get_recording_indicator() const { return recording_indicator; }
    Element* get_recording_dot() const { return recording_dot; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "BindingButton"; }

private:
    Style duplicate_style{null_resource};
    bool is_binding = false;
    std::string binding;
    Element* glyph_label = nullptr;
    Svg* question_icon = nullptr;
    Element* recording_indicator = nullptr;
    Element* recording_dot = nullptr;
    Element* recording_ring_holder = nullptr;
    Svg* recording_ring = nullptr;
    ButtonStateStyles states;
    std::vector<std::function<void()>> pressed_callbacks;
};

// The recording dot's scale `ms` milliseconds after start: a 1.5 s pulse
// between 0.775 and 0.925.
float recording_dot_scale(std::int64_t ms);

} // namespace hostui
