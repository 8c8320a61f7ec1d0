// The ground and underwater flags, the longer breath and the slower tail
// spin.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/swimming.h"
#include "host/hooks/switches.h"
#include "host/settings/game_clock.h"
#include "host/settings/settings.h"

namespace fennik {

namespace {

constexpr uint16_t ground_animations[] = {0,   1,   2,   4,   15,  33,  37,  54,  73,  94,  95,  96,  100,
                                          101, 102, 122, 135, 136, 137, 155, 179, 250, 369, 370, 371, 372};
constexpr uint16_t underwater_excluded_animations[] = {34, 39, 108, 139, 204};
// Ticks since the last ground animation at which the player stops counting as on the ground. A
// ground tick sets the counter to 0, the next seven still count, and the eighth clears the flag.
constexpr int32_t ground_grace_vis = 8;
constexpr int32_t breath_gap_frames = 8;
constexpr float deep_below_surface = 55.0f;
constexpr int32_t settled_in_water_frames = 30;
constexpr uint32_t meter_alpha = 0x800D2582;
constexpr float spin_gravity = 0.55f;
constexpr float spin_fastest_fall = -6.0f;

const FlagSwitch swim_debug{"FENNIK_SWIM_DEBUG"};

std::atomic<bool> ground_flag{false};
std::atomic<bool> underwater{false};
// Far enough back that a room timer of 0 gives a gap of 1000 frames, which does not count as
// breathing.
std::atomic<int32_t> last_breath_time{-1000};
std::atomic<int32_t> water_entry_time{0};

// Per-VI thread only.
int32_t ground_grace = ground_grace_vis;
bool logged_underwater = false;

// Game thread only.
double breath_carry = 0.0;

// Each field is atomic by itself, not the group: a reader may see some fields from one publish and
// some from the next.
struct PublishedMeter {
    std::atomic<uint16_t> air{0};
    std::atomic<bool> paused{false};
    std::atomic<uint8_t> alpha{0};
    std::atomic<int32_t> room_timer{0};
    std::atomic<bool> hiding{false};
    // Stored by publish_air_meter_drawn alone; publish_air_meter_inputs leaves it as it is.
    std::atomic<int32_t> drawn_at{-1};
};
PublishedMeter published_meter;

template <size_t N>
bool listed(const uint16_t (&list)[N], uint16_t value) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

float player_float(uint8_t* rdram, uint32_t field) { return game::read_f32(rdram, player::record + field); }

} // namespace

bool is_ground_animation(uint16_t animation) { return listed(ground_animations, animation); }
bool is_underwater_excluded_animation(uint16_t animation) { return listed(underwater_excluded_animations, animation); }

// Works out both flags from the player's record and from the two times that longer_breath_scale
// stores, so "underwater" depends on that hook having run within the last few frames.
void swim_state_tick(uint8_t* rdram) {
    const uint16_t anim = game::read_u16(rdram, player::record + player::animation);
    const uint8_t movement = game::read_u8(rdram, player::record + player::movement);
    if (movement == 1 && is_ground_animation(anim)) {
        ground_grace = 0;
    } else if (ground_grace < ground_grace_vis) {
        ground_grace++;
    }
    const bool on_ground = ground_grace < ground_grace_vis;
    ground_flag.store(on_ground);

    const uint16_t air = game::read_u16(rdram, player::record + player::air);
    const int32_t now = game::read_s32(rdram, game_ram::room_timer);
    publish_air_meter_inputs({.air = air,
                              .paused = game::read_u8(rdram, game_ram::pause_byte) != 0,
                              .alpha = game::read_u8(rdram, meter_alpha),
                              .room_timer = now,
                              .hiding_animation = anim == 36 || anim == 40});

    const float y = player_float(rdram, player::y);
    const float surface = player_float(rdram, player::water_surface);
    const int32_t since_breath = now - last_breath_time.load();
    // A negative gap means the room timer has gone back below the stored time, so the old breath
    // no longer counts.
    const bool breathing = since_breath >= 0 && since_breath <= breath_gap_frames;
    // Either depth or time is enough. With the surface at 100, a y of 40 is deep at once, being
    // below 45, while a y of 50 counts only from 30 frames after entering the water.
    const bool deep = y < surface - deep_below_surface || now - water_entry_time.load() >= settled_in_water_frames;
    const bool under = breathing && deep && !is_underwater_excluded_animation(anim) && !on_ground;
    underwater.store(under);

    // Logs changes only; the remembered state is updated below even with the switch off.
    if (swim_debug.is_set() && under != logged_underwater) {
        std::printf("[swim] %.2fs %s: anim %02X y %.0f water %.0f air %u\n", vi_seconds(),
                    under ? "underwater" : "not underwater", anim, y, surface, air);
    }
    logged_underwater = under;
}

bool player_ground_flag() { return ground_flag.load(); }
bool player_underwater() { return underwater.load(); }

AirMeterInputs air_meter_inputs() {
    // The values are given by position, so their order must follow the members of AirMeterInputs.
    return {published_meter.air.load(),        published_meter.paused.load(), published_meter.alpha.load(), published_meter.room_timer.load(),
            published_meter.hiding.load(),     published_meter.drawn_at.load()};
}

void publish_air_meter_inputs(const AirMeterInputs& in) {
    published_meter.air.store(in.air);
    published_meter.paused.store(in.paused);
    published_meter.alpha.store(in.alpha);
    published_meter.room_timer.store(in.room_timer);
    published_meter.hiding.store(in.hiding_animation);
}

void publish_air_meter_drawn(int32_t room_timer) { published_meter.drawn_at.store(room_timer); }

void longer_breath_scale(uint8_t* rdram, recomp_context* ctx) {
    // Calls for a record other than the player's must leave both the register and the stored times
    // alone.
    if (reg_word(ctx->r16) != player::record) return;
    const int32_t now = game::read_s32(rdram, game_ram::room_timer);
    const int32_t since = now - last_breath_time.load();
    // A gap of more than 8 frames, or a timer that went back, starts a new stay in the water. This
    // has to be tested before the last breath time is overwritten, or the gap would always be 0.
    if (since < 0 || since > breath_gap_frames) water_entry_time.store(now);
    last_breath_time.store(now);

    const int mode = longer_breath_mode();
    // The times above are stored in every mode because swim_state_tick needs them; only the
    // scaling is optional.
    if (mode != 1 && mode != 2) return;
    // Halves or quarters the step and adds the carried fraction. In mode 2 a step of 1 gives 0.25,
    // 0.5, 0.75 and then 1.0, so the game sees 0, 0, 0, 1 and nothing is lost to rounding.
    const double x = static_cast<int32_t>(reg_word(ctx->r13)) / (mode == 1 ? 2.0 : 4.0) + breath_carry;
    const double whole = std::trunc(x);
    set_reg(ctx->r13, static_cast<uint32_t>(static_cast<int32_t>(whole)));
    breath_carry = x - whole;
}

// The per-VI thread writes the player's physics floats while the game thread
// may be running his movement: the slower fall is meant to land between the
// game's frames, so this race is intended and kept out of ThreadSanitizer's
// reports.
__attribute__((no_sanitize("thread"))) void longer_tail_spin_fix(uint8_t* rdram) {
    if (!longer_tail_spin_enabled()) return;
    const uint32_t p = player::record;
    const float gravity = game::read_f32(rdram, p + player::gravity);
    // Acts only during a tail spin whose gravity is 1.0 or the value this function writes.
    // Accepting its own value lets the fall limit keep working on later ticks; any other gravity
    // is left alone.
    if (!(game::read_f32(rdram, p + player::tail_spin) > 0.0f) || (gravity != 1.0f && gravity != spin_gravity)) return;
    game::write_f32(rdram, p + player::gravity, spin_gravity);
    // Downward speed is negative, so -9 is raised to -6 while -4 stays as it is.
    if (game::read_f32(rdram, p + player::vertical_speed) < spin_fastest_fall) {
        game::write_f32(rdram, p + player::vertical_speed, spin_fastest_fall);
    }
}

void reset_swimming() {
    ground_flag = false;
    underwater = false;
    last_breath_time = -1000;
    water_entry_time = 0;
    // Starting at the full grace count means "not on the ground" until a ground animation is seen.
    ground_grace = ground_grace_vis;
    logged_underwater = false;
    breath_carry = 0.0;
    publish_air_meter_inputs({});
    publish_air_meter_drawn(-1);
}

} // namespace fennik
