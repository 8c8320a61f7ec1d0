// Timed zones: the list, its once-a-frame step, the box tests against the
// player's character and the effects the zones run.
#include "game/hud/timed_zones.h"

#include <cmath>

#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/hud/angles.h"
#include "game/hud/external_routines.h"
#include "game/kernel/heap.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/characters/attacks.h"

namespace game {

using namespace timed_zone_data;
namespace tb = timed_block;
namespace cr = character_record;

namespace {

constexpr uint32_t header_bytes = 16;  // what timed_block_alloc fills
constexpr uint8_t cutscene_running = 1;

vaddr player_record() { return character_of_slot(0); }

// The player's size: height, across and along; 0 without a PlayerState.
struct PlayerSize {
    int32_t height = 0, across = 0, along = 0;
};
// With all sizes 0, timed_block_test_box treats the player as a single point.
PlayerSize player_size(uint8_t* rdram) {
    const vaddr state = load(rdram, player_record(), cr::player_state);
    if (state == 0) return {};
    return {load(rdram, state, player_state::aim_height), load(rdram, state, player_state::size_radius),
            load(rdram, state, player_state::size_radius_b)};
}

// The player hits of the zones: hit flags and whether a cutscene holds them.
struct PlayerHit {
    uint32_t flags;
    bool held_in_cutscenes;
};

// Does nothing while the player's action hold or hit immunity is set. The cutscene check applies
// only to hits that ask for it, and the hit is given the player's own yaw as its direction.
void hit_player(uint8_t* rdram, recomp_context* ctx, PlayerHit hit) {
    const vaddr p = player_record();
    if (load(rdram, p, cr::action_hold) != 0 || load(rdram, p, cr::hit_immunity) != 0) return;
    if (hit.held_in_cutscenes && read_u8(rdram, character_frame::scene_running) == cutscene_running) return;
    fn::char_hit_from_object(rdram, ctx, into(p), hit.flags, U32(load(rdram, p, cr::yaw)), 0xFFFFFFFFu);
}

} // namespace

// Adds a zone of the given size at the end of the list, so zones run in the order they were made.
// Only the header is filled; a caller that asks for more bytes must write the rest itself, as
// timed_block_create does.
RECOMP_FUNC void timed_block_alloc(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t size = U32(ctx->r4);
    const uint8_t test = static_cast<uint8_t>(ctx->r5);
    const int16_t timer = static_cast<int16_t>(ctx->r6);
    const uint8_t delay = static_cast<uint8_t>(ctx->r7);
    const uint8_t effect = static_cast<uint8_t>(arg_word(rdram, ctx, 4));
    const int16_t centre[3] = {static_cast<int16_t>(arg_word(rdram, ctx, 5)), static_cast<int16_t>(arg_word(rdram, ctx, 6)),
                               static_cast<int16_t>(arg_word(rdram, ctx, 7))};
    // A zone is never optional: a full heap stops the game with the heap's
    // message, as every fatal request does.
    const vaddr e = heap::alloc(rdram, ctx, {size, heap::Owner::level, heap::Align::mode0, heap::Direction::lowest,
                                             heap::Policy::fatal});
    ctx->r2 = reg_of(e);
    if (e == 0) return;
    // The clearing also sets the next link to 0, which ends the list at this entry; no later line
    // here stores it. The second bound keeps a block smaller than the header from being overrun.
    for (uint32_t i = 0; i < header_bytes && i < size; i += 4) write_u32(rdram, e + i, 0);
    store(rdram, e, tb::timer, timer);
    store(rdram, e, tb::test_kind, test);
    store(rdram, e, tb::effect_kind, effect);
    store(rdram, e, tb::delay, delay);
    for (uint32_t i = 0; i < 3; i++) store(rdram, e, tb::centre[i], centre[i]);
    // Holds the address of a link, not of an entry: first the list head, then the next field of
    // each entry. An empty list therefore needs no case of its own.
    vaddr link = timed_blocks;
    while (read_u32(rdram, link) != 0) link = read_u32(rdram, link) + tb::next;
    write_u32(rdram, link, e);
}

// Takes timer, delay and effect, then three half sizes, the yaw and two linked addresses. The
// centre is passed as 0 because timed_block_test_linked overwrites it, and the half sizes too,
// from the linked addresses before it tests.
RECOMP_FUNC void timed_block_create(uint8_t* rdram, recomp_context* ctx) {
    uint32_t args[9];
    // Read in full before the nested call, which works on the same ctx.
    for (uint32_t i = 0; i < 9; i++) args[i] = arg_word(rdram, ctx, i);
    const vaddr e = U32(fn::timed_block_alloc(rdram, ctx, tb::size, U32(linked_test), args[0], args[1], args[2], 0u, 0u,
                                              0u));
    ctx->r2 = reg_of(e);
    if (e == 0) return;
    store(rdram, e, tb::half_length, args[3]);
    store(rdram, e, tb::half_width, args[4]);
    store(rdram, e, tb::half_height, args[5]);
    store(rdram, e, tb::yaw, args[6]);
    store(rdram, e, tb::linked_position, args[7]);
    store(rdram, e, tb::linked_size, args[8]);
}

// Runs each zone's delay down first, then its test, and its effect only if the test answers
// non-zero. The timer also runs during the delay: with 2 ticks a frame, delay 10 and timer 30, the
// zone waits 5 frames, is tested in the next 10 and is then unlinked.
RECOMP_FUNC void timed_blocks_tick(uint8_t* rdram, recomp_context* ctx) {
    const int32_t ticks = read_s32(rdram, character_frame::frame_ticks);
    vaddr previous = 0;
    for (vaddr e = read_u32(rdram, timed_blocks); e != 0;) {
        // Read before the test and effect run, so the walk does not depend on the entry after they
        // return.
        const vaddr next = load(rdram, e, tb::next);
        const uint8_t delay = load(rdram, e, tb::delay);
        if (delay == 0) {
            const vaddr test = read_u32(rdram, timed_block_tests + 4 * load(rdram, e, tb::test_kind));
            if (call_address(rdram, ctx, test, e) != 0) {
                call_address(rdram, ctx, read_u32(rdram, timed_block_effects + 4 * load(rdram, e, tb::effect_kind)), e);
            }
        } else {
            // Stops at 0, since the byte would otherwise wrap: delay 3 with 4 ticks gives 0, not
            // 255. The zone is first tested on the following step, not on the one that ends the
            // delay.
            store(rdram, e, tb::delay, delay > ticks ? delay - ticks : 0);
        }
        // Read after the calls, so a timer changed by the effect already counts in this step.
        const int16_t timer = load(rdram, e, tb::timer);
        const int32_t left = timer - ticks;
        // A zone marked forever keeps its timer untouched and stays in the list.
        if (timer == tb::forever) {
            previous = e;
        } else if (left > 0) {
            store(rdram, e, tb::timer, left);
            previous = e;
        } else {
            // The list head takes the place of a previous entry when the first one ends. previous
            // moves only past entries that stay, so several zones ending in a row are all unlinked
            // correctly.
            write_u32(rdram, previous != 0 ? previous + tb::next : timed_blocks, next);
            // Freed with the other short-lived blocks, not while a caller may
            // still hold the entry this frame.
            heap::set_tag(rdram, ctx, e, heap::Owner::one_frame);
        }
        e = next;
    }
}

// Turns the player's offset into the box's own axes and widens the box by the player's size, so
// that one point can be compared with three half sizes. Touching an edge exactly counts as
// outside.
RECOMP_FUNC void timed_block_test_box(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const PlayerSize size = player_size(rdram);
    const vaddr p = player_record();
    const float half_h = static_cast<float>(size.height >> 1);
    const float dx = load(rdram, p, cr::pos[0]) - static_cast<float>(load(rdram, e, tb::centre[0]));
    // Adding half the height measures from the middle of the body. With height 100, a box half
    // height of 30 and the player 90 below the centre, dy is -40, within 30 + 50, so the two
    // overlap.
    const float dy = load(rdram, p, cr::pos[1]) - static_cast<float>(load(rdram, e, tb::centre[1])) + half_h;
    const float dz = load(rdram, p, cr::pos[2]) - static_cast<float>(load(rdram, e, tb::centre[2]));
    const uint8_t yaw = load(rdram, e, tb::yaw);
    fn::byte_angle_sinf(rdram, ctx, yaw);
    // Both angle routines answer in f0, so the sine must be saved before the cosine call replaces
    // it.
    const float s = ctx->f0.fl;
    fn::byte_angle_cosf(rdram, ctx, yaw);
    const float c = ctx->f0.fl;
    // At yaw 0 along is dz and across is dx; a quarter turn makes along dx and across -dz.
    const float along = dz * c + dx * s;
    const float across = dx * c - dz * s;
    const auto extent = [&](RecordField<int16_t> f, int32_t add) {
        return static_cast<float>(load(rdram, e, f)) + static_cast<float>(add);
    };
    const bool inside = std::fabs(dy) < static_cast<float>(load(rdram, e, tb::half_height)) + half_h &&
                        std::fabs(across) < extent(tb::half_width, size.across) &&
                        std::fabs(along) < extent(tb::half_length, size.along);
    ctx->r2 = inside ? 1 : 0;
}

// Moves the zone to the linked position and resizes it before every box test. The new values stay
// in the entry, so an effect run right after, such as timed_block_area_attack, uses them as well.
// The yaw is left as it was.
RECOMP_FUNC void timed_block_test_linked(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const vaddr position = load(rdram, e, tb::linked_position);
    for (uint32_t i = 0; i < 3; i++) store(rdram, e, tb::centre[i], read_s16(rdram, position + 2 * i));
    // One size serves all three directions: a linked value of 3200 gives a half size of 100.
    const int16_t half = static_cast<int16_t>(read_s16(rdram, load(rdram, e, tb::linked_size)) / 32);
    store(rdram, e, tb::half_length, half);
    store(rdram, e, tb::half_width, half);
    store(rdram, e, tb::half_height, half);
    ctx->r2 = fn::timed_block_test_box(rdram, ctx, ptr(e));
}

// Strikes at the zone's centre rather than at the player, with half_length as the only size taken
// from the zone; width, height and yaw play no part.
RECOMP_FUNC void timed_block_area_attack(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const auto centre = [&](uint32_t i) { return static_cast<float>(load(rdram, e, tb::centre[i])); };
    fn::area_attack_at(rdram, ctx, centre(0), centre(1), centre(2), U32(static_cast<int32_t>(load(rdram, e, tb::half_length))),
                       255u, 0u, 0u, ptr(0u));
    ctx->r2 = 0;
}

// The only one of the four player hits that is held back while a cutscene runs; the others differ
// from it in that and in their flags.
RECOMP_FUNC void timed_block_hit_player(uint8_t* rdram, recomp_context* ctx) {
    hit_player(rdram, ctx, {4, true});
}

RECOMP_FUNC void timed_block_hit_player_f5(uint8_t* rdram, recomp_context* ctx) {
    hit_player(rdram, ctx, {5, false});
}

RECOMP_FUNC void timed_block_hit_player_f40(uint8_t* rdram, recomp_context* ctx) {
    hit_player(rdram, ctx, {0x40, false});
}

RECOMP_FUNC void timed_block_hit_player_f1(uint8_t* rdram, recomp_context* ctx) {
    hit_player(rdram, ctx, {1, false});
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(timed_block_create, 0x150448D0, 0),
    GAME_FUNC(timed_block_alloc, 0x15044964, 0),
    GAME_FUNC(timed_blocks_tick, 0x15044A28, 0),
    GAME_FUNC(timed_block_test_box, 0x15044B78, 0),
    GAME_FUNC(timed_block_test_linked, 0x15044CE4, 0),
    GAME_FUNC(timed_block_area_attack, 0x15044D40, 0),
    GAME_FUNC(timed_block_hit_player_f5, 0x15044DA0, 0),
    GAME_FUNC(timed_block_hit_player, 0x15044DE8, 0),
    GAME_FUNC(timed_block_hit_player_f40, 0x15044E40, 0),
    GAME_FUNC(timed_block_hit_player_f1, 0x15044E88, 0),
};
} // namespace

extern const FunctionTable timed_zone_functions = functions;

} // namespace game
