#include <algorithm>

#include "game/behaviours/common/lit_objects.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/type_effects/joint_effects.h"

namespace game {

namespace {

namespace jc = joint_chain;
namespace jd = joint_chain_data;
namespace lo = lit_object;
namespace cr = character_record;

constexpr uint32_t record_size = 812;
constexpr vaddr character_records = 0x800CC2D0;
constexpr vaddr sound_play_at = 0x10010F30, sound_stop_at = 0x100111C8, sound_update_position_at = 0x1000F91C;
constexpr vaddr area_attack_at_at = 0x1505D1C4;  // (x f12, y f14, z, kind, slot, yaw, 0, 0)
constexpr vaddr light_controller_destroy_retire_at = 0x151617C4, light_controller_destroy_free_at = 0x151617E4;
constexpr vaddr id_slot_ids = 0x800A8A9C, id_slot_objects = 0x800E0900;
constexpr uint32_t chain_sound = 426;

vaddr tail_of(uint8_t* rdram, vaddr c) { return load(rdram, c, lo::tail); }

struct Ring {
    vaddr points;
    int count, oldest, next, capacity;
    vaddr at(int i) const { return points + jc::point_size * U32(((i % capacity) + capacity) % capacity); }
};

Ring ring_of(uint8_t* rdram, vaddr c) {
    const int capacity = std::max<int>(load(rdram, c, lo::part_count), 1);
    return {load(rdram, c, lo::parts), std::min<int>(read_u8(rdram, c + lo::live), capacity - 1),
            read_u8(rdram, c + lo::first_part) % capacity, read_u8(rdram, c + lo::end_part) % capacity, capacity};
}

void owner_flag(uint8_t* rdram, vaddr c, uint8_t value) {
    const vaddr ch = load(rdram, tail_of(rdram, c), jc::character);
    if (!in_ram(ch, record_size)) return;
    const uint8_t id = load(rdram, ch, cr::id);
    for (uint32_t n = 0; n < 6; n++) {
        if (read_u8(rdram, id_slot_ids + n) != id) continue;
        const vaddr o = read_u32(rdram, id_slot_objects + 4 * n);
        if (o != 0 && in_ram(o + 0x14)) write_u8(rdram, o + 0x14, value);
        return;
    }
}

void light_detach(uint8_t* rdram, vaddr controller) {
    const vaddr c = read_u32(rdram, controller + 0x38);
    if (c == 0 || !in_ram(c + lo::tail, 4)) return;
    const vaddr t = tail_of(rdram, c);
    if (in_ram(t + jc::light, 4)) store(rdram, t, jc::light, 0u);
}

} // namespace

RECOMP_FUNC void joint_chain_owner_flag_set(uint8_t* rdram, recomp_context* ctx) { owner_flag(rdram, U32(ctx->r4), 1); }
RECOMP_FUNC void joint_chain_owner_flag_clear(uint8_t* rdram, recomp_context* ctx) { owner_flag(rdram, U32(ctx->r4), 0); }

RECOMP_FUNC void joint_chain_sound_start(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = call_address(rdram, ctx, sound_play_at, chain_sound, 32767u, 64u, 0u, 0u);
}

RECOMP_FUNC void joint_chain_sound_follow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const Ring r = ring_of(rdram, c);
    const uint16_t sound = load(rdram, tail_of(rdram, c), jc::sound);
    if (r.count == 0 || sound == 0) return;
    const Vec3 p = read_vec3(rdram, r.at(r.oldest));
    call_address(rdram, ctx, sound_update_position_at, uint32_t{sound}, 32767u, 0u, 0u, 0u, trunc_w_s(p.x), trunc_w_s(p.y),
                 trunc_w_s(p.z), 500u, 5000u);
}

RECOMP_FUNC void joint_chain_sound_stop(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t sound = load(rdram, tail_of(rdram, U32(ctx->r4)), jc::sound);
    if (sound != 0) call_address(rdram, ctx, sound_stop_at, uint32_t{sound});
}

