/*
 * Draws the prompt pictures in software: key caps, arrows, mice and text, with soft edges.
 * render_prompt_picture looks up the binding of a row's inputs, picks a layout and draws it on a
 * PromptCanvas, whose to_rgba turns the result into bytes. Each primitive works out how much of a
 * pixel it covers and hands that to blend, so later shapes lie over earlier ones and the order of
 * drawing matters. Colours stay multiplied by alpha on the canvas until to_rgba divides them out.
 * PromptFont loads and measures the typeface, and without a usable one the shapes are still drawn
 * but text is left out.
 */
#include "host/settings/prompt_pictures.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>

#include "hostinput/bindings.h"
#include "hostui/paths.h"
#include "recomp/files.h"

namespace fennik {

namespace {

using namespace hostinput;

// These colours are 0xRRGGBB without alpha, unlike the marker words, which end in an alpha byte.
constexpr uint32_t ink = 0x141414;         // outlines and text
constexpr uint32_t key_side = 0xB9B9B9;
constexpr uint32_t key_top = 0xF7F7F7;     // also the mouse body
constexpr uint32_t lit_button = 0xF28C28;

constexpr float min_text_pixel_height = 4.0f;

// The order is fixed from outside: prompt_glyph_fix takes the character code minus 168 as the row,
// and markers and hashes use the same index. Moving an entry would show one button's picture for
// another. Unused inputs are -1.
const std::array<PromptPictureRow, prompt_picture_count> rows = {{
    {"A", 32, 32, 32, {A, -1, -1, -1}},
    {"B", 32, 32, 32, {B, -1, -1, -1}},
    {"C-Left", 32, 32, 16, {C_LEFT, -1, -1, -1}},
    {"C-Right", 32, 32, 16, {C_RIGHT, -1, -1, -1}},
    {"C-Up", 32, 32, 16, {C_UP, -1, -1, -1}},
    {"C-Down", 32, 32, 16, {C_DOWN, -1, -1, -1}},
    {"Z", 16, 32, 16, {Z, -1, -1, -1}},
    {"L", 32, 16, 16, {L, -1, -1, -1}},
    {"R", 32, 16, 16, {R, -1, -1, -1}},
    {"Stick", 32, 32, 32, {Y_AXIS_POS, X_AXIS_NEG, Y_AXIS_NEG, X_AXIS_POS}},
}};

// A rounded rectangle's core (the rectangle its corner circles are centred
// on) and radius, clamped to what the rectangle holds.
struct RoundRect {
    float x0, y0, x1, y1, radius;

    // A radius over half the shorter side would make the corner circles overlap, and callers may
    // pass a negative one by subtracting a border. A 10 by 4 rectangle with radius 9 gets 2, and
    // radius -1 becomes 0.
    RoundRect(float ax, float ay, float bx, float by, float r)
        : x0(ax), y0(ay), x1(bx), y1(by), radius(std::max(std::min({r, (bx - ax) / 2, (by - ay) / 2}), 0.0f)) {}

