// Starting animations: on a block (anim_state_start), on a character after
// checking the request against its type's table (char_set_animation), and
// emptying a character's block.
#include <algorithm>
#include <cstdio>

#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/framework/asset_tree.h"
#include "game/frame.h"
#include "game/host_hooks.h"
#include "game/kernel/cart_reads.h"
#include "game/kernel/standard_library.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/modes/scene_player.h"

namespace game {

using namespace anim_data;
namespace as = anim_state;
namespace cr = character_record;
namespace cf = character_frame;

namespace {

// Where the character's slot is a player's (an address outside the array
// is a model instance's owner and never one).
bool is_player_slot(uint8_t* rdram, vaddr ch) {
    // Checked first because a slot number means nothing for an address below the array.
    if (ch < character_data::character_records) return false;
    const uint32_t slot = slot_of_character(ch);
    return slot < character_data::slot_count &&
           static_cast<int32_t>(slot) < read_s8(rdram, character_data::player_count);
}

// The stack frame of anim_state_start: a buffer for the directory record.
namespace start_frame {
inline constexpr uint32_t size = 0x70;
inline constexpr uint32_t record_buffer = 0x20;  // 0x40 bytes: the read range aligns inside it
} // namespace start_frame

} // namespace

vaddr char_anim_table_of(uint8_t* rdram, uint32_t type) {
    // Types from 187 up have no table. The 0 returned for them makes char_set_animation reset the
    // character.
    return type < 187 ? read_u32(rdram, character_data::char_anim_tables + 4 * type) : 0;
}

void start_animation(uint8_t* rdram, recomp_context* ctx, vaddr caller, vaddr character, const AnimRequest& r) {
    const gpr saved_ra = ctx->r31;
    // The return address register holds the given caller while the call runs, so the trace at the
    // top of char_set_animation gets it in the context. It is put back afterwards.
    ctx->r31 = reg_of(caller);
    fn::char_set_animation(rdram, ctx, into(character), r.id, r.rate, r.blend, r.start, r.loop, r.hold);
    ctx->r31 = saved_ra;
}

namespace {

// The current animation into the blend-source slot, its 464 header bytes
// with bcopy. The start does this itself, so replacing the push routine
// does not change the start.
void push_previous(uint8_t* rdram, recomp_context* ctx, vaddr a) {
    // Has to run before any field of the new animation is stored, or the blend source would be the
    // new animation itself. The blend weight and step are not copied; the start sets them.
    store(rdram, a, as::prev_anim, load(rdram, a, as::anim));
    store(rdram, a, as::prev_frame, load(rdram, a, as::frame));
    store(rdram, a, as::prev_rate, load(rdram, a, as::rate));
    store(rdram, a, as::prev_frame_count, load(rdram, a, as::frame_count));
    store(rdram, a, as::prev_loop_frame, load(rdram, a, as::loop_frame));
    store(rdram, a, as::prev_pose_state, load(rdram, a, as::pose_state));
    store(rdram, a, as::prev_data_key, load(rdram, a, as::data_key));
    fn::bcopy(rdram, ctx, ptr(a + as::header), into(a + as::prev_header), as::header_size);
}

} // namespace

RECOMP_FUNC void anim_state_push_previous(uint8_t* rdram, recomp_context* ctx) { push_previous(rdram, ctx, U32(ctx->r4)); }

RECOMP_FUNC void char_anim_reset(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    // No animation has this id, so the next start is treated as new even if it asks for the
    // animation that was playing. It is set even when the character has no block.
    store(rdram, ch, cr::anim_id, 0xFFFF);
    const vaddr a = load(rdram, ch, cr::anim_state);
    if (a == 0) return;
    // With key 0 the advance returns at once, and the next start finds nothing to blend from.
    store(rdram, a, as::data_key, 0u);
    // Clears two header lengths in one call, which covers the blend source's header only while it
    // directly follows the current one.
    fn::bzero(rdram, ctx, into(a + as::header), 2 * as::header_size);
    // One channel more than the type has joints: 15 joints give 16 channels.
    const uint32_t channels = read_u16(rdram, char_joint_counts + 2 * load(rdram, ch, cr::type)) + 1;
    store(rdram, a, as::channels, channels);
    store(rdram, a, as::prev_channels, channels);
    store(rdram, a, as::pose_word, 0u);
    store(rdram, a, as::prev_pose_word, 0u);
}

// Starts an animation on block a, for a character or, with ch 0, for a model instance. A request
// for what is already playing only adjusts it. Otherwise the old animation becomes the blend
// source, the new fields are stored, and the header is read from ROM. The advance needs a nonzero
// data key, so a failed read leaves the block idle.
RECOMP_FUNC void anim_state_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    const vaddr entry = U32(ctx->r5);
    const vaddr a = U32(ctx->r6);
    const bool force = arg_word(rdram, ctx, 4) != 0;  // a3 is not read
    const uint32_t index = arg_word(rdram, ctx, 5) & 0xFFFF;
    const uint32_t instance_group = arg_word(rdram, ctx, 6);
    const float rate = arg_float(rdram, ctx, 7);
    float blend = arg_float(rdram, ctx, 8);
    const float start = arg_float(rdram, ctx, 9);
    const float extra = arg_float(rdram, ctx, 10);
    const bool hold = arg_word(rdram, ctx, 11) != 0;

