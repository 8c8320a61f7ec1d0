// Diagnostics of the game's attach routines and the player's animations: two
// timed tests that put attach sets on the player (one set on and later off,
// or a list of sets one after another), and traces of every distinct attach
// or detach call and of every animation started on the player.
#include "host/hooks/attach_traces.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/host_hooks.h"
#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/switches.h"
#include "host/settings/game_clock.h"
#include "photo_state.h"

namespace fennik {

namespace {

// A negative time means unset. The text "12.5:7:20" puts set 7 on at 12.5 s and takes it off at 20
// s; "12.5:7" leaves step2_time at -1, so the set stays on.
struct SingleTest {
    bool read = false;
    double mount_time = -1.0, step2_time = -1.0;
    int set = 0;
    bool mounted = false, step2_done = false;
};
struct Sweep {
    bool read = false;
    double start = -1.0;
    std::vector<int> sets;
    size_t position = 0;
    bool on = false;
};

SingleTest single;
Sweep sweep;
std::vector<uint64_t> seen_calls;

TextSwitch attach_switch{"FENNIK_TEST_ATTACH"};
TextSwitch sweep_switch{"FENNIK_TEST_ATTACH_SWEEP"};
FlagSwitch anim_switch{"FENNIK_TRACE_ANIM"};

} // namespace

void attach_test(uint8_t* rdram, recomp_context* ctx) {
    // The switch text is parsed on the first call only, and again after reset_attach_traces clears
    // this flag.
    if (!single.read) {
        single.read = true;
        if (attach_switch.is_set()) {
            std::sscanf(attach_switch.text().c_str(), "%lf:%d:%lf", &single.mount_time, &single.set,
                        &single.step2_time);
        }
    }
    const double now = vi_seconds();
    if (single.mounted) {
        // Reached only in calls after the one that mounted, so a step 2 time earlier than the
        // mount time detaches on the next call.
        if (!single.step2_done && single.step2_time > 0.0 && now >= single.step2_time) {
            single.step2_done = true;
            photo::detach_from_player(rdram, ctx, single.set);
            std::printf("[attach] test: step 2 for %d\n", single.set);
        }
        return;
    }
    if (single.mount_time < 0.0 || now < single.mount_time) return;
    single.mounted = true;
    const uint32_t answer = photo::attach_to_player(rdram, ctx, single.set);
    std::printf("[attach] test: mounted %d on Fennik, returned %08X\n", single.set, answer);
}

void attach_sweep(uint8_t* rdram, recomp_context* ctx) {
    if (!sweep.read) {
        sweep.read = true;
        if (sweep_switch.is_set()) {
            const std::string& text = sweep_switch.text();
            sweep.start = std::atof(text.c_str());
            // "30:5,9" starts at 30 s with sets 5 and 9: p stands on the colon, then on each
            // comma, and the number after it is read. Without a colon the list stays empty and the
            // sweep does nothing.
            if (const char* p = std::strchr(text.c_str(), ':')) {
                for (; p != nullptr; p = std::strchr(p + 1, ',')) sweep.sets.push_back(std::atoi(p + 1));
            }
        }
    }
    if (sweep.start < 0.0 || sweep.position >= sweep.sets.size()) return;
    // Seconds into this set's own two-second slot: on at 0, off at 1.6, leaving 0.4 s bare before
    // the next. With a start of 30, the third set goes on at 34.0 and off at 35.6.
    const double c = vi_seconds() - sweep.start - 2.0 * static_cast<double>(sweep.position);
    const int set = sweep.sets[sweep.position];
    if (!sweep.on) {
        if (c < 0.0) return;
        photo::wear(rdram, ctx, true, set);
        std::printf("[sweep] %d on\n", set);
        sweep.on = true;
    } else if (c >= 1.6) {
        photo::wear(rdram, ctx, false, set);
        sweep.position++;
        sweep.on = false;
    }
}

void attach_trace(uint8_t*, recomp_context* ctx, int kind) {
    if (!anim_switch.is_set()) return;
    // Packs kind from bit 56, the object from bit 16 and the low half of the id below it: kind 2,
    // object 80100000, id 7 give 0200801000000007. a2 and a3 are left out, so a call differing
    // only in those counts as seen.
    const uint64_t key = ((static_cast<uint64_t>(kind) << 40) + reg_word(ctx->r4)) * 65536 + (reg_word(ctx->r5) & 0xFFFF);
    if (std::find(seen_calls.begin(), seen_calls.end(), key) != seen_calls.end()) return;
    seen_calls.push_back(key);
    std::printf("[attach] f%d obj %08X id %d a2 %08X a3 %08X (%.1f s)\n", kind, reg_word(ctx->r4),
                static_cast<int32_t>(reg_word(ctx->r5)), reg_word(ctx->r6), reg_word(ctx->r7), vi_seconds());
}

void anim_trace(uint8_t*, recomp_context* ctx) {
    // r31 is the MIPS return address, so the line names the place that started the animation.
    if (!anim_switch.is_set() || reg_word(ctx->r4) != photo::player_record) return;
    std::printf("[anim] %X from %08X (%.1f s)\n", reg_word(ctx->r5), reg_word(ctx->r31), vi_seconds());
}

void install_trace_hooks() {
    game::hooks::attach_trace.install(attach_trace);
    game::hooks::anim_trace.install(anim_trace);
}

// Clearing the read flags lets both tests parse their switches and run again. The player isn't
// touched: a set still on stays on.
void reset_attach_traces() {
    single = {};
    sweep = {};
    seen_calls.clear();
}

} // namespace fennik
