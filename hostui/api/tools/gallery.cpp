/*
 * Draws a named page of widgets into a PNG without a window. The command line is checked first,
 * then render_page looks up the page, sets up the process-wide UI state through a Session, builds
 * the widgets and renders them on the CPU. The session undoes that state when it goes out of
 * scope, also after a failed font load. Because the state is global, only one page can be drawn at
 * a time.
 */
#include "gallery.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

#include "gallery_pages.h"
#include "hostui/base_style_sheet.h"
#include "hostui/colour_parser.h"
#include "hostui/context.h"
#include "hostui/document.h"
#include "hostui/element_color.h"
#include "hostui/theme.h"
#include "hostui/ui_state.h"
#include "osemu/clock.h"
#include "uidoc/context.h"
#include "uidoc/declaration.h"
#include "uidoc/document.h"
#include "uidoc/font.h"
#include "uidoc/software_renderer.h"
#include "uidoc/style_sheet.h"
#include "uidoc/svg.h"

namespace hostui::gallery {
namespace {

struct Page {
    std::string_view name;
    void (*build)(ContextId context, Element* root);
    PageSize size;  // drawn when the command line names none
};

// Lookup, default sizes and the usage text all read this table, so a new page needs only its build
// function and an entry here.
constexpr std::array pages = {
    Page{"buttons", build_buttons_page, {1100, 500}},
    Page{"forms", build_forms_page, {1200, 900}},
    Page{"modal", build_modal_page, {1280, 720}},
    Page{"prompts", build_prompts_page, {1400, 420}},
    Page{"message", build_message_page, {1280, 720}},
};

// The result points into the constant table and stays valid; null means the name is unknown. Names
// must match exactly, case included.
const Page* find_page(std::string_view name) {
    for (const Page& page : pages) {
        if (page.name == name) {
            return &page;
        }
    }
    return nullptr;
}

// The UI's font files under the assets folder and the families the menus
// ask for (the files may hold stand-ins with other family names).
struct FontFile {
    const char* file;
    const char* family;
    bool fallback;
};
constexpr FontFile primary_font{"InterVariable.ttf", "Inter Variable", false};
constexpr FontFile other_fonts[] = {
    {"LuckiestGuy-Regular.ttf", "Luckiest Guy", false},
    {"promptfont/promptfont.ttf", "promptfont", false},
    {"NotoEmoji-Regular.ttf", "Noto Emoji", true},
};

// Time stands still at the start, so the focus pulse shows the same colour
// in every picture.
class FrozenClock final : public osemu::HostClock {
public:
    // The same zero time at every call, so anything computed from elapsed time comes out alike in
    // each run.
    osemu::host_time now() override { return {}; }
    void sleep(std::chrono::nanoseconds) override {}
    // Returns at once: with a clock that stands still, a deadline would never come.
    void wait_until(std::condition_variable&, std::unique_lock<std::mutex>&, osemu::host_time) override {}
};

// The process-wide UI state a drawing needs, set up for one page and reset
// afterwards.
class Session {
public:
    // The library context is built first, as a member; the body then installs the globals that
    // creating contexts and documents relies on.
    Session(int width, int height, const std::string& assets) : library("main", width, height) {
        osemu::set_host_clock(&clock);
        uidoc::set_assets_directory(assets);
        install_color_parser();
        register_custom_rml_elements();
        register_primary_font(primary_font.file, primary_font.family);
        set_library_context(&library);
    }
    // Contexts go first, while the library context they live in is still registered and alive. The
    // clock is unhooked last, before the member it points to is destroyed.
    ~Session() {
        destroy_all_contexts();
        set_library_context(nullptr);
        uidoc::clear_font_faces();
        uidoc::set_colour_parser(nullptr);
        uidoc::set_assets_directory("assets");
        osemu::set_host_clock(nullptr);
    }

    // Needs a non-null `error`, which is written only when the primary font fails. Faces are
    // cleared first so that none from earlier work in the process can affect the picture.
    bool load_fonts(const std::string& assets, std::string* error) {
        uidoc::clear_font_faces();
        const std::filesystem::path folder(assets);
        if (!uidoc::load_font_face((folder / primary_font.file).string(), false, primary_font.family)) {
            *error = "cannot load the UI font " + (folder / primary_font.file).string();
            return false;
        }
        // The others only add glyphs and families: a missing one is logged.
        for (const FontFile& font : other_fonts) {
            // The result is ignored on purpose, so a missing extra font does not fail the page.
            uidoc::load_font_face((folder / font.file).string(), font.fallback, font.family);
        }
        return true;
    }

    // Declared before the library context and therefore destroyed after it.
    FrozenClock clock;
    uidoc::Context library;
};

// Draws as the program does: the pictures the launcher registers under
// "?/fennik/<name>" are its files "menu/<name>.png" of the assets folder
// (the pill rings of buttons and tabs among them); other sources are files.
class GalleryRenderer final : public uidoc::SoftwareRenderer {
public:
    GalleryRenderer(int width, int height, uidoc::Colour4 clear, std::string assets)
        : SoftwareRenderer(width, height, clear), assets(std::move(assets)) {}

