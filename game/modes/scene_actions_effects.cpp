// The second scene event dispatcher: the scene's speech on the voice
// stream, a track's path markers, and the type-5 commands that start visual
// effects (particles, debris, sprays, lit effects, flashes, emitters on
// characters or scenery, template effects). The record driver never asks it
// while a skipped scene is fast-forwarded. An effect command that measures
// its length to the next record of its code ("D") acts only on its start
// record (+4 = 0); the others are its end marks. Where the effect routines
// take parameter blocks of their own, the values here are this game's
// choice of look.
#include <algorithm>
#include <iterator>

#include "../sprite_particles/emitter_args.h"
#include "game/hud/floor_contact.h"
#include "game/kit.h"
#include "game/spray_effects/spray_debris.h"
#include "game/effects/floor_debris.h"
#include "game/attach_effects/attach_list.h"
#include "game/attach_effects/bursts.h"
#include "game/audio/speech.h"
#include "game/behaviours/block1/preset_emitters.h"
#include "game/behaviours/block1/room_command_effects.h"
#include "game/behaviours/block1/small_handlers.h"
#include "game/behaviours/block2/ambient_effects.h"
#include "game/behaviours/block2/composite_spawn_burst.h"
#include "game/behaviours/block2/screen_badge.h"
#include "game/behaviours/block2/spawn_sprite_quads.h"
#include "game/behaviours/block3/char_effect_spawners.h"
#include "game/behaviours/block3/explosions.h"
#include "game/behaviours/block3/gunfire.h"
#include "game/behaviours/block3/joint_guns.h"
#include "game/behaviours/block4/arcs.h"
#include "game/behaviours/block4/attachment_guns.h"
#include "game/behaviours/block4/hanging_lamp.h"
#include "game/behaviours/block4/joint_beams.h"
#include "game/behaviours/block4/joint_sprays.h"
#include "game/behaviours/block4/polyline_emitters.h"
#include "game/behaviours/block4/screen_panel.h"
#include "game/behaviours/block4/tracer_shots.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/characters/attacks.h"
#include "game/chardraw/attachments.h"
#include "game/debris_effects/hit_reactions.h"
#include "game/debris_effects/pickers.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/puff_bursts.h"
#include "game/debris_effects/rumble.h"
#include "game/dialogue/speech.h"
#include "game/effects/break_apart.h"
#include "game/effects/debris_class.h"
#include "game/effects/emitters.h"
#include "game/emitters/char_effect_stream.h"
#include "game/emitters/char_puffs.h"
#include "game/emitters/char_sprays.h"
#include "game/emitters/drip_emitters.h"
#include "game/emitters/level_effects.h"
#include "game/fire_effects/camera_overlay_broadcasts.h"
#include "game/fire_effects/gun_fire.h"
#include "game/fire_effects/wall_beams.h"
#include "game/framework/particle_clusters.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/angles.h"
#include "game/kernel/standard_library.h"
#include "game/lights/light_controllers.h"
#include "game/lights/quad_effects.h"
#include "game/modes/sprite_objects.h"
#include "game/spray_effects/joint_ribbon_trails.h"
#include "game/spray_effects/splash_emitters.h"
#include "game/spray_effects/stretch_band.h"
#include "game/sprite_particles/emitter_presets.h"
#include "game/sprite_particles/model_pieces.h"
#include "game/sprite_particles/spawn_hooks.h"
#include "game/type_effects/spawn_by_type.h"
#include "game/behaviours/block1/death_effects.h"
#include "game/behaviours/block1/ground_impacts.h"
#include "game/behaviours/block2/heavy_impact.h"
#include "game/behaviours/block2/joint_emitter_pair.h"
#include "game/behaviours/block3/ambient_emitters.h"
#include "game/behaviours/block4/joint_drips.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/effects/screen_splashes.h"
#include "game/effects/template_effects.h"
#include "game/emitters/attached_emitter.h"
#include "game/fire_effects/impact_effects.h"
#include "game/fire_effects/stat_pickup.h"
#include "game/spray_effects/area_emitters.h"
#include "scene_action_kit.h"
#include "game/behaviours/block2/captions.h"
#include "game/effects/decals.h"

