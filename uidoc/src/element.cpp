/*
 * Keeps the element tree, its styles and its events in step. Changes to attributes, classes,
 * pseudo-classes and properties store the new value and set dirty flags, which mark_dirty reports
 * up to the document; the next computed or update_styles call restyles from the top down, parents
 * first because children inherit resolved values. Elements with equal box values share one
 * immutable BoxStyle through a table under a mutex. Elements and listeners are reached through
 * handles that turn null on destruction, so event code can remove or destroy them while an event
 * is under way.
 */
#include "uidoc/element.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "text_util.h"
#include "uidoc/context.h"
#include "uidoc/declaration.h"
#include "uidoc/document.h"
#include "uidoc/factory.h"
#include "uidoc/input.h"
#include "uidoc/markup.h"

namespace uidoc {
namespace {

// An arrow key moves the focus to the element that `from`'s nav property for
// its direction names as "#id", when that element is in the same document,
// shown (it and its ancestors) and can take the focus. "none", "auto" and
// the other keywords name no element: the key goes on to the ancestors.
bool follow_nav_target(Element& from, int key) {
  PropertyId nav;
  switch (static_cast<Key>(key)) {
    case Key::Up: nav = PropertyId::NavUp; break;
    case Key::Right: nav = PropertyId::NavRight; break;
    case Key::Down: nav = PropertyId::NavDown; break;
    case Key::Left: nav = PropertyId::NavLeft; break;
    default: return false;
  }
  const Property& value = from.property(nav);
  if (value.unit != Unit::String) return false;
  std::string_view text = value.get_string();
  Document* document = from.owner_document();
  // At least one character must follow '#': element_by_id with an empty id would match the first
  // element that has none.
  if (text.size() < 2 || text.front() != '#' || !document) return false;
  Element* target = document->element_by_id(text.substr(1));
  if (!target || target == &from) return false;
  // The search began at document, so walking up from target is sure to reach it. The document's
  // own visibility is not tested.
  for (Element* e = target; e != document; e = e->parent())
    if (!e->is_visible()) return false;
  return target->focus(true);
}

}  // namespace

ComputedValues::ComputedValues() {
  for (std::size_t i = 0; i < property_count; ++i) values_[i] = property_default(static_cast<PropertyId>(i));
}

const ComputedValues& ComputedValues::defaults() {
  static const ComputedValues values;
  return values;
}

Element::Element(std::string tag) : Element(std::move(tag), false) {}

// Members are initialised in the order the class declares them, whatever the order here:
// line_break_ reads tag, so it must be declared before tag_, which moves from it. handle_ is the
// shared pointer others keep to learn of the element's end.
Element::Element(std::string tag, bool text)
    : text_node_(text), line_break_(!text && tag == "br"), tag_(std::move(tag)),
      handle_(std::make_shared<Element*>(this)) {
  refresh_box_style();
}

namespace {

// The shared copies, found by their values; entries whose copy went are
// swept when the table has doubled since the last sweep.
struct BoxStyleTable {
  std::mutex mutex;
  std::unordered_multimap<std::size_t, std::weak_ptr<const void>> entries;
  std::size_t swept_at = 64;
};

// Styles that compare equal must hash equal, or shared_box_style would keep two copies of one
// style. A field left out here would only cost more comparisons.
template <class T>
std::size_t hash_box_style(const T& s) {
  std::size_t h = 0;
  auto mix = [&](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  // Equal numbers hash alike (0 and -0 compare equal).
  for (float v : s.number) mix(v == 0 ? 0 : std::hash<float>{}(v));
  for (Unit u : s.unit) mix(static_cast<std::size_t>(u));
  for (int k : {s.display, s.position, s.box_sizing, s.overflow_x, s.overflow_y, s.text_align, s.flex_direction,
                s.flex_wrap, s.align_items, s.align_self, s.align_content, s.justify_content, s.white_space,
                s.overflow_wrap, s.text_transform, s.font_style})
    mix(static_cast<std::size_t>(k));
  mix(static_cast<std::size_t>(s.font_weight));
  mix(s.flex_grow == 0 ? 0 : std::hash<float>{}(s.flex_grow));
  mix(s.flex_shrink == 0 ? 0 : std::hash<float>{}(s.flex_shrink));
  mix(std::hash<std::string>{}(s.font_family));
  return h;
}

}  // namespace

// Returns the live copy equal to style, making one if needed. The table holds weak references, so
// a copy goes when the last element using it lets go.
std::shared_ptr<const Element::BoxStyle> Element::shared_box_style(const BoxStyle& style) {
  // Never destroyed: elements that outlive static destruction still let go of theirs.
  static BoxStyleTable& table = *new BoxStyleTable;
  std::size_t h = hash_box_style(style);
  // Documents restyled on different threads share this table. The hash above reads only style and
  // needs no lock.
  std::lock_guard lock(table.mutex);
  auto [first, last] = table.entries.equal_range(h);
  for (auto it = first; it != last; ++it)
    if (auto held = it->second.lock()) {
      // The cast back fits because entries come from the emplace below alone. Different styles can
      // share a hash, so the comparison decides.
      auto candidate = std::static_pointer_cast<const BoxStyle>(held);
      if (*candidate == style) return candidate;
    }
  auto made = std::make_shared<const BoxStyle>(style);
  // The sweep leaves room to double: 64 entries with 10 gone leave 54 and set the next sweep at
  // 108, so its cost is spread over many insertions.
  if (table.entries.size() >= table.swept_at) {
    std::erase_if(table.entries, [](const auto& entry) { return entry.second.expired(); });
    table.swept_at = std::max<std::size_t>(64, table.entries.size() * 2);
  }
  table.entries.emplace(h, std::static_pointer_cast<const void>(made));
  return made;
}

void Element::refresh_box_style() {
  const ComputedValues& c = resolved();
  // Must list the properties in the order of BoxStyle's indices, Count of them. A missing entry
  // would still compile and stand for PropertyId value 0.
  static constexpr PropertyId lengths[BoxStyle::Count] = {
      PropertyId::MarginTop, PropertyId::MarginRight, PropertyId::MarginBottom, PropertyId::MarginLeft,
      PropertyId::PaddingTop, PropertyId::PaddingRight, PropertyId::PaddingBottom, PropertyId::PaddingLeft,
      PropertyId::BorderTopWidth, PropertyId::BorderRightWidth, PropertyId::BorderBottomWidth,
      PropertyId::BorderLeftWidth, PropertyId::Width, PropertyId::Height, PropertyId::MinWidth,
      PropertyId::MinHeight, PropertyId::MaxWidth, PropertyId::MaxHeight, PropertyId::Top, PropertyId::Right,
      PropertyId::Bottom, PropertyId::Left, PropertyId::FlexBasis, PropertyId::RowGap, PropertyId::ColumnGap,
      PropertyId::FontSize, PropertyId::LetterSpacing, PropertyId::LineHeight};
  BoxStyle s;
  for (std::size_t i = 0; i < BoxStyle::Count; ++i) {
    s.number[i] = c[lengths[i]].get_float();
    s.unit[i] = c[lengths[i]].unit;
  }
  // Keyword indices are narrowed to a byte, so those stored this way must stay below 256. The font
  // weight further down is not narrowed, as it can be as high as 1000.
  s.display = static_cast<std::uint8_t>(c.keyword(PropertyId::Display));
  s.position = static_cast<std::uint8_t>(c.keyword(PropertyId::Position));
  s.box_sizing = static_cast<std::uint8_t>(c.keyword(PropertyId::BoxSizing));
  s.overflow_x = static_cast<std::uint8_t>(c.keyword(PropertyId::OverflowX));
  s.overflow_y = static_cast<std::uint8_t>(c.keyword(PropertyId::OverflowY));
  s.text_align = static_cast<std::uint8_t>(c.keyword(PropertyId::TextAlign));
  s.flex_direction = static_cast<std::uint8_t>(c.keyword(PropertyId::FlexDirection));
  s.flex_wrap = static_cast<std::uint8_t>(c.keyword(PropertyId::FlexWrap));
  s.align_items = static_cast<std::uint8_t>(c.keyword(PropertyId::AlignItems));
  s.align_self = static_cast<std::uint8_t>(c.keyword(PropertyId::AlignSelf));
  s.align_content = static_cast<std::uint8_t>(c.keyword(PropertyId::AlignContent));
  s.justify_content = static_cast<std::uint8_t>(c.keyword(PropertyId::JustifyContent));
  s.flex_grow = c.number(PropertyId::FlexGrow);
  s.flex_shrink = c.number(PropertyId::FlexShrink);
  s.white_space = static_cast<std::uint8_t>(c.keyword(PropertyId::WhiteSpace));
  s.overflow_wrap = static_cast<std::uint8_t>(c.keyword(PropertyId::OverflowWrap));
  s.text_transform = static_cast<std::uint8_t>(c.keyword(PropertyId::TextTransform));
  s.font_style = static_cast<std::uint8_t>(c.keyword(PropertyId::FontStyle));
  s.font_weight = c[PropertyId::FontWeight].get_int();
  s.font_family = c[PropertyId::FontFamily].get_string();
  // Most restyles leave the copy as it was.
  if (box_style_ && *box_style_ == s) return;
  // Before its first restyle an element has the defaults' copy: no table look-up.
  static const std::shared_ptr<const BoxStyle> defaults = shared_box_style(s);
  // defaults is filled by the first call in the program, which comes from an Element constructor,
  // ahead of any restyle. The text memo is reset only together with a changed copy; the return
  // above keeps both.
  box_style_ = *defaults == s ? defaults : shared_box_style(s);
  text_style_memo_.fonts = 0;
}

// The handle is cleared first, so code reached from on_detach or from the children's destructors
// already finds this element gone through it. Listeners are told while the members still exist,
// and those destroyed earlier are skipped.
Element::~Element() {
  *handle_ = nullptr;
  for (auto& entry : listeners_)
    if (auto* l = *entry.listener) l->on_detach(this);
  listeners_.clear();
  children_.clear();
}

Context* Element::context() const { return owner_document_ ? owner_document_->document_context() : nullptr; }

float Element::dp_ratio() const {
  auto* ctx = context();
  return ctx ? ctx->density_independent_pixel_ratio() : 1.0f;
}

// --- tree ------------------------------------------------------------------

void Element::set_owner_document(Document* document) {
  // An element that already has this owner ends the recursion, which counts on its subtree having
  // it too.
  if (owner_document_ == document) return;
  owner_document_ = document;
  for (auto& c : children_) c->set_owner_document(document);
  for (auto& bar : scrollbars_)
    if (bar) bar->set_owner_document(document);
}

Element* Element::append_child(ElementPtr child) { return insert_before(std::move(child), nullptr); }

// Takes ownership of child and returns it as a plain pointer. A null adjacent, or one that is not
// a child here, matches nothing and the child goes last. A Document is not given a new owner,
// since it is its own.
Element* Element::insert_before(ElementPtr child, Element* adjacent) {
  if (!child) return nullptr;
  Element* raw = child.get();
  raw->parent_ = this;
  if (!dynamic_cast<Document*>(raw)) raw->set_owner_document(owner_document_);
  auto it = std::find_if(children_.begin(), children_.end(), [&](const ElementPtr& c) { return c.get() == adjacent; });
  children_.insert(it, std::move(child));
  raw->mark_dirty(kRematch | kRematchSubtree);
  raw->mark_layout_dirty();
  mark_layout_dirty();
  on_child_add(raw);
  // The child may have moved on; tell whoever holds it now.
  auto alive = raw->handle();
  for (Element* p = raw->parent_; *alive && p; p = p->parent_) p->on_descendant_add(raw);
  return raw;
}

ElementPtr Element::remove_child(Element* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const ElementPtr& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  // The context hears of the removal while child is still linked, so parents and document can
  // still be followed from it.
  if (auto* ctx = context()) ctx->element_detached(child, this);
  ElementPtr out = std::move(*it);
  children_.erase(it);
  // dirty_child_ must not outlive the child. With it null and the flag still set, restyle visits
  // all the children.
  if (dirty_child_ == child) dirty_child_ = nullptr;
  out->parent_ = nullptr;
  if (!dynamic_cast<Document*>(out.get())) out->set_owner_document(nullptr);
  mark_layout_dirty();
  return out;
}

// Goes through remove_child so that a context hears of each child. The returned pointer is dropped
// at once, which destroys the child.
void Element::remove_all_children() {
  while (!children_.empty()) remove_child(children_.back().get());
}

bool Element::contains(const Element* other) const {
  for (; other; other = other->parent_)
    if (other == this) return true;
  return false;
}

// Depth first with this element before its children, so of duplicate ids the first in document
// order wins.
Element* Element::element_by_id(std::string_view id) {
  if (id_ == id) return this;
  for (auto& c : children_)
    if (auto* found = c->element_by_id(id)) return found;
  return nullptr;
}

// --- attributes ---------------------------------------------------------------

const std::string* Element::attribute(std::string_view name) const {
  auto it = attributes_.find(name);
  return it == attributes_.end() ? nullptr : &it->second;
}

void Element::set_attribute(std::string_view name, std::string_view value) {
  auto it = attributes_.find(name);
  if (it != attributes_.end() && it->second == value) return;
  attributes_.insert_or_assign(std::string(name), std::string(value));
  on_attribute_change({std::string(name)});
}

void Element::remove_attribute(std::string_view name) {
  auto it = attributes_.find(name);
  if (it == attributes_.end()) return;
  attributes_.erase(it);
  on_attribute_change({std::string(name)});
}

void Element::on_attribute_change(const std::vector<std::string>& changed) {
  for (const auto& name : changed) {
    const std::string* value = attribute(name);
    if (name == "class") {
      set_class_names(value ? *value : std::string_view{});
    } else if (name == "id") {
      id_ = value ? *value : std::string();
      mark_dirty(kRematch | kRematchSubtree);
    } else if (name == "style") {
      if (value) {
        // What the style refuses is reported with the document's other
        // load errors; the rest of it applies.
        std::vector<std::string> errors;
        for (auto& [id, prop] : parse_declaration_block(*value, &errors)) set_property(id, prop);
        const Document* doc = owner_document();
        for (const auto& e : errors)
          log_message((doc && !doc->source_url().empty() ? doc->source_url() + ": " : std::string()) + "style of <" +
                      tag_ + (id_.empty() ? "" : " id=\"" + id_ + "\"") + ">: " + e);
      }
    } else {
      // onclick gives the event name click. An unknown name or a missing instancer adds no
      // listener, but selectors still see the attribute.
      if (value && name.size() > 2 && name.starts_with("on")) {
        EventId id = event_id(std::string_view(name).substr(2));
        auto* instancer = event_listener_instancer();
        if (id != EventId::Invalid && instancer)
          if (auto* listener = instancer->instance_event_listener(*value, this)) add_event_listener(id, listener);
      }
      selector_feature_changed(Feature::Attribute, name);
    }
  }
}

// --- classes and pseudo-classes ------------------------------------------------

const StyleSheetContainer* Element::style_sheet() const {
  return owner_document_ ? owner_document_->style_sheet_container().get() : nullptr;
}

// Marks the subtree only if the sheet has selectors where this name affects descendants; otherwise
// the element alone is matched again. A class change counts as a change of the class attribute
// too, because set_class rewrites it.
void Element::selector_feature_changed(Feature kind, std::string_view name) {
  const auto* sheet = style_sheet();
  bool descendants =
      sheet && (kind == Feature::Class ? sheet->class_affects_descendants(name) ||
                                             sheet->attribute_affects_descendants("class")
                : kind == Feature::PseudoClass ? sheet->pseudo_class_affects_descendants(name)
                                               : sheet->attribute_affects_descendants(name));
  mark_dirty(descendants ? kRematch | kRematchSubtree : kRematch);
}

namespace {
bool set_flag(std::vector<std::string>& list, std::string_view name, bool on) {
  auto it = std::find(list.begin(), list.end(), name);
  if (on == (it != list.end())) return false;
  if (on) list.emplace_back(name);
  else list.erase(it);
  return true;
}
}  // namespace

void Element::set_class(std::string_view name, bool on) {
  if (!set_flag(classes_, name, on)) return;
  // The "class" attribute follows, so attribute selectors see the same list.
  if (classes_.empty()) attributes_.erase("class");
  else attributes_.insert_or_assign("class", class_names());
  selector_feature_changed(Feature::Class, name);
}

bool Element::is_class_set(std::string_view name) const {
  return std::find(classes_.begin(), classes_.end(), name) != classes_.end();
}

void Element::set_class_names(std::string_view names) {
  // next holds copies of the tokens, which matters because names may point into the class
  // attribute that set_class rewrites below.
  std::vector<std::string> next;
  for (auto token : detail::split_top_level(names, ' '))
    if (std::find(next.begin(), next.end(), token) == next.end()) next.emplace_back(token);
  // Walks a copy, as set_class erases from classes_. Going from "a b" to "b c c" removes a and
  // adds c once; b is not touched and marks nothing dirty.
  for (auto& old : std::vector<std::string>(classes_))
    if (std::find(next.begin(), next.end(), old) == next.end()) set_class(old, false);
  for (auto& n : next) set_class(n, true);
}

std::string Element::class_names() const {
  std::string out;
  for (auto& c : classes_) out += (out.empty() ? "" : " ") + c;
  return out;
}

void Element::set_pseudo_class(std::string_view name, bool on) {
  if (set_flag(pseudo_classes_, name, on)) selector_feature_changed(Feature::PseudoClass, name);
}

bool Element::is_pseudo_class_set(std::string_view name) const {
  return std::find(pseudo_classes_.begin(), pseudo_classes_.end(), name) != pseudo_classes_.end();
}

// --- properties and styles -----------------------------------------------------

void Element::set_property(PropertyId id, const Property& value) {
  // inline_ is sorted by id with one entry per id; the binary searches in this section depend on
  // it.
  auto it = std::lower_bound(inline_.begin(), inline_.end(), id, [](auto& e, PropertyId k) { return e.first < k; });
  if (it != inline_.end() && it->first == id) {
    if (it->second.same_value(value) && it->second.specificity == value.specificity) return;
    it->second = value;
  } else {
    inline_.insert(it, {id, value});
  }
  mark_dirty(kRecascade);
}

bool Element::set_property(std::string_view name, std::string_view value) {
  Declarations parsed;
  std::string error;
  // parse_declaration is all or nothing, so a refused value changes no property, while a shorthand
  // such as margin sets several.
  if (!parse_declaration(name, value, parsed, &error)) {
    log_message(error);
    return false;
  }
  for (auto& [id, prop] : parsed) set_property(id, prop);
  return true;
}

void Element::remove_property(PropertyId id) {
  auto it = std::lower_bound(inline_.begin(), inline_.end(), id, [](auto& e, PropertyId k) { return e.first < k; });
  if (it == inline_.end() || it->first != id) return;
  inline_.erase(it);
  mark_dirty(kRecascade);
}

// Looks at inline values alone, not at rules or inheritance. The pointer goes into inline_, so do
// not keep it past the next set or removal.
const Property* Element::local_property(PropertyId id) const {
  auto it = std::lower_bound(inline_.begin(), inline_.end(), id, [](auto& e, PropertyId k) { return e.first < k; });
  return it != inline_.end() && it->first == id ? &it->second : nullptr;
}

// Marks stop at the document: each document is restyled and laid out on its
// own, so threads that change different documents never write one flag.
Element* Element::parent_in_document() const { return owner_document_ == this ? nullptr : parent_; }

// Sets the flags here and kChildDirty on the ancestors up to the document. The walk can stop at an
// ancestor flagged before, since those above it were flagged with it. dirty_child_ names the one
// child on the dirty path; null with the flag set means that all must be visited. If A is marked
// under P, P remembers A; marking B next clears that, and restyle goes through both.
void Element::mark_dirty(std::uint8_t flags) {
  dirty_ |= flags;
  Element* child = this;
  for (Element* p = parent_in_document(); p; child = p, p = p->parent_in_document()) {
    if (p->dirty_ & kChildDirty) {
      // Flagged before: through the same child, or now through two.
      if (p->dirty_child_ != child) p->dirty_child_ = nullptr;
      break;
    }
    p->dirty_ |= kChildDirty;
    p->dirty_child_ = child;
  }
}

void Element::mark_layout_dirty() {
  layout_dirty_ = true;
  for (Element* p = parent_in_document(); p && !p->child_layout_dirty_; p = p->parent_in_document())
    p->child_layout_dirty_ = true;
}

// Values depend on the element and what is above it, so only flags along that path make them
// stale; a dirty sibling or descendant does not. If one is found, the restyle starts at the top of
// the document and covers whatever else is dirty there.
const ComputedValues& Element::computed() {
  constexpr std::uint8_t own = kRematch | kRematchSubtree | kRecascade;
  Element* top = this;
  bool stale = dirty_ & own;
  for (Element* p = parent_in_document(); p; p = p->parent_in_document()) {
    stale = stale || (p->dirty_ & own);
    top = p;
  }
  if (stale) top->update_styles();
  return resolved();
}

// Tests this element alone: display none on an ancestor is not looked for, which is why
// follow_nav_target walks up itself.
bool Element::is_visible() {
  const auto& c = computed();
  return c.keyword(PropertyId::Display) != keyword::DisplayNone &&
         c.keyword(PropertyId::Visibility) == keyword::VisibilityVisible;
}

std::size_t Element::update_styles() {
  std::size_t count = 0;
  restyle(false, false, false, count);
  return count;
}

// Computes values from the top down. rematch and rematch_subtree come from above and are joined
// with the element's own flags. inherited_changed says that an inherited value of the parent
// changed, which calls for a new cascade but not for new matching. count grows by one for each
// element cascaded, not for each visited.
void Element::restyle(bool rematch, bool rematch_subtree, bool inherited_changed, std::size_t& count) {
  rematch = rematch || (dirty_ & (kRematch | kRematchSubtree));
  rematch_subtree = rematch_subtree || (dirty_ & kRematchSubtree);
  bool recascade = rematch || inherited_changed || (dirty_ & kRecascade);
  bool visit_children = rematch_subtree || (dirty_ & kChildDirty);
  // Only the flags of one child (or bar) to clear: the other children
  // would restyle nothing.
  Element* only = !rematch_subtree && (dirty_ & kChildDirty) ? dirty_child_ : nullptr;
  // The flags are cleared before the work starts, so a mark that on_style_change sets on this
  // element stays for the next pass.
  dirty_ = 0;
  dirty_child_ = nullptr;

  PropertyIdSet changed;
  if (recascade) {
    if (rematch) {
      if (const auto* sheet = style_sheet()) sheet->match(*this, matched_);
      else matched_.clear();
    }
    // Starts from the defaults; inherited values, then rules, then inline values are written over
    // them. Among rules the later one in matched_ wins.
    ComputedValues next;
    if (parent_) {
      const auto& inherited = inherited_properties();
      for (std::size_t i = 0; i < property_count; ++i)
        if (inherited[i]) next.values_[i] = parent_->resolved().values_[i];
    }
    for (const StyleRule* rule : matched_)
      for (const auto& [id, prop] : *rule->declarations) {
        Property& slot = next.values_[index_of(id)];
        slot = prop;
        slot.specificity = rule->selector.specificity;
      }
    for (const auto& [id, prop] : inline_) next.values_[index_of(id)] = prop;
    // Differences are found while the old values are still in place. refresh_box_style reads the
    // new ones, so it must follow the replacement.
    const ComputedValues& before = resolved();
    for (std::size_t i = 0; i < property_count; ++i)
      if (!next.values_[i].same_value(before.values_[i])) changed.set(i);
    if (computed_) *computed_ = std::move(next);
    else computed_ = std::make_unique<ComputedValues>(std::move(next));
    refresh_box_style();
    ++count;
    if (changed.any()) {
      if ((changed & layout_properties()).any()) mark_layout_dirty();
      on_style_change(changed);
    }
  }
  bool pass_on = (changed & inherited_properties()).any();
  // A single dirty child is visited directly. If it is a scrollbar, children_ is skipped and the
  // loop over scrollbars_ restyles it because of its own dirty_ flags.
  if (only && !pass_on) {
    if (only != scrollbars_[0].get() && only != scrollbars_[1].get()) only->restyle(false, false, false, count);
  } else if (visit_children || pass_on) {
    for (auto& c : children_) c->restyle(rematch_subtree, rematch_subtree, pass_on, count);
  }
  for (auto& bar : scrollbars_)
    if (bar && (visit_children || pass_on || bar->dirty_)) bar->restyle(rematch_subtree, rematch_subtree, pass_on, count);
}

// --- markup ------------------------------------------------------------------------

void Element::set_inner_markup(std::string_view markup) {
  remove_all_children();
  parse_markup(markup, *this);
}

std::string Element::text_content() const {
  if (is_text()) return static_cast<const TextElement*>(this)->text();
  std::string out;
  for (auto& c : children_) out += c->text_content();
  return out;
}

void TextElement::set_text(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  // Measured again at the next layout; the characters stay until then,
  // as the last layout's fragments are ranges of them.
  measured_.face = nullptr;
  measured_.letter_spacing = 0;
  measured_.white_space = measured_.transform = -1;
  measured_.fonts = 0;
  mark_layout_dirty();
}

// --- events ------------------------------------------------------------------------

void Element::add_event_listener(EventId id, EventListener* listener, bool in_capture_phase) {
  // The entry holds the listener's handle and does not own the listener. Adding the same one twice
  // makes it fire twice.
  if (!listener) return;
  listeners_.push_back({id, listener->handle(), in_capture_phase});
  listener->on_attach(this);
}

void Element::remove_event_listener(EventId id, EventListener* listener, bool in_capture_phase) {
  auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const ListenerEntry& e) {
    return e.id == id && *e.listener == listener && e.capture == in_capture_phase;
  });
  if (it == listeners_.end()) return;
  listeners_.erase(it);
  listener->on_detach(this);
}

