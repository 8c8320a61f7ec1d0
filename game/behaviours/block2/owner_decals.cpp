/*
 * Gives an owner up to two companions: a flickering decal on the floor beneath it and a joint
 * effect that gives off puffs. A refresh call creates a missing companion or sets the refreshed
 * flag of the one in the owner's slot. The companion's own check returns that flag and clears it,
 * so it reports 0 once refreshes stop. Each companion holds its owner's address and zeroes the
 * owner's slot as it ends, which lets a later refresh build a new one. Both variants run the same
 * bodies with different constants.
 */
#include "game/behaviours/block2/owner_decals.h"

#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/template_effects.h"
#include "game/debris_effects/landing.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/behaviours/common/joints.h"
#include "game/debris_effects/image_passes.h"
#include "game/effects/emitters.h"
#include "game/effects/sprite_effects.h"
#include "game/hud/floor_contact.h"
#include "game/effects/decals.h"

namespace game {

namespace {

namespace oc = owner_companions;
namespace od = owner_decal;
namespace jp = joint_puffs;
namespace et = effect_template;
namespace cr = character_record;

constexpr vaddr frame_ticks = 0x800BE9E4;

// Where the two variants differ.
struct Variant {
    // Byte offsets into the owner, where the address of each companion is kept; 0 means there is
    // none.
    uint32_t decal_slot, puff_slot;
    uint8_t decal_kind, decal_mode;
    float size_base, size_range;
    vaddr joint_offset;
    float joint_reach;
    uint8_t joint_bytes[3];
    vaddr data;  // thirteen floats
};
constexpr Variant variant_a{0x58, 0x5C, 8, 2, 100.0f, 50.0f, 0x800887D0, 25.0f, {4, 1, 2}, 0x800A0410};
constexpr Variant variant_b{0x6C, 0x70, 9, 3, 200.0f, 100.0f, 0x800887E0, 80.0f, {5, 2, 3}, 0x800A0450};

// The game-data floats of a variant, by their offset from its first.
enum Float : uint32_t {
    // Byte offsets, four apart, so the last at 0x30 is the thirteenth float. The order has to
    // match the layout in game data.
    floor_raise = 0x00, floor_fallback = 0x04, joint_float = 0x08, push = 0x0C, tail_8 = 0x10, tail_c = 0x14,
    tail_1c_scale = 0x18, tail_1c_base = 0x1C, tail_20_scale = 0x20, tail_20_base = 0x24, fall = 0x28,
    target_min = 0x2C, approach = 0x30,
};
float value(uint8_t* rdram, const Variant& v, Float f) { return read_f32(rdram, v.data + f); }

vaddr create_decal(uint8_t* rdram, recomp_context* ctx, const Variant& v, vaddr owner) {
    const vaddr character = load(rdram, owner, oc::character);
    StackFrame frame(rdram, ctx, 16 + decal_template::size + od::tail_size);
    const vaddr point = frame.at(0), t = frame.at(16), tail = frame.at(16 + decal_template::size);
    const vaddr joints = load(rdram, character, cr::joints);
    // The joint array's address is passed without an index, so the first matrix is used. With no
    // joints the character's position stands in.
    if (joints != 0) {
        fn::joint_point_to_world(rdram, ctx, ptr(v.joint_offset), into(point), ptr(joints));
    } else {
        copy_words(rdram, point, character + cr::pos.offset, 3);
    }
    const Vec3 p = read_vec3(rdram, point);
    // The search starts 200 above the point and its lower bound is 200 below, so a joint a little
    // under the floor can still find it. The contact goes into the owner, and the height and
    // triangle used further down are read from there. Returning 0 leaves the slot empty, and the
    // next refresh tries again.
    write_vec3(rdram, point, {p.x, p.y + 200.0f, p.z});
    if (fn::floor_find_cached_dynamic(rdram, ctx, ptr(point), 0u, p.y - 200.0f, into(owner + oc::floor_contact)) == 0) {
        return 0;
    }
    const float size = v.size_base + v.size_range * draw_unit(rdram, ctx);
    // Drawn one by one into variables because C++ does not fix the order in which call arguments
    // are evaluated, and a different order would give other results from the same random sequence.
    const uint32_t r1 = draw_u32(rdram, ctx);
    const uint32_t r2 = draw_u32(rdram, ctx);
    const uint32_t r3 = draw_u32(rdram, ctx);
    const float min = value(rdram, v, target_min);
    zero_words(rdram, t, decal_template::size / 4);
    write_u32(rdram, t, 0x00020300);
    write_u16(rdram, t + 0x04, 300);
    write_u8(rdram, t + 0x06, 56);
    // Half of the 32768 target range above the minimum, which is the middle of the targets that
    // the flicker picks from.
    write_u32(rdram, t + 0x0C, static_cast<uint32_t>(trunc_w_s(16384.0f + min)));
    write_u8(rdram, t + 0x10, 150);
    write_u8(rdram, t + 0x11, 0xFF);
    const vaddr colour = owner_decal_data::colours + 3 * U32(fn::room_effect_variant(rdram, ctx));
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, t + 0x12 + i, read_u8(rdram, colour + i));
    write_u8(rdram, t + 0x15, 0xFF);
    write_u8(rdram, t + 0x17, 6);
    write_u32(rdram, t + 0x18, 0x00440001);
    // Height and triangle come from the contact just found, while x and z stay those of the
    // starting point. The two random bits make a number from 0 to 3: both set gives 1 * 2 + 1 = 3.
    const vaddr decal = U32(fn::decal_on_surface_at(rdram, ctx, ptr(t), uint32_t{v.decal_kind}, uint32_t{v.decal_mode},
                                                    ptr(owner + oc::floor_triangle), p.x,
                                                    load(rdram, owner, oc::floor_height), p.z, size, size, r1 & 0xFF,
                                                    (r3 & 1) * 2 + (r2 & 1), 32u,
                                                    uint32_t{read_u8(rdram, owner + 0x0C)},
                                                    uint32_t{read_u8(rdram, owner + 0x01)}));
    if (decal == 0) return 0;
    // The field offsets count from the start of the decal, but the tail is staged in a buffer of
    // its own. Subtracting od::tail turns each one into an offset in that buffer, and the copy at
    // the end puts the bytes where the full offsets find them.
    const auto field = [&](auto f) { return decltype(f){f.offset - od::tail}; };
    zero_words(rdram, tail, od::tail_size / 4);
    store(rdram, tail, field(od::owner), owner);
    // Starts set, so the first flicker call reports a refresh even if none has come since
    // creation.
    store(rdram, tail, field(od::refreshed), uint8_t{1});
    store(rdram, tail, field(od::target_min), min);
    store(rdram, tail, field(od::target_range), 32768.0f);
    store(rdram, tail, field(od::interval_min), int16_t{10});
    store(rdram, tail, field(od::interval_range), int16_t{10});
    store(rdram, tail, field(od::approach), value(rdram, v, approach));
    fn::memcpy(rdram, ctx, into(decal + od::tail), ptr(tail), od::tail_size);
    return decal;
}

vaddr create_puffs(uint8_t* rdram, recomp_context* ctx, const Variant& v, vaddr character, vaddr owner) {
    StackFrame frame(rdram, ctx, 16 + joint_emitter::template_size);
    const vaddr point = frame.at(0), d = frame.at(16);
    const Vec3 p = read_vec3(rdram, character + cr::pos.offset);
    // Unlike the decal, the puffs do not need a floor: if the search down to 100 below the
    // character finds none, the height falls back to the character's own plus an offset from game
    // data.
    write_vec3(rdram, point, {p.x, p.y + value(rdram, v, floor_raise), p.z});
    const bool found = fn::floor_find_cached_dynamic(rdram, ctx, ptr(point), 0u, p.y - 100.0f, into(owner + oc::floor_contact)) != 0;
    const float floor = found ? load(rdram, owner, oc::floor_height) : p.y + value(rdram, v, floor_fallback);
    zero_words(rdram, d, joint_emitter::template_size / 4);
    write_u8(rdram, d + 0x08, load(rdram, character, cr::id));
    write_u32(rdram, d + 0x0C, character);
    write_f32(rdram, d + 0x20, v.joint_reach);
    write_f32(rdram, d + 0x24, value(rdram, v, joint_float));
    write_u16(rdram, d + 0x28, 300);
    write_u8(rdram, d + 0x2A, 10);
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, d + 0x2B + i, v.joint_bytes[i]);
    // The tail is prepared before the effect exists and copied in only after the creation has
    // succeeded; the create call is told its size.
    const StagedTail tail(rdram, ctx, jp::tail, jp::tail_size);
    store(rdram, tail.fields(), jp::owner, owner);
    store(rdram, tail.fields(), jp::refreshed, uint8_t{1});
    store(rdram, tail.fields(), jp::floor_height, floor);
    const vaddr effect = U32(fn::joint_effect_create(rdram, ctx, ptr(d), jp::tail_size, 0xFFu, 0u));
    if (effect == 0) return 0;
    tail.copy_into(rdram, ctx, effect);
    return effect;
}

