/*
 * Creates a collectible stat item and handles its collection. Creation makes either a lit model,
 * with extra data appended for its yaw, touch point and stat value, or a plain particle that
 * cannot be collected here. For the model, one function rebuilds its matrix and another tests the
 * active players against the touch point. A player in reach gets the stat, a sound, the counter
 * popup and two bursts, and a particle is left where the model stood. Results go back through r2,
 * which nested calls use as well, so the final value is written after them.
 */
#include "game/fire_effects/stat_pickup.h"

#include <iterator>
#include <utility>

#include "game/frame.h"
#include "game/hud/hud_draw.h"
#include "game/kit.h"
#include "game/screen_globals.h"
#include "game/attach_effects/char_bounds.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/vectors.h"
#include "game/attach_effects/lit_effects.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/sound_channels.h"
#include "game/characters/player_stats.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/effects/particles.h"
#include "game/fire_effects/stat_counter_popup.h"
#include "game/gfx/matrix.h"

namespace game {

namespace {

namespace sp = stat_pickup;

// The model effect's fields read when it is collected.
constexpr vaddr tag = 0x0C, group = 0x01, flags = 0x10, look = 0x48, position = 0x54, region = 0x60;
constexpr vaddr lights = 0xFC, word = 0x118;

// The progress data is reached through a pointer that may be 0; that counts as not allowed and
// avoids reading through it.
bool progress_allows(uint8_t* rdram) {
    const vaddr bits = read_u32(rdram, sp::progress_bits);
    return bits != 0 && (read_u8(rdram, bits + sp::progress_byte) & sp::progress_mask) != 0;
}

} // namespace

RECOMP_FUNC void stat_pickup_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr pos = U32(ctx->r4);
    // The yaw arrives as raw float bits in an integer register, and the fifth argument, the
    // variant, comes from the stack.
    const float yaw = bits_float(U32(ctx->r5));
    const uint32_t value = U32(ctx->r6) & 0xFF, flag = U32(ctx->r7) & 0xFF, variant = arg_word(rdram, ctx, 4) & 0xFF;
    const float px = read_f32(rdram, pos), py = read_f32(rdram, pos + 4), pz = read_f32(rdram, pos + 8);
    fn::col_select_set(rdram, ctx, 0u);
    // The coordinates are truncated toward zero, so -3.7 becomes -3. The step through int32_t
    // matters, as converting a negative float straight to unsigned is undefined in C++.
    const vaddr reg = U32(fn::coltree_find_region(rdram, ctx, static_cast<uint32_t>(static_cast<int32_t>(px)),
                                                  static_cast<uint32_t>(static_cast<int32_t>(pz))));
    // Set after the two calls above, which may leave their own results in r2; a rejected variant
    // must return 0.
    ctx->r2 = 0;
    if (variant >= 3) return;
    // Variant 2 becomes a model whatever the progress; variants 0 and 1 do so only when the
    // progress bit is set, and otherwise end up as the particle.
    if (!progress_allows(rdram) && variant != 2) {
        const gpr particle = fn::pickup_particle_create(rdram, ctx, yaw, ptr(pos), 3u, 255u, variant, flag, reg, 255u,
                                                        1u);
        ctx->r2 = particle;
        return;
    }
    // Only the direction routine gets radians. The tail below keeps the yaw as it was passed in,
    // for the matrix and the later particle.
    const float turn = yaw * read_f32(rdram, sp::yaw_radians);
    const bool hub = read_s32(rdram, hud_draw_state::current_room) == sp::hub_room;
    // One block holds the 88-byte template, the 24-byte tail and the 12-byte direction, in that
    // order. The clearing loop stops before the direction, which the routine fills.
    StackFrame frame(rdram, ctx, 88 + 24 + 12);
    const vaddr t = frame.at(0), tail = frame.at(88), direction = frame.at(88 + 24);
    for (uint32_t i = 0; i < 88 + 24; i += 4) write_u32(rdram, t + i, 0);
    // The touch point lies 39 ahead along the yaw, through the game's own
    // direction routine (its sine and cosine), and 40 lower.
    fn::dir_from_angles_rad(rdram, ctx, turn, 0.0f, sp::touch_radius, into(direction));
    const Vec3 ahead = read_vec3(rdram, direction);
    // Bit 0x10 of the first byte records the flag. The live effect has this byte at offset 0x10,
    // where the touch code picks the flag up again for the particle.
    const uint8_t head[] = {static_cast<uint8_t>(0x0E | (flag != 0 ? 0x10 : 0)), 1, static_cast<uint8_t>(hub ? 6 : 2), 0, 0xFF};
    for (uint32_t i = 0; i < sizeof head; i++) write_u8(rdram, t + i, head[i]);
    write_u16(rdram, t + 0x06, 300);
    const std::pair<uint32_t, uint32_t> words[] = {{0x08, 162}, {0x0C, 8}, {0x14, 0x00620405}, {0x18, 0x00040200},
                                                   {0x1C, 20},  {0x20, 55}, {0x24, 128},       {0x28, 32}};
    for (auto [at, v] : words) write_u32(rdram, t + at, v);
    write_u8(rdram, t + 0x2D, 8);
    for (uint32_t i = 0x30; i < 0x38; i++) write_u8(rdram, t + i, 255);
    write_u8(rdram, t + 0x38, read_u8(rdram, sp::looks + variant));
    write_f32(rdram, t + 0x44, px);
    write_f32(rdram, t + 0x48, py);
    write_f32(rdram, t + 0x4C, pz);
    write_u32(rdram, t + 0x50, reg);
    // The tail's layout must match the offsets sp::yaw, sp::touch and sp::value, through which the
    // update functions read it.
    write_f32(rdram, tail + 0x00, yaw);
    write_f32(rdram, tail + 0x04, px + ahead.x);
    write_f32(rdram, tail + 0x08, py + ahead.y - sp::touch_drop);
    write_f32(rdram, tail + 0x0C, pz + ahead.z);
    write_u8(rdram, tail + 0x10, static_cast<uint8_t>(value));
    // The tail also carries a copy of the template's first four bytes, taken after they have been
    // set above.
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, tail + 0x14 + i, read_u8(rdram, t + i));
    const vaddr e = U32(fn::lit_matrix_effect_create(rdram, ctx, ptr(t), 0u, 1.0f, 3u, 255u, sp::tail_size, 255u, 1u));
    // The tail can only be copied once the effect exists, and it goes in as whole words. If
    // creation failed, the copy is skipped and 0 is returned.
    if (e != 0)
        for (uint32_t i = 0; i < sp::tail_size; i += 4) write_u32(rdram, e + sp::yaw + i, read_u32(rdram, tail + i));
    ctx->r2 = reg_of(e);
}

