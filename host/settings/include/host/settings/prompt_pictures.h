#pragma once
// The keyboard-and-mouse pictures that stand in for the ten console button
// glyphs of the game's speech bubbles: drawn in software, eight times the
// size of the glyph texture, from the player's bindings.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/settings/prompt_device.h"

namespace fennik {

inline constexpr int prompt_picture_count = 10;
inline constexpr int prompt_picture_scale = 8;
inline constexpr int prompt_stick_row = 9;

// One glyph texture of the game: its label, size in texels and texel size in
// bits, and the game inputs its picture shows (the stick shows four, in the
// order up, left, down, right).
struct PromptPictureRow {
    const char* label;
    int32_t width;
    int32_t height;
    int32_t bits;
    std::array<int32_t, 4> inputs; // -1 past the last
};
const std::array<PromptPictureRow, prompt_picture_count>& prompt_picture_rows();

// The font of the labels: a TrueType file read whole. `ok` is false when the
// file is missing, empty, cannot be read (a folder in its place) or is not a
// font; nothing is drawn with it then.
class PromptFont {
public:
    explicit PromptFont(const std::filesystem::path& path);
    ~PromptFont();
    PromptFont(const PromptFont&) = delete;
    PromptFont& operator=(const PromptFont&) = delete;

    bool ok() const { return ok_; }
    // The pixel height draw_text uses for this text in these bounds: it
    // starts where the capitals are max_cap_height high and goes down one
    // pixel at a time while the text is wider than max_width, stopping at 4.
    float pixel_height_for(const std::string& text, float max_width, float max_cap_height) const;

private:
    friend class PromptCanvas;
    struct Face;
    std::vector<unsigned char> bytes_;
    std::unique_ptr<Face> face_;
    bool ok_ = false;
};

// The process's font: "LuckiestGuy-Regular.ttf" from the assets folder, read
// at first use.
const PromptFont& prompt_font();

// 8-bit RGBA, red first, straight alpha; a transparent pixel is all zero.
struct PromptPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
};

// Premultiplied float red, green, blue and alpha per pixel, transparent at
// creation. Colours are 0xRRGGBB;
// coordinates are pixels. Every primitive blends an anti-aliased coverage.
class PromptCanvas {
public:
    PromptCanvas(int32_t width, int32_t height, const PromptFont& font);

    void fill_round_rect(float x0, float y0, float x1, float y1, float radius, uint32_t colour);
    void fill_triangle(float ax, float ay, float bx, float by, float cx, float cy, uint32_t colour);
    void draw_text(const std::string& text, float centre_x, float centre_y, float max_width, float max_cap_height,
                   uint32_t colour);
    void draw_key_cap(float x0, float y0, float x1, float y1, const PromptKeyName& label);
    void draw_mouse(float x0, float y0, float x1, float y1, int32_t button);
    PromptPicture to_rgba() const;

private:
    // A colour's channels scaled to 0..1, found once per primitive.
    struct Channels {
        float red, green, blue;
        explicit Channels(uint32_t colour);
    };
    void blend(int32_t x, int32_t y, float coverage, const Channels& colour);

    int32_t width_;
    int32_t height_;
    const PromptFont& font_;
    std::vector<std::array<float, 4>> pixels_; // row-major, x + y * width
};

// The picture of one row (0..9) for the current bindings.
PromptPicture render_prompt_picture(int row, const PromptFont& font = prompt_font());

} // namespace fennik
