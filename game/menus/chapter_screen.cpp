/*
 * Runs one frame of a menu that pages left and right between chapters and up and down through a
 * chapter's unlocked tasks. Its state lives in game memory, so a call reads it, advances it and
 * writes it back. The order matters: the unlocked tasks are found first, then the fade between
 * chapters moves on, then the stick moves a cursor that is clamped to those tasks, and then the
 * rows are drawn. Buttons are read after that, so a left or right press is stored as a request
 * that the next call picks up.
 */
#include <algorithm>
#include <cstdlib>

#include "game/frame.h"
#include "game/menus/match.h"
#include "game/menus/menu_text.h"
#include "game/menus/screens.h"
#include "game/audio/sound_channels.h"
#include "game/scripting/task_progress.h"

namespace game {

namespace fe = frontend;
namespace fr = frontend_record;
namespace sc = screens;

namespace {

constexpr vaddr chapter_title_format = 0x800AB810;
constexpr vaddr saved_extra_task = 0x800BE3DE;  // set by the save code: chapter 8 offers task 3
constexpr uint32_t all_tasks_code = 0x8000;
constexpr uint32_t moved_sound = 1279, chosen_sound = 1280;
// A direction press stores 1 or 2; the next call turns it into 3 or 4 if another chapter has a
// task, and the page fades out while it is 3 or 4.
constexpr int8_t no_request = -1, to_left = 1, to_right = 2, leaving_left = 3, leaving_right = 4;
constexpr int32_t row_step = 11, lead_rows = 3;

// The code bit that unlocks a chapter's first task, by chapter (0 = none).
constexpr uint32_t first_task_codes[sc::chapters] = {0, 0, 1u << 26, 1u << 25, 1u << 24, 0x4000, 0x1000, 0x4, 0x2};

struct Tasks {
    uint32_t mask = 0;
    int32_t count = 0;
};

// C++ keeps the sign of a remainder, so n is added before a second remainder: -1 becomes n - 1 and
// n becomes 0.
int32_t wrapped_chapter(int32_t c) {
    constexpr int32_t n = sc::chapters;
    return (c % n + n) % n;
}

int32_t task_entries(uint8_t* rdram, int32_t chapter) { return read_s8(rdram, sc::chapter_task_counts + static_cast<uint32_t>(chapter)); }

Tasks unlocked(uint8_t* rdram, recomp_context* ctx, int32_t chapter) {
    const uint32_t codes = read_u32(rdram, sc::code_bits);
    Tasks t;
    if ((codes & all_tasks_code) != 0) t.mask = 0xFFFFFFFF;
    if ((codes & first_task_codes[chapter]) != 0) t.mask |= 1;
    StackFrame frame(rdram, ctx, 16);
    const vaddr table = U32(fn::progress_table_load(rdram, ctx, chapter, into(frame.at(0))));
    if (chapter == 0) t.mask |= 1;
    // Without a table the mask built from the codes is dropped and just task 0 is offered.
    if (table == 0) return {1, 1};
    // The mask has a bit per task: entries past the 32nd are never offered.
    const int32_t queried = std::min(task_entries(rdram, chapter) - 1, 32);
    // This loop counts bits below `queried`, so a mask of all ones still gives a count that fits
    // the chapter. Whoever walks the mask has to stop after `count` set bits.
    for (int32_t i = 0; i < queried; i++) {
        if (fn::progress_table_query(rdram, ctx, chapter, i, into(frame.at(4)), nullptr) != 0) t.mask |= 1u << i;
        if ((t.mask >> i & 1) != 0) t.count++;
    }
    fn::progress_table_free(rdram, ctx);
    if (chapter == 8 && read_u8(rdram, saved_extra_task) != 0 && (t.mask & 0x8) == 0) {
        t.mask |= 0x8;
        t.count++;
    }
    return t;
}

// The chapter shown now, or the next one in the last direction that has a
// task (chapter 0 always has one, so the search ends).
Tasks search(uint8_t* rdram, recomp_context* ctx, int32_t& chapter) {
    Tasks t = unlocked(rdram, ctx, chapter);
    for (uint32_t tries = 1; t.count == 0 && tries < sc::chapters; tries++) {
        chapter = wrapped_chapter(chapter + read_s8(rdram, sc::continue_direction));
        t = unlocked(rdram, ctx, chapter);
    }
    return t;
}

// Tasks are numbered from 1 across the chapters: with counts of 3 and 5 in the first two, chapter
// 2 starts at 9. The update uses the number as an index into the extra texts.
int32_t first_task_number(uint8_t* rdram, int32_t chapter) {
    int32_t n = 1;
    for (int32_t c = 0; c < chapter; c++) n += task_entries(rdram, c);
    return n;
}

int32_t clamp_alpha(int32_t a) { return a >= 250 ? 255 : std::clamp(a, 0, 255); }

} // namespace

RECOMP_FUNC void chapter_screen_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = read_u32(rdram, fe::record);
    if (r == 0) return;
    const int32_t ticks = read_s32(rdram, fe::frame_ticks);
    const int32_t start = wrapped_chapter(read_s8(rdram, sc::continue_chapter));
    int32_t chapter = start;
    int8_t request = read_s8(rdram, fe::screen_fade_request);
    if (request == to_left || request == to_right) {
        const int8_t direction = request == to_left ? -1 : 1;
        chapter = wrapped_chapter(chapter + direction);
        // Stored before the search, because search reads the direction from memory to step past
        // chapters without tasks.
        write_u8(rdram, sc::continue_direction, static_cast<uint8_t>(direction));
    }
    Tasks tasks = search(rdram, ctx, chapter);
    if (request == to_left || request == to_right) {
        // Back at the start, so no other chapter has a task and no fade begins.
        if (chapter == start) {
            request = no_request;
        } else {
            // The old chapter stays on screen while it fades out.
            request = request == to_left ? leaving_left : leaving_right;
            chapter = start;
            tasks = search(rdram, ctx, chapter);
        }
    }

