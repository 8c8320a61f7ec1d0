// The grabber: seizes a free player, and while it holds one in aim mode it
// turns and pitches with that player's aim.
#include "character_kit.h"
#include "game/camera/camera_record.h"
#include "game/player/player_state.h"
#include "game/char_behaviours/owned_characters.h"
#include "game/characters/character_kinds.h"

namespace game {

using namespace block1_chars;
namespace ps = player_state;

namespace {

inline constexpr uint8_t type35 = 35;
inline constexpr uint8_t aim_follow_flag = 0x20;  // +0x66
inline constexpr int16_t target_countdown = 600;

// The pitch value in tenths of a degree and its driven mark.
inline constexpr RecordField<uint32_t> aim_pitch_tenths{0x2E4}, aim_driven{0x2E8};

// Holds the numbers that differ between type 35 and the other types. The two moves are matched
// against the character's default_key; mode goes to both the seizing and the catching call, sixth
// to the catching call alone.
struct MoveSet {
    uint8_t catch_move, seek_move;
    uint32_t mode, sixth;
};
constexpr MoveSet type35_moves{11, 10, 1, 12}, other_moves{2, 1, 3, 3};

// Follows the aim of the held player while they aim.
void follow_held_aim(uint8_t* rdram, vaddr c, vaddr held) {
    // This comes before the aim test, so the view of a held player is marked even while they are
    // not aiming. Camera index 2 gives bit value 4, and the & 31 keeps the shift inside the word.
    if (const vaddr camera = load(rdram, held, cr::camera))
        store(rdram, c, cr::hidden_views_extra, 1u << (load(rdram, camera, camera_record::camera_index) & 31));
    const vaddr state = load(rdram, held, cr::player_state);
    // Leaving here keeps what the update has already stored: an eased pitch and a driven mark of
    // 0.
    if (state == 0 || load(rdram, state, ps::aim_requested) == 0) return;
    const uint16_t yaw = static_cast<uint16_t>(trunc_w_s(load(rdram, state, ps::aim_yaw) * read_f32(rdram, grabber_yaw_scale)));
    store(rdram, c, cr::heading, yaw);
    store(rdram, c, cr::yaw, yaw);
    float pitch = load(rdram, state, ps::aim_pitch);
    // Brings the angle into a signed range: 350 becomes -10 and is stored as -100 tenths, which
    // the update reads back as a signed number.
    if (pitch > 180.0f) pitch -= 360.0f;
    store(rdram, c, aim_pitch_tenths, static_cast<uint32_t>(trunc_w_s(pitch * 10.0f)));
    store(rdram, c, aim_driven, 1);
    store(rdram, c, cr::draw_flags, load(rdram, c, cr::draw_flags) | aim_follow_flag);
}

// Tests the player field, the owner, the carry and aim states and the link. The state pointer must
// be tested before its fields are read.
bool free_player(uint8_t* rdram, vaddr r) {
    if (load(rdram, r, cr::player) == cr::not_a_player || load(rdram, r, cr::owner) != 0) return false;
    const vaddr state = load(rdram, r, cr::player_state);
    // A record without a player state is no player to seize.
    if (state == 0 || load(rdram, state, ps::carry_state) != 0 || load(rdram, state, ps::aim_requested) != 0) return false;
    return load(rdram, r, cr::link) == 0;
}

// The seek move: the lowest free player slot the frame has not claimed.
void seek(uint8_t* rdram, recomp_context* ctx, vaddr c, const MoveSet& moves) {
    // Bit v stands for slot v. With touch_mask 6 and death_hide_views 2 the result is 4, so only
    // slot 2 is left to try.
    const uint32_t m = ~uint32_t{read_u16(rdram, death_hide_views)} & read_u32(rdram, touch_mask);
    if (m == 0 || fn::char_nth_child(rdram, ctx, ptr(c), 0u) != 0) return;
    for (uint32_t v = 0; v < character_data::searched_slots; v++) {
        const vaddr r = character_of_slot(v);
        if ((m >> v & 1) == 0 || !free_player(rdram, r)) continue;
        store(rdram, c, cr::target, v);
        fn::char_owner_react(rdram, ctx, into(c), 44.0f, 3.2f, uint32_t{moves.catch_move}, moves.mode);
        // free_player has already turned down a record whose state pointer is 0. The return below
        // ends the search, so one call seizes one player at most.
        const vaddr state = load(rdram, r, cr::player_state);
        store(rdram, state, ps::kind_timer, target_countdown);
        store(rdram, state, ps::fire_cooldown, 0);
        return;
    }
}

} // namespace

// The order matters: defaults are reset, a held player's aim may overwrite them, and then the
// driven update runs with the result. The move key is read last, so a move changed by that update
// is acted on in the same call.
RECOMP_FUNC void grabber_behaviour_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const MoveSet& moves = load(rdram, c, cr::type) == type35 ? type35_moves : other_moves;
    const int32_t pitch = static_cast<int32_t>(load(rdram, c, aim_pitch_tenths));
    // Eases the pitch towards 0 by an eighth per call: 800 becomes 700. The shift rounds down, so
    // 1 to 7 stay as they are, while -1 becomes 0.
    store(rdram, c, aim_pitch_tenths, static_cast<uint32_t>(pitch - (pitch >> 3)));
    store(rdram, c, aim_driven, 0);
    store(rdram, c, cr::hidden_views_extra, 0);
    // The flag is cleared here only when multiplayer_room is nonzero; the aim code below can set
    // it again in the same call.
    if (read_u8(rdram, multiplayer_room) != 0) store(rdram, c, cr::draw_flags, load(rdram, c, cr::draw_flags) & ~aim_follow_flag);
    if (const vaddr held = record_of_link(load(rdram, c, cr::link))) follow_held_aim(rdram, c, held);
    fn::char_update_driven(rdram, ctx, into(c));
    const uint8_t move = load(rdram, c, cr::default_key);
    if (move == moves.catch_move) {
        fn::char_catch_target(rdram, ctx, into(c), 100.0f, moves.mode, 4u, 0u, moves.sixth, 0u, 0u, 0u, 0u);
    } else if (move == moves.seek_move) {
        seek(rdram, ctx, c, moves);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(grabber_behaviour_update, 0x150BDB70, 0),
};
} // namespace

extern const FunctionTable grabber_functions = functions;

} // namespace game