// The companion in `slot` marked refreshed; false when the slot is empty
// and the owner's refresh is to make one (through its variant's creator, by
// the dispatch, so a replaced creator is the one reached).
template <typename Field>
bool refresh_companion(uint8_t* rdram, vaddr slot, Field refreshed) {
    // A nonzero slot is taken for a live companion and written through, so whatever ends one has
    // to zero the slot, as release and end_puffs do.
    const vaddr companion = read_u32(rdram, slot);
    if (companion == 0) return false;
    store(rdram, companion, refreshed, uint8_t{1});
    return true;
}

void flicker(uint8_t* rdram, recomp_context* ctx) {
    const vaddr decal = U32(ctx->r4);
    const uint8_t refreshed = load(rdram, decal, od::refreshed);
    store(rdram, decal, od::refreshed, uint8_t{0});
    const auto ticks = static_cast<int16_t>(load(rdram, decal, od::ticks) - S32(read_u32(rdram, frame_ticks)));
    store(rdram, decal, od::ticks, ticks);
    // A new target is picked only once the wait drops below 0, and the next wait is drawn at the
    // same time. Between picks the intensity keeps closing in on the old target.
    if (ticks < 0) {
        store(rdram, decal, od::ticks,
              static_cast<int16_t>(draw_range(rdram, ctx, load(rdram, decal, od::interval_min), load(rdram, decal, od::interval_range))));
        store(rdram, decal, od::target,
              load(rdram, decal, od::target_min) + draw_unit(rdram, ctx) * load(rdram, decal, od::target_range));
    }
    const int32_t intensity = load(rdram, decal, od::intensity);
    // Moves by a fraction of the remaining gap: from 1000 toward 2000 at an approach of 0.1 the
    // step is 100. The step is truncated, so a gap too small to give a whole unit leaves the
    // intensity where it is.
    const float change = (load(rdram, decal, od::target) - static_cast<float>(intensity)) * load(rdram, decal, od::approach);
    // Summed in 64 bits and cut to 32, so that the addition wraps; signed overflow would be
    // undefined in C++.
    store(rdram, decal, od::intensity, low32(int64_t{intensity} + trunc_w_s(change)));
    // Set last, because r2 is the MIPS return register and the calls above may change it.
    ctx->r2 = refreshed;
}

