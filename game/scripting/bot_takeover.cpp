// Bot slot takeover: a human who is out of the match comes back as a bot's
// character, with the bot's board state, once the human's death image is
// almost fully shown; the bot's slot becomes the one that is out.
#include "game/scripting/bot_board.h"

#include "game/scripting/script_lists.h"
#include "game/kit.h"
#include "game/camera/camera.h"
#include "game/characters/motion.h"
#include "game/characters/player_stats.h"
#include "bot_kit.h"

namespace game {

using namespace bot_kit;

namespace {

constexpr uint8_t shown_enough = 51;
constexpr uint32_t stats_field = 3, stats_set = 2;
// The byte at link holds 100 plus a slot number: 103 names slot 3, and values under 100 name no
// slot.
constexpr uint32_t camera_pointer = 0x318, link = 0x13C, id_byte = 0x3B;
constexpr int32_t link_room = 63;
// The room-63 script's words per linked character: command word and slot.
constexpr uint32_t linked_words = 0x24B8, linked_slots = 0x24DC, linked_entries = 9;

void copy_slot_word(uint8_t* rdram, vaddr b, uint32_t field, uint32_t to, uint32_t from) {
    write_u32(rdram, slot_field(b, field, to), read_u32(rdram, slot_field(b, field, from)));
}

// The room-63 script learns which slot now holds the character linked to A.
void tell_link_room_script(uint8_t* rdram, recomp_context* ctx, vaddr a, uint32_t s) {
    if (read_s32(rdram, current_room) != link_room || read_u8(rdram, a + link) < 100) return;
    const uint32_t k = read_u8(rdram, a + link) - 100u;
    if (k >= character_data::slot_count) return;
    const vaddr d = U32(fn::script_data(rdram, ctx, read_u32(rdram, script_lists::script_current_id)));
    // Only id bytes 20 to 28 have an entry: 23 gives entry 3, while 19 gives -1 and is turned away
    // below.
    const int32_t j = int32_t{read_u8(rdram, character_of_slot(k) + id_byte)} - 20;
    if (d == 0 || j < 0 || U32(j) >= linked_entries || !in_ram(d + linked_slots, 4 * linked_entries)) return;
    write_u32(rdram, d + linked_words + 4 * U32(j), s | 0x2000);
    write_u32(rdram, d + linked_slots + 4 * U32(j), s);
}

} // namespace

namespace {
void take_over(uint8_t* rdram, recomp_context* ctx, uint32_t s, uint32_t t) {
    const vaddr b = current_board(rdram);
    if (b == 0 || s >= slots || t >= slots) return;
    const uint16_t fading = read_u16(rdram, death_image_fading);
    // Bit s of the fading mask is set further down, so a second call for the same slot stops here
    // while that bit stays set.
    if (read_u8(rdram, death_image_level + s) < shown_enough || (fading & (1u << s))) return;
    // The out bit moves from the human's slot to the bot's: with s = 0 and t = 2, 0b0001 becomes
    // 0b0100.
    write_u16(rdram, players_out, static_cast<uint16_t>((read_u16(rdram, players_out) & ~(1u << s)) | (1u << t)));
    write_u16(rdram, death_image_fading, static_cast<uint16_t>(fading | (1u << s)));

    // The bot's value has to be read before the second set call gives slot t a zero.
    const uint32_t v = U32(fn::func_150859AC(rdram, ctx, t, stats_field));
    fn::func_15085710(rdram, ctx, s, stats_set, v);
    fn::func_15085710(rdram, ctx, t, stats_set, 0u);

    const uint32_t seen = read_u32(rdram, b + board::inactive_seen_mask);
    // A mask of zero is left at zero; moving the bits regardless would put bit t into an empty
    // mask.
    if (seen != 0) write_u32(rdram, b + board::inactive_seen_mask, (seen & ~(1u << s)) | (1u << t));
    for (uint32_t field : {board::layer, board::vital, board::last_attacker, board::carried_pickup, board::sight_mask}) {
        copy_slot_word(rdram, b, field, s, t);
    }
    // The pickup number came over with the copied words, so the pickup's own carrier entry must
    // now name s. A negative number has no entry to change.
    const int32_t pickup = read_s32(rdram, slot_field(b, board::carried_pickup, s));
    if (pickup >= 0 && U32(pickup) < board::max_pickups) {
        write_u32(rdram, slot_field(b, board::pickup_carrier, U32(pickup)), s);
    }

    // This halfword is the one thing kept from the human's player state. It is read before the
    // identity swap and written back after it.
    const vaddr human_ps = player_state_of(rdram, character_of_slot(s));
    const uint16_t h = human_ps != 0 ? read_u16(rdram, human_ps + 0x1AA) : 0;
    fn::char_swap_identity(rdram, ctx, into(character_of_slot(t)), into(character_of_slot(s)));
    const vaddr a = character_of_slot(s);
    tell_link_room_script(rdram, ctx, a, s);
    // The player state is looked up again, so these writes reach the state that slot s has after
    // the swap.
    if (const vaddr ps = player_state_of(rdram, a)) {
        write_u8(rdram, ps + 0x84, 0);
        write_u16(rdram, ps + 0x1AA, h);
        write_u8(rdram, ps + 0x1AF, 64);
    }
    write_u8(rdram, a + 0x125, 90);
    fn::camera_snap_to_object(rdram, ctx, into(read_u32(rdram, a + camera_pointer)), ptr(a));
    write_u8(rdram, takeover_count, static_cast<uint8_t>(read_u8(rdram, takeover_count) + 1));
}
} // namespace

// Slot s comes in r4 and slot t in r5. The answer is 0 whether or not the takeover took place, so
// a caller can't tell from it.
RECOMP_FUNC void bot_slot_takeover(uint8_t* rdram, recomp_context* ctx) {
    take_over(rdram, ctx, U32(ctx->r4), U32(ctx->r5));
    ctx->r2 = 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(bot_slot_takeover, 0x1508E89C, 0),
};
} // namespace

extern const FunctionTable bot_takeover_functions = functions;

} // namespace game
