/*
 * Provides a tab bar and a modal whose body follows the chosen tab. A click runs the Tab's
 * callback, TabSet moves its active index and reports it, and TabbedModal::on_tab_selected() asks
 * the tab being left whether it may close. If so, current_tab changes and the next Update event
 * rebuilds the body. TabbedModal and its TabSet append tabs together, so one index names the same
 * tab in both. The TabSet is made with the first tab, which is why the modal's methods check it
 * for null.
 */
#include "hostui/tabs.h"

#include <utility>

#include "hostui/basic_elements.h"
#include "hostui/config_frame.h"
#include "hostui/host_hooks.h"
#include "hostui/theme.h"

namespace hostui {
namespace {

constexpr std::uint32_t tab_events = Events(EventType::Click, EventType::Focus, EventType::Hover, EventType::Enable);

constexpr float tab_text_size = 22;

} // namespace

// can_close and on_close may be empty, which means the tab can be left freely and without notice.
// The content builder must be callable, since it is run without a check.
TabContext::TabContext(std::string title, std::string id, ContentBuilder content_builder, CanClose can_close,
                       OnClose on_close)
    : title(std::move(title)),
      id(std::move(id)),
      content_builder(std::move(content_builder)),
      can_close(std::move(can_close)),
      on_close(std::move(on_close)) {}

// --- Tab --------------------------------------------------------------------------------

Tab::Tab(ResourceId id, Element* parent, int index, std::string_view text, std::function<void(int)> select_callback)
    : Element(id, parent, tab_events, "button", false), index(index), select_callback(std::move(select_callback)) {
    photo_text_style(this, tab_text_size);
    set_tab_enabled(true);
    set_position(Position::Relative);
    set_margin(0, Unit::Dp);
    add_class("fennik-pill");
    photo_ring_picture(this, false);
    set_white_space(WhiteSpace::Nowrap);
    set_border_width(0, Unit::Dp);
    set_color(Color{90, 180, 80, 255});
    // Padding scales with the text size: at 22 this gives 12.1 dp above, 8.8 dp below and 22 dp at
    // the sides.
    set_padding_top(0.55f * tab_text_size, Unit::Dp);
    set_padding_bottom(0.4f * tab_text_size, Unit::Dp);
    set_padding_left(tab_text_size, Unit::Dp);
    set_padding_right(tab_text_size, Unit::Dp);
    set_focusable(true);
    set_tab_index_auto();
    set_cursor(Cursor::Pointer);
    set_background_color(ThemeColor::Transparent);
    set_opacity(1);

    states.register_on(*this, get_theme_color(ThemeColor::TextDim));

    const ContextId context = get_current_context();
    label = context.create_element<Label>(this, std::string(text), TypographyPreset::HeadingSmall);
    photo_text_style(label, tab_text_size);
    label->set_text_transform(TextTransform::Uppercase);

    underline = context.create_element<Element>(this, 0, "div", false);
    underline->set_display(Display::None);
    underline->set_position(Position::Absolute);
    underline->set_height(2, Unit::Dp);
    underline->set_bottom(2, Unit::Dp);
    underline->set_left(0, Unit::Dp);
    underline->set_right(0, Unit::Dp);
    underline->set_background_color(ThemeColor::Transparent);
}

void Tab::set_active(bool is_active) {
    active = is_active;
    // Moves the primary focus along with the active state, so the mark follows the selection.
    set_as_primary_focus(active);
    set_style_enabled("checked", active);
    underline->set_background_color(active ? ThemeColor::BorderSolid : ThemeColor::Transparent);
}

// A disabled tab is hidden, not greyed out. It keeps its place in the set, so the indices held by
// the other tabs stay valid.
void Tab::set_tab_enabled(bool enabled) {
    tab_enabled = enabled;
    set_enabled(enabled);
    set_focusable(enabled);
    if (enabled) {
        set_display(Display::Block);
    } else {
        set_display(Display::None);
        set_as_primary_focus(false);
    }
}

void Tab::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click:
        // Reports the index and changes nothing on the tab itself; the set decides and calls
        // set_active() back. The callback must not be empty.
        select_callback(index);
        break;
    case EventType::Focus: {
        const bool focused = std::get<EventFocus>(event.payload).active;
        set_style_enabled("focus", focused);
        if (focused) {
            queue_update();
        }
        break;
    }
    case EventType::Hover:
        set_style_enabled("hover", std::get<EventHover>(event.payload).active);
        break;
    case EventType::Enable: {
        const bool enabled = std::get<EventEnable>(event.payload).active;
        set_style_enabled("disabled", !enabled);
        underline->set_background_color(enabled ? ThemeColor::BorderSolid : ThemeColor::Transparent);
        break;
    }
    case EventType::Update:
        // The focused tab pulses; the last step's colour stays until the
        // tab is next made active or inactive.
        if (const std::optional<Color> pulse = states.pulse_focus(*this)) {
            if (active) {
                underline->set_background_color(*pulse);
            } else {
                underline->set_background_color(ThemeColor::Transparent);
            }
        }
        break;
    default:
        break;
    }
}

