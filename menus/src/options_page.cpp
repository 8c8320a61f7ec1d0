/*
 * Builds a settings page from a config store: a scrolling list of option rows on the left, a
 * speech bubble describing the focused option on the right and, for stores that require
 * confirmation, a footer with an Apply button. Rows report back through two callbacks: a focus
 * report fills the bubble, and a change report writes the value to the store. Changes made in the
 * store travel the other way as notifications, which the page collects on its update event and
 * passes to the matching rows. Each update queues the next, so the constructor has to queue the
 * first one. The page holds the config as a raw pointer, so the store must outlive it.
 */
#include "menus/options_page.h"

#include <cstdio>
#include <utility>

#include "hostui/basic_elements.h"
#include "hostui/buttons.h"
#include "menu_text.h"

namespace hostui {

namespace {

using recomp::config::ConfigOptionType;
using recomp::config::ConfigValue;
using recomp::config::OptionNotification;

constexpr Color white{255, 255, 255, 255};
constexpr Color black{0, 0, 0, 255};

} // namespace

// The config must not be null, as it is read right away. The three event types named here are the
// ones process_event handles. The order of calls matters: set_description works on elements that
// build_description_panel creates, so it can't come earlier.
ConfigPageOptionsMenu::ConfigPageOptionsMenu(ResourceId id, Element* parent, recomp::config::Config* config,
                                             bool allow_markup)
    : ConfigPage(id, parent, Events(EventType::Hover, EventType::Update, EventType::MenuAction)),
      config(config),
      allow_markup(allow_markup) {
    set_as_navigation_container(NavigationType::Vertical);
    render_config_options();
    build_description_panel();
    set_description("");
    if (config->get_requires_confirmation()) {
        show_footer();
        render_confirmation_footer();
    }
    // The page looks at the store's changes on every update while it exists.
    queue_update();
}

void ConfigPageOptionsMenu::build_description_panel() {
    const ContextId context = get_current_context();
    description_panel = context.create_element<Element>(get_body()->get_right(), 0, "div", false);
    description_panel->set_padding(24, Unit::Dp);

    description_heading = context.create_element<Label>(description_panel, "", TypographyPreset::HeadingSmall);
    set_menu_font(description_heading, 38);
    description_heading->add_class("fennik-heading");
    description_heading->set_color(Color{216, 42, 20, 255});
    description_heading->set_margin_bottom(14, Unit::Dp);

    // A speech bubble whose notch points left at the list.
    Element* bubble = context.create_element<Element>(description_panel, 0, "div", false);
    // The tail is placed absolutely, so the bubble has to be its positioned ancestor.
    bubble->set_position(Position::Relative);
    bubble->set_background_color(white);
    bubble->set_border_width(3, Unit::Dp);
    bubble->set_border_color(black);
    bubble->set_border_radius(28, Unit::Dp);
    bubble->set_padding_top(20, Unit::Dp);
    bubble->set_padding_bottom(20, Unit::Dp);
    bubble->set_padding_left(28, Unit::Dp);
    bubble->set_padding_right(28, Unit::Dp);
    // The tail is a 24 dp square turned by 45 degrees, which brings its bottom left corner round
    // to point left. That is why just the left and bottom edges have a border: they form the
    // visible tip, while the white fill covers the bubble's own border behind it. The part inside
    // the bubble stays within the 28 dp left padding, clear of the text.
    Element* tail = context.create_element<Element>(bubble, 0, "div", false);
    tail->set_position(Position::Absolute);
    tail->set_left(-14, Unit::Dp);
    tail->set_top(30, Unit::Dp);
    tail->set_width(24, Unit::Dp);
    tail->set_height(24, Unit::Dp);
    tail->set_background_color(white);
    tail->set_border_left_width(3, Unit::Dp);
    tail->set_border_bottom_width(3, Unit::Dp);
    tail->set_border_color(black);
    tail->set_rotation(45);

    description_text = context.create_element<Element>(bubble, 0, "p", true);
    description_text->set_position(Position::Relative);
    description_text->set_typography(TypographyPreset::Body);
    set_menu_font(description_text, 21);
    description_text->set_color(black);
    description_text->set_line_height(30, Unit::Dp);

    // Who decides an option that cannot be changed here, under its text.
    description_reason = context.create_element<Label>(bubble, "", TypographyPreset::Body);
    set_menu_font(description_reason, 21);
    description_reason->set_color(Color{150, 40, 20, 255});
    description_reason->set_margin_top(12, Unit::Dp);
    description_reason->set_display(Display::None);
}

// Keeps the text as well as showing it, because render_config_options makes a new label and fills
// it from the stored title. An empty title hides the label so that it takes no room above the
// rows.
void ConfigPageOptionsMenu::set_title(const std::string& text) {
    title = text;
    title_label->set_text(text);
    title_label->set_display(text.empty() ? Display::None : Display::Block);
}

// Empty text hides the whole panel, so the heading and the disabled reason vanish with it. With
// allow_markup the text goes through set_text_unsafe and may hold markup; otherwise it is set as
// plain text.
void ConfigPageOptionsMenu::set_description(const std::string& text) {
    description_panel->set_display(text.empty() ? Display::None : Display::Block);
    if (allow_markup) {
        description_text->set_text_unsafe(text);
    } else {
        description_text->set_text(text);
    }
}

// Replaces the left column with one row per option, in the store's order. Clearing the column
// drops the old title label and rows, so title_label and the rows list must both be renewed here
// before other methods use them.
void ConfigPageOptionsMenu::render_config_options() {
    Element* column = get_body()->get_left();
    column->clear_children();
    column->set_padding(0, Unit::Dp);
    column->set_display(Display::Block);
    column->set_position(Position::Relative);
    column->set_height(100, Unit::Percent);

    const ContextId context = get_current_context();
    Element* list = context.create_element<Element>(column, 0, "div", false);
    list->set_display(Display::Block);
    list->set_width(100, Unit::Percent);
    // Minimum and maximum height are both pinned to the column's height, so a long list scrolls
    // inside itself instead of stretching the page.
    list->set_min_height(100, Unit::Percent);
    list->set_max_height(100, Unit::Percent);
    list->set_padding(16, Unit::Dp);
    list->set_overflow_y(Overflow::Auto);
    list->set_as_navigation_container(NavigationType::Vertical);

    title_label = context.create_element<Label>(list, "", TypographyPreset::HeadingLarge);
    set_menu_font(title_label, 58);
    title_label->add_class("fennik-title");
    title_label->set_color(Color{110, 60, 176, 255});
    title_label->set_text_align(TextAlign::Center);
    set_title(title);

    rows.clear();
    // Both callbacks must be set before the loop, which hands them to the rows.
    on_focus = [this](const std::string& id) { option_focused(id); };
    on_change = [this](const std::string& id, ConfigValue value) { option_changed(id, std::move(value)); };
    for (std::size_t index = 0; index < config->num_options(); index++) {
        const recomp::config::ConfigOption option = config->get_option_by_index(index);
        // A new option type needs its own case below: row starts as null and is used straight
        // after the switch.
        ConfigOptionElement* row = nullptr;
        switch (option.type) {
            case ConfigOptionType::Enum:
                row = context.create_element<ConfigOptionEnum>(list, option.id, index, config, on_change, on_focus);
                break;
            case ConfigOptionType::Number:
                row = context.create_element<ConfigOptionNumber>(list, option.id, index, config, on_change, on_focus);
                break;
            case ConfigOptionType::String:
                row = context.create_element<ConfigOptionString>(list, option.id, index, config, on_change, on_focus);
                break;
            case ConfigOptionType::Bool:
                row = context.create_element<ConfigOptionBool>(list, option.id, index, config, on_change, on_focus);
                break;
        }
        // Brings the new row in line with the store's present state; later changes arrive as
        // notifications in refresh_options.
        row->update_disabled();
        row->update_disabled_reason();
        row->update_hidden();
        rows.push_back(row);
    }
}

// The button starts disabled and is switched on by update_apply_button once the store has pending
// changes. Its callback checks again right after saving, so the button follows without waiting for
// the next update.
void ConfigPageOptionsMenu::render_confirmation_footer() {
    ConfigHeaderFooter* footer = get_footer();
    footer->set_as_navigation_container(NavigationType::Horizontal);
    apply_button = get_current_context().create_element<Button>(footer->get_right(), "Apply", ButtonStyle::Secondary, 72);
    apply_button->set_enabled(false);
    apply_button->set_as_primary_focus(true);
    apply_button->add_pressed_callback([this] {
        config->save_config();
        update_apply_button();
    });
}

// Runs on every update event, so it touches the button just when its state differs from the
// store's. A page without confirmation has no button to change.
void ConfigPageOptionsMenu::update_apply_button() {
    const bool pending = config->has_pending_changes();
    if (apply_button != nullptr && apply_button->is_enabled() != pending) apply_button->set_enabled(pending);
}

// Moves the highlight to the row with this id and clears it on the others, then fills the panel.
// The highlight comes first because it doesn't depend on the panel.
void ConfigPageOptionsMenu::option_focused(const std::string& id) {
    for (ConfigOptionElement* row : rows) row->set_highlighted(row->get_option_id() == id);
    if (description_panel == nullptr) return;
    // Remembered so that refresh_options can tell whether a later notification concerns the text
    // on show.
    described_option = id;
    const recomp::config::ConfigOption option = config->get_option_by_id(id);
    description_heading->set_text(option.name);
    set_description(option.description);
    describe_disabled_reason(id);
}

// An enabled option yields an empty reason, which hides the label; so does a disabled option whose
// reason is empty.
void ConfigPageOptionsMenu::describe_disabled_reason(const std::string& id) {
    const size_t index = config->get_option_index(id);
    const std::string reason =
        config->is_option_disabled(index) ? config->get_option_disabled_reason(index) : std::string{};
    description_reason->set_text(reason);
    description_reason->set_display(reason.empty() ? Display::None : Display::Block);
}

void ConfigPageOptionsMenu::option_changed(const std::string& id, ConfigValue value) {
    config->store_option_value(id, value);
    if (config->get_requires_confirmation()) update_apply_button();
}

// Returns null for an id without a row, so callers must check.
ConfigOptionElement* ConfigPageOptionsMenu::get_option_element(const std::string& id) const {
    for (ConfigOptionElement* row : rows) {
        if (row->get_option_id() == id) return row;
    }
    return nullptr;
}

// Queues the next update first, which keeps the polling going, then applies what the store has
// reported. A notification names its option by index; the index is turned into an id, and the id
// into a row.
void ConfigPageOptionsMenu::refresh_options() {
    queue_update();
    // Taken in one step under the store's lock: the renderer's thread may
    // add to the list meanwhile.
    for (const recomp::config::OptionNotifications& entry : config->take_notifications()) {
        const std::string id = config->get_option_by_index(entry.option_index).id;
        ConfigOptionElement* row = get_option_element(id);
        if (row == nullptr) {
            std::printf("Failed to update conf option: '%s'\n", id.c_str());
            continue;
        }
        // Null for rows of other types, so the two notifications about choices are ignored for
        // them.
        auto* enum_row = dynamic_cast<ConfigOptionEnum*>(row);
        // A kind says what changed but carries no new value, so the handlers here read the current
        // state back from the store. Disabled, for example, serves for switching an option off and
        // on alike.
        for (OptionNotification kind : entry.kinds) {
            switch (kind) {
                case OptionNotification::Disabled:
                    row->update_disabled();
                    row->update_disabled_reason();
                    if (described_option == id) describe_disabled_reason(id);
                    break;
                case OptionNotification::Hidden: row->update_hidden(); break;
                case OptionNotification::DisabledChoicesText:
                    if (enum_row != nullptr) enum_row->update_disabled_text();
                    break;
                case OptionNotification::ChoiceDisabled:
                    if (enum_row != nullptr) enum_row->update_choice_states();
                    break;
                case OptionNotification::Value: row->update_value(); break;
                case OptionNotification::Description:
                    if (described_option == id) set_description(config->get_option_by_id(id).description);
                    break;
            }
        }
    }
}

void ConfigPageOptionsMenu::process_event(const Event& event) {
    switch (event.type) {
        case EventType::Hover:
            // The pointer left the page.
            if (!std::get<EventHover>(event.payload).active) {
                set_description("");
                for (ConfigOptionElement* row : rows) row->set_highlighted(false);
            }
            break;
        case EventType::Update:
            update_apply_button();
            refresh_options();
            break;
        // The Apply menu action saves like the button does, and is ignored when the store needs no
        // confirmation. The button's state catches up on the next update event.
        case EventType::MenuAction:
            if (std::get<EventMenuAction>(event.payload).action == MenuAction::Apply &&
                config->get_requires_confirmation()) {
                config->save_config();
            }
            break;
        default: break;
    }
}

} // namespace hostui
