/*
 * Runs one byte string through the scene, material and draw-call libraries in turn, each time on a
 * fresh library. After a refusal the map must equal the copy taken before the read. An accepted
 * input goes on through toJson, dump and a second read, and the two maps must match. A broken rule
 * ends the process in fail, so a normal return means that every check held.
 */
#include "preset_fuzz_one.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "prism/preset_drawcall.h"
#include "prism/preset_material.h"
#include "prism/preset_scene.h"

namespace Prism {
namespace {

// Also on standard output: a test run captures standard error.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "preset fuzz: %s\n", what);
    std::printf("preset fuzz: %s\n", what);
    std::fflush(stdout);
    std::abort();
}

template <typename Library>
void readAndCheck(const std::string& text) {
    Library library;
    // With an empty map, a refused read that cleared the library would go unnoticed.
    library.presetMap["held"].enabled = false;
    const auto before = library.presetMap;
    std::istringstream stream(text);
    if (!library.read(stream)) {
        if (library.presetMap != before) fail("a refused document changed the library");
        return;
    }
    if (library.presetMap.contains("")) fail("a preset stored under an empty name");
    nlohmann::json document;
    if (!library.toJson(document)) fail("the library did not write to a null document");
    std::istringstream saved(document.dump(4));
    Library reread;
    if (!reread.read(saved)) fail("what the library saved does not read back");
    // reread began empty, so equality also shows that the held preset was written out.
    if (reread.presetMap != library.presetMap) fail("what the library saved reads back different");
}

} // namespace

int presetLibraryFuzzOne(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    readAndCheck<PresetSceneLibrary>(text);
    readAndCheck<PresetMaterialLibrary>(text);
    readAndCheck<PresetDrawCallLibrary>(text);
    return 0;
}

} // namespace Prism
