// Pickups of the multiplayer matches: level objects at spots that give a
// held kind to the player who touches them. They show after a delay, are
// carried until let go (or come back after a while), fall where a carrier
// goes down, and one kind refills ammunition. The same pass keeps every
// player's held kind and weapon attachments in line with what it carries.
#include "game/scripting/bot_board.h"

#include <iterator>

#include "game/scripting/script_timers.h"
#include "game/kit.h"
#include "game/behaviours/block4/aim_beams.h"
#include "game/characters/character_life.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/gfx/dbobj.h"
#include "game/scripting/room_markers.h"
#include "bot_kit.h"
#include "game/characters/talk.h"

namespace game {

using namespace bot_kit;

namespace {

constexpr vaddr pickup_turn = 0x80087340;    // s8: the slot whose attachments are checked
constexpr vaddr spot_draw_scale = 0x8009DA90;  // game data, below 1.0

constexpr int16_t kind_script = 0xB8, countdown_script = 0xB9;
// Ammunition and nothing_held are values of a pickup or default kind, told apart from real kinds
// by comparison. Carried is a pickup_state, while none marks an empty slot, carrier or spot, so
// the two share -1 without meaning the same.
constexpr int32_t ammunition = 2222, nothing_held = 1111, carried = -1, none = -1;
// Carried_mark is or-ed onto the carrier's slot number, so slot 3 is stored as 0x2003. Set_mark
// tags an attach set that is attached at once on a kind change; it must be masked off before the
// set number is used.
constexpr int32_t carried_mark = 0x2000, set_mark = 0x1000;
constexpr uint32_t random_spot = 1, comes_back = 2, never_placed = 4;
constexpr int32_t drop_ticks = 300, shows_after_drop = 4, drop_lift = 50, above_marker = 60;
constexpr uint32_t max_spot_draws = 1000, max_attachments = 128;
constexpr uint32_t sub_detach = 76, sub_attach = 75, sub_state_7b = 69;

namespace obj {
inline constexpr uint32_t pos = 0x10, paused = 0x6E, touched_by = 0x80, size = 0x84;
}
namespace psf {
inline constexpr uint32_t item_kind = 0x75, weapon_kind = 0x78, armed = 0x11A, kind_b8 = 0x128, kind_timer = 0x12C,
                          ammo = 0x19A, forced = 0x19B;
}
constexpr uint8_t in_hand = 2;
constexpr uint32_t group_byte = 0x128, owner_link = 0x65, type_byte = 0x04, dependant_type = 110;
constexpr uint32_t attachment_set = 0x06;

// The attach sets a held kind brings; everything else has none.
struct KindValue {
    int32_t kind, value;
};
constexpr KindValue attach_sets[] = {{9, 29},  {20, 40}, {21, 75}, {22, 36},      {24, 85},  {25, 87},
                                     {33, 88}, {34, 86}, {35, 22}, {36, 99},      {37, 0x1060}, {55, 133},
                                     {56, 123}, {57, 130}, {63, 47}, {64, 33},   {65, 46}};
constexpr KindValue kind_script_sets[] = {{1, 0x105C}, {2, 0x1059}, {16, 0x1019}};
constexpr KindValue script_values[] = {{3, 750},  {9, 5000}, {56, 5000}, {20, 3200}, {21, 500}, {25, 500}, {33, 500},
                                       {34, 500}, {64, 500}, {35, 10000}, {55, 1500}, {63, 1800}};
// Kind timers of the kind-changing match, by kind.
constexpr KindValue kind_timers[] = {{1, 600}, {128, 1800}, {16, 3}};
// Sets the attachment check leaves on a character whatever it holds.
constexpr int32_t kept_sets[] = {7, 34, 42, 45, 114, 115, 118, 119, 120};

template <size_t N>
int32_t lookup(const KindValue (&table)[N], int32_t kind, int32_t otherwise) {
    for (const KindValue& e : table) {
        if (e.kind == kind) return e.value;
    }
    return otherwise;
}

bool kept_whatever(int32_t set) { return std::find(std::begin(kept_sets), std::end(kept_sets), set) != std::end(kept_sets); }
bool never_attached(int32_t set) { return set == 46 || set == 85; }

// Clamped because the count comes from game memory and bounds loops over arrays of max_pickups
// entries; a negative count gives no pickups.
int32_t pickups_of(uint8_t* rdram, vaddr b) {
    return std::clamp<int32_t>(read_s32(rdram, b + board::pickup_count), 0, board::max_pickups);
}
bool is_pickup(int32_t i) { return i >= 0 && U32(i) < board::max_pickups; }

void reset(uint8_t* rdram, vaddr b) {
    for (uint32_t s = 0; s < board_slots(rdram, b); s++) set_slot_word(rdram, b, board::carried_pickup, s, none);
    for (uint32_t i = 0; i < U32(pickups_of(rdram, b)); i++) {
        set_slot_word(rdram, b, board::pickup_carrier, i, none);
        set_slot_word(rdram, b, board::kind_override, i, 0);
        set_slot_word(rdram, b, board::pickup_spot, i, none);
        // A pickup_state above zero is the ticks left until the pickup shows, zero means it is out
        // and can be touched, and below zero it is carried. Starting at 1 lets the first
        // pickup_pass with a nonzero tick count place it.
        set_slot_word(rdram, b, board::pickup_state, i, 1);
        set_slot_word(rdram, b, board::drop_timer, i, 0);
    }
}

// Takes the pickup away from slot s. A negative mode changes nothing and only answers 1 when
// something is carried; mode 1 drops it at the character, and other modes send it back after
// respawn_ticks. An actual release answers 0, as does an empty or out-of-range slot.
int32_t release(uint8_t* rdram, vaddr b, uint32_t s, int32_t mode) {
    if (s >= slots) return 0;
    const int32_t c = slot_word(rdram, b, board::carried_pickup, s);
    if (c < 0) return 0;
    if (mode < 0) return 1;
    set_slot_word(rdram, b, board::carried_pickup, s, none);
    // A pickup that comes back was never marked as carried and already runs its own countdown from
    // take, so only the player's side is cleared.
    if (!is_pickup(c) || (U32(slot_word(rdram, b, board::pickup_flags, U32(c))) & comes_back)) return 0;
    const uint32_t i = U32(c);
    set_slot_word(rdram, b, board::pickup_carrier, i, none);
    set_slot_word(rdram, b, board::pickup_spot, i, none);
    int32_t v = read_s32(rdram, b + board::respawn_ticks);
    if (mode == 1) {
        const vaddr a = character_of_slot(s);
        // Two timers work together here. With 2 ticks per pass, the state goes from 4 to 0 in two
        // passes and the pickup shows at the drop point; after 150 passes the drop timer is 0, and
        // pickup_pass starts a second short countdown that ends at a regular spot.
        set_slot_word(rdram, b, board::drop_timer, i, drop_ticks);
        set_slot_word(rdram, b, board::drop_x, i, trunc_w_s(read_f32(rdram, a + 0x14)));
        set_slot_word(rdram, b, board::drop_y, i, trunc_w_s(read_f32(rdram, a + 0x18) + static_cast<float>(drop_lift)));
        set_slot_word(rdram, b, board::drop_z, i, trunc_w_s(read_f32(rdram, a + 0x1C)));
        v = shows_after_drop;
    }
    set_slot_word(rdram, b, board::pickup_state, i, v);
    return 0;
}

struct Slot {
    uint8_t* rdram;
    recomp_context* ctx;
    vaddr b, a, ps;
    uint32_t p;

