/*
 * Runs single move-script operations and animation events against a character record planted in
 * emulated memory, then compares the fields they leave with worked values. A run plants four
 * operand bytes and a command word, calls one operation and lets the test read the record at the
 * current character's address back. Operations that reach into other routines meet fakes, which
 * feed them chosen results or record their arguments, and random numbers come from a script, so
 * results can be exact. Fields are usually seeded with odd values first, so that "left alone" can
 * be told from "written with zero". Many tables rebuild the character before each case; those that
 * do not reseed the fields they check or depend on the order of their steps.
 */
#include <array>
#include <bit>
#include <functional>
#include <optional>
#include <vector>

#include "behaviour_fixture.h"
#include "game/char_behaviours/motion_setters.h"
#include "game/char_behaviours/move_facing.h"
#include "game/char_behaviours/move_field_setters.h"
#include "game/char_behaviours/move_motion.h"
#include "game/char_behaviours/owned_characters.h"
#include "game/characters/character_services.h"
#include "game/characters/motion.h"
#include "game/characters/turning.h"
#include "game/emitters/afterimages.h"
#include "game/frame.h"
#include "game/kernel/segment_library.h"
#include "support/game_maths.h"
#include "support/random_draws.h"

namespace move_operations_test {

using game::vaddr;
using namespace test;
namespace bf = game::behaviour_frame;
namespace cr = game::character_record;

constexpr vaddr script_at = 0x80710000;
constexpr vaddr routes_at = 0x80710400;  // the placements' route table
constexpr vaddr route_at = 0x80710500;   // placement 3's route
constexpr vaddr placement_at = 0x80710600;
constexpr vaddr player_state_at = 0x80710800;
// Lets a float expectation sit in the same 32-bit column as integer fields. The comparison is then
// on the exact bit pattern, with no rounding tolerance.
constexpr uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// A field of the current character and the value an operation leaves in it.
struct Expect {
    // Counted in bytes from the start of the character record, so a table can reach fields by
    // number without a name from character_record.
    uint16_t offset;
    // 1, 2 or 4 bytes; the reader treats anything other than 1 and 2 as a 32-bit field.
    uint8_t width;
    uint32_t value;
};

// The current character (slot 2, type 30) at the origin in the middle of a
// move, on placement 3 whose route has a base and four points.
class MoveOperations : public Behaviours {
protected:
    // The base fixture has to be set up first, since the random source is built on its neighbours.
    // The constants that the operations read from memory are planted next, and the character comes
    // last.
    void SetUp() override {
        Behaviours::SetUp();
        draws.emplace(neighbours);
        plant_game_maths(rdram);
        write_f32(game::turning_data::units_per_radian, 32768.0f / 3.14159265f);
        write_f32(game::move_motion::short_jump_speed_factor, 0.25f);
        // The word at this address leads to the route table, which has one 4-byte pointer per
        // placement. Entry 3 is filled because the character is given placement 3, and it leads to
        // that placement's own route.
        write_u32(0x800D2104, routes_at);
        write_u32(routes_at + 4 * 3, route_at);
        prime();
    }

    // A fresh current character with the values the cases start from.
    void prime() {
        // The seeds are chosen to show what an operation did. Speed 9 lies between the minimum
        // speeds 5 and 12 that are tried, and scales 2.5 and 1.5 differ so that a product tells
        // which one was used: 10 becomes 25 with the first and 15 with the second. Vertical speed
        // 7 and gravity -2 are what a case expects when the operation must keep them.
        c = character(2, 30);
        write_u32(c + cr::move_script, script_at);
        write_u8(c + cr::placement, 3);
        write_u32(c + cr::placement_rec, placement_at);
        write_f32(c + cr::gravity, -2.0f);
        write_f32(c + cr::speed_y, 7.0f);
        write_f32(c + cr::speed, 9.0f);
        write_f32(c + cr::scale_x, 2.5f);
        write_f32(c + cr::scale_y, 1.5f);
        write_u32(c + cr::state_flags, 0xFF0F);
        write_u32(c + cr::alert_flags, 0x10000001);
        write_u16(c + cr::move_flags, 0x1234);
        write_u16(c + cr::idle_flags, 0x0005);
        write_u8(c + cr::variant_count, 3);
        // Four different bytes, so that clearing all of them or replacing one pair can be seen in
        // a single word.
        write_u32(c + 0x284, 0x01020304);
    }

    // Entries are 8 bytes, with x in the first halfword and z in the third. Entry 0 is the route's
    // base, so route point n lives in entry n + 1. Negative coordinates are stored as their 16-bit
    // two's complement.
    void route_point(uint32_t entry, int16_t x, int16_t z) {
        write_u16(route_at + 8 * entry, static_cast<uint16_t>(x));
        write_u16(route_at + 8 * entry + 4, static_cast<uint16_t>(z));
    }
    // Both inputs are rewritten on every call, even if the operation uses just one, so nothing
    // remains from the previous run. Events take their argument from the command word, which is
    // zero unless given, and move steps mostly from the operand bytes.
    void run(recomp_func_t* op, std::array<uint8_t, 4> ops, uint32_t word = 0) {
        write_bytes(bf::move_operand, {ops[0], ops[1], ops[2], ops[3]});
        write_u32(bf::current_command_word, word);
        call(op);
    }
    uint32_t field(uint16_t offset, uint8_t width) {
        return width == 1 ? read_u8(c + offset) : width == 2 ? read_u16(c + offset) : read_u32(c + offset);
    }
    // A snapshot of the whole record. Comparing two of them proves that an operation left every
    // byte of the character as it was, including fields that no test names.
    std::vector<uint8_t> record_bytes() {
        std::vector<uint8_t> out(cr::size);
        for (uint32_t i = 0; i < cr::size; i++) out[i] = read_u8(c + i);
        return out;
    }

