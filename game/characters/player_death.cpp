// A player's death: the kill with its death kind, the per-frame chain of
// phases (pause, iris onto the body, the wait to go on, the body's fade),
// the loss of a life and what follows it (respawn in place, waiting, a room
// change back to the remembered entrance, game over), the players' return
// after that room change, and the picture over an eliminated player's view.
#include <algorithm>

#include "game/characters/character_record.h"
#include "game/camera/camera_record.h"
#include "game/characters/placements.h"
#include "game/characters/player_life.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/behaviours/block3/explosions.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/player_stats.h"
#include "game/characters/visibility.h"
#include "game/framework/camera_setup.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/leaf_maths.h"
#include "game/menus/iris.h"
#include "game/menus/screen_fades.h"
#include "game/modes/game_modes.h"
#include "game/modes/object_messages.h"
#include "game/modes/scene_player.h"
#include "game/player/player_moves.h"
#include "game/scripting/races.h"
#include "game/scripting/script_lists.h"

namespace game {

namespace {

namespace cr = character_record;
namespace ps = player_state;
namespace dp = death_phase;
using namespace player_life_data;
namespace pl = player_life_data;

constexpr vaddr multiplayer_flag = 0x800BE616;
constexpr vaddr frame_ticks = 0x800BE9E4;
constexpr vaddr scene_running = 0x800C35EA;
constexpr vaddr camera_array = 0x800DBFF0;  // word: the camera records

// Stats fields and operations.
constexpr uint32_t stat_item = 1, stat_lives = 3;
constexpr uint32_t op_set_item = 0, op_set_lives = 2, op_take_lives = 4, op_set_life = 5, op_add_score = 10;

// What a death kind plays and how its phases begin. The style is the value func_1507CD64 switches
// on after it has stopped the character.
struct DeathKind {
    uint16_t animation;  // 0 none
    uint8_t mode;
    uint8_t style;
    int8_t category;     // -1 keeps the one set before
};
// Indexed by the death kind, so the order of the rows is part of the data. A kind past the end
// gets no animation, style 0 and an unchanged category.
constexpr DeathKind death_kinds[] = {
    {88, 0, 0, -1},  {19, 1, 0, -1},  {7, 1, 0, -1},   {40, 0, 0, 1},   {36, 0, 1, 1},  {36, 0, 1, 3},
    {368, 0, 1, -1}, {367, 0, 0, -1}, {368, 0, 1, 3},  {0, 0, 2, -1},   {47, 0, 0, 3},  {724, 0, 0, -1},
    {726, 0, 0, -1}, {728, 0, 1, -1}, {30, 0, 1, -1},  {368, 0, 3, 3},  {246, 0, 1, -1},
};
// Has to match the position of the one row with style 2, which goes to black instead of closing an
// iris on the body.
constexpr uint32_t fall_kind = 9;

bool multiplayer(uint8_t* rdram) { return read_u8(rdram, multiplayer_flag) != 0; }
int32_t ticks(uint8_t* rdram) { return read_s32(rdram, frame_ticks); }
// Views are numbered like player slots and the stored index is inclusive: with 1 there, slots 0
// and 1 have a view.
bool has_view(uint8_t* rdram, uint32_t slot) { return static_cast<int32_t>(slot) <= read_s32(rdram, pl::last_view_index); }

uint32_t stat(uint8_t* rdram, recomp_context* ctx, uint32_t player, uint32_t field) {
    return U32(fn::func_150859AC(rdram, ctx, player, field));
}
void change_stat(uint8_t* rdram, recomp_context* ctx, uint32_t player, uint32_t op, uint32_t value) {
    fn::func_15085710(rdram, ctx, player, op, value);
}
// The byte is sign-extended before it becomes a word.
uint32_t full_life_points(uint8_t* rdram) { return static_cast<uint32_t>(int32_t{read_s8(rdram, full_life)}); }

void char_fade_out(uint8_t* rdram, recomp_context* ctx, vaddr c) { fn::char_fade(rdram, ctx, into(c), 2u, 0u, 60u, 0u); }

void lose_life(uint8_t* rdram, recomp_context* ctx, uint32_t player) { fn::player_lose_life(rdram, ctx, player); }

// May go below 0 when a frame has more ticks than are left, so the phases test for > 0 and not for
// 0.
void count_down(uint8_t* rdram, vaddr state) {
    store(rdram, state, ps::death_countdown, static_cast<int16_t>(load(rdram, state, ps::death_countdown) - ticks(rdram)));
}
void count_up(uint8_t* rdram, vaddr state) {
    store(rdram, state, ps::death_ticks, static_cast<int16_t>(load(rdram, state, ps::death_ticks) + ticks(rdram)));
}

// The phases of a player with its own view (iris, fades, the continue).
void step_with_view(uint8_t* rdram, recomp_context* ctx, uint32_t i, vaddr c, vaddr state) {
    // While the overlay is closing, the phase is held here with a fresh 60 each frame. The pause
    // can run down only after eliminated_overlay_draw has cleared the bit.
    if (multiplayer(rdram) && (read_u16(rdram, overlay_closing) & (1u << i))) {
        store(rdram, state, ps::death_phase, dp::pause);
        store(rdram, state, ps::death_countdown, int16_t{60});
    }
    switch (load(rdram, state, ps::death_phase)) {
        // The path through black returns early: it has no iris to centre and waits for no button.
        case dp::black_requested:
            fn::fade_start(rdram, ctx, 0u, 0u, 0u, 15u, 1u, i);
            store(rdram, state, ps::death_phase, dp::fading_black);
            return;
        case dp::fading_black:
            // The life is taken only once the view is fully black, so the respawn or room change
            // does not show.
            if (fn::fade_is_full(rdram, ctx, i) != 0) lose_life(rdram, ctx, i);
            return;
        case dp::pause:
            // The iris starts on the pass after the countdown has run out: 3 with 2 ticks a frame
            // goes 1, -1, and the third pass starts it.
            if (load(rdram, state, ps::death_countdown) > 0) count_down(rdram, state);
            else fn::player_death_iris_start(rdram, ctx, ptr(c));
            break;
        // The body begins to fade only when this second countdown has run out; the phase is
        // changed first, so the fade is requested once.
        case dp::countdown:
            if (load(rdram, state, ps::death_countdown) > 0) {
                count_down(rdram, state);
            } else {
                store(rdram, state, ps::death_phase, dp::body_fading);
                char_fade_out(rdram, ctx, c);
            }
            break;
        default: break;
    }
    // Reached by the phases that did not return above, so the time since death includes the pause
    // but not the path through black.
    count_up(rdram, state);
    const uint8_t driven = load(rdram, state, ps::scripted_control);
    // Four ways to go on: the button, a multiplayer game for a player not under scripted control,
    // fewer than two lives, or scripted control value 1 after 181 ticks.
    const bool go_on = (read_u16(rdram, pressed_per_port + 2 * i) & 0x8000) || (multiplayer(rdram) && driven == 0) ||
                       static_cast<int32_t>(stat(rdram, ctx, i, stat_lives)) < 2 || (driven == 1 && load(rdram, state, ps::death_ticks) >= 181);
    // The wish to go on is remembered, so a press during an earlier phase still counts once the
    // waiting phase is reached. The hold option is tested second and so wins over it.
    if (go_on) store(rdram, state, ps::death_continue, 1);
    if (read_u16(rdram, play_options) & option_hold_continue) store(rdram, state, ps::death_continue, 0);

    StackFrame frame(rdram, ctx, 0x28);
    // Three floats on the emulated stack, written by the joint call and read back for the iris.
    // This is repeated each frame so that the iris follows a moving body.
    const vaddr point = frame.at(0x18);
    fn::char_joint_position(rdram, ctx, ptr(c), into(point), into(point + 4), into(point + 8));
    fn::iris_set_center(rdram, ctx, 0u, read_f32(rdram, point), read_f32(rdram, point + 4), read_f32(rdram, point + 8),
                        i);
    if (load(rdram, state, ps::death_continue) != 0 && load(rdram, state, ps::death_phase) == dp::waiting) {
        store(rdram, state, ps::death_phase, dp::closing_further);
    }
    // Tested after the switch and the continue step, so it acts on the phase as they left it.
    if (load(rdram, state, ps::death_phase) == dp::over) lose_life(rdram, ctx, i);
}

// A player without a view: the time since the death decides.
void step_without_view(uint8_t* rdram, recomp_context* ctx, uint32_t i, vaddr c, vaddr state) {
    switch (load(rdram, state, ps::death_phase)) {
        // With no view there is no fade to wait for, so the life is lost at once.
        case dp::black_requested: lose_life(rdram, ctx, i); return;
        case dp::pause:
            // The countdown phase has no case of its own in this function; storing it lets the
            // next pass reach the time-based part below.
            if (load(rdram, state, ps::death_countdown) > 0) count_down(rdram, state);
            else store(rdram, state, ps::death_phase, dp::countdown);
            return;
        default: break;
    }
    count_up(rdram, state);
    const int16_t since = load(rdram, state, ps::death_ticks);
    // Starts the fade 20 ticks before the life is taken. The alpha test keeps a body that is no
    // longer opaque from being faded again.
    if (load(rdram, c, cr::alpha) == 255 && since >= 161) char_fade_out(rdram, ctx, c);
    // player_lose_life can leave the phase at out, for a player who waits or is eliminated.
    // Without this test such a player would lose another life on each later frame.
    if (since >= 181 && load(rdram, state, ps::death_phase) != dp::out) lose_life(rdram, ctx, i);
}

} // namespace

// Records the kind, reports the death, stops the character and sets its first phase.
// players_death_update carries on from there, except for the style that takes the life right here.
RECOMP_FUNC void func_1507CD64(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t k = U32(ctx->r5);
    const vaddr state = load(rdram, c, cr::player_state);
    const uint32_t p = slot_of_character(c);
    // Characters without a player state and slots beyond the player count are left untouched.
    if (state == 0 || static_cast<int32_t>(p) >= read_s8(rdram, player_count)) return;
    bool second = false;
    if (load(rdram, state, ps::death_phase) != dp::alive) {
        // A player already dying can be killed again only by a fall, and only if the first death
        // was not one. Other repeated kills are ignored.
        if (k != fall_kind || load(rdram, state, ps::death_kind) == fall_kind) return;
        second = true;  // a fall ends a death already under way
    }
    store(rdram, state, ps::death_kind, static_cast<uint8_t>(k));
    // A fall that takes over a running death is still the same death, so it is neither counted nor
    // scored twice.
    if (multiplayer(rdram) && !second) {
        if (p < 16) write_u16(rdram, mp_death_counts + 2 * p, read_u16(rdram, mp_death_counts + 2 * p) + 1);
        // With team scoring, the death of a character on team 0 adds 1 to the score of player 1.
        if ((read_u16(rdram, play_options) & option_team_scoring) && load(rdram, c, cr::team) == 0) {
            change_stat(rdram, ctx, 1, op_add_score, 1);
        }
    }
    StackFrame frame(rdram, ctx, 0x30);
    // A two-word message: the character's address, then its id in the top byte of the second word,
    // which is the first byte in big-endian memory.
    const vaddr notice = frame.at(0x20);
    write_u32(rdram, notice, c);
    write_u32(rdram, notice + 4, static_cast<uint32_t>(load(rdram, c, cr::id)) << 24);
    fn::object_broadcast_all(rdram, ctx, ptr(notice), 3u);

    // Sets a default of 2 or 0 first; a table row with a category of 0 or more replaces it below.
    write_u8(rdram, death_category, load(rdram, state, ps::contact_hook) != 0 ? 2 : 0);
    DeathKind kind = k < std::size(death_kinds) ? death_kinds[k] : DeathKind{0, 0, 0, -1};
    // Kind 6 has an animation only for characters that pass one of these tests. The row was
    // copied, so clearing the animation here does not change the table.
    if (k == 6) {
        const uint32_t cls = load(rdram, c, cr::class_word);
        const bool plays = cls == 1 || cls == 21 || load(rdram, c, cr::sub_kind) == 3 || load(rdram, c, cr::owner) != 0;
        if (!plays) kind.animation = 0;
    }
    if (kind.category >= 0) write_u8(rdram, death_category, static_cast<uint8_t>(kind.category));
    if (kind.animation != 0) {
        fn::char_set_animation(rdram, ctx, into(c), uint32_t{kind.animation}, 1.0f, 3.0f, 0.0f, 0.0f,
                               uint32_t{kind.mode});
    }
    store(rdram, c, cr::flags, load(rdram, c, cr::flags) | 0x200);
    store(rdram, c, cr::life, 0);
    // 255 is the value char_step does not count down, so the body's immunity does not run out by
    // itself.
    store(rdram, c, cr::hit_immunity, 255);
    store(rdram, c, cr::action_hold, 255);
    store(rdram, c, cr::landing_marker, 255);
    store(rdram, c, cr::bounds_radius, 0);
    store(rdram, c, cr::bounds_height, 0);
    store(rdram, c, cr::speed, 0.0f);
    store(rdram, state, ps::stagger_timer, 0);
    if (load(rdram, c, cr::link) != 0) {
        // The release runs with this character as the current one, and the previous value is put
        // back so the interrupted caller goes on with its own.
        const uint32_t saved = read_u32(rdram, character_data::current_character);
        write_u32(rdram, character_data::current_character, c);
        fn::char_release_link(rdram, ctx, ptr(c));
        write_u32(rdram, character_data::current_character, saved);
    }
    // Style 0 parks the player in a phase that players_death_update skips, so the phase must be
    // moved on from elsewhere. Style 1 starts the pause with no delay, and the iris follows at the
    // next update.
    switch (kind.style) {
        case 0: store(rdram, state, ps::death_phase, dp::carried); break;
        case 1: fn::player_mark_dying(rdram, ctx, ptr(c), 0u); break;
        case 2:
            fn::player_mark_dying(rdram, ctx, ptr(c), 0u);
            // Must follow player_mark_dying, which would otherwise overwrite it with the pause
            // phase.
            store(rdram, state, ps::death_phase, dp::black_requested);
            break;
        default:
            // Written before the life is taken, because player_lose_life may store a later phase
            // that has to last.
            store(rdram, state, ps::death_phase, dp::carried);
            lose_life(rdram, ctx, p);
            break;
    }
    if (p == 0 && read_s32(rdram, current_room) == 4) {
        // The remainder plus 4 gives a value from 4 to 6.
        const uint32_t shake = U32(fn::rand_u32(rdram, ctx)) % 3 + 4;
        fn::rand_unit(rdram, ctx);
        // The random fraction comes back in f0 and is read at once, before another call can
        // replace it.
        const float size = ctx->f0.fl * read_f32(rdram, shake_scale) + read_f32(rdram, shake_offset);
        fn::kill_shake_rumble(rdram, ctx, shake, size, 255u, 0u);
    }
}

// Advances each dead player by one pass; a player with a view waits on fades and the iris, one
// without on elapsed time alone. While the game is paused nothing moves, and the hold option is
// kept too.
RECOMP_FUNC void players_death_update(uint8_t* rdram, recomp_context* ctx) {
    if (read_u8(rdram, pl::game_paused) != 0) return;
    for (int32_t i = 0; i < read_s8(rdram, player_count); i++) {
        const uint32_t slot = static_cast<uint32_t>(i);
        if (slot >= character_data::slot_count) break;
        const vaddr c = character_of_slot(slot);
        const vaddr state = load(rdram, c, cr::player_state);
        if (state == 0) continue;
        const uint8_t phase = load(rdram, state, ps::death_phase);
        if (phase == dp::alive) {
            // Keeping the clock at 0 in life means it starts from 0 whichever way the death
            // begins.
            store(rdram, state, ps::death_ticks, int16_t{0});
            continue;
        }
        if (phase == dp::carried) continue;
        if (has_view(rdram, slot)) step_with_view(rdram, ctx, slot, c, state);
        else step_without_view(rdram, ctx, slot, c, state);
    }
    const vaddr options = play_options;
    // Cleared at the end of a pass, so holding back the continue needs the option to be set again
    // for the next one.
    write_u16(rdram, options, read_u16(rdram, options) & ~option_hold_continue);
}

RECOMP_FUNC void player_death_iris_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr state = load(rdram, c, cr::player_state);
    // Stored even without a view, where no iris is started.
    if (state != 0) store(rdram, state, ps::death_phase, dp::iris_closing);
    const uint32_t slot = slot_of_character(c);
    if (has_view(rdram, slot)) fn::iris_death_start(rdram, ctx, slot);
}

