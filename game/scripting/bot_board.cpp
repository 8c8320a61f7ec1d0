// The bots' board: making a match script's data block the board, the
// players' preferences for each other, danger spheres and the marker region
// around one, and the match record's per-player counter.
#include "game/scripting/bot_board.h"

#include "game/scripting/room_markers.h"
#include "game/scripting/script_lists.h"
#include "game/kit.h"
#include "bot_kit.h"
#include "game/scripting/script_commands.h"
#include "game/gfx/leaf_maths.h"

namespace game {

using namespace bot_kit;

namespace {

// The range test includes both ends, with one id inside the interval shut out by name.
bool is_match_script(int32_t id) { return id >= first_script && id <= last_script && id != not_a_match_script; }

// Fills the first n bytes of a row with values that climb from 85 by step and fall back after
// passing 255, starting at a random column. With n = 8 and step 42 the bytes in order are 85, 127,
// 169, 211, 253, 255, 253, 211; a start at column 6 puts 85 there, 127 in column 7 and 169 in
// column 0.
void preference_row(uint8_t* rdram, recomp_context* ctx, vaddr row, uint32_t n, int32_t step) {
    int32_t v = 85, d = step;
    uint32_t col = static_cast<uint32_t>(trunc_w_s(fn::rand_unit(rdram, ctx) * static_cast<float>(n)));
    fn::rand_unit(rdram, ctx);  // drawn and not used
    for (uint32_t k = 0; k < n; k++) {
        // col < n keeps the first write inside the row if the scaled draw reaches n. The cap
        // matters for the turning value, which may pass 255 (295 in the example) and would wrap in
        // a byte.
        if (col < n) write_u8(rdram, row + col, static_cast<uint8_t>(std::min(v, 255)));
        col = col + 1 >= n ? 0 : col + 1;
        v += d;
        if (v >= 256) d = -d;
    }
}

// Returns the record's address, or 0 when the table or the record lies outside RAM, so a caller
// needs only one test.
vaddr marker_at(uint8_t* rdram, uint32_t index) {
    const vaddr table = read_u32(rdram, room_markers::table);
    const vaddr m = table + room_markers::record_size * index;
    return in_ram(table) && in_ram(m, room_markers::record_size) ? m : 0;
}

// Depth-first walk over marker links. Markers within the radius are walked through; the first ones
// met beyond it are recorded and end their branch, so the list holds the rim and not the inside. m
// must be below 256, since the visited set has one bit per byte-sized index.
void collect_region(uint8_t* rdram, uint32_t m, vaddr search) {
    namespace rs = region_search;
    const vaddr visited = search + rs::visited + m / 8;
    // The mark comes before the recursion. Links may lead back to this marker, and without its bit
    // set two linked markers would call each other without end.
    write_u8(rdram, visited, static_cast<uint8_t>(read_u8(rdram, visited) | (1u << (m % 8))));
    const vaddr marker = marker_at(rdram, m);
    if (marker == 0) return;
    const float dx = static_cast<float>(read_s16(rdram, marker + room_marker::pos)) - read_f32(rdram, search + rs::x);
    const float dz = static_cast<float>(read_s16(rdram, marker + room_marker::pos + 4)) - read_f32(rdram, search + rs::z);
    const float d2 = dx * dx + dz * dz;
    // Distances are horizontal and squared. A marker 60 and 80 units off gives 10000, which is not
    // beyond a radius of 100, so the walk goes on through it.
    if (d2 > read_f32(rdram, search + rs::radius_squared)) {
        const int16_t count = read_s16(rdram, search + rs::count);
        // With the list full the marker is dropped, but its visited bit stays set.
        if (count < 0 || count >= static_cast<int16_t>(max_region_markers)) return;
        write_u8(rdram, search + rs::markers + U32(count), static_cast<uint8_t>(m));
        // The squared distance to the centre is kept under the same index as the marker;
        // flee_marker_for compares it with the bot's own.
        write_f32(rdram, search + rs::distances + 4 * U32(count), d2);
        write_u16(rdram, search + rs::count, static_cast<uint16_t>(count + 1));
        return;
    }
    for (uint32_t i = 0; i < room_marker::link_slots; i++) {
        const uint8_t link = read_u8(rdram, marker + room_marker::links + i);
        if (link == room_markers::none) continue;
        if (read_u8(rdram, search + rs::visited + link / 8) & (1u << (link % 8))) continue;
        collect_region(rdram, link, search);
    }
}

// The match record's counter of a human player, or 0 for anyone else.
vaddr match_counter(uint8_t* rdram, int32_t player) {
    if (player < 0 || player >= read_s8(rdram, human_player_count)) return 0;
    // Counters are 12 bytes apart: player 2 has his at 0x70 + 24 = 0x88 from the record's start.
    const vaddr record = read_u32(rdram, match_record) + 0x70 + 12 * U32(player);
    return in_ram(record, 2) ? record : 0;
}

} // namespace

namespace {
// Data of 0 leaves the current board as it was. An id that is no match script, or data that does
// not fit in RAM, leaves no board current.
void make_board_current(uint8_t* rdram, recomp_context* ctx) {
    const int32_t id = read_s32(rdram, script_lists::script_current_id);
    const vaddr data = U32(fn::script_data(rdram, ctx, U32(id)));
    if (data == 0) return;
    if (!is_match_script(id) || !in_ram(data, board::size)) {
        write_u32(rdram, current, 0);
        return;
    }
    // Must precede bot_preferences_init, which finds the board through this pointer and would
    // otherwise fill the previous one or none.
    write_u32(rdram, current, data);
    fn::bot_preferences_init(rdram, ctx);
    for (uint32_t cursor : {board::pair_i, board::pair_j, board::human_cursor, board::player_cursor, board::rank_cursor}) {
        write_u8(rdram, data + cursor, 0);
    }
    const int32_t level = read_s8(rdram, bot_level);
    write_u16(rdram, data + board::script_id, static_cast<uint16_t>(id));
    write_u32(rdram, data + board::distance_scale, read_u32(rdram, distance_scales + 4 * U32(level)));
    write_u8(rdram, data + board::sphere_count, 0);
    // Covers the board's full slot range, not just the participants, so no slot keeps sight or aim
    // values from earlier use of the block.
    for (uint32_t n = 0; n < slots; n++) {
        write_u32(rdram, slot_field(data, board::sight_mask, n), 0);
        write_u32(rdram, slot_field(data, board::aim_rate, n), read_u32(rdram, aim_rates + 4 * U32(level)));
        // The x, y and z of the aim points are three arrays 0x40 bytes apart; a zero word is also
        // 0.0f.
        for (uint32_t axis = 0; axis < 3; axis++) write_u32(rdram, slot_field(data, board::aim_point + 0x40 * axis, n), 0);
    }
    write_u32(rdram, data + board::level_byte, U32(int32_t{read_s8(rdram, level_bytes + U32(level))}));
}
} // namespace

RECOMP_FUNC void func_15089BC0(uint8_t* rdram, recomp_context* ctx) {
    make_board_current(rdram, ctx);
    ctx->r2 = 0;
}

RECOMP_FUNC void bot_preferences_init(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = current_board(rdram);
    if (b == 0) return;
    const uint32_t n = participants(rdram);
    // The floor of 2 avoids dividing by zero for one participant and limits the step to 85. Eight
    // participants give h = 4 and a step of 42.
    const int32_t h = std::max<int32_t>(static_cast<int32_t>(n) >> 1, 2);
    for (uint32_t r = 0; r < n; r++) preference_row(rdram, ctx, b + board::preference + slots * r, n, 170 / h);
}

// Only the pointer is cleared. The data block keeps its contents, and routines that ask
// current_board get 0 and return early.
RECOMP_FUNC void bot_board_clear(uint8_t* rdram, recomp_context*) { write_u32(rdram, current, 0); }

// x and y arrive in float registers, z and the radius as float bits in r6 and r7. Without a board,
// or with the list full, the sphere is dropped silently.
RECOMP_FUNC void danger_sphere_add(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = current_board(rdram);
    if (b == 0) return;
    const int8_t n = read_s8(rdram, b + board::sphere_count);
    if (n < 0 || n >= static_cast<int8_t>(max_spheres)) return;
    const float radius = bits_float(ctx->r7);
    const vaddr s = b + board::spheres + danger_sphere::size * U32(n);
    write_u8(rdram, b + board::sphere_count, static_cast<uint8_t>(n + 1));
    write_f32(rdram, s + danger_sphere::radius_squared, radius * radius);
    // The centre is cut to whole units in 16 bits, so 10.9 is stored as 10, while the squared
    // radius stays a float.
    write_u16(rdram, s + danger_sphere::x, static_cast<uint16_t>(trunc_w_s(ctx->f12.fl)));
    write_u16(rdram, s + danger_sphere::y, static_cast<uint16_t>(trunc_w_s(ctx->f14.fl)));
    write_u16(rdram, s + danger_sphere::z, static_cast<uint16_t>(trunc_w_s(bits_float(ctx->r6))));
}

// The caller must have set the centre, squared radius and count and cleared the visited bits, as
// collect_around does; the walk reads them as they stand.
RECOMP_FUNC void marker_region_collect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr search = U32(ctx->r5);
    if (!in_ram(search, region_search::size)) return;
    collect_region(rdram, U32(ctx->r4) & 0xFF, search);
}