    // Address of the record under test. It is reassigned whenever a character is built, so reads
    // through it follow the newest one even when a test moves to another slot.
    vaddr c = 0;
    // Optional because it can only be constructed once the base fixture is ready.
    std::optional<RandomDraws> draws;
};

struct FieldCase {
    const char* name;
    recomp_func_t* op;
    std::array<uint8_t, 4> operands;
    uint32_t word;  // the command word of an animation event
    // Only the listed fields are compared, so a case names what must change and, where it matters,
    // what must stay.
    std::vector<Expect> expect;
};

TEST_F(MoveOperations, SettersStoreTheirOperandsAndCommandWord) {
    // Byte order differs between operations. Vertical speed takes its high byte from op2 and its
    // low byte from op0: 0xFF and 0x00 give -256, 0x01 and 0x10 give 272. Turn parameters put op0
    // high: 0x12, 0x34 give 0x1234. Signedness differs too: a speed operand of 200 stays 200,
    // while 0xFE as a draw offset is -2. In the attack event, 0xFFFFFF05 splits into low byte 5
    // and the rest shifted down with its sign, -1. Scaled sizes lose their fraction: 7 x 2.5 =
    // 17.5 is stored as 17.
    const FieldCase cases[] = {
        // Command-word setters of animation events.
        {"vel_y from a negative word", game::event_set_vel_y, {}, 0xFFFFFFFD, {{0x020, 4, bits(-3.0f)}}},
        {"attack and its time: arithmetic shift", game::event_set_d0_114, {}, 0xFFFFFF05,
         {{0x0D0, 1, 5}, {0x114, 4, bits(-1.0f)}}},
        {"two turn rates", game::event_set_turn_rates, {}, 0x1234, {{0x1E5, 1, 0x34}, {0x1E6, 1, 0x12}}},
        {"state flags cleared", game::event_state_flags_clear, {}, 0x0F, {{0x0F4, 4, 0xFF00}}},
        {"state flags set", game::event_state_flags_set, {}, 0x30, {{0x0F4, 4, 0xFF3F}}},
        {"look motion", game::event_look_motion, {}, 0x07050010,
         {{0x276, 1, 5}, {0x278, 2, 7}, {0x282, 2, 0x10}, {0x284, 4, 0}}},
        {"move timer keeps 16 bits", game::event_move_timer_set, {}, 0x12345, {{0x21C, 2, 0x2345}}},
        {"mark", game::event_mark_b, {}, 0, {{0x1CB, 1, 1}}},
        // Move-step motion.
        {"vertical: -256 and gravity -2", game::move_op_set_vertical, {0x00, 0xFE, 0xFF, 0},
         {}, {{0x020, 4, bits(-256.0f)}, {0x024, 4, bits(-2.0f)}}},
        {"vertical mode 1 keeps vel_y", game::move_op_set_vertical, {0x00, 0x05, 0xFF, 1}, 0,
         {{0x020, 4, bits(7.0f)}, {0x024, 4, bits(5.0f)}}},
        {"vertical mode 2 keeps gravity", game::move_op_set_vertical, {0x10, 0x05, 0x01, 2}, 0,
         {{0x020, 4, bits(272.0f)}, {0x024, 4, bits(-2.0f)}}},
        {"jump without rise still hops", game::move_op_set_jump, {0, 0, 0, 3}, 0,
         {{0x020, 4, bits(7.0f)}, {0x024, 4, bits(-2.0f)}, {0x03A, 1, 3}}},
        {"jump down, gravity unsigned", game::move_op_set_jump, {5, 200, 1, 0}, 0,
         {{0x020, 4, bits(-5.0f)}, {0x024, 4, bits(200.0f)}}},
        {"raise by 300", game::move_op_raise, {3, 0, 0, 0}, 0, {{0x018, 4, bits(300.0f)}}},
        {"raise to a fixed height", game::move_op_raise, {3, 0, 0, 1}, 0, {{0x018, 4, bits(1800.0f)}}},
        {"draw offsets signed", game::move_op_set_draw_offset, {0xFE, 0x05, 0, 0}, 0,
         {{0x0CC, 2, 0xFFFE}, {0x0CE, 2, 5}}},
        {"speed from an unsigned op0", game::move_op_set_speed, {200, 0, 0, 0}, 0, {{0x03C, 4, bits(200.0f)}}},
        {"minimum speed raises", game::move_op_jitter_or_min_speed, {0, 0, 0, 12}, 0, {{0x03C, 4, bits(12.0f)}}},
        {"minimum speed below keeps", game::move_op_jitter_or_min_speed, {0, 0, 0, 5}, 0, {{0x03C, 4, bits(9.0f)}}},
        {"jitter with an empty range", game::move_op_jitter_or_min_speed, {0, 4, 0, 0}, 0,
         {{0x014, 4, 0}, {0x01C, 4, 0}}},
        // Field setters.
        {"move slots", game::move_op_set_move_slots, {1, 2, 3, 4}, 0,
         {{0x241, 1, 1}, {0x23F, 1, 2}, {0x240, 1, 3}, {0x242, 1, 4}}},
        {"flag 0x100 set", game::move_op_flags25c_set, {0x01, 0x00, 0, 0}, 0, {{0x25C, 4, 0x10000101}}},
        {"flag 1 cleared", game::move_op_flags25c_clear, {0x00, 0x01, 0, 0}, 0, {{0x25C, 4, 0x10000000}}},
        {"shown parts: none but part 0", game::move_op_flags94_load, {0, 0, 0, 0}, 0, {{0x094, 4, 0xFFFFFFFE}}},
        {"shown parts 1 and 2", game::move_op_flags94_load, {0, 0, 0, 6}, 0, {{0x094, 4, 0xFFFFFFF8}}},
        {"turn parameters", game::move_op_set_turn_params, {0x12, 0x34, 5, 6}, 0,
         {{0x224, 2, 0x1234}, {0x22B, 1, 5}, {0x226, 1, 6}}},
        {"attack time as a float", game::move_op_set_d0_114, {7, 200, 0, 0}, 0, {{0x0D0, 1, 7}, {0x114, 4, bits(200.0f)}}},
        {"word", game::move_op_set_fc, {0x12, 0x34, 0x56, 0x78}, 0, {{0x0FC, 4, 0x12345678}}},
        {"last variant", game::move_op_set_1c9, {3, 0, 0, 0}, 0, {{0x1C9, 1, 3}}},
        {"past the variants", game::move_op_set_1c9, {4, 0, 0, 0}, 0, {{0x1C9, 1, 255}}},
        {"look mode ORs the whole byte", game::move_op_set_2f8_low, {9, 0, 0, 0}, 0, {{0x2F8, 2, 0x0009}}},
        {"mode bits", game::move_op_mode_bits, {0x0F, 0x20, 0, 0}, 0, {{0x22C, 2, 0x0024}}},
        {"eye height -20 x 1.5", game::move_op_set_d6, {0xFF, 0xEC, 0, 0}, 0, {{0x0D6, 2, 0xFFE2}}},
        {"second bounds by both scales", game::move_op_set_d2_d4, {0, 10, 0xFF, 0xF6}, 0,
         {{0x0D2, 2, 25}, {0x0D4, 2, 0xFFF1}}},
        {"hit offsets truncated", game::move_op_set_d8_da, {0, 7, 0, 3}, 0, {{0x0D8, 2, 17}, {0x0DA, 2, 7}}},
        {"collision size: op1 high", game::move_op_set_size, {0x10, 0x00, 0, 2}, 0, {{0x0E8, 2, 24}}},
    };
    for (const FieldCase& k : cases) {
        // Rebuilding the record per case matters here, because many cases expect a value that
        // combines the operand with the seed, such as 0xFF0F with 0x0F cleared giving 0xFF00.
        prime();
        run(k.op, k.operands, k.word);
        for (const Expect& e : k.expect) {
            EXPECT_EQ(field(e.offset, e.width), e.value) << k.name << " at +" << std::hex << e.offset;
        }
        // A plain setter must let the script run on, so the script pointer stays put.
        EXPECT_EQ(read_u32(c + cr::move_script), script_at) << k.name;
        // The count is taken over the whole table, so one draw anywhere fails from that case on.
        // It also covers the jitter case with an empty range, which must not ask for a random
        // number.
        EXPECT_EQ(draws->u32_draws(), 0u) << k.name;
    }
}

// The operations that act on the operand word take it from the routine that
// gives it (a mod may replace that routine), not from the operand bytes.
TEST_F(MoveOperations, WordOperationsTakeTheOperandWordRoutinesWord) {
    // Differs from the word that the operand bytes 0x12345678 would form, so an operation that
    // read the bytes itself gives a wrong result. Bit 0 is clear, which makes the extra bit that
    // the shown-parts load adds visible: the stored value is the complement of 0x0F0F0043, not of
    // 0x0F0F0042.
    constexpr uint32_t given = 0x0F0F0042;
    neighbours.fake(game::fn::move_operand_word, [](uint8_t*, recomp_context* x) { x->r2 = given; });
    const struct {
        const char* name;
        recomp_func_t* op;
        uint16_t offset;
        uint32_t before, after;
    } cases[] = {
        {"shown parts", game::move_op_flags94_load, 0x094, 0x00000010, ~(given | 1u)},
        {"hidden parts cleared", game::move_op_flags94_clear, 0x094, 0xFFFF00FF, 0xF0F000BD},
        {"hidden parts set", game::move_op_flags94_set, 0x094, 0x10000001, 0x1F0F0043},
        {"state flags set", game::move_op_state_flags_set, 0x0F4, 0x0000FF0F, 0x0F0FFF4F},
        {"state flags cleared", game::move_op_state_flags_clear, 0x0F4, 0xFFFF00FF, 0xF0F000BD},
        {"word at +0xFC", game::move_op_set_fc, 0x0FC, 0x11111111, given},
        {"word at +0x2CC", game::move_op_set_2cc, 0x2CC, 0x11111111, given},
    };
    for (const auto& k : cases) {
        prime();
        // Has to follow the rebuild, which would otherwise replace the starting value. For the
        // clearing cases 0xFFFF00FF leaves 0xF0F000BD: the bits of the given word go and the zero
        // byte stays zero.
        write_u32(c + k.offset, k.before);
        // Makes the count below belong to this case alone, so a second fetch of the word within
        // one operation is caught.
        neighbours.clear_calls();
        run(k.op, {0x12, 0x34, 0x56, 0x78});
        EXPECT_EQ(read_u32(c + k.offset), k.after) << k.name;
        EXPECT_EQ(neighbours.count(game::fn::move_operand_word), 1u) << k.name;
    }
}

struct RouteCase {
    const char* name;
    recomp_func_t* op;
    std::array<uint8_t, 4> operands;
    int16_t x, z;        // of route entry 2 (route point 1)
    // In hundredths of a time unit: an operand of 5 is stored as 500.
    uint16_t timer;
    float step_speed, vel_y, speed;
    uint8_t kind;
};

TEST_F(MoveOperations, RouteOperationsTimeTheStepFromTheDistance) {
    // The leg starts at the origin, so its length comes from the point alone: 30, 100 for (60, 80)
    // and 50 for (30, 40). The expected time is twice the length over the speed, 2 x 100 / 10 =
    // 20, stored as 2000, and the speed operation inverts that: 2 x 50 / 4 = 25. Vertical speed is
    // half the gravity times the time: -2 x 20 / 2 = -20. Arrival adds the two distances, 25 + 14
    // = 39 against 20 + 20 = 40; the straight-line lengths, 28.7 and 28.3, would order these
    // points the other way.
    const RouteCase cases[] = {
        // 30 away at speed 10: t = 6, raised to 12 with the speed scaled by 6 x 0.25.
        {"short jump", game::move_op_route_jump, {5, 1, 10, 0x7F}, 30, 0, 1200, 15.0f, -12.0f, 9.0f, 4},
        {"long jump", game::move_op_route_jump, {5, 1, 10, 0x7F}, 60, 80, 2000, 10.0f, -20.0f, 9.0f, 4},
        {"jump without speed", game::move_op_route_jump, {5, 1, 0, 0x7F}, 30, 0, 500, 0.0f, 7.0f, 9.0f, 0},
        {"speed over the leg", game::move_op_route_speed, {5, 4, 10, 0x7F}, 30, 40, 500, 25.0f, 7.0f, 9.0f, 0},
        {"speed in no time", game::move_op_route_speed, {5, 0, 10, 0x7F}, 30, 40, 77, 3.0f, 7.0f, 9.0f, 6},
        {"arrived at 39", game::move_op_route_arrive, {5, 2, 10, 0x7F}, 25, 14, 0, 10.0f, 7.0f, 0.0f, 0},
        {"not arrived at 40", game::move_op_route_arrive, {5, 2, 10, 0x7F}, 20, -20, 500, 10.0f, 7.0f, 9.0f, 0},
    };
    for (const RouteCase& k : cases) {
        prime();
        // Selects route point 1, which is entry 2, the one each case fills below.
        write_u8(c + cr::path_index, 1);
        // 77, 3.0 and kind 6 stand for "not written". The case with no time expects all three
        // back, while a jump without speed still writes its timer and clears the step speed and
        // kind.
        write_u16(c + cr::move_timer, 77);
        write_f32(c + cr::speed_target, 3.0f);
        write_u8(c + cr::move_mode, 6);
        route_point(2, k.x, k.z);
        run(k.op, k.operands);
        EXPECT_EQ(read_u16(c + cr::move_timer), k.timer) << k.name;
        EXPECT_EQ(read_f32(c + cr::speed_target), k.step_speed) << k.name;
        EXPECT_EQ(read_f32(c + cr::speed_y), k.vel_y) << k.name;
        EXPECT_EQ(read_f32(c + cr::speed), k.speed) << k.name;
        EXPECT_EQ(read_u8(c + cr::move_mode), k.kind) << k.name;
    }
}

TEST_F(MoveOperations, ApproachTakesTheHighestLivingCharacterOfTheTypeBelow) {
    // Writes just the two fields that the search looks at, type and health, over whatever the slot
    // holds.
    auto plant = [this](uint32_t slot, uint8_t type, uint8_t health) {
        const vaddr k = game::character_of_slot(slot);
        write_u8(k + cr::type, type);
        write_u8(k + cr::life, health);
    };
    auto approach_from = [this](uint32_t slot, uint8_t all) {
        // Building the searcher replaces what was planted in its slot and gives it type 30, so it
        // can never match the type it looks for.
        c = character(slot, 30);
        write_u16(c + cr::move_timer, 77);
        run(game::move_op_approach_type, {44, all, 10, 0x7F});
    };
    // Fills the slots with living characters of another type, so that a search which checked
    // health but not type would stop at the wrong one.
    for (uint32_t s = 0; s < 25; s++) plant(s, 1, 6);
    plant(4, 44, 6);  // above slot 3: not examined from there
    plant(2, 44, 0);  // the type, but no health
    plant(1, 44, 6);
    approach_from(3, 0);
    // From slot 3 the search goes down: slot 2 has the type but no health and is passed over, and
    // slot 1 is taken.
    EXPECT_EQ(read_u8(c + cr::target_slot), 1);
    EXPECT_EQ(read_u8(c + cr::move_mode), 9);
    EXPECT_EQ(read_u16(c + cr::move_timer), 1000);
    approach_from(3, 1);
    EXPECT_EQ(read_u8(c + cr::target_slot), 4) << "searching all starts below slot 25";
    // The searcher now takes the place of the living type 44 in slot 1, which leaves only slot 0,
    // of type 1, below it. Timer 77 and kind 0 show that no step was started.
    approach_from(1, 0);
    EXPECT_EQ(read_u16(c + cr::move_timer), 77) << "none below: the script goes on";
    EXPECT_EQ(read_u8(c + cr::move_mode), 0);
    approach_from(0, 0);
    EXPECT_EQ(read_u16(c + cr::move_timer), 77) << "slot 0 has nobody below";
}

TEST_F(MoveOperations, RandomOperationsDrawInOrder) {
    // The second number is stored unchanged as the target heading, so a different order of draws
    // would put 3 or 27 there and fail.
    draws->script_u32({3, 40000, 27});
    run(game::move_op_random_hop, {2, 0, 10, 0x7F});
    EXPECT_EQ(read_f32(c + cr::speed_y), 58.0f);
    EXPECT_EQ(read_f32(c + cr::gravity), 2.0f);
    EXPECT_EQ(read_u16(c + cr::heading_target), 40000);
    EXPECT_EQ(read_f32(c + cr::speed), 22.0f);
    EXPECT_EQ(read_f32(c + cr::speed_target), 22.0f);
    EXPECT_EQ(read_u8(c + cr::move_mode), 7);

    // (7 mod 4) - 2 = 1 and (0 mod 5) - 2 = -2, three units each.
    draws->script_u32({7, 0});
    run(game::move_op_jitter_or_min_speed, {4, 5, 0, 0});
    EXPECT_EQ(read_f32(c + cr::pos[0]), 3.0f);
    EXPECT_EQ(read_f32(c + cr::pos[2]), -6.0f);

    // 300 has to come out as 45, its remainder by 255. Cutting it to the low byte would give 44.
    draws->script_u32({300});
    run(game::move_op_set_257_258, {8, 9, 0, 0});
    EXPECT_EQ(read_u8(c + cr::orbit_radius), 8);
    EXPECT_EQ(read_u8(c + cr::orbit_step), 9);
    EXPECT_EQ(read_u8(c + cr::orbit_angle), 45);
    // A leftover number means that an operation drew less often than the script expects.
    EXPECT_EQ(draws->unused(), 0u);
}

TEST_F(MoveOperations, TurnRateModes) {
    // Read through the record's placement pointer when op0 is 128, which asks for the placed rate
    // in place of a literal one.
    write_u8(placement_at + 0x0F, 40);
    struct {
        std::array<uint8_t, 4> operands;
        std::vector<uint32_t> draws;
        // The second rate depends on op3 and op1. In mode 0 a zero op1 copies the first rate and a
        // nonzero one leaves the second rate and its low byte alone. Mode 1 clears both, and mode
        // 2 stores op1 and clears the low byte.
        uint8_t rate, alt, aux;
    } const cases[] = {
        {{128, 0, 0, 0}, {}, 40, 40, 0},   // the placement's rate, copied to the second
        {{20, 0, 6, 0}, {17}, 25, 25, 0},  // 20 + 17 mod 6
        {{20, 9, 0, 0}, {}, 20, 0xAA, 0xBB},
        {{20, 9, 0, 1}, {}, 20, 0, 0},
        {{20, 9, 0, 2}, {}, 20, 9, 0},
    };
    for (const auto& k : cases) {
        // Three different markers, so a case that expects 0xAA and 0xBB proves that those bytes
        // were not written. The low byte of the first rate is cleared in every mode.
        write_u8(c + cr::turn_step_low, 0xCC);
        write_u8(c + cr::face_turn_rate, 0xAA);
        write_u8(c + cr::face_turn_step_low, 0xBB);
        for (uint32_t r : k.draws) draws->script_u32({r});
        run(game::move_op_set_turn_rate, k.operands);
        EXPECT_EQ(read_u8(c + cr::turn_rate), k.rate) << int(k.operands[0]) << " mode " << int(k.operands[3]);
        EXPECT_EQ(read_u8(c + cr::turn_step_low), 0);
        EXPECT_EQ(read_u8(c + cr::face_turn_rate), k.alt) << int(k.operands[3]);
        EXPECT_EQ(read_u8(c + cr::face_turn_step_low), k.aux) << int(k.operands[3]);
    }
    EXPECT_EQ(draws->unused(), 0u);
}

TEST_F(MoveOperations, GroundJumpOnlyFromTheGround) {
    std::vector<int32_t> spreads;
    // Hands out the case's spread. Each case supplies exactly one number, so the operation may ask
    // at most once per case. The value goes through a signed type so that -13 arrives as a
    // negative number.
    neighbours.fake(game::fn::util_random, [&spreads](uint8_t*, recomp_context* ctx) {
        ctx->r2 = static_cast<gpr>(spreads.front());
        spreads.erase(spreads.begin());
    });
    struct {
        const char* name;
        uint32_t klass;
        float y, floor, speed;
        int32_t spread;
        // Class 22 scales the jump by its speed over 40, and the spread keeps its sign in the
        // remainder: 13 gives +5 and -13 gives -5. The hexadecimal values pin the order of the
        // float operations, since dividing last would round differently. Other classes take the
        // command word as it is, without spread or speed.
        float vel_y;
    } const cases[] = {
        {"class 22 without speed", 22, 10.0f, 10.0f, 0.0f, 13, 0.0f},
        // (100 + 5) x (3 / 40): the quotient first, one ulp above 105 x 3 / 40 = 7.875.
        {"class 22: spread 13 mod 8", 22, 10.0f, 10.0f, 3.0f, 13, 0x1.f80002p+2f},
        {"class 22: negative spread", 22, 10.0f, 10.0f, 3.0f, -13, 0x1.c80002p+2f},  // (100 - 5) x (3 / 40)
        {"class 22 in the air", 22, 11.0f, 10.0f, 20.0f, 0, 7.0f},
        {"other class 4 above", 4, 14.0f, 10.0f, 0.0f, 0, 100.0f},
        {"other class 6 above", 4, 16.0f, 10.0f, 0.0f, 0, 7.0f},
    };
    for (const auto& k : cases) {
        // Restores vertical speed 7, which is what the cases too far above the floor expect. For
        // class 22, 1 above is already too far, though its speed of 20 would have given 100 x 20 /
        // 40 = 50; other classes still jump from 4 above.
        prime();
        write_u32(c + cr::class_word, k.klass);
        write_f32(c + cr::pos[1], k.y);
        write_f32(c + cr::floor_y, k.floor);
        write_f32(c + cr::speed, k.speed);
        spreads = {k.spread};
        run(game::event_ground_jump, {}, 100);
        EXPECT_EQ(read_f32(c + cr::speed_y), k.vel_y) << k.name;
    }
}

TEST_F(MoveOperations, CharFlagsWordZeroRestoresThePlacedFlags) {
    write_u32(placement_at + 0x18, 0x00400021);
    write_u32(c + cr::flags, 0x1);
    run(game::event_char_flags_set, {}, 0x30000);
    EXPECT_EQ(read_u32(c + cr::flags), 0x30001u);
    run(game::event_char_flags_clear, {}, 0x10000);
    EXPECT_EQ(read_u32(c + cr::flags), 0x20001u);
    // Zero is a command of its own, not an empty mask. The placed word replaces the flags
    // outright, so bit 0x20000, set two steps earlier, is gone afterwards.
    run(game::event_char_flags_set, {}, 0);
    EXPECT_EQ(read_u32(c + cr::flags), 0x00400021u);
}

TEST_F(MoveOperations, HeldLookOffsetsStayInTheirFourBytes) {
    // The high half picks the pair and the low half holds its two bytes. Pair 1 is the second half
    // of the word at 0x284, so 0x01020304 becomes 0x0102FE05.
    run(game::event_look_offset_hold, {}, 0x0001FE05);
    EXPECT_EQ(read_u16(c + cr::look_time), 0xFFFF);
    EXPECT_EQ(read_u8(c + cr::look_texture_mode), 5);
    EXPECT_EQ(read_u32(c + 0x284), 0x0102FE05u);
    // Taken after the accepted hold. Pair 5 would lie at 0x284 + 2 x 5, beyond the four bytes, and
    // must be dropped without a write anywhere in the record.
    const std::vector<uint8_t> before = record_bytes();
    run(game::event_look_offset_hold, {}, 0x0005FE05);
    EXPECT_EQ(record_bytes(), before) << "a third pair would overwrite the fields after the offsets";
}

TEST_F(MoveOperations, TurnToPlayerPicksTheStepBySideAndSize) {
    const vaddr table = game::motion_data::turn_move_table;
    // The limits 16, 48 and 96 sit among the step numbers, and each step number is 100 plus its
    // own index, so a wrong result tells which entry was read. A turn below 16 has one step for
    // both sides; larger ones have a pair, chosen by the side.
    write_bytes(table, {16, 101, 48, 103, 104, 105, 106, 96, 108, 109});
    const vaddr p = game::character_of_slot(0);
    write_f32(p + cr::pos[0], 70.0f);
    write_f32(p + cr::pos[2], -20.0f);
    // The reference angle comes from the game's own routine, with z negated: the player is at (70,
    // -20) seen from the origin. The cases can then be written as offsets from exactly facing the
    // player.
    const uint16_t towards = static_cast<uint16_t>(game::call_with_float_pair(rdram, &ctx, game::yaw16_from_delta, 70.0f, 20.0f));
    struct {
        int32_t yaw_off, anim_turn;  // byte angles
        uint8_t step;
    } const cases[] = {{10, 0, 101}, {-10, 0, 101}, {30, 0, 103}, {-30, 0, 104}, {0, 30, 103},
                       {60, 0, 105}, {100, 0, 108}, {-100, 0, 109}};
    for (const auto& k : cases) {
        // Byte angles are the top eight bits of a 16-bit yaw, hence the factor of 256. The cast
        // wraps offsets that pass zero.
        write_u16(c + cr::yaw, static_cast<uint16_t>(towards + k.yaw_off * 256));
        // The turn held by the animation counts towards the total: facing the player exactly with
        // 30 here picks the same step as being 30 off.
        write_u8(c + cr::loop_turn_step, static_cast<uint8_t>(k.anim_turn));
        // Starts above zero so that the reset of the event index can be seen.
        write_u8(c + cr::anim_event_next, 3);
        run(game::event_turn_to_player, {});
        EXPECT_EQ(read_u16(c + cr::move_anim), k.step) << k.yaw_off << " " << k.anim_turn;
        EXPECT_EQ(read_u16(c + cr::move_timer), 0x4E20);
        EXPECT_EQ(read_u8(c + cr::anim_event_next), 0);
    }
}

TEST_F(MoveOperations, EventsReachingOtherRoutines) {
    const vaddr owned = game::character_of_slot(5);
    neighbours.fake(game::fn::char_first_owned, owned);
    neighbours.fake(game::fn::char_afterimage_start);
    neighbours.fake(game::fn::afterimage_reset);
    // The first owned character is the one the player deals with (slot 5 + 1).
    for (uint8_t dealt_with : {7, 6}) {
        // The field holds a slot number plus one. The non-matching 7 has to come first, because
        // the match clears the script pointer and the record is not rebuilt in between.
        write_u8(game::character_of_slot(0) + cr::stood_char, dealt_with);
        run(game::event_owned_meets_player, {});
        EXPECT_EQ(read_u32(c + cr::move_script), dealt_with == 6 ? 0u : script_at);
        EXPECT_EQ(read_u8(c + cr::default_key), dealt_with == 6 ? 4 : 0);
    }
    run(game::event_afterimage, {}, 0xFFFF0010);
    // A zero word resets the afterimages and must not start them with zero duration, which is why
    // one start and one reset are expected from the two calls.
    run(game::event_afterimage, {}, 0);
    const auto starts = neighbours.calls_to(game::fn::char_afterimage_start);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].address("character"), c);
    EXPECT_EQ(starts[0].u32("duration"), 0x10u);
    EXPECT_EQ(starts[0].u32("spacing"), 0xFFu) << "the high half's low byte";
    EXPECT_EQ(neighbours.count(game::fn::afterimage_reset), 1u);
    neighbours.fake(game::fn::afterimage_set_draw_word);
    run(game::event_afterimage_param, {}, 0x12345678);
    EXPECT_EQ(neighbours.calls_to(game::fn::afterimage_set_draw_word).at(0).words({"target", "word"}),
              (std::vector<uint32_t>{c, 0x12345678}));

    // Only the low byte of the word is used, and it replaces the first operand in place: 0x1FF
    // turns 01 02 03 04 into FF 02 03 04.
    run(game::event_set_operand0, {1, 2, 3, 4}, 0x1FF);
    EXPECT_EQ(read_u32(bf::move_operand), 0xFF020304u);
}

