// Character and object sounds over the channels and positioned sounds.
#include "game/audio/character_sounds.h"

#include "game/audio/listeners.h"
#include "game/audio/names.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/characters/character_record.h"
#include "game/frame.h"

namespace game {

using namespace audio;
namespace cr = character_record;

namespace audio {

// Bits 7 and 8 of the floor word become the effect send, in steps of 0x20: 0x080 gives 0x20, 0x100
// gives 0x40 and 0x180 gives 0x60. Other bits have no influence.
uint32_t character_send(uint8_t* rdram, vaddr character) {
    return ((load(rdram, character, cr::floor_word) >> 3) & 0x30) * 2;
}

std::array<int32_t, 3> character_point(uint8_t* rdram, vaddr character) {
    std::array<int32_t, 3> p{};
    // Truncates toward zero, so -3.7 becomes -3, not -4.
    for (uint32_t i = 0; i < 3; i++) p[i] = trunc_w_s(read_f32(rdram, character + cr::pos + 4 * i));
    return p;
}

} // namespace audio

namespace {

// A placed sound is known by three values: this owner address, the character, and a key. Plays,
// searches and stops must pass the same three, or a stop will miss the slot its play made.
constexpr vaddr follow = fn::sound_owner_character.address;
constexpr uint32_t centre = 64;
constexpr uint32_t resting = 5;  // an activity word that refuses voices and effects
constexpr uint8_t doubled_near_type = 0x16;
constexpr float object_reach = 2000.0f;

// A word of 0 turns away voices, effects and single plays; the resting value turns away only
// voices and effects.
uint32_t activity(uint8_t* rdram, vaddr c) { return load(rdram, c, cr::class_word); }
// The main split in this file: a character with a camera is heard on a plain centred channel known
// by its handle, others through a positioned slot known by owner and key.
bool player_driven(uint8_t* rdram, vaddr c) { return load(rdram, c, cr::camera) != 0; }
// Kind and id share one word, so the kind's bits must lie clear of the ids. Distinct kinds let one
// character hold a voice and an effect slot at once.
uint32_t key_of(uint8_t* rdram, vaddr c, uint32_t kind) { return kind | load(rdram, c, cr::id); }
uint8_t default_bus(uint8_t* rdram) { return read_u8(rdram, audio_at::sound_default_bus); }

// The handle field a kind of lasting sound is kept in.
RecordField<uint16_t> handle_field(uint32_t kind) { return kind == voice_key ? cr::voice_sound : cr::effect_sound; }

// The arguments of a character's play.
struct Play {
    uint32_t id;
    vaddr character;
    uint32_t volume;
    int32_t near;
    uint32_t far;
};
// Near is the low half of r7 read as signed, while far is the fifth argument, from the stack, read
// as unsigned. Volume keeps its full word because the effect play uses its sign.
Play play_args(uint8_t* rdram, const recomp_context* ctx) {
    return {U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), static_cast<int16_t>(ctx->r7),
            arg_word(rdram, ctx, 4) & 0xFFFF};
}

// A type-22 character's near distance is doubled, but stays 200 inside far.
int32_t near_of(uint8_t type, int32_t near, uint32_t far) {
    // The pull-back applies only when the doubled value passes far. With far 500, a near of 300
    // doubles to 600 and becomes 300, while a near of 250 doubles to 500 and is kept.
    if (type != doubled_near_type) return near;
    const int32_t doubled = static_cast<int16_t>(near * 2);
    return static_cast<int32_t>(far) < doubled ? static_cast<int32_t>(far) - 200 : doubled;
}

gpr play_placed(uint8_t* rdram, recomp_context* ctx, const Play& p, int32_t near, vaddr owner, uint32_t key2,
                uint32_t key3, uint32_t flags) {
    const auto [x, y, z] = character_point(rdram, p.character);
    // The call takes far before near, the reverse of the order in Play.
    return fn::sound_play_at_position(rdram, ctx, p.id, x, y, z, p.volume, p.far, near, owner, key2, key3, flags, 0);
}

// Ends the character's previous voice or effect slot and plays the new one.
uint16_t replace_placed(uint8_t* rdram, recomp_context* ctx, const Play& p, int32_t near, uint32_t kind,
                        uint32_t flags) {
    const uint32_t key = key_of(rdram, p.character, kind);
    // Stopping comes first because the new slot has the same owner and key; afterwards a search
    // could not tell the two apart.
    fn::sound_stop_positional_by_owner(rdram, ctx, follow, p.character, key);
    // The callers have already refused 0, so this catches a word that changed during the stop. The
    // 0 returned then replaces the stored handle.
    if (activity(rdram, p.character) == 0) return 0;
    return static_cast<uint16_t>(play_placed(rdram, ctx, p, near, follow, p.character, key, flags));
}

// Whether the character's voice or effect still lives; a dead one's handle
// is cleared.
bool lasting_active(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t kind) {
    const auto field = handle_field(kind);
    const uint16_t h = load(rdram, c, field);
    bool live;
    if (player_driven(rdram, c)) {
        if (h == 0) return false;
        live = fn::sound_handle_valid(rdram, ctx, h) != 0;
    } else {
        // For a placed sound the slot search alone decides; the stored handle is not consulted, so
        // a slot counts as live even while the handle is 0.
        live = S32(fn::sound_positional_find(rdram, ctx, follow, c, key_of(rdram, c, kind))) != -1;
    }
    if (!live) store(rdram, c, field, uint16_t{0});
    return live;
}

// The handle is cleared on both paths, so a later query does not meet a stale one.
void stop_lasting(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t kind) {
    const auto field = handle_field(kind);
    const uint16_t h = load(rdram, c, field);
    if (player_driven(rdram, c)) {
        if (h != 0) fn::sound_stop(rdram, ctx, h);
    } else {
        fn::sound_stop_positional_by_owner(rdram, ctx, follow, c, key_of(rdram, c, kind));
    }
    store(rdram, c, field, uint16_t{0});
}

bool loops(uint8_t* rdram, recomp_context* ctx, uint16_t h) {
    return h != 0 && fn::sound_handle_loops(rdram, ctx, h) != 0;
}

// The sixth argument, after far. It is signed, and the callers treat 0 and below as no delay.
int32_t delay_of(uint8_t* rdram, const recomp_context* ctx) { return S32(arg_word(rdram, ctx, 5)); }

// A silent slot whose owner routine plays it after `delay` ticks.
void play_after(uint8_t* rdram, recomp_context* ctx, const Play& p, int32_t delay, vaddr owner) {
    // The keys differ from those of a following slot: the delay goes in the second and the
    // character in the third, under another owner. Searches for the character's current voice or
    // effect therefore do not match a waiting play.
    ctx->r2 = play_placed(rdram, ctx, p, p.near, owner, static_cast<uint32_t>(delay), p.character, 0);
}

} // namespace