    int32_t alpha = read_u8(rdram, fe::screen_alpha);
    if (request > 0) {
        alpha -= 32 * ticks;
        if (alpha <= 0) {
            alpha = 0;
            const int8_t direction = request == leaving_left ? -1 : 1;
            // Moves one chapter; the next call's search steps on past empty ones in the stored
            // direction. For the rest of this call the task list is still the old chapter's, which
            // goes unseen because alpha is 0.
            chapter = wrapped_chapter(chapter + direction);
            write_u8(rdram, sc::continue_direction, static_cast<uint8_t>(direction));
            request = no_request;
        }
    } else {
        alpha = std::min(alpha + 32 * ticks, 255);
    }
    write_u8(rdram, fe::screen_alpha, static_cast<uint8_t>(alpha));
    write_u8(rdram, fe::screen_fade_request, static_cast<uint8_t>(request));
    write_u8(rdram, sc::continue_chapter, static_cast<uint8_t>(chapter));
    // Two full alphas give 255 * 255 >> 8 = 254, so the top values are lifted to 255.
    int32_t shown = (alpha * read_u8(rdram, fe::alpha)) >> 8;
    if (shown >= 254) shown = 255;

    // The stick is read as held: a push moves a row, the scroll's way back
    // to 0 makes the next move wait five frames.
    int32_t scroll = read_s8(rdram, sc::continue_scroll);
    scroll = scroll > 0 ? std::max(scroll - 2, 0) : std::min(scroll + 2, 0);
    int32_t cursor = read_s8(rdram, sc::continue_cursor);
    uint32_t sound = 0;
    if (scroll == 0 && alpha == 255) {
        const int8_t stick_y = read_s8(rdram, fe::pad_state + 3);
        if (stick_y <= -50 || stick_y >= 50) {
            write_u8(rdram, sc::continue_prev_cursor, static_cast<uint8_t>(cursor));
            cursor += stick_y <= -50 ? 1 : -1;
            // In a list of six or more this makes the rows slide: a move down shifts them 11 up,
            // and the scroll of -10 first takes 10 of that back.
            scroll = stick_y <= -50 ? -10 : 10;
            sound = moved_sound;
        }
    }
    // A push past either end, or a cursor left over from a longer list, is brought back into range
    // without sound or slide.
    if (cursor < 0 || cursor >= tasks.count) {
        cursor = std::clamp(cursor, 0, std::max(tasks.count - 1, 0));
        scroll = 0;
        sound = 0;
    }
    write_u8(rdram, sc::continue_scroll, static_cast<uint8_t>(scroll));
    write_u8(rdram, sc::continue_cursor, static_cast<uint8_t>(cursor));

    const MenuText text{rdram, ctx};
    text.colour({255, 255, 255}, U32(shown));
    text.print(148, 77, 0x81, chapter_title_format, 66 + chapter);

