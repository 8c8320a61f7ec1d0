// Zones that start something on entry and end it once the players have
// left: positioned sounds, effect sets and music layers, with the upkeep
// pass that notices leaving a frame later; effect zones, camera focus
// points and water ripples.
#include <algorithm>

#include "entity_kit.h"
#include "game/emitters/ambient_sets.h"
#include "game/kit.h"
#include "game/audio/character_sounds.h"
#include "game/audio/music_tracks.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block3/explosions.h"
#include "game/behaviours/block3/gunfire.h"
#include "game/debris_effects/falling_streams.h"
#include "game/fire_effects/wall_beams.h"
#include "game/gfx/leaf_maths.h"
#include "game/lights/entity_actions.h"
#include "game/scripting/entity_volumes.h"
#include "game/chardraw/reflections.h"

namespace game {

using namespace entity_kit;

namespace {

// Zone states of kinds 2 and 7 (param_c).
constexpr uint32_t zone_idle = 0, zone_inside = 1, zone_waiting = 2;
constexpr uint32_t no_player = 255;
constexpr vaddr view_target_bytes = 0x800D9EB8;

namespace cam {
inline constexpr uint32_t focus_radius = 0x938, focus_point = 0x93C, focus_present = 0x948, focus_byte = 0x949;
}

constexpr uint32_t drain_sound = 0x66F;
constexpr uint32_t air_value = 0xB2;

// Reports whether the call returned nonzero. The layer functions move to a new zone state only on
// success, so a failed change is tried again.
bool music_volume(uint8_t* rdram, recomp_context* ctx, vaddr e, uint32_t volume, uint32_t channels) {
    return fn::music_set_volume(rdram, ctx, uint32_t{load(rdram, e, ent::sub_kind)}, volume, channels, 0u) != 0;
}

// Writes the entity's position and radius to every camera from 0 to the last index, inclusive. A
// last index of -1 writes nothing. When several focus entities are active, the one visited last
// stays.
void camera_focus(uint8_t* rdram, vaddr e) {
    const int32_t last = read_s32(rdram, last_view_index);
    for (int32_t c = 0; c <= last; c++) {
        const vaddr k = camera_at(rdram, static_cast<uint32_t>(c));
        for (uint32_t a = 0; a < 3; a++) write_f32(rdram, k + cam::focus_point + 4 * a, static_cast<float>(load(rdram, e, ent::pos[a])));
        write_f32(rdram, k + cam::focus_radius, static_cast<float>(load(rdram, e, ent::extent[0])));
        write_u8(rdram, k + cam::focus_present, 1);
        write_u8(rdram, k + cam::focus_byte, static_cast<uint8_t>(load(rdram, e, ent::param_a)));
    }
}

// Finds out that everyone has left without testing positions. A trigger sets the state to inside
// and this pass lowers it to waiting. If the state is still waiting on the next call, no trigger
// came in between and the sound is stopped.
void sound_upkeep(uint8_t* rdram, recomp_context* ctx, vaddr e) {
    const uint32_t state = load(rdram, e, ent::param_c);
    if (state == zone_inside) {
        store(rdram, e, ent::param_c, zone_waiting);
    } else if (state == zone_waiting) {
        fn::sound_stop_at_position(rdram, ctx, load(rdram, e, ent::param_b) >> 16,
                                   static_cast<uint32_t>(load(rdram, e, ent::pos[0])),
                                   static_cast<uint32_t>(load(rdram, e, ent::pos[1])),
                                   static_cast<uint32_t>(load(rdram, e, ent::pos[2])), load(rdram, e, ent::param_a));
        store(rdram, e, ent::param_c, zone_idle);
    }
    // During a cutscene character 0 triggers the zone from here. It must follow the state change
    // above: a state just lowered to waiting goes back to inside, so the sound is not stopped on
    // the next call.
    if (read_u8(rdram, eg::cutscene_flag) == 1 && inside(rdram, ctx, character_at(0), e, false)) {
        fn::entity_sound_trigger(rdram, ctx, into(e));
    }
}

// The low byte of param_b is a countdown, the next byte a slot, and the upper half is kept. With
// state 0, 0x12340302 becomes 0x12340301, and the next call frees slot 3 and leaves 0x12340000. A
// nonzero state ends the countdown at once.
void effect_set_upkeep(uint8_t* rdram, vaddr e) {
    const uint32_t b = load(rdram, e, ent::param_b);
    uint32_t c = b & 0xFF;
    if (c == 0) return;
    c = load(rdram, e, ent::state) == 0 ? c - 1 : 0;
    store(rdram, e, ent::param_b, (b & 0xFFFFFF00) | c);
    if (c != 0) return;
    const uint32_t slot = (b >> 8) & 0xFF;
    // The game's four slots; a slot byte from bad data ends nothing.
    if (slot < ambient_data::set_count) write_u8(rdram, ambient_data::ambient_set_in_use + slot, 0);
    store(rdram, e, ent::param_b, b & 0xFFFF0000);
}

void music_layers_upkeep(uint8_t* rdram, recomp_context* ctx, vaddr e) {
    // A gate goes straight back to idle without restoring the volumes, so the change made on
    // passing it stays and the next trigger can apply it again.
    if (shape_of(rdram, e) == ent::gate) {
        store(rdram, e, ent::param_c, zone_idle);
        return;
    }
    const uint32_t state = load(rdram, e, ent::param_c);
    if (state == zone_inside) {
        store(rdram, e, ent::param_c, zone_waiting);
    } else if (state == zone_waiting && music_volume(rdram, ctx, e, 0, load(rdram, e, ent::param_a)) &&
               music_volume(rdram, ctx, e, 100, load(rdram, e, ent::param_b))) {
        store(rdram, e, ent::param_c, zone_idle);
    }
}

// Lowers the character's value once every 31 ticks or more while it stays in the zone. The tick
// count is a single global byte, so an entry by any character restarts it for all.
void drain_zone(uint8_t* rdram, recomp_context* ctx, vaddr r, uint32_t was_inside_low) {
    if ((was_inside_low & 1) == 0) {
        // Starting at 30 makes the first drain come with the first tick after entry, as 30 + 1
        // reaches 31. Later drains count up from 0.
        write_u8(rdram, eg::effect_zone_ticks, 30);
        fn::sound_play_character_effect(rdram, ctx, drain_sound, into(r), 24000u, 400u, 500u);
    }
    const uint8_t ticks = static_cast<uint8_t>(read_u8(rdram, eg::effect_zone_ticks) + read_u32(rdram, frame_ticks));
    write_u8(rdram, eg::effect_zone_ticks, ticks);
    if (ticks < 31) return;
    uint32_t v = read_u16(rdram, r + air_value);
    // Each step takes 240, but large values drop to 1200 and values up to 240 become 90. From 1000
    // the steps are 760, 520, 280, 40 and 90, where it stays, so this never writes 0.
    v = v > 1440 ? 1200 : v <= 240 ? 90 : v - 240;
    write_u16(rdram, r + air_value, static_cast<uint16_t>(v));
    write_u8(rdram, eg::effect_zone_ticks, 0);
}

} // namespace

namespace entity_kit {

// Called on every pass spent inside. Once the zone is active it only renews the state, which keeps
// the upkeep from ending it, and the volumes are not set again.
void music_layers_enter(uint8_t* rdram, recomp_context* ctx, vaddr e) {
    if (load(rdram, e, ent::param_c) != zone_idle) {
        store(rdram, e, ent::param_c, zone_inside);
        return;
    }
    // The state is left idle if either call fails, so the next pass inside repeats the change.
    if (music_volume(rdram, ctx, e, 100, load(rdram, e, ent::param_a)) && music_volume(rdram, ctx, e, 0, load(rdram, e, ent::param_b))) {
        store(rdram, e, ent::param_c, zone_inside);
    }
}

void music_change_enter(uint8_t* rdram, recomp_context* ctx, vaddr e) {
    const uint32_t old_track = load(rdram, e, ent::sub_kind);
    fn::music_crossfade(rdram, ctx, old_track, load(rdram, e, ent::param_a), load(rdram, e, ent::param_b) & 0xFF);
    // Here param_c holds a channel set, not a zone state as in kinds 2 and 7. Track 0 stands for
    // no old track and has nothing to silence.
    if (old_track != 0) fn::music_set_volume(rdram, ctx, old_track, 0u, load(rdram, e, ent::param_c) & 0xFFFF, 0u);
}

} // namespace entity_kit

// contract: 1 word -> none
RECOMP_FUNC void entity_sound_zones_update(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 0x20);
    const uint32_t count = entity_count(rdram);
    for (uint32_t i = 0; i < count; i++) {
        const vaddr e = entity_at(rdram, i);
        // Shared by kinds 0 and 4, and only for entities whose state is 0.
        const bool focus = load(rdram, e, ent::sub_kind) == 12 && load(rdram, e, ent::state) == 0;
        switch (kind_of(rdram, e)) {
        case 0:
            if (focus) camera_focus(rdram, e);
            break;
        case 2: sound_upkeep(rdram, ctx, e); break;
        case 4:
            // The trigger stores no slot or countdown for sub kind 9, so the low half of its
            // param_b must not be counted down.
            if (load(rdram, e, ent::sub_kind) == 9) break;
            effect_set_upkeep(rdram, e);
            if (focus) camera_focus(rdram, e);
            break;
        case 7: music_layers_upkeep(rdram, ctx, e); break;
        default: break;
        }
    }
}

