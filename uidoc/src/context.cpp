/*
 * Runs a tree of documents under one hidden root element and turns host input into events on their
 * elements. The host feeds in mouse, key and text input, calls update to bring styles, layout,
 * scrolling and hover up to date, then render to paint. Hit testing reads the boxes of the last
 * layout, and its result is kept as the hover chain, from which presses, releases and wheel turns
 * take their target. Focus, hover, pressed and drag state hold plain element pointers, so
 * element_detached has to clear them before a subtree goes away. Listeners may destroy elements
 * during a dispatch, so code that goes on afterwards holds a handle and looks at it again.
 */
#include "uidoc/context.h"

#include <algorithm>
#include <cstdlib>

#include "uidoc/factory.h"
#include "layout.h"
#include "text_layout.h"
#include "uidoc/markup.h"
#include "uidoc/paint.h"

namespace uidoc {
namespace {

using Handle = std::shared_ptr<Element*>;

// Lists the leaf first and its ancestors outward, leaving out stop_before. Handles rather than
// pointers are kept because the chain is read again after events, when a destroyed element's
// handle reads null.
std::vector<Handle> chain_of(Element* leaf, const Element* stop_before) {
  std::vector<Handle> chain;
  for (Element* e = leaf; e && e != stop_before; e = e->parent()) chain.push_back(e->handle());
  return chain;
}

// Compares what the handles point to now, so e must not be null: it would match the handle of a
// destroyed element.
bool chain_has(const std::vector<Handle>& chain, Element* e) {
  return std::any_of(chain.begin(), chain.end(), [&](const Handle& h) { return *h == e; });
}

std::vector<Handle> handles_of(const std::vector<Element*>& elements) {
  std::vector<Handle> out;
  for (auto* e : elements) out.push_back(e->handle());
  return out;
}

// Calls fn for each element still alive at its turn: handlers of earlier
// events may destroy later ones.
template <class Fn>
void for_each_live(const std::vector<Handle>& handles, Fn fn) {
  for (auto& h : handles)
    if (*h) fn(*h);
}

}  // namespace

Context::Context(std::string name, int width, int height)
    : name_(std::move(name)), width_(width), height_(height), root_(std::make_unique<Element>("#root")) {
  // Focus on the root stands for no focus at all; the key and text functions report input as not
  // taken while it is there.
  focus_ = root_.get();
}

// Unloads from the last document to the first, each with its unload notification, while the root
// and the rest of the context still exist. The loop ends because each unload takes one child off
// the root.
Context::~Context() {
  while (root_->child_count()) unload_document(static_cast<Document*>(root_->child(root_->child_count() - 1)));
}

// Only marks the documents; the new size reaches their layout at the next update. An unchanged
// size costs no layout.
void Context::set_dimensions(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  for (std::size_t i = 0; i < root_->child_count(); ++i) root_->child(i)->mark_layout_dirty();
}

void Context::set_density_independent_pixel_ratio(float ratio) {
  if (ratio == dp_ratio_) return;
  dp_ratio_ = ratio;
  for (std::size_t i = 0; i < root_->child_count(); ++i) root_->child(i)->mark_layout_dirty();
}

// The load notification goes out at once, while the document is still empty; the caller adds
// content afterwards.
Document* Context::create_document(std::string_view tag) {
  auto* doc = static_cast<Document*>(root_->append_child(std::make_unique<Document>(this, std::string(tag))));
  notify_document_load(doc);
  return doc;
}

Document* Context::load_document(std::string_view markup, std::string source_url) {
  // Style blocks go to the document's sheet, the rest is its content.
  std::string sheet_text, body;
  // Each round copies the markup before a style block to the body and the block's text to the
  // sheet. A block without its closing tag ends the loop, and everything from its opening tag on
  // stays in the body.
  std::size_t pos = 0;
  while (true) {
    std::size_t open = markup.find("<style", pos);
    if (open == std::string_view::npos) break;
    std::size_t start = markup.find('>', open);
    std::size_t close = start == std::string_view::npos ? start : markup.find("</style>", start);
    if (close == std::string_view::npos) break;
    body.append(markup.substr(pos, open - pos));
    sheet_text.append(markup.substr(start + 1, close - start - 1)).push_back('\n');
    // Steps over the 8 characters of the closing style tag.
    pos = close + 8;
  }
  body.append(markup.substr(pos));

  std::string tag = "body";
  std::string_view content = body;
  std::vector<std::pair<std::string, std::string>> attributes;
  if (std::size_t b = body.find("<body"); b != std::string::npos) {
    std::size_t end_open = body.find('>', b);
    std::size_t close = body.rfind("</body>");
    if (end_open != std::string::npos) {
      // Parses the body tag alone, closed at once, in a throwaway element, so that its attributes
      // go through the same parser as other markup. They are copied out because the holder dies at
      // the end of this block.
      auto holder = std::make_unique<Element>("#holder");
      parse_markup(body.substr(b, end_open - b + 1) + "</body>", *holder);
      if (holder->child_count() == 1)
        for (auto& [k, v] : holder->child(0)->attributes()) attributes.emplace_back(k, v);
      // Takes what lies between the end of the opening tag and the last closing tag, or the end of
      // the text if there is none. With a 6-character opening tag and "Hi" after it, end_open is 5
      // and close is 8, so the length is 8 - 5 - 1 = 2. The view points into body, which must stay
      // unchanged until the content has been parsed.
      content = std::string_view(body).substr(end_open + 1,
                                              (close == std::string::npos || close < end_open ? body.size() : close) -
                                                  end_open - 1);
    }
  }
  // The document joins the root before its content is parsed. Attributes and sheet come next, then
  // the content, and the load notification last, so that its receivers find the document complete.
  auto* doc = static_cast<Document*>(root_->append_child(std::make_unique<Document>(this, tag)));
  doc->set_source_url(std::move(source_url));
  for (auto& [k, v] : attributes) doc->set_attribute(k, v);
  if (!sheet_text.empty()) {
    // Errors in the sheet are logged and don't stop the load.
    std::vector<std::string> errors;
    doc->set_style_sheet_container(StyleSheetContainer::parse(sheet_text, doc->source_url(), &errors));
    for (auto& e : errors) log_message(e);
  }
  parse_markup(content, *doc);
  notify_document_load(doc);
  return doc;
}

// Null, or a document that is not a child of this root, is ignored. The notification comes first,
// while the document is still in the tree, then focus, hover and drag let go of it.
void Context::unload_document(Document* document) {
  if (!document || document->parent() != root_.get()) return;
  notify_document_unload(document);
  element_detached(document, root_.get());
  auto& order = root_->children_;
  auto it = std::find_if(order.begin(), order.end(), [&](const ElementPtr& e) { return e.get() == document; });
  // Ownership moves to a local before the slot is erased, so the document is destroyed on return,
  // when the child list no longer has a trace of it.
  ElementPtr owned = std::move(*it);
  order.erase(it);
}

std::size_t Context::document_count() const { return root_->child_count(); }
// The cast holds because only documents are appended to the root.
Document* Context::document(std::size_t index) const { return static_cast<Document*>(root_->child(index)); }

Element* Context::focus_element() const { return focus_ ? focus_ : root_.get(); }
Element* Context::hover_element() const { return hover_chain_.empty() ? nullptr : hover_chain_.front(); }

// The order matters: layout needs the new styles, scrolling works on the new layout, and hover is
// tested last against the boxes as they finally lie.
void Context::update() {
  for (std::size_t i = 0; i < document_count(); ++i) document(i)->update_styles();
  for (std::size_t i = 0; i < document_count(); ++i)
    if (LayoutEngine::layout_document(*document(i), static_cast<float>(width_), static_cast<float>(height_)))
      geometry_changed_ = true;
  // Smooth scrolls cover a quarter of the remaining way per update.
  std::vector<std::shared_ptr<Element*>> still;
  for (auto& h : smooth_scrolls_) {
    Element* e = *h;
    if (!e) continue;
    auto& lb = e->layout_state();
    float tl = lb.smooth_left, tt = lb.smooth_top;
    // A negative target means that axis has no smooth scroll under way.
    if (tl < 0 && tt < 0) continue;
    // A way of 100 goes to 25, then 43.75, and so on. Under one pixel the step lands exactly on
    // the target; quarter steps alone would only creep closer, and the test for equality below
    // relies on landing.
    auto step = [](float from, float to) {
      float d = to - from;
      return std::abs(d) < 1.0f ? to : from + d / 4;
    };
    float nl = tl >= 0 ? step(lb.scroll_left, tl) : lb.scroll_left;
    float nt = tt >= 0 ? step(lb.scroll_top, tt) : lb.scroll_top;
    e->set_scroll_left(nl);
    e->set_scroll_top(nt);
    bool done = (tl < 0 || nl == tl) && (tt < 0 || nt == tt);
    // The targets were copied before the scroll setters ran and are written back after them, so
    // the glide goes on even if a setter clears them. A finished scroll is dropped from the list.
    if (!done) {
      lb.smooth_left = tl;
      lb.smooth_top = tt;
      still.push_back(h);
    }
  }
  smooth_scrolls_ = std::move(still);
  // Boxes moving under a still pointer change what it hovers.
  if (geometry_changed_ && mouse_inside_) update_hover(0);
  geometry_changed_ = false;
}

void Context::render(RenderInterface& render) {
  render.release_pending_textures();
  paint_context(*this, render);
}

// --- hit testing and hover -------------------------------------------------------

namespace {
// Finds the topmost element at a point, or null. An element that is not displayed rules out its
// whole subtree, while one that is merely hidden or takes no pointer events still lets its
// children be hit.
Element* hit(Element* e, float x, float y) {
  if (e->is_text()) return nullptr;
  const auto& c = e->computed();
  if (c.keyword(PropertyId::Display) == keyword::DisplayNone) return nullptr;
  // Transformed elements are hit where they are drawn.
  if (auto t = c[PropertyId::Transform].get_transform(); t && !t->primitives.empty())
    if (!invert_affine(element_transform(*t, e->box(), e->dp_ratio()), x, y)) return nullptr;
  // Scrollbar parts come before the clipping test, which would otherwise give a point outside the
  // client area to the container. The part is returned, not the bar, and scroll_by_slider counts
  // on that when it climbs two parents to the container.
  if (c.keyword(PropertyId::Visibility) == keyword::VisibilityVisible)
    for (bool vertical : {true, false})
      if (Element* bar = e->scrollbar(vertical); bar && bar->box().contains(x, y))
        for (std::size_t i = bar->child_count(); i-- > 0;)
          if (bar->child(i)->box().contains(x, y)) return bar->child(i);
  // Clipping containers hide what lies outside their client area.
  if (e->layout().clips) {
    Box client{e->box().left + e->client_left(), e->box().top + e->client_top(), e->client_width(), e->client_height()};
    if (!client.contains(x, y)) {
      // Outside the client area but inside the box, as on a border, the point belongs to the
      // container itself; its children are not tried, even where their boxes reach that far.
      bool self = c.keyword(PropertyId::Visibility) == keyword::VisibilityVisible &&
                  c.keyword(PropertyId::PointerEvents) != keyword::None && e->box().contains(x, y);
      return self ? e : nullptr;
    }
  }
  // Later children are tried first, so where siblings overlap the later one wins, and a child wins
  // over its parent.
  for (std::size_t i = e->child_count(); i-- > 0;)
    if (Element* found = hit(e->child(i), x, y)) return found;
  if (c.keyword(PropertyId::Visibility) != keyword::VisibilityVisible) return nullptr;
  if (c.keyword(PropertyId::PointerEvents) == keyword::None) return nullptr;
  return e->box().contains(x, y) ? e : nullptr;
}
}  // namespace

// Goes from the last document to the first. A shown document with nothing to hit at the point lets
// the search pass on to the one before it.
Element* Context::element_at_point(float x, float y) {
  for (std::size_t i = root_->child_count(); i-- > 0;) {
    auto* doc = document(i);
    if (!doc->is_shown()) continue;
    if (Element* found = hit(doc, x, y)) return found;
  }
  return nullptr;
}

// The position is that of the last mouse move, so clicks made by key carry it too.
Parameters Context::mouse_parameters(int modifiers) const {
  return {{"mouse_x", static_cast<float>(mouse_x_)},
          {"mouse_y", static_cast<float>(mouse_y_)},
          {"ctrl_key", (modifiers & ModifierCtrl) != 0},
          {"shift_key", (modifiers & ModifierShift) != 0},
          {"alt_key", (modifiers & ModifierAlt) != 0},
          {"meta_key", (modifiers & ModifierMeta) != 0}};
}

Parameters Context::key_parameters(Key key, int modifiers) const {
  return {{"key_identifier", static_cast<int>(key)},
          {"ctrl_key", (modifiers & ModifierCtrl) != 0},
          {"shift_key", (modifiers & ModifierShift) != 0},
          {"alt_key", (modifiers & ModifierAlt) != 0},
          {"meta_key", (modifiers & ModifierMeta) != 0}};
}

void Context::update_hover(int modifiers) {
  // With the pointer outside there is no leaf, so the new chain is empty and all elements of the
  // old one leave.
  Element* leaf = mouse_inside_ ? element_at_point(static_cast<float>(mouse_x_), static_cast<float>(mouse_y_)) : nullptr;
  std::vector<Element*> old_chain = hover_chain_;
  hover_chain_.clear();
  // The chain runs from the leaf outward without the root, so its front is the hovered element. It
  // is replaced before any event goes out, and listeners that ask for the hover element get the
  // new one.
  for (Element* e = leaf; e && e != root_.get(); e = e->parent()) hover_chain_.push_back(e);
  // Only elements that leave or join the chain hear about it.
  std::vector<Element*> leaving, joining;
  for (Element* e : old_chain)
    if (std::find(hover_chain_.begin(), hover_chain_.end(), e) == hover_chain_.end()) leaving.push_back(e);
  for (Element* e : hover_chain_)
    if (std::find(old_chain.begin(), old_chain.end(), e) == old_chain.end()) joining.push_back(e);
  auto leaving_h = handles_of(leaving), joining_h = handles_of(joining);
  for_each_live(leaving_h, [&](Element* e) {
    e->set_pseudo_class("hover", false);
    e->dispatch_event(EventId::Mouseout, mouse_parameters(modifiers));
  });
  for_each_live(joining_h, [&](Element* e) {
    e->set_pseudo_class("hover", true);
    e->dispatch_event(EventId::Mouseover, mouse_parameters(modifiers));
  });
}

bool Context::is_mouse_interacting() const { return !hover_chain_.empty(); }

// A press on a slider starts dragging it; a press on the track pages
// toward the pointer.
bool Context::scroll_by_slider(Element* hover) {
  // Applies only if the hovered element is a direct part of one of its grandparent's own
  // scrollbars; otherwise returns false and scrolls nothing.
  Element* bar = hover->parent();
  Element* container = bar ? bar->parent() : nullptr;
  if (!container) return false;
  bool vertical = container->scrollbar(true) == bar;
  if (!vertical && container->scrollbar(false) != bar) return false;
  if (hover->tag() == "sliderbar") {
    // Keeps the pointer position and the scroll offset at the press. Later moves are worked out
    // from these two, so rounding does not add up over a long drag.
    slider_drag_ = {container->handle(), vertical, static_cast<float>(vertical ? mouse_y_ : mouse_x_),
                    vertical ? container->scroll_top() : container->scroll_left()};
    return true;
  }
  Element* slider = nullptr;
  for (std::size_t i = 0; i < bar->child_count(); ++i)
    if (bar->child(i)->tag() == "sliderbar") slider = bar->child(i);
  if (!slider) return false;
  // A page is the client height: with 300 and an offset of 500, a press above the slider asks for
  // 200, one below it for 800.
  if (vertical) {
    float page = container->client_height();
    container->set_scroll_top(container->scroll_top() + (mouse_y_ < slider->box().top ? -page : page));
  } else {
    float page = container->client_width();
    container->set_scroll_left(container->scroll_left() + (mouse_x_ < slider->box().left ? -page : page));
  }
  return true;
}

// --- focus ------------------------------------------------------------------------

bool Context::set_focus(Element* element, bool focus_visible) {
  if (!element) return false;
  // The root skips both tests, so focusing it is the way to give focus up. Elements of another
  // context, and those whose focus property is none, are refused.
  if (element != root_.get()) {
    if (element->context() != this) return false;
    if (element->property(PropertyId::Focus).get_int() == keyword::None) return false;
  }
  Element* old = focus_element();
  // Focusing the focused element again sends no events. It can add the visible mark but does not
  // take it away.
  if (old == element) {
    if (focus_visible) element->set_pseudo_class("focus-visible", true);
    return true;
  }
  // Both chains are taken as handles before anything changes, since listeners may rebuild the tree
  // between the events.
  auto old_chain = chain_of(old, root_.get());
  auto new_chain = chain_of(element, root_.get());
  // The new focus and all pseudo-classes are in place before the first event, so a Blur listener
  // already sees the final state.
  focus_ = element;
  if (auto* doc = element->owner_document(); doc && element != root_.get()) doc->last_focus_ = element->handle();
  old->set_pseudo_class("focus", false);
  old->set_pseudo_class("focus-visible", false);
  element->set_pseudo_class("focus", true);
  if (focus_visible) element->set_pseudo_class("focus-visible", true);
  // Ancestors shared by both chains get no event: between two fields of one form, only what lies
  // below the form does. Blur runs from the leaf outward, then Focus from the outermost element
  // inward.
  std::vector<Handle> leaving, joining;
  for (auto& h : old_chain)
    if (*h && !chain_has(new_chain, *h)) leaving.push_back(h);
  for (auto it = new_chain.rbegin(); it != new_chain.rend(); ++it)
    if (**it && !chain_has(old_chain, **it)) joining.push_back(*it);
  for_each_live(leaving, [](Element* e) { e->dispatch_event(EventId::Blur); });
  for_each_live(joining, [](Element* e) { e->dispatch_event(EventId::Focus); });
  return true;
}

// Drops each plain pointer into a subtree that is leaving, which would otherwise dangle.
// Pseudo-classes are cleared but no events are sent.
void Context::element_detached(Element* subtree, Element* old_parent) {
  if (focus_ && subtree->contains(focus_)) {
    focus_->set_pseudo_class("focus", false);
    focus_->set_pseudo_class("focus-visible", false);
    Document* doc = old_parent->owner_document();
    // Focus falls back to the document the subtree was in, or to the root if there is none or the
    // document itself is leaving.
    focus_ = doc && doc != subtree ? static_cast<Element*>(doc) : root_.get();
  }
  auto inside = [&](Element* e) { return subtree->contains(e); };
  for (Element* e : hover_chain_)
    if (inside(e)) e->set_pseudo_class("hover", false);
  // Ancestors outside the subtree stay in the chain, so its front becomes the nearest one that
  // remains.
  hover_chain_.erase(std::remove_if(hover_chain_.begin(), hover_chain_.end(), inside), hover_chain_.end());
  for (Element* e : active_chain_)
    if (inside(e)) e->set_pseudo_class("active", false);
  active_chain_.erase(std::remove_if(active_chain_.begin(), active_chain_.end(), inside), active_chain_.end());
  if (drag_candidate_ && inside(drag_candidate_)) {
    drag_candidate_ = nullptr;
    dragging_ = false;
  }
}

// Skip rules out an element with all its descendants; ChildrenOnly passes over the element but
// lets the search go into it.
Context::FocusCheck Context::check_focus(Element* e) {
  if (e->is_text() || !e->is_visible()) return FocusCheck::Skip;
  if (e->property(PropertyId::Focus).get_int() == keyword::None) return FocusCheck::Skip;
  return e->property(PropertyId::TabIndex).get_int() == keyword::Auto ? FocusCheck::Focusable
                                                                      : FocusCheck::ChildrenOnly;
}

// The element itself comes before its descendants in both directions; the direction only decides
// which end of the children is searched first.
Element* Context::find_focusable_in_subtree(Element* e, bool forward) {
  auto check = check_focus(e);
  if (check == FocusCheck::Focusable) return e;
  if (check == FocusCheck::Skip) return nullptr;
  std::size_t n = e->child_count();
  for (std::size_t i = 0; i < n; ++i)
    if (Element* found = find_focusable_in_subtree(e->child(forward ? i : n - 1 - i), forward)) return found;
  return nullptr;
}

// Forward, the search tries the element's own descendants, then later siblings at each level up to
// the document. Backward, it tries earlier siblings, nearest first, at each level.
Element* Context::find_next_tab_element(Element* from, bool forward) {
  if (!from) return nullptr;
  if (forward)
    for (std::size_t i = 0; i < from->child_count(); ++i)
      if (Element* found = find_focusable_in_subtree(from->child(i), true)) return found;
  Element* document = from->owner_document();
  if (!document) return nullptr;
  Element* current = from;
  while (current != document && current->parent()) {
    Element* parent = current->parent();
    std::size_t n = parent->child_count(), at = 0;
    while (at < n && parent->child(at) != current) ++at;
    if (forward) {
      for (std::size_t i = at + 1; i < n; ++i)
        if (Element* found = find_focusable_in_subtree(parent->child(i), true)) return found;
    } else {
      for (std::size_t i = at; i-- > 0;)
        if (Element* found = find_focusable_in_subtree(parent->child(i), false)) return found;
    }
    current = parent;
  }
  // Past either end the search wraps round: the document itself if it takes focus, otherwise its
  // first focusable element, or the last when going backward. This can be the starting element
  // again.
  if (check_focus(document) == FocusCheck::Focusable) return document;
  std::size_t n = document->child_count();
  for (std::size_t i = 0; i < n; ++i)
    if (Element* found = find_focusable_in_subtree(document->child(forward ? i : n - 1 - i), forward)) return found;
  return nullptr;
}

// --- input ------------------------------------------------------------------------

bool Context::process_mouse_move(int x, int y, int modifiers) {
  mouse_x_ = x;
  mouse_y_ = y;
  mouse_inside_ = true;
  // A drag starts once the pointer has left the press point by a few
  // pixels, so that a shaky click stays a click.
  constexpr int kDragThreshold = 3;
  // The larger of the two distances counts: a move of 3 across and 0 down starts a drag, one of 2
  // and 2 does not.
  if (drag_candidate_ && !dragging_ &&
      std::max(std::abs(x - press_x_), std::abs(y - press_y_)) >= kDragThreshold) {
    dragging_ = true;
    // A Dragstart listener may destroy the element, in which case the drag ends here. Otherwise
    // the first Drag event follows within the same move.
    auto h = drag_candidate_->handle();
    drag_candidate_->dispatch_event(EventId::Dragstart, mouse_parameters(modifiers));
    if (!*h) drag_candidate_ = nullptr, dragging_ = false;
  }
  if (dragging_ && drag_candidate_) drag_candidate_->dispatch_event(EventId::Drag, mouse_parameters(modifiers));
  if (slider_drag_.container) {
    if (Element* c = *slider_drag_.container) {
      bool v = slider_drag_.vertical;
      Element* bar = c->scrollbar(v);
      float track = v ? bar->box().height : bar->box().width;
      float slider = 0;
      for (std::size_t i = 0; i < bar->child_count(); ++i)
        if (bar->child(i)->tag() == "sliderbar") slider = v ? bar->child(i)->box().height : bar->child(i)->box().width;
      // Scales pointer travel to scroll travel. With a track of 200, a slider of 50, content of
      // 1000 and a client height of 400, range is 600 and room 150, so 10 pixels of pointer scroll
      // 40. A slider that fills its track leaves no room, and the check avoids dividing by zero.
      float range = v ? c->scroll_height() - c->client_height() : c->scroll_width() - c->client_width();
      float room = track - slider;
      float moved = static_cast<float>(v ? y : x) - slider_drag_.press;
      float value = slider_drag_.start_scroll + (room > 0 ? moved * range / room : 0);
      if (v) c->set_scroll_top(value);
      else c->set_scroll_left(value);
    } else {
      // The container was destroyed during the drag, so the drag is forgotten.
      slider_drag_ = {};
    }
  }
  // Hover is renewed before Mousemove goes out, so the event reaches the element now under the
  // pointer.
  update_hover(modifiers);
  if (Element* hover = hover_element()) hover->dispatch_event(EventId::Mousemove, mouse_parameters(modifiers));
  return !is_mouse_interacting();
}

bool Context::process_mouse_button_down(int button, int modifiers) {
  // The target is what the last move or update found; a press makes no hit test of its own.
  Element* hover = hover_element();
  if (!hover) return true;
  auto hover_handle = hover->handle();
  if (button == MouseLeft) {
    // Clears a chain left over from a press whose release never arrived.
    for (Element* e : active_chain_) e->set_pseudo_class("active", false);
    active_chain_ = hover_chain_;
    for (Element* e : active_chain_) e->set_pseudo_class("active", true);
    // Focus goes to the nearest element, from the hovered one outward, that accepts it. Its Blur
    // and Focus listeners may destroy the hovered element, hence the handle checks below.
    for (Element* e = hover; e && e != root_.get(); e = e->parent())
      if (set_focus(e, false)) break;
    drag_candidate_ = nullptr;
    dragging_ = false;
    press_x_ = mouse_x_;
    press_y_ = mouse_y_;
    if (*hover_handle)
      for (Element* e = hover; e && e != root_.get(); e = e->parent())
        if (e->property(PropertyId::Drag).get_int() != keyword::DragNone) {
          // Only marks what a drag would move; process_mouse_move starts the drag once the pointer
          // has gone far enough.
          drag_candidate_ = e;
          break;
        }
  }
  if (*hover_handle) {
    auto params = mouse_parameters(modifiers);
    params["button"] = button;
    hover->dispatch_event(EventId::Mousedown, std::move(params));
  }
  if (button == MouseLeft && *hover_handle) scroll_by_slider(hover);
  return !is_mouse_interacting();
}

bool Context::process_mouse_button_up(int button, int modifiers) {
  Element* hover = hover_element();
  auto params = mouse_parameters(modifiers);
  params["button"] = button;
  if (hover) {
    auto h = hover->handle();
    hover->dispatch_event(EventId::Mouseup, params);
    // Null if a Mouseup listener destroyed the element, and then no click follows.
    hover = *h;
  }
  // Other buttons stop here, leaving the left button's press, drag and slider as they are.
  if (button != MouseLeft) return !is_mouse_interacting();
  slider_drag_ = {};
  Element* pressed = active_chain_.empty() ? nullptr : active_chain_.front();
  for (Element* e : active_chain_) e->set_pseudo_class("active", false);
  active_chain_.clear();
  if (dragging_ && drag_candidate_) {
    // The state is cleared before Dragend, so its listeners find the drag already over. A release
    // that ends a drag sends no Click.
    Element* dragged = drag_candidate_;
    drag_candidate_ = nullptr;
    dragging_ = false;
    dragged->dispatch_event(EventId::Dragend, params);
  } else {
    drag_candidate_ = nullptr;
    dragging_ = false;
    // The click goes to the element the press and the release both lie in,
    // as browsers send it: a button whose picture under the pointer was
    // changed for another between them is clicked all the same (on a slow
    // frame the two come in different frames), while a press on one button
    // and a release on another clicks neither.
    Element* clicked = pressed;
    while (clicked && hover && !clicked->contains(hover)) clicked = clicked->parent();
    // A press on a button's icon released on its label clicks the button. Released on the next
    // button in a toolbar, it clicks the toolbar that holds both.
    if (hover && clicked) clicked->dispatch_event(EventId::Click, params);
  }
  return !is_mouse_interacting();
}

bool Context::process_mouse_wheel(float delta, int modifiers) {
  Element* hover = hover_element();
  if (!hover) return true;
  auto params = mouse_parameters(modifiers);
  params["wheel_delta_x"] = 0.0f;
  params["wheel_delta_y"] = delta;
  auto h = hover->handle();
  if (hover->dispatch_event(EventId::Mousescroll, std::move(params)) && *h) {
    // Unless a listener took it, the wheel scrolls the nearest container
    // that can move that way, by three lines of its text per notch.
    for (Element* e = hover; e; e = e->parent()) {
      if (e->is_text()) continue;
      int oy = e->computed().keyword(PropertyId::OverflowY);
      if (oy != keyword::OverflowAuto && oy != keyword::OverflowScroll) continue;
      float range = e->scroll_height() - e->client_height();
      // A container already at its end in that direction is passed over, so the wheel moves the
      // next scrollable one outside it.
      if (range <= 0 || (delta > 0 && e->scroll_top() >= range) || (delta < 0 && e->scroll_top() <= 0)) continue;
      // With a line height of 20, a delta of -2 asks for 120 pixels back.
      e->set_scroll_top(e->scroll_top() + delta * 3 * text_style(*e, dp_ratio_).line_height);
      break;
    }
  }
  return !is_mouse_interacting();
}

bool Context::process_mouse_leave() {
  // Empties the hover chain with its Mouseout events. A press, drag or slider in progress is kept
  // for when the pointer returns.
  mouse_inside_ = false;
  update_hover(0);
  return true;
}

bool Context::process_key_down(Key key, int modifiers) {
  Element* target = focus_element();
  auto h = target->handle();
  bool propagating = target->dispatch_event(EventId::Keydown, key_parameters(key, modifiers));
  // Returns true when the key was not taken, that is, when nothing but the root had focus. This is
  // settled by where focus was before the key, even if Tab then moves it.
  bool taken = target != root_.get();
  // A listener that stops the event also stops the built-in actions of Tab and Enter.
  if (!propagating || !*h) return !taken;
  if (key == Key::Tab) {
    if (Element* next = find_next_tab_element(target, !(modifiers & ModifierShift))) next->focus(true);
  } else if ((key == Key::Return || key == Key::NumpadEnter) && taken && target != target->owner_document()) {
    // Enter acts as a click on the focused element, but not when the focus lies on the document as
    // a whole.
    auto params = mouse_parameters(modifiers);
    target->dispatch_event(EventId::Click, std::move(params));
  }
  return !taken;
}

bool Context::process_key_up(Key key, int modifiers) {
  Element* target = focus_element();
  target->dispatch_event(EventId::Keyup, key_parameters(key, modifiers));
  // Only compares addresses, so it holds even if a listener destroyed the target.
  return target == root_.get();
}

bool Context::process_text_input(std::string_view text) {
  Element* target = focus_element();
  target->dispatch_event(EventId::Textinput, {{"text", std::string(text)}});
  return target == root_.get();
}

}  // namespace uidoc
