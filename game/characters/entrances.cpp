// Putting a player at one of the room's numbered entrances: the choice of
// the entrance (requested, saved, redirected, or in a multiplayer respawn a
// spawn point far from the other teams) and the placement itself.
#include <algorithm>

#include "game/characters/character_record.h"
#include "game/characters/player_life.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/characters/character_services.h"
#include "game/characters/motion.h"
#include "game/framework/camera_setup.h"
#include "game/gfx/leaf_maths.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {

namespace cr = character_record;
namespace ps = player_state;
namespace re = room_entrance;
using namespace player_life_data;

// In this room the entrance is not saved and a pending respawn is cancelled.
constexpr uint32_t room_without_saving = 43;
// The player field of a character that no player controls. It must not be used as a slot number.
constexpr uint8_t no_player = 0xFF;

bool multiplayer_room(uint8_t* rdram) { return read_u8(rdram, motion_data::multiplayer_active) != 0; }

// The set-up option byte is 0 while the option byte is set: the entrance
// neither moves to a spawn point nor is it saved.
bool fixed_spawns(uint8_t* rdram) {
    const vaddr setup = read_u32(rdram, mp_setup);
    // Without a set-up record the option counts as 0, and the option byte alone decides.
    const int8_t option = setup != 0 ? read_s8(rdram, setup + mp_setup_option) : 0;
    return option == 0 && read_u8(rdram, mp_option_byte) != 0;
}

float rand_unit_of(uint8_t* rdram, recomp_context* ctx) {
    // The result comes back in f0, the float return register.
    fn::rand_unit(rdram, ctx);
    return ctx->f0.fl;
}

// The spawn point of the player's team farthest from the other teams' players
// (with some chance), skipping the one used last.
int32_t spawn_point(uint8_t* rdram, recomp_context* ctx, uint32_t player, vaddr state, int32_t e) {
    const vaddr self = character_of_slot(player);
    const uint8_t team = load(rdram, self, cr::team);
    // Team 0 has its own mask; the other teams share the second one. Bit n stands for entrance n.
    const uint32_t mask = read_u32(rdram, team == 0 ? team_spawns : other_team_spawns);
    // The value -1 matches no candidate, so without a player state no point is skipped.
    const int32_t last_used = state != 0 ? load(rdram, state, ps::created_ff) : -1;
    const int32_t players = read_s8(rdram, player_count);
    const uint32_t count = read_u32(rdram, entrance_count);
    const vaddr table = read_u32(rdram, entrances);
    int32_t best = -1;
    float best_score = 0.0f;
    for (int32_t candidate = 0; candidate < 32; candidate++) {
        if (!(mask & (1u << candidate))) continue;
        // This comes before the skip below, so when the team has a single spawn point it is used
        // again even if it was the last one.
        if (best < 0) best = candidate;  // the first candidate when none scores above 0
        // The stored byte is read as signed, so 0xFF also means that none was used. Bits beyond
        // the entrance table are passed over before the table is read.
        if (candidate == static_cast<int8_t>(last_used) || static_cast<uint32_t>(candidate) >= count) continue;
        const vaddr at = table + re::size * static_cast<uint32_t>(candidate);
        const float cx = load(rdram, at, re::pos[0]), cz = load(rdram, at, re::pos[2]);
        // The starting value is also a ceiling: opponents farther away than this do not raise the
        // score, and without opponents the points differ by chance alone.
        float nearest = read_f32(rdram, spawn_score_start);
        for (int32_t s = 0; s < players; s++) {
            const vaddr other = character_of_slot(static_cast<uint32_t>(s));
            // Skips team mates and the respawning player, who has the same team.
            if (load(rdram, other, cr::team) == team) continue;
            // Height is ignored, so an opponent on the floor above counts as near.
            const float dx = cx - load(rdram, other, cr::pos[0]), dz = cz - load(rdram, other, cr::pos[2]);
            nearest = std::min(nearest, dx * dx + dz * dz);
        }
        // Chance is squared like the distance. An opponent 300 units away and a draw of 0.5 give
        // 90000 + 62500 = 152500, which beats one 350 units away with a draw of 0 (122500).
        const float chance = 500.0f * rand_unit_of(rdram, ctx);
        const float score = nearest + chance * chance;
        if (score > best_score) {
            best_score = score;
            best = candidate;
        }
    }
    // No spawn point of the team: the requested entrance stays.
    return best < 0 || fixed_spawns(rdram) ? e : best;
}

} // namespace

