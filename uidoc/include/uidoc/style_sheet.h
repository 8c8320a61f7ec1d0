#pragma once
// Style sheets: rules of selectors and declarations, parsed from text and
// combined in layers. Within equal specificity a later rule wins, so the
// order of the layers is the cascade order: base, then the program's file,
// then the document's own sheets; inline properties win over all of them.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "uidoc/declaration.h"

namespace uidoc {

class Element;

struct AttributeTest {
  std::string name;
  bool has_value = false;  // [name=value]; otherwise [name]
  std::string value;
};

// One step of a selector: type, id, classes, pseudo-classes, attribute
// tests and negations, all of which must hold.
struct CompoundSelector {
  std::string tag;  // empty: any element
  std::string id;
  std::vector<std::string> classes;
  std::vector<std::string> pseudo_classes;
  std::vector<AttributeTest> attributes;
  std::vector<CompoundSelector> negations;
  bool pseudo_element = false;  // ::before and friends: accepted, never matches
};

struct Selector {
  enum class Combinator : std::uint8_t { Descendant, Child };
  std::vector<CompoundSelector> compounds;  // left to right
  std::vector<Combinator> combinators;      // between compounds[i] and [i + 1]
  int specificity = 0;

  bool matches(const Element& element) const;
};

// Parses one selector (no comma lists); nullopt on a syntax error.
std::optional<Selector> parse_selector(std::string_view text);

struct StyleRule {
  Selector selector;
  std::shared_ptr<const Declarations> declarations;
  std::size_t order = 0;  // position in the container, assigned when built
};

class StyleSheetContainer {
 public:
  // Parses style-sheet text. Unparsable rules and declarations are left out
  // and described in `errors` (prefixed with the source name and line).
  static std::shared_ptr<StyleSheetContainer> parse(std::string_view text, std::string_view source_name,
                                                    std::vector<std::string>* errors = nullptr);

  // Appends `later`'s rules after this container's (they win ties).
  void merge(const StyleSheetContainer& later);
  // A new container with `base`'s rules first and this container's after.
  std::shared_ptr<StyleSheetContainer> combined_with(const StyleSheetContainer& base) const;

  const std::vector<StyleRule>& rules() const { return rules_; }

  // Rules matching the element, weakest first (specificity, then order).
  void match(const Element& element, std::vector<const StyleRule*>& out) const;

  // Whether a change of this class, pseudo-class or attribute on an element
  // can change which rules match its descendants.
  bool class_affects_descendants(std::string_view name) const;
  bool pseudo_class_affects_descendants(std::string_view name) const;
  bool attribute_affects_descendants(std::string_view name) const;

 private:
  void rebuild();

  std::vector<StyleRule> rules_;
  struct Index;
  std::shared_ptr<const Index> index_;
};

}  // namespace uidoc
