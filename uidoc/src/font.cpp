/*
 * Loads font files through FreeType, picks the closest face for a request, and measures text or
 * turns it into textured quads. load_font_face fills a shared registry, find_font scores its faces
 * and caches one sized object per face and size, and that object rasterises glyphs into atlas
 * pages the first time they are needed. Faces are referred to by their index in the registry,
 * which holds because the list is only appended to or cleared together with everything built on
 * it.
 */
#include "uidoc/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "text_util.h"

namespace uidoc {

// A malformed or truncated sequence yields U+FFFD and skips just one byte, so decoding picks up
// again at the next byte. For example, C3 A9 gives 0x03 from the lead byte, then (0x03 << 6) |
// 0x29 = 0xE9.
std::vector<std::uint32_t> decode_utf8(std::string_view s) {
  std::vector<std::uint32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    int n = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    std::uint32_t cp = n == 0 ? b : n == 1 ? b & 0x1F : n == 2 ? b & 0x0F : b & 0x07;
    bool ok = n >= 0;
    for (int k = 1; ok && k <= n; ++k) {
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += n + 1;
  }
  return out;
}

namespace {

constexpr int kPageSize = 256;

struct LoadedFace {
  FontFaceInfo info;
  FT_Face face = nullptr;
};

// A glyph sheet filled in rows, or shelves, from left to right. The version rises with each change
// to the pixels, and every render interface has its own uploaded copy tagged with the version it
// was made from.
struct AtlasPage {
  int width, height;
  std::vector<std::uint8_t> pixels;  // RGBA: white with coverage in alpha
  int shelf_x = 1, shelf_y = 1, shelf_height = 0;
  std::uint32_t version = 0;
  struct Uploaded { TextureHandle handle; std::uint32_t version; };
  std::unordered_map<std::uint64_t, Uploaded> textures;  // by render-interface serial

  explicit AtlasPage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0) {
    for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
  }
  // Room for a w x h glyph with a one-pixel gap; false when full.
  bool place(int w, int h, int& x, int& y) {
    // A glyph that does not fit the row opens a new one below the tallest glyph so far. After a
    // first row of height 12, shelf_y goes from 1 to 1 + 12 + 1 = 14.
    if (shelf_x + w + 1 > width) shelf_x = 1, shelf_y += shelf_height + 1, shelf_height = 0;
    if (shelf_y + h + 1 > height || w + 2 > width) return false;
    x = shelf_x, y = shelf_y;
    shelf_x += w + 1;
    shelf_height = std::max(shelf_height, h);
    return true;
  }
  TextureHandle texture(RenderInterface& render) {
    auto& up = textures[render.serial()];
    // An upload is reused only while its version matches the page; otherwise the old texture is
    // released and the whole page is uploaded again.
    if (up.handle && up.version == version) return up.handle;
    if (up.handle) render.release_texture(up.handle);
    up = {kNoTexture, version};
    render.generate_texture(up.handle, pixels.data(), width, height);
    return up.handle;
  }
};

struct Glyph {
  int face = -1;  // index into the registry's faces; -1 when no face has it
  FT_UInt index = 0;
  float advance = 0;
  int page = -1, x = 0, y = 0, width = 0, height = 0, left = 0, top = 0;
};

struct FontRegistry {
  FT_Library library = nullptr;
  std::vector<LoadedFace> faces;
  std::map<std::tuple<int, int>, std::unique_ptr<FontFace>> sized;  // (face, size in 1/64 px)
  // Choices made by find_font: (family, italic, weight, size in 1/64 px).
  std::map<std::tuple<std::string, bool, int, int>, FontFace*, std::less<>> chosen;
  std::uint64_t version = 1;
  FontRegistry() { FT_Init_FreeType(&library); }
  // Faces belong to the library, so they must be released before FT_Done_FreeType.
  ~FontRegistry() {
    sized.clear();
    for (auto& f : faces) FT_Done_Face(f.face);
    FT_Done_FreeType(library);
  }
};

FontRegistry& font_registry() {
  static FontRegistry r;
  return r;
}

// FreeType takes sizes in 1/64 point, and at 72 dpi a point equals a pixel, so 13.5 px becomes
// 864. A face is shared by all its sizes, so this must run before each size-dependent use.
void set_size(FT_Face face, float size) {
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72);
}

