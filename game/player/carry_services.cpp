// Services of the carry kinds and of the items they throw: finding what a
// character carries, dropping the held item, and the numbered spawn kinds
// through which thrown and fired things leave their effects.
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/player/context_actions.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/kernel/standard_library.h"
#include "game/behaviours/block3/explosions.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/characters/character_life.h"
#include "game/chardraw/attachments.h"
#include "game/debris_effects/wavy_ribbons.h"
#include "game/debris_effects/world_impact.h"
#include "game/effects/break_apart.h"
#include "game/lights/light_controllers.h"
#include "game/spray_effects/object_trails.h"
#include "game/spray_effects/spray_debris.h"
#include "game/behaviours/block3/char_effect_spawners.h"
#include "game/fire_effects/char_effect_sets.h"
#include "game/fire_effects/death_impact_effects.h"

namespace game {

namespace {

namespace cr = character_record;
namespace ps = player_state;
namespace cd = context_data;

// Moves raw words instead of floats, so every bit pattern arrives unchanged.
void copy_floats(uint8_t* rdram, vaddr to, vaddr from, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) write_u32(rdram, to + 4 * i, read_u32(rdram, from + 4 * i));
}

// The routines spawn_kind_at reaches through the game's table: each gets
// the object in a0 and the argument block in a1, and finds the two points
// spawn_kind_at set.
template <vaddr Effect>
void effect_at_object(uint8_t* rdram, recomp_context* ctx) {
    // Passes on the object alone; the argument block in a1 is not used by these effects. The
    // template gives each effect address a routine of its own with the signature the spawn table
    // needs.
    call_address(rdram, ctx, Effect, U32(ctx->r4), 255u, 1u);
}

// Hands over the addresses of the two shared points, not copies, so they must still hold this
// spawn's values when the effect reads them.
template <vaddr Effect>
void burst_between_points(uint8_t* rdram, recomp_context* ctx) {
    call_address(rdram, ctx, Effect, U32(ctx->r4), cd::spawn_origin, cd::spawn_ref_pos, 255u, 1u);
}

// Places the impact at the object's current position, with a direction from spawn_origin to
// spawn_ref_pos. That vector is the plain difference and isn't normalised: points 30 apart give a
// length of 30. Mode is the one thing that differs between the two table entries.
template <uint32_t Mode>
void shot_impact(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr position = frame.at(0x20), direction = frame.at(0x30);
    copy_floats(rdram, position, object + cr::pos, 3);
    for (uint32_t i = 0; i < 3; i++)
        write_f32(rdram, direction + 4 * i,
                  read_f32(rdram, cd::spawn_ref_pos + 4 * i) - read_f32(rdram, cd::spawn_origin + 4 * i));
    fn::func_151D3480(rdram, ctx, ptr(position), ptr(direction), nullptr, Mode, 255u, 1u);
}

// Block layout: a pointer at 0, data passed by address from 4, and a word at 0x10, hence the 0x14
// bytes checked. Mode comes from the table entry and not from the block.
template <uint32_t Mode>
void ground_flash(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), block = U32(ctx->r5);
    // The flash's kind and colour come from the block; without one there is nothing to show.
    if (!in_ram(block, 0x14)) return;
    fn::char_ground_flash(rdram, ctx, ptr(object), ptr(read_u32(rdram, block)), ptr(block + 4), Mode,
                          read_u32(rdram, block + 0x10), 255u, 1u);
}

} // namespace

