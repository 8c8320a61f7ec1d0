#pragma once
// The element tree: tags, attributes, classes, pseudo-classes, inline
// properties, computed values and event listeners.
//
// Styles are resolved lazily and incrementally: a change marks only what
// it can affect (the element, and its descendants when inherited values or
// descendant selectors are involved), and the next `update_styles` or
// `computed()` recomputes just those. Layout reads `computed()` and the
// layout-dirty flags; it writes each element's box back with `set_box`.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "uidoc/event.h"
#include "uidoc/property_id.h"

namespace uidoc {

class Context;
class Document;
struct StyleRule;
class StyleSheetContainer;
class Element;
class FontFace;
struct TextStyle;
using ElementPtr = std::unique_ptr<Element>;

class ComputedValues {
 public:
  ComputedValues();
  // Every property at its default: an element's values before its first restyle.
  static const ComputedValues& defaults();
  const Property& operator[](PropertyId id) const { return values_[index_of(id)]; }
  int keyword(PropertyId id) const { return (*this)[id].get_int(); }
  float number(PropertyId id) const { return (*this)[id].get_float(); }
  Colour colour(PropertyId id) const { return (*this)[id].get_colour(); }

 private:
  friend class Element;
  std::array<Property, property_count> values_;
};

// Border box of an element in context pixels, as layout placed it.
struct Box {
  float left = 0, top = 0, width = 0, height = 0;
  bool contains(float x, float y) const { return x >= left && y >= top && x < left + width && y < top + height; }
};

struct Edges {
  float top = 0, right = 0, bottom = 0, left = 0;
};

// A run of a text node on one line: its text as drawn (white space and
// text-transform applied) as a range of the node's measured characters
// (`TextElement::fragment_text`), its pen position relative to the node's
// box and its width. Twenty bytes rather than a string each: a long page's
// fragments are read by every layout and stay within fewer cache lines.
struct TextFragment {
  std::uint32_t start = 0, length = 0;
  float x = 0, baseline = 0, width = 0;
};

// What layout worked out for an element besides its border box.
struct LayoutBox {
  Edges margin, border, padding;
  float x = 0, y = 0, width = 0, height = 0;  // border box relative to the parent's, before the parent scrolls
  float scroll_left = 0, scroll_top = 0;
  // The offsets last asked for: each layout clamps them anew, so a layout
  // that measures the content at another height (a flex item's measure)
  // does not lose a scroll the final layout can hold.
  float asked_scroll_left = 0, asked_scroll_top = 0;
  float scroll_width = 0, scroll_height = 0;  // extent of the content and padding, at least the client size
  float scrollbar_width = 0;                  // thickness of the vertical bar when shown
  float scrollbar_height = 0;                 // thickness of the horizontal bar when shown
  float smooth_left = -1, smooth_top = -1;    // targets of a smooth scroll in progress
  float baseline = 0;                         // of the first line, from the border-box top
  float content_height = 0;                   // border-box height the content asks for, before height, min and max
  bool clips = false;                         // overflow other than visible
  // Margins of the first and last in-flow child that collapse through
  // this box into its own (the largest positive and the most negative).
  float through_top[2] = {0, 0}, through_bottom[2] = {0, 0};
  std::vector<TextFragment> fragments;        // text nodes only
};

class Painter;

class Element {
 public:
  explicit Element(std::string tag);
  virtual ~Element();
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  const std::string& tag() const { return tag_; }
  // A byte of the record rather than a virtual call: layout asks it of
  // every element many times a run.
  bool is_text() const { return text_node_; }

