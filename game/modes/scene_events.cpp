// Scene event lists: the walk that picks each frame's due records, the run
// queue that orders them, the driver that offers a record to the action
// dispatchers, and the look-ahead searches. A list is a 32-byte header and
// 8-byte records; a record's time is the running time when the walk reaches
// it (from the header's start time), after which the time grows by the
// record's delay; a time marker (type 0, delay 0) sets the running time and
// is never acted on. Records with delay 0 share the next record's time: a run
// of them up to the first non-zero delay is a group.
#include "game/frame.h"
#include "game/modes/scene_player.h"
#include "game/kit.h"
#include "game/characters/character_services.h"
#include "game/gfx/dbobj.h"

namespace game {

using namespace scene_data;

namespace {

constexpr int8_t path_marker_type = 17;
constexpr uint32_t queue_entry = 12;
constexpr uint16_t character_subject = 2, scenery_subject = 3;

// One track's list as the walk and the searches read it.
struct EventList {
    vaddr list = 0;
    uint32_t units = 0;

    EventList(uint8_t* rdram, uint32_t i, uint32_t j) {
        const vaddr counts = read_u32(rdram, slot_word(event_unit_counts, i));
        list = read_u32(rdram, track_word(event_lists, i, j));
        units = list != 0 && counts != 0 ? read_u16(rdram, counts + 2 * j) : 0;
    }
    bool has_records() const { return units > event_header_units; }
    int32_t start_time(uint8_t* rdram) const { return read_s16(rdram, list + 2); }
    vaddr record(uint32_t unit) const { return list + key_bytes * unit; }
};

bool time_marker(uint8_t* rdram, vaddr r) { return read_s8(rdram, r) == 0 && read_u8(rdram, r + 1) == 0; }
uint8_t delay_of(uint8_t* rdram, vaddr r) { return read_u8(rdram, r + 1); }

// Calls f(record, time) for each record that is not a time marker, in list
// order with its running time, until f answers false.
template <typename F>
void walk_records(uint8_t* rdram, const EventList& l, F&& f) {
    if (!l.has_records()) return;
    int32_t time = l.start_time(rdram);
    for (uint32_t n = event_header_units; n < l.units; ++n) {
        const vaddr r = l.record(n);
        if (time_marker(rdram, r)) {
            time = read_s16(rdram, r + 2);
            continue;
        }
        if (!f(r, time)) return;
        time += delay_of(rdram, r);
    }
}

bool mode_takes(int32_t mode, int8_t type) {
    return (mode == 0 && type != path_marker_type) || (mode == 1 && type == path_marker_type);
}

// Match mode 0 ignores the field, 1 requires the value, others never match.
bool field_matches(uint32_t mode, int32_t field, int32_t wanted) {
    return mode == 0 || (mode == 1 && field == wanted);
}

} // namespace

RECOMP_FUNC void scene_events_walk(uint8_t* rdram, recomp_context* ctx) {
    const int32_t mode = S32(ctx->r4);
    const uint32_t i = U32(ctx->r5);
    if (read_u8(rdram, walking_stop) == 2 || read_u8(rdram, slot_byte(scene_running, i)) != 1 || read_u16(rdram, run_queue_capacity) == 0) return;
    StackFrame frame(rdram, ctx, 48);
    const RecordField<int32_t> count_slot{0x28};
    write_u8(rdram, scene_cast_lock, 0);
    frame.set(rdram, count_slot, 0);
    const int32_t clock = read_s32(rdram, slot_word(scene_clock, i)), last = read_s32(rdram, slot_word(last_clock, i));
    for (uint32_t j = 0; j < read_u8(rdram, slot_byte(scene_track_count, i)); ++j) {
        const EventList l(rdram, i, j);
        if (l.list == 0 || clock == last || !l.has_records()) continue;
        int32_t time = l.start_time(rdram);
        uint32_t n = event_header_units;
        while (n < l.units) {
            vaddr r = l.record(n);
            if (time_marker(rdram, r)) {
                time = read_s16(rdram, r + 2);
                ++n;
                continue;
            }
            if (clock < time) break;
            const bool due = last < time;
            // The group: this record and the delay-0 records that follow it.
            for (;;) {
                if (due && mode_takes(mode, read_s8(rdram, r))) {
                    fn::scene_events_queue_add(rdram, ctx, into(read_u32(rdram, run_queue)), into(frame.at(count_slot)), ptr(r), j, n, time, i);
                }
                if (delay_of(rdram, r) != 0 || n + 1 >= l.units) break;
                r = l.record(++n);
                if (!due && time_marker(rdram, r)) time = read_s16(rdram, r + 2);
            }
            time += delay_of(rdram, r);
            ++n;
        }
    }
    fn::scene_events_run_queue(rdram, ctx, static_cast<uint32_t>(frame.get(rdram, count_slot)), i);
    write_u8(rdram, scene_cast_lock, 1);
    if (mode == 0) write_u8(rdram, slot_byte(first_walk_done, i), 1);
}

RECOMP_FUNC void scene_events_queue_add(uint8_t* rdram, recomp_context* ctx) {
    const vaddr queue = U32(ctx->r4), count_word = U32(ctx->r5), record = U32(ctx->r6);
    const uint32_t track = U32(ctx->r7), unit = arg_word(rdram, ctx, 4);
    const int32_t time = static_cast<int32_t>(arg_word(rdram, ctx, 5));
    const int32_t count = read_s32(rdram, count_word);
    // In front of the first entry of equal or later time: within a group and
    // across tracks the record queued later runs earlier.
    int32_t at = 0;
    while (at < count && read_s32(rdram, queue + queue_entry * at + 4) < time) ++at;
    for (int32_t e = count; e > at; --e) {
        for (uint32_t w = 0; w < queue_entry; w += 4) {
            write_u32(rdram, queue + queue_entry * e + w, read_u32(rdram, queue + queue_entry * (e - 1) + w));
        }
    }
    const vaddr entry = queue + queue_entry * at;
    write_u32(rdram, entry, record);
    write_s32(rdram, entry + 4, time);
    write_u8(rdram, entry + 8, static_cast<uint8_t>(track));
    write_u16(rdram, entry + 0xA, static_cast<uint16_t>(unit));
    write_s32(rdram, count_word, count + 1);
}

RECOMP_FUNC void scene_events_run_queue(uint8_t* rdram, recomp_context* ctx) {
    const int32_t count = S32(ctx->r4);
    const uint32_t i = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 40);
    const vaddr queue = read_u32(rdram, run_queue);
    for (int32_t e = 0; e < count; ++e) {
        // An event that ends the scene frees the queue: the rest is dropped.
        if (read_u32(rdram, run_queue) != queue) return;
        const vaddr entry = queue + queue_entry * e;
        fn::scene_event_run(rdram, ctx, ptr(read_u32(rdram, entry)), uint32_t{read_u8(rdram, entry + 8)},
                            uint32_t{read_u16(rdram, entry + 0xA)}, read_u32(rdram, entry + 4), i);
    }
}

