// Level object groups: a room ties level objects and drawing entries
// together by member keys ((kind << 12) + id); set pieces clear the group
// that holds a member or ask for a member's partner. Also the rotation of
// a point about a centre around the vertical axis.
#include <algorithm>
#include <optional>

#include "game/frame.h"
#include "game/scripting/level_object_commands.h"
#include "game/kit.h"
#include "game/chardraw/looks.h"
#include "game/gfx/dbobj.h"
#include "game/hud/trig.h"

namespace game {

using namespace object_groups;

namespace {

constexpr uint32_t kind_object = 2, kind_draw_entry = 3;

struct Found {
    uint32_t group, position;
};

vaddr group_at(uint8_t* rdram, uint32_t g) { return read_u32(rdram, groups) + g * group_size; }
uint32_t member_count(uint8_t* rdram, vaddr g) { return std::min<uint32_t>(read_u16(rdram, g + 2), max_members); }
uint16_t member(uint8_t* rdram, vaddr g, uint32_t i) { return read_u16(rdram, g + 8 + 2 * i); }

// The first group (in table order) holding the key, and where.
std::optional<Found> find(uint8_t* rdram, uint16_t key) {
    const uint32_t count = read_u32(rdram, group_count);
    for (uint32_t n = 0; n < count; n++) {
        const vaddr g = group_at(rdram, n);
        if (!in_ram(g, group_size)) return std::nullopt;
        for (uint32_t i = 0; i < member_count(rdram, g); i++) {
            if (member(rdram, g, i) == key) return Found{n, i};
        }
    }
    return std::nullopt;
}

uint16_t key_of(const recomp_context* ctx) { return static_cast<uint16_t>((U32(ctx->r4) << 12) + U32(ctx->r5)); }

} // namespace

RECOMP_FUNC void dbobj_group_clear(uint8_t* rdram, recomp_context* ctx) {
    const auto found = find(rdram, key_of(ctx));
    if (!found) return;
    const vaddr g = group_at(rdram, found->group);
    // The count is read again after each call: a callee may empty the group.
    for (uint32_t i = 0; i < member_count(rdram, g); i++) {
        const uint16_t m = member(rdram, g, i);
        if (m >> 12 == kind_object) fn::dbobj_clear(rdram, ctx, uint32_t{m & 0xFFFu});
        if (m >> 12 == kind_draw_entry) fn::look_point_remove(rdram, ctx, uint32_t{m & 0xFFFu});
    }
    fn::dbobj_group_reset(rdram, ctx, found->group);
}

RECOMP_FUNC void dbobj_group_reset(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4);
    if (n >= read_u32(rdram, group_count)) return;
    const vaddr g = group_at(rdram, n);
    if (!in_ram(g, group_size)) return;
    write_u16(rdram, g + 2, 0);
    write_u32(rdram, g + 4, 0);
    write_u16(rdram, g, 0);
}

RECOMP_FUNC void dbobj_group_partner(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t wanted = U32(ctx->r6) & 0xFFFF;
    ctx->r2 = reg_of(0xFFFFFFFF);
    const auto found = find(rdram, key_of(ctx));
    if (!found) return;
    const vaddr g = group_at(rdram, found->group);
    for (uint32_t i = 0; i < member_count(rdram, g); i++) {
        const uint16_t m = member(rdram, g, i);
        if (i != found->position && m >> 12 == wanted) {
            ctx->r2 = m & 0xFFF;
            return;
        }
    }
}

RECOMP_FUNC void vec3_rotate_y_about(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4), c = U32(ctx->r5), out = U32(ctx->r7);
    const float a = bits_float(ctx->r6);  // float bits in a2: the first argument is a pointer
    const float r = a * read_f32(rdram, degrees_to_radians);
    const float dx = read_f32(rdram, p) - read_f32(rdram, c), dz = read_f32(rdram, p + 8) - read_f32(rdram, c + 8);
    const float cos_r = fn::cosf(rdram, ctx, r), sin_r = fn::sinf(rdram, ctx, r);
    write_f32(rdram, out, read_f32(rdram, c) + cos_r * dx + sin_r * dz);
    write_f32(rdram, out + 8, read_f32(rdram, c + 8) + cos_r * dz - sin_r * dx);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(dbobj_group_partner, 0x1508ECC0, 0),
    GAME_FUNC(dbobj_group_reset, 0x1508EDBC, 0),
    GAME_FUNC(dbobj_group_clear, 0x1508EE0C, 0),
    GAME_FUNC(vec3_rotate_y_about, 0x1508EF80, 0),
};
} // namespace

extern const FunctionTable object_group_functions = functions;

} // namespace game