    // The unlocked tasks in ascending order.
    int32_t list[32];
    for (int32_t i = 0, k = 0; i < 32 && k < tasks.count; i++) {
        if ((tasks.mask >> i & 1) != 0) list[k++] = i;
    }
    const int32_t n = tasks.count;
    int32_t y0 = 47, bottom = row_step * n;
    // Short lists stand still with their first task at 47 + 33 = 80. From six tasks on, five rows
    // fit the window, and from cursor 2 the list moves so that the chosen row rests at 69 + 33 =
    // 102.
    if (n >= 6) {
        y0 = std::min(69 - row_step * cursor - scroll, 47);
        bottom = 55;
    }
    text.colour({255, 0, 0}, U32(shown));
    const vaddr colour = sc::chapter_colours + 3 * static_cast<uint32_t>(chapter);
    const vaddr extra = read_u32(rdram, frontend_bank::extra_texts);
    const int32_t first_number = first_task_number(rdram, chapter);
    const int32_t prev = read_s8(rdram, sc::continue_prev_cursor);
    uint32_t pulse = read_u8(rdram, sc::continue_pulse);
    // The lead rows are not drawn but still reach the cursor code below, so a resting pulse
    // advances once per visit: with one task, all seven visits add the ticks.
    for (int32_t j = 0; n > 0 && j < n + 2 * lead_rows; j++) {
        // Lead-in and trailing visits wrap round the list.
        const int32_t p = ((j - lead_rows) % n + n) % n;
        const int32_t s = y0 + row_step * j;
        int32_t k = 128;
        if (p == cursor) {
            k = 255 - std::abs(12 * scroll);
            if (k == 255) {
                const uint32_t w = (2 * pulse) & 0x7F;
                // A triangle wave: w climbs to 62, then 127 - w falls from 63, so k runs from 192
                // to 255 and back. The reset to 31 below gives 254, so the pulse starts near full
                // brightness after a slide.
                k = 192 + static_cast<int32_t>(w >= 64 ? 127 - w : w);
                pulse += U32(ticks);
            } else {
                pulse = 31;
            }
            write_u8(rdram, sc::continue_task, static_cast<uint8_t>(list[p]));
        } else if (p == prev) {
            // The row just left dims as the new one brightens: 224 against 159 at scroll 8, 128
            // against 255 at rest.
            k = std::abs(12 * scroll) + 128;
        }
        const bool task_row = j >= lead_rows && j < n + lead_rows;
        if (!task_row || s < 70 || s > bottom + 79) continue;
        int32_t a = 255;
        if (s < 80) a = 25 * s - 1750;
        if (s > bottom + 70 && s < bottom + 80) a = 25 * (bottom - s + 10) + 1750;
        a = std::min(clamp_alpha(a), shown);
        const uint32_t number = U32(first_number + list[p]);
        if (extra == 0 || number >= frontend_bank::extra_entries) continue;
        text.colour({read_u8(rdram, colour) * U32(k) >> 8, read_u8(rdram, colour + 1) * U32(k) >> 8,
                     read_u8(rdram, colour + 2) * U32(k) >> 8},
                    U32(a));
        text.print(148, s + 15, 0x81, read_u32(rdram, extra + 4 * number));
    }
    write_u8(rdram, sc::continue_pulse, static_cast<uint8_t>(pulse));

    if (alpha == 255) {
        const uint16_t input = read_u16(rdram, r + fr::input);
        if ((input & menu_input::left) != 0) {
            write_u8(rdram, fe::screen_fade_request, to_left);
            sound = moved_sound;
        } else if ((input & menu_input::right) != 0) {
            write_u8(rdram, fe::screen_fade_request, to_right);
            sound = moved_sound;
        }
        // The cursor's row wrote continue_task in the loop above; 0xFF is taken as no task to
        // start.
        if ((input & menu_input::confirm) != 0 && read_u8(rdram, sc::continue_task) != 0xFF) {
            write_u8(rdram, fe::screen, fe::fade_out_screen);
            write_u32(rdram, fe::deferred_action, fn::game_continue_task.address);
            write_u8(rdram, fe::fade_speed, 3);
            sound = chosen_sound;
        }
    }
    if (sound != 0) fn::sound_play(rdram, ctx, sound, 18000, 64, 0, 0);
}

} // namespace game
