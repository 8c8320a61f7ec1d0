#pragma once
// A mod list: 100 rows of 15 elements each (1,500 elements) in a scrolling
// list, laid out at 1920x1080; shared by the layout and drawing benchmarks.

#include <string>

#include "uidoc/context.h"
#include "uidoc/font.h"

namespace uidoc::bench {

constexpr const char* kSheet = R"(
body { font-family: "Inter"; font-size: 16dp; line-height: 20dp; color: #f2f2f2; }
* { box-sizing: border-box; }
div, p { display: block; }
scrollbarvertical { width: 12dp; } scrollbarvertical sliderbar { width: 12dp; border-radius: 5dp; }
.list { overflow-y: auto; height: 800dp; width: 700dp; margin: 40dp auto; }
.row { display: flex; flex-direction: row; align-items: center; padding: 8dp; gap: 8dp; border-width: 1dp;
       border-radius: 8dp; margin-bottom: 4dp; }
.thumb { width: 48dp; height: 48dp; }
.text { display: flex; flex-direction: column; flex: 1 1 100%; }
.name { font-weight: bold; }
.meta { white-space: nowrap; }
.toggle { width: 40dp; height: 20dp; border-radius: 10dp; }
.toggle div { width: 16dp; height: 16dp; margin: 2dp; }
)";

// The page's markup: the sheet, then `rows` rows (100 by default) of 15
// elements each: row, thumb, text box, name and its text, two meta lines
// with a span each, a toggle with its knob, a separator.
inline std::string mod_list_markup(int rows = 100) {
  std::string markup = std::string("<style>") + kSheet + "</style><div class=\"list\">";
  for (int r = 0; r < rows; ++r) {
    std::string n = std::to_string(r);
    markup += "<div class=\"row\"><div class=\"thumb\"></div><div class=\"text\"><div class=\"name\">Mod number " +
              n + "</div><p class=\"meta\">by <span>author " + n +
              "</span></p><p>A short description that wraps when the row is narrow enough.</p></div>"
              "<div class=\"toggle\"><div></div></div></div>";
  }
  return markup + "</div>";
}

struct ModListPage {
  Context context{"bench", 1920, 1080};
  Document* doc = nullptr;
  Element* colour_target = nullptr;
  explicit ModListPage(int rows = 100) {
    clear_font_faces();
    load_font_face("/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf");
    load_font_face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", true);
    doc = context.load_document(mod_list_markup(rows));
    doc->show(FocusFlag::None);
    context.set_density_independent_pixel_ratio(1.0f);
    context.update();
    colour_target = doc->child(0)->child(rows / 2);
  }
  // Elements of the document, the document and scroll bars included.
  static std::size_t element_count(const Element* e) {
    std::size_t n = 1;
    for (std::size_t i = 0; i < e->child_count(); ++i) n += element_count(e->child(i));
    for (bool vertical : {false, true})
      if (const Element* bar = e->scrollbar(vertical)) n += element_count(bar);
    return n;
  }
};

}  // namespace uidoc::bench