RECOMP_FUNC void sound_play_character_voice(uint8_t* rdram, recomp_context* ctx) {
    const Play p = play_args(rdram, ctx);
    const vaddr c = p.character;
    // Set before the checks, so a refused play returns 0 and leaves the stored handle as it was. A
    // play that gets past them overwrites the handle, even with 0.
    ctx->r2 = 0;
    const uint32_t word = activity(rdram, c);
    if (word == 0 || word == resting) return;
    uint16_t h;
    if (player_driven(rdram, c)) {
        // The previous voice as the preferred handle: the new one takes its
        // channel while it is still current.
        h = static_cast<uint16_t>(fn::sound_start_channel(rdram, ctx, load(rdram, c, cr::voice_sound), p.id, p.volume,
                                                          centre, 0, character_send(rdram, c), default_bus(rdram)));
    } else {
        const uint8_t type = load(rdram, c, cr::type);
        uint32_t flags = 0;
        // Types 0x8A and 0x23 are centred only while their link is set; without it they get no
        // flag, like the remaining types.
        if (type == 5 || type == 0x4F || type == 0x83) {
            flags = slot_flag::doppler;
        } else if (load(rdram, c, cr::link) != 0 && (type == 0x8A || type == 0x23)) {
            flags = slot_flag::centre;
        }
        h = replace_placed(rdram, ctx, p, near_of(type, p.near, p.far), voice_key, flags);
    }
    store(rdram, c, cr::voice_sound, h);
    ctx->r2 = h;
}

