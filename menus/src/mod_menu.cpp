/*
 * Shows the installed mods as a selectable list with a details panel, notices for mods that did
 * not load or are gone from the folder, and a footer to install, rescan or open the folder. A
 * refresh fetches the mod data and then rebuilds the entries and both notices from it, so an index
 * means the same mod in the data and in the entries. Outside requests reach the menu through a
 * file-wide pointer: they open its context, set flags if needed and queue an update, and the work
 * is done when that update event arrives. One fullscreen modal is reused for the options of each
 * mod; closing it saves them and queues any texture pack switch. The game's mod id must be set
 * before a menu is built.
 */
#include "menus/mod_menu.h"

#include <mutex>
#include <optional>
#include <stdexcept>

#include "hostui/basic_elements.h"
#include "hostui/buttons.h"
#include "hostui/caller_context.h"
#include "hostui/config_frame.h"
#include "hostui/file_dialogs.h"
#include "hostui/menu_links.h"
#include "hostui/modal.h"
#include "hostui/texture_pack_actions.h"
#include "hostui/theme.h"
#include "hostui/ui_state.h"
#include "menus/dropped_files.h"
#include "menus/mod_details_panel.h"
#include "menus/mod_entries.h"
#include "menus/options_page.h"
#include "hostui/texture_pack_mods.h"
#include "hostui/message_box.h"
#include "platform/open_folder.h"
#include "recomp/app_folders.h"
#include "recomp/mods.h"
#include "recomp/mods/manifest.h"
#include "recomp/run_state.h"