    const uint16_t current = load(rdram, a, as::anim);
    // The hold bit shares this halfword with the id and is masked off before comparing.
    bool restart = force || (current & as::id_bits) != index;
    if (ch != 0) {
        const uint16_t playing = load(rdram, ch, cr::anim_id);
        // The character keeps its own id, and the two can differ after a reset. The 0xFFFF test
        // forces a start then, whatever index is asked for.
        restart = restart || playing != index || playing == 0xFFFF || load(rdram, ch, cr::anim_restart) != 0;
    }
    // A forced start cuts straight to the new animation.
    if (force) blend = 0.0f;

    if (!restart) {
        if (ch != 0) store(rdram, ch, cr::anim_rate, rate);
        store(rdram, a, as::rate, rate);
        // The same animation goes on from its present frame; only the rate and the hold bit follow
        // the request. The blend and loop arguments are ignored.
        store(rdram, a, as::anim, static_cast<uint16_t>(hold ? current | as::hold : current & as::id_bits));
        // In a scene, a held animation can be placed on a chosen frame by asking for it again.
        if (hold && read_u8(rdram, cf::scene_running) == 1) store(rdram, a, as::frame, start);
        return;
    }

    const uint32_t kind = ch != 0 ? 2 : 10;
    const uint32_t group = ch != 0 ? load(rdram, ch, cr::anim_base_type) : instance_group;
    // Without a table entry the asset follows from the index: index 5 reads asset 10.
    const uint32_t asset_id = entry != 0 ? load(rdram, entry, anim_entry::asset) : 2 * index;

    if (ch != 0) {
        // Stored before the header is known to exist. If it does not, char_anim_reset below puts
        // the id back to 0xFFFF.
        store(rdram, ch, cr::anim_id, index);
        store(rdram, ch, cr::anim_rate, rate);
        store(rdram, ch, cr::anim_events, entry != 0 ? load(rdram, entry, anim_entry::events) : 0u);
        store(rdram, ch, cr::anim_event_next, 0);
        store(rdram, ch, cr::anim_restart, 0);
        store(rdram, ch, cr::anim_frame, 0.0f);
        const vaddr ps = load(rdram, ch, cr::player_state);
        if (ps != 0 && is_player_slot(rdram, ch)) {
            store(rdram, ps, player_state::reaction_mark, 0);
            store(rdram, ps, player_state::reaction_ticks, 0);
            store(rdram, ps, player_state::reaction_absorb, 0);
        }
    }

