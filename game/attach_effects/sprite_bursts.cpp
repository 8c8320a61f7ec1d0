/*
 * Spawns bursts of sprites from records in console memory. Both bursts zero a template on the
 * console stack, fill in what stays the same for the whole burst, then loop: redraw the random
 * fields in place and hand the template to a spawner. surface_sprite_burst aims around a surface
 * cone and copies a motion tail into the object it gets back, while sprite_piece_burst aims by yaw
 * and pitch and can have a routine from a table choose the colour. random_color_of_five writes one
 * colour picked from five, with a random alpha.
 */
#include "game/attach_effects/burst_kit.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/hud/refusal_log.h"
#include "game/effects/sprite_effects.h"
#include "game/behaviours/block2/ambient_effects.h"

namespace game {

namespace {

// SurfaceSpriteBurst.
namespace ssb {
// Plain offsets mark vectors, the cone source and the minimum and range pairs that burst_kit draws
// from; a RecordField is a single value read with load.
inline constexpr uint32_t count_min = 0x00, count_range = 0x02, origin = 0x04, source = 0x10;
inline constexpr uint32_t size_min = 0x3C, size_range = 0x40, alpha_min = 0x48, alpha_range = 0x49;
inline constexpr uint32_t drift_min = 0x4C, drift_range = 0x50, speed_min = 0x54, speed_range = 0x58;
inline constexpr RecordField<uint8_t> image{0x34}, image_b{0x35}, b5c{0x5C}, b5d{0x5D};
inline constexpr RecordField<uint16_t> frame{0x36};
inline constexpr RecordField<int16_t> frames_min{0x38}, frames_range{0x3A}, h68{0x68}, h6a{0x6A};
inline constexpr RecordField<uint32_t> flags{0x44}, lights{0x60}, word{0x64};
inline constexpr RecordField<float> tail_10{0x6C}, jitter{0x70};
} // namespace ssb

// The sprite template as surface_sprite_burst fills it.
namespace sprite_tpl {
// The last field ends at 0x56 + 2 = 88, so the size covers the whole template. It has to stay a
// multiple of 4, because the template is zeroed by words.
inline constexpr uint32_t size = 88;
inline constexpr RecordField<uint8_t> image{0x00}, image_b{0x01}, alpha{0x44}, b45{0x45}, b46{0x46}, b47{0x47};
inline constexpr RecordField<uint16_t> frame{0x02};
inline constexpr RecordField<int16_t> frames{0x04}, h54{0x54}, h56{0x56};
inline constexpr RecordField<uint32_t> colour{0x10}, flags{0x40};
inline constexpr RecordField<float> width{0x14}, height{0x18};
inline constexpr uint32_t position = 0x1C, angles = 0x28, scale = 0x34;
inline constexpr uint32_t added_flags = 0x08000000;
} // namespace sprite_tpl

// The motion tail of each sprite at object +0x110.
namespace sprite_tail {
// The word at 0x18, between the two jitters, is not filled in and reaches the object as zero.
inline constexpr uint32_t size = 32, at_object = 0x110, velocity = 0x00;
inline constexpr RecordField<float> drift{0x0C}, value{0x10}, jitter_a{0x14}, jitter_b{0x1C};
} // namespace sprite_tail

// SpritePieceBurst and the SpritePiece it fills.
namespace spb {
inline constexpr uint32_t count_min = 0x00, count_range = 0x04, origin = 0x08, yaw_min = 0x14, yaw_range = 0x16;
inline constexpr uint32_t pitch_min = 0x18, pitch_range = 0x1A, speed_min = 0x1C, speed_range = 0x20;
inline constexpr uint32_t b_min = 0x28, b_range = 0x2C, c_min = 0x32, c_range = 0x34;
// Here the two minimums come first and the two ranges after them, so a range lies 8 bytes past its
// minimum, not 4 as with the b pair.
inline constexpr uint32_t d_min = 0x38, e_min = 0x3C, d_range = 0x40, e_range = 0x44;
inline constexpr RecordField<float> a{0x24}, last{0x48};
inline constexpr RecordField<int8_t> picker{0x30};
} // namespace spb
namespace sprite_piece {
inline constexpr uint32_t size = 52, position = 0x00, velocity = 0x0C, colour = 0x20;
inline constexpr RecordField<float> a{0x18}, b{0x1C}, d{0x28}, e{0x2C}, last{0x30};
inline constexpr RecordField<uint32_t> c{0x24};
} // namespace sprite_piece

constexpr uint32_t sprite_first_kind = 25, sprite_second_kind = 23;
// The one index outside the table that is an ordinary request, so it is not reported.
constexpr int8_t white_picker = -1;

RefusalLog picker_log("sprite piece burst with a colour picker past its table: the pieces are white");

} // namespace

// r4 points at the burst record, r5 gives the tag, of which the low byte counts, and r6 the group.
// Tag and group go unchanged to each sprite's creation.
RECOMP_FUNC void surface_sprite_burst(uint8_t* rdram, recomp_context* ctx) {
    namespace st = sprite_tpl;
    const vaddr d = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, st::size + sprite_tail::size);
    const vaddr t = frame.at(0), tail = frame.at(st::size);
    zero_words(rdram, t, st::size / 4);
    zero_words(rdram, tail, sprite_tail::size / 4);
    store(rdram, t, st::image, load(rdram, d, ssb::image));
    store(rdram, t, st::image_b, load(rdram, d, ssb::image_b));
    store(rdram, t, st::frame, load(rdram, d, ssb::frame));
    store(rdram, t, st::colour, 0xFFFFFFFFu);
    write_vec3(rdram, t + st::position, read_vec3(rdram, d + ssb::origin));
    write_vec3(rdram, t + st::scale, {1.0f, 1.0f, 1.0f});
    store(rdram, t, st::flags, load(rdram, d, ssb::flags) | st::added_flags);
    store(rdram, t, st::b45, 255);
    store(rdram, t, st::b46, load(rdram, d, ssb::b5c));
    store(rdram, t, st::b47, load(rdram, d, ssb::b5d));
    store(rdram, t, st::h54, load(rdram, d, ssb::h68));
    store(rdram, t, st::h56, load(rdram, d, ssb::h6a));
    store(rdram, tail, sprite_tail::value, load(rdram, d, ssb::tail_10));
    burst_kit::SurfaceCone cone;
    // Without a cone there is no direction to aim in, so the burst ends before anything is drawn
    // or made here.
    if (!burst_kit::surface_cone(rdram, ctx, d + ssb::source, cone)) return;
    // The draw is read as a signed 16-bit number, so a count of 0 or below makes no sprites.
    const int32_t count = static_cast<int16_t>(burst_kit::s16_draw(rdram, ctx, d, ssb::count_min, ssb::count_range));
    const float j = load(rdram, d, ssb::jitter);
    for (int32_t i = 0; i < count; i++) {
        const vaddr velocity = tail + sprite_tail::velocity;
        // Taken at length 1 for now. It becomes the real velocity only when it is scaled by the
        // drawn speed below, which has to happen before the tail is copied.
        write_vec3(rdram, velocity, burst_kit::surface_cone_direction(rdram, ctx, cone, 1.0f));
        const float speed = burst_kit::float_draw(rdram, ctx, d, ssb::speed_min, ssb::speed_range);
        // Worked out in floats: the minimum up to, not including, minimum + range.
        const float frames = static_cast<float>(load(rdram, d, ssb::frames_min)) +
                             draw_unit(rdram, ctx) * static_cast<float>(load(rdram, d, ssb::frames_range));
        // With a minimum of 10 and a range of 5 the float lies from 10 up to 15, and truncation
        // leaves 10 to 14 frames.
        store(rdram, t, st::frames, static_cast<int16_t>(trunc_w_s(frames)));
        const float size = burst_kit::float_draw(rdram, ctx, d, ssb::size_min, ssb::size_range);
        // One draw serves both sides, so the sprite is square.
        store(rdram, t, st::width, size);
        store(rdram, t, st::height, size);
        burst_kit::rotations(rdram, ctx, t + st::angles);
        store(rdram, t, st::alpha,
              static_cast<uint8_t>(burst_kit::u8_draw(rdram, ctx, d, ssb::alpha_min, ssb::alpha_range)));
        write_vec3(rdram, velocity, burst_kit::scaled(read_vec3(rdram, velocity), speed));
        store(rdram, tail, sprite_tail::drift,
              burst_kit::float_draw(rdram, ctx, d, ssb::drift_min, ssb::drift_range));
        store(rdram, tail, sprite_tail::jitter_a, burst_kit::jitter(rdram, ctx, j));
        store(rdram, tail, sprite_tail::jitter_b, burst_kit::jitter(rdram, ctx, j));
        // Two statements fix which draw comes first; inside one expression C++ would leave the
        // order of the two calls open.
        const uint32_t a = draw_u32(rdram, ctx);
        const uint32_t b = draw_u32(rdram, ctx);
        // Two random bits make a value from 0 to 3: an odd a and an even b give 2.
        const uint32_t mirror = 2 * (a & 1) + (b & 1);
        const vaddr made = U32(fn::sprite_effect_create(rdram, ctx, ptr(t), ptr(attach_at::vertex_shading_table),
                                                        sprite_first_kind, 0u, 0u, sprite_second_kind, mirror,
                                                        load(rdram, d, ssb::lights), load(rdram, d, ssb::word),
                                                        sprite_tail::size, tag, group));
        // With a result of 0 there is no object to write to, and the copy would land at address
        // 0x110 instead.
        if (made != 0) copy_bytes(rdram, made + sprite_tail::at_object, tail, sprite_tail::size);
    }
}

