// Emitter presets: fixed parameter sets for particle_emitter_create with a
// few values from the spawner's own arguments.
#include "game/sprite_particles/emitter_presets.h"

#include "emitter_args.h"
#include "game/sprite_particles/particle_emitters.h"
#include "game/audio/positioned_sounds.h"

namespace game {

namespace {

using sprite_particles::create_emitter;
using sprite_particles::EmitterArgs;
using sprite_particles::source_address;
namespace epd = emitter_preset_data;
namespace ped = particle_emitter_data;

// Values for EmitterArgs::kind. The presets choose one of these and then fill in the fields that
// differ for their effect.
constexpr uint32_t puff = 2, heat_ramp = 0, stretch_blend = 4, spark = 3;

// White puffs from an attach point of a character joint, keeping the
// motion of the attach points (b, c, d, e).
EmitterArgs joint_puff(uint32_t slot, uint32_t attach, uint32_t joint, uint32_t sprite, uint32_t puff_kind,
                       uint32_t size) {
    // Callers set life, particle_timer and interval on the returned value, because this helper
    // leaves them at the EmitterArgs defaults. The arguments are positional numbers of one type,
    // so a swapped pair still compiles.
    EmitterArgs e;
    // The first source word carries the attach point number here, not a coordinate or an address.
    e.source = {attach, 0, 0};
    e.slot = slot;
    e.joint = joint;
    e.sprite = sprite;
    e.colour = {255, 255, 255, 0};
    e.kind = puff;
    e.behaviour[2] = puff_kind;
    e.width = e.height = size;
    e.flags = 0x81;
    return e;
}

// The slot is cut to its low byte before indexing, so 0x102 selects record 2.
vaddr character(uint32_t slot) { return ped::character_records + character_record::size * (slot & 0xFF); }

} // namespace

RECOMP_FUNC void emitter_preset_spawn_a(uint8_t* rdram, recomp_context* ctx) {
    // arg_word counts from the first argument: r4, r5 and r6 are words 0 to 2, so tag and group
    // are words 3 and 4. Stack words are read before the StackFrame is opened.
    const uint32_t tag = arg_word(rdram, ctx, 3), group = arg_word(rdram, ctx, 4);
    EmitterArgs e;
    e.source = source_address(U32(ctx->r4));
    e.sprite = U32(ctx->r6);
    e.kind = stretch_blend;
    e.motion_base = {0, 0, 0, 255};
    e.behaviour = {255, 255, 0, 8, 8, 1};
    e.width = e.height = e.width_range = e.height_range = 341;
    e.life = U32(ctx->r5);
    e.scatter_radius = 30;
    e.particle_timer = 40;
    e.speed_y = 360;
    e.speed_y_range = 24;
    // The 0x20 bit appears in this file just where source comes from source_address; presets that
    // pass coordinates or an attach number leave it out.
    e.flags = 0x21;
    e.interval = 4;
    StackFrame frame(rdram, ctx, 24);
    create_emitter(rdram, ctx, e, tag, group);
}

RECOMP_FUNC void emitter_preset_spawn_b(uint8_t* rdram, recomp_context* ctx) {
    // In order: attach point 2, joint 4, sprite 45, puff kind 1 and size 80.
    EmitterArgs e = joint_puff(U32(ctx->r4), 2, 4, 45, 1, 80);
    e.life = U32(ctx->r5);
    e.scatter_radius = e.scatter_height = 10;
    e.particle_timer = 60;
    e.interval = 4;
    e.timed_action = 2;
    StackFrame frame(rdram, ctx, 24);
    create_emitter(rdram, ctx, e, U32(ctx->r6), U32(ctx->r7));
}

RECOMP_FUNC void emitter_preset_spawn_c(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4) & 0xFF;
    const uint32_t tag = arg_word(rdram, ctx, 4), group = arg_word(rdram, ctx, 5);
    // Two emitters share one joint and one attach point. The first takes its life from r5, while
    // r6 and r7 shape the second.
    EmitterArgs first = joint_puff(slot, 3, 1, 43, 2, 80);
    first.life = U32(ctx->r5);
    first.scatter_radius = first.scatter_height = 4;
    first.particle_timer = 16;
    first.interval = 4;
    // The copy carries over slot, sprite, size and scatter, so a change to those fields above also
    // changes the second emitter. The lines below replace just the values that differ.
    EmitterArgs second = first;
    second.behaviour[2] = 3;
    second.life = 7;
    second.particle_timer = U32(ctx->r6);
    second.interval = 5;
    second.timed_action = U32(ctx->r7);
    StackFrame frame(rdram, ctx, 24);
    create_emitter(rdram, ctx, first, tag, group);
    create_emitter(rdram, ctx, second, tag, group);
}

