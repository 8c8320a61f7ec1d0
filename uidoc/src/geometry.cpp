/*
 * Answers size and offset queries from the boxes that layout left, and changes scroll offsets
 * between layouts. Box positions have their containers' scrolling already subtracted, so the
 * offset getters add it back. A scroll setter clamps the value, stores it, places the subtree
 * again and then sends the event; scroll_into_view goes through the setters or, when smooth,
 * stores targets and queues the container in the context.
 */
#include <algorithm>

#include "layout.h"
#include "uidoc/context.h"

namespace uidoc {

float Element::client_width() const {
  return std::max(0.0f, layout_.width - layout_.border.left - layout_.border.right - layout_.scrollbar_width);
}

float Element::client_height() const {
  return std::max(0.0f, layout_.height - layout_.border.top - layout_.border.bottom - layout_.scrollbar_height);
}

Element* Element::offset_parent() const {
  for (Element* p = parent_; p; p = p->parent_) {
    // The document ends the search even when its own position is static; a detached element gets
    // null.
    if (p == owner_document_) return p;
    if (!p->is_text() && p->resolved()[PropertyId::Position].get_int() != keyword::PositionStatic) return p;
  }
  return nullptr;
}

// How far the containers from the parent up to the offset parent (itself
// included) have scrolled their content: an offset is where layout placed
// the box, so that it stays put while they scroll.
static float scrolled_up_to(const Element* element, const Element* offset_parent, bool vertical) {
  float scrolled = 0;
  for (const Element* a = element->parent(); a; a = a->parent()) {
    scrolled += vertical ? a->scroll_top() : a->scroll_left();
    // The break follows the sum, so that the offset parent's own scrolling counts.
    if (a == offset_parent) break;
  }
  return scrolled;
}

float Element::offset_left() const {
  Element* p = offset_parent();
  // With a parent at 100, a border of 2 and a scroll of 30, a child laid out at 50 has its box at
  // 120, and 120 - 102 + 30 gives 48 at any scroll.
  return p ? box_.left - (p->box_.left + p->layout_.border.left) + scrolled_up_to(this, p, false) : box_.left;
}

float Element::offset_top() const {
  Element* p = offset_parent();
  return p ? box_.top - (p->box_.top + p->layout_.border.top) + scrolled_up_to(this, p, true) : box_.top;
}

void Element::set_scroll_left(float value) {
  float v = std::clamp(value, 0.0f, std::max(0.0f, layout_.scroll_width - client_width()));
  // Smooth targets are clamped to zero or more, so -1 cannot be one.
  layout_.smooth_left = -1;
  // Kept even when nothing moves: each full layout of the box clamps this value afresh, so an
  // offset cut by shorter content returns when the content grows.
  layout_.asked_scroll_left = v;
  if (v == layout_.scroll_left) return;
  layout_.scroll_left = v;
  LayoutEngine::place_subtree(*this);
  if (Context* ctx = context()) ctx->geometry_changed_ = true;
  dispatch_event(EventId::Scroll);
}

void Element::set_scroll_top(float value) {
  float v = std::clamp(value, 0.0f, std::max(0.0f, layout_.scroll_height - client_height()));
  layout_.smooth_top = -1;
  layout_.asked_scroll_top = v;
  if (v == layout_.scroll_top) return;
  layout_.scroll_top = v;
  // Placed before the event goes out, so that listeners read the moved boxes.
  LayoutEngine::place_subtree(*this);
  if (Context* ctx = context()) ctx->geometry_changed_ = true;
  dispatch_event(EventId::Scroll);
}

void Element::scroll_into_view(bool smooth) {
  // Innermost container first: its scrolling moves this element before the
  // outer ones measure it.
  for (Element* p = parent_; p; p = p->parent_) {
    if (!p->layout_.clips) continue;
    float view_left = p->box_.left + p->layout_.border.left, view_top = p->box_.top + p->layout_.border.top;
    auto nearest = [](float start, float size, float view_start, float view_size) {
      // A box larger than the view aligns to its start. Otherwise the smallest move wins: for a
      // view from 0 to 100, a box at 130 of size 20 gives 50.
      if (start < view_start || size > view_size) return start - view_start;
      if (start + size > view_start + view_size) return start + size - (view_start + view_size);
      return 0.0f;
    };
    float dx = nearest(box_.left, box_.width, view_left, p->client_width());
    float dy = nearest(box_.top, box_.height, view_top, p->client_height());
    float left = p->layout_.scroll_left + dx, top = p->layout_.scroll_top + dy;
    if (smooth) {
      p->layout_.smooth_left = std::clamp(left, 0.0f, std::max(0.0f, p->layout_.scroll_width - p->client_width()));
      p->layout_.smooth_top = std::clamp(top, 0.0f, std::max(0.0f, p->layout_.scroll_height - p->client_height()));
      if (Context* ctx = context()) ctx->smooth_scrolls_.push_back(p->handle());
    } else {
      p->set_scroll_left(left);
      p->set_scroll_top(top);
    }
  }
}

Element* Element::ensure_scrollbar(bool vertical) {
  auto& slot = scrollbars_[vertical ? 1 : 0];
  if (!slot) {
    slot = std::make_unique<Element>(vertical ? "scrollbarvertical" : "scrollbarhorizontal");
    // The bar lives in its slot and not among the children, so its parent and document are set by
    // hand.
    slot->parent_ = this;
    slot->owner_document_ = owner_document_;
    for (const char* part : {"slidertrack", "sliderbar"}) {
      Element* e = slot->append_child(std::make_unique<Element>(part));
      e->set_property(PropertyId::Display, Property::keyword(keyword::DisplayBlock));
    }
    slot->set_property(PropertyId::Display, Property::keyword(keyword::DisplayBlock));
    slot->mark_dirty(kRematch | kRematchSubtree);
  }
  return slot.get();
}

}  // namespace uidoc