// Writes 1 through the pointer given as the fifth argument and returns the first argument
// unchanged.
RECOMP_FUNC void lit_predraw_always(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, arg_word(rdram, ctx, 4), 1);
    ctx->r2 = ctx->r4;
}

// A record counts only if its player index is not 255, its first word is nonzero and its character
// type is not 255; failing one of these is enough to be left out.
RECOMP_FUNC void char_is_active_player(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const bool live = read_u8(rdram, c + sp::player_index) != 255 && read_u32(rdram, c) != 0 &&
                      read_u8(rdram, c + sp::character_type) != 255;
    ctx->r2 = live ? 1 : 0;
}

// Returns 0 in a frame where at least one player collected the item and 1 otherwise.
RECOMP_FUNC void pickup_touch_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), touch = e + sp::touch;
    bool collected = false;
    StackFrame frame(rdram, ctx, 24);
    const vaddr centre = frame.at(0), radius = frame.at(12), height = frame.at(16);
    // Every live player in reach this frame collects, not only the first.
    for (uint32_t i = 0; i < sp::character_count; i++) {
        const vaddr c = sp::characters + character_record::size * i;
        if (fn::char_is_active_player(rdram, ctx, ptr(c)) == 0) continue;
        fn::char_bounds_b(rdram, ctx, ptr(c), into(centre), into(radius), into(height));
        const Vec3 to_touch = sub3(read_vec3(rdram, touch), read_vec3(rdram, centre));
        // The character's radius is taken off the distance, so reach is measured from its surface:
        // a centre 50 away with radius 30 counts as 20. A distance exactly equal to the reach does
        // not collect.
        if (vec3_length_of(rdram, ctx, to_touch) - read_f32(rdram, radius) >= sp::reach) continue;
        // The stat goes up before the popup is made, because the popup reads its number once, at
        // creation. If two players collect in one frame, the second popup's end event is sent
        // while the first exists.
        fn::func_15085710(rdram, ctx, uint32_t{read_u8(rdram, c + sp::player_index)}, sp::add_stat,
                          uint32_t{read_u8(rdram, e + sp::value)});
        fn::sound_play(rdram, ctx, sp::collect_sound, 32000u, 64u, 0u, 0u);
        fn::stat_counter_popup_create(rdram, ctx, uint32_t{read_u8(rdram, e + tag)},
                                      uint32_t{read_u8(rdram, e + group)});
        fn::pickup_collect_burst(rdram, ctx, ptr(touch));
        const uint8_t l = read_u8(rdram, e + look);
        // Looks 1 and 2 are passed on as the variant and the rest become 0, which keeps the value
        // below the 3 that pickup_particle_create refuses. The byte at word + 3 is the low byte of
        // a big-endian word.
        fn::pickup_particle_create(rdram, ctx, read_f32(rdram, e + sp::yaw), ptr(e + position),
                                   read_u32(rdram, e + lights), uint32_t{read_u8(rdram, e + word + 3)},
                                   uint32_t{l == 1 || l == 2 ? l : uint8_t{0}},
                                   uint32_t{read_u8(rdram, e + flags) & 0x10u}, read_u32(rdram, e + region),
                                   uint32_t{read_u8(rdram, e + tag)}, uint32_t{read_u8(rdram, e + group)});
        collected = true;
    }
    ctx->r2 = collected ? 0 : 1;
}