void release(uint8_t* rdram, recomp_context* ctx, const Variant& v) {
    const vaddr decal = U32(ctx->r4);
    // A decal already let go has no owner slot to clear.
    if (const vaddr owner = load(rdram, decal, od::owner)) write_u32(rdram, owner + v.decal_slot, 0);
    // With the link cleared, a second release cannot wipe the slot of a decal that the owner has
    // made since.
    store(rdram, decal, od::owner, 0u);
    store(rdram, decal, od::fade_flags, load(rdram, decal, od::fade_flags) | 2u);
    fn::decal_set_handler_kinds(rdram, ctx, into(decal), 0u, 0u);
    ctx->r2 = 0;
}

void spawn_puff(uint8_t* rdram, recomp_context* ctx, const Variant& v) {
    // The first two floats arrive in f12 and f14, the rest in integer registers or on the stack.
    // Argument 4 is passed over, so only the two horizontal parts of the motion are used.
    const Vec3 at_point{ctx->f12.fl, ctx->f14.fl, bits_float(ctx->r6)};
    const float vx = bits_float(ctx->r7), vz = arg_float(rdram, ctx, 5);
    const vaddr effect = arg_word(rdram, ctx, 6);
    const auto f = [&](Float which) { return value(rdram, v, which); };
    StackFrame frame(rdram, ctx, et::size + jp::puff_tail_size);
    const vaddr t = frame.at(0), tail = frame.at(et::size);
    uint32_t flags = 0x3207;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x40;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x80;
    // The order of the draws matters, since each takes the next value of the random sequence.
    const int32_t life = draw_range(rdram, ctx, 106, 50);
    const int32_t alpha = draw_range(rdram, ctx, 100, 100);
    const float s = 41.0f + 62.0f * draw_unit(rdram, ctx);
    zero_words(rdram, t, et::size / 4);
    zero_words(rdram, tail, jp::puff_tail_size / 4);
    write_f32(rdram, tail, s);
    write_u8(rdram, tail + 0x06, static_cast<uint8_t>(draw_range(rdram, ctx, 4, 4)));
    write_u8(rdram, tail + 0x07, static_cast<uint8_t>(draw_range(rdram, ctx, 4, 4)));
    // Tail values multiplied by s keep their proportion to the puff, whose width and height are
    // also s, between 41 and 103.
    write_f32(rdram, tail + 0x08, (0.25f * draw_unit(rdram, ctx) + f(tail_8)) * s);
    write_f32(rdram, tail + 0x0C, (0.25f * draw_unit(rdram, ctx) + f(tail_c)) * s);
    write_f32(rdram, tail + 0x10, 4.0f);
    write_f32(rdram, tail + 0x14, 0.25f);
    write_u8(rdram, tail + 0x1A, static_cast<uint8_t>(draw_range(rdram, ctx, 4, 4)));
    write_u8(rdram, tail + 0x1B, static_cast<uint8_t>(draw_range(rdram, ctx, 4, 4)));
    write_f32(rdram, tail + 0x1C, (draw_unit(rdram, ctx) * f(tail_1c_scale) + f(tail_1c_base)) * s);
    write_f32(rdram, tail + 0x20, (draw_unit(rdram, ctx) * f(tail_20_scale) + f(tail_20_base)) * s);
    // The floor height found when the emitter was created is handed on, which spares a floor
    // search here for each puff.
    write_f32(rdram, tail + 0x24, load(rdram, effect, jp::floor_height));
    store(rdram, t, et::geometry_set, 0x00200005u);
    store(rdram, t, et::combiner, 0x0C);
    store(rdram, t, et::render_mode, 0x01);
    store(rdram, t, et::timer, static_cast<int16_t>(life));
    store(rdram, t, et::colour_b_alpha, static_cast<uint8_t>(alpha));
    store(rdram, t, et::intensity, 0xFF);
    store(rdram, t, et::animation, 47);
    store(rdram, t, et::fade_start, 30);
    store(rdram, t, et::fade_rate, 8);
    store(rdram, t, et::width, s);
    store(rdram, t, et::height, s);
    write_vec3(rdram, t + et::position, at_point);
    const float k = f(push);
    // Pushed against the given motion, with no vertical part: vx 10 and k 0.5 give -5.
    write_vec3(rdram, t + et::velocity, {-vx * k, 0.0f, -vz * k});
    store(rdram, t, et::vertical_acceleration, (21.0f + 60.0f * draw_unit(rdram, ctx)) * f(fall));
    store(rdram, t, et::flags, flags);
    store(rdram, t, et::colour_mode_a, 5);
    store(rdram, t, et::colour_mode_b, 5);
    store(rdram, t, et::update_callback, 4);
    store(rdram, t, et::expire_callback, -1);
    const vaddr puff = U32(fn::effect_from_template_g255(rdram, ctx, ptr(t), 2u, jp::puff_tail_size));
    if (puff != 0) fn::memcpy(rdram, ctx, into(puff + 0xA8), ptr(tail), jp::puff_tail_size);
}

