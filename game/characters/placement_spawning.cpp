// Trying a room's placements: the spawning pass with its respawn delays,
// keep-away distances and out-of-view rule; and placement ids.
#include <algorithm>

#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/characters/placements.h"
#include "game/characters/visibility.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/kit.h"
#include "game/gfx/sphere_visibility.h"

namespace game {

using namespace placement_data;
namespace cr = character_record;
namespace rp = room_placement;

namespace {

// Used for the height as well: the centre is raised by the same amount, so the sphere stands on
// the placement's point.
inline constexpr float view_radius = 150.0f;  // the sphere the out-of-view rule tests

uint32_t placement_total(uint8_t* rdram) { return read_u8(rdram, placement_count); }
vaddr placements(uint8_t* rdram) { return read_u32(rdram, room_placements); }

// Whether an active player stands within the placement's keep-away distance.
bool player_near(uint8_t* rdram, vaddr p) {
    // Bits 1 and 2 form a rule from 1 to 3: 0x04 gives rule 2, the second float of the table. Rule
    // 0 would read in front of the table, so the caller must first check that one of these bits is
    // set.
    const uint32_t rule = (load(rdram, p, rp::spawn_rules) & 0x06) >> 1;
    // The table holds squared distances, which is why the comparison below needs no square root.
    const float r2 = read_f32(rdram, keep_away_distances + 4 * (rule - 1));
    const float px = load(rdram, p, rp::x), pz = load(rdram, p, rp::z);
    const uint16_t active = read_u16(rdram, active_players);
    const int32_t players = read_s8(rdram, character_data::player_count);
    for (int32_t slot = 0; slot < players && slot < static_cast<int32_t>(character_data::searched_slots); slot++) {
        const vaddr r = character_of_slot(static_cast<uint32_t>(slot));
        const uint8_t player = load(rdram, r, cr::player);
        // Skips records with class 0 and characters that are not players.
        if (load(rdram, r, cr::class_word) == 0 || player == cr::not_a_player) continue;
        // The player number is checked before the shift, since the mask has 16 bits.
        if (player >= 16 || (active & (1u << player)) == 0) continue;
        const float dx = load(rdram, r, cr::pos[0]) - px, dz = load(rdram, r, cr::pos[2]) - pz;
        if (dx * dx + dz * dz <= r2) return true;
    }
    return false;
}

bool seen_by_a_view(uint8_t* rdram, recomp_context* ctx, vaddr p) {
    // The index of the last view, not a count: 0 means one view, and a negative value makes the
    // loop find nothing.
    const int32_t last = read_s32(rdram, last_view_index);
    const vaddr records = read_u32(rdram, viewports);
    const float x = load(rdram, p, rp::x), y = load(rdram, p, rp::y) + view_radius, z = load(rdram, p, rp::z);
    const float far = read_f32(rdram, out_of_view_far);
    for (int32_t v = 0; v <= last && v < static_cast<int32_t>(visibility_data::max_views); v++) {
        // The viewport record and the matrix are picked by the same index, so both arrays have to
        // keep the same order of views.
        if (fn::sphere_in_view(rdram, ctx, ptr(records + viewport_record::size * v),
                               ptr(visibility_data::view_matrices + 64 * v), x, y, z, view_radius, view_radius, far) != 0) {
            return true;
        }
    }
    return false;
}

} // namespace

// contract: 2 words -> v0
RECOMP_FUNC void room_placement_try_spawn(uint8_t* rdram, recomp_context* ctx) {
    // Gives 0 when a rule refuses the placement, otherwise what the character creation returns.
    // The index is not compared with the placement count here; room_spawn_placements keeps it in
    // range.
    const uint32_t index = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x40);
    const auto none = [&] { ctx->r2 = 0; };
    const vaddr p = placement_of(placements(rdram), index);
    // One state byte per placement; anything but 0 refuses the spawn before the delay is touched,
    // so the delay does not run down meanwhile.
    if (read_u8(rdram, read_u32(rdram, placement_states) + index) != 0) return none();
    if (load(rdram, p, rp::spawn_state) == rp::never_spawned) return none();
    if (load(rdram, p, rp::x) == rp::no_spawn_x) return none();
    const vaddr delay = read_u32(rdram, respawn_delays) + 2 * index;
    if (const uint16_t d = read_u16(rdram, delay)) {
        // Counted only while tried; creation waits for the next try.
        const uint32_t ticks = read_u8(rdram, character_frame::frame_ticks8);
        // The comparison keeps the unsigned delay from wrapping. A delay of 5 with 2 ticks a try
        // goes 3, 1, 0, and the fourth try is the first to get past this point.
        write_u16(rdram, delay, static_cast<uint16_t>(d > ticks ? d - ticks : 0));
        return none();
    }
    const uint8_t rules = load(rdram, p, rp::spawn_rules);
    // Placements below first_guarded are exempt from the keep-away distance but not from the
    // out-of-view rule that follows. Testing the rule bits first also keeps player_near from being
    // called with rule 0.
    if (index >= first_guarded && (rules & 0x06) != 0 && player_near(rdram, p)) return none();
    if ((rules & 0x08) != 0 && seen_by_a_view(rdram, ctx, p)) return none();
    ctx->r2 = reg_of(fn::char_init_from_placement(rdram, ctx, ptr(p), index, 0u, 0u, 0u));
}

