/*
 * Parses style sheet text into rules and finds the ones that match an element. The parser blanks
 * out comments, cuts the text at braces, passes bodies to parse_declaration_block and each
 * selector of a comma list to SelectorReader, then calls rebuild. That step numbers the rules and
 * files pointers to them by their rightmost compound. Matching looks only in the buckets an
 * element can hit, tests each candidate selector from right to left and sorts the hits. The index
 * points into rules_, so a change to rules_ must be followed by rebuild before the next match.
 */
#include "uidoc/style_sheet.h"

#include <algorithm>
#include <unordered_map>

#include "text_util.h"
#include "uidoc/document.h"
#include "uidoc/element.h"

namespace uidoc {
namespace {

using namespace detail;

// Bytes from 0x80 up count as identifier characters, so UTF-8 names pass through without decoding.
// The cast is needed because plain char may be signed.
bool ident_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// These four names are pseudo-elements even after a single colon, so ":before" and "::before"
// parse alike; other names need the double colon.
bool is_legacy_pseudo_element(std::string_view name) {
  return name == "before" || name == "after" || name == "first-line" || name == "first-letter";
}

// Reads a borrowed view from left to right, so the text must outlive the reader. A failure at any
// point abandons the whole selector.
class SelectorReader {
 public:
  explicit SelectorReader(std::string_view text) : s_(text) {}

  // On success there is one combinator fewer than there are compounds, and combinators[i] joins
  // compounds[i] to compounds[i + 1]. A dangling "a >" fails because the compound after it is
  // empty.
  std::optional<Selector> read() {
    Selector sel;
    skip_space();
    while (true) {
      CompoundSelector c;
      if (!compound(c)) return std::nullopt;
      sel.compounds.push_back(std::move(c));
      // White space is a combinator only if another compound follows. Before ">" or at the end it
      // means nothing, so it is noted here and judged below.
      bool had_space = skip_space();
      if (at_end()) break;
      if (s_[pos_] == '>') {
        ++pos_;
        skip_space();
        sel.combinators.push_back(Selector::Combinator::Child);
      } else if (had_space) {
        sel.combinators.push_back(Selector::Combinator::Descendant);
      } else {
        return std::nullopt;
      }
    }
    for (auto& c : sel.compounds) sel.specificity += specificity(c);
    return sel;
  }

  // Packs the counts into one integer that read sums over the compounds: "#menu li.on:hover" gives
  // 10000 + 200 + 1 = 10201. A negation adds the weight of its argument; "*" and a pseudo-element
  // add nothing.
  static int specificity(const CompoundSelector& c) {
    int s = (c.id.empty() ? 0 : 10000) + 100 * static_cast<int>(c.classes.size() + c.pseudo_classes.size() +
                                                                  c.attributes.size()) +
            (c.tag.empty() ? 0 : 1);
    for (auto& n : c.negations) s += specificity(n);
    return s;
  }

 private:
  bool at_end() const { return pos_ >= s_.size(); }
  bool skip_space() {
    bool any = false;
    while (!at_end() && is_space(s_[pos_])) ++pos_, any = true;
    return any;
  }
  std::string ident() {
    std::size_t start = pos_;
    while (!at_end() && ident_char(s_[pos_])) ++pos_;
    return std::string(s_.substr(start, pos_ - start));
  }

