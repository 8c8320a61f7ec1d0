/*
 * Spawns and maintains visual and sound effects tied to a character: rings and splashes, wakes,
 * bubbles, drips and a flickering surface mark. Most entry points take an effect holder in r4,
 * resolve its character, and leave quietly when either is outside RAM. The ring and mark hooks
 * then search for a moving floor, which fills the holder's contact record, and pass that record to
 * the spawn calls. The surface mark has a longer life: one hook creates it and keeps it alive, a
 * second animates it, and a third unlinks it, with state split between the holder and the mark's
 * tail.
 */
#include "game/spray_effects/holder_hooks.h"

#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/player/player_state.h"
#include "game/spray_effects/impact_rings.h"
#include "game/type_effects/side_trails.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/debris_effects/image_passes.h"
#include "game/effects/decals.h"
#include "game/effects/emitters.h"
#include "game/emitters/drip_emitters.h"
#include "game/hud/floor_contact.h"
#include "game/modes/object_messages.h"
#include "game/attach_effects/water_watch.h"
#include "game/behaviours/common/footsteps.h"
#include "game/effects/sprite_effects.h"
#include "game/attach_effects/water_effects.h"

namespace game {

namespace {
namespace eh = effect_holder;
namespace mf = mark_flicker;
namespace hd = holder_hook_data;
namespace cr = character_record;
namespace ps = player_state;

constexpr vaddr frame_ticks = 0x800BE9E4;
constexpr uint32_t holder_base = 0x58;  // a class-46 holder without a caller tail
// The value 0x1C serves two different records: here it is an offset in the contact passed to
// joint_splash_start, while emitter_character below is an offset in the emitter record read by
// joint_splash_emit. Changing one must not change the other.
constexpr uint32_t contact_flags = 0x1C;
constexpr RecordField<uint32_t> emitter_character{0x1C};

// Returns 0 for a holder or character that does not lie wholly in RAM, so callers need a single
// test before they read any character field.
vaddr character_of(uint8_t* rdram, vaddr h) {
    if (!in_ram(h, holder_base)) return 0;
    const vaddr c = load(rdram, h, eh::character);
    return in_ram(c, character_record::size) ? c : 0;
}

// Looks for a moving floor under the character from 100 above its water
// surface (or itself when the surface is below the threshold) down 300;
// the point's height becomes the floor's when found.
bool floor_below(uint8_t* rdram, recomp_context* ctx, vaddr h, vaddr c, float threshold, vaddr point) {
    const float surface = load(rdram, c, cr::water_y);
    // The surface counts only when it is strictly above the threshold. With a threshold of 0 and a
    // surface at 50, the search runs from 150 down to -150; with a surface at -10 and the
    // character at 20, it runs from 120 down to -180.
    const float start = (surface > threshold ? surface : load(rdram, c, cr::pos[1])) + 100.0f;
    // The point is written before the search, so after a failed search it still holds the start
    // height. Callers use it only when the result is true.
    write_vec3(rdram, point, {load(rdram, c, cr::pos[0]), start, load(rdram, c, cr::pos[2])});
    if (fn::floor_find_cached_dynamic(rdram, ctx, ptr(point), 0u, start - 300.0f, into(h + eh::contact)) == 0) {
        return false;
    }
    write_f32(rdram, point + 4, load(rdram, h, eh::contact_height));
    return true;
}

void sound_for(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t sound, uint32_t volume) {
    fn::sound_play_for_object(rdram, ctx, 0u, sound, volume, 0u, 0u, ptr(c));
}

// One row per step_ring hook. look selects the ring variant, while splash and notice trigger
// follow-up calls that do not depend on a floor being found. ladder_silent suppresses the whole
// hook, not only its sound.
struct StepRing {
    uint8_t look;
    uint16_t sound, volume;  // sound 0: silent
    bool splash, notice, ladder_silent;
};

// The row number is the hook's which value and also selects its threshold, so the order must match
// the numbers passed by the step_ring_v* wrappers. Hook 3, for example, uses look 1, sound 8 at
// volume 27000, and the threshold at step_thresholds + 12. Rows 6 and 7 hold the same values and
// differ only in their threshold.
constexpr StepRing step_rings[] = {
    {3, 0, 0, false, false, false},    {3, 17, 21000, false, true, false}, {1, 17, 21000, false, false, false},
    {1, 8, 27000, true, true, true},   {2, 17, 21000, false, false, false}, {2, 8, 27000, true, true, false},
    {4, 0, 0, false, false, false},    {4, 0, 0, false, false, false},
    {5, 17, 21000, false, false, false},
};

// The first eight hooks' thresholds are one table; the ninth has its own.
vaddr step_threshold(uint32_t which) { return which < 8 ? hd::step_thresholds + 4 * which : hd::step_ring_v5_threshold; }

void step_ring(uint8_t* rdram, recomp_context* ctx, uint32_t which) {
    const StepRing& s = step_rings[which];
    const vaddr h = U32(ctx->r4);
    const vaddr c = character_of(rdram, h);
    if (c == 0) return;
    // A character without a player state, or with one outside RAM, is treated as not being on a
    // ladder and gets the effect.
    if (s.ladder_silent) {
        const vaddr state = load(rdram, c, cr::player_state);
        if (state != 0 && in_ram(state, 0x100) && load(rdram, state, ps::ladder) != 0) return;
    }
    // The point lives in a guest stack frame because the called functions take guest addresses; a
    // C++ local would have none.
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr point = frame.at(0x18);
    if (floor_below(rdram, ctx, h, c, read_f32(rdram, step_threshold(which)), point)) {
        fn::ring_spawn_pair_variant(rdram,ctx,ptr(point),ptr(h + eh::contact),uint32_t{s.look},uint32_t{load(rdram, h, eh::tag)},uint32_t{load(rdram, h, eh::group)});
        if (s.sound != 0) sound_for(rdram, ctx, c, s.sound, s.volume);
    }
    // This follows the floor search because the search writes to the holder's contact. The splash
    // is attempted even when no floor was found; joint_splash_start decides for itself from bit 0
    // of the contact flags.
    if (s.splash) fn::joint_splash_start(rdram, ctx, ptr(c), ptr(h + eh::contact));
    if (s.notice) fn::char_trails_notify(rdram, ctx, ptr(c));
}

// Fills an eight-byte message: the character's address, then its id in the byte at offset 4. The
// second word is cleared first, so the three bytes after the id are 0; clearing it afterwards
// would erase the id.
void character_block(uint8_t* rdram, vaddr block, vaddr c, uint8_t id) {
    write_u32(rdram, block, c);
    write_u32(rdram, block + 4, 0);
    write_u8(rdram, block + 4, id);
}

// Both broadcasts carry the same block and message, and both go out before the wake itself starts.
// The character and its id come from the holder's own fields, not from the character record.
void wake_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr h = U32(ctx->r4);
    if (!in_ram(h, holder_base)) return;
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr block = frame.at(0x18);
    character_block(rdram, block, load(rdram, h, eh::character), load(rdram, h, eh::character_id));
    fn::broadcast_event_b(rdram, ctx, ptr(block), hd::wake_announce);
    fn::broadcast_event(rdram, ctx, ptr(block), hd::wake_announce);
    fn::wake_arms_start(rdram, ctx, into(h));
}

// The stop hands the holder on.
void wake_stop(uint8_t* rdram, recomp_context* ctx) { fn::side_trail_pair_stop(rdram, ctx, ptr(U32(ctx->r4))); }

} // namespace