// Fills a descriptor in the stack frame, centred on the object's current position, and hands it to
// the spray spawner. The descriptor lives just for this call.
RECOMP_FUNC void spawn_spray_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x80);
    const vaddr d = frame.at(0x18);
    // half writes a 16-bit field, negative values included. value copies word n of the constant
    // table as raw bits, so its second argument is an index and not the value stored.
    const auto half = [&](uint32_t at, int16_t v) { write_u16(rdram, d + at, static_cast<uint16_t>(v)); };
    const auto value = [&](uint32_t at, uint32_t n) { write_u32(rdram, d + at, read_u32(rdram, cd::spray_burst_values + 4 * n)); };
    half(0x00, 3);
    copy_floats(rdram, d + 0x04, object + cr::pos, 3);
    half(0x10, 90);
    value(0x14, 0);
    half(0x18, 0);
    half(0x1A, 255);
    half(0x1C, -64);
    half(0x1E, 40);
    value(0x20, 1);
    value(0x24, 2);
    for (const uint32_t at : {0x30u, 0x34u, 0x38u, 0x48u}) write_f32(rdram, d + at, 0.0f);
    value(0x3C, 3);
    value(0x40, 4);
    value(0x44, 5);
    write_f32(rdram, d + 0x4C, -4.0f);
    write_f32(rdram, d + 0x50, 8.0f);
    write_u8(rdram, d + 0x54, 0);
    write_u8(rdram, d + 0x55, 0);
    half(0x56, 50);
    half(0x58, 25);
    fn::spray_burst_spawn(rdram, ctx, ptr(d), 1u, 255u, 1u);
}

RECOMP_FUNC void spawn_light_flash(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr light = frame.at(0x30), point = frame.at(0x38), fade = frame.at(0x48);
    // The light description takes five bytes here, the point three whole-number words and the fade
    // four words; the offsets keep them from overlapping.
    write_u8(rdram, light, 2);
    write_u8(rdram, light + 1, 15);
    write_u16(rdram, light + 2, 300);
    write_u8(rdram, light + 4, 5);
    // Positions are truncated to whole numbers. The 50 is added to the height before that, so 10.9
    // becomes 60.
    write_u32(rdram, point, U32(trunc_w_s(load(rdram, object, cr::pos[0]))));
    write_u32(rdram, point + 4, U32(trunc_w_s(load(rdram, object, cr::pos[1]) + 50.0f)));
    write_u32(rdram, point + 8, U32(trunc_w_s(load(rdram, object, cr::pos[2]))));
    const vaddr made = U32(fn::light_at_position(rdram, ctx, ptr(light), ptr(point), 0u, 255u, 255u, 90u, 255u, 0u, 16u, 255u, 1u));
    // Without a light there is nothing to fade. The size 0x28 covers the 16 bytes copied to offset
    // 0x18 at the end.
    if (!in_ram(made, 0x28)) return;
    write_f32(rdram, fade, 0.0f);
    write_f32(rdram, fade + 4, 80.0f);
    write_f32(rdram, fade + 8, 0.0f);
    write_u32(rdram, fade + 12, read_u32(rdram, cd::light_flash_fade));
    fn::memcpy(rdram, ctx, into(made + 0x18), ptr(fade), 16u);
}

RECOMP_FUNC void spawn_spray_and_lit(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    fn::object_trail_flash(rdram, ctx, ptr(object), 255u, 1u);
    fn::object_trail_create(rdram, ctx, ptr(object), 255u, 1u);
}

RECOMP_FUNC void spawn_handler_object(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), block = U32(ctx->r5);
    const vaddr made = U32(fn::spawn_simple_object(rdram, ctx, 10u, 7u, 35u, 0xFFFFFFFFu, 1u, 33u, 16u, 255u, 1u));
    // The payload goes to 0x28 and is 16 bytes long, so the object must be in memory up to 0x38.
    if (!in_ram(made, 0x38)) return;
    // The payload is put together in the frame and copied in whole; the
    // three bytes after the id are 0.
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr payload = frame.at(0x18);
    write_u32(rdram, payload, object);
    // Memory is big-endian, so the shift puts the id in the first byte of the word: id 5 is stored
    // as 05 00 00 00.
    write_u32(rdram, payload + 4, uint32_t{load(rdram, object, cr::id)} << 24);
    // The block is optional; without one its eight bytes are filled with 0, so no leftover stack
    // contents reach the object.
    for (uint32_t i = 0; i < 8; i++) write_u8(rdram, payload + 8 + i, in_ram(block, 8) ? read_u8(rdram, block + i) : 0);
    fn::memcpy(rdram, ctx, into(made + 0x28), ptr(payload), 16u);
}

