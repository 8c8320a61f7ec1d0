#pragma once
// Helpers for layout, text and painting tests: fonts from the system's
// font packages, pages loaded from markup, and a render interface that
// records what painting asks for.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "uidoc/context.h"
#include "uidoc/font.h"
#include "uidoc/render.h"
#include "support/needs.h"

namespace uidoc::test {

inline const char* kPrimaryFont = ::test::needs::inter_font;
inline const char* kFallbackFont = ::test::needs::dejavu_sans;

// The primary face stands in for the program's "InterVariable" family,
// the fallback face for the glyphs it lacks.
inline bool load_test_fonts() {
  static bool loaded = [] {
    if (!std::filesystem::exists(kPrimaryFont) || !std::filesystem::exists(kFallbackFont)) return false;
    clear_font_faces();
    return load_font_face(kPrimaryFont, false) && load_font_face(kFallbackFont, true);
  }();
  return loaded;
}

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!load_test_fonts()) SKIP_FOR_MISSING_NEED("test fonts are not installed");
  }
  // Loads, shows and lays out a page; replaces the previous one.
  Document* page(const std::string& markup) {
    if (doc) context.unload_document(doc);
    doc = context.load_document("<style>* { box-sizing: border-box; } div, p { display: block; }\n"
                                "body { font-family: Inter; font-size: 16px; line-height: 20px; }</style>" +
                                markup);
    doc->show(FocusFlag::None);
    context.update();
    return doc;
  }
  Element* get(const std::string& id) {
    Element* e = doc->element_by_id(id);
    EXPECT_NE(e, nullptr) << id;
    return e;
  }
  Context context{"main", 400, 300};
  Document* doc = nullptr;
};

inline void expect_box(const Element* e, Box want, const std::string& what) {
  ASSERT_NE(e, nullptr) << what;
  const Box& b = e->box();
  EXPECT_NEAR(b.left, want.left, 0.51f) << what;
  EXPECT_NEAR(b.top, want.top, 0.51f) << what;
  EXPECT_NEAR(b.width, want.width, 0.51f) << what;
  EXPECT_NEAR(b.height, want.height, 0.51f) << what;
}

// Records the calls of the render contract.
class RecordingRenderer : public RenderInterface {
 public:
  struct Call {
    std::string what;  // "draw", "scissor on", "scissor off", "scissor", "transform", "reset"
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    TextureHandle texture = 0;
    int rect[4] = {};
    Matrix4 matrix{};
  };
  void draw_geometry(const Vertex* v, int vc, const std::uint32_t* i, int ic, TextureHandle t, float tx,
                     float ty) override {
    Call c = named("draw");
    c.vertices.assign(v, v + vc);
    c.indices.assign(i, i + ic);
    c.texture = t;
    for (auto& vx : c.vertices) vx.x += tx, vx.y += ty;
    c.matrix = transform_;
    calls.push_back(std::move(c));
  }
  void enable_scissor(bool on) override { calls.push_back(named(on ? "scissor on" : "scissor off")); }
  void set_scissor(int x, int y, int w, int h) override {
    Call c = named("scissor");
    c.rect[0] = x, c.rect[1] = y, c.rect[2] = w, c.rect[3] = h;
    calls.push_back(c);
  }
  // Every ".png" loads as a 10 x 20 image.
  bool load_texture(TextureHandle& h, int& w, int& ht, const std::string& source) override {
    loaded.push_back(source);
    if (!source.ends_with(".png")) return false;
    h = next_++, w = 10, ht = 20;
    return true;
  }
  bool generate_texture(TextureHandle& h, const std::uint8_t*, int w, int ht) override {
    h = next_++;
    return true;
  }
  void release_texture(TextureHandle h) override { released.push_back(h); }
  void set_transform(const Matrix4* m) override {
    transform_ = m ? *m : identity_matrix();
    Call c = named(m ? "transform" : "reset");
    c.matrix = transform_;
    calls.push_back(c);
  }
  std::vector<std::string> trail() const {
    std::vector<std::string> out;
    for (auto& c : calls)
      if (out.empty() || out.back() != c.what) out.push_back(c.what);
    return out;
  }
  std::vector<Call> calls;
  std::vector<std::string> loaded;
  std::vector<TextureHandle> released;

 private:
  static Call named(const char* what) {
    Call c;
    c.what = what;
    return c;
  }
  Matrix4 transform_ = identity_matrix();
  TextureHandle next_ = 2;
};

}  // namespace uidoc::test