RECOMP_FUNC void joint_chain_anim_hold(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = tail_of(rdram, U32(ctx->r4));
    const vaddr ch = load(rdram, t, jc::character);
    ctx->r2 = 0;
    if (!in_ram(ch, record_size)) return;
    const uint32_t anim = load(rdram, ch, cr::anim_id);
    ctx->r2 = anim == read_u32(rdram, t + jc::held_anims) || anim == read_u32(rdram, t + jc::held_anims + 4) ? 1 : 0;
}

// One attack at most per segment, spaced a fraction of the chain's length
// apart from the head.
RECOMP_FUNC void joint_chain_attack_along(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float fraction = bits_float(ctx->r5);
    const uint32_t kind = U32(ctx->r6);
    const Ring r = ring_of(rdram, c);
    ctx->r2 = 0;
    if (r.count < 2) return;
    const vaddr t = tail_of(rdram, c);
    const vaddr ch = load(rdram, t, jc::character);
    const float step = load(rdram, t, jc::length) * fraction;
    float next = 0.0f, run = 0.0f;
    Vec3 newer = read_vec3(rdram, c + lo::position);
    const uint32_t slot = (ch - character_records) / record_size;
    const uint32_t yaw = in_ram(ch, record_size) ? read_u16(rdram, ch + 0x76) : 0u;
    for (int i = 0; i < r.count; i++) {
        const vaddr p = r.at(r.next - 1 - i);
        const Vec3 q = read_vec3(rdram, p);
        const float segment = read_f32(rdram, p + jc::segment);
        run += segment;
        if (next <= run) {
            // A zero-length segment has no line to measure along.
            const float k = segment != 0.0f ? (run - next) / segment : 0.0f;
            const Vec3 a{q.x + (newer.x - q.x) * k, q.y + (newer.y - q.y) * k, q.z + (newer.z - q.z) * k};
            call_with_float_pair(rdram, ctx, LOOKUP_FUNC(area_attack_at_at), a.x, a.y, float_bits(a.z), kind & 0xFF, slot,
                                 yaw, 0u, 0u);
            next += step;
        }
        newer = q;
    }
    ctx->r2 = 0;
}

RECOMP_FUNC void joint_chain_attack_a(uint8_t* rdram, recomp_context* ctx) {
    call(rdram, ctx, joint_chain_attack_along, U32(ctx->r4), float_bits(0.25f), 28u);
    ctx->r2 = 0;
}

RECOMP_FUNC void joint_chain_attack_c(uint8_t* rdram, recomp_context* ctx) {
    call(rdram, ctx, joint_chain_attack_along, U32(ctx->r4), float_bits(0.2f), 29u);
    ctx->r2 = 0;
}

RECOMP_FUNC void joint_chain_light_detach(uint8_t* rdram, recomp_context* ctx) { light_detach(rdram, U32(ctx->r4)); }

RECOMP_FUNC void joint_chain_light_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    light_detach(rdram, controller);
    call_address(rdram, ctx, light_controller_destroy_retire_at, controller);
}

RECOMP_FUNC void joint_chain_light_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    light_detach(rdram, controller);
    call_address(rdram, ctx, light_controller_destroy_free_at, controller);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(joint_chain_owner_flag_clear, 0x1519BEB8, 104),
    GAME_FUNC(joint_chain_owner_flag_set, 0x1519BF20, 108),
    GAME_FUNC(joint_chain_sound_start, 0x1519BF8C, 48),
    GAME_FUNC(joint_chain_sound_follow, 0x1519BFBC, 176),
    GAME_FUNC(joint_chain_sound_stop, 0x1519C06C, 48),
    GAME_FUNC(joint_chain_light_destroy_retire, 0x1519C200, 44),
    GAME_FUNC(joint_chain_light_destroy_free, 0x1519C22C, 44),
    GAME_FUNC(joint_chain_light_detach, 0x1519C258, 20),
    GAME_FUNC(joint_chain_anim_hold, 0x1519C910, 56),
    GAME_FUNC(joint_chain_attack_a, 0x1519C948, 40),
    GAME_FUNC(joint_chain_attack_c, 0x1519C998, 44),
    GAME_FUNC(joint_chain_attack_along, 0x1519CDB0, 448),
};
} // namespace

extern const FunctionTable joint_chain_hook_functions = functions;

} // namespace game