void alive(uint8_t* rdram, recomp_context* ctx) {
    const vaddr effect = U32(ctx->r4);
    ctx->r2 = load(rdram, effect, jp::refreshed);
    store(rdram, effect, jp::refreshed, uint8_t{0});
}

void end_puffs(uint8_t* rdram, recomp_context* ctx, const Variant& v, vaddr end) {
    const vaddr effect = U32(ctx->r4);
    // Done before the end call, since the owner field has to be read while the effect still
    // exists.
    if (const vaddr owner = load(rdram, effect, jp::owner)) write_u32(rdram, owner + v.puff_slot, 0);
    call_address(rdram, ctx, end, effect);
}

} // namespace

// The refresh bodies store whatever the creator returns, so a 0 from a failed creation means
// another try at the next refresh. The two destroy bodies differ only in the address of the
// routine that ends the effect.
#define GAME_OWNER_COMPANION_BODIES(v)                                                                           \
    RECOMP_FUNC void owner_decal_refresh_##v(uint8_t* rdram, recomp_context* ctx) {                            \
        const vaddr owner = U32(ctx->r4), slot = owner + variant_##v.decal_slot;                                 \
        if (!refresh_companion(rdram, slot, od::refreshed))                                                      \
            write_u32(rdram, slot, U32(fn::owner_decal_create_##v(rdram, ctx, into(owner))));                    \
    }                                                                                                            \
    RECOMP_FUNC void owner_decal_create_##v(uint8_t* rdram, recomp_context* ctx) {                             \
        ctx->r2 = reg_of(create_decal(rdram, ctx, variant_##v, U32(ctx->r4)));                                   \
    }                                                                                                            \
    RECOMP_FUNC void owner_decal_flicker_##v(uint8_t* rdram, recomp_context* ctx) { flicker(rdram, ctx); }      \
    RECOMP_FUNC void owner_decal_release_##v(uint8_t* rdram, recomp_context* ctx) { release(rdram, ctx, variant_##v); } \
    RECOMP_FUNC void joint_puffs_refresh_##v(uint8_t* rdram, recomp_context* ctx) {                            \
        const vaddr owner = U32(ctx->r4), slot = owner + variant_##v.puff_slot;                                  \
        if (!refresh_companion(rdram, slot, jp::refreshed))                                                      \
            write_u32(rdram, slot, U32(fn::joint_puffs_create_##v(rdram, ctx, ptr(load(rdram, owner, oc::character)), into(owner)))); \
    }                                                                                                            \
    RECOMP_FUNC void joint_puffs_create_##v(uint8_t* rdram, recomp_context* ctx) {                             \
        ctx->r2 = reg_of(create_puffs(rdram, ctx, variant_##v, U32(ctx->r4), U32(ctx->r5)));                     \
    }                                                                                                            \
    RECOMP_FUNC void joint_puff_spawn_##v(uint8_t* rdram, recomp_context* ctx) { spawn_puff(rdram, ctx, variant_##v); } \
    RECOMP_FUNC void joint_puffs_alive_##v(uint8_t* rdram, recomp_context* ctx) { alive(rdram, ctx); }          \
    RECOMP_FUNC void joint_puffs_destroy_retire_##v(uint8_t* rdram, recomp_context* ctx) {                     \
        end_puffs(rdram, ctx, variant_##v, fn::destroy_retire_wrap.address);                                             \
    }                                                                                                            \
    RECOMP_FUNC void joint_puffs_destroy_free_##v(uint8_t* rdram, recomp_context* ctx) {                       \
        end_puffs(rdram, ctx, variant_##v, fn::destroy_free_wrap_b.address);                                             \
    }
GAME_OWNER_COMPANION_BODIES(a)
GAME_OWNER_COMPANION_BODIES(b)
#undef GAME_OWNER_COMPANION_BODIES

namespace {
// Ties each function to its console address; the a and b sets are listed apart since each has
// addresses of its own.
const GameFunction functions[] = {
    GAME_FUNC(owner_decal_refresh_a, 0x150C5DC0, 0),
    GAME_FUNC(owner_decal_flicker_a, 0x150C5E0C, 0),
    GAME_FUNC(owner_decal_release_a, 0x150C5EFC, 0),
    GAME_FUNC(joint_puffs_refresh_a, 0x150C5F40, 0),
    GAME_FUNC(joint_puffs_create_a, 0x150C5F94, 0),
    GAME_FUNC(joint_puff_spawn_a, 0x150C60D8, 0),
    GAME_FUNC(joint_puffs_alive_a, 0x150C63EC, 0),
    GAME_FUNC(joint_puffs_destroy_retire_a, 0x150C6410, 0),
    GAME_FUNC(joint_puffs_destroy_free_a, 0x150C6438, 0),
    GAME_FUNC(owner_decal_create_a, 0x150C6460, 0),
    GAME_FUNC(owner_decal_refresh_b, 0x150C66F0, 0),
    GAME_FUNC(owner_decal_flicker_b, 0x150C673C, 0),
    GAME_FUNC(owner_decal_release_b, 0x150C682C, 0),
    GAME_FUNC(joint_puffs_refresh_b, 0x150C6870, 0),
    GAME_FUNC(joint_puffs_create_b, 0x150C68C4, 0),
    GAME_FUNC(joint_puff_spawn_b, 0x150C6A08, 0),
    GAME_FUNC(joint_puffs_alive_b, 0x150C6D1C, 0),
    GAME_FUNC(joint_puffs_destroy_retire_b, 0x150C6D40, 0),
    GAME_FUNC(joint_puffs_destroy_free_b, 0x150C6D68, 0),
    GAME_FUNC(owner_decal_create_b, 0x150C6D90, 0),
};
} // namespace

extern const FunctionTable owner_decal_functions = functions;

} // namespace game