TEST_F(MoveOperations, SizeGoesThroughTheCharacterCoreByMode) {
    neighbours.fake(game::fn::char_set_height_scaled);
    neighbours.fake(game::fn::char_set_radius_scaled);
    run(game::move_op_set_size, {0x10, 0x00, 0, 1});
    // The factor is a signed 16-bit number with op1 as its high byte, so 0xF0, 0xFF is -16. Op3
    // selects the routine: 1 for height, 0 for radius.
    run(game::move_op_set_size, {0xF0, 0xFF, 0, 0});
    // Two calls for two runs: neither mode may touch the other dimension.
    ASSERT_EQ(neighbours.calls().size(), 2u);
    EXPECT_EQ(neighbours.calls()[0].vram, game::fn::char_set_height_scaled.address);
    const auto height = neighbours.calls_to(game::fn::char_set_height_scaled);
    const auto radius = neighbours.calls_to(game::fn::char_set_radius_scaled);
    ASSERT_EQ(height.size(), 1u);
    ASSERT_EQ(radius.size(), 1u);
    EXPECT_EQ(height[0].f32("factor"), 16.0f);
    EXPECT_EQ(radius[0].f32("factor"), -16.0f);
}

TEST_F(MoveOperations, PlayerPairOnlyWithAPlayerState) {
    // The character starts without a player state, so the first run has nowhere to store its
    // values and must not fall back to the character's record.
    const std::vector<uint8_t> before = record_bytes();
    run(game::move_op_set_player_pair, {0x40, 0x00, 9, 1});
    EXPECT_EQ(record_bytes(), before);

    write_u32(c + cr::player_state, player_state_at);
    run(game::move_op_set_player_pair, {0x40, 0x00, 9, 1});
    run(game::move_op_set_player_pair, {0x12, 0x34, 5, 0});
    // Op3 chooses between two sets of fields. With 1 the halfword goes to 0x8C and the byte to
    // 0x8F, with 0 they go to 0x8A and 0x8E, so the second run leaves the first pair standing.
    EXPECT_EQ(read_u16(player_state_at + 0x8C), 0x4000);
    EXPECT_EQ(read_u8(player_state_at + 0x8F), 9);
    EXPECT_EQ(read_u16(player_state_at + 0x8A), 0x1234);
    EXPECT_EQ(read_u8(player_state_at + 0x8E), 5);
}