    void send(uint32_t sub, int32_t arg) const { fn::char_command_send(rdram, ctx, p, sub, U32(arg)); }
    int32_t set_of(int32_t kind) const { return S32(fn::func_1508E780(rdram, ctx, U32(kind))); }
    void attach(int32_t set) const {
        fn::char_attach(rdram, ctx, into(a), U32(set), 1.0f, 0u);
        // Set 29 comes as a pair with set 30, so every place that attaches, detaches or keeps 29
        // has to treat 30 the same way.
        if (set == 29) fn::char_attach(rdram, ctx, into(a), 30u, 1.0f, 0u);
    }
};

// What slot p should hold: a forced kind, the override, its pickup's kind or
// the match default; 1111 means nothing.
int32_t wanted_kind(const Slot& s) {
    uint8_t* rdram = s.rdram;
    int32_t want = slot_word(rdram, s.b, board::kind_override, s.p);
    const uint8_t forced = read_u8(rdram, s.ps + psf::forced);
    // The forced byte overrules the override and the pickup: 1 to 4 give kind 38, and 5 or more
    // give kind 58.
    if (forced >= 5) {
        want = 58;
    } else if (forced > 0) {
        want = 38;
    }
    // Zero means that no override is set, so the carried pickup decides, or the match default when
    // nothing is carried. A carried index outside the array gives kind 0.
    if (want == 0) {
        const int32_t c = slot_word(rdram, s.b, board::carried_pickup, s.p);
        want = c >= 0 ? (is_pickup(c) ? slot_word(rdram, s.b, board::pickup_kind, U32(c)) : 0)
                      : read_s32(rdram, s.b + board::default_kind);
    }
    // The translation comes last so that it covers every source. An override of 1111 empties the
    // hands, whereas an override of 0 would fall through to the pickup.
    return want == nothing_held ? 0 : want;
}

// Brings the player from kind cur to want. The old set is detached before the new one is attached,
// and both numbers come from set_of, which picks its table by the running script.
void change_kind(const Slot& s, int32_t cur, int32_t want, int16_t script) {
    uint8_t* rdram = s.rdram;
    const int32_t old_set = s.set_of(cur);
    if (old_set != -1) {
        const int32_t m = old_set & ~set_mark;
        s.send(sub_detach, m);
        if (m == 29) s.send(sub_detach, 30);
        // Clearing this byte holds back the attaching in check_attachments until the byte reads
        // in_hand again.
        write_u8(rdram, s.ps + psf::armed, 0);
    }
    const int32_t new_set = s.set_of(want);
    // Only marked sets are attached here: kind 37 has 0x1060, so 0x60 is sent. Unmarked sets wait
    // for check_attachments. The sets of the kind-changing match must all carry the mark, because
    // slot_pass skips that check there.
    if (new_set >= set_mark + 1) s.send(sub_attach, new_set & ~set_mark);
    if (script == kind_script) {
        // Kind 128 brings a tint that is set below on entry, so leaving that kind has to take it
        // off again.
        if (cur == 128) {
            fn::char_tint_set_mode5(rdram, s.ctx, into(s.a));
            write_u8(rdram, s.a + 0x125, 0);
        }
        write_u8(rdram, s.ps + psf::kind_b8, static_cast<uint8_t>(want));
        const int32_t timer = lookup(kind_timers, want, 0);
        // Kinds without an entry in kind_timers leave the old timer value standing.
        if (timer != 0) write_u16(rdram, s.ps + psf::kind_timer, static_cast<uint16_t>(timer));
        if (want == 128) fn::char_tint_set_mode4(rdram, s.ctx, into(s.a), 0u, 0u, 255u, 191u, 4u);
        return;
    }
    fn::player_state_byte_set(rdram, s.ctx, s.p, 1u, U32(want));
    if (want == 0 && cur != 3) write_u8(rdram, s.ps + psf::weapon_kind, 0);
    // Kind 32 has a state of its own, entered with argument 3 and left with 4; check_attachments
    // also leaves the attachments alone while it is wanted.
    if (cur == 32) s.send(sub_state_7b, 4);
    if (want == 32) s.send(sub_state_7b, 3);
}

// The slot's attachments against the set its kind brings: foreign weapon
// sets are freed, a missing one is attached while the weapon is in hand.
void check_attachments(const Slot& s, int32_t want) {
    uint8_t* rdram = s.rdram;
    const int32_t set = s.set_of(want);
    StackFrame frame(s.rdram, s.ctx, 4 * max_attachments);
    // The frame has room for 128 addresses of four bytes, and the count is capped to match, so the
    // loop below never reads past it.
    const uint32_t k = std::min<uint32_t>(U32(fn::char_attachments_collect(rdram, s.ctx, ptr(s.a), into(frame.at(0)))),
                                          max_attachments);
    const bool armed = read_u8(rdram, s.ps + psf::armed) == in_hand;
    // Attachments store their set as a single byte, so the mark has to go before the comparison:
    // 0x1060 becomes 0x60.
    const int32_t m = set == -1 ? -1 : set & ~set_mark;
    if (k == 0) {
        if (armed && set != -1 && !never_attached(set)) s.attach(m);
    } else if (want != 32) {
        bool has_own = false;
        for (uint32_t n = 0; n < k; n++) {
            const vaddr it = read_u32(rdram, frame.at(4 * n));
            const int32_t x = read_u8(rdram, it + attachment_set);
            // With a set of its own, the slot keeps that set, 30 beside 29, and the kept sets.
            // Without one, sets 44 and 100 may stay as well.
            const bool keep = set != -1 ? (x == m || (x == 30 && m == 29) || kept_whatever(x))
                                        : (kept_whatever(x) || x == 44 || x == 100);
            has_own = has_own || (set != -1 && x == m);
            if (keep) continue;
            fn::char_attachment_free(rdram, s.ctx, ptr(it), 0u);
            write_u8(rdram, s.ps + psf::armed, 0);
        }
        // The armed byte is read again instead of using the earlier value, because freeing a
        // foreign attachment in the loop clears it. The missing set then waits for a later check
        // that finds the weapon in hand.
        if (set != -1 && !has_own && read_u8(rdram, s.ps + psf::armed) == in_hand && !never_attached(m)) s.attach(m);
    }
    const int32_t n = read_s32(rdram, s.b + board::slot_count);
    // Set 85, which kind 24 brings, is the one that lets a dependant stay. For other sets the
    // character slots from slot_count to 24 are searched for a dependant of this player, and at
    // most one is removed per check.
    if (m == 85 || n >= 25 || n < 0) return;
    for (uint32_t q = U32(n); q < 25; q++) {
        const vaddr c = character_of_slot(q);
        // The owner link holds the slot number plus one, so slot 0 is matched by 1.
        if (read_u32(rdram, c) == 0 || read_u8(rdram, c + owner_link) != s.p + 1 || read_u8(rdram, c + type_byte) != dependant_type) {
            continue;
        }
        fn::broadcast_message4_code26(rdram, s.ctx, ptr(c));
        fn::char_remove(rdram, s.ctx, into(c), 0u);
        return;
    }
}

void slot_pass(uint8_t* rdram, recomp_context* ctx, vaddr b) {
    const int16_t script = read_s16(rdram, b + board::script_id);
    const uint32_t n = board_slots(rdram, b);
    for (uint32_t p = 0; p < n; p++) {
        const vaddr a = character_of_slot(p);
        const Slot s{rdram, ctx, b, a, player_state_of(rdram, a), p};
        if (s.ps == 0 || (script == countdown_script && read_u8(rdram, a + group_byte) != 0)) continue;
        // The flag bits are masked off before comparing, 0x20 in one field and 0x80 in the other.
        // A stored 0x21 thus counts as kind 1 and does not set off a kind change on each pass.
        const int32_t cur = script == kind_script ? read_u8(rdram, s.ps + psf::kind_b8) & ~0x20
                                                  : read_u8(rdram, s.ps + psf::item_kind) & 0x7F;
        const int32_t want = wanted_kind(s);
        if (want != cur) change_kind(s, cur, want, script);
        // Kinds are compared for every eligible slot on each pass, but attachments for just one
        // slot, after its kind change has been made. The turn moves on below even when that slot
        // was skipped.
        if (S32(p) == read_s8(rdram, pickup_turn) && script != kind_script) check_attachments(s, want);
    }
    const int32_t turn = read_s8(rdram, pickup_turn) + 1;
    write_u8(rdram, pickup_turn, static_cast<uint8_t>(turn >= S32(read_s32(rdram, b + board::slot_count)) ? 0 : turn));
}

// A free spot drawn at random, or -1 when the draws find none. With no
// spots counted the first draw gives spot 0, which no entry holds.
int32_t random_free_spot(uint8_t* rdram, recomp_context* ctx, vaddr b) {
    const int32_t spots = std::clamp<int32_t>(read_s32(rdram, b + board::spot_count), 0, board::max_pickups);
    // The factor below 1.0 keeps a draw of 1.0 from reaching the spot count: with 8 spots the
    // result stays within 0 to 7.
    const float scale = read_f32(rdram, spot_draw_scale);
    for (uint32_t draw = 0; draw < max_spot_draws; draw++) {
        const int32_t r = trunc_w_s(fn::rand_unit(rdram, ctx) * scale * static_cast<float>(spots));
        bool taken = false;
        // The search includes the pickup being placed if its index is below the spot count. One
        // that kept its spot while counting down, such as ammunition, therefore does not get the
        // same spot again.
        for (int32_t e = 0; e < spots && !taken; e++) taken = slot_word(rdram, b, board::pickup_spot, U32(e)) == r;
        if (!taken) return r;
    }
    return none;
}

void write_pos(uint8_t* rdram, vaddr o, int32_t x, int32_t y, int32_t z) {
    write_u16(rdram, o + obj::pos, static_cast<uint16_t>(x));
    write_u16(rdram, o + obj::pos + 2, static_cast<uint16_t>(y));
    write_u16(rdram, o + obj::pos + 4, static_cast<uint16_t>(z));
}

void place(uint8_t* rdram, recomp_context* ctx, vaddr b, uint32_t i, vaddr o) {
    // A running drop timer wins over all flags, so even a never_placed pickup shows where its
    // carrier let it fall.
    if (slot_word(rdram, b, board::drop_timer, i) != 0) {
        write_pos(rdram, o, slot_word(rdram, b, board::drop_x, i), slot_word(rdram, b, board::drop_y, i),
                  slot_word(rdram, b, board::drop_z, i));
        return;
    }
    const uint32_t flags = U32(slot_word(rdram, b, board::pickup_flags, i));
    if (flags & never_placed) return;
    const int32_t r = (flags & random_spot) ? random_free_spot(rdram, ctx, b) : slot_word(rdram, b, board::pickup_home_spot, i);
    if (!is_pickup(r)) return;  // no spot to be had: it stays where it is
    // The spot is claimed before its marker is looked up, so it stays taken even when the marker
    // is not found and the object does not move.
    set_slot_word(rdram, b, board::pickup_spot, i, r);
    const uint32_t m = U32(fn::room_marker_index_of_id(rdram, ctx, U32(slot_word(rdram, b, board::spot_marker, U32(r))))) & 0xFF;
    if (m == 0xFF) return;
    StackFrame frame(rdram, ctx, 16);
    fn::room_marker_position(rdram, ctx, m, into(frame.at(0)), into(frame.at(4)), into(frame.at(8)));
    write_pos(rdram, o, trunc_w_s(read_f32(rdram, frame.at(0))), trunc_w_s(read_f32(rdram, frame.at(4))) + above_marker,
              trunc_w_s(read_f32(rdram, frame.at(8))));
}

void take(uint8_t* rdram, recomp_context* ctx, vaddr b, uint32_t i, uint32_t s) {
    const vaddr ps = player_state_of(rdram, character_of_slot(s));
    const int16_t script = read_s16(rdram, b + board::script_id);
    const int32_t kind = slot_word(rdram, b, board::pickup_kind, i);
    if (kind == ammunition) {
        if (ps != 0) {
            // Adds three and caps at six: 2 becomes 5, and 4 would become 7 and ends at 6.
            // Ammunition is used up on touch, so whatever the player carries stays with it.
            const int32_t ammo = read_u8(rdram, ps + psf::ammo) + 3;
            write_u8(rdram, ps + psf::ammo, static_cast<uint8_t>(ammo >= 7 ? 6 : ammo));
        }
        set_slot_word(rdram, b, board::pickup_state, i, read_s32(rdram, b + board::respawn_ticks));
    } else {
        // Mode 0 sends the previously carried pickup back to respawn. This has to come before
        // carried_pickup is written below, since the release reads and clears that same entry.
        fn::pickup_release(rdram, ctx, s, 0u);
        if (U32(slot_word(rdram, b, board::pickup_flags, i)) & comes_back) {
            set_slot_word(rdram, b, board::pickup_state, i, read_s32(rdram, b + board::respawn_ticks));
        } else {
            set_slot_word(rdram, b, board::pickup_state, i, carried);
            set_slot_word(rdram, b, board::pickup_carrier, i, S32(s) | carried_mark);
            set_slot_word(rdram, b, board::pickup_spot, i, none);
        }
        // A dropped pickup may be taken while its drop timer still runs. Left running, the timer
        // would later overwrite the carried state and make the pickup show again while it is held.
        set_slot_word(rdram, b, board::drop_timer, i, 0);
        set_slot_word(rdram, b, board::carried_pickup, s, S32(i));
        set_slot_word(rdram, b, board::replan, s, 1);
    }
    if (ps == 0) return;
    if (script == countdown_script) write_u16(rdram, ps + psf::kind_timer, 600);
    // Taking the kind already held causes no kind change in slot_pass, so the timer is refilled
    // here.
    if (script == kind_script && kind == read_u8(rdram, ps + psf::kind_b8)) {
        const int32_t timer = lookup(kind_timers, kind, 0);
        if (timer != 0) write_u16(rdram, ps + psf::kind_timer, static_cast<uint16_t>(timer));
    }
}

void pickup_pass(uint8_t* rdram, recomp_context* ctx, vaddr b) {
    const int32_t t = read_s32(rdram, script_timers::frame_ticks);
    for (uint32_t i = 0; i < U32(pickups_of(rdram, b)); i++) {
        const vaddr o = U32(fn::dbobj_find(rdram, ctx, U32(slot_word(rdram, b, board::pickup_object, i)) & 0xFF));
        if (o == 0 || !in_ram(o, obj::size)) continue;
        if (slot_word(rdram, b, board::drop_timer, i) != 0) {
            const int32_t left = slot_word(rdram, b, board::drop_timer, i) - t;
            set_slot_word(rdram, b, board::drop_timer, i, std::max(left, 0));
            if (left <= 0) set_slot_word(rdram, b, board::pickup_state, i, shows_after_drop);
        }
        const int32_t state = slot_word(rdram, b, board::pickup_state, i);
        if (state > 0) {
            set_slot_word(rdram, b, board::pickup_state, i, state - t);
            if (state - t > 0) continue;
            // The countdown can overshoot: state 1 with 2 ticks gives -1, which would read as
            // carried. Zero makes the pickup touchable from the next pass on.
            set_slot_word(rdram, b, board::pickup_state, i, 0);
            write_u8(rdram, o + obj::paused, 0);
            place(rdram, ctx, b, i, o);
            continue;
        }
        if (state < 0) continue;
        const uint32_t touched = read_u32(rdram, o + obj::touched_by);
        if (touched == 0) continue;
        // The touch holds the slot plus one and is cleared before it is handled, so one touch
        // counts once.
        write_u32(rdram, o + obj::touched_by, 0);
        if (touched - 1 < slots) take(rdram, ctx, b, i, touched - 1);
    }
}

} // namespace

RECOMP_FUNC void pickups_reset(uint8_t* rdram, recomp_context* ctx) {
    if (const vaddr b = current_board(rdram)) reset(rdram, b);
}

RECOMP_FUNC void pickup_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = current_board(rdram);
    ctx->r2 = b != 0 ? release(rdram, b, U32(ctx->r4), S32(ctx->r5)) : 0;
}

