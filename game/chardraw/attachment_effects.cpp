// What attachments do to their owners: the start and stop effects of their
// models, the owner joints they hide, and the update handlers of the
// game's handler table.
#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/characters/player_stats.h"
#include "game/gfx/leaf_maths.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/model_assets.h"
#include "game/chardraw/pose.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/player/player_state.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/audio/character_sounds.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/block2/attachment_trail.h"
#include "game/behaviours/block2/ground_spray.h"
#include "game/behaviours/block4/aim_beams.h"
#include "game/behaviours/block4/level_entity_handlers.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/debris_effects/joint_ribbons.h"
#include "game/fire_effects/char_effect_sets.h"
#include "game/lights/light_controllers.h"
#include "game/scripting/bot_board.h"

#include <algorithm>

namespace game {

namespace ca = char_attachment;
namespace cr = character_record;
namespace ps = player_state;

namespace attachment_effect_data {
inline constexpr vaddr model141_textures = 0x80090228;   // two words, game data
inline constexpr vaddr cycle_textures = 0x800902BC;      // three words
inline constexpr vaddr blink_textures = 0x800902FC;      // two words
inline constexpr vaddr texture_rate = 0x800970DC;        // float
inline constexpr vaddr no_water_marker = 0x80097B68;     // float
} // namespace attachment_effect_data

using namespace attachment_effect_data;
using character_frame::frame_ticks;
using character_frame::time_divisor;
using character_frame::scene_running;
using character_frame::multiplayer_active;

namespace {

struct JointMask {
    uint8_t model;
    uint32_t bits;
};
// Bit j stands for joint j, as char_joints_collapse_hidden reads it: 0x6000 is joints 13 and 14,
// 0xE00 is joints 9 to 11, and 0x70 is joints 4 to 6.
constexpr JointMask hidden_joint_masks[] = {{94, 0x6000}, {133, 0x6000}, {143, 0xE00}, {144, 0x70}};

// Models without an entry give 0, so the default cases of the start and stop effects leave the
// owner's mask unchanged for them.
uint32_t joint_mask_of(uint8_t model) {
    for (const JointMask& m : hidden_joint_masks) {
        if (m.model == model) return m.bits;
    }
    return 0;
}

// Added when model 90 starts and subtracted when it stops; both sides use this constant so that
// the pair cancels out.
constexpr uint32_t counter_raise = 170;

void raise_player_counter(uint8_t* rdram, vaddr owner, int32_t by) {
    const vaddr p = load(rdram, owner, cr::player_state);
    if (p != 0) store(rdram, p, ps::extra_height, load(rdram, p, ps::extra_height) + by);
}

// The message block naming an owner: its address, then its id at +4.
vaddr owner_block(uint8_t* rdram, const StackFrame& frame, vaddr owner) {
    // The block lies in the caller's stack frame, so its address is good only while that frame
    // exists. The owner's address and the id byte take 5 bytes from 0x18, which fits the 0x20
    // bytes reserved in func_15031C14.
    const vaddr b = frame.at(0x18);
    write_u32(rdram, b, owner);
    write_u8(rdram, b + 4, load(rdram, owner, cr::id));
    return b;
}

bool cutscene(uint8_t* rdram) { return read_u8(rdram, scene_running) == 1; }

} // namespace

// Start effect, chosen by the record's model. What is begun here is ended by the matching case in
// func_15031C14, so a model added to one switch usually needs a case in the other. Models without
// a case of their own hide the owner's joints through the mask.
RECOMP_FUNC void func_15031A50(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), owner = U32(ctx->r5);
    const uint8_t model = load(rdram, r, ca::model);
    switch (model) {
    case 29: fn::joint_handler_create(rdram, ctx, ptr(owner), 0u, 2u, 255u, 1u); break;
    case 55: fn::char_draw_handler_object_b(rdram, ctx, ptr(owner)); break;
    case 61: fn::char_sprite_handler(rdram, ctx, ptr(owner), 255u, 1u); break;
    case 73: fn::char_light_random(rdram, ctx, ptr(owner), 255u, 1u); break;
    case 90: raise_player_counter(rdram, owner, counter_raise); break;
    case 93:
        fn::char_attachment_lit_sound(rdram, ctx, ptr(owner), 255u, 1u);
        fn::char_draw_handler_object(rdram, ctx, ptr(owner), 255u, 1u);
        break;
    case 130: fn::joint_handler_create(rdram, ctx, ptr(owner), 6u, 0xFFFFFFFFu, 255u, 1u); break;
    case 141: {
        const bool low = static_cast<int32_t>(fn::func_150859AC(rdram, ctx, 0u, 6u)) < 100;
        // Only the low half of the chosen word is stored as the texture.
        store(rdram, r, ca::texture_a, read_u32(rdram, model141_textures + (low ? 0 : 4)) & 0xFFFF);
        break;
    }
    default:
        store(rdram, owner, cr::zone_off_mask, load(rdram, owner, cr::zone_off_mask) | joint_mask_of(model));
        break;
    }
}

