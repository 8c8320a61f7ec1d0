// Style resolution after one change in a 1,500-element document: only the
// changed element (and, for inherited properties, its descendants) should
// restyle. Goal: well under 0.2 ms per update.

#include <benchmark/benchmark.h>

#include "uidoc/context.h"

namespace restyle_bench {

using namespace uidoc;

// The universal, descendant, :hover and :not rules give the selector matching several kinds of
// work to do on a change.
constexpr const char* kSheet = R"(
body { width: 100%; height: 100%; color: #f2f2f2; font-size: 20dp; font-family: "Inter"; }
*, *:before, *:after { box-sizing: border-box; }
div, p { display: block; }
.row { display: flex; flex-direction: row; gap: 8dp; padding: 4dp 8dp; }
.row:hover { background: #ffffff1a; }
.cell { width: 120dp; height: 40dp; border: 1dp #ffffff33; border-radius: 8dp; }
.cell.checked { background: #1d5de2; }
.panel .cell span { color: #ffffffcc; }
.cell:hover:not(:active) { opacity: 0.9; }
)";

// 50 rows of 10 cells, each cell with a label and its text: 1,552 elements.
struct Scene {
  // Must stay declared before `doc`, whose initializer calls it.
  Context context{"bench", 1920, 1080};
  Document* doc = context.create_document();
  // Plain pointers into the tree, which takes the elements as unique_ptr. Cells are stored row by
  // row, so cells[200] is the first cell of row 20.
  std::vector<Element*> rows, cells;
  Scene() {
    doc->set_style_sheet_container(StyleSheetContainer::parse(kSheet, "bench"));
    Element* panel = doc->append_child(std::make_unique<Element>("div"));
    panel->set_class("panel", true);
    for (int r = 0; r < 50; ++r) {
      Element* row = panel->append_child(std::make_unique<Element>("div"));
      row->set_class("row", true);
      rows.push_back(row);
      for (int c = 0; c < 10; ++c) {
        Element* cell = row->append_child(std::make_unique<Element>("div"));
        cell->set_class("cell", true);
        Element* label = cell->append_child(std::make_unique<Element>("span"));
        label->append_child(Document::create_text_node("Label"));
        cells.push_back(cell);
      }
    }
    // Resolves the initial styles here, so that the timed loops start from a settled document.
    context.update();
  }
  // Counts `e` itself and everything below it: document 1 + panel 1 + 50 rows + 500 cells x 3
  // (cell, label, text) = 1,552.
  std::size_t element_count(Element* e) const {
    std::size_t n = 1;
    for (std::size_t i = 0; i < e->child_count(); ++i) n += element_count(e->child(i));
    return n;
  }
};

void BM_RestyleAfterLeafChange(benchmark::State& state) {
  Scene scene;
  Element* cell = scene.cells[200];
  float width = 100;
  for (auto _ : state) {
    // The width grows by one each time (101, 102, ...), so the write is a real change and not a
    // repeat.
    cell->set_property(PropertyId::Width, Property(width += 1, Unit::Dp));
    scene.context.update();
  }
  state.counters["elements"] = static_cast<double>(scene.element_count(scene.doc));
}
BENCHMARK(BM_RestyleAfterLeafChange);

void BM_RestyleAfterInheritedChange(benchmark::State& state) {
  Scene scene;
  Element* row = scene.rows[25];
  std::uint8_t shade = 0;
  for (auto _ : state) {
    // The shade wraps from 255 to 0, yet two successive colours still differ. The row's ten cells
    // inherit the colour; the label spans have their own from the sheet.
    row->set_property(PropertyId::Color, Property::colour({++shade, 0, 0, 255}));
    scene.context.update();
  }
}
BENCHMARK(BM_RestyleAfterInheritedChange);

void BM_RestyleAfterHoverChange(benchmark::State& state) {
  Scene scene;
  Element* cell = scene.cells[300];
  bool on = false;
  for (auto _ : state) {
    // The first pass turns hover on, the next off, so the opacity rule for hovered cells starts
    // and stops matching in turn.
    cell->set_pseudo_class("hover", on = !on);
    scene.context.update();
  }
}
BENCHMARK(BM_RestyleAfterHoverChange);

// The frame a widget writes its properties again unchanged: nothing restyles.
void BM_UnchangedWrites(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    // Only the first pass adds the property; later ones write the same 1.0 to all 500 cells.
    for (Element* cell : scene.cells) cell->set_property(PropertyId::Opacity, Property(1.0f, Unit::Number));
    scene.context.update();
  }
}
BENCHMARK(BM_UnchangedWrites);

void BM_FullRestyle(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    // Parsing is inside the timed loop, so the figure is the sheet's parse plus the restyle.
    scene.doc->set_style_sheet_container(StyleSheetContainer::parse(kSheet, "bench"));
    scene.context.update();
  }
}
BENCHMARK(BM_FullRestyle);

} // namespace restyle_bench
