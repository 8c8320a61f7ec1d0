/*
 * Records one hit in a multiplayer match and may make the hitter's character shout about it.
 * mp_hit_record first settles which player slot earns the hit, then updates the last-attacker
 * byte, the per-human counters and the kill scores, and last hands a Hit to taunt. That function
 * finds the credited character's type in a table of voices, whose chooser answers with a Taunt,
 * and queues the sound. Health is read here and not written, so a hit counts as a kill only if the
 * victim's health is already 0 at the call.
 */
#include "game/menus/frontend.h"
#include "game/menus/match.h"
#include "game/kit.h"
#include "game/audio/character_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/characters/player_stats.h"
#include "game/gfx/leaf_maths.h"

namespace game {

namespace m = match;

namespace {

// CharacterRecord and PlayerState fields.
constexpr uint32_t class_word = 0x00, type_byte = 0x04, owner_slot = 0x124, health = 0x1CA, object_kind = 0x278;
constexpr uint32_t weapon_kind = 0x78, remark_countdown = 0xAF, victim_state = 0x1AC;
constexpr uint32_t acts_for_owner = 4;
// A human's hit record, from FrontEndRecord +0x66.
constexpr uint32_t hits = 0, hits_of_46 = 4, hits_taken = 8, own_side_kills = 10, hit_record_size = 12;
constexpr uint32_t hit_records = 4;
constexpr int16_t kill_cap = 9999;
constexpr int32_t kill_points_op = 10;

constexpr uint32_t kind_self_harm = 45, kind_46 = 46, kind_stun = 51, kind_52 = 52;

// A first of 0 means silence, so a chooser can answer with an empty {}. A count of 0 plays first
// itself; otherwise first and count go to sound_random_id.
struct Taunt {
    uint32_t first = 0, count = 0, delay = 0;
};

// The choosers read the victim's PlayerState without a null test: mp_hit_record returns before
// taunt when the victim has none.
struct Hit {
    uint8_t* rdram;
    recomp_context* ctx;
    vaddr attacker, credited, victim;
    int32_t a, v;
    uint32_t kind;
    int32_t object_kind;  // -1 unless a stand-in of the credited player hit

