// The first scene event dispatcher: dialogue boxes in the player's text
// language, camera cuts, the subject's variant, face, expressions and
// attachments, and the type-5 commands that set scene flags, change the
// cast, start tints and pulses, switch lights, broadcast, or request a game
// mode or a room change. Index fields the scene data hands over are checked
// against the fields and tables they address: an out-of-range record is
// taken and does nothing.
#include <algorithm>

#include "scene_action_kit.h"
#include "game/behaviours/block1/screen_sequence.h"
#include "game/kit.h"
#include "game/modes/scene_player.h"
#include "game/attach_effects/attach_list.h"
#include "game/audio/listeners.h"
#include "game/behaviours/block1/ribbon_trail.h"
#include "game/behaviours/block2/ambient_effects.h"
#include "game/behaviours/block3/room_scenery.h"
#include "game/behaviours/block4/entity_stream.h"
#include "game/behaviours/block4/level_entity_handlers.h"
#include "game/behaviours/block4/timed_pictures.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/char_behaviours/event_spawning.h"
#include "game/characters/character_kinds.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/expressions.h"
#include "game/characters/turning.h"
#include "game/chardraw/attachments.h"
#include "game/debris_effects/falling_streams.h"
#include "game/dialogue/dialogue_box.h"
#include "game/emitters/attached_emitter.h"
#include "game/emitters/char_effect_stream.h"
#include "game/emitters/drip_emitters.h"
#include "game/fire_effects/camera_overlay_broadcasts.h"
#include "game/fire_effects/camera_overlays.h"
#include "game/fire_effects/wall_beams.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/view_setup.h"
#include "game/hud/hud_draw.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "game/menus/frontend.h"
#include "game/menus/play_menus.h"
#include "game/menus/screen_fades.h"
#include "game/modes/game_modes.h"
#include "game/modes/object_messages.h"
#include "game/player/character_death.h"
#include "game/scripting/level_entity.h"
#include "game/spray_effects/area_emitters.h"
#include "game/spray_effects/screen_filter.h"
#include "game/type_effects/joint_effects.h"
#include "game/emitters/char_sprays.h"
#include "game/fire_effects/stat_pickup.h"
#include "game/behaviours/block2/class70_beam.h"