RECOMP_FUNC void step_ring_v3(uint8_t* rdram, recomp_context* ctx) { step_ring(rdram, ctx, 0); }
RECOMP_FUNC void step_ring_v3_loud(uint8_t* rdram, recomp_context* ctx) { step_ring(rdram, ctx, 1); }
RECOMP_FUNC void step_ring_v1_loud(uint8_t* rdram, recomp_context* ctx) { step_ring(rdram, ctx, 2); }
RECOMP_FUNC void step_ring_v1_splash(uint8_t* rdram, recomp_context* ctx) { step_ring(rdram, ctx, 3); }
RECOMP_FUNC void step_ring_v2_loud(uint8_t* rdram, recomp_context* ctx) { step_ring(rdram, ctx, 4); }
RECOMP_FUNC void step_ring_v2_splash(uint8_t* rdram, recomp_context* ctx) { step_ring(rdram, ctx, 5); }
RECOMP_FUNC void step_ring_v4(uint8_t* rdram, recomp_context* ctx) { step_ring(rdram, ctx, 6); }
RECOMP_FUNC void step_ring_v4_b(uint8_t* rdram, recomp_context* ctx) { step_ring(rdram, ctx, 7); }
RECOMP_FUNC void step_ring_v5_loud(uint8_t* rdram, recomp_context* ctx) { step_ring(rdram, ctx, 8); }

