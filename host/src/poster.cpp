/*
 * Builds the launcher's poster from a layout text file and plays its entrance animation. Creating
 * the layer picks a layout, and loading it makes the images and records the moving ones as pieces
 * with a delay and a direction. A caller then advances the intro with its own clock until it
 * reports the end. An SDL event watch raises a skip flag that the next advance allowing skips acts
 * on. All of this shares one static state, which is reset when the poster is forgotten.
 */
#include "host/poster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>

#include "host/settings/settings.h"
#include "hostui/basic_elements.h"
#include "hostui/paths.h"
#include "hostui/ui_state.h"
#include "menus/launcher_menu.h"
#include "recomp/rom_store.h"

namespace fennik {

namespace {

// Sixty seconds in nanoseconds: far longer than the intro's fades, so moving the start back by
// this much puts pieces at their end state.
constexpr int64_t skip_rewind_ns = 60'000'000'000;

// Stays empty until the first random draw or an explicit seed, so a seed given early is not
// replaced by a random one.
std::optional<std::mt19937>& generator() {
    static std::optional<std::mt19937> random;
    return random;
}

// Redraws until the index differs from the last one shown; a last index of -1 matches nothing, so
// the first draw stands.
unsigned draw_random_index(int64_t last_index) {
    std::optional<std::mt19937>& random = generator();
    if (!random) {
        random.emplace(std::random_device{}());
    }
    while (true) {
        const unsigned index = (*random)() % poster_layout_count;
        if (static_cast<int64_t>(index) != last_index) {
            return index;
        }
    }
}

// Keeps a second poster layer from registering the same event watch twice.
bool watch_installed = false;

hostui::Element* add_image(hostui::Element* parent, const std::string& source) {
    return hostui::get_current_context().create_element<hostui::Image>(parent, source);
}

float clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

} // namespace

PosterState& poster_state() {
    static PosterState state;
    return state;
}

std::string poster_layout_name(int index) { return std::string("poster_") + char('a' + index); }

// Each power is taken before its factor, as the curve is written.
float ease_out_back(float x) {
    const float t = x - 1;
    return 1 + 2.7f * (t * t * t) + 1.7f * (t * t);
}

float ease_out_cubic(float x) {
    const float t = 1 - x;
    return 1 - t * t * t;
}

void create_poster_layer(hostui::LauncherMenu* menu) {
    PosterState& poster = poster_state();
    poster.layer = hostui::get_current_context().create_element<hostui::Element>(menu->get_background(), 0u, "div",
                                                                                  false);
    poster.layer->set_position(hostui::Position::Absolute);
    poster.layer->set_top(0, hostui::Unit::Dp);
    poster.layer->set_left(0, hostui::Unit::Dp);
    poster.layer->set_width(100, hostui::Unit::Percent);
    poster.layer->set_height(100, hostui::Unit::Percent);
    poster.choice = launcher_poster_choice();
    show_poster(static_cast<unsigned>(poster.choice));
    if (!watch_installed) {
        SDL_AddEventWatch(launcher_skip_watch, nullptr);
        watch_installed = true;
    }
}

// Needs the layer to exist already. A choice outside the layout range means a random layout, which
// is also where a negative setting lands once cast to unsigned.
void show_poster(unsigned choice) {
    PosterState& poster = poster_state();
    const unsigned index = choice < poster_layout_count ? choice : draw_random_index(poster.last_index);
    poster.layer->clear_children();
    // The pieces hold pointers to the images just removed with the layer's children, so they are
    // dropped too.
    poster.pieces.clear();
    load_poster_layout(poster_layout_name(static_cast<int>(index)));
    poster.last_index = index;
}

// A bare file name is looked up in the layout's own folder, while one with a slash is taken from
// the asset root: "a.png" in poster_b becomes "poster_b/a.png", but "poster/sizer.png" stays as it
// is. An empty or unreadable file queues nothing and returns false.
bool queue_layout_image(const std::string& layout, const std::string& file, const std::string& source) {
    const std::string relative = file.find('/') != std::string::npos ? file : layout + "/" + file;
    const std::vector<uint8_t> bytes = recomp::read_whole_file(hostui::get_asset_path(relative.c_str()));
    if (bytes.empty()) {
        return false;
    }
    hostui::queue_image_from_bytes(source, bytes);
    return true;
}

void load_poster_layout(const std::string& layout) {
    PosterState& poster = poster_state();
    std::ifstream text(hostui::get_asset_path((layout + "/layout.txt").c_str()));
    float width = 0;
    float height = 0;
    // Both sizes are divisors below, so a missing, zero or negative one ends the load before any
    // element is made.
    if (!(text >> width >> height) || width <= 0 || height <= 0) {
        std::printf("[frontend] no poster layout\n");
        std::fflush(stdout);
        return;
    }
    using hostui::Unit;
    hostui::Element* canvas =
        hostui::get_current_context().create_element<hostui::Element>(poster.layer, 0u, "div", false);
    canvas->set_position(hostui::Position::Absolute);
    canvas->set_top(50, Unit::Percent);
    canvas->set_left(0, Unit::Dp);
    canvas->set_width(100, Unit::Percent);
    canvas->set_height_auto();
    // With the top edge at 50 percent, moving up by half its own height centres the canvas
    // vertically.
    canvas->set_translate_2D(0, -50, Unit::Percent);
    // The sizer is the one image left in normal flow. Its height gives the automatic-height canvas
    // a height, which the absolutely placed pieces cannot do and their percentages depend on.
    if (queue_layout_image(layout, "poster/sizer.png", "?/fennik/poster_sizer")) {
        hostui::Element* sizer = add_image(canvas, "?/fennik/poster_sizer");
        sizer->set_display(hostui::Display::Block);
        sizer->set_width(100, Unit::Percent);
        sizer->set_height_auto();
    }

    poster.pieces.clear();
    int pieces = 0;
    std::string file;
    std::string role;
    float x = 0, y = 0, w = 0, h = 0;
    // Stops at the first entry that does not parse, keeping those read before it.
    while (text >> file >> x >> y >> w >> h >> role) {
        const std::string source = "?/fennik/" + layout + "_" + role;
        if (!queue_layout_image(layout, file, source)) {
            continue;
        }
        hostui::Element* image = add_image(canvas, source);
        image->set_position(hostui::Position::Absolute);
        // Layout units become percentages so the poster scales with the window: x = 480 in a width
        // of 1920 gives 25.
        image->set_left(x * 100 / width, Unit::Percent);
        image->set_top(y * 100 / height, Unit::Percent);
        image->set_width(w * 100 / width, Unit::Percent);
        image->set_height(h * 100 / height, Unit::Percent);
        // The base is visible at once and takes no part in the intro.
        if (role == "base") {
            continue;
        }
        // Hidden until the intro's first step, so that a piece does not flash at its final place.
        image->set_opacity(0);
        PosterPiece piece{image, 0, 0, 0, role == "logo", role == "shade"};
        if (!piece.logo && !piece.shade) {
            // The offset points from the poster's centre through the piece's centre, with length
            // 0.45. In a width of 1000, a vertically centred piece at x = 700 with w = 100 has t =
            // 0.25 and m = 0.25, so it starts 45 percent to the right. The floor of 0.05 avoids
            // dividing by zero for a piece at the exact centre.
            const float t = (x + w / 2) / width - 0.5f;
            const float u = (y + h / 2) / height - 0.5f;
            const float m = std::max(std::sqrt(t * t + u * u), 0.05f);
            piece.dx = 0.45f * t / m;
            piece.dy = 0.45f * u / m;
            piece.delay = 0.07f * pieces + 0.05f;
            ++pieces;
        }
        poster.pieces.push_back(piece);
    }
    // The logo and the shade start 0.35 s after the last piece.
    const float finale = 0.07f * std::max(pieces - 1, 0) + 0.05f + 0.35f;
    // A second pass, because the piece count is known only after the whole file is read. Three
    // flying pieces start at 0.05, 0.12 and 0.19 s, so the finale is at 0.54 s.
    for (PosterPiece& piece : poster.pieces) {
        if (piece.logo || piece.shade) piece.delay = finale;
    }
    poster.intro_started = false;
    // With nothing to animate, the intro counts as finished straight away.
    poster.intro_done = poster.pieces.empty();
}

bool advance_poster_intro(int64_t now_ns, bool allow_skip) {
    PosterState& poster = poster_state();
    // The clock starts at the first step rather than at loading, so slow loading does not use up
    // the animation.
    if (!poster.intro_started) {
        poster.intro_start_ns = now_ns;
        poster.intro_started = true;
    }
    // A skip raised while skipping is not allowed stays pending until a call that allows it.
    if (allow_skip && poster.skip.load()) {
        poster.intro_start_ns = now_ns - skip_rewind_ns;
    }
    // Subtracted as integers and divided as double, since a float could not hold large nanosecond
    // times precisely.
    const float elapsed = static_cast<float>(static_cast<double>(now_ns - poster.intro_start_ns) / 1e9);
    bool done = true;
    for (const PosterPiece& piece : poster.pieces) {
        const float p = clamp01((elapsed - piece.delay) / (piece.logo ? 0.85f : 0.55f));
        done = done && p >= 1;
        if (piece.shade) {
            piece.image->set_opacity(p);
        } else if (piece.logo) {
            // The curve overshoots to about 1.1 before settling, so l runs from 1 through about
            // -0.1 to 0: the logo shrinks from 1.9 times its size to about 0.91, then returns to
            // 1, while its tilt goes from -10 through about +1 to 0.
            const float l = 1 - ease_out_back(p);
            piece.image->set_opacity(clamp01(2.5f * p));
            piece.image->set_scale_2D(1 + 0.9f * l, 1 + 0.9f * l);
            piece.image->set_rotation(-10 * l);
        } else {
            // The remaining distance falls quickly at first: halfway through, p = 0.5 leaves h =
            // 0.125.
            const float h = 1 - ease_out_cubic(p);
            piece.image->set_opacity(clamp01(1.6f * p));
            piece.image->set_translate_2D(100 * piece.dx * h, 100 * piece.dy * h, hostui::Unit::Percent);
            piece.image->set_scale_2D(1 + 0.12f * h, 1 + 0.12f * h);
        }
    }
    if (done) {
        poster.intro_done = true;
        if (allow_skip) poster.intro_finish_ns = now_ns;
    }
    return poster.intro_done;
}

int launcher_skip_watch(void*, SDL_Event* event) {
    switch (event->type) {
        case SDL_KEYDOWN:
        case SDL_MOUSEBUTTONDOWN:
        // SDL may call a watch on the thread that adds the event, so this touches only the atomic
        // flag.
        case SDL_CONTROLLERBUTTONDOWN: poster_state().skip.store(true); break;
        default: break;
    }
    // SDL ignores a watch's return value; the event is still delivered.
    return 1;
}

// Replaces any generator already in use, making later draws repeatable.
void seed_poster_random(uint32_t seed) { generator().emplace(seed); }

void forget_poster() {
    // The watch goes first, so that no late key press can set the skip flag again after it is
    // cleared below.
    if (watch_installed) {
        SDL_DelEventWatch(launcher_skip_watch, nullptr);
        watch_installed = false;
    }
    PosterState& poster = poster_state();
    // Only the pointer is dropped here; the element itself is not destroyed. The random generator
    // also keeps its state.
    poster.layer = nullptr;
    poster.choice = 0;
    poster.last_index = -1;
    poster.pieces.clear();
    poster.intro_start_ns = 0;
    poster.intro_started = false;
    poster.intro_done = false;
    poster.intro_finish_ns = 0;
    poster.skip.store(false);
}

} // namespace fennik
