// The prompt pictures: sizes, transparency, key-cap shapes, labels with and
// without the font, text shrinking and the lit parts of the mouse. Glyph
// shapes are the font library's; only what the drawing fixes is compared.
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/settings/prompt_pictures.h"
#include "prompt_fixture.h"

namespace {

using namespace test;
using fennik::PromptPicture;

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

const uint8_t* pixel(const PromptPicture& p, int x, int y) { return &p.rgba[4 * (static_cast<size_t>(y) * p.width + x)]; }

bool near_colour(const uint8_t* px, uint32_t rgb) {
    return px[3] == 255 && std::abs(px[0] - int(rgb >> 16)) <= 2 && std::abs(px[1] - int((rgb >> 8) & 0xFF)) <= 2 &&
           std::abs(px[2] - int(rgb & 0xFF)) <= 2;
}

template <typename Test>
Box box_of(const PromptPicture& p, Test test) {
    Box b;
    for (int y = 0; y < p.height; y++) {
        for (int x = 0; x < p.width; x++) {
            if (!test(pixel(p, x, y))) continue;
            b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
        }
    }
    return b;
}

Box opaque_box(const PromptPicture& p) {
    return box_of(p, [](const uint8_t* px) { return px[3] >= 128; });
}

constexpr uint32_t ink = 0x141414, key_top = 0xF7F7F7, lit = 0xF28C28;

class PromptPictures : public PromptFixture {
protected:
    const fennik::PromptFont font{prompt_test_font_path};
    const fennik::PromptFont no_font{folder / "missing.ttf"};
};

TEST_F(PromptPictures, SizesAndTransparentPixels) {
    ASSERT_TRUE(font.ok());
    const int sizes[10][2] = {{256, 256}, {256, 256}, {256, 256}, {256, 256}, {256, 256},
                              {256, 256}, {128, 256}, {256, 128}, {256, 128}, {256, 256}};
    for (int row = 0; row < fennik::prompt_picture_count; row++) {
        SCOPED_TRACE(row);
        const PromptPicture p = fennik::render_prompt_picture(row, font);
        EXPECT_EQ(p.width, sizes[row][0]);
        EXPECT_EQ(p.height, sizes[row][1]);
        ASSERT_EQ(p.rgba.size(), size_t(4) * p.width * p.height);
        size_t transparent = 0;
        for (size_t i = 0; i < p.rgba.size(); i += 4) {
            if (p.rgba[i + 3] != 0) continue;
            transparent++;
            EXPECT_EQ(p.rgba[i] | p.rgba[i + 1] | p.rgba[i + 2], 0) << "at pixel " << i / 4;
        }
        EXPECT_GT(transparent, 0u) << "the margin is transparent";
    }
}

// A pixel two edges half cover keeps red over alpha, divided: with these
// coverages and reds the quotient and red times the reciprocal of alpha
// round to neighbouring bytes.
TEST_F(PromptPictures, StraightColoursAreThePremultipliedOnesDividedByAlpha) {
    struct Case {
        float first_edge, second_edge;  // the left edges of two fills over pixel 0
        uint32_t first, second;         // their colours
        uint8_t red;
    };
    for (const Case& c : {Case{921 / 1025.0f, 442 / 1025.0f, 0xCA0000, 0xD10000, 209},
                          Case{237 / 1025.0f, 44 / 1025.0f, 0xFC0000, 0xED0000, 237},
                          Case{44 / 1025.0f, 103 / 1025.0f, 0xC10000, 0x690000, 113}}) {
        SCOPED_TRACE(c.red);
        fennik::PromptCanvas canvas(1, 1, no_font);
        canvas.fill_round_rect(c.first_edge, -4, 4, 4, 0, c.first);
        canvas.fill_round_rect(c.second_edge, -4, 4, 4, 0, c.second);
        const PromptPicture p = canvas.to_rgba();
        EXPECT_EQ(p.rgba[0], c.red);
        EXPECT_EQ(p.rgba[1], 0);
    }
}

TEST_F(PromptPictures, CapShapesFollowTheRowAndTheLabel) {
    bind_key(hostinput::B, SDL_SCANCODE_SPACE);
    bind_key(hostinput::C_UP, SDL_SCANCODE_UP);
    // Square caps are 0.86 of the inner square; wide ones 0.62 as high as
    // wide; the narrow Z 1.1 times as high as wide; L keeps its margins.
    const struct {
        int row;
        double width, height;
    } cases[] = {
        {0, 0.86 * 235.52, 0.86 * 235.52}, // unbound A: "A"
        {1, 235.52, 0.62 * 235.52},        // SPACE
        {2, 235.52, 0.62 * 235.52},        // unbound C-Left: "C-Left"
        {4, 0.86 * 235.52, 0.86 * 235.52}, // the Up arrow
        {6, 117.76, 1.1 * 117.76},         // Z
        {7, 245.76, 117.76},               // L
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const Box b = opaque_box(fennik::render_prompt_picture(c.row, font));
        EXPECT_NEAR(b.width(), c.width, 2.0);
        EXPECT_NEAR(b.height(), c.height, 2.0);
    }
}

TEST_F(PromptPictures, LabelsNeedTheFontCapsDoNot) {
    const PromptPicture with = fennik::render_prompt_picture(0, font);
    const PromptPicture without = fennik::render_prompt_picture(0, no_font);
    EXPECT_FALSE(no_font.ok());
    EXPECT_NEAR(opaque_box(without).width(), opaque_box(with).width(), 1.0);
    // Without the font the only ink is the outline ring; with it, the label
    // sits in the middle of the key top.
    const auto middle_is = [](const PromptPicture& p, bool inked) {
        int found = 0;
        for (int y = 100; y < 140; y++) {
            for (int x = 100; x < 156; x++) found += near_colour(pixel(p, x, y), ink);
        }
        return inked ? found > 0 : found == 0;
    };
    EXPECT_TRUE(middle_is(with, true));
    EXPECT_TRUE(middle_is(without, false));
    EXPECT_TRUE(near_colour(pixel(without, 128, 120), key_top));
}

TEST_F(PromptPictures, LongNamesShrinkOnePixelAtATimeDownToFour) {
    const std::string name = "SCROLLLOCK";
    const float start = font.pixel_height_for(name, 1e6f, 40.0f);
    EXPECT_GT(start, 40.0f) << "the pixel height includes ascent and descent";
    const float shrunk = font.pixel_height_for(name, 150.0f, 40.0f);
    EXPECT_LT(shrunk, start);
    EXPECT_GT(shrunk, 4.0f);
    EXPECT_FLOAT_EQ(start - shrunk, std::round(start - shrunk)) << "whole pixels";
    EXPECT_GE(font.pixel_height_for(name, 151.0f, 40.0f), shrunk);
    EXPECT_EQ(font.pixel_height_for(name, 1.0f, 40.0f), 4.0f) << "never below 4, even when too wide";
}

// The width a text is measured at: each character's advance times the scale
// plus its kerning with the next times the scale. At these texts and cap
// heights one product of the summed units lands a float away, so the shrink
// decision at the edge tells the two forms apart.
TEST_F(PromptPictures, TextIsMeasuredAsAdvanceAndKerningEachTimesTheScale) {
    std::ifstream file{prompt_test_font_path, std::ios::binary};
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};
    stbtt_fontinfo info{};
    ASSERT_NE(stbtt_InitFont(&info, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0)), 0);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, ascent = 0, descent = 0, gap = 0;
    stbtt_GetCodepointBox(&info, 'H', &x0, &y0, &x1, &y1);
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const struct {
        const char* text;
        float cap_height;
    } cases[] = {{"SPACE", 40.0f}, {"SPACE", 50.0f}, {"WAVE", 30.0f}, {"AV", 37.36f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        const float start = c.cap_height / (static_cast<float>(y1) / static_cast<float>(ascent - descent));
        const float scale = stbtt_ScaleForPixelHeight(&info, start);
        float width = 0;
        for (size_t i = 0; i < text.size(); i++) {
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&info, text[i], &advance, &bearing);
            const int kerning = i + 1 < text.size() ? stbtt_GetCodepointKernAdvance(&info, text[i], text[i + 1]) : 0;
            width += static_cast<float>(advance) * scale + static_cast<float>(kerning) * scale;
        }
        EXPECT_EQ(font.pixel_height_for(text, width, c.cap_height), start) << "it fits at its own width";
        EXPECT_EQ(font.pixel_height_for(text, std::nextafter(width, 0.0f), c.cap_height), start - 1.0f)
            << "a float narrower, it does not";
    }
}

