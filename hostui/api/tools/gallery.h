#pragma once
// The widget gallery: pages of widgets laid out with the base style sheet,
// the theme and the UI fonts, drawn on the CPU, so that the widget set can be
// looked at (and compared against golden pictures) without a window or GPU.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uidoc/software_renderer.h"

namespace hostui::gallery {

// The pages there are, in the order the usage text lists them.
std::vector<std::string_view> page_names();

struct PageSize {
    int width, height;
};
// The size a page is drawn at unless the command line names one; nothing
// for an unknown page.
std::optional<PageSize> page_size(std::string_view page);

// The page drawn at width x height pixels with the fonts and icons of
// `assets`; nothing (and `error` set) for an unknown page or when the UI
// font cannot be loaded. Uses and then resets the process's UI state (the
// UI library context, contexts, fonts, colour parser and host clock).
std::optional<uidoc::Image> render_page(std::string_view page, int width, int height, const std::string& assets,
                                        std::string* error);

// The command line: hostui-gallery PAGE OUT.png [--size WxH] [--assets DIR];
// without --size, the page's own size.
// 0 on success, 1 when drawing or writing fails, 2 on a bad command line.
int run(const std::vector<std::string>& arguments, const std::string& default_assets);

} // namespace hostui::gallery