RECOMP_FUNC void emitter_preset_spawn_d(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    // The slot indexes a byte array, so it is checked before the read and the write below. The
    // compare is unsigned, which also turns away negative values.
    if (slot >= epd::cooldown_slots) return;
    const vaddr cooldown = epd::emitter_cooldowns + slot;
    // The byte holds the time since the last spawn, counted up by emitter_cooldowns_tick. With r5
    // at 20, a value of 19 returns and 20 goes on. A threshold of 0 or less lets the call through
    // at once, and one above 255 can't be met.
    if (int32_t{read_u8(rdram, cooldown)} < static_cast<int32_t>(U32(ctx->r5))) return;
    // The count restarts before the emitter is requested, so the wait begins again whatever
    // create_emitter manages to do.
    write_u8(rdram, cooldown, 0);
    EmitterArgs e = joint_puff(slot, 0, 12, 4, 0, 512);
    e.life = 30;
    e.particle_timer = 20;
    e.interval = 8;
    StackFrame frame(rdram, ctx, 24);
    create_emitter(rdram, ctx, e, U32(ctx->r6), U32(ctx->r7));
}

RECOMP_FUNC void emitter_preset_spawn_e(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    // Nothing is spawned unless the type byte at offset 4 of the character record matches. The
    // record lookup masks the slot, but joint_puff gets the full value.
    if (read_u8(rdram, character(slot) + 0x04) != epd::burning_type) return;
    EmitterArgs e = joint_puff(slot, 5, 5, 4, 8, 292);
    e.life = U32(ctx->r5);
    e.particle_timer = 12;
    e.interval = 2;
    StackFrame frame(rdram, ctx, 24);
    create_emitter(rdram, ctx, e, U32(ctx->r6), U32(ctx->r7));
}

RECOMP_FUNC void emitter_preset_spawn_f(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[17];
    // Keeps the argument numbers as indices: 0 to 2 are the position, 3 the life, 4 to 6 the
    // motion, 7 and 8 the size and its range, 9 the scatter radius, 10 and 11 the two puff kinds,
    // 15 and 16 tag and group.
    for (unsigned i = 0; i < 17; i++) a[i] = arg_word(rdram, ctx, i);
    EmitterArgs e;
    e.source = {a[0], a[1], a[2]};
    e.sprite = 13;
    e.colour = {103, 23, 13, 0};
    e.env = {0, 18, 0};
    e.kind = puff;
    e.motion_base = {a[4], 0, a[6], 0};
    e.width = e.height = a[7];
    e.width_range = e.height_range = a[8];
    e.life = a[3];
    e.scatter_radius = a[9];
    e.scatter_height = 20;
    e.particle_timer = 16;
    e.speed_y = a[5];
    e.speed_y_range = 200;
    e.flags = 0x01;
    StackFrame frame(rdram, ctx, 24);
    // Both emitters use the same block; just the puff kind and the interval change between passes.
    // The first gets a[10] and interval 0, the second a[11] and interval 6.
    for (uint32_t i = 0; i < 2; i++) {
        e.behaviour[2] = a[10 + i];
        e.interval = i == 0 ? 0 : 6;
        create_emitter(rdram, ctx, e, a[15], a[16]);
    }
    // One sound covers both emitters, played at their position. It receives the low 16 bits of the
    // life, so a life of 0x10005 reaches it as 5.
    fn::sound_play_at_position(rdram, ctx, 7u, a[0], a[1], a[2], 14000u, 1000u, 100u, fn::sound_cb_timed_fade.address,
                               a[3] & 0xFFFF, 0u, 0u, 0u);
}

