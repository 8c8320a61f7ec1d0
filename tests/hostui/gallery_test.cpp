/*
 * Draws the gallery's pages and compares them with stored pictures, checks the prompt font for
 * missing glyphs and runs the command line for its exit statuses. A drawn page passes through
 * `halved` and then `pixels_apart`, which relies on the caller having compared the two sizes
 * first. `has_fonts` decides what can run: without the UI font the picture test is skipped whole,
 * while the command-line test leaves out just the rows that need it. Font faces are shared state,
 * so the prompt font test clears them before it loads its own and again at its end.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "gallery.h"
#include "hostinput/bindings.h"
#include "support/temp_folder.h"
#include "uidoc/font.h"
#include "uidoc/software_renderer.h"
#include "support/needs.h"

namespace hostui::gallery {
namespace {

// Each 2 x 2 block averaged: the comparison then looks at shapes and colours,
// not at single anti-aliased pixels.
uidoc::Image halved(const uidoc::Image& image) {
    // The division drops an odd last row or column, which keeps the reads below inside the source:
    // a width of 5 gives 2 output columns, and the furthest column read is 2 * 1 + 1 = 3.
    uidoc::Image out{image.width / 2, image.height / 2, {}};
    // Four bytes a pixel. The cast comes first so that the whole product is computed as size_t and
    // not as int.
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            for (int channel = 0; channel < 4; ++channel) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        sum += image.at(2 * x + dx, 2 * y + dy)[channel];
                    }
                }
                // Adding 2 before the division rounds to the nearest value: a sum of 7 gives 9 / 4
                // = 2, where plain division would give 1. Four channels of 255 give 1022 / 4 =
                // 255, so the result still fits a byte.
                out.pixels[(static_cast<std::size_t>(y) * out.width + x) * 4 + channel] =
                    static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return out;
}

// Pixels whose channels differ by more than `tolerance`.
int pixels_apart(const uidoc::Image& a, const uidoc::Image& b, int tolerance) {
    // The loops run over the size of `a` alone, so `b` must be at least as wide and as high.
    int count = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            for (int channel = 0; channel < 4; ++channel) {
                // A difference of exactly `tolerance` still counts as equal. The break leaves the
                // channel loop, so a pixel that differs in several channels is counted once.
                if (std::abs(a.at(x, y)[channel] - b.at(x, y)[channel]) > tolerance) {
                    ++count;
                    break;
                }
            }
        }
    }
    return count;
}

bool has_fonts() {
    return std::filesystem::exists(std::filesystem::path(FENNIK_ASSETS_DIR) / "InterVariable.ttf");
}

TEST(Gallery, PagesMatchTheirGoldenPictures) {
    // Text drawn with another font could not match the stored pictures, so there is nothing to
    // compare without this one.
    if (!has_fonts()) {
        SKIP_FOR_MISSING_NEED("the build's assets folder has no UI font (Debian's fonts-inter-variable is missing)");
    }
    for (std::string_view name : page_names()) {
        const std::string file = "gallery_" + std::string(name) + ".png";
        const std::optional<PageSize> size = page_size(name);
        // An ASSERT ends the whole test here, so the pages after this one are not looked at. A
        // picture that merely differs is reported further down and the loop goes on.
        ASSERT_TRUE(size) << name;
        std::string error;
        ::testing::internal::CaptureStderr();
        const std::optional<uidoc::Image> page = render_page(name, size->width, size->height, FENNIK_ASSETS_DIR, &error);
        // Every picture a page names is found: the launcher's registered
        // ones ("?/fennik/…", the pill rings) come from the assets' menu folder.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << name;
        // Checked only after the captured text was taken back: leaving the test with the capture
        // still open would upset the next test that starts one.
        ASSERT_TRUE(page) << error;
        const uidoc::Image candidate = halved(*page);
        const std::string golden_path = std::string(HOSTUI_GOLDEN_DIR) + "/" + file;
        const uidoc::Image golden = uidoc::read_image(golden_path);
        const bool same_size = golden.width == candidate.width && golden.height == candidate.height;
        // The size check guards the pixel reads, since a smaller golden picture would be read past
        // its end. With different sizes the count is -1, and that is the number the failure
        // message then shows.
        const int apart = same_size ? pixels_apart(candidate, golden, 24) : -1;
        // A few hundredths of the picture may differ by a font renderer's rounding.
        const bool matches = same_size && apart <= candidate.width * candidate.height / 500;
        if (!matches) {
            const std::string written = ::testing::TempDir() + file;
            // The halved picture is written, not the full render, because the golden files are
            // compared at the halved size.
            uidoc::write_png(candidate, written);
            ADD_FAILURE() << apart << " pixels differ from " << golden_path << "; the picture drawn now is "
                          << written << " (copy it over the golden one when the change is meant)";
        }
    }
}

// Every text a binding is shown with draws from the build's prompt font
// itself, not from a fallback face (whose missing glyphs are empty boxes):
// each key the capture can record, every mouse and controller button and
// every stick and trigger direction. Unknown ones show an icon instead.
TEST(Gallery, ThePromptFontHasAGlyphForEveryBindingText) {
    const std::string font = std::string(FENNIK_ASSETS_DIR) + "/promptfont/promptfont.ttf";
    // With no other face loaded, the lookup below can only be answered by the font loaded here.
    uidoc::clear_font_faces();
    ASSERT_TRUE(uidoc::load_font_face(font, false, "promptfont")) << font;
    uidoc::FontFace* face = uidoc::find_font("promptfont", false, 400, 32);
    ASSERT_NE(face, nullptr);
    using hostinput::InputType;
    std::vector<hostinput::InputField> fields;
    for (int scancode = 0; scancode < 512; scancode++) fields.push_back({InputType::Keyboard, scancode});
    for (int button = 0; button < 16; button++) fields.push_back({InputType::Mouse, button});
    for (int button = -1; button < 32; button++) fields.push_back({InputType::ControllerDigital, button});
    for (int axis = -8; axis <= 8; axis++) fields.push_back({InputType::ControllerAnalog, axis});
    int shown = 0;
    for (const hostinput::InputField& field : fields) {
        const std::string text = field.to_string();
        // The ranges above also take in ids that have no text of their own; these are passed over
        // and do not add to `shown`.
        if (text.empty() || text == "UNKNOWN") continue;
        shown++;
        for (std::size_t i = 0; i < text.size();) {
            // The code point at i (texts are UTF-8 of at most three bytes).
            const auto byte = static_cast<unsigned char>(text[i]);
            // The first byte gives the length, and its low bits start the code point; each
            // following byte adds six bits. For E2 86 90 the length is 3 and cp starts at 2,
            // becomes 0x86 and ends as 0x2190.
            const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : 3;
            std::uint32_t cp = length == 1 ? byte : length == 2 ? byte & 0x1F : byte & 0x0F;
            for (int k = 1; k < length; k++) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            i += length;
            EXPECT_TRUE(face->has_glyph(cp)) << "U+" << std::hex << cp << " of type "
                                             << static_cast<int>(field.input_type) << " id " << std::dec
                                             << field.input_id;
        }
    }
    // Without this the test would also pass if every text came back empty and no glyph was ever
    // looked up.
    EXPECT_GT(shown, 100);
    uidoc::clear_font_faces();
}

TEST(Gallery, CommandLine) {
    ::test::TempFolder folder;
    const std::string out = (folder / "page.png").string();
    // The temporary folder itself stands in for an assets folder without fonts, so that row must
    // fail whether or not the build has them.
    const std::string empty_assets = folder.path().string();
    // The rows expect 2 where the arguments themselves are refused, 1 where they are accepted but
    // no picture can be made or written, and 0 where the page is written.
    struct Case {
        std::vector<std::string> arguments;
        int status;
        bool needs_fonts;
    } cases[] = {
        {{}, 2, false},
        {{"buttons"}, 2, false},
        {{"nothing", out}, 2, false},
        {{"buttons", out, "--size"}, 2, false},
        {{"buttons", out, "--size", "0x10"}, 2, false},
        {{"buttons", out, "--size", "10x10x"}, 2, false},
        {{"buttons", out, "--colour", "red"}, 2, false},
        {{"buttons", out, "--assets", empty_assets}, 1, false},
        {{"buttons", (folder / "missing/page.png").string(), "--size", "64x32"}, 1, true},
        {{"buttons", out, "--size", "320x200"}, 0, true},
    };
    for (const Case& c : cases) {
        // Only the row is left out, so the argument checks still run on a machine without the
        // font.
        if (c.needs_fonts && !has_fonts()) {
            continue;
        }
        std::string line;
        for (const std::string& argument : c.arguments) {
            line += argument + " ";
        }
        EXPECT_EQ(run(c.arguments, FENNIK_ASSETS_DIR), c.status) << line;
    }
    if (has_fonts()) {
        // The last row is the one that succeeds, so `out` now holds its picture, at the full 320 x
        // 200 asked for and not halved.
        const uidoc::Image written = uidoc::read_image(out);
        EXPECT_EQ(written.width, 320);
        EXPECT_EQ(written.height, 200);
    }
}

} // namespace
} // namespace hostui::gallery
