/*
 * Shows a counter value over a character with two objects, a model and a text label. The spawn
 * routine builds both: the model from a template block, the label from a record whose words after
 * the first become the label's payload. The step handler then turns the model with the camera and
 * places it at the character, while the draw handler prints the value saved in the payload and
 * fades it out. Both objects carry the character's address and its id byte, and the message
 * handler passes the payload's copies on to a helper by address.
 */
#include "game/debris_effects/counter_popup.h"

#include <utility>

#include "game/frame.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/behaviours/block2/captions.h"
#include "game/behaviours/common/angles.h"
#include "game/characters/player_stats.h"
#include "game/hud/text_queue.h"
#include "game/modes/object_messages.h"
#include "game/scripting/script_lists.h"
#include "game/attach_effects/lit_effects.h"
#include "game/gfx/matrix.h"

namespace game {

namespace {

namespace cp = counter_popup;


// The HUD counter, scaled by the script's word as the console's 32-bit
// multiply and divide do it.
int32_t shown_value(uint8_t* rdram, recomp_context* ctx) {
    const int32_t value = static_cast<int32_t>(U32(fn::func_150859AC(rdram, ctx, 0u, cp::stats_field)));
    const vaddr sd = U32(fn::script_data(rdram, ctx, cp::script_block));
    // Without a script block in RAM the popup shows 0, not the raw counter.
    if (sd == 0 || !in_ram(sd + cp::script_word, 4)) return 0;
    // Adding one makes a script word of -1 give 0, 0 a third, 1 two thirds, 2 and up the full
    // value, and 254 the value plus 100. A counter of 90 with word 1 gives 90 * 2 / 3 = 60. The
    // product is taken unsigned so that it wraps, and is divided as a signed number.
    const int32_t n = read_s32(rdram, sd + cp::script_word) + 1;
    if (n == 255) return static_cast<int32_t>(static_cast<uint32_t>(value) + 100u);
    if (n == 0) return 0;
    if (n < 3) return static_cast<int32_t>(static_cast<uint32_t>(value) * static_cast<uint32_t>(n)) / 3;
    return value;
}

} // namespace

RECOMP_FUNC void counter_popup_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const uint8_t id = read_u8(rdram, character + cp::char_id);
    StackFrame frame(rdram, ctx, cp::template_size + cp::record_size + 8);
    const vaddr t = frame.at(0), record = frame.at(cp::template_size);
    // Clearing the whole template first leaves zero, not old stack contents, in the fields that
    // the writes below skip.
    for (uint32_t i = 0; i < cp::template_size; i += 4) write_u32(rdram, t + i, 0);
    const uint8_t head[] = {39, 255, 3, 1, 255};
    for (uint32_t i = 0; i < sizeof head; i++) write_u8(rdram, t + i, head[i]);
    write_u16(rdram, t + 0x06, 150);
    const std::pair<uint32_t, uint32_t> words[] = {{0x08, 165}, {0x0C, 23}, {0x10, 0}, {0x14, 0x00220405},
                                                   {0x18, 0x00040200}, {0x1C, 1}, {0x20, 56}, {0x24, 128},
                                                   {0x28, 32}, {0x3C, character}};
    for (auto [at, v] : words) write_u32(rdram, t + at, v);
    write_u8(rdram, t + 0x2C, 0);
    write_u8(rdram, t + 0x2D, 8);
    for (uint32_t i = 0x30; i < 0x38; i++) write_u8(rdram, t + i, 255);
    write_u8(rdram, t + 0x40, id);
    write_u8(rdram, t + 0x41, 1);
    for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, t + 0x44 + i, read_u32(rdram, cp::model_vector + i));
    write_u16(rdram, t + 0x54, static_cast<uint16_t>(cp::fade_ticks));
    write_u16(rdram, t + 0x56, static_cast<uint16_t>(cp::alpha_step));
    // The result is not looked at, so the label is made whether or not the model was.
    fn::lit_matrix_effect_create(rdram, ctx, ptr(t), 0u, 1.0f, 0u, 0u, 0u, tag, group);

    // The value is taken once, at spawn; later changes of the counter do not reach this popup.
    const int32_t value = shown_value(rdram, ctx);
    write_u32(rdram, record + 0x00, read_u32(rdram, cp::text_source));
    write_u32(rdram, record + 0x04, character);
    // The word is cleared before the id goes into its first byte, so the three bytes beside the id
    // are copied to the payload as zeros.
    write_u32(rdram, record + 0x08, 0);
    write_u8(rdram, record + 0x08, id);
    write_u32(rdram, record + 0x0C, static_cast<uint32_t>(value));
    write_u16(rdram, record + 0x10, static_cast<uint16_t>(cp::fade_ticks));
    write_u16(rdram, record + 0x12, static_cast<uint16_t>(cp::alpha_step));
    const vaddr label = U32(fn::caption_create(rdram, ctx, cp::label_kind, ptr(record), cp::label_life,
                                               cp::payload_size, 3u, 1u, tag, group));
    if (label == 0) return;
    const vaddr payload = read_u32(rdram, label + cp::label_payload);
    if (!in_ram(payload, cp::payload_size)) return;
    // Copying starts at record + 4, past the text source word, so the character's address lands at
    // payload offset 0.
    for (uint32_t i = 0; i < cp::payload_size; i += 4) write_u32(rdram, payload + i, read_u32(rdram, record + 4 + i));
}

