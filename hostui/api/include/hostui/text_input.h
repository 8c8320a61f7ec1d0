#pragma once
// The single-line text field of the menus: the UI library's input field
// (which does the editing) with the program's border and focus look, a copy
// of the current text and callbacks for edits and focus.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hostui/element.h"

namespace hostui {

class TextInput : public Element {
public:
    // `text_visible` false makes a password field, whose characters the
    // library masks.
    TextInput(ResourceId id, Element* parent, bool text_visible);

    // Replaces the stored text and the field's value at once, as it is (no
    // escaping); calls no callback.
    void set_text(std::string_view text) override;
    const std::string& get_text() const { return text; }
    // Called after every edit the field reports, with the whole new text
    // (already stored).
    void add_text_changed_callback(std::function<void(const std::string&)> callback);
    void set_focus_callback(std::function<void(bool)> callback);

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "TextInput"; }

private:
    std::string text;
    std::vector<std::function<void(const std::string&)>> text_changed_callbacks;
    std::function<void(bool)> focus_callback;
    Style focus_style{null_resource};
};

} // namespace hostui
