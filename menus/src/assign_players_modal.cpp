/*
 * Builds the modal in which players join with their devices, and keeps it in step with the player
 * assignment that hostinput runs. One static ModalState holds the context and the live modal, so
 * the free functions must find a modal made by init_assign_players_modal() before opening does
 * anything. Opening builds the cards, sets the buttons and queues the first update; from then on
 * each update queues the next until the modal is closed. The buttons only tell hostinput what to
 * do, and the modal is taken down by close_assign_players_modal(), which other code reaches
 * through the menu links.
 */
#include "menus/assign_players_modal.h"

#include "hostinput/player_assignment.h"
#include "hostinput/players.h"
#include "hostui/basic_elements.h"
#include "hostui/buttons.h"
#include "hostui/document.h"
#include "hostui/menu_links.h"
#include "hostui/ui_state.h"
#include "menus/controls_page.h"
#include "menus/player_card.h"
#include "plain_div.h"

namespace hostui {

namespace {

// Twelve players fit without a scroll frame; more get a framed, scrolling area.
constexpr std::size_t unframed_players = 12;
constexpr std::size_t modal_cards_per_row = 4;
// The width of the fillers in the last row. It has to match the width of a PlayerCard in assign
// mode, or the last row's cards leave their columns.
constexpr float modal_card_width = 128;

// The modal pointer is set and cleared by the modal's own constructor and destructor; null means
// that there is nothing to open or close.
struct ModalState {
    ContextId context;
    AssignPlayersModal* modal = nullptr;
    bool links_installed = false;
};

ModalState& state() {
    static ModalState instance;
    return instance;
}

// Lets a group shrink to its buttons, so that the bar's SpaceBetween can push the two groups to
// opposite ends.
void style_button_group(Element* group) {
    group->set_align_items(AlignItems::Center);
    group->set_width_auto();
    group->set_height_auto();
    group->set_flex_basis_auto();
    group->set_gap(12, Unit::Dp);
}

} // namespace

// Needs the modal's context to be the open one, since the children are made through
// get_current_context(). The cards are not made here but on opening, when the number of players is
// read.
AssignPlayersModal::AssignPlayersModal(ResourceId id, Element* parent)
    : Element(id, parent, Events(EventType::MenuAction), "div", false) {
    state().modal = this;
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Column);
    set_background_color(ThemeColor::Transparent);
    // Stays hidden until open_assign_players_modal() sets Display::Block.
    set_display(Display::None);
    set_as_navigation_container(NavigationType::Spatial);
    name = "AssignPlayersModal";

    const ContextId ui = get_current_context();
    Element* backdrop = make_div(this);
    backdrop->set_background_color(ThemeColor::BGOverlay);
    backdrop->set_position(Position::Absolute);
    backdrop->set_inset(0, Unit::Dp);

    Element* centring = make_div(this);
    centring->set_display(Display::Flex);
    centring->set_position(Position::Absolute);
    centring->set_inset(0, Unit::Dp);
    centring->set_align_items(AlignItems::Center);
    centring->set_justify_content(JustifyContent::Center);

    Element* box = make_div(centring);
    box->set_display(Display::Flex);
    box->set_position(Position::Relative);
    box->set_flex(1, 1, 100, Unit::Percent);
    box->set_flex_direction(FlexDirection::Column);
    box->set_width(100, Unit::Percent);
    box->set_gap(20, Unit::Dp);
    box->set_max_width(700, Unit::Dp);
    box->set_height_auto();
    box->set_margin_auto();
    box->set_border_width(1.1f, Unit::Dp);
    box->set_border_radius(16, Unit::Dp);
    box->set_border_color(ThemeColor::Border);
    box->set_background_color(ThemeColor::ModalOverlay);

    // Holds the focus while players join, so that their presses act on no
    // visible button.
    focus_sink = ui.create_element<Element>(box, 0, "button", false);
    // Hidden by size and opacity rather than by Display::None, so that it remains an element that
    // can hold the focus. Being absolute, it takes no place and no gap in the box's column.
    focus_sink->set_position(Position::Absolute);
    focus_sink->set_width(0, Unit::Dp);
    focus_sink->set_height(0, Unit::Dp);
    focus_sink->set_opacity(0);
    focus_sink->enable_focus();

