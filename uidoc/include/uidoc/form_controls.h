#pragma once
// Form controls.
//
// `input` (type text or password) is a one-line field: it shows its
// "value" attribute through a text child, keeps a caret and a selection,
// edits on text input and keys, copies and pastes through the system
// interface, and reports every edit by a change event whose "value" is
// the whole new value. Setting the attribute reports nothing. Keys the
// field uses (Left, Right, Home, End, Back, Delete, its Ctrl shortcuts)
// stop there; others, Up and Down among them, go on. A password field
// draws one mask glyph per character.
//
// `select` holds three parts made with it, "selectvalue" (the chosen
// option's text), "selectarrow" and "selectbox" (the list, shown while
// open); `option` children added to the select move into the box. A
// click opens and closes the box, a click on an option chooses it (the
// value part follows the chosen option's text as it fills in); Up and
// Down choose the neighbour, Escape closes. A closed select with a
// `nav-up`/`nav-down` other than none leaves those keys to navigation;
// keys the select uses stop there. A choice sets the "value"
// attribute and fires change with "value". While open the value part
// has `:checked`, as does the chosen option always.

#include <algorithm>
#include <string>
#include <string_view>

#include "uidoc/element.h"
#include "uidoc/input.h"

namespace uidoc {

class InputElement : public Element {
 public:
  explicit InputElement(std::string tag = "input");
  ~InputElement() override;

  const std::string& value() const { return value_; }
  bool is_password() const;
  // Byte offsets into the value, on character boundaries.
  std::size_t caret() const { return caret_; }
  std::size_t selection_begin() const { return std::min(anchor_, caret_); }
  std::size_t selection_end() const { return std::max(anchor_, caret_); }
  void set_selection(std::size_t begin, std::size_t end);  // the caret goes to `end`
  // What the text child shows: the value, or mask glyphs for a password.
  std::string display_text() const;

  void paint_content(Painter& painter) override;

 protected:
  void on_attribute_change(const std::vector<std::string>& changed) override;

 private:
  class Listener : public EventListener {
   public:
    explicit Listener(InputElement& owner) : owner_(owner) {}
    void process_event(Event& event) override { owner_.handle(event); }

   private:
    InputElement& owner_;
  };
  void handle(Event& event);
  bool key(Key key, int modifiers);
  // Replaces the selection with `text`; fires change when the value moved.
  void replace_selection(std::string_view text);
  void refresh_text();
  float caret_x(std::size_t offset);  // from the text's start, in pixels
  std::size_t offset_at(float x);

  Listener listener_;
  std::string value_;
  std::size_t caret_ = 0, anchor_ = 0;
  bool editing_ = false;  // the value attribute is being set by an edit
};

class SelectElement : public Element {
 public:
  explicit SelectElement(std::string tag = "select");
  ~SelectElement() override;

  const std::string& value() const;  // empty when nothing is chosen
  // Chooses the first option with this value (none when no option has it);
  // fires no change event.
  void set_value(std::string_view value);
  int selection() const;  // index of the chosen option, -1 for none
  std::size_t option_count() const;
  Element* option(std::size_t index) const;
  bool is_open() const { return open_; }
  void set_open(bool open);

  // The parts by tag ("selectvalue", "selectarrow", "selectbox").
  Element* part(std::string_view tag) const;

 protected:
  void on_child_add(Element* child) override;
  void on_descendant_add(Element* descendant) override;
  void on_attribute_change(const std::vector<std::string>& changed) override;

 private:
  class Listener : public EventListener {
   public:
    explicit Listener(SelectElement& owner) : owner_(owner) {}
    void process_event(Event& event) override { owner_.handle(event); }

   private:
    SelectElement& owner_;
  };
  void handle(Event& event);
  void ensure_parts();
  void choose(int index, bool notify);
  void show_choice();
  // Whether the select's own navigation goes that way (not "none").
  bool navigates(PropertyId direction);

  Listener listener_;
  bool open_ = false;
  bool choosing_ = false;
};

}  // namespace uidoc