// Turns an entrance number into a position and view. It returns 1 with the position and view
// outputs untouched when the room has no entrance table, and 0 otherwise. A null output address
// means that the caller does not want that value.
RECOMP_FUNC void room_entrance_select(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t player = U32(ctx->r4) & 0xFF;
    int32_t e = S32(ctx->r5);
    bool follow = U32(ctx->r6) != 0;
    // The first four arguments come in registers and later ones through arg_word, counted from 0.
    // Argument 9 is not read.
    const vaddr pos_out = U32(ctx->r7), look_out = arg_word(rdram, ctx, 4);
    const vaddr pitch_out = arg_word(rdram, ctx, 5), yaw_out = arg_word(rdram, ctx, 6);
    const vaddr kind_out = arg_word(rdram, ctx, 7), byte_out = arg_word(rdram, ctx, 8);
    const vaddr redirect_out = arg_word(rdram, ctx, 10);
    const vaddr state = player != no_player ? load(rdram, character_of_slot(player), cr::player_state) : 0;
    const bool multiplayer = multiplayer_room(rdram);

    // Whether the chosen entrance goes back into mode_byte at the end.
    bool keep = true;
    if (read_s32(rdram, current_room) == room_without_saving) {
        keep = false;
        // Must come before the pending flag is read below, or this room could still pick a
        // multiplayer spawn point.
        write_u8(rdram, respawn_pending, 0);
    }
    if (multiplayer && fixed_spawns(rdram)) keep = false;
    if (state != 0) {
        // A request of -1 asks for the saved entrance. Without a player state it goes on to the
        // mask below, becomes 0xFFF and normally falls back to entrance 0.
        if (e == -1) e = load(rdram, state, ps::mode_byte);
        // Cleared now and written again at the end, so it stays 0 if the room has no table.
        if (keep) store(rdram, state, ps::mode_byte, 0);
    }
    const uint32_t count = read_u32(rdram, entrance_count);
    // The entrance number is in the low 12 bits. A number outside the table becomes 0 instead of
    // reading past its end.
    e &= 0xFFF;
    if (static_cast<uint32_t>(e) >= count) e = 0;
    const vaddr table = read_u32(rdram, entrances);
    if (table == 0) {
        ctx->r2 = 1;
        return;
    }
    const bool respawn = read_u8(rdram, respawn_pending) != 0;
    if (multiplayer && respawn && state != 0) {
        e = spawn_point(rdram, ctx, player, state, e);
        // Remembered so that the next respawn can pass over this point. The redirect is then
        // switched off, because it would move the player away from the point just chosen.
        store(rdram, state, ps::created_ff, static_cast<uint8_t>(e));
        follow = false;
    }
    // The redirect changes where the player appears, while e stays the entrance that is saved.
    int32_t used = e;
    if (follow) {
        const int32_t r = load(rdram, table + re::size * static_cast<uint32_t>(e), re::redirect);
        if (r != 0) {
            // A redirect outside the table, or a negative one, leaves the entrance as it was: with
            // 5 entrances, 3 leads to 3, but 7 or -1 stays at e. The target's own redirect is not
            // followed.
            used = r > 0 && static_cast<uint32_t>(r) < count ? r : e;
            const int8_t byte = load(rdram, table + re::size * static_cast<uint32_t>(used), re::player_byte);
            if (redirect_out != 0) write_u32(rdram, redirect_out, byte < -1 ? 1 : 0);
        } else {
            write_u8(rdram, redirect_none_mark, 2);
        }
    }
    const vaddr at = table + re::size * static_cast<uint32_t>(used);
    int16_t pos[3] = {load(rdram, at, re::pos[0]), load(rdram, at, re::pos[1]), load(rdram, at, re::pos[2])};
    const uint8_t yaw = load(rdram, at, re::yaw);
    if (multiplayer && !respawn) {
        const float a = static_cast<float>(yaw) * read_f32(rdram, spread_yaw_scale) / 128.0f;
        // For a draw from 0 to 1 this shifts the start by -40 to 40 units along the sine and
        // cosine of the yaw, so players sent to the same entrance need not share one spot.
        // Respawns keep the exact point.
        const float o = 80.0f * rand_unit_of(rdram, ctx) - 40.0f;
        const float s = fn::fast_sinf(rdram, ctx, a);
        const float c = fn::fast_cosf(rdram, ctx, a);
        pos[0] = static_cast<int16_t>(static_cast<int32_t>(static_cast<float>(pos[0]) + s * o));
        pos[2] = static_cast<int16_t>(static_cast<int32_t>(static_cast<float>(pos[2]) + c * o));
    }
    if (look_out != 0) {
        for (uint32_t i = 0; i < 3; i++) write_f32(rdram, look_out + 4 * i, load(rdram, at, re::look[i]));
    }
    if (pos_out != 0) {
        // The position goes out as three 16-bit integers, unlike the look point, which is three
        // floats.
        for (uint32_t i = 0; i < 3; i++) write_u16(rdram, pos_out + 2 * i, static_cast<uint16_t>(pos[i]));
    }
    if (pitch_out != 0) write_u8(rdram, pitch_out, load(rdram, at, re::pitch));
    if (yaw_out != 0) write_u8(rdram, yaw_out, yaw);
    if (kind_out != 0) write_u32(rdram, kind_out, load(rdram, at, re::kind));
    // Widened with its sign: -2 goes out as 0xFFFFFFFE.
    if (byte_out != 0) write_u32(rdram, byte_out, static_cast<uint32_t>(int32_t{load(rdram, at, re::player_byte)}));
    if (state != 0 && keep) store(rdram, state, ps::mode_byte, static_cast<uint8_t>(e));
    ctx->r2 = 0;
}

