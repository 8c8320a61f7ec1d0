/*
 * Turns burst descriptions into the memory records that the debris and effect engines read, and
 * builds single debris chunks. A burst starts as a C++ structure of minimum and range pairs; the
 * write helpers lay it out on the console stack, and the engine call must finish before that frame
 * closes. run_bursts does this for debris and then for effects, while spawn_debris and
 * spawn_effects do one half each. debris_chunk_spawn works apart from them: it takes 18 argument
 * words, fills a record, a header, motion data and a tail, and hands them to the chunk creator.
 */
#include "game/debris_effects/debris.h"

#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/attach_effects/bursts.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/hud/floor_contact.h"
#include "game/kernel/standard_library.h"

namespace game {

namespace {

using namespace debris_bursts;

// Creation record, chunk header and motion data handed to lit_model_chunk_create.
namespace chunk_record {
// Offsets 0 to 11 have no field here because debris_chunk_spawn copies the three-word vector there
// as one block.
inline constexpr uint32_t size = 28;
inline constexpr RecordField<int16_t> lifetime{0x0C};
inline constexpr RecordField<uint16_t> flags{0x0E};
inline constexpr RecordField<uint32_t> lit_type{0x10};
inline constexpr RecordField<uint8_t> stage_c{0x14};
inline constexpr RecordField<uint8_t> history{0x15};
inline constexpr RecordField<uint32_t> word_18{0x18};
inline constexpr uint16_t timed_chunk_flags = 0x35;
} // namespace chunk_record

namespace chunk_header {
inline constexpr uint32_t size = 32;
inline constexpr RecordField<float> scale{0x00};
// A plain offset rather than a typed field, since the three words are copied together from the
// caller's vector.
inline constexpr uint32_t velocity = 0x04;
inline constexpr RecordField<float> scalar_b{0x10};
inline constexpr RecordField<float> value_14{0x14};
inline constexpr RecordField<uint8_t> flags{0x18};
inline constexpr RecordField<uint8_t> sprite{0x19};
inline constexpr RecordField<uint8_t> fade{0x1A};
inline constexpr RecordField<uint8_t> shade{0x1B};
inline constexpr RecordField<int16_t> value_1c{0x1C};
inline constexpr RecordField<int16_t> value_1e{0x1E};
} // namespace chunk_header

// Seven words fill bytes 0 to 27, two single bytes follow at 28 and 29, and the last two stay
// zero.
constexpr uint32_t motion_data_size = 32;
constexpr uint32_t motion_data_words[] = {0, 0x00220005, 0x00050600, 3, 70, 128, 32};
constexpr uint32_t caller_tail_size = 16;  // of which the chunk fills 12

// Works byte by byte, so the size need not be a multiple of four.
void zero(uint8_t* rdram, vaddr at, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i++) write_u8(rdram, at + i, 0);
}

// Angles go out as a start and a width, not as two limits: the pair {-43, 32} stands for -43 up to
// -11.
void write_angles(uint8_t* rdram, vaddr at, const AngleBounds& a) {
    store(rdram, at, angle_record::yaw_min, a.yaw.min);
    store(rdram, at, angle_record::yaw_range, a.yaw.range);
    store(rdram, at, angle_record::pitch_min, a.pitch.min);
    store(rdram, at, angle_record::pitch_range, a.pitch.range);
}

void write_debris_ranges(uint8_t* rdram, vaddr d, const float position[3], const DebrisBurst& b) {
    namespace r = debris_ranges;
    // The block is stack memory and may hold an earlier descriptor, so it is cleared before the
    // fields go in; whatever is not stored below then reads as zero.
    zero(rdram, d, r::size);
    store(rdram, d, r::x, position[0]);
    store(rdram, d, r::y, position[1]);
    store(rdram, d, r::z, position[2]);
    store(rdram, d, r::scale_min, b.scale.min);
    store(rdram, d, r::scale_range, b.scale.range);
    store(rdram, d, r::scalar_b_min, b.scalar_b.min);
    store(rdram, d, r::scalar_b_range, b.scalar_b.range);
    store(rdram, d, r::speed_min, b.speed.min);
    store(rdram, d, r::speed_range, b.speed.range);
    store(rdram, d, r::count_min, b.count.min);
    store(rdram, d, r::count_range, b.count.range);
    store(rdram, d, r::history_min, b.history.min);
    store(rdram, d, r::history_range, b.history.range);
    store(rdram, d, r::lifetime_min, b.lifetime.min);
    store(rdram, d, r::lifetime_range, b.lifetime.range);
    store(rdram, d, r::shade_min, b.shade.min);
    store(rdram, d, r::shade_range, b.shade.range);
    store(rdram, d, r::material, b.material);
    store(rdram, d, r::second_motion_chance, b.second_motion_chance);
    // Every burst of this subsystem uses the same fixed chunk values.
    store(rdram, d, r::header_1c, 16);
    store(rdram, d, r::header_1e, 15);
    store(rdram, d, r::record_18, 0);
}

void write_effect_ranges(uint8_t* rdram, vaddr d, const float position[3], const EffectBurst& b) {
    namespace r = effect_ranges;
    // Clears effect_ranges::size bytes from d, so the caller's block must be at least that long.
    // The position is the same three floats as for the debris.
    zero(rdram, d, r::size);
    store(rdram, d, r::x, position[0]);
    store(rdram, d, r::y, position[1]);
    store(rdram, d, r::z, position[2]);
    store(rdram, d, r::count_min, b.count.min);
    store(rdram, d, r::count_range, b.count.range);
    store(rdram, d, r::speed_min, b.speed.min);
    store(rdram, d, r::speed_range, b.speed.range);
    store(rdram, d, r::lifetime_min, b.lifetime.min);
    store(rdram, d, r::lifetime_range, b.lifetime.range);
    store(rdram, d, r::scalar_q_min, b.scalar_q.min);
    store(rdram, d, r::scalar_q_range, b.scalar_q.range);
    store(rdram, d, r::alpha_min, b.alpha_min);
    store(rdram, d, r::alpha_range, b.alpha_range);
    store(rdram, d, r::size_min, b.size.min);
    store(rdram, d, r::size_range, b.size.range);
    store(rdram, d, r::unread_30, 1);
    store(rdram, d, r::material, b.material);
    store(rdram, d, r::first_flag_chance, b.first_flag_chance);
    store(rdram, d, r::fixed_byte, b.fixed_byte);
    store(rdram, d, r::bounce_chance, b.bounce_chance);
}

// Fills both descriptors on the console stack and runs both engines.
void run_bursts(uint8_t* rdram, recomp_context* ctx, const float position[3], const DebrisBurst& debris,
                const EffectBurst& effects, vaddr floor, uint32_t tag, uint32_t debris_group, uint32_t effect_group) {
    // The frame has room for both range records, yet both are written at the same address one
    // after the other. Its size therefore suffices whichever record is larger.
    StackFrame frame(rdram, ctx, angle_record::size + debris_ranges::size + effect_ranges::size);
    const vaddr angles = frame.at(0), ranges = frame.at(angle_record::size);
    write_angles(rdram, angles, debris.angles);
    write_debris_ranges(rdram, ranges, position, debris);
    // This call has to come before the next write_angles, which overwrites the angles and ranges
    // it reads.
    fn::debris_burst_from_ranges(rdram, ctx, ptr(angles), ptr(ranges), ptr(floor), tag, debris_group);
    write_angles(rdram, angles, effects.angles);
    write_effect_ranges(rdram, ranges, position, effects);
    // Both engines get the same floor block and tag, but the groups are separate parameters, so
    // the two halves can go to different groups.
    fn::effect_burst_directed(rdram, ctx, ptr(angles), ptr(ranges), ptr(floor), tag, effect_group);
}

} // namespace

