#pragma once
// Which device plays as which player, and the single-player switch that makes
// every device act for the one player.
//
// Writers run on the main thread; the committed slots are read by the
// controller reads on the console thread. Everything here is guarded by one
// lock, nothing else is taken while it is held, and slots are handed out as
// copies, so no reader sees a slot half replaced.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

#include "hostinput/bindings.h"

typedef struct _SDL_GameController SDL_GameController;

namespace hostinput {

// Time since the runtime started.
using Timestamp = std::chrono::nanoseconds;

struct PlayerDeviceSlot {
    SDL_GameController* controller = nullptr; // null for the keyboard and an empty slot
    bool keyboard = false;
    Timestamp last_input{}; // when the device was captured or last pressed during assignment
};

class PlayerSlotList {
public:
    void clear();
    // Both do nothing once the list holds kMaxPlayers slots.
    void add_controller(SDL_GameController* controller);
    void add_keyboard();
    const PlayerDeviceSlot& slot(size_t index) const { return slots_[index]; }
    PlayerDeviceSlot& slot(size_t index) { return slots_[index]; }
    uint64_t count() const { return count_; }
    bool is_valid_index(int index) const { return index >= 0 && static_cast<uint64_t>(index) < count_; }
    static constexpr size_t capacity() { return kMaxPlayers; }

private:
    std::array<PlayerDeviceSlot, kMaxPlayers> slots_{};
    uint64_t count_ = 0;
};

struct PlayerAssignmentState {
    bool single_player = false;
    bool assigning = false;
    uint64_t players_to_assign = 1; // a list with this many slots is complete
    uint64_t num_players = 4;       // players the game sees outside single-player mode
    PlayerSlotList committed;
    PlayerSlotList live;            // the list being captured
    bool finished = false;          // an assignment ended; consumed by the next event
};

// Runs `edit` on the assignment state under its lock. The capture and commit
// of an assignment change the state through it; `edit` must not call back
// into this module.
void edit_player_assignment(const std::function<void(PlayerAssignmentState&)>& edit);

// The clock that stamps assignment slots; by default the runtime's
// (osemu::time_since_start).
using TimeSource = Timestamp (*)();
void set_time_source(TimeSource source);
Timestamp time_now();

// Called when single-player mode is turned off, before the flag changes, to
// give the controllers that connected meanwhile their profiles;
// assign_pending_device_profiles by default, and again after null.
void set_single_player_exit_handler(std::function<void()> handler);

bool is_single_player_mode();
void set_single_player_mode(bool on);
uint64_t get_num_players();
void set_num_players(uint64_t n);
void set_num_players_to_assign(uint64_t n);
void set_player_counts(uint64_t to_assign, uint64_t n);
uint64_t get_num_assigned_players();

// `live` picks the list being captured, else the committed one.
PlayerSlotList get_player_slot_list(bool live);
// Slot i of the chosen list; a slot beyond the count reads as empty. Player
// indices outside 0..127 read as empty too.
PlayerDeviceSlot get_player_device_slot(int player, bool live);
// 0 controller, 1 keyboard, 2 none (also for an index that is not assigned).
int get_player_assignment_status(int player, bool live);
bool is_player_assigned(int player, bool live);
Timestamp get_time_since_player_input(int player);
bool is_player_assignment_complete();
bool is_player_assignment_full();
bool is_assigning_players();
bool can_assign_more_players();
bool is_player_being_assigned(int player);
bool has_keyboard_player();

// The controller of a player's committed slot, null when it holds none.
SDL_GameController* get_committed_controller(int player);

} // namespace hostinput