// Tries one of the two groups in the list, the shared placements at its start or the room's own
// after them. With 10 placements and 4 shared, the groups are 0 to 3 and 4 to 9.
RECOMP_FUNC void room_spawn_placements(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t word = U32(ctx->r5);
    const bool shared_group = U32(ctx->r6) != 0;
    StackFrame frame(rdram, ctx, 0x28);
    const uint32_t total = placement_total(rdram);
    // Limited to the total, so a shared count larger than the list cannot lead past its end.
    const uint32_t shared = std::min<uint32_t>(read_u8(rdram, shared_count), total);
    const uint32_t first = shared_group ? 0 : shared, end = shared_group ? shared : total;
    for (uint32_t i = first; i < end; i++) fn::room_placement_try_spawn(rdram, ctx, i, word);
}

// Finds the smallest id from 1 upwards that no placement uses. For ids 2, 1, 5 the candidate goes
// from 1 to 2 to 3, and 3 survives a full scan. An empty list gives 1.
RECOMP_FUNC void room_placement_free_id(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = placements(rdram);
    const uint32_t total = placement_total(rdram);
    // Every match moves the candidate on and scans again from the start.
    uint32_t candidate = 1;
    for (uint32_t i = 0; i < total && candidate < 256; i++) {
        if (load(rdram, placement_of(list, i), rp::id) == candidate) {
            candidate++;
            // The unsigned index wraps, and the loop's increment brings it back to 0. The restart
            // is needed because an earlier placement may hold the new candidate.
            i = static_cast<uint32_t>(-1);
        }
    }
    ctx->r2 = candidate < 256 ? candidate : 255;
}

// The reverse lookup: an id to its position in the list. Only the low byte of the argument counts,
// and where an id occurs twice the first placement wins.
RECOMP_FUNC void room_placement_index(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t id = static_cast<uint8_t>(ctx->r4);
    // The answer for id 0 and for an id that is not found, set beforehand so both exits share it.
    ctx->r2 = reg_of(0xFFFFFFFF);
    if (id == 0) return;
    const vaddr list = placements(rdram);
    const uint32_t total = placement_total(rdram);
    for (uint32_t i = 0; i < total; i++) {
        if (load(rdram, placement_of(list, i), rp::id) == id) {
            ctx->r2 = i;
            return;
        }
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(room_placement_try_spawn, 0x150825C0, 0),
    GAME_FUNC(room_spawn_placements, 0x1508295C, 0),
    GAME_FUNC(room_placement_free_id, 0x15083DA0, 0),
    GAME_FUNC(room_placement_index, 0x15083E0C, 0),
};
} // namespace

extern const FunctionTable placement_spawning_functions = functions;

} // namespace game