namespace game {

using namespace scene_actions;

namespace {

// Factors for commands 2 and 39: each multiplies its +5 by its own word, so the two tables must
// not be merged. Like the other addresses here, these are read from the game's memory when a
// command runs.
constexpr vaddr floor_scale_a = 0x80096DD0, floor_scale_b = 0x80096DCC;
constexpr vaddr template_pair_scale = 0x80096C8C;
constexpr vaddr marker_scale = 0x80096BFC;
constexpr vaddr ring_scale_angle = 0x80096DC0, ring_scale_size = 0x80096DC4, ring_scale_radius = 0x80096DC8;
constexpr vaddr template24_word = 0x8008CA50;
// The stride is 6 bytes, but only the first three of an entry are read, as red, green and blue.
// Index 2 therefore starts 12 bytes in.
constexpr vaddr emitter_colours = 0x80084148;  // 3 entries of 6 bytes
// Nothing here reads through this address. Character effect 14 uses the address's own bits as a
// float, so changing the constant changes the size of that burst.
constexpr vaddr emitter_descriptor = 0x80096A3C;
constexpr vaddr spray_height = 0x80096BF8;
// Two consecutive floats at each address, picked by the placed effect's kind: kinds 1 and 2 index
// the first pair, kinds 3 and 4 the second.
constexpr vaddr handler_e_scales = 0x80096C68, handler_f_scales = 0x80096C70;
constexpr vaddr lit_prop_float = 0x80096C78;
// Four consecutive floats used by placed effect 24: base and spread of the size, then base and
// spread of the growth.
constexpr vaddr scatter_scales = 0x80096C7C;
constexpr vaddr level_entities = 0x800D3098;
constexpr vaddr camera_records = scene_data::camera_records;

// The look of scene command 27's puff streams.
constexpr float spray_speed_byte = 8.0f;
// Shared by both puff streams of command 27, so a change here keeps the pair symmetrical.
constexpr uint32_t spray_puff_size = 96, spray_puff_range = 32, spray_scatter = 8;
// The two glows at a character's joint (subs 18 and 19) differ only in size.
constexpr float joint_glow_size_18 = 0.646f, joint_glow_size_19 = 6.99f;

// The body arc of character effect 15: its lifetime in ticks and its colour.
constexpr uint32_t scene_arc_lifetime = 20, scene_arc_colour = 0xAED2FFFF;
float game_float(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }
// Rounds toward zero, not down: 2.7 gives 2 and -2.7 gives -2. Coordinates on the two sides of
// zero therefore both move toward it.
int32_t truncated(float v) { return static_cast<int32_t>(trunc_w_s(v)); }
// Each call advances the game's random sequence. Adding, dropping or reordering a draw changes the
// values that later draws receive.
uint32_t random(const Event& e) { return U32(fn::rand_u32(e.rdram, e.ctx)); }
// The callee leaves its result in register f0, which the next call may overwrite, so it is read
// out at once.
float random_unit(const Event& e) {
    fn::rand_unit(e.rdram, e.ctx);
    return e.ctx->f0.fl;
}

// Commands that measure D: their records with +4 non-zero are end marks.
bool measures_length(int16_t code) {
    // A code listed here gets its length measured before the dispatch, and its records with a
    // non-zero +4 are swallowed. Codes that use +4 as a value, such as 2 (a count), 12 (a height)
    // or 95 (the sub-effect), must stay out. Commands 94 and 101 are absent because they measure
    // their lengths themselves, under rules of their own.
    switch (code) {
    case 10: case 11: case 15: case 17: case 25: case 27: case 33: case 34: case 35: case 38: case 47: case 50:
    case 52: case 57: case 72: case 76: case 80: case 81: case 83: case 91: case 93: case 96: return true;
    default: return false;
    }
}

// +6 is a volume out of 255, scaled so that 65536 is full. Zero counts as "not given" and also
// means full volume, so 255 and 0 both yield 65536, while 128 yields 32896.
void speech(const Event& e) {
    const uint32_t volume = e.p6 == 0 ? 65536u : static_cast<uint32_t>(e.p6 * 65536 / 255);
    // +4 picks the action. The value 2 has no case because such a record is only the end mark of a
    // volume ramp; it falls to the default and does nothing when its own turn comes.
    switch (e.p4) {
    case 0: fn::sound_play_speech(e.rdram, e.ctx, static_cast<int32_t>(e.p2), volume, 64u); break;
    case 1: {
        // Ramp over the ticks to its end mark, as voice-stream samples.
        const int32_t ticks = e.until_next(11, equal(e.p2), equal(2));
        // 60 ticks make 22020 samples and 30 ticks make 11010. Multiplying before dividing keeps
        // lengths that are not whole seconds exact to a sample; the product fits 32 bits up to
        // 97524 ticks.
        fn::voice_stream_set_volume(e.rdram, e.ctx, volume, 22020 * ticks / 60);
        break;
    }
    case 3: fn::voice_stream_stop(e.rdram, e.ctx); break;
    case 4: fn::voice_stream_pause(e.rdram, e.ctx); break;
    case 5: fn::voice_stream_resume(e.rdram, e.ctx); break;
    default: break;
    }
}

// Each track of a slot may own a row of 16 marker bytes. A record with a non-zero +4 sets one of
// them to the low byte of the event's unit, and a zero +4 resets it to 0xFF.
void path_marker(const Event& e) {
    // +2 is the index into the 16 bytes. Without this check a bad record would write outside the
    // row.
    if (e.p2 < 0 || e.p2 >= 16) return;
    const vaddr markers = read_u32(e.rdram, scene_data::track_word(scene_data::path_markers, e.slot, e.track));
    // A track without markers has a null pointer here and the record is ignored. Since 0xFF stands
    // for "not set", a unit whose low byte is 0xFF cannot be told from a cleared marker.
    if (markers != 0) write_u8(e.rdram, markers + e.p2, e.p4 != 0 ? static_cast<uint8_t>(e.unit) : 0xFF);
}

// Command 27: emitters and handlers by +6.
void emitters(const Event& e, int32_t d) {
    // Some spawners take the length as a signed 16-bit number, others as the full word. They agree
    // up to 32767 ticks; beyond that the short form wraps, for example 40000 becomes -25536.
    uint8_t* rdram = e.rdram;
    const int32_t d16 = static_cast<int16_t>(d);
    switch (e.p6) {
        case 0:
            fn::emitter_preset_spawn_a(e.rdram, e.ctx, ptr(e.position), d, static_cast<int32_t>(e.p5), e.scene, 0u);
            break;
        case 1: fn::class11_spawn_b(e.rdram, e.ctx, d); break;
    case 2: {
        const vaddr c = e.character;
        // This is the one kind of the command that reads the character's own fields, so it needs
        // one. The others work from the event's position or from the length alone.
        if (c == 0) break;
        // The 20 units are added along the world's x axis and do not turn with the character.
        const int32_t x = truncated(read_f32(rdram, c + 0x14) + 20.0f);
        const int32_t y = truncated(read_f32(rdram, c + 0x18) + game_float(rdram, spray_height));
        const int32_t z = truncated(read_f32(rdram, c + 0x1C));
        // The facing is a 16-bit angle with 65536 steps to a turn. Its high byte is the 256-step
        // angle the sine and cosine routines take: 0x4000, a quarter turn, becomes 0x40.
        const uint32_t facing = read_u16(rdram, c + 0x7A) >> 8;
        fn::byte_angle_sinf(e.rdram, e.ctx, facing);
        // Both routines return in f0, so the sine has to be saved before the cosine is asked for.
        const float sine = e.ctx->f0.fl;
        fn::byte_angle_cosf(e.rdram, e.ctx, facing);
        const float cosine = e.ctx->f0.fl;
        // A pair of puff streams to either side of the facing, lasting D: the
        // directions are the motion bases (high bytes of the x and z speeds);
        // size, range, scatter and puff kinds are this game's look.
        const auto motion = [](float v) { return static_cast<uint32_t>(truncated(v * spray_speed_byte)) & 0xFF; };
        // The streams run in opposite directions at right angles to the facing. With a cosine of 1
        // and a sine of 0, the first gets an x byte of 8 and the second 0xF8, which is -8; both z
        // bytes are 0.
        for (float side : {1.0f, -1.0f}) {
            fn::emitter_preset_spawn_f(e.rdram, e.ctx, x, y, z, uint32_t(d) & 0xFFFF, motion(side * cosine), 0u,
                                       motion(-side * sine), spray_puff_size, spray_puff_range, spray_scatter, 0u, 1u,
                                       0u, 0u, 0u, e.scene, 0u);
        }
        break;
    }
    // Kinds 3 and 4 start the same handler and differ only in the two flags after the length.
    case 3: fn::type_spawn_handler_d(e.rdram, e.ctx, ptr(e.position), d16, 1u, 1u, e.scene, 0u); break;
    case 4: fn::type_spawn_handler_d(e.rdram, e.ctx, ptr(e.position), d16, 0u, 0u, e.scene, 0u); break;
    default: break;
    }
}

// Command 95: character effects by +4 (an unsigned byte).
void character_effects(const Event& e) {
    uint8_t* rdram = e.rdram;
    const vaddr c = e.character;
    const uint32_t owner = e.scene;
    const uint8_t sub = static_cast<uint8_t>(e.p4);
    // The subs are split over two switches. Those in this one return by themselves and work
    // without a character; the rest fall through to the null check below. A new sub that touches
    // the character belongs in the second switch.
    switch (sub) {
    case 1: fn::type_spawn_broadcast30(e.rdram, e.ctx); return;
    case 3: fn::stat_pickup_create(e.rdram, e.ctx, ptr(e.position_copy()), read_f32(rdram, e.state() + 0x10), 1u, 0u,
                                   2u, owner, 1u); return;
    case 8: fn::type_spawn_blast(e.rdram, e.ctx, ptr(e.position_copy()), owner, 1u); return;
    case 11: {
        const vaddr entity = read_u32(rdram, level_entities);
        for (int n = 0; n < 2; ++n) fn::broadcast_message4_wrap(e.rdram, e.ctx, 1u, entity);
        return;
    }
    case 13: fn::broadcast_event_code70(e.rdram, e.ctx, read_u32(rdram, camera_records)); return;
    case 14: {
        // A burst of 12 to 20 particles around the subject.
        const vaddr block = e.position_copy();
        // The base count and the spread go directly behind the three coordinates, at +12 and +16,
        // so the block passed on is longer than a plain position.
        write_u32(rdram, block + 12, 12), write_u32(rdram, block + 16, 8);
        // The command hands the descriptor's address where the burst takes its
        // size factor: those bits are the factor.
        fn::type_spawn_particle_burst(e.rdram, e.ctx, ptr(block), 0u, std::bit_cast<float>(emitter_descriptor), owner, 1u);
        return;
    }
    case 17: {
        const vaddr rumble = e.local(0);
        write_u32(rdram, rumble, 30), write_u32(rdram, rumble + 4, 0x800F0000u);  // length, strength 128, all views
        fn::rumble_start(e.rdram, e.ctx, ptr(rumble), 0u, owner, 1u);
        return;
    }
    case 20: {
        // The debris reads a level object's 16-bit position: a record
        // holding only the subject's point, raised by 50.
        const vaddr block = e.local(0);
        // Only y is raised. The sum is formed in floating point and then truncated to 16 bits, so
        // a y of 10.75 is stored as 60.
        const float raise[3] = {0.0f, 50.0f, 0.0f};
        for (uint32_t n = 0; n < 3; ++n) {
            write_u16(rdram, block + 0x10 + 2 * n, static_cast<uint16_t>(trunc_w_s(e.position_value(n) + raise[n])));
        }
        // Apart from the three coordinates, this is the only field of the block that is set here.
        write_u8(rdram, block + 0x6E, 0);
        fn::spawn_hook_debris(e.rdram, e.ctx, into(block), 1u, 1u, 2u, owner, 0u);
        return;
    }
    default: break;
    }
    // Every sub in the switch below uses the character, so an event without one ends here without
    // an effect.
    if (c == 0) return;
    switch (sub) {
    case 0: {
        // The floor under the character, no lower than 300 below it: the ring
        // starts on it.
        const vaddr contact = e.local(0x10);
        // The contact record is filled from the character first and then handed to the floor
        // lookup, which leaves the height it found in the same record.
        fn::floor_contact_from_object(e.rdram, e.ctx, into(contact), ptr(c));
        const vaddr point = e.float_copy(c + 0x14, 0x30);
        const float lowest = read_f32(rdram, point + 4) - 300.0f;
        // A result of 0 means no floor was found in range, and then no ring is started. With the
        // character at y 500 the lowest floor accepted is at 200.
        if (fn::floor_find_cached(e.rdram, e.ctx, ptr(point), 0u, lowest, into(contact)) != 0) {
            write_f32(rdram, point + 4, load(rdram, contact, floor_contact::height));
            fn::type_spawn_ring_spawn(e.rdram, e.ctx, ptr(point));
        }
        break;
    }
    case 2: {
        // The character's type byte decides which firing effect fits it. Types not named in the
        // chain get none.
        const uint8_t type = read_u8(rdram, c + 0x04);
        if (type == 74) {
            fn::type_spawn_joint_sprites_b(e.rdram, e.ctx, ptr(c), static_cast<int32_t>(e.p5), owner, 1u);
        } else if (type == 90 || type == 116 || type == 117 || type == 122) {
            // The attachment's origin in the world: one point, through one
            // offset address and one output address.
            const vaddr a = U32(fn::char_find_attachment(e.rdram, e.ctx, ptr(c), 70u, 0u));
            // Scratch layout: the output point takes 0x10 to 0x1B, the offset vector 0x1C to 0x27,
            // then come the two one-word pointer lists at 0x28 and 0x2C. The areas touch, so none
            // of them can grow without moving the next.
            const vaddr points = e.local(0x10), offset = e.local(0x1C), offsets = e.local(0x28), outputs = e.local(0x2C);
            for (uint32_t k = 0; k < 3; k++) write_f32(rdram, offset + 4 * k, 0.0f);
            // The routine takes lists of vector addresses, not the vectors themselves. Each list
            // has one entry, matching the count of 1 in the call.
            write_u32(rdram, offsets, offset);
            write_u32(rdram, outputs, points);
            fn::char_attachment_world_positions(e.rdram, e.ctx, ptr(c), ptr(a), 0u, ptr(offsets), ptr(outputs), 1u);
            // Both the sprite and the light flash read the point computed just above, so the
            // conversion to world space has to come first.
            fn::muzzle_sprite_spawn_d(e.rdram, e.ctx, ptr(c), ptr(points), 0u, owner, 1u);
            fn::light_flash_at_pos_b(e.rdram, e.ctx, ptr(points), owner, 1u);
        } else if (type == 134) {
            fn::type_spawn_joint_spray(e.rdram, e.ctx, ptr(c), owner, 1u);
        } else if (type == 151) {
            fn::type_spawn_joint_sprites_c(e.rdram, e.ctx, ptr(c), owner, 1u);
        } else if (type == 152) {
            fn::type_spawn_muzzle_burst(e.rdram, e.ctx, ptr(c), owner, 1u);
        }
        break;
    }
    case 4: fn::char_death_burst(e.rdram, e.ctx, ptr(c), owner, 1u); break;
    case 5: {
        const vaddr a = U32(fn::char_find_attachment(e.rdram, e.ctx, ptr(c), 165u, 0u));
        // +5 is passed as an unsigned byte, so a negative value arrives as 128 to 255. The
        // attachment goes in twice, as the pointer looked up above and as its number, and the two
        // must name the same one.
        fn::char_gun_fire(e.rdram, e.ctx, ptr(c), uint32_t{static_cast<uint8_t>(e.p5)}, 1u, ptr(a), 165u, owner, 1u);
        break;
    }
    case 6: fn::type_spawn_ground_impact(e.rdram, e.ctx, ptr(c), 9u, U32(-1)); break;
    case 7: fn::explosion_effect(e.rdram, e.ctx, ptr(c), owner, 1u); break;
    case 9: fn::char_debris_effects(e.rdram, e.ctx, ptr(c), 1u, 1u, 1u, 1u, 0u, owner, 1u); break;
    case 10:
    case 18:
    case 19: {
        // A point on one of the character's joints: +5 picks it (joint 0 for 18).
        const vaddr joints = read_u32(rdram, c + 0x1D4);
        // The joint matrices hang off a pointer that can be null; then there is no point to place
        // the effect at.
        if (joints == 0) break;
        // The remainder keeps the index within 0 to 15 whatever the record says: 17 picks joint 1,
        // and -1, read as the byte 255, picks joint 15.
        const uint32_t joint = sub == 18 ? 0 : static_cast<uint8_t>(e.p5) % 16;
        const vaddr point = e.local(0x10);
        // Joint matrices are 64 bytes each, so joint 3 starts 192 bytes into the array. The world
        // position is written to the scratch point, which both branches below then use.
        fn::joint_point_to_world(e.rdram, e.ctx, nullptr, into(point), ptr(joints + 64 * joint));
        if (sub == 10) {
            random(e);  // a fourth word the burst does not read: its draw stays in the sequence
            fn::flash_burst_spawn(e.rdram, e.ctx, ptr(point), owner, 1u);
        }
        else fn::type_spawn_templated(e.rdram, e.ctx, ptr(point), sub == 18 ? joint_glow_size_18 : joint_glow_size_19, owner,
                                      0u);
        break;
    }
    case 12: {
        // Yaw and pitch are drawn in statements of their own because C++ does not fix the order in
        // which call arguments are evaluated. Drawing them inside the call could swap the two
        // values.
        const uint32_t yaw = random(e) & 0xFF;  // drawn before the pitch
        // The range is -64 to 63: a draw of 200 leaves 72 and gives 8. The cast to a signed type
        // comes before the subtraction so that small remainders go negative instead of wrapping.
        const int32_t pitch = static_cast<int32_t>(random(e) % 128) - 64;
        fn::char_flash_burst(e.rdram, e.ctx, ptr(c), yaw, pitch, owner, 1u);
        break;
    }
    case 15: {
        // A body arc at a random yaw and pitch. The scene gives only those two;
        // the arc's other arguments (the routine reads all twelve) are the
        // looks of an electrified character's arcs, the colour through a pointer.
        const uint32_t yaw = random(e) & 0xFF;
        // The pitch runs from 40 to 79 and is the second draw, after the yaw.
        const uint32_t pitch = 40 + random(e) % 40;
        const vaddr colour = e.local(0x10);
        // The arc takes its colour by address in the game's memory, so the constant is first
        // written to scratch.
        write_u32(rdram, colour, scene_arc_colour);
        fn::char_type_effect_block4(e.rdram, e.ctx, ptr(c), yaw, pitch, scene_arc_lifetime, 4, 40.0f, 25.0f, 0, 2,
                                    ptr(colour), owner, 1);
        break;
    }
    case 16: fn::char_joint_glow(e.rdram, e.ctx, ptr(c), uint32_t{static_cast<uint8_t>(e.p5)}, uint32_t{e.p7()}, owner,
                                 1u); break;
    // Two calls joined by a comma: the items are dropped first, then the second routine runs on
    // the same character.
    case 21: fn::char_drop_items(e.rdram, e.ctx, into(c)), fn::func_15138C80(e.rdram, e.ctx, ptr(c), owner, 0u); break;
    case 22: fn::char_joint_effect(e.rdram, e.ctx, ptr(c), owner, 0u); break;
    default: break;
    }
}

// Command 101: placed effects by kind +5, lasting to their end mark.
void placed_effects(const Event& e) {
    uint8_t* rdram = e.rdram;
    const vaddr c = e.character, state = e.state();
    const uint32_t owner = e.scene;
    // For this command +4 is a phase: 0 starts an effect, 1 is the end mark the start record looks
    // for, and 2 sends a new value for kinds 17, 18, 19 and 21. Phase 2 has to be dealt with
    // before the start-only check below.
    if (e.p4 == 2) {
        if (e.p5 == 17 || e.p5 == 18 || e.p5 == 21) {
            const vaddr value = e.local(0);
            // The event's argument is a whole word with the value in its first byte. Clearing the
            // word first keeps old scratch contents out of the other three.
            write_u32(rdram, value, 0);
            write_u8(rdram, value, e.p7());
            fn::broadcast_event(e.rdram, e.ctx, ptr(value), 81u);
        } else if (e.p5 == 19) {
            // The offset runs from -150 to 150 as +6 times the scale goes from 0 to 1; a product
            // of 0.5 lands on 0.
            fn::type_spawn_event82(e.rdram, e.ctx,
                                   static_cast<float>(e.p6) * game_float(rdram, marker_scale) * 300.0f - 150.0f);
        }
        return;
    }
    // End marks stop here, after serving only to bound the length of the start record.
    if (e.p4 != 0) return;
    // The end mark must carry the same kind in +5. Effects of different kinds can therefore
    // overlap on the timeline without cutting each other short.
    const int32_t d = e.until_next_command(equal(1), equal(e.p5)), d16 = static_cast<int16_t>(d);
    switch (e.p5) {
    case 1:
    // The kind less one serves both as the handler's variant and as the index of its scale, so
    // kind 2 reads the float 4 bytes past the first.
    case 2: fn::type_spawn_handler_e(e.rdram, e.ctx, ptr(c), d16, -1, e.p5 - 1,
                                     read_f32(rdram, handler_e_scales + 4 * (e.p5 - 1)), 0u, owner, 1u); break;
    case 3:
    // The counterpart of kinds 1 and 2 for scenery: it takes the event's scenery object instead of
    // the character, and the index starts from kind 3.
    case 4: fn::type_spawn_handler_f(e.rdram, e.ctx, ptr(e.scenery), d16, -1, e.p5 - 3,
                                     read_f32(rdram, handler_f_scales + 4 * (e.p5 - 3)), 0u, owner, 1u); break;
    case 5: fn::type_spawn_handler_c(e.rdram, e.ctx, ptr(c), d16, owner, 1u); break;
    case 6: fn::type_spawn_light(e.rdram, e.ctx, e.track, d16, owner, 1u); break;
    case 7: fn::type_spawn_broadcast29(e.rdram, e.ctx, e.track, d, owner); break;
    case 8:
        // The prop gets a scratch copy of the state's position, not the address of the state
        // itself.
        fn::lit_prop_with_light(e.rdram, e.ctx, 5u, 1u, nullptr, ptr(e.float_copy(state)),
                                read_f32(rdram, lit_prop_float), 100.0f, d16, owner, 1u);
        break;
    case 9: {
        const vaddr block = e.local(0);
        // The creator copies the whole request: its flags and kind stay 0.
        for (uint32_t n = 0; n < drip_request::size; n += 4) write_u32(rdram, block + n, 0);
        // These two words must be written after the clearing loop, which would otherwise wipe
        // them: the character at +0 and the length at +4.
        write_u32(rdram, block, c), write_u32(rdram, block + 4, static_cast<uint32_t>(d16));
        fn::char_drip_emitter_create(e.rdram, e.ctx, ptr(block), 0u, owner, 1u);
        break;
    }
    case 10: fn::type_spawn_particle_a(e.rdram, e.ctx, ptr(state), d16, owner, 1); break;
    case 11: {
        fn::type_spawn_light52(e.rdram, e.ctx, d16, owner, 1u);
        const vaddr o = U32(fn::spawn_simple_object(e.rdram, e.ctx, d16, -1, 75u, -1, 1u, 0u, 4u, owner, 1u));
        // Creation can fail and return 0, in which case there is no object to fill in.
        if (o != 0) {
            const vaddr value = e.local(0);
            write_u32(rdram, value, state);
            // Only the 4-byte address of the state is stored at +40 of the object, not a copy of
            // its contents. It goes through a scratch word because the copy routine reads its
            // source from the game's memory.
            fn::memcpy(e.rdram, e.ctx, into(o + 40), ptr(value), 4u);
        }
        break;
    }
    case 12: fn::type_spawn_handler_a(e.rdram, e.ctx, ptr(c), d16, owner, 1u); break;
    case 13: fn::type_spawn_particle_b(e.rdram, e.ctx, ptr(state), 0u, d16, owner, 1u); break;
    case 14:
    case 15:
        // These kinds write to the character before any routine is called, so the null check
        // cannot be left to the callee.
        if (c == 0) break;
        write_u32(rdram, c + 0x2EC, 1);
        // Half the length and its reciprocal are stored as a pair: 60 ticks give 30 and 1/30. Both
        // have to be changed together. They are set, along with the word at +0x2EC, before the
        // handler starts.
        write_f32(rdram, c + 0x2D8, static_cast<float>(d) * 0.5f);
        write_f32(rdram, c + 0x2DC, 1.0f / (static_cast<float>(d) * 0.5f));
        fn::handler_effect_pair(e.rdram, e.ctx, ptr(c), d16, owner, 1u);
        break;
    case 16: fn::type_spawn_class41_a(e.rdram, e.ctx, ptr(c), d16, owner, 1u); break;
    case 17:
    case 18:
    case 21: {
        const uint32_t kind = e.p7();
        // +6 selects the text among the scene's data blocks. The three kinds share their text,
        // length and owner handling and differ only in which caption they start.
        const vaddr text = e.data_block(e.p6);
        if (e.p5 == 17) fn::type_spawn_caption_centre(e.rdram, e.ctx, kind, ptr(text), d16, owner, 1u);
        else if (e.p5 == 18) fn::type_spawn_caption_typed(e.rdram, e.ctx, kind, ptr(text), d16, owner, 1u);
        else fn::type_spawn_caption_corner(e.rdram, e.ctx, kind, ptr(text), d16, owner, 1u);
        break;
    }
    case 19: fn::type_spawn_template87(e.rdram, e.ctx, d16, owner, 1u); break;
    case 20: fn::func_151925C4(e.rdram, e.ctx, ptr(c), d16, owner, 1u); break;
    case 22: fn::type_spawn_sprite(e.rdram, e.ctx, ptr(state), 0u, d16, owner, 1u); break;
    case 23: fn::type_spawn_lit_matrix(e.rdram, e.ctx, d16, owner, 1u); break;
    case 24: {
        // The floor under the state's position (no lower than its y + 100 -
        // 1000); one scattered sprite lies on it: size and growth from the
        // scales, alpha 155 plus a draw, lifetime D, on the floor's triangle.
        const vaddr point = e.float_copy(state), contact = e.local(0x10);
        // A position at y 1200 accepts floors down to 300.
        const float lowest = read_f32(rdram, point + 4) + 100.0f - 1000.0f;
        // Without a floor the effect is dropped before any random number is drawn, so the sequence
        // advances only when a sprite is really made.
        if (fn::floor_find_cached(e.rdram, e.ctx, ptr(point), 0u, lowest, into(contact)) == 0) break;
        write_f32(rdram, point + 4, load(rdram, contact, floor_contact::height));
        // Index k steps through consecutive floats: 0 and 1 are base and spread of the size, 2 and
        // 3 of the growth.
        const auto scale = [&](uint32_t k) { return game_float(rdram, scatter_scales + 4 * k); };
        // The result is 155 to 218, so it fits a byte. It is drawn first, then the size, then the
        // growth; keeping each draw in its own statement fixes that order.
        const uint32_t alpha = (155 + random(e) % 64) & 0xFF;
        const float size = scale(0) + scale(1) * random_unit(e);
        const float growth = scale(2) + scale(3) * random_unit(e);
        fn::scatter_sprites_random(rdram, e.ctx, size, growth, alpha, 255u, d16, nullptr, ptr(point), e.p6 == 0 ? 1u : 0u, 0u,
                                   owner, 0u);
        break;
    }
    case 25: {
        // The fire shoots from the state's position at an aim point that
        // starts at the position raised by the state's height, handed as
        // three integers (truncated), as the fire's start point is read.
        const vaddr source = e.float_copy(state), end = e.local(0x10);
        // The target starts as the state's x, y and z, with the value at +0x38 added to y alone.
        const float aim[3] = {e.state_value(0), e.state_value(4) + e.state_value(0x38), e.state_value(8)};
        for (uint32_t n = 0; n < 3; ++n) write_u32(rdram, end + 4 * n, static_cast<uint32_t>(truncated(aim[n])));
        fn::strafe_start_vector(e.rdram, e.ctx, ptr(source), ptr(end), ptr(state), d16);
        break;
    }
    case 26: {
        const vaddr rumble = e.local(0);
        // The same strength and view word as character effect 17; only the length differs, which
        // here is the distance to the end mark.
        write_u32(rdram, rumble, static_cast<uint32_t>(d16)), write_u32(rdram, rumble + 4, 0x800F0000u);
        fn::rumble_start(e.rdram, e.ctx, ptr(rumble), 0u, owner, 1u);
        break;
    }
    default: break;
    }
}

// The type-5 effect commands; false for codes left to the last dispatcher.
bool command(const Event& e) {
    uint8_t* rdram = e.rdram;
    const vaddr c = e.character, p = e.position;
    const uint32_t owner = e.scene;
    // An end mark still answers true. Otherwise it would be passed on to the last dispatcher as an
    // unknown code.
    if (measures_length(e.p2) && e.p4 != 0) return true;
    int32_t d = 0;
    // Command 72 is ended only by a record with the same +5, so several of them can run side by
    // side. The other measured commands end at the next record of their own code.
    if (measures_length(e.p2)) d = e.p2 == 72 ? e.until_next_command(any, equal(e.p5)) : e.until_next_command();
    const int32_t d16 = static_cast<int16_t>(d);
    // Whole-number coordinates for the routines that take integers. Others are given the address
    // of the float position instead, so both forms are in use below.
    const int32_t x = truncated(e.position_value(0)), y = truncated(e.position_value(1)), z = truncated(e.position_value(2));
    switch (e.p2) {
    case 0:
        // A command that needs a character and has none does nothing but still counts as handled.
        // The same pattern holds for the later cases that test the character.
        if (c != 0) fn::char_sound_effect_group4(e.rdram, e.ctx, into(c), owner);
        return true;
    case 2:
    case 39: {
        // Only a negative +6 selects the default size of 30; a 0 is passed on as a size of 0.
        const float size = e.p6 < 0 ? 30.0f : static_cast<float>(e.p6);
        // A +5 of 0 means a scale of exactly 1, not 0. Any other value is multiplied by the factor
        // that belongs to the command's code.
        const float scale = e.p5 == 0 ? 1.0f : static_cast<float>(e.p5) * game_float(rdram, e.p2 == 2 ? floor_scale_a : floor_scale_b);
        const int32_t n = e.p4 == 0 ? 1 : e.p4;
        // The two commands share their arguments except for the 30 and 100, which only command 2
        // passes.
        if (e.p2 == 2) fn::type_spawn_floor_particles(e.rdram, e.ctx, ptr(p), size, scale, n, 30u, 100u, owner);
        else fn::type_spawn_floor_particles_wrap(e.rdram, e.ctx, ptr(p), size, scale, n, owner);
        return true;
    }
    // These codes are accepted without an effect. Answering true keeps them away from the last
    // dispatcher.
    case 6:
    case 42:
    case 44:
    case 62:
    case 63: return true;
    case 7:
        if (c != 0) fn::type_spawn_flash_ring(e.rdram, e.ctx, ptr(c), 9u, U32(-1));
        return true;
    // Commands 10 and 11 use the same creator with different fixed parameters. The length is
    // passed as the full word, not in its 16-bit form.
    case 10: fn::effect_class7_create(e.rdram, e.ctx, 3u, 3u, 0u, 0u, 0u, 800u, 1200u, 400u, 200u, 102u, 455u, 2u, d, ptr(p),
                                      owner, 0u); return true;
    case 11: fn::effect_class7_create(e.rdram, e.ctx, 47u, 1u, 0u, 0u, 0u, 2000u, 1000u, 400u, 200u, 1024u, 1024u, 6u,
                                      d, ptr(p), owner, 0u); return true;
    case 12: {
        const vaddr t = e.local(0);
        // All 24 bytes of the template are cleared first, so that the fields not set below are 0
        // and not leftovers in scratch memory.
        for (uint32_t n = 0; n < 24; n += 4) write_u32(rdram, t + n, 0);
        write_u32(rdram, t, read_u32(rdram, template24_word));
        write_u16(rdram, t + 6, 256);
        write_u16(rdram, t + 8, static_cast<uint16_t>(x));
        // The height in +4 is added before truncation, which matters around zero: y -0.5 with a +4
        // of 1 gives 0, where adding 1 to the truncated y would give 1.
        write_u16(rdram, t + 0xA, static_cast<uint16_t>(truncated(e.position_value(1) + static_cast<float>(e.p4))));
        write_u16(rdram, t + 0xC, static_cast<uint16_t>(z));
        write_u16(rdram, t + 0xE, 1500), write_u16(rdram, t + 0x10, 1500);
        write_u8(rdram, t + 0x12, static_cast<uint8_t>(-10));
        fn::object_create_from_template24(e.rdram, e.ctx, ptr(t), owner, 1u);
        return true;
    }
    case 15:
        if (c != 0) fn::effect_class41_pair(e.rdram, e.ctx, ptr(c), d16, owner, 1u);
        return true;
    case 16:
        // Kinds 0 to 26 are accepted and all others become 0. The comparison is on the unsigned
        // byte, so -1 counts as 255 and also ends up as 0.
        if (c != 0) fn::type_spawn_joint_debris(e.rdram, e.ctx, ptr(c),
                                                static_cast<uint8_t>(e.p4) < 27 ? uint32_t{static_cast<uint8_t>(e.p4)} : 0u,
                                                owner, 0u);
        return true;
    case 17: {
        // Preset 27: a fountain of sparks in one of three colours, all 49
        // words of the creator: the spark preset's look with this colour,
        // count and lifetime.
        const vaddr rgb = emitter_colours + 6 * (e.p5 >= 0 && e.p5 < 3 ? e.p5 : 0);
        // A +6 of 0 stands for 4096, which the cap then cuts to 200, so "not given" means the
        // maximum. A +6 of 50 stays 50.
        const int32_t count = std::min<int32_t>(e.p6 == 0 ? 4096 : e.p6, 200);
        sprite_particles::EmitterArgs spark = sprite_particles::spark_fountain();
        spark.source = {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(z)};
        // The primitive and environment colours get the same three bytes. A +5 outside 0 to 2 has
        // already been replaced by entry 0, so the read stays within the table.
        for (uint32_t k = 0; k < 3; k++) spark.colour[k] = spark.env[k] = read_u8(rdram, rgb + k);
        spark.count = static_cast<uint32_t>(count);
        // The lifetime is kept to its low 16 bits and is unsigned here, unlike the signed short
        // form used by most cases around it.
        spark.life = static_cast<uint32_t>(d) & 0xFFFF;
        sprite_particles::create_emitter(rdram, e.ctx, spark, owner, 0);
        return true;
    }
    // A +5 of 0 selects 12; any other value is passed as it stands.
    case 25: fn::particle_cluster_spawn(e.rdram, e.ctx, e.p5 == 0 ? 12 : static_cast<int32_t>(e.p5), ptr(p), 255u, x, y, z,
                                        0u, d, owner, 0u, static_cast<int32_t>(e.p6)); return true;
    case 26: {
        const vaddr keys = read_u32(rdram, scene_data::track_word(scene_data::path_keys, e.slot, e.track));
        // A track without path keys has no start point, so nothing is spawned, yet the command
        // counts as handled.
        if (keys == 0) return true;
        const vaddr start = e.local(0), end = e.float_copy(e.state(), 0x10);
        // The effect starts at the track's first key, whose x, y and z are signed 16-bit numbers
        // widened to floats.
        for (uint32_t n = 0; n < 3; ++n) write_f32(rdram, start + 4 * n, static_cast<float>(read_s16(rdram, keys + 2 * n)));
        // The far end is the state's position raised by its value at +0x38. It is changed in the
        // scratch copy, so the state keeps its own y.
        write_f32(rdram, end + 4, read_f32(rdram, end + 4) + e.state_value(0x38));
        if (e.p4 == 1) {
            fn::type_spawn_lit_effect(e.rdram, e.ctx, ptr(start), ptr(end), owner, 1u);
        } else {
            auto at = [&](vaddr v, uint32_t n) { return read_f32(rdram, v + 4 * n); };
            // This spawner takes the six coordinates as values, where the lit effect above takes
            // the addresses of the two points.
            fn::class11_spawn_facing(e.rdram, e.ctx, 0u, at(start, 0), at(start, 1), at(start, 2), at(end, 0),
                                     at(end, 1), at(end, 2), 40.0f, 0.0f, 8.0f, 60.0f, 600, 35u, 0, 0, 0,
                                     // no owner, joint or impact, no attack, no joint-space points: all 28 words are read
                                     nullptr, 0u, 0u, 0, 0u, 0u, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        }
        return true;
    }
    case 27:
        emitters(e, d);
        return true;
    case 28:
        // +4 selects between two variants, 0 passing 3 and 1 passing 2. Any other value spawns
        // nothing.
        if (c != 0 && (e.p4 == 0 || e.p4 == 1)) {
            fn::class11_spawn_facing_wrap(e.rdram, e.ctx, ptr(c), read_u8(rdram, c + 0x3B), e.p4 == 0 ? 3 : 2, -1, 0.0f,
                                          0.0f, 156.0f, 0.0f, 0.0f, 636.0f, 3, 10, 240u, 0u);
        }
        return true;
    case 31:
        if (c != 0) fn::handler_object_random(e.rdram, e.ctx, ptr(c), owner, 1u);
        return true;
    case 32: fn::effect_class4_create(e.rdram, e.ctx, -1, x, y, z, 20u, 20u, 1u, owner, 1u); return true;
    case 33:
    case 57:
        // The creators take the addresses of x, y and z separately, not their values. Both
        // commands share the arguments and differ only in the routine.
        if (e.p2 == 33) fn::type_spawn_class42(e.rdram, e.ctx, ptr(p), ptr(p + 4), ptr(p + 8), d16, owner, 0u);
        else fn::type_spawn_class42_b(e.rdram, e.ctx, ptr(p), ptr(p + 4), ptr(p + 8), d16, owner, 0u);
        return true;
    case 34:
        // The three emitter presets of commands 34, 35 and 47 identify the character by its slot
        // number, not by its address.
        if (c != 0) fn::emitter_preset_spawn_b(e.rdram, e.ctx, e.slot_of(c), d, owner, 0u);
        return true;
    case 35:
        if (c != 0) fn::emitter_preset_spawn_c(e.rdram, e.ctx, e.slot_of(c), d, d, 0u, owner, 0u);
        return true;
    case 47:
        if (c != 0) fn::emitter_preset_spawn_e(e.rdram, e.ctx, e.slot_of(c), d, owner, 0u);
        return true;
    case 36:
    case 58: {
        // Command 58 is fixed to kind 6. Command 36 takes +5 if it is 0 to 12 and falls back to 0
        // otherwise, so 13 and -1 (255 as a byte) both give kind 0.
        const uint32_t kind = e.p2 == 58 ? 6u : static_cast<uint8_t>(e.p5) < 13 ? uint32_t{static_cast<uint8_t>(e.p5)} : 0u;
        fn::type_spawn_debris(e.rdram, e.ctx, ptr(e.position_copy()), e.p4 == 0 ? 10 : static_cast<int32_t>(e.p4), kind,
                              owner, 0u);
        return true;
    }
    case 38:
        // No spawner is called here: the flag and the 16-bit length are written straight into the
        // character. The comma keeps both writes under the one null check.
        if (c != 0) write_u8(rdram, c + 0x276, 1), write_u16(rdram, c + 0x282, static_cast<uint16_t>(d));
        return true;
    case 40:
        // Scenery takes precedence: when the event has both a scenery object and a character, only
        // the scenery bursts. Command 41 chooses in the same order.
        if (e.scenery != 0) fn::dbobj_edge_burst(e.rdram, e.ctx, ptr(e.scenery), owner, 0u);
        else if (c != 0) fn::spawn_hook_burst(e.rdram, e.ctx, into(c), owner);
        return true;
    case 41:
        if (e.scenery != 0) fn::spawn_hook_debris_by_room(e.rdram, e.ctx, into(e.scenery), owner, 0u);
        else if (c != 0) fn::spawn_hook_remove(e.rdram, e.ctx, into(c));
        return true;
    case 43: fn::palette_particle_ring(e.rdram, e.ctx, read_f32(rdram, p), read_f32(rdram, p + 4),
                                       read_f32(rdram, p + 8), owner, 0u); return true;
    case 46:
        // The effect is made of three parts started together. None of them is given a position,
        // only the owner.
        fn::type_spawn_ring_burst_b(e.rdram, e.ctx, owner);
        fn::type_spawn_ring_burst(e.rdram, e.ctx, owner);
        fn::type_spawn_point_lines(e.rdram, e.ctx, owner);
        return true;
    case 49:
        if (c != 0) fn::type_spawn_joint_sprites(e.rdram, e.ctx, ptr(c), 0u, owner, 0u);
        return true;
    case 50: {
        const vaddr s = e.state();
        fn::type_spawn_record_sprite(e.rdram, e.ctx, ptr(p), ptr(s + 0x10), ptr(s + 0x18), ptr(s + 0x1C), ptr(s + 0x20), d,
                                     owner, 0u);
        return true;
    }
    case 51: {
        // The count is read as an unsigned byte and capped at 15, so 16 gives 15 and so does -1,
        // which reads as 255.
        const uint8_t count = static_cast<uint8_t>(e.p4);
        const float size = game_float(rdram, ring_scale_size), angle = game_float(rdram, ring_scale_angle);
        // The 180 is added to the state's angle before the scale is applied, so it is in the unit
        // of the stored angle and not in that of the result. A +5 of 0 passes 100.
        fn::type_spawn_chunk(e.rdram, e.ctx, count >= 16 ? 15u : uint32_t{count}, read_f32(rdram, p),
                             read_f32(rdram, p + 4), read_f32(rdram, p + 8),
                             truncated(e.state_value(0x20) * game_float(rdram, ring_scale_radius)),
                             truncated((e.state_value(0x10) + 180.0f) * angle), truncated(e.state_value(0x0C) * angle),
                             e.state_value(0x38) * size + 0.5f, e.p5 == 0 ? 100 : static_cast<int32_t>(e.p5),
                             e.state_value(0x18) * size + 1.0f, e.state_value(0x1C) * size, owner);
        return true;
    }
    case 52: {
        if (c == 0) return true;
        // Kind 13 is the default for a +5 of 0 or less.
        const uint32_t kind = e.p5 > 0 ? static_cast<uint8_t>(e.p5) : 13u;
        // Walks the character's linked list of attached effects, with the next pointer at +0x14.
        // The range check ends the walk at a null link or at any address where the 0x20 bytes read
        // here would not lie in memory.
        for (vaddr effect = read_u32(rdram, c + 0x2F4); in_ram(effect, 0x20); effect = read_u32(rdram, effect + 0x14)) {
            const uint32_t k = read_u16(rdram, effect + 0x1C);
            // An effect qualifies if its kind is the wanted one, or if the kind tree relates the
            // two. The tree is consulted only when the direct comparison fails.
            if (k != kind && fn::attach_kind_descends_from(e.rdram, e.ctx, kind, k) != 1) continue;
            const vaddr data = read_u32(rdram, effect + 0x10);
            // The check covers 0x34 bytes because the word at +0x30 is written below. An effect
            // with an unusable data pointer is passed over and the walk goes on.
            if (!in_ram(data, 0x34)) continue;
            // The result is stored in the effect's own data block, so each matching effect gets a
            // separate object, and whatever word stood at +0x30 is replaced.
            write_u32(rdram, data + 0x30, U32(fn::type_spawn_class38(e.rdram, e.ctx, d, data, 0u, e.state() + 0x30,
                                                                     e.state() + 0x20, owner, 0u)));
        }
        return true;
    }
    case 53:
        // Variants below 2 are passed as they are; anything from 2 up becomes 1.
        if (c != 0) fn::type_spawn_composite(e.rdram, e.ctx, ptr(c), e.p4 < 2 ? static_cast<int32_t>(e.p4) : 1, owner);
        return true;
    case 64:
        if (c != 0) fn::surface_handler_effect(e.rdram, e.ctx, ptr(c), 40u, owner, 1u);
        return true;
    case 71:
        if (c != 0) fn::func_151925C4(e.rdram, e.ctx, ptr(c), 50u, owner, 0u);
        return true;
    case 72: {
        const vaddr offset = e.local(0);
        // x is -100 to 100 and y on the next line -150 to 150: a draw of 250 leaves 49 and gives
        // -51. The remainder is made signed before the subtraction, as an unsigned 49 - 100 would
        // wrap to a huge number.
        write_f32(rdram, offset, static_cast<float>(static_cast<int32_t>(random(e) % 201) - 100));
        write_f32(rdram, offset + 4, static_cast<float>(static_cast<int32_t>(random(e) % 301) - 150));
        write_f32(rdram, offset + 8, 0.0f);
        const float s = game_float(rdram, template_pair_scale);
        // Three separate definitions fix the order of the draws, which follow the two for the
        // offset. They feed ranges of 10 to 30, 35 to 100 and 200 to 360, the last two multiplied
        // by the scale.
        const float r1 = random_unit(e), r2 = random_unit(e), r3 = random_unit(e);
        // Drawn in the order the effect takes them: the alpha, then the spreading.
        const uint32_t alpha = 100 + random(e) % 101;
        // Gives 4, 5 or 6.
        const uint32_t spreading = 4 + random(e) % 3;
        fn::type_spawn_template_pair(e.rdram, e.ctx, ptr(offset), 10.0f + 20.0f * r1, (35.0f + 65.0f * r2) * s,
                                     (200.0f + 160.0f * r3) * s, alpha, 255u, spreading, d, 4u, 64u, owner, 1u);
        return true;
    }
    case 76: {
        if (c == 0) return true;
        const uint8_t type = read_u8(rdram, c + 0x04);
        // Character types 73 and 88 choose their effect from a list by +6; all other types hand +5
        // directly to one routine.
        if (type != 73 && type != 88) {
            fn::func_1518D1C0(e.rdram, e.ctx, ptr(c), static_cast<int32_t>(e.p5), d, 0u, owner);
            return true;
        }
        const vaddr count = e.local(0);
        // The count starts at 0, so if the lookup leaves it untouched every index is refused
        // below.
        write_u32(rdram, count, 0);
        const vaddr list = U32(fn::func_1519003C(e.rdram, e.ctx, ptr(c), into(count)));
        // +6 must lie inside the list: with a count of 4, indices 0 to 3 are accepted. A null list
        // or a bad index attaches nothing, and the command is still handled.
        if (list != 0 && e.p6 >= 0 && static_cast<uint32_t>(e.p6) < read_u32(rdram, count)) {
            // The list holds one byte per entry, the number of the effect to attach.
            fn::char_effect_attach(e.rdram, e.ctx, ptr(c), uint32_t{read_u8(rdram, list + e.p6)}, d, -1, -1, -1, 0u, 0u,
                                   owner, 1u);
        }
        return true;
    }
    case 77:
    case 78: {
        // Twelve drops thrown up at 15..30 units a tick within 40 degrees
        // (28 byte steps) of straight up, in any direction round it: the
        // spray's pitch -64 points straight up.
        namespace sp = spray_params;
        const vaddr block = e.local(0);
        // All 0x5C bytes are cleared first, so each spray parameter not stored below is 0.
        for (uint32_t n = 0; n < 0x5C; n += 4) write_u32(rdram, block + n, 0);
        store(rdram, block, sp::count, int16_t{12});
        // The position is copied as raw words, which carries the float bits over unchanged.
        for (uint32_t n = 0; n < 12; n += 4) write_u32(rdram, block + sp::centre + n, read_u32(rdram, e.position + n));
        store(rdram, block, sp::life, int16_t{60});
        store(rdram, block, sp::yaw_range, int16_t{255});
        store(rdram, block, sp::pitch, int16_t{-64});
        store(rdram, block, sp::pitch_range, int16_t{28});
        store(rdram, block, sp::speed, 15.0f);
        store(rdram, block, sp::speed_range, 15.0f);
        store(rdram, block, sp::size_base, 1.0f);
        store(rdram, block, sp::size_range, 0.5f);
        // Base and range add up as they do for the speed: gravity falls between -1 and -2, the
        // spin between -2 and 2, and the ring life between 50 and 75. The gravity range is
        // negative because it extends a negative base.
        store(rdram, block, sp::gravity, -1.0f);
        store(rdram, block, sp::gravity_range, -1.0f);
        store(rdram, block, sp::spin, -2.0f);
        store(rdram, block, sp::spin_range, 4.0f);
        store(rdram, block, sp::ring_life, int16_t{50});
        store(rdram, block, sp::ring_life_range, int16_t{25});
        fn::spray_burst_spawn(e.rdram, e.ctx, ptr(block), 1u, owner, 1u);
        return true;
    }
    case 79: {
        // 6 to 10 chunks of any yaw, rising at 10..20 units a tick for 40..80 ticks.
        const vaddr ranges = e.position_copy(), second = e.local(0x20);
        // The numbers are pairs of base and range: 6, 4 for the count of 6 to 10, 0, 256 for the
        // full turn of yaw, 10, 10 for the rise and 40, 40 for the lifetime. Their order is the
        // layout the burst reads, so they cannot be rearranged.
        static constexpr int16_t range[] = {6, 4, 0, 256, 8, 16, 10, 10, 40, 40};
        for (uint32_t n = 0; n < std::size(range); ++n) write_u16(rdram, second + 2 * n, static_cast<uint16_t>(range[n]));
        fn::debris_burst_from_ranges(e.rdram, e.ctx, ptr(ranges), ptr(second), nullptr, owner, 1u);
        return true;
    }
    case 80:
        if (c != 0) fn::type_spawn_class41_b(e.rdram, e.ctx, ptr(c), d16, owner, 0u);
        return true;
    case 81:
        if (c != 0) fn::type_spawn_joint_effect(e.rdram, e.ctx, ptr(c), d16, owner, 0u);
        return true;
    case 82:
        if (c != 0) fn::type_spawn_floor_splats(e.rdram, e.ctx, ptr(c), 90.0f, owner, 1u);  // a radius of 90
        return true;
    case 83: {
        const vaddr block = e.local(0);
        // The creator copies the whole template: its message mode and condition stay 0.
        for (uint32_t n = 0; n < tracked_emitter::template_size; n += 4) write_u32(rdram, block + n, 0);
        // The template takes the addresses of the position's three coordinates, not their values.
        // Floats written here would be taken for pointers.
        write_u32(rdram, block, p), write_u32(rdram, block + 4, p + 4), write_u32(rdram, block + 8, p + 8);
        write_f32(rdram, block + 12, 2.0f), write_f32(rdram, block + 16, 1.0f);
        write_u16(rdram, block + 20, static_cast<uint16_t>(d));
        write_u8(rdram, block + 22, 1), write_u8(rdram, block + 23, 2);
        fn::effect_class42_create(e.rdram, e.ctx, into(block), 0u, owner, 0u);
        return true;
    }
    case 91: fn::type_spawn_char_pair_handler(e.rdram, e.ctx, d16, owner, 0u); return true;
    case 93:
        if (c != 0) fn::type_spawn_handler_b(e.rdram, e.ctx, ptr(c), d16, owner, 0u);
        return true;
    case 94:
        if (c == 0) return true;
        // With a +5 of 1 the drip gets a fixed 1000 and needs no end mark, whatever +4 holds.
        // Otherwise only a start record acts and the length runs to the next record of this
        // command. The general measuring step would drop a record with a +5 of 1 and a non-zero
        // +4, hence the handling here.
        if (e.p5 == 1) fn::char_drip_emitter_spawn(e.rdram, e.ctx, ptr(c), nullptr, 1000u, owner, 0u);
        else if (e.p4 == 0) fn::char_drip_emitter_spawn(e.rdram, e.ctx, ptr(c), nullptr, e.until_next_command(), owner,
                                                        0u);
        return true;
    case 95: character_effects(e); return true;
    case 96:
        if (c != 0) fn::type_spawn_mosaic_box(e.rdram, e.ctx, ptr(c), d16, owner, 0u);
        return true;
    case 101: placed_effects(e); return true;
    default: return false;
    }
}

} // namespace

// contract: 9 words -> v0
RECOMP_FUNC void func_150265CC(uint8_t* rdram, recomp_context* ctx) {
    // Event unpacks the call's words once; all handlers share this one read-only object. The type
    // then decides which handler sees the record.
    const Event e(rdram, ctx);
    switch (e.type) {
    case 11: speech(e); break;
    case 17: path_marker(e); break;
    // Here the answer comes from the handler itself: false for an unknown command code tells the
    // caller to try the next dispatcher.
    case 5: return answer(ctx, command(e));
    default: return answer(ctx, false);
    }
    // Speech and path marker records always count as handled, even when they had nothing to do.
    // Each path through the function sets the answer once.
    answer(ctx, true);
}

namespace {
// Ties the function to its address in the game, so a further entry point needs a line of its own
// here.
const GameFunction functions[] = {
    GAME_FUNC(func_150265CC, 0x150265CC, 0),
};
} // namespace

// A const object at namespace scope is private to its source file in C++; the extern is what makes
// the table visible to the code that collects it.
extern const FunctionTable scene_effect_action_functions = functions;

} // namespace game