RECOMP_FUNC void scene_event_run(uint8_t* rdram, recomp_context* ctx) {
    const vaddr record = U32(ctx->r4);
    const uint32_t track = U32(ctx->r5) & 0xFF, unit = U32(ctx->r6) & 0xFFFF, time = U32(ctx->r7);
    const uint32_t i = arg_word(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 64);
    const vaddr descriptor = read_u32(rdram, slot_word(descriptors, i)) + scene_descriptor::size * track;
    const uint32_t subject = load(rdram, descriptor, scene_descriptor::subject);
    vaddr character = 0, scenery = 0;
    vaddr position = read_u32(rdram, slot_word(track_states, i)) + scene_track_state::size * track;
    switch (load(rdram, descriptor, scene_descriptor::kind)) {
    case character_subject:
        character = U32(fn::char_lookup(rdram, ctx, subject));
        if (character == 0) return;
        position = character + 0x14;
        break;
    case scenery_subject:
        scenery = U32(fn::dbobj_find(rdram, ctx, subject));
        if (scenery == 0) return;
        break;
    default: break;
    }
    const uint32_t scene = read_u8(rdram, slot_byte(scene_number, i));
    auto offer = [&](const auto& dispatcher) {
        return dispatcher(rdram, ctx, ptr(record), track, unit, time, i, ptr(character), ptr(scenery), ptr(position),
                          scene) == 1;
    };
    auto offer_media = [&](uint32_t skip_flag) {
        fn::scene_event_actions_media(rdram, ctx, ptr(record), track, unit, time, i, ptr(character), ptr(scenery),
                                      ptr(position), scene, skip_flag);
    };
    if (read_u8(rdram, skip_state) == 2) {
        if (!offer(fn::func_1502460C)) offer_media(1);
        return;
    }
    if (offer(fn::func_1502460C) || offer(fn::func_150265CC)) return;
    offer_media(0);
}

