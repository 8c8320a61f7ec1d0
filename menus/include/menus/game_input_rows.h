#pragma once
// The lines of the controls page's binding list: a row per game input with
// its name, two binding buttons and a clear or reset icon; the wrapper that
// groups the rows of one section under a title; and the invisible buffer a
// row scrolls into view so that a margin stays free around it.
#include <functional>
#include <string>
#include <vector>

#include "hostinput/bindings.h"
#include "hostui/element.h"

namespace hostui {

class BindingButton;
class IconButton;
class Label;

struct GameInputContext {
    std::string name;
    std::string description;
    hostinput::GameInput input;
    // Optional inputs may be left unbound: they get the trash icon, the
    // others the reset icon.
    bool clearable;
};

// A box reaching `size` dp beyond its parent on every side; it takes no
// pointer events.
class ScrollBuffer : public Element {
public:
    ScrollBuffer(ResourceId id, Element* parent, float size);
    std::string_view get_type_name() const override { return "ScrollBuffer"; }
};

class GameInputRow : public Element {
public:
    using OnBind = std::function<void(hostinput::GameInput, int slot)>;
    // `reset` true asks for the default bindings, false for none.
    using OnClear = std::function<void(hostinput::GameInput, bool reset)>;

    GameInputRow(ResourceId id, Element* parent, const GameInputContext& context, std::function<void()> on_focus,
                 OnBind on_bind, OnClear on_clear);

    // One binding per slot. Ends both buttons' waiting state; only slots
    // whose binding changed get a new glyph.
    void update_bindings(const std::vector<hostinput::InputField>& bindings);
    // Marks the slots whose binding other inputs also have and names those
    // inputs in a note under the row's name (hidden when `others` is empty).
    void set_duplicates(const std::vector<bool>& slots, const std::vector<std::string>& others);

    hostinput::GameInput get_input() const { return input; }
    const std::vector<BindingButton*>& get_binding_buttons() const { return binding_buttons; }
    IconButton* get_clear_button() const { return clear_button; }
    ScrollBuffer* get_scroll_buffer() const { return scroll_buffer; }
    Label* get_name_label() const { return name_label; }
    Label* get_duplicate_note() const { return duplicate_note; }
    const Style& get_active_style() const { return active_style; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "GameInputRow"; }

private:
    hostinput::GameInput input;
    std::vector<hostinput::InputField> bindings;
    ScrollBuffer* scroll_buffer = nullptr;
    std::vector<BindingButton*> binding_buttons;
    Style active_style{null_resource};
    std::function<void()> on_focus;
    IconButton* clear_button = nullptr;
    Label* name_label = nullptr;
    Label* duplicate_note = nullptr;
};

class GameInputRowsWrapper : public Element {
public:
    // An empty title gives no label.
    GameInputRowsWrapper(ResourceId id, Element* parent, const std::string& title, bool menu_section);

    bool is_menu_section() const { return menu_section; }
    Label* get_title_label() const { return title_label; }
    std::string_view get_type_name() const override { return "GameInputRowsWrapper"; }

private:
    bool menu_section;
    Label* title_label = nullptr;
};

} // namespace hostui
