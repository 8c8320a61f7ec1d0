// The host's parts around the running game, met where a player meets them:
// the shipped program on the test cartridge in a real window (whole_game_run.h),
// reached only through the window (keys and clicks as the X server delivers
// them) and the files a player puts beside it. The launcher starts play,
// a mod that needs an absent one stops the start, the mods and the texture
// pack change the picture, the menu over play changes the pack and the
// aspect; photo mode, the free camera, save states, a rebound key and the
// F9 capture's camera trace in play, and the profile kept for the next run. One run carries it all from
// the launcher on (each start and boot is a large part of the time on a
// loaded machine); only the kept profile needs a second, short start.
//
// Where the steps click is where the 1600 x 900 window shows the launcher's
// and the menus' controls (they lay out by the window's height); the mod
// list's entries are found by their thumbnails.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <sstream>
#include <numeric>
#include <string>
#include <vector>

#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/view_setup.h"
#include "game/hook_slots.h"
#include "game/kit.h"
#include "host_mods.h"
#include "support/temp_folder.h"
#include "support/test_cartridge.h"
#include "whole_game_run.h"
#include "support/needs.h"

// Named: the program's files are built as one unit.
namespace game_whole_host {

namespace fs = std::filesystem;
namespace tc = test::test_cart;
namespace hm = test::host_mods;
namespace cr = game::character_record;
namespace cam = game::camera_record;
using Rgb = hm::Rgb;

// The window's controls.
constexpr int launcher_column_x = 1459, start_game_y = 630, launcher_mods_y = 760;
constexpr uint32_t launcher_buttons_left = 1370, launcher_buttons_right = 1550, launcher_buttons_top = 650,
                   launcher_buttons_bottom = 870;
// The mod list lies between the tab strip and the footer.
constexpr int mod_thumbnail_x = 107, mod_list_top = 105, mod_list_bottom = 760, mod_entry_x = 300, mod_toggle_x = 654, mod_toggle_y = 717;
constexpr int tabs_y = 78, graphics_tab_x = 572, controls_tab_x = 722;
constexpr int expand_aspect_x = 246, expand_aspect_y = 379, apply_x = 1494, apply_y = 819;
constexpr int first_binding_x = 438, first_binding_y = 134;
// How far a walk key held from one picture to the next (four seconds of
// the game's time) takes the player at the least (standing, the player
// moves less than 1).
constexpr float walked_at_least = 100.0f;
// SDL's scancode of the key the rebinding gives Up (T).
constexpr int rebound_scancode = 23;

constexpr const char* kept = "game_whole_host";

// The settings of a player who chose Custom and left the console's look:
// the 4:3 picture the window comparison models, the free camera as given,
// and the intro skipped (the game goes straight to the menu room).
void write_settings(const fs::path& data, const std::string& free_camera) {
    test::write_text(data / "fennik.json",
                     R"({"experience": "Custom", "skip_intro": true, "skip_any_cutscene": false})");
    test::write_text(data / "graphics.json", R"({"res_option": "Original", "ar_option": "Original",
        "rr_option": "Original", "msaa_option": "None", "hr_option": "Original", "fennik_texture_filter": "N64",
        "fennik_upscale_2d": "Original", "fennik_shading": "Original", "fennik_detail": "Original",
        "fennik_screen_filter": "Sharp", "wm_option": "Windowed"})");
    test::write_text(data / "general.json", R"({"free_camera": ")" + free_camera + R"(", "button_prompts": "Controller"})");
}

// A held for a quarter second every half second while the game is in the
// menu room, whose page a press takes on into room 1.
std::string menu_room_presses() {
    std::string script;
    for (int half = 2; half <= 30; half++) {
        char entry[40];
        std::snprintf(entry, sizeof entry, "%s+%.2f:8000:0.25:%X", script.empty() ? "" : ",", half / 2.0, tc::menu_room);
        script += entry;
    }
    return script;
}

// A console picture's pixel, and the colour the 5-bit frame buffer holds
// for an 8-bit one.
Rgb pixel(const test::Page& page, uint32_t x, uint32_t y) {
    const uint8_t* p = &page.rgba[4 * (size_t{y} * page.width + x)];
    return {p[0], p[1], p[2]};
}
uint8_t held(uint8_t v) { return static_cast<uint8_t>((v >> 3) * 255 / 31); }
Rgb held(const Rgb& c) { return {held(c[0]), held(c[1]), held(c[2])}; }
// Within a few 5-bit steps of the write-back's dither.
bool near(const Rgb& a, const Rgb& b) {
    for (int c = 0; c < 3; c++) {
        if (std::abs(int{a[c]} - int{b[c]}) > 3 * 255 / 31) return false;
    }
    return true;
}

// The share of a picture's pixels in rows [from, to), past the two side
// columns, near one of the colours.
double share_near(const test::Page& page, uint32_t from, uint32_t to, const std::vector<Rgb>& colours) {
    uint64_t hits = 0, all = 0;
    for (uint32_t y = from; y < to && y < page.height; y++) {
        for (uint32_t x = 2; x + 2 < page.width; x++, all++) {
            const Rgb p = pixel(page, x, y);
            hits += std::any_of(colours.begin(), colours.end(), [&](const Rgb& c) { return near(p, c); }) ? 1 : 0;
        }
    }
    return all == 0 ? 0.0 : double(hits) / double(all);
}

// Room 1's floor texture as the frame buffer holds it, and the pack's.
std::vector<Rgb> cartridge_floor() {
    const auto of = [](uint16_t t) {
        return Rgb{uint8_t(((t >> 11) & 31) * 255 / 31), uint8_t(((t >> 6) & 31) * 255 / 31), uint8_t(((t >> 1) & 31) * 255 / 31)};
    };
    return {of(tc::floor_texel_light), of(tc::floor_texel_dark)};
}
std::vector<Rgb> pack_floor() { return {held(hm::pack_light), held(hm::pack_dark)}; }

// The rows below the horizon the floor fills at the start point, and the
// share of them the floor shows: the player and its shadow stand on about
// a tenth.
constexpr uint32_t floor_from = 150;
constexpr double floor_seen = 0.8;

// The thumbnails down the mod list's column: the channels each lights (a
// switched-off mod's is dimmed, not changed) and a window row inside its
// entry, in list order.
struct Thumbnail {
    std::array<bool, 3> lit{};
    int row = 0;
};

std::vector<Thumbnail> thumbnails(const test::Picture& window) {
    std::vector<Thumbnail> found;
    std::array<bool, 3> last{};
    for (uint32_t y = mod_list_top; y < std::min<uint32_t>(window.height, mod_list_bottom); y++) {
        const uint8_t* p = window.at(mod_thumbnail_x, y);
        const int top = std::max({p[0], p[1], p[2]});
        std::array<bool, 3> lit{};
        if (top > 100 && top - std::min({p[0], p[1], p[2]}) > 80) {
            for (int c = 0; c < 3; c++) lit[c] = p[c] * 2 > top;
        }
        if (lit != last && lit != std::array<bool, 3>{}) found.push_back({lit, static_cast<int>(y) + 40});
        last = lit;
    }
    return found;
}

// The Mods tab shows every mod's entry.
bool listed_all(const test::Picture& window) { return thumbnails(window).size() == hm::host_mods().size(); }

