#pragma once
// Whether the window shows the picture console memory holds: where the
// console's screen lies in the window for the settings of a run, and how
// far the window's pixels there are from the console's.
#include <cstdint>
#include <string>
#include <vector>

#include "x_window.h"

namespace test {

// A rectangle of the window in pixels.
struct ScreenArea {
    double x = 0, y = 0, width = 0, height = 0;
};

// The console's screen with the "Original" aspect and the black borders
// kept: a 4:3 picture as large as the window allows, centred, whatever the
// size of the frame buffer shown in it (which fills it).
ScreenArea original_screen_area(uint32_t window_width, uint32_t window_height);

// How far a window's picture is from a console picture (`width` x `height`,
// RGBA) shown in `area`: each console pixel against the window's pixel at
// its centre, where the scaling up (nearest, linear or the pixel-scaling
// filter) gives that pixel's own colour. An edge may lie a pixel apart in
// the two (each is rasterised on its own), so a window pixel is off by its
// difference (the largest of a channel's) from the nearest in colour of
// its console pixel and that pixel's neighbours. The console's copy holds 5
// bits a channel and is dithered by the renderer's write-back: a few steps
// of 5 bits on average still match, and a small share of pixels more than
// three steps off. The two columns at each side are left out: the game's
// scissor keeps them black in console memory, and the renderer fills them
// in the window (a fill that leaves only such a border is drawn full
// width).
struct Likeness {
    double mean = 255;       // mean of the pixels' differences, 0..255
    double far_share = 1.0;  // share of pixels more than three 5-bit steps off
    bool matches() const;
    std::string text() const;
};

Likeness compare_with_window(const Picture& window, const ScreenArea& area, uint32_t width, uint32_t height,
                             const std::vector<uint8_t>& rgba);

// One line of the renderer's present log (PRISM_PRESENT_LOG): when, and the
// console address, length and XXH3 hash of the frame buffer bytes the
// present showed, as console memory held them at the screen update.
struct PresentLine {
    long long microseconds = 0;
    uint32_t address = 0, length = 0;
    uint64_t hash = 0;
};
// The last whole line of the log's text; none (a zero length) when it has
// none.
PresentLine last_present(const std::string& log);
// Whether a dump of console memory (host-order words, from address 0) holds
// at the present's address the bytes it showed: the window then shows one
// of the dump's frames, and the comparison with them is due. The window
// still shows an older frame while this is false.
bool dump_holds(const std::vector<uint8_t>& ram, const PresentLine& present);

} // namespace test