TEST_F(MoveOperations, YawCommand) {
    // A round factor makes the angle easy to check: a quarter turn is 1.5708 radians, cut to 15707
    // units.
    write_f32(game::move_facing::yaw_units_per_radian, 10000.0f);
    route_point(1, 0, 0);
    route_point(2, 100, 0);  // from point 0 to point 1: a quarter turn, 15707 units
    // Command 7 takes its heading from this character: yaw 0x2000 plus the operand 0x0010 gives
    // 0x2010.
    write_u8(c + cr::target_slot, 4);
    write_u16(game::character_of_slot(4) + cr::yaw, 0x2000);
    struct {
        std::array<uint8_t, 4> operands;
        std::vector<uint32_t> draws;
        // The three values tell which field a command owns. Commands 0 and 1 move the target by
        // the operand from the heading, with 16-bit wrap: 0xF000 + 0x2000 is 0x1000. Command 3
        // copies the target into the other two and ignores its operand. Command 5 keeps the low
        // half of the draw, 6 resets the target to the heading, 8 takes the heading from the base,
        // and 9 changes nothing.
        uint16_t heading, target, base;
    } const cases[] = {
        {{0x20, 0x00, 0, 0}, {}, 0xF000, 0x1000, 0x0100},  // wraps
        {{0x20, 0x00, 1, 0}, {}, 0xF000, 0xD000, 0x0100},
        {{0x12, 0x34, 2, 0}, {}, 0xF000, 0x1234, 0x0100},
        {{0x12, 0x34, 3, 0}, {}, 0x0777, 0x0777, 0x0777},
        {{0, 1, 4, 1}, {}, 0xF000, 0x7E5B, 0x0100},        // 15707 + 0x100 + 0x4000
        {{0, 0, 5, 0}, {0x12345678}, 0xF000, 0x5678, 0x0100},
        {{0, 0, 6, 0}, {}, 0xF000, 0xF000, 0x0100},
        {{0x00, 0x10, 7, 0}, {}, 0x2010, 0x0777, 0x0100},
        {{0, 0, 8, 0}, {}, 0x0100, 0x0777, 0x0100},
        {{0x20, 0x00, 9, 0}, {}, 0xF000, 0x0777, 0x0100},
    };
    for (const auto& k : cases) {
        // All three are reseeded because a command may use any of them as its source.
        write_u16(c + cr::heading, 0xF000);
        write_u16(c + cr::heading_target, 0x0777);
        write_u16(c + cr::yaw, 0x0100);
        for (uint32_t r : k.draws) draws->script_u32({r});
        run(game::func_1507AA48, k.operands);
        const int command = k.operands[2];
        EXPECT_EQ(read_u16(c + cr::heading), k.heading) << command;
        EXPECT_EQ(read_u16(c + cr::heading_target), k.target) << command;
        EXPECT_EQ(read_u16(c + cr::yaw), k.base) << command;
    }
    EXPECT_EQ(draws->unused(), 0u);
}

