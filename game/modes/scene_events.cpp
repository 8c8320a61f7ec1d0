// Scene event lists: the look-ahead search the dispatchers and the start
// scan use. A list is a 32-byte header and 8-byte records; a record's time is
// the running time when the walk reaches it (from the header's start time),
// after which the time grows by the record's delay; a time marker (type 0,
// delay 0) sets the running time and is never acted on.
#include "game/frame.h"
#include "game/modes/scene_player.h"
#include "game/tables.h"

namespace game {

using namespace scene_data;

namespace {

constexpr uint32_t header_bytes = 32;

// Match mode 0 ignores the field, 1 requires the value, others never match.
bool field_matches(uint32_t mode, int32_t field, int32_t wanted) {
    return mode == 0 || (mode == 1 && field == wanted);
}

} // namespace

RECOMP_FUNC void scene_event_find_next(uint8_t* rdram, recomp_context* ctx) {
    const vaddr after = U32(ctx->r4);
    const int32_t type = S32(ctx->r5);
    const uint32_t j = U32(ctx->r6);
    const vaddr result = U32(ctx->r7);
    const uint32_t mode2 = arg_word(rdram, ctx, 4), mode4 = arg_word(rdram, ctx, 6), mode5 = arg_word(rdram, ctx, 8);
    const int32_t value2 = static_cast<int16_t>(arg_word(rdram, ctx, 5));
    const int32_t value4 = static_cast<int8_t>(arg_word(rdram, ctx, 7)), value5 = static_cast<int8_t>(arg_word(rdram, ctx, 9));
    const uint32_t i = arg_word(rdram, ctx, 10);

    const vaddr list = read_u32(rdram, track_word(event_lists, i, j));
    const vaddr counts = read_u32(rdram, slot_word(event_unit_counts, i));
    const uint32_t units = list != 0 && counts != 0 ? read_u16(rdram, counts + 2 * j) : 0;
    if (units > event_header_units) {
        int32_t time = read_s16(rdram, list + 2);
        for (vaddr r = list + header_bytes; r < list + key_bytes * units; r += key_bytes) {
            const int8_t record_type = read_s8(rdram, r);
            const uint8_t delay = read_u8(rdram, r + 1);
            if (record_type == 0 && delay == 0) {
                time = read_s16(rdram, r + 2);
                continue;
            }
            if (r > after && record_type == type && field_matches(mode2, read_s16(rdram, r + 2), value2) &&
                field_matches(mode4, read_s8(rdram, r + 4), value4) && field_matches(mode5, read_s8(rdram, r + 5), value5)) {
                write_u32(rdram, result, r);
                ctx->r2 = time;
                return;
            }
            time += delay;
        }
    }
    write_u32(rdram, result, 0);
    ctx->r2 = read_s32(rdram, slot_word(end_time, i));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(scene_event_find_next, 0x15023BB0, 0),
};
} // namespace

const FunctionTable scene_event_functions = functions;

} // namespace game
