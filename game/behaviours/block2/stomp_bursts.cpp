#include "game/behaviours/block2/stomp_bursts.h"

#include "game/behaviours/block2/footprints.h"
#include "game/behaviours/common/footsteps.h"
#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"

namespace game {

namespace {

namespace at = footprint_at;
namespace sd = stomp_data;

constexpr uint32_t contact_size = 36;
// Print sprite fields.
constexpr uint32_t life = 0x1C, width = 0x2C, height = 0x30, flags = 0x58, alpha = 0x5C;

void ring(uint8_t* rdram, recomp_context* ctx, const Vec3& p, float radius, uint32_t count, uint32_t kind, uint32_t tag) {
    call_with_float_pair(rdram, ctx, LOOKUP_FUNC(at::ring_spawn_callback), p.x, p.y, float_bits(p.z), float_bits(radius),
                         0u, 255u, count, kind, 0u, float_bits(0.0f), 0u, tag);
}

} // namespace

RECOMP_FUNC void stomp_dust_sprite_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    ctx->r2 = 1;
    if ((read_u32(rdram, s + flags) & 1) == 0) return;
    const int32_t left = read_s16(rdram, s + life);
    if (left < 32 && left * 8 < int32_t{read_u8(rdram, s + alpha)}) write_u8(rdram, s + alpha, static_cast<uint8_t>(left * 8));
    if (read_s16(rdram, s + sd::print_tail) < left) {
        const float grow = read_f32(rdram, s + sd::print_tail + 4) * read_f32(rdram, at::frame_time);
        write_f32(rdram, s + width, read_f32(rdram, s + width) + grow);
        write_f32(rdram, s + height, read_f32(rdram, s + height) + grow);
    }
}

RECOMP_FUNC void char_floor_ring_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF;
    if (c == 0) return;
    StackFrame frame(ctx, contact_size);
    const vaddr contact = frame.at(0);
    for (uint32_t i = 0; i < contact_size; i += 4) write_u32(rdram, contact + i, 0);
    if (foot_floor_search(rdram, ctx, c + 0x14, c, contact, 1000.0f, read_f32(rdram, sd::landing_depth)) == 0) return;
    const Vec3 at_c = read_vec3(rdram, c + 0x14);
    const Vec3 p{at_c.x, read_f32(rdram, contact), at_c.z};
    ring(rdram, ctx, p, 251.0f, 35 + (draw_u32(rdram, ctx) & 15), sd::dust_ring_kind, tag);
    ring(rdram, ctx, p, 290.0f, 30 + draw_u32(rdram, ctx) % 21, sd::debris_ring_kind, tag);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(stomp_dust_sprite_update, 0x150CC638, 0),
    GAME_FUNC(char_floor_ring_burst, 0x150CDBB0, 0),
};
} // namespace

extern const FunctionTable stomp_burst_functions = functions;

} // namespace game
