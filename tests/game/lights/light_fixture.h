#pragma once
// A console for the light routines: the real game heap, every game routine
// entered, and fakes for the maths and services they reach by address (a
// sine, a phase wrap that keeps its value, an identity view transform and a
// zone test answering from a set of entities).
#include <optional>
#include <set>
#include <vector>

#include "game/lights/external_routines.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"

namespace test {

struct PlantedLight {
    int16_t x, y, z;
    uint8_t strength;
    uint8_t group_mask = 2;
    uint8_t red = 10, green = 20, blue = 30;
};

class LightFixture : public GameFixture {
protected:
    static constexpr game::vaddr buffer = 0x80400000;     // a LightSet
    static constexpr game::vaddr ambient = 0x80401000;    // an AmbientLightRecord
    static constexpr game::vaddr count_byte = 0x80401100;
    static constexpr game::vaddr chosen = 0x80401200;
    static constexpr game::vaddr previous = 0x80401300;
    static constexpr game::vaddr dl = 0x80402000;
    static constexpr game::vaddr lights = 0x80410000;     // planted LightRecords, 64 bytes apart

    void SetUp() override;

    // Plants lights linked in order as light_list; returns their addresses.
    std::vector<game::vaddr> plant_lights(const std::vector<PlantedLight>& planted);
    // The display-list words from dl up to end, two per command.
    std::vector<uint32_t> words_to(game::vaddr end);

    std::optional<RandomDraws> draws;  // entered after the game routines
    std::set<game::vaddr> zones_holding_point;  // entities entity_volume_test reports the point inside
};

} // namespace test