// --- TabSet -----------------------------------------------------------------------------

TabSet::TabSet(ResourceId id, Element* parent) : Element(id, parent, 0, "div", false) {
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_justify_content(JustifyContent::FlexStart);
    set_align_items(AlignItems::Center);
    set_gap(6, Unit::Dp);
    // Tabs that do not fit the bar's width go on to a second row.
    set_flex_wrap(FlexWrap::Wrap);
    set_min_width(0, Unit::Dp);
    set_as_navigation_container(NavigationType::Horizontal);
}

int TabSet::add_tab(std::string_view label) {
    // The size before the push is the new tab's position, which its click callback will report
    // from then on.
    const int index = static_cast<int>(tabs.size());
    Tab* tab = get_current_context().create_element<Tab>(this, index, label,
                                                         [this](int selected) { set_active_tab(selected, true); });
    tabs.push_back(tab);
    // With no active tab the new one becomes active (the first tab, or the
    // first added after every tab was disabled).
    if (active_index < 0) {
        // The selection is set directly and change_callback is not run. TabbedModal::open() reads
        // the active index itself for that reason.
        active_index = index;
        tab->set_active(true);
    } else {
        tab->set_active(false);
    }
    return index;
}

void TabSet::set_active_tab(int index, bool notify) {
    // -1 (no tab) is a valid selection; other indices outside the tabs are not.
    if (index < -1 || index >= static_cast<int>(tabs.size()) || index == active_index) {
        return;
    }
    // Stored before the callback runs, so that a listener can call back in to undo the change: the
    // former index then differs from active_index and passes the check above.
    active_index = index;
    for (int i = 0; i < static_cast<int>(tabs.size()); ++i) {
        tabs[i]->set_active(i == active_index);
    }
    if (notify && change_callback) {
        change_callback(active_index);
    }
}

void TabSet::set_tab_enabled(int index, bool enabled) {
    if (index < 0 || index >= static_cast<int>(tabs.size())) {
        return;
    }
    // Must come before the search, which would otherwise count this tab as still enabled if it
    // came round to it.
    tabs[index]->set_tab_enabled(enabled);
    if (!enabled && index == active_index) {
        // With three tabs and tab 1 active, disabling it tries 2, then 0. If both are disabled the
        // search returns -1, and listeners are told that no tab is active.
        set_active_tab(get_next_enabled_index(index, 1), true);
    }
}

void TabSet::set_change_callback(std::function<void(int)> callback) {
    change_callback = std::move(callback);
}

// Walks from index in steps and wraps at both ends, skipping disabled tabs. The start itself is
// returned if it is the one tab still enabled, and -1 if none is.
int TabSet::get_next_enabled_index(int index, int step) const {
    const int count = static_cast<int>(tabs.size());
    if (count < 1) {
        return -1;
    }
    // At most one lap: a start outside the tabs (-1, no active tab) never
    // comes round again.
    int j = index + step;
    for (int visited = 0; visited < count; ++visited) {
        // Past either end the walk restarts at the other: with three tabs, 2 + 1 = 3 becomes 0 and
        // 0 - 1 = -1 becomes 2. From -1, a step of -1 gives -2 and so the last tab.
        const int k = j < 0 ? count - 1 : j >= count ? 0 : j;
        if (k == index) {
            return tabs[index]->is_tab_enabled() ? index : -1;
        }
        if (tabs[k]->is_tab_enabled()) {
            return k;
        }
        j = k + step;
    }
    return -1;
}

void TabSet::focus_active_tab() {
    if (active_index >= 0 && active_index < static_cast<int>(tabs.size())) {
        tabs[active_index]->focus();
    }
}

// --- TabbedModal ------------------------------------------------------------------------

TabbedModal::TabbedModal(ResourceId id, Element* parent, ContextId context, ModalType type)
    : Modal(id, parent, context, type) {
    add_menu_action(
        MenuAction::Back,
        [this] {
            // Back moves the focus up to the active tab; this action does not close the modal.
            if (tab_set != nullptr) {
                tab_set->focus_active_tab();
            }
        },
        "Back");
    add_menu_action(MenuAction::TabLeft, [this] { select_adjacent_tab(-1); }, "Previous Tab");
    add_menu_action(MenuAction::TabRight, [this] { select_adjacent_tab(1); }, "Next Tab");
}

TabbedModal* TabbedModal::create(ModalType type) {
    return create_in_new_context<TabbedModal>(type);
}

void TabbedModal::open() {
    Modal::open();
    if (tab_set != nullptr) {
        tab_set->focus_active_tab();
        // While current_tab names no tab, this simply adopts the active index, and the body is
        // then built on a later Update.
        on_tab_selected(tab_set->get_active_index());
    }
}

bool TabbedModal::close() {
    // An attempt to close drops a switch that was waiting, even if the close is then refused.
    refused_tab = -1;
    if (is_valid_tab(current_tab)) {
        // A copy: the callbacks may add tabs.
        const TabContext tab = tabs[current_tab];
        // The current tab can veto the close: the modal stays open, on_close is not run and the
        // caller gets false. The context tells the tab that the whole modal is closing, not just a
        // switch.
        if (tab.can_close && !tab.can_close(TabCloseContext::CloseModal)) {
            return false;
        }
        if (tab.on_close) {
            tab.on_close(TabCloseContext::CloseModal);
        }
    }
    return Modal::close();
}

