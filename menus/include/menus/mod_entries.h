#pragma once
// The mod menu's list: an entry per mod (thumbnail, name and short
// description, focusable and draggable) with a spacer before each, which
// opens animated to show where a dragged entry would land.
#include <cstdint>
#include <functional>
#include <string>

#include "hostui/element.h"
#include "recomp/mods/types.h"

namespace hostui {

class Image;
class Label;

// An entry's look; the menu's drag view is one too.
class ModEntryView : public Element {
public:
    ModEntryView(ResourceId id, Element* parent);

    void set_mod_details(const recomp::mods::ModDetails& mod);
    void set_mod_thumbnail(const std::string& source);
    // A disabled mod is drawn at half opacity.
    void set_mod_enabled(bool enabled);
    void set_selected(bool selected);
    void set_focused(bool focused);

    Label* get_name_label() const { return name_label; }
    Label* get_description_label() const { return description_label; }
    Image* get_thumbnail() const { return thumbnail; }
    const Style& get_focus_style() const { return focus_style; }

    // While focused, the focus border pulses: each update takes the next
    // colour and queues the next update.
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "ModEntryView"; }

private:
    Image* thumbnail = nullptr;
    Label* name_label = nullptr;
    Label* description_label = nullptr;
    Style checked_style{null_resource};
    Style hover_style{null_resource};
    Style checked_hover_style{null_resource};
    Style focus_style{null_resource};
};

class ModEntryButton : public Element {
public:
    ModEntryButton(ResourceId id, Element* parent, uint32_t mod_index);

    void set_mod_selected_callback(std::function<void(uint32_t)> callback);
    void set_mod_dragged_callback(std::function<void(uint32_t, EventDrag)> callback);
    void set_mod_details(const recomp::mods::ModDetails& mod) { view->set_mod_details(mod); }
    void set_mod_thumbnail(const std::string& source) { view->set_mod_thumbnail(source); }
    void set_mod_enabled(bool enabled) { view->set_mod_enabled(enabled); }
    // Checked look, and the list's preferred focus target.
    void set_selected(bool selected);
    // Focus look with its pulse; gaining the focus scrolls the entry into view.
    void set_focused(bool focused);

    uint32_t get_mod_index() const { return mod_index; }
    ModEntryView* get_view() const { return view; }

    // Focus (gained or lost) selects the entry's mod, hover lights it, drags
    // go to the menu.
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "ModEntryButton"; }

private:
    ModEntryView* view = nullptr;
    uint32_t mod_index;
    std::function<void(uint32_t)> selected_callback;
    std::function<void(uint32_t, EventDrag)> dragged_callback;
};

// The height of an entry, and of an open gap.
inline constexpr float mod_entry_height = 128.0f;

class ModEntrySpacer : public Element {
public:
    ModEntrySpacer(ResourceId id, Element* parent);

    // At once, or moving at 1,000 dp per second of the runtime's clock.
    void set_target_height(float height, bool animate);
    void set_highlighted(bool highlighted);
    // Settles on the target when within 0.01 dp; else queues the next step.
    void check_height();

    float get_current_height() const { return current_height; }
    float get_target_height() const { return target_height; }
    bool is_highlighted() const { return highlighted; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "ModEntrySpacer"; }

private:
    float current_height = 0;
    float target_height = 0;
    bool highlighted = false;
    int64_t last_animation_time = 0;
};

} // namespace hostui
