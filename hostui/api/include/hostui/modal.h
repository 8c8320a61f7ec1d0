#pragma once
// The full-window dialog the program's menus are shown in. A Modal lives
// alone in a UI context of its own, so opening and closing it shows and
// hides that context. It dims the window (or, from the launcher, shows its
// background picture over black), frames a panel with a header bar and a
// body, and lists along the bottom of the window which keys or buttons
// trigger its menu actions, for the input device in use.
//
// Everything runs on the UI thread. The operations that create elements
// (`create`, `set_background_image`, `add_menu_action`, `remove_menu_action`,
// `update_action_prompts`, a TabbedModal's `add_tab`) open the modal's
// context themselves when no context is open on the thread; the rest need
// none.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "hostui/document.h"
#include "hostui/element.h"

namespace hostui {

class ConfigHeaderFooter;

enum class ModalType : std::uint32_t { Fullscreen = 0 };

// The device kind (0 controller, 1 keyboard, 2 none) and input profile whose
// bindings the prompts show.
struct PromptInputSource {
    int device = 2;
    int profile = -1;
    friend bool operator==(const PromptInputSource&, const PromptInputSource&) = default;
};

// In single-player mode the single-player profile of the device the UI heard
// last; otherwise player 0's assigned device and its profile.
PromptInputSource get_prompt_input_source();

// The dimming layer under the panel (its parent is the owning modal); it
// takes the pointer's events and does nothing with them.
class ModalOverlay : public Element {
public:
    ModalOverlay(ResourceId id, Element* parent);

    void process_event(const Event&) override {}
    std::string_view get_type_name() const override { return "ModalOverlay"; }
};

class Modal : public Element {
public:
    // Hidden; `parent` is the context's root. Registers the "Close" action
    // (toggle menu), which closes it.
    Modal(ResourceId id, Element* parent, ContextId context, ModalType type);

    // A modal in a new context of its own (not shown). The calling thread
    // must have no context open.
    static Modal* create(ModalType type);

    // Shows the context (once) and the modal. With a background picture:
    // from the launcher the picture over opaque black, while the game runs
    // the game dimmed behind the panel.
    virtual void open();
    // Hides the modal and its context when shown, clears the open flag and
    // runs the on-close callback. A TabbedModal's tab may refuse (false).
    virtual bool close();

    // Replaces an existing entry. An empty label acts on its key but shows
    // no prompt.
    void add_menu_action(MenuAction action, std::function<void()> callback, std::string label);
    void remove_menu_action(MenuAction action);
    void set_on_close_callback(std::function<void()> callback);
    // Adds a picture (a name registered with the UI) behind the panel, which
    // then loses its background and border.
    void set_background_image(const std::string& src);
    // Rebuilds the prompt row for the current input source: per action in
    // the order accept, back, toggle, tab left, tab right, apply, its label
    // and the glyphs of the bindings of its menu input.
    void update_action_prompts();

    ContextId get_context() const { return context; }
    ConfigHeaderFooter* get_header() const { return header; }
    Element* get_body() const { return body; }
    Element* get_panel() const { return panel; }
    ModalOverlay* get_overlay() const { return overlay; }
    Element* get_background_holder() const { return background_holder; }
    // Null until the first rebuild (the constructor's).
    Element* get_prompt_row() const { return prompt_row; }
    ModalType get_modal_type() const { return modal_type; }
    bool is_open() const { return open_flag; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "Modal"; }

protected:
    // Where the keys go when the focus has fallen out of every element (the
    // focused element was destroyed, a dialog over the modal went): the
    // context's autofocus element. The modal's own keys (Escape closes it)
    // reach it only through a focused element inside it.
    virtual void focus_home();

    // Creates T (a Modal) under the root of a new context, which it leaves
    // closed and hidden.
    template <class T>
    static T* create_in_new_context(ModalType type);

private:
    bool has_lost_focus() const;

    struct MenuActionEntry {
        std::function<void()> callback;
        std::string label;
    };

    bool open_flag = false;
    Element* panel = nullptr;
    ConfigHeaderFooter* header = nullptr;
    ModalOverlay* overlay = nullptr;
    Element* background_holder = nullptr;
    bool has_background_image = false;
    Element* body = nullptr;
    Element* prompt_row = nullptr;
    ModalType modal_type = ModalType::Fullscreen;
    std::function<void()> on_close;
    std::unordered_map<MenuAction, MenuActionEntry> menu_actions;
    PromptInputSource prompt_source;
    ContextId context;
};

template <class T>
T* Modal::create_in_new_context(ModalType type) {
    const ContextId context = create_context();
    context.open();
    T* modal = context.create_element<T>(context.get_root_element(), context, type);
    context.close();
    return modal;
}

} // namespace hostui
