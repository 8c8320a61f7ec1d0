// The move step of scripted characters: script reactions (alerts, targets
// leaving the home circle, attacks in reach, group members, spotting the
// player), the point a character moves to, and its steering and speed.
#include <algorithm>
#include <cmath>

#include "game/characters/char_type_info.h"
#include "game/characters/motion.h"
#include "motion_calls.h"
#include "game/characters/placements.h"
#include "game/division.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/characters/turning.h"
#include "game/hud/matrices.h"
#include "game/modes/scene_player.h"
#include "game/player/player_moves.h"

namespace game {

using namespace motion_data;
using namespace motion;
namespace ps = player_state;
namespace ti = char_type_info;

namespace {

// Runs one step of a scripted character. char_run_move advances the script, turns its mode into a
// target (a character, a path point or an orbit around either), and then steers, sets speed and
// pitch and starts the animation. On the way, events such as an alert, an attack in reach or a
// sighting may switch the script, while end_wait lets the script go on at the next step. The
// script lookup works on the current character, so the step has to run for that one. The zone
// record supplies both the path and the circle that limits whom the character reacts to.
constexpr float degrees_per_unit = 0.005493164f;

// A character's zone record: its home circle, then its path points. A
// placement index the room's tables do not cover (255 without a placement)
// has no record, like an entry count of 0.
struct Zone {
    vaddr record = 0;
    // Counts the home circle as well: 5 entries mean 4 path points, which is why the default path
    // length is count - 1.
    uint32_t count = 0;
};

// Checks both tables and the index before reading, and gives an empty Zone when something is
// missing. Callers test record or count instead of repeating these checks.
Zone zone_of(uint8_t* rdram, vaddr c) {
    const uint32_t index = load(rdram, c, cr::placement);
    const vaddr records = read_u32(rdram, turning_data::zone_records);
    const vaddr counts = read_u32(rdram, turning_data::zone_point_counts);
    if (records == 0 || counts == 0 || index >= read_u8(rdram, placement_data::placement_count)) return {};
    const vaddr record = read_u32(rdram, records + 4 * index);
    return record != 0 ? Zone{record, read_u8(rdram, counts + index)} : Zone{};
}

// Entries are 8 bytes and the home circle fills the first, so point 2 starts at byte 24.
Vec3 path_point(uint8_t* rdram, const Zone& zone, uint32_t i) {
    const vaddr at = zone.record + 8 + 8 * i;
    return {static_cast<float>(read_s16(rdram, at)), static_cast<float>(read_s16(rdram, at + 2)),
            static_cast<float>(read_s16(rdram, at + 4))};
}

// The character in slot is tested against the circle of c, not c itself.
bool zone_contains(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t slot) {
    return fn::char_zone_contains(rdram, ctx, ptr(c), slot) == 1;
}

// Whether the byte angle of `direction` lies within the window of width w
// centred on `centre` (both 16-bit yaws, compared by their high bytes).
bool within_cone(int32_t centre_byte, uint32_t direction, uint32_t width) {
    // The mask makes the comparison work across the wrap. With centre 0x10, direction 0xFC00 and
    // width 0x30 the sum is -212, which masks to 44, and 44 < 48 is inside. A width of 0 contains
    // nothing.
    return static_cast<uint32_t>((centre_byte - static_cast<int32_t>(direction >> 8) + static_cast<int32_t>(width >> 1)) & 0xFF) <
           width;
}

} // namespace

// Tests a character's position on the ground plane against the home circle of c. Height plays no
// part, and a point exactly on the edge is outside.
RECOMP_FUNC void char_zone_contains(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t n = U32(ctx->r5);
    const Zone zone = zone_of(rdram, c);
    // Without a record there is no home circle: everything counts as inside.
    const uint32_t radius = zone.record != 0 ? read_u16(rdram, zone.record + 6) : 0;
    // A record with a radius of 0 is handled like a missing one.
    if (radius == 0) {
        ctx->r2 = 1;
        return;
    }
    const float cx = read_s16(rdram, zone.record), cz = read_s16(rdram, zone.record + 4);
    const Vec3 p = position(rdram, character_of_slot(n & 0xFF));
    // The radius is stored in units of 8, so 100 means 800. Comparing squares avoids a root.
    const float r = 8.0f * static_cast<float>(radius);
    ctx->r2 = (cx - p.x) * (cx - p.x) + (cz - p.z) * (cz - p.z) < r * r;
}

// The order matters: script first, then reactions that may switch it, then aim, heading, speed and
// animation. A script switched in the middle does not run before the next call, so the rest of
// this step still uses the mode read after the advance.
RECOMP_FUNC void char_run_move(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x60);
    // Handled before the advance, so the requested script already runs in this call. Clearing the
    // key makes the request count once.
    if (const uint8_t pending = load(rdram, c, cr::pending_key)) {
        switch_script(rdram, ctx, c, pending, 4);
        store(rdram, c, cr::pending_key, 0);
    }
    if (read_u8(rdram, scene_cast_lock) != 0 && fn::scene_has_character(rdram, ctx, ptr(c)) != 0) return;
    if ((load(rdram, c, cr::state_flags) & 0x1000) && load(rdram, c, cr::floor_dist) < read_f32(rdram, wait_end_height)) {
        end_wait(rdram, c);
    }
    fn::char_move_advance(rdram, ctx, into(c));

