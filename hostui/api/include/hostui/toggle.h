#pragma once
// The on/off switch of the menus: a rounded track whose round knob slides
// from the left end (off) to the right end (on) when clicked, coloured from
// the theme and ringed while focused. IconToggle adds an icon at each end
// (controller and keyboard on the controls page).
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "hostui/element.h"

namespace hostui {

class FocusBorder;
class PseudoBorder;
class Svg;

// Only these two: any other value is drawn as Large.
enum class ToggleSize : std::uint32_t { Small = 0, Large = 1 };

// In dp. The knob is square, its side the height less twice the padding.
struct ToggleDimensions {
    float width, height, knob_width, knob_height, padding;

    static constexpr ToggleDimensions make(float width, float height, float padding) {
        const float knob = height - 2 * padding;
        return {width, height, knob, knob, padding};
    }
    static constexpr ToggleDimensions of(ToggleSize size) {
        return size == ToggleSize::Small ? make(64, 36, 6) : make(144, 72, 8);
    }
    // The knob's left offset in the track.
    constexpr float knob_left(bool checked) const { return checked ? width - knob_width - padding : padding; }
};

// The knob's speed while it slides.
inline constexpr float toggle_knob_speed_dp_per_s = 740;

// Colours of one state: border of track and ring, track background while
// hovered or focused, knob, knob while disabled.
struct ToggleColors {
    ThemeColor border, lit_background, knob, knob_disabled;
};

// The seven looks each part of a toggle switches between; later ones win
// where several apply.
struct ToggleStateStyles {
    Style hover{null_resource};
    Style focus{null_resource};
    Style disabled{null_resource};
    Style checked{null_resource};
    Style checked_hover{null_resource};
    Style checked_focus{null_resource};
    Style checked_disabled{null_resource};
    void register_on(Element& element);
};

class Toggle : public Element {
public:
    Toggle(ResourceId id, Element* parent, ToggleSize size);

    virtual ToggleColors get_off_colors() const;
    virtual ToggleColors get_on_colors() const;
    // Nothing when the state is already `checked` and not forced. Animated,
    // the knob slides at the following updates; otherwise it jumps. The
    // callbacks run last, when notifying.
    virtual void set_checked(bool checked, bool animate, bool force, bool notify);
    // Jumps silently: shows a stored value.
    void set_checked(bool checked) { set_checked(checked, false, false, false); }
    bool is_checked() const { return checked; }
    // Called with the new state whenever the user changes it.
    void add_checked_callback(std::function<void(bool)> callback);
    // One colour set (off or on) into the parts and their state styles.
    void apply_colors(bool on);

    ToggleSize get_size() const { return size; }
    float get_knob_position() const { return knob_position; }
    Element* get_knob() const { return knob; }
    PseudoBorder* get_ring() const { return ring; }
    const ToggleStateStyles& get_track_styles() const { return track_styles; }
    const ToggleStateStyles& get_knob_styles() const { return knob_styles; }
    const ToggleStateStyles& get_ring_styles() const { return ring_styles; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "Toggle"; }

protected:
    ToggleDimensions dimensions() const { return ToggleDimensions::of(size); }

private:
    // The state on the track, the ring and the knob alike.
    void set_part_states(std::string_view state, bool enable);
    // One step of the knob toward its place; true while it still moves.
    bool advance_knob();

    Element* knob = nullptr;
    PseudoBorder* ring = nullptr;
    FocusBorder* focus_ring = nullptr;
    float knob_position = 0;
    std::int64_t last_animation_time = 0;
    std::vector<std::function<void(bool)>> checked_callbacks;
    ToggleStateStyles track_styles;
    ToggleStateStyles knob_styles;
    ToggleStateStyles ring_styles;
    bool checked = false;
    ToggleSize size;
};

class IconToggle : public Toggle {
public:
    // Icon files under the assets folder, shown at the off and on ends.
    IconToggle(ResourceId id, Element* parent, std::string_view left_svg, std::string_view right_svg,
               ToggleSize size);

    ToggleColors get_off_colors() const override;
    // Also dims the icon of the end the knob left (when forced or changed).
    void set_checked(bool checked, bool animate, bool force, bool notify) override;
    using Toggle::set_checked;

    Svg* get_left_icon() const { return left_icon; }
    Svg* get_right_icon() const { return right_icon; }
    std::string_view get_type_name() const override { return "IconToggle"; }

private:
    Svg* left_icon = nullptr;
    Svg* right_icon = nullptr;
};

} // namespace hostui
