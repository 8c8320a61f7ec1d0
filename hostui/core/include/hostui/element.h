#pragma once
// The class menus, widgets, documents and mods build UI with: a Style that
// stands for one element of a UI context's document. It applies its
// properties to that element at once, keeps its own tree of children beside
// the document's, switches state styles, passes the disabled state down its
// subtree, turns document events into hostui Events and carries what
// arrow-key navigation needs.
//
// Elements are resources of a UI context (hostui/context.h): they are made
// with `ContextId::create_element`, and every operation runs on the thread
// that has their context open.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "hostui/context.h"
#include "hostui/event.h"
#include "hostui/style.h"
#include "uidoc/element.h"

namespace hostui {

enum class NavigationType : std::uint32_t { Spatial = 1, Vertical = 2, Horizontal = 3, Grid = 4, GridRow = 5 };

// A mod function registered on an element: called on the game side with the
// element's id, the event and `userdata`, inside `context`.
struct UICallback {
    ContextId context;
    std::uint32_t callback;  // console address
    std::uint32_t userdata;
};

// The value of an input element.
using ElementValue = std::variant<std::uint32_t, float, double, std::monostate>;

class Element : public Style {
public:
    // A new document element with `tag`, made in the document of the context
    // open on this thread, appended under `parent` when there is one.
    Element(ResourceId id, Element* parent, std::uint32_t events_enabled = 0, std::string tag = "div",
            bool can_set_text = false);
    // A wrapper of a document element it did not create: it registers no
    // listeners, and on destruction leaves the document tree and its
    // recorded children alone.
    Element(ResourceId id, uidoc::Element* base);
    ~Element() override;
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    void set_property(uidoc::PropertyId id, const uidoc::Property& value) override;
    void clear_property(uidoc::PropertyId id) override;
    bool is_element() const override;
    // True when the element took an arrow key itself (no Navigate event follows).
    virtual bool handle_navigation_key(uidoc::Event& event);
    virtual void process_event(const Event& event);
    virtual ElementValue get_input_value();
    virtual void set_input_value(const ElementValue& value);
    // Also the first part of the element's document id.
    virtual std::string_view get_type_name() const;
    // Escaped, then queued on the open context: the text replaces the
    // element's content at the context's next update pass. Only on elements
    // made with `can_set_text`.
    virtual void set_text(std::string_view text);
    // As set_text, without escaping: the text is taken as markup.
    void set_text_unsafe(std::string_view text);

    uidoc::Element* get_base() const { return base; }

    // A fixed identifier some widgets carry for diagnosis ("AssignPlayersModal");
    // nothing reads it back.
    std::string name;

    // --- tree ---------------------------------------------------------------
    // Records a child (nothing on an element made with `can_set_text`). Under
    // a wrapper the child is also recorded with the open context, which
    // destroys it when its resources are cleared.
    void add_child(Element* child);
    // Destroys every recorded child through the open context.
    void clear_children();
    // Forgets the first child with this id, destroying it when asked; false
    // when no child has it.
    bool remove_child(ResourceId id, bool destroy);
    bool remove_child(Element* child, bool destroy);
    // Moves the element and its document element under `new_parent`; nothing
    // for an element without a parent (or given none).
    void set_parent(Element* new_parent);
    Element* get_parent() const { return parent; }
    const std::vector<Element*>& get_children() const { return children; }
    // A wrapper of the first document child of this element with `tag`.
    // Throws std::runtime_error when there is none.
    Element get_select_child(std::string_view tag);
    // On a "select" element: a new "option" child with this text and value;
    // null on any other element.
    Element* add_option(std::string_view text, std::string_view value);

    // --- styles and states --------------------------------------------------
    // A style that applies while every named state is active; styles apply in
    // the order added, over the element's own properties. The names are kept
    // as views: pass names that outlive the element.
    void add_style(Style* style, std::initializer_list<std::string_view> states);
    void add_style(Style* style, std::string_view state);
    void set_style_enabled(std::string_view state, bool enable);
    bool is_style_enabled(std::string_view state) const;
    void apply_styles();
    void add_class(const std::string& name);
    bool is_class_set(const std::string& name) const;
    // Parses "name: value" as an inline declaration; false (the document layer
    // logs why) when it does not parse.
    bool set_rml_property(const std::string& name, const std::string& value);

