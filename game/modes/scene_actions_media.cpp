// The last scene event dispatcher: the subject's animations, positioned
// sounds that follow their track, music commands, and the type-5 commands
// for fades, part changes, after-images, weather, effect group 1 and
// full-screen images. It takes every type-5 record, ending the chain. While
// a skipped scene is fast-forwarded (skip flag 1) several actions jump to
// their end state instead of playing.
#include "game/characters/anim_state.h"
#include <algorithm>

#include "scene_action_kit.h"
#include "game/kit.h"
#include "game/modes/scene_player.h"
#include "game/attach_effects/trigger_marker.h"
#include "game/audio/music_tracks.h"
#include "game/audio/positioned_sounds.h"
#include "game/characters/character_life.h"
#include "game/chardraw/model_parts.h"
#include "game/debris_effects/image_passes.h"
#include "game/emitters/afterimages.h"
#include "game/framework/weather.h"
#include "game/kernel/heap.h"
#include "game/menus/screen_fades.h"

namespace game {

using namespace scene_actions;

namespace {

// Guest address of a byte that fade() rewrites on every fade: 1 after a rise to the colour, 0
// after a fall back to the picture.
constexpr vaddr fade_kind_rule = scene_data::skip_fade_rule;
// Offset in the character of the pointer to its animation state; animation() gives up when that
// pointer is null.
constexpr uint32_t anim_state_at = 0x2D0;

// Plays an animation stretched to fill the gap before the next type-2 record on the track. Records
// with a non-zero p4 start nothing themselves; the look-ahead from an earlier start reads them.
void animation(const Event& e) {
    uint8_t* rdram = e.rdram;
    const vaddr c = e.character;
    if (c == 0) return;
    vaddr next = 0;
    const int32_t d = e.next_time(2, any, any, any, &next) - e.time;
    const vaddr state = read_u32(rdram, c + anim_state_at);
    if (e.p4 != 0 || state == 0) return;
    // p6 holds the blend time plus one, so 1 means no blend and 11 means 10, while 0 or less picks
    // the default of 5.
    float blend = e.p6 > 0 ? static_cast<float>(e.p6 - 1) : 5.0f;
    // At the scene's first tick or during a skip the pose must apply at once, so the blend is
    // dropped.
    if (e.time == read_s16(rdram, scene_data::start_time) || e.skip) blend = 0.0f;
    // Held on its last frame unless an end mark asks it to loop on.
    const int8_t next_kind = next != 0 ? read_s8(rdram, next + 4) : 0;
    // Another start (kind 0) or no later record also means hold; an end mark of kind 1 holds only
    // when its +5 byte is 1.
    const bool hold = next == 0 || next_kind == 0 || (next_kind == 1 && read_s8(rdram, next + 5) == 1);
    const uint32_t id = static_cast<uint16_t>(e.p2);
    // A new animation is set once at rate 1 before the frame count is read, so that the rate below
    // is worked out from its own length and not from the previous animation's.
    if (read_u16(rdram, c + 0x84) != id) {
        fn::char_set_animation(e.rdram, e.ctx, into(c), id, 1.0f, blend, 0.0f, 0.0f, hold ? 1u : 0u);
    }
    const float frames = load(rdram, state, anim_state::frame_count);
    // A gap of twice the frame count gives rate 1: 30 frames over 60 ticks play at 1.0, over 120
    // ticks at 0.5. The test on d also keeps the division away from zero.
    const float rate = d > 0 && e.p5 == 0 ? 2.0f * frames / static_cast<float>(d) : 0.0f;
    fn::char_set_animation(e.rdram, e.ctx, into(c), id, rate, blend, 0.0f, 0.0f, hold ? 1u : 0u);
}

// Types 6 (one-shot) and 10 (held until its stop mark).
void positioned_sound(const Event& e) {
    uint8_t* rdram = e.rdram;
    namespace sound = scene_sound_record;
    const bool held = e.type == 10;
    if (held && e.p4 != 0) return;  // a stop, ramp-in or ramp-out mark
    const Match id = equal(e.p2);
    vaddr stop = 0;
    // Stays in place for one-shots and for held sounds without a stop mark.
    uint32_t length = scene_data::no_end;
    if (held) {
        const int32_t t = e.next_time(10, id, equal(1), any, &stop);
        if (stop != 0) length = static_cast<uint16_t>(t - e.time);
    }
    // A skip drops one-shots and held sounds that have a stop mark; only a held sound with no stop
    // is still started.
    if (e.skip && (!held || stop != 0)) return;
    uint32_t ramp_in = 0, ramp_out = 0;
    // Ramp marks share the sound's id and count only if they fall before its stop. With a start at
    // 100, marks at 130 and 250 and a stop at 300, length is 200, ramp_in 30 and ramp_out 50.
    if (held) {
        vaddr mark = 0;
        int32_t t = e.next_time(10, id, equal(2), any, &mark) - e.time;
        if (mark != 0 && t < static_cast<int32_t>(length)) ramp_in = static_cast<uint32_t>(t);
        t = e.next_time(10, id, equal(3), any, &mark) - e.time;
        if (mark != 0 && t < static_cast<int32_t>(length)) ramp_out = length - static_cast<uint32_t>(t);
    }
    const uint32_t flags = held ? 0 : e.p4 == 2 ? 0x800 : 0x400;
    // The record must exist before the sound starts, because its address is passed along with the
    // update callback. If the allocation fails, no sound is played.
    const vaddr d = U32(fn::heap_alloc(e.rdram, e.ctx, sound::size, 1u, 0u, 0u));
    if (d == 0) return;
    // p6 of 0 means full volume. The 0 to 255 scale is mapped to 16 bits: 255 becomes 32638 and
    // 128 becomes 16383.
    const uint32_t v = e.p6 == 0 ? 255 : e.p7();
    const uint16_t volume = static_cast<uint16_t>(static_cast<int32_t>(v * 32767) >> 8);
    store(rdram, d, sound::slot, static_cast<uint8_t>(e.slot));
    store(rdram, d, sound::track, static_cast<uint8_t>(e.track));
    store(rdram, d, sound::held, held ? 1 : 0);
    store(rdram, d, sound::ticks_left, static_cast<uint16_t>(length));
    store(rdram, d, sound::length, static_cast<uint16_t>(length));
    store(rdram, d, sound::ramp_in, static_cast<uint16_t>(ramp_in));
    store(rdram, d, sound::ramp_out, static_cast<uint16_t>(ramp_out));
    store(rdram, d, sound::volume, volume);
    store(rdram, d, sound::scene, read_u8(rdram, scene_data::slot_byte(scene_data::scene_number, e.slot)));
    // Truncates toward zero, then keeps a sign-extended 16-bit value, so -12.7 is passed as -12.
    auto coordinate = [&](uint32_t n) { return static_cast<uint32_t>(static_cast<int16_t>(trunc_w_s(e.position_value(n)))); };
    fn::sound_play_at_position(e.rdram, e.ctx, static_cast<uint16_t>(e.p2), coordinate(0), coordinate(1), coordinate(2),
                               uint32_t{volume}, 32000u, 31000u, fn::scene_sound_update.address, d, 0u, flags,
                               50 * static_cast<int32_t>(e.p5));
}

void music(const Event& e) {
    const int32_t track = e.p2, value = e.p6;
    // Channel +5 is bit +5 - 1; channel 0 is bit 31.
    const uint32_t mask = 1u << ((e.p5 + 31) & 31);
    // Kinds 5 and 7 do nothing here: they are the end marks that kinds 4 and 6 search for to get
    // their length.
    switch (e.p4) {
    case 0:
        // A skip still starts the track unless it is of kind 1 or 3.
        if (!e.skip || fn::music_track_is_kind_1_or_3(e.rdram, e.ctx, track) == 0) fn::music_crossfade(e.rdram,
                                                                                                                  e.ctx,
                                                                                                                  track,
                                                                                                                  0u,
                                                                                                                  0u);
        break;
    case 1: fn::music_set_channel_gates(e.rdram, e.ctx, track, 100 * value, mask); break;
    case 2: fn::music_set_track_param(e.rdram, e.ctx, track, 328 * value, 1u); break;
    case 4:
        // A skip applies the target value immediately instead of ramping to the end mark.
        if (e.skip) fn::music_set_channel_gates(e.rdram, e.ctx, track, value, mask);
        else fn::music_set_volume(e.rdram, e.ctx, track, value, mask,
                                  e.until_next(8, equal(track), equal(5), equal(e.p5)));
        break;
    // Same scaling as kind 2, but spread over the time to the end mark; an end mark on the same
    // tick would give 0, so the length is raised to 1.
    case 6: fn::music_set_track_param(e.rdram, e.ctx, track, 328 * value,
                                      std::max(1, e.until_next(8, equal(track), equal(7)))); break;
    case 8: fn::music_goto_marker(e.rdram, e.ctx, track, value + 1, 0u, -1); break;
    case 9: fn::music_stop(e.rdram, e.ctx, track, 0u); break;
    default: break;
    }
}

// A screen fade in the colour of entry `colour`: kind 1 rises to the
// colour, 0 falls back to the picture.
void fade(const Event& e, int32_t colour, int32_t length, int16_t kind_field) {
    // Each palette entry is three bytes in red, green, blue order, so entry 2 starts at offset 6.
    const vaddr rgb = scene_data::fade_colours + 3 * colour;
    // The record's field is the inverse of the fade kind: 0 in the record rises, anything else
    // falls.
    const bool rise = kind_field == 0;
    fn::fade_start(e.rdram, e.ctx, uint32_t{read_u8(e.rdram, rgb)}, uint32_t{read_u8(e.rdram, rgb + 1)},
                   uint32_t{read_u8(e.rdram, rgb + 2)}, length, rise ? 1u : 0u, 0u);
    write_u8(e.rdram, fade_kind_rule, rise ? 1 : 0);
}

// At a skip an end mark re-applies the latest fade start at or before the clock.
void fade_at_skip(const Event& e) {
    uint8_t* rdram = e.rdram;
    // Scratch space for the four result words of the search; only the first, the record found at
    // or before the clock, is used.
    const vaddr out = e.local(0);
    const int32_t now = read_s32(rdram, scene_data::slot_word(scene_data::scene_clock, e.slot));
    fn::scene_event_find_around(rdram, e.ctx, into(out), into(out + 4), into(out + 8), into(out + 12), e.track, 5u, 1u, 1u,
                                1u, 0u, now, e.slot);
    const vaddr last = read_u32(rdram, out);
    // Length 0 lands the fade in its final state at once. Bytes +5 and +6 are the colour and kind
    // that command() passes as p5 and p6; with no earlier fade nothing changes.
    if (last != 0) fade(e, read_s8(rdram, last + 5), 0, read_s16(rdram, last + 6));
}

// p2 selects the command, and for most of them p4 of 0 marks the start. The subject may be null,
// so cases that use it test it first.
void command(const Event& e) {
    const vaddr c = e.character;
    const bool zero = e.p4 == 0;
    switch (e.p2) {
    case 1:
        if (zero) fade(e, e.p5, e.skip ? 0 : e.until_next_command(), e.p6);
        else if (e.skip) fade_at_skip(e);
        break;
    case 4:
        if (c == 0) break;
        // During a skip the character is removed outright, whatever part the record names.
        if (e.skip) fn::char_remove(e.rdram, e.ctx, into(c), 1u);
        else if (read_u8(e.rdram, c + 0x04) == 75) fn::char_part_mask_add(e.rdram, e.ctx, c, 2u, zero ? -1 : e.p4 - 1);
        break;
    case 45:
        // In normal play the start already carries its length, so the end mark acts only on a
        // skip, and then only on a character. At the start, scenery takes precedence over the
        // character.
        if (!zero) {
            if (c != 0 && e.skip) fn::char_afterimage_remove(e.rdram, e.ctx, c);
        } else if (e.scenery != 0) {
            fn::dbobj_afterimage_start(e.rdram, e.ctx, ptr(e.scenery), e.until_next_command(), static_cast<int32_t>(e.p5));
        } else if (c != 0) {
            fn::char_afterimage_start(e.rdram, e.ctx, ptr(c), e.until_next_command(), static_cast<int32_t>(e.p5));
        }
        break;
    case 86:
        if (zero) {
            if (!e.skip) fn::weather_request(e.rdram, e.ctx, 3u);
        } else {
            // A skip requests 2 whatever p5 holds; otherwise p5 of 0 requests 0 and any other
            // value 1. The start record's request of 3 is left out on a skip.
            fn::weather_request(e.rdram, e.ctx, e.skip ? 2u : e.p5 == 0 ? 0u : 1u);
        }
        break;
    case 87:
        if (zero) {
            fn::trigger_marker_show(e.rdram, e.ctx, 0u, e.until_next_command(), 0.0f);
        } else if (e.skip) {
            // The current slot is cleared first, so the marker call below runs with slot 0.
            write_u8(e.rdram, scene_data::current_slot, 0);
            fn::trigger_marker_to_trigger(e.rdram, e.ctx);
        }
        break;
    // p4 of 1 wins and passes 0; otherwise p5 of 1 passes 2 and anything else 1. A skip makes no
    // difference.
    case 118: fn::screen_effect_pass_switch(e.rdram, e.ctx, static_cast<int32_t>(e.p6),
                                            e.p4 == 1 ? 0u : e.p5 == 1 ? 2u : 1u); break;
    default: break;
    }
}

} // namespace

// contract: 10 words -> v0
RECOMP_FUNC void scene_event_actions_media(uint8_t* rdram, recomp_context* ctx) {
    const Event e(rdram, ctx, Event::Skip::given);
    // The answer depends on the type alone: a handled type reports true even when its handler
    // returned early, and other types report false with nothing played.
    switch (e.type) {
    case 2: animation(e); break;
    case 6:
    case 10: positioned_sound(e); break;
    case 8: music(e); break;
    case 5: command(e); break;
    default: return answer(ctx, false);
    }
    answer(ctx, true);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(scene_event_actions_media, 0x15029BB8, 0),
};
} // namespace

// A const object at namespace scope has internal linkage by default in C++, so extern is what lets
// other source files reach this table.
extern const FunctionTable scene_media_action_functions = functions;

} // namespace game