// The stick's four caps, each with its direction's key: up above the middle
// line, left, down and right below it. A direction bound to a mouse button or
// to nothing gets an empty cap.
TEST_F(PromptPictures, StickCapsShowEachDirectionAtItsPlace) {
    using hostinput::GameInput;
    const GameInput up = hostinput::Y_AXIS_POS, left = hostinput::X_AXIS_NEG, down = hostinput::Y_AXIS_NEG,
                    right = hostinput::X_AXIS_POS;
    const struct {
        SDL_Scancode keys[4]; // up, left, down, right; SDL_SCANCODE_UNKNOWN leaves it unbound
        int mouse;            // the direction (0..3) bound to the right mouse button, or -1
    } cases[] = {
        {{SDL_SCANCODE_W, SDL_SCANCODE_LEFT, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_D}, 2},
        {{SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_Q, SDL_SCANCODE_DOWN, SDL_SCANCODE_UP}, 3},
    };
    const GameInput directions[4] = {up, left, down, right};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mouse);
        fennik::PromptKeyName labels[4];
        for (int i = 0; i < 4; i++) {
            hostinput::clear_input_bindings(profile, directions[i]);
            if (i == c.mouse) {
                bind_mouse(directions[i], 3);
            } else if (c.keys[i] != SDL_SCANCODE_UNKNOWN) {
                bind_key(directions[i], c.keys[i]);
                labels[i] = fennik::prompt_key_name(c.keys[i]);
            }
        }
        const float W = 256, H = 256, m = H / 2, margin = 0.04f * W;
        const float d = (W - 2 * margin) / 3, f = 0.03f * d;
        fennik::PromptCanvas expected(256, 256, font);
        expected.draw_key_cap(margin + d + f, m - d + f, margin + 2 * d - f, m - f, labels[0]);
        expected.draw_key_cap(margin + f, m + f, margin + d - f, m + d - f, labels[1]);
        expected.draw_key_cap(margin + d + f, m + f, margin + 2 * d - f, m + d - f, labels[2]);
        expected.draw_key_cap(margin + 2 * d + f, m + f, margin + 3 * d - f, m + d - f, labels[3]);
        const PromptPicture picture = fennik::render_prompt_picture(fennik::prompt_stick_row, font);
        EXPECT_TRUE(picture.rgba == expected.to_rgba().rgba);
    }
}

