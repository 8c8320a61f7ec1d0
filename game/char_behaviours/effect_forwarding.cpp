// Effect forwarders and effect cues of the current character. The effect
// routines are the effect subsystems', reached by console address; the
// floats named by address are game data.
#include "game/char_behaviours/effect_forwarding.h"

#include "game/char_behaviours/sound_cues.h"
#include "game/kit.h"
#include "game/behaviours/block1/death_effects.h"
#include "game/behaviours/block3/owner_effects.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/characters/character_services.h"
#include "game/effects/template_effects.h"
#include "game/framework/particle_clusters.h"
#include "game/lights/light_controllers.h"
#include "game/sprite_particles/emitter_presets.h"
#include "game/sprite_particles/particle_bursts.h"
#include "game/framework/scene_hooks.h"
#include "game/debris_effects/rumble.h"
#include "game/emitters/shard_burst.h"
#include "game/behaviours/block1/char_event_effects.h"
#include "game/behaviours/block1/ground_impacts.h"
#include "game/behaviours/block1/small_handlers.h"
#include "game/behaviours/block2/heavy_impact.h"
#include "game/behaviours/block2/stomp_bursts.h"
#include "game/behaviours/block3/explosions.h"
#include "game/behaviours/block3/joint_guns.h"
#include "game/behaviours/block4/glow_streaks.h"
#include "game/behaviours/block4/joint_muzzle_guns.h"
#include "game/behaviours/block4/twin_guns.h"
#include "game/behaviours/common/footsteps.h"
#include "game/camera/camera.h"
#include "game/debris_effects/bound_groups.h"
#include "game/debris_effects/joint_ribbons.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/wavy_ribbons.h"
#include "game/emitters/char_effect_dot.h"
#include "game/emitters/char_puffs.h"
#include "game/emitters/char_sprays.h"
#include "game/emitters/drip_emitters.h"
#include "game/fire_effects/death_impact_effects.h"
#include "game/fire_effects/gun_fire.h"
#include "game/spray_effects/char_spray_emitter.h"
#include "game/spray_effects/holder_hooks.h"
#include "game/spray_effects/spray_debris.h"
#include "game/type_effects/joint_effects.h"
#include "game/type_effects/quiet_routines.h"
#include "game/type_effects/spawn_by_type.h"
#include "handler_kit.h"

