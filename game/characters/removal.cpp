// Removing a character: everything it holds is ended or handed back, its
// placement learns whether it may create the character again, and the
// record is reset so the slot is free.
#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/characters/placements.h"
#include "game/characters/visibility.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/kernel/heap.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"
#include "game/player/frame_pass.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/attach_effects/startup_effects.h"
#include "game/audio/character_sounds.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/model_parts.h"
#include "game/emitters/afterimages.h"

namespace game {

namespace cr = character_record;
namespace rp = room_placement;

namespace {

// Owner tag 4: the heap ages the block out three frames on, not at once.
inline constexpr heap::Owner aged_out = heap::Owner::three_frames;
// Values of the mode argument of char_remove. Any other mode does the common work only, without
// the extra releases of the first or the unconditional placement reset of the second.
inline constexpr uint32_t gone_for_good = 1;
inline constexpr uint32_t placement_freed = 2;

// Skips a field that holds 0. The field itself is not cleared, so the record keeps the old address
// until char_record_reset runs.
void free_word(uint8_t* rdram, recomp_context* ctx, vaddr ch, RecordField<uint32_t> field) {
    if (const vaddr block = load(rdram, ch, field)) heap::free(rdram, ctx, block);
}

// Whether the placement may create its character again: 0 yes, 0x80 not
// automatically.
void update_placement(uint8_t* rdram, vaddr ch, uint32_t mode) {
    const uint8_t index = load(rdram, ch, cr::placement);
    const vaddr states = read_u32(rdram, placement_data::placement_states);
    // Index 0xFF means the character came from no placement; without a state table there is
    // nothing to update either.
    if (index == 0xFF || states == 0) return;
    const vaddr state = states + index;
    const vaddr p = load(rdram, ch, cr::placement_rec);
    // This mode clears the state byte whatever the placement's flags say, and leaves its spawn
    // state alone.
    if (mode == placement_freed) {
        write_u8(rdram, state, 0);
    } else if (p == 0) {
        // The mask keeps a spent bit that is already set and drops the rest; it never sets the bit
        // itself.
        write_u8(rdram, state, read_u8(rdram, state) & placement_data::spent);
    } else if (load(rdram, p, rp::flags) & rp::request_only) {
        // Tested before respawns, so a placement with both flags takes this branch and has its
        // spawn state reset as well.
        store(rdram, p, rp::spawn_state, rp::never_spawned);
        write_u8(rdram, state, 0);
    } else if (load(rdram, p, rp::flags) & rp::respawns) {
        write_u8(rdram, state, 0);
    } else {
        store(rdram, p, rp::spawn_state, rp::never_spawned);
        write_u8(rdram, state, read_u8(rdram, state) & placement_data::spent);
    }
}

} // namespace

// The order matters: each step reads its addresses from the record, so the reset has to come last,
// and the placement is updated while the record still names it.
RECOMP_FUNC void char_remove(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t mode = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 0x30);
    fn::char_group1_cleanup(rdram, ctx, into(c));
    // Sent before anything below is freed, so a receiver still finds the record filled in.
    fn::object_broadcast_character(rdram, ctx, ptr(c), uint32_t{object_message::character_removed});
    const uint8_t sub_kind = load(rdram, c, cr::sub_kind);
    if (sub_kind != 2 && sub_kind != 3) {
        fn::char_type_data_release(rdram, ctx, into(c));
        fn::char_remove_carried(rdram, ctx, ptr(c), mode);
    }
    if (mode == gone_for_good) {
        fn::char_release_platform(rdram, ctx, into(c), 1u, 0u);
        fn::char_parts_release(rdram, ctx, slot_of_character(c));
    }
    update_placement(rdram, c, mode);

    const RecordField<uint32_t> blocks[] = {cr::variant_block, cr::mesh_vertices, cr::mesh_xz_bounds,
                                            cr::mesh_y_bounds, cr::removal_block};
    for (const RecordField<uint32_t>& field : blocks) free_word(rdram, ctx, c, field);
    if (const vaddr object = load(rdram, c, cr::owned_object)) fn::object_destroy(rdram, ctx, into(object));
    // The first view's entry decides for all: when it is 0, neither the other views' lights nor
    // the light state are handed to the heap.
    if (load(rdram, c, cr::lights[0]) != 0) {
        const int32_t last = read_s32(rdram, last_view_index);
        // last_view_index is inclusive, so a value of 1 covers views 0 and 1. The second bound
        // keeps the loop inside the lights array.
        for (int32_t v = 0; v <= last && v < static_cast<int32_t>(visibility_data::max_views); v++) {
            if (const vaddr lights = load(rdram, c, cr::lights[v])) heap::set_tag(rdram, ctx, lights, aged_out);
        }
        if (const vaddr state = load(rdram, c, cr::light_state)) heap::set_tag(rdram, ctx, state, aged_out);
    }
    free_word(rdram, ctx, c, cr::anim_state);
    free_word(rdram, ctx, c, cr::look_state);
    const vaddr ps = load(rdram, c, cr::player_state);
    // The inner block goes first, as its address is stored in the player state.
    if (ps != 0) free_word(rdram, ctx, ps, player_state::owned_block);
    fn::sound_stop_character_all(rdram, ctx, into(c));
    fn::char_remove_all_attachments(rdram, ctx, ptr(c));
    fn::char_disown_children(rdram, ctx, ptr(c));
    fn::char_afterimage_remove(rdram, ctx, c);
    // Freed only now, so the player state stays valid during the sound, attachment, child and
    // afterimage calls above.
    if (ps != 0) heap::free(rdram, ctx, ps);
    fn::char_record_reset(rdram, ctx, into(c));
}

RECOMP_FUNC void char_disown_children(uint8_t* rdram, recomp_context* ctx) {
    // Owners are stored as slot + 1, so the children of slot 4 hold 5, and 0 means no owner.
    // Clearing the field matters because the slot can be used again: the next character there
    // would otherwise pass for their owner.
    const uint32_t owner = slot_of_character(U32(ctx->r4)) + 1;
    for (uint32_t slot = 0; slot < character_data::searched_slots; slot++) {
        const vaddr r = character_of_slot(slot);
        if (load(rdram, r, cr::class_word) != 0 && load(rdram, r, cr::owner) == owner) store(rdram, r, cr::owner, 0);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_disown_children, 0x15060D54, 0),
    GAME_FUNC(char_remove, 0x15060F28, 0),
};
} // namespace

extern const FunctionTable removal_functions = functions;

} // namespace game