// Stop effect. The record names its owner by id, so the owner is looked up first, and nothing is
// sent or restored when the lookup gives 0.
RECOMP_FUNC void func_15031C14(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const vaddr owner = U32(fn::char_lookup(rdram, ctx, U32(load(rdram, r, ca::owner_id))));
    if (owner == 0) return;
    StackFrame frame(rdram, ctx, 0x20);
    const uint8_t model = load(rdram, r, ca::model);
    switch (model) {
    case 26: case 27: case 95: case 101: case 102: fn::broadcast_event_code60(rdram, ctx, ptr(owner)); break;
    case 29: case 130: fn::broadcast_event_code61(rdram, ctx, ptr(owner)); break;
    case 55: case 75: case 76:
        // The callback address, record and owner are the same three values that start_sound
        // passes, which is how the sound of this one attachment is picked out.
        fn::sound_stop_positional_by_owner(rdram, ctx, fn::attach_sound_callback.address, r, owner);
        if (model == 55) fn::broadcast_event_code72(rdram, ctx, ptr(owner));
        break;
    case 61: fn::broadcast_event_code59(rdram, ctx, ptr(owner)); break;
    case 73: fn::light_controllers_message(rdram, ctx, 16u, 41u, owner_block(rdram, frame, owner)); break;
    case 90: raise_player_counter(rdram, owner, -static_cast<int32_t>(counter_raise)); break;
    case 93: {
        const vaddr block = owner_block(rdram, frame, owner);
        fn::broadcast_event_b(rdram, ctx, ptr(block), 46u);
        fn::broadcast_event(rdram, ctx, ptr(block), 47u);
        break;
    }
    default:
        // Clears just the bits that the start effect set for this model; bits outside its mask
        // stay.
        store(rdram, owner, cr::zone_off_mask, load(rdram, owner, cr::zone_off_mask) & ~joint_mask_of(model));
        break;
    }
    // This depends on the set, not the model, and comes in addition to the case above. The first
    // message is also the one attach_handler_flash sends when it switches its effect off, so an
    // attachment removed while its effect is on still ends it.
    const uint8_t set = load(rdram, r, ca::set);
    if (set == 22 || set == 99 || set == 137) {
        fn::broadcast_message4_code26(rdram, ctx, ptr(owner));
        fn::broadcast_event_code60(rdram, ctx, ptr(owner));
    }
}

// Zeroes the upper 3x3 part of each hidden joint's 4x4 matrix. The last row at byte 48 is left
// alone, so the joint keeps its position while everything drawn with it shrinks to a point. The
// matrices are changed in place, so they have to be built again before a joint can reappear.
RECOMP_FUNC void char_joints_collapse_hidden(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr m = load(rdram, c, cr::joints);
    const uint32_t hidden = load(rdram, c, cr::zone_off_mask);
    if (m == 0 || hidden == 0) return;
    const int32_t n = static_cast<int32_t>(fn::func_1502DB20(rdram, ctx, U32(load(rdram, c, cr::type))));
    // The mask has 32 bits, so joints above 31 can't be hidden, and the cap also keeps the shift
    // below the word's width. A joint count of 0 starts at -1 and does nothing.
    for (int32_t j = std::min(n - 1, 31); j >= 0; j--) {
        if ((hidden >> j & 1) == 0) continue;
        for (uint32_t row = 0; row < 3; row++) {
            // A matrix takes 64 bytes and a row 16: joint 13, row 1, column 2 lies at 832 + 16 + 8
            // = 856.
            for (uint32_t col = 0; col < 3; col++) write_f32(rdram, m + 64 * U32(j) + 16 * row + 4 * col, 0.0f);
        }
    }
}

// Applies the joint masks of all searched character slots. A slot with a zero class word is
// skipped, and nothing is touched while the game is paused.
RECOMP_FUNC void chars_secondary_pass(uint8_t* rdram, recomp_context* ctx) {
    if (read_u8(rdram, game_paused) != 0) return;
    for (uint32_t s = 0; s < character_data::searched_slots; s++) {
        const vaddr c = character_of_slot(s);
        if (load(rdram, c, cr::class_word) != 0 && load(rdram, c, cr::zone_off_mask) != 0) {
            fn::char_joints_collapse_hidden(rdram, ctx, ptr(c));
        }
    }
}

// The update handlers: (record, owner) -> 0 keeps the attachment.

namespace {

// The fourth set-tile-size command of a display list, or 0. The game's
// models always hold four; a list without them is not scanned beyond its end.
vaddr fourth_tile_size(uint8_t* rdram, vaddr list) {
    uint32_t seen = 0;
    // The scan also gives up after 0x10000 bytes, or 8192 commands of 8 bytes, in case neither a
    // fourth match nor an end command turns up. It runs straight through memory and does not
    // follow calls to other lists.
    for (vaddr at = list; at != 0 && seen < 4 && at - list < 0x10000; at += 8) {
        const uint32_t op = read_u32(rdram, at) >> 24;
        // 0xDF is the end command of the display list format and 0xF2 sets a tile size; the opcode
        // is the top byte of the first word.
        if (op == 0xDF) return 0;
        if (op == 0xF2 && ++seen == 4) return at;
    }
    return 0;
}

float anim_time(uint8_t* rdram, vaddr state) { return load(rdram, state, anim_state::frame); }

// `handler_word`/`handler_word2` and the handler result.
int32_t word1(uint8_t* rdram, vaddr r) { return load(rdram, r, ca::handler_word); }
int32_t word2(uint8_t* rdram, vaddr r) { return load(rdram, r, ca::handler_word2); }

// Hands over attach_sound_callback with the record and owner, which the callback later reads back
// from the sound's slot to move or end the sound.
gpr start_sound(uint8_t* rdram, recomp_context* ctx, uint32_t id, vaddr r, vaddr owner) {
    // Coordinates are cut to whole numbers and passed as 16 bits, so -5.7 becomes -5 and goes out
    // as 0xFFFB.
    const auto whole = [&](uint32_t i) { return U32(trunc_w_s(load(rdram, owner, cr::pos[i]))) & 0xFFFF; };
    return fn::sound_play_at_position(rdram, ctx, id, whole(0), whole(1), whole(2), 32000u, 1000u, 500u,
                                      fn::attach_sound_callback.address, r, owner, 0u, 0u);
}

} // namespace

