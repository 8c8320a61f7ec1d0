/*
 * Shows a bobbing model and a light over a character, using an object tied to the character's slot
 * and a small state machine. An idle marker becomes pending when the character's trigger byte is
 * accepted, hidden when its time runs out or the trigger clears, and idle again once the trigger
 * reads 0. The shown state is entered by request, with a time given by the caller. The model is
 * drawn only while pending or shown, and it bobs on the same phase as the light. Creation loads
 * the model asset and destruction releases it, so the two must stay paired.
 */
#include "game/attach_effects/trigger_marker.h"

#include "game/attach_effects/external_routines.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/hud/refusal_log.h"
#include "game/lights/lights.h"
#include "game/modes/object_lists.h"
#include "game/audio/sound_channels.h"
#include "game/emitters/effect_assets.h"
#include "game/hud/matrices.h"
#include "game/hud/sprites.h"
#include "game/hud/angles.h"

namespace game {

namespace {

namespace tm = trigger_marker;
namespace cr = character_record;

constexpr vaddr current_char_slot = 0x800C3E78;   // byte

constexpr float base_height = 160.0f, bob = 15.0f, raised = 85.0f, scale = 2.25f;
constexpr uint8_t raised_kind = 5;

RefusalLog bad_list_log("trigger marker: a class-80 link leaves RAM or goes round; search stopped");

vaddr character_at(uint8_t* rdram, vaddr marker) {
    return character_data::character_records + load(rdram, marker, tm::slot) * cr::size;
}

// The trigger byte of the marker's character; 0 without a PlayerState.
uint8_t trigger_of(uint8_t* rdram, vaddr character) {
    const vaddr p = load(rdram, character, cr::player_state);
    return p != 0 ? read_u8(rdram, p + tm::player_trigger) : 0;
}

void remove_light(uint8_t* rdram, recomp_context* ctx, vaddr marker) {
    const vaddr light = load(rdram, marker, tm::light);
    if (light == 0) return;
    fn::light_remove(rdram, ctx, ptr(light));
    // Clearing the field makes a second call do nothing, so states can ask for removal at each
    // update.
    store(rdram, marker, tm::light, 0u);
}

void light_step(uint8_t* rdram, recomp_context* ctx, vaddr marker, vaddr character, float height) {
    const int32_t ticks = read_s32(rdram, attach_at::frame_ticks);
    // The phase moves two steps per tick and wraps as a byte: 250 after 4 ticks becomes 2.
    store(rdram, marker, tm::phase, static_cast<uint8_t>(load(rdram, marker, tm::phase) + 2 * ticks));
    const vaddr light = load(rdram, marker, tm::light);
    // If light_add returns 0 the field stays empty, and the next step tries again.
    if (light == 0) {
        // Placed from the next update on.
        store(rdram, marker, tm::light,
              U32(fn::light_add(rdram, ctx, 0u, 0u, 0u, 2u, 255u, 255u, 255u, 255u, 0u, 0u)));
        return;
    }
    const float wave = fn::byte_angle_sinf(rdram, ctx, uint32_t{load(rdram, marker, tm::phase)});
    store(rdram, light, light_record::pos[0], static_cast<int16_t>(trunc_w_s(load(rdram, character, cr::pos[0]))));
    // The light swings up to 15 units around height and is cut towards zero: height 200 with wave
    // -0.5 gives 192.5, stored as 192.
    store(rdram, light, light_record::pos[1], static_cast<int16_t>(trunc_w_s(bob * wave + height)));
    store(rdram, light, light_record::pos[2], static_cast<int16_t>(trunc_w_s(load(rdram, character, cr::pos[2]))));
}

// Decides whether trigger byte k may start an idle marker. Values with the top bit set and the
// listed ones are refused outright, 66 only while bit 2 of the trigger flags is set. The player
// state's block byte and a nonzero water field also refuse.
bool may_start(uint8_t* rdram, vaddr character, uint8_t k) {
    if (k & 0x80) return false;
    if (k == 0 || k == 31 || k == 42 || k == 43 || k == 44) return false;
    if (k == 66 && (read_u8(rdram, tm::trigger_flags) & 0x04)) return false;
    const vaddr p = load(rdram, character, cr::player_state);
    if (p != 0 && read_u8(rdram, p + tm::player_marker_block) != 0) return false;
    return load(rdram, character, cr::water) == 0;
}

// A character record address as a slot 0..24, or -1 for anything else.
int32_t searched_slot(vaddr record) {
    const int64_t offset = int64_t{record} - int64_t{character_data::character_records};
    const int64_t slot = offset / cr::size;  // truncates toward zero, as the game divides
    // The sign is tested on the offset and not on the slot, because an address just below the
    // table also divides to slot 0. An address inside a record counts as that record's slot.
    return offset >= 0 && slot < static_cast<int64_t>(character_data::searched_slots) ? static_cast<int32_t>(slot) : -1;
}

} // namespace

RECOMP_FUNC void trigger_marker_create(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4) & 0xFF;
    const uint32_t tag = U32(ctx->r5) & 0xFF;
    StackFrame frame(rdram, ctx, 32);
    const vaddr m = U32(fn::object_create(rdram, ctx, tm::object_class, 0u, tm::size, 1u, tag, 1u));
    // Without an object the asset is not loaded, so no load is left without a marker to release
    // it.
    if (m == 0) {
        ctx->r2 = 0;
        return;
    }
    store(rdram, m, tm::state, tm::idle);
    store(rdram, m, tm::light, 0u);
    store(rdram, m, tm::slot, static_cast<uint8_t>(slot));
    store(rdram, m, tm::extra_height, 0.0f);
    fn::effect_asset_load(rdram, ctx, static_cast<uint32_t>(tm::model_asset));
    ctx->r2 = reg_of(m);
}