RECOMP_FUNC void scene_event_find_next(uint8_t* rdram, recomp_context* ctx) {
    const vaddr after = U32(ctx->r4);
    const int32_t type = S32(ctx->r5);
    const uint32_t j = U32(ctx->r6);
    const vaddr result = U32(ctx->r7);
    const uint32_t mode2 = arg_word(rdram, ctx, 4), mode4 = arg_word(rdram, ctx, 6), mode5 = arg_word(rdram, ctx, 8);
    const int32_t value2 = static_cast<int16_t>(arg_word(rdram, ctx, 5));
    const int32_t value4 = static_cast<int8_t>(arg_word(rdram, ctx, 7)), value5 = static_cast<int8_t>(arg_word(rdram, ctx, 9));
    const uint32_t i = arg_word(rdram, ctx, 10);

    vaddr found = 0;
    int32_t found_time = read_s32(rdram, slot_word(end_time, i));
    walk_records(rdram, EventList(rdram, i, j), [&](vaddr r, int32_t time) {
        if (r > after && read_s8(rdram, r) == type && field_matches(mode2, read_s16(rdram, r + 2), value2) &&
            field_matches(mode4, read_s8(rdram, r + 4), value4) && field_matches(mode5, read_s8(rdram, r + 5), value5)) {
            found = r;
            found_time = time;
            return false;
        }
        return true;
    });
    write_u32(rdram, result, found);
    ctx->r2 = static_cast<gpr>(found_time);
}

RECOMP_FUNC void scene_event_find_around(uint8_t* rdram, recomp_context* ctx) {
    const vaddr last_out = U32(ctx->r4), next_out = U32(ctx->r5), last_time_out = U32(ctx->r6), next_time_out = U32(ctx->r7);
    const uint32_t j = arg_word(rdram, ctx, 4);
    const int32_t type = static_cast<int32_t>(arg_word(rdram, ctx, 5));
    const uint32_t mode2 = arg_word(rdram, ctx, 6), mode4 = arg_word(rdram, ctx, 8);
    const int32_t value2 = static_cast<int16_t>(arg_word(rdram, ctx, 7)), value4 = static_cast<int8_t>(arg_word(rdram, ctx, 9));
    const int32_t now = static_cast<int32_t>(arg_word(rdram, ctx, 10));
    const uint32_t i = arg_word(rdram, ctx, 11);

    if (last_out != 0) write_u32(rdram, last_out, 0);
    write_u32(rdram, next_out, 0);
    if (last_time_out != 0) write_s32(rdram, last_time_out, 0);
    write_s32(rdram, next_time_out, read_s32(rdram, slot_word(end_time, i)));
    walk_records(rdram, EventList(rdram, i, j), [&](vaddr r, int32_t time) {
        if (read_s8(rdram, r) != type || !field_matches(mode2, read_s16(rdram, r + 2), value2) ||
            !field_matches(mode4, read_s8(rdram, r + 4), value4)) {
            return true;
        }
        if (time > now) {
            write_u32(rdram, next_out, r);
            write_s32(rdram, next_time_out, time);
            return false;
        }
        if (last_out != 0) write_u32(rdram, last_out, r);
        if (last_time_out != 0) write_s32(rdram, last_time_out, time);
        return true;
    });
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(scene_event_find_next, 0x15023BB0, 0),
    GAME_FUNC(scene_event_find_around, 0x15023DE0, 0),
    GAME_FUNC(scene_events_run_queue, 0x15024130, 0),
    GAME_FUNC(scene_events_queue_add, 0x150241B4, 0),
    GAME_FUNC(scene_events_walk, 0x150242F8, 0),
    GAME_FUNC(scene_event_run, 0x1502A8A0, 0),
};
} // namespace

extern const FunctionTable scene_event_functions = functions;

} // namespace game