RECOMP_FUNC void attach_handler_texture_cycle(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const int32_t p = word1(rdram, r);
    // Runs through the three textures and back: the counter values 0 to 5 give the indices 0, 1,
    // 2, 2, 1, 0. The counter moves one step per call, whatever the tick count.
    const int32_t index = p < 3 ? p : 5 - p;
    store(rdram, r, ca::texture_a, read_u32(rdram, cycle_textures + 4 * U32(index)) & 0xFFFF);
    store(rdram, r, ca::handler_word, p + 1 >= 6 ? 0 : p + 1);
    ctx->r2 = 0;
}

// Counts ticks in handler_word and flips handler_word2 between 0 and 1 once 16 have gathered. The
// counter restarts at 0 and drops any excess: 15 plus 2 ticks gives 17, a flip, and then 0.
RECOMP_FUNC void attach_handler_texture_blink(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    int32_t t = word1(rdram, r) + static_cast<int32_t>(read_u32(rdram, frame_ticks));
    if (t >= 16) {
        t = 0;
        store(rdram, r, ca::handler_word2, word2(rdram, r) == 0 ? 1 : 0);
    }
    store(rdram, r, ca::handler_word, t);
    // handler_word2 is read again here so that a flip made just above shows in the same call.
    store(rdram, r, ca::texture_a, read_u32(rdram, blink_textures + 4 * U32(word2(rdram, r) & 1)) & 0xFFFF);
    ctx->r2 = 0;
}

// Sets a tile offset in the model's display list from the owner's animation. The factor f is 1 in
// animation 85 and 0 in 86; in others it falls with the animation time from 0 to 120 and is 0
// outside that span.
RECOMP_FUNC void attach_handler_texture_by_anim(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), owner = U32(ctx->r5);
    ctx->r2 = 0;
    const vaddr state = load(rdram, owner, cr::anim_state), lists = load(rdram, r, ca::lists);
    if (state == 0 || lists == 0 || read_u32(rdram, lists) == 0) return;
    const uint16_t anim = load(rdram, owner, cr::anim_id);
    float f = 0.0f;
    if (anim == 85) {
        f = 1.0f;
    } else if (anim != 86) {
        const float t = anim_time(rdram, state);
        if (t >= 0.0f && t <= 120.0f) f = 1.0f - t * read_f32(rdram, texture_rate);
    }
    if (const vaddr tile = fourth_tile_size(rdram, read_u32(rdram, lists))) {
        // The first word is rebuilt whole: the upper coordinate is fixed at 2 and the lower one
        // runs from 2 at f = 0 to 27 at f = 1. The second word of the command is not changed.
        write_u32(rdram, tile, 0xF2002000 | (U32(trunc_w_s(25.0f * f + 2.0f)) & 0xFFF));
    }
}

// Moves the texture window of model 55 back by 100 units per call by rewriting its tile size
// command in place. The position is kept in the command itself, so no field of the record is
// needed.
RECOMP_FUNC void attach_texture_scroll_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    ctx->r2 = 0;
    const vaddr lists = load(rdram, r, ca::lists);
    if (load(rdram, r, ca::model) != 55 || lists == 0 || read_u32(rdram, lists) == 0) return;
    const vaddr tile = fourth_tile_size(rdram, read_u32(rdram, lists));
    if (tile == 0) return;
    const uint32_t w0 = read_u32(rdram, tile), w1 = read_u32(rdram, tile + 4);
    // Adds or subtracts the size once at most, so the value must lie within one size of the valid
    // range. With a width of 128, 20 - 100 = -80 becomes 48.
    const auto wrap = [](int32_t v, int32_t size) {
        if (v >= size) v -= size;
        if (v < 0) v += size;
        return U32(v) & 0xFFF;
    };
    // The size is derived from the far corner in the second word, each field plus 2, so a field of
    // 126 gives 128.
    const int32_t width = static_cast<int32_t>(w1 >> 12 & 0xFFF) + 2, height = static_cast<int32_t>(w1 & 0xFFF) + 2;
    const uint32_t s = wrap(static_cast<int32_t>(w0 >> 12 & 0xFFF) - 100, width);
    // The second coordinate is not scrolled, only brought into range.
    const uint32_t t = wrap(static_cast<int32_t>(w0 & 0xFFF), height);
    write_u32(rdram, tile, 0xF2000000 | s << 12 | t);
}

