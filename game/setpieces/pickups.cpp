/*
 * Runs two kinds of collectable object: one that heals and may come back after a delay, and one
 * that spins, grows in, settles and shrinks away when taken. Both walk the player records and test
 * flat distance first, then overlap in height. pickup_update keeps its progress in a heap block
 * made on its first call; find_collector picks who takes the object, and resize then drives both
 * the scale and the state changes. Collect sounds come from a table keyed by the object's
 * model_id.
 */
#include "game/setpieces/pickups.h"

#include <initializer_list>

#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/setpieces/external_routines.h"
#include "game/setpieces/handler_fields.h"
#include "game/audio/character_sounds.h"
#include "game/chardraw/attachments.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/trig.h"
#include "game/scripting/level_object_commands.h"
#include "game/scripting/script_lists.h"
#include "game/characters/character_services.h"
#include "game/debris_effects/debris.h"
#include "game/debris_effects/preset_bursts.h"

namespace game {

namespace {

namespace hd = heal_pickup_data;
namespace pd = pickup_data;
namespace ps = pickup_state;
namespace at = setpiece_at;


// CharacterRecord fields the pickups read.
namespace cr {
constexpr uint32_t kind = 0x00, type = 0x04, x = 0x14, y = 0x18, z = 0x1C, id = 0x3B, player = 0x127, setup = 0x128;
constexpr uint32_t ceiling = 0x17C, health = 0x1CA, moved = 0x300, player_state = 0x31C;
} // namespace cr

vaddr character(uint32_t slot) { return at::character_records + character_record::size * slot; }
int32_t players(uint8_t* rdram) {
    // The count is read as a signed byte, so 0xFF becomes -1 and the loops over players run no
    // turns. The cap of 25 bounds the slots passed to character().
    const int32_t n = static_cast<int8_t>(read_u8(rdram, at::player_count));
    return n > 25 ? 25 : n;
}

float sin_of(uint8_t* rdram, recomp_context* ctx, float a) { return fn::sinf(rdram, ctx, a); }
float cos_of(uint8_t* rdram, recomp_context* ctx, float a) { return fn::cosf(rdram, ctx, a); }

// The height of a character from the size routine, which writes it (and the
// two radii, unused here) as signed halfwords.
float height_of(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    // The size routine writes through addresses in rdram, so its outputs need space there and not
    // in host variables.
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr h = frame.at(0x18), r = frame.at(0x1A), r2 = frame.at(0x1C);
    // Cleared first, so the height reads 0 if the routine writes nothing.
    write_u16(rdram, h, 0);
    fn::func_1507C3E0(rdram, ctx, ptr(c), into(h), into(r), into(r2));
    return static_cast<float>(read_s16(rdram, h));
}

void look(const setpieces::Object& o, uint8_t flags, uint32_t alpha) {
    o.u8(dbobj::collision_flags, flags);
    o.u8(dbobj::opacity, alpha);
}

// ---- The collect sounds ------------------------------------------------------------------

enum class Main : uint8_t { fixed, random_pair, by_type };
// One row of the collect-sound table. The volume applies to the main sound only; the extras,
// picked by character type 59 or 128, have fixed volumes in collect_sounds.
struct SoundRow {
    // An initializer_list doesn't own its elements, so rows must be braced in place as below; a
    // row assigned from a temporary would be left pointing at a dead array.
    std::initializer_list<uint16_t> groups;
    uint16_t sound;
    uint16_t volume;
    Main main;
    uint16_t extra_59, extra_128;  // 0: none
    bool extra_later;              // the extra plays through the delayed effect call
};

// Each group appears in one row only, as the search stops at the first match. A group with no row
// makes no sound.
const SoundRow sound_rows[] = {
    {{57, 92, 93, 94}, 688, 26000, Main::fixed, 1346, 1383, false},
    {{58}, 1546, 26000, Main::by_type, 0, 0, false},
    {{59, 81}, 385, 26000, Main::fixed, 0, 0, false},
    {{60, 106}, 177, 26000, Main::fixed, 0, 0, false},
    {{61, 107}, 1090, 26000, Main::fixed, 0, 0, false},
    {{62}, 1092, 26000, Main::fixed, 0, 0, false},
    {{70}, 752, 26000, Main::fixed, 0, 0, false},
    {{71}, 1187, 26000, Main::fixed, 0, 0, false},
    {{80, 85}, 11, 26000, Main::random_pair, 0, 0, false},
    {{82, 88}, 1296, 26000, Main::fixed, 0, 0, false},
    {{83}, 687, 26000, Main::fixed, 0, 1383, true},
    {{86}, 1454, 26000, Main::fixed, 0, 1383, false},
    {{87, 109, 110}, 81, 9000, Main::fixed, 0, 0, false},
    {{100, 101}, 1577, 32767, Main::fixed, 0, 0, false},
};

void play_once(uint8_t* rdram, recomp_context* ctx, uint32_t sound, vaddr c, uint32_t volume) {
    fn::sound_play_character_once(rdram, ctx, sound, ptr(c), volume, 100u, 1000u);
}

uint32_t random_bit(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)) & 1; }

