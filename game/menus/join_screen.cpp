/*
 * Runs the page where controllers join a match and choose figures, and puts those figures on the
 * stage. Each update applies START presses to a participant table sorted by controller, then moves
 * the joined players' choices and marks the remaining entries empty. Controllers and figure kinds
 * sit in parallel tables indexed by participant, whereas the stage figures are indexed by
 * controller, so a figure keeps its place when the table shifts. Changed choices go to
 * frontend_figure_create, which replaces the character in that slot; the figures are removed once
 * the page has faded out.
 */
#include <algorithm>

#include "game/frame.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/menus/match.h"
#include "game/menus/menu_text.h"
#include "game/menus/screens.h"
#include "game/menus/setup_screens.h"
#include "game/kit.h"
#include "game/audio/sound_channels.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_life.h"
#include "game/characters/placements.h"
#include "game/player/player_state.h"

namespace game {

namespace fe = frontend;
namespace fr = frontend_record;
namespace m = match;

namespace {

constexpr vaddr room_placements = 0x800D20FC;  // word: the room's 48-byte placement records
constexpr vaddr choose_figure_format = 0x800AB854;
constexpr uint16_t start_button = 0x1000;
constexpr uint32_t entered_sound = 1280;
constexpr uint32_t figure_placement_id = 16;
constexpr uint8_t player_types[] = {0, 128};
constexpr uint8_t tall_type = 83, numbered_type = 59, figure_station = 7;

// Extra figure kinds that accepted codes allow: code bit, kinds.
constexpr struct {
    // bit is a position in the code word, while kinds is a mask with one bit per figure kind: code
    // bit 6 with 0x30 allows kinds 4 and 5.
    uint32_t bit, kinds;
} code_figures[] = {{4, 0x00010000}, {5, 0x00008000}, {6, 0x00000030}, {7, 0x000043C0},
                    {8, 0x000E0800}, {16, 0x0000000A}, {17, 0x00300000}};

int32_t entry(uint8_t* rdram, int32_t p) { return read_s8(rdram, m::participant_table + static_cast<uint32_t>(p)); }
// Writes both parallel tables, so a controller and its figure move together. The figure table has
// only figure_slots entries; a participant past it gets a controller alone, and figure_of answers
// 0 for it.
void set_entry(uint8_t* rdram, int32_t p, int32_t controller, int32_t figure) {
    write_u8(rdram, m::participant_table + static_cast<uint32_t>(p), static_cast<uint8_t>(controller));
    if (p < static_cast<int32_t>(setup::figure_slots)) {
        write_u8(rdram, setup::figure_kinds + static_cast<uint32_t>(p), static_cast<uint8_t>(figure));
    }
}
int32_t figure_of(uint8_t* rdram, int32_t p) {
    return p < static_cast<int32_t>(setup::figure_slots) ? read_s8(rdram, setup::figure_kinds + static_cast<uint32_t>(p)) : 0;
}
vaddr stage_figure(uint8_t* rdram, uint32_t slot) { return read_u32(rdram, setup::frontend_figures + 4 * slot); }

// Clears each word after removing its character, so no later call removes the same character
// again.
void remove_figures(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t s = 0; s < setup::figure_slots; s++) {
        if (const vaddr f = stage_figure(rdram, s); f != 0) {
            fn::char_remove(rdram, ctx, into(f), 1);
            write_u32(rdram, setup::frontend_figures + 4 * s, 0);
        }
    }
}

// What the current match kind permits: the step requested on confirm, a mask with one bit per
// figure kind, and the defaults, whose absence also turns off choosing.
struct FigureRules {
    int8_t next_step;
    uint32_t allowed;
    vaddr defaults;  // default figure per controller, 0 for team kinds
};
FigureRules figure_rules(uint8_t* rdram) {
    const int8_t layout = read_s8(rdram, match_kind_record(rdram) + m::kind_team_layout);
    // A layout of 0 or more is a team kind: all figure kinds are allowed and there are no
    // defaults.
    if (layout >= 0) return {setup::team_step, (1u << setup::figure_kind_count) - 1, 0};
    // A negative layout encodes a table row: -1 is row 0 and -2 is row 1. Both tables have 4-byte
    // rows, one mask word or one default byte per controller.
    const uint32_t n = static_cast<uint32_t>(-1 - layout);
    uint32_t allowed = read_u32(rdram, setup::kind_figure_masks + 4 * n);
    const uint32_t codes = read_u32(rdram, screens::code_bits);
    for (const auto& c : code_figures) {
        // Accepted codes only add kinds; they never take away one that the row already allows.
        if ((codes >> c.bit & 1) != 0) allowed |= c.kinds;
    }
    return {setup::computer_step, allowed, setup::kind_default_figures + 4 * n};
}

int32_t wrap_figure(int32_t f) {
    const int32_t n = static_cast<int32_t>(setup::figure_kind_count);
    // In C++ the remainder of a negative number is negative, so n is added before the second
    // remainder. With 10 kinds, -1 becomes 9 and 10 becomes 0.
    return (f % n + n) % n;
}

// START on controllers 2 and up joins (keeping the table sorted by
// controller) or leaves. Returns true when a joining controller still has a
// figure on the stage, so every figure is made again.
bool join_or_leave(uint8_t* rdram, const FigureRules& rules, int32_t controllers) {
    bool renew = false;
    // The loop starts at 1, so controller 0 can neither join nor leave here.
    for (int32_t k = 1; k < controllers; k++) {
        if ((read_u16(rdram, fe::pad_pressed + 2 * static_cast<uint32_t>(k)) & start_button) == 0) continue;
        int32_t joined = read_s8(rdram, fe::joined_count);
        // at stops at the first entry not below k, which is either k's own entry or the place to
        // insert it. With 0 and 2 joined, controller 1 gets place 1 and the table becomes 0, 1, 2.
        int32_t at = 0;
        while (at < joined && entry(rdram, at) < k) at++;
        if (at < joined && entry(rdram, at) == k) {
            // Leaving moves the later entries down, figures included. The old last entry stays
            // until the update marks it empty.
            for (int32_t p = at; p + 1 < joined; p++) set_entry(rdram, p, entry(rdram, p + 1), figure_of(rdram, p + 1));
            joined--;
        } else {
            // Copies from the end downward, so no entry is overwritten before it has been moved.
            for (int32_t p = joined; p > at; p--) set_entry(rdram, p, entry(rdram, p - 1), figure_of(rdram, p - 1));
            // Team kinds have no default table, so the controller's number is stored as its
            // figure.
            const int32_t figure = rules.defaults != 0 ? read_s8(rdram, rules.defaults + static_cast<uint32_t>(k)) : k;
            set_entry(rdram, at, k, figure);
            joined++;
            // Leaving does not take the figure off the stage, so a controller that rejoins may
            // still have one of its earlier choice there.
            renew |= stage_figure(rdram, static_cast<uint32_t>(k)) != 0;
        }
        write_u8(rdram, fe::joined_count, static_cast<uint8_t>(joined));
    }
    return renew;
}

} // namespace