RECOMP_FUNC void trigger_marker_find(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4) & 0xFF;
    ctx->r2 = 0;
    // A valid list cannot hold more markers than fit in RAM, so a longer walk means that the links
    // go round.
    constexpr uint32_t most = (ram_end - ram_start) / tm::size;
    for (uint32_t group = 0; group < object_data::group_count; group++) {
        uint32_t steps = 0;
        for (vaddr m = read_u32(rdram, object_list_head(group, tm::object_class)); m != 0;
             m = load(rdram, m, listed_object::next)) {
            if (!in_ram(m, tm::size) || ++steps > most) {
                bad_list_log.report();
                // Only this group's list is given up; the loop goes on to the next group.
                break;
            }
            if (load(rdram, m, tm::slot) == slot) {
                ctx->r2 = reg_of(m);
                return;
            }
        }
    }
}

RECOMP_FUNC void trigger_marker_show(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    const int16_t time = static_cast<int16_t>(ctx->r5);
    const float height = bits_float(ctx->r6);
    StackFrame frame(rdram, ctx, 32);
    vaddr m = U32(fn::trigger_marker_find(rdram, ctx, slot & 0xFF));
    // A marker is created only when the search finds none, so repeated calls reuse the same object
    // and just reset its height, state and time.
    if (m == 0) m = U32(fn::trigger_marker_create(rdram, ctx, slot & 0xFF, 0xFFu));
    if (m == 0) return;
    store(rdram, m, tm::extra_height, height);
    const vaddr character = character_data::character_records + (slot & 0xFF) * cr::size;
    // With a nonzero water field the marker is made idle instead. Its next update then removes any
    // light, since may_start refuses that field too.
    if (load(rdram, character, cr::water) == 0) {
        store(rdram, m, tm::state, tm::shown);
        store(rdram, m, tm::timer, time);
    } else {
        store(rdram, m, tm::timer, int16_t{0});
        store(rdram, m, tm::state, tm::idle);
    }
}