    // Read after the advance, because the script may just have changed it.
    const uint8_t raw = load(rdram, c, cr::move_mode);
    // Modes 14 to 16 act as 1 and 17 acts as 0. raw is kept for their differences: 15 ignores the
    // home circle, 16 aims ahead of the target and 17 weaves.
    const uint32_t m = raw >= 14 && raw <= 16 ? 1 : raw == 17 ? 0 : raw;
    // Tested after the advance, so a held character's script still goes forward.
    if (load(rdram, c, cr::action_hold) != 0) return;
    // A 16-bit step scaled by frame time: turn_rate 2 and a low part of 128 make 640, and a
    // frame_step of 50 halves that to 320.
    uint32_t heading_step =
        static_cast<uint16_t>(((load(rdram, c, cr::turn_rate) * 256 + load(rdram, c, cr::turn_step_low)) * frame_step(rdram)) / 100);
    uint32_t facing_rate = load(rdram, c, cr::face_turn_rate);
    const Zone zone = zone_of(rdram, c);
    // Without entries there is no point to steer to, so the character stops and gets an idle rate
    // of 0.
    if (zone.count == 0) {
        store(rdram, c, cr::speed, 0.0f);
        fn::char_move_anim_start(rdram, ctx, into(c), 0.0f);
        return;
    }

    const uint8_t sight = load(rdram, c, cr::sight_reach);
    // Kept squared to compare with squared distances. A byte of 50 means 400 units, or 160000;
    // 0xFF takes a default that is already squared.
    const float sight2 = sight == 0xFF ? read_f32(rdram, sight_reach_default) : static_cast<float>(8 * sight) * (8 * sight);
    const uint32_t events = load(rdram, c, cr::alert_flags);
    if ((events & 4) && !(events & 1) && (m == 1 || m == 3)) end_wait(rdram, c);
    // An alert interrupts only modes 0 and 5, and only if whoever raised it stands inside the home
    // circle. The slot is stored in awareness with bit 7 set, so slot 0 differs from none.
    if ((events & 1) && (m == 0 || m == 5)) {
        const uint8_t by = load(rdram, c, cr::alerted_by);
        if (zone_contains(rdram, ctx, c, by)) {
            switch_script(rdram, ctx, c, load(rdram, c, cr::alert_key), 1);
            store(rdram, c, cr::awareness, by | 0x80);
            store(rdram, c, cr::target_slot, by);
        }
    }
    // A non-zero override replaces the script's speed on each call until the field is cleared.
    if (const uint8_t override = load(rdram, c, cr::speed_override)) store(rdram, c, cr::speed_target, static_cast<float>(override));