namespace hostui {
namespace {

// Guards the id below; the setter and the getter both take it, so the string is not read while it
// is being replaced.
std::mutex game_mod_id_mutex;
std::string game_mod_id_value;

// The menu the free functions below act on, null while there is none. The constructor sets it and
// the destructor clears it; no lock guards it.
ModMenu* live_menu = nullptr;

// The modal of a mod's options and the store it shows, which must outlive
// the page that points at it.
struct ModConfigModal {
    Modal* modal = nullptr;
    // Shares ownership of the store, because the options page is given only a raw pointer to it.
    std::shared_ptr<recomp::config::Config> shown;
};
ModConfigModal mod_config_modal;

// Runs `work` with `context` open on this thread, whatever was open before.
template <class Work>
void in_context(ContextId context, Work work) {
    // The order counts: `caller` is made first and destroyed last, so the scope has closed
    // `context` again before the caller's own state is dealt with.
    const CallerContext caller;
    const ContextOpenScope open(context);
    work();
}

// Queues the switch of the mod's texture pack when `option` is its special
// option; true when it is one, whatever its value holds.
bool apply_texture_pack_option(const std::string& mod_id, const recomp::config::ConfigOption& option,
                               const recomp::config::ConfigValue& value) {
    if (!renderer::is_texture_pack_option(option, true)) {
        return false;
    }
    // Stays empty when the option's type and the kind of its value do not match; then no switch is
    // queued, but the option still counts as the special one.
    std::optional<bool> enabled;
    // For an enum the first choice, 0, is off and any other is on: a value of 1 or 2 enables the
    // pack.
    if (option.type == recomp::config::ConfigOptionType::Enum && std::holds_alternative<uint32_t>(value)) {
        enabled = std::get<uint32_t>(value) != 0;
    } else if (option.type == recomp::config::ConfigOptionType::Bool && std::holds_alternative<bool>(value)) {
        enabled = std::get<bool>(value);
    }
    if (enabled) {
        *enabled ? renderer::secondary_enable_texture_pack(mod_id) : renderer::secondary_disable_texture_pack(mod_id);
    }
    return true;
}

// The modal's close callback. It takes the mod from the selection at the time of closing, so it
// relies on the selection not having moved while the modal was open.
void mod_config_closed() {
    if (live_menu == nullptr || live_menu->get_selected_index() < 0) {
        return;
    }
    const std::string mod_id = live_menu->get_mods()[size_t(live_menu->get_selected_index())].mod_id;
    std::shared_ptr<recomp::config::Config> config = recomp::mods::get_mod_config(mod_id);
    if (config) {
        config->save_config_if_changed();
    }
    // Done before the early return below, so the focus goes back to the list's side even when the
    // mod no longer has a config.
    focus_mod_configure_button();
    if (!config) {
        return;
    }
    // Looks for the special texture pack option and stops at the first one, so one closing queues
    // at most one switch. The option is applied whether or not its value changed.
    for (size_t i = 0; i < config->num_options(); ++i) {
        const recomp::config::ConfigOption option = config->get_option_by_index(i);
        if (apply_texture_pack_option(mod_id, option, config->get_option_value(option.id))) {
            break;
        }
    }
}

// A panel of notices under the mod list.
Container* make_notice_list(ContextId context, Element* parent) {
    Container* list = context.create_element<Container>(parent, FlexDirection::Column, JustifyContent::FlexStart, 0u);
    // Hidden until the functions that fill it find something to tell; they switch it between None
    // and Flex at each rebuild.
    list->set_display(Display::None);
    list->set_width(100, Unit::Percent);
    // Its whole text up to a third of the menu, then it scrolls; the mod
    // list above gives way.
    list->set_max_height(30, Unit::Percent);
    list->set_flex_shrink(0);
    list->set_overflow_y(Overflow::Auto);
    list->set_padding(16, Unit::Dp);
    list->set_gap(4, Unit::Dp);
    list->set_background_color(ThemeColor::BGShadow);
    list->set_border_top_width(theme_border_width, Unit::Dp);
    list->set_border_top_color(ThemeColor::BorderSoft);
    return list;
}

// A row's text in the small, dim style, each wrapped line clear of the next.
Label* add_notice_line(ContextId context, Element* parent, const std::string& text) {
    Label* line = context.create_element<Label>(parent, text, LabelStyle::Small);
    line->set_color(ThemeColor::TextDim);
    line->set_flex_shrink(0);
    // The small text's line height is its size: a reason that wraps would
    // have its lines' letters touch.
    line->set_line_height(24, Unit::Dp);
    return line;
}

} // namespace

// Needs to run with a non-empty id before a ModMenu is built, which throws otherwise. A menu
// copies the id when it is built, so a later call does not change the mods an existing menu asks
// for.
void update_game_mod_id(const std::string& id) {
    std::lock_guard lock(game_mod_id_mutex);
    game_mod_id_value = id;
}

// Returns a copy made under the lock, so the caller holds nothing that a later update could
// change.
std::string get_game_mod_id() {
    std::lock_guard lock(game_mod_id_mutex);
    return game_mod_id_value;
}

// A mod counts as on in the list in either case, so one that was only auto-enabled is shown as
// enabled too.
bool is_mod_enabled_or_auto_enabled(const recomp::mods::ModDetails& mod) {
    return recomp::mods::is_mod_enabled(mod.mod_id) || recomp::mods::is_mod_auto_enabled(mod.mod_id);
}

// The name under which the image bytes are queued and by which the entries and the details panel
// find them; all must use this one function. For the id "abc" it is "?/mods/abc/thumb".
std::string get_mod_thumbnail_src(const recomp::mods::ModDetails& mod) { return "?/mods/" + mod.mod_id + "/thumb"; }

// Makes the modal once; a later menu finds it there and uses it again, until
// forget_mod_config_modal() clears the pointer.
void init_mod_config_modal() {
    if (mod_config_modal.modal == nullptr) {
        mod_config_modal.modal = Modal::create(ModalType::Fullscreen);
    }
}

Modal* get_mod_config_modal() { return mod_config_modal.modal; }

// Clears the pointer without closing or destroying the modal, and gives up the hold on the shown
// store. An options page still pointing at that store must not be used afterwards.
void forget_mod_config_modal() { mod_config_modal = {}; }

// Checked before the element exists: a half-built element cannot be
// destroyed through its context.
ResourceId require_game_mod_id(ResourceId id) {
    // Called in the base class's initializer, so the throw comes ahead of Element's constructor; a
    // good id passes through unchanged.
    if (get_game_mod_id().empty()) {
        throw std::runtime_error("ModMenu created before game mod ID was set. call update_game_mod_id() first.");
    }
    return id;
}

ModMenu::ModMenu(ResourceId id, Element* parent)
    : Element(require_game_mod_id(id), parent), game_mod_id(get_game_mod_id()) {
    live_menu = this;
    // Kept so that the free functions can open this context again when they are called from
    // outside it.
    menu_context = get_current_context();
    const ContextId context = menu_context;

    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex(1, 1, 100, Unit::Percent);
    set_flex_direction(FlexDirection::Column);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::FlexStart);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);

    // The list and the details side by side. It and `empty_message` take turns in the same place:
    // create_mod_list() shows one and hides the other.
    body = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    body->set_as_navigation_container(NavigationType::Horizontal);
    body->set_flex(1, 1, 100, Unit::Percent);
    body->set_width(100, Unit::Percent);
    body->set_height(100, Unit::Percent);

    list_pane = context.create_element<Container>(body, FlexDirection::Column, JustifyContent::Center, 0u);
    list_pane->set_as_navigation_container(NavigationType::Vertical);
    list_pane->set_as_primary_focus(true);
    list_pane->set_display(Display::Block);
    list_pane->set_flex_basis(100, Unit::Percent);
    list_pane->set_align_items(AlignItems::Center);
    list_pane->set_height(100, Unit::Percent);
    list_pane->set_background_color(ThemeColor::BGShadow);
    list_pane->set_border_bottom_left_radius(16, Unit::Dp);
    mod_list = context.create_element<ScrollContainer>(list_pane, ScrollDirection::Vertical);

    details_panel = context.create_element<ModDetailsPanel>(body);
    // These callbacks act on whatever mod is selected when they run; the panel passes no index.
    details_panel->set_mod_toggled_callback([this](bool enabled) { mod_toggled(enabled); });
    details_panel->set_mod_configure_pressed_callback([this] { mod_configure_requested(); });

    empty_message = context.create_element<Container>(this, FlexDirection::Column, JustifyContent::SpaceBetween, 0u);
    empty_message->set_flex(1, 1, 100, Unit::Percent);
    empty_message->set_display(Display::None);
    // An empty element on each side: with SpaceBetween, the label between them ends up in the
    // middle of the column.
    context.create_element<Element>(empty_message, 0u, "div", false);
    empty_label = context.create_element<Label>(empty_message, "You have no mods. Go get some!", LabelStyle::Header);
    context.create_element<Element>(empty_message, 0u, "div", false);

    // Mods that are in the folder but did not open would otherwise be told
    // only to the terminal; mods the list keeps that are no longer in the
    // folder would stay in "mods.json" for good.
    refused_list = make_notice_list(context, this);
    absent_list = make_notice_list(context, this);
    // Only this notice list holds buttons, so only it needs to be reachable by navigation.
    absent_list->set_as_navigation_container(NavigationType::Vertical);

    footer = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    footer->set_as_navigation_container(NavigationType::Horizontal);
    footer->set_width(100, Unit::Percent);
    footer->set_align_items(AlignItems::Center);
    footer->set_background_color(ThemeColor::BGShadow);
    footer->set_border_top_width(theme_border_width, Unit::Dp);
    footer->set_border_top_color(ThemeColor::BorderSoft);
    footer->set_padding(20, Unit::Dp);
    footer->set_gap(20, Unit::Dp);
    footer->set_border_bottom_left_radius(16, Unit::Dp);
    footer->set_border_bottom_right_radius(16, Unit::Dp);
    install_button = context.create_element<Button>(footer, "Install Mods", ButtonStyle::Primary, 72);
    install_button->add_pressed_callback([this] { open_install_dialog(); });
    // Takes up the free width of the row, so the install button stays at the left and the two
    // after it move to the right end.
    context.create_element<Element>(footer, 0u, "div", false)->set_flex(1, 0);
    refresh_button = context.create_element<IconButton>(footer, "icons/Reset.svg", ButtonStyle::Secondary, 72);
    refresh_button->add_pressed_callback([this] { refresh_mods(true); });
    open_folder_button = context.create_element<Button>(footer, "Open Mods Folder", ButtonStyle::Elevated, 72);
    open_folder_button->add_pressed_callback([this] { open_mods_folder(); });

    // Hidden at first, and placed absolutely so that showing it does not push the other parts of
    // the column around.
    drag_view = context.create_element<ModEntryView>(this);
    drag_view->set_display(Display::None);
    drag_view->set_position(Position::Absolute);
    drag_view->set_selected(true);

    // A new modal makes a context of its own, which needs this one closed.
    context.close();
    init_mod_config_modal();
    // Opened again because refresh_mods() creates its elements in the current context. The refresh
    // comes last, as it fills the lists and labels made above; it takes the mods already known,
    // without a scan.
    context.open();
    refresh_mods(false);
}

