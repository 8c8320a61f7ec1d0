/*
 * Writes sprite test data straight into the game memory at rdram, so that headers, load tables and
 * asset entries are in place before a drawer runs; the caller chooses the addresses and plants the
 * pixels itself.
 */
#include "support/sprites.h"

#include "game/gfx/asset_loader.h"
#include "game/hud/sprites.h"

namespace test {

game::vaddr SpriteHeader::write(uint8_t* rdram, game::vaddr at) const {
    namespace h = game::sprite_header;
    game::write_u32(rdram, at + h::image, image);
    game::write_u8(rdram, at + h::anim, anim);
    // The byte after anim belongs to no field; clearing it keeps stale memory out of the 12-byte
    // header.
    game::write_u8(rdram, at + h::anim + 1, 0);
    game::write_u16(rdram, at + h::width, width);
    game::write_u16(rdram, at + h::height, height);
    game::write_u8(rdram, at + h::format, format);
    game::write_u8(rdram, at + h::texel_size, texel_size);
    return at;
}

void plant_texture_size_tables(uint8_t* rdram) {
    // Indexed by texel size: 64 texels of 4 bits load as (64 + 3) >> 2 = 16 texels of 16 bits.
    const uint8_t incr[4] = {3, 1, 0, 0}, shift[4] = {2, 1, 0, 0}, bytes[4] = {1, 1, 2, 4}, load[4] = {2, 2, 2, 3};
    game::write_bytes(rdram, game::tex_size_incr, incr, 4);
    game::write_bytes(rdram, game::tex_size_shift, shift, 4);
    game::write_bytes(rdram, game::tex_size_bytes, bytes, 4);
    game::write_bytes(rdram, game::tex_size_load, load, 4);
}

void plant_loaded_asset(uint8_t* rdram, uint32_t n, game::vaddr at, uint16_t unpacked_size) {
    using namespace game::assets;
    // A packed size of 0 is how the loader knows an asset it cannot supply.
    game::write_u16(rdram, asset_packed_sizes + 2 * n, at == NULL_ASSET ? 0 : 1);
    game::write_u16(rdram, asset_unpacked_sizes + 2 * n, unpacked_size);
    game::write_u32(rdram, texture_slot_keys + 4 * n, at);
}

} // namespace test
