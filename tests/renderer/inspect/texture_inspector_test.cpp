// The texture block of the debugger against a stand-in cache and a scripted
// file picker.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "imgui_harness.h"
#include "prism/texture_inspector.h"
#include "support/scripted_picker.h"

namespace texture_inspector_test {

using namespace Prism;

// Draws the inspector in an ImGui harness and checks the text of a frame, the modal left open and
// the calls that reach the cache. The fixture hands its current hash and shift to every draw, so a
// test sets those, the cache's fields or the picker's script first and then draws a frame or
// presses a button. The fake answers from plain fields and maps and records replacement requests.
// The last test needs no drawing and calls the path helper directly.
struct FakeTextureCache : TextureInspectorCache {
    bool directory = true;
    // 5 lets a replacement go ahead; the refusal test sets 4 to get the outdated modal.
    uint32_t version = 5;
    std::filesystem::path folder;
    std::map<uint64_t, Replacement> replacements;
    std::map<uint64_t, std::vector<uint8_t>> memory;
    std::vector<std::tuple<uint64_t, std::string, ReplacementShift>> replaced;
    std::vector<std::pair<uint64_t, uint64_t>> memoryLookups; // hash, use stamp

    bool packIsDirectory() override { return directory; }
    uint32_t hashVersion() override { return version; }
    std::filesystem::path packDirectory() override { return folder; }
    std::optional<Replacement> findReplacement(uint64_t hash) override {
        const auto found = replacements.find(hash);
        // Wrapping the found value gives both branches one type, and the caller gets a copy of the
        // map's entry.
        return found == replacements.end() ? std::nullopt : std::optional(found->second);
    }
    bool replaceTexture(uint64_t hash, const std::string& path, ReplacementShift shift) override {
        // Only records the request: `replacements` stays as it was, so a later frame shows no
        // replacement for this hash.
        replaced.emplace_back(hash, path, shift);
        return true;
    }
    void setReplacementOperation(uint64_t hash, ReplacementOperation operation) override {
        // Indexing creates a default entry for an unknown hash, and `findReplacement` would then
        // report it.
        replacements[hash].operation = operation;
    }
    void setReplacementShift(uint64_t hash, ReplacementShift shift) override { replacements[hash].shift = shift; }
    std::optional<std::vector<uint8_t>> textureMemory(uint64_t hash, uint64_t useStamp) override {
        memoryLookups.emplace_back(hash, useStamp);
        const auto found = memory.find(hash);
        return found == memory.end() ? std::nullopt : std::optional(found->second);
    }
};


struct TextureInspectorTest : ::testing::Test {
    test::ImGuiHarness imgui;
    test::ScriptedPicker picker;
    FakeTextureCache cache;
    // Holds the address of `cache`, which therefore has to be declared before it and destroyed
    // after it.
    TextureInspector inspector{&cache};
    uint64_t hash = 0x1234;
    ReplacementShift shift = ReplacementShift::Auto;