class SizedFace final : public FontFace {
 public:
  SizedFace(int face, float size) : face_(face) {
    size_ = size;
    FT_Face f = font_registry().faces[face].face;
    set_size(f, size);
    ascent_ = f->size->metrics.ascender / 64.0f;
    // FreeType reports the descender as negative below the baseline; the sign is flipped to store
    // a positive depth.
    descent_ = -f->size->metrics.descender / 64.0f;
    line_height_ = f->size->metrics.height / 64.0f;
  }

  // Uses the same walk as generate, so measured and drawn widths agree. Letter spacing follows the
  // last glyph too.
  float measure(std::string_view text, float letter_spacing) override {
    float x = 0;
    walk(text, letter_spacing, [&](const Glyph&, float) {}, x);
    return x;
  }

  void generate(std::string_view text, float x, float y, float letter_spacing, Colour4 colour,
                RenderInterface& render, std::vector<Quads>& out) override {
    // Maps an atlas page to its batch in out, giving one batch per page used by this call.
    std::map<int, std::size_t> by_page;
    float pen = x;
    walk(text, letter_spacing, [&](const Glyph& g, float gx) {
      // Glyphs without a bitmap, such as spaces, draw nothing, but walk still advances the pen for
      // them.
      if (g.page < 0 || g.width == 0) return;
      auto [it, fresh] = by_page.try_emplace(g.page, out.size());
      if (fresh) out.push_back({kNoTexture, {}, {}});
      Quads& q = out[it->second];
      const AtlasPage& page = *pages_[g.page];
      // Here y is the baseline: g.top is the distance from it up to the bitmap's first row.
      float left = gx + g.left, top = y - g.top;
      float u0 = static_cast<float>(g.x) / page.width, v0 = static_cast<float>(g.y) / page.height;
      float u1 = static_cast<float>(g.x + g.width) / page.width, v1 = static_cast<float>(g.y + g.height) / page.height;
      auto base = static_cast<std::uint32_t>(q.vertices.size());
      auto vertex = [&](float px, float py, float u, float v) {
        Vertex vx{px, py, {colour[0], colour[1], colour[2], colour[3]}, u, v};
        q.vertices.push_back(vx);
      };
      vertex(left, top, u0, v0);
      vertex(left + g.width, top, u1, v0);
      vertex(left + g.width, top + g.height, u1, v1);
      vertex(left, top + g.height, u0, v1);
      for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) q.indices.push_back(base + i);
    }, pen);
    // Textures are fetched only after the walk, because rasterising a new glyph during it can
    // change a page and make an earlier upload stale.
    for (auto& [page, index] : by_page) out[index].texture = pages_[page]->texture(render);
  }

  bool has_glyph(std::uint32_t cp) override { return FT_Get_Char_Index(font_registry().faces[face_].face, cp) != 0; }
  int face_for(std::uint32_t cp) override { return glyph(cp).face; }

 private:
  template <class Fn>
  void walk(std::string_view text, float letter_spacing, Fn fn, float& pen) {
    int previous_face = -1;
    FT_UInt previous = 0;
    for (std::uint32_t cp : decode_utf8(text)) {
      const Glyph& g = glyph(cp);
      // Kerning pairs use glyph indices, which mean something only within one face, so no kerning
      // applies where the text switches faces.
      if (previous && g.face == previous_face && g.face >= 0) {
        FT_Face f = font_registry().faces[g.face].face;
        if (FT_HAS_KERNING(f)) {
          set_size(f, size_);
          FT_Vector k;
          if (FT_Get_Kerning(f, previous, g.index, FT_KERNING_DEFAULT, &k) == 0) pen += k.x / 64.0f;
        }
      }
      fn(g, pen);
      pen += g.advance + letter_spacing;
      previous_face = g.face;
      previous = g.index;
    }
  }

  // Looks in this object's own face first, then in the fallback faces in load order. A code point
  // found nowhere is cached as well, with face -1 and no advance, so the search is not repeated.
  const Glyph& glyph(std::uint32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    auto& faces = font_registry().faces;
    auto try_face = [&](int i) {
      FT_UInt index = FT_Get_Char_Index(faces[i].face, cp);
      if (index) g.face = i, g.index = index;
      return index != 0;
    };
    if (!try_face(face_))
      for (int i = 0; i < static_cast<int>(faces.size()); ++i)
        if (faces[i].info.fallback && try_face(i)) break;
    if (g.face >= 0) rasterise(g);
    return glyphs_.emplace(cp, g).first->second;
  }

  void rasterise(Glyph& g) {
    FT_Face f = font_registry().faces[g.face].face;
    set_size(f, size_);
    if (FT_Load_Glyph(f, g.index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return;
    // The advance is stored before the bitmap is checked, so a blank glyph keeps its width.
    g.advance = f->glyph->advance.x / 64.0f;
    const FT_Bitmap& bm = f->glyph->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.left = f->glyph->bitmap_left;
    g.top = f->glyph->bitmap_top;
    // Only the newest page is tried. A new page doubles its side until the glyph and its margins
    // fit, so the second place succeeds: a glyph 300 wide needs 302 and gets a side of 512.
    if (pages_.empty() || !pages_.back()->place(g.width, g.height, g.x, g.y)) {
      int side = kPageSize;
      while (side < g.width + 2 || side < g.height + 2) side *= 2;
      pages_.push_back(std::make_unique<AtlasPage>(side, side));
      pages_.back()->place(g.width, g.height, g.x, g.y);
    }
    AtlasPage& page = *pages_.back();
    g.page = static_cast<int>(pages_.size()) - 1;
    for (int row = 0; row < g.height; ++row)
      for (int col = 0; col < g.width; ++col)
        page.pixels[((static_cast<std::size_t>(g.y + row)) * page.width + g.x + col) * 4 + 3] =
            bm.buffer[row * bm.pitch + col];
    // Marks existing uploads of this page as outdated, so texture uploads it again.
    ++page.version;
  }

  int face_;
  std::unordered_map<std::uint32_t, Glyph> glyphs_;
  std::vector<std::unique_ptr<AtlasPage>> pages_;
};

// A named instance takes its weight from the wght axis, stored as 16.16 fixed point, so 45875200
// means 700. Otherwise the OS/2 weight class is used if non-zero, and last the bold flag.
int weight_of(FT_Face face, int named_instance) {
  if (named_instance > 0) {
    FT_MM_Var* mm = nullptr;
    if (FT_Get_MM_Var(face, &mm) == 0) {
      int weight = -1;
      for (FT_UInt a = 0; a < mm->num_axis; ++a)
        if (mm->axis[a].tag == FT_MAKE_TAG('w', 'g', 'h', 't'))
          weight = static_cast<int>(std::lround(mm->namedstyle[named_instance - 1].coords[a] / 65536.0));
      FT_Done_MM_Var(face->glyph->library, mm);
      if (weight > 0) return weight;
    }
  }
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->usWeightClass)
    return os2->usWeightClass;
  return face->style_flags & FT_STYLE_FLAG_BOLD ? 700 : 400;
}

}  // namespace