// The owner's held field picks the animation, with 255 meaning no change, and the instance then
// takes over the owner's frame so that both move in step.
RECOMP_FUNC void attach_handler_follow_anim_index(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), owner = U32(ctx->r5);
    ctx->r2 = 0;
    const vaddr inst = load(rdram, r, ca::instance);
    if (inst == 0) return;
    const uint32_t index = load(rdram, owner, cr::held) & 0xFF;
    if (index != 255) fn::model_instance_set_animation(rdram, ctx, into(inst), 0u, index, 1.0f, 0.0f, 1u);
    if (const vaddr state = load(rdram, owner, cr::anim_state)) {
        float t = anim_time(rdram, state);
        const float end = load(rdram, inst, anim_state::frame_count);
        // The owner's animation may be longer than the attachment's, so the frame is held on the
        // last one: with 20 frames, 35 becomes 19.
        if (t >= end) t = end - 1.0f;
        store(rdram, inst, anim_state::frame, t);
    }
    // Calls made through the same context can leave their own result in r2, so the value that
    // keeps the attachment is written again.
    ctx->r2 = 0;
}

// Starts animation 0 while bit 0x8000 of the instance's animation field is clear, then asks for
// removal at the last frame: with 30 frames the result turns 1 at frame 29. A record without an
// instance is kept.
RECOMP_FUNC void attach_handler_play_once(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    ctx->r2 = 0;
    const vaddr inst = load(rdram, r, ca::instance);
    if (inst == 0) return;
    if ((load(rdram, inst, anim_state::anim) & 0x8000) == 0) {
        fn::model_instance_set_animation(rdram, ctx, into(inst), 0u, 0u, 1.0f, 0.0f, 1u);
    }
    ctx->r2 = anim_time(rdram, inst) >= load(rdram, inst, anim_state::frame_count) - 1.0f ? 1 : 0;
}

RECOMP_FUNC void attach_handler_spin(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), owner = U32(ctx->r5);
    ctx->r2 = 0;
    if (load(rdram, owner, cr::sub_kind) != 5) return;
    const uint8_t model = load(rdram, r, ca::model);
    if (model == 39 || model == 53) {
        store(rdram, r, ca::joint, 0);
        // Scaling by the tick count keeps the turning speed independent of the frame rate: 2 ticks
        // add 5460.
        store(rdram, r, ca::spin, load(rdram, r, ca::spin) + read_u32(rdram, frame_ticks) * 2730u);
    } else if (model == 41) {
        store(rdram, r, ca::joint, 0);
    }
}

// Removes the attachment when the owner's water field is set, resetting the player's action phase
// as well. Otherwise it only hides or shows it through alpha. A cutscene leaves everything as it
// was.
RECOMP_FUNC void attach_handler_water_hide(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), owner = U32(ctx->r5);
    ctx->r2 = 0;
    if (cutscene(rdram)) return;
    if (load(rdram, owner, cr::water) != 0) {
        if (const vaddr p = load(rdram, owner, cr::player_state)) store(rdram, p, ps::action_phase, 0);
        ctx->r2 = 1;
        return;
    }
    const float level = load(rdram, owner, cr::water_y);
    // The marker value counts as dry at any height. Otherwise the owner must be at least 300 above
    // the water: at level 100 the attachment is hidden at height 399 and visible at 400.
    const bool dry = level == read_f32(rdram, no_water_marker) || !(load(rdram, owner, cr::pos[1]) < level + 300.0f);
    store(rdram, r, ca::alpha, dry ? 255 : 0);
}

// Removes the attachment after 30 ticks on dry ground. The timer goes back to 30 whenever the
// owner is in water or the water is not below the floor, so only an unbroken dry spell counts. At
// 2 ticks per call the fifteenth call removes it.
RECOMP_FUNC void attach_handler_dry_timer(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), owner = U32(ctx->r5);
    ctx->r2 = 0;
    if (cutscene(rdram)) return;
    if (load(rdram, owner, cr::water) != 0 || !(load(rdram, owner, cr::water_y) < load(rdram, owner, cr::floor_y))) {
        store(rdram, r, ca::handler_word, 30);
        return;
    }
    const uint32_t ticks = read_u32(rdram, frame_ticks);
    const int32_t left = word1(rdram, r);
    // The tick count is unsigned and the remaining time signed; comparing in 64 bits keeps a
    // negative remainder from turning into a huge positive one.
    if (static_cast<int64_t>(ticks) < left) {
        store(rdram, r, ca::handler_word, left - static_cast<int32_t>(ticks));
    } else {
        ctx->r2 = 1;
    }
}

// Keeps only model 17, and that only during the listed owner animations; any other model using
// this handler is removed at once.
RECOMP_FUNC void attach_handler_anim_whitelist(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), owner = U32(ctx->r5);
    const uint16_t a = load(rdram, owner, cr::anim_id);
    const bool lives = load(rdram, r, ca::model) == 17 && (a == 61 || a == 62 || a == 65 || a == 217 || a == 312 || a == 313);
    ctx->r2 = lives ? 0 : 1;
}

RECOMP_FUNC void attach_handler_owner_state3(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = load(rdram, U32(ctx->r5), cr::sub_kind) == 3 ? 1 : 0;
}