// Starts the sound only from idle. While the zone is active, a call just sets the state back to
// inside, so standing in it does not start the sound again.
RECOMP_FUNC void entity_sound_trigger(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    if (load(rdram, e, ent::param_c) != zone_idle) {
        store(rdram, e, ent::param_c, zone_inside);
        return;
    }
    const uint32_t sub = load(rdram, e, ent::sub_kind);
    const uint32_t b = load(rdram, e, ent::param_b);
    const uint32_t flags = load(rdram, e, ent::param_a) | (shape_of(rdram, e) == ent::upright_cylinder ? 0x8000u : 0u);
    // param_b carries the sound in its upper half and another argument in its lower half. The sub
    // kind packs two values: 0xE4 gives 100 * 327 = 32700 from the low seven bits, and its top bit
    // selects 0x108 instead of 8.
    fn::sound_play_at_position(rdram, ctx, b >> 16, static_cast<uint32_t>(load(rdram, e, ent::pos[0])),
                               static_cast<uint32_t>(load(rdram, e, ent::pos[1])),
                               static_cast<uint32_t>(load(rdram, e, ent::pos[2])), (sub & 0x7F) * 327, flags,
                               b & 0xFFFF, 0u, 0u, 0u, (sub & 0x80) != 0 ? 0x108u : 8u, 0u);
    store(rdram, e, ent::param_c, zone_inside);
}