TEST_F(MoveOperations, FacingFromTheBaseOrTheTargetTurnRatesAndTheTimeScale) {
    // Different seeds show the direction of the copy: the base must still be 0x2222 afterwards.
    write_u16(c + cr::heading, 0x1111);
    write_u16(c + cr::yaw, 0x2222);
    run(game::move_op_yaw_from_base, {0, 0, 0, 0});
    EXPECT_EQ(read_u16(c + cr::heading), 0x2222);
    EXPECT_EQ(read_u16(c + cr::yaw), 0x2222);
    write_u16(c + cr::heading_target, 0x3333);
    run(game::move_op_face_yaw_target, {0, 0, 0, 0});
    EXPECT_EQ(read_u16(c + cr::heading), 0x3333) << "the heading from its target";

    run(game::move_op_set_turn_rates, {7, 0x90, 0, 0});
    EXPECT_EQ((std::vector<uint8_t>{read_u8(c + cr::turn_rate), read_u8(c + cr::face_turn_rate), read_u8(c + cr::turn_step_low),
                                    read_u8(c + cr::face_turn_step_low)}),
              (std::vector<uint8_t>{7, 7, 0x90, 0x90}));

    // Entries are 0.25, 0.5, 0.75 and 1.0, so index 2 giving 0.75 confirms a zero-based table of
    // 4-byte floats.
    for (uint32_t i = 0; i < 4; i++) write_f32(game::move_facing::time_scale_table + 4 * i, 0.25f * static_cast<float>(i + 1));
    run(game::move_op_set_time_scale, {2, 0, 0, 0});
    EXPECT_EQ(read_f32(c + cr::anim_speed), 0.75f);
}