namespace {

// Keeps the attachment while the player's action kind is one of the two given, during phase 3, in
// cutscenes and for owners without a player state. In all other cases it resets the phase and asks
// for removal. A handler with a single kind passes it twice.
gpr weapon_handler(uint8_t* rdram, vaddr owner, uint8_t kind, uint8_t other) {
    const vaddr p = load(rdram, owner, cr::player_state);
    if (cutscene(rdram) || p == 0) return 0;
    const uint8_t held = load(rdram, p, ps::action_kind);
    if (held == kind || held == other || load(rdram, p, ps::action_phase) == 3) return 0;
    store(rdram, p, ps::action_phase, 0);
    return 1;
}

} // namespace

RECOMP_FUNC void attach_handler_weapon9(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = weapon_handler(rdram, U32(ctx->r5), 9, 9);
}

RECOMP_FUNC void attach_handler_weapon12(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = weapon_handler(rdram, U32(ctx->r5), 12, 22);
}

RECOMP_FUNC void attach_handler_flash(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), owner = U32(ctx->r5);
    ctx->r2 = 0;
    const vaddr p = load(rdram, owner, cr::player_state);
    if (p == 0) return;
    const uint8_t set = load(rdram, r, ca::set);
    const uint16_t a = load(rdram, owner, cr::anim_id);
    // The set decides both the effect kind and the owner animations that allow it: 22 gives kind
    // 4, 137 gives kind 6, and the rest use kind 5 with animation 343.
    uint32_t kind = 5;
    bool condition = a == 343;
    if (set == 22) {
        kind = 4;
        condition = a == 357;
    } else if (set == 137) {
        kind = 6;
        condition = (a == 545 || a == 547 || a == 795) && load(rdram, p, ps::aim_look) == 2;
    }
    const bool armed = (load(rdram, p, ps::buttons) & 0x2000) != 0;
    const bool first_person = load(rdram, p, ps::aim_requested) != 0;
    // handler_word records whether the effect is on, so the effect is created once per start and
    // the message ending it is sent once per stop.
    if (word1(rdram, r) == 0) {
        if (condition && (first_person || kind == 6) && armed && load(rdram, p, ps::fire_cooldown) == 0) {
            store(rdram, r, ca::handler_word, 1);
            fn::func_151026BC(rdram, ctx, ptr(owner), 0xFFFFFFFFu, kind, 1u, 255u, 1u);
        }
    } else if (!(condition && armed && !first_person && kind != 6)) {
        store(rdram, r, ca::handler_word, 0);
        fn::broadcast_message4_code26(rdram, ctx, ptr(owner));
    }
    ctx->r2 = 0;
}

RECOMP_FUNC void attach_handler_loop_sound(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), owner = U32(ctx->r5);
    // The scroll runs before the cutscene test, so the texture keeps moving in a cutscene while
    // the sound is neither started nor stopped. The step does nothing for models other than 55.
    fn::attach_texture_scroll_step(rdram, ctx, ptr(r), ptr(owner));
    ctx->r2 = 0;
    if (cutscene(rdram)) return;
    if (read_u8(rdram, time_divisor) != 0) {
        if (word2(rdram, r) != 0) fn::sound_stop_positional_by_owner(rdram, ctx, fn::attach_sound_callback.address, r,
                                                                     owner);
        store(rdram, r, ca::handler_word2, 0);
    } else if (word2(rdram, r) == 0) {
        // The top bit makes the stored value non-zero even when the start call returns 0. The
        // sound is therefore asked for once and not again on each call, until the branch above
        // clears the field.
        store(rdram, r, ca::handler_word2, U32(start_sound(rdram, ctx, 1096, r, owner)) | 0x80000000u);
    }
    ctx->r2 = 0;
}

// Waits until 30 ticks have gathered in handler_word2, then starts sound 1299 and reuses that
// field for its handle. At 2 ticks per call, fifteen calls fill the counter and the sixteenth
// starts the sound.
RECOMP_FUNC void attach_handler_delayed_sound(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), owner = U32(ctx->r5);
    if (read_u8(rdram, multiplayer_active) != 0) {
        fn::danger_sphere_add(rdram, ctx, load(rdram, owner, cr::pos[0]), load(rdram, owner, cr::pos[1]),
                              load(rdram, owner, cr::pos[2]), 900.0f);
    }
    if (word1(rdram, r) == 0) {
        if (word2(rdram, r) < 30) {
            store(rdram, r, ca::handler_word2, word2(rdram, r) + static_cast<int32_t>(read_u32(rdram, frame_ticks)));
        } else {
            store(rdram, r, ca::handler_word2, U32(start_sound(rdram, ctx, 1299, r, owner)));
            // The non-zero id ends the waiting phase for good, and attach_sound_callback checks it
            // to see which sound is running.
            store(rdram, r, ca::handler_word, 1299);
        }
    }
    ctx->r2 = 0;
}