ModMenu::~ModMenu() {
    // If another menu was built before this one is destroyed, the pointer already names that one
    // and must stay.
    if (live_menu == this) {
        live_menu = nullptr;
    }
}

Button* ModMenu::get_configure_button() const {
    return details_panel != nullptr ? details_panel->get_configure_button() : nullptr;
}

// Rebuilds everything that shows mods. It needs the menu's context open, and `mods` has to be
// replaced before the entries are built from it.
void ModMenu::refresh_mods(bool scan_mods) {
    // Released before create_mod_list() queues images again, since a mod that is still there gets
    // the same name as before.
    for (const std::string& name : thumbnail_names) {
        release_image(name);
    }
    thumbnail_names.clear();
    // Once the game has started the folder is not scanned again, even when asked; the lists are
    // still rebuilt from what is known.
    if (scan_mods && !recomp::is_game_started()) {
        recomp::mods::scan_mods_folder();
    }
    mods = recomp::mods::get_mod_details(game_mod_id);
    create_mod_list();
    create_refused_list();
    create_absent_list();
}

// Fills the notice of mods that failed to open, one line each with the reason, and picks the text
// of the empty list. It hides itself when nothing failed.
void ModMenu::create_refused_list() {
    const ContextId context = get_current_context();
    refused_list->clear_children();
    const std::vector<recomp::mods::ModOpenErrorDetails> refused = recomp::mods::get_mod_open_failures();
    refused_list->set_display(refused.empty() ? Display::None : Display::Flex);
    // Shown when no mod opened: mods there are, as the list below tells.
    empty_label->set_text(refused.empty() ? "You have no mods. Go get some!" : "None of your mods could be loaded.");
    if (refused.empty()) {
        return;
    }
    Label* title = context.create_element<Label>(
        refused_list, refused.size() == 1 ? "1 mod was not loaded:" : std::to_string(refused.size()) + " mods were not loaded:",
        LabelStyle::Normal);
    title->set_color(ThemeColor::Danger);
    // The rows keep the height their wrapped text needs: when they do not
    // fit, the list scrolls rather than squeezing them onto each other.
    title->set_flex_shrink(0);
    for (const recomp::mods::ModOpenErrorDetails& failure : refused) {
        // An embedded mod's "path" is its id; a file shows its own name, read
        // as text whatever bytes it holds.
        const std::string name = failure.mod_path.has_filename()
                                     ? recomp::mods::readable_file_name(failure.mod_path)
                                     : failure.mod_path.string();
        add_notice_line(context, refused_list, name + ": " + recomp::mods::describe_open_failure(failure));
    }
}

