// Opening the mod menu with 100 mods: the menu is built in a shown context
// and the first UI frame runs through the draw hook on the software Vulkan
// device, which decodes and uploads the queued thumbnails (120 x 120 PNGs)
// on the present thread. The GPU's work is not timed. Reference, in the same
// run: the same menu over mods without thumbnails, so the ratio is what the
// pictures add to opening the menu. The painter keeps a decoded picture by
// name after the menu is gone, so each closing (untimed) forgets the
// thumbnails: every timed opening decodes and uploads all of them again, as
// the first opening in a run does.
#include <benchmark/benchmark.h>

#include <stb/stb_image_write.h>

#include "hostui/document.h"
#include "hostui/ui_state.h"
#include "menus/mod_menu.h"
#include "recomp/config.h"
#include "recomp/mods.h"
#include "recomp/mods/context.h"
#include "support/ui_on_device.h"

namespace {

namespace mods = recomp::mods;
constexpr int mod_count = 100;

std::vector<char> thumbnail_png(int seed) {
    constexpr int size = 120;
    std::vector<uint8_t> pixels(size * size * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 + seed);
    std::vector<char> file;
    stbi_write_png_to_func(
        [](void* context, void* data, int length) {
            auto* out = static_cast<std::vector<char>*>(context);
            out->insert(out->end(), static_cast<char*>(data), static_cast<char*>(data) + length);
        },
        &file, size, size, 4, pixels.data(), size * 4);
    return file;
}

void open_mods(bool with_thumbnails) {
    mods::close_all_mods();
    mods::mod_context().register_game("fennik");
    for (int i = 0; i < mod_count; ++i) {
        mods::ModManifest manifest;
        manifest.mod_id = "mod" + std::to_string(i);
        manifest.path = manifest.mod_id + ".nrm";
        manifest.game_ids = {"fennik"};
        manifest.display_name = "Mod " + std::to_string(i);
        manifest.short_description = "A mod that changes thing number " + std::to_string(i);
        manifest.version = {1, 0, 0, ""};
        mods::mod_context().add_opened_mod(std::move(manifest), mods::create_mod_config(), {0}, {},
                                           with_thumbnails ? thumbnail_png(i) : std::vector<char>{});
    }
}

struct MenuOnDevice : bench::UiOnDevice {
    MenuOnDevice() { hostui::update_game_mod_id("fennik"); }
    ~MenuOnDevice() { mods::close_all_mods(); }

    void open_menu() {
        menu = hostui::create_context();
        menu.open();
        menu.create_element<hostui::ModMenu>(menu.get_root_element());
        menu.close();
        hostui::show_context(menu);
    }
    void close_menu() {
        hostui::hide_context(menu);
        hostui::destroy_context(menu);
        for (const mods::ModDetails& mod : mods::get_mod_details("fennik")) {
            hostui::release_image(hostui::get_mod_thumbnail_src(mod));
        }
    }

    hostui::ContextId menu;
};

void first_frames(benchmark::State& state, bool with_thumbnails) {
    MenuOnDevice ui;
    if (!ui.device) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    open_mods(with_thumbnails);
    ui.open_menu(); // fonts and buffers grow once, outside the timing
    ui.record();
    ui.run();
    ui.close_menu();
    for (auto _ : state) {
        ui.open_menu();
        ui.record();
        state.PauseTiming();
        ui.run();
        ui.close_menu();
        state.ResumeTiming();
    }
}

void BM_OpenModMenuWithThumbnails(benchmark::State& state) { first_frames(state, true); }
BENCHMARK(BM_OpenModMenuWithThumbnails)->Unit(benchmark::kMillisecond);

void BM_OpenModMenuWithoutThumbnails(benchmark::State& state) { first_frames(state, false); }
BENCHMARK(BM_OpenModMenuWithoutThumbnails)->Unit(benchmark::kMillisecond);

} // namespace