    // Distance from p to the edge, negative inside.
    float signed_distance(float px, float py) const {
        // Both parts are 0 over the core, so the result there is -radius and not the true depth.
        // That is enough, as coverage is already full at half a pixel inside.
        const float dx = std::max({x0 + radius - px, 0.0f, px - (x1 - radius)});
        const float dy = std::max({y0 + radius - py, 0.0f, py - (y1 - radius)});
        // Plain square root: hypot's overflow care costs more than the rest of the pixel.
        return (dx == 0.0f && dy == 0.0f ? 0.0f : std::sqrt(dx * dx + dy * dy)) - radius;
    }
    // The share of a pixel that is covered, taken from its centre: 0.5 when the edge runs through
    // it, 1 from half a pixel inside. The value may be negative or above 1; blend deals with both.
    float coverage(float px, float py) const {
        if (radius > 0.5f) return 0.5f - signed_distance(px, py);
        // With a radius of 0 the signed distance is never below 0, so coverage would stop at 0.5
        // and a thin line would look faded. The distance to the nearest side is used instead.
        return std::min(std::min({px - x0, x1 - px, py - y0, y1 - py}) + 0.5f, 1.0f);
    }
};

int32_t floor_int(float v) { return static_cast<int32_t>(std::floor(v)); }
int32_t ceil_int(float v) { return static_cast<int32_t>(std::ceil(v)); }

} // namespace

const std::array<PromptPictureRow, prompt_picture_count>& prompt_picture_rows() { return rows; }

// The parsed font and the two measurements from which text sizes are worked out.
struct PromptFont::Face {
    stbtt_fontinfo info{};
    float cap_height = 0; // top of 'H', font units
    float ascent_minus_descent = 0;
};

PromptFont::PromptFont(const std::filesystem::path& path) : face_(std::make_unique<Face>()) {
    // A folder, a pipe or an unreadable file in the font's place is no font.
    recomp::FileRead file = recomp::read_file(path, recomp::max_data_file_size);
    if (file.outcome != recomp::FileRead::Outcome::read || file.bytes.empty()) return;
    // stb_truetype keeps pointers into this data and makes no copy, so bytes_ must stay unchanged
    // for as long as face_ is used.
    bytes_ = std::move(file.bytes);
    const int offset = stbtt_GetFontOffsetForIndex(bytes_.data(), 0);
    if (offset < 0 || stbtt_InitFont(&face_->info, bytes_.data(), offset) == 0) return;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, ascent = 0, descent = 0, gap = 0;
    stbtt_GetCodepointBox(&face_->info, 'H', &x0, &y0, &x1, &y1);
    stbtt_GetFontVMetrics(&face_->info, &ascent, &descent, &gap);
    face_->cap_height = static_cast<float>(y1);
    // Descent is negative below the baseline, so the difference is the full line height, the one
    // stbtt_ScaleForPixelHeight scales by.
    face_->ascent_minus_descent = static_cast<float>(ascent - descent);
    // A font without a capital H gives no text size to start from.
    ok_ = face_->cap_height > 0 && face_->ascent_minus_descent > 0;
}

// Defined here because the unique_ptr needs the complete Face type to delete it.
PromptFont::~PromptFont() = default;

namespace {

// How far the pen moves after character i: its advance and the kerning
// with the next one, each times the scale.
float pen_step(const stbtt_fontinfo& info, const std::string& text, size_t i, float scale) {
    // Each byte is one code point from 0 to 255; the cast keeps bytes above 127 from turning
    // negative.
    const int cp = static_cast<unsigned char>(text[i]);
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&info, cp, &advance, &bearing);
    const int kerning =
        i + 1 < text.size() ? stbtt_GetCodepointKernAdvance(&info, cp, static_cast<unsigned char>(text[i + 1])) : 0;
    return static_cast<float>(advance) * scale + static_cast<float>(kerning) * scale;
}

// Adds the same steps draw_text moves its pen by, so the measured width is the one drawn.
float text_width(const stbtt_fontinfo& info, const std::string& text, float scale) {
    float width = 0;
    for (size_t i = 0; i < text.size(); i++) width += pen_step(info, text, i, scale);
    return width;
}

} // namespace

// Finds the largest size that keeps to both limits, going down one pixel at a time. Text that is
// still too wide at 4 pixels keeps that size and runs over. Without a usable font the result is 0.
float PromptFont::pixel_height_for(const std::string& text, float max_width, float max_cap_height) const {
    if (!ok_) return 0.0f;
    // Converts a height for capitals into a font size: if H is 0.7 of the line height, capitals 21
    // pixels tall need a size of 30.
    float pixels = max_cap_height / (face_->cap_height / face_->ascent_minus_descent);
    while (pixels > min_text_pixel_height &&
           text_width(face_->info, text, stbtt_ScaleForPixelHeight(&face_->info, pixels)) > max_width) {
        pixels = std::max(pixels - 1.0f, min_text_pixel_height);
    }
    return pixels;
}

