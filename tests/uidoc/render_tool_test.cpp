// uidoc-render run as its own process: a page's text is drawn with the
// program's own fonts when no --font is given, and what it cannot do is one
// line and a non-zero status.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace {

// Pixels that are not the page's white background.
size_t inked_pixels(const std::filesystem::path& png) {
  int width = 0, height = 0, channels = 0;
  // Asking for four channels makes each pixel four bytes whatever the PNG stores, so pixels[4 * i]
  // below is the red byte of pixel i.
  stbi_uc* pixels = stbi_load(png.c_str(), &width, &height, &channels, 4);
  // An image that cannot be loaded counts as no ink, so the tests assert the tool's exit status
  // before they trust a count.
  if (pixels == nullptr) return 0;
  size_t inked = 0;
  for (int i = 0; i < width * height; i++) {
    // Red alone is enough for black on white. The faint edge pixels of a glyph, at 128 or above,
    // are not counted.
    inked += pixels[4 * i] < 128 ? 1 : 0;
  }
  stbi_image_free(pixels);
  return inked;
}

TEST(RenderTool, TextIsDrawnWithTheShippedFontsAndFailuresAreOneLine) {
  test::TempFolder folder;
  test::write_text(folder / "page.rml",
                   R"(<div style="display: block; width: 200px; height: 60px; background-color: #ffffff;
                        color: #000000; font-size: 32px;">Fennik</div>)");
  const std::string page = (folder / "page.rml").string(), out = (folder / "out.png").string();
  const std::string text_only = (folder / "blank.rml").string();
  test::write_text(folder / "blank.rml",
                   R"(<div style="display: block; width: 200px; height: 60px; background-color: #ffffff;"></div>)");

  const test::ToolRun drawn = test::run_tool(folder, UIDOC_RENDER_TOOL, {page, out, "--size", "200x60"});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_EQ(drawn.err, "");
  const size_t ink = inked_pixels(out);
  EXPECT_GT(ink, 100u) << "the word is drawn, not dropped";
  // The blank page is written over the same output file, so the zero below also shows that an
  // existing picture is replaced.
  ASSERT_EQ(test::run_tool(folder, UIDOC_RENDER_TOOL, {text_only, out, "--size", "200x60"}).status, 0);
  EXPECT_EQ(inked_pixels(out), 0u) << "and only the word is ink";

  // Status 1 goes with a job that failed and status 2 with arguments that make no valid command
  // line. err_start is only the beginning of the expected line, since the rest can hold paths of
  // the temporary folder.
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err_start;
  } cases[] = {
      {{page, out, "--font", (folder / "none.ttf").string()}, 1, "[uidoc] "},
      {{(folder / "absent.rml").string(), out}, 1, "[uidoc-render] Cannot read '"},
      {{page, out, "--size", "0x5"}, 2, "[uidoc-render] Bad size '0x5'\n"},
      {{page, out, "--size"}, 2, "usage: uidoc-render "},
      {{page}, 2, "usage: uidoc-render "},
      {{page, (folder / "no" / "out.png").string()}, 1, "[uidoc-render] Cannot write '"},
      {{page, (folder / "taken.png").string()}, 1, "[uidoc-render] Cannot write '"},
  };
  // A folder holding the output's name makes the last case fail at writing, so it has to exist
  // before the loop runs.
  std::filesystem::create_directory(folder / "taken.png");
  for (const Case& c : cases) {
    const test::ToolRun run = test::run_tool(folder, UIDOC_RENDER_TOOL, c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments.back();
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the line begins with err_start.
    EXPECT_EQ(run.err.rfind(c.err_start, 0), 0u) << c.arguments.back() << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.png"));
  EXPECT_FALSE(std::filesystem::exists(folder / "taken.png.tmp")) << "a failed write leaves no temporary file";
}

// The page docs/tools.md gives as an example of a PAGE draws its text.
TEST(RenderTool, TheDocumentedExamplePageDrawsItsText) {
  const std::string tools = test::read_text(std::filesystem::path(FENNIK_SOURCE_DIR) / "docs" / "tools.md");
  const size_t start = tools.find("For example:\n\n");
  ASSERT_NE(start, std::string::npos);
  std::string page;
  // The 14 skips the marker itself, twelve characters and two newlines. The page is the run of
  // lines indented by four spaces, and the first line without that indent ends it.
  for (size_t at = start + 14; at < tools.size() && tools.compare(at, 4, "    ") == 0;) {
    const size_t end = tools.find('\n', at);
    // For "    <div>\n" at 0, end is 9 and 9 - 0 - 4 = 5 characters are kept: "<div>".
    page += tools.substr(at + 4, end - at - 4) + "\n";
    at = end + 1;
  }
  ASSERT_NE(page.find("<div"), std::string::npos) << page;
  test::TempFolder folder;
  test::write_text(folder / "page.rml", page);
  const test::ToolRun run = test::run_tool(
      folder, UIDOC_RENDER_TOOL, {(folder / "page.rml").string(), (folder / "out.png").string(), "--size", "500x200"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_GT(inked_pixels(folder / "out.png"), 200u) << "the example's text is drawn";
}

}  // namespace