  // --- tree -------------------------------------------------------------
  Element* parent() const { return parent_; }
  Document* owner_document() const { return owner_document_; }
  Context* context() const;
  std::size_t child_count() const { return children_.size(); }
  Element* child(std::size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  Element* append_child(ElementPtr child);
  Element* insert_before(ElementPtr child, Element* adjacent);  // appends when adjacent is not a child
  ElementPtr remove_child(Element* child);                      // null when not a child
  void remove_all_children();
  bool contains(const Element* other) const;  // other is this element or a descendant
  Element* element_by_id(std::string_view id);

  // --- attributes, classes, pseudo-classes ------------------------------
  // "class", "id" and "style" are attributes too: setting them sets the
  // classes, the id and the inline properties. "on<event>" attributes make
  // a listener through the registered instancer.
  void set_attribute(std::string_view name, std::string_view value);
  void remove_attribute(std::string_view name);
  bool has_attribute(std::string_view name) const { return attributes_.find(name) != attributes_.end(); }
  const std::string* attribute(std::string_view name) const;
  const std::map<std::string, std::string, std::less<>>& attributes() const { return attributes_; }

  void set_id(std::string_view id) { set_attribute("id", id); }
  const std::string& id() const { return id_; }

  void set_class(std::string_view name, bool on);
  bool is_class_set(std::string_view name) const;
  void set_class_names(std::string_view names);
  std::string class_names() const;
  const std::vector<std::string>& classes() const { return classes_; }

  void set_pseudo_class(std::string_view name, bool on);
  bool is_pseudo_class_set(std::string_view name) const;

  // --- properties --------------------------------------------------------
  // Inline properties win over every style-sheet rule.
  void set_property(PropertyId id, const Property& value);
  // Parses "name: value" (shorthands included); false, changing nothing,
  // when it does not parse.
  bool set_property(std::string_view name, std::string_view value);
  void remove_property(PropertyId id);
  const Property* local_property(PropertyId id) const;

  // Resolved values (cascade and inheritance), brought up to date first.
  const ComputedValues& computed();
  const Property& property(PropertyId id) { return computed()[id]; }
  // The values as last resolved, without bringing them up to date first:
  // for layout and painting, which run right after an update.
  const ComputedValues& resolved() const { return computed_ ? *computed_ : ComputedValues::defaults(); }
  // Own display is not none and own visibility is visible.
  bool is_visible();

  // Brings this subtree's computed values up to date; returns how many
  // elements were restyled.
  std::size_t update_styles();

  // --- markup ------------------------------------------------------------
  // Replaces the children with the parsed markup (tolerant: unknown or
  // unbalanced tags never fail, see markup.h).
  void set_inner_markup(std::string_view markup);
  std::string text_content() const;  // text of every text node below

  // --- events ------------------------------------------------------------
  void add_event_listener(EventId id, EventListener* listener, bool in_capture_phase = false);
  void remove_event_listener(EventId id, EventListener* listener, bool in_capture_phase = false);
  // Dispatches through capture, target and (for bubbling kinds) bubble
  // phases; true when no listener stopped its propagation.
  bool dispatch_event(EventId id, Parameters parameters = {});
  // Listener entries added and not yet removed (those of destroyed
  // listeners included until the next event clears them).
  std::size_t listener_count() const { return listeners_.size(); }

  // --- focus ---------------------------------------------------------------
  // Gives this element the context's focus (elements with focus "none"
  // refuse). Elements leaving the focus chain get blur, joining ones focus.
  bool focus(bool focus_visible = false);
  void blur();                // focus moves to the nearest ancestor that takes it
  void click();               // dispatches a click at this element
  Element* focus_leaf();      // the focused element when inside this subtree, else this

  // --- layout hook -------------------------------------------------------
  const Box& box() const { return box_; }
  void set_box(const Box& box) { box_ = box; }
  // Set by changes of layout-affecting properties and of the tree below;
  // layout clears it when it has placed the element.
  bool layout_dirty() const { return layout_dirty_; }
  bool subtree_layout_dirty() const { return layout_dirty_ || child_layout_dirty_; }
  void clear_layout_dirty() { layout_dirty_ = child_layout_dirty_ = false; }
  float dp_ratio() const;

  // --- layout results and geometry --------------------------------------
  const LayoutBox& layout() const { return layout_; }
  LayoutBox& layout_state() { return layout_; }  // written by layout
  float absolute_left() const { return box_.left; }
  float absolute_top() const { return box_.top; }
  // The padding box without the scroll bars, relative to the border box.
  float client_left() const { return layout_.border.left; }
  float client_top() const { return layout_.border.top; }
  float client_width() const;
  float client_height() const;
  // The border box relative to the offset parent's padding box, where layout
  // placed it, however far the containers up to that parent have scrolled.
  Element* offset_parent() const;
  float offset_left() const;
  float offset_top() const;
  float offset_width() const { return box_.width; }
  float offset_height() const { return box_.height; }
  float scroll_left() const { return layout_.scroll_left; }
  float scroll_top() const { return layout_.scroll_top; }
  float scroll_width() const { return layout_.scroll_width; }
  float scroll_height() const { return layout_.scroll_height; }
  // Clamped to the scrollable range; descendants move at once.
  void set_scroll_left(float value);
  void set_scroll_top(float value);
  // Scrolls every clipping ancestor by the least amount that shows this
  // element; smooth scrolls advance on each Context::update.
  void scroll_into_view(bool smooth = false);
  // The scroll bar elements ("scrollbarvertical" / "scrollbarhorizontal",
  // each holding a "slidertrack" and a "sliderbar"), styled by the sheets;
  // null until layout shows one.
  Element* scrollbar(bool vertical) const { return scrollbars_[vertical ? 1 : 0].get(); }
  Element* ensure_scrollbar(bool vertical);  // made by layout when a bar shows

  // Replaced elements (images, vector pictures) report their intrinsic size
  // in pixels; its ratio is kept when only one dimension is set.
  virtual bool intrinsic_size(float& width, float& height) { return false; }
  // Draws the element's own content after its background and border.
  virtual void paint_content(Painter& painter) {}

  // Lifetime token: null once the element is destroyed.
  const std::shared_ptr<Element*>& handle() const { return handle_; }

 protected:
  Element(std::string tag, bool text);
  // Called after attributes change (names of the changed ones). Overrides
  // call the base first: it keeps classes, id, style and listeners in step.
  virtual void on_attribute_change(const std::vector<std::string>& changed);
  // Called after a child joined this element's children.
  virtual void on_child_add(Element* child) {}
  // Called on every ancestor of an element that joined the tree below it.
  virtual void on_descendant_add(Element* descendant) {}
  // Called after a restyle with the properties whose values changed.
  virtual void on_style_change(const PropertyIdSet& changed) {}
  // Layout of this element must run again (its ancestors learn of it).
  void mark_layout_dirty();

 private:
  friend class Document;
  friend class Context;
  friend class LayoutEngine;
  friend class LayoutEngineImpl;
  friend class TreePrefetch;

  enum Dirty : std::uint8_t {
    kRematch = 1,          // re-run selector matching for this element
    kRematchSubtree = 2,   // ... and for every descendant
    kRecascade = 4,        // inline properties changed
    kChildDirty = 8,       // some descendant carries a flag
  };
  void mark_dirty(std::uint8_t flags);
  Element* parent_in_document() const;  // null at a document
  void set_owner_document(Document* document);
  void restyle(bool rematch, bool rematch_subtree, bool inherited_changed, std::size_t& count);
  enum class Feature { Class, PseudoClass, Attribute };
  void selector_feature_changed(Feature kind, std::string_view name);
  void fire_listeners(Event& event, EventPhase phase);
  const StyleSheetContainer* style_sheet() const;

  struct ListenerEntry {
    EventId id;
    std::shared_ptr<EventListener*> listener;
    bool capture;
  };

  // What the walks of the tree read (restyling, layout, placing and
  // painting) comes first, side by side; the rest after it.
  Element* parent_ = nullptr;
  Document* owner_document_ = nullptr;
  std::vector<ElementPtr> children_;
  std::array<ElementPtr, 2> scrollbars_;  // horizontal, vertical: owned, not children
  std::uint8_t dirty_ = kRematch;
  const bool text_node_;   // a TextElement
  const bool line_break_;  // a "br": layout's forced break, known without the tag
  bool layout_dirty_ = true;
  bool child_layout_dirty_ = false;
  // While kChildDirty is set: the one child (or scroll bar) below which
  // the flags lie, so that a restyle after a single change visits one
  // child of a long list rather than all; null when several may be dirty.
  Element* dirty_child_ = nullptr;
  Box box_;
  // What this box's last layout was given: a box given the same again,
  // with nothing changed below it, keeps its layout.
  struct LayoutMemo {
    float border_w = 0, border_h = 0, cb_w = 0, cb_h = 0;
    float dp_ratio = 0;
    // Out-of-flow boxes below it are laid out by an ancestor, which must
    // find them listed: it lays out at every run.
    bool always = false;
    bool kept = false;  // kept its layout in that run
    bool block_child = false;  // laid out as a block of a flow, where margins collapse through it
    std::uint64_t fonts = 0;  // font set version
    std::uint64_t run = 0;    // the layout run that laid it out; 0: none to keep
    // Min- and max-content widths worked out in the run named beside each.
    float intrinsic[2] = {0, 0};
    std::uint64_t intrinsic_run[2] = {0, 0};
    // The inline flow that last placed it (0: none) and its box there: a
    // flow finds its boxes without a map of its own.
    std::uint64_t flow = 0;
    std::uint32_t flow_box = 0;
  } layout_memo_;
  LayoutBox layout_;
  // What layout reads of the computed values for every box, side by side
  // (a copy made by each restyle): the edges, sizes and insets as numbers
  // and units, and the keywords that choose how the box lays out. Equal
  // copies are one, shared: the rows of a long list hold a pointer each to
  // the few their elements' styles give, which stay in the cache, rather
  // than a copy each (a list's records would not).
  struct BoxStyle {
    enum : std::uint8_t { MarginTop, PaddingTop = 4, BorderTop = 8, Width = 12, Height, MinWidth, MinHeight, MaxWidth,
                          MaxHeight, Inset, FlexBasis = Inset + 4, RowGap, ColumnGap, FontSize, LetterSpacing,
                          LineHeight, Count };
    // Edges and insets: top, right, bottom, left.
    float number[Count] = {};
    Unit unit[Count] = {};
    // Keywords are indices into short lists: a byte each keeps the copy
    // within fewer cache lines.
    std::uint8_t display = 0, position = 0, box_sizing = 0, overflow_x = 0, overflow_y = 0, text_align = 0;
    std::uint8_t flex_direction = 0, flex_wrap = 0, align_items = 0, align_self = 0, align_content = 0;
    std::uint8_t justify_content = 0, white_space = 0, overflow_wrap = 0, text_transform = 0, font_style = 0;
    int font_weight = 0;
    float flex_grow = 0, flex_shrink = 0;
    std::string font_family;
    bool operator==(const BoxStyle&) const = default;
  };
  std::shared_ptr<const BoxStyle> box_style_;
  const BoxStyle& box_style() const { return *box_style_; }
  static std::shared_ptr<const BoxStyle> shared_box_style(const BoxStyle& style);
  // The face of the text style last worked out, for its size and font set
  // (fonts 0: none kept): text is measured many times a layout run.
  struct TextStyleMemo {
    FontFace* face = nullptr;
    int size_key = 0;  // the size the face was found for, in 1/64 px
    std::uint64_t fonts = 0;
  };
  mutable TextStyleMemo text_style_memo_;
  friend TextStyle text_style(const Element& element, float dp_ratio);
  friend class InlineFlow;
  void refresh_box_style();
  // Out of line, made at the first restyle: the values are read a few at a
  // time, and a small record keeps the tree's walks within the cache.
  std::unique_ptr<ComputedValues> computed_;

  std::string tag_;
  std::string id_;
  std::map<std::string, std::string, std::less<>> attributes_;
  std::vector<std::string> classes_;
  std::vector<std::string> pseudo_classes_;
  std::vector<std::pair<PropertyId, Property>> inline_;  // sorted by id
  std::vector<ListenerEntry> listeners_;

  std::vector<const StyleRule*> matched_;
  std::shared_ptr<Element*> handle_;
};

// A run of text inside an element.
class TextElement : public Element {
 public:
  explicit TextElement(std::string text) : Element("#text", true), text_(std::move(text)) {}
  const std::string& text() const { return text_; }
  void set_text(std::string text);

