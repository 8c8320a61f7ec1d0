// Emitter particles: creation from 31 arguments, the per-frame update that
// runs the behaviour and the vertical 8.8 step, and the draw through the
// render-state cache and the world sprite drawer.
#include "game/sprite_particles/emitter_particles.h"

#include "game/behaviours/common/render_state_cache.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/hud/sprites.h"
#include "game/modes/object_lists.h"
#include "game/hud/timed_zones.h"

namespace game {

namespace {

namespace ep = emitter_particle;
namespace epd = emitter_particle_data;
namespace look = emitter_particle_look;
namespace rsc = render_state_cache;

constexpr uint32_t heap_owner_level = 1;
constexpr int16_t timed_entry_lifetime = 4;  // offset of the entry's s16 lifetime

int32_t ticks(uint8_t* rdram) { return read_s32(rdram, epd::frame_ticks); }

// The timed entry lives exactly as long as the particle: whatever ends the
// particle expires the entry (the next timed pass releases it) and forgets
// it, so no later end of the same block writes into a released entry.
void expire_timed_entry(uint8_t* rdram, recomp_context*, vaddr particle) {
    const vaddr entry = load(rdram, particle, ep::timed_entry);
    if (entry == 0) return;
    write_u16(rdram, entry + timed_entry_lifetime, 0);
    store(rdram, particle, ep::timed_entry, 0u);
}

// Every end of a particle, not only its own update, goes through the
// object system's per-class end hook: messages 15 and 16 and object_destroy
// from other code reach the class's default destroy, which knows nothing of
// the entry.
[[maybe_unused]] const bool end_hooks_installed = [] {
    set_object_end_hook(ep::class_plain, expire_timed_entry);
    set_object_end_hook(ep::class_alt, expire_timed_entry);
    return true;
}();

// Draw record for the world sprite drawer, and the pending-sync byte the
// render-state setters get (kept clear: the draw pays its own sync).
namespace frame_slots {
inline constexpr uint32_t record = 0x18;
inline constexpr RecordField<uint8_t> sync_flag{0x2C};
inline constexpr uint32_t size = 0x30;
} // namespace frame_slots

} // namespace

RECOMP_FUNC void emitter_particle_create(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[31];
    for (unsigned i = 0; i < 31; i++) a[i] = arg_word(rdram, ctx, i);
    StackFrame frame(rdram, ctx, 24);
    const uint32_t cls = a[27] != 0 ? ep::class_alt : ep::class_plain;
    const vaddr particle = U32(fn::object_create(rdram, ctx, cls, a[30], ep::size, 0u, a[29] & 0xFF, heap_owner_level));
    if (particle == 0) return;
    for (uint32_t i = 0; i < 3; i++) store(rdram, particle, ep::position[i], a[i]);
    for (uint32_t i = 0; i < 10; i++) write_u8(rdram, particle + ep::sprite + i, static_cast<uint8_t>(a[3 + i]));
    for (uint32_t i = 0; i < 10; i++) store(rdram, particle, ep::bytes[i], a[13 + i]);
    store(rdram, particle, ep::width, a[23]);
    store(rdram, particle, ep::height, a[24]);
    store(rdram, particle, ep::timer, a[25]);
    store(rdram, particle, ep::speed_y, a[26]);
    store(rdram, particle, ep::y_fraction, 0);
    vaddr entry = 0;
    if (const uint32_t action = a[28] & 0xFF; action != 0) {
        entry = U32(fn::timed_block_create(rdram, ctx, 0xFFFFu, 0u, action, 20u, 20u, 20u, 0u, ptr(particle + ep::position),
                                           ptr(particle + ep::width)));
    }
    store(rdram, particle, ep::timed_entry, entry);
}

RECOMP_FUNC void emitter_particle_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr particle = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    const int32_t t = ticks(rdram);
    if (const int32_t timer = load(rdram, particle, ep::timer); timer != 0) {
        store(rdram, particle, ep::timer, timer > t ? timer - t : 0);
    }
    const vaddr behaviour = read_u32(rdram, epd::particle_behaviours + 4 * load(rdram, particle, ep::kind));
    if (static_cast<int32_t>(call_address(rdram, ctx, behaviour, particle)) == 1) {
        expire_timed_entry(rdram, ctx, particle);
        fn::object_destroy(rdram, ctx, into(particle));
        return;
    }
    particle_motion::step(rdram, particle + ep::position[1], particle + ep::y_fraction,
                          load(rdram, particle, ep::speed_y), t);
}