namespace debris_bursts {

void spawn_debris(uint8_t* rdram, recomp_context* ctx, const float position[3], const DebrisBurst& debris, vaddr word,
                  uint32_t tag, uint32_t group) {
    // The angles and ranges exist just for the length of the engine call, as the frame is given
    // back on return.
    StackFrame frame(rdram, ctx, angle_record::size + debris_ranges::size);
    const vaddr angles = frame.at(0), ranges = frame.at(angle_record::size);
    write_angles(rdram, angles, debris.angles);
    write_debris_ranges(rdram, ranges, position, debris);
    fn::debris_burst_from_ranges(rdram, ctx, ptr(angles), ptr(ranges), ptr(word), tag, group);
}

void spawn_effects(uint8_t* rdram, recomp_context* ctx, const float position[3], const EffectBurst& effects,
                   vaddr floor, uint32_t tag, uint32_t group) {
    // Same layout as in spawn_debris, with the effect record in the place of the debris record.
    StackFrame frame(rdram, ctx, angle_record::size + effect_ranges::size);
    const vaddr angles = frame.at(0), ranges = frame.at(angle_record::size);
    write_angles(rdram, angles, effects.angles);
    write_effect_ranges(rdram, ranges, position, effects);
    fn::effect_burst_directed(rdram, ctx, ptr(angles), ptr(ranges), ptr(floor), tag, group);
}

} // namespace debris_bursts