const PromptFont& prompt_font() {
    // Loaded on first use and kept; a failed load isn't tried again while the program runs.
    static const PromptFont font{hostui::get_asset_path("LuckiestGuy-Regular.ttf")};
    return font;
}

// Starts fully transparent. The font is held by reference and must outlive the canvas.
PromptCanvas::PromptCanvas(int32_t width, int32_t height, const PromptFont& font)
    : width_(width), height_(height), font_(font),
      pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), {0.0f, 0.0f, 0.0f, 0.0f}) {}

PromptCanvas::Channels::Channels(uint32_t colour)
    : red(static_cast<float>((colour >> 16) & 0xFF) / 255.0f), green(static_cast<float>((colour >> 8) & 0xFF) / 255.0f),
      blue(static_cast<float>(colour & 0xFF) / 255.0f) {}

// Inlined: every primitive calls it for each pixel it touches.
inline void PromptCanvas::blend(int32_t x, int32_t y, float coverage, const Channels& colour) {
    // Shapes may reach past the canvas, so pixels outside it are dropped here. The negated test
    // turns away NaN as well as 0 and below.
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || !(coverage > 0.0f)) return;
    std::array<float, 4>& p = pixels_[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width_)];
    const float c = std::min(coverage, 1.0f);
    // Lays the colour over what is there, with colour already multiplied by alpha. White at
    // coverage 0.5 on an empty pixel stores 0.5 in all four values.
    p = {p[0] * (1 - c) + colour.red * c, p[1] * (1 - c) + colour.green * c, p[2] * (1 - c) + colour.blue * c,
         p[3] * (1 - c) + c};
}

void PromptCanvas::fill_round_rect(float x0, float y0, float x1, float y1, float radius, uint32_t colour) {
    const RoundRect rect{x0, y0, x1, y1, radius};
    const Channels channels{colour};
    const int32_t first = floor_int(x0), last = ceil_int(x1);
    // Columns whose centres lie over the core share one coverage per row
    // (their distance is the row's alone), so only the corners' columns
    // are measured pixel by pixel. Thin rectangles measure every pixel.
    const bool shared = rect.radius > 0.5f;
    // With x0 = 0, x1 = 32 and radius 7 the core columns are 7 to 24, whose centres 7.5 and 24.5
    // lie between 7 and 25. For thin rectangles the range starts after the last column and so is
    // empty. The 0.5 limit has to match the one in RoundRect::coverage, whose other formula
    // depends on the column.
    const int32_t core_from = shared ? std::max(first, ceil_int(x0 + rect.radius - 0.5f)) : last + 1;
    const int32_t core_to = shared ? std::min(last, floor_int(x1 - rect.radius - 0.5f)) : last;
    for (int32_t y = floor_int(y0); y <= ceil_int(y1); y++) {
        const float py = static_cast<float>(y) + 0.5f;
        // Measured at the core's left end, where the horizontal part of the distance is 0.
        const float core_coverage = rect.coverage(x0 + rect.radius, py);
        for (int32_t x = first; x <= last; x++) {
            const bool over_core = x >= core_from && x <= core_to;
            blend(x, y, over_core ? core_coverage : rect.coverage(static_cast<float>(x) + 0.5f, py), channels);
        }
    }
}