TEST_F(MoveOperations, TurnsSpreadAndStart) {
    struct {
        uint16_t target, base;
        // Rate and low byte together form one turn per step in 1/256 units of the rate. 0x200 over
        // 2 steps is 256, giving 1 and 0; over 3 steps it is 170, giving 0 and 170. Zero steps
        // must return before the division and leave the markers.
        uint8_t steps, alt, aux;
    } const cases[] = {
        {0x0100, 0xFF00, 2, 1, 0},      // 0xFE00 is the long way: 0x200 over 2
        {0x0300, 0x0100, 3, 0, 170},    // 512 / 3
        {0x0300, 0x0100, 0, 0xAA, 0xBB},  // no steps: nothing
    };
    for (const auto& k : cases) {
        write_u16(c + cr::heading_target, k.target);
        write_u16(c + cr::yaw, k.base);
        write_u8(c + cr::face_turn_rate, 0xAA);
        write_u8(c + cr::face_turn_step_low, 0xBB);
        run(game::move_op_turn_rate_for, {k.steps, 0, 0, 0});
        EXPECT_EQ(read_u8(c + cr::face_turn_rate), k.alt) << int(k.steps);
        EXPECT_EQ(read_u8(c + cr::face_turn_step_low), k.aux) << int(k.steps);
    }

    // Facing the current route point: a small turn only aims, a large one starts a turn step.
    neighbours.fake(game::fn::char_start_move);
    // Ten bytes on is the table's second row, the one that a start with table index 1 uses. Its
    // first byte, 16, is the smallest turn that starts a step.
    write_bytes(game::motion_data::turn_move_table + 10, {16});
    route_point(2, 70, -20);
    write_u8(c + cr::path_index, 1);
    const uint16_t towards = static_cast<uint16_t>(game::call_with_float_pair(rdram, &ctx, game::yaw16_from_delta, 70.0f, 20.0f));
    for (uint16_t off : {0x0F00, 0x4000, 0xC000}) {
        // The offsets are 15, 64 and -64 in byte angles. The first stays below the limit of 16, so
        // two starts come from three runs, while the target heading is set each time.
        write_u16(c + cr::heading, static_cast<uint16_t>(towards + off));
        run(game::move_op_face_route_point, {2, 33, 0, 0});
        EXPECT_EQ(read_u16(c + cr::heading_target), towards);
    }
    const auto starts = neighbours.calls_to(game::fn::char_start_move);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].u32("turn"), 0x40u);
    EXPECT_EQ(starts[1].u32("turn"), 0x40u) << "a turn the other way has the same size";
    EXPECT_EQ(starts[0].u32("table_index"), 1u);
    EXPECT_EQ(read_u8(c + cr::turning_rate), 33);
}

