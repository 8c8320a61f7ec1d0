#pragma once
// What the level-entity set-up handlers share: the two marks, the entity's
// position as floats, the collision region under it, the room gates, and
// a handler object whose payload is built in a zeroed console stack block
// and copied behind the object's header.
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/scripting/level_entity.h"

namespace game::entity_setup_kit {

void mark_set_up(uint8_t* rdram, vaddr entity);
void mark_state(uint8_t* rdram, vaddr entity);
Vec3 position_of(uint8_t* rdram, vaddr entity);
// col_select_set(0), then the leaf of the static tree holding (x, z).
vaddr region_under(uint8_t* rdram, recomp_context* ctx, vaddr entity);
// Progress bit 138 set while the current room is 19.
bool finale_reached(uint8_t* rdram);
// Three or four player views.
bool many_views(uint8_t* rdram);
// The rotation of mtx_from_angles(tilt, yaw, 0) written at `matrix`.
void rotation_of(uint8_t* rdram, recomp_context* ctx, vaddr matrix, vaddr entity);
// mtx_xform_point of (x, y, z) by the matrix at `matrix`.
Vec3 transform(uint8_t* rdram, recomp_context* ctx, vaddr matrix, const Vec3& p);

// `size` bytes on the console stack, zeroed, for as long as it lives: a
// payload, a template or a tail handed on by address.
class StackBlock {
public:
    StackBlock(uint8_t* rdram, recomp_context* ctx, uint32_t size);
    vaddr at(uint32_t offset) const { return frame_.at(offset); }
    void word(uint32_t offset, uint32_t v) const { write_u32(rdram_, at(offset), v); }
    void f32(uint32_t offset, float v) const { write_f32(rdram_, at(offset), v); }
    void half(uint32_t offset, uint16_t v) const { write_u16(rdram_, at(offset), v); }
    void byte(uint32_t offset, uint8_t v) const { write_u8(rdram_, at(offset), v); }
    void vec3(uint32_t offset, const Vec3& v) const { write_vec3(rdram_, at(offset), v); }
    uint32_t size() const { return size_; }

private:
    uint8_t* rdram_;
    StackFrame frame_;
    uint32_t size_;
};

// light_at_position at a point given as three integer words, with the
// controller template {flags 2, no behaviour, life 300, id 0}, light mask
// 255 and no controller block; the controller or 0.
struct PlainLight {
    int32_t x, y, z;
    uint32_t range;
    uint8_t r, g, b;
    uint32_t state;
};
vaddr plain_light(uint8_t* rdram, recomp_context* ctx, const PlainLight& light, uint32_t tag, uint32_t group);

// The handler object of a set-up handler: lifetime 300, no expire or query
// routine, flags 0, tag 255.
struct HandlerObject {
    int8_t update;
    uint8_t kind;
    uint32_t group;
};
// spawn_simple_object, then the payload copied to the object's +0x28 with
// memcpy; the object or 0.
vaddr spawn_with(uint8_t* rdram, recomp_context* ctx, const HandlerObject& object, const StackBlock& payload);

} // namespace game::entity_setup_kit