void PromptCanvas::fill_triangle(float ax, float ay, float bx, float by, float cx, float cy, uint32_t colour) {
    const float area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    // Two equal corners also give zero area, so no edge below has length 0 to divide by.
    if (area == 0.0f) return; // no inside
    // Lets the corners come in either order; the up and down arrows of draw_key_cap use opposite
    // ones.
    const float winding = area > 0 ? 1.0f : -1.0f;
    const float px[3] = {ax, bx, cx}, py[3] = {ay, by, cy};
    const Channels channels{colour};
    // Each edge's direction scaled so that the cross product is the signed
    // distance, positive inside.
    float ex[3], ey[3];
    for (int e = 0; e < 3; e++) {
        const float dx = px[(e + 1) % 3] - px[e], dy = py[(e + 1) % 3] - py[e];
        const float scale = winding / std::hypot(dx, dy);
        ex[e] = dx * scale;
        ey[e] = dy * scale;
    }
    for (int32_t y = floor_int(std::min({ay, by, cy})); y <= ceil_int(std::max({ay, by, cy})); y++) {
        for (int32_t x = floor_int(std::min({ax, bx, cx})); x <= ceil_int(std::max({ax, bx, cx})); x++) {
            const float qx = static_cast<float>(x) + 0.5f, qy = static_cast<float>(y) + 0.5f;
            float nearest = INFINITY;
            // Inside a triangle the closest edge decides, and outside at least one distance is
            // negative, so the smallest of the three serves both cases.
            for (int e = 0; e < 3; e++) nearest = std::min(nearest, ex[e] * (qy - py[e]) - ey[e] * (qx - px[e]));
            blend(x, y, nearest + 0.5f, channels);
        }
    }
}

// Centres the text on the point, shrinking it to fit first. Empty text or an unusable font draws
// nothing.
void PromptCanvas::draw_text(const std::string& text, float centre_x, float centre_y, float max_width,
                             float max_cap_height, uint32_t colour) {
    if (!font_.ok() || text.empty()) return;
    const stbtt_fontinfo& info = font_.face_->info;
    const float scale = stbtt_ScaleForPixelHeight(&info, font_.pixel_height_for(text, max_width, max_cap_height));
    const Channels channels{colour};
    float pen = centre_x - text_width(info, text, scale) / 2;
    // Rows count downwards, so the baseline lies half a capital's height below the centre: centre
    // 64 and capitals 28 tall give 78. It is rounded to a whole row, as glyphs are shifted by
    // parts of a pixel only sideways.
    const int32_t baseline = static_cast<int32_t>(std::lround(centre_y + font_.face_->cap_height * scale / 2));
    for (size_t i = 0; i < text.size(); i++) {
        const int cp = static_cast<unsigned char>(text[i]);
        int w = 0, h = 0, xoff = 0, yoff = 0;
        // The fraction goes into the glyph's bitmap and the whole part into its position, so the
        // spacing isn't rounded letter by letter.
        const float shift = pen - std::floor(pen);
        unsigned char* bitmap = stbtt_GetCodepointBitmapSubpixel(&info, scale, scale, shift, 0.0f, cp, &w, &h, &xoff, &yoff);
        for (int row = 0; row < h; row++) {
            for (int col = 0; col < w; col++) {
                // The offsets run from the pen and the baseline to the bitmap's top left corner;
                // yoff is negative for what rises above the baseline.
                blend(floor_int(pen) + xoff + col, baseline + yoff + row, bitmap[row * w + col] / 255.0f, channels);
            }
        }
        stbtt_FreeBitmap(bitmap, nullptr);
        pen += pen_step(info, text, i, scale);
    }
}

void PromptCanvas::draw_key_cap(float x0, float y0, float x1, float y1, const PromptKeyName& label) {
    const float s = std::min(y1 - y0, x1 - x0);
    const float radius = 0.22f * s, border = std::max(0.08f * s, 1.5f), lip = 0.11f * s;
    // Three layers, each over the last: outline, side and top. The top ends one lip higher, which
    // leaves a strip of the side visible below it. For a cap of 100 the border is 8, the lip 11
    // and the radius 22.
    fill_round_rect(x0, y0, x1, y1, radius, ink);
    fill_round_rect(x0 + border, y0 + border, x1 - border, y1 - border, radius - border, key_side);
    fill_round_rect(x0 + border, y0 + border, x1 - border, y1 - border - lip, radius - border, key_top);

    // The centre of the top face, which lies above that of the whole cap.
    const float cx = (x0 + x1) / 2, cy = (y0 + border + y1 - border - lip) / 2;
    const float inner_width = (x1 - x0) - 2 * border, inner_height = (y1 - y0) - 2 * border - lip;
    // -1 means a text label. An empty name leaves the cap blank.
    if (label.arrow == -1) {
        draw_text(label.name, cx, cy, 0.8f * inner_width, 0.5f * inner_height, ink);
        return;
    }
    const float d = 0.27f * std::min(inner_height, inner_width), e = 0.8f * d;
    // 0 points up, 1 down, 2 left and 3 right. The tip lies d from the centre and the base 0.8 d
    // on the other side.
    switch (label.arrow) {
        case 0: fill_triangle(cx, cy - d, cx - d, cy + e, cx + d, cy + e, ink); break;
        case 1: fill_triangle(cx, cy + d, cx - d, cy - e, cx + d, cy - e, ink); break;
        case 2: fill_triangle(cx - d, cy, cx + e, cy - d, cx + e, cy + d, ink); break;
        case 3: fill_triangle(cx + d, cy, cx - e, cy - d, cx - e, cy + d, ink); break;
        default: break;
    }
}

