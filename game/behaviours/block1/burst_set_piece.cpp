/*
 * Sets off one burst at a character's position by starting several effects at the same point: an
 * effect object, model pieces, sparks, a sprite emitter and a light. The character address arrives
 * in r4 and its position is read once, then kept as floats for the model pieces and truncated to
 * whole numbers for the others. The routine is entered through the function table at the end.
 */
#include "game/behaviours/block1/burst_set_piece.h"

#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/lights/light_controllers.h"
#include "game/spray_effects/splash_emitters.h"
#include "game/sprite_particles/particle_bursts.h"
#include "game/sprite_particles/model_pieces.h"
#include "game/sprite_particles/particle_emitters.h"

#include "../../sprite_particles/emitter_args.h"

namespace game {

namespace {
namespace chr = character_record;
} // namespace

RECOMP_FUNC void spawn_burst_set_piece(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (c == 0) return;
    const Vec3 p{load(rdram, c, chr::pos[0]), load(rdram, c, chr::pos[1]), load(rdram, c, chr::pos[2])};
    const uint32_t x = U32(trunc_w_s(p.x)), y = U32(trunc_w_s(p.y)), z = U32(trunc_w_s(p.z));
    fn::effect_class7_create(rdram, ctx, 47u, 1u, x, y, z, 1400u, 1280u, 800u, 1200u, 512u, 512u, 30u, 1u, nullptr, 0xFFu,
                             0u);
    fn::model_piece_burst(rdram, ctx, 3u, 203u, p.x, p.y, p.z, 10.0f, 1.0f, 2.0f, 60.0f, 3u, 60u,
                          read_f32(rdram, burst_set_piece_data::model_piece_float), 0xFFu, 0u);
    // The 20 is added before truncation, which is not the same as y + 20: a height of -0.5 gives
    // 19 here, not 20.
    fn::particle_spark_burst(rdram, ctx, x, U32(trunc_w_s(p.y + 20.0f)), z, 10u, 2000.0f, 0xFFu, 0u);
    sprite_particles::EmitterArgs e;
    e.source = {x, y, z};
    e.sprite = 13;
    e.kind = 4;
    e.motion_base = {0, 0, 0, 0xFF};
    e.behaviour = {0, 0, 0, 20, 20, 2};
    e.width = e.height = e.width_range = e.height_range = 81;
    e.life = 10;
    e.scatter_radius = 1;
    e.particle_timer = 10;
    e.speed_y = 1400;
    e.speed_y_range = 400;
    e.flags = 1;
    e.interval = 1;
    sprite_particles::create_emitter(rdram, ctx, e, 0xFF, 0);
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr desc = frame.at(0x18), pos = frame.at(0x20);
    // Clears both descriptor words first, because the three writes below cover just bytes 0 to 3
    // and bytes 4 to 7 must read as zero.
    for (uint32_t i = 0; i < 8; i += 4) write_u32(rdram, desc + i, 0);
    write_u8(rdram, desc + 0, 3);
    write_u8(rdram, desc + 1, 0xFF);
    write_u16(rdram, desc + 2, static_cast<uint16_t>(draw_u32(rdram, ctx) % 11 + 10));
    write_u32(rdram, pos + 0, x);
    write_u32(rdram, pos + 4, y);
    write_u32(rdram, pos + 8, z);
    // Gives 40 to 91. This draw comes after the one for the descriptor's halfword (10 to 20);
    // swapping them would hand each the other's random number.
    const uint32_t radius = 40 + draw_u32(rdram, ctx) % 52;
    fn::light_at_position(rdram, ctx, ptr(desc), ptr(pos), radius, 0xFFu, 0xFFu, 90u, 0xFFu, 0u, 0u, 0xFFu, 1u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(spawn_burst_set_piece, 0x150C3D5C, 0),
};
} // namespace

extern const FunctionTable burst_set_piece_functions = functions;

} // namespace game