// Enters the pause phase with the given delay in its low 16 bits; 0 lets the next update go
// straight on.
RECOMP_FUNC void player_mark_dying(uint8_t* rdram, recomp_context* ctx) {
    const vaddr state = load(rdram, U32(ctx->r4), cr::player_state);
    if (state == 0) return;
    store(rdram, state, ps::death_phase, dp::pause);
    store(rdram, state, ps::death_countdown, static_cast<int16_t>(U32(ctx->r5) & 0xFFFF));
}

// Takes a life and decides what follows. With lives left, a multiplayer player respawns or waits,
// and a single player changes rooms; with none left, it is game over or elimination.
RECOMP_FUNC void player_lose_life(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4) & 0xFF;
    if (n >= character_data::slot_count) return;
    const vaddr c = character_of_slot(n);
    const vaddr state = load(rdram, c, cr::player_state);
    const bool endless = read_u16(rdram, play_options) & option_endless_lives;
    // Endless lives skip only the subtraction. The stat read next must still be above 0 for the
    // player to come back.
    if (!endless) change_stat(rdram, ctx, n, op_take_lives, 1);
    if (stat(rdram, ctx, n, stat_lives) != 0) {
        change_stat(rdram, ctx, n, op_set_life, full_life_points(rdram));
        store(rdram, c, cr::carried, 0);
        if (multiplayer(rdram)) {
            // With mp_wait set the player stays out; no respawn is started from here.
            if (read_s8(rdram, mp_wait) == 0) fn::player_respawn(rdram, ctx, into(c));
            else if (state != 0) store(rdram, state, ps::death_phase, dp::out);
            return;
        }
        // Lets players_room_transfer act on the room change requested below.
        write_u8(rdram, respawn_pending, 1);
        const vaddr bits = read_u32(rdram, progress_bits);
        const bool seen = bits != 0 && (read_u8(rdram, bits + 25) & 4);
        // Without the progress bit, and with a save slot in use, 34 is requested instead of the
        // remembered room. It is one of the two pending values that players_room_transfer passes
        // over.
        if (!seen && read_s8(rdram, save_slot) >= 0) {
            fn::func_1501C730(rdram, ctx, 1u, 34u, 0u, 0u, 0u);
        } else {
            fn::func_1501C730(rdram, ctx, 2u, static_cast<uint32_t>(int32_t{read_s8(rdram, remembered_room)}),
                              uint32_t{read_u8(rdram, remembered_entrance)}, 0u, 0u);
        }
        return;
    }
    if (!multiplayer(rdram)) {
        write_u8(rdram, level_exit_request, 1);
        // Runs while the lives stat is still 0; life and lives are filled up again only
        // afterwards.
        fn::progress_autosave_check(rdram, ctx);
        write_u8(rdram, respawn_pending, 1);
        change_stat(rdram, ctx, n, op_set_life, full_life_points(rdram));
        change_stat(rdram, ctx, n, op_set_lives, static_cast<uint32_t>(int32_t{read_s8(rdram, start_lives)}));
        fn::func_1501C730(rdram, ctx, 1u, 24u, 0u, 0u, 0u);
    } else {
        // One bit per slot, added to those of players eliminated earlier.
        write_u16(rdram, eliminated, read_u16(rdram, eliminated) | static_cast<uint16_t>(1u << n));
    }
    // A player under scripted control is not part of players_left, but does count in
    // players_in_play, which is lowered in either case.
    if (state == 0 || load(rdram, state, ps::scripted_control) == 0) {
        write_u8(rdram, players_left, static_cast<uint8_t>(read_s8(rdram, players_left) - 1));
    }
    if (state != 0) store(rdram, state, ps::death_phase, dp::out);
    write_u8(rdram, players_in_play, static_cast<uint8_t>(read_s8(rdram, players_in_play) - 1));
}