void PromptCanvas::draw_mouse(float x0, float y0, float x1, float y1, int32_t button) {
    // The largest mouse with a width of 0.68 of its height that fits the box: 68 by 100 in a box
    // of 100 by 100. It is centred in what remains.
    const float g = std::min(0.68f * (y1 - y0), x1 - x0), h = g / 0.68f;
    const float left = (x0 + x1 - g) / 2, right = left + g, top = (y0 + y1 - h) / 2, bottom = top + h;
    const float border = std::max(0.08f * g, 1.5f), radius = 0.46f * g;
    fill_round_rect(left, top, right, bottom, radius, ink);
    fill_round_rect(left + border, top + border, right - border, bottom - border, radius - border, key_top);

    const float split = top + 0.45f * h, cx = (left + right) / 2;
    if (button == 1 || button == 3) {
        // The same shape as the body fill above, so the lit button follows the body's rounded
        // corner.
        const RoundRect inner{left + border, top + border, right - border, bottom - border, radius - border};
        const Channels lit{lit_button};
        for (int32_t y = floor_int(top); y <= floor_int(split) + 1; y++) {
            for (int32_t x = floor_int(left); x <= ceil_int(right); x++) {
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                // Skips the other half: button 1 keeps the pixels left of the middle, button 3 the
                // rest.
                if ((button == 1) != (px < cx)) continue;
                // The smaller of two coverages, inside the body and above the split, gives their
                // overlap with soft edges on both.
                blend(x, y, std::min(0.5f - inner.signed_distance(px, py), split - py + 0.5f), lit);
            }
        }
    }
    // The dividing lines come after the lit button and cover the hard edges it has along the
    // middle.
    fill_round_rect(cx - border / 2, top + border, cx + border / 2, split, 0.0f, ink);
    fill_round_rect(left + border, split - border / 2, right - border, split + border / 2, 0.0f, ink);

    const float wheel = 0.15f * g;
    fill_round_rect(cx - wheel, top + 0.11f * h, cx + wheel, top + 0.34f * h, wheel, ink);
    const float inset = 0.8f * border;
    // The wheel's inner part lies on its outline and is lit for button 2.
    fill_round_rect(cx - wheel + inset, top + 0.11f * h + inset, cx + wheel - inset, top + 0.34f * h - inset,
                    wheel - border, button == 2 ? lit_button : key_top);
    // Buttons above 3 have no part of their own to light, so a number is written on the lower body
    // instead.
    if (button > 3) draw_text(button == 4 ? "4" : "5", cx, (split + bottom) / 2, 0.5f * g, 0.22f * h, ink);
}

PromptPicture PromptCanvas::to_rgba() const {
    PromptPicture picture{width_, height_, std::vector<uint8_t>(pixels_.size() * 4)};
    // Half away from zero, for the values 0..255 met here.
    const auto byte = [](float v) { return static_cast<uint8_t>(v * 255.0f + 0.5f); };
    for (size_t i = 0; i < pixels_.size(); i++) {
        const auto& [r, g, b, a] = pixels_[i];
        uint8_t* out = &picture.rgba[i * 4];
        // Divides the alpha back out, as PNG stores plain colour. The half-covered white pixel
        // becomes 255, 255, 255 with alpha 128. Pixels with alpha 0 keep the zeros the vector was
        // made with, which avoids dividing by 0.
        if (a > 0) {
            out[0] = byte(std::min(r / a, 1.0f));
            out[1] = byte(std::min(g / a, 1.0f));
            out[2] = byte(std::min(b / a, 1.0f));
        }
        out[3] = byte(a);
    }
    return picture;
}