  // The text's words, spaces and breaks with their widths as layout last
  // measured them, and what they were measured with: layout measures the
  // same text several times a run, and again in the next run when neither
  // the text nor its font changed.
  // A token's text is a range of `chars` (the text as transformed, its
  // white space as drawn): sixteen bytes a token rather than a string each,
  // so that a long page's tokens stay within the cache.
  struct MeasuredToken {
    std::uint8_t kind;  // word, space, break
    std::uint32_t start, length;
    float width;
  };
  struct Measured {
    const void* face = nullptr;
    float letter_spacing = 0;
    int white_space = -1, transform = -1;
    std::uint64_t fonts = 0;
    std::vector<MeasuredToken> tokens;
    std::string chars;
    std::string_view text(const MeasuredToken& t) const { return std::string_view(chars).substr(t.start, t.length); }
  };
  Measured& measured() const { return measured_; }
  // A fragment's text, from the characters it was laid out from: they
  // stay until the text is measured again, which drops the fragments.
  std::string_view fragment_text(const TextFragment& f) const {
    std::string_view chars(measured_.chars);
    return f.start <= chars.size() ? chars.substr(f.start, f.length) : std::string_view();
  }

 private:
  friend class TreePrefetch;
  std::string text_;
  mutable Measured measured_;
};

}  // namespace uidoc