void ModMenu::create_absent_list() {
    const ContextId context = get_current_context();
    absent_list->clear_children();
    // The buttons were children of the list just cleared, so these pointers must go with them.
    absent_buttons.clear();
    const std::vector<std::string> absent = recomp::mods::get_absent_listed_mods();
    absent_list->set_display(absent.empty() ? Display::None : Display::Flex);
    if (absent.empty()) {
        return;
    }
    Label* title = context.create_element<Label>(
        absent_list,
        absent.size() == 1 ? "1 mod in your mod list is no longer in the mods folder:"
                           : std::to_string(absent.size()) + " mods in your mod list are no longer in the mods folder:",
        LabelStyle::Normal);
    title->set_flex_shrink(0);
    add_notice_line(context, absent_list,
                    absent.size() == 1 ? "It keeps its place and its switch, to come back as it was when you put it "
                                         "back in the folder; remove it if you deleted it for good."
                                       : "Each keeps its place and its switch, to come back as it was when you put it "
                                         "back in the folder; remove the ones you deleted for good.");
    for (const std::string& mod_id : absent) {
        Container* row = context.create_element<Container>(absent_list, FlexDirection::Row, JustifyContent::FlexStart, 0u);
        row->set_as_navigation_container(NavigationType::Horizontal);
        row->set_align_items(AlignItems::Center);
        row->set_gap(16, Unit::Dp);
        row->set_flex_shrink(0);
        // The text takes the width the button leaves, so the buttons line up at the right end of
        // their rows.
        add_notice_line(context, row, mod_id)->set_flex(1, 1, 0, Unit::Dp);
        Button* remove = context.create_element<Button>(row, "Remove from List", ButtonStyle::Secondary, 48);
        // The list is rebuilt at the next update, not under the button's own
        // press.
        remove->add_pressed_callback([this, mod_id] {
            // Uses its own copy of the id, as `absent` is gone by the time the button is pressed.
            // The flag makes process_event() rebuild this list alone, without touching the mod
            // list or its selection.
            recomp::mods::forget_absent_mod(mod_id);
            absent_changed = true;
            queue_update();
        });
        absent_buttons.push_back(remove);
    }
}