  // Returns false both for malformed input and when nothing was consumed, and may then leave c
  // half filled. An unknown character ends the compound without an error, leaving the caller to
  // judge what follows.
  bool compound(CompoundSelector& c) {
    bool any = false;
    if (!at_end() && s_[pos_] == '*') {
      ++pos_;
      any = true;
    } else if (!at_end() && ident_char(s_[pos_])) {
      c.tag = ident();
      any = true;
    }
    while (!at_end()) {
      char ch = s_[pos_];
      if (ch == '.' || ch == '#') {
        ++pos_;
        std::string name = ident();
        if (name.empty()) return false;
        if (ch == '.') c.classes.push_back(std::move(name));
        else c.id = std::move(name);
      } else if (ch == '[') {
        auto close = s_.find(']', pos_);
        if (close == std::string_view::npos) return false;
        auto inner = trim(s_.substr(pos_ + 1, close - pos_ - 1));
        pos_ = close + 1;
        AttributeTest t;
        auto eq = inner.find('=');
        // Without "=", eq is npos and substr takes all of inner, so "[disabled]" tests presence
        // alone while "[type=text]" also compares the value.
        t.name = std::string(trim(inner.substr(0, eq)));
        if (eq != std::string_view::npos) {
          t.has_value = true;
          t.value = unquote(inner.substr(eq + 1));
        }
        if (t.name.empty()) return false;
        c.attributes.push_back(std::move(t));
      } else if (ch == ':') {
        ++pos_;
        bool element = !at_end() && s_[pos_] == ':';
        if (element) ++pos_;
        std::string name = to_lower(ident());
        if (name.empty()) return false;
        if (element || is_legacy_pseudo_element(name)) {
          c.pseudo_element = true;
        } else if (name == "not") {
          if (at_end() || s_[pos_] != '(') return false;
          auto close = s_.find(')', pos_);
          if (close == std::string_view::npos) return false;
          // The argument must be a single compound: ":not(.a.b)" is accepted, but ":not(.a .b)"
          // leaves text unread and fails.
          SelectorReader inner(trim(s_.substr(pos_ + 1, close - pos_ - 1)));
          CompoundSelector n;
          if (!inner.compound(n) || !inner.at_end()) return false;
          c.negations.push_back(std::move(n));
          pos_ = close + 1;
        } else {
          c.pseudo_classes.push_back(std::move(name));
        }
      } else {
        break;
      }
      any = true;
    }
    return any;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

// Every part must hold, so a compound without parts, as from "*", matches any element that isn't
// text.
bool compound_matches(const CompoundSelector& c, const Element& e) {
  if (c.pseudo_element || e.is_text()) return false;
  if (!c.tag.empty() && c.tag != e.tag()) return false;
  if (!c.id.empty() && c.id != e.id()) return false;
  for (auto& cls : c.classes)
    if (!e.is_class_set(cls)) return false;
  for (auto& p : c.pseudo_classes)
    if (!e.is_pseudo_class_set(p)) return false;
  for (auto& a : c.attributes) {
    auto* v = e.attribute(a.name);
    if (!v || (a.has_value && *v != a.value)) return false;
  }
  for (auto& n : c.negations)
    if (compound_matches(n, e)) return false;
  return true;
}

// Selectors never reach past the document element.
const Element* selector_parent(const Element& e) {
  if (static_cast<const Element*>(e.owner_document()) == &e) return nullptr;
  return e.parent();
}

// Matches compounds 0 to i, with e standing for compound i. A descendant step tries each ancestor
// instead of settling for the nearest: for ".a > .b .c" the nearest .b may lack an .a parent while
// one further up has it.
bool match_from(const Selector& s, std::size_t i, const Element& e) {
  if (!compound_matches(s.compounds[i], e)) return false;
  if (i == 0) return true;
  if (s.combinators[i - 1] == Selector::Combinator::Child) {
    auto* p = selector_parent(e);
    return p && match_from(s, i - 1, *p);
  }
  for (auto* p = selector_parent(e); p; p = selector_parent(*p))
    if (match_from(s, i - 1, *p)) return true;
  return false;
}

std::size_t line_of(std::string_view text, std::size_t pos) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + std::min(pos, text.size()), '\n'));
}

// Comments become spaces; line breaks stay so that line numbers hold.
std::string strip_comments(std::string_view text) {
  // The copy keeps the length of the source, so offsets into it still give the right line in error
  // messages.
  std::string out(text);
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == '/' && out[i + 1] == '*') {
      std::size_t end = out.find("*/", i + 2);
      std::size_t stop = end == std::string::npos ? out.size() : end + 2;
      for (std::size_t j = i; j < stop; ++j)
        if (out[j] != '\n') out[j] = ' ';
      i = stop - 1;
    }
  }
  return out;
}

}  // namespace

bool Selector::matches(const Element& element) const {
  return !compounds.empty() && match_from(*this, compounds.size() - 1, element);
}

std::optional<Selector> parse_selector(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  return SelectorReader(text).read();
}

// A rule is filed at most once, so match needs no check for rules found through two keys. The
// ancestor sets hold names used to the left of the last compound.
struct StyleSheetContainer::Index {
  std::unordered_map<std::string, std::vector<const StyleRule*>> by_id, by_class, by_tag;
  std::vector<const StyleRule*> universal;
  std::unordered_set<std::string> ancestor_classes, ancestor_pseudo, ancestor_attributes;
};

// Bad input costs only the part it is in, and a sheet is returned in every case. Messages have the
// form "name:line: message"; errors may be null.
std::shared_ptr<StyleSheetContainer> StyleSheetContainer::parse(std::string_view source_text,
                                                                std::string_view source_name,
                                                                std::vector<std::string>* errors) {
  auto sheet = std::make_shared<StyleSheetContainer>();
  std::string text = strip_comments(source_text);
  auto report = [&](std::size_t pos, const std::string& message) {
    std::string line = std::string(source_name) + ":" + std::to_string(line_of(text, pos)) + ": " + message;
    if (errors) errors->push_back(line);
  };
  std::size_t pos = 0;
  while (true) {
    while (pos < text.size() && is_space(text[pos])) ++pos;
    if (pos >= text.size()) break;
    std::size_t open = text.find('{', pos);
    // An at-rule ends at a ";" that comes before any "{". Otherwise it falls through to the brace
    // matching below, and its block is skipped whole, nested rules included.
    if (text[pos] == '@') {
      std::size_t semi = text.find(';', pos);
      report(pos, "unsupported at-rule");
      if (semi != std::string::npos && (open == std::string::npos || semi < open)) {
        pos = semi + 1;
        continue;
      }
    }
    if (open == std::string::npos) {
      report(pos, "rule without a declaration block");
      break;
    }
    // Counting depth finds the brace that pairs with open. If there is none, close stops at
    // text.size(), the body is the rest of the text, and pos moves past the end, which stops the
    // loop.
    int depth = 0;
    std::size_t close = open;
    for (; close < text.size(); ++close) {
      if (text[close] == '{') ++depth;
      if (text[close] == '}' && --depth == 0) break;
    }
    std::string_view selectors(text.data() + pos, open - pos);
    std::string_view body(text.data() + open + 1, std::min(close, text.size()) - open - 1);
    if (close >= text.size()) report(open, "unclosed declaration block");
    if (selectors.front() != '@') {
      std::vector<std::string> decl_errors;
      // The selectors of one list share this block: "h1, h2 { ... }" makes two rules with the same
      // declarations.
      auto decls = std::make_shared<const Declarations>(parse_declaration_block(body, &decl_errors));
      for (auto& e : decl_errors) report(open, e);
      auto list = split_top_level(selectors, ',');
      if (list.empty()) report(pos, "rule without a selector");
      for (auto token : list) {
        if (auto sel = parse_selector(token))
          sheet->rules_.push_back({std::move(*sel), decls, 0});
        else
          report(pos, "invalid selector '" + std::string(token) + "'");
      }
    }
    pos = close + 1;
  }
  sheet->rebuild();
  return sheet;
}

