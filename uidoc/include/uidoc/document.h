#pragma once
// A document: the root element of one UI surface in a context, with its
// style sheets. Documents start hidden; showing one makes it visible and
// (by the focus flag) moves the focus into it.

#include <memory>
#include <string>

#include "uidoc/element.h"
#include "uidoc/style_sheet.h"

namespace uidoc {

enum class FocusFlag : std::uint8_t {
  None,      // leave the focus where it is
  Document,  // focus the document itself
  Keep,      // the element focused in this document before, else the document
  Auto,      // the first element in tab order with the "autofocus" attribute, else as Keep
};

class Document : public Element {
 public:
  Document(Context* context, std::string tag);

  Context* document_context() const { return context_; }

  void show(FocusFlag focus = FocusFlag::Auto);
  void hide();
  bool is_shown() const { return shown_; }
  // Documents later in the context's order are drawn and hit on top.
  void pull_to_front();
  void push_to_back();

  const std::shared_ptr<const StyleSheetContainer>& style_sheet_container() const { return sheets_; }
  void set_style_sheet_container(std::shared_ptr<const StyleSheetContainer> sheets);

  // Relative paths in the document resolve against this location.
  const std::string& source_url() const { return source_url_; }
  void set_source_url(std::string url) { source_url_ = std::move(url); }

  // A new element for this document: custom tags come from their
  // registered instancer, every other tag is a plain element.
  ElementPtr create_element(std::string_view tag) const;
  static ElementPtr create_text_node(std::string text);

 private:
  friend class Context;
  Context* context_;
  bool shown_ = false;
  std::shared_ptr<const StyleSheetContainer> sheets_;
  std::string source_url_;
  std::shared_ptr<Element*> last_focus_;  // restored by FocusFlag::Keep
};

}  // namespace uidoc