    // Only names the folder; a test that needs it on disk creates it. Being one level below the
    // picker's folder leaves room for paths outside the pack.
    TextureInspectorTest() { cache.folder = picker.path() / "pack"; }
    void draw() { inspector.draw(hash, shift); }
    std::string frame() {
        return imgui.frame([&] { draw(); });
    }
    std::string press(const char* button) {
        return imgui.press({button}, [&] { draw(); });
    }
    // Presses "Replace" in a fresh context and returns the id of the modal
    // open afterwards, or "".
    std::string replace() {
        // Open popups belong to the ImGui context, so a new one keeps the modal of an earlier case
        // out of this result.
        test::ImGuiHarness fresh;
        fresh.press({"Replace"}, [&] { draw(); });
        std::string open;
        fresh.frame([&] {
            draw();
            for (const std::string* id :
                 {&inspector.directoryOnlyPopupId, &inspector.outdatedPopupId, &inspector.errorPopupId}) {
                // Ids are appended, so two modals open at once give a joined string that matches
                // no expected name.
                if (ImGui::IsPopupOpen(id->c_str())) open += *id;
            }
        });
        return open;
    }
};

TEST_F(TextureInspectorTest, HashLineAndCopy) {
    hash = 1;
    EXPECT_EQ(frame(), "Hash: 0x0000000000000001 [ Replace ] [ Copy hash ]\n") << "no replacement: the hash line alone";
    press("Copy hash");
    EXPECT_STREQ(ImGui::GetClipboardText(), "0000000000000001");
    // Uses all 16 digits, so a hash cut to 32 bits or printed in upper case would fail.
    hash = 0xFEDCBA9876543210;
    EXPECT_EQ(frame(), "Hash: 0xfedcba9876543210 [ Replace ] [ Copy hash ]\n");
}

TEST_F(TextureInspectorTest, RefusalsOpenTheirModalsInOrder) {
    const struct {
        bool directory;
        uint32_t version;
        const char* modal;
    } cases[] = {
        {false, 5, "Replace directory only"},
        {false, 4, "Replace directory only"}, // the folder check comes first
        {true, 4, "Replace outdated"},
    };
    for (const auto& c : cases) {
        cache.directory = c.directory;
        cache.version = c.version;
        EXPECT_EQ(replace(), c.modal);
        // The refusal comes before the file dialog is opened.
        EXPECT_EQ(picker.runs(), 0);
    }
    EXPECT_TRUE(cache.replaced.empty());
}

TEST_F(TextureInspectorTest, ReplaceRegistersOnlyFilesInsideThePack) {
    std::filesystem::create_directories(cache.folder / "sub");
    // No case creates its file, so registering can't depend on one existing. "sub/../sub/new.dds"
    // must come out as "sub/new.dds", and "pack-two" must count as outside although its name
    // begins with "pack".
    const struct {
        std::string reply;
        int status;
        std::string registered; // "" for none
        bool outsideModal;
    } cases[] = {
        {"", 1, "", false}, // cancelled
        {(cache.folder / "sub" / "x.png").string(), 0, "sub/x.png", false},
        {(cache.folder / "sub" / ".." / "sub" / "new.dds").string(), 0, "sub/new.dds", false},
        {(picker.path() / "elsewhere.png").string(), 0, "", true},
        {(cache.folder / ".." / "pack-two" / "x.png").string(), 0, "", true},
    };
    for (const auto& c : cases) {
        // The record grows over the loop; clearing it makes the size check below count this case
        // alone.
        cache.replaced.clear();
        picker.script(platform::FileDialogTool::zenity, c.reply, c.status);
        const std::string modal = replace();
        if (c.registered.empty()) {
            EXPECT_TRUE(cache.replaced.empty()) << c.reply;
        } else {
            ASSERT_EQ(cache.replaced.size(), 1u) << c.reply;
            EXPECT_EQ(cache.replaced[0], std::tuple(hash, c.registered, ReplacementShift::Auto));
        }
        // Cancelling and choosing a file outside both register nothing; only the modal tells them
        // apart.
        EXPECT_EQ(modal, c.outsideModal ? "Replace error" : "") << c.reply;
    }
    // The count runs over the whole loop: one dialog for each case, the cancelled and the outside
    // ones included.
    EXPECT_EQ(picker.runs(), 5);
}

TEST_F(TextureInspectorTest, ReplacementPropertiesAndTheirLock) {
    cache.replacements[hash] = {"sub/x.png", ReplacementOperation::Stall, ReplacementShift::Half};
    std::string text = frame();
    EXPECT_TRUE(test::contains(text, "Replacement: sub/x.png\n")) << text;
    EXPECT_TRUE(test::contains(text, "Half")) << text;
    EXPECT_TRUE(test::contains(text, "Stall")) << text;
    EXPECT_FALSE(test::contains(text, "Properties can only be edited")) << text;

    // The replacement stays the same and only the folder answer changes, so the notice must follow
    // the cache's current state while the path is still shown.
    cache.directory = false;
    text = frame();
    EXPECT_TRUE(test::contains(text, "Replacement: sub/x.png\n")) << text;
    EXPECT_TRUE(test::contains(text, "Properties can only be edited when loading a texture pack as a single directory.\n"))
        << text;
}

TEST(TextureInspector, PathsInsideThePackDirectory) {
    test::TempFolder folder;
    std::filesystem::create_directories(folder / "pack" / "a");
    // An empty result means "not inside", which includes the pack folder itself. Folders that
    // don't exist still give a relative path, and "./a/../z.png" is reduced to "z.png".
    const struct {
        std::filesystem::path path;
        std::string relative;
    } cases[] = {
        {folder / "pack" / "a" / "x.png", "a/x.png"},
        {folder / "pack" / "missing" / "deeper" / "y.dds", "missing/deeper/y.dds"},
        {folder / "pack" / "." / "a" / ".." / "z.png", "z.png"},
        {folder / "x.png", ""},
        {folder / "pack", ""},
        {"/elsewhere/x.png", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(pathInsideDirectory(c.path, folder / "pack"), c.relative) << c.path;
}

} // namespace texture_inspector_test
