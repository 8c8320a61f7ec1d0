/*
 * Covers the area around one joint of a character with coarse blocks, drawn straight into a 16-bit
 * frame buffer. The spawn creates an object that holds the character's address and id; the update
 * projects the joint to the screen and stores a clipped rectangle with a visible bit; the mosaic
 * pass works from that bit and rectangle alone. An update therefore has to run before anything is
 * drawn. The message handler keeps the stored character and id current, or destroys the object.
 */
#include <algorithm>

#include "game/behaviours/block2/ambient_effects.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/hud/refusal_log.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/matrix_builders.h"
#include "game/lights/class52.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace af = ambient_frame;
namespace jm = joint_mosaic;

constexpr uint32_t record_joints = 0x1D4, record_id = 0x3B;
constexpr uint32_t message_removed = 0, message_exchanged = 45;
constexpr uint32_t one = 65536;

RefusalLog buffer_log("mosaic over a frame buffer outside console memory: not drawn");

int32_t hide(uint8_t* rdram, vaddr o) {
    store(rdram, o, jm::visible, static_cast<uint8_t>(load(rdram, o, jm::visible) & ~1u));
    return 1;
}

// Returns 0 only when the record's first word is zero or its id differs from the stored one, which
// shows that the record now holds another character. Each other way out returns 1, so a joint that
// is merely off screen hides the rectangle for this frame and a later update can show it again.
int32_t rect_update(uint8_t* rdram, recomp_context* ctx, vaddr o) {
    const vaddr record = load(rdram, o, jm::character);
    if (read_u32(rdram, record) == 0) return 0;
    if (read_u8(rdram, record + record_id) != load(rdram, o, jm::id)) return 0;
    const vaddr joints = read_u32(rdram, record + record_joints);
    if (joints == 0) return hide(rdram, o);
    StackFrame frame(rdram, ctx, 16);
    const vaddr point = frame.at(0), inverse_w = frame.at(12);
    fn::joint_point_to_world(rdram, ctx, ptr(jm::joint_offset), into(point), ptr(joints + character_record::joint_matrix_size * jm::joint));
    const uint32_t view = read_u32(rdram, af::current_view_index);
    if (U32(fn::world_to_screen(rdram, ctx, ptr(point), into(o + jm::screen_x.offset), nullptr, nullptr,
                                into(inverse_w), view)) == 0) {
        return hide(rdram, o);
    }
    // The half sizes shrink with distance: a half width of 40 at an inverse w of 0.5 reaches 20
    // pixels to each side of the joint.
    const float scale = read_f32(rdram, inverse_w);
    const float x = load(rdram, o, jm::screen_x), y = load(rdram, o, jm::screen_y);
    const float hw = load(rdram, o, jm::half_width) * scale, hh = load(rdram, o, jm::half_height) * scale;
    int32_t left = trunc_w_s(x - hw), top = trunc_w_s(y - hh), right = trunc_w_s(x + hw), bottom = trunc_w_s(y + hh);
    store(rdram, o, jm::left, left);
    store(rdram, o, jm::top, top);
    store(rdram, o, jm::right, right);
    store(rdram, o, jm::bottom, bottom);
    const float limit = read_f32(rdram, jm::right_limit);
    // Edges are inclusive: a rectangle from -30 to 0 is kept and clips to the single column 0,
    // while one that ends at -1 is hidden.
    if (static_cast<float>(left) > limit || right < 0 || top > jm::bottom_limit || bottom < 0) return hide(rdram, o);
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (static_cast<float>(right) > limit) right = jm::clamp_right;
    if (bottom > jm::bottom_limit) bottom = jm::bottom_limit;
    store(rdram, o, jm::left, left);
    store(rdram, o, jm::top, top);
    store(rdram, o, jm::right, right);
    store(rdram, o, jm::bottom, bottom);
    store(rdram, o, jm::visible, static_cast<uint8_t>(load(rdram, o, jm::visible) | 1u));
    return 1;
}

// For each index from first to last, the sample it copies: a new sample
// starts whenever the accumulated step passes a whole unit.
void build_map(uint8_t* rdram, vaddr map, int32_t first, int32_t last, uint32_t step) {
    // With first 10 and a step of 16384, a quarter of a unit, entries 10 to 13 hold 10, entries 14
    // to 17 hold 13 and entries 18 to 21 hold 17. An entry is written before the sample moves on,
    // so no entry exceeds its own index, and the copy order in the mosaic pass relies on that. A
    // step of 0 gives the whole run the first sample.
    int32_t sample = first;
    uint32_t acc = 0;
    for (int32_t c = first; c <= last; c++) {
        write_u16(rdram, map + 2 * static_cast<uint32_t>(c), static_cast<uint16_t>(sample));
        acc += step;
        if (acc >= one) {
            sample = c;
            acc -= one;
        }
    }
}

} // namespace