    // --- enabled state ------------------------------------------------------
    void set_enabled(bool enable);
    bool is_enabled() const { return enabled && !disabled_from_parent; }
    void set_parent_disabled(bool disabled);

    // --- id, attributes and values -------------------------------------------
    void set_id(const std::string& id);
    const std::string& get_id() const { return id; }
    void set_attribute(const std::string& name, const std::string& value);
    void set_src(std::string_view src);
    void set_input_text(std::string_view text);
    std::string get_input_text() const;
    void set_select_value(std::string_view value);
    std::uint32_t get_input_value_u32();
    float get_input_value_float();
    double get_input_value_double();
    // An Update event for this element at its context's next update pass.
    void queue_update();

    // Remembers the current display (unless it is already None) and sets None.
    void hide();
    // Sets the display last remembered (Block on a fresh element).
    void show();

    // --- focus, scrolling and geometry (window pixels) ----------------------
    void focus();
    void blur();
    // Focusable, in the tab order, with automatic navigation every way.
    void enable_focus();
    void scroll_into_view(bool smooth);
    float get_absolute_left() const;
    float get_absolute_top() const;
    float get_client_width() const;
    float get_client_height() const;
    float get_offset_top() const;
    float get_scroll_top() const;
    float get_dp_ratio() const;

    // --- events -------------------------------------------------------------
    // Stores the mask and listens on the document element for the document
    // events its types need. Called once, by the constructor (or a Document's).
    void register_event_listeners(std::uint32_t events_enabled);
    // Queues the event for every registered mod callback, then runs
    // `process_event`.
    void handle_event(const Event& event);
    void register_callback(ContextId context, std::uint32_t callback, std::uint32_t userdata);
    std::uint32_t get_events_enabled() const { return events_enabled; }

    // --- navigation containers ----------------------------------------------
    void set_as_navigation_container(NavigationType type);
    void set_nav_wrapping(bool wrap);
    void set_as_primary_focus(bool primary);
    bool is_navigation_container() const { return navigation_container; }
    NavigationType get_navigation_type() const { return navigation_type; }
    bool get_nav_wrapping() const { return nav_wrapping; }
    bool is_primary_focus() const { return primary_focus; }
    const std::vector<Element*>& get_nav_children() const { return nav_children; }
    void clear_nav_children() { nav_children.clear(); }
    // The nearest ancestor that is a container; null when none.
    Element* get_navigation_container() const;
    // 1: a navigation target; 0: focusable but out of the tab order; 2:
    // invisible, disabled by its own flag, or not focusable.
    int get_focusability() const;
    // Fills `container`'s list from this element's subtree, `focused` always
    // included; nested containers rebuild their own lists and are dropped
    // when empty. Callers clear the list first.
    void collect_nav_children(Element* container, Element* focused);

protected:
    // The document-layer listener: document events reach the element here.
    class LibraryListener : public uidoc::EventListener {
    public:
        explicit LibraryListener(Element& owner) : owner(owner) {}
        void process_event(uidoc::Event& event) override { owner.process_library_event(event); }

    private:
        Element& owner;
    };

    void process_library_event(uidoc::Event& event);
    void apply_style(const Style& style);

    uidoc::Element* base = nullptr;
    uidoc::ElementPtr base_owning;
    // Null once the document element is gone (destroyed with an ancestor the
    // element was moved away from in this tree only).
    std::shared_ptr<uidoc::Element*> base_alive;
    std::uint32_t events_enabled = 0;
    std::vector<Style*> styles;
    std::vector<std::uint32_t> styles_counter;
    std::unordered_set<std::string_view> style_active_set;
    std::unordered_multimap<std::string_view, std::uint32_t> style_name_index_map;
    std::vector<UICallback> callbacks;
    Element* parent = nullptr;
    std::vector<Element*> children;
    std::string id;
    bool shim = false;
    bool enabled = true;
    bool disabled_attribute = false;
    bool disabled_from_parent = false;
    bool can_set_text = false;
    bool navigation_container = false;
    bool nav_wrapping = false;
    NavigationType navigation_type = NavigationType::Spatial;
    bool primary_focus = false;
    std::vector<Element*> nav_children;
    LibraryListener listener{*this};
};

} // namespace hostui
