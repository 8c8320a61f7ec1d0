// A character's marker: a class-31 object bound to the character that sends
// short lit trails from two anchor points at random intervals. A trail grows
// anchored in the character's frame, one point per frame, and once full
// flies off with the anchor's speed. Also the chunk hooks of the same unit:
// a fade from life and the marks a chunk leaves on the floor.
#include <algorithm>
#include <cmath>

#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/emitters/level_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/debris_effects/image_passes.h"
#include "game/debris_effects/landing.h"
#include "game/modes/sprite_objects.h"

namespace game {

namespace {

namespace cm = char_marker;
namespace cmd = char_marker_data;
namespace lc = lit_chunk_hooks;

inline constexpr vaddr frame_ticks = 0x800BE9E4;
inline constexpr vaddr frame_time = 0x800BE9A4;
inline constexpr uint8_t trail_mode = 5;
inline constexpr uint32_t sprite_block_size = 168;
inline constexpr uint32_t list_guard = 4096;  // objects walked in one list at most

namespace rec {
inline constexpr uint32_t used = 0x00, type = 0x04, id = 0x3B, shade = 0x184, anchors = 0x1AC, facing_x = 0x1B8;
inline constexpr uint32_t facing_z = 0x1BA, joints = 0x1D4;
} // namespace rec

float s(uint8_t* rdram, recomp_context* ctx, int32_t a) {
    fn::cos_byte_angle(rdram, ctx, static_cast<uint32_t>(a) & 0xFF);
    return ctx->f0.fl;
}

bool owned_by(uint8_t* rdram, vaddr marker, vaddr character, uint8_t id) {
    return read_u32(rdram, marker + cm::owner) == character || read_u8(rdram, marker + cm::owner_id) == id;
}

// The first marker of the character in groups 0 then 1, or 0.
vaddr find_marker(uint8_t* rdram, vaddr character, uint8_t id) {
    for (uint32_t g = 0; g < object_data::group_count; g++) {
        uint32_t n = 0;
        for (vaddr o = read_u32(rdram, object_list_head(g, cm::object_class)); o != 0 && n < list_guard;
             o = read_u32(rdram, o + 0x08), n++)
            if (owned_by(rdram, o, character, id)) return o;
    }
    return 0;
}

// A trail's marker may have gone since the trail was sent: it is used only
// while it is still a listed class-31 object.
bool live_marker(uint8_t* rdram, vaddr marker) {
    if (marker == 0 || !in_ram(marker, cm::size)) return false;
    for (uint32_t g = 0; g < object_data::group_count; g++) {
        uint32_t n = 0;
        for (vaddr o = read_u32(rdram, object_list_head(g, cm::object_class)); o != 0 && n < list_guard;
             o = read_u32(rdram, o + 0x08), n++)
            if (o == marker) return true;
    }
    return false;
}

bool owner_present(uint8_t* rdram, vaddr marker) {
    const vaddr owner = read_u32(rdram, marker + cm::owner);
    return owner != 0 && in_ram(owner, 0x200) && read_u32(rdram, owner + rec::used) != 0 &&
           read_u32(rdram, owner + rec::joints) != 0 && read_u8(rdram, owner + rec::id) == read_u8(rdram, marker + cm::owner_id);
}

Vec3 anchor(uint8_t* rdram, vaddr owner, uint32_t i) {
    const vaddr a = owner + rec::anchors + 6 * i;
    return {static_cast<float>(read_s16(rdram, a)), static_cast<float>(read_s16(rdram, a + 2)),
            static_cast<float>(read_s16(rdram, a + 4))};
}

void send_trail(uint8_t* rdram, recomp_context* ctx, vaddr m, vaddr owner, uint32_t i) {
    const int32_t yaw = draw_range(rdram, ctx, 0, read_s16(rdram, m + cm::yaw_range)) & 0xFF;
    const float speed = read_f32(rdram, m + cm::speed) + draw_unit(rdram, ctx) * read_f32(rdram, m + cm::speed_range);
    write_u32(rdram, m + cm::timers + 4 * i, draw_u32(rdram, ctx) % 23 + 5);
    const int32_t points = draw_range(rdram, ctx, 3, read_s16(rdram, m + cm::length_range));
    const uint32_t life = draw_u32(rdram, ctx) % 21 + 80;
    const float size = read_f32(rdram, m + cm::trail_size) + draw_unit(rdram, ctx) * read_f32(rdram, m + cm::trail_size_range);
    StackFrame frame(rdram, ctx, 0x48 + 28 + 32 + 32);
    const vaddr desc = frame.at(0x48), motion = desc + 28, model = motion + 32;
    zero_words(rdram, desc, (28 + 32 + 32) / 4);
    write_vec3(rdram, desc, anchor(rdram, owner, i));
    write_u16(rdram, desc + 0x0C, static_cast<uint16_t>(life));
    write_u16(rdram, desc + 0x0E, 1);
    write_u32(rdram, desc + 0x10, 1);
    write_u8(rdram, desc + 0x15, static_cast<uint8_t>(points));
    write_f32(rdram, motion + 0x00, size);
    write_f32(rdram, motion + 0x04, speed * s(rdram, ctx, yaw - 64));
    write_f32(rdram, motion + 0x0C, speed * s(rdram, ctx, yaw));
    write_u32(rdram, motion + 0x10, read_u32(rdram, cmd::trail_fall));
    write_u8(rdram, motion + 0x18, read_u8(rdram, m + cm::flags) | 0x08);
    write_u8(rdram, motion + 0x19, read_u8(rdram, m + cm::look));
    write_u8(rdram, motion + 0x1A, static_cast<uint8_t>(255 - 64 * (read_u32(rdram, owner + rec::shade) >> 5)));
    write_u8(rdram, motion + 0x1B, 255);
    const uint32_t words[7] = {0, 1, 0x00160600, 3, 16, 128, 32};
    for (uint32_t k = 0; k < 7; k++) write_u32(rdram, model + 4 * k, words[k]);
    write_u8(rdram, model + 0x1D, 9);
    const uint32_t tail = 12u * static_cast<uint32_t>(points & 0xFF) + 8;
    const vaddr chunk = U32(fn::lit_model_chunk_create(
        rdram, ctx, into(desc), ptr(motion), tail, uint32_t{trail_mode}, 1u, 0u, 2u, 1u, 0u, 0u, 0u, ptr(model),
        nullptr, uint32_t{read_u8(rdram, m + 0x0C)}, uint32_t{read_u8(rdram, m + 0x01)}));
    if (chunk == 0) return;
    const vaddr data = read_u32(rdram, chunk + lc::motion);
    write_u32(rdram, data + lc::tail_word, m);
    write_u8(rdram, data + lc::tail_byte, static_cast<uint8_t>(i));
}

// The mark of a chunk that reaches the floor, at its head point.
void floor_sprite(uint8_t* rdram, recomp_context* ctx, vaddr chunk, float floor, vaddr point_out) {
    const vaddr point = read_u32(rdram, chunk + lc::points) + lc::point_size * static_cast<uint32_t>(read_s8(rdram, chunk + lc::head));
    const uint16_t size = static_cast<uint16_t>(draw_u32(rdram, ctx) % 21 + 35);
    const float x = read_f32(rdram, point), z = read_f32(rdram, point + 8);
    StackFrame frame(rdram, ctx, 0x20 + sprite_block_size);
    const vaddr block = frame.at(0x20);
    zero_words(rdram, block, sprite_block_size / 4);
    write_u16(rdram, block + 0x8A, 256);
    write_u16(rdram, block + 0x8C, static_cast<uint16_t>(trunc_w_s(x)));
    write_u16(rdram, block + 0x8E, static_cast<uint16_t>(trunc_w_s(floor)));
    write_u16(rdram, block + 0x90, static_cast<uint16_t>(trunc_w_s(z)));
    write_u16(rdram, block + 0x92, size);
    write_u16(rdram, block + 0x94, size);
    write_u16(rdram, block + 0x96, static_cast<uint16_t>(trunc_w_s(floor)));
    write_u16(rdram, block + 0x98, 12);
    write_u8(rdram, block + 0xA0, 18);
    write_u8(rdram, block + 0xA2, 255);
    fn::sprite_quad_init(rdram, ctx, into(block), 255u, 255u, 255u, 255u);
    fn::sprite_object_create(rdram, ctx, ptr(block), uint32_t{read_u8(rdram, chunk + 0x0C)},
                             uint32_t{read_u8(rdram, chunk + 0x01)});
    write_u8(rdram, read_u32(rdram, chunk + lc::motion) + lc::mode, 4);
    if (point_out != 0) write_vec3(rdram, point_out, {x, floor, z});
}

} // namespace

RECOMP_FUNC void char_marker_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr record = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 24);
    const vaddr m = U32(fn::object_create(rdram, ctx, cm::object_class, group, cm::size, 1u, tag, 1u));
    ctx->r2 = reg_of(m);
    if (m == 0) return;
    copy_words(rdram, m + 0x10, record, cm::record_size / 4);
    write_u32(rdram, m + cm::timers, draw_u32(rdram, ctx) & 31);
    write_u32(rdram, m + cm::timers + 4, draw_u32(rdram, ctx) & 31);
    ctx->r2 = reg_of(m);
}

