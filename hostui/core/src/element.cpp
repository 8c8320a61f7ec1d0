/*
 * Ties each element object to an element of the UI library's document and keeps the two in step.
 * Property writes go to the library element and to the object's own style record, which is
 * replayed as the bottom layer whenever a state such as hover changes which added styles apply.
 * Children are listed here for destruction, while the library's tree owns the attached document
 * elements, so construction, reparenting and destruction must hand ownership over in a fixed
 * order. Text and updates are queued on the current context, which therefore has to be open when
 * they are requested.
 */
#include "hostui/element.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "hostui/context.h"
#include "hostui/host_hooks.h"
#include "hostui/number_conversions.h"
#include "uidoc/context.h"
#include "uidoc/document.h"
#include "uidoc/form_controls.h"

namespace hostui {
namespace {

using P = uidoc::PropertyId;

// Makes the library show the text literally and not parse it as markup. The reserve covers only
// the unescaped length, so the string may still grow: "R&D" goes from 3 characters to 7.
std::string escape_text(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\n':
            escaped += "<br/>";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Merges several lambdas into one visitor, so std::visit picks the branch by the type the value
// holds.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

// --- construction and destruction -------------------------------------------

Element::Element(ResourceId id, Element* parent, std::uint32_t events_enabled, std::string tag, bool can_set_text)
    : Style(id), can_set_text(can_set_text) {
    // With a parent, ownership moves into the parent's document element and base_owning ends up
    // null; without one, base_owning keeps it. The destructor tells the two cases apart by that
    // null, while base points at the document element in both.
    base_owning = get_current_context().get_document()->create_element(tag);
    if (parent != nullptr) {
        base = parent->base->append_child(std::move(base_owning));
        parent->add_child(this);
        this->parent = parent;
    } else {
        base = base_owning.get();
    }
    // A shared handle that reads null once the document element is gone, so code holding a copy
    // can test it even after this object has been destroyed.
    base_alive = base->handle();
    set_display(Display::Block);
    set_property(P::BoxSizing, uidoc::Property::keyword(uidoc::keyword::BorderBox));
    register_event_listeners(events_enabled);
}

// Wraps a document element that already exists, without owning it: no listeners or properties are
// set, and the destructor leaves it alone. Document starts from here too, then clears shim.
Element::Element(ResourceId id, uidoc::Element* base)
    : Style(id), base(base), base_alive(base->handle()), shim(true) {}

Element::~Element() {
    if (shim) {
        return;
    }
    // Children go first, while the document element they are attached under is still in place.
    clear_children();
    // An attached document element goes with the element; a document stays
    // with the UI library.
    if (!base_owning && *base_alive != nullptr && base->owner_document() != base) {
        // remove_child hands back ownership, as set_parent relies on. Here the returned owner is
        // dropped, which destroys the document element.
        if (uidoc::Element* library_parent = base->parent()) {
            library_parent->remove_child(base);
        }
    }
}

// --- virtual operations ---------------------------------------------------------

void Element::set_property(uidoc::PropertyId property, const uidoc::Property& value) {
    // The library element shows the value at once; the Style copy is what apply_styles puts back
    // first on each state change. Writing only one of them would let the two drift apart.
    base->set_property(property, value);
    Style::set_property(property, value);
}

void Element::clear_property(uidoc::PropertyId property) {
    base->remove_property(property);
    Style::clear_property(property);
}

bool Element::is_element() const {
    return true;
}

bool Element::handle_navigation_key(uidoc::Event&) {
    return false;
}

void Element::process_event(const Event&) {}

ElementValue Element::get_input_value() {
    return std::monostate{};
}

void Element::set_input_value(const ElementValue&) {}

std::string_view Element::get_type_name() const {
    return "Element";
}

void Element::set_text(std::string_view text) {
    // The text is escaped now but set later through the context's queue. Elements created without
    // can_set_text ignore the call.
    if (can_set_text) {
        get_current_context().queue_set_text(this, escape_text(text));
    }
}

// Queues the text without escaping, so markup in it is parsed by the library; callers must escape
// whatever should appear literally.
void Element::set_text_unsafe(std::string_view text) {
    if (can_set_text) {
        get_current_context().queue_set_text(this, std::string(text));
    }
}

// --- tree ---------------------------------------------------------------------

void Element::add_child(Element* child) {
    if (can_set_text) {
        return;
    }
    // A shim's destructor returns before clear_children, and the shim may be a short-lived value
    // such as the one get_select_child returns, so the context is told about the child as well.
    if (shim) {
        get_current_context().add_loose_element(child);
    }
    children.push_back(child);
}

void Element::clear_children() {
    if (children.empty()) {
        return;
    }
    ContextId context = get_current_context();
    // The list is emptied before the first child is destroyed, so a call that comes back to this
    // element during destruction finds no children and cannot disturb the loop.
    for (Element* child : std::exchange(children, {})) {
        context.destroy_resource(child);
    }
}

// The child leaves the list before it is destroyed, so the list never holds a dead pointer. With
// destroy false it is only taken off the list and its document element stays attached, which is
// the half that set_parent needs. An unknown id returns false and changes nothing.
bool Element::remove_child(ResourceId child_id, bool destroy) {
    const auto found = std::find_if(children.begin(), children.end(),
                                    [child_id](const Element* child) { return child->get_resource_id() == child_id; });
    if (found == children.end()) {
        return false;
    }
    Element* child = *found;
    children.erase(found);
    if (destroy) {
        get_current_context().destroy_resource(child);
    }
    return true;
}

bool Element::remove_child(Element* child, bool destroy) {
    return remove_child(child->get_resource_id(), destroy);
}

// Moves an element that already has a parent; if either the old or the new parent is null, nothing
// happens. It leaves the old child list first, then the document tree, and joins the new ones in
// the opposite order.
void Element::set_parent(Element* new_parent) {
    if (parent == nullptr || new_parent == nullptr) {
        return;
    }
    parent->remove_child(resource_id, false);
    // The document parent, which a control may have chosen (a select keeps
    // its options in its list box).
    if (uidoc::Element* library_parent = base->parent()) {
        // base_owning holds the document element only between the two trees; append_child takes it
        // over again below, which leaves it null as the destructor expects for an attached
        // element.
        base_owning = library_parent->remove_child(base);
    }
    parent = new_parent;
    base = new_parent->base->append_child(std::move(base_owning));
    new_parent->add_child(this);
}

// Reaches parts the library made itself, which have no element object. Only direct children are
// searched and the first match wins. The result is a shim with the null id, so letting it go out
// of scope does not remove the part.
Element Element::get_select_child(std::string_view tag) {
    for (std::size_t i = 0; i < base->child_count(); ++i) {
        if (base->child(i)->tag() == tag) {
            return Element(null_resource, base->child(i));
        }
    }
    throw std::runtime_error("Select element has no child with the specified tag name");
}

Element* Element::add_option(std::string_view text, std::string_view value) {
    if (base->tag() != "select") {
        return nullptr;
    }
    // The option is created as a child that accepts text. Its label then goes through the text
    // queue, while its value is written to the attribute immediately.
    Element* option = get_current_context().create_element<Element>(this, 0u, "option", true);
    option->set_text(text);
    option->set_input_text(value);
    return option;
}

// --- styles and states -----------------------------------------------------------

void Element::apply_style(const Style& style) {
    for (const auto& [property, value] : style.get_property_map()) {
        const uidoc::Property* current = base->local_property(property);
        if (current == nullptr || !current->same_value(value)) {
            base->set_property(property, value);
        }
    }
}

// The element's own values come first, then the added styles in the order they were added, so a
// later style wins over an earlier one on the same property. A counter of 0 means all the states
// that style needs are active.
void Element::apply_styles() {
    apply_style(*this);
    for (std::size_t i = 0; i < styles.size(); ++i) {
        if (styles_counter[i] == 0) {
            apply_style(*styles[i]);
        }
    }
}

// The counter holds how many of the style's states are still missing. Added for "hover" and
// "focus" while only "hover" is active, a style starts at 1, and enabling "focus" brings it to 0.
// An empty state list starts at 0 and stays there. The style is not applied here but at the next
// apply_styles.
void Element::add_style(Style* style, std::initializer_list<std::string_view> states) {
    const auto index = static_cast<std::uint32_t>(styles.size());
    std::uint32_t inactive = 0;
    for (std::string_view state : states) {
        style_name_index_map.emplace(state, index);
        inactive += style_active_set.contains(state) ? 0 : 1;
    }
    // styles and styles_counter share one index, which the name map also stores, so they must grow
    // together and entries must not be reordered.
    styles.push_back(style);
    styles_counter.push_back(inactive);
}

void Element::add_style(Style* style, std::string_view state) {
    add_style(style, {state});
}

void Element::set_style_enabled(std::string_view state, bool enable) {
    // Stopping on an unchanged state keeps the counters right: enabling "hover" twice would
    // otherwise count it down twice, and an unsigned 0 would wrap around.
    if (style_active_set.contains(state) == enable) {
        return;
    }
    if (enable) {
        style_active_set.insert(state);
    } else {
        style_active_set.erase(state);
    }
    base->set_class("state-" + std::string(state), enable);
    if (base->is_class_set("fennik-pill")) {
        photo_ring_picture(this, is_style_enabled("checked") || is_style_enabled("hover") || is_style_enabled("focus"));
    }
    // One state name may map to several styles, so each of their counters moves by one before the
    // styles are applied once.
    const auto [first, last] = style_name_index_map.equal_range(state);
    for (auto entry = first; entry != last; ++entry) {
        std::uint32_t& counter = styles_counter[entry->second];
        counter = enable ? counter - 1 : counter + 1;
    }
    apply_styles();
}

bool Element::is_style_enabled(std::string_view state) const {
    return style_active_set.contains(state);
}

void Element::add_class(const std::string& name) {
    base->set_class(name, true);
}

bool Element::is_class_set(const std::string& name) const {
    return base->is_class_set(name);
}

bool Element::set_rml_property(const std::string& name, const std::string& value) {
    return base->set_property(name, value);
}

// --- enabled state ------------------------------------------------------------

void Element::set_enabled(bool enable) {
    enabled = enable;
    // Reruns the combined check with the remembered parent state, so enabling an element under a
    // disabled parent leaves it disabled.
    set_parent_disabled(disabled_from_parent);
}

// An element is disabled if it or its parent is. When the combined result does not change, the
// walk stops here and the subtree is not visited: a child disabled by itself has already passed
// that on to its own children.
void Element::set_parent_disabled(bool parent_disabled) {
    disabled_from_parent = parent_disabled;
    const bool disabled = parent_disabled || !enabled;
    if (disabled == disabled_attribute) {
        return;
    }
    disabled_attribute = disabled;
    if (disabled) {
        base->set_attribute("disabled", "");
    } else {
        base->remove_attribute("disabled");
    }
    if (events_enabled & event_bit(EventType::Enable)) {
        handle_event(make_event(EventEnable{!disabled}));
    }
    for (Element* child : children) {
        // Children receive the combined result and not the argument, so an element's own disabling
        // reaches its whole subtree.
        child->set_parent_disabled(disabled);
    }
}

// --- id, attributes and values ----------------------------------------------------

void Element::set_id(const std::string& new_id) {
    id = new_id;
    base->set_id(new_id);
}

void Element::set_attribute(const std::string& name, const std::string& value) {
    base->set_attribute(name, value);
}

void Element::set_src(std::string_view src) {
    base->set_attribute("src", src);
}

void Element::set_input_text(std::string_view text) {
    base->set_attribute("value", text);
}

std::string Element::get_input_text() const {
    const std::string* value = base->attribute("value");
    return value != nullptr ? *value : std::string();
}

void Element::set_select_value(std::string_view value) {
    // The cast yields null for other kinds of element, which makes the call do nothing there.
    if (auto* select = dynamic_cast<uidoc::SelectElement*>(base)) {
        select->set_value(value);
    }
}

// Converts whatever get_input_value returns; an element without a value yields 0. Floating values
// go through truncate_to_u32 because a plain cast of a negative or too large number to an unsigned
// type is undefined in C++.
std::uint32_t Element::get_input_value_u32() {
    return std::visit(Overloaded{[](std::uint32_t value) { return value; },
                                 [](float value) { return truncate_to_u32(value); },
                                 [](double value) { return truncate_to_u32(value); },
                                 [](std::monostate) { return std::uint32_t{0}; }},
                      get_input_value());
}

float Element::get_input_value_float() {
    return std::visit(Overloaded{[](std::uint32_t value) { return static_cast<float>(value); },
                                 [](float value) { return value; },
                                 [](double value) { return static_cast<float>(value); },
                                 [](std::monostate) { return 0.0f; }},
                      get_input_value());
}

double Element::get_input_value_double() {
    return std::visit(Overloaded{[](std::uint32_t value) { return static_cast<double>(value); },
                                 [](float value) { return static_cast<double>(value); },
                                 [](double value) { return value; },
                                 [](std::monostate) { return 0.0; }},
                      get_input_value());
}

void Element::queue_update() {
    get_current_context().mark_element_dirty(resource_id);
}

void Element::hide() {
    const Display current = get_display();
    // Hiding twice must not save None, or show would restore an element to hidden.
    if (current != Display::None) {
        saved_display = current;
        set_display(Display::None);
    }
}

void Element::show() {
    set_display(saved_display);
}

// --- focus, scrolling and geometry ------------------------------------------------

void Element::focus() {
    base->focus(false);
}

void Element::blur() {
    base->blur();
}

void Element::enable_focus() {
    set_tab_index_auto();
    set_focusable(true);
    for (NavDirection direction : {NavDirection::Up, NavDirection::Down, NavDirection::Left, NavDirection::Right}) {
        set_nav_auto(direction);
    }
}

void Element::scroll_into_view(bool smooth) {
    base->scroll_into_view(smooth);
}

float Element::get_absolute_left() const { return base->absolute_left(); }
float Element::get_absolute_top() const { return base->absolute_top(); }
float Element::get_client_width() const { return base->client_width(); }
float Element::get_client_height() const { return base->client_height(); }
float Element::get_offset_top() const { return base->offset_top(); }
float Element::get_scroll_top() const { return base->scroll_top(); }
float Element::get_dp_ratio() const { return base->dp_ratio(); }

} // namespace hostui
