#pragma once
// What the three scene event dispatchers share: the due record with its
// subject as the record driver hands it over, its fields, the look-ahead to
// a later record of the same track, and console stack room for the small
// blocks (position copies, character pairs) the actions pass by address.
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/modes/scene_player.h"

namespace game::scene_actions {

inline constexpr vaddr character_records = 0x800CC2D0;

// A field match of the look-ahead: any value, or exactly this one.
struct Match {
    uint32_t mode = 0;
    int32_t value = 0;
};
inline constexpr Match any{};
inline constexpr Match equal(int32_t v) { return {1, v}; }

// The record driver's arguments: record, track, unit index, time, then on
// the stack the slot, subject character, subject scenery object, subject
// position, scene number and, for the last dispatcher only, the skip flag
// (the others are handed nine words).
class Event {
public:
    static constexpr uint32_t locals = 0x80;
    enum class Skip : bool { not_given, given };

    Event(uint8_t* rdram, recomp_context* ctx, Skip skip_word = Skip::not_given)
        : rdram(rdram), ctx(ctx), record(U32(ctx->r4)), track(U32(ctx->r5) & 0xFF), unit(U32(ctx->r6) & 0xFFFF),
          time(S32(ctx->r7)), slot(arg_word(rdram, ctx, 4)), character(arg_word(rdram, ctx, 5)),
          scenery(arg_word(rdram, ctx, 6)), position(arg_word(rdram, ctx, 7)), scene(arg_word(rdram, ctx, 8) & 0xFF),
          skip(skip_word == Skip::given && arg_word(rdram, ctx, 9) == 1), frame_(rdram, ctx, locals + 0x20), type(read_s8(rdram, record)),
          p2(read_s16(rdram, record + 2)), p4(read_s8(rdram, record + 4)), p5(read_s8(rdram, record + 5)),
          p6(read_s16(rdram, record + 6)) {}

    uint8_t* rdram;
    recomp_context* ctx;
    const vaddr record;
    const uint32_t track, unit;
    const int32_t time;
    const uint32_t slot;
    const vaddr character, scenery, position;
    const uint32_t scene;
    const bool skip;

private:
    StackFrame frame_;

public:
    const int8_t type;
    const int16_t p2;
    const int8_t p4, p5;
    const int16_t p6;

    uint8_t p7() const { return static_cast<uint8_t>(p6); }
    // The track's state record (68 bytes).
    vaddr state() const { return read_u32(rdram, scene_data::slot_word(scene_data::track_states, slot)) + scene_track_state::size * track; }
    float state_value(uint32_t offset) const { return read_f32(rdram, state() + offset); }
    float position_value(uint32_t n) const { return read_f32(rdram, position + 4 * n); }
    uint32_t slot_of(vaddr c) const { return (c - character_records) / character_record::size; }

    // The time of the next record of this track with the type and matches
    // (the scene end time when there is none); the record itself in `found`.
    int32_t next_time(int32_t next_type, Match m2 = any, Match m4 = any, Match m5 = any, vaddr* found = nullptr) const {
        const vaddr out = local(locals - 4);
        const int32_t t = S32(fn::scene_event_find_next(rdram, ctx, ptr(record), next_type, track, into(out), m2.mode, m2.value,
                                                        m4.mode, m4.value, m5.mode, m5.value, slot));
        if (found != nullptr) *found = read_u32(rdram, out);
        return t;
    }
    // "D": ticks from this record to the next such record.
    int32_t until_next(int32_t next_type, Match m2 = any, Match m4 = any, Match m5 = any) const {
        return next_time(next_type, m2, m4, m5) - time;
    }
    // D to the next type-5 record of this command code.
    int32_t until_next_command(Match m4 = any, Match m5 = any) const { return until_next(5, equal(p2), m4, m5); }

    // The address of the scene's data block n, or 0 when the scene has no
    // such block (its header counts them).
    vaddr data_block(int32_t n) const {
        const vaddr table = read_u32(rdram, scene_data::slot_word(scene_data::scene_table, slot));
        const vaddr header = table != 0 ? read_u32(rdram, table) : 0;
        if (!in_ram(header, 8) || n < 0 || n >= read_u16(rdram, header + 6)) return 0;
        return read_u32(rdram, read_u32(rdram, scene_data::slot_word(scene_data::data_blocks, slot)) + 4 * static_cast<uint32_t>(n));
    }

    // Console stack room for the blocks an action passes by address.
    vaddr local(uint32_t offset) const { return frame_.at(0x20 + offset); }
    // Three floats from `at`, word by word: the points the commands build
    // from a character's or the track state's values.
    vaddr float_copy(vaddr from, uint32_t offset = 0) const {
        const vaddr to = local(offset);
        for (uint32_t n = 0; n < 12; n += 4) write_u32(rdram, to + n, read_u32(rdram, from + n));
        return to;
    }
    // A copy of the subject position, made by the kernel's memcpy, the copy
    // service the effect commands call (a mod that replaces it sees each one).
    vaddr position_copy(uint32_t offset = 0) const {
        const vaddr to = local(offset);
        fn::memcpy(rdram, ctx, into(to), ptr(position), 12u);
        return to;
    }
    // The {character address, its id byte} pair of the character messages.
    vaddr character_pair(uint32_t offset = 0) const {
        const vaddr to = local(offset);
        write_u32(rdram, to, character);
        write_u32(rdram, to + 4, 0);
        write_u8(rdram, to + 4, read_u8(rdram, character + 0x3B));
        return to;
    }
};

inline void answer(recomp_context* ctx, bool taken) { ctx->r2 = taken ? 1 : 0; }

} // namespace game::scene_actions