RECOMP_FUNC void sprite_piece_burst(uint8_t* rdram, recomp_context* ctx) {
    namespace sp = sprite_piece;
    const vaddr d = U32(ctx->r4);
    // Group is cut to its low byte here, while surface_sprite_burst passes on the whole word.
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6) & 0xFF;
    StackFrame frame(rdram, ctx, sp::size);
    const vaddr piece = frame.at(0);
    zero_words(rdram, piece, sp::size / 4);
    // Position, a and last are written once and shared by the whole burst; the loop rewrites the
    // other fields for each piece.
    write_vec3(rdram, piece + sp::position, read_vec3(rdram, d + spb::origin));
    store(rdram, piece, sp::a, load(rdram, d, spb::a));
    store(rdram, piece, sp::last, load(rdram, d, spb::last));
    const int8_t picker = load(rdram, d, spb::picker);
    const uint32_t count = burst_kit::u32_draw(rdram, ctx, d, spb::count_min, spb::count_range);
    for (uint32_t p = 0; p < count; p++) {
        const int32_t yaw = static_cast<int16_t>(burst_kit::s16_draw(rdram, ctx, d, spb::yaw_min, spb::yaw_range));
        const int32_t pitch =
            static_cast<int16_t>(burst_kit::s16_draw(rdram, ctx, d, spb::pitch_min, spb::pitch_range));
        const float speed = burst_kit::float_draw(rdram, ctx, d, spb::speed_min, spb::speed_range);
        burst_kit::direction(rdram, ctx, yaw, pitch, speed, piece + sp::velocity);
        store(rdram, piece, sp::b, burst_kit::float_draw(rdram, ctx, d, spb::b_min, spb::b_range));
        store(rdram, piece, sp::c, burst_kit::s16_draw(rdram, ctx, d, spb::c_min, spb::c_range));
        store(rdram, piece, sp::d, burst_kit::float_draw(rdram, ctx, d, spb::d_min, spb::d_range));
        store(rdram, piece, sp::e, burst_kit::float_draw(rdram, ctx, d, spb::e_min, spb::e_range));
        // A picker the table does not hold would run whatever word lies past
        // it: such pieces stay white, as the index -1 asks.
        if (picker >= 0 && static_cast<uint32_t>(picker) < piece_burst_data::colour_picker_count) {
            // The table holds one 4-byte routine address per picker, so picker 2 is read 8 bytes
            // in. The routine is called with the address of the piece's colour word, which it is
            // there to fill.
            const vaddr entry = piece_burst_data::colour_pickers + 4 * static_cast<uint32_t>(picker);
            call_address(rdram, ctx, read_u32(rdram, entry), piece + sp::colour);
        } else {
            // An index of -1 turns white quietly; others outside the table, such as -2 or the
            // table's own count, turn white too but are reported.
            if (picker != white_picker) picker_log.report();
            write_u32(rdram, piece + sp::colour, 0xFFFFFFFFu);
        }
        fn::flutter_sprite_spawn(rdram, ctx, ptr(piece), tag, group);
    }
}

// Writes four bytes to the address in r4: three colour bytes from the table, then an alpha drawn
// separately.
RECOMP_FUNC void random_color_of_five(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4);
    // The remainder is 0 to 4 and entries are 3 bytes apart, so an index of 3 copies bytes 9 to
    // 11.
    const uint32_t i = draw_u32(rdram, ctx) % 5;
    copy_bytes(rdram, out, piece_burst_data::five_colours + 3 * i, 3);
    // The remainder is 0 to 100, so alpha runs from 155 to 255 and just fits the byte.
    write_u8(rdram, out + 3, static_cast<uint8_t>(155 + draw_u32(rdram, ctx) % 101));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(surface_sprite_burst, 0x151511FC, 1140),
    GAME_FUNC(sprite_piece_burst, 0x15152874, 584),
    GAME_FUNC(random_color_of_five, 0x15152ABC, 124),
};
} // namespace

extern const FunctionTable sprite_burst_functions = functions;

} // namespace game