// Appending gives the later rules higher order numbers, so they sort after equally specific older
// ones.
void StyleSheetContainer::merge(const StyleSheetContainer& later) {
  rules_.insert(rules_.end(), later.rules_.begin(), later.rules_.end());
  rebuild();
}

std::shared_ptr<StyleSheetContainer> StyleSheetContainer::combined_with(const StyleSheetContainer& base) const {
  auto out = std::make_shared<StyleSheetContainer>();
  out->rules_ = base.rules_;
  out->rules_.insert(out->rules_.end(), rules_.begin(), rules_.end());
  out->rebuild();
  return out;
}

void StyleSheetContainer::rebuild() {
  auto index = std::make_shared<Index>();
  for (std::size_t i = 0; i < rules_.size(); ++i) {
    StyleRule& rule = rules_[i];
    rule.order = i;
    // An element can match only if it satisfies this last compound, so one key taken from it is
    // enough to find the candidates.
    const auto& right = rule.selector.compounds.back();
    if (right.pseudo_element) continue;
    if (!right.id.empty()) index->by_id[right.id].push_back(&rule);
    else if (!right.classes.empty()) index->by_class[right.classes.front()].push_back(&rule);
    else if (!right.tag.empty()) index->by_tag[right.tag].push_back(&rule);
    else index->universal.push_back(&rule);
    // The lambda receives itself as an argument so that it can recurse. Names inside :not() count
    // too, because toggling them also changes what matches.
    auto note = [&](const CompoundSelector& c, auto& self) -> void {
      index->ancestor_classes.insert(c.classes.begin(), c.classes.end());
      index->ancestor_pseudo.insert(c.pseudo_classes.begin(), c.pseudo_classes.end());
      for (auto& a : c.attributes) index->ancestor_attributes.insert(a.name);
      for (auto& n : c.negations) self(n, self);
    };
    for (std::size_t c = 0; c + 1 < rule.selector.compounds.size(); ++c) note(rule.selector.compounds[c], note);
  }
  index_ = std::move(index);
}

void StyleSheetContainer::match(const Element& element, std::vector<const StyleRule*>& out) const {
  out.clear();
  if (!index_ || element.is_text()) return;
  auto test = [&](const std::vector<const StyleRule*>& rules) {
    for (auto* r : rules)
      if (r->selector.matches(element)) out.push_back(r);
  };
  auto bucket = [&](const auto& map, const std::string& key) {
    auto it = map.find(key);
    if (it != map.end()) test(it->second);
  };
  if (!element.id().empty()) bucket(index_->by_id, element.id());
  if (!index_->by_class.empty())
    for (auto& cls : element.classes()) bucket(index_->by_class, cls);
  bucket(index_->by_tag, element.tag());
  test(index_->universal);
  // Hits arrive bucket by bucket, not in sheet order. Sorting puts the strongest last, and the
  // unique order number settles ties.
  std::sort(out.begin(), out.end(), [](const StyleRule* a, const StyleRule* b) {
    return a->selector.specificity != b->selector.specificity ? a->selector.specificity < b->selector.specificity
                                                              : a->order < b->order;
  });
}

// True means that some rule uses the name to the left of its last compound, so changing it may
// alter matches further down; it doesn't mean that a match will change.
bool StyleSheetContainer::class_affects_descendants(std::string_view name) const {
  return index_ && index_->ancestor_classes.count(std::string(name));
}
bool StyleSheetContainer::pseudo_class_affects_descendants(std::string_view name) const {
  return index_ && index_->ancestor_pseudo.count(std::string(name));
}
bool StyleSheetContainer::attribute_affects_descendants(std::string_view name) const {
  return index_ && index_->ancestor_attributes.count(std::string(name));
}

}  // namespace uidoc