// Follows the same path as step_ring, with a mix no table row has: look 3 together with a splash,
// its own threshold, no ladder test and no trail notice.
RECOMP_FUNC void surface_splash_ring(uint8_t* rdram, recomp_context* ctx) {
    const vaddr h = U32(ctx->r4);
    const vaddr c = character_of(rdram, h);
    if (c == 0) return;
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr point = frame.at(0x18);
    if (floor_below(rdram, ctx, h, c, read_f32(rdram, hd::splash_ring_threshold), point)) {
        fn::ring_spawn_pair_variant(rdram,ctx,ptr(point),ptr(h + eh::contact),3u,uint32_t{load(rdram, h, eh::tag)},uint32_t{load(rdram, h, eh::group)});
        sound_for(rdram, ctx, c, 17, 21000);
    }
    fn::joint_splash_start(rdram, ctx, ptr(c), ptr(h + eh::contact));
}

RECOMP_FUNC void joint_splash_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), contact = U32(ctx->r5);
    // Does nothing unless bit 0 of the contact flags is set, which lets the ring hooks call it
    // without checking their contact first.
    if (!in_ram(c, character_record::size) || !in_ram(contact, 36) || !(read_u8(rdram, contact + contact_flags) & 1)) return;
    StackFrame frame(rdram, ctx, 0x50);
    const vaddr t = frame.at(0x18);
    // The template is 48 bytes and sits at 0x18 in a frame of 0x50, ending at 0x48. Clearing it
    // first gives the fields not set below a value of 0 instead of old stack contents.
    for (uint32_t i = 0; i < 48; i += 4) write_u32(rdram, t + i, 0);
    write_u8(rdram, t + 0x08, load(rdram, c, cr::id));
    write_u32(rdram, t + 0x0C, c);
    write_u8(rdram, t + 0x10, 1);
    write_f32(rdram, t + 0x20, 25.0f);
    write_u32(rdram, t + 0x24, read_u32(rdram, hd::splash_rate));
    write_u16(rdram, t + 0x28, 30);
    write_u8(rdram, t + 0x2A, 14);
    write_u8(rdram, t + 0x2B, 2);
    write_u8(rdram, t + 0x2C, 0xFF);
    fn::joint_effect_create(rdram, ctx, ptr(t), 0u, 255u, 0u);
}

