// uidoc-render: lays out a page and writes what it shows to a PNG.
//   uidoc-render PAGE OUT.png [--size WIDTHxHEIGHT] [--dp RATIO] [--font FILE]... [--fallback FILE]... [--assets DIR]
// PAGE is a markup file, as the menus' documents are: elements ("div", "p",
// "span", "img", "svg", "br", ...) with style attributes and <style> blocks
// of rules; elements are inline unless given a display.
// Without --font the program's own fonts are used (the build's assets
// folder), else the system's DejaVu Sans; with none of them it refuses, as
// a page drawn without a face would lose all its text.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "uidoc/context.h"
#include "uidoc/font.h"
#include "uidoc/software_renderer.h"
#include "uidoc/svg.h"

namespace {

int usage() {
  // One line, as every refusal of the tool.
  std::fprintf(stderr,
               "usage: uidoc-render PAGE OUT.png [--size WIDTHxHEIGHT] [--dp RATIO] [--font FILE]... "
               "[--fallback FILE]... [--assets DIR] (PAGE: a markup file of elements with style attributes and "
               "<style> blocks, elements inline unless given a display; docs/tools.md shows one)\n");
  return 2;
}

// The fonts the program ships, under the family names its pages use, then
// the system's font as a last resort. False when not one could be loaded.
bool load_default_fonts() {
  const std::string folder = UIDOC_DEFAULT_FONT_DIR;
  const struct {
    const char* file;
    const char* family;
    bool fallback;
  } shipped[] = {{"InterVariable.ttf", "Inter Variable", false},
                 {"LuckiestGuy-Regular.ttf", "Luckiest Guy", false},
                 {"NotoEmoji-Regular.ttf", "", true}};
  bool any = false;
  for (const auto& font : shipped) {
    const std::string path = folder + "/" + font.file;
    if (std::ifstream(path).good()) any = uidoc::load_font_face(path, font.fallback, font.family) || any;
  }
  const char* system_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!any && std::ifstream(system_font).good()) any = uidoc::load_font_face(system_font);
  if (!any) {
    std::fprintf(stderr, "[uidoc-render] No font found (looked in %s and for %s): give one with --font FILE\n",
                 folder.c_str(), system_font);
  }
  return any;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string page = argv[1], out = argv[2];
  int width = 1280, height = 720;
  float dp = 1;
  bool fonts_given = false;
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return usage();
    std::string value = argv[++i];
    if (arg == "--size") {
      if (std::sscanf(value.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0 || width > 16384 ||
          height > 16384) {
        std::fprintf(stderr, "[uidoc-render] Bad size '%s'\n", value.c_str());
        return 2;
      }
    } else if (arg == "--dp") {
      dp = std::strtof(value.c_str(), nullptr);
      if (!(dp > 0)) return usage();
    } else if (arg == "--font" || arg == "--fallback") {
      if (!uidoc::load_font_face(value, arg == "--fallback")) return 1;
      fonts_given = fonts_given || arg == "--font";
    } else if (arg == "--assets") {
      uidoc::set_assets_directory(value);
    } else {
      return usage();
    }
  }
  if (!fonts_given && !load_default_fonts()) return 1;
  std::ifstream in(page, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "[uidoc-render] Cannot read '%s'\n", page.c_str());
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  uidoc::Context context("render", width, height);
  context.set_density_independent_pixel_ratio(dp);
  uidoc::Document* doc = context.load_document(text.str(), page);
  doc->show(uidoc::FocusFlag::None);
  context.update();
  uidoc::SoftwareRenderer renderer(width, height, {0, 0, 0, 255});
  context.render(renderer);
  // Images learn their size when first drawn: lay out and draw once more.
  context.update();
  renderer.clear();
  context.render(renderer);
  if (!uidoc::write_png(renderer.image(), out)) {
    std::fprintf(stderr, "[uidoc-render] Cannot write '%s'\n", out.c_str());
    return 1;
  }
  return 0;
}