// Called with the sound's slot in r4 and the address of its volume in r6. It moves the sound along
// with the owner, then splits on whether the volume is non-zero and whether the model is 55. The
// result is 1 when the record or owner is gone, when the sound is replaced, or when a model other
// than 55 has volume 0.
RECOMP_FUNC void attach_sound_callback(uint8_t* rdram, recomp_context* ctx) {
    const vaddr slot = U32(ctx->r4);
    const vaddr volume = U32(ctx->r6);
    const vaddr id_copy = arg_word(rdram, ctx, 6);
    const vaddr r = read_u32(rdram, slot + 0x18), owner = read_u32(rdram, slot + 0x1C);
    ctx->r2 = 1;
    // A zero class word marks a character slot not in use, so an owner address alone is not enough
    // to go on.
    if (r == 0 || owner == 0 || load(rdram, owner, cr::class_word) == 0) return;
    for (uint32_t i = 0; i < 3; i++) write_u16(rdram, slot + 2 + 2 * i, static_cast<uint16_t>(trunc_w_s(load(rdram, owner, cr::pos[i]))));
    const bool model55 = load(rdram, r, ca::model) == 55;
    const uint16_t anim = load(rdram, owner, cr::anim_id);
    ctx->r2 = 0;
    if (read_u32(rdram, volume) != 0) {
        if (model55) {
            // For model 55 handler_word holds the animation seen last, so the step sound plays
            // only on the change into 351 and not on every call during it. The low two random bits
            // choose one of the ids 1092 to 1095.
            if (anim != (U32(word1(rdram, r)) & 0xFFFF) && anim == 351) {
                const uint32_t step = 1092 + (U32(fn::rand_u32(rdram, ctx)) & 3);
                fn::sound_play_for_object(rdram, ctx, 0u, step, 24000u, 0u, 0u, ptr(owner));
            }
            store(rdram, r, ca::handler_word, anim);
            ctx->r2 = 0;
            return;
        }
        const vaddr p = load(rdram, owner, cr::player_state);
        // Once the carry timer is below 120, sound 1299 gives way to 929. Storing 929 first makes
        // this test fail on later calls, so the change happens once.
        if (p != 0 && load(rdram, p, ps::carry_timer) < 120 && word1(rdram, r) == 1299) {
            store(rdram, r, ca::handler_word, 929);
            store(rdram, r, ca::handler_word2, U32(start_sound(rdram, ctx, 929, r, owner)));
            ctx->r2 = 1;
        }
        return;
    }
    if (!model55) {
        ctx->r2 = 1;
        return;
    }
    // Volume 0 on model 55 stops the sound but still returns 0. Clearing the handle keeps a later
    // call from stopping it a second time, and the caller's copy of the id is cleared with it.
    if (const uint16_t handle = read_u16(rdram, slot + 0x24)) {
        fn::sound_stop(rdram, ctx, U32(handle));
        write_u16(rdram, slot + 0x24, 0);
    }
    if (id_copy != 0) write_u16(rdram, id_copy, 0);
    ctx->r2 = 0;
}

// The prop follower.