RECOMP_FUNC void sound_play_character_effect(uint8_t* rdram, recomp_context* ctx) {
    Play p = play_args(rdram, ctx);
    const vaddr c = p.character;
    ctx->r2 = 0;
    const uint32_t word = activity(rdram, c);
    if (word == 0 || word == resting) return;
    uint32_t pan_fix = 0;
    // A negative volume is a request for centring: -0x2000 plays at 0x2000 with the centre flag.
    // The flag matters only on the placed path, since the player's channel is centred anyway.
    if (S32(p.volume) < 0) {
        p.volume = static_cast<uint32_t>(-S32(p.volume));
        pan_fix = slot_flag::centre;
    }
    uint16_t h;
    if (player_driven(rdram, c)) {
        uint8_t bus = default_bus(rdram);
        // A player whose view is in its first-person state hears its own
        // effects at full level on bus 1.
        const vaddr view = load(rdram, c, cr::player_state);
        if (view != 0 && read_u8(rdram, view + 148) == 1) {
            p.volume = 0x7FFF;
            bus = 1;
        }
        h = static_cast<uint16_t>(fn::sound_start_channel(rdram, ctx, load(rdram, c, cr::effect_sound), p.id, p.volume,
                                                          centre, 0, character_send(rdram, c), bus));
    } else {
        const uint8_t type = load(rdram, c, cr::type);
        uint32_t flags = pan_fix;
        if (type == 0x8A && load(rdram, c, cr::link) != 0) flags = slot_flag::centre;
        // Doppler is added to a centring request rather than replacing it, so type 0x4F with a
        // negative volume gets both flags.
        if (type == 0x4F || type == 0x83) flags = pan_fix | slot_flag::doppler;
        h = replace_placed(rdram, ctx, p, near_of(type, p.near, p.far), effect_key, flags);
    }
    store(rdram, c, cr::effect_sound, h);
    ctx->r2 = h;
}

// Keeps no handle and stops nothing, so repeated plays can overlap. Its slot has kind 0 in the
// key, which keeps it apart from the voice and effect slots, and near is used as given.
RECOMP_FUNC void sound_play_character_once(uint8_t* rdram, recomp_context* ctx) {
    const Play p = play_args(rdram, ctx);
    const vaddr c = p.character;
    ctx->r2 = 0;
    if (activity(rdram, c) == 0) return;
    if (player_driven(rdram, c)) {
        ctx->r2 = reg_of(fn::sound_play(rdram, ctx, p.id, p.volume, centre, 0, character_send(rdram, c)));
    } else {
        ctx->r2 = play_placed(rdram, ctx, p, p.near, follow, c, key_of(rdram, c, 0), 0);
    }
}

// A play now when the delay is none, else a play after it.
RECOMP_FUNC void sound_play_character_effect_later(uint8_t* rdram, recomp_context* ctx) {
    const Play p = play_args(rdram, ctx);
    const int32_t delay = delay_of(rdram, ctx);
    // The delayed path makes a placed slot for any character, player-driven ones included, and
    // reads no activity word here; those checks belong to the immediate play below.
    if (delay > 0) return play_after(rdram, ctx, p, delay, fn::sound_owner_delay_effect.address);
    ctx->r2 = fn::sound_play_character_effect(rdram, ctx, p.id, into(p.character), p.volume, p.near, p.far);
}

RECOMP_FUNC void sound_play_character_once_later(uint8_t* rdram, recomp_context* ctx) {
    const Play p = play_args(rdram, ctx);
    const int32_t delay = delay_of(rdram, ctx);
    // Differs from the delayed effect only in its owner routine and in the play used when there is
    // no delay.
    if (delay > 0) return play_after(rdram, ctx, p, delay, fn::sound_owner_delay_once.address);
    ctx->r2 = fn::sound_play_character_once(rdram, ctx, p.id, ptr(p.character), p.volume, p.near, p.far);
}

RECOMP_FUNC void sound_character_voice_active(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // The activity word is tested first, so for an inactive character the answer is 0 and a dead
    // handle is not cleared. The effect query below has no such test.
    ctx->r2 = activity(rdram, c) != 0 && lasting_active(rdram, ctx, c, voice_key);
}

RECOMP_FUNC void sound_character_effect_active(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = lasting_active(rdram, ctx, U32(ctx->r4), effect_key);
}