// How much of the game's picture shows through the menu in a region of the
// window: the correlation of the window's brightness with the game's
// picture's at the places the game's screen covers.
double game_through_menu(const test::Picture& window, const test::Page& game, int x0, int y0, int x1, int y1) {
    const test::ScreenArea area = test::original_screen_area(window.width, window.height);
    std::vector<double> seen, drawn;
    for (int y = y0; y < y1; y += 4) {
        for (int x = x0; x < x1; x += 4) {
            const double gx = (x - area.x) * game.width / area.width, gy = (y - area.y) * game.height / area.height;
            if (gx < 2 || gy < 0 || gx >= game.width - 2 || gy >= game.height) continue;
            const Rgb g = pixel(game, static_cast<uint32_t>(gx), static_cast<uint32_t>(gy));
            const uint8_t* w = window.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            seen.push_back(0.3 * w[0] + 0.6 * w[1] + 0.1 * w[2]);
            drawn.push_back(0.3 * g[0] + 0.6 * g[1] + 0.1 * g[2]);
        }
    }
    if (seen.size() < 2) return 0.0;
    const double ms = std::accumulate(seen.begin(), seen.end(), 0.0) / seen.size();
    const double md = std::accumulate(drawn.begin(), drawn.end(), 0.0) / drawn.size();
    double sd = 0, ss = 0, dd = 0;
    for (size_t i = 0; i < seen.size(); i++) {
        sd += (seen[i] - ms) * (drawn[i] - md);
        ss += (seen[i] - ms) * (seen[i] - ms);
        dd += (drawn[i] - md) * (drawn[i] - md);
    }
    return ss == 0 || dd == 0 ? 0.0 : sd / std::sqrt(ss * dd);
}

// The mean difference of two window pictures of one size, 0..255 (255 for
// pictures of different sizes).
double window_difference(const test::Picture& a, const test::Picture& b) {
    if (a.width != b.width || a.height != b.height || a.width == 0) return 255;
    double sum = 0;
    uint64_t count = 0;
    for (uint32_t y = 0; y < a.height; y += 4) {
        for (uint32_t x = 0; x < a.width; x += 4, count += 3) {
            for (int c = 0; c < 3; c++) sum += std::abs(int{a.at(x, y)[c]} - int{b.at(x, y)[c]});
        }
    }
    return sum / double(count);
}

// Something drawn: a slow machine shows the window black for a while.
bool drawn(const test::Picture& window) {
    for (size_t i = 0; i + 3 < window.rgba.size(); i += 4 * 97) {
        if (window.rgba[i] > 16 || window.rgba[i + 1] > 16 || window.rgba[i + 2] > 16) return true;
    }
    return false;
}

// Drawn and the same as the picture looked at before: what shows has
// stopped changing.
std::function<bool(const test::Picture&)> settled() {
    return [last = test::Picture{}](const test::Picture& window) mutable {
        const bool same = drawn(window) && window_difference(window, last) < 1.0;
        last = window;
        return same;
    };
}

// The launcher's buttons drawn in their column: their light letters over
// the dark poster, where the reveal has not yet drawn them.
bool buttons_shown(const test::Picture& window) {
    uint64_t light = 0, all = 0;
    for (uint32_t y = launcher_buttons_top; y < launcher_buttons_bottom && y < window.height; y += 2) {
        for (uint32_t x = launcher_buttons_left; x < launcher_buttons_right && x < window.width; x += 2, all++) {
            const uint8_t* p = window.at(x, y);
            light += std::min({p[0], p[1], p[2]}) > 150 ? 1 : 0;
        }
    }
    return all != 0 && double(light) / double(all) > 0.01;
}

// The window's picture in a box around (x, y) changed from before: what a
// click on a control there shows (the control lit or dimmed, a tab shown).
bool box_changed(const test::Picture& before, const test::Picture& now, int x, int y, int half) {
    if (before.width != now.width || before.height != now.height || now.width == 0) return false;
    double sum = 0;
    uint64_t count = 0;
    for (int py = std::max(0, y - half); py < std::min<int>(now.height, y + half); py += 2) {
        for (int px = std::max(0, x - half); px < std::min<int>(now.width, x + half); px += 2, count += 3) {
            const uint8_t* a = before.at(px, py);
            const uint8_t* b = now.at(px, py);
            for (int c = 0; c < 3; c++) sum += std::abs(int{a[c]} - int{b[c]});
        }
    }
    return count != 0 && sum / double(count) > 6.0;
}

// What a step does that must show in a box around (x, y) of the window: the
// box changes, waited for at the run's pace. (Not that it then holds still:
// over play the game's picture shows through the menus and moves on.)
bool shows_at(test::RunControl& run, const std::string& step, const std::function<void()>& action, int x, int y,
              int half) {
    const test::Picture before = run.take_window(step + "_before");
    action();
    const auto shown = [&](const test::Picture& p) { return box_changed(before, p, x, y, half); };
    return run.require(shown(run.take_window(step, shown, std::chrono::seconds(30))), step);
}
// A click on a control that must show where it is clicked. The pointer's
// arrival may light the control by itself: the picture before the click is
// taken once the window has drawn what the arrival shows.
bool click_shows(test::RunControl& run, const std::string& step, int x, int y, int half = 24) {
    run.point_at(x, y);
    return shows_at(run, step, [&] { run.click(x, y); }, x, y, half);
}

// Whether the text shows in the player's file (a setting saved).
bool saved(const fs::path& file, const std::string& text) {
    return test::read_whole_text(file).find(text) != std::string::npos;
}
// Whether mods.json lists the mod as enabled.
bool enabled_in_list(const fs::path& data, const std::string& id) {
    const std::string text = test::read_whole_text(data / "mods.json");
    const size_t list = text.find("\"enabled_mods\"");
    if (list == std::string::npos) return false;
    return text.substr(list, text.find(']', list) - list).find('"' + id + '"') != std::string::npos;
}

// The player's character and its camera in a dump.
struct Play {
    float x = 0, z = 0;
    std::array<float, 3> eye{}, look{};
};

Play play_of(const test::Page& page) {
    uint8_t* rdram = const_cast<uint8_t*>(page.ram.data());
    const game::vaddr r = game::character_of_slot(0);
    const game::vaddr c = game::load(rdram, r, cr::camera);
    Play p;
    p.x = game::load(rdram, r, cr::pos[0]);
    p.z = game::load(rdram, r, cr::pos[2]);
    for (uint32_t i = 0; i < 3; i++) {
        p.eye[i] = game::load(rdram, c, cam::eye[i]);
        p.look[i] = game::load(rdram, c, cam::lookat[i]);
    }
    return p;
}

// The heading of the eye around the look point, in degrees.
float eye_heading(const Play& p) {
    return static_cast<float>(std::atan2(p.eye[2] - p.look[2], p.eye[0] - p.look[0]) * 180.0 / 3.14159265358979);
}

// A player's right stick for a second at rx_from seconds into room 1 (the
// input script's, as the keyboard has none), after the presses into play.
constexpr double rx_from = 10.0;
std::string play_presses() {
    char stick[48];
    std::snprintf(stick, sizeof stick, ",+%.2f:rx=1:1:%X", rx_from, tc::play_room);
    return menu_room_presses() + stick;
}