namespace {

// Both are negative, so they can't collide with a prop animation number, which starts at 0.
constexpr int32_t keep_prop = -1, remove_prop = -2;

struct Pick {
    uint16_t anim;
    int16_t prop;
};
// A -> P pairs; any other A gives `otherwise`.
int32_t pick(std::initializer_list<Pick> picks, uint32_t a, int32_t otherwise) {
    for (const Pick& p : picks) {
        if (p.anim == a) return p.prop;
    }
    return otherwise;
}

// The arm props of models 143 and 144: runs of owner animations that map
// element by element onto runs of prop animations.
struct Run {
    uint16_t first, last, prop;
};
// The runs do not overlap, so their order has no effect on the result. Owner animation 330 falls
// in {327, 331, 18} and gives 18 + 3 = 21.
constexpr Run arm_runs[] = {
    {168, 168, 95},  {174, 174, 2},   {185, 185, 1},   {218, 218, 3},   {260, 260, 4},   {263, 263, 5},   {267, 267, 6},
    {286, 287, 7},   {308, 310, 9},   {315, 316, 13},  {321, 321, 17},  {325, 326, 15},  {327, 331, 18},  {337, 337, 24},
    {383, 386, 26},  {390, 391, 30},  {393, 393, 32},  {396, 398, 33},  {416, 416, 36},  {419, 419, 37},  {435, 440, 38},
    {445, 458, 44},  {465, 467, 58},  {469, 469, 61},  {470, 470, 127}, {471, 471, 134}, {472, 472, 133}, {473, 475, 62},
    {483, 487, 65},  {488, 488, 71},  {489, 489, 68},  {496, 498, 72},  {509, 509, 76},  {512, 512, 80},  {513, 513, 75},
    {514, 516, 77},  {517, 517, 81},  {520, 524, 82},  {529, 530, 87},  {534, 539, 89},  {540, 540, 111}, {544, 544, 96},
    {552, 552, 98},  {558, 559, 99},  {562, 562, 97},  {570, 572, 101}, {576, 576, 233}, {577, 577, 112}, {581, 582, 104},
    {584, 587, 106}, {589, 589, 110}, {604, 606, 113}, {608, 608, 116}, {613, 616, 118}, {618, 621, 122}, {629, 629, 126},
    {630, 632, 128}, {639, 640, 131}, {641, 642, 135}, {656, 661, 137}, {664, 664, 143}, {666, 669, 144}, {681, 682, 148},
    {684, 688, 150}, {690, 694, 155}, {696, 705, 160}, {708, 708, 170}, {719, 719, 171}, {729, 729, 176}, {730, 731, 172},
    {732, 732, 175}, {733, 733, 174}, {735, 739, 177}, {748, 753, 182}, {760, 761, 188}, {769, 769, 190}, {772, 783, 191},
    {788, 793, 203}, {796, 798, 209}, {799, 799, 213}, {800, 800, 212}, {801, 804, 214}, {806, 808, 218}, {811, 821, 221},
    {837, 837, 232}, {839, 845, 234},
};

int32_t arm_prop(uint32_t a) {
    for (const Run& r : arm_runs) {
        if (a >= r.first && a <= r.last) return r.prop + static_cast<int32_t>(a - r.first);
    }
    // Animations outside the runs use prop animation 0, so these arms are never removed by the
    // follower.
    return 0;
}

constexpr vaddr shell_textures = 0x800902D0;  // two words, game data

// The prop animation for the owner's type, else for the model; it may move
// the record to another joint or parent, or change its texture.
int32_t choose_prop(uint8_t* rdram, vaddr r, vaddr owner) {
    const uint32_t a = load(rdram, owner, cr::anim_id);
    const uint8_t type = load(rdram, owner, cr::type), model = load(rdram, r, ca::model);
    const bool posed_alone = load(rdram, owner, cr::sub_kind) == 5;
    const auto joint = [&](uint8_t j) { store(rdram, r, ca::joint, j); };
    switch (type) {
    case 88:
        if (model == 155) joint(18);
        return pick({{2, 1}, {3, 0}, {39, 3}, {40, 4}}, a, model == 155 ? 3 : 0);
    case 90: case 116: case 122:
        store(rdram, r, ca::texture_a, read_u32(rdram, shell_textures + (load(rdram, owner, cr::tether) != 0 ? 4 : 0)) & 0xFFFF);
        // Splitting the range leaves the table only the animations below 43. Above that 80 gives
        // 19, 81 gives 20, and the rest give 6, as do unlisted ones in the table.
        if (a >= 81) return a == 81 ? 20 : 6;
        if (a >= 43) return a == 80 ? 19 : 6;
        return pick({{0, 5}, {1, 3}, {4, 9}, {5, 10}, {6, 7}, {7, 2}, {8, 16}, {10, 4}, {15, 8}, {16, 11}, {19, 13},
                     {20, 14}, {21, 14}, {30, 8}, {38, 15}, {39, 15}, {42, 3}},
                    a, 6);
    case 91: return 0;
    default: break;
    }
    switch (model) {
    case 131: return pick({{94, 0}, {95, 1}, {96, 2}, {179, 3}, {250, 1}}, a, remove_prop);
    // Without a listed animation, the owner's speed decides between 1 for moving and 0 for
    // standing.
    case 133: return pick({{318, 5}, {319, 4}, {124, 2}}, a, load(rdram, owner, cr::speed) > 0.0f ? 1 : 0);
    case 135: return pick({{369, 1}, {370, 0}, {371, 1}, {372, 2}, {378, 3}}, a, remove_prop);
    case 136: return pick({{17, 0}, {38, 1}}, a, 2);
    case 137:
        if (posed_alone) {
            joint(0);
            return 3;
        }
        // The joint is changed only for the three animations that show the prop; the rest lead to
        // removal, so their joint does not matter.
        if (a == 71 || a == 73) joint(9);
        if (a == 129) joint(19);
        return pick({{71, 1}, {73, 0}, {129, 2}}, a, remove_prop);
    case 141: return pick({{803, 1}, {804, 2}}, a, 0);
    case 142: return pick({{180, 0}, {181, 2}, {182, 1}, {221, 3}, {222, 3}}, a, remove_prop);
    case 143: case 144: return arm_prop(a);
    case 145:
        if (posed_alone) {
            joint(0);
            return load(rdram, owner, cr::gravity) == 0.0f ? 3 : 0;
        }
        joint(14);
        return pick({{16, 1}, {18, 2}}, a, 4);
    case 152:
        if (type == 139) {
            joint(6);
            return 5;
        }
        return pick({{300, 0}, {301, 3}, {302, 2}, {322, 4}, {682, 6}, {856, 2}}, a, remove_prop);
    case 154:
        if (type == 135) {
            joint(18);
            return pick({{1, 1}, {5, 2}}, a, 0);
        }
        if (type == 153) {
            joint(21);
            if (a == 20) return 3;
            // Two shifted runs: 21 to 24 give 4 to 7, and 26 to 35 give 8 to 17. Animation 25 lies
            // between them and gives 0.
            if (a >= 21 && a <= 24) return static_cast<int32_t>(a) - 17;
            if (a >= 26 && a <= 35) return static_cast<int32_t>(a) - 18;
            return 0;
        }
        return keep_prop;
    case 155: case 157: case 159:
        // The order of the tests matters: an owner with sub_kind 5 overrides both model and type,
        // then model 159 is settled, and the type test after it serves 155 and 157 alone.
        if (posed_alone) {
            joint(0);
            return 0;
        }
        if (model == 159) {
            if (type != 181) {
                joint(9);
                return 0;
            }
            joint(18);
            return pick({{52, 1}, {53, 2}, {54, 3}, {55, 4}}, a, 0);
        }
        if (type == 139) {
            joint(6);
            return model == 155 ? pick({{12, 6}, {19, 7}}, a, 0) : pick({{19, 4}, {32, 4}, {34, 3}}, a, 0);
        }
        joint(9);
        return model == 155 ? pick({{439, 1}, {440, 2}, {558, 5}}, a, 0) : pick({{540, 1}, {577, 2}}, a, 0);
    case 156: return 8;
    case 158: {
        joint(9);
        // The record is first tied to joint 1 of set 65. Animations 471, 599 and 629 move it to
        // joint 19, and the test below then drops that parent, so the defaults must be written
        // before it.
        store(rdram, r, ca::parent_set, 65);
        store(rdram, r, ca::parent_joint, 1);
        if (a == 471 || a == 599 || a == 629) joint(19);
        const int32_t p = pick({{470, 1}, {471, 2}, {472, 3}, {599, 4}, {629, 5}}, a, keep_prop);
        if (load(rdram, r, ca::joint) == 19) store(rdram, r, ca::parent_set, 0);
        return p;
    }
    default: return keep_prop;
    }
}

} // namespace