RECOMP_FUNC void joint_splash_emit(uint8_t* rdram, recomp_context* ctx) {
    // The emission point's x and y travel in f12 and f14, as for every
    // emission callback of the joint emitters.
    const Vec3 p{ctx->f12.fl, ctx->f14.fl, arg_float(rdram, ctx, 2)};
    const float dy = arg_float(rdram, ctx, 4);
    const vaddr e = arg_word(rdram, ctx, 6);
    if (!in_ram(e, 0x30)) return;
    const vaddr c = load(rdram, e, emitter_character);
    // Nothing is emitted from a point above the character's water height; a point exactly at that
    // height still emits.
    if (!in_ram(c, character_record::size) || load(rdram, c, cr::water_y) < p.y) return;
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr out = frame.at(0x38), point = frame.at(0x3C), velocity = frame.at(0x48);
    // The output word is cleared before the lookup, and a lookup that returns 0 gives a contact of
    // 0. The bubble is spawned in either case.
    write_u32(rdram, out, 0);
    const vaddr contact = fn::char_water_contact(rdram, ctx, ptr(c), into(out)) != 0 ? read_u32(rdram, out) : 0;
    // The draws are separate declarations so that they happen in a fixed order. Placed inside the
    // call's argument list, their order would be unspecified in C++ and the same random sequence
    // could give different bubbles.
    const float a = draw_unit(rdram, ctx), pp = draw_unit(rdram, ctx), q = draw_unit(rdram, ctx);
    const uint32_t m = draw_u32(rdram, ctx), n = draw_u32(rdram, ctx);
    write_vec3(rdram, point, p);
    // Only the vertical part is set. A draw of 0.5 gives 0.5 * 196 + 199 = 297, which is then
    // scaled by the table value and by dy, with the sign reversed.
    write_vec3(rdram, velocity, {0.0f, -(a * 196.0f + 199.0f) * read_f32(rdram, hd::splash_floats) * dy, 0.0f});
    const float lift = (pp * read_f32(rdram, hd::splash_floats + 4) + 454.0f) * read_f32(rdram, hd::splash_floats + 8);
    // The remainders bound two of the arguments: 50 + m % 31 lies in 50 to 80, and 100 + n % 101
    // in 100 to 200. With m = 40 the first is 50 + 9 = 59.
    fn::bubble_spawn_damped(rdram, ctx, ptr(point), ptr(velocity), lift, 0.972683f, ptr(contact), q * 101.0f + 101.0f,
                            50u + m % 31, 100u + n % 101, 1u, uint32_t{read_u8(rdram, e + 0x0C)},
                            uint32_t{read_u8(rdram, e + 0x01)});
}

RECOMP_FUNC void empty_callback_d(uint8_t*, recomp_context*) {}
RECOMP_FUNC void wake_start_event(uint8_t* rdram, recomp_context* ctx) { wake_start(rdram, ctx); }
RECOMP_FUNC void wake_start_event_b(uint8_t* rdram, recomp_context* ctx) { wake_start(rdram, ctx); }
RECOMP_FUNC void wake_stop_event(uint8_t* rdram, recomp_context* ctx) { wake_stop(rdram, ctx); }
RECOMP_FUNC void wake_stop_event_b(uint8_t* rdram, recomp_context* ctx) { wake_stop(rdram, ctx); }

// Meant to be called repeatedly. While the holder has a mark, a call only sets keep again, which
// surface_mark_flicker clears each time it runs; without a mark, it looks for a floor and creates
// one.
RECOMP_FUNC void surface_mark_keep(uint8_t* rdram, recomp_context* ctx) {
    const vaddr h = U32(ctx->r4);
    if (!effect_holder_live(rdram, h)) return;
    const vaddr c = character_of(rdram, h);
    if (c == 0) return;
    if (const vaddr mark = load(rdram, h, eh::mark); mark != 0) {
        if (in_ram(mark, mf::tail + mf::tail_size)) store(rdram, mark, mf::keep, 1);
        return;
    }
    StackFrame frame(rdram, ctx, 0x90);
    const vaddr point = frame.at(0x40), t = frame.at(0x50);
    if (!floor_below(rdram, ctx, h, c, read_f32(rdram, hd::mark_threshold), point)) return;
    const uint32_t look = U32(fn::room_effect_variant(rdram, ctx)) & 0xFF;
    const Vec3 p = read_vec3(rdram, point);
    const float size = draw_unit(rdram, ctx) * 30.0f + 50.0f;
    const float l = read_f32(rdram, hd::mark_rate);
    for (uint32_t i = 0; i < 40; i += 4) write_u32(rdram, t + i, 0);
    write_u32(rdram, t + 0x00, 0x00060300);
    write_u16(rdram, t + 0x04, 300);
    write_u8(rdram, t + 0x06, 56);
    // The start value is the middle of the range that the flicker draws from: l + 32768 * 0.5
    // equals l + 16384.
    write_u32(rdram, t + 0x0C, U32(trunc_w_s(16384.0f + l)));
    write_u8(rdram, t + 0x10, 150);
    write_u8(rdram, t + 0x11, 255);
    // Each look owns three consecutive colour bytes, so look 2 reads offsets 6, 7 and 8.
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, t + 0x12 + i, read_u8(rdram, hd::look_colours + 3 * look + i));
    write_u8(rdram, t + 0x15, 255);
    write_u8(rdram, t + 0x17, 6);
    write_u32(rdram, t + 0x18, 0x00440001);
    // The draw for size came earlier, then follow turn, second and third; keep this order to keep
    // the random sequence. The last two combine as third * 2 + second, a value from 0 to 3.
    const uint32_t turn = draw_u32(rdram, ctx) & 0xFF;
    const uint32_t second = draw_u32(rdram, ctx) & 1, third = draw_u32(rdram, ctx) & 1;
    const vaddr mark = U32(fn::decal_on_surface_at(rdram, ctx, ptr(t), uint32_t{mf::flicker_hook}, uint32_t{mf::detach_hook},
                                                   ptr(h + eh::contact_triangle), p.x, p.y, p.z, size, size, turn,
                                                   third * 2 + second, 32u, 255u, 1u));
    // Stored before the check, so a result of 0 leaves the holder without a mark and a later call
    // tries again.
    store(rdram, h, eh::mark, mark);
    if (!in_ram(mark, mf::tail + mf::tail_size)) return;
    for (uint32_t i = 0; i < mf::tail_size; i += 4) write_u32(rdram, mark + mf::tail + i, 0);
    // The link runs both ways: the holder stores the mark and the mark stores the holder.
    // surface_mark_detach relies on both to undo it.
    store(rdram, mark, mf::holder, h);
    store(rdram, mark, mf::keep, 1);
    store(rdram, mark, mf::target_min, l);
    store(rdram, mark, mf::target_range, 32768.0f);
    store(rdram, mark, mf::ticks_min, 10);
    store(rdram, mark, mf::ticks_range, 10);
    store(rdram, mark, mf::approach, read_f32(rdram, hd::mark_approach));
}

