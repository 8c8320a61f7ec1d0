// Move operations that store operand bytes into fields of the current character.
#include "game/char_behaviours/move_field_setters.h"

#include "game/kit.h"
#include "game/characters/character_services.h"
#include "handler_kit.h"

namespace game {

using namespace handler_kit;

// Copies operand bytes into fields of the current character, mostly as plain stores, with masking,
// scaling or a range check where a field needs it. The macro list is expanded twice, here into
// functions and in the table below into their rows, so a writer added to the list gets both. Size
// values pass through store_scaled, which ties them to the character's own scale. One function
// writes to the player state instead and does nothing for other characters.
GAME_MOVE_FIELD_WRITERS(GAME_FIELD_WRITER_DEFINE)

namespace {

constexpr uint8_t no_variant = 255;
constexpr uint16_t look_mode_bits = 0x0007;

// v x scale, worked out in single precision and truncated into a 16-bit field.
void store_scaled(uint8_t* rdram, vaddr c, RecordField<int16_t> field, int16_t v, RecordField<float> scale) {
    // Truncation goes towards zero: 100 at scale 1.5 gives 150, and -15 at scale 0.5 gives -7.
    store(rdram, c, field, static_cast<int16_t>(trunc_w_s(static_cast<float>(v) * load(rdram, c, scale))));
}

} // namespace

RECOMP_FUNC void move_op_set_257_258(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    store(rdram, c, cr::orbit_radius, op(rdram, 0));
    store(rdram, c, cr::orbit_step, op(rdram, 1));
    // The draw is 0 to 254; 255 does not occur.
    store(rdram, c, cr::orbit_angle, static_cast<uint8_t>(fn::rand_u32(rdram, ctx) % 255));
}

RECOMP_FUNC void move_op_set_1c9(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const uint8_t v = op(rdram, 0);
    // A value equal to the count is still accepted: with a count of 3, operand 3 is stored and 4
    // becomes 255.
    store(rdram, c, cr::variant_sel, v > load(rdram, c, cr::variant_count) ? no_variant : v);
}

RECOMP_FUNC void move_op_set_2f8_low(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    // Only the low three bits are cleared first, so 0x0015 with operand 2 becomes 0x0012. An
    // operand above 7 also sets higher bits, which this function does not clear again.
    store(rdram, c, chr::look_mode, static_cast<uint16_t>((load(rdram, c, chr::look_mode) & ~look_mode_bits) | op(rdram, 0)));
}

RECOMP_FUNC void move_op_flags94_load(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t shown = U32(fn::move_operand_word(rdram, ctx));
    // The operand lists the parts to show and the field holds the parts to hide, hence the
    // inversion. Bit 0 is forced on, so that part is never hidden here: 0x6 gives 0xFFFFFFF8.
    store(rdram, current(rdram), chr::hidden_parts, ~(shown | 1u));
}

RECOMP_FUNC void move_op_mode_bits(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    // Operand 0 is the mask of bits to keep and operand 1 the bits to set. The mask is one byte
    // wide, so the high byte is cleared as well: 0x0135 with 0xF0 and 0x02 gives 0x0032.
    store(rdram, c, cr::move_flags, static_cast<uint16_t>((load(rdram, c, cr::move_flags) & op(rdram, 0)) | op(rdram, 1)));
}

RECOMP_FUNC void move_op_set_d2_d4(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    // The radius follows the horizontal scale and the height the vertical one.
    store_scaled(rdram, c, cr::bounds_b_radius, static_cast<int16_t>(op_pair(rdram, 0, 1)), cr::scale_x);
    store_scaled(rdram, c, cr::bounds_b_height, static_cast<int16_t>(op_pair(rdram, 2, 3)), cr::scale_y);
}

RECOMP_FUNC void move_op_set_d6(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    store_scaled(rdram, c, chr::eye_height, static_cast<int16_t>(op_pair(rdram, 0, 1)), cr::scale_y);
}

RECOMP_FUNC void move_op_set_d8_da(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    store_scaled(rdram, c, cr::hit_offset[0], static_cast<int16_t>(op_pair(rdram, 0, 1)), cr::scale_x);
    store_scaled(rdram, c, cr::hit_offset[1], static_cast<int16_t>(op_pair(rdram, 2, 3)), cr::scale_x);
}

RECOMP_FUNC void move_op_set_size(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    // The two bytes are joined in the opposite order to the other setters here, operand 1 first.
    const int16_t v = static_cast<int16_t>(op_pair(rdram, 1, 0));
    switch (op(rdram, 3)) {
    // Only the centre is scaled here; height and radius go unscaled to functions that take the
    // character.
    case 2: store_scaled(rdram, c, cr::bounds_centre, v, cr::scale_y); break;
    case 1: fn::char_set_height_scaled(rdram, ctx, into(c), static_cast<float>(v)); break;
    default: fn::char_set_radius_scaled(rdram, ctx, into(c), static_cast<float>(v)); break;
    }
}

RECOMP_FUNC void move_op_set_player_pair(uint8_t* rdram, recomp_context*) {
    const vaddr ps = own_player_state(rdram, current(rdram));
    if (ps == 0) return;  // only players have the pair
    const uint16_t flags = op_pair(rdram, 0, 1);
    // Operand 3 chooses which flag word and byte are written. The word is replaced whole, so bits
    // that move_op_wait_ground_weapon added to flags_8c are lost unless the operands include them.
    if (op(rdram, 3) != 0) {
        store(rdram, ps, ps::flags_8c, flags);
        store(rdram, ps, ps::byte_8f, op(rdram, 2));
    } else {
        store(rdram, ps, ps::flags_8a, flags);
        store(rdram, ps, ps::byte_8e, op(rdram, 2));
    }
}

namespace {
const GameFunction functions[] = {
    GAME_MOVE_FIELD_WRITERS(GAME_FIELD_WRITER_ROW)
    GAME_FUNC(move_op_set_257_258, 0x15077ABC, 0),
    GAME_FUNC(move_op_set_1c9, 0x150791F0, 0),
    GAME_FUNC(move_op_set_2f8_low, 0x150792FC, 0),
    GAME_FUNC(move_op_flags94_load, 0x1507A428, 0),
    GAME_FUNC(move_op_mode_bits, 0x1507A808, 0),
    GAME_FUNC(move_op_set_d2_d4, 0x1507AE94, 0),
    GAME_FUNC(move_op_set_d6, 0x1507AF3C, 0),
    GAME_FUNC(move_op_set_d8_da, 0x1507AF98, 0),
    GAME_FUNC(move_op_set_size, 0x1507B178, 0),
    GAME_FUNC(move_op_set_player_pair, 0x1507B734, 0),
};
} // namespace

extern const FunctionTable move_field_setter_functions = functions;

} // namespace game
