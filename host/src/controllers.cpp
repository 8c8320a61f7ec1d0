// The controller list, the sticky assignment of controllers to players, the
// port status and the controller log.
#include "host/controllers.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "host/settings/cbutton_remap.h"
#include "hostinput/players.h"

namespace fennik {

namespace {

// Keeps track of which attached controller belongs to which player. refresh_controller_ids
// replaces the attached list, and assign_controllers, run by pad reads and port queries alike,
// matches the assigned list to it. Both lists hold SDL instance ids, which stay with a controller
// while device indexes shift, and one mutex guards them.
constexpr int last_controller_button = 20;
constexpr Sint16 trigger_active = 16384;

struct ControllerLists {
    std::mutex mutex;
    std::vector<SDL_JoystickID> ids;      // attached game controllers, in device order
    std::vector<SDL_JoystickID> assigned; // players 0 to 3, in player order
};

ControllerLists& lists() {
    static ControllerLists instance;
    return instance;
}

} // namespace

// Tells whether someone is using the controller, by a button or a trigger past about half travel.
// Sticks do not count, so a drifting one cannot claim a player.
bool controller_is_active(SDL_GameController* controller) {
    for (int button = 0; button <= last_controller_button; button++) {
        if (SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(button))) return true;
    }
    return SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > trigger_active ||
           SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > trigger_active;
}

// Returns how many players have a controller and fills that many entries of out. The rest are left
// untouched, so callers pass a zeroed array.
int assign_controllers(SDL_GameController* out[max_pad_players], int* present) {
    ControllerLists& l = lists();
    std::lock_guard lock(l.mutex);
    struct Usable {
        SDL_JoystickID id;
        SDL_GameController* controller;
    };
    std::vector<Usable> usable;
    for (SDL_JoystickID id : l.ids) {
        // SDL gives null for a controller that is not open, which keeps it out of the count and
        // the assignment.
        if (SDL_GameController* controller = SDL_GameControllerFromInstanceID(id)) usable.push_back({id, controller});
    }
    auto find_usable = [&](SDL_JoystickID id) {
        return std::find_if(usable.begin(), usable.end(), [id](const Usable& u) { return u.id == id; });
    };
    // A controller that went away gives its slot up; the later players move up.
    std::erase_if(l.assigned, [&](SDL_JoystickID id) { return find_usable(id) == usable.end(); });
    for (const Usable& u : usable) {
        if (l.assigned.size() >= max_pad_players) break;
        const bool assigned = std::find(l.assigned.begin(), l.assigned.end(), u.id) != l.assigned.end();
        // Players are numbered by first use: with ids 5 and 7 attached and only 7 pressed, 7
        // becomes player 0 and 5 follows once it is used.
        if (!assigned && controller_is_active(u.controller)) l.assigned.push_back(u.id);
    }
    // The lookup cannot miss, since ids without a usable controller were erased above.
    for (size_t k = 0; k < l.assigned.size(); k++) out[k] = find_usable(l.assigned[k])->controller;
    if (present != nullptr) *present = std::min(static_cast<int>(usable.size()), max_pad_players);
    return static_cast<int>(l.assigned.size());
}

// The count is of assigned controllers; one attached but not yet used is left out.
int count_connected_controllers(SDL_GameController* out[max_pad_players]) { return assign_controllers(out, nullptr); }

void refresh_controller_ids() {
    std::vector<SDL_JoystickID> ids;
    const int joysticks = SDL_NumJoysticks();
    for (int index = 0; index < joysticks; index++) {
        if (SDL_IsGameController(index)) ids.push_back(SDL_JoystickGetDeviceInstanceID(index));
    }
    ControllerLists& l = lists();
    std::lock_guard lock(l.mutex);
    // The scan ran outside the lock, which is held only for this swap.
    l.ids = std::move(ids);
}

ControllerPortStatus controller_port_status(int32_t port) {
    bool connected = false;
    if (hostinput::is_single_player_mode()) {
        SDL_GameController* out[max_pad_players] = {};
        int present = 0;
        assign_controllers(out, &present);
        // Attached controllers count before their first press; port 0 is connected even with none.
        connected = port == 0 || port < present;
    } else {
        connected = hostinput::is_player_assigned(port, false);
    }
    return connected ? ControllerPortStatus{1, 1} : ControllerPortStatus{0, 0};
}

int controller_event_watch(void*, SDL_Event* event) {
    if (event->type == SDL_JOYDEVICEADDED) request_cbutton_remap();
    // For this event, which is a device index, as log_controller expects.
    if (event->type == SDL_CONTROLLERDEVICEADDED) log_controller(event->cdevice.which);
    std::fflush(stdout);
    return 1;
}

void log_controller(int device_index) {
    const char* name = SDL_GameControllerNameForIndex(device_index);
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device_index), guid, sizeof guid);
    const char* path = SDL_GameControllerPathForIndex(device_index);
    char* mapping = SDL_GameControllerMappingForDeviceIndex(device_index);
    std::printf("[controller] connected: %s (GUID %s, device %s)\n  mapping: %s\n", name ? name : "?", guid,
                path ? path : "?", mapping ? mapping : "none");
    // SDL allocates the mapping string for the caller, unlike the name and path.
    SDL_free(mapping);
}

// Afterwards a controller needs a refresh to be seen and a new press to get a player.
void reset_controllers() {
    ControllerLists& l = lists();
    std::lock_guard lock(l.mutex);
    l.ids.clear();
    l.assigned.clear();
}

} // namespace fennik