void collect_sounds(uint8_t* rdram, recomp_context* ctx, vaddr object, vaddr c) {
    const uint16_t group = read_u16(rdram, object + dbobj::model_id);
    const uint8_t type = read_u8(rdram, c + cr::type);
    for (const SoundRow& row : sound_rows) {
        bool match = false;
        for (uint16_t g : row.groups) match = match || g == group;
        if (!match) continue;
        // The extra is started before the main sound: group 57 taken by type 59 plays 1346, then
        // 688.
        const uint16_t extra = type == 59 ? row.extra_59 : type == 128 ? row.extra_128 : 0;
        if (extra != 0 && row.extra_later) {
            fn::sound_play_character_effect_later(rdram, ctx, U32(extra), into(c), 32000u, 100u, 1000u, 30u);
        } else if (extra != 0) {
            play_once(rdram, ctx, extra, c, 26000);
        }
        uint32_t sound = row.sound;
        // random_pair gives the row's sound or the next one, so groups 80 and 85 play 11 or 12.
        // by_type gives 1342 or 1343 for type 59, 1383 for type 128 and the row's own sound
        // otherwise.
        if (row.main == Main::random_pair) {
            sound += random_bit(rdram, ctx);
        } else if (row.main == Main::by_type) {
            sound = type == 59 ? 1342 + random_bit(rdram, ctx) : type == 128 ? 1383 : row.sound;
        }
        play_once(rdram, ctx, sound, c, row.volume);
        return;
    }
}

// ---- The spinning pickup -----------------------------------------------------------------

bool selected(uint32_t rule, uint8_t setup) {
    // Filters characters by their setup byte. A value of 2 passes rules 2 and 3 but fails rule 1;
    // rule 0 and unlisted rules let everyone through.
    switch (rule) {
    case 1: return setup == 0;
    case 2: return setup != 0;
    case 3: return (setup & 1) == 0;
    default: return true;
    }
}

