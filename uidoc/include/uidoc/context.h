#pragma once
// A context: a set of documents sharing one window area, one focus, one
// hover chain and one stream of input.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "uidoc/document.h"
#include "uidoc/input.h"
#include "uidoc/render.h"

namespace uidoc {

class Context {
 public:
  Context(std::string name, int width, int height);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  const std::string& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }
  void set_dimensions(int width, int height);
  float density_independent_pixel_ratio() const { return dp_ratio_; }
  void set_density_independent_pixel_ratio(float ratio);

  // An empty, hidden document whose element has `tag`.
  Document* create_document(std::string_view tag = "body");
  // A hidden document from markup: the contents of its <body> (or the whole
  // text when there is none); <style> blocks anywhere become its sheet.
  Document* load_document(std::string_view markup, std::string source_url = {});
  void unload_document(Document* document);
  std::size_t document_count() const;
  Document* document(std::size_t index) const;  // in drawing order, topmost last

  // Parent of every document; holds the focus when nothing else does.
  Element* root_element() const { return root_.get(); }
  Element* focus_element() const;  // never null: the root when nothing is focused
  Element* hover_element() const;  // null when the pointer is over nothing

  // Brings styles and layout of every document up to date and advances
  // smooth scrolling.
  void update();
  // Paints the shown documents through the render contract, in show order.
  void render(RenderInterface& render);

  // The topmost visible element under a point that takes pointer events.
  Element* element_at_point(float x, float y);

  // Input. Each call returns true when the UI did not take the input, so
  // that the caller may pass it on.
  bool process_mouse_move(int x, int y, int modifiers);
  bool process_mouse_button_down(int button, int modifiers);
  bool process_mouse_button_up(int button, int modifiers);
  bool process_mouse_wheel(float delta, int modifiers);
  bool process_mouse_leave();
  bool process_key_down(Key key, int modifiers);
  bool process_key_up(Key key, int modifiers);
  bool process_text_input(std::string_view text);

  // The pointer is over an element of a document.
  bool is_mouse_interacting() const;

  // Next focusable element after (or before) `from` in tab order, wrapping
  // at the end of its document; null when the document has none or `from`
  // belongs to no document.
  static Element* find_next_tab_element(Element* from, bool forward);

  // Whether an element takes part in the tab order: itself (visible, focus
  // allowed, tab-index auto), only through its descendants, or not at all
  // (invisible or focus none: the whole subtree is passed over).
  enum class FocusCheck { Focusable, ChildrenOnly, Skip };
  static FocusCheck check_focus(Element* element);
  // The first element of the subtree in tab order, searching children last
  // to first when `forward` is false (the root is always tested first).
  static Element* find_focusable_in_subtree(Element* element, bool forward);

 private:
  friend class Document;

  bool set_focus(Element* element, bool focus_visible);
  void update_hover(int modifiers);
  void element_detached(Element* subtree, Element* old_parent);
  Parameters mouse_parameters(int modifiers) const;
  Parameters key_parameters(Key key, int modifiers) const;

  std::string name_;
  int width_, height_;
  float dp_ratio_ = 1.0f;
  ElementPtr root_;
  Element* focus_ = nullptr;
  std::vector<Element*> hover_chain_;   // hovered element first, then its ancestors
  std::vector<Element*> active_chain_;  // chain under the pointer at the last press
  Element* drag_candidate_ = nullptr;
  bool dragging_ = false;
  int mouse_x_ = 0, mouse_y_ = 0;
  int press_x_ = 0, press_y_ = 0;
  bool mouse_inside_ = false;
  // A scroll bar's slider being dragged.
  struct SliderDrag {
    std::shared_ptr<Element*> container;
    bool vertical = true;
    float press = 0, start_scroll = 0;
  } slider_drag_;
  bool scroll_by_slider(Element* hover);
  std::vector<std::shared_ptr<Element*>> smooth_scrolls_;
  bool geometry_changed_ = false;  // layout ran or something scrolled since the last update
  friend class Element;
};

}  // namespace uidoc