void ModMenu::refill_entry(ModEntryButton& entry, const recomp::mods::ModDetails& mod) const {
    entry.set_mod_details(mod);
    entry.set_mod_thumbnail(get_mod_thumbnail_src(mod));
    entry.set_mod_enabled(is_mod_enabled_or_auto_enabled(mod));
}

// Builds one entry per mod, in the order of `mods`, with a spacer above each and two more at the
// end: 3 mods give 3 entries and 5 spacers. The index handed to an entry is its place in both
// `mods` and `entries`.
void ModMenu::create_mod_list() {
    const ContextId context = get_current_context();
    mod_list->clear_children();
    entries.clear();
    spacers.clear();
    // Reset before mod_selected() runs below, which would otherwise use the old index to deselect
    // an entry that no longer exists.
    selected_index = -1;
    for (uint32_t i = 0; i < mods.size(); ++i) {
        // A mod without a thumbnail queues no image and so has nothing to release later; its entry
        // is still given the name.
        const std::vector<char> thumbnail = recomp::mods::get_mod_thumbnail(mods[i].mod_id);
        if (!thumbnail.empty()) {
            const std::string name = get_mod_thumbnail_src(mods[i]);
            queue_image_from_bytes(name, {thumbnail.begin(), thumbnail.end()});
            thumbnail_names.insert(name);
        }
        spacers.push_back(context.create_element<ModEntrySpacer>(mod_list));
        ModEntryButton* entry = context.create_element<ModEntryButton>(mod_list, i);
        entry->set_mod_selected_callback([this](uint32_t index) { mod_selected(index); });
        entry->set_mod_dragged_callback([this](uint32_t index, EventDrag drag) { mod_dragged(index, drag); });
        refill_entry(*entry, mods[i]);
        entries.push_back(entry);
    }
    // One gap after the last entry, and room below the list while dragging.
    spacers.push_back(context.create_element<ModEntrySpacer>(mod_list));
    spacers.push_back(context.create_element<ModEntrySpacer>(mod_list));
    entry_offsets.assign(mods.size(), 0.0f);

    body->set_display(mods.empty() ? Display::None : Display::Flex);
    empty_message->set_display(mods.empty() ? Display::Flex : Display::None);
    // The first mod is selected after every rebuild, whatever was selected before. With no mods
    // the index stays -1, which the handlers below check for.
    if (!mods.empty()) {
        mod_selected(0);
    }
}

