// hostui-gallery: draws a page of widgets to a PNG (see gallery.h).
#include <string>
#include <vector>

#include "gallery.h"

int main(int argc, char** argv) {
    return hostui::gallery::run(std::vector<std::string>(argv + 1, argv + argc), FENNIK_ASSETS_DIR);
}
