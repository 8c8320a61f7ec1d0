// Drawing the ten button-prompt pictures, as happens whenever the bindings
// change, against a reference that only fills the same canvases' float
// planes once per pixel. A UI frame at 60 Hz has 16.7 ms; the pictures
// should take well under that, and a few tens of plain passes over their
// pixels is what the drawing costs by its design (several layered shapes
// per picture, each visiting its bounding box).
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <vector>

#include "host/settings/prompt_pictures.h"
#include "hostinput/profiles.h"

namespace {

const fennik::PromptFont& bench_font() {
    static const fennik::PromptFont font{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    return font;
}

// Keys with names, arrows on the stick and a mouse button: every kind of picture.
void bind_typical_keys() {
    hostinput::create_sp_profiles();
    const int profile = hostinput::get_sp_keyboard_profile_index();
    const auto key = [&](hostinput::GameInput input, int32_t id) {
        hostinput::set_binding(profile, input, 0, {hostinput::InputType::Keyboard, id});
    };
    key(hostinput::A, SDL_SCANCODE_SPACE);
    key(hostinput::C_LEFT, SDL_SCANCODE_J);
    key(hostinput::Z, SDL_SCANCODE_LSHIFT);
    key(hostinput::Y_AXIS_POS, SDL_SCANCODE_UP);
    key(hostinput::X_AXIS_NEG, SDL_SCANCODE_LEFT);
    hostinput::set_binding(profile, hostinput::B, 0, {hostinput::InputType::Mouse, 3});
}

void BM_TenPromptPictures(benchmark::State& state) {
    bind_typical_keys();
    for (auto _ : state) {
        for (int row = 0; row < fennik::prompt_picture_count; row++) {
            benchmark::DoNotOptimize(fennik::render_prompt_picture(row, bench_font()).rgba.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * fennik::prompt_picture_count);
}
BENCHMARK(BM_TenPromptPictures)->Unit(benchmark::kMillisecond);

void BM_FillTenCanvases(benchmark::State& state) {
    for (auto _ : state) {
        for (const fennik::PromptPictureRow& row : fennik::prompt_picture_rows()) {
            const size_t pixels = size_t(row.width) * size_t(row.height) * 64;
            std::vector<float> planes(4 * pixels, 0.0f);
            for (size_t i = 0; i < pixels; i++) planes[i] = planes[i] * 0.5f + 0.5f;
            benchmark::DoNotOptimize(planes.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * fennik::prompt_picture_count);
}
BENCHMARK(BM_FillTenCanvases)->Unit(benchmark::kMillisecond);

} // namespace