// Needs a valid selection, as it indexes `mods` without checking. The switch is locked for a mod
// that is auto-enabled or blocked, and, once the game runs, for one that cannot be toggled at run
// time.
bool ModMenu::selected_mod_is_locked() const {
    const recomp::mods::ModDetails& mod = mods[size_t(selected_index)];
    return recomp::mods::is_mod_auto_enabled(mod.mod_id) || recomp::mods::is_mod_blocked(mod.mod_id, mod.version) ||
           (!mod.runtime_toggleable && recomp::is_game_started());
}

void ModMenu::mod_selected(uint32_t index) {
    if (index >= mods.size() || index >= entries.size()) {
        return;
    }
    if (selected_index >= 0) {
        entries[size_t(selected_index)]->set_selected(false);
    }
    // Set before selected_mod_is_locked() is called, which reads it.
    selected_index = int32_t(index);
    const recomp::mods::ModDetails& mod = mods[index];
    const bool auto_enabled = recomp::mods::is_mod_auto_enabled(mod.mod_id);
    const recomp::mods::BlockReason reason = recomp::mods::get_mod_block_reason(mod.mod_id);
    const bool blocked = recomp::mods::is_mod_blocked(mod.mod_id, mod.version);
    const bool locked = selected_mod_is_locked();
    const bool has_options = recomp::mods::get_mod_config_ref(mod.mod_id)->num_options() > 0;
    // The two flags differ on purpose of the lock: for a mod locked only because the game runs,
    // the switch is off limits while the auto-enabled or blocked flag stays false.
    details_panel->set_mod_details(mod, get_mod_thumbnail_src(mod), is_mod_enabled_or_auto_enabled(mod), !locked,
                                   auto_enabled || blocked, has_options, uint32_t(reason));
    entries[index]->set_selected(true);
}

void ModMenu::mod_toggled(bool enabled) {
    if (selected_index < 0) {
        return;
    }
    recomp::mods::enable_mod(mods[size_t(selected_index)].mod_id, enabled);
    // Every entry is read again, not just the toggled one, so that a mod whose auto-enabled state
    // changed along with it is shown correctly.
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i]->set_mod_enabled(is_mod_enabled_or_auto_enabled(mods[i]));
    }
}

// Only notes the request; the caller must also queue an update, and process_event() then does the
// refresh.
void ModMenu::set_refresh_requested(bool scan_mods) {
    refresh_requested = true;
    refresh_scan = scan_mods;
}

void ModMenu::process_event(const Event& event) {
    if (event.type != EventType::Update) {
        return;
    }
    // A full refresh rebuilds the absent list as well, so a pending change to that list alone
    // needs no work of its own; its flag is cleared below in both cases.
    if (refresh_requested) {
        refresh_mods(refresh_scan);
        refresh_requested = false;
        refresh_scan = false;
    } else if (absent_changed) {
        create_absent_list();
    }
    absent_changed = false;
    // Checked at each update, since the game may start while the menu exists. Nothing here enables
    // the buttons again.
    if (recomp::is_game_started()) {
        install_button->set_enabled(false);
        refresh_button->set_enabled(false);
    }
    // Starting the game can lock the selected mod without a new selection, so the lock is tested
    // again here.
    if (selected_index >= 0 && selected_mod_is_locked()) {
        details_panel->disable_toggle();
    }
}

void ModMenu::open_install_dialog() {
    open_file_dialog_multiple(
        {"Choose mods to install", {{"Mods and texture packs", "nrm,rtz,zip"}, {"All files", "*"}}},
        [](bool success, const std::list<std::filesystem::path>& paths) {
            // A dialog that did not succeed leaves everything as it is.
            if (!success) {
                return;
            }
            const CallerContext caller; // the installer's prompts open their own
            drop_files(paths);
        },
        "Without one, drag the mods (folders, .nrm, .zip or .rtz files) onto this window, or copy them into the "
        "mods folder: " +
            recomp::get_mods_folder_path().string());
}

