// The sound manager's owner routines of positioned sounds: delayed
// character plays, slots that follow a character, and held slots.
#include "game/audio/character_sounds.h"
#include "game/audio/external_routines.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/characters/character_record.h"
#include "game/gfx/leaf_maths.h"

namespace game {

using namespace audio;
namespace cr = character_record;
namespace ps = positioned_sound;

namespace {

// Counts a delayed play down: the slot's id waits in the high half of key 2,
// the ticks left in its low half. When they run out the id is played with
// the slot's levels through `play`, and the slot ends.
using DelayedPlay = void (*)(uint8_t*, recomp_context*, const OwnerCells&, vaddr);
void count_down(uint8_t* rdram, recomp_context* ctx, DelayedPlay play) {
    const OwnerCells c = owner_cells(rdram, ctx);
    uint32_t delay = load(rdram, c.slot, ps::data1);
    const uint16_t id = read_u16(rdram, c.id);
    if (id != 0) {
        // The slot never plays the sound itself.
        delay = (uint32_t{id} << 16) | (delay & 0xFFFF);
        store(rdram, c.slot, ps::data1, delay);
        store(rdram, c.slot, ps::id, uint16_t{0});
        write_u16(rdram, c.id, 0);
    }
    const int16_t left = static_cast<int16_t>((delay & 0xFFFF) - read_u32(rdram, audio_ext::frame_ticks));
    if (left >= 1) {
        store(rdram, c.slot, ps::data1, (delay & 0xFFFF0000u) | static_cast<uint16_t>(left));
        ctx->r2 = 0;
        return;
    }
    const uint16_t held = static_cast<uint16_t>(delay >> 16);
    write_u16(rdram, c.id, held);
    store(rdram, c.slot, ps::id, held);
    play(rdram, ctx, c, load(rdram, c.slot, ps::data2));
    ctx->r2 = 1;
}

// The slot's sound played once, or as the character's effect sound.
void play_with(uint8_t* rdram, recomp_context* ctx, bool once, const OwnerCells& c, vaddr character) {
    const uint32_t id = read_u16(rdram, c.id), volume = load(rdram, c.slot, ps::volume);
    const auto near = static_cast<int16_t>(load(rdram, c.slot, ps::near));
    const auto far = static_cast<uint16_t>(load(rdram, c.slot, ps::far));
    if (once) fn::sound_play_character_once(rdram, ctx, id, ptr(character), volume, near, far);
    else fn::sound_play_character_effect(rdram, ctx, id, into(character), volume, near, far);
}

// Moves the slot to its character and sets the frame's send from it.
void follow_character(uint8_t* rdram, const OwnerCells& c, vaddr character) {
    write_u32(rdram, c.fx, character_send(rdram, character));
    const auto p = character_point(rdram, character);
    store(rdram, c.slot, ps::x, static_cast<int16_t>(p[0]));
    store(rdram, c.slot, ps::y, static_cast<int16_t>(p[1]));
    store(rdram, c.slot, ps::z, static_cast<int16_t>(p[2]));
}

bool listed(uint8_t* rdram, vaddr list, uint16_t id) {
    for (vaddr a = list;; a += 2) {
        const uint16_t v = read_u16(rdram, a);
        if (v == 0) return false;
        if (v == id) return true;
    }
}

// The closing sounds of a character-set slot: (this frame's id, the first
// play, whether a random one of the three after-sounds follows).
struct Closing {
    uint16_t id, first;
    bool after;
};
constexpr Closing closings[] = {{202, 203, false}, {719, 727, true}, {722, 730, true}};
constexpr uint16_t after_first = 747;
constexpr uint32_t after_volume = 16000;

} // namespace

RECOMP_FUNC void sound_owner_delay_effect(uint8_t* rdram, recomp_context* ctx) {
    count_down(rdram, ctx, [](uint8_t* r, recomp_context* x, const OwnerCells& c, vaddr character) {
        // A busy effect drops the play.
        if (fn::sound_character_effect_active(r, x, into(character)) == 0) {
            play_with(r, x, false, c, character);
        }
    });
}

RECOMP_FUNC void sound_owner_delay_once(uint8_t* rdram, recomp_context* ctx) {
    count_down(rdram, ctx, [](uint8_t* r, recomp_context* x, const OwnerCells& c, vaddr character) {
        play_with(r, x, true, c, character);
    });
}

RECOMP_FUNC void sound_owner_character(uint8_t* rdram, recomp_context* ctx) {
    const OwnerCells c = owner_cells(rdram, ctx);
    const vaddr character = load(rdram, c.slot, ps::data1);
    ctx->r2 = 1;
    if (character == 0 || read_u32(rdram, c.volume) == 0) return;
    if (load(rdram, character, cr::class_word) == 0 ||
        load(rdram, character, cr::id) != (load(rdram, c.slot, ps::data2) & 0xFF)) {
        // The character changed or went: a one-shot is left to finish.
        ctx->r2 = reg_of(fn::sound_handle_loops(rdram, ctx, load(rdram, c.slot, ps::handle))) != 0;
        return;
    }
    follow_character(rdram, c, character);
    ctx->r2 = 0;
}

RECOMP_FUNC void sound_owner_character_set(uint8_t* rdram, recomp_context* ctx) {
    const OwnerCells c = owner_cells(rdram, ctx);
    const vaddr character = load(rdram, c.slot, ps::data1), list = load(rdram, c.slot, ps::data2);
    ctx->r2 = 1;
    const uint32_t volume = read_u32(rdram, c.volume);
    if (character == 0 || volume == 0) return;
    if (load(rdram, character, cr::class_word) != 0 && read_u16(rdram, list) != 0 &&
        (!(load(rdram, c.slot, ps::flags) & slot_flag::playing) ||
         listed(rdram, list, load(rdram, character, cr::anim_id)))) {
        follow_character(rdram, c, character);
        ctx->r2 = 0;
        return;
    }
    const uint16_t id = read_u16(rdram, c.id);
    const uint32_t pan = read_u32(rdram, c.pan) & 0xFF, fx = read_u32(rdram, c.fx);
    for (const Closing& k : closings) {
        if (k.id != id) continue;
        fn::sound_play(rdram, ctx, k.first, volume, pan, 0, fx);
        if (k.after) {
            const uint32_t pick = U32(fn::rand_u32(rdram, ctx)) % 3;
            fn::sound_play(rdram, ctx, after_first + pick, after_volume, pan, 0, fx);
        }
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void sound_owner_hold(uint8_t* rdram, recomp_context* ctx) {
    const OwnerCells c = owner_cells(rdram, ctx);
    const uint32_t flags = load(rdram, c.slot, ps::flags);
    if (flags & slot_flag::dead) store(rdram, c.slot, ps::flags, flags & ~slot_flag::dead);
    if (read_u32(rdram, c.volume) == 0) {
        const uint16_t h = load(rdram, c.slot, ps::handle);
        if (h != 0) fn::sound_stop(rdram, ctx, h);
        store(rdram, c.slot, ps::handle, uint16_t{0});
        // Nothing starts this frame.
        write_u16(rdram, c.id, 0);
    }
    ctx->r2 = 0;
}

} // namespace game
