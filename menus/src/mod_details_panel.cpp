/*
 * Builds the panel that shows one mod: a header with thumbnail, name and version, a scrolling body
 * with authors and description, and a footer with the enable toggle and the configure button. The
 * constructor creates the elements empty and set_mod_details fills them for each mod shown. Input
 * goes the other way: the toggle and the button call whichever callbacks the owner has set, and
 * the panel does not enable or configure a mod itself.
 */
#include "menus/mod_details_panel.h"

#include "hostui/basic_elements.h"
#include "hostui/buttons.h"
#include "hostui/theme.h"
#include "hostui/toggle.h"
#include "recomp/mods.h"

namespace hostui {
namespace {

// The program's own display font in one of the panel's sizes.
void set_display_font(Label* label, float size, Color color) {
    // Called after the label is created, so these values take over from those of its LabelStyle.
    label->set_font_family("Luckiest Guy");
    label->set_font_weight(400);
    label->set_font_size(size, Unit::Dp);
    label->set_letter_spacing(0, Unit::Dp);
    label->set_color(color);
}

} // namespace

// An empty list gives "Authors:", one name gives "Authors: A" and two give "Authors: A, B".
std::string format_mod_authors(const std::vector<std::string>& authors) {
    std::string text = "Authors:";
    for (size_t i = 0; i < authors.size(); ++i) {
        text += (i == 0 ? " " : ", ") + authors[i];
    }
    return text;
}

ModDetailsPanel::ModDetailsPanel(ResourceId id, Element* parent) : Element(id, parent) {
    const ContextId context = get_current_context();
    // The basis is larger than the parent, so the panel shrinks to share the row by basis. Beside
    // a sibling with a 100% basis that shrinks equally, a 900 dp row is split into 600 for the
    // panel and 300 for the sibling.
    set_flex(1, 1, 200, Unit::Percent);
    set_height(100, Unit::Percent);
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Column);
    set_background_color(ThemeColor::BGOverlay);

    auto* header = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    // Header and footer neither grow nor shrink, so a long description scrolls in the body and
    // does not squeeze them.
    header->set_flex(0, 0);
    header->set_padding(16, Unit::Dp);
    header->set_gap(16, Unit::Dp);
    header->set_background_color(ThemeColor::BGShadow);
    header->set_border_bottom_width(theme_border_width, Unit::Dp);
    header->set_border_bottom_color(ThemeColor::BorderSoft);

    auto* thumbnail_box = context.create_element<Container>(header, FlexDirection::Column, JustifyContent::SpaceEvenly, 0u);
    thumbnail_box->set_flex(0, 0);
    thumbnail = context.create_element<Image>(thumbnail_box, "");
    // The fixed size keeps the header steady while the image has no source or changes to another
    // mod's.
    thumbnail->set_width(100, Unit::Dp);
    thumbnail->set_height(100, Unit::Dp);
    thumbnail->set_background_color(ThemeColor::BGOverlay);

    auto* title_box = context.create_element<Container>(header, FlexDirection::Column, JustifyContent::SpaceEvenly, 0u);
    // Asks for the full width and shrinks to what the thumbnail box, which cannot shrink, leaves
    // over.
    title_box->set_flex(1, 1, 100, Unit::Percent);
    title_box->set_text_align(TextAlign::Left);
    name_label = context.create_element<Label>(title_box, LabelStyle::Header);
    set_display_font(name_label, 40, Color{240, 212, 138, 255});
    name_label->add_class("fennik-name");
    version_label = context.create_element<Label>(title_box, LabelStyle::Large);
    set_display_font(version_label, 22, Color{200, 188, 168, 255});

    auto* body = context.create_element<ScrollContainer>(this, ScrollDirection::Vertical);
    body->set_text_align(TextAlign::Left);
    body->set_padding(16, Unit::Dp);
    authors_label = context.create_element<Label>(body, LabelStyle::Large);
    set_display_font(authors_label, 22, Color{168, 240, 110, 255});
    authors_label->set_margin_bottom(16, Unit::Dp);
    description_label = context.create_element<Label>(body, LabelStyle::Large);
    set_display_font(description_label, 21, Color{238, 226, 204, 255});
    description_label->set_line_height(30, Unit::Dp);

    // SpaceBetween puts the toggle with its status text at one end and the configure button at the
    // other.
    auto* footer = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::SpaceBetween, 0u);
    footer->set_as_navigation_container(NavigationType::Horizontal);
    footer->set_flex(0, 0);
    footer->set_padding(16, Unit::Dp);
    footer->set_border_top_width(theme_border_width, Unit::Dp);
    footer->set_border_top_color(ThemeColor::BorderSoft);
    footer->set_background_color(ThemeColor::BGShadow);

    auto* toggle_row = context.create_element<Container>(footer, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    toggle_row->set_align_items(AlignItems::Center);
    toggle_row->set_gap(16, Unit::Dp);
    enable_toggle = context.create_element<Toggle>(toggle_row, ToggleSize::Large);
    // The member is read at the time of the change, so the owner can set or replace its callback
    // after construction. With none set, the change is not reported.
    enable_toggle->add_checked_callback([this](bool checked) {
        if (toggled_callback) toggled_callback(checked);
    });
    status_label = context.create_element<Label>(toggle_row, "", LabelStyle::Small);
    status_label->set_color(ThemeColor::Primary);

    configure_button = context.create_element<Button>(footer, "Configure", ButtonStyle::Secondary, 72);
    configure_button->add_pressed_callback([this] {
        if (configure_pressed_callback) configure_pressed_callback();
    });
}

// The caller decides every state: the panel does not derive toggle_enabled or show_status from the
// mod or from block_reason. It keeps its own copy of the mod in shown_mod.
void ModDetailsPanel::set_mod_details(const recomp::mods::ModDetails& mod, const std::string& thumbnail_src,
                                      bool enabled, bool toggle_enabled, bool show_status, bool configure_enabled,
                                      uint32_t block_reason) {
    shown_mod = mod;
    thumbnail->set_src(thumbnail_src);
    name_label->set_text(mod.display_name);
    version_label->set_text(mod.version.to_string());
    authors_label->set_text(format_mod_authors(mod.authors));
    description_label->set_text(mod.description);
    enable_toggle->set_checked(enabled);
    enable_toggle->set_enabled(toggle_enabled);
    configure_button->set_enabled(configure_enabled);
    // A hidden status label keeps its old text, which is harmless because the text is set again
    // whenever the label is shown.
    status_label->set_display(show_status ? Display::Block : Display::None);
    if (show_status) {
        // Zero means no block reason, so a shown status with 0 says that another enabled mod needs
        // this one; any other value is looked up as a BlockReason.
        status_label->set_text(block_reason != 0
                                   ? recomp::mods::get_mod_block_reason_text(recomp::mods::BlockReason(block_reason))
                                   : "A currently enabled mod requires this mod");
    }
}

// Lasts until the next set_mod_details, which sets the toggle from its own argument again.
void ModDetailsPanel::disable_toggle() { enable_toggle->set_enabled(false); }

void ModDetailsPanel::set_mod_toggled_callback(std::function<void(bool)> callback) {
    toggled_callback = std::move(callback);
}

void ModDetailsPanel::set_mod_configure_pressed_callback(std::function<void()> callback) {
    configure_pressed_callback = std::move(callback);
}

} // namespace hostui