void ModMenu::open_mods_folder() {
    const std::filesystem::path folder = recomp::get_mods_folder_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec); // a first start has none yet
    // Failure can show in two ways: the callback reports that nothing could open the folder, and a
    // false result means the attempt did not start. The callback holds its own copy of the path,
    // so it does not depend on this function still running.
    const auto started = platform::open_folder(folder, [folder] {
        show_message("Nothing on this system could open the mods folder. It is here: " + folder.string());
    });
    if (!started) {
        show_message("The mods folder could not be opened: install xdg-utils (on Debian: sudo apt install "
                     "xdg-utils), or open it yourself: " + folder.string());
    }
}

// Fills the shared modal for the selected mod and opens it. Header and body are built anew each
// time, and nothing happens without a selection or a config.
void ModMenu::mod_configure_requested() {
    if (selected_index < 0) {
        return;
    }
    const recomp::mods::ModDetails& mod = mods[size_t(selected_index)];
    std::shared_ptr<recomp::config::Config> config = recomp::mods::get_mod_config(mod.mod_id);
    if (!config) {
        return;
    }
    Modal* modal = mod_config_modal.modal;
    Button* back = nullptr;
    {
        const CallerContext caller;
        const ContextOpenScope open(modal->get_context());
        const ContextId context = modal->get_context();
        modal->set_on_close_callback(mod_config_closed);

        Element* left = modal->get_header()->get_left();
        left->set_padding(16, Unit::Dp);
        left->set_padding_left(20, Unit::Dp);
        left->set_gap(24, Unit::Dp);
        left->set_flex(1, 1, 100, Unit::Percent);
        // Removes the button and the title left from the mod shown before.
        left->clear_children();
        back = context.create_element<Button>(left, "Back", ButtonStyle::Secondary, 48);
        back->add_pressed_callback([modal] { modal->close(); });
        // The back input first moves the focus to "Back", then closes.
        modal->add_menu_action(
            MenuAction::Back,
            [modal, back] {
                if (modal->get_context().get_focused_element() == back) {
                    modal->close();
                } else {
                    back->focus();
                }
            },
            "");
        context.create_element<Label>(left, mod.display_name, LabelStyle::Large);

        // The old page goes before `shown` is replaced: it points at the old store, which may be
        // freed once the last owner lets go of it.
        modal->get_body()->clear_children();
        mod_config_modal.shown = config;
        context.create_element<ConfigPageOptionsMenu>(modal->get_body(), config.get(), false);

        context.set_autofocus_element(back);
        modal->open();
        // "Back" has the focus from the start, so a back input closes the modal at once unless the
        // player has moved to an option; then it takes two.
        back->focus();
    }
}

// Without a menu the request is dropped; a menu built later reads the mods itself.
void request_mod_list_refresh(bool scan_mods) {
    if (live_menu == nullptr) {
        return;
    }
    in_context(live_menu->get_menu_context(), [scan_mods] {
        // The flags are set before the update is queued, so the event that follows finds them.
        live_menu->set_refresh_requested(scan_mods);
        live_menu->queue_update();
    });
}

// Sets no flag: unless a refresh is already pending, the update only checks again what the game's
// start has locked.
void queue_mod_menu_update() {
    if (live_menu != nullptr) {
        in_context(live_menu->get_menu_context(), [] { live_menu->queue_update(); });
    }
}

// Does nothing when there is no menu or its details panel has not been made yet.
void focus_mod_configure_button() {
    if (live_menu != nullptr && live_menu->get_configure_button() != nullptr) {
        in_context(live_menu->get_menu_context(), [] { live_menu->get_configure_button()->focus(); });
    }
}

// Lets code that knows only menu_links() ask for an update. The link may be called at any point in
// a menu's life, since the function behind it checks for one.
void install_mod_menu_links() {
    menu_links().queue_mod_menu_update = [] { queue_mod_menu_update(); };
}

} // namespace hostui