RECOMP_FUNC void entity_effect_set_trigger(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const uint32_t p = U32(ctx->r5);
    if (p == no_player) return;
    const uint32_t sub = load(rdram, e, ent::sub_kind);
    const uint32_t b = load(rdram, e, ent::param_b);
    const uint32_t c = b & 0xFF;
    if (c != 0 && sub != 9) {
        // Holding the countdown at 2 or more lets one upkeep bring it to 1 without ending the set,
        // and the next trigger lifts it to 2 again. After the player leaves, a count of 2 lasts
        // two more upkeeps.
        store(rdram, e, ent::param_b, (b & 0xFFFFFF00) | std::max(c, 2u));
        return;
    }
    const auto byte = [&](uint32_t offset) { return uint32_t{read_u8(rdram, e + offset)}; };
    // The byte raises the effect in steps of 16 units: 5 puts it 80 above the entity's position.
    const int32_t y = load(rdram, e, ent::pos[1]) + 16 * static_cast<int32_t>(byte(0x1D));
    const int32_t slot = S32(fn::func_15183290(rdram, ctx, static_cast<uint32_t>(load(rdram, e, ent::pos[0])),
                                               static_cast<uint32_t>(y),
                                               static_cast<uint32_t>(load(rdram, e, ent::pos[2])), byte(0x1B), sub,
                                               static_cast<uint32_t>(load(rdram, e, ent::extent[0])), p,
                                               static_cast<uint32_t>(read_s16(rdram, e + 0x18)), byte(0x1A), byte(0x1C),
                                               load(rdram, e, ent::param_c)));
    // On -1 nothing is stored, so the countdown stays 0 and the next trigger tries again. Sub kind
    // 9 is never recorded, so it makes the call on each trigger.
    if (slot != -1 && sub != 9) {
        // Slot 3 gives a low half of 0x03F0. The count of 240 keeps the set going for that many
        // upkeeps even if the player leaves at once.
        store(rdram, e, ent::param_b, (load(rdram, e, ent::param_b) & 0xFFFF0000) | ((static_cast<uint32_t>(slot) & 0xFF) << 8) | 0xF0);
    }
}