// Creates one chunk and returns its address in r2, or 0 if the creator gave none. Words 0 and 1
// are pointers to three-word vectors, words 2, 5, 8 and 9 are copied bit for bit, and several
// others count by their low byte or halfword alone.
RECOMP_FUNC void debris_chunk_spawn(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[18];
    // The words are read before the StackFrame below is opened, because arguments past the fourth
    // lie on the caller's console stack and are found from the stack pointer.
    for (uint32_t i = 0; i < 18; i++) a[i] = arg_word(rdram, ctx, i);
    const uint8_t material = a[11] & 0xFF;
    // Just the low byte decides, so a word of 0x100 counts as false.
    const bool second_motion = (a[7] & 0xFF) != 0, lit = (a[10] & 0xFF) != 0;

    StackFrame frame(rdram, ctx, chunk_record::size + chunk_header::size + motion_data_size + caller_tail_size);
    // Four blocks lie back to back in one frame: record at 0, header at 28, motion data at 60 and
    // tail at 92, 108 bytes in all. Changing one size moves the blocks behind it.
    const vaddr record = frame.at(0), header = record + chunk_record::size, motion = header + chunk_header::size,
                tail = motion + motion_data_size;
    zero(rdram, record, chunk_record::size + chunk_header::size + motion_data_size + caller_tail_size);

    fn::memcpy(rdram, ctx, into(record), ptr(a[0]), 12u);
    // The chunk gets 16 ticks on top of the lifetime asked for, so 60 is stored as 76.
    store(rdram, record, chunk_record::lifetime, static_cast<int16_t>(a[3]) + 16);
    store(rdram, record, chunk_record::flags, chunk_record::timed_chunk_flags);
    store(rdram, record, chunk_record::lit_type, 1);
    store(rdram, record, chunk_record::stage_c, 0xFF);
    store(rdram, record, chunk_record::history, a[6]);
    store(rdram, record, chunk_record::word_18, a[15]);

    // Starts from two fixed bits and adds others by material and motion. A bright material without
    // the fade flag, with second motion, gives 0x48 | 0x80 | 0x03 = 0xCB.
    uint8_t flags = 0x48;
    if (read_u8(rdram, debris_data::material_fade_flag + material) != 0) flags |= 0x20;
    if (read_u8(rdram, debris_data::material_bright_flag + material) != 0) flags |= 0x80;
    if (second_motion) flags |= 0x03;
    // a[5] already holds the bits of a float. A typed store would convert the integer to a float
    // and change the value, so the raw word is written; the same goes for a[2] below.
    write_u32(rdram, header + chunk_header::scale, a[5]);
    fn::memcpy(rdram, ctx, into(header + chunk_header::velocity), ptr(a[1]), 12u);
    write_u32(rdram, header + chunk_header::scalar_b, a[2]);
    store(rdram, header, chunk_header::value_14, read_f32(rdram, debris_data::header_14));
    store(rdram, header, chunk_header::flags, flags);
    store(rdram, header, chunk_header::sprite, read_u8(rdram, debris_data::material_sprite + material));
    store(rdram, header, chunk_header::fade, 0xFF);
    store(rdram, header, chunk_header::shade, a[4]);
    store(rdram, header, chunk_header::value_1c, a[13]);
    store(rdram, header, chunk_header::value_1e, a[14]);

    for (uint32_t i = 0; i < std::size(motion_data_words); i++) write_u32(rdram, motion + 4 * i, motion_data_words[i]);
    write_u8(rdram, motion + 28, 0);
    write_u8(rdram, motion + 29, 12);

    // The tail takes two raw words and the material byte; the three bytes after the material are
    // zero from the clear above, and the copy below includes them.
    write_u32(rdram, tail, a[8]);
    write_u32(rdram, tail + 4, a[9]);
    write_u8(rdram, tail + 8, material);

    // The creator is told the size of the tail but not its contents. Second motion turns on the
    // pair 7 and 4, and lit the pair 2 and 255; otherwise those arguments are 0.
    const vaddr object = U32(fn::lit_model_chunk_create(
        rdram, ctx, into(record), ptr(header), caller_tail_size, 1u, 0u, 0u, second_motion ? 7u : 0u,
        second_motion ? 4u : 0u, 0u, lit ? 2u : 0u, lit ? 255u : 0u, ptr(motion), ptr(a[12]), a[16] & 0xFF, a[17]));
    // The tail can be filled in only once the object exists, through the pointer stored in it. If
    // creation failed there is nothing to copy to, and 0 is returned.
    if (object != 0) {
        const vaddr payload = read_u32(rdram, object + debris_data::tail_pointer);
        fn::memcpy(rdram, ctx, into(payload + debris_data::caller_tail), ptr(tail), 12u);
    }
    ctx->r2 = reg_of(object);
}