bool load_font_face(const std::string& path, bool fallback_face, std::string_view family) {
  auto& r = font_registry();
  FT_Face probe = nullptr;
  // Index -1 opens the file just to learn how many faces it holds.
  if (FT_New_Face(r.library, path.c_str(), -1, &probe) != 0) {
    std::fprintf(stderr, "[uidoc] Font file '%s' cannot be read\n", path.c_str());
    return false;
  }
  FT_Long face_count = probe->num_faces;
  FT_Done_Face(probe);
  std::size_t before = r.faces.size();
  for (FT_Long index = 0; index < face_count; ++index) {
    FT_Face base = nullptr;
    if (FT_New_Face(r.library, path.c_str(), index, &base) != 0) continue;
    // The upper 16 bits of style_flags hold the number of named instances of a variable font. Each
    // is opened as a face of its own, with the instance number in the upper half of the index:
    // instance 3 of face 0 is 0x30000.
    int instances = static_cast<int>(base->style_flags >> 16);
    std::vector<FT_Face> faces;
    if (instances == 0) faces.push_back(base);
    else {
      FT_Done_Face(base);
      for (int i = 1; i <= instances; ++i) {
        FT_Face f = nullptr;
        if (FT_New_Face(r.library, path.c_str(), (static_cast<FT_Long>(i) << 16) | index, &f) == 0) faces.push_back(f);
      }
    }
    for (FT_Face f : faces) {
      int instance = static_cast<int>(f->face_index >> 16);
      FontFaceInfo info;
      info.family = family.empty() ? (f->family_name ? f->family_name : "") : std::string(family);
      std::string style = f->style_name ? f->style_name : "";
      info.italic = (f->style_flags & FT_STYLE_FLAG_ITALIC) || style.find("Italic") != std::string::npos ||
                    style.find("Oblique") != std::string::npos;
      info.weight = weight_of(f, instance);
      info.fallback = fallback_face;
      info.path = path;
      r.faces.push_back({std::move(info), f});
    }
  }
  // A new face may suit an earlier request better, so cached choices are dropped. Sized faces
  // stay, since existing indices do not change, and pointers already handed out remain valid.
  r.chosen.clear();
  if (r.faces.size() != before) ++r.version;
  if (r.faces.size() == before) {
    std::fprintf(stderr, "[uidoc] Font file '%s' holds no usable face\n", path.c_str());
    return false;
  }
  return true;
}