    // An idle block has nothing to blend from, so its blend fields stay as they are.
    if (load(rdram, a, as::data_key) != 0) {
        const int16_t weight = load(rdram, a, as::blend_weight);
        bool push = false;
        if (blend >= 1.0f) {
            // Converting a float this large to int is undefined, hence the limit. The test for at
            // least 1 above keeps the division below from dividing by zero.
            const int32_t frames = blend >= 2147483648.0f ? INT32_MAX : static_cast<int32_t>(blend);
            // The amount the advance takes off the weight for each tick: a blend of 10 gives 50,
            // and 2.7 is cut to 2 and gives 250.
            store(rdram, a, as::blend_step, 500 / frames);
            if (weight > 0 && (load(rdram, a, as::prev_anim) & as::id_bits) == index) {
                // Going back to the animation the blend comes from turns it round.
                store(rdram, a, as::blend_weight, as::blend_start - weight);
                push = true;
            } else if (weight < as::blend_keep) {
                // A weight at or above blend_keep means the last blend has hardly begun. Its
                // source and weight are then kept, and the animation being replaced is never
                // pushed.
                store(rdram, a, as::blend_weight, as::blend_start);
                push = true;
            }
        } else {
            store(rdram, a, as::blend_weight, 0);
            // Uses the weight read before the line above cleared it.
            push = weight < as::blend_keep;
        }
        // The last moment at which the block still describes the old animation.
        if (push) push_previous(rdram, ctx, a);
    }

    store(rdram, a, as::anim, static_cast<uint16_t>(index | (hold ? as::hold : 0)));
    store(rdram, a, as::frame, start);
    store(rdram, a, as::rate, rate);
    store(rdram, a, as::loop_frame, extra);
    // Zero means no end routine, and the advance tests for that.
    store(rdram, a, as::end_routine,
          entry != 0 ? read_u32(rdram, anim_end_routines + 4 * load(rdram, entry, anim_entry::end_index)) : 0u);

    StackFrame frame(rdram, ctx, start_frame::size);
    const vaddr buffer = frame.at(start_frame::record_buffer);
    const vaddr dir = ch != 0 ? load(rdram, ch, cr::anim_dir) : 0;
    // A character with its own animation directory reads from there. The others, and model
    // instances, look the asset up by kind and group.
    const vaddr record = dir != 0 ? U32(fn::asset_dir_read_range(rdram, ctx, dir, into(buffer), asset_id, 2u))
                                  : U32(fn::asset_read_entries(rdram, ctx, 0u, 2u, into(buffer), 3u, kind, group, asset_id));
    // The record is three words: ROM address, size with other bits beside it, and the value used
    // as data key. A missing record counts as size 0.
    const uint32_t header_bytes = record != 0 ? read_u32(rdram, record + 4) & asset_tree::size_bits : 0;
    if (header_bytes == 0) {
        if (ch != 0) {
            fn::char_anim_reset(rdram, ctx, into(ch));
        } else {
            // A model instance with no header plays nothing rather than the
            // new id over the last animation's header.
            store(rdram, a, as::data_key, 0u);
        }
        return;
    }
    store(rdram, a, as::data_key, read_u32(rdram, record + 8));

    // Headers longer than the block are cut at its end.
    const uint32_t length = std::min((header_bytes + 15) & ~15u, as::header_size);
    const uint32_t rom = read_u32(rdram, record);
    // The length is already rounded up to 16 bytes and capped: 100 becomes 112, and 470 becomes
    // 480 and is then cut to 464. Short headers are read directly, longer ones by DMA.
    if (length < direct_read_limit) {
        fn::rom_read_direct(rdram, ctx, rom, into(a + as::header), length);
    } else {
        fn::rom_dma_read(rdram, ctx, rom, into(a + as::header), length, 1u);
    }

    const uint8_t frames = load(rdram, a, as::header_frames);
    float count = frames;
    // One value of the count byte says that the count is kept outside the header: by index for
    // type 146, in one shared float for types 183 to 185. Other types use the byte as it is.
    if (frames == count_elsewhere && ch != 0) {
        const uint8_t type = load(rdram, ch, cr::type);
        if (type == 146) count = read_u16(rdram, type146_frame_counts + 2 * index);
        else if (type >= 183 && type <= 185) count = read_f32(rdram, type183_frame_count);
    }
    store(rdram, a, as::frame_count, count);