void TabbedModal::add_tab(const std::string& title, const std::string& id, TabContext::ContentBuilder content_builder,
                          TabContext::CanClose can_close, TabContext::OnClose on_close) {
    add_tab(TabContext(title, id, std::move(content_builder), std::move(can_close), std::move(on_close)));
}

void TabbedModal::add_tab(const TabContext& tab) {
    // The entry and its button are added in the same call to keep the indices in step; adding to
    // one list alone would pair titles with the wrong content.
    tabs.push_back(tab);
    initialize_tab(tab);
}

void TabbedModal::select_tab(const std::string& id) {
    // An unknown id gives -1 and is ignored here. Passed on, -1 would be taken as a request for no
    // tab. Of several tabs with the same id the first is found.
    const int index = find_tab(id);
    if (index >= 0) {
        select_tab_index(index);
    }
}

void TabbedModal::select_tab_index(int index) {
    if (tab_set != nullptr) {
        tab_set->set_active_tab(index, true);
    }
}

void TabbedModal::set_tab_enabled(const std::string& id, bool enabled) {
    const int index = find_tab(id);
    if (tab_set != nullptr && index >= 0) {
        tab_set->set_tab_enabled(index, enabled);
    }
}

void TabbedModal::select_adjacent_tab(int step) {
    if (tabs.empty() || tab_set == nullptr) {
        return;
    }
    const int index = tab_set->get_next_enabled_index(tab_set->get_active_index(), step);
    select_tab_index(index);
    // Equality means the switch went through, or that the sole enabled tab was active already.
    // After a refusal current_tab is still the old one, so the focus stays where it is.
    if (index == current_tab) {
        tab_set->focus_active_tab();
    }
}

void TabbedModal::continue_refused_switch() {
    // Taken and cleared in one step, so a refused switch is continued at most once.
    const int index = std::exchange(refused_tab, -1);
    if (tab_set != nullptr && is_valid_tab(index) && tab_set->get_tabs()[index]->is_tab_enabled()) {
        // can_close is asked again on the way. A tab that still refuses puts the index back into
        // refused_tab.
        select_tab_index(index);
    }
}

void TabbedModal::focus_home() {
    if (tab_set != nullptr) {
        tab_set->focus_active_tab();
    }
}

void TabbedModal::process_event(const Event& event) {
    if (event.type == EventType::Update) {
        // The body is built here and not at the switch, so a handler inside the old content can
        // change tabs without being destroyed while it runs. Several switches between two updates
        // build the last tab alone, and a switch there and back builds nothing.
        if (current_tab != shown_tab) {
            get_body()->clear_children();
            if (is_valid_tab(current_tab)) {
                // A copy: the builder may add tabs. An empty builder throws.
                const TabContext::ContentBuilder build = tabs[current_tab].content_builder;
                build(get_context(), get_body());
            }
            shown_tab = current_tab;
        }
        // Queued on each Update, since this check is what notices a changed current_tab.
        queue_update();
    }
    Modal::process_event(event);
}

void TabbedModal::initialize_tab(const TabContext& tab) {
    // TabSet::add_tab() creates its button in the current context, so the modal's own context has
    // to be open for the whole method.
    const ContextOpenScope open(get_context());
    if (tab_set == nullptr) {
        get_header()->set_padding_left(0, Unit::Dp);
        tab_set = get_context().create_element<TabSet>(get_header()->get_left());
        tab_set->set_change_callback([this](int index) { on_tab_selected(index); });
    }
    tab_set->add_tab(tab.title);
}

// Runs after the TabSet has moved its highlight, so a refusal has to move it back.
void TabbedModal::on_tab_selected(int new_index) {
    if (!is_valid_tab(current_tab)) {
        current_tab = new_index;
        return;
    }
    // A copy, because can_close and on_close may add tabs and so move the vector's elements.
    const TabContext tab = tabs[current_tab];
    if (tab.can_close && !tab.can_close(TabCloseContext::SwitchTab)) {
        // Leaving tab 0 for 2 and being refused stores 2 here and sets the bar back to 0;
        // current_tab stayed 0 throughout. The reset does not notify, as that would enter this
        // method again and ask the tab a second time.
        refused_tab = new_index;
        tab_set->set_active_tab(current_tab, false);
        return;
    }
    refused_tab = -1;
    if (tab.on_close) {
        tab.on_close(TabCloseContext::SwitchTab);
    }
    // Set after on_close, so the callback still sees the tab being left as current. The new index
    // may be -1, and the next Update then leaves the body empty.
    current_tab = new_index;
}

int TabbedModal::find_tab(const std::string& id) const {
    for (int i = 0; i < static_cast<int>(tabs.size()); ++i) {
        if (tabs[i].id == id) {
            return i;
        }
    }
    return -1;
}

} // namespace hostui