RECOMP_FUNC void sound_set_character_voice_param(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t volume = U32(ctx->r5);
    // Volume 0 is ignored rather than applied, so this call cannot silence a voice.
    if (volume == 0 || activity(rdram, c) == 0) return;
    const uint16_t h = load(rdram, c, cr::voice_sound);
    if (player_driven(rdram, c)) {
        if (h != 0) fn::sound_set_param(rdram, ctx, h, sound_param::volume, volume);
        return;
    }
    const int32_t i = S32(fn::sound_positional_find(rdram, ctx, follow, c, key_of(rdram, c, voice_key)));
    // Must be caught before the index is used: -1 cast to unsigned would give an address outside
    // the slots. The slot is gone, so the handle is dropped too.
    if (i == -1) {
        store(rdram, c, cr::voice_sound, uint16_t{0});
        return;
    }
    // The slot's next pass applies it.
    store(rdram, audio_at::sound_positional_slots + positioned_sound::size * static_cast<uint32_t>(i),
          positioned_sound::volume, S32(volume));
}

RECOMP_FUNC void sound_stop_character_voice(uint8_t* rdram, recomp_context* ctx) {
    stop_lasting(rdram, ctx, U32(ctx->r4), voice_key);
}

RECOMP_FUNC void sound_stop_character_effect(uint8_t* rdram, recomp_context* ctx) {
    stop_lasting(rdram, ctx, U32(ctx->r4), effect_key);
}

// Gentler than the two stops above: only looping sounds are cut, and a sound that ends by itself
// plays out. Both handles are forgotten either way, so such a sound can no longer be reached
// through the character.
RECOMP_FUNC void sound_stop_character_all(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const bool player = player_driven(rdram, c);
    for (const uint32_t kind : {effect_key, voice_key}) {
        const uint16_t h = load(rdram, c, handle_field(kind));
        if (player) {
            if (loops(rdram, ctx, h)) fn::sound_stop(rdram, ctx, h);
            continue;
        }
        const int32_t i = S32(fn::sound_positional_find_handle(rdram, ctx, h, c, key_of(rdram, c, kind)));
        if (i == -1) continue;
        if (loops(rdram, ctx, h)) fn::sound_stop(rdram, ctx, h);
        const vaddr slot = audio_at::sound_positional_slots + positioned_sound::size * static_cast<uint32_t>(i);
        // The flag is added to those already set. The slot is marked dead even when its sound does
        // not loop and was left playing.
        store(rdram, slot, positioned_sound::flags, load(rdram, slot, positioned_sound::flags) | slot_flag::dead);
    }
    store(rdram, c, cr::effect_sound, uint16_t{0});
    store(rdram, c, cr::voice_sound, uint16_t{0});
}

RECOMP_FUNC void sound_play_for_object(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t handle = U32(ctx->r4), id = U32(ctx->r5), volume = U32(ctx->r6), pitch = U32(ctx->r7);
    const uint32_t fx = arg_word(rdram, ctx, 4);
    const vaddr object = arg_word(rdram, ctx, 5);
    ctx->r2 = 0;
    // The null test must come first, since the activity word is read from the object.
    if (object == 0 || activity(rdram, object) == 0) return;
    if (player_driven(rdram, object)) {
        ctx->r2 = reg_of(fn::sound_start_channel(rdram, ctx, handle, id, volume, centre, pitch, fx, default_bus(rdram)));
        return;
    }
    // Bigger objects carry further: far runs from 1,126 to 2,501.
    float size = 0.0f;
    const uint8_t type = load(rdram, object, cr::type);
    if (type != cr::no_type) {
        const vaddr info = read_u32(rdram, character_data::char_type_info + 4u * type);
        size = static_cast<float>(read_u16(rdram, info + 14)) * load(rdram, object, cr::scale_x);
    }
    // Sizes of 80 to 256 scale in proportion, and those outside are held at the ends. Size 128
    // gives ratio 0.5 and far 1,501; an object with no type has size 0, hence ratio 0.3125 and far
    // 1,126.
    const float ratio = size > 256.0f ? 1.0f : size < 80.0f ? 0.3125f : size / 256.0f;
    const int32_t far = 501 + static_cast<int32_t>(ratio * object_reach);
    const auto [x, y, z] = character_point(rdram, object);
    // Placed objects play at three quarters of the volume asked for, so 0x4000 becomes 0x3000. The
    // near distance is fixed at 500, below the smallest far.
    ctx->r2 = reg_of(fn::sound_play_3d_impl(rdram, ctx, handle, id, S32(volume) * 3 / 4, pitch, fx, 0, x, y, z, 500,
                                            far));
}

} // namespace game