// Runs the hit effect for each character whose bit is set in the last projectile hit result: mask
// 5 reaches slots 0 and 2. The loop ends early once no bits are left.
RECOMP_FUNC void spawn_hit_effects_on_mask(uint8_t* rdram, recomp_context* ctx) {
    uint32_t mask = read_u32(rdram, cd::projectile_hit_result);
    // Bits past the last record name no character.
    for (uint32_t slot = 0; mask != 0 && slot < character_data::slot_count; slot++, mask >>= 1)
        if (mask & 1)
            fn::func_15137610(rdram, ctx, ptr(character_of_slot(slot)), ptr(cd::spawn_origin), ptr(cd::spawn_ref_pos), nullptr,
                              255u, 1u);
}

// Hands over a small block with the object's address and, at offset 4, its id. Just one byte is
// written there; the three after it are not set.
RECOMP_FUNC void spawn_lit_object_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr block = frame.at(0x20);
    write_u32(rdram, block, object);
    write_u8(rdram, block + 4, load(rdram, object, cr::id));
    fn::lit_object_with_effect(rdram, ctx, ptr(block), 0u, 8u, 255u, 1u);
}

RECOMP_FUNC void spawn_debris_effect(uint8_t* rdram, recomp_context* ctx) {
    fn::streak_create(rdram, ctx, ptr(U32(ctx->r4)), nullptr, 1u, 255u, 1u);
}

RECOMP_FUNC void spawn_joint_effect(uint8_t* rdram, recomp_context* ctx) { effect_at_object<fn::char_joint_effect_event.address>(rdram, ctx); }
RECOMP_FUNC void spawn_burst_effect_b(uint8_t* rdram, recomp_context* ctx) { burst_between_points<fn::func_151BB61C.address>(rdram, ctx); }
RECOMP_FUNC void spawn_burst_effect(uint8_t* rdram, recomp_context* ctx) { burst_between_points<fn::midpoint_impact_effect.address>(rdram, ctx); }
RECOMP_FUNC void spawn_shot_impact(uint8_t* rdram, recomp_context* ctx) { shot_impact<0>(rdram, ctx); }
RECOMP_FUNC void spawn_lit_light_pair(uint8_t* rdram, recomp_context* ctx) { effect_at_object<fn::lit_object_light_pair.address>(rdram, ctx); }
RECOMP_FUNC void spawn_shot_impact_b(uint8_t* rdram, recomp_context* ctx) { shot_impact<1>(rdram, ctx); }
RECOMP_FUNC void spawn_ground_flash_a(uint8_t* rdram, recomp_context* ctx) { ground_flash<1>(rdram, ctx); }
RECOMP_FUNC void spawn_ground_flash_b(uint8_t* rdram, recomp_context* ctx) { ground_flash<2>(rdram, ctx); }

// Returns the first character of the given type owned by the carrier, or 0 if there is none.
// Further matches in higher slots are ignored, and so are slots from searched_slots on.
void char_find_carried_of_type(uint8_t* rdram, recomp_context* ctx) {
    const vaddr carrier = U32(ctx->r4);
    const uint8_t type = U32(ctx->r5) & 0xFF;
    // Owners are stored as slot + 1, so a carrier in slot 3 is looked up as 4 and an owner of 0
    // matches nobody.
    const uint32_t mark = slot_of_character(carrier) + 1;
    ctx->r2 = 0;
    for (uint32_t slot = 0; slot < character_data::searched_slots; slot++) {
        const vaddr c = character_of_slot(slot);
        // Records with a zero class word are passed over, whatever type and owner they still hold.
        if (load(rdram, c, cr::class_word) != 0 && load(rdram, c, cr::type) == type && load(rdram, c, cr::owner) == mark) {
            ctx->r2 = c;
            return;
        }
    }
}