// Returns the first character in slot order that passes every test, not the nearest, or 0 when
// nobody does.
vaddr find_collector(uint8_t* rdram, recomp_context* ctx, const setpieces::Object& o, uint16_t group) {
    const float ox = o.s16(dbobj::pos), oy = o.s16(dbobj::pos + 2), oz = o.s16(dbobj::pos + 4);
    const uint32_t rule = o.u32(pd::selection);
    for (int32_t slot = 0; slot < players(rdram); slot++) {
        const vaddr c = character(U32(slot));
        // Records with no kind, no health, no player number (0xFF) or a zero moved byte can't
        // collect.
        if (read_u32(rdram, c + cr::kind) == 0 || read_u8(rdram, c + cr::health) == 0 ||
            read_u8(rdram, c + cr::player) == 0xFF || read_u8(rdram, c + cr::moved) == 0) {
            continue;
        }
        if (!selected(rule, read_u8(rdram, c + cr::setup))) continue;
        if (group == 84 && fn::char_find_attachment(rdram, ctx, ptr(c), 23u, 0u) != 0) continue;
        const vaddr state = read_u32(rdram, c + cr::player_state);
        // The size 0x1B0 covers the byte at 0x1AF, the furthest one read below; raise it if a
        // later field is used.
        if (state == 0 || !in_ram(state, 0x1B0)) continue;
        // The factor is 1/64, so a byte of 64 gives a reach of 100 and 32 gives 50.
        float r = 100.0f * (static_cast<float>(read_u8(rdram, state + 0x1AF)) * 0.015625f);
        if (read_u8(rdram, state + 0x84) != 0) r *= read_f32(rdram, pd::reach_boost);
        const float cx = read_f32(rdram, c + cr::x), cy = read_f32(rdram, c + cr::y), cz = read_f32(rdram, c + cr::z);
        const float dx = ox - cx, dz = oz - cz;
        // Comparing squares needs no root, and it drops distant characters before the size routine
        // is called.
        if (dx * dx + dz * dz >= r * r) continue;
        const float h = height_of(rdram, ctx, c);
        // The pickup must be below the character's ceiling, and the body from cy to cy + h must
        // overlap oy - r to oy + r. With oy 0, r 100 and h 150, cy must lie between -250 and 100.
        if (oy < read_f32(rdram, c + cr::ceiling) && cy < oy + r && oy - r < cy + h) return c;
    }
    return 0;
}

// Advances the size animation by one call and moves the state on at its limits: growing, settling,
// waiting, and, once collected, shrinking to nothing. Growth, decay and shrink are fractions of
// the full size per call, not per tick.
void resize(uint8_t* rdram, recomp_context* ctx, const setpieces::Object& o, vaddr st) {
    const float full = read_f32(rdram, st + ps::full);
    // One axis is read and all three are written at the end, so the object keeps equal scales.
    float scale = o.f32(dbobj::scale + 8);
    switch (read_u16(rdram, st + ps::state)) {
    case ps::growing:
        scale += read_f32(rdram, pd::growth) * full;
        if (scale >= full) {
            scale = full;
            write_u16(rdram, st + ps::wobble_phase, 0);
            write_f32(rdram, st + ps::wobble, read_f32(rdram, pd::settle_start));
            write_u16(rdram, st + ps::state, ps::settling);
        }
        break;
    case ps::settling: {
        // The wobble's strength falls until it reaches 0; the cosine term then vanishes and the
        // scale ends at exactly full size.
        float wobble = read_f32(rdram, st + ps::wobble) - read_f32(rdram, pd::settle_decay) * full;
        if (wobble <= 0.0f) {
            wobble = 0.0f;
            write_u16(rdram, st + ps::state, ps::waiting);
        }
        write_f32(rdram, st + ps::wobble, wobble);
        const uint16_t phase = read_u16(rdram, st + ps::wobble_phase);
        scale = cos_of(rdram, ctx, static_cast<float>(phase) * read_f32(rdram, pd::settle_factor)) * wobble + full;
        // The phase wraps at 65536: 60000 plus 2 ticks' worth, 11302, is stored as 5766.
        write_u16(rdram, st + ps::wobble_phase,
                  static_cast<uint16_t>(phase + 5651u * U32(setpieces::frame_ticks(rdram))));
        break;
    }
    case ps::collected:
        scale -= read_f32(rdram, pd::shrink) * full;
        if (scale <= 0.0f) {
            scale = 0.0f;
            // The state returns to growing at scale 0, so if the object is updated again it grows
            // in anew and can be collected once more.
            write_u16(rdram, st + ps::state, ps::growing);
            o.u8(dbobj::no_collision, 1);
        }
        break;
    default: break;
    }
    for (uint32_t k = 0; k < 3; k++) o.f32(dbobj::scale + 4 * k, scale);
}

} // namespace

RECOMP_FUNC void pickup_sound_by_group(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), c = U32(ctx->r5);
    // The whole record must lie in RAM, as the character's fields are read from it; otherwise
    // nothing plays.
    if (in_ram(c, character_record::size)) collect_sounds(rdram, ctx, object, c);
}