RECOMP_FUNC void func_1518BA90(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    ctx->r2 = 0;
    if (character == 0) return;
    const uint8_t id = read_u8(rdram, character + rec::id);
    if (const vaddr found = find_marker(rdram, character, id); found != 0) {
        ctx->r2 = reg_of(found);
        return;
    }
    const uint8_t type = read_u8(rdram, character + rec::type);
    if (type > 7 || type == 5 || type == 6) return;
    StackFrame frame(rdram, ctx, 0x20 + cm::record_size);
    const vaddr r = frame.at(0x20);
    zero_words(rdram, r, cm::record_size / 4);
    const vaddr base = r - 0x10;  // record offsets as object offsets
    if (type == 7) {
        write_u32(rdram, base + cm::speed, read_u32(rdram, cmd::type7_speed));
        write_u32(rdram, base + cm::speed_range, read_u32(rdram, cmd::type7_speed_range));
        write_u32(rdram, base + cm::trail_size, read_u32(rdram, cmd::type7_size));
        write_f32(rdram, base + cm::trail_size_range, 5.0f);
        write_u16(rdram, base + cm::length_range, 4);
        write_u16(rdram, base + cm::yaw_range, 55);
    } else {
        for (uint32_t at : {cm::speed, cm::speed_range, cm::trail_size, cm::trail_size_range}) write_f32(rdram, base + at, 10.0f);
        write_u16(rdram, base + cm::length_range, 5);
        write_u16(rdram, base + cm::yaw_range, 0);
    }
    write_u32(rdram, base + cm::owner, character);
    write_u8(rdram, base + cm::owner_id, id);
    write_u8(rdram, base + cm::look, 5);
    write_u8(rdram, base + cm::flags, 19);
    ctx->r2 = reg_of(fn::char_marker_create(rdram, ctx, ptr(r), tag, group));
}