// The frame after the state's load (the first whose tick count falls) and
// the frame of the same tick before it: the state's own.
std::pair<const test::FrameHash*, const test::FrameHash*> loaded_and_saved(const std::vector<test::FrameHash>& frames) {
    for (size_t i = 1; i < frames.size(); i++) {
        if (frames[i].ticks >= frames[i - 1].ticks) continue;
        for (size_t j = 0; j < i; j++) {
            if (frames[j].ticks == frames[i].ticks) return {&frames[i], &frames[j]};
        }
        return {&frames[i], nullptr};
    }
    return {nullptr, nullptr};
}

// The moments of room 1 the run is looked at (game time since the game was
// first seen there) and what is done after each. The entry iris is open 4 s
// in; the right stick turns the free camera from rx_from on.
constexpr const char* with_mods = "4@1";     // photo mode
constexpr const char* turning = "9.5@1";
constexpr const char* turned = "12@1";       // C-left
constexpr const char* handed_back = "14@1";  // F5
constexpr const char* load_state = "16@1";   // F7
constexpr const char* before_menu = "18@1";  // the menu: the pack off, W held, Up rebound to T
// The game runs on under the menu, so what follows it is not at a set time:
// pictures every 1.5 s of game time from 20 s on, and each later step on the
// second picture after the step before it ended (the first one drawn with
// what that step changed, however long it took): T held once the menu has
// closed; three pictures (4.5 s) later F9 and the menu again, where the
// aspect is expanded; the end on the second picture after that menu closed.
constexpr double menu_later_from = 20.0, menu_later_step = 1.5;
constexpr int menu_later_count = 40;
constexpr int pictures_walking = 3;

std::string later_label(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "%g@1", menu_later_from + menu_later_step * i);
    return text;
}

const std::string refused = "Error loading mods";
const std::string launcher_ready = "[probe] launcher buttons enabled";
const std::string hooked = "Routine 0x1508F0A4 (section 0x2D4B0) runs its MIPS code rebuilt with mod hooks";

// What the steps saw happen, for the checks once the run is over.
struct Seen {
    bool refused_before_play = false, box_closed = false;
    bool photo_closed = false, state_saved = false, state_loaded = false;
    // The pictures after the menu the later steps came on, and where in the
    // output each menu had closed.
    std::string after_menu, walked, expanded;
    size_t menu_closed = std::string::npos, aspect_applied = std::string::npos;
    int pictures_after = 0;
};

// At the launcher: the Mods tab; Start Game refused for the mod that needs
// an absent one, the box closed; that mod switched off, Start Game again.
// Each step waits for what the one before it showed.
test::Step launcher_steps(test::WholeGameRun& game, Seen& seen) {
    return [&game, &seen](test::RunControl& run) {
        const fs::path data = game.data_folder();
        if (!run.require(drawn(run.take_window("launcher_intro", drawn, std::chrono::seconds(60))), "the launcher shown")) {
            return;
        }
        run.press({XK_Return});  // skips the poster's intro
        // The buttons take no key until their reveal has ended.
        if (!run.require(run.wait_for_output(launcher_ready, std::chrono::seconds(60)),
                         "the launcher's buttons shown and enabled")) {
            return;
        }
        // The renderer draws the revealed buttons a frame or more later.
        if (!run.require(buttons_shown(run.take_window(
                             "launcher", [still = settled()](const test::Picture& p) mutable { return still(p) && buttons_shown(p); },
                             std::chrono::seconds(30))),
                         "the launcher's buttons drawn")) {
            return;
        }
        // The launcher as it showed then (only the focused option's colour
        // differs), once the Mods tab over it has closed.
        const auto at_launcher = [&game](const test::Picture& p) {
            return window_difference(p, game.windows.at("launcher")) < 5.0;
        };
        run.press({XK_Down, XK_Down, XK_Down, XK_Down, XK_Return});
        if (!run.require(listed_all(run.take_window("mods_tab", listed_all, std::chrono::seconds(30))),
                         "the keys onto Mods and Return open the Mods tab")) {
            return;
        }
        run.press({XK_Escape});
        if (!run.require(at_launcher(run.take_window("before_start_game", at_launcher, std::chrono::seconds(30))),
                         "Escape closes the Mods tab")) {
            return;
        }
        run.click(launcher_column_x, start_game_y);
        if (!run.require(run.wait_for_output(refused, std::chrono::seconds(30)), "a click on Start Game starts")) return;
        seen.refused_before_play = game.out.find("[room]") == std::string::npos;
        seen.box_closed = run.close_message_box(std::chrono::seconds(30));
        const size_t after_refusal = game.out.size();
        run.take_window("launcher_after_refusal", at_launcher, std::chrono::seconds(30));
        run.click(launcher_column_x, launcher_mods_y);
        if (!run.require(listed_all(run.take_window("mods_tab_again", listed_all, std::chrono::seconds(30))),
                         "a click on Mods opens the Mods tab")) {
            return;
        }
        const std::vector<Thumbnail> entries = thumbnails(game.windows["mods_tab_again"]);
        if (!click_shows(run, "a click on the last mod's entry shows its details", mod_entry_x, entries.back().row)) {
            return;
        }
        if (!click_shows(run, "a click on its switch shows it off", mod_toggle_x, mod_toggle_y)) return;
        if (!run.require(run.wait_until([&] { return !enabled_in_list(data, hm::missing_dependency_mod); },
                                        std::chrono::seconds(30)),
                         "a click on its switch turns it off in mods.json")) {
            return;
        }
        run.take_window("mods_switched_off");
        run.press({XK_Escape});
        if (!run.require(at_launcher(run.take_window("launcher_again", at_launcher, std::chrono::seconds(30))),
                         "Escape closes the Mods tab again")) {
            return;
        }
        run.click(launcher_column_x, start_game_y);
        run.require(run.wait_until(
                        [&] {
                            return game.out.find(hooked, after_refusal) != std::string::npos ||
                                   game.out.find(refused, after_refusal) != std::string::npos;
                        },
                        std::chrono::seconds(60)),
                    "the second click on Start Game starts");
        // Refused again: the case fails on it.
        if (game.out.find(refused, after_refusal) != std::string::npos) run.terminate();
    };
}

