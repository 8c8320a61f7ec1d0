// The gallery's "prompts" page: bindings as the controls page shows them
// (keys, mouse buttons, controller buttons, stick and trigger directions),
// a binding another input shares, and a modal's row of input prompts.
#include <string>

#include "gallery_pages.h"
#include "hostinput/bindings.h"
#include "hostui/basic_elements.h"
#include "hostui/pill_buttons.h"

namespace hostui::gallery {
namespace {

using hostinput::InputField;
using hostinput::InputType;

// Turns input fields into their prompt text with to_string and shows that text in two ways.
// binding_of puts it on a binding button in a fixed-width box, while prompt_group writes it as a
// label in the prompt font beside a caption. build_prompts_page stacks the titled sections in one
// column and feeds them fixed type and number pairs, so no real bindings are read.
Element* prompts_section(ContextId context, Element* page, const std::string& title) {
    auto* heading = context.create_element<Label>(page, title, LabelStyle::Small);
    heading->set_color(ThemeColor::TextDim);
    heading->set_margin_top(6, Unit::Dp);
    auto* row = context.create_element<Container>(page, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    row->set_flex_wrap(FlexWrap::Wrap);
    row->set_align_items(AlignItems::Center);
    row->set_gap(8, Unit::Dp);
    return row;
}

// Returns the button rather than its box, so that the caller can set a state on it, as the shared
// binding's sample does.
BindingButton* binding_of(ContextId context, Element* row, const InputField& field) {
    auto* box = context.create_element<Container>(row, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    box->set_width(96, Unit::Dp);
    return context.create_element<BindingButton>(box, field.to_string());
}

void prompt_group(ContextId context, Element* row, const std::string& label, const InputField& field) {
    context.create_element<Label>(row, label + ":", TypographyPreset::LabelSmall);
    Label* glyph = context.create_element<Label>(row, field.to_string(), TypographyPreset::LabelSmall);
    // Only the glyph label changes font; the caption keeps its preset. Style, weight and size are
    // set after creation so that they replace what the LabelSmall preset gave.
    glyph->set_font_family("promptfont");
    glyph->set_font_style(FontStyle::Normal);
    glyph->set_font_weight(400);
    glyph->set_font_size(28, Unit::Dp);
}

} // namespace

void build_prompts_page(ContextId context, Element* root) {
    auto* page = context.create_element<Container>(root, FlexDirection::Column, JustifyContent::FlexStart, 0u);
    page->set_padding(16, Unit::Dp);
    page->set_gap(6, Unit::Dp);

    Element* keys = prompts_section(context, page, "Keys: letters, digits, function keys, named keys, arrows, shift");
    for (int scancode : {26, 4, 30, 58, 104, 44, 40, 41, 42, 43, 225, 82, 80}) {
        binding_of(context, keys, {InputType::Keyboard, scancode});
    }
    Element* pads = prompts_section(context, page, "Mouse and controller: buttons, shoulders, d-pad, sticks, triggers");
    binding_of(context, pads, {InputType::Mouse, 1});
    binding_of(context, pads, {InputType::Mouse, 3});
    for (int button : {0, 1, 2, 3, 9, 6, 11, 7}) {
        binding_of(context, pads, {InputType::ControllerDigital, button});
    }
    // The sign is part of the number handed to to_string, so -2 and 2 are different fields.
    for (int axis : {1, -2, 5, 6}) {
        binding_of(context, pads, {InputType::ControllerAnalog, axis});
    }
    Element* marks = prompts_section(context, page, "A binding another input shares; one with no glyph");
    // The mark is set by hand: nothing here compares the bindings to find a shared one.
    binding_of(context, marks, {InputType::Keyboard, 20})->set_duplicate(true);
    binding_of(context, marks, {InputType::Keyboard, 200});

    Element* prompts = prompts_section(context, page, "A modal's input prompts");
    // The colon is added by prompt_group, so Close is shown as "Close:" followed by its glyph.
    prompt_group(context, prompts, "Close", {InputType::Keyboard, 41});
    prompt_group(context, prompts, "Next Tab", {InputType::ControllerDigital, 10});
    prompt_group(context, prompts, "Accept", {InputType::ControllerDigital, 0});
}

} // namespace hostui::gallery
