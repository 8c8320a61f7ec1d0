/*
 * Lays a SpriteTemplate out in console memory, field by field, at the address the caller gives.
 */
#include "sprite_templates.h"
#include "game/debris_effects/random_effects.h"

namespace game::sprite_templates {

void write_sprite_template(uint8_t* rdram, vaddr at, const SpriteTemplate& t) {
    // The clear has to come first, since it would wipe the fields; it leaves zero in the gaps
    // between them, such as +0x06 to +0x0F, and in all bytes from +0x4C on.
    for (uint32_t i = 0; i < sprite_template::size; i += 4) write_u32(rdram, at + i, 0);
    write_u8(rdram, at + 0x00, t.look);
    write_u8(rdram, at + 0x01, t.behaviour);
    write_u16(rdram, at + 0x02, t.draw_word);
    write_u16(rdram, at + 0x04, static_cast<uint16_t>(t.lifetime));
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, at + 0x10 + i, t.rgba[i]);
    write_f32(rdram, at + 0x14, t.width);
    write_f32(rdram, at + 0x18, t.length);
    write_vec3(rdram, at + 0x1C, t.start);
    write_vec3(rdram, at + 0x28, t.end);
    write_vec3(rdram, at + 0x34, {1.0f, 1.0f, 1.0f});
    write_u32(rdram, at + 0x40, t.flags);
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, at + 0x44 + i, t.modes[i]);
    write_u32(rdram, at + 0x48, t.region);
}

} // namespace game::sprite_templates