RECOMP_FUNC void pickup_transform_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    // Two 64-byte matrices lie at 0x7C and 0xBC, and the frame parity picks which one is rebuilt.
    // The parity must be 0 or 1, since a 2 would land on 0xFC, where the lights are.
    const vaddr m = e + 0x7C + 64u * read_u8(rdram, frame_parity);
    fn::mtx_from_angles(rdram, ctx, into(m), 0.0f, read_f32(rdram, e + sp::yaw), 0.0f);
    // The position goes into the fourth row, at byte 48, after the rotation has been written. The
    // words are copied as they are, with no float conversion.
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, m + 48 + 4 * i, read_u32(rdram, e + position + 4 * i));
    const float scale = read_f32(rdram, sp::model_scale);
    // Scales only the 3 by 3 rotation part; including the fourth row would move the item as well
    // as resize it. Row 2, column 1, for example, is at 16 * 2 + 4 = 36.
    for (uint32_t row = 0; row < 3; row++)
        for (uint32_t col = 0; col < 3; col++) {
            const vaddr at = m + 16 * row + 4 * col;
            write_f32(rdram, at, read_f32(rdram, at) * scale);
        }
    ctx->r2 = 1;
}

RECOMP_FUNC void pickup_particle_create(uint8_t* rdram, recomp_context* ctx) {
    // The yaw stays as raw bits throughout, since it is only copied into the template.
    const uint32_t yaw = U32(ctx->r4);
    const vaddr pos = U32(ctx->r5);
    const uint32_t lights = U32(ctx->r6), word = U32(ctx->r7) & 0xFF;
    const uint32_t variant = arg_word(rdram, ctx, 4) & 0xFF, flag = arg_word(rdram, ctx, 5) & 0xFF;
    const vaddr reg = arg_word(rdram, ctx, 6);
    const uint32_t tag = arg_word(rdram, ctx, 7) & 0xFF, group = arg_word(rdram, ctx, 8);
    ctx->r2 = 0;
    // The variant indexes particle_looks, so 3 and above are refused before the table is read,
    // with 0 as the result.
    if (variant >= 3) return;
    StackFrame frame(rdram, ctx, 0x7C);
    const vaddr t = frame.at(0);
    for (uint32_t i = 0; i < 0x7C; i += 4) write_u32(rdram, t + i, 0);
    const float size = read_f32(rdram, sp::particle_size);
    const std::pair<uint32_t, float> floats[] = {{0x00, 1.0f}, {0x04, 1.0f}, {0x08, size}, {0x0C, size},
                                                 {0x1C, 1.0f}, {0x20, 1.0f}, {0x24, 1.0f}};
    for (auto [at, v] : floats) write_f32(rdram, t + at, v);
    write_u32(rdram, t + 0x14, yaw);
    for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, t + 0x28 + i, read_u32(rdram, pos + i));
    // A set flag adds one bit, turning 0x000C1D00 into 0x000C5D00. Any nonzero low byte counts, so
    // the touch code can pass 0x10.
    write_u32(rdram, t + 0x50, 0x000C1D00u | (flag != 0 ? 0x4000u : 0u));
    write_u16(rdram, t + 0x54, 300);
    write_u16(rdram, t + 0x56, 38);
    write_u8(rdram, t + 0x58, read_u8(rdram, sp::particle_looks + variant));
    write_u32(rdram, t + 0x5C, reg);
    write_u8(rdram, t + 0x60, 255);
    write_u8(rdram, t + 0x61, read_s32(rdram, hud_draw_state::current_room) == sp::hub_room ? 24 : 0);
    write_u8(rdram, t + 0x68, 2);
    write_u16(rdram, t + 0x72, 1);
    write_u16(rdram, t + 0x74, 255);
    const vaddr particle = U32(fn::particle_spawn_simple(rdram, ctx, ptr(t), lights, word, 0u, tag, group));
    // Both matrices, 64 bytes apart, are filled at once, so neither holds unset data whichever is
    // used first.
    if (particle != 0)
        for (const vaddr m : {particle + 0x90, particle + 0xD0})
            fn::particle_matrix_plain(rdram, ctx, into(m), ptr(particle));
    ctx->r2 = reg_of(particle);
}

