#pragma once
// The push buttons: Button, a pill with a text label in the program's
// display font, and IconButton, a round button showing one icon. Both report
// clicks to their callbacks while enabled, show "hover", "focus" and
// "disabled" looks and carry a focus ring.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hostui/element.h"

namespace hostui {

class Label;
class Svg;

// A colour scheme name that buttons, pills, prompts and mods pass around.
// Buttons draw every value 0 to 6 in the program's one look; a value outside
// them is kept but leaves the button without that look.
enum class ButtonStyle : std::uint32_t {
    Primary = 0, Secondary = 1, Elevated = 2, Success = 3, Warning = 4, Danger = 5, ElevatedFlat = 6
};

// The four looks a button switches between.
struct ButtonStateStyles {
    Style hover{null_resource};
    Style focus{null_resource};
    Style disabled{null_resource};
    Style hover_disabled{null_resource};
    // Registers them on the button ("hover", "focus", "disabled", then
    // "hover" with "disabled") the first time only, so that setting a style
    // again does not stack copies.
    void register_on(Element& button);
    bool registered = false;
};

// The colours both buttons share, on the button and its four state styles.
// Not `plain` (Button): first the class "fennik-pill", the ring picture off
// and no border.
void apply_button_colors(Element* button, Style* hover, Style* focus, Style* disabled, Style* hover_disabled,
                         bool plain);

class Button : public Element {
public:
    // `size` is the nominal height in dp: 32 and 48 give the small and normal
    // labels and narrow padding; other sizes (72 for mods) the large ones.
    Button(ResourceId id, Element* parent, const std::string& text, ButtonStyle style, int size);

    void add_pressed_callback(std::function<void()> callback);
    void set_style(ButtonStyle style);
    ButtonStyle get_style() const { return style; }
    int get_size() const { return size; }
    Label* get_label() const { return label; }
    // The label shows the text at the context's next update.
    void set_text(std::string_view text) override;

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "Button"; }

private:
    ButtonStyle style = ButtonStyle::Primary;
    int size = 72;
    ButtonStateStyles states;
    std::vector<std::function<void()>> pressed_callbacks;
    Label* label = nullptr;
};

class IconButton : public Element {
public:
    // `svg_src` is an icon file under the assets folder. Icons are 16 dp wide
    // at size 20, 24 at 32, 40 at 72 and 32 otherwise.
    IconButton(ResourceId id, Element* parent, const std::string& svg_src, ButtonStyle style, int size);

    void add_pressed_callback(std::function<void()> callback);
    void set_style(ButtonStyle style);
    ButtonStyle get_style() const { return style; }
    int get_size() const { return size; }
    Svg* get_svg() const { return svg; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "IconButton"; }

private:
    ButtonStyle style = ButtonStyle::Primary;
    int size = 56;
    ButtonStateStyles states;
    std::vector<std::function<void()>> pressed_callbacks;
    Svg* svg = nullptr;
};

} // namespace hostui