TEST_F(MoveOperations, StepsAndSpeedsFromThePlayer) {
    const vaddr p = game::character_of_slot(0);
    struct {
        const char* name;
        recomp_func_t* op;
        std::array<uint8_t, 4> operands;
        float player_speed;
        std::vector<uint32_t> draws;
        float step_speed;
        uint8_t kind;
        // An op3 of 0x7F leaves the animation at its starting 0. Otherwise op3 is the animation,
        // or the first of op1 animations to pick from: draw 5 mod 3 is 2, so 0x10 becomes 0x12.
        // With no animations to pick from, no step starts and no number is drawn.
        uint16_t anim;
    } const cases[] = {
        {"kind 17", game::move_op_step_k17, {2, 0, 6, 0x03}, 0, {}, 6.0f, 17, 3},
        {"one of 3 animations", game::move_op_step_k1_random, {2, 3, 6, 0x10}, 0, {5}, 6.0f, 1, 0x12},
        {"none of 0 animations", game::move_op_step_k1_random, {2, 0, 6, 0x10}, 0, {}, 3.0f, 6, 0},
        {"slow player: 255 keeps the speed", game::move_op_step_player_speed, {2, 255, 0xFF, 0x7F}, 3.0f, {}, 3.0f, 0, 0},
        {"fast player: at most 250", game::move_op_step_player_speed, {2, 0, 0, 0x7F}, 300.0f, {}, 250.0f, 0, 0},
        {"player plus op2", game::move_op_step_player_speed, {2, 0, 0xFE, 0x7F}, 9.5f, {}, 7.0f, 0, 0},
        {"speed 1 is 0.5", game::move_op_speed_from_player, {10, 0, 0, 0}, 1.5f, {}, 0.5f, 6, 0},
        {"speed at most op0", game::move_op_speed_from_player, {10, 0, 0, 0}, 40.0f, {}, 10.0f, 6, 0},
        {"speed at least op1", game::move_op_speed_from_player, {10, 3, 0, 0}, 0.0f, {}, 3.0f, 6, 0},
    };
    for (const auto& k : cases) {
        prime();
        write_f32(c + cr::speed_target, 3.0f);
        write_u8(c + cr::move_mode, 6);
        // The player's speed loses its fraction before use. 9.5 counts as 9, and with op2 as -2
        // gives 7. 1.5 counts as 1, which is replaced by 0.5.
        write_f32(p + cr::speed, k.player_speed);
        for (uint32_t r : k.draws) draws->script_u32({r});
        run(k.op, k.operands);
        EXPECT_EQ(read_f32(c + cr::speed_target), k.step_speed) << k.name;
        // Kind 6 remains for operations that only change the speed; those that begin a step write
        // their own kind.
        EXPECT_EQ(read_u8(c + cr::move_mode), k.kind) << k.name;
        EXPECT_EQ(read_u16(c + cr::move_anim), k.anim) << k.name;
    }
    EXPECT_EQ(draws->unused(), 0u);

    // Continues from the record of the last case, whose step speed is 3.0. The wait also clears
    // the high byte of the move flags, 0x1234 to 0x0034.
    run(game::move_op_wait, {3, 0, 0, 0x7F});
    EXPECT_EQ(read_u16(c + cr::move_timer), 300);
    EXPECT_EQ(read_u16(c + cr::move_flags), 0x0034);
    EXPECT_EQ(read_f32(c + cr::speed_target), 3.0f) << "a wait keeps the step speed";
}