// A folder where the font should be is no font: caps without names.
TEST_F(PromptPictures, AFolderInTheFontsPlaceIsNoFont) {
    std::filesystem::create_directories(folder / "folder.ttf");
    const fennik::PromptFont in_a_folder{folder / "folder.ttf"};
    EXPECT_FALSE(in_a_folder.ok());
    EXPECT_TRUE(fennik::render_prompt_picture(0, in_a_folder).rgba == fennik::render_prompt_picture(0, no_font).rgba);
}

TEST_F(PromptPictures, MouseButtonsLightTheirPart) {
    // Row 0's mouse: body 139.26 wide, 204.8 high, top at 25.6, split at 117.76.
    const double cx = 128, top = 25.6, split = 117.76, g = 139.264, h = 204.8;
    const struct {
        int button;
        double x0, x1, y0, y1; // where lit pixels may be
    } cases[] = {
        {1, cx - g / 2, cx, top, split + 1},
        {3, cx - 1, cx + g / 2, top, split + 1},
        {2, cx - 0.15 * g, cx + 0.15 * g, top + 0.11 * h, top + 0.34 * h},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        bind_mouse(hostinput::A, c.button);
        const PromptPicture p = fennik::render_prompt_picture(0, font);
        const Box b = box_of(p, [](const uint8_t* px) { return near_colour(px, lit); });
        ASSERT_GE(b.x1, 0) << "something is lit";
        EXPECT_GE(b.x0, c.x0 - 1);
        EXPECT_LE(b.x1, c.x1 + 1);
        EXPECT_GE(b.y0, c.y0 - 1);
        EXPECT_LE(b.y1, c.y1 + 1);
        if (c.button == 2) {
            EXPECT_TRUE(near_colour(pixel(p, 80, 80), key_top)) << "the left button stays dark";
        } else {
            EXPECT_GT(b.width(), 0.3 * g) << "a whole half";
        }
    }
    // Button 4 lights nothing and is named under the split line.
    bind_mouse(hostinput::A, 4);
    const PromptPicture four = fennik::render_prompt_picture(0, font);
    EXPECT_LT(box_of(four, [](const uint8_t* px) { return near_colour(px, lit); }).x1, 0);
    int ink_below = 0;
    for (int y = int(split) + 10; y < int(top + h) - 15; y++) {
        for (int x = int(cx) - 20; x < int(cx) + 20; x++) ink_below += near_colour(pixel(four, x, y), ink);
    }
    EXPECT_GT(ink_below, 0);
}

TEST_F(PromptPictures, ArrowKeysPointTheirWay) {
    // The widest ink run in the top and bottom thirds of the symbol.
    const auto run_widths = [](const PromptPicture& p, int y) {
        int n = 0;
        for (int x = 60; x < 196; x++) n += near_colour(pixel(p, x, y), ink);
        return n;
    };
    bind_key(hostinput::A, SDL_SCANCODE_UP);
    const PromptPicture up = fennik::render_prompt_picture(0, font);
    bind_key(hostinput::A, SDL_SCANCODE_DOWN);
    const PromptPicture down = fennik::render_prompt_picture(0, font);
    // The cap runs from 26.7 to 229.3: the symbol's middle is at 116.9 and
    // it reaches 39.9 up and 31.9 down (or the other way round).
    EXPECT_LT(run_widths(up, 95), run_widths(up, 140));
    EXPECT_GT(run_widths(down, 95), run_widths(down, 140));
}

} // namespace
