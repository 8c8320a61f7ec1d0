/*
 * Builds the text of the base style sheet from the Body typography preset, the primary font family
 * and a fixed block of rules, and merges the parsed form into documents as they load. The text is
 * made once and kept, while the parsed container is handed in through a setter and held behind a
 * mutex. Order matters: the primary font has to be registered before the text is first requested,
 * and a document that loads before a container is set goes without the base rules.
 */
#include "hostui/base_style_sheet.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string_view>

#include "hostui/theme.h"
#include "hostui/ui_state.h"
#include "uidoc/document.h"
#include "uidoc/style_sheet.h"

namespace hostui {
namespace {

// Form controls and scroll bars. "Text" and "PrimaryL" are theme colour
// names, resolved by the UI's colour parser.
constexpr std::string_view fixed_rules = R"(
*, *:before, *:after {
  box-sizing: border-box;
}

div, p, h1 { display: block; }

em { font-style: italic; }
strong { font-weight: bold; }
select { text-align: left; }

p { text-align: left; }

input.text,
input.password,
select,
textarea {
  height: auto;
}

input.radio {
  flex: 0;
  width: 0dp;
  nav-up: auto;
  nav-right: auto;
  nav-down: auto;
  nav-left: auto;
  tab-index: auto;
  focus: auto;
}

input.checkbox {
  width: 20dp;
  height: 20dp;
  nav-up: auto;
  nav-right: auto;
  nav-down: auto;
  nav-left: auto;
  tab-index: auto;
  focus: auto;
}

scrollbarvertical, scrollbarhorizontal {
  margin: 0;
  border: 0;
}
scrollbarvertical slidertrack, scrollbarhorizontal slidertrack {
  background: PrimaryL;
  opacity: 0.05;
}
scrollbarvertical sliderbar, scrollbarhorizontal sliderbar {
  border-radius: 5dp;
  background: PrimaryL;
  opacity: 0.1;
}
scrollbarvertical sliderbar:hover:not(:active), scrollbarhorizontal sliderbar:hover:not(:active) {
  opacity: 0.2;
}
scrollbarvertical sliderbar:active, scrollbarhorizontal sliderbar:active {
  opacity: 0.3;
}
scrollbarvertical sliderarrowdec, scrollbarvertical sliderarrowinc, scrollbarhorizontal sliderarrowdec, scrollbarhorizontal sliderarrowinc {
  width: 0;
  height: 0;
}

scrollbarvertical {
  width: 12dp;
}
scrollbarvertical slidertrack {
  width: 12dp;
}
scrollbarvertical sliderbar {
  width: 12dp;
}

scrollbarhorizontal {
  height: 12dp;
}
scrollbarhorizontal slidertrack {
  height: 12dp;
}
scrollbarhorizontal sliderbar {
  height: 12dp;
}
)";

// A length truncated toward zero; values no integer holds are clamped (NaN
// gives 0) rather than converted with undefined results.
std::string whole(float value) {
    // Tested first because both comparisons below are false for NaN, which would then reach the
    // integer cast.
    if (std::isnan(value)) {
        return "0";
    }
    // A double holds both limits exactly, where a float would round 2147483647 up to 2147483648
    // and overflow the cast. 15.9 gives "15", -0.5 gives "0" and 3e9 gives "2147483647".
    const double truncated = std::trunc(static_cast<double>(value));
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return std::to_string(static_cast<std::int32_t>(truncated < low ? low : truncated > high ? high : truncated));
}

// The mutex guards the pointer alone; the container behind it is const and may be read without the
// lock.
struct BaseContainer {
    std::mutex mutex;
    std::shared_ptr<const uidoc::StyleSheetContainer> container;
};

BaseContainer& base_container() {
    static BaseContainer instance;
    return instance;
}

} // namespace

// The body rule comes first and the fixed rules after it. Any font style other than Normal is
// written as italic, and the weight goes out as its enum number.
std::string make_base_style_sheet() {
    const TypographyValues& body = get_typography_preset(TypographyPreset::Body);
    std::string text = "body {\n  width: 100%;\n  height: 100%;\n  color: Text;\n  font-size: ";
    text += whole(body.font_size);
    text += "dp;\n  letter-spacing: ";
    text += whole(body.letter_spacing);
    text += "dp;\n  line-height: ";
    text += whole(body.line_height);
    text += "dp;\n  font-style: ";
    text += body.font_style != FontStyle::Normal ? "italic" : "normal";
    text += ";\n  font-weight: ";
    text += std::to_string(static_cast<std::uint32_t>(body.font_weight));
    text += ";\n  font-family: \"";
    text += get_primary_font_family();
    text += "\";\n}\n";
    text += "\n";
    text += fixed_rules;
    return text;
}

// Frozen at the first call: a font registered later does not change this text.
const std::string& get_base_style_sheet() {
    static const std::string text = make_base_style_sheet();
    return text;
}

// Replaces the container for documents loaded from now on; a null pointer turns the merging off.
void set_base_style_sheet_container(std::shared_ptr<const uidoc::StyleSheetContainer> container) {
    BaseContainer& base = base_container();
    std::lock_guard lock(base.mutex);
    base.container = std::move(container);
}

// Returns a shared copy, so the container outlives the lock even if another thread replaces it
// meanwhile.
std::shared_ptr<const uidoc::StyleSheetContainer> get_base_style_sheet_container() {
    BaseContainer& base = base_container();
    std::lock_guard lock(base.mutex);
    return base.container;
}

void InitializeBaseRcssPlugin::on_document_load(uidoc::Document* document) {
    const std::shared_ptr<const uidoc::StyleSheetContainer> base = get_base_style_sheet_container();
    if (base == nullptr) {
        return;
    }
    if (const auto& own = document->style_sheet_container()) {
        document->set_style_sheet_container(own->combined_with(*base));
    } else {
        // Combined with an empty container, so that the document is given a combination here too
        // and not the shared base pointer.
        document->set_style_sheet_container(base->combined_with(uidoc::StyleSheetContainer{}));
    }
}

InitializeBaseRcssPlugin& base_rcss_plugin() {
    static InitializeBaseRcssPlugin plugin;
    return plugin;
}

} // namespace hostui
