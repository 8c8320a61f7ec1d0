// The player character in photo mode: idle poses played from the game's own
// animations, a frame stepped by hand, hats and held items from the game's
// attach sets, and hiding. Everything is put back at close.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game/characters/anim_state.h"
#include "game/characters/character_life.h"
#include "game/chardraw/draw_pass.h"
#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/photo_mode.h"
#include "host/hooks/scratch_call.h"
#include "host/hooks/switches.h"
#include "photo_state.h"

namespace fennik {
namespace photo {

namespace {

// CharacterRecord fields.
constexpr uint32_t in_use = 0x00;
constexpr uint32_t visibility = 0x4C;
constexpr uint32_t owner = 0x65;
constexpr uint32_t animation = 0x84;
constexpr uint32_t frame = 0xB4;
constexpr uint32_t player_block = 0x31C;
// PlayerState fields.
constexpr uint32_t block_half_frame = 0x5A;
constexpr uint32_t block_frame = 0x1DC;

constexpr uint32_t drawn_slots = 25;
constexpr int owner_links = 8;
constexpr float hidden_visibility = 0.001f;

// seconds is the length of one play and repeats the number of plays: {0x89, 1.8f, 2} runs twice,
// 3.6 seconds in all, before the next step.
struct PoseStep {
    uint32_t animation;
    float seconds; // 0: never ends
    int repeats;
};
// Pose n sits at index n - 1, because pose 0 stands for the animation the player had before. A
// null name makes pose_text fall back to a number.
struct Pose {
    const char* name;
    // Unfilled entries are zero, and their animation 0 ends the list. A pose that used all six
    // would end by the index test in pose_tick.
    PoseStep steps[6];
};
// Poses 1 to 19; a step with animation 0 ends the list.
const Pose poses[19] = {
    {nullptr, {{0x26, 0.0f, 1}}},
    {"Drunk", {{0xAB, 2.2f, 1}}},
    {nullptr, {{0x87, 2.0f, 1}, {0x89, 1.8f, 2}, {0xBB, 1.3f, 1}, {0x88, 1.3f, 2}, {0x8A, 1.0f, 1}}},
    {nullptr, {{0x171, 1.0f, 1}, {0x172, 0.6f, 3}, {0x174, 1.0f, 1}, {0x17A, 1.0f, 1}, {0x173, 0.7f, 1}}},
    {nullptr, {{0x5E, 2.2f, 1}, {0x5F, 2.0f, 1}, {0xB3, 3.3f, 1}, {0xFA, 2.0f, 1}, {0x60, 3.7f, 1}}},
    {nullptr, {{0x67, 1.0f, 1}, {0x73, 5.0f, 1}, {0x86, 0.8f, 1}}},
    {nullptr, {{0x55, 1.4f, 1}, {0x57, 3.4f, 1}, {0x56, 1.0f, 1}}},
    {nullptr, {{0x04, 1.8f, 2}, {0x03, 2.0f, 1}}},
    {nullptr, {{0x49, 1.5f, 1}, {0x47, 6.0f, 1}}},
    {nullptr, {{0x25, 4.1f, 1}}},
    {nullptr, {{0x83, 2.0f, 1}}},
    {nullptr, {{0x82, 2.4f, 1}}},
    {nullptr, {{0x9A, 3.3f, 1}}},
    {nullptr, {{0x9B, 6.6f, 1}}},
    {nullptr, {{0x81, 2.2f, 1}}},
    {nullptr, {{0x29, 1.5f, 1}}},
    {nullptr, {{0x11, 1.9f, 1}}},
    {nullptr, {{0x0D, 1.9f, 1}}},
    {nullptr, {{0x0E, 1.3f, 1}}},
};
// Has to equal the size of poses: it is the upper limit for the test switch and the total that
// pose_text shows.
constexpr int pose_count = 19;

struct Wearable {
    int set; // the game's attach set; 0: nothing
    const char* name;
};
const Wearable hats[hat_count] = {{0, "None"},           {35, "Army Helmet"},  {23, "Gas Mask"}, {60, "Bat Cap"},
                                  {119, "Green Mohawk"}, {120, "Red Mohawk"}, {124, "Wolf Hat"}};
const Wearable held_items[held_item_count] = {
    {0, "Nothing"}, {22, "Shotgun"}, {130, "Rifle"}, {89, "Bazooka"}, {1, "Club"}};

TextSwitch test_pose{"FENNIK_TEST_PHOTO_POSE"};

// Records lie one after another from the player's, which is slot 0. The slot is not checked here.
uint32_t record_of(uint32_t slot) { return player_record + game_ram::character_record_size * slot; }

// The player's PlayerState block, or 0 when it has none in console RAM.
uint32_t player_state_block(uint8_t* rdram) {
    const uint32_t block = game::read_u32(rdram, player_record + player_block);
    // The range reaches to the end of the float at 0x1DC, the furthest field used, so the callers
    // can read and write both fields once the block is not 0.
    return game::in_ram(block, block_frame + 4) ? block : 0;
}

// The animation started on the player at its first frame, at the normal
// rate and with no blend.
void start_animation(uint8_t* rdram, recomp_context* ctx, int id) {
    call_game_on_scratch(rdram, ctx, [id](uint8_t* ram, recomp_context* c) {
        game::fn::char_set_animation(ram, c, game::into(player_record), static_cast<uint32_t>(id), 1.0f, 0.0f, 0.0f,
                                     0.0f, 0u);
        return 0u;
    });
}

// The frame is kept in up to three places that must agree: a float in the record, a float in the
// block and a whole number of half frames in the block. For 12.75 the floats get 12.75 and the
// half frames 25, from 25.5 cut down.
void set_frame(uint8_t* rdram, float value) {
    game::write_f32(rdram, player_record + frame, value);
    if (const uint32_t block = player_state_block(rdram); block != 0) {
        game::write_f32(rdram, block + block_frame, value);
        game::write_u16(rdram, block + block_half_frame, static_cast<uint16_t>(truncate_to_int(value + value)));
    }
}

// Rebuilds the drawing pose of the player and of everything it owns.
void redraw(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t slot = 0; slot < drawn_slots; slot++) {
        // Slot 0 counts as owned by the player, so this one test lets through both the player and
        // what he holds or wears.
        if (game::read_u32(rdram, record_of(slot) + in_use) == 0 || !is_owned_by_player(rdram, slot)) continue;
        // The call works on the interrupted routine's registers, so they are put back after each
        // slot.
        const recomp_context saved = *ctx;
        game::fn::char_draw_prepare(rdram, ctx, game::into(record_of(slot)), slot);
        *ctx = saved;
    }
}

// Saves only once until restore_pose clears the flag. Whatever changes the animation or frame must
// call this first, or a posed state would be saved as the original.
void remember(uint8_t* rdram) {
    PhotoState& s = state();
    if (s.pose_remembered) return;
    s.remembered_animation = game::read_u16(rdram, player_record + animation);
    s.remembered_frame = game::read_f32(rdram, player_record + frame);
    const uint32_t block = player_state_block(rdram);
    s.remembered_block_half = block != 0 ? game::read_u16(rdram, block + block_half_frame) : 0;
    s.pose_remembered = true;
}

// Needs a pose of 1 or more, as pose 0 has no steps.
void start_step(uint8_t* rdram, recomp_context* ctx) {
    PhotoState& s = state();
    start_animation(rdram, ctx, static_cast<int>(poses[s.pose - 1].steps[s.pose_step].animation));
    set_frame(rdram, 0.0f);
    s.pose_elapsed = 0.0f;
}

} // namespace

uint32_t attach_to_player(uint8_t* rdram, recomp_context* ctx, int set) {
    return call_game_on_scratch(rdram, ctx, [set](uint8_t* ram, recomp_context* c) {
        return game::fn::char_attach(ram, c, game::into(player_record), static_cast<uint32_t>(set), 0.0f, 0u);
    });
}

void detach_from_player(uint8_t* rdram, recomp_context* ctx, int set) {
    call_game_on_scratch(rdram, ctx, [set](uint8_t* ram, recomp_context* c) {
        game::fn::char_detach(ram, c, game::ptr(player_record), static_cast<uint32_t>(set));
        return 0u;
    });
}

// Pose 0 goes back to the remembered animation and frame but leaves the memory in place, so
// restore_pose still works at close. Motion is switched on for either choice.
void apply_pose(uint8_t* rdram, recomp_context* ctx) {
    PhotoState& s = state();
    remember(rdram);
    if (s.pose > 0) {
        s.pose_step = 0;
        s.step_repeats = 0;
        start_step(rdram, ctx);
    } else {
        start_animation(rdram, ctx, s.remembered_animation);
        set_frame(rdram, s.remembered_frame);
    }
    s.motion_playing = true;
    std::printf("[photo] pose %d (anim %X)\n", s.pose, game::read_u16(rdram, player_record + animation));
}

void pose_tick(uint8_t* rdram, recomp_context* ctx, float dt) {
    PhotoState& s = state();
    if (!s.motion_playing) return;
    remember(rdram);
    // dt is in seconds and the animation runs at 30 frames a second, so a tick of 1/60 moves it by
    // half a frame.
    set_frame(rdram, player_frame(rdram) + dt * 30.0f);
    if (s.pose > 0) {
        s.pose_elapsed += dt;
        const PoseStep* steps = poses[s.pose - 1].steps;
        const PoseStep& current = steps[s.pose_step];
        // A length of 0 never passes this test, so such a step plays on with its frame still
        // rising.
        if (current.seconds > 0.0f && s.pose_elapsed >= current.seconds) {
            // In pose 3 the second step {0x89, 1.8f, 2} first reaches a count of 1 and starts
            // over; at 2 the count is cleared and 0xBB follows. After the fifth step the next
            // animation is 0, so the pose begins again at step 0.
            if (++s.step_repeats >= current.repeats) {
                s.step_repeats = 0;
                const int next = s.pose_step + 1;
                // The index is tested before the read, so steps[6] is never touched.
                s.pose_step = next < 6 && steps[next].animation != 0 ? next : 0;
            }
            start_step(rdram, ctx);
        }
    }
    redraw(rdram, ctx);
}

void frame_step(uint8_t* rdram, recomp_context* ctx, int step) {
    remember(rdram);
    state().motion_playing = false;
    // Steps land on whole frames: from 12.75, a step of 1 gives 13 and a step of -1 gives 11.
    // Going back stops at 0.
    set_frame(rdram, std::max(0.0f, std::floor(player_frame(rdram)) + static_cast<float>(step)));
    redraw(rdram, ctx);
}

void restore_pose(uint8_t* rdram, recomp_context* ctx) {
    PhotoState& s = state();
    if (!s.pose_remembered) return;
    start_animation(rdram, ctx, s.remembered_animation);
    set_frame(rdram, s.remembered_frame);
    // Must follow set_frame, which has just written a half-frame count worked out from the float;
    // the remembered count need not be the same number.
    if (const uint32_t block = player_state_block(rdram); block != 0) {
        game::write_u16(rdram, block + block_half_frame, static_cast<uint16_t>(s.remembered_block_half));
    }
    redraw(rdram, ctx);
    // Lets the next change remember the player afresh; until then a second call does nothing.
    s.pose_remembered = false;
}

void set_shown(uint8_t* rdram, recomp_context* ctx, bool shown) {
    PhotoState& s = state();
    // Without this, hiding twice would save the hidden value over the real visibility, and showing
    // could not bring it back.
    if (shown == s.shown) return;
    s.shown = shown;
    if (!shown) {
        s.saved_visibility = game::read_f32(rdram, player_record + visibility);
        game::write_f32(rdram, player_record + visibility, hidden_visibility);
    } else {
        game::write_f32(rdram, player_record + visibility, s.saved_visibility);
    }
    redraw(rdram, ctx);
}

void wear(uint8_t* rdram, recomp_context* ctx, bool on, int set) {
    // Set 0 is the "None" or "Nothing" entry, so callers can pass any choice without testing for
    // it.
    if (set == 0) return;
    if (on) {
        attach_to_player(rdram, ctx, set);
    } else {
        detach_from_player(rdram, ctx, set);
    }
    if (state().open) state().settle_frames = 2;
}

// The index is not checked in these four lookups; callers keep it below hat_count or
// held_item_count.
int hat_set(int index) { return hats[index].set; }
int held_item_set(int index) { return held_items[index].set; }
const char* hat_name(int index) { return hats[index].name; }
const char* held_item_name(int index) { return held_items[index].name; }

std::string pose_text(int pose) {
    if (pose == 0) return "As he was";
    // Pose 2 gives "Drunk"; pose 3 has no name and gives "Idle 3 of 19".
    if (const char* name = poses[pose - 1].name) return name;
    char text[32];
    std::snprintf(text, sizeof text, "Idle %d of %d", pose, pose_count);
    return text;
}

float player_frame(uint8_t* rdram) { return game::read_f32(rdram, player_record + frame); }

void apply_open_switches(uint8_t* rdram, recomp_context* ctx) {
    PhotoState& s = state();
    // Text that is not a number reads as 0, which is out of range and leaves the pose alone.
    if (const int pose = std::atoi(test_pose.text().c_str()); pose >= 1 && pose <= pose_count) {
        s.pose = pose;
        apply_pose(rdram, ctx);
    }
    // Read at every open, so a test can change it between openings.
    if (const char* wear_text = std::getenv("FENNIK_TEST_PHOTO_WEAR")) {
        int hat = 0, item = 0;
        // A value that is missing stays 0: "2" gives the Gas Mask and no item. Too large a number
        // is held to the last entry, so "9,1" gives the Wolf Hat and the Shotgun.
        std::sscanf(wear_text, "%d,%d", &hat, &item);
        s.hat = std::clamp(hat, 0, hat_count - 1);
        s.held_item = std::clamp(item, 0, held_item_count - 1);
        wear(rdram, ctx, true, hat_set(s.hat));
        wear(rdram, ctx, true, held_item_set(s.held_item));
    }
}

} // namespace photo

// Follows owner bytes until they reach slot 0. The byte holds the owner's slot plus one, and 0
// means no owner: a slot whose byte is 3 leads to slot 2, and a byte of 1 there leads to slot 0,
// which is the player.
bool is_owned_by_player(uint8_t* rdram, uint32_t slot) {
    constexpr uint32_t slots_in_ram = (game::ram_end - photo::player_record) / game_ram::character_record_size;
    for (int link = 0; slot != 0; link++) {
        // At most eight links are followed, so records that own each other in a circle end as not
        // owned. The slot limit keeps a bad owner byte from leading to a read past the end of RAM.
        if (link == photo::owner_links || slot >= slots_in_ram) return false;
        const uint8_t owner = game::read_u8(rdram, photo::record_of(slot) + photo::owner);
        if (owner == 0) return false;
        slot = owner - 1u;
    }
    return true;
}

} // namespace fennik