// Rebuilds the player in its own slot: saves what must outlast the old record, removes the
// character, creates it again from its placement, then restores the saved values and resets the
// death fields.
RECOMP_FUNC void player_respawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t s = slot_of_character(c);
    const vaddr old_state = load(rdram, c, cr::player_state);
    // These are read before char_remove because the creation sets up the player state anew. A
    // missing state gives neutral values.
    const int16_t shots = old_state != 0 ? load(rdram, old_state, ps::shots_fired) : int16_t{0};
    const uint8_t last_spawn = old_state != 0 ? load(rdram, old_state, ps::created_ff) : uint8_t{0xFF};
    const uint8_t mark = old_state != 0 ? load(rdram, old_state, ps::created_mark) : uint8_t{0};
    const int8_t keep = load(rdram, c, cr::respawn_keep);
    // -1 stands for no mode, in single player or without a state. It is handed on as a full word,
    // but stored back as the byte 255.
    const int32_t m = multiplayer(rdram) && old_state != 0 ? load(rdram, old_state, ps::mode_byte) : -1;
    // The player in slot s is created from placement s, so the list has to begin with the players'
    // placements.
    const vaddr placement = read_u32(rdram, placement_data::room_placements) + room_placement::size * s;

    if (read_s32(rdram, current_room) == 43) {
        const uint32_t item = stat(rdram, ctx, s, stat_item);
        if (item >= 17 && item <= 32) {
            // Draws again within the same range, 17 to 32. Items up to 28 get type 0x9C, the
            // others 0x9D: a random value of 13 gives 30 and so 0x9D. The type must be written
            // before the creation reads the placement.
            const uint32_t r = 17 + (U32(fn::rand_u32(rdram, ctx)) & 15);
            change_stat(rdram, ctx, s, op_set_item, r);
            store(rdram, placement, room_placement::type, static_cast<uint8_t>(r < 29 ? 0x9C : 0x9D));
        }
    }
    fn::char_remove(rdram, ctx, into(c), 0u);
    // Set around the creation and the camera or entry placement, and cleared once both are done.
    write_u8(rdram, respawn_pending, 1);
    fn::char_init_from_placement(rdram, ctx, ptr(placement), s, 0u, 0u, 0u);

    // Loaded again, since the address read before the removal need not be the one in use now.
    const vaddr state = load(rdram, c, cr::player_state);
    if (state != 0) {
        // These two are back in place before the camera or entry call; the mode byte and the shots
        // follow after it.
        store(rdram, state, ps::created_ff, last_spawn);
        store(rdram, state, ps::created_mark, mark);
    }
    store(rdram, c, cr::respawn_keep, keep);
    if (has_view(rdram, s)) {
        const vaddr camera = read_u32(rdram, camera_array) + camera_record::size * s;
        const uint32_t room = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(read_s32(rdram, current_room))));
        fn::camera_init(rdram, ctx, into(camera), s, room, static_cast<uint32_t>(m));
        fn::iris_off(rdram, ctx, s);
        // The first fade has no duration and blackens the view at once; the second opens it over
        // 30. In the other order the view would end up black.
        fn::fade_start(rdram, ctx, 0u, 0u, 0u, 0u, 1u, s);
        fn::fade_start(rdram, ctx, 0u, 0u, 0u, 30u, 0u, s);
    } else {
        fn::player_place_at_entry(rdram, ctx, into(c), m, 0u);
    }
    write_u8(rdram, respawn_pending, 0);
    if (state != 0) {
        store(rdram, state, ps::death_phase, dp::alive);
        store(rdram, state, ps::death_continue, 0);
        store(rdram, state, ps::death_countdown, int16_t{0});
        store(rdram, state, ps::shots_fired, shots);
        store(rdram, state, ps::trigger[1], 0);
        store(rdram, state, ps::mode_byte, static_cast<uint8_t>(m));
    }
    store(rdram, c, cr::move_flags, load(rdram, c, cr::move_flags) | 0x100);
    store(rdram, c, cr::life, static_cast<uint8_t>(full_life_points(rdram)));
    for (uint32_t i = 0; i < 3; i++) store(rdram, c, cr::creation_marks[i], 0xFF);
    store(rdram, c, cr::default_key, 1);
    store(rdram, c, cr::move_script, 0);
    if (multiplayer(rdram)) {
        // A limited immunity this time, which char_step counts down; the tint timer starts with
        // the same value.
        store(rdram, c, cr::hit_immunity, 150);
        if (state != 0) store(rdram, state, ps::tint_timer, 150);
        if (read_s32(rdram, current_room) == 51) {
            fn::char_script_command(rdram, ctx, s, 120u, 0u, 0u, 0u);
            fn::path_mover_place_char(rdram, ctx, into(c));
        }
    }
}