RECOMP_FUNC void join_screen_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = read_u32(rdram, fe::record);
    if (r == 0) return;
    const SetupPageFade fade = setup_page_fade(rdram);
    if (fade.done) {
        remove_figures(rdram, ctx);
        return;
    }
    const uint32_t a = static_cast<uint32_t>(fade.alpha);
    const MenuText text{rdram, ctx};
    text.colour({255, 255, 255}, a);
    const FigureRules rules = figure_rules(rdram);
    // At station 7 only controllers 0 and 1 are considered for joining.
    const int32_t controllers = read_s8(rdram, r + fr::in_view) == figure_station ? 2 : 4;

    // The flag is cleared on each update and set again only while choosing, so it does not outlast
    // a change of match kind.
    write_u8(rdram, setup::figure_choice_on, 0);
    const bool choosing = rules.defaults != 0 && read_s8(rdram, match_kind_record(rdram) + m::kind_default_character) != 8;
    if (choosing) {
        // Controller 0 never passes through the joining code, so its figure is made here whenever
        // slot 0 is empty.
        if (stage_figure(rdram, 0) == 0) fn::frontend_figure_create(rdram, ctx, 0u, figure_of(rdram, 0));
        text.print(148, 155, 1, choose_figure_format, 26);
        write_u8(rdram, setup::figure_choice_on, 1);
    }
    // The test on the fade comes first, so START presses count only when the page is fully
    // visible.
    const bool renew = a == 255 && join_or_leave(rdram, rules, controllers);

    const int32_t joined = read_s8(rdram, fe::joined_count);
    for (int32_t p = 0; p < joined; p++) {
        // Each joined participant gets its own index as team, even when no figure is being chosen.
        write_u8(rdram, m::player_team_table + static_cast<uint32_t>(p), static_cast<uint8_t>(p));
        if (!choosing) continue;
        const int32_t c = entry(rdram, p);
        // c indexes both the pad flags and the stage slots, so an entry outside 0 to 3 is passed
        // over.
        if (c < 0 || c > 3) continue;
        const uint16_t flags = read_u16(rdram, r + fr::pad_flags + 2 * static_cast<uint32_t>(c));
        const int32_t before = figure_of(rdram, p);
        int32_t f = before;
        const bool back = (flags & menu_input::left) != 0;
        if ((flags & menu_input::right) != 0) {
            f = wrap_figure(f + 1);
        } else if (back) {
            f = wrap_figure(f - 1);
        }
        // Past the kinds this game does not allow, in the direction pressed
        // (a mask without any allowed kind leaves the choice as it is).
        for (uint32_t tries = 0; (rules.allowed >> f & 1) == 0 && tries < setup::figure_kind_count; tries++) {
            // With only kinds 0 and 3 allowed, right from 0 goes through 1 and 2 to 3. Without a
            // press the search runs forward, so a stored kind that is not allowed is replaced even
            // without input.
            f = wrap_figure(f + (back ? -1 : 1));
        }
        if ((rules.allowed >> f & 1) == 0) f = before;
        // renew makes the figures again for the joined players even where the choice is unchanged.
        if (f != before || renew) {
            set_entry(rdram, p, c, f);
            fn::frontend_figure_create(rdram, ctx, c, f);
        }
    }
    // A negative count is raised to 0 before the conversion; as an unsigned number it would be
    // huge and the loop would clear nothing.
    for (uint32_t i = static_cast<uint32_t>(std::max(joined, 0)); i < m::participants; i++) {
        write_u8(rdram, m::participant_table + i, static_cast<uint8_t>(m::empty));
    }
    const uint16_t input = read_u16(rdram, r + fr::input);
    if (a == 255 && (input & menu_input::confirm) != 0) {
        write_u8(rdram, fe::fade_speed, 8);
        fn::sound_play(rdram, ctx, entered_sound, 32000, 64, 0, 0);
        write_u8(rdram, fe::screen_fade_request, static_cast<uint8_t>(rules.next_step));
    }
    // B pressed with A on one frame has the last word: the page goes back.
    if (a == 255 && (input & menu_input::back) != 0) {
        write_u8(rdram, fe::screen_fade_request, static_cast<uint8_t>(setup::kind_step));
        write_u8(rdram, fe::menu_cursor, 0);
    }
    // Only the back bit is consumed, and at any fade level, so a press during the fade is dropped.
    // The word is read again to keep changes made since input was taken.
    write_u16(rdram, r + fr::input, read_u16(rdram, r + fr::input) & ~menu_input::back);
}