    const uint8_t type = load(rdram, c, cr::type);
    const uint16_t move_flags = load(rdram, c, cr::move_flags);
    const bool orbit = m == 6 && (move_flags & 1);
    const Vec3 p = position(rdram, c);
    Vec3 target{};
    vaddr t = character_of_slot(load(rdram, c, cr::target_slot));
    // checks covers modes that measure the distance to the target character, watch those that look
    // out for others. Modes 9, 10 and 12 do both; a chase or a non-orbiting mode 6 does only the
    // first.
    const bool checks = m == 1 || m == 2 || m == 3 || m == 9 || m == 10 || m == 12 || (m == 6 && !orbit);
    bool watch = !(m == 1 || m == 2 || m == 3 || (m == 6 && !orbit));
    if (checks) {
        target = position(rdram, t);
        if (raw == 16) {
            // The point where the target will be. A lead divisor of 0 gives no lead.
            if (const uint8_t divisor = load(rdram, c, cr::lead_divisor)) {
                fn::char_distance(rdram, ctx, ptr(t), ptr(c));
                // The callee leaves its result in f0, so it must be read before another call can
                // overwrite it.
                const float distance = ctx->f0.fl;
                // The lead grows with distance and target speed. Speed 20, distance 400 and
                // divisor 40 give a length of 200, which yaw_vector halves to 100 units.
                const Vec3 v = yaw_vector(rdram, ctx, load(rdram, t, cr::heading), load(rdram, t, cr::speed) * (distance / divisor), 0.0f);
                target.x += v.x;
                target.z += v.z;
            }
        }
        const float dx = target.x - p.x, dz = target.z - p.z;
        const float dist = std::sqrt(dx * dx + dz * dz);
        // Gives up a moving chase once the scaled distance exceeds the sight reach. The root is
        // needed because sight2 is a square.
        if (m == 1 && load(rdram, c, cr::speed_target) > 1.0f && std::sqrt(sight2) < dist * read_f32(rdram, chase_give_up)) {
            end_wait(rdram, c);
        }
        const uint8_t target_slot = load(rdram, c, cr::target_slot);
        const vaddr state = load(rdram, t, cr::player_state);
        if (type != 0x16 && target_slot < 4 && state != 0) {
            if (m == 1 && load(rdram, c, cr::attack_key) != 0 && (dist < 370.0f || type == 0x21) &&
                (load(rdram, c, cr::speed) > 15.0f || type == 0x53)) {
                store(rdram, state, ps::anim_timer_a, 10);
            }
            // True when both headings lie within a quarter turn of each other: equal headings give
            // 0xC000, which has the top bit set, and opposite ones give 0x4000, which does not.
            if (m == 2 && dist < 470.0f && ((load(rdram, c, cr::heading) - load(rdram, t, cr::heading) - 0x4000) & 0x8000)) {
                store(rdram, state, ps::anim_timer_b, 6);
            }
        }
        if (m != 9) {
            if (move_flags & 0x80) {
                // Compares the floors below the two characters, so a jump by either does not count
                // as a change of level.
                const float own = p.y - load(rdram, c, cr::floor_dist);
                const float other = load(rdram, t, cr::pos[1]) - load(rdram, t, cr::floor_dist);
                if (std::fabs(own - other) > 30.0f) end_wait(rdram, c);
            }
            if (raw != 15 && !zone_contains(rdram, ctx, c, target_slot)) end_wait(rdram, c);
            // A reach of 0 blocks attacks during the cooldown, because no distance is below it.
            float reach = 0.0f;
            if (load(rdram, c, cr::attack_cooldown) == 0) {
                // A byte of 0 falls back to the character's own default, 0xFF to the common one; a
                // byte of 10 means 80 units.
                const uint8_t r = load(rdram, c, cr::attack_reach);
                reach = r == 0 ? 8.0f * load(rdram, c, cr::attack_reach_default)
                        : r == 0xFF ? read_f32(rdram, attack_reach_default) : 8.0f * r;
            }
            const uint8_t attack_key = load(rdram, c, cr::attack_key);
            if ((m == 1 || m == 6 || m == 10) && attack_key != 0 && dist < reach) {
                bool refused = type == 8 && std::fabs(p.y - target.y) > reach;
                const uint8_t exclusion = load(rdram, c, cr::attack_height);
                // Refuses the attack while slot 0 is close in height: a value of 5 means less than
                // 40 units apart. Slot 0 itself is exempt.
                if (exclusion != 0 && read_u8(rdram, character_data::current_slot) != 0 &&
                    std::fabs(p.y - load(rdram, character_of_slot(0), cr::pos[1])) < 8.0f * exclusion) {
                    refused = true;
                }
                if (!refused) {
                    const uint16_t a = yaw_from_delta(rdram, ctx, dx, -dz);
                    const uint32_t cone = load(rdram, c, cr::attack_cone);
                    const int32_t difference = static_cast<int32_t>(load(rdram, c, cr::heading)) - a;
                    // The byte difference is shifted by half the cone so that one unsigned
                    // comparison covers both sides. A cone of 0 rules out attacking altogether.
                    if (cone != 0 && static_cast<uint32_t>(((difference >> 8) + static_cast<int32_t>(cone >> 1)) & 0xFF) < cone) {
                        switch_script(rdram, ctx, c, attack_key, 2);
                    }
                }
            }
        }
    }

