// Style sheets come from mods: any text is parsed or reported line by line,
// and what parsed is cascaded onto a small document.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "uidoc/context.h"
#include "uidoc/style_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> errors;
    auto sheet = uidoc::StyleSheetContainer::parse(text, "fuzz.rcss", &errors);
    if (sheet == nullptr) std::abort();

    uidoc::Context context("fuzz", 160, 120);
    uidoc::Document* doc =
        context.load_document("<div id='a' class='x y'><p class='x'>text <span>more</span></p><button>b</button></div>");
    doc->set_style_sheet_container(sheet);
    doc->show();
    context.update();
    return 0;
}
