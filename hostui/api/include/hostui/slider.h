#pragma once
// The numeric control of the menus: a value label, then a track with a fill
// and a round handle. The user sets the value by pressing or dragging on
// the track, or steps it with left and right; values are rounded to the
// step (counted from 0) and shown in one of three label formats.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "hostui/element.h"

namespace hostui {

class Clickable;
class Label;

enum class SliderType : std::uint32_t {
    Number = 0,   // the value with `precision` decimals
    Percent = 1,  // truncated toward zero, then "%"
    Integer = 2,  // truncated toward zero
};

class Slider : public Element {
public:
    Slider(ResourceId id, Element* parent, SliderType type);

    // Silent: shows a stored value (not clamped to the range).
    void set_value(double value);
    double get_value() const { return value; }
    double get_min_value() const { return minimum; }
    double get_max_value() const { return maximum; }
    double get_step_value() const { return step; }
    int get_precision() const { return precision; }
    // These store the field only; the handle, fill and label follow at the
    // next value set, so owners set them before the value.
    void set_min_value(double value) { minimum = value; }
    void set_max_value(double value) { maximum = value; }
    // 0 means no rounding and no stepping.
    void set_step_value(double value) { step = value; }
    // Decimals of the Number format; a negative precision means none given
    // (the print's six).
    void set_precision(int value) { precision = value; }

    void add_value_changed_callback(std::function<void(double)> callback);
    void set_focus_callback(std::function<void(bool)> callback);

    // Rounds to the step, stores, moves handle and fill and rewrites the
    // label; callbacks run when notifying. The same value again does nothing
    // unless forced.
    void set_value_internal(double new_value, bool force, bool notify);
    // The value where the pointer is along the track. A range whose minimum
    // is not below its maximum, or a track with no width, leaves it alone.
    void set_value_from_position(float x);
    // One step up or down, clamped to the range.
    void step_value(bool increase);

    Label* get_value_label() const { return value_label; }
    Clickable* get_area() const { return area; }
    Clickable* get_handle() const { return handle; }
    Element* get_fill() const { return fill; }

    // Left and right stop here, whatever container the slider stands in:
    // they reach it as Navigate events and step the value.
    bool handle_navigation_key(uidoc::Event& event) override;
    void process_event(const Event& event) override;
    // The value, as the double alternative.
    ElementValue get_input_value() override;
    // Any number alternative, as set_value; the empty value is ignored.
    void set_input_value(const ElementValue& value) override;
    std::string_view get_type_name() const override { return "Slider"; }

private:
    // Whether a press at this window position lands on the handle.
    bool on_handle(float x, float y) const;

    SliderType type;
    Label* value_label = nullptr;
    Clickable* area = nullptr;
    Clickable* track = nullptr;
    Clickable* handle = nullptr;
    Element* fill = nullptr;
    double value = 50;
    double minimum = 0;
    double maximum = 100;
    double step = 0;
    int precision = 0;
    std::vector<std::function<void(double)>> value_changed_callbacks;
    std::function<void(bool)> focus_callback;
};

} // namespace hostui
