/*
 * A one-line text field that keeps its value as UTF-8 with two byte offsets, the anchor and the
 * caret, whose span is the selection. Events enter through handle, which moves the offsets or
 * passes text to replace_selection; that changes the value, writes it back to the attribute and so
 * refreshes the text child. Mouse hits and painting both measure from text_origin, so they agree
 * on where a character stands. Both offsets must stay on character boundaries, since the value is
 * cut at them.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "uidoc/font.h"
#include "uidoc/form_controls.h"
#include "uidoc/paint.h"
#include "uidoc/system.h"

namespace uidoc {
namespace {

// UTF-8 bytes after the first of a character have the form 10xxxxxx: of C3 A9, only A9 matches.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Steps over a whole character and stays at the end once there, so a loop over it needs its own
// way out.
std::size_t next_char(const std::string& s, std::size_t at) {
  if (at >= s.size()) return s.size();
  ++at;
  while (at < s.size() && continuation(s[at])) ++at;
  return at;
}

std::size_t previous_char(const std::string& s, std::size_t at) {
  if (at == 0) return 0;
  --at;
  while (at > 0 && continuation(s[at])) --at;
  return at;
}

// Counts code points, so a letter with a separate combining accent counts as two.
std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += !continuation(c);
  return n;
}

// Two bytes where a plain space has one, so offsets into the shown text are not offsets into the
// value.
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
constexpr char kMask = '*';

}  // namespace

InputElement::InputElement(std::string tag) : Element(std::move(tag)), listener_(*this) {
  for (EventId id : {EventId::Textinput, EventId::Keydown, EventId::Mousedown, EventId::Mousemove, EventId::Focus,
                     EventId::Blur})
    add_event_listener(id, &listener_);
  // The text scrolls inside the field rather than spilling out of it.
  set_property(PropertyId::OverflowX, Property::keyword(keyword::OverflowHidden));
  set_property(PropertyId::OverflowY, Property::keyword(keyword::OverflowHidden));
  // Creates the text child at once, so that even a field without a value has its line.
  refresh_text();
}

InputElement::~InputElement() = default;

bool InputElement::is_password() const {
  const std::string* type = attribute("type");
  return type && *type == "password";
}

std::string InputElement::display_text() const {
  if (is_password()) return std::string(char_count(value_), kMask);
  return value_;
}

// The first argument becomes the anchor and the second the caret, so they may come in either
// order. An offset past the end is cut to it, and one inside a character moves back to its start.
void InputElement::set_selection(std::size_t begin, std::size_t end) {
  auto clamp = [&](std::size_t at) {
    at = std::min(at, value_.size());
    while (at > 0 && at < value_.size() && continuation(value_[at])) --at;
    return at;
  };
  anchor_ = clamp(begin);
  caret_ = clamp(end);
}

void InputElement::on_attribute_change(const std::vector<std::string>& changed) {
  Element::on_attribute_change(changed);
  bool value = std::find(changed.begin(), changed.end(), "value") != changed.end();
  bool type = std::find(changed.begin(), changed.end(), "type") != changed.end();
  // During an edit the value and caret are already right; taking the attribute then would throw
  // the caret to the end after every keystroke. The text below is refreshed in both cases.
  if (value && !editing_) {
    const std::string* v = attribute("value");
    value_ = v ? *v : std::string();
    caret_ = anchor_ = value_.size();
  }
  if (value || type) refresh_text();
}

// The text child draws the shown text; spaces are kept from collapsing,
// and an empty field still holds one line.
void InputElement::refresh_text() {
  std::string shown;
  for (char c : display_text()) c == ' ' ? shown += kNoBreakSpace : shown += c;
  if (shown.empty()) shown = kNoBreakSpace;
  // The first text child is reused; one is appended only when there is none.
  for (std::size_t i = 0; i < child_count(); ++i)
    if (child(i)->is_text()) {
      static_cast<TextElement*>(child(i))->set_text(std::move(shown));
      return;
    }
  append_child(std::make_unique<TextElement>(std::move(shown)));
}

// Typing, pasting, cutting and deleting all end here. An empty text deletes the selection, and the
// caret lands after what was inserted.
void InputElement::replace_selection(std::string_view text) {
  std::size_t begin = selection_begin(), end = selection_end();
  std::string inserted(text);
  if (const std::string* max = attribute("maxlength")) {
    // Characters beyond the limit are dropped from what is inserted.
    long limit = std::strtol(max->c_str(), nullptr, 10);
    // The selected characters make room for new ones: with a limit of 5 and "ell" selected in
    // "hello", 2 are kept and 3 may come in, so "abcd" gives "habco".
    std::size_t kept = char_count(value_) - char_count(std::string_view(value_).substr(begin, end - begin));
    if (limit >= 0) {
      // A value already over the limit leaves no room; the plain unsigned difference would wrap to
      // a huge number.
      std::size_t room = static_cast<std::size_t>(limit) > kept ? static_cast<std::size_t>(limit) - kept : 0;
      std::size_t cut = 0;
      // Cuts by whole characters, as the limit counts characters and not bytes.
      for (std::size_t n = 0; cut < inserted.size() && n < room; ++n) cut = next_char(inserted, cut);
      inserted.resize(cut);
    }
  }
  // Nothing to remove or insert, such as Back at the start of the text: no change is announced.
  if (begin == end && inserted.empty()) return;
  value_.replace(begin, end - begin, inserted);
  caret_ = anchor_ = begin + inserted.size();
  editing_ = true;
  set_attribute("value", value_);
  editing_ = false;
  // Sent after the flag is cleared, so a listener that sets the value is taken as a change from
  // outside.
  dispatch_event(EventId::Change, {{"value", value_}});
}

// Returns whether the field used the key, even if nothing moved; the caller then stops the event.
bool InputElement::key(Key k, int modifiers) {
  bool shift = modifiers & ModifierShift, ctrl = modifiers & ModifierCtrl;
  auto move = [&](std::size_t to) {
    caret_ = to;
    // Without shift the anchor follows and the selection closes; with shift it stays and the
    // selection grows or shrinks.
    if (!shift) anchor_ = to;
  };
  bool selected = anchor_ != caret_;
  switch (k) {
    case Key::Left:
      // With a selection, a plain arrow goes to its edge instead of one character on.
      move(selected && !shift ? selection_begin() : previous_char(value_, caret_));
      return true;
    case Key::Right:
      move(selected && !shift ? selection_end() : next_char(value_, caret_));
      return true;
    case Key::Home: move(0); return true;
    case Key::End: move(value_.size()); return true;
    case Key::Back:
      // Selects the neighbouring character first, so that deleting it is the same as deleting a
      // selection.
      if (!selected) anchor_ = previous_char(value_, caret_);
      replace_selection({});
      return true;
    case Key::Delete:
      if (!selected) anchor_ = next_char(value_, caret_);
      replace_selection({});
      return true;
    default: break;
  }
  if (!ctrl) return false;
  std::string selection = value_.substr(selection_begin(), selection_end() - selection_begin());
  switch (k) {
    case Key::A: set_selection(0, value_.size()); return true;
    case Key::C:
    case Key::X:
      // A password never leaves the field.
      if (is_password() || !selected) return true;
      system_interface().set_clipboard_text(selection);
      if (k == Key::X) replace_selection({});
      return true;
    case Key::V: {
      std::string text;
      system_interface().get_clipboard_text(text);
      // One line: line breaks and other control characters are dropped.
      std::erase_if(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
      replace_selection(text);
      return true;
    }
    default: return false;
  }
}

void InputElement::handle(Event& event) {
  // Takes events aimed at the field or at its direct children, such as the text under the mouse.
  if (!event.target_element() || (event.target_element() != this && event.target_element()->parent() != this))
    return;
  switch (event.id()) {
    case EventId::Textinput: {
      std::string text = event.parameter("text", std::string());
      std::erase_if(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
      // Text that held only control characters, such as a line break, must not delete the
      // selection.
      if (!text.empty()) replace_selection(text);
      break;
    }
    case EventId::Keydown: {
      int modifiers = (event.parameter("ctrl_key", false) ? ModifierCtrl : 0) |
                      (event.parameter("shift_key", false) ? ModifierShift : 0);
      // Keys the field uses (the caret, deleting, the clipboard) go no
      // further: arrow-key navigation around it must not take them too.
      if (key(static_cast<Key>(event.parameter("key_identifier", 0)), modifiers)) event.stop_propagation();
      break;
    }
    case EventId::Mousedown:
      if (event.parameter("button", 0) == MouseLeft) {
        std::size_t at = offset_at(event.parameter("mouse_x", 0.0f));
        // A shift click moves just the caret, extending the selection from where it began.
        if (event.parameter("shift_key", false)) caret_ = at;
        else caret_ = anchor_ = at;
      }
      break;
    case EventId::Mousemove:
      // Dragging with the button held extends the selection.
      if (is_pseudo_class_set("active")) caret_ = offset_at(event.parameter("mouse_x", 0.0f));
      break;
    case EventId::Focus:
      if (event.target_element() == this) system_interface().activate_keyboard();
      break;
    case EventId::Blur:
      if (event.target_element() == this) system_interface().deactivate_keyboard();
      break;
    default: break;
  }
}

namespace {
struct TextOrigin {
  float x, top, height;
};

// Finds where the text starts on screen. The content box serves until the text has fragments; then
// the first fragment gives x, which includes the field's scrolling.
TextOrigin text_origin(Element& input, float dp) {
  TextStyle style = text_style(input.resolved(), dp);
  const LayoutBox& l = input.layout();
  TextOrigin o{input.box().left + l.border.left + l.padding.left, input.box().top + l.border.top + l.padding.top,
               style.line_height};
  for (std::size_t i = 0; i < input.child_count(); ++i)
    if (Element* t = input.child(i); t->is_text() && !t->layout().fragments.empty()) {
      o.x = t->box().left + t->layout().fragments.front().x;
      break;
    }
  return o;
}
}  // namespace

// Distance from the start of the text to an offset. A password measures one mask per character, so
// the caret fits the shown text and not the hidden one.
float InputElement::caret_x(std::size_t offset) {
  TextStyle style = text_style(resolved(), dp_ratio());
  if (!style.face) return 0;
  std::string prefix = is_password() ? std::string(char_count(std::string_view(value_).substr(0, offset)), kMask)
                                     : value_.substr(0, offset);
  return style.face->measure(prefix, style.letter_spacing);
}

std::size_t InputElement::offset_at(float x) {
  TextOrigin o = text_origin(*this, dp_ratio());
  std::size_t best = 0;
  float best_distance = std::fabs(x - o.x);
  // An empty value yields 0 at once and ends the loop here; otherwise the break below ends it, as
  // next_char would return the end forever.
  for (std::size_t at = next_char(value_, 0); at <= value_.size() && at > 0; at = next_char(value_, at)) {
    float d = std::fabs(x - (o.x + caret_x(at)));
    // Strictly nearer, so a tie keeps the earlier boundary. With boundaries at 0, 10 and 20, a
    // click at 14 picks the second.
    if (d < best_distance) best = at, best_distance = d;
    if (at == value_.size()) break;
  }
  return best;
}

void InputElement::paint_content(Painter& painter) {
  bool focused = is_pseudo_class_set("focus");
  // A selection is still drawn without focus; the caret is not.
  if (!focused && anchor_ == caret_) return;
  TextOrigin o = text_origin(*this, dp_ratio());
  if (focused) {
    // Keeps the caret in view: the text moves under the field's clip.
    const LayoutBox& l = layout();
    float left = box().left + l.border.left + l.padding.left;
    float right = box().left + l.border.left + client_width() - l.padding.right;
    float x = o.x + caret_x(caret_), caret_width = std::max(1.0f, dp_ratio());
    // A caret 1 wide at 215 with the right edge at 200 shifts the text by 16; one left of the
    // field gives a negative shift.
    float shift = x + caret_width > right ? x + caret_width - right : x < left ? x - left : 0;
    if (shift != 0) {
      set_scroll_left(scroll_left() + shift);
      // Scrolling has moved the text child's box, so the origin read before is out of date.
      o = text_origin(*this, dp_ratio());
    }
  }
  Colour c = resolved().colour(PropertyId::Color);
  if (anchor_ != caret_) {
    float left = o.x + caret_x(selection_begin()), right = o.x + caret_x(selection_end());
    // A third of the text colour's opacity, 85 for an opaque 255, keeps the text readable under
    // the shade.
    Colour4 shade = painter.colour(Colour{c.red, c.green, c.blue, static_cast<std::uint8_t>(c.alpha / 3)});
    painter.rectangle(left, o.top, right - left, o.height, shade);
  }
  if (focused)
    painter.rectangle(o.x + caret_x(caret_), o.top, std::max(1.0f, dp_ratio()), o.height, painter.colour(c));
}

}  // namespace uidoc