RECOMP_FUNC void char_marker_remove(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    if (character == 0) return;
    const uint8_t id = read_u8(rdram, character + rec::id);
    StackFrame frame(rdram, ctx, 24);
    for (uint32_t g = 0; g < object_data::group_count; g++) {
        const int8_t slot = static_cast<int8_t>(read_u8(rdram, object_data::object_cursor_count) + 1);
        if (slot >= object_data::cursor_slots) return;
        write_u8(rdram, object_data::object_cursor_count, static_cast<uint8_t>(slot));
        const vaddr cursor = object_data::object_cursors + 4 * static_cast<uint32_t>(slot);
        uint32_t n = 0;
        for (vaddr o = read_u32(rdram, object_list_head(g, cm::object_class)); o != 0 && n < list_guard; n++) {
            write_u32(rdram, cursor, read_u32(rdram, o + 0x08));
            if (owned_by(rdram, o, character, id)) fn::object_destroy(rdram, ctx, into(o));
            o = read_u32(rdram, cursor);
        }
        write_u8(rdram, object_data::object_cursor_count, static_cast<uint8_t>(slot - 1));
    }
}

RECOMP_FUNC void char_marker_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    for (uint32_t i = 0; i < 2; i++) {
        const vaddr timer = m + cm::timers + 4 * i;
        const int32_t left = read_s32(rdram, timer) - read_s32(rdram, frame_ticks);
        write_u32(rdram, timer, U32(left));
        if (!owner_present(rdram, m)) continue;
        const vaddr owner = read_u32(rdram, m + cm::owner);
        if (left < 0) send_trail(rdram, ctx, m, owner, i);
        const Vec3 a = anchor(rdram, owner, i);
        write_f32(rdram, m + cm::last_x + 4 * i, a.x);
        write_f32(rdram, m + cm::last_z + 4 * i, a.z);
    }
}