// In play: P opens photo mode, A (Space) takes a photo, P closes it; C-left
// (the left arrow), held from one picture to the next, takes the view back
// from the free camera; F5 saves a state and F7 loads it; Escape opens the
// menu over play (on the Mods tab, which the launcher showed last), where the
// pack is switched off, W is held, and in the Controls tab the keyboard's Up
// is rebound to T; once closed T is held up to the next picture; the menu
// again (on Controls), where the Graphics tab's Expand aspect is applied.
void play_steps(test::WholeGameRun& game, Seen& seen) {
    const fs::path data = game.data_folder();
    game.after[with_mods] = [&seen](test::RunControl& run) {
        run.press({XK_p});
        if (!run.require(run.wait_for_output("[photo] open", std::chrono::seconds(20)), "P opens photo mode")) return;
        run.take_window("photo_mode");
        // The game reads the pad at its frames, which a machine short of
        // cores can space wider than any set hold (photo mode then stayed
        // open over the free camera's moments): A stays down until photo
        // mode has seen it.
        if (run.hold_until(XK_space, "[photo] picture asked for", std::chrono::seconds(60))) {
            run.wait_for_output("[photo] saved", std::chrono::seconds(30));
        }
        run.press({XK_p});
        seen.photo_closed = run.wait_for_output("[photo] closed", std::chrono::seconds(20));
    };
    game.after[turned] = [](test::RunControl& run) { run.key_down(XK_Left); };
    game.after[handed_back] = [&seen](test::RunControl& run) {
        run.key_up(XK_Left);
        run.press({XK_F5});
        seen.state_saved = run.wait_for_output("[savestate] saved", std::chrono::seconds(30));
    };
    game.after[load_state] = [&seen](test::RunControl& run) {
        run.press({XK_F7});
        seen.state_loaded = run.wait_for_output("[savestate] loaded", std::chrono::seconds(30));
    };
    game.after[before_menu] = [data, &game, &seen](test::RunControl& run) {
        run.press({XK_Escape});
        const test::Picture& menu = run.take_window("menu_over_play", listed_all, std::chrono::seconds(30));
        if (!run.require(listed_all(menu), "Escape in play opens the menu on the Mods tab")) return;
        const std::vector<Thumbnail> entries = thumbnails(menu);
        if (!click_shows(run, "a click on the pack's entry shows its details", mod_entry_x, entries[3].row)) return;
        if (!click_shows(run, "a click on the pack's switch shows it off", mod_toggle_x, mod_toggle_y)) return;
        if (!run.require(run.wait_until([&] { return !enabled_in_list(data, hm::texture_pack); }, std::chrono::seconds(30)),
                         "a click on the pack's switch turns it off in mods.json")) {
            return;
        }
        run.take_window("menu_pack_off");
        run.hold(XK_w, std::chrono::milliseconds(1500));
        if (!click_shows(run, "a click on the Controls tab shows it", controls_tab_x, tabs_y, 40)) return;
        // With no controller plugged in the tab opens on the keyboard's
        // profile; its switch is left alone (a click would turn it to the
        // controller's).
        if (!click_shows(run, "a click on the first binding waits for a key", first_binding_x, first_binding_y)) return;
        if (!shows_at(run, "T, pressed for the binding, shows in its place", [&] { run.press({XK_t}); },
                      first_binding_x, first_binding_y, 24)) {
            return;
        }
        run.take_window("controls_rebound");
        if (!shows_at(run, "Escape closes the menu", [&] { run.press({XK_Escape}); }, controls_tab_x, tabs_y, 40)) return;
        if (!run.require(run.wait_until([&] { return saved(data / "controls.json", "\"input_id\": " + std::to_string(rebound_scancode)); },
                                        std::chrono::seconds(30)),
                         "the closed menu keeps the binding in controls.json")) {
            return;
        }
        seen.menu_closed = game.out.size();
    };
    const auto walked_steps = [data, &game, &seen](test::RunControl& run) {
        run.key_up(XK_t);
        run.press({XK_F9});  // the capture: console memory and the camera trace
        if (!shows_at(run, "Escape in play opens the menu again", [&] { run.press({XK_Escape}); }, graphics_tab_x, tabs_y,
                      40)) {
            return;
        }
        if (!click_shows(run, "a click on the Graphics tab shows it", graphics_tab_x, tabs_y, 40)) return;
        if (!shows_at(run, "a click on Expand lights Apply", [&] { run.click(expand_aspect_x, expand_aspect_y); },
                      apply_x, apply_y, 24)) {
            return;
        }
        run.click(apply_x, apply_y);
        run.require(run.wait_until([&] { return saved(data / "graphics.json", R"("ar_option": "Expand")"); },
                                   std::chrono::seconds(30)),
                    "Apply writes the Expand aspect to graphics.json");
        run.take_window("menu_aspect_applied");
        if (!shows_at(run, "Escape closes the menu again", [&] { run.press({XK_Escape}); }, graphics_tab_x, tabs_y, 40)) {
            return;
        }
        seen.aspect_applied = game.out.size();
    };
    game.ui_open = {before_menu};
    for (int i = 0; i < menu_later_count; i++) {
        const std::string label = later_label(i);
        game.after[label] = [&game, &seen, label, walked_steps](test::RunControl& run) {
            const size_t taken = game.out.find("[snap] " + label + "\n");
            // Once the aspect is expanded the pictures are only kept.
            if (!seen.walked.empty()) {
                game.other_aspect.insert(label);
                if (seen.expanded.empty() && seen.aspect_applied != std::string::npos && taken != std::string::npos &&
                    taken > seen.aspect_applied && ++seen.pictures_after == 2) {
                    seen.expanded = label;
                    run.terminate();
                }
                return;
            }
            if (seen.after_menu.empty()) {
                // Taken while the menu showed, or the frame of its close.
                if (seen.menu_closed == std::string::npos || taken == std::string::npos || taken < seen.menu_closed ||
                    ++seen.pictures_after < 2) {
                    game.ui_open.insert(label);
                    return;
                }
                seen.after_menu = label;
                seen.pictures_after = 0;
                run.key_down(XK_t);
                return;
            }
            if (++seen.pictures_after < pictures_walking) return;
            seen.walked = label;
            seen.pictures_after = 0;
            walked_steps(run);
        };
    }
}

// The launcher and its Mods tab: the list in the mod list file's order, the
// refused start with the loader's message, the launcher as it was after it,
// and the second start the one that played.
void expect_the_launcher_and_the_mods_tab(const test::WholeGameRun& game, const Seen& seen, const std::string& why) {
    SCOPED_TRACE("the launcher and the Mods tab");
    ASSERT_NE(game.windows.count("mods_tab"), 0u) << "the launcher never came\n" << why;
    std::vector<std::array<bool, 3>> expected, listed;
    for (const hm::HostMod& mod : hm::host_mods()) {
        expected.push_back({mod.thumbnail[0] > 127, mod.thumbnail[1] > 127, mod.thumbnail[2] > 127});
    }
    for (const Thumbnail& t : thumbnails(game.windows.at("mods_tab"))) listed.push_back(t.lit);
    EXPECT_EQ(listed, expected) << "the list is not in the mod list file's order";
    EXPECT_NE(game.out.find("[ERROR] Error loading mods:\n[ERROR] Needs Another: Missing dependency (absent_mod)\n"),
              std::string::npos)
        << why;
    EXPECT_TRUE(seen.refused_before_play) << "the game started although a mod's dependency is missing";
    EXPECT_TRUE(seen.box_closed) << "no message in the window";
    // Once the box is closed the launcher shows again, as before the
    // start (only the focused option's colour differs).
    ASSERT_NE(game.windows.count("launcher_after_refusal"), 0u) << why;
    EXPECT_LT(window_difference(game.windows.at("launcher_after_refusal"), game.windows.at("launcher")), 5.0)
        << "the launcher did not stay";
    // The refused start left the launcher: the second start is the one
    // that played.
    const size_t first_room = game.out.find("[room]");
    ASSERT_NE(first_room, std::string::npos) << why;
    EXPECT_LT(game.out.find(refused), first_room);
    EXPECT_EQ(game.out.find(refused, game.out.find(refused) + 1), std::string::npos) << "the second start was refused too";
}