namespace {

// Fields of a burst descriptor: offset and value, each of its own width.
struct Field {
    uint32_t at;
    // The kind sets the width written. s32 and f32 are handled alike because value already holds
    // the float's bits, while data is read from game memory when the descriptor is filled.
    enum { b8, s16, s32, f32, data } kind;
    uint32_t value;  // data: a game-data float's address
};

// Offsets that are not listed keep their old contents, so the caller clears the descriptor first.
void fill(uint8_t* rdram, vaddr d, const Field* fields, size_t n) {
    for (size_t i = 0; i < n; i++) {
        const Field& f = fields[i];
        switch (f.kind) {
        case Field::b8: write_u8(rdram, d + f.at, static_cast<uint8_t>(f.value)); break;
        case Field::s16: write_u16(rdram, d + f.at, static_cast<uint16_t>(f.value)); break;
        case Field::s32: case Field::f32: write_u32(rdram, d + f.at, f.value); break;
        case Field::data: write_u32(rdram, d + f.at, read_u32(rdram, f.value)); break;
        }
    }
}

uint32_t fb(float f) { return float_bits(f); }
// The cast is needed because a negative int in a braced initialiser for uint32_t is a narrowing
// error. Stored as s16, -50 becomes 0xFFCE.
uint32_t sh(int v) { return static_cast<uint32_t>(v); }

} // namespace