// Builds the fixed part of a spark emitter. The source and class_flag are left for the caller to
// fill, as emitter_preset_sparks does, and the value is a copy that can be changed freely.
EmitterArgs sprite_particles::spark_fountain() {
    EmitterArgs e;
    e.sprite = 27;
    e.colour = {255, 255, 255, 0};
    e.env = {255, 255, 255};
    e.kind = spark;
    e.width = e.height = 1024;
    e.life = 2;
    e.particle_timer = 15;
    e.flags = 0x09;
    e.chance = 255;
    e.count = 10;
    e.launch_speed = 90;
    e.launch_offset = 5;
    return e;
}

RECOMP_FUNC void emitter_preset_sparks(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t tag = arg_word(rdram, ctx, 4), group = arg_word(rdram, ctx, 5);
    EmitterArgs e = sprite_particles::spark_fountain();
    e.source = {U32(ctx->r4), U32(ctx->r5), U32(ctx->r6)};
    e.class_flag = U32(ctx->r7);
    StackFrame frame(rdram, ctx, 24);
    create_emitter(rdram, ctx, e, tag, group);
}

RECOMP_FUNC void char_emitter_create(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4), tag = U32(ctx->r6), group = U32(ctx->r7);
    const vaddr c = character(slot);
    EmitterArgs e;
    // The first word of the record decides how the emitter finds its place. At 1 it is tied to the
    // slot with source word 4; otherwise it is given the address of the data at offset 0x14 and
    // slot stays at its default.
    if (read_u32(rdram, c) == 1) {
        e.source = {4, 0, 0};
        e.slot = slot;
        e.flags = 0x01;
    } else {
        e.source = source_address(c + 0x14);
        e.flags = 0x21;
    }
    e.kind = heat_ramp;
    e.width = e.height = e.width_range = e.height_range = 170;
    // Only the low 16 bits count as life: 0x12345 becomes 0x2345.
    e.life = U32(ctx->r5) & 0xFFFF;
    e.scatter_radius = 30;
    e.particle_timer = 30;
    e.speed_y = 360;
    e.speed_y_range = 24;
    e.interval = 4;
    StackFrame frame(rdram, ctx, 24);
    // Makes a pair of emitters that differ in two fields: joint 25 with motion_base[0] at 0, then
    // joint 27 with 8.
    for (uint32_t k = 0; k < 2; k++) {
        e.joint = k == 0 ? 25 : 27;
        e.motion_base[0] = k == 0 ? 0 : 8;
        create_emitter(rdram, ctx, e, tag, group);
    }
}

// Ages the cooldown bytes that emitter_preset_spawn_d tests and resets. The step is the
// frame_steps byte, so the count follows elapsed steps and not the number of calls.
RECOMP_FUNC void emitter_cooldowns_tick(uint8_t* rdram, recomp_context*) {
    const uint32_t steps = read_u8(rdram, epd::frame_steps);
    for (uint32_t i = 0; i < epd::cooldown_slots; i++) {
        const vaddr at = epd::emitter_cooldowns + i;
        const uint32_t v = read_u8(rdram, at);
        // Stops at 255: 250 plus 10 steps stores 255. Without the limit the byte would wrap to 4,
        // and a slot that had waited long enough would look freshly used.
        if (v < 255) write_u8(rdram, at, static_cast<uint8_t>(v + steps > 255 ? 255 : v + steps));
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(emitter_cooldowns_tick, 0x1516D400, 0),
    GAME_FUNC(emitter_preset_spawn_a, 0x1516E778, 0),
    GAME_FUNC(emitter_preset_spawn_e, 0x1516ED68, 0),
    GAME_FUNC(emitter_preset_spawn_d, 0x1516EED4, 0),
    GAME_FUNC(emitter_preset_spawn_b, 0x1516F1C0, 0),
    GAME_FUNC(emitter_preset_spawn_c, 0x1516F2F8, 0),
    GAME_FUNC(emitter_preset_spawn_f, 0x1516F548, 0),
    GAME_FUNC(emitter_preset_sparks, 0x1516FA88, 0),
    GAME_FUNC(char_emitter_create, 0x1516FE1C, 0),
};
} // namespace

// A const at namespace scope has internal linkage by default in C++; extern lets other source
// files link to this table while the array behind it stays private.
extern const FunctionTable emitter_preset_functions = functions;

} // namespace game
