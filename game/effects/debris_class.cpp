// The debris class of a character's type, and the break-up effects of a
// character by flag.
#include "game/effects/debris_class.h"

#include <array>
#include <utility>

#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/hud/floor_contact.h"
#include "game/kit.h"
#include "game/attach_effects/char_bounds.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/effects/break_pieces.h"
#include "game/fire_effects/impact_effects.h"
#include "game/spray_effects/area_emitters.h"

namespace game {

namespace {

namespace dc = debris_class;
namespace dd = debris_class_data;
namespace rs = ray_splats;
namespace cr = character_record;

// Each debris class with the character types that take it (at most five;
// a count, since type 0 is a type).
struct ClassTypes {
    uint8_t debris_class;
    // Only the first count entries of types are read. The unused places of a shorter row are
    // zero-filled and must not be taken for type 0.
    uint8_t count;
    uint8_t types[5];
};

constexpr ClassTypes class_rows[] = {
    {0, 5, {0, 1, 2, 3, 4}}, {1, 3, {17, 20, 59}},  {2, 5, {90, 95, 116, 117, 122}},
    {3, 3, {88, 91, 128}},   {4, 3, {22, 136, 144}}, {5, 1, {156}},
    {6, 1, {157}},           {7, 1, {150}},          {8, 1, {160}},
    {9, 1, {159}},           {10, 1, {71}},          {11, 1, {52}},
    {12, 1, {152}},          {13, 3, {16, 56, 145}}, {14, 2, {135, 176}},
    {15, 1, {177}},          {16, 1, {180}},         {17, 2, {112, 178}},
    {18, 1, {171}},          {19, 1, {154}},
};

// Turns the rows round at compile time, so that a lookup is a single read: type 20 gives class 1,
// while type 5, which no row lists, gives none. A type listed twice would take the class of the
// later row.
constexpr std::array<uint8_t, 256> class_of_type = [] {
    std::array<uint8_t, 256> t{};
    t.fill(dc::none);
    for (const ClassTypes& row : class_rows) {
        for (uint8_t i = 0; i < row.count; i++) t[row.types[i]] = row.debris_class;
    }
    return t;
}();

void splat_rays(uint8_t* rdram, recomp_context* ctx, vaddr descriptor, vaddr centre, uint8_t c, uint32_t tag,
                uint32_t group) {
    // The descriptor is stack memory, so a field without a store below would otherwise hold
    // leftovers.
    zero_words(rdram, descriptor, rs::size / 4);
    store(rdram, descriptor, rs::count, 12u);
    store(rdram, descriptor, rs::extra, 3u);
    copy_words(rdram, descriptor + rs::point, centre, 3);
    store(rdram, descriptor, rs::yaw, int16_t{0});
    store(rdram, descriptor, rs::yaw_range, int16_t{255});
    store(rdram, descriptor, rs::pitch, int16_t{-64});
    store(rdram, descriptor, rs::pitch_range, int16_t{69});
    store(rdram, descriptor, rs::length, read_f32(rdram, dd::splat_ray_length));
    store(rdram, descriptor, rs::size_base, 25.0f);
    store(rdram, descriptor, rs::size_range, 10.0f);
    store(rdram, descriptor, rs::life, int16_t{150});
    store(rdram, descriptor, rs::life_range, int16_t{100});
    store(rdram, descriptor, rs::kind, uint8_t{dc::wet(c) ? uint8_t{1} : uint8_t{0}});
    fn::splat_below_point(rdram, ctx, ptr(descriptor), tag, group);
}

} // namespace

RECOMP_FUNC void func_15134070(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = class_of_type[load(rdram, U32(ctx->r4), cr::type)];
}

// Each flag is tested on its low byte alone, so 0x100 counts as off. The bounds and the floor
// contact are worked out once and shared by the effects, which run in a fixed order: pieces,
// splats, scatter, spray.
RECOMP_FUNC void char_debris_effects(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const bool splats = (ctx->r5 & 0xFF) != 0, scatter = (ctx->r6 & 0xFF) != 0, pieces = (ctx->r7 & 0xFF) != 0;
    const bool spray = (arg_word(rdram, ctx, 4) & 0xFF) != 0, fewer = (arg_word(rdram, ctx, 5) & 0xFF) != 0;
    const uint32_t tag = arg_word(rdram, ctx, 6) & 0xFF, group = arg_word(rdram, ctx, 7);
    if (character == 0) return;
    // Scales of 1.0 and 2.0 give 1.5. Only the piece burst uses this.
    const float scale = (load(rdram, character, cr::scale_x) + load(rdram, character, cr::scale_y)) * 0.5f;
    StackFrame frame(rdram, ctx, floor_contact::size + 12 + 8 + rs::size + 4);
    const vaddr contact = frame.at(0), centre = frame.at(floor_contact::size), sizes = centre + 12;
    const vaddr descriptor = sizes + 8, wet_flag = descriptor + rs::size;
    fn::char_bounds(rdram, ctx, ptr(character), into(centre), into(sizes), into(sizes + 4));
    const uint8_t c = fn::func_15134070(rdram, ctx, ptr(character));
    // The class is the index into the tables below, so a type without a class has to leave before
    // them.
    if (c == dc::none) return;
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(character));
    if (pieces) {
        // The two reasons for a smaller burst do not add up: a table count of 8 becomes 6 with
        // either or both. The subtraction is unsigned, so a class that can be reduced needs a
        // count of at least 2.
        const bool reduced = fewer || (c == dc::fewer_by_type && load(rdram, character, cr::type) != dc::full_count_type);
        const uint32_t count = read_u32(rdram, dd::piece_counts + 4 * c) - (reduced ? 2 : 0);
        fn::class_piece_burst(rdram, ctx, ptr(centre), ptr(read_u32(rdram, dd::piece_sprites + 4 * c)),
                              ptr(dd::piece_size_factors), count, scale, uint32_t{c},
                              read_u32(rdram, dd::burst_bytes + 4 * c) & 0xFF, ptr(character), ptr(contact), tag,
                              group);
    }
    // Tested after the burst, so a class in this mode still throws its pieces, while its splat,
    // scatter and spray flags have no effect.
    if (load(rdram, dd::info_of(c), dd::info_mode) == dd::mode_pieces_only) return;
    if (splats) splat_rays(rdram, ctx, descriptor, centre, c, tag, group);
    if (scatter) {
        // The flag sits in the frame because scatter_on_floor is given its address, not its value.
        write_u8(rdram, wet_flag, dc::wet(c) ? 1 : 0);
        // The remainder is 0 to 5, so the count is 18 to 23; a draw of 10 gives 22.
        const uint32_t count = 18 + draw_u32(rdram, ctx) % 6;
        fn::scatter_on_floor(rdram, ctx, ptr(centre), read_f32(rdram, centre + 4) - 300.0f, 300.0f,
                             into(contact), count, 0u, wet_flag, tag, group);
    }
    if (spray) {
        if (dc::sprays(c)) {
            fn::debris_spark_burst(rdram, ctx, centre, contact, tag, group);
        } else {
            fn::small_piece_burst(rdram, ctx, ptr(centre), tag, group);
        }
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_15134070, 0x15134070, 0),
    GAME_FUNC(char_debris_effects, 0x15136C3C, 0),
};
} // namespace

extern const FunctionTable debris_class_functions = functions;

} // namespace game