RECOMP_FUNC void pickup_collect_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr pos = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x70);
    const vaddr d = frame.at(0);
    for (uint32_t i = 0; i < 0x70; i += 4) write_u32(rdram, d + i, 0);
    const Field pieces[] = {
        {0x00, Field::s32, 24},         {0x04, Field::s32, 10},          {0x14, Field::data, 0x800AA8E8},
        {0x18, Field::data, 0x800AA8EC}, {0x1C, Field::s16, 0},          {0x1E, Field::s16, 255},
        {0x20, Field::s16, sh(-50)},    {0x22, Field::s16, 60},          {0x24, Field::f32, fb(13.0f)},
        {0x28, Field::f32, fb(13.0f)},  {0x2C, Field::data, 0x800AA8F0}, {0x30, Field::data, 0x800AA8F4},
        {0x34, Field::data, 0x800AA8F8}, {0x38, Field::data, 0x800AA8FC}, {0x3C, Field::b8, 3},
        {0x3E, Field::s16, 65},         {0x40, Field::s16, 30}};
    fill(rdram, d, pieces, std::size(pieces));
    // The list above leaves 0x08 to 0x13 out, because the position goes there; in the second
    // descriptor it goes to 0x38 to 0x43.
    for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, d + 0x08 + i, read_u32(rdram, pos + i));
    fn::lit_pair_burst_random(rdram, ctx, ptr(d), 1u, 255u, 1u);

    // The same memory serves the second burst and has to be cleared again: offsets 0x14 and 0x18,
    // for instance, were set for the first and are not in the list below.
    for (uint32_t i = 0; i < 0x70; i += 4) write_u32(rdram, d + i, 0);
    const Field ring[] = {
        {0x00, Field::s16, 20},          {0x02, Field::s16, 8},           {0x04, Field::s16, 108},
        {0x06, Field::s16, 0x5103},      {0x08, Field::s32, 0x00200005},  {0x10, Field::s16, 40},
        {0x12, Field::s16, 40},          {0x1C, Field::b8, 255},          {0x1D, Field::b8, 145},
        {0x1E, Field::b8, 6},            {0x1F, Field::b8, 255},          {0x20, Field::b8, 255},
        {0x21, Field::b8, 255},          {0x22, Field::b8, 0},            {0x23, Field::b8, 20},
        {0x24, Field::b8, 200},          {0x25, Field::b8, 255},          {0x26, Field::s16, 50},
        {0x28, Field::s16, 5},           {0x2A, Field::s16, 50},          {0x2C, Field::data, 0x800AA900},
        {0x30, Field::f32, fb(175.0f)},  {0x34, Field::f32, fb(160.0f)},  {0x44, Field::s16, 0},
        {0x48, Field::s16, 255},         {0x46, Field::s16, sh(-51)},     {0x4A, Field::s16, 80},
        {0x4C, Field::f32, fb(4.0f)},    {0x50, Field::f32, fb(13.0f)},   {0x54, Field::data, 0x800AA904},
        {0x58, Field::data, 0x800AA908}, {0x5C, Field::s32, 0x00840E07},  {0x60, Field::b8, 16},
        {0x61, Field::b8, 0xFF},         {0x62, Field::b8, 8},            {0x63, Field::b8, 6},
        {0x64, Field::b8, 1},            {0x68, Field::data, 0x800AA90C}};
    fill(rdram, d, ring, std::size(ring));
    for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, d + 0x38 + i, read_u32(rdram, pos + i));
    fn::ring_effect_burst(rdram, ctx, ptr(d), 255u, 255u, 1u);
}

namespace {
// The rows are not in address order, but sorted by address each function ends where the next
// begins. pickup_collect_burst comes last, its 632 bytes ending at 0x151BF340, where
// stat_counter_popup_create starts.
const GameFunction functions[] = {
    GAME_FUNC(pickup_collect_burst, 0x151BF0C8, 632),
    GAME_FUNC(pickup_transform_update, 0x151BEB20, 372),
    GAME_FUNC(pickup_particle_create, 0x151BEEE0, 488),
    GAME_FUNC(stat_pickup_create, 0x151BE850, 720),
    GAME_FUNC(lit_predraw_always, 0x151BEC94, 36),
    GAME_FUNC(pickup_touch_update, 0x151BECB8, 476),
    GAME_FUNC(char_is_active_player, 0x151BEE94, 76),
};
} // namespace

extern const FunctionTable stat_pickup_functions = functions;

} // namespace game