RECOMP_FUNC void floor_debris_effect_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr piece = U32(ctx->r4), character = U32(ctx->r5);
    // The piece stores its position as three signed 16-bit integers, unlike debris_effect_burst_b,
    // which reads three floats.
    const float position[3] = {static_cast<float>(read_s16(rdram, piece + 0x10)),
                               static_cast<float>(read_s16(rdram, piece + 0x12)),
                               static_cast<float>(read_s16(rdram, piece + 0x14))};
    auto data = [&](vaddr at) { return read_f32(rdram, at); };
    // The floor contact lives in this frame, and its address goes to both engines, so the frame
    // must stay open until run_bursts returns.
    StackFrame frame(rdram, ctx, 40);
    const vaddr floor = frame.at(0);
    fn::floor_contact_from_object(rdram, ctx, into(floor), ptr(character));
    // Values are matched to members by position. Reordering or inserting a member in DebrisBurst
    // or EffectBurst would shift them, often without a compile error.
    const DebrisBurst debris{{{0, 255}, {-43, 32}},
                             {data(0x800AB25C), data(0x800AB260)},
                             {data(0x800AB264), data(0x800AB268)},
                             {17.0f, 3.5f},
                             {3, 3},
                             {3, 2},
                             {40, 20},
                             {155, 100},
                             9,
                             data(0x800AB26C)};
    const EffectBurst effects{{{0, 100}, {16, 15}}, {15, 6},     {10.0f, 6.0f}, {60, 45},
                              {data(0x800AB270), data(0x800AB274)}, 200, 55, {44.0f, 88.0f}, 9, 1.0f, 0, 1.0f};
    // Tag 255 is shared, with group 1 for the debris and group 6 for the effects.
    run_bursts(rdram, ctx, position, debris, effects, floor, 255, 1, 6);
}

RECOMP_FUNC void debris_effect_burst_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr at = U32(ctx->r4), floor = U32(ctx->r5);
    const uint8_t material = static_cast<uint8_t>(ctx->r6);
    // The tag is cut to its low byte; the fifth argument, the group, is kept as a full word and
    // read before any frame is opened.
    const uint32_t tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    const float position[3] = {read_f32(rdram, at), read_f32(rdram, at + 4), read_f32(rdram, at + 8)};
    auto data = [&](vaddr a) { return read_f32(rdram, a); };
    const DebrisBurst debris{{{0, 255}, {-64, 40}},
                             {3.0f, 4.0f},
                             {data(0x800AB4D0), data(0x800AB4D4)},
                             {12.0f, 11.0f},
                             {10, 10},
                             {3, 1},
                             {60, 40},
                             {100, 100},
                             material,
                             1.0f};
    const EffectBurst effects{{{0, 255}, {-64, 36}}, {12, 6}, {6.0f, 8.0f}, {35, 15},
                              {data(0x800AB4D8), data(0x800AB4DC)}, 155, 100, {123.0f, 134.0f}, material,
                              data(0x800AB4E0), 1, 0.0f};
    // Debris and effects share the caller's material, tag and group here, so the caller controls
    // both halves together.
    run_bursts(rdram, ctx, position, debris, effects, floor, tag, group, group);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(floor_debris_effect_burst, 0x151D69B4, 584),
    GAME_FUNC(debris_chunk_spawn, 0x151DA6F8, 576),
    GAME_FUNC(debris_effect_burst_b, 0x151DC260, 548),
};
} // namespace

extern const FunctionTable debris_functions = functions;

} // namespace game