RECOMP_FUNC void counter_popup_model_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr model = U32(ctx->r4);
    fn::camera_yaw_360(rdram, ctx, 0u);
    const float yaw = ctx->f0.fl + cp::yaw_turn;
    // The model holds two 64-byte matrices, and the low bit of the frame parity picks the one to
    // rebuild; the other is left as it was.
    const vaddr m = model + cp::model_matrices + 64 * (read_u8(rdram, frame_parity) & 1u);
    fn::mtx_from_angles(rdram, ctx, into(m), 0.0f, yaw, 0.0f);
    const vaddr character = read_u32(rdram, model + cp::model_character);
    if (in_ram(character + 0x14, 12)) {
        write_f32(rdram, m + 0x30, read_f32(rdram, character + 0x14));
        write_f32(rdram, m + 0x34, read_f32(rdram, character + 0x18) + cp::height);
        write_f32(rdram, m + 0x38, read_f32(rdram, character + 0x1C));
    }
    const float scale = read_f32(rdram, cp::model_scale);
    // Scaling covers the 3x3 part and leaves the row at 0x30 alone, so the model changes size
    // without moving away from the character.
    for (uint32_t row = 0; row < 3; row++)
        for (uint32_t col = 0; col < 3; col++) {
            const vaddr at = m + 16 * row + 4 * col;
            write_f32(rdram, at, read_f32(rdram, at) * scale);
        }
}

RECOMP_FUNC void counter_popup_label_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr label = U32(ctx->r4);
    const vaddr p = read_u32(rdram, label + cp::label_payload);
    ctx->r2 = 0;
    if (!in_ram(p, cp::payload_size)) return;
    const vaddr character = read_u32(rdram, p + cp::p_character);
    // The id saved at spawn is compared again because another character may since occupy the same
    // address; on a mismatch nothing is printed.
    if (!in_ram(character, 0x40) || read_u32(rdram, character) == 0 ||
        read_u8(rdram, character + cp::char_id) != read_u8(rdram, p + cp::p_id))
        return;
    int32_t alpha = 255;
    const int16_t timer = read_s16(rdram, label + cp::label_timer);
    // Below the fade threshold alpha is the remaining time times the step: with a step of 14,
    // timer 10 gives 140. Before that it stays 255.
    if (timer < read_s16(rdram, p + cp::p_fade)) {
        alpha = static_cast<int16_t>(timer * read_s16(rdram, p + cp::p_step));
        if (alpha < 0) alpha = 0;
    }
    fn::text_set_anchor(rdram, ctx, ptr(character), 265u);
    fn::text_colour(rdram, ctx, 50u, 125u, 28u, static_cast<uint32_t>(alpha));
    fn::text_set_flags(rdram, ctx, 0x81u);
    // What the print leaves in v0 is this handler's result, as on the console.
    fn::print_text_cont(rdram, ctx, ptr(cp::value_format), read_u32(rdram, p + cp::p_value));
}

RECOMP_FUNC void counter_popup_label_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr label = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    const vaddr p = read_u32(rdram, label + cp::label_payload);
    if (!in_ram(p, cp::payload_size)) return;
    // The helper gets the addresses of the payload fields, so anything it writes there is what the
    // next draw reads.
    fn::object_message_owner_helper(rdram, ctx, ptr(data), code, into(p + cp::p_character), into(p + cp::p_id),
                                    into(label));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(counter_popup_spawn, 0x151D6BFC, 612),
    GAME_FUNC(counter_popup_model_step, 0x151D6E60, 416),
    GAME_FUNC(counter_popup_label_draw, 0x151D7000, 204),
    GAME_FUNC(counter_popup_label_message, 0x151D70CC, 64),
};
} // namespace

extern const FunctionTable counter_popup_functions = functions;

} // namespace game