std::vector<FontFaceInfo> loaded_font_faces() {
  std::vector<FontFaceInfo> out;
  for (auto& f : font_registry().faces) out.push_back(f.info);
  return out;
}

// Destroys every FontFace that find_font has returned, so callers must not use those pointers
// afterwards; the raised version tells them to ask again.
void clear_font_faces() {
  auto& r = font_registry();
  r.chosen.clear();
  r.sized.clear();
  for (auto& f : r.faces) FT_Done_Face(f.face);
  r.faces.clear();
  ++r.version;
}

std::uint64_t font_set_version() { return font_registry().version; }

FontFace* find_font(std::string_view family, bool italic, int weight, float size) {
  auto& r = font_registry();
  // Written as a negation so that a NaN size is rejected along with zero and negative ones.
  if (r.faces.empty() || !(size > 0)) return nullptr;
  int key = static_cast<int>(std::lround(size * 64));
  auto choice = std::make_tuple(std::string(family), italic, weight, key);
  if (auto it = r.chosen.find(choice); it != r.chosen.end()) return it->second;
  int best = -1;
  long best_score = 0;
  for (int i = 0; i < static_cast<int>(r.faces.size()); ++i) {
    const auto& info = r.faces[i].info;
    // Family first, then style, then the nearest weight; fallback faces
    // only when nothing else matches.
    long score = (detail::to_lower(info.family) == detail::to_lower(family) ? 0 : 1'000'000) + (info.fallback ? 100'000 : 0) +
                 (info.italic == italic ? 0 : 10'000) + std::abs(info.weight - weight);
    // The lowest score wins, and on a tie the face loaded first. Asked for italic 400, an upright
    // 400 of the same family scores 10,000 and an italic 700 scores 300, so the italic is chosen.
    // A fallback face of the right family, at 100,000, still beats another family at 1,000,000.
    if (best < 0 || score < best_score) best = i, best_score = score;
  }
  // Different requests that settle on the same face and rounded size share one object, and with it
  // one glyph cache.
  auto& slot = r.sized[{best, key}];
  if (!slot) slot = std::make_unique<SizedFace>(best, size);
  r.chosen.emplace(std::move(choice), slot.get());
  return slot.get();
}

}  // namespace uidoc
