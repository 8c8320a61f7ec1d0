/*
 * A document is an element that holds the style sheets for its subtree and starts hidden until
 * show is called. show and hide set the visibility property and settle the focus before they
 * dispatch their event, so listeners see the new state. The stacking order of documents is the
 * order of the context root's children, which pull_to_front and push_to_back rearrange.
 */
#include "uidoc/document.h"

#include <algorithm>

#include "uidoc/context.h"
#include "uidoc/factory.h"

namespace uidoc {

Document::Document(Context* context, std::string tag) : Element(std::move(tag)), context_(context) {
  owner_document_ = this;
  set_property(PropertyId::Visibility, Property::keyword(keyword::VisibilityHidden));
}

void Document::set_style_sheet_container(std::shared_ptr<const StyleSheetContainer> sheets) {
  sheets_ = std::move(sheets);
  mark_dirty(kRematch | kRematchSubtree);
}

ElementPtr Document::create_element(std::string_view tag) const { return instance_element(tag); }

ElementPtr Document::create_text_node(std::string text) { return std::make_unique<TextElement>(std::move(text)); }

void Document::show(FocusFlag focus) {
  shown_ = true;
  set_property(PropertyId::Visibility, Property::keyword(keyword::VisibilityVisible));
  Element* target = nullptr;
  if (focus == FocusFlag::Auto) {
    // The first element in tab order that carries "autofocus".
    Element* first = nullptr;
    // The tab order can wrap, so meeting first again ends the search.
    for (Element* e = Context::find_next_tab_element(this, true); e && e != first;
         e = Context::find_next_tab_element(e, true)) {
      if (!first) first = e;
      if (e->has_attribute("autofocus")) {
        target = e;
        break;
      }
    }
  }
  if (!target && (focus == FocusFlag::Keep || focus == FocusFlag::Auto)) {
    // The handle holds null once its element is destroyed, and an element moved out of this
    // document fails contains; either way the document itself takes the focus.
    Element* previous = last_focus_ ? *last_focus_ : nullptr;
    target = previous && contains(previous) ? previous : this;
  }
  if (focus == FocusFlag::Document) target = this;
  if (target) target->focus();
  dispatch_event(EventId::Show);
}

void Document::hide() {
  shown_ = false;
  set_property(PropertyId::Visibility, Property::keyword(keyword::VisibilityHidden));
  if (contains(context_->focus_element())) context_->set_focus(context_->root_element(), false);
  dispatch_event(EventId::Hide);
}

void Document::pull_to_front() {
  auto& order = context_->root_element()->children_;
  auto it = std::find_if(order.begin(), order.end(), [&](const ElementPtr& e) { return e.get() == this; });
  // The last child is the front: A B C D with B pulled becomes A C D B, the others keeping their
  // order.
  if (it != order.end()) std::rotate(it, it + 1, order.end());
}

void Document::push_to_back() {
  auto& order = context_->root_element()->children_;
  auto it = std::find_if(order.begin(), order.end(), [&](const ElementPtr& e) { return e.get() == this; });
  if (it != order.end()) std::rotate(order.begin(), it, it + 1);
}

}  // namespace uidoc