    Element* title = make_div(box);
    title->set_display(Display::Block);
    title->set_width(100, Unit::Percent);
    title->set_height_auto();
    title->set_padding_top(16, Unit::Dp);
    title->set_padding_left(20, Unit::Dp);
    title->set_padding_right(20, Unit::Dp);
    ui.create_element<Label>(title, "Assign Players", TypographyPreset::HeadingSmall);

    cards_area = make_div(box);
    cards_area->set_width(100, Unit::Percent);
    cards_area->set_padding_left(20, Unit::Dp);
    cards_area->set_padding_right(20, Unit::Dp);
    cards_area->set_padding_top(0, Unit::Dp);
    cards_area->set_padding_bottom(0, Unit::Dp);

    Element* bar = make_div(box);
    bar->set_display(Display::Flex);
    bar->set_position(Position::Relative);
    bar->set_flex_direction(FlexDirection::Row);
    bar->set_as_navigation_container(NavigationType::Horizontal);
    bar->set_align_items(AlignItems::Center);
    bar->set_justify_content(JustifyContent::SpaceBetween);
    bar->set_width(100, Unit::Percent);
    bar->set_height_auto();
    bar->set_padding_top(0, Unit::Dp);
    bar->set_padding_bottom(20, Unit::Dp);
    bar->set_padding_left(20, Unit::Dp);
    bar->set_padding_right(20, Unit::Dp);