RECOMP_FUNC void char_marker_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4), msg = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    const vaddr owner = read_u32(rdram, m + cm::owner);
    if (code == 45) {
        const vaddr a = read_u32(rdram, msg), b = read_u32(rdram, msg + 4);
        if (owner == a) {
            write_u32(rdram, m + cm::owner, b);
            write_u8(rdram, m + cm::owner_id, read_u8(rdram, msg + 9));
        } else if (owner == b) {
            write_u32(rdram, m + cm::owner, a);
            write_u8(rdram, m + cm::owner_id, read_u8(rdram, msg + 8));
        }
    } else if (code == 0) {
        if (owner == read_u32(rdram, msg) || read_u8(rdram, m + cm::owner_id) == read_u8(rdram, msg + 4)) {
            StackFrame frame(rdram, ctx, 24);
            fn::object_destroy(rdram, ctx, into(m));
        }
    }
}

RECOMP_FUNC void marker_trail_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr chunk = U32(ctx->r4);
    const vaddr motion = read_u32(rdram, chunk + lc::motion);
    const vaddr m = read_u32(rdram, motion + lc::tail_word);
    ctx->r2 = 0;
    if (!live_marker(rdram, m) || !owner_present(rdram, m)) return;
    const vaddr owner = read_u32(rdram, m + cm::owner);
    const uint32_t i = read_s8(rdram, motion + lc::tail_byte) == 1 ? 1 : 0;
    const Vec3 a = anchor(rdram, owner, i);
    const float fx = static_cast<float>(read_s8(rdram, owner + rec::facing_x)) * 0.00390625f;
    const float fz = static_cast<float>(read_s8(rdram, owner + rec::facing_z)) * 0.00390625f;
    const float f2 = fx * fx + fz * fz;
    float ux = 0.0f, uz = 0.0f;
    if (f2 != 0.0f) {
        const float inv = 1.0f / std::sqrt(f2);
        ux = fx * inv;
        uz = fz * inv;
    }
    const float dt = read_f32(rdram, frame_time);
    const int32_t capacity = read_u8(rdram, chunk + lc::capacity);
    const vaddr points = read_u32(rdram, chunk + lc::points);
    const float vx = read_f32(rdram, motion + lc::velocity_x), vz = read_f32(rdram, motion + lc::velocity_z);
    const float fall = read_f32(rdram, motion + lc::fall);
    const auto wrap = [&](int32_t k) { return k + 1 >= capacity ? 0 : k + 1; };
    const int32_t tail = read_s8(rdram, chunk + lc::tail);
    if (capacity <= 0) return;
    int32_t k = read_s8(rdram, chunk + lc::head);
    for (int32_t n = 0; k != tail && n < capacity && k >= 0 && k < capacity; k = wrap(k), n++) {
        const vaddr p = points + lc::point_size * static_cast<uint32_t>(k);
        const vaddr l = motion + lc::local_offsets + 12 * static_cast<uint32_t>(k);
        const float speed = read_f32(rdram, p + 0x0C) - fall * dt;
        write_f32(rdram, p + 0x0C, speed);
        Vec3 local = read_vec3(rdram, l);
        local.x += vx * dt;
        local.y += speed;
        local.z += vz * dt;
        write_vec3(rdram, l, local);
        write_vec3(rdram, p, {a.x + local.x * uz + local.z * ux, local.y + a.y, a.z + local.z * uz - local.x * ux});
    }
    const int32_t count = read_s8(rdram, chunk + lc::count);
    ctx->r2 = 1;
    if (count < capacity - 1) {
        const uint16_t step = count == 0 ? 0 : static_cast<uint16_t>(4096 / count);
        const int32_t at_tail = tail >= 0 && tail < capacity ? tail : 0;
        const vaddr p = points + lc::point_size * static_cast<uint32_t>(at_tail);
        write_vec3(rdram, p, a);
        write_f32(rdram, p + 0x0C, 0.0f);
        write_vec3(rdram, motion + lc::local_offsets + 12 * static_cast<uint32_t>(at_tail), {0.0f, 0.0f, 0.0f});
        const int32_t new_tail = wrap(at_tail);
        write_u8(rdram, chunk + lc::tail, static_cast<uint8_t>(new_tail));
        write_u8(rdram, chunk + lc::count, static_cast<uint8_t>(count + 1));
        uint16_t ramp = 0;
        int32_t j = read_s8(rdram, chunk + lc::head);
        for (int32_t n = 0; j != new_tail && n < capacity && j >= 0 && j < capacity; j = wrap(j), n++) {
            write_u16(rdram, points + lc::point_size * static_cast<uint32_t>(j) + 0x10, ramp);
            ramp = static_cast<uint16_t>(ramp + step);
        }
        return;
    }
    const float wx = vx * uz + vz * ux, wz = vz * uz - vx * ux;
    // A frame of no time gives the anchor no speed rather than an infinite one.
    const float inverse = dt != 0.0f ? 1.0f / dt : 0.0f;
    const float ax = (a.x - read_f32(rdram, m + cm::last_x + 4 * i)) * inverse;
    const float az = (a.z - read_f32(rdram, m + cm::last_z + 4 * i)) * inverse;
    write_f32(rdram, motion + lc::velocity_x, wx + ax);
    write_f32(rdram, motion + lc::velocity_z, wz + az);
    write_u8(rdram, motion + lc::mode, (read_u8(rdram, motion + lc::flags) & 0x17) ? 3 : 2);
}

