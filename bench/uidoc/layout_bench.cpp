// Layout and geometry of a mod list: 100 rows of 15 elements each (1,500
// elements) in a scrolling list. Goals: under 1.5 ms for a full layout, under
// 0.3 ms for a frame in which only one element's colour changed.

#include <benchmark/benchmark.h>

#include "mod_list_page.h"

namespace layout_bench {

using namespace uidoc;

using Scene = bench::ModListPage;

// A new dp ratio lays out every box; the two ratios are a hair apart so
// that the boxes stay those of ratio 1.
void BM_FullLayout(benchmark::State& state) {
  Scene scene;
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    scene.context.set_density_independent_pixel_ratio(flip ? 1.0001f : 1.0f);
    scene.context.update();
  }
}
BENCHMARK(BM_FullLayout)->Unit(benchmark::kMillisecond);

// A taller or shorter window: the list keeps its height, its rows their layout.
void BM_WindowHeightChange(benchmark::State& state) {
  Scene scene;
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    scene.context.set_dimensions(1920, flip ? 1079 : 1080);
    scene.context.update();
  }
}
BENCHMARK(BM_WindowHeightChange)->Unit(benchmark::kMillisecond);

void BM_ColourChangeOnly(benchmark::State& state) {
  Scene scene;
  bool flip = false;
  for (auto _ : state) {
    scene.colour_target->set_property("background-color", flip ? "#ff0000" : "#00ff00");
    flip = !flip;
    scene.context.update();
  }
}
BENCHMARK(BM_ColourChangeOnly)->Unit(benchmark::kMicrosecond);

void BM_ScrollGeometry(benchmark::State& state) {
  Scene scene;
  Element* list = scene.doc->child(0);
  float top = 0;
  for (auto _ : state) {
    top = top > 1000 ? 0 : top + 10;
    list->set_scroll_top(top);
  }
}
BENCHMARK(BM_ScrollGeometry)->Unit(benchmark::kMicrosecond);

// The same page at 100 and 1,000 rows (about 1.5k and 15k elements): a
// full layout should grow with the element count, a colour change not at
// all. The ratio of the two rows of each is the figure.
void BM_FullLayoutRows(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    scene.context.set_density_independent_pixel_ratio(flip ? 1.0001f : 1.0f);
    scene.context.update();
  }
  state.counters["elements"] = static_cast<double>(Scene::element_count(scene.doc));
}
BENCHMARK(BM_FullLayoutRows)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ColourChangeRows(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  bool flip = false;
  for (auto _ : state) {
    scene.colour_target->set_property("background-color", flip ? "#ff0000" : "#00ff00");
    flip = !flip;
    scene.context.update();
  }
  state.counters["elements"] = static_cast<double>(Scene::element_count(scene.doc));
}
BENCHMARK(BM_ColourChangeRows)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace layout_bench