    auto* left = ui.create_element<Container>(bar, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    style_button_group(left);
    keep_players_button = ui.create_element<Button>(left, "Keep players", ButtonStyle::Elevated, 72);
    keep_players_button->name = "KeepPlayersButton";
    keep_players_button->add_pressed_callback([] { hostinput::finish_player_assignment(); });
    // All three buttons start disabled; update_buttons() and the Update event enable them
    // according to the state of the assignment.
    keep_players_button->set_enabled(false);

    auto* right = ui.create_element<Container>(bar, FlexDirection::Row, JustifyContent::FlexEnd, 0u);
    style_button_group(right);
    retry_button = ui.create_element<Button>(right, "Retry", ButtonStyle::Warning, 72);
    retry_button->name = "RetryPlayerAssignmentButton";
    retry_button->set_enabled(false);
    retry_button->add_pressed_callback([this] { retry(); });
    confirm_button = ui.create_element<Button>(right, "Confirm", ButtonStyle::Primary, 72);
    confirm_button->name = "ConfirmPlayerAssignmentButton";
    confirm_button->set_enabled(false);
    confirm_button->add_pressed_callback([] { hostinput::commit_player_assignment(); });
}

AssignPlayersModal::~AssignPlayersModal() {
    // Clears the pointer only if it still names this modal, so that a modal made later, or a state
    // already reset, is left alone.
    if (state().modal == this) state().modal = nullptr;
}

// Rebuilds all cards from the current number of players, in rows of four. The pointers in
// player_cards are dropped together with the elements, so that no update reaches a removed card.
// The modal's context must be open.
void AssignPlayersModal::create_player_cards() {
    cards_area->clear_children();
    player_cards.clear();
    const std::size_t n = hostinput::get_num_players();
    const bool framed = n > unframed_players;
    cards_area->set_overflow_y(Overflow::Auto);
    cards_area->set_max_height(framed ? 528 : 1080, Unit::Dp);
    cards_area->set_padding_top(framed ? 20 : 0, Unit::Dp);
    cards_area->set_padding_bottom(framed ? 20 : 0, Unit::Dp);
    cards_area->set_border_top_width(framed ? 1.1f : 0, Unit::Dp);
    cards_area->set_border_bottom_width(framed ? 1.1f : 0, Unit::Dp);
    cards_area->set_border_color(framed ? ThemeColor::Border : ThemeColor::Transparent);

    const ContextId ui = get_current_context();
    Element* row = nullptr;
    for (std::size_t i = 0; i < n; i++) {
        // Card 0, 4, 8 and so on begins a new row. With 6 players, card 5 goes into
        // "PlayerCardRowWrapper1", because 5 / 4 is 1.
        if (i % modal_cards_per_row == 0) {
            row = make_div(cards_area);
            row->set_display(Display::Flex);
            row->set_flex_direction(FlexDirection::Row);
            row->set_justify_content(JustifyContent::SpaceBetween);
            row->set_align_items(AlignItems::Center);
            row->set_width(100, Unit::Percent);
            row->set_gap(12, Unit::Dp);
            row->set_as_navigation_container(NavigationType::Horizontal);
            row->name = "PlayerCardRowWrapper" + std::to_string(i / modal_cards_per_row);
        }
        auto* card = ui.create_element<PlayerCard>(row, int(i), true);
        if (framed) {
            card->set_margin_top(-20, Unit::Dp);
            card->set_padding_top(20, Unit::Dp);
            card->set_padding_bottom(20, Unit::Dp);
        } else if (i + modal_cards_per_row < n) {
            // Only a card with another one directly below it gets this space: with 6 players those
            // are cards 0 and 1, since 1 + 4 is below 6 and 2 + 4 is not.
            card->set_padding_bottom(20, Unit::Dp);
        }
        player_cards.push_back(card);
    }
    // Fillers keep the last row's cards in the columns of the full rows.
    if (n > modal_cards_per_row && n % modal_cards_per_row != 0) {
        // With 6 players, 6 % 4 is 2, so i runs over 2 and 3 and two fillers are added. A single
        // short row gets none, and SpaceBetween spreads its cards.
        for (std::size_t i = n % modal_cards_per_row; i < modal_cards_per_row; i++) make_div(row)->set_width(modal_card_width, Unit::Dp);
    }
}

// Shows the buttons for one of two states: a running capture, with "Confirm" visible, or none
// running, with "Keep players" and "Reassign". It runs on opening and on retry, not on each
// update, because it also sets the focus and would otherwise keep taking it from the user.
void AssignPlayersModal::update_buttons() {
    if (hostinput::is_assigning_players()) {
        keep_players_button->set_display(Display::None);
        keep_players_button->set_enabled(false);
        retry_button->set_enabled(false);
        retry_button->set_text("Retry");
        // Only made visible here; the Update event enables it once the assignment is full.
        confirm_button->set_display(Display::Flex);
        return;
    }
    const bool complete = hostinput::is_player_assignment_complete();
    keep_players_button->set_display(Display::Flex);
    retry_button->set_enabled(true);
    retry_button->set_text("Reassign");
    // Must come before the focus is set below, so that the button is enabled when it receives it.
    // Without a complete assignment there is nothing to keep, and the focus goes to "Reassign".
    keep_players_button->set_enabled(complete);
    (complete ? static_cast<Element*>(keep_players_button) : retry_button)->focus();
    confirm_button->set_display(Display::None);
}

void AssignPlayersModal::set_focus_sink_enabled(bool enabled) {
    focus_sink->set_enabled(enabled);
    focus_sink->set_focusable(enabled);
}

// Called on every update. While players can still join, it pulls the focus back to the sink each
// time, so that navigation by a joining player cannot settle on a button.
void AssignPlayersModal::set_waiting_focus(bool wanted) {
    if (wanted) {
        if (!focus_sink->is_enabled()) set_focus_sink_enabled(true);
        focus_sink->focus();
    } else if (focus_sink->is_enabled() && get_current_context().get_focused_element() != focus_sink) {
        // While the sink still holds the focus it stays enabled, until the
        // user moves the focus away.
        set_focus_sink_enabled(false);
    }
}

// The sink takes the focus before the capture starts, because the button just pressed would
// otherwise still hold it and receive the joining presses. update_buttons() comes last, since it
// reads whether a capture is running.
void AssignPlayersModal::retry() {
    set_focus_sink_enabled(true);
    focus_sink->focus();
    hostinput::start_player_assignment();
    update_buttons();
}

void AssignPlayersModal::process_event(const Event& event) {
    // A closed modal also ignores a queued update, which ends the chain of updates; opening starts
    // a new one.
    if (!open) return;
    switch (event.type) {
        case EventType::Update: {
            const std::size_t n = hostinput::get_num_players();
            // The number of players may change while the modal is open, and the cards must follow
            // it before they are updated.
            if (player_cards.empty() || player_cards.size() != n) create_player_cards();
            for (PlayerCard* card : player_cards) card->update();
            if (hostinput::is_assigning_players()) {
                const bool full = hostinput::is_player_assignment_full();
                set_waiting_focus(!full);
                // Both buttons wait for a full assignment, so that no press made to join can
                // confirm or restart it halfway.
                confirm_button->set_enabled(full);
                retry_button->set_enabled(full);
            } else {
                set_waiting_focus(false);
            }
            queue_update();
            break;
        }
        case EventType::MenuAction:
            // While players can still join, a Back press may come from a device that is just
            // joining, so it must not leave the modal.
            if (hostinput::can_assign_more_players()) break;
            if (std::get<EventMenuAction>(event.payload).action != MenuAction::Back) break;
            // Back acts in two steps: with the focus elsewhere it only asks for the focus on "Keep
            // players", and with the focus there it finishes the assignment.
            if (get_current_context().get_focused_element() == keep_players_button) {
                hostinput::finish_player_assignment();
            } else {
                keep_players_button->focus();
            }
            break;
        default: break;
    }
}

void init_assign_players_modal() {
    ModalState& s = state();
    s.context = create_context();
    // The constructor makes its children in the current context, so this one must be open. The
    // returned pointer is not needed, as the constructor registers the modal in the state.
    const ContextOpenScope scope{s.context};
    s.context.create_element<AssignPlayersModal>(s.context.get_root_element());
}

void open_assign_players_modal() {
    ModalState& s = state();
    if (s.modal == nullptr) return;
    // The caller may have a context of its own open. It is closed while the modal's context is
    // worked on and opened again at the end.
    const ContextId previous = try_close_current_context();
    if (!is_context_shown(s.context)) show_context(s.context);
    s.context.open();
    // Set before the update is queued, because process_event() drops everything while this is
    // false.
    s.modal->open = true;
    s.modal->set_display(Display::Block);
    s.modal->create_player_cards();
    s.modal->update_buttons();
    s.modal->queue_update();
    s.context.close();
    if (!previous.is_null()) previous.open();
}

void close_assign_players_modal() {
    ModalState& s = state();
    if (s.modal == nullptr) return;
    if (is_context_shown(s.context)) {
        s.modal->set_display(Display::None);
        hide_context(s.context);
    }
    // Cleared even when the context was already hidden, so that the updates stop in either case.
    // The cards stay until the next opening rebuilds them.
    s.modal->open = false;
}

AssignPlayersModal* get_assign_players_modal() { return state().modal; }
ContextId get_assign_players_context() { return state().context; }
void install_assign_players_links() {
    MenuLinks& links = menu_links();
    links.init_assign_players_modal = init_assign_players_modal;
    links.close_assign_players_modal = close_assign_players_modal;
    links.queue_controls_page_update = [] {
        // The controls page may not exist at the time of the call, so it is looked up each time
        // instead of being captured.
        if (ConfigPageControls* page = get_live_controls_page()) page->queue_render();
    };
    state().links_installed = true;
}

void forget_assign_players_modal() {
    // Removes the links only if install_assign_players_links() set them, leaving entries made by
    // others untouched.
    if (state().links_installed) {
        MenuLinks& links = menu_links();
        links.init_assign_players_modal = nullptr;
        links.close_assign_players_modal = nullptr;
        links.queue_controls_page_update = nullptr;
    }
    state() = ModalState{};
}

} // namespace hostui