    if (ch != 0) {
        store(rdram, ch, cr::wall_hit_key, 0);
        // Bit 0x02 is the same one the advance sets when a held animation starts again.
        store(rdram, ch, cr::anim_flags, (load(rdram, ch, cr::anim_flags) | 0x02) & ~0x01);
        // Drops the old animation's hold flags, but 0x08, hold and freeze, survives while
        // action_hold is set. Flag 0x04 is not touched.
        uint32_t flags = load(rdram, ch, cr::state_flags) & ~(load(rdram, ch, cr::action_hold) != 0 ? 0x303u : 0x30Bu);
        // Flag 0x20 asks for the next animation to be held on its last frame, and is used up here.
        // It has to follow the mask above, which would clear 0x02 again: 0x29 becomes 0x20 and
        // then 0x02.
        if (flags & 0x20) flags = (flags | 0x02) & ~0x20u;
        store(rdram, ch, cr::state_flags, flags);
        const bool turns = (load(rdram, a, as::header_flags) & 0x20) != 0;
        // Written as 0 when the header has no turn, or the previous animation's turn would go on
        // at every loop.
        store(rdram, ch, cr::loop_turn_step, turns ? load(rdram, a, as::header_turn_step) : 0);
    }
    // Replaces the key from the record. It is still nonzero, so the advance keeps counting frames
    // for an animation without frame data.
    if (load(rdram, a, as::header_frame_bytes) == 0) store(rdram, a, as::data_key, 1u);
    if (ch != 0) fn::char_look_reset(rdram, ctx, into(ch));
}

// Checks a request and hands it to anim_state_start. A refused request mostly leaves the current
// animation playing; only a missing table or an entry marked as no animation empties the block.
RECOMP_FUNC void char_set_animation(uint8_t* rdram, recomp_context* ctx) {
    // Comes before the checks, so refused requests are traced too.
    hooks::anim_trace(rdram, ctx);
    const vaddr ch = U32(ctx->r4);
    const uint32_t id = U32(ctx->r5) & 0xFFFF;
    const float rate = bits_float(ctx->r6);
    float blend = bits_float(ctx->r7);
    const float start = arg_float(rdram, ctx, 4);
    const float loop = arg_float(rdram, ctx, 5);
    const uint32_t hold = arg_word(rdram, ctx, 6);

    // While a scene owns its cast, code outside the scene moves nobody
    // (without free play) or nobody of the cast (with it).
    if (read_u8(rdram, cf::scene_cast_lock) != 0) {
        if (read_u8(rdram, cf::scene_free_play) == 0) return;
        if (U32(fn::scene_has_character(rdram, ctx, ptr(ch))) != 0) return;
    }
    const uint8_t type = load(rdram, ch, cr::type);
    // Has to come before the type is used as an index into the count table.
    if (type == cr::no_type) return;
    const uint32_t count = read_u16(rdram, char_anim_counts + 2 * type);
    const vaddr a = load(rdram, ch, cr::anim_state);
    if (count == 0 || a == 0 || id >= count) return;
    const vaddr table = char_anim_table_of(rdram, type);
    if (table == 0) {
        fn::char_anim_reset(rdram, ctx, into(ch));
        return;
    }
    const vaddr entry = table + anim_entry::size * id;
    const uint16_t asset = load(rdram, entry, anim_entry::asset);
    // An empty first entry rules out the whole table. This test stands before the next one so that
    // an empty entry changes nothing, while a no-animation entry resets the character.
    if (load(rdram, table, anim_entry::asset) == anim_entry::empty || asset == anim_entry::empty) return;
    if (asset >= anim_entry::no_animation) {
        fn::char_anim_reset(rdram, ctx, into(ch));
        return;
    }
    // A character without a frame update since its reset never blends.
    if (load(rdram, ch, cr::anim_blend) == 0) blend = 0.0f;
    // Never forced from here: asking again for the playing animation does not start it over unless
    // anim_restart is set.
    fn::anim_state_start(rdram, ctx, into(ch), ptr(entry), into(a), 0u, 0u, id, 0u, rate, blend, start, loop, hold);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_anim_reset, 0x1505DFDC, 0),
    GAME_FUNC(anim_state_push_previous, 0x1505E060, 0),
    GAME_FUNC(anim_state_start, 0x1505E0C4, 0),
    GAME_FUNC(char_set_animation, 0x1505E650, 0),
};
} // namespace

// Extern gives the const table external linkage, which it would not have by default.
extern const FunctionTable character_animation_functions = functions;

} // namespace game