    // Each call draws a new random number; in tests of the form dead || chance(), a dead victim is
    // settled without a draw.
    uint32_t chance() const { return static_cast<uint32_t>(fn::rand_u32(rdram, ctx)); }
    bool victim_dead() const { return read_u8(rdram, victim + health) == 0; }
    uint8_t victim_type() const { return read_u8(rdram, victim + type_byte); }
    vaddr state(vaddr character) const { return read_u32(rdram, character + m::char_player_state); }
    // The victim is a human whose own side suffered four kills or more.
    bool victim_shamed() const {
        // The count read here is the one mp_hit_record raises in the killer's own block, so it
        // tells how often v itself killed on its own side.
        const vaddr r = read_u32(rdram, frontend::record);
        return v < read_s8(rdram, m::human_count) && v < static_cast<int32_t>(hit_records) &&
               read_s16(rdram, r + m::hit_records + hit_record_size * v + own_side_kills) >= 4;
    }
};

Taunt taunt_117(const Hit& h) {
    if (h.victim_dead() == false) return {};
    if (h.victim_type() == 117) return h.victim_shamed() ? Taunt{1637, 4} : Taunt{};
    if (h.kind == kind_52) return (h.chance() & 3) == 3 ? Taunt{1322} : Taunt{};
    return {1233, 3};
}

Taunt taunt_128(const Hit& h) {
    uint8_t* rdram = h.rdram;
    // The same-type test comes before the death test, so unlike in taunt_117 a victim of this type
    // that is still alive can be taunted.
    if (h.victim_type() == 128) return h.victim_shamed() ? Taunt{1626, 8} : Taunt{};
    const bool dead = h.victim_dead();
    if (h.object_kind == 2) return dead || (h.chance() & 7) == 0 ? Taunt{1393, 3} : Taunt{};
    if (read_u8(rdram, h.state(h.victim) + victim_state) != 0) {
        if (h.kind == 33) return {};
        return dead || (h.chance() & 3) == 3 ? Taunt{1410, 4, 30} : Taunt{};
    }
    switch (h.kind) {
    case 46:
        if (read_u8(rdram, h.state(h.credited) + weapon_kind) == 35) {
            return (h.chance() & 3) == 0 ? Taunt{1415, 0, 30} : Taunt{};
        }
        return {1401, 3, 30};
    case 47: return (h.chance() & 1) != 0 ? Taunt{1416, 0, 30} : Taunt{};
    case 44: return {1389, 7, 60};
    case 32:
    case 33:
    case 49: return dead || (h.chance() & 7) == 3 ? Taunt{1393, 3, 30} : Taunt{};
    default: return {};
    }
}

Taunt taunt_59(const Hit& h) {
    if (h.object_kind == 2) return h.victim_dead() || (h.chance() & 7) == 7 ? Taunt{1336, 3} : Taunt{};
    switch (h.kind) {
    case 46: return {1327, 3, 30};
    case 44:
    case 47: return {1344, 2, 60};
    case 37:
    case 38: {
        // The id depends on the health left. An even slot takes 1381 - left, so health 3 gives
        // 1378; an odd slot takes 1375 - left, so health 2 gives 1373, and stays silent at 0 or 1.
        const uint32_t left = read_u8(h.rdram, h.victim + health);
        if ((h.a & 1) == 0) return {1381u - left, 0, 30};
        return left >= 2 ? Taunt{1375u - left, 0, 30} : Taunt{};
    }
    case 33: return (h.chance() & 3) == 3 ? Taunt{1324, 0, 30} : Taunt{};
    case 32: {
        static constexpr uint32_t ids[3] = {1323, 1325, 1326};
        // Three of the sixteen values play, each with its own id; the ids are not consecutive, so
        // a first and count pair could not name them.
        const uint32_t r = h.chance() & 15;
        return r < 3 ? Taunt{ids[r], 0, 30} : Taunt{};
    }
    default: return {};
    }
}

Taunt taunt_136(const Hit& h) {
    if (h.victim_dead() == false) return {};
    if (h.kind == kind_52) return (h.chance() & 3) == 3 ? Taunt{1322} : Taunt{};
    if (h.kind == 33) return {1050};
    return {1045, 5, 30};
}

// The taunting character types, their choice and how loud they shout.
struct Voice {
    uint8_t type;
    Taunt (*choose)(const Hit&);
    uint32_t volume, near, far;
};
// A credited character whose type is not listed makes no sound.
constexpr Voice voices[] = {
    {117, taunt_117, 28000, 800, 3000},
    {136, taunt_136, 28000, 800, 3000},
    {128, taunt_128, 32000, 600, 2000},
    {59, taunt_59, 32000, 600, 2000},
};

void taunt(const Hit& h) {
    uint8_t* rdram = h.rdram;
    if (const vaddr s = h.state(h.credited); s != 0) write_u8(rdram, s + remark_countdown, 0);
    // A stun takes no voice: the sound comes from the victim, and only if the victim holds weapon
    // 33 or 34.
    if (h.kind == kind_stun) {
        const uint8_t weapon = read_u8(rdram, h.state(h.victim) + weapon_kind);
        if (weapon == 33 || weapon == 34) {
            fn::sound_play_character_once(rdram, h.ctx, 1296, ptr(h.victim), 25000, 300, 400);
        }
        return;
    }
    const uint8_t type = read_u8(rdram, h.credited + type_byte);
    for (const Voice& voice : voices) {
        if (voice.type != type) continue;
        const Taunt t = voice.choose(h);
        if (t.first == 0) return;
        const uint32_t id = t.count == 0 ? t.first
                                         : static_cast<uint32_t>(fn::sound_random_id(rdram, h.ctx, t.first, t.count));
        fn::sound_play_character_effect_later(rdram, h.ctx, id, into(h.credited), voice.volume, voice.near, voice.far,
                                              t.delay);
        return;
    }
}

// The subtraction is done in 64 bits, so an address a record or more below the table gives a
// negative slot instead of wrapping to a huge one.
int32_t slot_of(vaddr character) {
    return static_cast<int32_t>(static_cast<int64_t>(character) - m::character_records) /
           static_cast<int32_t>(character_record::size);
}

// A side of a player slot; a slot outside the side table has none.
int32_t side_of(uint8_t* rdram, int32_t slot) {
    return slot >= 0 && slot < static_cast<int32_t>(m::participants) ? read_s8(rdram, m::player_team_table + slot)
                                                                    : -1;
}

void add(uint8_t* rdram, vaddr at, int16_t by = 1) { write_u16(rdram, at, static_cast<uint16_t>(read_s16(rdram, at) + by)); }

} // namespace

RECOMP_FUNC void mp_hit_record(uint8_t* rdram, recomp_context* ctx) {
    const vaddr attacker = static_cast<vaddr>(ctx->r4), victim = static_cast<vaddr>(ctx->r5);
    const uint32_t kind = static_cast<uint32_t>(ctx->r6);
    const int32_t players = read_s8(rdram, m::player_count), humans = read_s8(rdram, m::human_count);
    int32_t a = slot_of(attacker);
    vaddr credited = attacker;
    // An attacker outside the player slots is credited to its owner. The owner byte is the slot
    // plus one: 3 credits slot 2, and 0 gives -1, no owner.
    if (a >= players || a < 0) {
        a = read_u8(rdram, attacker + owner_slot) - 1;
        credited = m::character_records + character_record::size * static_cast<uint32_t>(a);
    }
    // This must come before credited is used, since for a slot of -1 that address lies before the
    // table. It also keeps a inside the tables indexed by slot.
    if (a < 0 || a >= players || a >= static_cast<int32_t>(m::participants)) return;
    const int32_t v = slot_of(victim);
    // Only the sixteen player slots have a last-attacker byte.
    if (v >= 0 && v < static_cast<int32_t>(m::participants)) {
        // The top bit tells slot 0 from an empty byte: slot 0 is stored as 0x80, slot 5 as 0x85.
        write_u8(rdram, m::last_attacker + v, static_cast<uint8_t>(a | 0x80));
    }
    const vaddr record = read_u32(rdram, frontend::record);
    const bool dead = read_u8(rdram, victim + health) == 0;
    // A victim outside the side table has side -1, so it is no team mate of an attacker whose side
    // is 0 or more.
    const bool same_side = side_of(rdram, a) == side_of(rdram, v);
    if (a < humans && a < static_cast<int32_t>(hit_records)) {
        const vaddr block = record + m::hit_records + hit_record_size * a;
        if (!same_side) {
            add(rdram, block + hits);
            if (kind == kind_46) add(rdram, block + hits_of_46);
        }
        // Kept in the attacker's block. A player who kills himself also counts as same side,
        // except when the kind is 45.
        if (dead && same_side && kind != kind_self_harm) add(rdram, block + own_side_kills);
    }
    const vaddr kills = record + m::scores + 2 * a;
    // Kills are scored for bots too, as this is outside the human-only block. At 9999 both the
    // score and the extra point call stop.
    if (dead && read_s16(rdram, kills) < kill_cap && !same_side) {
        add(rdram, kills);
        if ((read_u16(rdram, m::rule_options) & 0x0200) != 0) {
            fn::func_15085710(rdram, ctx, side_of(rdram, a) == 0 ? 0 : 1, kill_points_op, 1);
        }
    }
    // Hits taken count whichever side they came from, the victim's own hits included.
    if (v >= 0 && v < humans && v < static_cast<int32_t>(hit_records)) {
        add(rdram, record + m::hit_records + hit_record_size * v + hits_taken);
    }
    // The counters above are already final; these tests only hold back the taunt, for self-hits,
    // victims without a PlayerState and credited players who are dead.
    if (credited == victim || read_u32(rdram, victim + m::char_player_state) == 0 || read_u8(rdram, credited + health) == 0) {
        return;
    }
    // object_kind is read only from an attacker of class 4 that acts for someone else; the -1
    // otherwise can't match the choosers' test for 2.
    const int32_t stand_in = attacker != credited && read_u32(rdram, attacker + class_word) == acts_for_owner
                                 ? read_s16(rdram, attacker + object_kind)
                                 : -1;
    taunt(Hit{rdram, ctx, attacker, credited, victim, a, v, kind, stand_in});
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(mp_hit_record, 0x151E5FF4, 0),
};
} // namespace

extern const FunctionTable hit_record_functions = functions;

} // namespace game