namespace game {

using namespace handler_kit;

// Starts effects for the current character, most of them chosen or shaped by the command word.
// Plain cues are generated from lists in the headers: the same list defines the handlers here and
// fills their rows in the table at the end, so the two stay in step. Cues that need a condition, a
// computed position or a random draw are written out by hand. Those that hand a point or message
// to another routine build it in a stack frame, which has to last until the final reader returns.
GAME_EFFECT_FORWARDERS(GAME_FORWARDER_DEFINE)
GAME_FIRE_FORWARDERS(GAME_FORWARDER_DEFINE)
GAME_PUFF_FORWARDERS(GAME_FORWARDER_DEFINE)

#define GAME_EMPTY_HANDLER_DEFINE(name, address) \
    RECOMP_FUNC void name(uint8_t*, recomp_context*) {}
GAME_EMPTY_HANDLERS(GAME_EMPTY_HANDLER_DEFINE)
#undef GAME_EMPTY_HANDLER_DEFINE

namespace {

constexpr vaddr dust_size = 0x80099D8C;        // float, game data
constexpr vaddr hop_dust_sizes = 0x80099D90;   // two floats
constexpr vaddr ring_dust_sizes = 0x80099D98;  // two floats: passed second, first
constexpr uint32_t hop_sound = 0x106;
constexpr uint8_t no_shed_type = 0x8C;
constexpr uint8_t lookup_id = 18;
constexpr uint32_t id18_message = 67;

// Fixes the 7 that all dust here shares; callers choose the two counts and the two sizes.
void dust(uint8_t* rdram, recomp_context* ctx, const Vec3& p, uint32_t a, uint32_t b, float k1, float k2) {
    fn::effect_class6_create(rdram, ctx, p.x, p.y, p.z, a, b, 7u, k1, k2);
}

// Dust at four corners of joint 0 and a burst of particles over them.
void dust_ring(uint8_t* rdram, recomp_context* ctx, float reach, bool corner_dust, uint32_t count, float scale) {
    const vaddr c = current(rdram);
    const vaddr joints = load(rdram, c, cr::joints);
    // Without joints there is no matrix to place the corners with, so neither the dust nor the
    // burst appears.
    if (joints == 0) return;
    // Signs of the corners, in order around the square. With a reach of 270 the first is (270, 0,
    // 270) and the second (-270, 0, 270).
    static constexpr float corners[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    StackFrame frame(rdram, ctx, 0x60);
    // Four points of 12 bytes take 0x30 bytes and fill the frame exactly, from 0x30 to 0x60. More
    // corners would need a larger frame.
    const vaddr points = frame.at(0x30);
    for (int i = 0; i < 4; i++) {
        // The corners go through the joint's matrix, so the square moves and turns with the
        // character.
        const Vec3 p = xform(rdram, ctx, joints, {corners[i][0] * reach, 0.0f, corners[i][1] * reach});
        if (corner_dust) {
            dust(rdram, ctx, p, 30, 20, read_f32(rdram, ring_dust_sizes + 4), read_f32(rdram, ring_dust_sizes));
        }
        // The burst gets its corners at floor height, while the dust above keeps the height that
        // came out of the matrix.
        write_vec3(rdram, points + 12 * i, {p.x, load(rdram, c, cr::floor_y), p.z});
    }
    // Reads the four points from the frame. The character's own scale is multiplied in, so a
    // larger character gets a larger burst.
    fn::particle_burst_spawn(rdram, ctx, ptr(points), load(rdram, c, cr::pos[0]), load(rdram, c, cr::pos[2]), count,
                             load(rdram, c, cr::scale_x) * scale, 0u, 4u, 4u, 0xFFu, 0u);
}

// Gives 0 when the lookup finds nothing, and both callers then do nothing.
vaddr lookup_id18(uint8_t* rdram, recomp_context* ctx) {
    return U32(fn::char_lookup(rdram, ctx, uint32_t{lookup_id}));
}

} // namespace

RECOMP_FUNC void current_char_dust_ring_large(uint8_t* rdram, recomp_context* ctx) {
    dust_ring(rdram, ctx, 270.0f, true, 4, 1.0f);
}

// Has no corner dust, just the burst: 5 instead of 4 in its count, at half the scale.
RECOMP_FUNC void current_char_dust_ring_small(uint8_t* rdram, recomp_context* ctx) {
    dust_ring(rdram, ctx, 100.0f, false, 5, 0.5f);
}

// The word picks one of 14 effects. Entries handled by the switch are empty in the table but must
// stay there, since they keep later words on their own index: word 9 is the beam pair with 0, word
// 13 removes the emitters.
RECOMP_FUNC void func_1506DE84(uint8_t* rdram, recomp_context* ctx) {
    using namespace fwd;
    // The emitters by word; words 0, 1, 8 and 11 are told below.
    static constexpr Call by_word[] = {
        call(0), call(0),
        call(fn::emitter_preset_spawn_b.address, s, n(16), n(0xFF), n(0)),
        call(fn::emitter_preset_spawn_b.address, s, n(40), n(0xFF), n(0)),
        call(fn::emitter_preset_spawn_b.address, s, n(40), n(0xFF), n(0)),
        call(fn::emitter_preset_spawn_c.address, s, n(30), n(20), n(2), n(0xFF), n(0)),
        call(fn::emitter_preset_spawn_c.address, s, n(18), n(12), n(2), n(0xFF), n(0)),
        call(fn::emitter_preset_spawn_c.address, s, n(60), n(120), n(2), n(0xFF), n(0)),
        call(0),
        call(fn::char_joint_beam_pair.address, n(0)),
        call(fn::char_joint_beam_pair.address, n(1)),
        call(0),
        call(fn::emitter_preset_spawn_c.address, s, n(18), n(12), n(0), n(0xFF), n(0)),
        call(fn::char_emitters_remove.address),
    };
    const uint32_t w = word(rdram);
    if (w >= std::size(by_word)) return;
    const vaddr c = current(rdram);
    const Vec3 p = read_vec3(rdram, c + cr::pos);
    switch (w) {
    case 0:
        // An exact test, so this dust appears only while the character is on the floor.
        if (load(rdram, c, cr::floor_dist) == 0.0f) {
            dust(rdram, ctx, p, 30, 30, read_f32(rdram, dust_size), read_f32(rdram, dust_size));
        }
        return;
    case 1:
        // The low byte of the draw is below 64 in 64 of 256 cases, so the dust and the sound come
        // about one time in four.
        if ((fn::rand_u32(rdram, ctx) & 0xFF) >= 64) return;
        dust(rdram, ctx, p, 10, 20, read_f32(rdram, hop_dust_sizes), read_f32(rdram, hop_dust_sizes + 4));
        // The voice routine takes its sound number from the command word, so the word is
        // overwritten here. The switch is not affected, because it works on the copy in w.
        set_word(rdram, hop_sound);
        fn::char_voice_play_current(rdram, ctx, 300u, 1800u);
        return;
    case 8: fn::current_char_dust_ring_large(rdram, ctx, 0u); return;
    case 11: fn::current_char_dust_ring_small(rdram, ctx, 0u); return;
    // Runs the single entry for this word as a list of one.
    default: run(rdram, ctx, std::span(by_word + w, 1), 0); return;
    }
}

RECOMP_FUNC void current_char_puff_ahead(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    // Both the wanted and the actual speed must be above 20, so a character still speeding up or
    // already slowing down keeps its stance. The puff below comes either way.
    if (word(rdram) != 0 && load(rdram, c, cr::speed_target) > 20.0f && load(rdram, c, cr::speed) > 20.0f) {
        store(rdram, c, cr::landing_stance, 0);
    }
    fn::char_spawn_puff_ahead(rdram, ctx, slot(rdram), 0u, 24u, 0u, 0x199u, 4u, 0xAAu, 0xFFu, 0u);
}

RECOMP_FUNC void current_char_emitter_if_room(uint8_t* rdram, recomp_context* ctx) {
    // A zero answer for the current room drops the emitter; otherwise the word is passed on as its
    // parameter.
    if (fn::camera_above_level_limit(rdram, ctx, read_u32(rdram, current_room)) == 0) return;
    fn::emitter_preset_spawn_d(rdram, ctx, slot(rdram), word(rdram), 0xFFu, 0u);
}

RECOMP_FUNC void func_1506EFC8(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    if (load(rdram, c, cr::type) != no_shed_type) fn::char_shed_particle(rdram, ctx, ptr(c));
}

RECOMP_FUNC void func_15071690(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    // A character that is not drawn gets no burst, and its joint point is not worked out either.
    if (!drawn(rdram, c)) return;
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr p = frame.at(0x18);
    // Fills the point that the next call reads, so the order is fixed.
    fn::char_burst_joint_point(rdram, ctx, ptr(c), into(p));
    fn::char_lit_piece_burst(rdram, ctx, ptr(p), 255u, 1u);
}

RECOMP_FUNC void func_150716EC(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr p = frame.at(0x30);
    // The rumble routine takes an address, so it is given a copy of the position and not the
    // record itself.
    write_vec3(rdram, p, read_vec3(rdram, c + cr::pos));
    // The float nearest to 1/3000, the reciprocal of the 3000 passed before it, given as bits to
    // fix its exact value.
    constexpr float one_3000th = std::bit_cast<float>(0x39AEC33Eu);
    fn::rumble_at_position(rdram, ctx, ptr(p), 1502.0f, 3000.0f, one_3000th, 12u, 15u, 255u, 0u);
}

RECOMP_FUNC void func_15071764(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = lookup_id18(rdram, ctx);
    if (t == 0) return;
    fn::char_aura_glow_create(rdram, ctx, ptr(t));
    fn::char_dust_trail_create(rdram, ctx, ptr(t));
    fn::light_at_position_c(rdram, ctx, ptr(t), 1u, 2u, 300u, 70u, 255u, 130u, 0u, 255u, 1u);
}

RECOMP_FUNC void func_150717E0(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = lookup_id18(rdram, ctx);
    if (t == 0) return;
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr block = frame.at(0x18);
    // The message is the character's address followed by its id byte at +4. Both broadcasts get
    // this same block, so a change to its layout affects the receivers of each.
    write_u32(rdram, block, t);
    write_u8(rdram, block + 4, load(rdram, t, cr::id));
    fn::effect_broadcast_classes(rdram, ctx, ptr(block), id18_message);
    fn::broadcast_event(rdram, ctx, ptr(block), id18_message);
}

namespace {
// A handler written by hand needs its own row here; those from the lists get theirs by expansion.
const GameFunction functions[] = {
    GAME_EFFECT_FORWARDERS(GAME_FORWARDER_ROW)
    GAME_FIRE_FORWARDERS(GAME_FORWARDER_ROW)
    GAME_PUFF_FORWARDERS(GAME_FORWARDER_ROW)
#define GAME_EMPTY_HANDLER_ROW(name, address) GAME_FUNC(name, address, 0),
    GAME_EMPTY_HANDLERS(GAME_EMPTY_HANDLER_ROW)
#undef GAME_EMPTY_HANDLER_ROW
    GAME_FUNC(func_1506DE84, 0x1506DE84, 0),
    GAME_FUNC(current_char_dust_ring_large, 0x1506E0EC, 0),
    GAME_FUNC(current_char_dust_ring_small, 0x1506E2CC, 0),
    GAME_FUNC(current_char_puff_ahead, 0x1506DA94, 0),
    GAME_FUNC(current_char_emitter_if_room, 0x1506DDC0, 0),
    GAME_FUNC(func_1506EFC8, 0x1506EFC8, 0),
    GAME_FUNC(func_15071690, 0x15071690, 0),
    GAME_FUNC(func_150716EC, 0x150716EC, 0),
    GAME_FUNC(func_15071764, 0x15071764, 0),
    GAME_FUNC(func_150717E0, 0x150717E0, 0),
};
} // namespace

extern const FunctionTable effect_forwarding_functions = functions;

} // namespace game