    bool load_texture(uidoc::TextureHandle& handle, int& width, int& height, const std::string& source) override {
        constexpr std::string_view registered = "?/fennik/";
        // The prefix may stand anywhere in the source; what follows it is the name. A source
        // ending in "?/fennik/pill" loads "menu/pill.png" under the assets folder.
        const std::size_t at = source.find(registered);
        if (at == std::string::npos) {
            return SoftwareRenderer::load_texture(handle, width, height, source);
        }
        const std::string name = source.substr(at + registered.size());
        return SoftwareRenderer::load_texture(handle, width, height,
                                              (std::filesystem::path(assets) / "menu" / (name + ".png")).string());
    }

private:
    std::string assets;
};

// The extra %c catches trailing text: "800x600" converts two items and passes, "800x600px"
// converts three and is refused. Zero, negative and over 8192 sizes are refused too. The outputs
// may be overwritten even when it returns false, so callers must not use them then.
bool parse_size(const std::string& text, int& width, int& height) {
    char tail = 0;
    return std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &tail) == 2 && width > 0 && height > 0 &&
           width <= 8192 && height <= 8192;
}

int usage() {
    std::string names;
    for (std::string_view name : page_names()) {
        names += (names.empty() ? "" : ", ") + std::string(name);
    }
    std::fprintf(stderr, "usage: hostui-gallery PAGE OUT.png [--size WIDTHxHEIGHT] [--assets DIR]\npages: %s\n",
                 names.c_str());
    return 2;
}

} // namespace

std::vector<std::string_view> page_names() {
    std::vector<std::string_view> names;
    for (const Page& page : pages) {
        names.push_back(page.name);
    }
    return names;
}

std::optional<PageSize> page_size(std::string_view name) {
    const Page* page = find_page(name);
    return page != nullptr ? std::optional(page->size) : std::nullopt;
}

std::optional<uidoc::Image> render_page(std::string_view name, int width, int height, const std::string& assets,
                                        std::string* error) {
    const Page* page = find_page(name);
    if (page == nullptr) {
        *error = "no page '" + std::string(name) + "'";
        return std::nullopt;
    }
    // Declared before everything that uses the UI state, so it is torn down last on each way out.
    Session session(width, height, assets);
    if (!session.load_fonts(assets, error)) {
        return std::nullopt;
    }
    const auto sheet = uidoc::StyleSheetContainer::parse(make_base_style_sheet(), "hostui base styles");

    const ContextId context = create_context();
    context.open();
    uidoc::Document* document = context.get_document();
    document->set_style_sheet_container(sheet);
    // Showing the document gives focus to nothing; a page that wants a focused widget sets it
    // while building.
    document->show(uidoc::FocusFlag::None);
    page->build(context, context.get_root_element());

    const Color background = get_theme_color(ThemeColor::Background1);
    GalleryRenderer renderer(width, height, {background.r, background.g, background.b, background.a}, assets);
    // Pictures learn their size when first drawn: lay out and draw twice.
    for (int pass = 0; pass < 2; ++pass) {
        context.process_updates();
        session.library.update();
        // Wipes the first pass, so that only the second, with the sizes known, is in the picture.
        renderer.clear();
        session.library.render(renderer);
    }
    context.close();
    return renderer.image();
}

int run(const std::vector<std::string>& arguments, const std::string& default_assets) {
    // Page and output file, then options in pairs, so the count must be even: "--size" without its
    // value makes three arguments and ends in the usage text.
    if (arguments.size() < 2 || arguments.size() % 2 != 0) {
        return usage();
    }
    const std::optional<PageSize> default_size = page_size(arguments[0]);
    if (!default_size) {
        return usage();
    }
    int width = default_size->width, height = default_size->height;
    std::string assets = default_assets;
    for (std::size_t i = 2; i < arguments.size(); i += 2) {
        // A malformed size falls through both tests to the usage text. When an option is repeated,
        // the last one wins.
        if (arguments[i] == "--size" && parse_size(arguments[i + 1], width, height)) {
            continue;
        }
        if (arguments[i] == "--assets") {
            assets = arguments[i + 1];
            continue;
        }
        return usage();
    }
    std::string error;
    const std::optional<uidoc::Image> image = render_page(arguments[0], width, height, assets, &error);
    if (!image) {
        std::fprintf(stderr, "[hostui-gallery] %s\n", error.c_str());
        return 1;
    }
    if (!uidoc::write_png(*image, arguments[1])) {
        std::fprintf(stderr, "[hostui-gallery] Cannot write '%s'\n", arguments[1].c_str());
        return 1;
    }
    return 0;
}

} // namespace hostui::gallery
