#pragma once
// The "mods" tab: the current game's mods on the left (drag an entry to
// change the load order), the selected one in a details panel on the right,
// and "Install Mods", a rescan and "Open Mods Folder" below. The menu keeps
// no mod state: every query and change goes through the mod services, and
// the list is rebuilt from them. One menu lives at a time; the free
// functions reach it.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "hostui/element.h"
#include "menus/game_mod_id.h"
#include "recomp/mods/types.h"

namespace hostui {

class Button;
class Container;
class IconButton;
class Label;
class Modal;
class ModDetailsPanel;
class ModEntryButton;
class ModEntrySpacer;
class ModEntryView;
class ScrollContainer;

class ModMenu : public Element {
public:
    // Throws std::runtime_error when no game mod id was set.
    ModMenu(ResourceId id, Element* parent);
    ~ModMenu() override;

    // Update: a pending refresh, then what the game's start locks.
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "ModMenu"; }

    // Rescans the folder first when asked and the game has not started.
    void refresh_mods(bool scan_mods);
    void set_refresh_requested(bool scan_mods);
    // The entries' focus and drags, the panel's switch and "Configure".
    void mod_selected(uint32_t index);
    void mod_dragged(uint32_t index, EventDrag drag);
    void mod_toggled(bool enabled);
    void mod_configure_requested();
    void open_install_dialog();
    void open_mods_folder();

    int32_t get_selected_index() const { return selected_index; }
    const std::vector<recomp::mods::ModDetails>& get_mods() const { return mods; }
    const std::vector<ModEntryButton*>& get_entries() const { return entries; }
    const std::vector<ModEntrySpacer*>& get_spacers() const { return spacers; }
    Container* get_body() const { return body; }
    Container* get_empty_message() const { return empty_message; }
    // The mods the last scan refused, one line each with why; hidden when none.
    Container* get_refused_list() const { return refused_list; }
    // The mods "mods.json" keeps that are not in the folder, each with its
    // "Remove from List" button (in the list's order); hidden when none.
    Container* get_absent_list() const { return absent_list; }
    const std::vector<Button*>& get_absent_buttons() const { return absent_buttons; }
    ScrollContainer* get_mod_list() const { return mod_list; }
    ModDetailsPanel* get_details_panel() const { return details_panel; }
    Button* get_install_button() const { return install_button; }
    IconButton* get_refresh_button() const { return refresh_button; }
    Button* get_open_folder_button() const { return open_folder_button; }
    Button* get_configure_button() const;
    ModEntryView* get_drag_view() const { return drag_view; }
    // The names the mods' thumbnails are registered under.
    const std::unordered_set<std::string>& get_thumbnail_names() const { return thumbnail_names; }
    ContextId get_menu_context() const { return menu_context; }

private:
    void create_mod_list();
    void create_refused_list();
    void create_absent_list();
    bool selected_mod_is_locked() const;
    void refill_entry(ModEntryButton& entry, const recomp::mods::ModDetails& mod) const;
    ModEntrySpacer* gap_for(uint32_t dragged, uint32_t target) const;

    Container* body = nullptr;
    Container* list_pane = nullptr;
    ScrollContainer* mod_list = nullptr;
    ModDetailsPanel* details_panel = nullptr;
    Container* empty_message = nullptr;
    Label* empty_label = nullptr;
    Container* refused_list = nullptr;
    Container* absent_list = nullptr;
    std::vector<Button*> absent_buttons;
    bool absent_changed = false;
    Container* footer = nullptr;
    Button* install_button = nullptr;
    IconButton* refresh_button = nullptr;
    Button* open_folder_button = nullptr;
    int32_t selected_index = -1;
    std::vector<ModEntryButton*> entries;
    std::vector<ModEntrySpacer*> spacers;
    std::vector<float> entry_offsets;
    ModEntryView* drag_view = nullptr;
    float drag_start_x = 0;
    float drag_start_y = 0;
    float dragged_entry_left = 0;
    float dragged_entry_top = 0;
    uint32_t drag_target = 0;
    std::vector<recomp::mods::ModDetails> mods;
    std::unordered_set<std::string> thumbnail_names;
    std::string game_mod_id;
    ContextId menu_context;
    bool refresh_requested = false;
    bool refresh_scan = false;
};

// Ask the live menu (if any) to rebuild its list at its next update, or just
// to update; any thread with no context or the menu's context open.
void request_mod_list_refresh(bool scan_mods);
void queue_mod_menu_update();
void focus_mod_configure_button();

bool is_mod_enabled_or_auto_enabled(const recomp::mods::ModDetails& mod);
// "?/mods/<id>/thumb": the image name of a mod's thumbnail.
std::string get_mod_thumbnail_src(const recomp::mods::ModDetails& mod);
// The modal that shows a mod's options; made once, kept for the program.
void init_mod_config_modal();
Modal* get_mod_config_modal();
// Forgets the modal (its context is gone); part of the tests' reset.
void forget_mod_config_modal();

// The mods tab's page, and the game's start reaching the menu.
void install_mod_menu_links();

} // namespace hostui
