#pragma once
// The poster behind the launcher's buttons: one of nine layouts of layered
// pictures ("poster_a" … "poster_i" in the assets folder, each with a
// "layout.txt"), chosen by the poster setting or at random, which assembles
// itself with a short intro (pieces fly in from the edges, the logo pops in,
// the shade fades in). A key, mouse or controller press skips to its end.
// UI thread only, except the skip watch, which SDL runs while it pumps events.
#include <SDL2/SDL.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace hostui {
class Element;
class LauncherMenu;
}

namespace fennik {

struct PosterPiece {
    hostui::Element* image = nullptr;
    // Fly-in offset as a fraction of the picture's own size.
    float dx = 0;
    float dy = 0;
    float delay = 0; // seconds after the intro starts
    bool logo = false;
    bool shade = false;
};

struct PosterState {
    hostui::Element* layer = nullptr;
    int choice = 0;
    int64_t last_index = -1;
    std::vector<PosterPiece> pieces;
    int64_t intro_start_ns = 0;
    bool intro_started = false;
    bool intro_done = false;
    int64_t intro_finish_ns = 0; // 0 until an intro finished on its own clock
    std::atomic<bool> skip{false};
};
PosterState& poster_state();

constexpr int poster_layout_count = 9;
// "poster_a" for 0 … "poster_i" for 8.
std::string poster_layout_name(int index);

void create_poster_layer(hostui::LauncherMenu* menu);
// 0-8 shows that layout; a larger choice draws one at random, never the one
// shown just before.
void show_poster(unsigned choice);
void load_poster_layout(const std::string& layout);
// `file` is under the layout's folder unless it names a folder itself; false
// (nothing queued) when it is missing or empty.
bool queue_layout_image(const std::string& layout, const std::string& file, const std::string& source);
// One step of the intro; whether it is done.
bool advance_poster_intro(int64_t now_ns, bool allow_skip);
int launcher_skip_watch(void* userdata, SDL_Event* event);

float ease_out_back(float x);
float ease_out_cubic(float x);

// Restarts the random choice's generator from a known seed (tests).
void seed_poster_random(uint32_t seed);
// Forgets the poster and removes the skip watch (tests, and a rebuilt launcher).
void forget_poster();

} // namespace fennik
