#pragma once
// A whole cartridge made up for running the game's own code: the boot area
// with the boot segment's data, the made-up release (its keyed page table and
// page-sized chunks of code words, the overlay's code) and the profile that
// accepts it, the game's packed data, the graphics bank, the font's glyph set,
// two made-up graphics microcodes, and an asset tree with the sound bank and
// sequence table, the front end's text banks, one level of two rooms and one
// player character type. The game data holds one player, ended static
// display lists and each room's background colour.
// Where the game data names routines (the front end's screen table, the
// backdrops, the mode-start hooks, the script command dispatchers) it names
// the game's own, chosen here: the logo sequence in the first room, a timed
// page in the title room, the menus, the plain backdrop, and an empty
// routine where nothing should run.
//
// Every block the generator writes is listed with its offset and length, and
// every directory of the tree with the entries it declares, so that tests can
// check that nothing points past what was written and cut the image at each
// directory.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/release.h"
#include "support/cartridge.h"

namespace test {

// One region the generator wrote: [offset, offset + size).
struct CartBlock {
    std::string name;
    uint32_t offset = 0, size = 0;
};

// One directory of the asset tree as written: its path, where it starts and
// the number of 8-byte entries it holds.
struct CartDirectory {
    std::vector<uint32_t> path;
    uint32_t offset = 0, entries = 0;
};

// One leaf of the asset tree as written.
struct CartLeaf {
    std::vector<uint32_t> path;
    uint32_t offset = 0;
    Bytes stored;    // as the cartridge holds it (packed: header word + stream)
    bool packed = false;
    Bytes unpacked;  // what a load gives
};

// A made-up graphics microcode on the cartridge: the bytes of its text and
// data, and the renderer's name for the family its display lists are
// written for (the renderer knows a microcode by the hashes of its bytes).
struct CartMicrocode {
    std::string version;
    Bytes text, data;
};

struct TestCartridge {
    Bytes image;
    std::shared_ptr<fennik::ReleaseProfile> profile;
    std::vector<CartBlock> blocks;  // in offset order, none overlapping
    std::vector<CartDirectory> directories;
    std::vector<CartLeaf> leaves;
    Bytes game_data;                // the game data as it lands at 0x80082B20
    std::vector<uint16_t> bank_sizes;  // stored length of every graphics bank entry
    std::vector<CartMicrocode> microcodes;
};

namespace test_cart {
// The player's character type: the one a player's default character choice
// gives in every room of the test level.
inline constexpr uint32_t player_type = 0;
// The level's rooms: the front end's first room, which the game enters at
// start-up, and its title room.
inline constexpr uint32_t first_room = 37;
inline constexpr uint32_t second_room = 33;
// The front end's menu room, which a press on the title page leads to; its
// screen continues the game's fixed first task there, which starts play.
inline constexpr uint32_t menu_room = 29;
inline constexpr uint32_t first_task = 0;
// The rooms of play: the first, which the start from the menu room enters,
// with a floor of coloured tiles at floor_height the collision is built
// from, the player's start point on it and an entrance into the second
// ahead of it.
inline constexpr uint32_t play_room = 1;
inline constexpr uint32_t next_room = 2;
inline constexpr int16_t floor_height = 120;
inline constexpr int16_t floor_half = 4000;  // the floor spans -4000..4000 in x and z
inline constexpr int16_t start_x = 0, start_z = 0;
inline constexpr uint8_t start_facing = 0;
inline constexpr uint32_t glyphs = 95;
inline constexpr uint32_t bank_entries = 7762;
// The glyph areas the game data points the glyph set at: above the 4 MiB
// the game uses when it starts without the large-memory flag.
inline constexpr uint32_t glyph_images = 0x80600000;
inline constexpr uint32_t glyph_headers = 0x80606000;
// The console library's next video state record, zero as its boot leaves it,
// there too.
inline constexpr uint32_t video_state = 0x80608000;
// The game data's extent in console memory.
inline constexpr uint32_t game_data_start = 0x80082B20;
inline constexpr uint32_t game_data_end = 0x800B0DC0;
// Walk: the stick's scale to a free-steering speed (a stick held fully
// forward asks for the most the control allows), the speed update's factors
// outside the special cases (neutral), and the air's gravity sub-step and
// the height it moves per unit of vertical speed.
inline constexpr float stick_scale = 0.5f;
inline constexpr float walk_speed_factor = 1.0f;
inline constexpr float gravity_substep = 0.5f;
inline constexpr float gravity_height = 0.25f;
// The follow camera's distance behind the player and height above it.
inline constexpr float camera_behind = 450.0f, camera_above = 150.0f;
} // namespace test_cart

// The game data the player's walk and jump and the follow camera read
// (test_cart_walk.cpp).
void plant_walk_constants(uint8_t* rdram);

TestCartridge make_test_cartridge();
// Made once per program: making one deflates megabytes.
const TestCartridge& test_cartridge();

} // namespace test
