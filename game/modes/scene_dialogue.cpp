// The scene's three dialogue records, through which scene events open, hold
// and close dialogue boxes, and the update routine of a sound a scene event
// placed on a track: it follows the track, counts down, ramps in and out,
// fades with a skip and frees its record when it ends.
#include <atomic>
#include <cstdio>

#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/modes/scene_player.h"
#include "game/kit.h"
#include "game/dialogue/dialogue_box.h"
#include "game/kernel/heap.h"

namespace game {

using namespace scene_data;

namespace {

namespace record = scene_dialogue_record;
namespace sound = scene_sound_record;

constexpr vaddr frame_ticks = 0x800BE9E4;
constexpr uint32_t skip_fade_ticks = 30;
constexpr uint32_t sound_stop_flag = 0x80;
// The positional sound record of the sound system.
constexpr uint32_t sound_position = 0x02, sound_flags = 0x10, sound_user = 0x18;

std::atomic<bool> silent_ramp_logged{false};

vaddr record_at(uint32_t n) { return dialogue_records + record::size * n; }

void destroy_box(uint8_t* rdram, recomp_context* ctx, vaddr r) {
    fn::dialogue_box_destroy(rdram, ctx, into(load(rdram, r, record::box)));
    store(rdram, r, record::box, 0u);
}

// The level of a bounded or unbounded sound after its ramps.
uint32_t ramped_level(uint32_t level, uint16_t left, uint16_t length, uint16_t in, uint16_t out) {
    if (left < out) return left != 0 ? level * left / out : level;
    if (in == 0 || static_cast<int32_t>(length) - static_cast<int32_t>(in) >= static_cast<int32_t>(left)) return level;
    if (left == no_end && !silent_ramp_logged.exchange(true)) {
        // Scene data can ask for this; the game plays such a sound silently.
        std::fprintf(stderr, "[game] a scene sound without an end ramps in forever: it stays silent\n");
    }
    return level * static_cast<uint32_t>(length - left) / in;
}

} // namespace

RECOMP_FUNC void scene_dialogue_records_clear(uint8_t* rdram, recomp_context* ctx) {
    fn::bzero(rdram, ctx, into(dialogue_records), S32(record::size * dialogue_record_count));
}

RECOMP_FUNC void scene_dialogue_boxes_close_all(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    for (uint32_t n = 0; n < dialogue_record_count; ++n) {
        const vaddr r = record_at(n);
        if (load(rdram, r, record::owner) == 0) continue;
        destroy_box(rdram, ctx, r);
        store(rdram, r, record::owner, 0);
    }
}

RECOMP_FUNC void scene_dialogue_record_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const bool force = U32(ctx->r5) != 0;
    StackFrame frame(rdram, ctx, 24);
    if (force) destroy_box(rdram, ctx, r);
    else if (load(rdram, r, record::live) != 0) fn::dialogue_box_close(rdram, ctx, into(load(rdram, r, record::box)));
    else store(rdram, r, record::box, 0u);
    store(rdram, r, record::owner, 0);
}

RECOMP_FUNC void scene_dialogue_record_get(uint8_t* rdram, recomp_context* ctx) {
    const int16_t id = static_cast<int16_t>(S32(ctx->r4) + 1);
    const bool open = S32(ctx->r5) == 1;
    StackFrame frame(rdram, ctx, 24);
    vaddr r = record_at(0);
    bool release = true;
    for (uint32_t n = 0; n < dialogue_record_count; ++n) {
        const int16_t owner = load(rdram, record_at(n), record::owner);
        if (owner == id || owner == 0) {
            r = record_at(n);
            release = open && load(rdram, r, record::live) != 0;
            break;
        }
    }
    if (release) fn::scene_dialogue_record_release(rdram, ctx, into(r), 1u);
    store(rdram, r, record::owner, id);
    ctx->r2 = r;
}

RECOMP_FUNC void scene_sound_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4), level_out = U32(ctx->r6);
    const vaddr second_out = arg_word(rdram, ctx, 6);
    const vaddr d = read_u32(rdram, s + sound_user);
    StackFrame frame(rdram, ctx, 24);
    auto finish = [&] {
        write_u32(rdram, level_out, 0);
        write_u16(rdram, second_out, 0);
        fn::heap_free(rdram, ctx, into(d));
        ctx->r2 = 1;
    };
    const uint32_t i = load(rdram, d, sound::slot);
    if (load(rdram, d, sound::held) != 0 &&
        read_s32(rdram, slot_word(scene_clock, i)) >= read_s32(rdram, slot_word(end_time, i))) {
        return finish();
    }
    if ((read_u32(rdram, s + sound_flags) & sound_stop_flag) != 0) return finish();
    const vaddr states = read_u32(rdram, slot_word(track_states, i));
    if (load(rdram, d, sound::scene) == read_u8(rdram, slot_byte(scene_number, i)) && states != 0) {
        const vaddr state = states + scene_track_state::size * load(rdram, d, sound::track);
        const float height = read_f32(rdram, state + scene_track_state::height.offset);
        const float pos[3] = {read_f32(rdram, state), read_f32(rdram, state + 4) + height, read_f32(rdram, state + 8)};
        for (uint32_t k = 0; k < 3; ++k) write_u16(rdram, s + sound_position + 2 * k, static_cast<uint16_t>(trunc_w_s(pos[k])));
    }
    const uint32_t ticks = read_u32(rdram, frame_ticks);
    const uint16_t left = load(rdram, d, sound::ticks_left);
    if (left != no_end) {
        if (ticks >= left) return finish();
        store(rdram, d, sound::ticks_left, static_cast<uint16_t>(left - ticks));
    }
    uint32_t level = ramped_level(load(rdram, d, sound::volume), load(rdram, d, sound::ticks_left), load(rdram, d, sound::length),
                                  load(rdram, d, sound::ramp_in), load(rdram, d, sound::ramp_out));
    if (left != no_end && read_u8(rdram, skip_state) != 0) {
        const uint8_t fade = read_u8(rdram, skip_fade);
        level = level * fade / skip_fade_ticks;
        if (ticks >= fade) return finish();
    }
    write_u32(rdram, level_out, level);
    ctx->r2 = 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(scene_dialogue_records_clear, 0x150233BC, 0),
    GAME_FUNC(scene_dialogue_boxes_close_all, 0x150233E4, 0),
    GAME_FUNC(scene_dialogue_record_release, 0x15023440, 0),
    GAME_FUNC(scene_dialogue_record_get, 0x150234A4, 0),
    GAME_FUNC(scene_sound_update, 0x150238D8, 0),
};
} // namespace

extern const FunctionTable scene_dialogue_functions = functions;

} // namespace game