RECOMP_FUNC void trigger_marker_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 48);
    const vaddr c = character_at(rdram, m);
    const uint8_t k = trigger_of(rdram, c);
    const int32_t ticks = read_s32(rdram, attach_at::frame_ticks);
    const auto count_down = [&] {
        const int16_t left = static_cast<int16_t>(load(rdram, m, tm::timer) - ticks);
        store(rdram, m, tm::timer, left);
        return left;
    };
    switch (load(rdram, m, tm::state)) {
    case tm::idle:
        if (may_start(rdram, c, k)) {
            store(rdram, m, tm::state, tm::pending);
            store(rdram, m, tm::timer, tm::pending_ticks);
            // The sound belongs to this step; trigger_marker_to_trigger enters pending without it.
            fn::sound_play(rdram, ctx, static_cast<uint32_t>(tm::sound), 0x7FFFu, 0x40u, 0u, 0u);
        } else {
            remove_light(rdram, ctx, m);
        }
        return;
    case tm::pending: {
        // Even when this ends the state, the light is stepped once more below. The hidden case
        // removes it on the next update.
        if (count_down() <= 0 || k == 0) {
            store(rdram, m, tm::state, tm::hidden);
            store(rdram, m, tm::timer, int16_t{0});
        }
        // With the character at y 100, no extra height and trigger 5, the centre is 100 + 160 + 85
        // = 345.
        const float height = ((load(rdram, c, cr::pos[1]) + base_height) + load(rdram, m, tm::extra_height)) +
                             (k == raised_kind ? raised : 0.0f);
        light_step(rdram, ctx, m, c, height);
        return;
    }
    case tm::hidden:
        // Waiting for the trigger to read 0 keeps one that stays set from starting the marker over
        // and over.
        if (k == 0) store(rdram, m, tm::state, tm::idle);
        remove_light(rdram, ctx, m);
        return;
    case tm::shown:
        // Unlike pending, this state ends by its timer alone and ignores the trigger byte.
        if (count_down() <= 0) {
            store(rdram, m, tm::state, tm::hidden);
            store(rdram, m, tm::timer, int16_t{0});
            return;
        }
        light_step(rdram, ctx, m, c, load(rdram, c, cr::pos[1]) + base_height);
        return;
    default: return;
    }
}

RECOMP_FUNC void trigger_marker_draw(uint8_t* rdram, recomp_context* ctx) {
    vaddr list = U32(ctx->r4);
    const vaddr m = U32(ctx->r5);
    const int16_t view = static_cast<int16_t>(ctx->r6);
    // The unchanged list is the default result, so the early returns below add no commands.
    ctx->r2 = reg_of(list);
    const uint8_t state = load(rdram, m, tm::state);
    if (state != tm::pending && state != tm::shown) return;
    // The model comes from the cartridge; while its asset is not loaded there
    // is nothing to call.
    const vaddr slot_block = read_u32(rdram, tm::model_slot);
    // The slot holds the address of a block whose first word is the model's address, so the block
    // address is checked before it is followed.
    const vaddr model = in_ram(slot_block, 4) ? read_u32(rdram, slot_block) : 0;
    if (model == 0) return;
    StackFrame frame(rdram, ctx, 0x50);
    const vaddr c = character_at(rdram, m);
    const float bonus = trigger_of(rdram, c) == raised_kind ? raised : 0.0f;
    const vaddr camera = read_u32(rdram, tm::camera_records) + static_cast<uint32_t>(view) * camera_record::size;
    // The model takes the yaw of this view's camera, so it turns along with the camera.
    const float yaw = read_f32(rdram, camera + tm::camera_yaw);
    list = U32(fn::sprite_begin(rdram, ctx, into(list)));
    // The marker has room for two 64-byte matrices and picks one by frame parity, so the matrix
    // written for the previous frame is not overwritten while its display list may still be in
    // use.
    const vaddr matrix = m + tm::matrix + 64 * read_u8(rdram, frame_parity);
    const float y = bob * fn::byte_angle_sinf(rdram, ctx, uint32_t{load(rdram, m, tm::phase)}) + (((load(rdram, c, cr::pos[1]) + base_height) + bonus) + load(rdram, m, tm::extra_height));
    fn::mtx_fixed_rot_scale_trans(rdram, ctx, into(matrix), 0.0f, yaw, 0.0f, scale, scale, scale,
                                  load(rdram, c, cr::pos[0]), y, load(rdram, c, cr::pos[2]));
    // The matrix must be loaded before the model's list is called. Geometry mode bit 0 is cleared
    // for the model and set again after it.
    const uint32_t words[] = {0xDA380003, matrix, 0xD9FFFFFE, 0, 0xDE000000, model, 0xD9FFFFFF, 0x00000001};
    for (uint32_t i = 0; i < 8; i++) write_u32(rdram, list + 4 * i, words[i]);
    ctx->r2 = reg_of(list + 32);
}