RECOMP_FUNC void chunk_fade_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr chunk = U32(ctx->r4);
    const int32_t alpha = std::clamp(8 * read_s16(rdram, chunk + lc::life), 0, 255);
    write_u8(rdram, read_u32(rdram, chunk + lc::motion) + lc::alpha, static_cast<uint8_t>(alpha));
    ctx->r2 = 1;
}

RECOMP_FUNC void chunk_floor_sprite_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr chunk = U32(ctx->r4);
    const float floor = arg_float(rdram, ctx, 4);
    floor_sprite(rdram, ctx, chunk, floor, 0);
    ctx->r2 = 1;
}

RECOMP_FUNC void chunk_floor_splat_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr chunk = U32(ctx->r4);
    const float floor = arg_float(rdram, ctx, 4);
    const vaddr triangle = arg_word(rdram, ctx, 5);  // the floor triangle met
    StackFrame frame(rdram, ctx, 0x20 + 12);
    const vaddr point = frame.at(0x20);
    floor_sprite(rdram, ctx, chunk, floor, point);
    const float spread = 100.0f + draw_unit(rdram, ctx) * 40.0f;
    const uint32_t variant = U32(fn::room_effect_variant(rdram, ctx)) & 0xFF;
    fn::splat_scatter(rdram, ctx, variant, spread, 255u, ptr(triangle), ptr(point), uint32_t{read_u8(rdram, chunk + 0x0C)},
                      uint32_t{read_u8(rdram, chunk + 0x01)});
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_1518BA90, 0x1518BA90, 356),
    GAME_FUNC(char_marker_remove, 0x1518BBF4, 220),
    GAME_FUNC(char_marker_create, 0x1518BCD0, 144),
    GAME_FUNC(char_marker_update, 0x1518BD60, 856),
    GAME_FUNC(char_marker_message, 0x1518C850, 176),
    GAME_FUNC(marker_trail_hook, 0x1518C0B8, 1160),
    GAME_FUNC(chunk_fade_hook, 0x1518C540, 60),
    GAME_FUNC(chunk_floor_sprite_hook, 0x1518C57C, 288),
    GAME_FUNC(chunk_floor_splat_hook, 0x1518C69C, 436),
};
} // namespace

extern const FunctionTable char_marker_functions = functions;

} // namespace game