    const vaddr info = char_type_info_of(rdram, type);
    // A type without info gets a cone of 0, so the group search below finds nobody.
    const uint8_t sight_cone = info != 0 ? load(rdram, info, ti::sight_cone) : 0;
    if (watch) {
        // The cooldown runs down only in the watching modes and stops at 0 instead of wrapping.
        if (const uint16_t cooldown = load(rdram, c, cr::attack_cooldown)) {
            const uint8_t ticks = read_u8(rdram, frame_ticks8);
            store(rdram, c, cr::attack_cooldown, cooldown > ticks ? cooldown - ticks : 0);
        }
        if (const uint8_t group_key = load(rdram, c, cr::group_key)) {
            // Starts as the largest allowed distance and shrinks with each hit, so the loop ends
            // with the nearest member in reach and in view.
            float best = 8.0f * load(rdram, c, cr::group_reach);
            int32_t found = -1;
            // Group members are looked for in a cone one and a half times as wide: 40 becomes 60.
            const uint32_t h = (3 * sight_cone) >> 1;
            for (uint32_t s = 0; s < character_data::searched_slots; s++) {
                const vaddr r = character_of_slot(s);
                if (!in_use(rdram, r) || load(rdram, r, cr::type) != load(rdram, c, cr::group_type) || load(rdram, r, cr::active) == 0) {
                    continue;
                }
                const Vec3 q = position(rdram, r);
                const float d = std::sqrt((q.x - p.x) * (q.x - p.x) + (p.z - q.z) * (p.z - q.z));
                // The distance is tested first, so the angle is computed only for candidates that
                // could win.
                if (d < best) {
                    const uint16_t a = yaw_from_delta(rdram, ctx, q.x - p.x, p.z - q.z);
                    if (within_cone(load(rdram, c, cr::yaw) >> 8, a, h)) {
                        found = static_cast<int32_t>(s);
                        best = d;
                    }
                }
            }
            if (found >= 0) {
                switch_script(rdram, ctx, c, group_key, 0);
                store(rdram, c, cr::target_slot, found);
                store(rdram, c, cr::awareness, found + 0x80);
                // Also keeps the spotting test below from replacing this reaction in the same
                // call.
                store(rdram, c, cr::attack_cooldown, 5);
                if (const uint8_t member_key = load(rdram, c, cr::group_member_key)) {
                    // The script lookup takes the type of the current character.
                    const vaddr member = character_of_slot(found);
                    // The member is made current only for its lookup. c must be put back
                    // afterwards, as the later switch_script calls depend on it.
                    write_u32(rdram, character_data::current_character, member);
                    switch_script(rdram, ctx, member, member_key, 0);
                    store(rdram, member, cr::target_slot, read_u8(rdram, character_data::current_slot));
                    write_u32(rdram, character_data::current_character, c);
                }
            }
        }
        const uint8_t spot_key = load(rdram, c, cr::spot_key), alert_key = load(rdram, c, cr::alert_key);
        // Spotting needs a finished cooldown, enough speed and slot 0 inside the home circle. An
        // alert key serves only while event bit 2 is clear.
        if (load(rdram, c, cr::attack_cooldown) == 0 && m != 4 && m != 7 && info != 0 &&
            load(rdram, c, cr::speed) >= static_cast<float>(load(rdram, info, ti::spot_speed)) && zone_contains(rdram, ctx, c, 0) &&
            (spot_key != 0 || (alert_key != 0 && !(events & 4)))) {
            const vaddr player = character_of_slot(0);
            const Vec3 q = position(rdram, player);
            const float px = q.x - load(rdram, c, cr::eye_point[0]), pz = load(rdram, c, cr::eye_point[2]) - q.z;
            const float d2 = px * px + pz * pz;
            float reach2 = sight2;
            if (type == 0x9E && load(rdram, c, cr::held) == 0) reach2 = read_f32(rdram, long_sight_reach);
            const uint8_t height_limit = load(rdram, c, cr::sight_height);
            // A limit of 0xFF uses the sight reach itself, 0 means no height limit, and other
            // values count units of 8.
            const float vlim = height_limit == 0xFF ? std::sqrt(reach2) : 8.0f * height_limit;
            // The character in slot 0 never spots, since it would be looking for itself.
            bool seen = d2 < reach2 && d2 < read_f32(rdram, spot_limit) && read_u8(rdram, character_data::current_slot) != 0 &&
                        (height_limit == 0 || std::fabs(p.y - q.y) < vlim);
            if (seen && type == 0x9E) {
                // Type 0x9E tests the player against a view along its yaw and pitch instead of the
                // flat cone used by the other types.
                const Vec3 v = yaw_vector(rdram, ctx, load(rdram, c, cr::yaw), 9000.0f, load(rdram, c, cr::pitch));
                const vaddr matrix = frame.at(0x18);
                fn::mtx_look_at(rdram, ctx, into(matrix), p.x, p.y, p.z, p.x + v.x, p.y + v.y, p.z + v.z, 0.0f, 1.0f,
                                0.0f);
                seen = fn::view_cull_point(rdram, ctx, ptr(matrix), q.x, q.y, q.z, 80.0f, 80.0f, 0.0f, 4000.0f, 320.0f,
                                           320.0f) != 0;
            } else if (seen) {
                // A spot key triples the cone. From a sight_cone of 86 up the width exceeds 255
                // and each direction passes.
                const uint32_t h = sight_cone * (spot_key != 0 ? 3 : 1);
                const uint16_t a = yaw_from_delta(rdram, ctx, px, pz);
                // The cone is centred on where the head points, not just on the body.
                seen = within_cone((load(rdram, c, cr::yaw) >> 8) + load(rdram, c, cr::head_yaw), a, h);
            }
            if (seen) {
                // The spot key comes first, and each key is looked up in its own category.
                switch_script(rdram, ctx, c, spot_key != 0 ? spot_key : alert_key, spot_key != 0 ? 3 : 1);
                store(rdram, c, cr::target_slot, 0);
                store(rdram, c, cr::awareness, 0x80);
            }
        }
        if (m != 9) {
            // Looked up again because the group search or the sighting may have changed
            // target_slot.
            t = character_of_slot(load(rdram, c, cr::target_slot));
            target = m == 6 || m == 12 ? position(rdram, t) : path_point(rdram, zone, load(rdram, c, cr::path_index));
            if (m == 5 || m == 6) {
                // Orbiting a character starts from its yaw each time, so the step acts as a fixed
                // offset. Mode 5 keeps its angle and so circles its path point.
                if (orbit) store(rdram, c, cr::orbit_angle, load(rdram, t, cr::yaw) >> 8);
                // The byte wraps by itself at a full turn: 250 + 10 gives 4.
                const uint8_t angle = load(rdram, c, cr::orbit_angle) + load(rdram, c, cr::orbit_step);
                store(rdram, c, cr::orbit_angle, angle);
                // The factor 16 is halved by yaw_vector, so a radius of 10 means 80 units.
                const Vec3 v = yaw_vector(rdram, ctx, angle * 256u, 16.0f * load(rdram, c, cr::orbit_radius), 0.0f);
                target.x += v.x;
                target.z += v.z;
            }
        }
    }