namespace {
// Selects an entrance for player 0 with redirects followed. The redirect
// flag starts at 0: an entrance without a redirect leaves it unwritten.
struct Selection {
    int16_t pos[3];
    uint8_t yaw;
    uint32_t redirect;
};
Selection select_for_player0(uint8_t* rdram, recomp_context* ctx, uint32_t e) {
    StackFrame frame(rdram, ctx, 0x60);
    // Output fields for the entrance call: position at 0x30, look at 0x38, two bytes at 0x44 and
    // four words from 0x48. Clearing 0x28 bytes covers them all, so a field the call leaves alone
    // reads as 0.
    const vaddr pos = frame.at(0x30), look = frame.at(0x38), bytes = frame.at(0x44), words = frame.at(0x48);
    for (uint32_t i = 0; i < 0x28; i += 4) write_u32(rdram, pos + i, 0);
    fn::room_entrance_select(rdram, ctx, 0u, e, 1u, into(pos), into(look), into(bytes), into(bytes + 1), into(words),
                             into(words + 4), words + 8, into(words + 12));
    return {{read_s16(rdram, pos), read_s16(rdram, pos + 2), read_s16(rdram, pos + 4)}, read_u8(rdram, bytes + 1),
            read_u32(rdram, words + 12)};
}
} // namespace

