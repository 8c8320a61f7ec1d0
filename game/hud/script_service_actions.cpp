// Script actions that hand the character to the character services: moves,
// expressions, hits, owned characters, scale and animation, attachments,
// links, fades, type changes, removal of dependants and effect sets.
#include <optional>

#include "game/attach_effects/startup_effects.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/char_behaviours/owned_characters.h"
#include "game/characters/anim_state.h"
#include "game/characters/attacks.h"
#include "game/characters/character_kinds.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/expressions.h"
#include "game/characters/turning.h"
#include "game/characters/visibility.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/model_parts.h"
#include "game/debris_effects/counter_popup.h"
#include "game/emitters/char_sprays.h"
#include "game/emitters/level_effects.h"
#include "game/menus/match.h"
#include "game/player/player_moves.h"
#include "script_action_kit.h"

namespace game::script_action_kit {

namespace {

// Carries out one script action by its code: service_action picks a case, reads the operands
// through the Action and calls the matching character service, mostly on the action's own record.
// Cases with branches of their own go to the helpers above it, and two cases share start_move. A
// service that answers a record may answer 0 or an address outside the table, so the answer is
// tested before anything is written through it. The result is false just for a code with no case
// here; an action that finds nothing to do still answers true.
constexpr uint32_t move_record = 0x218, move_time = 0x21C, move_key = 0x232;
constexpr uint32_t slot_count = character_data::slot_count;

// The slot of a record another service answered, or nothing for an address
// that is not one of the character records.
std::optional<uint32_t> slot_of(vaddr record) {
    // Both ends are tested: an address below the table is refused whatever slot number comes out
    // of it, and one past the table by its slot number.
    const uint32_t s = slot_of_character(record);
    if (record < character_data::character_records || s >= slot_count) return std::nullopt;
    return s;
}

// Operand 1 chooses: 0 clears the base expression, 1 sets expression 21 and 2 sets 42. The player
// state may be 0, and then just the character's expression changes.
void expression(const Action& a) {
    const vaddr ps = a.player_state();
    if (a.op(1) == 0) {
        fn::char_clear_base_expression(a.rdram, a.ctx, into(a.rec));
        if (ps != 0) {
            write_u16(a.rdram, ps + 0x8, 0);
            write_u8(a.rdram, ps + 0x16, 0);
        }
        return;
    }
    // Any operand but 0 sets this halfword, so a 3 marks the player state without setting an
    // expression.
    if (ps != 0) write_u16(a.rdram, ps + 0x8, 1);
    if (a.op(1) == 1) fn::char_set_base_expression(a.rdram, a.ctx, into(a.rec), 21u);
    if (a.op(1) == 2) {
        fn::char_set_base_expression(a.rdram, a.ctx, into(a.rec), 42u);
        // Here operand 2 raises this byte and operand 0 lowers it; operand 1 leaves it as it was.
        if (ps != 0) write_u8(a.rdram, ps + 0x16, 0xFF);
    }
}

// Passes 0 for the service's last three arguments, so callers choose the animation, rate and blend
// alone.
void animate(const Action& a, vaddr character, uint32_t id, float rate, float blend) {
    fn::char_set_animation(a.rdram, a.ctx, into(character), id, rate, blend, 0.0f, 0.0f, 0u);
}

// Operand 1 picks the child and operand 2 the operation; the operation's own values start at
// operand 3. A missing child ends the action before any operation.
void owned_character(const Action& a) {
    const vaddr child = U32(fn::char_nth_child(a.rdram, a.ctx, ptr(a.rec), a.uop(1)));
    if (child == 0) return;
    switch (a.op(2)) {
    case 0: fn::char_set_scale(a.rdram, a.ctx, into(a.rec), a.fixed(3), a.fixed(4)); break;
    case 1: animate(a, child, a.uop(3) & 0xFFFF, a.fixed(4), a.fixed(5)); break;
    case 2:
        // Both fields are tested before either is written, so the record and the key change
        // together or not at all.
        if (!in_ram(child + move_record, 4) || !in_ram(child + move_key)) break;
        // The move record is cleared rather than looked up as start_move does; the key beside it
        // keeps the operand's low byte, so 0x105 is stored as 5.
        write_u32(a.rdram, child + move_record, 0);
        write_u8(a.rdram, child + move_key, static_cast<uint8_t>(a.uop(3)));
        break;
    default: break;
    }
}

void fixed_sequence(const Action& a) {
    const vaddr ps = a.player_state();
    switch (a.op(1)) {
    case 0:
        fn::char_attach(a.rdram, a.ctx, into(a.rec), 121u, 0.0f, 0u);
        // Signed on both sides, as the count is a signed byte. With a count of 2, slots 0 and 1
        // also get the state byte and animation 5, while slot 2 gets just the attachment.
        if (S32(a.slot()) < read_s8(a.rdram, match::human_count)) {
            if (ps != 0) write_u8(a.rdram, ps + 0x4E, 2);
            animate(a, a.rec, 5, 1.0f, 0.0f);
        }
        break;
    case 1: fn::char_attach_set60_lights(a.rdram, a.ctx, into(a.rec)); break;
    case 2:
        if (ps != 0) write_u8(a.rdram, ps + 0x17, 1);
        a.byte(0x1C9, 6);
        break;
    case 3: {
        const vaddr t = U32(fn::char_by_placement_index(a.rdram, a.ctx, a.uop(2) & script_conditions::kind_bits));
        // Leaves before the state byte is written, so this step sets it to 1 only when the catch
        // call follows.
        if (t == 0) break;
        if (ps != 0) write_u8(a.rdram, ps + 0x4E, 1);
        fn::char_catch_target(a.rdram, a.ctx, into(t), 50.0f, 23u, 4u, 0u, 1u, 0u, 0u, 1u, 0u);
        break;
    }
    case 4:
        fn::char_joint_effect(a.rdram, a.ctx, ptr(a.rec), 255u, 1u);
        fn::effect_class41_wrap(a.rdram, a.ctx, ptr(a.rec), 255u, 1u);
        fn::counter_popup_spawn(a.rdram, a.ctx, ptr(a.rec), 255u, 1u);
        break;
    case 5: animate(a, a.rec, 22, 1.0f, 0.0f); break;
    default: break;
    }
}

// Ends the characters in slots 0..24 that depend on this one.
void remove_dependants(const Action& a) {
    for (uint32_t s = 0; s < character_data::searched_slots; s++) {
        const vaddr c = character_of_slot(s);
        // The byte at 0x124 holds a slot plus one, so this character in slot 3 matches a 4. A
        // record whose first word is 0 is passed over, and the byte at 5 must be 5 as well.
        if (read_u32(a.rdram, c) != 0 && read_u8(a.rdram, c + 0x124) == a.slot() + 1 && read_u8(a.rdram, c + 5) == 5) {
            fn::char_remove(a.rdram, a.ctx, into(c), 0u);
        }
    }
}

} // namespace

// The lookup is handed 0 and the key but no record, so the two globals that name the character are
// written before it. Its answer is stored as it comes, and the move's time starts again at 0.
void start_move(const Action& a, uint32_t key) {
    write_u32(a.rdram, character_data::current_character, a.rec);
    write_u8(a.rdram, character_data::current_slot, static_cast<uint8_t>(a.slot()));
    write_u32(a.rdram, a.rec + move_record, U32(fn::char_type_find_move(a.rdram, a.ctx, 0u, key)));
    write_u16(a.rdram, a.rec + move_time, 0);
}

bool service_action(const Action& a) {
    uint8_t* const rdram = a.rdram;
    const vaddr rec = a.rec;
    switch (a.code) {
    case 7:
        write_u32(rdram, character_data::current_character, rec);
        fn::char_release_link(a.rdram, a.ctx, ptr(rec));
        break;
    case 20:
        // The operand is cut to a byte for the lookup, in step with the stored key. Code 53 looks
        // up the whole operand and leaves the stored key alone: 0x105 means key 5 here and key
        // 0x105 there.
        a.byte(move_key, a.uop(1));
        start_move(a, a.uop(1) & 0xFF);
        break;
    case 53: start_move(a, a.uop(1)); break;
    case 23:
        if (a.op(1) != 0) fn::func_1518BA90(a.rdram, a.ctx, ptr(rec), 255u, 0u);
        else fn::char_marker_remove(a.rdram, a.ctx, ptr(rec));
        break;
    case 36: expression(a); break;
    // The same hit as code 43, with all bits set in place of a third operand.
    case 42: fn::char_hit_from_object(a.rdram, a.ctx, into(rec), a.uop(1), a.uop(2) & 0xFFFF, 0xFFFFFFFFu); break;
    case 43: fn::char_hit_from_object(a.rdram, a.ctx, into(rec), a.uop(1), a.uop(2) & 0xFFFF, a.uop(3)); break;
    case 44:
        // The position operands are whole numbers, unlike the fixed-point ones of the scale
        // actions: an operand of 100 means 100.0.
        fn::area_attack_at(a.rdram, a.ctx, static_cast<float>(a.op(2)), static_cast<float>(a.op(3)),
                           static_cast<float>(a.op(4)), a.uop(1), a.uop(5), a.uop(6), 0u, ptr(0u));
        break;
    case 47: owned_character(a); break;
    case 58: fn::char_set_scale(a.rdram, a.ctx, into(rec), a.fixed(1), a.fixed(1)); break;
    case 62: fn::char_part_mask_add(a.rdram, a.ctx, rec, a.uop(1), a.uop(2)); break;
    case 74: fn::char_set_base_expression(a.rdram, a.ctx, into(rec), a.uop(1)); break;
    case 75: fn::char_attach(a.rdram, a.ctx, into(rec), a.uop(1), 0.0f, 0u); break;
    case 76: fn::char_detach(a.rdram, a.ctx, ptr(rec), a.uop(1)); break;
    case 77: {
        const vaddr found = U32(fn::char_find_attachment(a.rdram, a.ctx, ptr(rec), a.uop(1), a.uop(2)));
        // Tests the four bytes to be written and not just the attachment's address, so an answer
        // outside memory changes nothing.
        if (in_ram(found + 0x38, 4)) write_u32(rdram, found + 0x38, a.uop(3));
        break;
    }
    case 78: {
        const auto owner = slot_of(U32(fn::char_lookup(a.rdram, a.ctx, a.uop(1) & 0xFF)));
        if (!owner) break;
        // An operand 3 of 0 sets the bit; another value leaves it as it was and does not clear it.
        if (a.op(3) == 0) a.byte_bits(0x101, true, 0x4);
        // Stored as slot plus one, so slot 0 becomes 1 and differs from a zero byte.
        a.byte(0x65, *owner + 1);
        write_u32(rdram, rec + 0x5C, a.uop(2));
        break;
    }
    case 84:
        // One operand sets the level at once; the choice rests on the word
        // count alone, whatever follows the block.
        if (a.arg_count() == 3) fn::char_fade(a.rdram, a.ctx, into(rec), 1u, a.uop(1) & 0xFF, 0u, 0u);
        else fn::char_fade(a.rdram, a.ctx, into(rec), 2u, a.uop(1) & 0xFF, a.uop(2) & 0xFF, 0u);
        break;
    case 120: fixed_sequence(a); break;
    case 122: {
        const vaddr o = U32(fn::char_lookup(a.rdram, a.ctx, a.uop(1) & 0xFF));
        const auto held = slot_of(o);
        if (!held) break;
        // Stored as slot plus 100, so slot 3 becomes 103. The record's own fields are written
        // before the link call, which gets the other record and this character's slot.
        a.byte(0x13C, *held + 100);
        write_f32(rdram, rec + 0x3C, 0.0f);
        fn::char_link_to(a.rdram, a.ctx, into(o), a.slot());
        break;
    }
    case 128:
        fn::char_change_type(a.rdram, a.ctx, into(rec), a.uop(1), a.uop(2),
                             static_cast<float>(a.op(3)) * read_f32(rdram, script_actions::type_scale_factor));
        break;
    case 141: remove_dependants(a); break;
    default: return false;
    }
    return true;
}

} // namespace game::script_action_kit