// Room 1's picture shows what every enabled mod did and nothing of the
// switched-off one, and the pack's floor.
void expect_the_mods_and_the_pack(const test::WholeGameRun& game, const std::string& why) {
    SCOPED_TRACE("the mods and the pack in room 1");
    const test::Page* modded = game.page(with_mods);
    ASSERT_NE(modded, nullptr) << why;
    test::WholeGameRun::keep(*modded, kept, "host_1_mods_and_pack.png");
    EXPECT_EQ(modded->room, tc::play_room);
    EXPECT_NE(game.out.find(hooked), std::string::npos) << why;
    // The sky: the top rows in the backdrop colour the hooks made (red
    // from the hook, green from the native library, room 1's own blue,
    // which the switched-off mod would have cleared), the rows below
    // left black by the replaced backdrop.
    const Rgb sky = held(Rgb{hm::sky_red_value, hm::sky_green_value, 0xB0});
    EXPECT_GT(share_near(*modded, 2, hm::band_rows - 2, {sky}), 0.99) << "the band";
    EXPECT_GT(share_near(*modded, hm::band_rows + 2, hm::band_rows + 30, {Rgb{0, 0, 0}}), 0.99) << "below the band";
    EXPECT_GT(share_near(*modded, floor_from, modded->height, pack_floor()), floor_seen) << "the pack's floor";
    EXPECT_LT(share_near(*modded, floor_from, modded->height, cartridge_floor()), 0.02);
}

// Photo mode wrote one PNG into Photos/, and it is the frame's picture.
void expect_the_photo(const test::WholeGameRun& game, const Seen& seen, const std::string& why) {
    SCOPED_TRACE("photo mode");
    const test::Page* frame = game.page(with_mods);
    ASSERT_NE(frame, nullptr) << why;
    EXPECT_TRUE(seen.photo_closed) << why;
    std::vector<fs::path> photos;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(game.data_folder() / "Photos", error)) {
        if (entry.path().extension() == ".png") photos.push_back(entry.path());
    }
    ASSERT_EQ(photos.size(), 1u) << why;
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(photos[0].c_str(), &w, &h, &channels, 3);
    ASSERT_NE(pixels, nullptr) << photos[0];
    // Taken at the size the 900 rows high window shows the game, not at
    // the console's.
    EXPECT_GT(h, 3 * int(frame->height)) << w << "x" << h;
    EXPECT_LE(h, 900) << w << "x" << h;
    // The photo is the frame: each console pixel against the photo's at
    // the same place of the picture.
    double sum = 0;
    uint32_t count = 0;
    for (uint32_t y = 0; y < frame->height; y += 2) {
        for (uint32_t x = 4; x + 4 < frame->width; x += 2, count++) {
            const stbi_uc* p = pixels + 3 * ((size_t(y) * h / frame->height) * w + size_t(x) * w / frame->width);
            const Rgb c = pixel(*frame, x, y);
            for (int k = 0; k < 3; k++) sum += std::abs(int{p[k]} - int{c[k]}) / 3.0;
        }
    }
    stbi_image_free(pixels);
    EXPECT_LT(sum / count, 12.0) << w << "x" << h << " photo against the frame";
}

// The right stick turned the free camera away from the game's eye, and
// C-left handed the view back to the game's camera.
void expect_the_free_camera(const test::WholeGameRun& game, const std::string& why) {
    SCOPED_TRACE("the free camera");
    const test::Page* a = game.page(turning);
    const test::Page* b = game.page(turned);
    const test::Page* c = game.page(handed_back);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr) << why;
    float turn = std::fabs(eye_heading(play_of(*b)) - eye_heading(play_of(*a)));
    if (turn > 180) turn = 360 - turn;
    EXPECT_GT(turn, 20.0f) << "the stick did not turn the view\n" << why;
    EXPECT_TRUE(a->rgba != b->rgba) << "the picture did not change with the view";
    // While the free camera holds the view its hand-over traces each
    // frame ("[cam]"); from C-left on the game's camera has it again.
    const auto traced_between = [&](const char* from, const char* to) {
        const size_t start = game.out.find(std::string("[snap] ") + from);
        const size_t end = to != nullptr ? game.out.find(std::string("[snap] ") + to) : game.out.size();
        if (start == std::string::npos || end == std::string::npos) return -1;
        int lines = 0;
        for (size_t at = game.out.find("[cam] ", start); at < end; at = game.out.find("[cam] ", at + 1)) lines++;
        return lines;
    };
    EXPECT_GT(traced_between(turning, turned), 10) << "the free camera never held the view";
    EXPECT_EQ(traced_between(handed_back, nullptr), 0) << "the free camera kept the view after C-left";
}

// The frame after F7's load shows the picture of the frame F5 saved.
void expect_the_save_state(const test::WholeGameRun& game, const Seen& seen, const std::string& why) {
    SCOPED_TRACE("save states");
    EXPECT_TRUE(seen.state_saved) << why;
    ASSERT_TRUE(seen.state_loaded) << why;
    const std::vector<test::FrameHash> frames = test::read_frame_hashes(game.frame_hashes());
    const auto [loaded, saved] = loaded_and_saved(frames);
    ASSERT_NE(loaded, nullptr) << "no frame went back in time";
    ASSERT_NE(saved, nullptr) << "no frame of tick " << loaded->ticks << " before the load";
    EXPECT_EQ(loaded->room, tc::play_room);
    // The picture, not all of console memory: a state the key takes
    // between two retraces comes back with memory the picture does not
    // show a little apart (a state taken at a retrace comes back whole:
    // GameWholeDeterminism).
    EXPECT_EQ(loaded->picture, saved->picture) << "tick " << loaded->ticks;
}

// The menu over play: the game's picture shows through it; the game ran on
// under it while W, held, reached nothing; the pack switched off there gave
// the floor its own texture back; after it T walks.
void expect_the_menu_over_play_and_the_rebinding(const test::WholeGameRun& game, const Seen& seen, const std::string& why) {
    SCOPED_TRACE("the menu over play: the pack off, Up rebound to T");
    const test::Page* a = game.page(before_menu);
    const test::Page* b = game.page(seen.after_menu);
    const test::Page* c = game.page(seen.walked);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr) << why;
    ASSERT_NE(game.windows.count("menu_over_play"), 0u) << why;
    const test::Picture& menu = game.windows.at("menu_over_play");
    // Behind the mod's details the game's picture shows, dimmed.
    EXPECT_GT(game_through_menu(menu, *a, 560, 260, 1390, 660), 0.6);
    EXPECT_FALSE(
        test::compare_with_window(menu, test::original_screen_area(menu.width, menu.height), a->width, a->height, a->rgba)
            .matches())
        << "the window shows the game alone";
    EXPECT_GT(share_near(*b, floor_from, b->height, cartridge_floor()), floor_seen) << "the cartridge's floor";
    EXPECT_LT(share_near(*b, floor_from, b->height, pack_floor()), 0.02);
    const Play stood = play_of(*a), after = play_of(*b), moved = play_of(*c);
    EXPECT_GT(b->timer, a->timer) << "the game stood still under the menu";
    EXPECT_LT(std::hypot(after.x - stood.x, after.z - stood.z), 1.0f) << "W reached the game under the menu";
    EXPECT_GT(std::hypot(moved.x - after.x, moved.z - after.z), walked_at_least) << "T does not walk";
}