// Turns the held attachment into a spawned thing: finds the point to drop it from, spawns kind 11
// there, detaches the item and updates the player's count. If the attachment isn't there it
// returns before changing anything.
void player_drop_held_item(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const uint8_t type = load(rdram, r, cr::type);
    // The same kind number is used to look for the attachment and to detach it, so both must
    // follow the type.
    const uint32_t kind = type == 117 || type == 177 ? 100 : 44;
    if (fn::char_find_attachment(rdram, ctx, ptr(r), kind, 0u) == 0) return;
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr point = frame.at(0x18), block = frame.at(0x28);
    // Uses the joint data at 0x100 for the drop point; a character without joints drops from its
    // own position.
    if (const vaddr joints = load(rdram, r, cr::joints); joints != 0)
        fn::joint_point_to_world(rdram, ctx, nullptr, into(point), ptr(joints + 0x100));
    else
        copy_floats(rdram, point, r + cr::pos, 3);
    // Block layout: the character at 0, the point at 4 to 0xF, and the character's slot + 1 at
    // 0x10, the same form the owner field uses.
    write_u32(rdram, block, r);
    copy_floats(rdram, block + 4, point, 3);
    write_u32(rdram, block + 0x10, slot_of_character(r) + 1);
    fn::spawn_kind_at(rdram, ctx, ptr(r), 11u, ptr(block));
    fn::char_detach(rdram, ctx, ptr(r), kind);
    // Characters without a player state skip this. The count stops at 0 instead of wrapping, while
    // the action phase is reset whatever the count was.
    if (const vaddr p = load(rdram, r, cr::player_state); in_ram(p, ps::size)) {
        if (const uint8_t n = load(rdram, p, ps::item_count); n > 0) store(rdram, p, ps::item_count, n - 1);
        store(rdram, p, ps::action_phase, 0);
    }
}

// Entry point for the numbered spawns: sets the two shared points, then calls the kind's routine
// from the table. The points are globals and the next spawn overwrites them.
void spawn_kind_at(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), block = U32(ctx->r6);
    const uint32_t kind = U32(ctx->r5);
    // Kinds beyond the table are ignored before the shared points are touched.
    if (kind >= cd::spawn_kinds) return;
    // The origin is the object's previous position, not its current one. Both points must be set
    // before the call because the burst, impact and hit routines read them from here instead of
    // taking them as arguments.
    copy_floats(rdram, cd::spawn_origin, object + cr::prev_pos, 3);
    copy_floats(rdram, cd::spawn_ref_pos, cd::projectile_last_pos, 3);
    // An empty entry spawns nothing, though the points have changed by then. The block came in as
    // the third argument and goes on as the routine's second.
    if (const vaddr routine = read_u32(rdram, cd::spawn_routines + 4 * kind); routine != 0)
        call_address(rdram, ctx, routine, object, block);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(player_drop_held_item, 0x15063B64, 0),
    GAME_FUNC(char_find_carried_of_type, 0x15063C60, 0),
    GAME_FUNC(spawn_spray_burst, 0x1506A5F0, 0),
    GAME_FUNC(spawn_joint_effect, 0x1506A6FC, 0),
    GAME_FUNC(spawn_burst_effect_b, 0x1506A724, 0),
    GAME_FUNC(spawn_burst_effect, 0x1506A760, 0),
    GAME_FUNC(spawn_shot_impact, 0x1506A79C, 0),
    GAME_FUNC(spawn_lit_light_pair, 0x1506A83C, 0),
    GAME_FUNC(spawn_light_flash, 0x1506A864, 0),
    GAME_FUNC(spawn_shot_impact_b, 0x1506A968, 0),
    GAME_FUNC(spawn_spray_and_lit, 0x1506AA08, 0),
    GAME_FUNC(spawn_handler_object, 0x1506AA48, 0),
    GAME_FUNC(spawn_hit_effects_on_mask, 0x1506AAE0, 0),
    GAME_FUNC(spawn_ground_flash_a, 0x1506AB7C, 0),
    GAME_FUNC(spawn_ground_flash_b, 0x1506ABC4, 0),
    GAME_FUNC(spawn_lit_object_effect, 0x1506AC0C, 0),
    GAME_FUNC(spawn_debris_effect, 0x1506AC58, 0),
    GAME_FUNC(spawn_kind_at, 0x1506AC8C, 0),
};
} // namespace
extern const FunctionTable carry_service_functions{functions};

} // namespace game