RECOMP_FUNC void trigger_marker_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    // Comes first because the light's address is stored in the marker, which is retired on the
    // next line.
    remove_light(rdram, ctx, m);
    fn::object_retire(rdram, ctx, into(m));
    fn::effect_asset_release(rdram, ctx, static_cast<uint32_t>(tm::model_asset));
}

RECOMP_FUNC void trigger_marker_step_back(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(fn::trigger_marker_find(rdram, ctx, uint32_t{read_u8(rdram, current_char_slot)}));
    if (m == 0) return;
    const uint8_t state = load(rdram, m, tm::state);
    // Each call moves one step, so a shown marker needs two calls to become idle; idle and pending
    // are left as they are.
    if (state == tm::hidden) store(rdram, m, tm::state, tm::idle);
    else if (state == tm::shown) store(rdram, m, tm::state, tm::hidden);
}

RECOMP_FUNC void trigger_marker_to_trigger(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(fn::trigger_marker_find(rdram, ctx, uint32_t{read_u8(rdram, current_char_slot)}));
    // The timer is not touched, so pending runs on what is left of the shown time and not on a
    // fresh pending_ticks.
    if (m != 0 && load(rdram, m, tm::state) == tm::shown) store(rdram, m, tm::state, tm::pending);
}

RECOMP_FUNC void trigger_marker_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    const vaddr data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    const int32_t own = load(rdram, m, tm::slot);
    if (code == 0) {
        // The message's first word is a character record address. One outside the searched slots
        // gives -1, which matches no stored slot.
        if (searched_slot(read_u32(rdram, data)) == own) {
            StackFrame frame(rdram, ctx, 24);
            fn::object_destroy(rdram, ctx, into(m));
        }
    } else if (code == 45) {
        const int32_t a = searched_slot(read_u32(rdram, data));
        const int32_t b = searched_slot(read_u32(rdram, data + 4));
        if (a < 0 || b < 0) return;
        // Code 45 names two records, and a marker on either one moves to the other: given slots 3
        // and 7, a marker on 3 goes to 7 and one on 7 goes to 3.
        if (own == a) store(rdram, m, tm::slot, static_cast<uint8_t>(b));
        else if (own == b) store(rdram, m, tm::slot, static_cast<uint8_t>(a));
    }
}

namespace {
// Each entry has a start address and a length in bytes: 0x15155780 plus 124 is 0x151557FC, where
// the next routine starts.
const GameFunction functions[] = {
    GAME_FUNC(trigger_marker_create, 0x15155780, 124),
    GAME_FUNC(trigger_marker_show, 0x151557FC, 160),
    GAME_FUNC(trigger_marker_update, 0x1515589C, 1120),
    GAME_FUNC(trigger_marker_draw, 0x15155CFC, 508),
    GAME_FUNC(trigger_marker_destroy, 0x15155EF8, 68),
    GAME_FUNC(trigger_marker_step_back, 0x15155F3C, 84),
    GAME_FUNC(trigger_marker_to_trigger, 0x15155F90, 68),
    GAME_FUNC(trigger_marker_find, 0x15155FD4, 84),
    GAME_FUNC(trigger_marker_message, 0x15156028, 360),
};
} // namespace

extern const FunctionTable trigger_marker_functions = functions;

} // namespace game