// contract: 1 word -> v0
RECOMP_FUNC void players_room_transfer(uint8_t* rdram, recomp_context* ctx) {
    const int32_t pending = read_s32(rdram, pending_room);
    // Result 0 means that no transfer was made, and pending_room stays as it is.
    if (read_u8(rdram, respawn_pending) == 0 || pending == 34 || pending == 24) {
        ctx->r2 = 0;
        return;
    }
    write_u32(rdram, pending_room, static_cast<uint32_t>(int32_t{read_s8(rdram, remembered_room)}));
    const Selection s = select_for_player0(rdram, ctx, read_u8(rdram, remembered_entrance));
    // Shifted by one to keep it apart from that 0: an entrance without a redirect gives 1,
    // redirect 1 gives 2.
    ctx->r2 = s.redirect + 1;
}

// contract: 2 words -> none
RECOMP_FUNC void player_respawn_at_entry(uint8_t* rdram, recomp_context* ctx) {
    // Starts the entry scene at an entrance, unless a scene is already running.
    const uint32_t e = U32(ctx->r4);
    if (read_u8(rdram, scene_running) == 1) return;
    const Selection s = select_for_player0(rdram, ctx, e);
    uint32_t scene;
    // Redirect 0 picks scene 1 and redirect 1 picks scene 3. Any other value leaves before the
    // anchor or a flag is written.
    switch (s.redirect) {
        case 0: scene = 1; break;
        case 1: scene = 3; break;
        default: return;
    }
    // Turns 256 steps into 360 degrees with an offset: yaw 64 gives 180, yaw 0 gives 90 and yaw
    // 128 gives 270.
    const float facing = static_cast<float>(static_cast<int32_t>(s.yaw) - 64) * 1.40625f + 180.0f;
    fn::scene_anchor_store(rdram, ctx, static_cast<uint32_t>(int32_t{s.pos[0]}),
                           static_cast<uint32_t>(int32_t{s.pos[1]}), static_cast<uint32_t>(int32_t{s.pos[2]}), facing);
    const uint32_t room = read_u32(rdram, current_room);
    // The scene is started with 37 as the current room, and the real room is put back right after
    // the call.
    write_u32(rdram, current_room, 37);
    write_u8(rdram, entry_scene_busy, 1);
    fn::scene_start(rdram, ctx, 37u, scene, 0u, 0u, 0u);
    write_u8(rdram, entry_scene_started, 1);
    write_u32(rdram, current_room, room);
}