// A row outside the table throws from at(). The canvas is prompt_picture_scale times the row's
// size both ways, so the proportions stay those of the game's texture.
PromptPicture render_prompt_picture(int row_index, const PromptFont& font) {
    const PromptPictureRow& row = rows.at(static_cast<size_t>(row_index));
    const float W = static_cast<float>(prompt_picture_scale * row.width);
    const float H = static_cast<float>(prompt_picture_scale * row.height);
    PromptCanvas canvas(prompt_picture_scale * row.width, prompt_picture_scale * row.height, font);
    const float c = 0.04f * std::min(W, H);

    if (row_index == prompt_stick_row) {
        // Three caps share the width inside the margins, with f as the gap around each. At W = H =
        // 300, c is 12, d is 92 and f is 2.76, so the upper cap runs from 106.76 to 193.24 across
        // and from 60.76 to 147.24 down.
        const float d = (W - 2 * c) / 3, f = 0.03f * d, m = H / 2;
        // Up above the middle line, left, down and right below it; each
        // corner one sum from the margin (c + 2d, never (c + d) + d).
        const float caps[4][4] = {{c + d + f, m - d + f, c + 2 * d - f, m - f},
                                  {c + f, m + f, c + d - f, m + d - f},
                                  {c + d + f, m + f, c + 2 * d - f, m + d - f},
                                  {c + 2 * d + f, m + f, c + 3 * d - f, m + d - f}};
        for (size_t i = 0; i < 4; i++) {
            // The caps follow the order of the stick row's inputs: up, left, down, right. Changing
            // one order without the other would put names on the wrong keys.
            const PromptBinding b = prompt_binding(row.inputs[i]);
            // A direction that is unbound or on a mouse button gets a default label, as a whole
            // mouse is drawn only for the other rows.
            const PromptKeyName label = b.unbound || b.mouse ? PromptKeyName{} : PromptKeyName{b.key_name, b.arrow};
            canvas.draw_key_cap(caps[i][0], caps[i][1], caps[i][2], caps[i][3], label);
        }
        return canvas.to_rgba();
    }

    const PromptBinding b = prompt_binding(row.inputs[0]);
    if (b.mouse) {
        const float k = std::min(W, H);
        // The box spans the width inside the margins and 0.8 of the shorter side in height,
        // centred; draw_mouse fits the body into it.
        canvas.draw_mouse(c, (H - 0.8f * k) / 2, W - c, (H + 0.8f * k) / 2, b.mouse_button);
        return canvas.to_rgba();
    }
    // An unbound input shows the row's own label, such as C-Left, so the prompt still says which
    // button is meant.
    const PromptKeyName label = b.unbound ? PromptKeyName{row.label, -1} : PromptKeyName{b.key_name, b.arrow};
    float l = W - 2 * c, n = H - 2 * c;
    // Names of three or more bytes need a wide key in a square picture. With W = H = 100, l is 92
    // and the key becomes 92 by 57.04, while a shorter name or an arrow gets a square of 79.12.
    // Pictures wider than tall match no case and fill the space inside the margins.
    if (row.width == row.height && label.arrow == -1 && label.name.size() > 2) {
        n = 0.62f * l; // a wide key
    } else if (row.width == row.height) {
        l = n = 0.86f * std::min(l, n);
    } else if (row.width < row.height) {
        n = 1.1f * l;
    }
    canvas.draw_key_cap((W - l) / 2, (H - n) / 2, (W + l) / 2, (H + n) / 2, label);
    return canvas.to_rgba();
}

} // namespace fennik