// Sub kinds 1, 2 and 3 need a player index, since they address something per player. The others
// act on any character. Bit 0 of was_low belongs to this entity because the trigger pass shifts
// its mask word before the call.
RECOMP_FUNC void func_150A25D4(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), r = U32(ctx->r5);
    const uint32_t p = U32(ctx->r6);
    const uint32_t was_low = arg_word(rdram, ctx, 5);  // the low half of the word at sp+0x10
    switch (load(rdram, e, ent::sub_kind)) {
    case 1:
        if (p != no_player) fn::scripted_quake_effect(rdram, ctx, p, 255u, 0u);
        break;
    case 2:
        if (p != no_player) {
            // Three bytes per player, so player 2 starts at offset 6. Only the low byte of each
            // parameter is kept.
            const vaddr v = view_target_bytes + 3 * p;
            write_u8(rdram, v, static_cast<uint8_t>(load(rdram, e, ent::param_a)));
            write_u8(rdram, v + 1, static_cast<uint8_t>(load(rdram, e, ent::param_b)));
            write_u8(rdram, v + 2, static_cast<uint8_t>(load(rdram, e, ent::param_c)));
        }
        break;
    case 3:
        if (p != no_player) fn::script_handler_object(rdram, ctx, ptr(r), p, e, read_u8(rdram, e + 0x1B));
        break;
    case 6: drain_zone(rdram, ctx, r, was_low); break;
    case 8: fn::entity_touch_broadcast(rdram, ctx, r, e); break;
    case 9: fn::entity_action_dispatch(rdram, ctx, r, ptr(e)); break;
    case 10: fn::column_hit_test(rdram, ctx, into(r), ptr(e)); break;
    default: break;
    }
}

// Tests each kind 6 entity with state 0 against all 25 character slots and adds a reflection for
// each character that qualifies. It keeps no record of who was inside, so the work is repeated on
// each call.
RECOMP_FUNC void entity_proximity_update(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 0x30);
    const uint32_t count = entity_count(rdram);
    for (uint32_t i = 0; i < count; i++) {
        const vaddr e = entity_at(rdram, i);
        if (load(rdram, e, ent::state) != 0 || kind_of(rdram, e) != 6) continue;
        for (uint32_t s = 0; s < 25; s++) {
            const vaddr r = character_at(s);
            // A slot whose first word is 0 is skipped before its other fields are used.
            if (read_u32(rdram, r) == 0 || read_u8(rdram, r + 5) > 1 || !inside(rdram, ctx, r, e, true)) continue;
            const float x = read_f32(rdram, r + entity_object::pos), y = read_f32(rdram, r + entity_object::pos + 4);
            const float z = read_f32(rdram, r + entity_object::pos + 8);
            // A nonzero sub kind places the reflection under the character, at its floor height
            // and with fixed distances. Sub kind 0 places it at the entity and uses the entity's
            // radius.
            if (load(rdram, e, ent::sub_kind) != 0) {
                fn::char_reflection_add(rdram, ctx, 1u, s, x, read_f32(rdram, r + entity_object::floor), z, 0.0f, 100.0f,
                                        150.0f, 255.0f);
                continue;
            }
            // The difference is cut toward zero, reduced to 16 bits and sign-extended for the
            // register: 12.9 passes 12 and -3.5 passes 0xFFFFFFFD.
            const auto off = [&](float v, uint32_t a) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(static_cast<int32_t>(v - load(rdram, e, ent::pos[a]))))); };
            const int32_t d = S32(fn::dist3d_approx(rdram, ctx, off(x, 0), off(y, 1), off(z, 2)));
            const int32_t radius = load(rdram, e, ent::extent[0]);
            if (d >= radius) continue;
            // The band at the edge is a share of the radius, but at most 100 wide. With radius 500
            // and a share that comes to 150, it runs from 400 to 500.
            const float inner = std::min(static_cast<float>(radius) * read_f32(rdram, eg::ripple_inner_share), 100.0f);
            fn::char_reflection_add(rdram, ctx, 2u, s, static_cast<float>(load(rdram, e, ent::pos[0])),
                                    static_cast<float>(load(rdram, e, ent::pos[1])),
                                    static_cast<float>(load(rdram, e, ent::pos[2])), load(rdram, e, ent::yaw),
                                    static_cast<float>(radius) - inner, static_cast<float>(radius), 255.0f);
        }
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(entity_sound_zones_update, 0x150A09D0, 0),
    GAME_FUNC(entity_proximity_update, 0x150A0D8C, 0),
    GAME_FUNC(entity_sound_trigger, 0x150A23E4, 0),
    GAME_FUNC(entity_effect_set_trigger, 0x150A24C0, 0),
    GAME_FUNC(func_150A25D4, 0x150A25D4, 0),
};
} // namespace

extern const FunctionTable entity_zone_functions = functions;

} // namespace game