// The timer holds the whole cycle: 0 means ready to be taken, 32 or more means gone, and 31 down
// to 1 means fading back in.
RECOMP_FUNC void heal_pickup_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const setpieces::Object o{rdram, object};
    int32_t t = o.s32(hd::timer);
    if (t < 32) {
        // The starting height is kept apart because the bob below overwrites the position on every
        // pass.
        if (o.s32(hd::home) == 0) o.u32(hd::home, U32(int32_t{o.s16(dbobj::pos + 2)}));
        float w = o.f32(hd::phase);
        o.f32(dbobj::angles, sin_of(rdram, ctx, w) * 15.0f);
        o.f32(dbobj::angles + 4, w * read_f32(rdram, hd::yaw_per_phase));
        o.f32(dbobj::angles + 8, cos_of(rdram, ctx, w) * 15.0f);
        w += read_f32(rdram, hd::phase_rate) * read_f32(rdram, at::frame_time);
        const float wrap = read_f32(rdram, hd::phase_wrap);
        if (w >= wrap) w -= wrap;
        o.f32(hd::phase, w);
        // The cosine spans -10 to 10 and the added 10 lifts it, so the pickup moves between 0 and
        // 20 above home, at twice the phase rate of the tilt.
        o.s16(dbobj::pos + 2, setpieces::trunc(cos_of(rdram, ctx, 2.0f * w) * 10.0f) + o.s32(hd::home) + 10);

        if (t > 0) {
            // Opacity climbs from 8 at 31 ticks left to 248 at 1 tick left. Nobody can take the
            // pickup during this stretch, as the search sits in the other branch.
            look(o, hd::translucent, U32(32 - t) * 8);
        } else if ((o.params() & 0x80000000u) == 0) {
            // Reached only with the top parameter bit clear; with it set, the pickup moves but
            // never heals.
            const float ox = o.s16(dbobj::pos), oy = o.s16(dbobj::pos + 2), oz = o.s16(dbobj::pos + 4);
            for (int32_t slot = 0; slot < players(rdram); slot++) {
                const vaddr c = character(U32(slot));
                if (read_u32(rdram, c + cr::kind) == 0 || read_u8(rdram, c + cr::player) == 0xFF) continue;
                const float dz = oz - read_f32(rdram, c + cr::z), dx = ox - read_f32(rdram, c + cr::x);
                const float d2 = dz * dz + dx * dx;
                // 6400 is 80 squared. A player out of range restores the solid look, and the
                // search goes on to the next slot.
                if (d2 >= 6400.0f) {
                    look(o, hd::solid, 255);
                    continue;
                }
                const float h = height_of(rdram, ctx, c);
                o.u8(dbobj::collision_flags, hd::translucent);
                const float cy = read_f32(rdram, c + cr::y);
                // Someone at the right spot but too high, too low or without health is passed
                // over, so a later slot may still take the pickup.
                if (!(cy < oy + 80.0f && oy - 80.0f < cy + h && read_u8(rdram, c + cr::health) > 0)) continue;
                if (fn::char_heal(rdram, ctx, into(c), 1u) != 0) {
                    const uint32_t params = o.params();
                    // Non-zero parameters make it return: the high half times 60 is the delay, so
                    // 0x000A0000 gives 600 ticks. Zero parameters make it a single-use pickup,
                    // which is taken out of play here.
                    if (params != 0) {
                        t = static_cast<int32_t>((params >> 16) * 60);
                        o.u8(dbobj::flags, o.u8(dbobj::flags) | hd::keep_updating);
                    } else {
                        o.u8(dbobj::no_collision, 1);
                        fn::dbobj_group_clear(rdram, ctx, 2u, o.index());
                    }
                    o.u8(dbobj::collision_flags, hd::taken);
                    fn::sound_play_character_effect(rdram, ctx, hd::heal_sound, into(c), 32000u, 200u, 2500u);
                    fn::floor_debris_effect_burst(rdram, ctx, ptr(object), ptr(c));
                } else {
                    // When the heal is refused the pickup stays and its opacity follows the
                    // squared distance, starting from 63 with the player right on top of it.
                    const float a = (0.25f + d2 * read_f32(rdram, hd::alpha_gain)) * 255.0f;
                    look(o, hd::translucent, static_cast<uint32_t>(static_cast<int64_t>(a)) & 0xFF);
                }
                // The first player truly in reach ends the search, healed or not, so one call
                // never heals two.
                break;
            }
        }
    }
    if (t > 0) {
        // A timer set by a heal above already loses this frame's ticks in the same call.
        t -= setpieces::frame_ticks(rdram);
        if (t <= 0) {
            t = 0;
            look(o, hd::solid, 255);
        }
    }
    o.u32(hd::timer, U32(t));
}

