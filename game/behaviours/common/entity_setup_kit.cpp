/*
 * Helpers shared by the set-up handlers: they read and mark fields of an entity in console memory,
 * test room and view state, and wrap game routines whose arguments or results go through the
 * console stack. To spawn a handler object, a caller fills a StackBlock and gives it to
 * spawn_with, which copies it behind the new object's header. The object and light creators return
 * 0 when the game routine does.
 */
#include "entity_setup_kit.h"

#include "game/behaviours/common/entity_setup.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/gfx/matrix.h"
#include "game/kernel/standard_library.h"
#include "game/lights/light_controllers.h"

namespace game::entity_setup_kit {

namespace {
namespace les = level_entity_setup;
namespace ent = level_entity;
constexpr int16_t lifetime = 300;
constexpr uint32_t no_tag = 255;
} // namespace

void mark_set_up(uint8_t* rdram, vaddr entity) {
    // The other flag bits are kept, and marking twice changes nothing.
    store(rdram, entity, ent::flags, load(rdram, entity, ent::flags) | les::set_up_bit);
}

void mark_state(uint8_t* rdram, vaddr entity) { store(rdram, entity, ent::state, 1); }

Vec3 position_of(uint8_t* rdram, vaddr entity) {
    return {static_cast<float>(load(rdram, entity, ent::pos[0])), static_cast<float>(load(rdram, entity, ent::pos[1])),
            static_cast<float>(load(rdram, entity, ent::pos[2]))};
}

vaddr region_under(uint8_t* rdram, recomp_context* ctx, vaddr entity) {
    // The selection must come first: the lookup below is not told which tree to search.
    fn::col_select_set(rdram, ctx, 0u);
    return U32(fn::coltree_find_region(rdram, ctx, int32_t{load(rdram, entity, ent::pos[0])},
                                       int32_t{load(rdram, entity, ent::pos[2])}));
}

bool finale_reached(uint8_t* rdram) {
    // The bits lie behind a pointer in game memory, which is read again on each call.
    const vaddr bits = read_u32(rdram, les::task_progress_bits);
    return (read_u8(rdram, bits + les::finale_bit_byte) & les::finale_bit_mask) != 0 &&
           read_u32(rdram, les::current_room) == les::finale_room;
}

// The index counts from 0, so a value of 2 already means three views.
bool many_views(uint8_t* rdram) { return read_s32(rdram, les::last_view_index) >= 2; }

void rotation_of(uint8_t* rdram, recomp_context* ctx, vaddr matrix, vaddr entity) {
    fn::mtx_from_angles(rdram, ctx, into(matrix), load(rdram, entity, ent::tilt), load(rdram, entity, ent::yaw), 0.0f);
}

Vec3 transform(uint8_t* rdram, recomp_context* ctx, vaddr matrix, const Vec3& p) {
    StackFrame frame(rdram, ctx, 16);
    // The three results land in consecutive words, so they read back as one vector.
    fn::mtx_xform_point(rdram, ctx, ptr(matrix), p.x, p.y, p.z, into(frame.at(0)), into(frame.at(4)), into(frame.at(8)));
    return read_vec3(rdram, frame.at(0));
}

vaddr plain_light(uint8_t* rdram, recomp_context* ctx, const PlainLight& light, uint32_t tag, uint32_t group) {
    // The lifetime is stored high byte first: 300 is 0x012C, giving the bytes 0x01 and 0x2C.
    constexpr uint8_t controller_template[6] = {2, 0xFF, lifetime >> 8, lifetime & 0xFF, 0, 0};
    const StackFrame frame(rdram, ctx, 24);
    const vaddr templ = frame.at(0), where = frame.at(8);
    write_bytes(rdram, templ, controller_template, sizeof controller_template);
    write_u32(rdram, where, static_cast<uint32_t>(light.x));
    write_u32(rdram, where + 4, static_cast<uint32_t>(light.y));
    write_u32(rdram, where + 8, static_cast<uint32_t>(light.z));
    return U32(fn::light_at_position(rdram, ctx, ptr(templ), ptr(where), light.range, uint32_t{light.r}, uint32_t{light.g},
                                     uint32_t{light.b}, 255u, light.state, 0u, tag, group));
}

StackBlock::StackBlock(uint8_t* rdram, recomp_context* ctx, uint32_t size) : rdram_(rdram), frame_(rdram, ctx, size), size_(size) {
    for (uint32_t i = 0; i < size; i++) write_u8(rdram, frame_.at(i), 0);
}

vaddr spawn_with(uint8_t* rdram, recomp_context* ctx, const HandlerObject& object, const StackBlock& payload) {
    const vaddr spawned = U32(fn::spawn_simple_object(rdram, ctx, int32_t{lifetime}, -1, int32_t{object.update}, -1, 0u,
                                                      uint32_t{object.kind}, payload.size(), no_tag, object.group));
    // The spawn above and this copy use the same payload.size(), so the copy never exceeds the
    // room that was asked for.
    if (spawned != 0) fn::memcpy(rdram, ctx, into(spawned + simple_object::payload), ptr(payload.at(0)), payload.size());
    return spawned;
}

} // namespace game::entity_setup_kit
