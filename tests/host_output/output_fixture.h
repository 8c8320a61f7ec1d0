#pragma once
// The game's settings on a temporary data folder, an 8 MiB console memory
// the host sees as the game's, and SDL started with its dummy drivers.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <vector>

#include "game/kit.h"
#include "host/host_state.h"
#include "host_settings/settings_fixture.h"
#include "input/virtual_pad.h"
#include "menus/config_registry.h"

namespace test {

// Controllers, and the dummy audio driver for the device the unit opens.
inline void start_sdl_dummies() {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    start_sdl_controllers();
}

class OutputFixture : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        start_sdl_dummies();
        previous_rdram = fennik::host_rdram.exchange(ram.data());
        start_custom();
    }
    void TearDown() override {
        fennik::host_rdram.store(previous_rdram);
        SettingsFixture::TearDown();
    }

    static void set_option(const char* config_id, const char* option, const recomp::config::ConfigValue& value) {
        hostui::config::get_config(config_id).set_option_value(option, value);
    }
    uint8_t* rdram() { return ram.data(); }
    // The host pointer of a console address.
    template <typename T> T* at(uint32_t address) { return reinterpret_cast<T*>(ram.data() + (address - game::ram_start)); }

    std::vector<uint8_t> ram = std::vector<uint8_t>(game::ram_end - game::ram_start);
    uint8_t* previous_rdram = nullptr;
};

} // namespace test