RECOMP_FUNC void type_spawn_mosaic_box(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const auto lifetime = static_cast<int16_t>(U32(ctx->r5));
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    ctx->r2 = 0;
    if (character == 0) return;
    StackFrame frame(rdram, ctx, 8);
    const vaddr t = frame.at(0);
    write_u8(rdram, t + 0, 1);
    write_u8(rdram, t + 1, static_cast<uint8_t>(jm::update_handler));
    write_u8(rdram, t + 2, static_cast<uint8_t>(jm::draw_handler));
    write_u8(rdram, t + 3, 0);
    write_u16(rdram, t + 4, static_cast<uint16_t>(lifetime));
    write_u8(rdram, t + 6, jm::message_handler);
    write_u8(rdram, t + 7, 0);
    const vaddr o = U32(fn::light_class52_create(rdram, ctx, ptr(t), jm::payload_size, tag, group));
    if (o == 0) return;
    // Clearing the payload leaves the visible bit off, so a draw before the first update does
    // nothing.
    zero_words(rdram, o + jm::payload, jm::payload_size / 4);
    store(rdram, o, jm::character, character);
    store(rdram, o, jm::id, read_u8(rdram, character + record_id));
    const float half = read_f32(rdram, jm::half_size);
    store(rdram, o, jm::half_width, half);
    store(rdram, o, jm::half_height, half);
    store(rdram, o, jm::step, jm::default_step);
    ctx->r2 = reg_of(o);
}

RECOMP_FUNC void joint_screen_rect_update(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = rect_update(rdram, ctx, U32(ctx->r4));
}

RECOMP_FUNC void joint_screen_rect_mosaic(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), buffer = U32(ctx->r5);
    if ((load(rdram, o, jm::visible) & 1) == 0) return;
    // The maps hold 640 columns and 480 rows; a screen limit in game data
    // past them is cut there.
    const int32_t left = load(rdram, o, jm::left), top = load(rdram, o, jm::top);
    const int32_t right = std::min<int32_t>(load(rdram, o, jm::right), jm::columns - 1);
    const int32_t bottom = std::min<int32_t>(load(rdram, o, jm::bottom), jm::rows - 1);
    if (left < 0 || top < 0 || right < left || bottom < top) return;
    const uint32_t width = read_u32(rdram, jm::screen_width);
    // A right edge at or past the buffer width would run into the next pixel row. The memory check
    // covers the rows from the top of the buffer through the bottom edge: width 320 and bottom 239
    // need 2 * 320 * 240 = 153600 bytes.
    if (width == 0 || static_cast<uint32_t>(right) >= width ||
        !in_ram(buffer, 2 * width * static_cast<uint32_t>(bottom + 1))) {
        buffer_log.report();
        return;
    }
    const uint32_t step = load(rdram, o, jm::step);
    const vaddr columns = o + jm::column_map, rows = o + jm::row_map;
    build_map(rdram, columns, left, right, step);
    build_map(rdram, rows, top, bottom, step);
    const auto pixel = [&](uint32_t x, uint32_t y) { return buffer + 2 * (y * width + x); };
    const auto row_of = [&](int32_t y) { return read_u16(rdram, rows + 2 * static_cast<uint32_t>(y)); };
    // Bottom-up and right to left: every sample is read before it is written.
    for (int32_t y = bottom; y >= top; y--) {
        const auto uy = static_cast<uint32_t>(y);
        // Rows that share a source row are equal, so the finished row below is copied instead of
        // sampling again. With rows 14 to 17 all mapped to 13, row 17 is sampled from row 13 and
        // rows 16, 15 and 14 copy their neighbour; row 13 itself is overwritten only after that.
        if (y != bottom && row_of(y) == row_of(y + 1)) {
            for (int32_t x = left; x <= right; x++) {
                const auto ux = static_cast<uint32_t>(x);
                write_u16(rdram, pixel(ux, uy), read_u16(rdram, pixel(ux, uy + 1)));
            }
            continue;
        }
        const uint32_t sy = row_of(y);
        for (int32_t x = right; x >= left; x--) {
            const uint32_t sx = read_u16(rdram, columns + 2 * static_cast<uint32_t>(x));
            write_u16(rdram, pixel(static_cast<uint32_t>(x), uy), read_u16(rdram, pixel(sx, sy)));
        }
    }
}

RECOMP_FUNC void joint_screen_rect_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    const vaddr stored = load(rdram, o, jm::character);
    if (message == message_exchanged) {
        // The data holds two record addresses, then their ids in bytes 8 and 9. The object follows
        // its character to the other record, so address and id change together; changing one alone
        // would make the next update's id test fail.
        const vaddr a = read_u32(rdram, data), b = read_u32(rdram, data + 4);
        if (stored == a) {
            store(rdram, o, jm::character, b);
            store(rdram, o, jm::id, read_u8(rdram, data + 9));
        } else if (stored == b) {
            store(rdram, o, jm::character, a);
            store(rdram, o, jm::id, read_u8(rdram, data + 8));
        }
    } else if (message == message_removed) {
        if (stored == read_u32(rdram, data) || load(rdram, o, jm::id) == read_u8(rdram, data + 4)) {
            fn::object_destroy(rdram, ctx, into(o));
        }
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(type_spawn_mosaic_box, 0x150CE150, 0),
    GAME_FUNC(joint_screen_rect_update, 0x150CE200, 0),
    GAME_FUNC(joint_screen_rect_mosaic, 0x150CE450, 0),
    GAME_FUNC(joint_screen_rect_message, 0x150CE694, 0),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern lets other translation units
// link to this table.
extern const FunctionTable joint_mosaic_functions = functions;

} // namespace game