// The view index its draw pass hands it is not read.
// contract: 3 words -> v0
RECOMP_FUNC void emitter_particle_draw(uint8_t* rdram, recomp_context* ctx) {
    vaddr dl = U32(ctx->r4);
    const vaddr particle = U32(ctx->r5);
    StackFrame frame(rdram, ctx, frame_slots::size);
    const vaddr record = frame.at(frame_slots::record);
    const vaddr sync_flag = frame.at(frame_slots::sync_flag);
    frame.set(rdram, frame_slots::sync_flag, 0);
    write_u8(rdram, sprite_tint_off, 0);
    bool synced = false;
    auto sync_once = [&](DisplayListWriter& out) {
        if (!synced) out.put(dl::pipe_sync());
        synced = true;
    };

    const vaddr header = read_u32(rdram, epd::sprite_table + 4 * load(rdram, particle, ep::sprite));
    dl = U32(fn::rs_set_texture(rdram, ctx, into(dl), ptr(header), uint32_t{load(rdram, particle, ep::frame)} << 8, 2u,
                                256u, 256u, 0u, 6u, into(record), into(sync_flag), 3u));

    const bool two_cycle = read_u8(rdram, header + sprite_header::format) == look::two_cycle_format;
    const int16_t mode = two_cycle ? 2 : 1;
    if (load(rdram, rsc::base, rsc::sprite_state) != mode) {
        DisplayListWriter out(rdram, dl);
        sync_once(out);
        store(rdram, rsc::base, rsc::sprite_state, mode);
        const uint32_t* words = two_cycle ? look::combine_two_cycle : look::combine_one_cycle;
        out.put(words[0], words[1]);
        dl = out.position();
    }
    const uint32_t high = (two_cycle ? look::two_cycle_bits : 0u) | read_u32(rdram, sprite_tlut_mode) |
                          look::bilinear_filter;
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), high, look::othermode_low, into(sync_flag)));

    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, sprite_tint + i, load(rdram, particle, ep::colour[i]));
    for (uint32_t i = 0; i < 3; i++) {
        write_u16(rdram, record + sprite_params::position + 2 * i, load(rdram, particle, ep::position[i]));
    }
    write_u16(rdram, record + sprite_params::scale_x, load(rdram, particle, ep::width));
    write_u16(rdram, record + sprite_params::scale_y, load(rdram, particle, ep::height));
    write_u8(rdram, record + sprite_params::alpha, load(rdram, particle, ep::alpha));
    write_u8(rdram, record + sprite_params::flips, 0);
    write_u32(rdram, record + sprite_params::desc, sprite_desc);

    bool env_differs = false;
    for (uint32_t i = 0; i < 3; i++) {
        env_differs |= load(rdram, rsc::base, rsc::env_color[i]) != load(rdram, particle, ep::env_colour[i]);
    }
    if (env_differs) {
        uint32_t word = 0;
        for (uint32_t i = 0; i < 3; i++) {
            const uint8_t c = load(rdram, particle, ep::env_colour[i]);
            store(rdram, rsc::base, rsc::env_color[i], c);
            word |= uint32_t{c} << (24 - 8 * i);
        }
        DisplayListWriter out(rdram, dl);
        sync_once(out);
        out.put(0xFB000000, word);
        dl = out.position();
    }
    ctx->r2 = reg_of(fn::sprite_draw_at_world(rdram, ctx, into(dl), into(record)));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(emitter_particle_create, 0x1516D4E8, 0),
    GAME_FUNC(emitter_particle_update, 0x1516D678, 0),
    GAME_FUNC(emitter_particle_draw, 0x1516D738, 0),
};
} // namespace

extern const FunctionTable emitter_particle_functions = functions;

} // namespace game