// Replaces the figure in slot s with one of the given kind. The old one is removed and its word
// cleared first, so the early returns below leave the slot empty and not pointing at a removed
// character.
RECOMP_FUNC void frontend_figure_create(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t s = U32(ctx->r4);
    const uint32_t kind = U32(ctx->r5);
    if (s >= setup::figure_slots) return;
    if (const vaddr old = stage_figure(rdram, s); old != 0) {
        fn::char_remove(rdram, ctx, into(old), 1);
        write_u32(rdram, setup::frontend_figures + 4 * s, 0);
    }
    // Each slot has its own placement in the room: slot 0 looks for id 16 and slot 3 for id 19.
    const int32_t index = S32(fn::room_placement_index(rdram, ctx, figure_placement_id + s));
    // A room without the figure's placement has no stage to stand on.
    if (index < 0) return;
    const vaddr placement = read_u32(rdram, room_placements) + 48 * static_cast<uint32_t>(index);
    const vaddr r = read_u32(rdram, fe::record);
    // At station 7 the positions shift by one, so slots 0 and 1 stand at positions 1 and 2.
    const uint32_t spot = s + (r != 0 && read_s8(rdram, r + fr::in_view) == figure_station ? 1 : 0);
    const vaddr position = setup::figure_positions + 8 * spot;
    const vaddr figure = setup::figure_kind_table + 8 * kind;
    const uint8_t type = read_u8(rdram, figure + 5);
    // The room's own placement record is rewritten in place, which must happen before its address
    // goes to char_init_from_placement.
    write_u8(rdram, placement + 0x4, type);
    write_u16(rdram, placement + 0x6, read_u16(rdram, position));
    // The kind's signed byte adjusts the position's second coordinate: 100 with -5 gives 95.
    write_u16(rdram, placement + 0x8, static_cast<uint16_t>(read_s16(rdram, position + 2) + read_s8(rdram, figure + 4)));
    write_u16(rdram, placement + 0xA, read_u16(rdram, position + 4));
    write_u8(rdram, placement + 0xC, read_u8(rdram, position + 6));
    write_u8(rdram, placement + 0xD, type == tall_type ? 36 : 14);

    const uint32_t slot = U32(fn::char_init_from_placement(rdram, ctx, ptr(placement), index, 0, 0, 0));
    if (slot == 0) return;
    // The returned slot counts from 1, with 0 meaning no character, so the record index is one
    // less.
    const vaddr c = m::character_records + character_record::size * (slot - 1);
    write_u32(rdram, setup::frontend_figures + 4 * s, c);
    write_u16(rdram, c + 0x2F8, read_u16(rdram, c + 0x2F8) | 0x0003);
    write_u8(rdram, c + 0x05, 7);
    const uint32_t scale = read_u32(rdram, figure);
    write_u32(rdram, c + 0x14C, scale);
    write_u32(rdram, c + 0x150, scale);
    const uint8_t own_type = read_u8(rdram, c + 0x04);
    // The type is read from the new character's record, not from the placement; only types 0 and
    // 128 get a player block.
    if (std::ranges::find(player_types, own_type) != std::end(player_types)) {
        // The figure's player block lives as long as the room; a full heap
        // stops the game.
        const vaddr block = heap::alloc(rdram, ctx, {.size = player_state::size, .owner = heap::Owner::level});
        // The block is zeroed before the character points to it.
        fn::bzero(rdram, ctx, into(block), S32(player_state::size));
        write_u32(rdram, c + m::char_player_state, block);
    }
    // Characters of this type carry their slot number counted from 1, so slot 0 stores 1.
    if (type == numbered_type) write_u8(rdram, c + 0x68, static_cast<uint8_t>(s + 1));
    fn::func_15083384(rdram, ctx, into(c), read_u8(rdram, figure + 6));
    fn::char_set_animation(rdram, ctx, into(c), 15, 1.0f, 0.0f, 0.0f, 0.0f, 0);
}

// Clears the words without calling char_remove, unlike remove_figures. A character still in the
// room would stay there with no slot pointing to it.
RECOMP_FUNC void frontend_figures_forget(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t s = 0; s < setup::figure_slots; s++) write_u32(rdram, setup::frontend_figures + 4 * s, 0);
    write_u8(rdram, setup::figures_room_flag, 0);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(join_screen_update, 0x151E0B70, 0),
    GAME_FUNC(frontend_figure_create, 0x151E7F60, 0),
    GAME_FUNC(frontend_figures_forget, 0x151E81EC, 0),
};
} // namespace

extern const FunctionTable join_screen_functions = functions;

} // namespace game