// Slots come first, so a pickup taken in pickup_pass changes the player's held kind on the next
// update.
RECOMP_FUNC void pickups_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = current_board(rdram);
    if (b == 0) return;
    slot_pass(rdram, ctx, b);
    pickup_pass(rdram, ctx, b);
}

// Gives the attach set of the kind in r4, or -1 when it has none. The same kind can differ by
// match, because the kind-changing match has its own table.
RECOMP_FUNC void func_1508E780(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = current_board(rdram);
    const bool kind_match = b != 0 && read_s16(rdram, b + board::script_id) == kind_script;
    ctx->r2 = kind_match ? lookup(kind_script_sets, S32(ctx->r4), -1) : lookup(attach_sets, S32(ctx->r4), -1);
}

RECOMP_FUNC void func_1508E6D0(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = lookup(script_values, S32(ctx->r4), 100000);
}

RECOMP_FUNC void empty_routine(uint8_t*, recomp_context*) {}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(pickups_reset, 0x1508DA1C, 0),
    GAME_FUNC(pickup_release, 0x1508DAEC, 0),
    GAME_FUNC(pickups_update, 0x1508DC24, 0),
    GAME_FUNC(func_1508E6D0, 0x1508E6D0, 0),
    GAME_FUNC(empty_routine, 0x1508E6C8, 0),
    GAME_FUNC(func_1508E780, 0x1508E780, 0),
};
} // namespace

extern const FunctionTable bot_pickup_functions = functions;

} // namespace game