// A result of 0 means either a zero counter or a player who has none.
RECOMP_FUNC void match_counter_get(uint8_t* rdram, recomp_context* ctx) {
    const vaddr counter = match_counter(rdram, S32(ctx->r4));
    ctx->r2 = counter != 0 ? read_s16(rdram, counter) : 0;
}

RECOMP_FUNC void match_counter_clear(uint8_t* rdram, recomp_context* ctx) {
    if (const vaddr counter = match_counter(rdram, S32(ctx->r4))) write_u16(rdram, counter, 0);
}

// The bots' character commands: a slot's character addressed by its
// placement, through the game-code command call of the second table.
namespace {
// The placement byte is joined to 0x2000 to address the character, so placement 5 becomes 0x2005.
// A negative slot turns into a large unsigned number and is refused with 0, and no command goes
// out.
gpr character_command(uint8_t* rdram, recomp_context* ctx, uint32_t slot, uint32_t sub, uint32_t value) {
    if (slot >= character_data::slot_count) return 0;
    const uint32_t placement = read_u8(rdram, character_of_slot(slot) + 0x13F);
    return fn::script_command_call_b(rdram, ctx, 1u, 0x2000u | placement, sub, value);
}
constexpr uint32_t move_command = 20, press_command = 97;
} // namespace