RECOMP_FUNC void eliminated_overlay_draw(uint8_t* rdram, recomp_context* ctx) {
    // The address where the next drawing command goes. It is advanced by 8 for each pair of words
    // and returned, so the caller must continue from the result.
    vaddr g = U32(ctx->r4);
    const uint32_t v = U32(ctx->r5) & 3;
    const auto put = [&](uint32_t w0, uint32_t w1) {
        write_u32(rdram, g, w0);
        write_u32(rdram, g + 4, w1);
        g += 8;
    };
    put(0xDE000000, overlay_setup_dl);
    const uint32_t image = U32(fn::asset_load_inflate(rdram, ctx, 0xD0Fu, nullptr, 3u, 0u));
    put(0xFD180000, image);
    put(0xF5180000, 0x07000000);
    put(0xE6000000, 0);
    put(0xF3000000, 0x07000000 | (1023u << 12) | 128u);  // 1,024 texels, 16 words a row
    put(0xE7000000, 0);
    put(0xF5181000, 0x00080200);
    put(0xF2000000, 0x0007C07C);
    put(0xEF002C3F, 0x0F0A4004);

    // Each view keeps its own size byte between draws. It grows by 4 a draw up to 60 and shrinks
    // by 4 while the view's closing bit is set.
    const vaddr size_at = overlay_size + v;
    uint32_t size = read_u8(rdram, size_at);
    const uint16_t closing = read_u16(rdram, overlay_closing);
    if (closing & (1u << v)) {
        if (size < 4) {
            // Ends the closing and releases the hold in step_with_view. From 60 it takes 15 draws
            // to reach 0, and the sixteenth comes here. The setup commands are already written, so
            // the advanced address is still returned.
            write_u16(rdram, overlay_closing, closing & ~static_cast<uint16_t>(1u << v));
            fn::iris_off(rdram, ctx, v);
            fn::fade_start(rdram, ctx, 0u, 0u, 0u, 120u, 0u, v);
            ctx->r2 = reg_of(g);
            return;
        }
        size -= 4;
    } else {
        size = std::min(size + 4, 60u);
    }
    write_u8(rdram, size_at, static_cast<uint8_t>(size));
    namespace vr = viewport_record;
    const vaddr view = read_u32(rdram, viewports) + vr::size * v;
    // The sum of both edges is twice the centre, and doubling it again below gives quarter pixels.
    // Edges 0 and 320 give 640, which is pixel 160.
    const int32_t x = static_cast<int32_t>(read_f32(rdram, view + vr::left) + read_f32(rdram, view + vr::right));
    const int32_t y = static_cast<int32_t>(read_f32(rdram, view + vr::top) + read_f32(rdram, view + vr::bottom));
    // The added 4 keeps h above 0 even at size 0, so the division below has a valid divisor.
    const int32_t h = static_cast<int32_t>(size) + 4;
    // Each coordinate has 12 bits in the packed words; without the clamp a negative or large value
    // would spill into the neighbouring field.
    const auto coord = [](int32_t q) { return static_cast<uint32_t>(std::clamp(q, 0, 0xFFF)); };
    put(0xE4000000 | coord(2 * x + h) << 12 | coord(2 * y + h), coord(2 * x - h) << 12 | coord(2 * y - h));
    // The step shrinks as the rectangle grows, so the same stretch of the picture covers any size.
    // At size 60, h is 64, the rectangle is 32 pixels wide and the step is 1024; at size 4 it is 4
    // pixels wide with a step of 8192.
    const uint32_t step = 0x20000u / static_cast<uint32_t>(2 * h);
    put(0xE1000000, 0);
    put(0xF1000000, step << 16 | step);
    ctx->r2 = reg_of(g);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(player_mark_dying, 0x1507C8E0, 0),
    GAME_FUNC(players_death_update, 0x1507C8FC, 0),
    GAME_FUNC(player_death_iris_start, 0x1507CD0C, 0),
    GAME_FUNC(func_1507CD64, 0x1507CD64, 0),
    GAME_FUNC(player_respawn, 0x1507D1D8, 0),
    GAME_FUNC(player_lose_life, 0x1507D4F8, 0),
    GAME_FUNC(eliminated_overlay_draw, 0x1507DB6C, 0),
    GAME_FUNC(player_respawn_at_entry, 0x1507DFE4, 0),
    GAME_FUNC(players_room_transfer, 0x1507E114, 0),
};
} // namespace

extern const FunctionTable player_death_functions = functions;

} // namespace game
