#include "host/hooks/matrix_groups.h"

#include <unordered_map>
#include <utility>

#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/host_display_lists.h"
#include "widescreen_units.h"

namespace fennik {

namespace {

constexpr uint32_t character_group = 0x43000000;
constexpr uint32_t character_mode = 0x02015555;
constexpr uint32_t effect_group = 0x53480000;
constexpr uint32_t effect_mode = 0x02410001;

struct EffectTags {
    uint32_t frame = 0;
    // The latest effect push: its id and the cursor before it (0: none).
    uint32_t id = 0;
    uint32_t cursor = 0;
    // Each effect id's frame at its latest pop hook.
    std::unordered_map<uint32_t, uint32_t> last_popped;
};
EffectTags effects;

// Runs `write` on the cursor held in a register and stores it back.
template <typename Write>
void on_register_cursor(gpr& reg, Write write) {
    uint32_t cursor = reg_word(reg);
    if (write(&cursor)) set_reg(reg, cursor);
}

} // namespace

void widescreen_units::reset_matrix_groups() { effects = EffectTags{}; }

bool push_matrix_group(uint8_t* rdram, uint32_t* cursor, uint32_t id, uint32_t mode) {
    if (!game::in_ram(*cursor, 24)) return false;
    const GbiCommand push[3] = {extended_enable, {Prism::extended_gbi::push_matrix_group, id}, {mode, 0}};
    write_gbi(rdram, cursor, push);
    return true;
}

bool pop_matrix_group(uint8_t* rdram, uint32_t* cursor) {
    if (!game::in_ram(*cursor, 8)) return false;
    write_gbi(rdram, cursor, {Prism::extended_gbi::pop_matrix_group, 1});
    return true;
}

void tag_object_matrix_push(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t pass = game::read_u32(rdram, reg_word(ctx->r29) + 0x168) & 0xFF;
    const uint32_t id = character_group + (pass << 16) + (reg_word(ctx->r5) & 0xFFFF);
    on_register_cursor(ctx->r4, [&](uint32_t* cursor) { return push_matrix_group(rdram, cursor, id, character_mode); });
}

void tag_object_matrix_pop(uint8_t* rdram, recomp_context* ctx) {
    on_register_cursor(ctx->r2, [&](uint32_t* cursor) { return pop_matrix_group(rdram, cursor); });
}

void tag_effect_matrix_push(uint8_t* rdram, recomp_context* ctx) {
    effects.id = effect_group + (reg_word(ctx->r5) & 0xFFFF);
    effects.cursor = 0;
    on_register_cursor(ctx->r4, [&](uint32_t* cursor) {
        const uint32_t before = *cursor;
        if (!push_matrix_group(rdram, cursor, effects.id, effect_mode)) return false;
        effects.cursor = before;
        return true;
    });
}

void tag_effect_matrix_pop(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t pushed_at = std::exchange(effects.cursor, 0);
    if (pushed_at == 0) return;
    const auto found = effects.last_popped.find(effects.id);
    const bool recently_tagged = found != effects.last_popped.end() && effects.frame - found->second <= 1;
    effects.last_popped[effects.id] = effects.frame;
    if (recently_tagged) {
        on_register_cursor(ctx->r2, [&](uint32_t* cursor) { return pop_matrix_group(rdram, cursor); });
    } else {
        // The group (and what the pass drew in it) exists only from the
        // second frame in a row that runs the pass.
        set_reg(ctx->r2, pushed_at);
    }
}

void matrix_group_frame_advance() { effects.frame++; }

} // namespace fennik