    // Aim. Modes 7 and 8 aim nowhere: they have no offsets to a target.
    float s = load(rdram, c, cr::speed_target);
    const bool aimed = m != 7 && m != 8;
    const float dx = aimed ? target.x - p.x : 0.0f, dzn = aimed ? p.z - target.z : 0.0f, dy = aimed ? p.y - target.y : 0.0f;
    const Vec3 tp = position(rdram, t);
    if (aimed) {
        // Close enough to the orbit point, the character stands still and faces the target itself.
        if (orbit && std::fabs(dzn) + std::fabs(dx) < 100.0f) {
            s = 0.0f;
            store(rdram, c, cr::heading_target, yaw_from_delta(rdram, ctx, tp.x - p.x, p.z - tp.z));
        } else if (s >= 0.5f && !(load(rdram, c, cr::state_flags) & 0x40)) {
            // Below a speed of 0.5, or with state bit 0x40, the previous target heading is kept,
            // so a standing character does not swing round.
            store(rdram, c, cr::heading_target, yaw_from_delta(rdram, ctx, dx, dzn));
        }
    }
    float a1 = load(rdram, c, cr::acceleration) / 10.0f;
    const float h2 = dx * dx + dzn * dzn;
    // Flag 8 counts height in the distance, which then affects when a path point is reached.
    const float dist = std::sqrt((move_flags & 8) ? h2 + dy * dy : h2);