void Element::fire_listeners(Event& event, EventPhase phase) {
  event.current_ = this;
  event.phase_ = phase;
  // Listeners run from a snapshot, because one may add or remove others; those added meanwhile
  // wait for the next firing. At the target, capture and other listeners run together in the order
  // of registration.
  std::vector<ListenerEntry> entries;
  for (auto& e : listeners_)
    if (e.id == event.id() && (phase == EventPhase::Target || e.capture == (phase == EventPhase::Capture)))
      entries.push_back(e);
  std::shared_ptr<Element*> self = handle_;
  for (auto& entry : entries) {
    // A listener may have destroyed this element. self is a local copy that survives this, and
    // once it holds null no member may be touched.
    if (!*self || event.immediate_stopped_) return;
    EventListener* listener = *entry.listener;
    // Skip listeners destroyed or removed by an earlier one.
    bool registered = std::any_of(listeners_.begin(), listeners_.end(), [&](const ListenerEntry& e) {
      return e.listener == entry.listener && e.id == entry.id && e.capture == entry.capture;
    });
    if (listener && registered) listener->process_event(event);
  }
  if (!*self) return;
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [](auto& e) { return !*e.listener; }),
                   listeners_.end());
}

bool Element::dispatch_event(EventId id, Parameters parameters) {
  Event event(id, this, std::move(parameters));
  // The path is fixed before the first listener runs, so moving elements does not change the
  // route, and destroyed ones are skipped. Index 0 is the target. With three elements the capture
  // loop visits 2, then 1, the outermost first.
  std::vector<std::shared_ptr<Element*>> path;
  for (Element* e = this; e; e = e->parent_) path.push_back(e->handle_);
  for (std::size_t i = path.size(); i-- > 1 && event.is_propagating();)
    if (Element* e = *path[i]) e->fire_listeners(event, EventPhase::Capture);
  if (event.is_propagating())
    if (Element* e = *path[0]) e->fire_listeners(event, EventPhase::Target);
  // A key the target's own listeners left alone follows its nav property
  // before any ancestor (a document's own arrow-key navigation) hears it.
  if (id == EventId::Keydown && event.is_propagating())
    if (Element* e = *path[0]; e && follow_nav_target(*e, event.parameter("key_identifier", 0)))
      event.stop_propagation();
  if (event_bubbles(id))
    for (std::size_t i = 1; i < path.size() && event.is_propagating(); ++i)
      if (Element* e = *path[i]) e->fire_listeners(event, EventPhase::Bubble);
  // False means that a listener or a followed nav target stopped the event.
  return event.is_propagating();
}

// --- focus ---------------------------------------------------------------------------

bool Element::focus(bool focus_visible) {
  auto* ctx = context();
  return ctx && ctx->set_focus(this, focus_visible);
}

// Does nothing unless the focus is in this subtree. The focus then goes to the nearest ancestor
// that accepts it.
void Element::blur() {
  auto* ctx = context();
  if (!ctx || !contains(ctx->focus_element())) return;
  for (Element* p = parent_; p; p = p->parent_)
    if (ctx->set_focus(p, false)) return;
}

void Element::click() { dispatch_event(EventId::Click); }

Element* Element::focus_leaf() {
  auto* ctx = context();
  Element* f = ctx ? ctx->focus_element() : nullptr;
  return f && contains(f) ? f : this;
}

}  // namespace uidoc