// F9 wrote the camera trace's last frames, the walk with T among them: the
// walk filter's fields show the player on the ground with the stick pushed
// fully, and the walk modifier (off in these settings) never on.
void expect_the_walk_in_the_camera_trace(const test::WholeGameRun& game, const std::string& why) {
    SCOPED_TRACE("the camera trace of F9");
    const std::string trace = test::read_whole_text(game.data_folder() / "camera_1.txt");
    ASSERT_EQ(trace.rfind("time engaged placed collided shown reach held held_frames yaw pitch anim ground walking "
                          "foot push\n", 0), 0u) << "no trace written\n" << why;
    std::istringstream lines(trace.substr(trace.find('\n') + 1));
    int rows = 0, walking_rows = 0, walked_rows = 0;
    for (std::string line; std::getline(lines, line); rows++) {
        std::istringstream fields(line);
        std::vector<std::string> field{std::istream_iterator<std::string>(fields), {}};
        ASSERT_EQ(field.size(), 15u) << line;
        const int walking = std::stoi(field[12]), foot = std::stoi(field[13]);
        walking_rows += walking != 0;
        walked_rows += foot == 1 && std::stof(field[14]) > 0.9f;
    }
    EXPECT_GT(rows, 100) << trace;
    EXPECT_GT(walked_rows, 0) << "no frame of the walk on the ground with the stick pushed\n" << trace;
    EXPECT_EQ(walking_rows, 0) << trace;
}

// The Expand aspect applied in the menu: the window's columns outside the
// 4:3 screen show the band and the floor, where the original aspect leaves
// them black; the game ran on meanwhile.
void expect_the_aspect_expanded(const test::WholeGameRun& game, const Seen& seen, const std::string& why) {
    SCOPED_TRACE("the aspect expanded");
    const test::Page* before = game.page(seen.walked);
    const test::Page* after = game.page(seen.expanded);
    ASSERT_TRUE(before != nullptr && after != nullptr) << why;
    test::WholeGameRun::keep(*after, kept, "host_2_pack_off_expanded.png");
    EXPECT_GT(after->timer, before->timer) << "the game stood still";
    const test::Picture& window = after->window;
    ASSERT_EQ(window.width, 1600u) << why;
    const test::ScreenArea area = test::original_screen_area(window.width, window.height);
    uint64_t lit = 0, all = 0;
    for (uint32_t y = 20; y < window.height; y += 10) {
        for (uint32_t x = 20; x + 20 < static_cast<uint32_t>(area.x); x += 10, all += 2) {
            for (const uint32_t side : {x, window.width - 1 - x}) {
                const uint8_t* p = window.at(side, y);
                lit += (p[0] > 40 || p[1] > 40 || p[2] > 40) ? 1 : 0;
            }
        }
    }
    EXPECT_GT(double(lit) / double(all), 0.6) << "the sides of the window stay black";
}

class GameWholeHost : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        if (!game.start(reason)) SKIP_FOR_MISSING_NEED("no X server for the renderer's window: " << reason);
        if (!game.takes_input(reason)) SKIP_FOR_MISSING_NEED(reason);
        game.window_size.clear(); // the program's own 1600 x 900, where the steps click
    }

    test::WholeGameRun game;
};

// One run from the launcher, as a player starts, through play: the Mods tab
// lists the mods in the mod list file's order; Start Game with a mod that
// needs an absent one stops with the loader's message and the launcher
// stays; switched off in the Mods tab, the next Start Game plays, and the
// picture of room 1 shows what every enabled mod did and nothing of the
// switched-off one. In play, through the window: a photo, written as a PNG
// into Photos/ that shows the frame; the free camera turned and handed
// back; a state saved and loaded, the frame after the load being the saved
// one's; the menu over play, the game's picture showing through it, where
// the pack is switched off (the floor's own texture comes back) and Up is
// rebound to T while W, still held, reaches nothing (the menu takes the
// input and the player stays where it stood); once closed, T walks; the
// menu again applies the Expand aspect, and the window shows the wider
// picture, the game running on under both; F9 before it wrote the camera
// trace, whose walk fields show the walk with T. A second run on the same data
// folder takes the profile from controls.json: W does nothing, T walks.
TEST_F(GameWholeHost, FromTheLauncherToPlayWithModsAPackPhotoModeTheFreeCameraSaveStatesARebindingAndTheAspect) {
    const fs::path data = game.data_folder();
    write_settings(data, "Stick");
    test::write_text(data / "savestates_enabled", "");
    test::write_text(data / "capture_enabled", "");
    hm::install_host_mods(data, HOST_MOD_LIBRARY);
    Seen seen;
    // The launcher comes once the renderer is up.
    game.on_output.push_back({"Driver Version", launcher_steps(game, seen)});
    play_steps(game, seen);
    std::vector<std::string> labels = {with_mods, turning, turned, handed_back, load_state, before_menu};
    for (int i = 0; i < menu_later_count; i++) labels.push_back(later_label(i));
    game.launch(0, labels, play_presses(), "FENNIK_TEST_TRACK=1 FENNIK_CAM_TRACE=1");
    game.finish(std::chrono::seconds(400));
    for (const auto& [name, window] : game.windows) test::WholeGameRun::keep(window, kept, name);
    const std::string why = game.trouble();
    ASSERT_FALSE(game.timed_out) << why;
    ASSERT_TRUE(game.missed.empty()) << why;
    EXPECT_EQ(game.status, 0) << why;
    test::expect_no_game_errors(game, why);

    expect_the_launcher_and_the_mods_tab(game, seen, why);
    expect_the_mods_and_the_pack(game, why);
    expect_the_photo(game, seen, why);
    expect_the_free_camera(game, why);
    expect_the_save_state(game, seen, why);
    expect_the_menu_over_play_and_the_rebinding(game, seen, why);
    expect_the_walk_in_the_camera_trace(game, why);
    expect_the_aspect_expanded(game, seen, why);
    const std::string profile = test::read_whole_text(data / "controls.json");
    ASSERT_NE(profile.find("\"input_id\": " + std::to_string(rebound_scancode)), std::string::npos) << profile;

    // The next start on the same folder, straight into play: the kept
    // profile. The console's own aspect again, which the window comparison
    // models.
    write_settings(data, "Stick");
    game.pages.clear();
    game.after.clear();
    game.on_output.clear();
    game.ui_open.clear();
    game.other_aspect.clear();
    game.windows.clear();
    const char* const w_held = "3@1";
    const char* const t_held = "6@1";
    const char* const end = "10@1";
    game.after[w_held] = [](test::RunControl& run) { run.hold(XK_w, std::chrono::milliseconds(1500)); };
    game.after[t_held] = [](test::RunControl& run) { run.key_down(XK_t); };
    game.after[end] = [](test::RunControl& run) {
        run.key_up(XK_t);
        run.terminate();
    };
    game.run(30, {w_held, t_held, end}, menu_room_presses(), "", std::chrono::seconds(300));
    const std::string why_next = "next run: " + game.trouble();
    ASSERT_FALSE(game.timed_out) << why_next;
    ASSERT_TRUE(game.missed.empty()) << why_next;
    const test::Page* a = game.page(w_held);
    const test::Page* b = game.page(t_held);
    const test::Page* c = game.page(end);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr) << why_next;
    const Play first = play_of(*a), second = play_of(*b), third = play_of(*c);
    EXPECT_LT(std::hypot(second.x - first.x, second.z - first.z), 1.0f) << "W still walks";
    EXPECT_GT(std::hypot(third.x - second.x, third.z - second.z), walked_at_least) << "T does not walk";
}