// contract: 3 words -> none; writes a0
RECOMP_FUNC void player_place_at_entry(uint8_t* rdram, recomp_context* ctx) {
    // Moves a character to an entrance and resets what belonged to its old place: motion, fall
    // height, floor and turn.
    const vaddr c = U32(ctx->r4);
    const uint32_t e = U32(ctx->r5);
    const uint32_t slot = slot_of_character(c);
    // The outputs need addresses in the game's own memory, so they live in a stack frame there and
    // not in local variables.
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr pos = frame.at(0x30), look = frame.at(0x38), pitch = frame.at(0x44), yaw = frame.at(0x45);
    const vaddr kind = frame.at(0x48), byte = frame.at(0x4C);
    // These keep 0 when the selection finds no entrance table and returns early.
    write_u8(rdram, pitch, 0);
    write_u8(rdram, yaw, 0);
    write_u32(rdram, byte, 0);
    // The pending flag doubles as the follow argument, so redirects are taken on a respawn. In
    // multiplayer the selection turns this off for a character with a player state.
    fn::room_entrance_select(rdram, ctx, uint32_t{load(rdram, c, cr::player)}, e,
                             uint32_t{read_u8(rdram, respawn_pending)}, into(pos), into(look), into(pitch), into(yaw),
                             into(kind), into(byte), 0u, nullptr);

    // The animation events run with this character as the current one. Both globals are put back
    // afterwards, since the caller may be in the middle of updating another character.
    const uint32_t saved_character = read_u32(rdram, character_data::current_character);
    const uint8_t saved_slot = read_u8(rdram, character_data::current_slot);
    write_u32(rdram, character_data::current_character, c);
    write_u8(rdram, character_data::current_slot, static_cast<uint8_t>(slot));
    fn::char_anim_events_run(rdram, ctx, into(c), 800.0f, 1u);
    write_u32(rdram, character_data::current_character, saved_character);
    write_u8(rdram, character_data::current_slot, saved_slot);

    for (uint32_t i = 0; i < 3; i++) {
        const float v = static_cast<float>(read_s16(rdram, pos + 2 * i));
        store(rdram, c, cr::pos[i], v);
        // Equal positions mean that the jump to the entrance does not look like movement from the
        // old place.
        store(rdram, c, cr::prev_pos[i], v);
    }
    // The byte is the high half of a 16-bit angle: 0x40 becomes 0x4000, a quarter turn. Yaw,
    // heading and its target are set alike, so no turn is left to finish.
    const uint16_t a = static_cast<uint16_t>(read_u8(rdram, yaw) << 8);
    store(rdram, c, cr::yaw, a);
    store(rdram, c, cr::heading_target, a);
    store(rdram, c, cr::heading, a);
    // Facing runs a quarter turn ahead of yaw, in signed degrees: yaw 0 gives 90, and 0x4000 wraps
    // to -180.
    store(rdram, c, cr::facing, static_cast<float>(static_cast<int16_t>(a + 0x4000)) * 360.0f / 65536.0f);
    // Turns 256 steps into degrees from -179 to 180. A byte of 200 gives 281, which becomes -79.
    int32_t degrees = (read_u8(rdram, pitch) * 360) >> 8;
    while (degrees > 180) degrees -= 360;
    store(rdram, c, cr::pitch, static_cast<float>(degrees));

    const float y = load(rdram, c, cr::pos[1]);
    // The character counts as standing at its new height, with its fall measured from there, so
    // the drop from the old place is forgotten.
    store(rdram, c, cr::floor_dist, 0.0f);
    store(rdram, c, cr::floor_y, y);
    const vaddr state = load(rdram, c, cr::player_state);
    if (state != 0) {
        fn::func_1507C3E0(rdram, ctx, ptr(c), into(state + ps::aim_height.offset), into(state + ps::size_radius.offset),
                          into(state + ps::size_radius_b.offset));
    }
    store(rdram, c, cr::fall_start_y, y);
    store(rdram, c, cr::idle_flags, load(rdram, c, cr::idle_flags) & ~0x0010);
    store(rdram, c, cr::move_flags, load(rdram, c, cr::move_flags) | 0x0200);
    for (uint32_t i = 0; i < 2; i++) {
        store(rdram, c, cr::knock_vel[i], 0.0f);
        store(rdram, c, cr::push_vel[i], 0.0f);
    }
    if (load(rdram, c, cr::player) != no_player) {
        // The entrance's signed player byte sets the timer, or 0 when there was no table.
        if (state != 0) store(rdram, state, ps::stun_timer, static_cast<int8_t>(read_u32(rdram, byte)));
        if (multiplayer_room(rdram) && read_u8(rdram, respawn_pending) != 0) {
            fn::char_collide_chars(rdram, ctx, into(c), slot);
        }
        // While an action or one of these two carry states goes on, the landing stance is kept. In
        // other cases it is cleared.
        const bool busy = state != 0 && (load(rdram, state, ps::action_kind) != 0 || load(rdram, state, ps::carry_state) == 4 ||
                                         load(rdram, state, ps::carry_state) == 7);
        if (!busy) store(rdram, c, cr::landing_stance, 0);
    } else {
        store(rdram, c, cr::landing_stance, 0);
    }
    // The look point comes from the entrance, and the camera is placed once the character has its
    // final position and angles.
    if (const vaddr camera = load(rdram, c, cr::camera)) fn::camera_place_at_entry(rdram, ctx, into(camera), ptr(c), ptr(look));
    const vaddr notice = frame.at(0x50);
    write_u32(rdram, notice, c);
    // The second word carries the id in its top byte: id 5 gives 0x05000000.
    write_u32(rdram, notice + 4, static_cast<uint32_t>(load(rdram, c, cr::id)) << 24);
    fn::object_broadcast_all(rdram, ctx, ptr(notice), 4u);
}

RECOMP_FUNC void player_mode_byte_set(uint8_t* rdram, recomp_context* ctx) {
    // Sets the entrance that a later selection with -1 will use. Characters without a player state
    // have nowhere to keep it and are left alone.
    const vaddr state = load(rdram, U32(ctx->r4), cr::player_state);
    if (state != 0) store(rdram, state, ps::mode_byte, static_cast<uint8_t>(U32(ctx->r5)));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(room_entrance_select, 0x15084D70, 0),
    GAME_FUNC(player_mode_byte_set, 0x15085410, 0),
    GAME_FUNC(player_place_at_entry, 0x15085430, 0),
};
} // namespace

extern const FunctionTable entrance_functions = functions;

} // namespace game