// The general form takes the subcommand from r5 and the value from r6. The two below fix the
// subcommand and take the value from r5.
RECOMP_FUNC void char_command_send(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = character_command(rdram, ctx, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6));
}
RECOMP_FUNC void char_command_move(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = character_command(rdram, ctx, U32(ctx->r4), move_command, U32(ctx->r5));
}
RECOMP_FUNC void char_command_press(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = character_command(rdram, ctx, U32(ctx->r4), press_command, U32(ctx->r5));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(bot_board_clear, 0x15089BB0, 0),
    GAME_FUNC(func_15089BC0, 0x15089BC0, 0),
    GAME_FUNC(bot_preferences_init, 0x1508BC20, 0),
    GAME_FUNC(danger_sphere_add, 0x1508B20C, 0),
    GAME_FUNC(marker_region_collect, 0x1508B2A8, 0),
    GAME_FUNC(match_counter_get, 0x1508B194, 0),
    GAME_FUNC(match_counter_clear, 0x1508B1D4, 0),
    GAME_FUNC(char_command_send, 0x1508EB90, 0),
    GAME_FUNC(char_command_move, 0x1508EBF8, 0),
    GAME_FUNC(char_command_press, 0x1508EC5C, 0),
};
} // namespace

// extern is needed because a const object at namespace scope is otherwise private to its source
// file.
extern const FunctionTable bot_board_functions = functions;

} // namespace game
