/*
 * Holds the players' shared state behind one mutex: the live and committed slot lists, the player
 * counts and the mode flags. Queries go through read_state, and changes through
 * edit_player_assignment or a lock of their own; both helpers run the caller's function with the
 * lock held. That mutex is not recursive, so such a function must not call back into a query or
 * edit here. The clock is kept apart in an atomic, which is why time_now can be called inside an
 * edit.
 */
#include "hostinput/players.h"

#include <atomic>
#include <mutex>

#include "hostinput/hot_plug.h"
#include "osemu/clock.h"

namespace hostinput {
namespace {

// The runtime's clock, which a lockstep run or a test replaces.
Timestamp runtime_now() { return std::chrono::nanoseconds(osemu::time_since_start()); }

std::atomic<TimeSource> time_source{&runtime_now};

struct Players {
    std::mutex mutex;
    PlayerAssignmentState state;
    std::function<void()> single_player_exit_handler = assign_pending_device_profiles;
};

Players& players() {
    static Players instance;
    return instance;
}

// The plain auto return type drops references, so callers get a copy made under the lock, never a
// view into the guarded state.
template <typename Read>
auto read_state(Read read) {
    Players& p = players();
    std::lock_guard lock(p.mutex);
    return read(p.state);
}

const PlayerSlotList& chosen(const PlayerAssignmentState& state, bool live) { return live ? state.live : state.committed; }

} // namespace

void PlayerSlotList::clear() {
    // Slots are wiped as well as the count, since has_keyboard_player and claim_controller scan
    // the full capacity and would find stale devices.
    slots_ = {};
    count_ = 0;
}

void PlayerSlotList::add_controller(SDL_GameController* controller) {
    // A full list ignores the claim without telling the caller. Duplicates are not looked for
    // here; claim_controller does that first.
    if (count_ >= kMaxPlayers) return;
    slots_[count_++] = PlayerDeviceSlot{controller, false, time_now()};
}

void PlayerSlotList::add_keyboard() {
    if (count_ >= kMaxPlayers) return;
    slots_[count_++] = PlayerDeviceSlot{nullptr, true, time_now()};
}

void edit_player_assignment(const std::function<void(PlayerAssignmentState&)>& edit) {
    Players& p = players();
    std::lock_guard lock(p.mutex);
    edit(p.state);
}

void set_time_source(TimeSource source) { time_source = source ? source : &runtime_now; }
Timestamp time_now() { return time_source.load()(); }

void set_single_player_exit_handler(std::function<void()> handler) {
    Players& p = players();
    std::lock_guard lock(p.mutex);
    p.single_player_exit_handler = handler ? std::move(handler) : assign_pending_device_profiles;
}

bool is_single_player_mode() {
    return read_state([](const PlayerAssignmentState& s) { return s.single_player; });
}

void set_single_player_mode(bool on) {
    Players& p = players();
    std::function<void()> handler;
    {
        std::lock_guard lock(p.mutex);
        // Only a change from single-player to multiplayer picks up the handler. It is copied out
        // under the lock and run before the flag changes, so it still sees single-player mode on.
        if (!on && p.state.single_player) handler = p.single_player_exit_handler;
    }
    // The handler creates and assigns profiles, which takes other locks.
    if (handler) handler();
    std::lock_guard lock(p.mutex);
    p.state.single_player = on;
}

uint64_t get_num_players() {
    return read_state([](const PlayerAssignmentState& s) { return s.single_player ? uint64_t{1} : s.num_players; });
}

void set_num_players(uint64_t n) {
    edit_player_assignment([n](PlayerAssignmentState& s) { s.num_players = n; });
}

void set_num_players_to_assign(uint64_t n) {
    edit_player_assignment([n](PlayerAssignmentState& s) { s.players_to_assign = n; });
}

void set_player_counts(uint64_t to_assign, uint64_t n) {
    edit_player_assignment([&](PlayerAssignmentState& s) {
        s.players_to_assign = to_assign;
        s.num_players = n;
    });
}

uint64_t get_num_assigned_players() {
    return read_state([](const PlayerAssignmentState& s) { return s.committed.count(); });
}

PlayerSlotList get_player_slot_list(bool live) {
    return read_state([live](const PlayerAssignmentState& s) { return chosen(s, live); });
}

PlayerDeviceSlot get_player_device_slot(int player, bool live) {
    if (player < 0 || static_cast<size_t>(player) >= kMaxPlayers) return {};
    return read_state([&](const PlayerAssignmentState& s) { return chosen(s, live).slot(player); });
}

int get_player_assignment_status(int player, bool live) {
    return read_state([&](const PlayerAssignmentState& s) {
        const PlayerSlotList& list = chosen(s, live);
        if (!list.is_valid_index(player)) return 2;
        const PlayerDeviceSlot& slot = list.slot(player);
        // 0 is a controller, 1 the keyboard and 2 neither; a slot with both counts as a
        // controller.
        return slot.controller ? 0 : slot.keyboard ? 1 : 2;
    });
}

bool is_player_assigned(int player, bool live) {
    return read_state([&](const PlayerAssignmentState& s) { return chosen(s, live).is_valid_index(player); });
}

Timestamp get_time_since_player_input(int player) {
    Timestamp now = time_now();
    return read_state([&](const PlayerAssignmentState& s) {
        // A last input at 3 s read at 5 s gives 2 s. An unclaimed player gives zero, the same as
        // one who pressed just now.
        return s.live.is_valid_index(player) ? now - s.live.slot(player).last_input : Timestamp{};
    });
}

bool is_player_assignment_complete() {
    // With two players to assign, two claimed and none committed, is_player_assignment_full is
    // true while this is still false.
    return read_state([](const PlayerAssignmentState& s) { return s.committed.count() >= s.players_to_assign; });
}

bool is_player_assignment_full() {
    return read_state([](const PlayerAssignmentState& s) { return s.live.count() >= s.players_to_assign; });
}

bool is_assigning_players() {
    return read_state([](const PlayerAssignmentState& s) { return s.assigning; });
}

bool can_assign_more_players() {
    return read_state([](const PlayerAssignmentState& s) { return s.assigning && s.live.count() < s.players_to_assign; });
}

bool is_player_being_assigned(int player) {
    return read_state([player](const PlayerAssignmentState& s) {
        // The count is the index of the next free slot: with two players claimed, player 2 is the
        // one being assigned.
        return s.assigning && player >= 0 && static_cast<uint64_t>(player) == s.live.count();
    });
}

bool has_keyboard_player() {
    return read_state([](const PlayerAssignmentState& s) {
        for (size_t i = 0; i < PlayerSlotList::capacity(); ++i) {
            if (s.live.slot(i).keyboard) return true;
        }
        return false;
    });
}

SDL_GameController* get_committed_controller(int player) {
    return read_state([player](const PlayerAssignmentState& s) -> SDL_GameController* {
        return s.committed.is_valid_index(player) ? s.committed.slot(player).controller : nullptr;
    });
}

} // namespace hostinput
