#pragma once
// Fonts: faces loaded from font files, chosen by family, style and weight,
// measured and rasterised into glyph atlases that the render contract gets
// as generated textures. The face set is process-wide, as the UI has one
// font set; it is used from the UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "uidoc/render.h"

namespace uidoc {

struct FontFaceInfo {
  std::string family;
  bool italic = false;
  int weight = 400;
  bool fallback = false;
  std::string path;
};

// Loads every face of the file, each named instance of a variable font as
// a face of its own; family, style and weight come from the file unless
// `family` is given. Fallback faces supply glyphs the chosen face lacks.
// False (with a "[uidoc]" line on stderr) when the file gives no face.
bool load_font_face(const std::string& path, bool fallback_face = false, std::string_view family = {});
std::vector<FontFaceInfo> loaded_font_faces();
// Forgets every face (tests start from a clean set).
void clear_font_faces();
// Changes whenever faces are loaded or forgotten: text measured with
// another face set is laid out again.
std::uint64_t font_set_version();

struct GlyphPlacement {
  float x;                 // pen position of the glyph's origin
  std::uint32_t codepoint;
};

// One face at one pixel size, with its glyph cache and atlas pages.
class FontFace {
 public:
  virtual ~FontFace() = default;
  float size() const { return size_; }
  float ascent() const { return ascent_; }
  float descent() const { return descent_; }
  float line_height() const { return line_height_; }  // the face's natural one
  // Width of `text` (UTF-8) including kerning, with `letter_spacing` after every glyph.
  virtual float measure(std::string_view text, float letter_spacing) = 0;
  // Appends textured quads for `text` with its baseline origin at (x, y):
  // one geometry per atlas page, emitted through `sink`.
  struct Quads {
    TextureHandle texture;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
  };
  virtual void generate(std::string_view text, float x, float y, float letter_spacing, Colour4 colour,
                        RenderInterface& render, std::vector<Quads>& out) = 0;
  // Whether this face (not a fallback) has a glyph for the code point.
  virtual bool has_glyph(std::uint32_t codepoint) = 0;
  // Which loaded face draws the code point: this one, a fallback, or none (-1),
  // as an index into loaded_font_faces().
  virtual int face_for(std::uint32_t codepoint) = 0;

 protected:
  float size_ = 0, ascent_ = 0, descent_ = 0, line_height_ = 0;
};

// The face for a family (case-insensitive), style and weight at a pixel
// size: the family's face of the same style with the nearest weight; any
// loaded face when the family is unknown; null when none is loaded.
FontFace* find_font(std::string_view family, bool italic, int weight, float size);

class ComputedValues;

// What an element's computed text properties select: the sized face
// (null when no face is loaded), sizes in pixels, and the white-space,
// overflow-wrap and text-transform keyword indices.
struct TextStyle {
  FontFace* face = nullptr;
  float font_size = 0, letter_spacing = 0, line_height = 0;
  int white_space = 0, overflow_wrap = 0, transform = 0;
  // A word too wide for a line of its own breaks between its characters.
  bool breaks_words() const { return overflow_wrap == 1; }
  bool wraps() const { return white_space == 0 || white_space == 3 || white_space == 4; }
  bool collapses() const { return white_space == 0 || white_space == 2 || white_space == 4; }
};

TextStyle text_style(const ComputedValues& values, float dp_ratio);
// Code points of UTF-8 text; invalid bytes become U+FFFD.
std::vector<std::uint32_t> decode_utf8(std::string_view text);

}  // namespace uidoc