// Makes the prop follow its owner: choose_prop names the animation, then frame and blending are
// copied from the owner's state. A result of 1 asks for removal; a record without an instance is
// kept but not animated.
RECOMP_FUNC void func_15031FC8(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), owner = U32(ctx->r5);
    ctx->r2 = 0;
    const vaddr inst = load(rdram, r, ca::instance);
    if (inst == 0) return;
    // Read before the animation is set below, so that the later comparison tells whether the prop
    // really changed. The mask drops the flag bit 0x8000.
    const uint32_t noted = load(rdram, inst, anim_state::anim) & 0x7FFF;
    const int32_t prop = choose_prop(rdram, r, owner);
    if (prop == remove_prop) {
        ctx->r2 = 1;
        return;
    }
    if (prop != keep_prop) {
        fn::model_instance_set_animation(rdram, ctx, into(inst), 0u, U32(prop), 0.0f, 0.0f, 1u);
    }
    const vaddr state = load(rdram, owner, cr::anim_state);
    if (state != 0) {
        // Applies when the same prop animation is chosen again while the owner's blend weight is
        // at 1023. keep_prop becomes 0xFFFFFFFF here and can't match a 15-bit number, so it never
        // gets in.
        if (U32(prop) == noted && load(rdram, state, anim_state::blend_weight) == 1023) {
            fn::anim_state_push_previous(rdram, ctx, into(inst));
        }
        store(rdram, inst, anim_state::frame, load(rdram, state, anim_state::frame));
        // Model 158 keeps its own blending. The others copy the owner's unless the instance has
        // previous frame bytes but no previous pose state.
        if (load(rdram, r, ca::model) != 158 &&
            (load(rdram, inst, anim_state::prev_pose_state) != 0 || load(rdram, inst, anim_state::prev_frame_bytes) == 0)) {
            store(rdram, inst, anim_state::blend_step, load(rdram, state, anim_state::blend_step));
            store(rdram, inst, anim_state::blend_weight, load(rdram, state, anim_state::blend_weight));
        }
        const float last = load(rdram, inst, anim_state::frame_count) - 1.0f;
        // The owner's frame can lie beyond the prop's animation, so it is held on the last frame:
        // with 40 frames, 52 becomes 39.
        if (load(rdram, inst, anim_state::frame) >= last) store(rdram, inst, anim_state::frame, last);
    }
    ctx->r2 = 0;
}

namespace {
// The unnamed namespace keeps this array private, so another file can use the same name for its
// own; the table below is what other files see.
const GameFunction functions[] = {
    GAME_FUNC(func_15031A50, 0x15031A50, 0),
    GAME_FUNC(func_15031C14, 0x15031C14, 0),
    GAME_FUNC(attach_handler_texture_cycle, 0x15031E2C, 0),
    GAME_FUNC(attach_handler_texture_by_anim, 0x15031E7C, 0),
    GAME_FUNC(func_15031FC8, 0x15031FC8, 0),
    GAME_FUNC(attach_handler_follow_anim_index, 0x150331B8, 0),
    GAME_FUNC(attach_handler_play_once, 0x1503327C, 0),
    GAME_FUNC(attach_handler_dry_timer, 0x15033328, 0),
    GAME_FUNC(attach_handler_water_hide, 0x150333A8, 0),
    GAME_FUNC(attach_handler_spin, 0x15033440, 0),
    GAME_FUNC(attach_texture_scroll_step, 0x150334B8, 0),
    GAME_FUNC(attach_handler_anim_whitelist, 0x1503378C, 0),
    GAME_FUNC(attach_handler_texture_blink, 0x150337E4, 0),
    GAME_FUNC(attach_handler_flash, 0x15033838, 0),
    GAME_FUNC(attach_handler_loop_sound, 0x150339C8, 0),
    GAME_FUNC(attach_handler_delayed_sound, 0x15033AD8, 0),
    GAME_FUNC(attach_sound_callback, 0x15033BDC, 0),
    GAME_FUNC(attach_handler_owner_state3, 0x15033E00, 0),
    GAME_FUNC(attach_handler_weapon9, 0x15033F0C, 0),
    GAME_FUNC(attach_handler_weapon12, 0x15033F70, 0),
    GAME_FUNC(char_joints_collapse_hidden, 0x15034728, 0),
    GAME_FUNC(chars_secondary_pass, 0x150347E8, 0),
};
} // namespace

extern const FunctionTable attachment_effect_functions = functions;

} // namespace game
