// Texture animation of character types, once a frame for the active
// characters; effects on a type's shared display lists run once a frame per
// type whatever the number of its characters.
#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/characters/texture_animation.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/kit.h"
#include "game/behaviours/block3/room_scenery.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/vertex_gradients.h"
#include "game/hud/angles.h"
#include "game/hud/projection.h"

namespace game {

using namespace texture_animation_data;
namespace cr = character_record;
namespace ts = texanim_state;

namespace {

inline constexpr vaddr state = ts::address;
inline constexpr uint32_t glow_room = 48;

struct Scroll {
    uint32_t command;
    int32_t s, t;
};

void scroll(uint8_t* rdram, recomp_context* ctx, uint32_t type, const Scroll& sc) {
    fn::char_type_tile_scroll(rdram, ctx, type, sc.command, static_cast<uint32_t>(sc.s), static_cast<uint32_t>(sc.t),
                              0u, 0u);
}

void scroll_all(uint8_t* rdram, recomp_context* ctx, uint32_t type, std::initializer_list<Scroll> scrolls) {
    for (const Scroll& sc : scrolls) scroll(rdram, ctx, type, sc);
}

uint32_t random(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }

// The vertex buffers of the character's current model pair: this frame's
// and last frame's.
struct Buffers {
    vaddr now, last;
};
Buffers buffers_of(uint8_t* rdram, vaddr ch) {
    const uint32_t pair = load(rdram, ch, cr::model_pair);
    const uint32_t parity = read_u8(rdram, frame_parity) & 1;
    return {load(rdram, ch, cr::models[2 * pair + parity]), load(rdram, ch, cr::models[2 * pair + (parity ^ 1)])};
}

// A type without a group table has its groups at the buffer's start.
uint32_t group_start(uint8_t* rdram, uint32_t type, uint32_t group) {
    const vaddr groups = read_u32(rdram, type_vertex_groups + 4 * type);
    return groups != 0 ? read_u32(rdram, groups + 4 * group) : 0;
}

float wrapped_angle(float a) { return a <= 0.0f ? a + 360.0f : a; }

// The face of type 75 cycles 15, 16, 17, 17, 16, 15.
void flicker_face(uint8_t* rdram, vaddr ch) {
    const uint8_t counter = read_u8(rdram, state + ts::face_counter);
    if (counter < 4) {
        write_u8(rdram, state + ts::face_counter, static_cast<uint8_t>(counter + read_u32(rdram, character_frame::frame_ticks)));
        return;
    }
    write_u8(rdram, state + ts::face_counter, 0);
    const uint8_t step = static_cast<uint8_t>((load(rdram, ch, cr::face_b) + 1) % 6);
    store(rdram, ch, cr::face_b, step);
    store(rdram, ch, cr::face_a, 15 + (step < 3 ? step : 5 - step));
}

} // namespace

RECOMP_FUNC void char_type_tile_scroll(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t type = U32(ctx->r4) & 0xFF;
    const uint32_t index = U32(ctx->r5);
    const int32_t s = S32(ctx->r6), t = S32(ctx->r7);
    const uint32_t list = arg_word(rdram, ctx, 4);
    const bool absolute = arg_word(rdram, ctx, 5) != 0;
    if (read_u32(rdram, character_life_data::type_models + 4 * type) == 0) return;
    const vaddr lists = read_u32(rdram, type_display_lists + 4 * type);
    const vaddr dl = lists != 0 ? read_u32(rdram, lists + 4 * list) : 0;
    if (dl == 0) return;
    const vaddr command = dl + 8 * index;
    const uint32_t w0 = read_u32(rdram, command), w1 = read_u32(rdram, command + 4);
    int32_t ns = s & 0xFFF, nt = t & 0xFFF;
    if (!absolute) {
        // A relative move wraps once by the limit + 2.
        const auto wrap = [](int32_t v, int32_t span) { return v > span ? v - span : v < 0 ? v + span : v; };
        ns = wrap(static_cast<int32_t>((w0 >> 12) & 0xFFF) + s, static_cast<int32_t>((w1 >> 12) & 0xFFF) + 2);
        nt = wrap(static_cast<int32_t>(w0 & 0xFFF) + t, static_cast<int32_t>(w1 & 0xFFF) + 2);
    }
    write_u32(rdram, command, (w0 & 0xFF000000) | ((static_cast<uint32_t>(ns) & 0xFFF) << 12) | (static_cast<uint32_t>(nt) & 0xFFF));
}

RECOMP_FUNC void char_vertex_uv_scroll(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    const int32_t group = S32(ctx->r5);
    const int32_t s_wrap = S32(ctx->r7);
    const int32_t t_wrap = static_cast<int32_t>(arg_word(rdram, ctx, 4));
    const uint32_t count = arg_word(rdram, ctx, 5);
    int32_t s_step = static_cast<int32_t>(arg_word(rdram, ctx, 6));
    int32_t t_step = static_cast<int32_t>(arg_word(rdram, ctx, 7));
    Buffers b = buffers_of(rdram, ch);
    // Without both buffers there is nothing to scroll from.
    if (b.now == 0 || b.last == 0) return;
    if (group != -1) {
        const uint32_t first = dl_vertex::size * group_start(rdram, load(rdram, ch, cr::type), static_cast<uint32_t>(group));
        b.now += first;
        b.last += first;
    }
    // This buffer's first vertex holds what was written two frames ago.
    const int16_t s0 = read_s16(rdram, b.now + 8), t0 = read_s16(rdram, b.now + 0xA);
    if (s_step != 0) s_step += s0 > s_wrap ? -s_wrap : s0 < 0 ? s_wrap : 0;
    if (t_step != 0) t_step += t0 > t_wrap ? -t_wrap : t0 < 0 ? t_wrap : 0;
    for (uint32_t k = 0; k < count; k++) {
        const vaddr from = b.last + dl_vertex::size * k, to = b.now + dl_vertex::size * k;
        write_u16(rdram, to + 8, static_cast<uint16_t>(read_s16(rdram, from + 8) + s_step));
        write_u16(rdram, to + 0xA, static_cast<uint16_t>(read_s16(rdram, from + 0xA) + t_step));
    }
}

RECOMP_FUNC void chars_texture_quads_rotate(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t type = static_cast<uint8_t>(ctx->r4);
    const uint32_t first_vertex = U32(ctx->r5);
    const uint32_t points = U32(ctx->r6);
    const uint32_t first_point = U32(ctx->r7);
    const int32_t angle = static_cast<int32_t>(arg_word(rdram, ctx, 4));
    const uint32_t entry = arg_word(rdram, ctx, 5);
    const bool doubled = arg_word(rdram, ctx, 6) != 0;
    const vaddr list = read_u32(rdram, quad_points + 4 * type);
    if (list == 0) return;
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr size = read_u32(rdram, quad_sizes + 4 * type) + 12 * entry;
    const uint32_t scale = doubled ? 2 : 1;
    const uint32_t width = read_u16(rdram, size + 8) * scale, height = read_u16(rdram, size + 0xA) * scale;
    const uint32_t parity = read_u8(rdram, frame_parity) & 1;
    for (uint32_t slot = 0; slot < character_data::searched_slots; slot++) {
        const vaddr r = character_of_slot(slot);
        if (load(rdram, r, cr::class_word) == 0 || load(rdram, r, cr::type) != type || load(rdram, r, cr::active) == 0) continue;
        const vaddr buffer = load(rdram, r, cr::models[parity]);
        if (buffer == 0) continue;
        fn::vtx2d_rotate(rdram, ctx, into(buffer + dl_vertex::size * first_vertex), ptr(list + 4 * first_point), points,
                         static_cast<float>(angle), height, width);
    }
}

RECOMP_FUNC void char_texture_anim_update(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 0x48);
    const vaddr positions = frame.at(0x20);  // up to five floats for the colour ramps
    const uint32_t ticks = read_u32(rdram, character_frame::frame_ticks);
    bool done[256] = {};  // shared effects run once a frame per type
    const auto once = [&](uint8_t type) {
        if (done[type]) return false;
        done[type] = true;
        return true;
    };
    for (uint32_t slot = 0; slot < character_data::searched_slots; slot++) {
        const vaddr ch = character_of_slot(slot);
        if (load(rdram, ch, cr::class_word) == 0 || load(rdram, ch, cr::active) == 0) continue;
        const uint8_t type = load(rdram, ch, cr::type);
        const uint16_t anim = load(rdram, ch, cr::anim_id);
        switch (type) {
            case 19:
                if (once(type)) scroll_all(rdram, ctx, type, {{94, 0, -1}, {96, 0, -1}, {98, 0, -1}, {100, 0, -1}});
                break;
            case 35:
                if (once(type)) scroll_all(rdram, ctx, type, {{489, 0, -1}, {491, 0, -1}, {493, 0, -1}, {495, 0, -1}});
                break;
            case 36: {
                if (!once(type)) break;
                if (random(rdram, ctx) % 1000 < 300) {
                    write_u8(rdram, state + ts::jitter, static_cast<uint8_t>(static_cast<int32_t>(random(rdram, ctx) % 5) - 2));
                }
                scroll(rdram, ctx, type, {4, -4, read_s8(rdram, state + ts::jitter)});
                const float a = read_f32(rdram, state + ts::angle_a), b = read_f32(rdram, state + ts::angle_b);
                if (read_u32(rdram, type_vertex_groups + 4 * type) != 0) {
                    fn::chars_texture_quads_rotate(rdram, ctx, uint32_t{type}, group_start(rdram, type, 0), 55u, 0u,
                                                   static_cast<uint32_t>(static_cast<int32_t>(b)), 2u, 1u);
                    fn::chars_texture_quads_rotate(rdram, ctx, uint32_t{type}, group_start(rdram, type, 1), 39u, 55u,
                                                   static_cast<uint32_t>(static_cast<int32_t>(a)), 1u, 0u);
                }
                write_f32(rdram, state + ts::angle_a, wrapped_angle(a - 4.0f * ticks));
                write_f32(rdram, state + ts::angle_b, wrapped_angle(b - 0.5f * ticks));
                break;
            }
            case 44: {
                if (!once(type)) break;
                const int8_t position = read_s8(rdram, state + ts::ping_pong);
                if (position >= 41) write_u8(rdram, state + ts::direction, static_cast<uint8_t>(-1));
                else if (position <= 0) write_u8(rdram, state + ts::direction, 1);
                const int8_t next = static_cast<int8_t>(position + read_s8(rdram, state + ts::direction));
                write_u8(rdram, state + ts::ping_pong, static_cast<uint8_t>(next));
                fn::char_type_tile_scroll(rdram, ctx, uint32_t{type}, 170u, static_cast<uint32_t>(next), 0u, 0u, 1u);
                break;
            }
            case 58:
                // Only a character that has been drawn counts as the type's one.
                if (load(rdram, ch, cr::joints) == 0 || !once(type)) break;
                for (uint32_t i = 0; i < 4; i++) {
                    const uint8_t phase = read_u8(rdram, state + ts::phases[i]);
                    fn::byte_angle_cosf(rdram, ctx, uint32_t{phase});
                    write_f32(rdram, positions + 4 * i, (ctx->f0.fl + 1.0f) * 0.5f);
                    write_u8(rdram, state + ts::phases[i], static_cast<uint8_t>(phase + read_u8(rdram, phase_speeds + i)));
                }
                fn::char_vertex_gradients_apply(rdram, ctx, ptr(ch), ptr(positions), 1u);
                break;
            case 63:
                if (once(type)) scroll(rdram, ctx, type, {4, 0, -4});
                break;
            case 75:
                if (once(type)) scroll_all(rdram, ctx, type, {{371, -4, 0}, {373, -2, 0}, {375, -1, 0}});
                flicker_face(rdram, ch);
                break;
            case 69: {
                const uint8_t e = load(rdram, ch, cr::eye_b);
                store(rdram, ch, cr::face_a, e < 10 ? 2 * e + 6 : e - 10);
                break;
            }
            case 91:
                for (uint32_t j = 0; j < 2; j++) {
                    const uint8_t e = load(rdram, ch, j == 0 ? cr::eye_a : cr::eye_b);
                    store(rdram, ch, j == 0 ? cr::face_a : cr::face_b, e < 10 ? read_u32(rdram, face_words + 4 * e) : e - 10u);
                }
                break;
            case 84: {
                const uint8_t level = read_u8(rdram, state + ts::glow);
                const uint8_t next = load(rdram, ch, cr::type_word) != 0 ? (level >= 235 ? 255 : level + 20)
                                                                         : (level <= 20 ? 0 : level - 20);
                write_u8(rdram, state + ts::glow, next);
                write_f32(rdram, positions, next * read_f32(rdram, glow_scale));
                fn::char_vertex_gradients_apply(rdram, ctx, ptr(ch), ptr(positions), 0u);
                break;
            }
            case 138:
                if (read_u32(rdram, current_room) != glow_room) {
                    if (anim == 1) scroll_all(rdram, ctx, type, {{595, 0, 16}, {597, 0, 8}, {599, 0, 4}});
                } else {
                    const int32_t t_step = anim == 1 ? -40 * static_cast<int32_t>(ticks) : 0;
                    fn::char_vertex_uv_scroll(rdram, ctx, ptr(ch), 0u, 0u, 4096u, 4096u, 12u, 0u,
                                              static_cast<uint32_t>(t_step));
                }
                break;
            case 66:
                if (anim == 1 || anim == 2) {
                    if (load(rdram, ch, cr::face_a) == 13) store(rdram, ch, cr::face_a, 12);
                    if ((random(rdram, ctx) & 3) == 0) store(rdram, ch, cr::face_a, load(rdram, ch, cr::face_a) == 21 ? 12 : 21);
                } else {
                    store(rdram, ch, cr::face_a, 13);
                }
                break;
            case 123:
                fn::char_type123_texture_frames(rdram, ctx, into(ch));
                break;
            case 146:
                if (once(type)) scroll_all(rdram, ctx, type, {{4, 0, -2}, {315, 0, -2}, {525, 0, -2}});
                break;
            case 67:
                scroll(rdram, ctx, type, {4, 20, 8});
                break;
            default:
                break;
        }
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_texture_anim_update, 0x15061B4C, 0),
    GAME_FUNC(char_type_tile_scroll, 0x15062D10, 0),
    GAME_FUNC(chars_texture_quads_rotate, 0x15062E24, 0),
    GAME_FUNC(char_vertex_uv_scroll, 0x15062FC0, 0),
};
} // namespace

extern const FunctionTable texture_animation_functions = functions;

} // namespace game