    // These modes take heading and speed at once, with no turning step, turning move or
    // acceleration; only the yaw turns gradually.
    if (m == 4 || m == 7 || m == 8) {
        fn::char_turn_towards(rdram, ctx, into(c), facing_rate, uint32_t{load(rdram, c, cr::heading_target)});
        store(rdram, c, cr::heading, load(rdram, c, cr::heading_target));
        store(rdram, c, cr::speed, s);
    } else {
        // Kept so that the turn can be undone and its sharpness measured below.
        const uint16_t old = load(rdram, c, cr::heading);
        uint16_t wanted = load(rdram, c, cr::heading_target);
        const uint32_t state = load(rdram, c, cr::state_flags);
        const uint32_t timer_hundreds = load(rdram, c, cr::move_timer) / 100;
        if (m == 2) {
            // Half a turn makes the character flee. It also weaves by 0x1000 to either side,
            // changing over every 3200 timer units unless state bit 0x4000 is set.
            wanted ^= 0x8000;
            if (!(state & 0x4000)) wanted += static_cast<uint16_t>((static_cast<int32_t>(timer_hundreds & 0x20) - 0x10) * 256);
        }
        // The same swing of 0x1000 with half the period, 1600 timer units.
        if (raw == 17) wanted += static_cast<uint16_t>((static_cast<int32_t>(timer_hundreds & 0x10) - 8) * 512);
        // Must be stored before the call below, which reads the target from the record.
        store(rdram, c, cr::heading_target, wanted);
        if ((state & 0x200) && load(rdram, c, cr::turn_speed_floor) < 3.0f) heading_step = facing_rate = 0;
        const float arrival = 8.0f * load(rdram, c, cr::arrival_distance);
        const uint32_t diff = fn::char_turn_to_move_target(rdram, ctx, into(c), heading_step) & 0xFF;
        // turning_kind counts from 1. Mode 13 is left out so that a turning move does not restart
        // itself, and mode 0 starts none for a point already within arrival distance.
        if (const uint8_t kind = load(rdram, c, cr::turning_kind); m != 13 && kind != 0 && (m != 0 || arrival < dist)) {
            const uint32_t k = kind - 1u;
            if (read_u8(rdram, turn_move_table + 10 * k) < diff) {
                // Takes back the turn just made, so the animation starts from the old heading and
                // char_start_move compares the side from there.
                store(rdram, c, cr::heading, old);
                fn::char_start_move(rdram, ctx, into(c), diff, k);
            }
        }
        // The heading has been handled above; these zeros hold the yaw and the pitch during the
        // turning move.
        if (m == 13) heading_step = facing_rate = 0;
        // A turn sharper than the type allows stops the character, and from a speed above 15 it
        // also starts the skid script. Fleeing keeps its speed.
        if (info != 0 && diff > load(rdram, info, ti::keep_speed_turn) && m != 2) {
            s = 0.0f;
            if (const uint8_t skid = load(rdram, c, cr::skid_key); skid != 0 && load(rdram, c, cr::speed) > 15.0f) {
                switch_script(rdram, ctx, c, skid, 6);
                store(rdram, c, cr::target_slot, 0);
            }
        }
        if ((m == 0 || m == 10) && dist < arrival) {
            const uint32_t index = load(rdram, c, cr::path_index);
            const uint8_t override = load(rdram, c, cr::path_length);
            const uint32_t n = override != 0 ? override : (zone.count - 1) & 0xFF;
            // Flag 4 puts the character exactly on the point. The animation flag set with it skips
            // the pitch change at the end of this step.
            if (move_flags & 4) {
                const Vec3 point = path_point(rdram, zone, index);
                store(rdram, c, cr::pos[0], point.x);
                store(rdram, c, cr::pos[2], point.z);
                if (move_flags & 8) store(rdram, c, cr::pos[1], point.y);
                store(rdram, c, cr::anim_flags, load(rdram, c, cr::anim_flags) | 8);
            }
            if (!(state & 0x10)) end_wait(rdram, c);
            // A path of length 0 stays at index 0.
            uint32_t next = remu_or((((index + load(rdram, c, cr::path_step)) & 0xFF) + n) & 0xFF, n, 0);
            // Wrapping comes first, then the lower bound: with length 4, index 3 and step 1 give
            // 0, which a path_lowest of 1 raises to 1. Adding the length before the remainder lets
            // a step of -1 lead from 0 to 3.
            next = std::max<uint32_t>(next, load(rdram, c, cr::path_lowest));
            store(rdram, c, cr::path_index, next);
        }
        // State bit 0x20000 separates facing from travel: the body turns to the target character
        // while the heading follows the path.
        const uint16_t facing_target =
            (state & 0x20000) ? yaw_from_delta(rdram, ctx, tp.x - p.x, p.z - tp.z) : load(rdram, c, cr::heading_target);
        const uint32_t r = fn::char_turn_towards(rdram, ctx, into(c), facing_rate, uint32_t{facing_target}) & 0xFF;
        const float a2 = load(rdram, c, cr::brake) / 10.0f;
        // The value is both upward speed and rhythm. A hop of 7 has both low bits set and fires on
        // each fourth update, a hop of 8 has neither and fires on each update spent on the floor.
        if (const int8_t hop = load(rdram, c, cr::hop);
            hop != 0 && load(rdram, c, cr::floor_dist) == 0.0f &&
            (static_cast<uint32_t>(hop) & 3 & read_u32(rdram, update_count)) == 0) {
            store(rdram, c, cr::anim_id, 0x00FF);
            store(rdram, c, cr::speed_y, static_cast<float>(hop));
        }
        if (state & 1) s = 0.0f;
        if ((move_flags & 0x10) && load(rdram, c, cr::floor_dist) == 0.0f) {
            s = 0.0f;
            // a1 also becomes the idle animation rate further down, so the waiting character plays
            // at 1.0.
            a1 = 1.0f;
        }
        // Class 1 gets only the wanted speed from here and skips lean, speed update and animation.
        if (load(rdram, c, cr::class_word) == 1) {
            store(rdram, c, cr::speed_target, s);
            return;
        }
        if (state & 0x80000) {
            float e = dy + 70.0f;
            if (read_u32(rdram, current_room) == 0x26) e -= 45.0f * load(rdram, c, cr::scale_y);
            // Distance and height difference give a slope angle; divided by 200, a slope of 4096
            // becomes a lean of 20.
            const int16_t lean_yaw = static_cast<int16_t>(yaw_from_delta(rdram, ctx, std::sqrt(h2), e));
            fn::char_lean_towards(rdram, ctx, into(c), static_cast<uint32_t>(static_cast<int8_t>(lean_yaw / 200)), 0u);
        } else if (load(rdram, c, cr::lean) != 0) {
            fn::char_lean_towards(rdram, ctx, into(c), 0u, 0u);
        }
        if (load(rdram, c, cr::flags) & 0x40000) {
            // Begins again from speed_target, so the zeros given to s above do not apply to
            // steering by velocity.
            s = load(rdram, c, cr::speed_target);
            const Vec3 v = yaw_vector(rdram, ctx, wanted, s, 0.0f);
            // Set when the old heading is a quarter turn or more from the wanted one; the velocity
            // then changes at the brake rate.
            const bool sharp = (static_cast<uint16_t>(old - wanted + 0x4000) & 0x8000) != 0;
            const float rate = s < 1.0f || sharp ? a2 : a1;
            fn::move_towards_xz(rdram, ctx, v.x, v.z, rate, into(c + cr::steer_vel[0]), into(c + cr::steer_vel[1]));
            const float sx = load(rdram, c, cr::steer_vel[0]), sz = load(rdram, c, cr::steer_vel[1]);
            // Heading and speed are derived from the new velocity and replace the result of the
            // earlier turn. The factor 2 undoes the halving in yaw_vector.
            store(rdram, c, cr::heading, yaw_from_delta(rdram, ctx, sx, -sz));
            store(rdram, c, cr::speed, 2.0f * std::sqrt(sx * sx + sz * sz));
        } else {
            ctx->f12.fl = s;
            fn::char_move_speed_update(rdram, ctx, s, into(c), a1, a2, r);
        }
    }
    // a1 is passed as the idle rate, so an acceleration of 10 gives 1.0. Modes 4, 7 and 8 arrive
    // here too.
    fn::char_move_anim_start(rdram, ctx, into(c), a1);
    if ((move_flags & 8) && !(load(rdram, c, cr::anim_flags) & 8) && aimed) {
        float pitch_target = yaw_from_delta(rdram, ctx, std::sqrt(h2), dy) * degrees_per_unit;
        // Brings the angle into the range around 0, so 350 becomes -10 and the pitch takes the
        // short way.
        if (pitch_target > 180.0f) pitch_target -= 360.0f;
        const float pitch = load(rdram, c, cr::pitch);
        const float limit = static_cast<float>(heading_step) * degrees_per_unit;
        // Closes a quarter of the gap per step, but no more than the heading step in degrees: a
        // gap of 40 asks for 10, and a step of 512 allows about 2.8.
        store(rdram, c, cr::pitch, pitch + std::clamp((pitch_target - pitch) * 0.25f, -limit, limit));
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_zone_contains, 0x1505693C, 0),
    GAME_FUNC(char_run_move, 0x15056B08, 0),
};
} // namespace

// Needs extern because a const object is otherwise visible only in this file.
extern const FunctionTable move_functions = functions;

} // namespace game
