// Documents come from mods: any markup (with its style blocks and inline
// styles) loads into a document that can be styled, laid out and drawn.
#include <cstdint>
#include <string_view>

#include "uidoc/context.h"
#include "uidoc/software_renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    uidoc::Context context("fuzz", 96, 64);
    uidoc::Document* doc = context.load_document(text, "fuzz.doc");
    doc->show();
    context.update();
    uidoc::SoftwareRenderer renderer(96, 64);
    context.render(renderer);
    return 0;
}
