// The match, race and HUD command dispatchers that scripts reach through
// the dispatcher tables: commands for bots, pickups, races, the HUD clock
// and smooth values, and queries answering bot, race, character and match
// state. Most entries only pass argument words on to another routine.
#include "game/scripting/match_commands.h"

#include <cmath>
#include <optional>

#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "dispatch_kit.h"
#include "game/kit.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/hud/hud_draw.h"
#include "game/hud/text_queue.h"
#include "game/menus/iris.h"
#include "game/scripting/bot_board.h"
#include "game/scripting/races.h"
#include "game/scripting/room_markers.h"
#include "game/behaviours/block2/room_scenery.h"
#include "game/hud/angles.h"

namespace game {

namespace {

using dispatch::Block;
using dispatch::Forward;
using dispatch::none;


// Runs script commands and answers script queries about bots, races, HUD values and characters.
// Each of the two entry points takes a code, a sub-code and a block of argument words from r4 to
// r6, checks the sub-code against its table's size and leaves the answer in r2. A sub-code that
// needs work of its own has a case in the switch; the others fall to the default and are forwarded
// through the table entry at the same index, so an entry's position is its number. Smoothed values
// and option bits are kept in game memory, where commands change them and queries read them back.
constexpr Forward commands[match_commands::command_count] = {
    none, none, none, none,
    {fn::func_15089BC0, 0, true, true},  // make the running script's data the bots' board
    {fn::bot_rank_targets, 0, true, true},  // rank one slot's enemies
    {fn::bot_board_update, 0, true, true},  // the bots' board pass
    {fn::bot_team_targets, 0, true, true},  // team targets
    {fn::bot_command_nop, 1, false, false},
    none,                         // aim and fire: four words and two zero wobbles
    {fn::pickups_reset, 0, true, false},  // pickups reset: no result
    {fn::pickups_update, 0, true, false},  // pickups pass: no result
    {fn::pickup_release, 2, false, true}, // let go of a pickup
    {fn::bot_choose_target, 0, true, true},  // choose a target
    {fn::bot_fire_tick, 1, false, true}, // fire timing
    {fn::bot_slot_takeover, 2, false, true}, // slot takeover
    none,
    {fn::race_track_setup, 3, false, false},  // race track set-up
    none,                           // racer step with its look-ahead
    {fn::racer_set_route, 2, false, false},
    {fn::racer_set_lateral_target, 2, false, false},
    {fn::racer_set_char, 2, false, false},
    {fn::racer_finish, 2, false, true},
    {fn::match_counter_clear, 1, false, false},
    none, none, none,
};
// Entry 8 has neither a routine nor a case in the switch, so it answers 0; the other empty entries
// are answered by query itself.
constexpr Forward queries[match_commands::query_count] = {
    none, none,
    {fn::human_next_slot, 0, true, true}, {fn::bot_next_slot, 0, true, true}, {fn::bot_sight_update, 2, false, true}, none,
    {fn::bot_pick_preferred_target, 1, false, true}, {fn::func_1508E6D0, 1, false, true}, none,
    {fn::racer_get_lateral, 1, false, true}, {fn::racer_get_progress, 1, false, true}, {fn::racer_get_speed, 1, false, true},
    {fn::racer_get_lap, 1, false, true}, {fn::racer_gap_to_place, 2, false, true}, {fn::race_flyby_done, 0, true, true},
    none, none,
    {fn::match_counter_get, 1, false, true},
    none, none, none, none,
};

// Script words carry fractions as 16.16 fixed point: 0x18000 is 98304, which gives 1.5.
float fixed_to_float(int32_t w) { return static_cast<float>(w) / 65536.0f; }
// Truncates toward zero, so anything finer than 1/65536 is dropped; -1.5 gives -98304.
int32_t float_to_fixed(float v) { return trunc_w_s(v * 65536.0f); }

// Commands 25 and 26: smooth value n approaches the target with the game
// camera's time step; the new value goes back.
template <typename Spring>
int32_t smooth(uint8_t* rdram, recomp_context* ctx, const Spring& spring, const Block& b) {
    // An index outside the table answers 0 and changes nothing, which a script can't tell from a
    // smoothed value of 0.
    const int32_t n = b.w(1);
    if (n < 0 || U32(n) >= match_commands::smooth_count) return 0;
    const float dt = read_f32(rdram, camera_of_view(rdram, 0) + camera_record::time_step.offset);
    // Value and velocity are parallel float arrays sharing index n. Both persist between calls, so
    // a script must keep using the same n for one motion. The spring works through the addresses,
    // which is why the value is read back afterwards.
    const vaddr value = match_commands::smooth_value + 4 * U32(n);
    spring(rdram, ctx, into(value), fixed_to_float(b.w(2)), into(match_commands::smooth_velocity + 4 * U32(n)),
           fixed_to_float(b.w(3)), fixed_to_float(b.w(4)), dt);
    return float_to_fixed(read_f32(rdram, value));
}

int32_t command(uint8_t* rdram, recomp_context* ctx, uint32_t code, uint32_t sub, const Block& b) {
    switch (sub) {
    case 0:
        fn::viewport_fx_reset(rdram, ctx, 0u);
        return 0;
    case 1:
        fn::text_colour(rdram, ctx, 255u, 255u, 255u, 255u);
        // Divides by 60 rounding up, so the number shown reaches 0 only when the count does: 61
        // shows 2, while 60 and 1 both show 1.
        fn::print_text(rdram, ctx, 150u, 86u, 1u, ptr(match_commands::countdown_format), U32((b.w(1) + 59) / 60));
        // The bit is merged in because the same halfword holds other options, such as 0x40, which
        // query 15 reads.
        write_u16(rdram, match_commands::game_option_bits, read_u16(rdram, match_commands::game_option_bits) | 0x80);
        return 0;
    case 2:
        write_u32(rdram, match_commands::hud_clock_value, U32(b.w(1)));
        return 0;
    case 3:
        fn::hud_element_enable(rdram, ctx, U32(b.w(1)));
        return 0;
    case 9:
        return S32(fn::bot_aim_fire(rdram, ctx, U32(b.w(1)), U32(b.w(2)), U32(b.w(3)), U32(b.w(4)), 0u, 0u));
    case 16: {
        // The answer is cut to a byte before the test, so both -1 and 255 mean no marker, and no
        // sphere is added.
        const uint32_t i = U32(fn::room_marker_index_of_id(rdram, ctx, U32(b.w(1)))) & 0xFF;
        if (i == 0xFF) return 0;
        // The position routine writes through game addresses, so its three floats need room in
        // game memory, not in C++ locals.
        StackFrame frame(rdram, ctx, 16);
        fn::room_marker_position(rdram, ctx, i, into(frame.at(0)), into(frame.at(4)), into(frame.at(8)));
        const float x = read_f32(rdram, frame.at(0)), y = read_f32(rdram, frame.at(4)), z = read_f32(rdram, frame.at(8));
        // The second word is a whole number here, not 16.16 as in commands 25 and 26: 200 becomes
        // 200.0.
        fn::danger_sphere_add(rdram, ctx, x, y, z, static_cast<float>(b.w(2)));
        return 0;
    }
    case 18:
        fn::racer_update(rdram, ctx, U32(b.w(1)), U32(b.w(2)), 0.1f);
        return 0;
    case 24:
        // Only the low byte of the id counts, so 0x105 looks up 5. An id without a character
        // removes nothing.
        if (const vaddr c = U32(fn::char_lookup(rdram, ctx, U32(b.w(1)) & 0xFF))) {
            fn::char_remove(rdram, ctx, into(c), 0u);
        }
        return 0;
    case 25: return smooth(rdram, ctx, fn::spring_approach, b);
    case 26: return smooth(rdram, ctx, fn::angle_spring_approach, b);
    // Unlike query, this doesn't test whether the entry has a routine, so each empty entry in the
    // table needs a case above.
    default: return S32(dispatch::forward(rdram, ctx, commands[sub], code, sub, b));
    }
}

// The character a script names by id, when it has one.
std::optional<vaddr> named_character(uint8_t* rdram, recomp_context* ctx, int32_t w) {
    const vaddr c = U32(fn::char_lookup(rdram, ctx, U32(w) & 0xFF));
    // The 0x20 bytes checked reach exactly to the end of the float at 0x1C, the last one the
    // callers read. Reading a further field means raising this size.
    if (c == 0 || !in_ram(c, 0x20)) return std::nullopt;
    return c;
}

int32_t query(uint8_t* rdram, recomp_context* ctx, uint32_t code, uint32_t sub, const Block& b) {
    switch (sub) {
    case 0:
        return trunc_w_s(fn::wheel_angle_of_point(rdram, ctx, b.w(1), b.w(2)));
    case 1: {
        const int32_t dx = low32(int64_t{b.w(1)} - b.w(3)), dy = low32(int64_t{b.w(2)} - b.w(4));
        // Differences and squares are taken in 64 bits and cut to 32, which wraps without C++
        // signed overflow. The distance is right only while the sum of squares fits in 31 bits,
        // for example up to 46340 along one axis. Offsets of 3 and 4 give 25, then 5.
        const int32_t sum = low32(int64_t{low32(int64_t{dx} * dx)} + low32(int64_t{dy} * dy));
        return trunc_w_s(std::sqrt(static_cast<float>(sum)));
    }
    case 5: return read_s8(rdram, match_commands::bot_level);
    // The answer is 0x40 or 0, not 1 or 0.
    case 15: return read_u16(rdram, match_commands::game_option_bits) & 0x40;
    case 16: {
        const int32_t k = b.w(1);
        return k >= 0 && k < 8 ? read_s8(rdram, match_commands::setup_bytes + U32(k)) : 0;
    }
    case 18:
        if (const auto c = named_character(rdram, ctx, b.w(1))) {
            // Packs two whole coordinates into one word, the one at 0x14 in the high half. The low
            // half is masked so that a negative value can't fill the high half with ones: 100.7
            // and -2.5 give 0x0064FFFE.
            return S32((U32(trunc_w_s(read_f32(rdram, *c + 0x14))) << 16) | (U32(trunc_w_s(read_f32(rdram, *c + 0x1C))) & 0xFFFF));
        }
        return 0;
    case 19:
        // Keeps the low 16 bits with their sign, so 40000.0 comes back as -25536.
        if (const auto c = named_character(rdram, ctx, b.w(1))) return static_cast<int16_t>(trunc_w_s(read_f32(rdram, *c + 0x18)));
        return 0;
    case 20:
    // Both numbers read the one array that commands 25 and 26 share, so they give whichever result
    // was written last.
    case 21: {
        const int32_t n = b.w(1);
        if (n < 0 || U32(n) >= match_commands::smooth_count) return 0;
        return float_to_fixed(read_f32(rdram, match_commands::smooth_value + 4 * U32(n)));
    }
    default:
        return queries[sub].routine != 0 ? S32(dispatch::forward(rdram, ctx, queries[sub], code, sub, b)) : 0;
    }
}

} // namespace

RECOMP_FUNC void script_command_misc(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t code = U32(ctx->r4), sub = U32(ctx->r5);
    const Block b{rdram, U32(ctx->r6)};
    // The comparison is unsigned, so a negative sub-code is refused too. This is the only bound on
    // the table index used in command.
    ctx->r2 = sub < match_commands::command_count ? command(rdram, ctx, code, sub, b) : 0;
}

RECOMP_FUNC void func_1509E3DC(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t code = U32(ctx->r4), sub = U32(ctx->r5);
    const Block b{rdram, U32(ctx->r6)};
    ctx->r2 = sub < match_commands::query_count ? query(rdram, ctx, code, sub, b) : 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(script_command_misc, 0x1509DFC4, 0),
    GAME_FUNC(func_1509E3DC, 0x1509E3DC, 0),
};
} // namespace

// A const object at namespace scope is private to its file by default; extern lets other files
// link to this table.
extern const FunctionTable match_command_functions = functions;

} // namespace game