namespace game {

using namespace scene_actions;

namespace {

constexpr vaddr dialogue_enabled = 0x800E0BF4;
constexpr vaddr text_language = 0x800BEAAB;
constexpr vaddr dialogue_colours = 0x80084118;  // 3 RGB triples
constexpr vaddr emitter_kinds = 0x8008412C;     // 4 entries of 4 bytes
constexpr vaddr tint_colours = 0x8008413C;      // 3 RGB triples
constexpr vaddr glow_colours = 0x80084124;      // 2 RGB triples
constexpr vaddr attachment_values = 0x80090214;
constexpr vaddr level_entity_indices = 0x80096A20;
constexpr vaddr default_near = 0x800D9B20, default_far = 0x800D9B1C;
constexpr vaddr glow_float = 0x80096BE0;
constexpr vaddr near_distance = 0x800C364C, far_distance = 0x800C3650;
constexpr vaddr camera0_cut = 0x800DBFF4;
// Values of the kind field in a track's descriptor. A camera cut accepts only the first, and
// command 29 acts only on the second.
constexpr uint16_t camera_subject = 1, scenery_subject = 3;

// The text language of each dialogue type.
int language_of(int8_t type) {
    // The numbers follow no order: type 18 is language 1 and type 15 is language 2. The -1 marks a
    // type that is not dialogue, which the dispatcher then sends to its own switch.
    switch (type) {
    case 7: return 0;
    case 18: return 1;
    case 15: return 2;
    case 16: return 3;
    case 14: return 4;
    default: return -1;
    }
}

// The count is exclusive: 2 is in range for a count of 3, and 3 is not. The lower test matters
// because the record fields are signed.
bool in_range(int32_t v, int32_t count) { return v >= 0 && v < count; }

// Entries are packed three bytes apart, so entry 2 starts at table + 6. The entry is not checked
// here; callers do that first.
void copy_colour(uint8_t* rdram, vaddr table, int32_t entry, vaddr to) {
    for (uint32_t n = 0; n < 3; ++n) write_u8(rdram, to + n, read_u8(rdram, table + 3 * entry + n));
}

// Dialogue records: open, close or hold the track's box.
void dialogue(const Event& e) {
    uint8_t* rdram = e.rdram;
    namespace rec = scene_dialogue_record;
    // p4 selects the action: 0 opens, 1 closes and any other value holds the box that is there.
    const bool open = e.p4 == 0, hold = e.p4 != 0 && e.p4 != 1;
    vaddr text = open ? e.data_block(e.p2) : 0;
    // All checks come before the record is fetched, so a bad record changes nothing. On open, p5
    // is a colour index from 0 to 2. On hold, the colour is p6 counted from 1, and a p6 of 0 means
    // leave the colour alone.
    if ((open && (!in_range(e.p5, 3) || !in_ram(text))) || (hold && e.p6 != 0 && !in_range(e.p6 - 1, 3))) return;
    const vaddr r = U32(fn::scene_dialogue_record_get(rdram, e.ctx, e.track, open ? 1u : 0u));
    if (r == 0) return;
    if (e.p4 == 1) {
        fn::scene_dialogue_record_release(rdram, e.ctx, into(r), static_cast<int32_t>(e.p5));
        return;
    }
    constexpr uint32_t colour = 0x2C, wide = 0x40000;
    if (hold) {
        const vaddr box = load(rdram, r, rec::box);
        // The advance call returns the value to keep as the box, so it is stored back for later
        // hold and close records. p5 picks the normal or the instant form.
        store(rdram, r, rec::box,
              e.p5 == 0 ? fn::dialogue_box_advance(e.rdram, e.ctx, ptr(box))
                        : fn::dialogue_box_advance_instant(e.rdram, e.ctx, ptr(box)));
        if (e.p6 == 0) return;
        copy_colour(rdram, dialogue_colours, e.p6 - 1, r + colour);
        const uint32_t flags = load(rdram, r, rec::box_flags);
        // Colour entry 2 goes with the wide flag in both paths. A hold with p6 = 3 sets it, and
        // one with p6 = 1 or 2 clears it.
        store(rdram, r, rec::box_flags, e.p6 - 1 == 2 ? flags | wide : flags & ~wide);
        return;
    }
    // A box still live on this track is destroyed first, because its pointer is overwritten below
    // and could not be reached afterwards.
    if (load(rdram, r, rec::live) != 0) fn::dialogue_box_destroy(e.rdram, e.ctx, into(load(rdram, r, rec::box)));
    uint32_t flags = 0x8011;
    // A first byte of 0xBE or 0xBF is a style mark, not text. It adds bit 2 or bit 8 to the base
    // flags 0x8011, and the text pointer moves past it so that it is not shown.
    switch (read_u8(rdram, text)) {
    case 0xBE: flags = 0x8013, ++text; break;
    case 0xBF: flags = 0x8019, ++text; break;
    default: break;
    }
    if (e.p5 == 2) flags |= wide;
    store(rdram, r, rec::box_flags, flags);
    store(rdram, r, rec::text, text);
    write_u16(rdram, r + 0x2A, 100);
    store(rdram, r, rec::live, 1);
    write_u16(rdram, r + 0x28, 0);
    // These three words receive the addresses of the track state's values at +0x0C, +0x10 and
    // +0x14, not the values. The box can therefore follow the track, and the state must stay in
    // place while the record uses it.
    for (uint32_t n = 0; n < 3; ++n) write_u32(rdram, r + 0x1C + 4 * n, e.state() + 0x0C + 4 * n);
    write_u8(rdram, r + 0x2F, 1);
    copy_colour(rdram, dialogue_colours, e.p5, r + colour);
    // Creation comes last because it is given an address inside the record, whose fields have to
    // be filled in by then.
    store(rdram, r, rec::box, U32(fn::dialogue_box_create(e.rdram, e.ctx, 0u, 0u, 0u, 0u, into(r + 4), e.scene)));
}

// p2 names the track to cut to. It must be a track of this scene whose subject is a camera.
void camera_cut(const Event& e) {
    uint8_t* rdram = e.rdram;
    if (!in_range(e.p2, static_cast<int32_t>(scene_data::tracks_of(rdram, e.slot)))) return;
    const vaddr descriptor = read_u32(rdram, scene_data::slot_word(scene_data::descriptors, e.slot)) + scene_descriptor::size * e.p2;
    if (load(rdram, descriptor, scene_descriptor::kind) != camera_subject) return;
    // Naming the current camera track again does nothing, so the cut marks below are set only on a
    // real change.
    if (read_u8(rdram, scene_data::scene_camera_track) == e.p2) return;
    write_u8(rdram, scene_data::scene_camera_track, static_cast<uint8_t>(e.p2));
    write_u8(rdram, camera0_cut, 4);
    const vaddr camera = read_u32(rdram, scene_data::camera_records) + 0x5F0;
    write_u32(rdram, camera, read_u32(rdram, camera) | 4);
}

// Types 1, 4, 9, 12 and 13 act on the subject character.
void character_record_event(const Event& e) {
    // The caller has already checked that there is a subject character, so the record address is
    // used here without a test.
    uint8_t* rdram = e.rdram;
    const vaddr c = e.character;
    switch (e.type) {
    // A p2 of 0 is stored as 255; other values keep their low byte.
    case 1: write_u8(rdram, c + 0x1C9, e.p2 == 0 ? 255 : static_cast<uint8_t>(e.p2)); break;
    case 4: {
        if (e.p4 != 0) break;
        // The hold is half the time to the next type-4 record, fitted to a byte and never left at
        // 0. A gap of 90 ticks gives 45, a gap of 600 gives 300 and is cut to 255, and a gap of 1
        // gives 0 and is raised to 1.
        int32_t hold = e.until_next(4) / 2;
        hold = hold > 255 ? 255 : hold == 0 ? 1 : hold;
        write_u8(rdram, c + 0x135, static_cast<uint8_t>(hold));
        write_u8(rdram, c + 0x134, static_cast<uint8_t>(e.p2));
        break;
    }
    case 9:
        // The two eye shapes.
        if (in_range(e.p4, 2)) write_u8(rdram, c + 0x6C + e.p4, static_cast<uint8_t>(e.p2 + 10));
        break;
    case 12:
        if (e.p2 == 0) break;
        // A non-zero p6 changes the base expression, which takes no length. Otherwise the
        // expression is timed.
        if (e.p6 != 0) {
            fn::char_set_base_expression(e.rdram, e.ctx, into(c), static_cast<int32_t>(e.p2));
        } else {
            // A non-zero p5 gives the longest length, 0xFFFF. With p5 = 0 the expression lasts
            // until this track's next type-12 record, or the scene end if there is none.
            const uint32_t length = e.p5 != 0 ? 0xFFFFu : static_cast<uint32_t>(e.until_next(12)) & 0xFFFF;
            fn::char_set_expression(e.rdram, e.ctx, into(c), e.p2 & 0xFF, 3u, length, static_cast<int32_t>(e.p4));
        }
        break;
    case 13: {
        // Attachment sets are counted from 1 in these calls and from 0 in the record, so a p2 of 0
        // means set 1.
        const int32_t set = e.p2 + 1;
        if (e.p4 == 0) {
            fn::char_attach(e.rdram, e.ctx, into(c), set, 1.0f, 0u);
        } else if (e.p4 == 1) {
            fn::char_detach(e.rdram, e.ctx, ptr(c), set);
        } else if (e.p4 == 2 || e.p4 == 3) {
            // The attachment may be gone by now, so the result is tested before one of its two
            // halfwords, +0x18 or +0x1A, is written.
            const vaddr a = U32(fn::char_find_attachment(e.rdram, e.ctx, ptr(c), set, 0u));
            if (a != 0) write_u16(rdram, a + (e.p4 == 2 ? 0x18 : 0x1A), static_cast<uint16_t>(read_u32(rdram, attachment_values + 4 * e.p5)));
        }
        break;
    }
    default: break;
    }
}

// Commands that set a flag: 1 when +4 is 0, else 0 (or 1 whatever +4 says).
struct FlagCommand {
    int16_t code;
    vaddr flag;
    // With per_slot the scene slot is added to the address: command 8 in slot 1 writes 0x800C3657.
    // With always_one the command can only set the flag, whatever p4 holds.
    bool per_slot, always_one;
};
constexpr FlagCommand flag_commands[] = {
    {8, 0x800C3656, true, false},   {9, 0x800C3658, true, false},    {13, 0x800C3654, true, false},
    {18, 0x800C365A, true, false},  {21, 0x800C365E, true, false},   {109, 0x800C3662, false, false},
    {124, 0x800C3681, false, false}, {132, 0x800C3682, false, false}, {133, 0x800C3683, false, false},
    {89, 0x800C3C8B, false, true},  {120, 0x800C3C8D, false, true},  {112, 0x800C3C8C, false, true},
    {127, 0x800DBEAC, false, true},
};

void lighting(const Event& e);

// Reads both stored distances, so a command that changes one keeps the other. The new distance
// must be written before this call.
void set_depth_range(const Event& e) {
    fn::view_set_clip(e.rdram, e.ctx, 0u, read_f32(e.rdram, near_distance), read_f32(e.rdram, far_distance));
}

// The player's character (slot 0) and its player state.
constexpr vaddr player = character_records;
// The result can be 0, and each use in this file tests it before writing through it.
vaddr player_state(uint8_t* rdram, vaddr c) { return read_u32(rdram, c + 0x31C); }

// Links the subject to the player. The player's +0x13C gets the subject's slot plus 100, so slot 3
// is stored as 103.
void tie_to_player(const Event& e) {
    uint8_t* rdram = e.rdram;
    const uint32_t s = e.slot_of(e.character);
    write_u8(rdram, scene_data::current_slot, static_cast<uint8_t>(s));
    write_u8(rdram, player + 0x13C, static_cast<uint8_t>(s + 100));
    write_f32(rdram, player + 0x3C, 0.0f);
    if (const vaddr ps = player_state(rdram, player); ps != 0) write_u16(rdram, ps + 0x18, 0);
    fn::char_link_to(e.rdram, e.ctx, into(e.character), 0u);
    write_u8(rdram, e.character + 0x101, read_u8(rdram, e.character + 0x101) | 4);
    write_u32(rdram, e.character + 0x5C, 9);
    // The byte at +0x65 is a slot number plus one, as in command 61, so 1 stands for the player's
    // slot 0.
    write_u8(rdram, e.character + 0x65, 1);
}

// Command 105 calls this only with a subject character. Most actions work on the subject, but 3
// also changes the player and 4 changes only the player's state.
void player_command(const Event& e) {
    uint8_t* rdram = e.rdram;
    const vaddr c = e.character;
    switch (e.p4) {
    case 0: write_f32(rdram, c + 0x24, 4.0f), write_f32(rdram, c + 0x20, 20.0f); break;
    case 1: write_f32(rdram, c + 0x24, 0.0f), write_f32(rdram, c + 0x20, 0.0f); break;
    case 2: fn::char_detach(e.rdram, e.ctx, ptr(c), 17u), write_u8(rdram, c + 0xA9, 0); break;
    case 3: tie_to_player(e); break;
    case 4:
        // This writes to the state of the player in slot 0, whoever the subject is; action 6 below
        // uses the subject's own state.
        if (const vaddr ps = player_state(rdram, player); ps != 0) write_u8(rdram, ps + 0x17, 1);
        break;
    case 5: write_u32(rdram, 0x800D154C, c), fn::char_attachment_word_set(e.rdram, e.ctx, 0); break;
    case 6:
        if (const vaddr ps = player_state(rdram, c); ps != 0) write_u8(rdram, ps + 0x4E, 0);
        break;
    default: break;
    }
}

void catch_target(const Event& e) {
    // One row per character type: the type byte, the reach, and four values passed straight on to
    // the catch call.
    struct Catch {
        uint8_t type;
        float reach;
        uint32_t a, b, c, d;
    };
    static constexpr Catch catches[] = {{83, 156.0f, 1, 4, 0, 10}, {40, 180.0f, 5, 68, 1, 1}, {33, 156.0f, 25, 4, 0, 15}};
    write_u8(e.rdram, scene_data::current_slot, static_cast<uint8_t>(e.slot_of(e.character)));
    const uint8_t type = read_u8(e.rdram, e.character + 0x04);
    // The three types differ, so at most one row matches. A character of another type only has its
    // slot recorded as current.
    for (const Catch& k : catches) {
        if (k.type != type) continue;
        write_u8(e.rdram, e.character + 0x124, 0);
        fn::char_catch_target(e.rdram, e.ctx, into(e.character), k.reach, k.a, k.b, k.c, k.d, 255u, 0u, 1u, 0u);
    }
}

// Command 92: a placed effect with its ramp-in and ramp-out marks.
void ramped_effect(const Event& e) {
    // Only the record with p4 = 0 starts the effect. Those with p4 = 1, 2 and 3 mark its end, the
    // end of the ramp-in and the start of the ramp-out, and are read by the look-ahead below.
    if (e.p4 != 0) return;
    const Match kind = equal(e.p5);
    const int32_t end = e.next_time(5, equal(92), equal(1), kind);
    vaddr found = 0;
    int32_t t = e.next_time(5, equal(92), equal(2), kind, &found);
    // Without a mark the look-ahead returns the scene end time, which is no use as a ramp time, so
    // found decides and a missing mark gives a ramp of 0.
    const int32_t in = found != 0 ? t - e.time : 0;
    t = e.next_time(5, equal(92), equal(3), kind, &found);
    const int32_t out = found != 0 ? end - t : 0;
    // The hold is what the ramps leave over. A start at 100, marks at 130 and 180 and an end at
    // 200 give in 30, out 20 and hold 50.
    const int32_t hold = (end - e.time) - out - in;
    const int32_t room = read_s32(e.rdram, scene_data::current_room);
    // The effect exists for rooms 24 and 33 only; elsewhere the command is taken without a result.
    // Only the first form is given p5.
    if (room == 24) fn::class94_effect_spawn(e.rdram, e.ctx, in, hold, out, static_cast<int32_t>(e.p5));
    else if (room == 33) fn::class94_effect_spawn_b(e.rdram, e.ctx, in, hold, out);
}

// Type-5 commands; false for codes this dispatcher leaves to the others.
bool command(const Event& e) {
    uint8_t* rdram = e.rdram;
    const vaddr c = e.character;
    const bool zero = e.p4 == 0;
    // The flag table is searched before the switch, so a code listed there never reaches a case
    // below.
    for (const FlagCommand& f : flag_commands) {
        if (f.code != e.p2) continue;
        write_u8(rdram, f.per_slot ? f.flag + e.slot : f.flag, f.always_one || zero ? 1 : 0);
        return true;
    }
    switch (e.p2) {
    case 3:
        if (const vaddr o = U32(fn::dbobj_find(e.rdram, e.ctx, uint32_t{e.p7()})); o != 0) {
            // Replaces the low two bits and keeps the others: 0x07 becomes 0x06 when p5 is 0 and
            // 0x05 otherwise.
            write_u8(rdram, o + 0x73, static_cast<uint8_t>((read_u8(rdram, o + 0x73) & ~3u) | (e.p5 == 0 ? 2 : 1)));
        }
        return true;
    case 5: {
        if (c == 0 || e.p4 != 0 || e.p5 < 0) return true;
        // Values of p5 above 3 share the last entry. Negative ones have already been turned away,
        // since they would read before the table.
        const uint32_t k = read_u16(rdram, emitter_kinds + 4 * std::min<int32_t>(e.p5, 3) + 2);
        // The emitter lasts until the next command 5 with the same p5, so emitters of different
        // kinds on one track do not end each other. A non-zero p6 replaces that with a fixed 999
        // and an owner of 255 instead of the scene.
        int32_t d = e.until_next_command(any, equal(e.p5));
        uint32_t owner = e.scene;
        if (e.p6 != 0) d = 999, owner = 255;
        fn::func_1518D1C0(e.rdram, e.ctx, ptr(c), k, static_cast<int32_t>(static_cast<int16_t>(d)), 0u, owner);
        return true;
    }
    case 19: write_u8(rdram, 0x800C365C + e.slot, static_cast<uint8_t>(e.p4)); return true;
    case 20:
        if (c != 0 && zero) fn::char_die(e.rdram, e.ctx, into(c));
        else if (c != 0) fn::char_remove(e.rdram, e.ctx, into(c), 0u);
        return true;
    case 22:
    case 23:
        if (c == 0) return true;
        // The two codes do the same work on different field pairs. The first byte is p5 plus one
        // when switched on, so p5 = 0 stores 1 and can be told from the off value 0. The second
        // byte is left alone when switching off.
        write_u8(rdram, c + (e.p2 == 22 ? 0x206 : 0x1FF), zero ? static_cast<uint8_t>(1 + e.p5) : 0);
        if (zero) write_u8(rdram, c + (e.p2 == 22 ? 0x208 : 0x201), e.p7());
        return true;
    case 24:
    case 102:
    // These codes are answered as taken so that the caller does not treat them as unknown; they
    // change nothing.
    case 107: return true;
    case 29: {
        const vaddr descriptor = read_u32(rdram, scene_data::slot_word(scene_data::descriptors, e.slot)) + scene_descriptor::size * e.track;
        // Both tests are needed: the track must have a scenery subject, and that object must be
        // present now.
        if (load(rdram, descriptor, scene_descriptor::kind) == scenery_subject && e.scenery != 0) write_u8(rdram, e.scenery + 0x6E, zero ? 1 : 0);
        return true;
    }
    case 30:
        // The scene number is stored plus one, so scene 4 is written as 5. The current room is
        // stored with it.
        write_u8(rdram, scene_data::chained_scene, static_cast<uint8_t>(e.p4 + 1));
        write_u8(rdram, scene_data::chained_room, static_cast<uint8_t>(read_s32(rdram, scene_data::current_room)));
        return true;
    case 37:
        // A p4 of 0 restores the default near distance; any other value is the distance itself.
        write_f32(rdram, near_distance, zero ? read_f32(rdram, default_near) : static_cast<float>(e.p4));
        set_depth_range(e);
        return true;
    case 48:
        if (c != 0) {
            static constexpr uint32_t kinds[] = {12, 4, 7, 10};
            // A p4 outside 0 to 3 falls back to 12, the same kind that p4 = 0 selects.
            fn::attach_kind_message(e.rdram, e.ctx, ptr(c), 13u, in_range(e.p4, 4) ? kinds[e.p4] : 12u, 0u);
        }
        return true;
    case 54:
        if (c == 0) return true;
        if (zero) fn::joint_trail_create(e.rdram, e.ctx, ptr(c), 0u, 300u, 0u, e.scene, 0u);
        else if (e.p4 == 1) fn::broadcast_event_b(e.rdram, e.ctx, ptr(e.character_pair()), 7u);
        return true;
    case 55:
        if (!zero) {
            write_u16(rdram, 0x800DDE10, 0);
        } else if (in_range(e.p5, 3)) {
            const vaddr rgb = tint_colours + 3 * e.p5;
            // The tint lasts until the next command 55 on this track, or the scene end. A p6 of 0
            // stands for a strength of 127.
            fn::screen_tint_set(e.rdram, e.ctx, uint32_t{read_u8(rdram, rgb)}, uint32_t{read_u8(rdram, rgb + 1)},
                                uint32_t{read_u8(rdram, rgb + 2)}, e.p6 == 0 ? 127 : static_cast<int32_t>(e.p6),
                                e.until_next_command(), 0u);
        }
        return true;
    case 56:
        // As with the tint, the length runs to the next record of the same command; here a p6 of 0
        // is passed as 4.
        if (zero) fn::screen_pulse_start(e.rdram, e.ctx, static_cast<int32_t>(e.p5), e.until_next_command(),
                                         e.p6 == 0 ? 4 : static_cast<int32_t>(e.p6), 127u, 1u);
        else write_u16(rdram, 0x800DDE08, 0);
        return true;
    // Stores the address of the state's value at +0x28, so its reader follows later changes.
    // Switching off stores 0.
    case 59: write_u32(rdram, 0x800DDE18, zero ? e.state() + 0x28 : 0); return true;
    case 60: {
        if (c == 0) return true;
        const uint32_t m = (static_cast<uint32_t>(e.p4) << 16) | static_cast<uint32_t>(static_cast<int32_t>(e.p6));
        const uint32_t flags = read_u32(rdram, c + 0x94);
        // p5 chooses between replacing the word, setting bits and clearing bits. With p4 = 1 and
        // p6 = 4 the mask is 0x00010004, and clearing removes bit 0 as well, so the bits cleared
        // are 0x00010005.
        write_u32(rdram, c + 0x94, e.p5 == 0 ? m : e.p5 == 1 ? flags | m : flags & ~(m | 1));
        return true;
    }
    case 61: {
        if (c == 0) return true;
        if (!zero) {
            write_u8(rdram, c + 0x65, 0);
            return true;
        }
        const int32_t s = S32(fn::char_slot_by_id(e.rdram, e.ctx, uint32_t{e.p7()}));
        // If no character has this id, the subject keeps its present link.
        if (s == -1) return true;
        // Stored as slot plus one, since 0 is the value written to end the link.
        write_u8(rdram, c + 0x65, static_cast<uint8_t>(s + 1));
        write_u8(rdram, c + 0x101, read_u8(rdram, c + 0x101) | 4);
        write_u32(rdram, c + 0x5C, static_cast<uint32_t>(static_cast<int32_t>(e.p5)));
        return true;
    }
    case 65:
        if (c == 0) return true;
        if (!zero) {
            write_u8(rdram, c + 0xA4, 0);
            write_u32(rdram, c + 0xA0, 0);
        } else if (in_range(e.p5, 2)) {
            copy_colour(rdram, glow_colours, e.p5, c + 0xA5);
            write_u8(rdram, c + 0xA4, 1);
            // The glow also takes an address, the state's value at +0x30. Switching off clears
            // both the switch byte and this address, so no pointer into the track state remains.
            write_u32(rdram, c + 0xA0, e.state() + 0x30);
        }
        return true;
    case 66: {
        // Maps p4 to a sequence state: 0 gives 1, 1 gives 4 and 3 gives 2. The -1 at index 2
        // leaves the state unchanged.
        static constexpr int8_t modes[] = {1, 4, -1, 2, 5, 6, 7, 8, 9, 10};
        if (in_range(e.p4, 10) && modes[e.p4] >= 0) write_u8(rdram, screen_seq::state, static_cast<uint8_t>(modes[e.p4]));
        return true;
    }
    case 67:
        if (zero) {
            fn::class94_quad_spawn(e.rdram, e.ctx, trunc_w_s(e.state_value(0x24)), trunc_w_s(e.state_value(0x28)),
                                   e.until_next_command(), e.scene);
        }
        return true;
    case 68:
        if (e.p5 == 0) fn::func_1501C730(e.rdram, e.ctx, 1u, static_cast<int32_t>(e.p4), 0u, 0u, 0u);
        else fn::func_1501C730(e.rdram, e.ctx, 2u, static_cast<int32_t>(e.p4), static_cast<int32_t>(e.p6), 0u, 0u);
        return true;
    case 69:
        if (zero) fn::effect_class90_create(e.rdram, e.ctx, 0u, e.until_next_command(), 255u, 0u, 0u,
                                            read_u32(rdram, 0x800BE9E8), 0u, 0u);
        return true;
    case 70:
        if (c != 0 && zero) fn::attach_kind_test_21(e.rdram, e.ctx, ptr(c));
        else if (c != 0) fn::attach_kind_test_21b(e.rdram, e.ctx, ptr(c));
        return true;
    case 73:
        if (c != 0 && in_range(e.p4, 3)) write_u32(rdram, c + 0x2E4 + 4 * e.p4, static_cast<uint32_t>(static_cast<int32_t>(e.p6)));
        return true;
    case 74: fn::sound_listener_set_override(e.rdram, e.ctx, zero ? static_cast<int32_t>(e.p5) : 0); return true;
    case 75:
        if (c != 0) {
            // Packs three fields into one word: p4 = 1, p5 = 2 and p6 = 3 give 0x01020003. The
            // masks stop a negative p5 or p6 from spreading its sign bits into the fields above
            // it.
            write_u32(rdram, c + 0x9C, (static_cast<uint32_t>(e.p4) << 24) | ((static_cast<uint32_t>(e.p5) & 0xFF) << 16) | (static_cast<uint32_t>(e.p6) & 0xFFFF));
        }
        return true;
    // The complement turns p4 = 0 into 255 and p4 = -1 into 0.
    case 84: write_u8(rdram, 0x800C3660 + e.slot, static_cast<uint8_t>(~e.p4)); return true;
    case 85: fn::ambient_level_set(e.rdram, e.ctx, static_cast<int32_t>(e.p4)); return true;
    case 88:
        // The field counts in tens, which lets 16 bits cover far distances: a p6 of 300 gives
        // 3000. As with the near distance, 0 means the default.
        write_f32(rdram, far_distance, e.p6 != 0 ? static_cast<float>(10 * e.p6) : read_f32(rdram, default_far));
        set_depth_range(e);
        return true;
    case 90:
        if (c != 0) catch_target(e);
        return true;
    case 92: ramped_effect(e); return true;
    case 98:
        // Nine bytes are checked because the write goes to offset 8.
        if (const vaddr info = read_u32(rdram, 0x800B0DF0); in_ram(info, 9)) write_u8(rdram, info + 8, 0);
        return true;
    case 99: write_u32(rdram, 0x80041FDC, static_cast<uint32_t>(static_cast<int32_t>(e.p6))); return true;
    case 100:
        write_u8(rdram, 0x800DDE40, zero ? 1 : 0);
        if (zero) {
            // Three addresses inside the track state are handed over, not their values. Switching
            // off clears only the byte above and leaves these words as they were.
            for (auto [to, offset] : {std::pair{0x800DDE44u, 0x28u}, {0x800DDE48u, 0x24u}, {0x800DDE4Cu, 0x2Cu}}) write_u32(rdram, to, e.state() + offset);
        }
        return true;
    case 103: fn::frontend_return(e.rdram, e.ctx); return true;
    case 105:
        if (c != 0) player_command(e);
        return true;
    case 106: write_f32(rdram, scene_data::camera_override_a, static_cast<float>(e.p6)); return true;
    case 108: lighting(e); return true;
    case 110: {
        if (c == 0) return true;
        // The count is returned through the event's stack room at offset 0, where the pair and
        // copy helpers also write by default. An action that needs two blocks at once must give
        // them different offsets.
        const vaddr count = e.local(0);
        write_u32(rdram, count, 0);
        const vaddr list = U32(fn::func_1519003C(e.rdram, e.ctx, ptr(c), into(count)));
        // The list is used only when it exists and p6 is below its count; a count of 3 allows
        // indices 0 to 2.
        if (list != 0 && e.p6 >= 0 && static_cast<uint32_t>(e.p6) < read_u32(rdram, count)) {
            fn::char_effect_attach(e.rdram, e.ctx, ptr(c), uint32_t{read_u8(rdram, list + e.p6)}, -1, -1, -1, -1, 0u, 0u,
                                   255u, 1u);
        }
        return true;
    }
    case 111:
        // The face bytes +0x68..+0x6D.
        if (c != 0 && in_range(e.p4, 6)) write_u8(rdram, c + 0x68 + e.p4, static_cast<uint8_t>(e.p5));
        return true;
    // Clears the player's link byte and several player fields, with or without a subject; the
    // subject's own byte at +0x13C is cleared when there is one.
    case 113: {
        write_u16(rdram, player + 0xCC, 0);
        write_u8(rdram, player + 0x65, 0);
        write_u32(rdram, player + 0xF8, read_u32(rdram, player + 0xF8) & ~0x01000000u);
        if (const vaddr ps = player_state(rdram, player); ps != 0) write_u8(rdram, ps + 0x4E, 0), write_u8(rdram, ps + 0x27, 0);
        if (c != 0) write_u8(rdram, c + 0x13C, 0);
        return true;
    }
    case 114:
        if (c == 0) return true;
        // The table is indexed by the character's type byte. Its pointer is checked for eight
        // bytes because the signed halfword read from it ends at offset 7.
        if (const vaddr info = read_u32(rdram, 0x800D1C90 + 4 * read_u8(rdram, c + 0x04)); in_ram(info, 8)) {
            write_f32(rdram, c + 0xC8, static_cast<float>(read_s16(rdram, info + 6)));
        }
        return true;
    case 115: fn::round_end(e.rdram, e.ctx, 0u); return true;
    case 116: write_u8(rdram, 0x800BEA0C, static_cast<uint8_t>(e.p5)); return true;
    case 121:
        if (e.scenery != 0) {
            for (uint32_t w : {0x7Cu, 0x80u, 0x84u}) write_u32(rdram, e.scenery + w, 0);
        }
        return true;
    case 122:
        // p5 is multiplied by 60, so a p5 of 2 is stored as 120.
        write_u32(rdram, scene_data::camera_override_word, static_cast<uint32_t>(60 * e.p5));
        write_f32(rdram, scene_data::camera_override_b, static_cast<float>(e.p6));
        return true;
    case 123:
        if (read_s32(rdram, scene_data::current_room) == 29) write_u8(rdram, scene_data::keep_camera_once, 1);
        return true;
    case 125:
        if (c != 0 && zero) write_u8(rdram, c + 0x05, 1);
        return true;
    case 126:
        if (c != 0) write_u8(rdram, 0x800D18D0, static_cast<uint8_t>(e.slot_of(c)));
        return true;
    case 128: write_u8(rdram, 0x800BE9ED, static_cast<uint8_t>(e.p4)); return true;
    case 129:
        // The exclusive-or swaps 0 and 1, so p4 = 0 passes 1 to the call and p4 = 1 passes 0.
        fn::hud_element_enable(e.rdram, e.ctx, static_cast<uint32_t>(e.p4 ^ 1));
        write_u32(rdram, 0x800D2450, static_cast<uint32_t>(30 * e.p6));
        return true;
    // The cast comes before the limit, so a negative p4 also ends at 100: -1 becomes 255 and is
    // cut to 100.
    case 130: write_u8(rdram, scene_data::byte_3C9D, std::min<uint8_t>(static_cast<uint8_t>(e.p4), 100)); return true;
    case 131: write_u16(rdram, scene_data::half_3C9E, static_cast<uint16_t>(e.p6)); return true;
    // The only path that answers false, which tells the caller that the code was not handled here.
    // A known code with bad fields or no subject still answers true.
    default: return false;
    }
}

// Command 108: lights, broadcasts and placed lit effects, by +4.
void lighting(const Event& e) {
    uint8_t* rdram = e.rdram;
    const vaddr c = e.character;
    const bool flag = e.p5 != 0;
    switch (e.p4) {
    // The position is copied to the stack room first, so the callee gets a block of its own and
    // not the live track state.
    case 0: fn::stat_pickup_create(e.rdram, e.ctx, ptr(e.float_copy(e.state())), read_f32(rdram, e.state() + 0x10), 1u,
                                   0u, 2u, 255u, 1u); break;
    case 1:
        fn::lit_prop_with_light(e.rdram, e.ctx, 5u, 1u, nullptr, ptr(e.float_copy(e.state())),
                                read_f32(rdram, glow_float), 100.0f, -1, e.scene, 1u);
        break;
    case 2: fn::broadcast_event(e.rdram, e.ctx, nullptr, flag ? 43u : 44u); break;
    case 3:
        // Owners 1 and 2 are always set to opposite values, so one goes on as the other goes off;
        // p5 selects which.
        fn::light_set_by_owner(e.rdram, e.ctx, 1u, flag ? 0u : 1u);
        fn::light_set_by_owner(e.rdram, e.ctx, 2u, flag ? 1u : 0u);
        break;
    case 4: fn::room_light_groups_setup(e.rdram, e.ctx, static_cast<int32_t>(e.p5)); break;
    case 5: fn::light_controllers_message(e.rdram, e.ctx, 40u, 23u, 0u); break;
    case 6: fn::broadcast_event_code23(e.rdram, e.ctx, static_cast<int32_t>(e.p5)); break;
    case 7: fn::light_set_by_owner(e.rdram, e.ctx, 3u, flag ? 0u : 1u); break;
    case 8: fn::ribbon_trail_preset(e.rdram, e.ctx, static_cast<int32_t>(e.p5)); break;
    case 9:
        for (uint32_t n = 0; n < 4; ++n) {
            // The table holds entity indices, which are turned into addresses before each of the
            // four messages.
            const uint32_t entity = read_u32(rdram, level_entity_indices + 4 * n);
            fn::broadcast_message4_wrap(e.rdram, e.ctx, 2u, level_entity_at(rdram, entity));
        }
        break;
    case 10: fn::camera_overlay_scripted_set(e.rdram, e.ctx, ptr(read_u32(rdram, scene_data::camera_records)), 0u, e.track,
                                             e.scene, 1u); break;
    case 11: fn::broadcast_event33_all(e.rdram, e.ctx, read_u32(rdram, scene_data::camera_records)); break;
    case 12: fn::light_group_toggle_b(e.rdram, e.ctx); break;
    case 13: fn::light_groups_toggle_event(e.rdram, e.ctx); break;
    case 14: fn::light_group_message(e.rdram, e.ctx); break;
    case 15: fn::handler_object_script(e.rdram, e.ctx, 255u, 1u); break;
    case 16: fn::object_broadcast_all(e.rdram, e.ctx, nullptr, 78u); break;
    case 17: fn::object_broadcast_all(e.rdram, e.ctx, nullptr, 79u); break;
    case 18: fn::broadcast_event_code24(e.rdram, e.ctx, static_cast<int32_t>(e.p5)); break;
    case 19: fn::light_set_by_owner(e.rdram, e.ctx, 11u, 0u); break;
    case 20:
        if (c != 0) fn::broadcast_class_62_42(e.rdram, e.ctx, ptr(c)), fn::listed_class_broadcast(e.rdram,
                                                                                                            e.ctx, nullptr,
                                                                                                            73u);
        break;
    case 21: fn::broadcast_event(e.rdram, e.ctx, ptr(0u), flag ? 85u : 86u); break;
    case 22:
        if (c != 0) fn::effect_class41_wrap(e.rdram, e.ctx, ptr(c), 255u, 1u);
        break;
    case 23:
        // The pair helper reads the id byte from the subject's record, so the subject has to be
        // checked first.
        if (c != 0) fn::broadcast_event_pair(e.rdram, e.ctx, ptr(e.character_pair()), 80u);
        break;
    default: break;
    }
}

} // namespace

// contract: 9 words -> v0
RECOMP_FUNC void func_1502460C(uint8_t* rdram, recomp_context* ctx) {
    // The event opens the stack frame and holds it to the end of this function, so blocks made
    // with local() must not be kept by address beyond the call.
    const Event e(rdram, ctx);
    if (const int language = language_of(e.type); language >= 0) {
        // With dialogue switched off the record is refused. With it on, a record in another
        // language is taken but not shown, so of the parallel records only the one in the player's
        // language acts.
        if (read_u8(rdram, dialogue_enabled) == 0) return answer(ctx, false);
        if (language == read_u8(rdram, text_language)) dialogue(e);
        return answer(ctx, true);
    }
    switch (e.type) {
    case 3: camera_cut(e); break;
    case 1:
    case 4:
    case 9:
    case 12:
    case 13:
        // These types need a subject character; without one the record still counts as taken.
        if (e.character != 0) character_record_event(e);
        break;
    case 5: return answer(ctx, command(e));
    default: return answer(ctx, false);
    }
    answer(ctx, true);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_1502460C, 0x1502460C, 0),
};
} // namespace

extern const FunctionTable scene_control_action_functions = functions;

} // namespace game