// A window wider than 4:3 with the Expand aspect, and the settings the
// menu over play changes reaching the renderer. The arena's lift stands 37
// degrees right of the view's axis: outside the 30 degrees either side a 4:3
// picture shows and inside the 37.6 of a 16:9 one. Placed twice, the player
// leaves the follow camera looking along -z from (-896, 2550) (it comes to
// rest 450 behind the player on the line from where it was).
namespace wide {

constexpr const char* placements = "6:2500:120:2500:0;7:-1000:120:3600:16384;8.5:-900:120:2100:16384";
constexpr const char* placed = "[testing] placed at -900.0 120.0 2100.0 facing 4000 (room 03)";
constexpr const char* narrow = "4.5@3";  // the 4:3 window, resized after it
// The pictures after it, every 1.5 s of game time: the second after a step's
// end is the first whose frame was drawn with what the step changed,
// however long the step took.
constexpr double later_from = 6.0, later_step = 1.5;
constexpr int later_count = 50;
constexpr int run_seconds = 90;
constexpr int narrow_width = 1200, wide_width = 1600, window_height = 900;
// The graphics tab scrolled to its end, and the Fennik tab.
constexpr int options_x = 300, options_y = 500, smooth_filtering_x = 198, smooth_filtering_y = 363;
constexpr int fennik_tab_x = 110, classic_x = 127, classic_y = 224;
constexpr int lift = 0;  // the arena's first level object
constexpr uint8_t seen_in_view_0 = 0x01;

std::string label_at(double seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%g@3", seconds);
    return text;
}
std::string size_text(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// A Custom player's settings that differ from the Classic experience's only
// in the Expand aspect (the picture and the HUD): the same view, filtering
// and camera, so that choosing Classic changes the renderer's filtering and
// aspect and nothing else of the picture.
void write_settings(const fs::path& data) {
    test::write_text(data / "fennik.json",
                     R"({"experience": "Custom", "skip_intro": true, "skip_any_cutscene": false})");
    test::write_text(data / "graphics.json", R"({"res_option": "Original", "ar_option": "Expand",
        "rr_option": "Original", "msaa_option": "None", "hr_option": "Expand", "fennik_texture_filter": "N64",
        "fennik_upscale_2d": "Original", "fennik_shading": "Original", "fennik_detail": "Original",
        "fennik_screen_filter": "Sharp", "wm_option": "Windowed"})");
    test::write_text(data / "general.json", R"({"free_camera": "Off", "button_prompts": "Controller",
        "camera_field_of_view_degrees": 50.0, "mouse_sensitivity": 0.0})");
    test::write_text(data / "accessibility.json", R"({"pause_unfocused": false})");
}

uint8_t lift_state(const test::Page& page) {
    uint8_t* rdram = const_cast<uint8_t*>(page.ram.data());
    return game::read_u8(rdram, game::dbobj_at(rdram, lift) + game::dbobj::state);
}
float culling_value(const test::Page& page) {
    return game::read_f32(const_cast<uint8_t*>(page.ram.data()), game::view_cone_x);
}

// The console pixels of the player's legs, from the feet up.
std::vector<Rgb> legs(const test::Page& page) {
    const Play p = play_of(page);
    uint8_t* rdram = const_cast<uint8_t*>(page.ram.data());
    const float y = game::load(rdram, game::character_of_slot(0), cr::pos[1]);
    const test::OnScreen feet = test::project(page, {p.x, y, p.z});
    std::vector<Rgb> pixels;
    for (int dy = 3; dy <= 35; dy++) {
        for (int dx = -12; dx <= 12; dx++) {
            const int x = static_cast<int>(feet.x) + dx, row = static_cast<int>(feet.y) - dy;
            if (x < 0 || row < 0 || x >= static_cast<int>(page.width) || row >= static_cast<int>(page.height)) continue;
            pixels.push_back(pixel(page, static_cast<uint32_t>(x), static_cast<uint32_t>(row)));
        }
    }
    return pixels;
}
// How many of two pictures' pixels differ by more than the write-back's
// dither (two 5-bit steps in a channel).
int far_apart(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
    if (a.size() != b.size()) return static_cast<int>(std::max(a.size(), b.size()));
    int far = 0;
    for (size_t i = 0; i < a.size(); i++) {
        for (int c = 0; c < 3; c++) {
            if (std::abs(int{a[i][c]} - int{b[i][c]}) > 2 * 255 / 31) {
                far++;
                break;
            }
        }
    }
    return far;
}

// The share of the window's pixels in columns [x0, x1) and rows [y0, y1)
// for which the test holds.
template <class Test>
double share_of(const test::Picture& window, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1, Test test) {
    uint64_t hits = 0, all = 0;
    for (uint32_t y = y0; y < y1 && y < window.height; y++) {
        for (uint32_t x = x0; x < x1 && x < window.width; x++, all++) hits += test(window.at(x, y)) ? 1 : 0;
    }
    return all == 0 ? 0.0 : double(hits) / double(all);
}
bool black(const uint8_t* p) { return p[0] < 16 && p[1] < 16 && p[2] < 16; }
// The lift's orange and brown, against the grey floor and the blue sky.
bool lift_coloured(const uint8_t* p) { return p[0] > p[1] + 40 && p[1] > p[2] + 15; }

// One of the run's changes: done once the step has ended (the output's
// length then), shown by the second picture taken after that.
struct Phase {
    size_t done = std::string::npos;
    int pictures_after = 0;
    std::string shown_by;
};

} // namespace wide