// Returns in r2 whether surface_mark_keep ran since the previous call, then moves the mark's rate
// towards a target that is redrawn at random intervals.
RECOMP_FUNC void surface_mark_flicker(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4);
    const uint32_t kept = load(rdram, d, mf::keep) != 0 ? 1 : 0;
    store(rdram, d, mf::keep, 0);
    const auto ticks = static_cast<int16_t>(load(rdram, d, mf::ticks) - read_s32(rdram, frame_ticks));
    store(rdram, d, mf::ticks, ticks);
    // A new interval and target are drawn only once the counter falls below 0. A counter of 3 with
    // 2 ticks per call goes to 1, then to -1, and is replaced; the overshoot is not carried over.
    if (ticks < 0) {
        store(rdram, d, mf::ticks, static_cast<int16_t>(draw_range(rdram, ctx, load(rdram, d, mf::ticks_min),
                                                                   load(rdram, d, mf::ticks_range))));
        store(rdram, d, mf::target, draw_unit(rdram, ctx) * load(rdram, d, mf::target_range) + load(rdram, d, mf::target_min));
    }
    const int32_t rate = read_s32(rdram, d + mf::rate);
    // Each call covers a fraction of the remaining gap, so the change slows as it nears the
    // target. With an approach of 0.25, a rate of 1000 and a target of 3000, the step is 500, and
    // the next one from 1500 is 375. Truncation makes a step smaller than 1 count as 0, so the
    // rate can settle just short of the target.
    const float toward = (load(rdram, d, mf::target) - static_cast<float>(rate)) * load(rdram, d, mf::approach);
    write_u32(rdram, d + mf::rate, U32(rate + trunc_w_s(toward)));
    ctx->r2 = kept;
}

RECOMP_FUNC void surface_mark_detach(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4);
    const vaddr h = load(rdram, d, mf::holder);
    // A second detach finds no holder and leaves every holder alone.
    if (h != 0 && effect_holder_live(rdram, h) && load(rdram, h, eh::mark) == d) store(rdram, h, eh::mark, 0u);
    store(rdram, d, mf::holder, 0u);
    // Setting the bit with OR preserves the other template flags.
    write_u32(rdram, d + mf::template_flags, read_u32(rdram, d + mf::template_flags) | 0x2);
    fn::decal_set_handler_kinds(rdram, ctx, into(d), 0u, 0u);
    ctx->r2 = 0;
}