TEST_F(MoveOperations, FollowPlayer) {
    const vaddr p = game::character_of_slot(0);
    // Key 9's move, for a switch.
    const vaddr list = data_at + 0x800, table = data_at + 0x900;
    // The key list holds 8-byte entries of a script address and a key, ended by a zero address. It
    // is reached through the pointer 16 bytes before the animation table of the character's type.
    write_u32(list, data_at + 0xA00), write_u8(list + 4, 9), write_u32(list + 8, 0);
    write_u32(table - 16, list);
    write_u32(bf::char_type_anim_tables + 4 * 30, table);
    write_f32(game::move_facing::follow_speed_factor, 0.5f);
    write_u32(p + cr::player_state, player_state_at);
    // The direction to follow is taken from the player state, not from the yaw in the player's
    // record.
    write_u16(player_state_at + 0x4C, 0x3000);
    struct {
        const char* name;
        uint8_t owner;
        float step_speed;
        int8_t byte_4a;
        bool switched;
        // The choice of the next animation and the longer time depends on the speed after scaling.
        // A player speed of 30 halves to 15 and counts as walking, but with the byte at 0x4A set
        // it stays 30 and does not. 40 halves to 20, which is already too fast for walking.
        float follow_speed;
        uint16_t timer, anim;
    } const cases[] = {
        {"no owner", 0, 40.0f, 0, true, 0, 0, 0},
        {"slow", 1, 4.9f, 0, true, 0, 0, 0},
        {"scaled speed", 1, 40.0f, 0, false, 20.0f, 200, 4},
        {"walking: next animation, 8 units", 1, 30.0f, 0, false, 15.0f, 800, 5},
        {"unscaled speed", 1, 30.0f, 1, false, 30.0f, 200, 4},
    };
    for (const auto& k : cases) {
        prime();
        write_u8(p + cr::owner, k.owner);
        write_f32(p + cr::speed_target, k.step_speed);
        write_u8(player_state_at + 0x4A, static_cast<uint8_t>(k.byte_4a));
        run(game::move_op_follow_player, {2, 9, 0, 4});
        // A switch leaves the pointer five bytes before the new move, the same step back that the
        // ground waits use to repeat their command.
        EXPECT_EQ(read_u32(c + cr::move_script), k.switched ? data_at + 0xA00 - 5 : script_at) << k.name;
        EXPECT_EQ(read_u8(c + cr::default_key), k.switched ? 9 : 0) << k.name;
        if (k.switched) continue;
        EXPECT_EQ(read_u16(c + cr::heading_target), 0x3000) << k.name;
        EXPECT_EQ(read_f32(c + cr::speed_target), k.follow_speed) << k.name;
        EXPECT_EQ(read_u16(c + cr::move_timer), k.timer) << k.name;
        EXPECT_EQ(read_u16(c + cr::move_anim), k.anim) << k.name;
        EXPECT_EQ(read_u8(c + cr::move_mode), 3) << k.name;
        // The seeded flags 0xFF0F have this bit clear, so finding it set proves that the operation
        // set it.
        EXPECT_EQ(read_u32(c + cr::state_flags) & 0x40, 0x40u) << k.name;
    }
}

TEST_F(MoveOperations, WaitsForTheGround) {
    struct {
        const char* name;
        recomp_func_t* op;
        uint8_t lock, weapon_op, held;
        float above;
        bool repeated;
        // The 0x4000 bit is requested when op0 and the held weapon disagree: op0 1 with none held,
        // or op0 0 with one held. It is added to the existing 0x0001, and not while the character
        // is still in the air.
        uint16_t ps_flags;
    } const cases[] = {
        {"3.0 above goes on", game::move_op_wait_landed_5, 0, 0, 0, 3.0f, false, 0},
        {"6.0 above waits", game::move_op_wait_landed_5, 0, 0, 0, 6.0f, true, 0},
        {"locked waits", game::move_op_wait_landed_5, 1, 0, 0, 0.0f, true, 0},
        {"weapon: in the air", game::move_op_wait_ground_weapon, 0, 1, 0, 0.5f, true, 0x0001},
        {"weapon: ready", game::move_op_wait_ground_weapon, 0, 1, 0, 0.0f, false, 0x4001},
        {"weapon: already held", game::move_op_wait_ground_weapon, 0, 1, 3, 0.0f, false, 0x0001},
        {"weapon: op0 0 with one held", game::move_op_wait_ground_weapon, 0, 0, 3, 0.0f, false, 0x4001},
    };
    for (const auto& k : cases) {
        prime();
        write_u32(c + cr::player_state, player_state_at);
        write_u16(player_state_at + 0x8C, 0x0001);
        write_u8(player_state_at + 0x8F, 7);
        write_u8(player_state_at + 0x78, k.held);
        write_u8(c + cr::landing_marker, k.lock);
        // The two waits differ in tolerance: the plain one lets 3.0 above the floor pass, while
        // the weapon wait still holds at 0.5.
        write_f32(c + cr::floor_dist, k.above);
        write_u16(c + cr::move_timer, 0);
        run(k.op, {k.weapon_op, 0, 0, 0});
        // Stepping the pointer back by five makes the same command run again after the timer.
        EXPECT_EQ(read_u32(c + cr::move_script), k.repeated ? script_at - 5 : script_at) << k.name;
        if (k.op == game::move_op_wait_ground_weapon) {
            // The weapon wait sets its timer even when it goes on; the plain wait leaves the
            // seeded 0 in that case.
            EXPECT_EQ(read_u16(c + cr::move_timer), 100) << k.name;
            EXPECT_EQ(read_u16(player_state_at + 0x8C), k.ps_flags) << k.name;
        } else {
            EXPECT_EQ(read_u16(c + cr::move_timer), k.repeated ? 100 : 0) << k.name;
        }
    }
    // Without a PlayerState the weapon wait does nothing at all.
    prime();
    // High enough that the weapon wait would hold if a player state were present, so an unchanged
    // record shows that the missing state is checked before the height.
    write_f32(c + cr::floor_dist, 3.0f);
    const std::vector<uint8_t> before = record_bytes();
    run(game::move_op_wait_ground_weapon, {1, 0, 0, 0});
    EXPECT_EQ(record_bytes(), before);
}

} // namespace move_operations_test