// With the Expand aspect in a 4:3 window the game culls as in 4:3: the lift
// is left out. The window resized to 16:9 (as a player drags its border),
// the culling value and side planes widen by the window's 1.3333, the lift
// is drawn in the window's right strip beyond the 4:3 picture, and the
// scissors and fills that nearly span the frame reach the window's edges.
// Every link the program's set-up fills is filled. In the menu over play,
// Texture Filtering "Smooth" changes the player's textures in the picture;
// the Classic experience then brings back the console's three-point
// filtering (the same picture as before) and its 4:3 aspect (the lift
// culled again, the window's sides black) and writes its values.
TEST_F(GameWholeHost, AWideWindowWidensTheCullingAndTheMenusSettingsAndPresetsReachTheRenderer) {
    using namespace wide;
    const fs::path data = game.data_folder();
    write_settings(data);
    std::vector<std::string> labels = {narrow};
    for (int i = 0; i < later_count; i++) labels.push_back(label_at(later_from + later_step * i));
    game.other_aspect.insert(labels.begin(), labels.end());
    // The resize, Texture Filtering "Smooth", the Classic experience, each
    // step waiting for what the one before it showed.
    const auto menu_opens = [&](test::RunControl& run, const std::string& step) {
        return shows_at(run, step, [&] { run.press({XK_Escape}); }, graphics_tab_x, tabs_y, 40);
    };
    std::array<Phase, 3> phases;
    enum { resized, smooth, classic };
    const std::array<test::Step, 3> next_steps = {
        [&](test::RunControl& run) {
            if (!menu_opens(run, "Escape in play opens the menu")) return;
            if (!click_shows(run, "a click on the Graphics tab shows it", graphics_tab_x, tabs_y, 40)) return;
            if (!shows_at(run, "the wheel scrolls the Graphics tab to its end",
                          [&] { run.scroll(options_x, options_y, 30); }, smooth_filtering_x, smooth_filtering_y, 30)) {
                return;
            }
            if (!shows_at(run, "a click on Smooth lights Apply",
                          [&] { run.click(smooth_filtering_x, smooth_filtering_y); }, apply_x, apply_y, 24)) {
                return;
            }
            run.click(apply_x, apply_y);
            if (!run.require(run.wait_until([&] { return saved(data / "graphics.json", R"("fennik_texture_filter": "Smooth")"); },
                                            std::chrono::seconds(30)),
                             "Apply writes Smooth filtering to graphics.json")) {
                return;
            }
            run.take_window("wide_smooth_applied");
            menu_opens(run, "Escape closes the menu");
        },
        [&](test::RunControl& run) {
            if (!menu_opens(run, "Escape in play opens the menu again")) return;
            if (!click_shows(run, "a click on the Fennik tab shows it", fennik_tab_x, tabs_y, 40)) return;
            run.click(classic_x, classic_y);
            if (!run.require(run.wait_until(
                                 [&] {
                                     return saved(data / "fennik.json", R"("experience": "Classic")") &&
                                            saved(data / "graphics.json", R"("fennik_texture_filter": "N64")") &&
                                            saved(data / "graphics.json", R"("ar_option": "Original")");
                                 },
                                 std::chrono::seconds(30)),
                             "a click on Classic writes the Classic experience and its settings")) {
                return;
            }
            run.take_window("wide_classic_chosen");
            menu_opens(run, "Escape closes the menu again");
        },
        test::terminate(),
    };
    game.after[narrow] = [&](test::RunControl& run) {
        run.resize_window(wide_width, window_height);
        if (run.wait_for_output("[frontend] window " + size_text(wide_width, window_height), std::chrono::seconds(30))) {
            phases[resized].done = game.out.size();
        }
    };
    for (size_t i = 1; i < labels.size(); i++) {
        const std::string label = labels[i];
        game.after[label] = [&, label](test::RunControl& run) {
            const size_t taken = game.out.find("[snap] " + label + "\n");
            for (size_t k = 0; k < phases.size(); k++) {
                Phase& phase = phases[k];
                if (!phase.shown_by.empty()) continue;
                if (phase.done == std::string::npos || taken == std::string::npos || taken < phase.done ||
                    ++phase.pictures_after < 2) {
                    return;
                }
                phase.shown_by = label;
                next_steps[k](run);
                if (k + 1 < phases.size()) phases[k + 1].done = game.out.size();
                return;
            }
        };
    }
    // Straight into play; the last step ends the run.
    game.run(run_seconds, labels, menu_room_presses(),
             "FENNIK_WINDOW_SIZE=" + size_text(narrow_width, window_height) +
                 " FENNIK_PROBE_LINKS=1 FENNIK_TEST_PLACE='" + placements + "'",
             std::chrono::seconds(400));
    for (const auto& [name, window] : game.windows) test::WholeGameRun::keep(window, kept, name);
    const std::string why = game.trouble();
    ASSERT_FALSE(game.timed_out) << why;
    ASSERT_TRUE(game.missed.empty()) << why;
    EXPECT_EQ(game.status, 0) << why;
    test::expect_no_game_errors(game, why);

    {
        SCOPED_TRACE("the links the set-up fills");
        std::istringstream lines(game.out);
        int links = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("[links] ", 0) != 0) continue;
            links++;
            EXPECT_EQ(line.find("stand-in"), std::string::npos) << line;
        }
        EXPECT_GE(links, 9) << why;
        EXPECT_NE(game.out.find("[links] game hooks: all " + std::to_string(game::hook_slot_states().size()) + " filled"),
                  std::string::npos) << why;
        EXPECT_NE(game.out.find("[links] window size: " + size_text(narrow_width, window_height)), std::string::npos)
            << why;
    }

    ASSERT_NE(game.out.find(placed), std::string::npos) << "the player was not placed in the arena\n" << why;
    const char* const steps[] = {"the resize", "Texture Filtering", "the Classic experience"};
    for (size_t k = 0; k < phases.size(); k++) {
        ASSERT_FALSE(phases[k].shown_by.empty()) << "no picture after " << steps[k] << "\n" << why;
    }
    const test::Page* a = game.page(narrow);
    const test::Page* b = game.page(phases[resized].shown_by);
    ASSERT_TRUE(a != nullptr && b != nullptr) << why;
    test::WholeGameRun::keep(*a, kept, "wide_1_narrow_window.png");
    test::WholeGameRun::keep(*b, kept, "wide_2_widened.png");
    {
        SCOPED_TRACE("the culling widened by the window");
        EXPECT_EQ(lift_state(*a) & seen_in_view_0, 0) << "the 4:3 culling drew the lift";
        EXPECT_NE(lift_state(*b) & seen_in_view_0, 0) << "the 16:9 window's culling left the lift out";
        const float factor = static_cast<float>(wide_width) / window_height * 0.75f;
        EXPECT_NEAR(culling_value(*b), culling_value(*a) / factor, 1e-4f);
        ASSERT_EQ(b->window.width, static_cast<uint32_t>(wide_width)) << why;
        // The strip right of the 4:3 picture, about the horizon.
        const test::ScreenArea area = test::original_screen_area(b->window.width, b->window.height);
        const uint32_t strip = static_cast<uint32_t>(area.x + area.width) + 20;
        EXPECT_GT(share_of(b->window, strip, b->window.width, 400, 520, lift_coloured), 0.02) << "no lift in the strip";
        // The outermost columns show the picture, where an unwidened scissor
        // leaves them black.
        for (const uint32_t x : {0u, b->window.width - 4}) {
            EXPECT_LT(share_of(b->window, x, x + 4, 0, b->window.height, black), 0.05) << "column " << x;
        }
    }

    const test::Page* filtered = game.page(phases[smooth].shown_by);
    const test::Page* preset = game.page(phases[classic].shown_by);
    ASSERT_TRUE(filtered != nullptr && preset != nullptr) << why;
    test::WholeGameRun::keep(*filtered, kept, "wide_3_smooth_filtering.png");
    test::WholeGameRun::keep(*preset, kept, "wide_4_classic.png");
    {
        SCOPED_TRACE("Texture Filtering and the Classic experience");
        const std::vector<Rgb> three_point = legs(*b);
        ASSERT_FALSE(three_point.empty());
        EXPECT_GT(far_apart(three_point, legs(*filtered)), 10) << "Smooth filtering drew the player's legs as before";
        EXPECT_LT(far_apart(three_point, legs(*preset)), 3) << "the Classic experience's filtering is not the console's";
        EXPECT_EQ(lift_state(*preset) & seen_in_view_0, 0) << "the Classic aspect still culls as 16:9";
        const test::Picture& window = preset->window;
        const test::ScreenArea area = test::original_screen_area(window.width, window.height);
        EXPECT_GT(share_of(window, 0, static_cast<uint32_t>(area.x) - 4, 0, window.height, black), 0.95)
            << "the Classic aspect's picture is not 4:3";
        const std::string graphics = test::read_whole_text(data / "graphics.json");
        EXPECT_NE(graphics.find(R"("fennik_texture_filter": "N64")"), std::string::npos) << graphics;
        EXPECT_NE(graphics.find(R"("ar_option": "Original")"), std::string::npos) << graphics;
    }
}

} // namespace game_whole_host