RECOMP_FUNC void pickup_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const setpieces::Object o{rdram, object};
    vaddr st = o.u32(pd::state_word);
    if (st == 0) {
        st = heap::alloc(rdram, ctx, {ps::size, heap::Owner::level});
        // The state word stays 0 when allocation fails, so the next call tries again.
        if (st == 0) return;
        fn::bzero(rdram, ctx, into(st), S32(ps::size));
        o.u32(pd::state_word, st);
        // The full size has to be saved before the scales are cleared, since growth starts from 0
        // and aims at this value.
        write_f32(rdram, st + ps::full, o.f32(dbobj::scale));
        for (uint32_t k = 0; k < 3; k++) o.f32(dbobj::scale + 4 * k, 0.0f);
    }
    const uint16_t group = read_u16(rdram, object + dbobj::model_id);
    bool blocked = false;
    if (group == 84 && read_s32(rdram, at::current_room) == 45) {
        const vaddr block = U32(fn::script_data(rdram, ctx, 186u));
        // In room 45 a group 84 pickup can't be taken while this script word is 0 or less. A block
        // that is absent or out of range doesn't hold it back.
        blocked = block != 0 && in_ram(block + 0x1FE4, 4) && read_s32(rdram, block + 0x1FE4) <= 0;
    }
    // Groups 89 and 90 stand still, but they are still collected and resized like the rest.
    if (group != 89 && group != 90) {
        const float ticks = static_cast<float>(setpieces::frame_ticks(rdram));
        o.f32(dbobj::angles + 4, o.f32(dbobj::angles + 4) + ticks * read_f32(rdram, pd::spin));
        const uint16_t tilt = read_u16(rdram, st + ps::tilt), bob = read_u16(rdram, st + ps::bob);
        o.f32(dbobj::angles, 8.0f * cos_of(rdram, ctx, static_cast<float>(tilt) * read_f32(rdram, pd::tilt_factor)));
        o.f32(dbobj::height_offset, 12.0f * cos_of(rdram, ctx, static_cast<float>(bob) * read_f32(rdram, pd::bob_factor)));
        const auto step = [&](uint32_t field, uint16_t was, vaddr rate) {
            // Going through a 64-bit integer makes the wrap well defined, as converting a float
            // beyond 65535 straight to 16 bits is not. A sum of 65540 is stored as 4.
            const float next = static_cast<float>(was) + ticks * read_f32(rdram, rate);
            write_u16(rdram, st + field, static_cast<uint16_t>(static_cast<int64_t>(next)));
        };
        step(ps::tilt, tilt, pd::tilt_step);
        step(ps::bob, bob, pd::bob_step);
    }
    // Only states before collected look for a taker, so a pickup may be taken while still growing
    // but not twice in one shrink.
    if (read_u16(rdram, st + ps::state) < ps::collected && !blocked) {
        const vaddr c = find_collector(rdram, ctx, o, group);
        if (c != 0) {
            o.u32(pd::collector, read_u8(rdram, c + cr::id));
            // Set before resize runs, so shrinking begins in this same call.
            write_u16(rdram, st + ps::state, ps::collected);
            fn::pickup_sound_by_group(rdram, ctx, ptr(object), into(c));
            fn::char_burst_rooms_50_51(rdram, ctx, ptr(c), object);  // the pickup, which the hook does not read
        }
    }
    resize(rdram, ctx, o, st);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(heal_pickup_update, 0x15119FC0, 1104),
    GAME_FUNC(pickup_sound_by_group, 0x1511DD98, 468),
    GAME_FUNC(pickup_update, 0x1511DF6C, 2068),
};
} // namespace

extern const FunctionTable pickup_functions = functions;

} // namespace game