RECOMP_FUNC void char_status_effect_4(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = character_of(rdram, U32(ctx->r4));
    if (c != 0) fn::char_step_residue_start(rdram,ctx,into(c),0u,4u);
}

RECOMP_FUNC void func_151AB854(uint8_t* rdram, recomp_context* ctx) {
    const vaddr h = U32(ctx->r4);
    const vaddr c = character_of(rdram, h);
    if (c == 0) return;
    const uint8_t type = load(rdram, c, cr::type);
    // Only types 0 to 4 and 150 continue; type 150 also gets 3 instead of 0 in the byte at 0x0A.
    if (type > 4 && type != 150) return;
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr block = frame.at(0x18);
    for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, block + i, 0);
    write_u32(rdram, block, c);
    write_u8(rdram, block + 4, load(rdram, c, cr::id));
    write_u16(rdram, block + 6, 300);
    write_u8(rdram, block + 0x0A, type == 150 ? 3 : 0);
    // A player value of 255 skips the wait. The drip emitter is created whether or not the wait
    // was stored.
    if (load(rdram, c, cr::player) != 255) {
        const vaddr state = load(rdram, c, cr::player_state);
        if (in_ram(state, 0x100)) store(rdram, state, ps::special_wait, 500);
    }
    fn::char_drip_emitter_create(rdram, ctx, ptr(block), 0u, uint32_t{load(rdram, h, eh::tag)},
                                 uint32_t{load(rdram, h, eh::group)});
}

RECOMP_FUNC void empty_callback(uint8_t*, recomp_context*) {}

// Takes the character itself in r4, not a holder, which is why step_ring can pass its resolved
// character straight on.
RECOMP_FUNC void char_trails_notify(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (!in_ram(c, character_record::size)) return;
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr block = frame.at(0x18);
    character_block(rdram, block, c, load(rdram, c, cr::id));
    fn::object_broadcast_class(rdram, ctx, hd::trail_class, ptr(block), hd::trail_notice);
}

namespace {
// Each row gives a function, its address and its size in bytes. For the first, 0x151A99D0 + 212 is
// 0x151A9AA4, the address of the second.
const GameFunction functions[] = {
    GAME_FUNC(step_ring_v3, 0x151A99D0, 212),        GAME_FUNC(step_ring_v3_loud, 0x151A9AA4, 252),
    GAME_FUNC(step_ring_v1_loud, 0x151A9BA0, 256),   GAME_FUNC(step_ring_v1_splash, 0x151A9CA0, 288),
    GAME_FUNC(step_ring_v2_loud, 0x151A9DC0, 256),   GAME_FUNC(step_ring_v2_splash, 0x151A9EC0, 264),
    GAME_FUNC(step_ring_v4, 0x151A9FC8, 212),        GAME_FUNC(step_ring_v4_b, 0x151AA09C, 212),
    GAME_FUNC(empty_callback_d, 0x151AA170, 12),     GAME_FUNC(wake_start_event, 0x151AA17C, 84),
    GAME_FUNC(wake_stop_event, 0x151AA1D0, 32),      GAME_FUNC(wake_stop_event_b, 0x151AA1F0, 32),
    GAME_FUNC(wake_start_event_b, 0x151AA210, 84),   GAME_FUNC(joint_splash_start, 0x151AA264, 168),
    GAME_FUNC(joint_splash_emit, 0x151AA30C, 384),   GAME_FUNC(surface_mark_keep, 0x151AADF8, 664),
    GAME_FUNC(surface_mark_flicker, 0x151AB090, 240), GAME_FUNC(surface_mark_detach, 0x151AB180, 68),
    GAME_FUNC(surface_splash_ring, 0x151AB1C4, 256), GAME_FUNC(char_status_effect_4, 0x151AB828, 44),
    GAME_FUNC(func_151AB854, 0x151AB854, 204),       GAME_FUNC(empty_callback, 0x151AB920, 16),
    GAME_FUNC(char_trails_notify, 0x151ABE00, 64),   GAME_FUNC(step_ring_v5_loud, 0x151AE6B0, 256),
};
} // namespace

// A const object at namespace scope has internal linkage by default; extern makes the table
// visible to other translation units.
extern const FunctionTable holder_hook_functions = functions;

} // namespace game
