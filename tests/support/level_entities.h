#pragma once
// A room's level entity table for tests: count records of 52 bytes placed
// at an address, zeroed and entered as the room's table. Fields are set
// through the LevelEntity view.
#include <initializer_list>

#include "game/framework/entity_bounds.h"
#include "game/kit.h"
#include "game/scripting/level_entity.h"

namespace test {

struct EntityShape {
    int16_t x, y, z;
    int16_t e1, e2, e3;  // radius or half width, height, half depth
    uint8_t shape;
};

class LevelEntities {
public:
    LevelEntities(uint8_t* rdram, game::vaddr at, uint32_t count) : rdram_(rdram), at_(at) {
        for (uint32_t i = 0; i < count * game::level_entity::size; i += 4) game::write_u32(rdram, at + i, 0);
        game::write_u32(rdram, game::room_data::entities, at);
        game::write_u32(rdram, game::room_data::entity_count, count);
    }

    game::vaddr operator[](uint32_t i) const { return at_ + game::level_entity::size * i; }

    // Entity i with a position, extents and a shape; the volume unturned.
    game::vaddr place(uint32_t i, const EntityShape& s) const {
        namespace ent = game::level_entity;
        const game::vaddr e = (*this)[i];
        const int16_t pos[3] = {s.x, s.y, s.z}, extent[3] = {s.e1, s.e2, s.e3};
        for (uint32_t k = 0; k < 3; k++) {
            game::store(rdram_, e, ent::pos[k], pos[k]);
            game::store(rdram_, e, ent::extent[k], extent[k]);
        }
        game::store(rdram_, e, ent::kind_shape, s.shape);
        turn(i, 0.0f, 1.0f, 0.0f, 1.0f);
        return e;
    }

    // The sines and cosines of the volume's tilt and heading.
    void turn(uint32_t i, float tilt_sin, float tilt_cos, float heading_sin, float heading_cos) const {
        namespace ent = game::level_entity;
        const game::vaddr e = (*this)[i];
        game::store(rdram_, e, ent::tilt_sin, tilt_sin);
        game::store(rdram_, e, ent::tilt_cos, tilt_cos);
        game::store(rdram_, e, ent::yaw_sin, heading_sin);
        game::store(rdram_, e, ent::yaw_cos, heading_cos);
    }

    // Kind, flags and the three parameters of entity i.
    void set_kind(uint32_t i, uint32_t kind, uint8_t sub_kind = 0, uint8_t flags = 0) const {
        namespace ent = game::level_entity;
        const game::vaddr e = (*this)[i];
        game::store(rdram_, e, ent::kind_shape, static_cast<uint8_t>(kind << 2 | (game::load(rdram_, e, ent::kind_shape) & 3)));
        game::store(rdram_, e, ent::sub_kind, sub_kind);
        game::store(rdram_, e, ent::flags, flags);
    }

    // The boxes, candidate sets and overlap sets as the room's loader makes
    // them (the real builder on the game heap, which also caches each
    // entity's turn from its angles); the players' masks and zone cache
    // cleared.
    void build_bounds(recomp_context* ctx, uint32_t count) const {
        game::call(rdram_, ctx, game::entity_bounds_build, at_, count);
        for (game::vaddr a = 0x800D30D0; a < 0x800D3270; a += 4) game::write_u32(rdram_, a, 0);
    }

private:
    uint8_t* rdram_;
    game::vaddr at_;
};

} // namespace test
