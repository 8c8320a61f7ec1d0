/*
 * Builds a drop-down list from three child parts: one shows the chosen text, one is the arrow and
 * one is the box that holds the options. The "value" attribute is the only record of the choice;
 * selection looks the option up from it, and show_choice brings the parts into line. Clicks and
 * keys go through choose, which writes the attribute, refreshes the parts and then announces the
 * change, while set_value refreshes them through on_attribute_change and announces nothing.
 */
#include <algorithm>

#include "uidoc/form_controls.h"

namespace uidoc {
namespace {
constexpr std::string_view kParts[] = {"selectvalue", "selectarrow", "selectbox"};
}

SelectElement::SelectElement(std::string tag) : Element(std::move(tag)), listener_(*this) {
  for (EventId id : {EventId::Click, EventId::Keydown, EventId::Blur}) add_event_listener(id, &listener_);
  ensure_parts();
}

SelectElement::~SelectElement() = default;

// Looks at direct children only, so an element of the same tag deeper inside is not mistaken for a
// part.
Element* SelectElement::part(std::string_view tag) const {
  for (std::size_t i = 0; i < child_count(); ++i)
    if (child(i)->tag() == tag) return child(i);
  return nullptr;
}

// The parts come back when the select's children were cleared.
void SelectElement::ensure_parts() {
  for (std::string_view tag : kParts)
    if (!part(tag)) {
      Element* p = append_child(std::make_unique<Element>(std::string(tag)));
      if (tag == "selectbox") {
        // Uses the current state, so a box recreated while the select is open appears open.
        p->set_property(PropertyId::Display, Property::keyword(open_ ? keyword::DisplayBlock : keyword::DisplayNone));
        p->set_property("position", "absolute");
        p->set_property("top", "100%");
        p->set_property("left", "0");
      }
    }
}

// Options are added to the select itself and moved into the box here. The pointer stays valid
// because only ownership moves.
void SelectElement::on_child_add(Element* child) {
  if (child->tag() != "option") return;
  ensure_parts();
  auto owned = remove_child(child);
  if (owned) part("selectbox")->append_child(std::move(owned));
  // The option was appended last, so its index is the count less one, and a later "selected"
  // option overrides an earlier one. Otherwise the parts are refreshed, as the value may have been
  // set before its option arrived.
  if (child->has_attribute("selected")) choose(static_cast<int>(option_count()) - 1, false);
  else show_choice();
}

// Content arriving in an option (text set after the option was added)
// shows in the value part when that option is the chosen one.
void SelectElement::on_descendant_add(Element* descendant) {
  int chosen = selection();
  if (chosen < 0) return;
  Element* o = option(static_cast<std::size_t>(chosen));
  if (o != descendant && o->contains(descendant)) show_choice();
}

void SelectElement::on_attribute_change(const std::vector<std::string>& changed) {
  Element::on_attribute_change(changed);
  // While choose writes the attribute this is skipped, since choose refreshes the parts itself.
  if (!choosing_ && std::find(changed.begin(), changed.end(), "value") != changed.end()) show_choice();
}

std::size_t SelectElement::option_count() const {
  Element* box = part("selectbox");
  std::size_t n = 0;
  for (std::size_t i = 0; box && i < box->child_count(); ++i) n += box->child(i)->tag() == "option";
  return n;
}

Element* SelectElement::option(std::size_t index) const {
  Element* box = part("selectbox");
  for (std::size_t i = 0; box && i < box->child_count(); ++i)
    if (box->child(i)->tag() == "option" && index-- == 0) return box->child(i);
  return nullptr;
}

const std::string& SelectElement::value() const {
  static const std::string empty;
  const std::string* v = attribute("value");
  return v ? *v : empty;
}

// Returns -1 when there is no value or no option matches it. With equal values the first option
// wins: matches at 1 and 3 give 1.
int SelectElement::selection() const {
  if (!has_attribute("value")) return -1;
  for (std::size_t i = 0; i < option_count(); ++i) {
    const std::string* v = option(i)->attribute("value");
    if (v && *v == value()) return static_cast<int>(i);
  }
  return -1;
}

void SelectElement::set_value(std::string_view value) {
  set_attribute("value", value);  // shows the choice
}

// The value part shows the chosen option's text; options mark the choice.
void SelectElement::show_choice() {
  int chosen = selection();
  for (std::size_t i = 0; i < option_count(); ++i) option(i)->set_pseudo_class("checked", static_cast<int>(i) == chosen);
  Element* shown = part("selectvalue");
  if (!shown) return;
  shown->remove_all_children();
  if (chosen >= 0) shown->append_child(std::make_unique<TextElement>(option(chosen)->text_content()));
}

void SelectElement::choose(int index, bool notify) {
  // An index of -1 becomes a huge unsigned number in the cast, finds no option and leaves the
  // choice alone.
  Element* o = option(static_cast<std::size_t>(index));
  if (!o) return;
  const std::string* v = o->attribute("value");
  std::string value = v ? *v : std::string();
  // Worked out before the attribute is written. A missing attribute and an empty one both read as
  // empty text, so the second test is what makes a first choice count as a change.
  bool changed = value != this->value() || !has_attribute("value");
  choosing_ = true;
  set_attribute("value", value);
  choosing_ = false;
  show_choice();
  // Comes last because a listener may destroy the select; no member is touched afterwards.
  if (notify && changed) dispatch_event(EventId::Change, {{"value", value}});
}

void SelectElement::set_open(bool open) {
  if (open == open_) return;
  open_ = open;
  ensure_parts();
  part("selectbox")->set_property(PropertyId::Display,
                                  Property::keyword(open ? keyword::DisplayBlock : keyword::DisplayNone));
  part("selectvalue")->set_pseudo_class("checked", open);
  if (open)
    if (int chosen = selection(); chosen >= 0) option(chosen)->scroll_into_view();
}

// Anything but the keyword "none" counts, including a string value.
bool SelectElement::navigates(PropertyId direction) {
  const Property& nav = property(direction);
  return !(nav.unit == Unit::Keyword && nav.get_int() == keyword::NavNone);
}

void SelectElement::handle(Event& event) {
  Element* target = event.target_element();
  if (!target) return;
  switch (event.id()) {
    case EventId::Click: {
      Element* box = part("selectbox");
      if (box && box->contains(target)) {
        // The click may land on text or another element inside an option, so the walk goes up
        // until it meets an option directly in the box.
        for (Element* e = target; e && e != box; e = e->parent())
          if (e->tag() == "option" && e->parent() == box) {
            // A disabled option swallows the click and the box stays open.
            if (e->has_attribute("disabled")) return;
            for (std::size_t i = 0; i < option_count(); ++i)
              if (option(i) == e) {
                // Change listeners run inside choose and may destroy the select, so the handle is
                // taken before and tested before the box is closed. The qualifier is needed
                // because the event handler's name hides Element::handle.
                auto alive = Element::handle();
                choose(static_cast<int>(i), true);
                if (*alive) set_open(false);
                return;
              }
          }
        return;  // a click in the box's padding keeps it open
      }
      set_open(!open_);
      break;
    }
    case EventId::Keydown: {
      auto key = static_cast<Key>(event.parameter("key_identifier", 0));
      bool vertical = key == Key::Up || key == Key::Down;
      // Closed, a select that navigates up or down leaves those keys to
      // the navigation: the focus moves on and the choice stays.
      if (vertical && !open_ && navigates(key == Key::Up ? PropertyId::NavUp : PropertyId::NavDown)) break;
      // Keys the select uses go no further, so nothing else moves the focus
      // off it meanwhile.
      if (vertical || (key == Key::Escape && open_)) event.stop_propagation();
      int chosen = selection();
      // Up stops at the first option. With nothing chosen, Down goes from -1 to 0 and picks the
      // first; with three options and index 2 chosen it does nothing.
      if (key == Key::Up && chosen > 0) choose(chosen - 1, true);
      else if (key == Key::Down && chosen + 1 < static_cast<int>(option_count())) choose(chosen + 1, true);
      else if (key == Key::Escape) set_open(false);
      break;
    }
    case EventId::Blur:
      // A blur whose target is a descendant does not close the box.
      if (target == this) set_open(false);
      break;
    default: break;
  }
}

}  // namespace uidoc
